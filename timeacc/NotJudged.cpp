/*
 * Gathers the employees whose days still wait at the run's moment and turns them into one line for
 * a workbook. Days are filtered down to a set of ids and a single latest deadline, and the parts
 * of a run merge into the same two values. The text is built from those totals alone, so it cannot
 * say which employee waits for which moment.
 */
#include "timeacc/NotJudged.h"

#include "timeacc/DayAnalysis.h"

#include "common/DayCount.h"
#include "common/Workbook.h"

#include <algorithm>

namespace timeacc {

void NotJudged::add(int userId, double until)
{
    m_ids.insert(userId);
    m_until = std::max(m_until, until);
}

double dayWaitsUntil(const DayOutcome &o)
{
    // One day is 1 in a day count, so adding 1 to a date's count gives the midnight that ends it.
    return o.noRow ? common::toDayCount(o.date) + 1 : dayCloses(o.input);
}

void NotJudged::addDays(int userId, std::span<const DayOutcome> days, const QDate &from, const QDate &to)
{
    for (const DayOutcome &o : days) {
        // Both ends of the range belong to it.
        if (o.date >= from && o.date <= to && o.status == DayOutcome::NotYet && !absenceAhead(o))
            add(userId, dayWaitsUntil(o));
    }
}

void NotJudged::add(const NotJudged &other)
{
    // 0 stands for no moment: a total built by default takes the first moment merged into it and
    // keeps that one through later merges.
    if (m_moment == 0)
        m_moment = other.m_moment;
    m_until = std::max(m_until, other.m_until);
    // An employee found in several parts still counts once.
    m_ids.unite(other.m_ids);
}

QString NotJudged::text(bool russian) const
{
    return isEmpty() ? QString() : notJudgedText(m_moment, employees(), m_until, russian);
}

QString notJudgedText(double moment, int employees, double until, bool russian)
{
    // The count stands in the genitive: "1 сотрудника", "21 сотрудника", but "2", "5", "11"
    // "сотрудников". The line says only what holds at any moment: the days are not counted yet,
    // and until when they wait (their shift may have ended long before).
    const bool one = employees % 10 == 1 && employees % 100 != 11;
    const QString format = QStringLiteral("dd.MM.yyyy hh:mm");
    const QString when = common::fromDayCount(moment).toString(format);
    const QString till = common::fromDayCount(until).toString(format);
    const QString n = QString::number(employees);
    if (russian)
        return QStringLiteral("На ") + when + QStringLiteral(" ещё не учтены дни ") + n
            + (one ? QStringLiteral(" сотрудника") : QStringLiteral(" сотрудников")) + QStringLiteral(" (ждут до ") + till
            + QStringLiteral(")");
    return QStringLiteral("На ") + when + QStringLiteral(" ще не враховані дні ") + n
        + (one ? QStringLiteral(" працівника") : QStringLiteral(" працівників")) + QStringLiteral(" (чекають до ") + till
        + QStringLiteral(")");
}

int putNotJudgedLine(common::Worksheet &sheet, int row, const QString &line)
{
    if (line.isEmpty())
        return 0;
    sheet.insertRows(row);
    sheet.setValue(row, 1, line);
    sheet.setBold(common::Range::cell(row, 1));
    sheet.setItalic(common::Range::cell(row, 1), false);
    sheet.setWrapText(common::Range::cell(row, 1), false);
    return 1;
}

} // namespace timeacc
