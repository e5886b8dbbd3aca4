#pragma once

#include <QDate>
#include <QSet>
#include <functional>

namespace timeacc {

// Whether a date is a holiday of the calendar (by its month and day, in every year).
using HolidayFn = std::function<bool(int month, int day)>;

// Working-hour norm of a month in whole hours: 8 for every weekday that is neither a holiday
// nor an extra day off, 7 for such a day when the next calendar date is a holiday. Saturdays
// and Sundays never count.
int monthNorm(int year, int month, const HolidayFn &isHoliday, const QSet<QDate> &extraDaysOff);

} // namespace timeacc
