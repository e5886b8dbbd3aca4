#pragma once

#include <QDate>
#include <QList>
#include <QString>

// Dated memberships (an employee in a brigade from a start date to an end date, the end empty
// while the membership is open) and the rules that keep one employee's memberships from
// overlapping, so that on any day he is in one brigade at most. Plain values, no database:
// the brigade window and the employee card apply what these compute.
namespace core::memberships {

struct Period
{
    int code = 0;       // CLI_IN_BRIG.CODE (0 for a row not stored yet)
    int brigade = 0;    // COD_BRIG
    QDate start;
    QDate end;          // invalid: open-ended
    bool isOpen() const { return !end.isValid(); }
    bool operator==(const Period &) const = default;
};

// The membership touches [d1, d2]: it starts on or before d2 and its end is empty or on or
// after d1. An invalid d2 is open-ended.
bool touches(const Period &p, const QDate &d1, const QDate &d2);
// The two memberships share at least one day.
bool overlaps(const Period &a, const Period &b);
// The membership holds on that day.
bool isMemberOn(const Period &p, const QDate &day);
// The first pair of rows of one employee that share a day, as indexes; {-1, -1} when none do.
std::pair<int, int> firstOverlap(const QList<Period> &rows);

// What a change does to the employee's other rows.
struct Plan
{
    QList<Period> updated;      // rows to store with their new end
    QList<int> deleted;         // codes of rows to delete
    QList<Period> conflicts;    // rows that refuse the change (nothing may be written then)
    Period result;              // the new or edited row as it is to be stored
    bool ok() const { return conflicts.isEmpty(); }
};

// Adding the employee to `brigade` from day `d`, given all his rows. A row that starts on `d`
// is replaced; a row that starts earlier and still runs on `d` ends the day before; rows that
// start later stay, and the new membership ends the day before the first of them (open when
// there is none).
Plan planAdd(const QList<Period> &rows, int brigade, const QDate &d);

// Editing the row `edited.code` to the dates of `edited` (end empty: open-ended), given all
// his rows. Another row that is open and started earlier than the new start ends the day
// before it; any other row that shares a day is a conflict. With a conflict nothing else is
// planned: the caller writes nothing.
Plan planEdit(const QList<Period> &rows, const Period &edited);

} // namespace core::memberships
