#pragma once

#include "timeacc/MonthLoader.h"
#include "timeacc/Tabel1.h"

#include "common/Workbook.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <span>

// The in/out timesheet: one employee's month as a two-row block of cells, in each day's cell
// the first entry, the last exit and the hours present, or a word that explains the day. Two
// ways of judging a day: against the work schedule (the month path's day outcomes) or from the
// raw pass events alone (a loaded month, timeacc/MonthLoader.h). No database, no workbook file.
//
// Block columns (1-based, A..AB): A number, B personnel number (text), C name / job, D E F
// spare, G..U days 1..15 (row 1) and 16..30 (row 2), V "-" (row 1) and day 31 (row 2), W days
// worked (a number), X hours, Y evening, Z night, AA holiday, AB overtime hours (numbers).

namespace reports::inout {

constexpr int Columns = 28;

// Block row and column of a day of the month: 1..15 row 1 from column G, 16..31 row 2 (the
// attendance timesheet's block).
using timeacc::tabel1::dayCol;
using timeacc::tabel1::dayRow;

// What the month evaluation reads besides the days themselves.
struct Context
{
    QDate month;                      // its first day
    bool russian = true;              // report texts (GRusLang)
    QString dayOff;                   // KORV_PARAMS NMWEND as the day cells show it
    timeacc::TimeSettings settings;   // night / evening counting
    // The run's moment (timeacc::runMoment()): from the raw events a day is judged only once
    // its date is over (timeacc::dayJudged); before that it shows only its absence. 0: every
    // day is judged. The scheduled days come judged or not from the month path.
    double now = 0;
    // An employee-day whose event reading failed: the engine's text, "" when it did not.
    std::function<QString(int userId, const QDate &date)> failureOf;
};

// The raw pass-event facts of one employee-day.
struct RawDay
{
    QDate date;
    int card = 0;                     // the day's first card; 0: none issued
    QString absence;                  // short name of an absence covering the day, "" none
    QVector<timeacc::EventRow> rows;  // the day's entries and exits of his cards, by DT, CODE
    bool leavePass = false;           // a leave pass meets the day
    int prevClock = 0;                // clock change (SUMMERTIME UPDOWN) of the day before
};

// The raw facts of an employee-day of a loaded month (its cards, events, absences, leave
// passes and clock changes). The clock change of the month's last day before it must be loaded.
RawDay rawDay(const timeacc::MonthData &data, int userId, const QDate &date);

// Month totals of one employee, over all his periods.
struct Totals
{
    int days = 0;   // days with hours
    double hours = 0, evening = 0, night = 0, holiday = 0, overtime = 0;
};

class EmployeeBlock
{
public:
    explicit EmployeeBlock(const Context &ctx);
    const common::Block &cells() const { return m_cells; }
    const Totals &totals() const { return m_totals; }

    // Running number, personnel number (kept as text), job.
    void setHead(int number, const QString &tabn, const QString &job);

    // The days from..to of one period against the schedule; `days` are the employee's outcomes
    // of the month path (any order). Error lines go to `errors`.
    void addScheduled(const QString &fio, std::span<const timeacc::DayOutcome> days, const QDate &from,
                      const QDate &to, QStringList &errors);
    // The same from the raw events; `dayOf` gives the facts of a date.
    void addRaw(const QString &fio, const std::function<RawDay(const QDate &)> &dayOf, const QDate &from,
                const QDate &to, QStringList &errors);

    // Writes the totals into row 1 (once, after the last period).
    void finish();

    // From the raw events: a date not judged yet showed nothing (no absence entered for it).
    bool leftOut() const { return m_leftOut; }
    double leftUntil() const { return m_leftUntil; }   // the midnight the last day left out waits for

private:
    void setDay(int day, const QString &text) { m_cells(dayRow(day), dayCol(day)) = text; }
    QString dateText(const QDate &d) const;

    const Context &m_ctx;
    common::Block m_cells;
    Totals m_totals;
    bool m_leftOut = false;
    double m_leftUntil = 0;
};

} // namespace reports::inout
