/*
 * Works out one person's card events and leave passes for one day, comparing moments as whole
 * ticks rather than as floating day counts. Window bounds pass through paramTicks and row values
 * through storedTicks, so both sides of a comparison are integers on one scale. The month loop
 * finds the cards first, selects their events, checks them, and then adds the leave pass rows to
 * the same list. No state is kept between calls.
 */
#include "timeacc/EventRules.h"

#include <algorithm>
#include <cmath>

namespace timeacc {

namespace {
constexpr qint64 kTicksPerDay = 864000000;
constexpr qint64 kTicksPerMs = 10;

QString passType(const QString &t)
{
    const QString s = t.trimmed();
    // A blank type counts as "1", the unpaid kind that leavePassTime takes off.
    return s.isEmpty() ? QStringLiteral("1") : s;
}

bool meets(const LeavePassRow &p, qint64 b, qint64 e)
{
    return storedTicks(p.datBeg) < e && storedTicks(p.datEnd) > b;
}
} // namespace

qint64 paramTicks(double x)
{
    return std::llround(x * 86400000.0) * kTicksPerMs;
}

qint64 storedTicks(double x)
{
    const double days = std::floor(x);
    // The floor keeps the time part non-negative before the epoch too: -0.25 is day -1 plus 0.75,
    // or -216000000 ticks.
    return qint64(days) * kTicksPerDay + std::llround((x - days) * double(kTicksPerDay));
}

double dayCountOfTicks(qint64 ticks)
{
    // Rounds down for negative ticks, as plain division would round towards zero: -1 gives day -1
    // and time 863999999.
    const qint64 days = ticks >= 0 ? ticks / kTicksPerDay : -((-ticks + kTicksPerDay - 1) / kTicksPerDay);
    const qint64 time = ticks - days * kTicksPerDay;
    return double(days) + double(time) / double(kTicksPerDay);
}

void findUserCards(const QVector<CardPeriod> &periods, double dr1, double dr2, int *card1, int *card2)
{
    const qint64 t1 = paramTicks(dr1), t2 = paramTicks(dr2);
    QVector<const CardPeriod *> held;
    for (const CardPeriod &p : periods) {
        if (p.cliN != 0 && storedTicks(p.dateStart) <= t2 && (p.open || storedTicks(p.dateEnd) >= t1))
            held.append(&p);
    }
    std::sort(held.begin(), held.end(), [](const CardPeriod *a, const CardPeriod *b) {
        const qint64 sa = storedTicks(a->dateStart), sb = storedTicks(b->dateStart);
        return sa != sb ? sa > sb : a->histId > b->histId;
    });
    *card1 = *card2 = 0;
    for (const CardPeriod *p : held) {
        // Zero can mean "not found yet" because periods with card 0 were left out above. Repeated
        // periods of one card are passed over: 5, 5, 7 gives cards 5 and 7.
        if (*card1 == 0) {
            *card1 = p->cliN;
        } else if (p->cliN != *card1) {
            *card2 = p->cliN;
            break;
        }
    }
}

QVector<EventRow> selectEvents(const QVector<LogEvent> &events, int card1, int card2, double dv1, double dv2)
{
    const qint64 b = paramTicks(dv1), e = paramTicks(dv2);
    QVector<EventRow> rows;
    auto it = std::lower_bound(events.begin(), events.end(), b, [](const LogEvent &ev, qint64 t) { return ev.ticks < t; });
    for (; it != events.end() && it->ticks <= e; ++it) {
        const LogEvent &ev = *it;
        // card2 is 0 when there is no second card, so without the first test events with card 0
        // would match it.
        if (ev.cliN == 0 || (ev.cliN != card1 && ev.cliN != card2) || (ev.evN != 7 && ev.evN != 8))
            continue;
        rows.append({int(rows.size()) + 1, ev.dt, ev.evN, QString()});
    }
    return rows;
}

void checkEventRows(const QVector<EventRow> &rows, int *nRow, bool *errIn, bool *errOut)
{
    *nRow = 0;
    *errIn = *errOut = false;
    int prev = 0;
    for (const EventRow &r : rows) {
        if (!r.typePass.trimmed().isEmpty())
            continue;
        ++*nRow;
        if (r.evN == 7 && prev == 7)
            *errIn = true;
        if (r.evN == 8 && prev == 8)
            *errOut = true;
        prev = r.evN;
    }
}

void appendLeavePassRows(QVector<EventRow> &rows, const QVector<LeavePassRow> &passes, double logB, double logE,
                         int mcod)
{
    const qint64 b = paramTicks(logB), e = paramTicks(logE);
    int code = mcod;
    // Starting above the highest code in use keeps codes unique, so at equal times the events sort
    // before the pass rows.
    for (const EventRow &r : rows)
        code = std::max(code, r.code);
    for (const LeavePassRow &p : passes) {
        if (!meets(p, b, e))
            continue;
        const QString type = passType(p.typePass);
        rows.append({++code, dayCountOfTicks(std::max(storedTicks(p.datBeg), b)), 0, type});
        rows.append({++code, dayCountOfTicks(std::min(storedTicks(p.datEnd), e)), 0, type});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const EventRow &x, const EventRow &y) {
        return x.dt != y.dt ? x.dt < y.dt : x.code < y.code;
    });
}

double leavePassTime(const QVector<LeavePassRow> &passes, double logB, double logE, double dBeg, double endD,
                     double din1, double din2)
{
    const qint64 b = paramTicks(logB), e = paramTicks(logE);
    const qint64 s = paramTicks(dBeg), f = paramTicks(endD);
    const qint64 l1 = paramTicks(din1), l2 = paramTicks(din2);
    double ms = 0;
    qint64 covered = s;
    for (const LeavePassRow &p : passes) {
        // A paid pass is working time: only the unpaid ones take time off the norm.
        if (!meets(p, b, e) || passType(p.typePass) != QLatin1String("1"))
            continue;
        // Starting no earlier than `covered` counts overlaps once, which relies on passes sorted
        // by start. With lunch 13:00-14:00, passes 12:00-15:00 and 14:30-16:00 give 2 h and 1 h,
        // so 0.125 of a day.
        const qint64 x = std::max({storedTicks(p.datBeg), s, covered});
        const qint64 y = std::min(storedTicks(p.datEnd), f);
        if (y > x) {
            ms += double((y - x) / kTicksPerMs);
            const qint64 lx = std::max(x, l1), ly = std::min(y, l2);
            if (l2 > l1 && ly > lx)
                ms -= double((ly - lx) / kTicksPerMs);
            covered = y;
        }
    }
    return ms / 86400000.0;
}

} // namespace timeacc
