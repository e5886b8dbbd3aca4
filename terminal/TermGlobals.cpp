/*
 * Holds the terminal's program-wide variables with their starting values and derives the paths
 * among them from one program folder; terminalKey hands on the settings object that
 * initProgramFolder opens, a null pointer until that has run.
 */
#include "terminal/TermGlobals.h"

#include "common/Scrambler.h"

#include <QDir>

namespace term {

QString GProgDir;
QString GIniPath;
std::unique_ptr<common::IniFile> GIniFile;
QString GHelpFile;
QString GInWav, GOutWav;
QString GHostName;
int GTermID = 0;
QString GTermName;
bool GConfirmMode = false;
int GCamKind = 0;
bool GFirstEntryIn = false;
bool GSoundOn = true;
QString GLogFile;
QString GReaderType;
bool GReaderHID = false;
QString GReaderPort;
qint64 GHoldTime = 10000;
bool GVideoOn = false;

void initProgramFolder(const QString &dir)
{
    GProgDir = QDir(dir).absolutePath();
    // absolutePath ends in a slash only for a root such as "/", so one is added just where it is
    // lacking: the names below are appended directly.
    if (!GProgDir.endsWith(QLatin1Char('/')))
        GProgDir += QLatin1Char('/');
    GIniPath = GProgDir + QStringLiteral("Vantrodel.INI");
    GIniFile = std::make_unique<common::IniFile>(GIniPath);
    GHelpFile = GProgDir + QStringLiteral("help/");
    GInWav = GProgDir + QStringLiteral("In.wav");
    GOutWav = GProgDir + QStringLiteral("Out.wav");
    GLogFile = GProgDir + QStringLiteral("log.txt");
}

QByteArray terminalKey()
{
    return common::scramblerKey(GIniFile.get(), common::terminalScramblerKeyDefault());
}

} // namespace term
