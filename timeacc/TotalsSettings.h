#pragma once

#include <QList>
#include <QString>

#include <stdexcept>

namespace db {
class Connection;
}

// The timesheet types (TAB_REP) and their totals columns (TAB_REP_COL): the rules the totals
// settings window keeps. Each change is one transaction; a refusal is a Refused with the text
// to show, and nothing is written then.
namespace timeacc::totals {

class Refused : public std::runtime_error
{
public:
    explicit Refused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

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
    int numCol = 0;        // NUMCOL
    int nn = 0;            // 0 .. 3
    QString title;         // TTL_COL
    QString kod;           // KOD_COL
};

// The texts of NN 0 .. 3 as the column grid shows them.
QString nnText(int nn);

// All types by name; the columns of a type by NUMCOL.
QList<Type> loadTypes(db::Connection &conn);
QList<Column> loadColumns(db::Connection &conn, int type);

// The refusal of a type's save, "" when it may be saved: a standard type, an empty COL_TABS,
// one that is no column of TIPE_ABS, or a service column (compared in upper case).
QString typeRefusal(const Type &t, const QStringList &tipeAbsColumns);

// Saves a type (new: a code from GEN_TAB_REP, stored in `t`). COL_TABS is stored as typed.
void saveType(db::Connection &conn, Type &t);

// Deletes a type and its columns together. A standard type is refused.
void deleteType(db::Connection &conn, int code);

// Saves a column. A new one gets a code from GEN_TAB_REP and, with NUMCOL 0, the type's largest
// NUMCOL + 1. The type is locked while the number is checked and written, so two operators
// adding a column at once never share a number; another column of the type with the same
// NUMCOL refuses the save.
void saveColumn(db::Connection &conn, Column &c);

void deleteColumn(db::Connection &conn, int code);

// Swaps a column's NUMCOL with the previous (up) or next (down) column of its type, in one
// transaction; the first column up or the last down stays. Returns whether anything moved.
bool moveColumn(db::Connection &conn, int code, bool up);

} // namespace timeacc::totals
