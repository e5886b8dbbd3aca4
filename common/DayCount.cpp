#include "common/DayCount.h"

#include <cmath>

namespace common {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
}

double toDayCount(const QDate &d)
{
    return double(kEpoch.daysTo(d));
}

double toDayCount(const QDateTime &dt)
{
    const double days = toDayCount(dt.date());
    const double frac = double(dt.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Before the epoch the fraction still counts forward within the day (Delphi's rule:
    // -1.25 is 29.12.1899 06:00).
    return days >= 0 ? days + frac : days - frac;
}

QDate dateOfDayCount(double days)
{
    return kEpoch.addDays(qint64(std::trunc(days)));
}

QTime timeOfDayCount(double days)
{
    double frac = std::fabs(days - std::trunc(days));
    qint64 ms = qint64(std::llround(frac * double(kMsPerDay)));
    if (ms >= kMsPerDay)
        ms = kMsPerDay - 1;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime fromDayCount(double days)
{
    // Round to the millisecond first so that 0.5 - tiny errors don't lose a second.
    const qint64 totalMs = qint64(std::llround(days * double(kMsPerDay)));
    qint64 dayNo = totalMs / kMsPerDay;
    qint64 ms = totalMs % kMsPerDay;
    if (ms < 0) {
        // Negative day counts: whole part towards zero, fraction counts forward.
        ms = -ms;
    }
    return wallDateTime(kEpoch.addDays(dayNo), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDateTime wallDateTime(const QDate &date, const QTime &time)
{
    QDateTime local(date, time);
    if (local.isValid() || !date.isValid() || !time.isValid())
        return local;
    // In the gap of a clock change: keep the wall reading, at the offset in force just before.
    const QDateTime before(date.addDays(-1), time);
    const int offset = before.isValid() ? before.offsetFromUtc() : 0;
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

} // namespace common
