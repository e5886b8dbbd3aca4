#include "reports/WorkTime.h"

#include "timeacc/DayAnalysis.h"
#include "timeacc/NotJudged.h"
#include "timeacc/Tabel1.h"

#include <algorithm>
#include <cmath>

namespace reports::worktime {

using timeacc::DayOutcome;
using timeacc::hasMinute;
using timeacc::hnn;
using timeacc::hoursOf;
using timeacc::timePart;
using timeacc::toMsec;

namespace {

QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

bool flag(const QString &s)
{
    return s.trimmed().startsWith(QLatin1Char('1'));
}

// An excused day. One not judged yet (`judged` false) shows only in the count of excused days:
// the plan, the fact and the hours cover the judged days alone, the same for everyone, so that
// an absence entered ahead changes no deviation.
// Returns whether the day counts among the excused days.
bool excusedDay(const DayOutcome &o, const Context &ctx, Totals &t, bool judged = true)
{
    const timeacc::DayInput &in = o.input;
    const timeacc::AbsenceRow &abs = in.absences.first();
    // One definition of a day with a norm: the analysis's.
    const timeacc::DayPlan plan = timeacc::planDay(in, ctx.settings);
    const bool hasNorm = plan.hasNorm && hasMinute(plan.norm.norma);
    if (hasNorm && judged)
        t.plan += hoursOf(plan.norm.norma);
    bool counts = hasNorm || flag(in.fHol ? abs.pDay : abs.wDay);
    if (hasNorm && flag(abs.wTime)) {
        // Paid as worked time: a day worked with the norm's hours, no absence.
        counts = false;
        if (!judged)
            return false;
        ++t.workDays;
        t.fact += hoursOf(plan.norm.norma);
        if (plan.norm.hol > 0)
            t.hol += hoursOf(plan.norm.hol);
        if (plan.norm.even > 0)
            t.even += hoursOf(plan.norm.even);
        if (plan.norm.night > 0)
            t.night += hoursOf(plan.norm.night);
    }
    if (counts)
        ++t.excused;
    return counts;
}

void analysedDay(const Person &p, const DayOutcome &o, const Context &ctx, Totals &t, QVector<DetailLine> &lines,
                 QStringList &errors)
{
    const bool ru = ctx.russian;
    const timeacc::DayInput &in = o.input;
    const timeacc::DayResult &r = o.result;
    const QString date = dateText(o.date);

    if (hasMinute(r.DNorma))
        t.plan += hoursOf(r.DNorma);
    timeacc::missingEventLines(r.noFirstEntry(), r.noLastExit(), p.fio, date, ru, errors);

    if (r.FLate) {
        ++t.late;
        t.lateHours += hoursOf(r.PIn - in.dBegin);
    }
    if (r.FGo) {
        ++t.away;
        t.awayHours += hoursOf(in.endD - r.POut);
    }
    const double lunch = timePart(in.dk - in.dn);
    const double absent = r.TNoWork + timePart(r.PBr);
    const bool longAbsence = toMsec(absent) > toMsec(lunch);
    if (longAbsence) {
        ++t.dinner;
        t.dinnerHours += hoursOf(absent - lunch);
    }
    if (r.FProg)
        ++t.truancy;
    if (hasMinute(r.PDur)) {
        ++t.workDays;
        t.fact += hoursOf(r.PDur);
    }
    if (r.PHol > 0)
        t.hol += hoursOf(r.PHol);
    const bool overtime = toMsec(timePart(r.POv)) > 0;
    if (overtime) {
        t.fact += hoursOf(r.POv);
        t.over += hoursOf(r.POv);
    }
    if (r.PN > 0)
        t.night += hoursOf(r.PN);
    if (r.PEv > 0)
        t.even += hoursOf(r.PEv);
    if (r.NOUv > 0 && hasMinute(r.NOUv)) {
        ++t.passDays;
        t.passHours += hoursOf(r.NOUv);
    }

    // A shortfall of worked time alone is no deviation.
    if (!(r.FLate || r.FGo || longAbsence || r.FProg || overtime))
        return;
    const double dur = timePart(r.PDur);
    const double norma = timePart(r.DNorma);
    DetailLine l;
    l << date << p.tabn << p.fio << hnn(in.dBegin) << hnn(r.PIn) << (r.FLate ? hnn(r.PIn - in.dBegin) : QString())
      << hnn(in.endD) << hnn(r.POut) << (r.FGo ? hnn(in.endD - r.POut) : QString()) << hnn(lunch)
      << (longAbsence ? hnn(absent) : hnn(r.PBr)) << (longAbsence ? hnn(absent - lunch) : QString())
      << (r.FProg ? (ru ? QStringLiteral("да") : QStringLiteral("так")) : QString()) << hnn(norma) << hnn(dur)
      << (toMsec(dur) < toMsec(norma) ? hnn(norma - dur) : QString())
      << (overtime ? hnn(r.POv) + QLatin1Char(' ') + ctx.overtimeMark : QString());
    lines.append(l);
}

} // namespace

QVector<double> Totals::values() const
{
    return {plan,     fact,   fact - plan, night, even, over,      hol,  double(workDays), double(passDays), passHours,
            double(excused), double(truancy), double(late), lateHours, double(away), awayHours, double(dinner), dinnerHours};
}

void addPeriod(const Person &p, std::span<const DayOutcome> days, const QDate &from, const QDate &to,
               const Context &ctx, Totals &t, QVector<DetailLine> &lines, QStringList &errors)
{
    const bool ru = ctx.russian;
    for (const DayOutcome &o : days) {
        if (o.date < from || o.date > to)
            continue;
        const QString date = dateText(o.date);
        // A day whose event window has not closed yet counts nowhere, but an excused absence
        // entered for it needs no events: it shows among the excused days. Any other such day
        // is left out, and the report says whose.
        if (o.status == DayOutcome::NotYet) {
            const bool shown = !o.input.absences.isEmpty() && o.input.absences.first().codAbs > 0
                && excusedDay(o, ctx, t, false);
            if (!shown) {
                t.leftOut = true;
                t.leftUntil = std::max(t.leftUntil, timeacc::dayWaitsUntil(o));
            }
            continue;
        }
        if (o.status == DayOutcome::NoCard) {
            // Checked before the schedule: a day without a card gives only this line.
            errors << p.fio + (ru ? QStringLiteral(" - не выдана карта ") : QStringLiteral(" - не видана карта ")) + date;
            continue;
        }
        if (o.status == DayOutcome::NoSchedule) {
            errors << p.fio + (ru ? QStringLiteral(" - нет графика за ") + date + QStringLiteral("г.")
                                  : QStringLiteral(" - немає графіка на ") + date + QStringLiteral("р."));
            continue;
        }
        if (!o.input.absences.isEmpty() && o.input.absences.first().codAbs > 0) {
            excusedDay(o, ctx, t);
            continue;
        }
        if (o.result.FErr) {
            // The day could not be judged (its events could not be read, a tolerance that is
            // no time of day): it is no absence and counts nothing.
            const QString why = ctx.failureOf ? ctx.failureOf(o.userId, o.date) : QString();
            errors << (p.department.isEmpty() ? QString() : p.department + QStringLiteral(": ")) + p.fio
                    + QStringLiteral(" - ") + date + QStringLiteral(": ")
                    + (why.isEmpty() ? (ru ? QStringLiteral("ошибка обработки событий") : QStringLiteral("помилка обробки подій")) : why);
            continue;
        }
        analysedDay(p, o, ctx, t, lines, errors);
    }
}

QVector<QVariant> employeeRow(const Person &p, const QString &job, const Totals &t)
{
    auto count = [](int n) { return n != 0 ? QVariant(n) : QVariant(); };
    auto hours = [](double h) { return h > 0 ? QVariant(h) : QVariant(); };
    const double dev = t.fact - t.plan;
    return {p.tabn,
            p.fio,
            job,
            t.plan,
            t.fact,
            std::abs(dev) > 0.001 ? QVariant(dev) : QVariant(),
            hours(t.night),
            hours(t.even),
            hours(t.over),
            hours(t.hol),
            t.workDays,
            count(t.passDays),
            hours(t.passHours),
            count(t.excused),
            count(t.truancy),
            count(t.late),
            hours(t.lateHours),
            count(t.away),
            hours(t.awayHours),
            count(t.dinner),
            hours(t.dinnerHours)};
}

QVector<double> &LevelTotals::at(int level)
{
    if (m_levels.size() <= level)
        m_levels.resize(level + 1, QVector<double>(kValues, 0.0));
    return m_levels[level];
}

void LevelTotals::add(int level, const QVector<double> &values)
{
    QVector<double> &v = at(std::max(level, 0));
    for (int i = 0; i < kValues && i < values.size(); ++i)
        v[i] += values[i];
}

QVector<double> LevelTotals::close(int level)
{
    level = std::max(level, 0);
    const QVector<double> out = at(level);
    if (level > 0)
        add(level - 1, out);
    m_levels[level].fill(0.0);
    return out;
}

} // namespace reports::worktime
