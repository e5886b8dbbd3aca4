#pragma once

#include <QChar>
#include <QString>

// How the timesheets and reports count and print lengths and times of day (day counts, see
// timeacc/TimeMath.h). One set for every layout and report: a length's time of day is what
// counts, its whole days are dropped, so 24:00 reads as 0 hours and "0:00".

namespace timeacc {

// Decimal hours of a length: hours + minutes / 60 of its time of day, seconds and whole days
// dropped (23:59:59 gives 23 + 59/60, 24:00 gives 0).
double hoursOf(double length);
// At least one whole minute in the length's time of day.
bool hasMinute(double length);
// The time of day of a length when it holds at least one whole minute, else 0.
double minutePart(double length);

// A length or time of day as "h:nn" (hours without a leading zero) and as "hh:nn".
QString hnn(double x);
QString hhnn(double x);
// The hours cell of a day: "h:nn" when the length has minutes, else its whole hours ("8"),
// "" for less than an hour.
QString dayHours(double length);
// Decimal hours as "hh:nn": minutes rounded to the nearest (halves to even), 60 carried into
// the hour; 24 hours or more show 23:59.
QString roundedHhnn(double hours);
// Fixed-point text with two decimals and the given separator: 168 -> "168,00".
QString fixedHours(double hours, QChar decimal);

} // namespace timeacc
