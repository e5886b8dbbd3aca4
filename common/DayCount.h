#pragma once

#include <QDateTime>

namespace common {

// Date-times as the programs compute with them: whole days since 30 December 1899 with the
// time of day as the fraction. Wall time, no zone: 1.5 is 31.12.1899 12:00.
double toDayCount(const QDateTime &dt);
double toDayCount(const QDate &d);
QDateTime fromDayCount(double days);
// Day part (floor) and time-of-day part of a day count.
inline double dayPart(double days) { return days >= 0 ? double(qint64(days)) : -double(qint64(-days)); }
QDate dateOfDayCount(double days);
// A wall date and time as a QDateTime. The programs count time as the clock on the wall
// shows it; a time that the local clock skips when it is put forward (03:30 on the day of
// the spring change) still keeps its date and time instead of becoming invalid.
QDateTime wallDateTime(const QDate &date, const QTime &time);
QTime timeOfDayCount(double days);

} // namespace common
