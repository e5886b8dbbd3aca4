#pragma once

#include <QString>

namespace db {
class Connection;
class Transaction;
}

namespace personnel::catalogues {

// The two catalogues that every employee row points into.
enum class Kind { Department, Job };

// What still points at a catalogue row and so keeps it from being deleted.
enum class InUse {
    No,
    History,     // a service period (PERS_HISTORY) names it
    Employees,   // an employee's current department or job (PERSONNEL) is it
};

// Looks for service periods first, then employees, on the given transaction.
InUse findUse(db::Connection &conn, db::Transaction &tr, Kind kind, int code);

// The message that refuses the delete; empty for InUse::No.
QString inUseMessage(Kind kind, InUse use);

// Removes the department's own structure node and the placement rows of its direct children
// (its sub-departments then show at the top of the tree), on the given transaction.
void deleteStructureRows(db::Connection &conn, db::Transaction &tr, int department);

// Copies a short name into the card rows (CLITAB.DEPAR or .JOB) of every card holder whose
// current department or job is `code`, in one transaction. Returns the number of such holders.
int copyNameToCards(db::Connection &conn, Kind kind, int code, const QString &name);

} // namespace personnel::catalogues
