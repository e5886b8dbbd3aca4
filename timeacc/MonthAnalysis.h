#pragma once

#include "timeacc/MonthLoader.h"

#include <QDate>
#include <QHash>
#include <QVector>

#include <optional>
#include <span>

// The month path's analysis: every employee-day of a month read by loadMonth judged in memory,
// the way the event procedures would judge it day by day.

namespace timeacc {

// What a report asks of the month path beyond the defaults.
struct MonthOptions
{
    bool holidays = true;   // the days' holiday flags from the calendar; false: never a holiday
    // Minutes typed by the operator that replace the schedule row's allowed lateness, longest
    // absence and allowed early leaving; below 0 the row's own.
    int tolerance = -1;
    // The moment of the run (a day count; every timesheet and report passes runMoment()): a day
    // not judged at it (dayJudged) comes back NotYet, with its schedule input (for its norm and
    // the absences that cover it) and no result; it holds no truancy, no lateness, no missing
    // exit and no card error. 0: every day is judged.
    double now = 0;
};

// The options' changes to a day's input taken from its schedule row.
void applyOptions(DayInput &in, const MonthOptions &opt);

// Analyses every employee-day of the month in memory, in the order employee, date: each
// employee of `staff` once (a repeated USER_ID is skipped), every day of the month. `staff`
// may be any part of the staff the data was loaded for, so a run over several departments
// loads its whole staff once and analyses (or splits) department by department. The staff is
// shared among `threads` threads (0: one for a small staff, else as many as the machine has
// cores, at most four); the outcomes and the errors come in the same order whatever the number.
// `progress` counts the employees analysed: each hundredth of the staff (each employee of a
// smaller one) told once, in order, as it is done.
QVector<DayOutcome> analyseMonthData(const MonthData &data, const QVector<Employee> &staff, const TimeSettings &st,
                                     ErrorSink &sink, const MonthOptions &opt = {}, int threads = 0,
                                     const MonthProgress &progress = {});

// The days of each employee of a month run's outcomes (they lie together, in date order), by
// USER_ID. The views point into `run`, which must outlive them.
QHash<int, std::span<const DayOutcome>> byEmployee(const QVector<DayOutcome> &run);

// The day input of an employee-day of a loaded month (no schedule row: nullopt); the day's
// cards in either case.
std::optional<DayInput> monthDayInput(const MonthData &data, const Employee &e, const QDate &date, int *card1,
                                      int *card2);

// A day without a card: its outcome's status, and its line in the run's errors.
void noCard(const Employee &e, const QDate &date, DayOutcome &o, ErrorSink &sink);

} // namespace timeacc
