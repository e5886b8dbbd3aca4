#pragma once

#include "db/Error.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Connection;
class Transaction;
class Query;

// A dataset over one select, kept as rows in memory and shown by Qt views as a table model.
// Declared from the SQL texts of its window:
//
//     auto *q = new db::DataSet(conn, readTr, this);
//     q->setSelectSql("select CODE, NAIM from CLIGROUP\n"
//                     "order by NAIM");              // one clause a line: see setSelectSqlLine
//     q->setInsertSql("insert into CLIGROUP (CODE, NAIM) values (:CODE, :NAIM)");
//     q->setUpdateSql("update CLIGROUP set NAIM = :NAIM where CODE = :OLD_CODE");
//     q->setDeleteSql("delete from CLIGROUP where CODE = :OLD_CODE");
//     q->setRefreshSql("select CODE, NAIM from CLIGROUP where CODE = :CODE");
//     q->setKeyField("CODE");
//     q->setGenerator("CLIGR_GEN", "CODE");         // drawn by append()/insert()
//     q->setUpdateTransaction(&ownTr, /*autoCommit*/ true);
//     q->beforeDelete = [](db::DataSet &) { return core::askYesNo("Удалить группу?"); };
//     q->open();
//
// In the modifying SQL ":NAME" is the current value of field NAME, ":OLD_NAME" its value
// before the edit; any other name is taken from the dataset's parameters (setParam).
// Field names are compared without regard to case.
//
// Posting runs the insert or update SQL and then the refresh SQL (whose columns overwrite the
// row's) on the update transaction. With autoCommit the dataset commits after a successful
// post or delete and rolls back when a step fails; without it the caller ends the
// transaction (a failed refresh is undone to a savepoint, so nothing is left half-written).
// A failed post throws db::Error and leaves the row in edit with the typed values; a vetoed
// one (beforePost false) returns false the same way.
//
// Two users editing one row: an update writes, of its SET list's `COL = :FIELD` assignments,
// only those of the fields this user edited (other forms are always run), so another user's
// change to any other column of the row stays. It first reads, locking it, the row's present
// values of the edited columns and compares them with the values read before the edit; when
// another user changed one of them or deleted the row meanwhile the post is refused
// (db::Error) and the database row stays as that user left it. A delete that finds no row is
// refused the same way.
//
// Reading: the select runs on the reading transaction. A read-only reading transaction stays
// open (it holds nothing back), so its cursor can stay open too: with setFetchOnDemand(true)
// open() reads the first block of rows and views fetch the rest as they scroll (canFetchMore
// / fetchMore). Binary blobs are read from it only when a field is asked for. A read-write
// reading transaction is read to the end at once, and ended again when the dataset started
// it, so it never stays open behind a closed window. The select stays prepared across reopen.
//
// With fetch on demand rowCount() counts the rows fetched so far. What needs every row
// fetches it: recordCount(), last(), a filter or sort, the source of a lookup column,
// appending a row; locate() and fieldAt() fetch as far as they need. fetchAll() reads the rest.
//
// afterScroll runs, and currentRowChanged is emitted, whenever the current record changes:
// after open and reopen, on every move, after append/insert, after a delete, after a
// cancelled insert, and with row -1 on close. Calculated and lookup columns are computed
// when rows are read or posted (lookups again when their source dataset changes) and live
// for the row being edited.
class DataSet : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)
    enum LocateOption { NoLocateOptions = 0, CaseInsensitive = 1, PartialKey = 2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    using Check = std::function<bool(DataSet &)>;   // false vetoes (the check shows its message)
    using Hook = std::function<void(DataSet &)>;
    // Calc and RowFilter read the row they are given with fieldAt(row, ...), not field().
    using Calc = std::function<QVariant(const DataSet &, int row)>;
    using RowFilter = std::function<bool(const DataSet &, int row)>;

    DataSet(Connection &conn, Transaction &readTr, QObject *parent = nullptr);
    ~DataSet() override;

    // --- declaration
    void setSelectSql(const QString &sql);
    QString selectSql() const;
    // The select text as lines, so windows can replace one line (an order clause, a filter).
    // A changed text takes effect at the next open() or reopen().
    QStringList selectSqlLines() const;
    void setSelectSqlLine(int index, const QString &line);   // appends empty lines as needed
    void setLastSelectSqlLine(const QString &line);          // the order clause
    void setInsertSql(const QString &sql);
    void setUpdateSql(const QString &sql);
    void setDeleteSql(const QString &sql);
    void setRefreshSql(const QString &sql);
    void setKeyField(const QString &field);
    QString keyField() const;
    void setGenerator(const QString &generator, const QString &field);
    // Modifying SQL runs on this transaction (default: the reading one, not committed by the
    // dataset). With autoCommit every successful post or delete commits it at once.
    void setUpdateTransaction(Transaction *tr, bool autoCommit = true);
    void setReadTransaction(Transaction &tr);
    Transaction &readTransaction() const;
    void setReadOnly(bool on);         // refuses edits from code and views
    bool isReadOnly() const;
    // Calculated columns: computed for every row, read-only.
    void addCalculated(const QString &name, Calc calc);
    // Lookup columns: the value of resultField in the row of `source` whose lookupKey
    // equals this row's keyField.
    void addLookup(const QString &name, const QString &keyField, DataSet *source,
                   const QString &lookupKey, const QString &resultField);
    void setDisplayLabel(const QString &field, const QString &label);
    // Fields whose empty value means something (a period still open, a date not known): a
    // date the row holds there may be taken away, the field then stored as NULL. In every
    // other field a date the row holds is never emptied by typing: emptying it is refused.
    void setMayBeEmpty(const QStringList &fields);
    bool mayBeEmpty(const QString &field) const;

    // --- hooks
    Check beforePost;     // runs in Edit/Insert; false keeps the row in edit
    Check beforeDelete;   // false keeps the row
    Hook onNewRecord;     // after the generator key is drawn: set defaults
    Hook afterPost;
    Hook afterDelete;
    Hook afterScroll;     // the current row changed (also emitted as currentRowChanged)
    // Runs before the current row moves to another row or a new row is started, once the row
    // in edit is posted (a master whose detail rows must be settled first); false keeps the
    // current row, as a refused post does.
    Check beforeScroll;
    Hook afterOpen;

    // Checks that the dataset's views attach (a grid cell whose typed text did not read): each
    // runs before beforePost, in the order added, and vetoes the same way.
    void addPostCheck(Check check);

    // --- parameters of the select (and of the modifying SQL where no field has the name)
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;

    // --- opening
    // Reads the rows (see fetching); a no-op when open, unless reading its rows broke off (a
    // lost connection): then they are read again.
    void open();
    void close();                      // drops a pending edit
    bool isOpen() const;
    // Close and open again, keeping the current row by its key where it still exists
    // (without a key field: the same row number). Drops a pending edit.
    void reopen();
    // Re-read the current row through the refresh SQL (or leave it when there is none).
    void refreshRow();
    State state() const;

    // --- fetching (see the class comment)
    void setFetchOnDemand(bool on);    // takes effect at the next open
    bool fetchOnDemand() const;
    void setFetchBlockSize(int rows);  // rows read at a time on demand (default 500)
    void fetchAll();                   // reads the rows not fetched yet
    bool isFullyFetched() const;

    // --- fields
    QStringList fieldNames() const;    // select columns, then calculated and lookup ones
    int fieldIndex(const QString &name) const;   // -1 when there is none
    bool hasField(const QString &name) const;

    // --- navigation over the visible rows (after filter and sort)
    int recordCount() const;           // every row: fetches the rest first
    bool isEmpty() const;
    int currentRow() const;            // -1 when empty
    void setCurrentRow(int row);       // posts a pending edit first
    void first();
    void last();
    bool next();                       // false at the end
    bool prior();
    // Makes the first visible row that matches current; false (and no move) when none does.
    // PartialKey: the field's text begins with the value's text.
    bool locate(const QString &field, const QVariant &value, LocateOptions options = NoLocateOptions);
    bool locate(const QStringList &fields, const QVariantList &values, LocateOptions options = NoLocateOptions);
    bool locateKey(const QVariant &key);

    // --- values
    QVariant field(const QString &name) const;   // current row (the edit buffer while editing)
    QVariant fieldAt(int row, const QString &name) const;
    QVariant oldField(const QString &name) const;
    double dayCount(const QString &name) const;  // date-time field as a day count
    void setField(const QString &name, const QVariant &value);  // starts Edit in Browse

    // --- editing
    void edit();
    void append();     // new row at the end: draws the generator key, runs onNewRecord
    void insert();     // new row before the current one
    bool post();       // false when vetoed; throws db::Error when the database refuses
    void cancel();
    bool remove();     // deletes the current row; false when vetoed
    // The row in edit differs from how its edit began (a new row: from its defaults).
    bool isModified() const;

    // --- client-side filter and sort; both stay in force across reopening
    void setFilter(RowFilter filter);  // null: no filter
    // Stable sort of the rows by one field, NULL first, texts in Russian alphabetical order
    // (empty field: back to the order of the select).
    void sortBy(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);

    // --- QAbstractTableModel
    int rowCount(const QModelIndex &parent = {}) const override;   // rows fetched so far
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Views call submit() when their current row changes; a cell editor closed with Enter
    // posts nothing (the row stays in edit). A vetoed post returns false and
    // re-emits currentRowChanged so a view that follows it comes back to the row in edit;
    // a database error propagates as db::Error (setData, which may move and post, too).
    bool submit() override;   // posts a pending edit
    // Views call revert() when a cell editor is closed with Esc: that takes back the cell's
    // text only (it was never given to the row), so the row stays as it is, an insert too;
    // cancel() takes a row back.
    void revert() override;

Q_SIGNALS:
    void currentRowChanged(int row);
    void stateChanged(db::DataSet::State state);

private:
    struct Impl;
    struct Column;
    using Row = QVector<QVariant>;

    void addExtraColumn(Column &&c);
    Query &selectQuery(Transaction &tr);
    void endCursor() const;
    void fetch(QVector<Column> &columns, std::vector<Row> &rows);
    bool readRows(std::vector<Row> &rows, int max);
    void fetchRows(int max) const;
    void ensureRows(int count) const;
    void endReset();
    void install(QVector<Column> &&columns, std::vector<Row> &&rows);
    void load(bool wasOpen);
    void clearRows();
    int columnOrThrow(const QString &name) const;
    int findRow(const QVector<int> &columns, const QVariantList &values, LocateOptions options) const;
    QVariant valueAt(int row, int col) const;
    QVariant computeExtra(const Column &c, int row) const;
    QVariant lookupValue(const QString &keyField, const QVariant &key, const QString &resultField) const;
    QVariant resolved(const QVariant &v) const;
    Query &statement(const QString &sql, Transaction &tr);
    void checkUnchanged(Transaction &tr, const Row &values, const Row &oldValues);
    QString updateSqlFor(const Row &values, const Row &oldValues) const;
    void checkOpen() const;
    void checkWritable() const;
    void setState(State s);
    void insertAt(int pos);
    void bindModify(Query &q, const Row &values, const Row &oldValues) const;
    void readRefresh(Transaction &tr, Row &values, const Row &oldValues);
    void runStep(bool severalStatements, const std::function<void(Transaction &)> &work);
    bool postPending();
    void computeExtras(int row);
    void computeExtrasAll();
    void refreshLookups(DataSet *source);
    void applyFilterAndSort();
    void rearrange(const std::function<void()> &change);
    void notifyScroll();
    void refuseMove();
    bool postBeforeMove();
    bool scrollAllowed();
    void emitRowChanged(int row);

    std::unique_ptr<Impl> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataSet::LocateOptions)

} // namespace db
