#pragma once

#include "core/Memberships.h"

#include <QDate>
#include <QList>
#include <QString>

namespace db {
class Connection;
}

// Writing brigade memberships (CLI_IN_BRIG): the one writer of the brigade window and of the
// employee card's brigade history. Each change is one transaction that first locks the
// employee's own row (which is there even before his first membership), plans from his
// memberships as stored (core::memberships) and leaves them without a shared day; a refused
// change writes nothing. When another operator is changing the same employee's memberships at
// that moment, the change is Busy: nothing is written and it can simply be saved again.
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

// The employee's memberships, by start.
QList<Period> stored(db::Connection &conn, int userId);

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

// The message for one conflicting row.
QString conflictMessage(const QString &fio, const Conflict &c);

} // namespace core::memberships
