#pragma once

#include "common/Refused.h"
#include "personnel/PassCard.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace db {
class Connection;
class Transaction;
}

// The pass operations of the employee card and the card stock, without widgets. Each runs all
// of its statements on the caller's transaction, which the caller starts before and commits
// after: a pass is changed entirely or not at all.
namespace personnel::passes {

inline const QString FreeCardName = QStringLiteral("Свободная карта");
inline const QString LostCardName = QStringLiteral("Карта утеряна (неисправна)");

// Thrown when an operation is refused for what is stored (not a database failure).
using Refused = common::Refused;

struct CardRow
{
    int n = 0;
    qint64 code = 0;
    QString numKd;
    QString fName, sName, mName;
    int level = 0;
};

// The card row with this CODE.
std::optional<CardRow> findCard(db::Connection &conn, db::Transaction &tr, qint64 code);
struct CardHolder
{
    int userId = 0;
    QString fio;   // "Фамилия Имя Отчество"
};
// The employee (other than exceptUser) holding the card.
std::optional<CardHolder> cardHolder(db::Connection &conn, db::Transaction &tr, int cliN, int exceptUser = 0);
// His "Фамилия Имя Отчество"; empty when nobody holds the card.
QString holderName(db::Connection &conn, db::Transaction &tr, int cliN, int exceptUser = 0);

// Every operation below first reads, locking it, the employee's row as it is stored now: when
// another operator changed his pass since the window showed it (another card, or the state the
// operation starts from), the operation is refused with this text and nothing is written.
inline const QString ChangedMeanwhile =
    QStringLiteral("Пропуск сотрудника за это время изменён другим пользователем.");

// The same day and month a year later, 29 February giving 28 February; the time kept.
QDateTime yearAfter(const QDateTime &t);

// A reader or typed code: one to eight hexadecimal digits, not 0. The number is the code as a
// signed 32-bit value, as CLITAB.CODE keeps it.
std::optional<qint64> codeFromHex(const QString &hex);

// Registration of a free card: its row and its validity one year from `today`. Returns its N.
// Refused when the code is already registered or is no card code.
int registerCard(db::Connection &conn, db::Transaction &tr, qint64 code, const QString &hex, const QDate &today);
// A lost or faulty card `n` gets a new code and becomes free under the same N.
void recodeCard(db::Connection &conn, db::Transaction &tr, int n, qint64 code, const QString &hex);

struct IssueArgs
{
    int userId = 0;
    int cliN = 0;          // the card issued
    int heldBefore = 0;    // the card the employee held as the window showed him (issue: 0)
    int takenFrom = 0;     // the employee the operator agreed to take the card from (0: nobody)
    Holder holder;         // dateKd = issue date, lost = replacements
    int level = 1;
    QDateTime expiry;      // validity end, to the minute
    QDateTime now;
    QString oper;
};

// Issue: whoever held the card loses it, the card carries the holder's copy and the level, its
// validity end is set, the employee's pass columns name it with status 1, history row of status 1.
// Refused for a card marked lost or faulty, or one that is not registered; refused when the card
// is held by someone other than `takenFrom`, or the employee no longer holds `heldBefore`
// (another operator's issue came first).
void issue(db::Connection &conn, db::Transaction &tr, const IssueArgs &a);
// Replacement of card `oldCliN` (a.heldBefore is taken as that card) by a.cliN: the old card becomes lost or faulty, its history
// closed with `reason` ("0" faulty, "1" lost); then the new card as by issue.
void replace(db::Connection &conn, db::Transaction &tr, const IssueArgs &a, int oldCliN, const QString &reason);
// Lost card: it becomes "Карта утеряна (неисправна)", the employee holds none; history closed "1".
void reportLost(db::Connection &conn, db::Transaction &tr, int userId, int cliN, int kind, const QString &kindName,
                const QDate &issued, const QDateTime &now, const QString &oper);
// Annulment: the card goes back to the stock as free; the employee holds none.
void annul(db::Connection &conn, db::Transaction &tr, int userId, int cliN, int kind, const QString &kindName,
           const QDateTime &now, const QString &oper);
// Block: the employee keeps the card's level, the card opens nothing; returns the level kept.
int block(db::Connection &conn, db::Transaction &tr, int userId, int cliN, const QDateTime &now, const QString &oper);
// Unblock: the kept level back on the card (an empty, 0 or 32 one gives 1); returns it.
// `operEnd` closes the open history rows (the operator, or the extension's own text).
int unblock(db::Connection &conn, db::Transaction &tr, int userId, int cliN, const QDateTime &now, const QString &oper,
            const QString &operEnd);

// Extension of one listed card: its validity end becomes `newEnd`; with `unblocking`, a card
// that opens nothing is unblocked first (history closed by "при продлении срока действия").
// An employee of the dismissed kind `fireKind` keeps his card as it is: false, nothing written.
bool extendCard(db::Connection &conn, db::Transaction &tr, int userId, int cliN, const QDateTime &newEnd,
                bool unblocking, int fireKind, const QDateTime &now, const QString &oper);

} // namespace personnel::passes
