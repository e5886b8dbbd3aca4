#pragma once

#include "common/Refused.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace db {
class Connection;
class DataSet;
class Transaction;
}

// The timesheet types (TAB_REP) and their totals columns (TAB_REP_COL): the rules the totals
// settings window keeps, and the two datasets it edits them through. A row is checked before
// any statement runs; a row another operator changed or deleted since it was read is refused
// by the dataset, and a column is saved with its type locked, so that two operators adding
// columns at once never share a number.
namespace timeacc::totals {

using Refused = common::Refused;

// The largest column number: the layouts place a column's figures at its number plus their
// offset (42 at most), and the sheet ends at its last column.
int maxNumCol();

struct Type
{
    int code = 0;          // 0: not saved yet
    QString name;          // NAIM_K
    QString colTabs;       // COL_TABS as typed
    bool standard = false; // FIX_REP "1"
};

struct Column
{
    int code = 0;          // 0: not saved yet
    int type = 0;          // COD_TR
    QVariant numCol;       // NUMCOL; null: not given
    int nn = 0;            // 0 .. 3
    QString title;         // TTL_COL
    QString kod;           // KOD_COL
};

// The texts of NN 0 .. 3 as the column grid shows them.
QString nnText(int nn);

// The refusal of a type's save, "" when it may be saved, in this order: a standard type whose
// name or column changed (`changed`), a missing name, an empty COL_TABS, one that is no column
// of TIPE_ABS, a service column (compared in upper case), a text too long or not storable.
QString typeRefusal(const Type &t, bool changed, const QStringList &tipeAbsColumns);

// The refusal of a column's save before the database is asked, "" when it may go on: a
// missing or out-of-range number, a text too long or not storable.
QString columnRefusal(const Column &c);

// A text the database can store in a column of `maxLength` characters (WIN1251): "" or the
// refusal naming the field by its title.
QString textRefusal(const QString &title, const QString &text, int maxLength);

// Locks the type's row for the rest of `tr`: a second operator changing the same type's
// columns waits here and is then refused. A type deleted meanwhile is refused too.
void lockType(db::Connection &conn, db::Transaction &tr, int type);

// Moves a column up or down (swapping numbers with its neighbour) in one transaction; the first
// column up or the last down stays. Returns whether anything moved.
bool moveColumn(db::Connection &conn, int code, bool up);

// What the datasets' checks show and ask (the window's message boxes; a test's script).
struct Talk
{
    std::function<void(const QString &text, bool warning)> tell;
    std::function<bool(const QString &question)> ask;
};

// QTabRep: all types by name. Saving runs the type checks, deleting a standard type is refused,
// any other asks and takes the type's columns with it, in one transaction. Every change is
// committed on `update` at once.
db::DataSet *typesDataSet(db::Connection &conn, db::Transaction &read, db::Transaction &update, Talk talk,
                          QObject *parent);

// QCol: the columns of the type set as parameter "pCD", by number. A new column gets the
// type, NN 0 and the type's largest number + 1; saving checks the number and the texts, then
// locks the type and refuses a number another column of it holds. Deleting asks, then locks
// the type too. Every change is committed on `update` at once.
db::DataSet *columnsDataSet(db::Connection &conn, db::Transaction &read, db::Transaction &update, Talk talk,
                            QObject *parent);

} // namespace timeacc::totals
