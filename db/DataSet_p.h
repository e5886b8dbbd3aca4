#pragma once

// The dataset's shared inner parts, for its own source files only (DataSet*.cpp).

#include "db/DataSet.h"

#include <QCollator>
#include <QPointer>
#include <QSet>
#include <map>

namespace db {

class Query;

namespace dataset_detail {

enum class ColumnKind { Data, Calculated, Lookup };

bool isNull(const QVariant &v);
bool isIntegral(const QVariant &v);
bool isNumber(const QVariant &v);
bool isDateLike(const QVariant &v);
// Comparison of two field values: NULL first, numbers by value, date-times by time, texts
// by `cs`, or in Russian alphabetical order when a collator is given (Ё beside Е, case
// only breaking ties).
int compareValues(const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs, const QCollator *collator = nullptr);
const QCollator &russianCollator();
// A value as a hash key for lookups: equal numbers of different types give the same key.
QString keyText(const QVariant &v);
QVariant displayValue(const QVariant &v);
QStringList splitLines(const QString &sql);

} // namespace dataset_detail

struct DataSet::Column
{
    QString name;
    dataset_detail::ColumnKind kind = dataset_detail::ColumnKind::Data;
    Calc calc;
    // lookup
    QString keyField;
    QPointer<DataSet> source;
    QString lookupKey;
    QString resultField;
};

struct DataSet::Impl
{
    Impl(Connection &c, Transaction &r) : conn(c), readTr(&r) {}

    Connection &conn;
    Transaction *readTr;
    Transaction *updTr = nullptr;
    bool autoCommit = false;
    bool readOnly = false;

    QStringList selectLines;
    QString insertSql, updateSql, deleteSql, refreshSql;
    QString keyField, generator, generatorField;

    QVector<Column> dataCols;     // of the last open
    QVector<Column> extraCols;    // calculated and lookup, in declaration order
    QVector<Column> cols;         // dataCols + extraCols
    QHash<QString, int> colIndex; // upper-case name -> first column of that name
    QHash<QString, QVariant> params;   // upper-case name
    QHash<QString, QString> labels;    // upper-case name
    QSet<QString> mayBeEmpty;          // upper-case name

    std::vector<Row> rows;        // storage order: as read, new rows at the end
    std::vector<int> visible;     // storage indexes in shown order
    int current = -1;
    State state = State::Inactive;
    Row buf;                      // edit buffer (data columns and extras)
    Row old;                      // values before the edit
    QVector<DataSet::Check> postChecks;   // addPostCheck, run before beforePost
    int returnTo = -1;            // storage row current before an insert

    RowFilter filter;
    QString sortField;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

    std::unique_ptr<Query> select;   // prepared once, kept across reopen
    // The read-only transaction of a cursor kept open for fetching on demand: the dataset's
    // own, so that nobody ends it under the cursor by committing the shared one.
    std::unique_ptr<Transaction> cursorTr;
    bool cursorOpen = false;      // rows are left to fetch on demand
    bool broken = false;          // reading the rows broke off (a lost connection): not all are here
    bool resetting = false;
    bool fetching = false;
    bool onDemand = false;
    int blockSize = 500;
    std::map<QString, std::unique_ptr<Query>> statements;   // prepared modifying statements
    // Lookups into this dataset go through a hash of its rows, rebuilt when rows change.
    quint64 rowsGen = 0;
    quint64 lookupGen = ~quint64(0);
    QHash<quint64, QHash<QString, QVariant>> lookupMaps;   // key column << 32 | result column

    bool notifying = false;       // inside currentRowChanged / afterScroll
    bool refusing = false;        // a move away was refused in this event (see refuseMove)
    bool destroying = false;

    bool editing() const { return state == State::Edit || state == State::Insert; }
    int dataCount() const { return int(dataCols.size()); }
    Transaction &updateTr() const { return updTr ? *updTr : *readTr; }

    void rebuildColumns()
    {
        cols = dataCols + extraCols;
        colIndex.clear();
        for (int i = 0; i < cols.size(); ++i) {
            const QString key = cols[i].name.toUpper();
            if (!colIndex.contains(key))
                colIndex.insert(key, i);
        }
    }

    int indexOf(const QString &name) const { return colIndex.value(name.toUpper(), -1); }

    void eraseStorageRow(int s)
    {
        ++rowsGen;
        rows.erase(rows.begin() + s);
        for (int &v : visible)
            if (v > s)
                --v;
        if (returnTo > s)
            --returnTo;
        else if (returnTo == s)
            returnTo = -1;
    }

    int visibleIndexOf(int storage) const
    {
        const auto it = std::find(visible.begin(), visible.end(), storage);
        return it == visible.end() ? -1 : int(it - visible.begin());
    }
};

} // namespace db
