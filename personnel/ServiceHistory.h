#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace db {
class Connection;
}

namespace personnel::history {

// The dismissal of an employee on `day`.
struct Dismissal
{
    int userId = 0;
    int cliN = 0;             // his card as the window shows it; the card he holds as stored is the one limited
    QDate day;
    int fireKind = 0;         // the kind of dismissed staff; 0 or less leaves kind and card alone
    QString fireKindName;
    QString operNick;         // who closes the pass-history row
};

// Runs the dismissal in one transaction, all of it or nothing: the day is his last working
// day, so his month schedules after the day and the day rows after it go (the day keeps its
// row); he leaves his group; his open brigade memberships end on the day, behind the lock
// every writer of his memberships takes (the dismissal throws the memberships' busy text when
// that lock cannot be had); his kind becomes the dismissed kind, and a card he holds takes
// that kind, a validity end no later than the day at 23:59:59 (never moved later; a card
// without one gets one), the status "blocked with delay" when it was issued, and its open
// history row closed.
// Throws the database's error when any statement fails.
void dismiss(db::Connection &conn, const Dismissal &d);

// The employee's department and job (and his card row's names) become the given ones, in one
// transaction.
void followLastPeriod(db::Connection &conn, int userId, int cliN, int dep, int job);

// One service period in the brigade's department.
struct Period
{
    QDate start, end;   // end invalid: still open
};

// Why a brigade membership from `start` to `end` (invalid: open) does not fit the employee's
// periods in the brigade's department (those touching the membership, by start); empty when
// it fits.
QString membershipRefusal(const QList<Period> &periods, const QDate &start, const QDate &end);

} // namespace personnel::history
