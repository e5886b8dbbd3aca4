/*
 * Fills one employee's two-row month block, a text for each day and the month's totals, from
 * either scheduled outcomes or raw pass events. The caller sets the head, calls addScheduled or
 * addRaw once for each period, and then finish. Both add methods write day cells directly and sum
 * into the same m_totals, which reach the cells only in finish. rawDay prepares the facts of a
 * single date that addRaw judges.
 */
#include "reports/InOut.h"

#include "core/MonthNames.h"
#include "timeacc/EventRules.h"
#include "timeacc/TimeMath.h"
#include "timeacc/TimeText.h"

#include "common/DayCount.h"

#include <algorithm>
#include <cmath>

namespace reports::inout {

using namespace timeacc;

namespace {

// The separator between the parts of a day cell.
const QString Sep = QStringLiteral("     ");

// Halves round away from zero, as std::round does: 7.336 becomes 7.34.
double twoDecimals(double x)
{
    return std::round(x * 100.0) / 100.0;
}

// Only the first character after leading blanks counts, so " 1" and "10" are set, while an empty
// flag is not.
bool flagSet(const QString &flag)
{
    return flag.trimmed().startsWith(u'1');
}

} // namespace


// The card and the absence are filled in even when the rest is not: without a first card the
// function returns early, with no rows, no leave pass and a clock change of 0.
RawDay rawDay(const MonthData &data, int userId, const QDate &date)
{
    RawDay r;
    r.date = date;
    const double d = common::toDayCount(date);
    int c1 = 0, c2 = 0;
    findUserCards(data.cards.value(userId), d, d + GDayEnd, &c1, &c2);
    r.card = c1;
    const qint64 dt = paramTicks(d);
    // The last absence that covers the day gives its name.
    for (const MonthData::Absence &a : data.absences.value(userId)) {
        // An open absence has no end to compare, so it covers every date from its start on. Both
        // ends are inclusive.
        if (storedTicks(a.datN) <= dt && (a.open || storedTicks(a.datK) >= dt))
            r.absence = a.row.naimK;
    }
    if (c1 == 0)
        return r;
    const double dayLast = d + 1 - GSec1;
    QVector<LogEvent> merged = data.events.value(c1);
    // Events are stored by card, so those of a second card are appended and the whole is sorted
    // again by time, with n deciding between equal ticks. Without this the second card's events
    // would all follow the first's. The same card in both places is not added twice.
    if (c2 != 0 && c2 != c1) {
        merged += data.events.value(c2);
        std::sort(merged.begin(), merged.end(), [](const LogEvent &a, const LogEvent &b) {
            return a.ticks != b.ticks ? a.ticks < b.ticks : a.n < b.n;
        });
    }
    r.rows = selectEvents(merged, c1, c2, d, dayLast);
    const qint64 p1 = paramTicks(d), p2 = paramTicks(dayLast);
    for (const LeavePassRow &p : data.passes.value(userId)) {
        // Both comparisons are strict: a pass that ends exactly at this day's midnight belongs to
        // the day before and does not count.
        if (storedTicks(p.datBeg) < p2 && storedTicks(p.datEnd) > p1) {
            r.leavePass = true;
            break;
        }
    }
    // Keyed by the previous date; a date without an entry gives 0, no change.
    r.prevClock = data.clock.value(paramTicks(d - 1), 0);
    return r;
}

// The block keeps a reference to ctx, not a copy, so the context must outlive it.
EmployeeBlock::EmployeeBlock(const Context &ctx) : m_ctx(ctx), m_cells(2, Columns)
{
    // Days that no period covers show "-"; so does V1, which no day uses.
    for (int c = 7; c <= 22; ++c) {
        m_cells(1, c) = QStringLiteral("-");
        m_cells(2, c) = QStringLiteral("-");
    }
}

// The apostrophe marks the personnel number as text, so 0042 keeps its zeros. The name above the
// job is written by the add methods.
void EmployeeBlock::setHead(int number, const QString &tabn, const QString &job)
{
    m_cells(1, 1) = number;
    m_cells(1, 2) = QString(u'\'' + tabn);
    m_cells(2, 3) = job;
}

QString EmployeeBlock::dateText(const QDate &d) const
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Turns each outcome within from..to into a cell text, and where needed an error line. The checks
// run from the strongest reason to the weakest: no card, no schedule, still to come, unreadable
// events; each of them ends the day without touching the totals. What remains is decided by an
// absence if there is one, else by the analysis result.
void EmployeeBlock::addScheduled(const QString &fio, std::span<const DayOutcome> days, const QDate &from,
                                 const QDate &to, QStringList &errors)
{
    const Context &ctx = m_ctx;
    const bool ru = ctx.russian;
    m_cells(1, 3) = fio;
    const QString noSchedule = ru ? QStringLiteral("Нет графика") : QStringLiteral("Немає графіка");

    // No schedule in the whole month: one line for the period, every day of it marked.
    if (timeacc::monthWithoutSchedule(days)) {
        const int m = ctx.month.month();
        const QString year = QString::number(ctx.month.year());
        errors << (ru ? QString(fio + QStringLiteral(" - нет графика за ") + core::RusMonth(m) + year + QStringLiteral("г."))
                      : QString(fio + QStringLiteral(" - немає графіка за ") + core::UkrMonth(m) + year + QStringLiteral("р.")));
        for (QDate d = from; d <= to; d = d.addDays(1))
            setDay(d.day(), noSchedule);
        return;
    }

    // Padded to 11 characters, like the absence name below, so that the times after it start at
    // the same place; a longer text is not cut.
    const QString dayOff = ctx.dayOff.leftJustified(11);
    for (const DayOutcome &o : days) {
        if (o.date < from || o.date > to)
            continue;
        const int dn = o.date.day();
        const QString date = dateText(o.date);
        if (o.status == DayOutcome::NoCard) {
            setDay(dn, ru ? QStringLiteral("Не выдана карта") : QStringLiteral("Не видана карта"));
            errors << fio + (ru ? QStringLiteral(" - не выдана карта ") : QStringLiteral(" - не видана карта ")) + date;
            continue;
        }
        if (o.status == DayOutcome::NoSchedule) {
            setDay(dn, noSchedule);
            errors << (ru ? QString(fio + QStringLiteral(" - нет графика за ") + date + QStringLiteral("г."))
                          : QString(fio + QStringLiteral(" - немає графіка на ") + date + QStringLiteral("р.")));
            continue;
        }
        // A day still to come is not judged: its cell stays empty, unless an absence entered
        // for it counts (it needs no events).
        if (o.status == DayOutcome::NotYet && !timeacc::absenceAhead(o)) {
            setDay(dn, QString());
            continue;
        }
        // The events could not be read: the day is unknown, not an absence.
        const QString failure = ctx.failureOf && o.status != DayOutcome::NotYet ? ctx.failureOf(o.userId, o.date) : QString();
        // A day still to come gets this far only through its absence, so it is not asked for a
        // failure. failureOf may also be unset.
        if (!failure.isEmpty()) {
            setDay(dn, ru ? QStringLiteral("Ошибка") : QStringLiteral("Помилка"));
            errors << fio + QStringLiteral(" - ") + date + QStringLiteral(": ") + failure;
            continue;
        }

        const DayInput &in = o.input;
        // One definition of a day with a norm: the analysis's.
        const DayPlan plan = planDay(in, ctx.settings);
        QString s;
        double pDur = 0, pOv = 0, pEv = 0, pN = 0, pHol = 0, firstIn = 0, lastOut = 0;
        bool noFirstEntry = false, noLastExit = false;
        const AbsenceRow *abs = in.absences.isEmpty() ? nullptr : &in.absences.first();
        bool counted = false;
        if (abs) {
            // An absence decides the day without the analysis; on a day off it counts only
            // where its type says so.
            counted = plan.hasNorm || flagSet(in.fHol ? abs->pDay : abs->wDay);
            // The absence credits the day's planned hours only if its type says so and the day has
            // a norm. Otherwise the durations stay 0 and the cell shows the name alone.
            if (counted && plan.hasNorm && flagSet(abs->wTime)) {
                pDur = plan.norm.norma;
                pN = plan.norm.night;
                pEv = plan.norm.even;
                pHol = plan.norm.hol;
            }
        } else {
            const DayResult &r = o.result;
            noFirstEntry = r.noFirstEntry();
            noLastExit = r.noLastExit();
            firstIn = r.FirstIn;
            lastOut = r.LastOut;
            pDur = r.PDur;
            pOv = r.POv;
            pEv = r.PEv;
            pN = r.PN;
            pHol = r.PHol;
            if (!plan.hasNorm)
                s = dayOff;
        }
        // Reduced before use, so that the cell, the hours and the overtime all rest on the same
        // values.
        pDur = minutePart(pDur);
        pOv = minutePart(pOv);
        // Hours include overtime, which is also totalled on its own: 8 hours and 1.5 of overtime
        // add 9.5 to hours and 1.5 to overtime.
        const double h = (pDur > 0 ? hoursOf(pDur) : 0.0) + (pOv > 0 ? hoursOf(pOv) : 0.0);
        if (counted)
            s = abs->naimK.leftJustified(11);
        if (pOv > 0)
            m_totals.overtime += hoursOf(pOv);
        if (pEv > 0)
            m_totals.evening += hoursOf(pEv);
        if (pN > 0)
            m_totals.night += hoursOf(pN);
        if (pHol > 0)
            m_totals.holiday += hoursOf(pHol);

        // A day with no entry, no exit and no hours reports no missing events; its cell keeps just
        // the day-off or absence text, if any.
        if (firstIn != 0 || lastOut != 0 || h > 0) {
            missingEventLines(noFirstEntry, noLastExit, fio, date, ru, errors);
            if (firstIn != 0 || lastOut != 0) {
                if (firstIn != 0)
                    s += QStringLiteral(" вх ") + hnn(firstIn);
                else if (!s.isEmpty())
                    s += QStringLiteral("    --     ");
                else
                    s = QStringLiteral(" --      ");
                s += Sep + (lastOut != 0 ? QStringLiteral("вых ") + hnn(lastOut) : QStringLiteral("       --"));
            }
            // An absence credited with its norm also counts as a day here, though nobody passed
            // the gate.
            if (h > 0) {
                ++m_totals.days;
                m_totals.hours += h;
                s += Sep + QStringLiteral(" (") + hhnn(pDur + pOv) + u')';
            }
        }
        setDay(dn, s);
    }
}

// Asks dayOf for each date in turn and needs no schedule, so only days and hours are totalled;
// evening, night, holiday and overtime get nothing from here.
void EmployeeBlock::addRaw(const QString &fio, const std::function<RawDay(const QDate &)> &dayOf, const QDate &from,
                           const QDate &to, QStringList &errors)
{
    const bool ru = m_ctx.russian;
    m_cells(1, 3) = fio;
    for (QDate date = from; date <= to; date = date.addDays(1)) {
        const RawDay r = dayOf(date);
        const int dn = date.day();
        // A day still to come shows only an absence entered for it.
        if (m_ctx.now != 0 && !dayJudged(common::toDayCount(date), m_ctx.now)) {
            setDay(dn, r.absence);
            if (r.absence.isEmpty()) {
                // leftUntil ends as the latest such midnight: a date with day count 100 waits for
                // 101.
                m_leftOut = true;
                m_leftUntil = std::max(m_leftUntil, common::toDayCount(date) + 1);
            }
            continue;
        }
        // Tested before the absence, so a day without a card says so even when an absence covers
        // it.
        if (r.card == 0) {
            setDay(dn, ru ? QStringLiteral("Не выдана карта") : QStringLiteral("Не видана карта"));
            errors << fio + (ru ? QStringLiteral(" - не выдана карта ") : QStringLiteral(" - не видана карта "))
                          + dateText(date);
            continue;
        }
        if (!r.absence.isEmpty()) {
            setDay(dn, r.absence);
            continue;
        }
        const double d = common::toDayCount(date);
        QString s;
        double h = 0;
        if (r.rows.isEmpty()) {
            if (r.leavePass)
                s = QStringLiteral("Ув.зап.");
        } else {
            // The first row says how the day begins, the last how it ends.
            const EventRow &first = r.rows.first();
            if (first.evN == 7) {
                s = QStringLiteral(" вх ") + hnn(first.dt);
            } else if (first.evN == 8) {
                s = QStringLiteral("вых ") + hnn(first.dt);
                // Present from midnight: a clock change in the night before moves it by an hour.
                h = hoursOf(first.dt - d);
                // For an exit at 06:00, h is 6; a change of -1 makes it 5 and +1 makes it 7. The h
                // > 1 test keeps the result above zero.
                if (r.prevClock == -1 && h > 1)
                    h -= 1;
                else if (r.prevClock == 1)
                    h += 1;
            }
            // With a single row, last and first are the same, so the second half of the cell shows
            // dashes.
            const EventRow &last = r.rows.last();
            if (last.code == first.code)
                s += Sep + QStringLiteral("    -- ");
            else if (last.evN == 8)
                s += Sep + QStringLiteral("вых ") + hnn(last.dt);
            else if (last.evN == 7)
                s += Sep + QStringLiteral(" вх ") + hnn(last.dt);
        }
        // Presence: every exit counts from the latest entry before it; a day that ends inside
        // counts to midnight, the whole day (24 hours, shown 23:59) for an entry at midnight.
        bool hasIn = false, hasOut = false;
        // Adds to the h already counted from midnight. In at 08:00, out at 12:00, in at 13:00 and
        // out at 17:00 gives 4 + 4 = 8 hours.
        double in = 0, out = 0;
        for (const EventRow &e : r.rows) {
            if (e.evN == 8) {
                // An exit before any entry adds nothing here; the branch on the first row has
                // already counted it from midnight.
                if (hasIn)
                    h += hoursOf(e.dt - in);
                hasOut = true;
                out = e.dt;
            } else {
                hasIn = true;
                in = e.dt;
                hasOut = false;
            }
        }
        // A last entry at 22:00 with no exit after it adds 2 hours.
        if (hasIn && (!hasOut || in > out))
            h += in <= d ? 24.0 : hoursOf(d + 1 - in);
        if (h > 0) {
            ++m_totals.days;
            m_totals.hours += h;
            s += Sep + QStringLiteral("  (") + roundedHhnn(h) + u')';
        }
        setDay(dn, s);
    }
}

// Rounding happens only here, so the sums over days and periods keep their full precision.
void EmployeeBlock::finish()
{
    m_cells(1, 23) = m_totals.days;
    m_cells(1, 24) = twoDecimals(m_totals.hours);
    m_cells(1, 25) = twoDecimals(m_totals.evening);
    m_cells(1, 26) = twoDecimals(m_totals.night);
    m_cells(1, 27) = twoDecimals(m_totals.holiday);
    m_cells(1, 28) = twoDecimals(m_totals.overtime);
}

} // namespace reports::inout
