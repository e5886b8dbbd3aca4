/*
 * Does the arithmetic of a schedule day in whole minutes: range checks, placing the lunch across
 * midnight, and conversion to and from date-times and text. A day is a start and a length, so its
 * end and its lunch may lie past 1440. timesError checks the ranges before it places the lunch,
 * since placing adds one day at most.
 */
#include "schedules/DayRow.h"

#include "common/DayCount.h"

namespace schedules {

bool isValidTolerance(int minutes)
{
    return minutes >= 0 && minutes < kMinutesPerDay;
}

QString toleranceError(const Tolerances &t)
{
    for (int v : {t.rIn, t.pIn, t.rOut, t.pOut, t.maxAb}) {
        if (!isValidTolerance(v))
            return QStringLiteral("Допустимый интервал должен быть от 0 до 1439 минут!");
    }
    return {};
}

int DayTimes::placedLunchStart() const
{
    if (lunchStart == lunchEnd)
        return lunchStart;
    // With start 1320 (22:00) and lunch 120 to 150, the lunch is placed at 1560 to 1590; a length
    // of 480 ends the day at 1800, so it fits.
    return lunchStart < start ? lunchStart + kMinutesPerDay : lunchStart;
}

int DayTimes::placedLunchEnd() const
{
    if (lunchStart == lunchEnd)
        return lunchEnd;
    const int ls = placedLunchStart();
    return lunchEnd < ls ? lunchEnd + kMinutesPerDay : lunchEnd;
}

QString timesError(const DayTimes &t)
{
    for (int v : {t.start, t.length, t.lunchStart, t.lunchEnd}) {
        if (v < 0 || v >= kMinutesPerDay)
            return QStringLiteral("Время должно быть от 00:00 до 23:59!");
    }
    // Only the lunch end is compared, because placing never leaves the lunch start before the
    // day's start.
    if (t.lunchStart != t.lunchEnd && (t.length == 0 || t.placedLunchEnd() > t.end()))
        return QStringLiteral("Обеденный перерыв должен лежать внутри рабочего дня!");
    return {};
}

DayRow zeroRow(const QDate &d, int codSmen)
{
    DayRow r;
    r.dat = d;
    r.codSmen = codSmen;
    return r;
}

int minuteOfDay(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    // Stored times may come back a fraction of a second off the minute they were written as.
    const int m = (dt.time().msecsSinceStartOfDay() + 30000) / 60000;
    // 23:59:40 rounds up to 1440, which is no minute of the day, so it is held at 1439.
    return m >= kMinutesPerDay ? kMinutesPerDay - 1 : m;
}

int minuteOfDay(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return minuteOfDay(common::fromDayCount(v.toDouble()));
    // A bare time drops its seconds, while a date-time is rounded to the nearest minute.
    if (v.typeId() == QMetaType::QTime) {
        const QTime t = v.toTime();
        return t.isValid() ? t.hour() * 60 + t.minute() : 0;
    }
    return minuteOfDay(v.toDateTime());
}

QDateTime atMinute(const QDate &d, int minutes)
{
    // The remainder keeps the sign in C++, hence the added day: -30 becomes 1410, and 1500 becomes
    // 60. The date is not moved, so 1500 gives 01:00 on d itself.
    const int m = ((minutes % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
    return common::wallDateTime(d, QTime(m / 60, m % 60));
}

QDate zeroDate()
{
    return QDate(1899, 12, 30);
}

QString weekdayLabel(const QDate &d)
{
    static const char16_t *names[] = {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"};
    if (!d.isValid())
        return {};
    return QString::fromUtf16(names[d.dayOfWeek() - 1]);
}

QString cycleWeekdayLabel(int npp)
{
    if (npp < 1 || npp > 31)
        return {};
    return weekdayLabel(QDate(2024, 1, 1).addDays(npp - 1));   // 1 January 2024 was a Monday
}

QString hhmm(int minutes)
{
    const int m = ((minutes % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
    return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

} // namespace schedules
