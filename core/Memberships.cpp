/*
 * Decides, on plain dates and without a database, which of one employee's rows must end, be
 * deleted or refuse a change. overlaps() and isMemberOn() both rest on touches(), where the first
 * and last days count as membership. planAdd() and planEdit() only fill a Plan;
 * core/MembershipStore.cpp reads the rows and writes the result.
 */
#include "core/Memberships.h"

namespace core::memberships {

bool touches(const Period &p, const QDate &d1, const QDate &d2)
{
    if (d2.isValid() && p.start > d2)
        return false;
    return p.isOpen() || !d1.isValid() || p.end >= d1;
}

bool overlaps(const Period &a, const Period &b)
{
    return touches(a, b.start, b.end);
}

bool isMemberOn(const Period &p, const QDate &day)
{
    return touches(p, day, day);
}

std::pair<int, int> firstOverlap(const QList<Period> &rows)
{
    for (int i = 0; i < rows.size(); ++i)
        for (int j = i + 1; j < rows.size(); ++j)
            if (overlaps(rows.at(i), rows.at(j)))
                return {i, j};
    return {-1, -1};
}

Plan planAdd(const QList<Period> &rows, int brigade, const QDate &d)
{
    Plan plan;
    plan.result.brigade = brigade;
    plan.result.start = d;
    for (const Period &p : rows) {
        if (p.start == d) {
            plan.deleted.append(p.code);
        } else if (p.start < d) {
            if (p.isOpen() || p.end >= d) {
                Period closed = p;
                // With d = 10 May the older row ends on 9 May; equal starts were taken above, so
                // no end precedes its start.
                closed.end = d.addDays(-1);
                plan.updated.append(closed);
            }
        } else if (!plan.result.end.isValid() || p.start.addDays(-1) < plan.result.end) {
            // The nearest later start wins in any row order: 20 May and 12 May give 11 May.
            plan.result.end = p.start.addDays(-1);
        }
    }
    return plan;
}

Plan planEdit(const QList<Period> &rows, const Period &edited)
{
    Plan plan;
    plan.result = edited;
    for (const Period &p : rows) {
        if (p.code == edited.code || !overlaps(p, edited))
            continue;
        if (edited.start > p.start && p.isOpen()) {
            Period closed = p;
            closed.end = edited.start.addDays(-1);
            plan.updated.append(closed);
        } else {
            plan.conflicts.append(p);
        }
    }
    // Earlier rows may already have been planned to close when a conflict turns up.
    if (!plan.ok())
        plan.updated.clear();
    return plan;
}

} // namespace core::memberships
