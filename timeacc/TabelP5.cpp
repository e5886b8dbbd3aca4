/*
 * Turns one employee's month of day outcomes into the four-row P-5 block and its month totals. The
 * column layout comes from layout 1's ranking, moved to this form's columns. A block is first
 * filled with dashes and crosses, then given its head, then fed one period at a time; each day
 * writes its code and hours and adds to the running totals, which finish() finally puts into the
 * cells. Problems met on the way go to the caller's error list as text and do not stop the month.
 */
#include "timeacc/TabelP5.h"

#include "core/MonthNames.h"
#include <algorithm>

namespace timeacc::tabelp5 {

namespace {

// Only the first character after trimming counts, so "1" and "1 " are set, while an empty field is
// not.
bool flag(const QString &s)
{
    return s.trimmed().startsWith(u'1');
}

} // namespace

Columns Columns::from(const QVector<TotalsColumn> &columns)
{
    const tabel1::Columns ranked = tabel1::Columns::from(columns);
    Columns c;
    c.ordered = ranked.ordered;
    // At least three columns stay laid out even if the type has fewer, so last() is never below
    // 32.
    c.colZ = std::max(3, ranked.colZ);
    // Layout 1 places the first at AE (31); here it is AC (29).
    const int shift = FirstTotals - (tabel1::Columns::DaysOff + 1);
    // The shift is 29 - 31 = -2: the column ranked first moves from 31 to 29, the second from 32
    // to 30.
    for (auto it = ranked.byCode.cbegin(); it != ranked.byCode.cend(); ++it)
        c.byCode.insert(it.key(), it.value() + shift);
    // Zero means the type has no such column and must stay zero; shifting it would give -2.
    c.colNN = ranked.colNN > 0 ? ranked.colNN + shift : 0;
    c.colUv = ranked.colUv > 0 ? ranked.colUv + shift : 0;
    c.colNoW = ranked.colNoW > 0 ? ranked.colNoW + shift : 0;
    return c;
}

// Blank name parts still leave their dots: a surname alone gives "Иванов ..".
QString shortName(const QString &surname, const QString &firstName, const QString &patronymic)
{
    return surname.trimmed() + u' ' + firstName.trimmed().left(1) + u'.' + patronymic.trimmed().left(1) + u'.';
}

QString gender(const QString &patronymic, bool russian)
{
    const QString p = patronymic.trimmed();
    if (p.size() < 2)
        return {};
    // Upper-casing makes the test independent of case: "Ивановна" ends in "НА", "Петрович" in
    // "ИЧ". The other two endings are the Ukrainian spellings.
    const QString end = p.right(2).toUpper();
    if (end == QStringLiteral("НА"))
        return QStringLiteral("ж");
    if (end == QStringLiteral("ИЧ") || end == QStringLiteral("ІЧ") || end == QStringLiteral("ЇЧ"))
        return russian ? QStringLiteral("м") : QStringLiteral("ч");
    return {};
}

int dayRow(int day)
{
    return day >= 1 && day <= 15 ? 1 : 3;
}

// Both halves of the month start at column 5: day 1 gives 5 and day 15 gives 19, then day 16 gives
// 5 again and day 31 gives 20.
int dayCol(int day)
{
    return day >= 1 && day <= 15 ? day + 4 : day - 11;
}

// The context is kept by reference, so it must outlive the block. The sums have one element more
// than the last column because they are indexed by the 1-based block column.
EmployeeBlock::EmployeeBlock(const Context &ctx, int daysInMonth)
    : m_ctx(ctx), m_cells(4, ctx.columns.last()), m_colDays(ctx.columns.last() + 1, 0.0),
      m_colHours(ctx.columns.last() + 1, 0.0)
{
    for (int r = 1; r <= 4; ++r)
        for (int c = 5; c <= 20; ++c)
            m_cells(r, c) = QStringLiteral("-");
    // The first half has only 15 days for 16 columns, so column 20 of its two rows never holds a
    // day.
    m_cells(1, 20) = QStringLiteral("X");
    m_cells(2, 20) = QStringLiteral("X");
    // No month is shorter than 28 days, so the missing days all fall in the lower half. With 28
    // days, columns 18 to 20 of rows 3 and 4 are crossed out.
    for (int d = daysInMonth + 1; d <= 31; ++d) {
        m_cells(3, dayCol(d)) = QStringLiteral("X");
        m_cells(4, dayCol(d)) = QStringLiteral("X");
    }
}

void EmployeeBlock::setHead(int number, const QString &tabn, const QString &name, const QString &patronymic,
                            const QString &job)
{
    m_cells(1, 1) = number;
    // By spreadsheet convention a leading apostrophe marks text, which keeps leading zeros of the
    // number.
    m_cells(1, 2) = QString(u'\'' + tabn);
    const QString g = gender(patronymic, m_ctx.russian);
    if (!g.isEmpty())
        m_cells(1, 3) = g;
    m_cells(1, 4) = name;
    m_cells(3, 4) = job;
}

void EmployeeBlock::setDay(int day, const QString &code, const QString &hours)
{
    m_cells(dayRow(day), dayCol(day)) = code;
    m_cells(dayRow(day) + 1, dayCol(day)) = hours;
}

void EmployeeBlock::addToColumn(int column, int days, double hours)
{
    // Column 0, the answer for a code or mark without a column, is dropped here, so callers need
    // not test for it. The salary column is kept out too.
    if (column < FirstTotals || column >= m_ctx.columns.last())
        return;
    m_colDays[column] += days;
    m_colHours[column] += hours;
}

// Takes the outcomes of the whole month and picks out those within from..to, so the same span can
// be passed for each period. Periods must not overlap, or a shared day would enter the totals
// twice.
void EmployeeBlock::addPeriod(const QString &fio, std::span<const DayOutcome> days, const QDate &from,
                              const QDate &to, QStringList &errors)
{
    const Context &ctx = m_ctx;
    const bool ru = ctx.russian;
    const Marks &mk = ctx.marks;
    const QString noSchedule = QStringLiteral("н/г");
    const QString dash = QStringLiteral("-");

    // One error line stands for the whole period instead of one per day, and m_scheduled is left
    // as it was, which lets finish() leave the worked columns empty.
    if (monthWithoutSchedule(days)) {
        errors << fio
                + (ru ? QStringLiteral(" - нет графика за ") + core::monthName(ctx.month.month(), true) + QString::number(ctx.month.year()) + QStringLiteral("г.")
                      : QStringLiteral(" - немає графіка за ") + core::monthName(ctx.month.month(), false) + QString::number(ctx.month.year()) + QStringLiteral("р."));
        for (QDate d = from; d <= to; d = d.addDays(1))
            setDay(d.day(), noSchedule, dash);
        return;
    }

    m_scheduled = true;
    Totals &t = m_totals;
    for (const DayOutcome &o : days) {
        if (o.date < from || o.date > to)
            continue;
        const int d = o.date.day();
        const QString date = o.date.toString(QStringLiteral("dd.MM.yyyy"));
        // The checks from here to the failure text each end the day early, so such a day shows its
        // mark but adds nothing to the totals.
        if (o.status == DayOutcome::NoSchedule) {
            setDay(d, noSchedule, dash);
            errors << fio + (ru ? QStringLiteral(" - нет графика за ") + date + QStringLiteral("г.")
                                : QStringLiteral(" - немає графіка на ") + date + QStringLiteral("р."));
            continue;
        }
        if (o.status == DayOutcome::NoCard) {
            setDay(d, QStringLiteral("н/к"), dash);
            errors << fio + (ru ? QStringLiteral(" - не выдана карта ") : QStringLiteral(" - не видана карта ")) + date;
            continue;
        }
        // A day still to come is not judged: both its cells stay empty, unless an absence
        // entered for it counts (it needs no events).
        if (o.status == DayOutcome::NotYet && !absenceAhead(o)) {
            setDay(d, QString(), QString());
            continue;
        }
        // The events could not be read: the day is unknown, not a truancy.
        const QString failure = ctx.failureOf && o.status != DayOutcome::NotYet ? ctx.failureOf(o.userId, o.date) : QString();
        if (!failure.isEmpty()) {
            setDay(d, ru ? QStringLiteral("Ошибка") : QStringLiteral("Помилка"), dash);
            errors << fio + QStringLiteral(" - ") + date + QStringLiteral(": ") + failure;
            continue;
        }

        const DayInput &in = o.input;
        const DayResult &r = o.result;
        const DayPlan plan = planDay(in, ctx.settings);
        const bool hasNorm = plan.hasNorm;
        const double normHours = hasNorm ? hoursOf(plan.norm.norma) : 0.0;

        // The first absence covering the day; on a day without norm it counts only when its
        // type allows it on holidays (PDAY) or other days off (WDAY).
        const AbsenceRow *abs = in.absences.isEmpty() ? nullptr : &in.absences.first();
        if (abs && !hasNorm && !flag(in.fHol ? abs->pDay : abs->wDay))
            abs = nullptr;
        // These stay zero for an ordinary absence; only a trip on a day with a norm or an analysed
        // day fills them for the sums at the end of the loop.
        double night = 0, evening = 0, hol = 0;
        if (abs) {
            if (!flag(abs->wTime)) {
                // An absence type without a totals column still counts in the overall absence. On
                // a day off that counts, the day is added with zero hours.
                ++t.absDays;
                t.absHours += normHours;
                addToColumn(ctx.columns.byCode.value(ctx.absenceColumn.value(abs->codAbs), 0), 1, normHours);
                setDay(d, abs->naimK.trimmed(), QString());
            } else {
                // A business trip is worked time on a day with a norm.
                ++t.tripDays;
                t.tripHours += normHours;
                QString hours = dash;
                if (hasNorm) {
                    ++t.daysWorked;
                    t.hours += normHours;
                    hol = plan.norm.hol;
                    night = plan.norm.night;
                    evening = plan.norm.even;
                    hours = dayHours(plan.norm.norma);
                }
                setDay(d, ru ? QStringLiteral("К") : QStringLiteral("ВД"), hours);
            }
        } else if (in.absences.isEmpty() || hasNorm) {
            missingEventLines(r.noFirstEntry(), r.noLastExit(), fio, date, ru, errors);
            double presence = minutePart(r.PDur);
            const double over = minutePart(r.POv);
            const double leave = minutePart(r.NOUv);
            const double leaveHours = hoursOf(leave);
            night = r.PN;
            evening = r.PEv;
            hol = r.PHol;
            // The day-off mark survives only if there was neither presence nor overtime; on a day
            // with a norm one of the branches below sets the code.
            QString code = hasNorm ? QString() : mk.weekEnd;
            if (presence > 0 || over > 0) {
                ++t.daysWorked;
                // Overtime gets its own mark only when there was no ordinary presence; with both,
                // the day mark wins.
                code = presence > 0 ? mk.day : mk.over;
                if (leave > 0) {
                    code += u'/' + mk.leave;
                    addToColumn(ctx.columns.colUv, 0, leaveHours);
                    t.absHours += leaveHours;
                }
                // Lost time is what remains of the norm after presence and leave: 8 hours less 6
                // present and 1 on leave gives 1. It adds hours without a day, since the day
                // already counts as worked, and is skipped when the type has no column for it.
                if (ctx.columns.colNoW > 0 && presence > 0 && presence < r.DNorma) {
                    const double lost = r.DNorma - presence - leave;
                    if (lost > 0) {
                        addToColumn(ctx.columns.colNoW, 0, hoursOf(lost));
                        t.absHours += hoursOf(lost);
                    }
                }
            } else if (hasNorm) {
                ++t.absDays;
                if (leave > 0) {
                    // The day is the leave pass's; the norm hours it does not cover are truancy.
                    code = mk.leave;
                    addToColumn(ctx.columns.colUv, 1, leaveHours);
                    t.absHours += leaveHours;
                    // With a norm of 8 hours and a leave of 3, the leave column gets 1 day and 3
                    // hours, truancy 0 days and 5 hours, and the absence total 1 day and 8 hours.
                    // Passing 0 days keeps the day from counting twice.
                    const double rest = normHours - leaveHours;
                    if (rest > 0) {
                        addToColumn(ctx.columns.colNN, 0, rest);
                        t.absHours += rest;
                    }
                } else {
                    code = mk.truancy;
                    t.absHours += normHours;
                    addToColumn(ctx.columns.colNN, 1, normHours);
                }
            }
            t.hours += hoursOf(presence);
            // Overtime is also part of the hours worked: 8 hours of presence and 2 over give 10
            // worked, 2 of them overtime, and the day's cell shows the sum.
            if (over > 0) {
                t.overtime += hoursOf(over);
                t.hours += hoursOf(over);
                presence += over;
            }
            setDay(d, code, dayHours(presence));
        } else {
            // An absence that does not count on this day off: the day is not analysed.
            setDay(d, mk.weekEnd, QString());
        }
        // Hours that are not counted are neither shown nor summed.
        if (ctx.settings.nightOn && timePart(night) > 0)
            t.night += hoursOf(night);
        if (ctx.settings.evenOn && timePart(evening) > 0)
            t.evening += hoursOf(evening);
        // Holiday hours have no setting that turns them off, unlike night and evening hours.
        if (timePart(hol) > 0)
            t.holiday += hoursOf(hol);
    }
}

// The sums run over all periods, so one period with a schedule is enough to fill the worked
// columns. Trip and absence are written in any case, even as zeros.
void EmployeeBlock::finish()
{
    const Totals &t = m_totals;
    // Without any schedule the worked columns stay empty.
    if (m_scheduled) {
        m_cells(1, DaysWorked) = t.daysWorked;
        m_cells(1, HoursWorked) = t.hours;
        m_cells(1, Overtime) = t.overtime;
        m_cells(1, Night) = t.night;
        m_cells(1, Evening) = t.evening;
        m_cells(1, Holiday) = t.holiday;
    }
    m_cells(1, Trip) = t.tripDays;
    m_cells(3, Trip) = t.tripHours;
    m_cells(1, Absence) = t.absDays;
    m_cells(3, Absence) = t.absHours;
    // Days and hours are tested separately: a column that received only hours, such as lost time,
    // keeps its days cell blank. The loop stops before the salary column.
    for (int c = FirstTotals; c < m_ctx.columns.last(); ++c) {
        if (m_colDays[c] != 0)
            m_cells(1, c) = m_colDays[c];
        if (m_colHours[c] != 0)
            m_cells(3, c) = m_colHours[c];
    }
}

} // namespace timeacc::tabelp5
