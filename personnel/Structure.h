#pragma once

#include "core/DepTree.h"

#include <QList>

namespace db {
class Connection;
}

namespace personnel::structure {

// Replaces the whole enterprise structure by `rows` in one transaction: every row deleted,
// every given row inserted (CHILD_ID, PARENT_ID or NULL at the top, POS). On any error nothing
// changes and the error propagates.
void save(db::Connection &conn, const QList<core::StructRow> &rows);

// The stored rows in POS order (for comparisons).
QList<core::StructRow> load(db::Connection &conn);

} // namespace personnel::structure
