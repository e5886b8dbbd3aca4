#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace core {

// How a report run talks to its window: the timesheets' and reports' run service
// (timeacc/ReportRun.h) and the schedules report call these; core/TFReportRun.h makes them for a
// form. A hook left empty does nothing (ask: Yes, open*: false).
struct RunHooks
{
    std::function<void(const QString &text)> status;           // status label
    // Progress bar; the window repaints here and keeps its controls disabled meanwhile.
    std::function<void(int value, int maximum)> progress;
    std::function<bool(const QString &question)> ask;          // Yes/No question
    std::function<void(const QString &text)> information;      // information box
    std::function<void(const QString &text)> error;            // error box
    std::function<void(const QStringList &lines)> showErrors;  // the error list window, modal
    std::function<bool(const QString &file)> openFile;         // one finished workbook
    std::function<bool(const QString &folder)> openFolder;     // the folder of many workbooks
};

} // namespace core
