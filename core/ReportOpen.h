#pragma once

#include "common/widgets/Messages.h"
#include "core/Spreadsheet.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace core {

// Hands a finished report (a workbook saved in the reports folder) to the desktop's
// spreadsheet program. When no program can be started for it, shows `failText` as a box of the
// given kind (each report names its own text, e.g. cannotCallSpreadsheet()) and returns
// false; the file stays where it was saved.
bool openReport(const QString &path, const QString &failText, MessageKind kind = MessageKind::Information,
                QWidget *parent = nullptr);

// Opens a saved report file, or a folder of reports, with the desktop's program for it,
// showing nothing; false when it is missing or nothing could be started.
bool openWithDesktop(const QString &path);

// Writes a workbook report to `path` (in the reports folder) with `write` and hands it to the
// spreadsheet program. A report that cannot be written is shown with the reason and gives an
// empty path; when no program opens it, the operator is told where it was saved.
QString saveWorkbookReport(const QString &path, const std::function<void(const QString &path)> &write,
                           QWidget *parent = nullptr);

// Test hook: while installed, reports are recorded instead of opened, and opening succeeds or
// fails as the script says.
class ReportOpenScript
{
public:
    explicit ReportOpenScript(bool canOpen = true);
    ~ReportOpenScript();
    ReportOpenScript(const ReportOpenScript &) = delete;
    ReportOpenScript &operator=(const ReportOpenScript &) = delete;

    void setCanOpen(bool canOpen) { m_canOpen = canOpen; }
    const QStringList &opened() const { return m_opened; }

    // used by openReport
    bool open(const QString &path);

private:
    bool m_canOpen;
    QStringList m_opened;
};

} // namespace core
