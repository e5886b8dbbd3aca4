#include "timeacc/NotJudged.h"

#include "timeacc/DayAnalysis.h"

#include "common/DayCount.h"

namespace timeacc {

void NotJudged::addDays(int userId, std::span<const DayOutcome> days, const QDate &from, const QDate &to)
{
    for (const DayOutcome &o : days) {
        if (o.date >= from && o.date <= to && o.status == DayOutcome::NotYet && !absenceAhead(o)) {
            add(userId);
            return;
        }
    }
}

void NotJudged::add(const NotJudged &other)
{
    if (m_moment == 0)
        m_moment = other.m_moment;
    m_ids.unite(other.m_ids);
}

QString NotJudged::text(bool russian) const
{
    return isEmpty() ? QString() : notJudgedText(m_moment, employees(), russian);
}

QString notJudgedText(double moment, int employees, bool russian)
{
    // The count stands in the genitive: "1 сотрудника", "21 сотрудника", but "2", "5", "11"
    // "сотрудников"; the verb agrees with "смены", plural whatever the count.
    const bool one = employees % 10 == 1 && employees % 100 != 11;
    const QString when = common::fromDayCount(moment).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    const QString n = QString::number(employees);
    if (russian)
        return QStringLiteral("На ") + when + QStringLiteral(" смены ") + n
            + (one ? QStringLiteral(" сотрудника") : QStringLiteral(" сотрудников"))
            + QStringLiteral(" ещё не закончились и не учтены");
    return QStringLiteral("На ") + when + QStringLiteral(" зміни ") + n
        + (one ? QStringLiteral(" працівника") : QStringLiteral(" працівників"))
        + QStringLiteral(" ще не закінчилися й не враховані");
}

} // namespace timeacc
