#pragma once

#include "core/Memberships.h"

#include <QDate>
#include <QList>
#include <QString>

namespace db {
class Connection;
}

// Writing brigade memberships (CLI_IN_BRIG). Each change is one transaction that leaves the
// employee's memberships without a shared day; a refused change writes nothing.
namespace schedules::brigades {

// A row of another brigade that refuses an edit, with the brigade's display text.
struct Conflict
{
    core::memberships::Period period;
    QString brigadeText;   // KOD, a blank, NAIM
};

enum class AddOutcome { Added, BrigadeGone };

// The employee's memberships, by start.
QList<core::memberships::Period> memberships(db::Connection &conn, int userId);

// Adds the employee to the brigade from day `d` (see core::memberships::planAdd). Returns the
// new row's code in *newCode. BrigadeGone when the brigade was deleted meanwhile.
AddOutcome addMember(db::Connection &conn, int brigade, int userId, const QDate &d, int *newCode = nullptr);

enum class EditOutcome { Saved, Refused, EndBeforeStart, RowGone };

// Stores new dates of the membership `code` (end invalid: open). Refused with the conflicting
// rows in *conflicts; nothing is written unless Saved.
EditOutcome editMember(db::Connection &conn, int code, const QDate &start, const QDate &end,
                       QList<Conflict> *conflicts = nullptr);

// The message for one conflicting row.
QString conflictMessage(const QString &fio, const Conflict &c);

} // namespace schedules::brigades
