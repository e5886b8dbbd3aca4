#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace reports {

// Writes a workbook report to `path` (in the reports folder) with `write` and hands it to the
// spreadsheet program. A report that cannot be written is shown with the reason and gives an
// empty path; when no program opens it, the operator is told where it was saved.
QString saveWorkbookReport(const QString &path, const std::function<void(const QString &path)> &write, QWidget *parent);

} // namespace reports
