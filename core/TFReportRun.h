#pragma once

#include "core/RunHooks.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

class QLabel;
class QProgressBar;
class QWidget;
namespace db {
class ServerWait;
}

// The window side of a report run (a timesheet's or a report's, timeacc/ReportRun.h, or the
// schedule report's, all through core/RunHooks.h): while it lives, the form's controls are
// disabled, closing it or Esc says in its status line why it stays open (the run goes on
// meanwhile), the cursor is the hourglass and the form still repaints and answers whenever the
// run reports progress. Its hooks show the run's status, progress, questions, boxes and error
// lists in the form and open the results with the desktop's programs.
//
// The run's calls to the database wait without freezing the form (db/ServerWait.h): when the
// server has not answered for serverPatience() seconds the form offers to stop the run; Yes
// cuts the connection, the run ends saying the connection was lost, and the next action
// connects again.
//
//   TFReportRun busy(this, L, PBar);
//   timeacc::ReportRun run(setup, busy.hooks());
class TFReportRun
{
public:
    TFReportRun(QWidget *form, QLabel *status, QProgressBar *bar);
    ~TFReportRun();
    TFReportRun(const TFReportRun &) = delete;
    TFReportRun &operator=(const TFReportRun &) = delete;

    core::RunHooks hooks() const;
    // True while a run holds the form (its close is refused meanwhile).
    static bool isBusy(const QWidget *form);
    // What closing the form or Esc says while a run holds it, in the status line for NoteMs
    // milliseconds; the run's status comes back after.
    static QString stillRunningText();
    static constexpr int NoteMs = 4000;

    // The same wait for a report window's statements outside a run (an export of the rows it
    // shows): while it lives, the office connection's calls of this thread offer to stop after
    // the patience. Null without the office data module. From the first call that waits a
    // moment for its answer until the wait ends, the hourglass and the wait window ("ЖДИТЕ !",
    // with waitingText()) show that the program waits (during a run its status line says it).
    static std::unique_ptr<db::ServerWait> serverWait(QWidget *owner);
    // The same for the reads that open a report window (its lists), before it is shown: the offer
    // speaks of the window's opening, and Yes leaves the window with what it has read.
    static std::unique_ptr<db::ServerWait> openingWait(QWidget *form);
    // The line that says the program waits for the server's answer.
    static QString waitingText();

    // Seconds without an answer from the server before the offer to stop (30; tests shorten it).
    static int serverPatience();
    static void setServerPatience(int seconds);

private:
    struct StatusLine;
    class CloseFilter;
    QPointer<QWidget> m_form;
    QPointer<QProgressBar> m_bar;
    QList<QPointer<QWidget>> m_disabled;
    std::shared_ptr<StatusLine> m_line;
    CloseFilter *m_filter = nullptr;
    std::unique_ptr<db::ServerWait> m_wait;
};

namespace core {
// The error list window with `lines`, modal over `owner`, as a run's hooks show it (also for a
// report made outside a run); recorded instead while an ErrorListScript is installed.
void showErrorList(const QStringList &lines, QWidget *owner);
} // namespace core

// Test hook: while installed, error lists are recorded instead of shown modally.
class ErrorListScript
{
public:
    ErrorListScript();
    ~ErrorListScript();
    ErrorListScript(const ErrorListScript &) = delete;
    ErrorListScript &operator=(const ErrorListScript &) = delete;

    const QList<QStringList> &shown() const { return m_shown; }
    void record(const QStringList &lines) { m_shown << lines; }

private:
    QList<QStringList> m_shown;
};
