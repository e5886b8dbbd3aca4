/*
 * Bounds a period by its latest end and its length, in that order.
 */
#include "core/ReportPeriod.h"

namespace core {

QDate latestPeriodEnd(const QDate &today)
{
    return QDate(today.year() + 1, 12, 31);
}

QString periodRefusal(const QDate &from, const QDate &to, const QDate &today)
{
    const QDate latest = latestPeriodEnd(today);
    if ((to.isValid() && to > latest) || (from.isValid() && from > latest))
        return QStringLiteral("Период не может кончаться позже %1 (конца следующего года)!")
            .arg(latest.toString(QStringLiteral("dd.MM.yyyy")));
    // The end day counts: from 01.01.2020, 31.12.2024 passes and 01.01.2025 is refused.
    if (from.isValid() && to.isValid() && to >= from.addYears(MaxPeriodYears))
        return QStringLiteral("Период не может быть длиннее %1 лет!").arg(MaxPeriodYears);
    return {};
}

} // namespace core
