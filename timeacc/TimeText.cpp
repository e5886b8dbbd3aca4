/*
 * Turns lengths in days and decimal hours into the numbers and texts of report cells. hoursOf,
 * hnn, hhnn and dayHours read a length through decodeTime and cut the seconds, so 7:59:59 prints
 * as 7:59. roundedHhnn and fixedHours start from decimal hours and round instead.
 */
#include "timeacc/TimeText.h"

#include "timeacc/TimeMath.h"

#include <cmath>

namespace timeacc {

double hoursOf(double length)
{
    const ClockTime c = decodeTime(length);
    return c.hour + c.minute / 60.0;
}

bool hasMinute(double length)
{
    const ClockTime c = decodeTime(length);
    return c.hour != 0 || c.minute != 0;
}

// Seconds survive here: 0:05:30 comes back whole, 0:00:59 as 0.
double minutePart(double length)
{
    return hasMinute(length) ? timePart(length) : 0.0;
}

QString hnn(double x)
{
    const ClockTime c = decodeTime(x);
    return QString::number(c.hour) + u':' + QStringLiteral("%1").arg(c.minute, 2, 10, QLatin1Char('0'));
}

QString hhnn(double x)
{
    const ClockTime c = decodeTime(x);
    return QStringLiteral("%1:%2").arg(c.hour, 2, 10, QLatin1Char('0')).arg(c.minute, 2, 10, QLatin1Char('0'));
}

QString dayHours(double length)
{
    const ClockTime c = decodeTime(length);
    if (c.minute != 0)
        return hnn(length);
    return c.hour != 0 ? QString::number(c.hour) : QString();
}

QString roundedHhnn(double hours)
{
    if (hours < 0)
        hours = 0;
    long long h = static_cast<long long>(std::floor(hours));
    // Minutes cut to a millionth first, so that a half computed as 1.4999... still counts as
    // a half; then halves to even.
    const double minutes = std::round((hours - double(h)) * 60.0 * 1e6) / 1e6;
    long long m = static_cast<long long>(std::nearbyint(minutes));
    // 7.999 hours give 59.94 minutes, rounded to 60 and carried to 08:00. The cap below comes
    // after the carry, so 23.995 shows 23:59 too.
    if (m >= 60) {
        h += 1;
        m -= 60;
    }
    if (h >= 24)
        return QStringLiteral("23:59");
    return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

QString fixedHours(double hours, QChar decimal)
{
    QString s = QString::number(hours, 'f', 2);
    // QString::number writes a dot whatever the locale, so the dot is what gets replaced.
    s.replace(u'.', decimal);
    return s;
}

} // namespace timeacc
