/*
 * Answers two questions about one employee's day: when it may be judged, and how much of a span
 * leave passes cover. The judging functions hand the schedule data to timeacc through inputOf and
 * fall back on the calendar date without a schedule row. The pass functions share blocksOf, which
 * clips the passes to the span and merges them.
 */
#include "reports/DayFacts.h"

#include "timeacc/TimeMath.h"

#include "common/DayCount.h"

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

// Needs day.row to be set; closes and judged test it before calling.
timeacc::DayInput inputOf(const PersonDay &day)
{
    timeacc::DayInput in;
    timeacc::applySchedule(in, *day.row);
    in.overtime = day.overtime;
    if (day.prevRow)
        in.prev = timeacc::neighbourOf(*day.prevRow);
    return in;
}

} // namespace

double closes(const PersonDay &day)
{
    return day.row ? timeacc::dayCloses(inputOf(day)) : common::toDayCount(day.date) + 1;
}

bool judged(const PersonDay &day, double now)
{
    if (now == 0)
        return true;
    if (!day.row)
        return timeacc::dayJudged(common::toDayCount(day.date), now);
    return timeacc::dayJudged(inputOf(day), now);
}

namespace {

QVector<QPair<double, double>> blocksOf(const QVector<LeavePass> &passes, PassKind kind, double from, double to)
{
    QVector<QPair<double, double>> parts;
    for (const LeavePass &p : passes) {
        if ((kind == PassKind::Paid && !p.paid) || (kind == PassKind::Unpaid && p.paid))
            continue;
        const double b = std::max(p.beg, from), e = std::min(p.end, to);
        if (e > b)
            parts.append({b, e});
    }
    std::sort(parts.begin(), parts.end());
    QVector<QPair<double, double>> out;
    for (const auto &p : parts) {
        // Sorted by start, a pass can only meet the last block. Touching ones join too: 9-11 and
        // 11-12 become 9-12.
        if (!out.isEmpty() && p.first <= out.last().second)
            out.last().second = std::max(out.last().second, p.second);
        else
            out.append(p);
    }
    return out;
}

} // namespace

// With a paid pass 9-11 and an unpaid one 10-12, Any is 3 h and Paid 2 h, so Unpaid is 1 h.
double passCover(const QVector<LeavePass> &passes, PassKind kind, double from, double to)
{
    // a moment covered by a paid and an unpaid pass counts as paid
    if (kind == PassKind::Unpaid)
        return passCover(passes, PassKind::Any, from, to) - passCover(passes, PassKind::Paid, from, to);
    double sum = 0;
    for (const auto &b : blocksOf(passes, kind, from, to))
        sum += b.second - b.first;
    return sum;
}

QVector<QPair<double, double>> passBlocks(const QVector<LeavePass> &passes, double from, double to)
{
    return blocksOf(passes, PassKind::Any, from, to);
}

} // namespace reports
