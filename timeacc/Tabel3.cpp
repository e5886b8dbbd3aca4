/*
 * Builds one employee's month as a two-row block of values held in memory. Construction lays out
 * the empty days, setHead fills the name cells, and addPeriod runs once per period, its shared day
 * loop reporting back through setDay, addToColumn and countDay. Those calls only gather sums;
 * finish turns them into cells, so figure reads month totals only after it.
 */
#include "timeacc/Tabel3.h"

#include <algorithm>
#include <cmath>

namespace timeacc::tabel3 {

Columns Columns::from(const QVector<TotalsColumn> &columns)
{
    Columns c;
    c.placed = tabel1::Columns::from(columns, FirstTotals);
    // The width never drops below two, even for a type with one totals column or none: days off
    // then stay in column 45 and the total in 46. Four columns move them to 47 and 48.
    c.colZ = std::max(2, c.placed.colZ);
    return c;
}

int calendarHours(const Context &ctx, int day)
{
    if (ctx.holidays.contains(day))
        return 0;
    if (ctx.weekEnds.contains(day))
        return 0;
    // The holiday list covers this month alone, so on the 30th of a 30-day month only the flag can
    // tell that a holiday follows.
    const bool beforeHoliday =
        ctx.holidays.contains(day + 1) || (ctx.nextMonthHoliday && day == ctx.month.daysInMonth());
    return beforeHoliday ? 7 : 8;
}

// The context is kept by reference and must outlive the block. The sums have one extra slot so
// that a 1-based block column indexes them directly.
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
    // The leading apostrophe marks the value as text, so a number such as 0012 keeps its zeros.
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

void EmployeeBlock::setDay(int day, const QString &text)
{
    m_cells(1, day + FirstDay - 1) = text;
}

// On a plain 8-hour day, 10 hours worked add 2 to the surplus, and no hours without an absence
// take 8 off.
void EmployeeBlock::countDay(const DayOutcome &o, const tabel1::DayFigures &f)
{
    // A day still to come counts nowhere.
    if (f.state != tabel1::DayFigures::Analysed)
        return;
    Totals &t = m_totals;
    const int d = o.date.day();
    // Hours worked this day: presence and overtime, or the norm of a business trip.
    const double dayWork = hoursOf(f.presence) + hoursOf(f.overtime);
    // Over the calendar norm: every day but an absence's, and a business trip but on a holiday.
    if (!f.absence || (f.workTime && !o.input.fHol))
        t.extra += dayWork - calendarHours(m_ctx, d);
    if ((f.presence > 0 || f.overtime > 0) && d <= 15) {
        ++t.workDays1;
        t.workHours1 += dayWork;
    }
}

void EmployeeBlock::addPeriod(const QString &fio, std::span<const DayOutcome> days, const QDate &from,
                              const QDate &to, QStringList &errors)
{
    const Context &ctx = m_ctx;
    const DaySheet sheet{ctx.columns.placed, ctx.marks, ctx.settings, ctx.russian, ctx.month, ctx.absenceColumn,
                         ctx.failureOf};
    DayCellStyle style;
    style.noCard = ctx.russian ? QStringLiteral("Нет карты") : QStringLiteral("Немає карти");
    style.absenceWidth = 7;
    style.marksSeparator = QStringLiteral(" ");
    // The shared loop counts the common totals in m_totals, while countDay adds this layout's own
    // to the same object.
    addPeriodDays(sheet, style, *this, m_totals, fio, days, from, to, errors);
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
    // The array order must match columns AK to AN.
    for (int i = 0; i < 4; ++i)
        m_cells(1, Evening + i) = QString(u'\'' + fixedHours(hours[i], m_ctx.decimal));
    if (t.workedAbsDays > 0) {
        m_cells(1, Trip) = t.workedAbsDays;
        m_cells(2, Trip) = t.workedAbsHours;
    }
    if (std::abs(t.extra) > 0.001)
        m_cells(1, Extra) = std::round(t.extra * 100) / 100;
    // Truancy adds to its own column; a type without one shows it in the total only.
    if (t.truancyDays > 0)
        addToColumn(c.placed.colNN, t.truancyDays, t.truancyHours);
    // Runs after the truancy is added, or that column would miss it. A second finish would add it
    // twice.
    for (int col = FirstTotals; col < FirstTotals + c.colZ; ++col) {
        m_cells(1, col) = m_colDays[col];
        m_cells(2, col) = m_colHours[col];
    }
    m_cells(1, c.daysOff()) = t.daysOff;
    m_cells(1, c.total()) = t.allDays;
    // Stops before the total column, where a zero stays visible.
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
