#pragma once

#include "schedules/DayRow.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace db {
class Connection;
}

// Bulk changes of saved schedules: shortening the day before a holiday, moving days off
// between two dates, and deleting old month schedules.
namespace schedules::maintenance {

// The longest cut of a working day, in minutes.
constexpr int kMaxCut = 240;

// A day shortened by `cut` minutes: the length less the cut; a lunch that would end at or
// after the new end (placed as the day row places it, so a night shift's lunch after
// midnight counts on the next day) is removed. nullopt when the day is not longer than the cut
// (days off among them): it stays as it is.
std::optional<DayTimes> shortened(const DayTimes &t, int cut);

// The working time from a start to an end time of day (an end earlier than the start lies on
// the next day).
int workingTime(int startMinute, int endMinute);

// Shortens the day rows of `date` in one transaction and returns how many changed: every row
// (`onlyStart` empty), or only the rows that start at *onlyStart with the working time
// `onlyLength` (they get `onlyLength - cut`, their lunch untouched).
int shortenDay(db::Connection &conn, const QDate &date, int cut, std::optional<int> onlyStart = {},
               int onlyLength = 0);

// The two rows of one employee that change places.
struct SwapResult
{
    int swapped = 0;
    QStringList failed;   // "TABN  surname name patronymic" of each employee whose swap failed
};
// The day each employee's rows are scanned on: the first date unless it is a Saturday or
// Sunday, then the second.
QDate scannedDate(const QDate &d1, const QDate &d2);
// Exchanges, for every employee with a row on both dates (each in his month row of that
// month), the two rows' times (each time of day moved onto the date it moves into), shift,
// P_IN, R_OUT and MAX_AB; R_IN and P_OUT stay with their date. Each pair is exchanged in one
// transaction: both rows or neither.
SwapResult swapDays(db::Connection &conn, const QDate &d1, const QDate &d2);

// Which month schedules a deletion takes.
struct DeleteScope
{
    enum class Kind { All, Dismissed, Department, Employee };
    Kind kind = Kind::All;
    int department = 0;
    bool withNested = false;
    int employee = 0;
    int fireKind = 0;          // CLI_KIND of dismissed staff
    QString workDeps;          // "ALL" or the operator's departments (comma list)
};
// Deletes the GRAPHS rows with MON in from..to (first days of months) in one transaction and
// returns how many. For a department (and for an operator who sees only some departments) an
// employee's month goes only when his service history places him in one of those departments
// during that month.
int deleteSchedules(db::Connection &conn, const DeleteScope &scope, const QDate &from, const QDate &to);

} // namespace schedules::maintenance
