/*
 * Saves a workbook report through the caller's writer and then opens it, returning the path only
 * when the write went through.
 */
#include "reports/ReportSave.h"

#include "common/WorkbookFiles.h"
#include "core/Messages.h"
#include "core/ReportOpen.h"

#include <QApplication>
#include <QDir>

namespace reports {

QString saveWorkbookReport(const QString &path, const std::function<void(const QString &path)> &write, QWidget *parent)
{
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        common::prepareTargetFile(path);
        write(path);
        QApplication::restoreOverrideCursor();
    } catch (const std::exception &e) {
        // Each override cursor needs its own restore, so the failure path repeats it, and before
        // the error box, which would otherwise appear under the wait cursor.
        QApplication::restoreOverrideCursor();
        core::showError(core::withReason(QStringLiteral("Не удалось сохранить отчет ") + QDir::toNativeSeparators(path)
                                             + u':',
                                         e),
                        parent);
        return {};
    }
    // The file is already written here, so the path is returned even when no program opens it.
    core::openReport(path, QStringLiteral("Не удается вызвать MS Excel! Отчет сохранен в файле ")
                               + QDir::toNativeSeparators(path),
                     core::MessageKind::Information, parent);
    return path;
}

} // namespace reports
