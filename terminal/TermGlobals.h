#pragma once

#include "common/IniFile.h"

#include <QByteArray>
#include <QString>
#include <memory>

// Program-wide state of the checkpoint terminal: read from its settings file and its own row
// of the terminal directory at start, changed by the settings dialog.
namespace term {

extern QString GProgDir;        // folder of the executable, with a trailing "/"
extern QString GIniPath;        // GProgDir + "Vantrodel.INI"
extern std::unique_ptr<common::IniFile> GIniFile;
extern QString GHelpFile;       // the help folder beside the program, with a trailing "/"
extern QString GInWav, GOutWav;
extern QString GHostName;
extern int GTermID;
extern QString GTermName;
extern bool GConfirmMode;
extern int GCamKind;            // 0 none, 1 web camera, 2 IP camera
extern bool GFirstEntryIn;
extern bool GSoundOn;
extern QString GLogFile;        // "log.txt" in the program folder

// Card reader ([Считыватель]).
extern QString GReaderType;
extern bool GReaderHID;
extern QString GReaderPort;
extern qint64 GHoldTime;        // ms

// Stop frames.
extern bool GVideoOn;

// Points the globals at a program folder and opens its settings file there.
void initProgramFolder(const QString &dir);
// The terminal's scrambler key for [LoginU] "Password".
QByteArray terminalKey();

// Settings file names.
namespace ini {
inline const QString LoginU = QStringLiteral("LoginU");
inline const QString Database = QStringLiteral("Database");
inline const QString UserName = QStringLiteral("UserName");
inline const QString Password = QStringLiteral("Password");
inline const QString Reg = QStringLiteral("Регистрация");
inline const QString RegAuto = QStringLiteral("Автоматически");
inline const QString RegTimeOut = QStringLiteral("Тайм аут");
inline const QString RegFirstIn = QStringLiteral("1-й вход");
inline const QString RegSound = QStringLiteral("Звук");
inline const QString DSPack = QStringLiteral("DSPack");
inline const QString DSItem = QStringLiteral("Item");
inline const QString DSFilter = QStringLiteral("Filter");
} // namespace ini

} // namespace term
