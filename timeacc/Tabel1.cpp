#include "timeacc/Tabel1.h"

#include "common/DayCount.h"

#include <algorithm>

namespace timeacc::tabel1 {

namespace {

const QString Sep = QStringLiteral("   ");

// Presence and overtime lose their date part; less than a minute counts as nothing.
double clockPart(double x)
{
    const double t = timePart(x);
    const ClockTime c = decodeTime(t);
    return c.hour == 0 && c.minute == 0 ? 0.0 : t;
}

QString monthName(int m, bool russian)
{
    static const char *const ru[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                     "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    static const char *const uk[] = {"Січень", "Лютий",   "Березень", "Квітень",  "Травень",  "Червень",
                                     "Липень", "Серпень", "Вересень", "Жовтень", "Листопад", "Грудень"};
    return m >= 1 && m <= 12 ? QString::fromUtf8(russian ? ru[m - 1] : uk[m - 1]) : QString();
}

} // namespace

double hoursOf(double length)
{
    const ClockTime c = decodeTime(timePart(length));
    return c.hour + c.minute / 60.0;
}

QString hhmm(double length)
{
    const ClockTime c = decodeTime(timePart(length));
    return QString::number(c.hour) + u':' + QStringLiteral("%1").arg(c.minute, 2, 10, QLatin1Char('0'));
}

QString fixed(double hours, QChar decimal)
{
    QString s = QString::number(hours, 'f', 2);
    s.replace(u'.', decimal);
    return s;
}

int dayRow(int day)
{
    return day >= 1 && day <= 15 ? 1 : 2;
}

int dayCol(int day)
{
    return day >= 1 && day <= 15 ? day + 6 : day - 9;
}

Columns Columns::from(QVector<TotalsColumn> columns)
{
    std::stable_sort(columns.begin(), columns.end(),
                     [](const TotalsColumn &a, const TotalsColumn &b) { return a.numCol < b.numCol; });
    Columns c;
    c.ordered = columns;
    c.colZ = int(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        const int col = DaysOff + 1 + i;
        c.byCode.insert(columns[i].code, col);
        // The first column of each kind counts it.
        if (columns[i].nn == 1 && c.colNN == 0)
            c.colNN = col;
        else if (columns[i].nn == 2 && c.colUv == 0)
            c.colUv = col;
        else if (columns[i].nn == 3 && c.colNoW == 0)
            c.colNoW = col;
    }
    return c;
}

EmployeeBlock::EmployeeBlock(const Context &ctx)
    : m_ctx(ctx), m_cells(2, ctx.columns.total()), m_colDays(ctx.columns.total() + 1, 0.0),
      m_colHours(ctx.columns.total() + 1, 0.0)
{
    // Days no period covers show "-".
    for (int c = 7; c <= 22; ++c) {
        m_cells(1, c) = QStringLiteral("-");
        m_cells(2, c) = QStringLiteral("-");
    }
}

void EmployeeBlock::setHead(int number, const QString &tabn, const QString &job, const QString &brigade)
{
    m_cells(1, 1) = number;
    m_cells(1, 2) = QString(u'\'' + tabn);
    m_cells(2, 3) = job;
    if (!brigade.isEmpty())
        m_cells(1, 4) = brigade;
}

void EmployeeBlock::setDay(int day, const QString &text)
{
    m_cells(dayRow(day), dayCol(day)) = text;
}

void EmployeeBlock::addToColumn(int column, int days, double hours)
{
    if (column <= Columns::DaysOff || column >= m_ctx.columns.total())
        return;
    m_colDays[column] += days;
    m_colHours[column] += hours;
}

void EmployeeBlock::addPeriod(const QString &fio, std::span<const DayOutcome> days, const QDate &from,
                              const QDate &to, QStringList &errors)
{
    const Context &ctx = m_ctx;
    const bool ru = ctx.russian;
    m_cells(1, 3) = fio;
    const QString noSchedule = ru ? QStringLiteral("Нет графика") : QStringLiteral("Немає графіка");

    // No schedule for the month at all: one line, every day of the period marked.
    const bool anySchedule = std::any_of(days.begin(), days.end(),
                                         [](const DayOutcome &o) { return o.status != DayOutcome::NoSchedule; });
    if (!anySchedule) {
        errors << fio
                + (ru ? QStringLiteral(" - нет графика за ") + monthName(ctx.month.month(), true) + QString::number(ctx.month.year()) + QStringLiteral("г.")
                      : QStringLiteral(" - немає графіка за ") + monthName(ctx.month.month(), false) + QString::number(ctx.month.year()) + QStringLiteral("р."));
        for (QDate d = from; d <= to; d = d.addDays(1))
            setDay(d.day(), noSchedule);
        return;
    }

    const Marks &mk = ctx.marks;
    const QString holidayMark = ru ? QStringLiteral("пр") : QStringLiteral("свт");
    for (const DayOutcome &o : days) {
        if (o.date < from || o.date > to)
            continue;
        const int d = o.date.day();
        const QString date = o.date.toString(QStringLiteral("dd.MM.yyyy"));
        if (o.status == DayOutcome::NoSchedule) {
            setDay(d, noSchedule);
            errors << fio + (ru ? QStringLiteral(" - нет графика за ") + date + QStringLiteral("г.")
                                : QStringLiteral(" - немає графіка на ") + date + QStringLiteral("р."));
            continue;
        }
        if (o.status == DayOutcome::NoCard) {
            setDay(d, ru ? QStringLiteral("Не выдана карта") : QStringLiteral("Не видана карта"));
            errors << fio + (ru ? QStringLiteral(" - не выдана карта ") : QStringLiteral(" - не видана карта ")) + date;
            continue;
        }
        // The events could not be read: the day is unknown, not a truancy.
        const QString failure = ctx.failureOf ? ctx.failureOf(o.userId, o.date) : QString();
        if (!failure.isEmpty()) {
            setDay(d, ru ? QStringLiteral("Ошибка") : QStringLiteral("Помилка"));
            errors << fio + QStringLiteral(" - ") + date + QStringLiteral(": ") + failure;
            continue;
        }

        const DayInput &in = o.input;
        const DayResult &r = o.result;
        // One definition of a day with a norm: the analysis's.
        const DayPlan plan = planDay(in, ctx.settings);
        const bool hasNorm = plan.hasNorm;

        // The first absence covering the day.
        const AbsenceRow *abs = in.absences.isEmpty() ? nullptr : &in.absences.first();
        bool absent = abs != nullptr;
        double presence = 0, night = 0, evening = 0, overtime = 0, hol = 0, leave = 0, norma = 0;
        bool truancy = false;
        double normHours = 0;
        if (absent) {
            norma = hasNorm ? plan.norm.norma : 0.0;
            if (hasNorm) {
                normHours = hoursOf(norma);
                m_totals.plan += normHours;
            } else {
                const QString allow = in.fHol ? abs->pDay : abs->wDay;
                absent = allow.trimmed().startsWith(u'1');
            }
            if (absent && abs->wTime.trimmed().startsWith(u'1')) {
                ++m_totals.absDays;
                m_totals.absHours += normHours;
                presence = norma;
                night = plan.norm.night;
                evening = plan.norm.even;
                hol = plan.norm.hol;
            }
        } else {
            norma = r.DNorma;
            if (hasNorm) {
                normHours = hoursOf(norma);
                m_totals.plan += normHours;
            }
            truancy = r.FProg && hasNorm;
            presence = r.PDur;
            night = r.PN;
            evening = r.PEv;
            overtime = r.POv;
            hol = r.PHol;
            leave = r.NOUv;
            if (r.SErr.size() > 3 && r.SErr.at(2) == u'1')
                errors << fio + (ru ? QStringLiteral(" - не найден первый вход ") : QStringLiteral(" - не знайдено перший вхід ")) + date;
            if (r.SErr.size() > 4 && r.SErr.at(3) == u'1')
                errors << fio + (ru ? QStringLiteral(" - не найден последний выход ") : QStringLiteral(" - не знайдено останній вихід ")) + date;
        }
        // Hours that are not counted are neither shown nor summed.
        if (!ctx.settings.nightOn)
            night = 0;
        if (!ctx.settings.evenOn)
            evening = 0;
        presence = clockPart(presence);
        overtime = clockPart(overtime);
        leave = clockPart(leave);
        const double worked = hoursOf(presence);
        if (hasNorm && !truancy && presence == 0 && overtime == 0 && leave == 0 && !absent)
            truancy = true;

        bool counted = false;   // the day counts once in the all-days total
        QString text;
        if (absent) {
            text = abs->naimK;
            while (text.size() < 11)
                text += u' ';
            const int col = ctx.columns.byCode.value(ctx.absenceColumn.value(abs->codAbs), 0);
            if (col > 0) {
                addToColumn(col, 1, abs->wTime.trimmed().startsWith(u'1') ? 0.0 : normHours);
                counted = true;
            } else if (abs->wTime.trimmed().startsWith(u'1')) {
                // A worked-time absence without a column of its own still counts as a day.
                counted = true;
            }
        } else {
            if (!hasNorm) {
                text = mk.weekEnd;
                if (presence == 0 && overtime == 0) {
                    ++m_totals.daysOff;
                    counted = true;
                }
            }
            if (truancy) {
                if (leave > 0) {
                    // A leave pass on a truancy day: the day is the pass's, the hours it does
                    // not cover are the truancy's.
                    truancy = false;
                    const double rest = normHours - hoursOf(leave);
                    if (rest > 0 && ctx.columns.colNN > 0)
                        addToColumn(ctx.columns.colNN, 0, rest);
                } else {
                    ++m_totals.truancyDays;
                    m_totals.truancyHours += normHours;
                    text = mk.truancy;
                    counted = true;
                }
            }
        }
        if (presence > 0 || overtime > 0) {
            ++m_totals.daysWorked;
            m_totals.fact += worked;
            counted = true;
            if (overtime > 0) {
                m_totals.fact += hoursOf(overtime);
                text += Sep + hhmm(presence + overtime);
                m_totals.overtime += hoursOf(overtime);
                text += Sep + mk.over + hhmm(overtime);
            } else {
                text += Sep + hhmm(presence);
            }
        } else if (leave > 0) {
            text = mk.leave;
        }
        if (hasNorm && !absent) {
            if (leave > 0) {
                if (presence == 0 && overtime == 0) {
                    addToColumn(ctx.columns.colUv, 1, hoursOf(leave));
                    counted = true;
                } else {
                    addToColumn(ctx.columns.colUv, 0, hoursOf(leave));
                }
            }
            if (ctx.columns.colNoW > 0 && presence > 0 && presence < norma) {
                const double lost = hoursOf(norma - presence - leave);
                if (norma - presence - leave > 0)
                    addToColumn(ctx.columns.colNoW, 0, lost);
            }
        }
        if (evening > 0) {
            m_totals.evening += hoursOf(evening);
            text += Sep + mk.even + hhmm(evening);
        }
        if (night > 0) {
            m_totals.night += hoursOf(night);
            text += Sep + mk.night + hhmm(night);
        }
        if (hol > 0) {
            m_totals.holiday += hoursOf(hol);
            text += Sep + holidayMark + hhmm(hol);
        }
        if (ctx.showShift && hasNorm && !text.isEmpty() && ctx.shiftOf) {
            const QString shift = ctx.shiftOf(o.userId, o.date).trimmed();
            if (!shift.isEmpty() && shift != QStringLiteral("Без смен"))
                text += Sep + shift;
        }
        setDay(d, text);
        if (counted)
            ++m_totals.allDays;
    }
}

void EmployeeBlock::finish()
{
    const Totals &t = m_totals;
    const int total = m_ctx.columns.total();
    m_cells(1, 23) = t.daysWorked;
    m_cells(1, 24) = QString(QStringLiteral("план ") + fixed(t.plan, m_ctx.decimal) + QStringLiteral("    факт ")
                             + fixed(t.fact, m_ctx.decimal));
    m_cells(1, 25) = t.evening;
    m_cells(1, 26) = t.night;
    m_cells(1, 27) = t.holiday;
    m_cells(1, 28) = t.overtime;
    if (t.absDays > 0) {
        m_cells(1, 29) = t.absDays;
        m_cells(2, 29) = t.absHours;
    }
    // Truancy adds to its own column; a type without one shows it nowhere but in the total.
    if (t.truancyDays > 0)
        addToColumn(m_ctx.columns.colNN, t.truancyDays, t.truancyHours);
    double hourSum = 0;
    m_cells(1, Columns::DaysOff) = t.daysOff;
    for (int c = Columns::DaysOff + 1; c < total; ++c) {
        m_cells(1, c) = m_colDays[c];
        m_cells(2, c) = m_colHours[c];
        hourSum += m_colHours[c];
    }
    m_cells(1, total) = t.allDays;
    m_cells(2, total) = hourSum + t.fact;
    for (int c = Columns::DaysOff; c < total; ++c)
        for (int r = 1; r <= 2; ++r)
            if (m_cells(r, c).type() == common::CellValue::Type::Number && m_cells(r, c).number() == 0)
                m_cells(r, c) = common::CellValue();
}

} // namespace timeacc::tabel1
