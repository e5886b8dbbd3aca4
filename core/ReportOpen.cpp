/*
 * Writes report files and hands them to the desktop, telling the operator when either step fails.
 * Opening passes through openWithDesktop(), where an installed ReportOpenScript takes the place of
 * the desktop.
 */
#include "core/ReportOpen.h"

#include "common/WorkbookFiles.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace core {

namespace {
ReportOpenScript *g_script = nullptr;
} // namespace

bool openWithDesktop(const QString &path)
{
    return QFileInfo::exists(path)
        && (g_script ? g_script->open(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path)));
}

bool openReport(const QString &path, const QString &failText, MessageKind kind, QWidget *parent)
{
    // openWithDesktop() also takes folders; a report must be a file, so a folder gets the failure
    // text.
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
        // The hourglass goes before the error box, which waits for an answer.
        QApplication::restoreOverrideCursor();
        showError(withReason(QStringLiteral("Не удалось сохранить отчет ") + QDir::toNativeSeparators(path) + u':', e),
                  parent);
        return {};
    }
    // The result is not looked at: the file is written, so its path is returned even when nothing
    // opened it.
    openReport(path, savedNotOpened(QStringLiteral("Отчет"), path), MessageKind::Information, parent);
    return path;
}

ReportOpenScript::ReportOpenScript(bool canOpen) : m_canOpen(canOpen)
{
    g_script = this;
}

ReportOpenScript::~ReportOpenScript()
{
    // A script installed later has replaced the pointer, and the end of an older one must not
    // remove it.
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
