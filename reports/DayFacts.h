#pragma once

#include "timeacc/DayAnalysis.h"
#include "timeacc/TimeText.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

// What the one-date reports (violators lists, presence at a moment) know of one employee around
// one date, read for a whole run at once by reports/DateLoader.h. Everything is a day count
// (timeacc/TimeMath.h); nothing here reads the database.

namespace reports {

// A leave pass (LEAVEPASS).
struct LeavePass
{
    double beg = 0;
    double end = 0;
    bool paid = false;   // TYPEPASS "0"
};

// An excused absence (ABSENCE with its type) covering a date.
struct Excuse
{
    int code = 0;        // TIPE_ABS.CODE
    QString naimK;       // short name
    QString naimD;       // full name
    QString wDay;        // "1": counts on a day off
    QString pDay;        // "1": counts on a holiday
};

// One employee around one date.
struct PersonDay
{
    int userId = 0;
    QDate date;
    int card1 = 0;                                 // the day's cards; 0: no card
    int card2 = 0;
    std::optional<timeacc::ScheduleRow> row;       // the date's schedule row
    std::optional<timeacc::ScheduleRow> prevRow;   // the day before's
    QVector<Excuse> excuses;                       // covering the date
    QVector<Excuse> prevExcuses;                   // covering the day before
    QVector<timeacc::OvertimeRow> overtime;        // of the date, in CODE order
    QVector<LeavePass> passes;                     // around the date, by start
    QVector<timeacc::EventRow> events;             // entries and exits of the day's cards around the date, by time
    QString fetchError;                            // not empty: the events could not be read
};

// The listed person's own fields.
struct Person
{
    QString department;
    QString tabn;
    QString fio;
    QString job;
    bool vip = false;
};

// Whether the employee's date is judged at the moment `now` (a day count; 0: every day is):
// only once the date's event window has closed (timeacc::dayJudged). Until then the date shows
// nothing and counts nowhere, but an excused absence, which needs no events.
bool judged(const PersonDay &day, double now);
// The moment after which the date is judged (a day count): the end of its event window, or the
// midnight after a date without a schedule row.
double closes(const PersonDay &day);

// "hh:nn" and "h:nn" of the time part of x (a negative length shows its absolute value).
using timeacc::hhnn;
using timeacc::hnn;

// The length of the union of the passes (all, only paid or only unpaid) inside [from, to].
enum class PassKind { Any, Paid, Unpaid };
double passCover(const QVector<LeavePass> &passes, PassKind kind, double from, double to);
// The blocks of the passes' union inside [from, to], in order.
QVector<QPair<double, double>> passBlocks(const QVector<LeavePass> &passes, double from, double to);

} // namespace reports
