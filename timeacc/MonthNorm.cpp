/*
 * Sums a month's working hours day by day.
 */
#include "timeacc/MonthNorm.h"

namespace timeacc {

int monthNorm(int year, int month, const HolidayFn &isHoliday, const QSet<QDate> &extraDaysOff)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return 0;
    int sum = 0;
    for (QDate d = first; d.month() == month; d = d.addDays(1)) {
        if (d.dayOfWeek() >= 6 || extraDaysOff.contains(d) || isHoliday(d.month(), d.day()))
            continue;
        // On the last of the month this is the 1st of the next one, whose holiday still shortens
        // the day.
        const QDate next = d.addDays(1);
        sum += isHoliday(next.month(), next.day()) ? 7 : 8;
    }
    return sum;
}

} // namespace timeacc
