#include "reports/Discipline.h"

#include "timeacc/TimeMath.h"

#include "common/DayCount.h"

#include <algorithm>
#include <optional>

namespace reports::discipline {

using timeacc::EventRow;
using timeacc::GHour1;
using timeacc::GHour1Half;
using timeacc::GHour4;
using timeacc::GMin1;
using timeacc::kHour;
using timeacc::kMinute;
using timeacc::kMsec;
using timeacc::timePart;
using timeacc::toMsec;

namespace {

// Instants and lengths are compared in whole milliseconds, as the day analysis compares them:
// a time computed from the schedule (start plus duration) and the same time read from a row
// may differ in the last bits of the day count.
bool before(double a, double b)
{
    return toMsec(a) < toMsec(b);
}

constexpr int kEntry = 7;
constexpr int kExit = 8;

// A typed or scheduled allowance in minutes as a length: hours and minutes plus a millisecond.
double allowance(int minutes)
{
    return (minutes / 60) * kHour + (minutes % 60) * kMinute + kMsec;
}

// Where the time of the day `day` ends for the off-schedule lists: midnight, or four hours after
// a shift that runs past it (the shift's own event window), where the next day's lists begin.
double boundaryAfter(const std::optional<timeacc::ScheduleRow> &row, double day)
{
    if (!row)
        return day + 1;
    const double s = day + timePart(row->timeI);
    const double e = s + timePart(row->timeAll);
    return e > day + 1 ? e + GHour4 : day + 1;
}

// A length cut to whole minutes, as a time value the spreadsheet shows "hh:mm".
common::CellValue timeCell(double x)
{
    const timeacc::ClockTime t = timeacc::decodeTime(x);
    return common::CellValue(double(t.hour * 60 + t.minute) / 1440.0);
}

common::CellValue textCell(const QString &s)
{
    return common::CellValue(QLatin1Char('\'') + s);
}

// "'" + hh:nn, or "'" alone when the length is 0.
common::CellValue lengthOrBlank(double x)
{
    return textCell(x > 0 ? hhnn(x) : QString());
}

class Check
{
public:
    Check(const Person &who, const PersonDay &day, const Rules &rules, Lists &out)
        : m_who(who), m_day(day), m_rules(rules), m_out(out)
    {
    }

    void run();

private:
    const Person &m_who;
    const PersonDay &m_day;
    const Rules &m_rules;
    Lists &m_out;

    double dr = 0, start = 0, dur = 0, end = 0;
    bool workDay = false, excused = false, roomIn = false, roomOut = false;
    double allowIn = 0, allowOut = 0;
    double ovBeg = 0, ovEnd = 0, yEnd = 0;
    bool continuing = false, hasPass = false, absent = false;
    double firstIn = 0, firstOut = 0, lastOut = 0;
    QVector<LeavePass> shiftPasses;
    bool shedulStarted = false;

    QString tr(const char *ru, const char *uk) const
    {
        return m_rules.rus ? QString::fromUtf8(ru) : QString::fromUtf8(uk);
    }
    QString dateText() const { return m_day.date.toString(QStringLiteral("dd.MM.yyyy")); }
    void error(const QString &text) { m_out.errors.append(text); }

    Row base(int no) const
    {
        return {no, m_who.department, m_day.date, textCell(m_who.tabn), m_who.fio, m_who.job};
    }
    QString range() const { return hhnn(start) + QStringLiteral(" - ") + hhnn(end); }

    void addAbsent();
    void addLate(double arrival, double lateness, const std::optional<std::pair<double, double>> &passes,
                 double unexcused);
    void addEarly(double departure, double early, const std::optional<std::pair<double, double>> &passes,
                  double unexcused);
    void addStay(const QString &entry, const common::CellValue &exit);

