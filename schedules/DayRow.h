#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

namespace schedules {

constexpr int kMinutesPerDay = 1440;

// The five tolerances of a day row, in minutes.
struct Tolerances
{
    int rIn = 0;     // an arrival may be early
    int pIn = 0;     // an arrival may be late
    int rOut = 0;    // a departure may be early
    int pOut = 0;    // a departure may be late
    int maxAb = 0;   // longest absence during the day
    bool operator==(const Tolerances &) const = default;
};

// A tolerance the time arithmetic can take: 0..1439 minutes.
bool isValidTolerance(int minutes);
// The message for the first tolerance out of range, empty when all five are fine.
QString toleranceError(const Tolerances &t);

// The four times of a schedule day as minutes of the day (0..1439): start, length including
// the lunch break, lunch start and lunch end. All four 0: a day off.
struct DayTimes
{
    int start = 0;
    int length = 0;
    int lunchStart = 0;
    int lunchEnd = 0;
    bool operator==(const DayTimes &) const = default;
    bool isZero() const { return start == 0 && length == 0 && lunchStart == 0 && lunchEnd == 0; }
    // End of the working day in minutes from the row's midnight (past 1440 for a night shift).
    int end() const { return start + length; }
    // The lunch placed relative to the start: a lunch start earlier than the start moves to the
    // next day, and a lunch end earlier than the placed lunch start moves to the next day.
    // Minutes from the row's midnight; both equal when there is no lunch.
    int placedLunchStart() const;
    int placedLunchEnd() const;
    int lunchLength() const { return placedLunchEnd() - placedLunchStart(); }
    // Working time: end − start − lunch.
    int workMinutes() const { return length - lunchLength(); }
};

// What is wrong with a day's times, empty when nothing: times out of 0..1439, or a lunch
// that does not lie within the working day.
QString timesError(const DayTimes &t);

// One day row of a schedule (TIMETABLE and the builder's scratch rows in BUFER).
struct DayRow
{
    QDate dat;
    DayTimes times;
    Tolerances tol;
    int codSmen = 0;
    bool operator==(const DayRow &) const = default;
};
using DayRows = QVector<DayRow>;

// A zero row: every time 00:00 of its date, the tolerances 0.
DayRow zeroRow(const QDate &d, int codSmen);

// Minutes of the day of a stored date-time (NULL and invalid: 0).
int minuteOfDay(const QVariant &v);
int minuteOfDay(const QDateTime &dt);
// The date-time of a minute of the day on a date.
QDateTime atMinute(const QDate &d, int minutes);
// The date part the builder stores under a duration: the zero date of the day-count scale.
QDate zeroDate();

// The two-letter weekday of a date ("Пн" .. "Вс").
QString weekdayLabel(const QDate &d);
// The weekday label of a template cycle row: NPP 1 is Monday; 0 and above 31 get none.
QString cycleWeekdayLabel(int npp);
// "hh:mm" of minutes (past midnight wraps to the next day's clock).
QString hhmm(int minutes);

} // namespace schedules
