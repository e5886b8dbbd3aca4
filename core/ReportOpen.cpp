#include "core/ReportOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace core {

namespace {
ReportOpenScript *g_script = nullptr;
} // namespace

bool openReport(const QString &path, const QString &failText, MessageKind kind, QWidget *parent)
{
    bool ok = QFileInfo(path).isFile()
        && (g_script ? g_script->open(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path)));
    if (ok)
        return true;
    switch (kind) {
    case MessageKind::Error: showError(failText, parent); break;
    case MessageKind::Warning: showWarning(failText, parent); break;
    default: showInformation(failText, parent); break;
    }
    return false;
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
