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
    bool endsLastPeriod = false;   // his latest service period ends with the dismissal
    QString order = {};            // the order's number and date, stored with that end
};

// Said when another operator holds the employee at the moment of his dismissal.
inline const QString DismissalBusyText = QStringLiteral(
    "Данные сотрудника в эту минуту изменяет другой пользователь. Увольнение не выполнено, повторите его позже.");

// Runs the dismissal in one transaction, all of it or nothing, behind the employee's lock that
// every writer of his brigades, groups and card takes: with `endsLastPeriod` his latest
// service period (as stored then) ends on the day, or on its own start when that is later,
// with the reason "dismissal" and the order; the day is his last working day, so his month
// schedules after the day and the day rows after it go (the day keeps its row); he leaves his
// group; each brigade membership of his that runs past the day ends on it, one that starts
// after it goes; his kind becomes the dismissed kind, and a card he holds takes that kind, a
// validity end no later than the day at 23:59:59 (never moved later; a card without one gets
// one), the status "blocked with delay" when it was issued, and its open history row closed.
// Throws common::Refused with DismissalBusyText when another operator holds the employee (or
// his period) longer than the lock waits, the database's error when a statement fails; nothing
// is written then.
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
