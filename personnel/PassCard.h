#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace db {
class Connection;
class Transaction;
}

// What the pass operations of the employee card write, each on the caller's transaction.
namespace personnel::passes {

// Pass statuses of PERSONNEL.CARD_STS and HIST_PCARD.CARD_STS.
enum PassStatus { NotIssued = 0, Issued = 1, Blocked = 2, BlockedDelay = 3 };
constexpr int NoAccessLevel = 32;

// The holder's data copied into his card row.
struct Holder
{
    QString fName, sName, mName;   // trimmed
    QString tabn;                  // as typed
    QVariant depName;              // NULL when the department is not in the list
    QString jobName;
    int kind = 0;
    QString kindName;
    QDate birth;
    int lost = 0;
    QDate dateKd;                  // issue date of the pass
    QString serNo, issued;         // issued is cut to 50 characters
    QDate issueDay;
    QString wPhone, registration, hAddr, hPhone;
};

// Writes the holder's copy into card row `cliN`. The level is written only when given: a save
// of the person leaves the card's level alone, so that a block made meanwhile stays.
void updateCard(db::Connection &conn, db::Transaction &tr, int cliN, const Holder &h, std::optional<int> level);

// The card's validity end: its CLI_EXPIRE row replaced by one with `expiry`.
void datExpireCard(db::Connection &conn, db::Transaction &tr, int cliN, const QDateTime &expiry);

// The validity end from the date field and the "HH:NN" time text (a part that is no number is 0).
QDateTime expiryMoment(const QDate &date, const QString &timeText);

// Closes the card's open history rows at dEnd (REASON null, closed by `oper`) and opens one of
// status `sts` for the employee from dBeg.
void addHistCard(db::Connection &conn, db::Transaction &tr, int userId, int cliN, int sts, const QDateTime &dEnd,
                 const QDateTime &dBeg, const QString &oper);

// The card's access level alone.
void updateLevel(db::Connection &conn, db::Transaction &tr, int cliN, int level);

} // namespace personnel::passes