    QVector<EventRow> events(double from, double to, bool toOpen) const;
    void workingDay();
    void dayOff();
    void offSchedule();
    void pair(const QVector<EventRow> &rows, bool second);
    bool insideOvertime(double entry, double exit) const;
    std::optional<double> exitAfter(double entry) const;
};

void Check::addAbsent()
{
    Row r = base(++m_out.absentNo);
    r.append(textCell(range()));
    m_out.absent.append(r);
}

void Check::addLate(double arrival, double lateness, const std::optional<std::pair<double, double>> &passes,
                    double unexcused)
{
    Row r = base(++m_out.lateNo);
    r << textCell(hhnn(start)) << textCell(hhnn(arrival)) << textCell(hhnn(lateness));
    if (passes) {
        const QString u = hhnn(unexcused);
        r << lengthOrBlank(passes->first) << lengthOrBlank(passes->second)
          << textCell(u == QLatin1String("00:00") ? QString() : u);
    } else {
        r << common::CellValue() << common::CellValue() << timeCell(lateness);
    }
    m_out.late.append(r);
}

void Check::addEarly(double departure, double early, const std::optional<std::pair<double, double>> &passes,
                     double unexcused)
{
    Row r = base(++m_out.goHomeNo);
    r << textCell(hhnn(end)) << textCell(hhnn(departure)) << textCell(hhnn(early));
    if (passes) {
        const QString u = hhnn(unexcused);
        r << lengthOrBlank(passes->first) << lengthOrBlank(passes->second)
          << textCell(u == QLatin1String("00:00") ? QString() : u);
    } else {
        r << common::CellValue() << common::CellValue();
        r << (hhnn(early) == QLatin1String("00:00") ? common::CellValue() : timeCell(early));
    }
    m_out.goHome.append(r);
}

void Check::addStay(const QString &entry, const common::CellValue &exit)
{
    Row r;
    if (!shedulStarted) {
        r = base(++m_out.shedulNo);
        r.append(textCell(range()));
        shedulStarted = true;
    } else {
        r = Row(7, common::CellValue(QStringLiteral(" ")));
    }
    r << textCell(entry) << exit;
    m_out.shedul.append(r);
}

QVector<EventRow> Check::events(double from, double to, bool toOpen) const
{
    QVector<EventRow> out;
    for (const EventRow &e : m_day.events) {
        if (e.evN != kEntry && e.evN != kExit)
            continue;
        if (e.dt >= from && (toOpen ? e.dt < to : e.dt <= to))
            out.append(e);
    }
    return out;
}

void Check::run()
{
    if (m_day.card1 == 0) {
        error(m_who.department + QStringLiteral(". ") + m_who.fio
              + tr(" - не выдана карта ", " - не видана карта ") + dateText());
        return;
    }
    if (!m_day.row) {
        error(m_who.department + tr(". Не найден график сотрудника ", ". Не знайдено графік працівника ") + m_who.fio
              + QStringLiteral(" на ") + dateText() + QLatin1Char('.'));
        return;
    }
    const timeacc::ScheduleRow &row = *m_day.row;
    dr = common::toDayCount(m_day.date);
    start = dr + timePart(row.timeI);
    dur = timePart(row.timeAll);
    end = start + dur;
    workDay = timeacc::hasMinute(dur);
    excused = !m_day.excuses.isEmpty();

    // Allowances: typed minutes, or the schedule row's (which must make a time of day).
    auto fromSchedule = [&](int minutes, const char *ru, const char *uk, double *out) {
        if (minutes >= 1440) {
            error(m_who.department + QStringLiteral(". ") + m_who.fio + tr(ru, uk) + QString::number(minutes)
                  + tr(" мин. на ", " хв. на ") + dateText() + tr(" не меньше суток.", " не менше доби."));
            return false;
        }
        *out = minutes > 0 ? allowance(minutes) : 0;
        return true;
    };
    if (m_rules.lateFromSchedule) {
        if (!fromSchedule(row.pIn, " - допустимое опоздание по графику ", " - допустиме запізнення за графіком ",
                          &allowIn))
            return;
    } else {
        allowIn = allowance(std::abs(m_rules.lateMinutes));
        roomIn = m_rules.lateMinutes < 0;
    }
    if (m_rules.earlyFromSchedule) {
        if (!fromSchedule(row.rOut, " - допустимый ранний уход по графику ", " - допустимий ранній вихід за графіком ",
                          &allowOut))
            return;
    } else {
        allowOut = allowance(std::abs(m_rules.earlyMinutes));
        roomOut = m_rules.earlyMinutes < 0;
    }

    if (!m_day.fetchError.isEmpty() && !(m_who.vip && (excused || !workDay))) {
        // Without the events nothing can be judged: the day is neither absent nor listed.
        error(m_who.department + QStringLiteral(". ") + m_who.fio
              + tr(" - не удалось получить события на ", " - не вдалося отримати події на ") + dateText()
              + QStringLiteral(": ") + m_day.fetchError);
        return;
    }

    for (const timeacc::OvertimeRow &o : m_day.overtime) {
        if (o.typeOver == QLatin1String("2")) {
            ovBeg = o.datBeg;
            ovEnd = o.datEnd;
        } else if (o.typeOver == QLatin1String("0") && o.datBeg < start) {
            ovBeg = o.datBeg;
        } else if (o.typeOver == QLatin1String("1") && o.datEnd > end) {
            ovEnd = o.datEnd;
        }
    }

    if (m_day.prevRow) {
        const double y = dr - 1;
        yEnd = y + timePart(m_day.prevRow->timeI) + timePart(m_day.prevRow->timeAll);
        continuing = workDay && yEnd > y && std::abs(start - yEnd) < 0.0001;
    }

    if (!excused && workDay)
        workingDay();
    else
        dayOff();
    if (!m_who.vip)
        offSchedule();
}

void Check::workingDay()
{
    const QVector<EventRow> w = events(start - GHour4, end + GHour4, false);
    for (const LeavePass &p : m_day.passes) {
        if (p.beg < end && p.end > start)
            shiftPasses.append(p);
    }
    hasPass = !shiftPasses.isEmpty();

    absent = w.isEmpty() || (!m_who.vip && w.last().evN == kExit && before(w.last().dt, start));
    if (absent && hasPass)
        absent = false;
    if (absent)
        addAbsent();
    if (absent || m_who.vip)
        return;

    for (const EventRow &e : w) {
        if (e.evN == kEntry && firstIn == 0) {
            firstIn = e.dt;
        } else if (e.evN == kExit && firstOut == 0) {
            firstOut = e.dt;
            if (before(firstOut, start - GHour1Half) && (ovBeg == 0 || before(firstOut, ovBeg)))
                firstIn = firstOut = 0;
        }
        if (!before(e.dt, start))
            break;
    }
    // A first entry at or after the shift's end means the shift was skipped, whatever
    // overtime follows it.
    if (firstIn > 0 && !before(firstIn, end))
        firstIn = 0;
    if (firstIn == 0 && firstOut > 0) {
        const double limit = ovEnd > 0 ? ovEnd : end + GHour1;
        if (!before(limit, firstOut)) {
            if (continuing || !before(firstOut, start))
                firstIn = start;
            else if (ovBeg > 0)
                firstIn = ovBeg;
        }
    }

    // The passes' union over the shift: a day without events is judged by it.
    const QVector<QPair<double, double>> blocks = passBlocks(shiftPasses, start, end);

    if (firstIn > 0) {
        const double threshold = roomIn ? start - allowIn : start + allowIn;
        if (before(threshold, firstIn) && before(firstIn, end)) {
            const double lateness = roomIn ? firstIn - (start - allowIn) : firstIn - start;
            if (!hasPass) {
                addLate(firstIn, lateness, std::nullopt, 0);
            } else {
                const double paid = passCover(shiftPasses, PassKind::Paid, start, firstIn);
                const double unpaid = passCover(shiftPasses, PassKind::Unpaid, start, firstIn);
                addLate(firstIn, lateness, std::make_pair(paid, unpaid), std::max(0.0, firstIn - start - paid - unpaid));
            }
        }
    } else if (hasPass) {
        if (!blocks.isEmpty() && before(start, blocks.first().first)) {
            const double arrival = blocks.first().first;
            const double lateness = roomIn ? arrival - (start - allowIn) : arrival - start;
            if (roomIn || before(allowIn, lateness))
                addLate(arrival, lateness, std::make_pair(0.0, 0.0), lateness);
        }
    } else {
        addAbsent();
        absent = true;
    }
    if (before(start, firstIn))
        firstIn = start;
    if (absent)
        return;

    if (!w.isEmpty()) {
        // The departure from the shift: the events up to the first entry after its end (a
        // later visit is a stay of its own, listed outside the schedule).
        int n = int(w.size());
        for (int i = 0; i < int(w.size()); ++i) {
            if (w[i].evN == kEntry && !before(w[i].dt, end)) {
                n = i;
                break;
            }
        }
        if (n > 0 && w[n - 1].evN == kExit) {
            lastOut = w[n - 1].dt;
            if (before(start, lastOut)) {
                bool early = false;
                double earlyTime = 0;
                if (roomOut) {
                    const double limit = end + allowOut;
                    early = before(lastOut, limit) && limit - lastOut > 0.00001;
                    earlyTime = end + allowOut - lastOut;
                } else if (before(lastOut, end)) {
                    earlyTime = end - lastOut;
                    early = before(allowOut, earlyTime);
                }
                if (early && !hasPass) {
                    addEarly(lastOut, earlyTime, std::nullopt, 0);
                } else if (early) {
                    QVector<LeavePass> counted;
                    for (const LeavePass &p : shiftPasses) {
                        if (!roomOut) {
                            if (before(lastOut, p.end) && before(p.beg, end))
                                counted.append(p);
                        } else if ((before(lastOut, p.end) || !before(p.end, end)) && before(p.beg, end)) {
                            LeavePass c = p;
                            if (before(end, lastOut)) {
                                c.beg = lastOut;
                                c.end = end + allowOut;
                            } else {
                                c.beg = std::max(p.beg, lastOut);
                                c.end = !before(p.end, end) ? end + allowOut : p.end;
                            }
                            counted.append(c);
                        }
                    }
                    const double to = roomOut ? std::max(end + allowOut, lastOut) : end;
                    const double from = roomOut ? std::min(lastOut, end) : lastOut;
                    const double paid = passCover(counted, PassKind::Paid, from, to);
                    const double unpaid = passCover(counted, PassKind::Unpaid, from, to);
                    addEarly(lastOut, earlyTime, std::make_pair(paid, unpaid),
                             std::max(0.0, earlyTime - paid - unpaid));
                }
            }
        }
    } else {
        // No events at all (the day is held by leave passes): the departure is the end of the
        // passes' first block, and the passes after it excuse what they cover.
        if (!blocks.isEmpty()) {
            const double departure = blocks.first().second;
            if (before(departure, end) && before(allowOut, end - departure)) {
                const double early = end - departure;
                if (blocks.size() == 1) {
                    addEarly(departure, early, std::nullopt, 0);
                } else {
                    const double paid = passCover(shiftPasses, PassKind::Paid, departure, end);
                    const double unpaid = passCover(shiftPasses, PassKind::Unpaid, departure, end);
                    addEarly(departure, early, std::make_pair(paid, unpaid), std::max(0.0, early - paid - unpaid));
                }
            }
        }
        if (before(lastOut, end))
            lastOut = end;
    }
}

void Check::dayOff()
{
    if (workDay || ovBeg <= 0 || m_who.vip)
        return;
    const QVector<EventRow> w = events(ovBeg - GHour1, ovEnd + GHour1, false);
    if (!w.isEmpty()) {
        // The first entry inside the overtime's window: an exit before it closes a stay of
        // its own, which the lists before the overtime show with that exit.
        for (const EventRow &e : w) {
            if (e.evN == kEntry) {
                firstIn = e.dt;
                break;
            }
        }
        if (w.last().evN == kExit)
            lastOut = w.last().dt;
        else if (w.last().dt < ovEnd)
            lastOut = ovEnd;
    }
    // The overtime itself is never outside the schedule, whatever events it holds.
    if (firstIn == 0)
        firstIn = ovBeg;
    if (lastOut == 0 && ovEnd > 0)
        lastOut = ovEnd;
}

void Check::offSchedule()
{
    const double dayEnd = boundaryAfter(m_day.row, dr);
    double a1 = dr;
    if (yEnd > dr)
        a1 = boundaryAfter(m_day.prevRow, dr - 1);

    if (absent) {
        // Nobody came to the shift: every stay of the day lies outside it.
        pair(events(a1, dayEnd, true), false);
        return;
    }
    if (workDay) {
        if (firstIn == 0)
            firstIn = start - GHour1Half;
        if (lastOut == 0)
            lastOut = end;
    }
    double b1 = dayEnd;
    if (firstIn > 0)
        b1 = (ovBeg > 0 && firstIn > ovBeg) ? ovBeg - GMin1 : firstIn - GMin1;

    double a2 = b1;
    if (lastOut > 0)
        a2 = (workDay && lastOut > end + GHour1Half) ? end + GHour1Half : lastOut + GMin1;
    else if (ovEnd > 0)
        a2 = ovEnd + GMin1;

    // The two windows never share an event: the second begins after the first one's end.
    pair(events(a1, std::min(b1, dayEnd), b1 >= dayEnd), false);
    const double from = std::max(a2, b1 + kMsec);
    if (dayEnd > from)
        pair(events(from, dayEnd, true), true);
}

void Check::pair(const QVector<EventRow> &rows, bool second)
{
    if (rows.isEmpty())
        return;
    const QString byPlan = tr("по графику", "за графіком");
    const QString notFound = tr("не найден", "не знайдено");
    const bool attended = workDay && !absent;
    int i = 0;
    if (rows.first().evN == kExit) {
        // An exit leading the window closes a stay begun before it: after the shift, an overstay.
        if (second && attended) {
            double limit = end + GHour1Half;
            if (ovEnd > 0 && end + GHour1Half < ovEnd)
                limit = ovEnd + GHour1;
            if (rows.first().dt > limit)
                addStay(byPlan, textCell(hhnn(rows.first().dt)));
        }
        i = 1;
    }
    auto stay = [&](double entry, double exit) {
        const bool planned = attended && before(entry, start) && before(end, exit);
        if (planned)
            addStay(hhnn(entry), common::CellValue(byPlan));
        else if (!insideOvertime(entry, exit))
            addStay(hhnn(entry), textCell(hhnn(exit)));
    };
    // An entry that no exit of the window follows.
    auto pendingRow = [&](double entry, bool last) {
        if (attended && before(entry, start) && !excused) {
            addStay(hhnn(entry), common::CellValue(byPlan));
            return;
        }
        // The window ends inside the stay: its exit lies beyond (in the overtime or the
        // shift, or after midnight), and it is shown when it exists.
        const std::optional<double> exit = last ? exitAfter(entry) : std::nullopt;
        if (exit)
            stay(entry, *exit);
        else
            addStay(hhnn(entry), common::CellValue(notFound));
    };
    bool isPending = false;
    double pending = 0;
    for (; i < int(rows.size()); ++i) {
        const EventRow &e = rows[i];
        if (e.evN == kExit) {
            if (!isPending)
                continue;   // an exit with nothing pending closes nothing
            stay(pending, e.dt);
            isPending = false;
        } else {
            if (isPending)
                pendingRow(pending, false);
            pending = e.dt;   // the later entry starts the stay
            isPending = true;
        }
    }
    if (isPending)
        pendingRow(pending, true);
}

// A stay within an ordered overtime (with the hour around it that the overtime's events are
// read from) is work ordered, not a visit outside the schedule.
bool Check::insideOvertime(double entry, double exit) const
{
    for (const timeacc::OvertimeRow &o : m_day.overtime) {
        if (!before(entry, o.datBeg - GHour1) && !before(o.datEnd + GHour1, exit))
            return true;
    }
    return false;
}

// The exit that closes a stay begun at `entry`: the next event of the day's cards, when it is
// an exit.
std::optional<double> Check::exitAfter(double entry) const
{
    for (const EventRow &e : m_day.events) {
        if ((e.evN != kEntry && e.evN != kExit) || !before(entry, e.dt))
            continue;
        if (e.evN == kExit)
            return e.dt;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

double closes(const Person &who, const PersonDay &day)
{
    const double own = reports::closes(day);
    return who.vip ? own : std::max(own, boundaryAfter(day.row, common::toDayCount(day.date)));
}

bool judged(const Person &who, const PersonDay &day, double now)
{
    if (!reports::judged(day, now))
        return false;
    return now == 0 || who.vip || toMsec(now) > toMsec(boundaryAfter(day.row, common::toDayCount(day.date)));
}

bool canShow(const Person &who, const PersonDay &day)
{
    if (day.card1 == 0 || !day.row)
        return false;
    if (!who.vip)
        return true;
    return timeacc::hasMinute(timePart(day.row->timeAll)) && day.excuses.isEmpty();
}

void check(const Person &who, const PersonDay &day, const Rules &rules, Lists &out)
{
    Check(who, day, rules, out).run();
}

} // namespace reports::discipline
