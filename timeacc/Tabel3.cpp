#include "timeacc/Tabel3.h"

#include <algorithm>
#include <cmath>

namespace timeacc::tabel3 {

namespace {

const QString Sep = QStringLiteral("   ");

// "a   b", or just b after an empty text.
QString joined(const QString &text, const QString &more)
{
    return text.isEmpty() ? more : text + Sep + more;
}

} // namespace

Columns Columns::from(const QVector<TotalsColumn> &columns)
{
    Columns c;
    c.placed = tabel1::Columns::from(columns, FirstTotals);
    c.colZ = std::max(2, c.placed.colZ);
    return c;
}

int calendarHours(const Context &ctx, int day)
{
    if (ctx.holidays.contains(day))
        return 0;
    if (ctx.weekEnds.contains(day))
        return 0;
    const bool beforeHoliday =
        ctx.holidays.contains(day + 1) || (ctx.nextMonthHoliday && day == ctx.month.daysInMonth());
    return beforeHoliday ? 7 : 8;
}

EmployeeBlock::EmployeeBlock(const Context &ctx)
    : m_ctx(ctx), m_cells(2, ctx.columns.total()), m_colDays(ctx.columns.total() + 1, 0.0),
      m_colHours(ctx.columns.total() + 1, 0.0)
{
    const int days = ctx.month.isValid() ? ctx.month.daysInMonth() : 31;
    for (int d = 1; d <= 31; ++d)
        m_cells(1, d + FirstDay - 1) = d <= days ? QStringLiteral("-") : QStringLiteral("X");
}

void EmployeeBlock::setHead(int number, const QString &tabn, const QString &shortName, const QString &job)
{
    m_cells(1, 1) = number;
    m_cells(1, 2) = QString(u'\'' + tabn);
    m_cells(1, 3) = shortName;
    m_cells(2, 3) = job;
}

void EmployeeBlock::addToColumn(int column, int days, double hours)
{
    // Only the type's own totals columns: a missing column overwrites nothing.
    if (column < FirstTotals || column >= FirstTotals + m_ctx.columns.colZ)
        return;
    m_colDays[column] += days;
    m_colHours[column] += hours;
}

void EmployeeBlock::addPeriod(const QString &fio, std::span<const DayOutcome> days, const QDate &from,
                              const QDate &to, QStringList &errors)
{
    using tabel1::DayFigures;
    const Context &ctx = m_ctx;
    const bool ru = ctx.russian;
    const tabel1::Columns &cols = ctx.columns.placed;
    const QString noSchedule = ru ? QStringLiteral("Нет графика") : QStringLiteral("Немає графіка");
    auto setDay = [this](int day, const QString &text) { m_cells(1, day + FirstDay - 1) = text; };

    // No schedule for the month at all: one line, every day of the period marked.
    if (timeacc::monthWithoutSchedule(days)) {
        errors << tabel1::noMonthScheduleLine(fio, ctx.month, ru);
        for (QDate d = from; d <= to; d = d.addDays(1))
            setDay(d.day(), noSchedule);
        return;
    }

    const Marks &mk = ctx.marks;
    const QString holidayMark = ru ? QStringLiteral("пр") : QStringLiteral("свт");
    Totals &t = m_totals;
    for (const DayOutcome &o : days) {
        if (o.date < from || o.date > to)
            continue;
        const int d = o.date.day();
        const DayFigures f = tabel1::dayFigures(o, ctx.settings, ctx.failureOf);
        tabel1::dayErrors(f, fio, o.date, ru, errors);
        if (f.state == DayFigures::NoSchedule) {
            setDay(d, noSchedule);
            continue;
        }
        if (f.state == DayFigures::NoCard) {
            setDay(d, ru ? QStringLiteral("Нет карты") : QStringLiteral("Немає карти"));
            continue;
        }
        if (f.state == DayFigures::Failed) {
            setDay(d, ru ? QStringLiteral("Ошибка") : QStringLiteral("Помилка"));
            continue;
        }
        // A day still to come is not judged: its cell stays empty and nothing counts it.
        if (f.state == DayFigures::NotYet) {
            setDay(d, QString());
            continue;
        }

        const int cal = calendarHours(ctx, d);
        const double presence = f.presence, overtime = f.overtime, leave = f.leave;
        // Hours worked this day: presence and overtime, or the norm of a business trip.
        const double dayWork = hoursOf(presence) + hoursOf(overtime);
        if (f.workTime) {
            ++t.tripDays;
            t.tripHours += f.normHours;
            if (!o.input.fHol)
                t.extra += dayWork - cal;
        } else if (!f.absence) {
            t.extra += dayWork - cal;
        }

        bool counted = false;   // the day counts once in the total of days
        QString text;
        if (f.absence) {
            text = f.absence->naimK;
            while (text.size() < 7)
                text += u' ';
            const int col = cols.byCode.value(ctx.absenceColumn.value(f.absence->codAbs), 0);
            if (col > 0) {
                addToColumn(col, 1, f.workTime ? 0.0 : f.normHours);
                counted = true;
            } else if (f.workTime) {
                // A business trip without a column of its own still counts as a day.
                counted = true;
            }
        } else {
            if (!f.hasNorm) {
                text = mk.weekEnd;
                if (presence == 0 && overtime == 0) {
                    ++t.daysOff;
                    counted = true;
                }
            }
            if (f.truancy) {
                ++t.truancyDays;
                t.truancyHours += f.normHours;
                text = mk.truancy;
                counted = true;
            }
            if (f.truancyRest > 0)
                addToColumn(cols.colNN, 0, f.truancyRest);
        }
        if (presence > 0 || overtime > 0) {
            ++t.workDays;
            t.workHours += dayWork;
            if (d <= 15) {
                ++t.workDays1;
                t.workHours1 += dayWork;
            }
            counted = true;
            if (overtime > 0) {
                t.overtime += hoursOf(overtime);
                if (presence > 0)
                    text = joined(text, hnn(presence + overtime));
                text += Sep + mk.over + hnn(overtime);
            } else {
                text = joined(text, hnn(presence));
            }
        } else if (leave > 0) {
            text = mk.leave;
        }
        if (f.hasNorm && !f.absence) {
            if (leave > 0) {
                addToColumn(cols.colUv, f.leaveDay ? 1 : 0, hoursOf(leave));
                counted = counted || f.leaveDay;
            }
            if (f.lost > 0)
                addToColumn(cols.colNoW, 0, f.lost);
        }
        if (f.evening > 0) {
            t.evening += hoursOf(f.evening);
            text += u' ' + mk.even + hnn(f.evening);
        }
        if (f.night > 0) {
            t.night += hoursOf(f.night);
            text += u' ' + mk.night + hnn(f.night);
        }
        if (f.holiday > 0) {
            t.holiday += hoursOf(f.holiday);
            text += u' ' + holidayMark + hnn(f.holiday);
        }
        setDay(d, text);
        if (counted)
            ++t.allDays;
    }
}

void EmployeeBlock::finish()
{
    const Totals &t = m_totals;
    const Columns &c = m_ctx.columns;
    m_cells(1, WorkedHalf) = t.workDays1;
    m_cells(2, WorkedHalf) = t.workHours1;
    m_cells(1, Worked) = t.workDays;
    m_cells(2, Worked) = t.workHours;
    // Kept as texts with the system's separator, as the sheet has always shown them.
    const double hours[] = {t.evening, t.night, t.holiday, t.overtime};
    for (int i = 0; i < 4; ++i)
        m_cells(1, Evening + i) = QString(u'\'' + fixedHours(hours[i], m_ctx.decimal));
    if (t.tripDays > 0) {
        m_cells(1, Trip) = t.tripDays;
        m_cells(2, Trip) = t.tripHours;
    }
    if (std::abs(t.extra) > 0.001)
        m_cells(1, Extra) = std::round(t.extra * 100) / 100;
    // Truancy adds to its own column; a type without one shows it in the total only.
    if (t.truancyDays > 0)
        addToColumn(c.placed.colNN, t.truancyDays, t.truancyHours);
    for (int col = FirstTotals; col < FirstTotals + c.colZ; ++col) {
        m_cells(1, col) = m_colDays[col];
        m_cells(2, col) = m_colHours[col];
    }
    m_cells(1, c.daysOff()) = t.daysOff;
    m_cells(1, c.total()) = t.allDays;
    for (int col = FirstTotals; col <= c.daysOff(); ++col)
        for (int r = 1; r <= 2; ++r)
            if (m_cells(r, col).type() == common::CellValue::Type::Number && m_cells(r, col).number() == 0)
                m_cells(r, col) = common::CellValue();
}

double EmployeeBlock::figure(int row, int column) const
{
    const common::CellValue &v = m_cells(row, column);
    return v.type() == common::CellValue::Type::Number ? v.number() : 0.0;
}

} // namespace timeacc::tabel3
