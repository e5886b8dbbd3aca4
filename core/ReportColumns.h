#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

// The totals column of a timesheet type: TAB_REP.COL_TABS names an integer column of TIPE_ABS
// whose values are that type's column codes. The name goes into SQL text, so only a name that
// the database's own column list of TIPE_ABS holds is ever used, and then as stored there.
namespace core::reportcolumns {

// The columns of TIPE_ABS as RDB$RELATION_FIELDS stores them (trimmed), in position order.
QStringList tipeAbsColumns(db::Connection &conn);

enum class Verdict { Ok, Empty, Unknown, Reserved };

// Checks a COL_TABS text against the column list (compared in upper case). On Ok *column is
// the column's name as stored, to be used in SQL; nothing else typed ever is. A stored name
// that could not be written in a statement without quotes counts as unknown.
Verdict check(const QString &text, const QStringList &columns, QString *column = nullptr);

// The message that refuses the text ("" for Ok).
QString message(Verdict verdict, const QString &text);

// The columns that the COL_TABS texts name, as stored, each once, in the order given; texts
// that do not pass the check are skipped.
QStringList kept(const QStringList &colTabs, const QStringList &columns);

} // namespace core::reportcolumns
