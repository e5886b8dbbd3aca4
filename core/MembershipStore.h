#pragma once

#include "core/Memberships.h"

#include <QDate>
#include <QList>
#include <QString>

namespace db {
class Connection;
class Transaction;
}

// Writing brigade memberships (CLI_IN_BRIG): the one writer of the brigade window, of the
// employee card's brigade history and of the dismissal. Each change first locks the employee's
// own row (which is there even before his first membership), plans from his memberships as
// stored (core::memberships) and leaves them without a shared day; a refused change writes
// nothing. A change of the same employee by another operator at that moment (his memberships,
// his card, his dismissal) is waited for, and the plan is made from what it stored; when the
// wait runs out, or the other change collides with a row this one writes, the change is Busy:
// nothing is written and it can simply be saved again. A dismissed employee (his latest service
// period ended in dismissal) is in no brigade after his last day: a membership, or an end,
// past it is refused with common::Refused and afterDismissalText.
namespace core::memberships {

// A row of another brigade that refuses an edit, with the brigade's display text.
struct Conflict
{
    Period period;
    QString brigadeText;   // KOD, a blank, NAIM
};

enum class AddOutcome { Added, BrigadeGone, Busy };

// What the windows say for Busy.
inline const QString BusyText = QStringLiteral(
    "Пребывание сотрудника в бригадах в эту минуту изменяет другой пользователь. Запишите изменения ещё раз.");

// Locks the employee's own row for the rest of `tr`: every writer of his brigade and group
// memberships, and his deletion, takes it first, so two operators changing the same person one
// after the other never both plan from the same rows (his first ones included: there is no
// membership row to lock then). Of two at the same moment the second waits for the first to end
// and then reads what it stored; a wait that runs out is the engine's time-out (a write conflict).
// False when his row is gone (another operator deleted him).
bool lockEmployee(db::Connection &conn, db::Transaction &tr, int userId);
// Its statement (an operator waiting for another's lock on a person waits in it).
inline const QString EmployeeLockSql = QStringLiteral("select USER_ID from PERSONNEL where USER_ID = :pID with lock");
// The same for several employees, each once, in USER_ID order, so that two writers of
// overlapping sets never wait for each other in a circle. A row that is gone locks nothing.
void lockEmployees(db::Connection &conn, db::Transaction &tr, QList<int> ids);

// The employee's memberships, by start.
QList<Period> stored(db::Connection &conn, int userId);

// addMember and saveMember refuse (common::Refused) with this text when the employee was deleted
// meanwhile: no membership is written for him.
inline const QString EmployeeGoneText =
    QStringLiteral("Сотрудник удален другим пользователем и в бригаду не записан.");

// Adds the employee to the brigade from day `d` (see planAdd). Returns the new row's code in
// *newCode. BrigadeGone when the brigade was deleted meanwhile.
AddOutcome addMember(db::Connection &conn, int brigade, int userId, const QDate &d, int *newCode = nullptr);

enum class EditOutcome { Saved, Refused, EndBeforeStart, RowGone, BrigadeGone, Busy };

// Stores new dates of the membership `code` in its brigade (end invalid: open). Refused with
// the conflicting rows in *conflicts; nothing is written unless Saved.
EditOutcome editMember(db::Connection &conn, int code, const QDate &start, const QDate &end,
                       QList<Conflict> *conflicts = nullptr);

// Stores one membership of the employee as typed in his brigade history: a new row when
// `code` is 0 (its code in *newCode), else the row `code` with its brigade and dates (see
// planEdit). RowGone when the row is no longer his, BrigadeGone when the brigade was deleted.
EditOutcome saveMember(db::Connection &conn, int userId, int code, int brigade, const QDate &start,
                       const QDate &end, QList<Conflict> *conflicts = nullptr, int *newCode = nullptr);

enum class RemoveOutcome { Removed, RowGone, Busy };

// Deletes the membership `code` behind the employee's lock, in a transaction of its own.
// RowGone when the row is no longer there, or is not the employee `userId`'s (0: anyone's).
RemoveOutcome removeMember(db::Connection &conn, int code, int userId = 0);

// The dismissal's step, inside the dismissal's transaction: locks the employee's row and ends
// on `day` each of his memberships that runs past it, open or not (one that starts after `day`
// is deleted). False when Busy: the caller then rolls its whole change back.
bool closeOnDismissal(db::Connection &conn, db::Transaction &tr, int userId, const QDate &day);

// The refusal of a membership past the dismissal day `day`.
QString afterDismissalText(const QDate &day);

// The message for one conflicting row.
QString conflictMessage(const QString &fio, const Conflict &c);

} // namespace core::memberships
