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
QTime timeOfDayCount(double days);

} // namespace common
