#pragma once

#include "common/MessageKind.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// The date and time rules of absences, leave passes and overtime, and the period of the
// department-and-employee browser: plain values, no database, no widgets.
namespace schedules::deviations {

// ----------------------------------------------------------------- the browser's period

enum class BrowserKind { Absences, LeavePasses, Overtime };

struct ListPeriod
{
    QDateTime from;   // DG1: the first day of the start month, 00:00
    QDateTime to;     // DG2: the last day of the end month (00:00 for absences, else 23:59:59.059)
};

// The period of months `first`..`last` (any day of each) as the browser of `kind` lists it.
ListPeriod monthsPeriod(BrowserKind kind, const QDate &first, const QDate &last);

// The period when the window opens. Absences and overtime: `monthsBack` months before the
// current month to `monthsAhead` after it (each clamped to 0..5, from the settings "от"/"до").
// Leave passes: from the month of the day six months before today, or from `keptStart` when
// valid, to the month of the day three months after today.
ListPeriod openingPeriod(BrowserKind kind, const QDate &today, int monthsBack, int monthsAhead,
                         const QDate &keptStart = {});

// ---------------------------------------------------------------------- absences

// The last day an absence is stored with: its end, or its start when the end is empty (a
// one-day absence).
QDate absenceEnd(const QDate &start, const QDate &end);

// Why an absence from `start` to `end` cannot be saved: an end before the start. Empty when it
// can (an empty end, or the end on the start day).
QString absenceRefusal(const QDate &start, const QDate &end);

// ------------------------------------------------------------- the schedule day row

// One employee's schedule row of a date (TIMETABLE): start with its date, duration and lunch
// as times of day.
struct DayRow
{
    QDateTime start;    // TIME_I
    QTime duration;     // time of day of TIME_ALL
    QTime lunchStart;   // time of day of TIME_DIN1
    QTime lunchEnd;     // time of day of TIME_DIN2

    bool isDayOff() const { return duration.msecsSinceStartOfDay() == 0; }
    // The working day's end: the start plus the duration (a night shift ends the next day).
    QDateTime end() const { return start.addMSecs(duration.msecsSinceStartOfDay()); }
    // The duration less the lunch; a lunch over midnight counts through it.
    qint64 workMSecs() const;
};

// ------------------------------------------------------------------- leave passes

// Why a leave pass from `begin` to `end` cannot be saved; empty when it can (at most one day,
// exactly 24 hours allowed).
QString leavePassRefusal(const QDateTime &begin, const QDateTime &end);

// The proposed window of pass events around the day: 4 hours either side of the working day,
// or the whole date for a day off or no row.
std::pair<QDateTime, QDateTime> eventWindow(const QDate &date, const std::optional<DayRow> &row);

// ----------------------------------------------------------------------- overtime

struct OvertimeRecord
{
    QDate date;          // DAT, the accounting date
    QString type;        // TYPEOVER: "0" before the start, "1" after the end, "2" day off
    QDateTime begin;     // DATBEG
    QDateTime end;       // DATEND
};

struct OvertimeVerdict
{
    bool ok = true;
    core::MessageKind kind = core::MessageKind::Information;
    QString message;
    QDateTime begin;     // the values to store (moved to the working day's edge where needed)
    QDateTime end;
};

enum class OvertimeWindow { Dialog, List };

// Checks a record before it is saved, in the order the window applies them, against `row`, the
// employee's schedule row of the record's own accounting date (none: no row). `duplicate`
// says whether another record of the employee has the same date and type.
OvertimeVerdict checkOvertime(const OvertimeRecord &r, const std::optional<DayRow> &row, bool duplicate,
                              OvertimeWindow window);

} // namespace schedules::deviations
