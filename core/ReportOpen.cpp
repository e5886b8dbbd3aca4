#include "core/ReportOpen.h"

#include "common/WorkbookFiles.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QUrl>

namespace core {

namespace {
ReportOpenScript *g_script = nullptr;

const QString XlsxType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// The value of `key` in `[group]` of a desktop-style file ("" when absent).
QString entryOf(const QString &path, const QString &group, const QStringList &keys)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QHash<QString, QString> values;
    bool inGroup = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == u'[' + group + u']';
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inGroup && eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    for (const QString &k : keys)
        if (!values.value(k).isEmpty())
            return values.value(k);
    return {};
}

// The entry file of a desktop id in the applications folders ("" when there is none).
QString entryFile(const QStringList &appDirs, const QString &id)
{
    for (const QString &dir : appDirs) {
        const QString path = dir + u'/' + id;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace

QString spreadsheetProgram()
{
    const QStringList configDirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QStringList appDirs = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // The desktop's choice, in the order the desktop reads its lists; then what is installed.
    QList<QPair<QString, QString>> lists;   // file, group
    for (const QString &d : configDirs)
        lists.append({d + QStringLiteral("/mimeapps.list"), QStringLiteral("Default Applications")});
    for (const QString &d : appDirs) {
        lists.append({d + QStringLiteral("/mimeapps.list"), QStringLiteral("Default Applications")});
        lists.append({d + QStringLiteral("/defaults.list"), QStringLiteral("Default Applications")});
    }
    for (const QString &d : appDirs)
        lists.append({d + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache")});
    for (const auto &[file, group] : lists) {
        for (const QString &id : entryOf(file, group, {XlsxType}).split(u';', Qt::SkipEmptyParts)) {
            const QString entry = entryFile(appDirs, id.trimmed());
            if (entry.isEmpty())
                continue;
            const QString name = entryOf(entry, QStringLiteral("Desktop Entry"), {QStringLiteral("Name[ru]"), QStringLiteral("Name")});
            if (!name.isEmpty())
                return name;
        }
    }
    return {};
}

QString cannotCallSpreadsheet()
{
    const QString program = spreadsheetProgram();
    return program.isEmpty() ? QStringLiteral("Не удается вызвать программу электронных таблиц!")
                             : QStringLiteral("Не удается вызвать ") + program + u'!';
}

QString inSpreadsheet()
{
    const QString program = spreadsheetProgram();
    return program.isEmpty() ? QStringLiteral("в программе электронных таблиц") : QStringLiteral("в ") + program;
}

QString savedNotOpened(const QString &what, const QString &path)
{
    const QString program = spreadsheetProgram();
    return what + QStringLiteral(" сохранен в файле ") + QDir::toNativeSeparators(path) + QStringLiteral(".\n")
        + (program.isEmpty() ? QStringLiteral("Откройте его программой электронных таблиц: сам он не открылся.")
                             : QStringLiteral("Откройте его в ") + program + QStringLiteral(": сам он не открылся."));
}

bool openWithDesktop(const QString &path)
{
    return QFileInfo::exists(path)
        && (g_script ? g_script->open(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path)));
}

bool openReport(const QString &path, const QString &failText, MessageKind kind, QWidget *parent)
{
    if (QFileInfo(path).isFile() && openWithDesktop(path))
        return true;
    switch (kind) {
    case MessageKind::Error: showError(failText, parent); break;
    case MessageKind::Warning: showWarning(failText, parent); break;
    default: showInformation(failText, parent); break;
    }
    return false;
}

QString saveWorkbookReport(const QString &path, const std::function<void(const QString &path)> &write, QWidget *parent)
{
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        common::prepareTargetFile(path);
        write(path);
        QApplication::restoreOverrideCursor();
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        showError(withReason(QStringLiteral("Не удалось сохранить отчет ") + QDir::toNativeSeparators(path) + u':', e),
                  parent);
        return {};
    }
    openReport(path, savedNotOpened(QStringLiteral("Отчет"), path), MessageKind::Information, parent);
    return path;
}

ReportOpenScript::ReportOpenScript(bool canOpen) : m_canOpen(canOpen)
{
    g_script = this;
}

ReportOpenScript::~ReportOpenScript()
{
    if (g_script == this)
        g_script = nullptr;
}

bool ReportOpenScript::open(const QString &path)
{
    if (!m_canOpen)
        return false;
    m_opened << path;
    return true;
}

} // namespace core
