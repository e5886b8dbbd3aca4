// The dataset: opening, reading and fetching rows on demand.
#include "db/DataSet.h"
#include "db/DataSet_p.h"

#include "common/DayCount.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QCollator>
#include <QPointer>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>

namespace db {

using namespace dataset_detail;

// ---------------------------------------------------------------- opening

Query &DataSet::selectQuery(Transaction &tr)
{
    const QString sql = selectSql();
    if (!d->select) {
        d->select = std::make_unique<Query>(d->conn, tr, sql);
    } else {
        d->select->close();
        if (d->select->sql() != sql)
            d->select->setSql(sql);
        d->select->setTransaction(tr);
    }
    return *d->select;
}

// The cursor is done: its own transaction, if it had one, is no longer needed.
void DataSet::endCursor() const
{
    if (d->select)
        d->select->close();
    d->cursorOpen = false;
    if (d->cursorTr) {
        d->cursorTr->rollback();   // it only read
        d->cursorTr.reset();
    }
}

// Runs the select. A read-only reading transaction stays open, so its cursor may too and
// blobs are left for later; a read-write one is read to the end and, when the dataset
// started it, ended again.
void DataSet::fetch(QVector<Column> &columns, std::vector<Row> &rows)
{
    Transaction &tr = *d->readTr;
    const bool keepsOpen = tr.params().readOnly;
    const bool wasActive = tr.isActive();
    const bool partial = keepsOpen && d->onDemand && !d->filter && d->sortField.isEmpty();
    endCursor();
    Transaction *cursorTr = &tr;
    if (partial && tr.params().isolation == TransactionParams::ReadCommitted) {
        d->cursorTr = std::make_unique<Transaction>(d->conn, tr.params());
        cursorTr = d->cursorTr.get();
    }
    Query &q = selectQuery(*cursorTr);
    q.setBlobsOnDemand(keepsOpen);
    try {
        for (const QString &name : q.paramNames())
            q.setParam(name, d->params.value(name.toUpper()));
        q.exec();
        const int n = q.columnCount();
        columns.clear();
        for (int i = 0; i < n; ++i) {
            Column c;
            c.name = q.columnName(i);
            columns.append(c);
        }
        d->cursorOpen = readRows(rows, partial ? std::max(1, d->blockSize) : -1);
        if (!d->cursorOpen)
            endCursor();
    } catch (...) {
        endCursor();
        if (!keepsOpen && !wasActive)
            tr.rollback();
        throw;
    }
    if (!keepsOpen && !wasActive)
        tr.commit();
}

// Reads up to `max` rows (all when negative) from the open select; true when rows may remain.
bool DataSet::readRows(std::vector<Row> &rows, int max)
{
    Query &q = *d->select;
    const int n = q.columnCount();
    const int width = n + int(d->extraCols.size());
    for (int got = 0; max < 0 || got < max; ++got) {
        if (!q.next())
            return false;
        Row r(width);
        for (int i = 0; i < n; ++i)
            r[i] = q.value(i);
        rows.push_back(std::move(r));
    }
    return true;
}

// Appends the next rows of the open cursor (all when max is negative) as rows of the model.
// Logically const: callers that read rows make the dataset fetch what they need.
void DataSet::fetchRows(int max) const
{
    // Not again from inside the model's own signals (a view or tester that asks for more
    // while it handles the rows just inserted).
    if (!d->cursorOpen || !d->select || !isOpen() || d->fetching)
        return;
    QScopedValueRollback<bool> busy(d->fetching, true);
    auto *self = const_cast<DataSet *>(this);
    std::vector<Row> fresh;
    try {
        d->cursorOpen = self->readRows(fresh, max);
    } catch (...) {
        d->broken = true;
        endCursor();
        throw;
    }
    if (!d->cursorOpen)
        endCursor();
    if (fresh.empty())
        return;
    const int first = int(d->visible.size());
    self->beginInsertRows(QModelIndex(), first, first + int(fresh.size()) - 1);
    for (Row &r : fresh) {
        d->rows.push_back(std::move(r));
        d->visible.push_back(int(d->rows.size()) - 1);
    }
    ++d->rowsGen;
    try {
        for (int row = first; row < int(d->visible.size()); ++row)
            self->computeExtras(row);
    } catch (...) {
        self->endInsertRows();
        throw;
    }
    self->endInsertRows();
}

// Views and testers ask for more rows while they handle the reset itself: the rows read at
// open are all they get until the reset is over.
void DataSet::endReset()
{
    d->resetting = true;
    endResetModel();
    d->resetting = false;
}

void DataSet::ensureRows(int count) const
{
    while (d->cursorOpen && !d->fetching && int(d->visible.size()) < count)
        fetchRows(std::max(d->blockSize, count - int(d->visible.size())));
}

void DataSet::setFetchOnDemand(bool on) { d->onDemand = on; }
bool DataSet::fetchOnDemand() const { return d->onDemand; }
void DataSet::setFetchBlockSize(int rows) { d->blockSize = std::max(1, rows); }
void DataSet::fetchAll() { fetchRows(-1); }
bool DataSet::isFullyFetched() const { return !d->cursorOpen; }

bool DataSet::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && d->cursorOpen;
}

void DataSet::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && !d->resetting)
        fetchRows(d->blockSize);
}

void DataSet::install(QVector<Column> &&columns, std::vector<Row> &&rows)
{
    d->dataCols = std::move(columns);
    d->rebuildColumns();
    d->rows = std::move(rows);
    ++d->rowsGen;
    d->buf.clear();
    d->old.clear();
    d->returnTo = -1;
    d->state = State::Browse;
    d->broken = false;
    computeExtrasAll();
    applyFilterAndSort();
}

void DataSet::open()
{
    // Rows left half-read by a failure are never taken for the whole list.
    if (!isOpen() || d->broken)
        load(isOpen());
}

void DataSet::reopen()
{
    load(isOpen());
}

// Reads the rows anew. When the dataset was open its current row is kept: by the key
// field's value where there is one, else by number.
void DataSet::load(bool wasOpen)
{
    QVariant key;
    if (wasOpen && d->current >= 0 && !d->keyField.isEmpty() && hasField(d->keyField))
        key = d->rows[d->visible[d->current]][fieldIndex(d->keyField)];
    const bool byKey = key.isValid();   // an unsaved new row has none: keep the number
    const int oldRow = wasOpen ? d->current : -1;

    QVector<Column> columns;
    std::vector<Row> rows;
    try {
        fetch(columns, rows);
        // Rows fetched on demand: read on to the row to come back to before the model resets.
        int keyCol = -1;
        for (int i = 0; byKey && i < columns.size() && keyCol < 0; ++i)
            if (columns[i].name.compare(d->keyField, Qt::CaseInsensitive) == 0)
                keyCol = i;
        size_t searched = 0;
        while (d->cursorOpen) {
            bool found = false;
            if (keyCol >= 0) {
                for (; searched < rows.size() && !found; ++searched)
                    found = compareValues(rows[searched].value(keyCol), key, Qt::CaseSensitive) == 0;
            } else {
                found = byKey || int(rows.size()) > oldRow;   // a key column gone: nothing to look for
            }
            if (found)
                break;
            d->cursorOpen = readRows(rows, d->blockSize);
        }
        if (!d->cursorOpen)
            endCursor();
    } catch (...) {
        close();
        throw;
    }

    beginResetModel();
    try {
        install(std::move(columns), std::move(rows));
    } catch (...) {
        clearRows();
        endReset();
        if (wasOpen)
            Q_EMIT stateChanged(d->state);
        throw;
    }
    int row = -1;
    if (!d->visible.empty()) {
        row = 0;
        if (byKey) {
            const int found = findRow({fieldIndex(d->keyField)}, {key}, NoLocateOptions);
            if (found >= 0)
                row = found;
        } else if (oldRow >= 0) {
            row = std::min(oldRow, int(d->visible.size()) - 1);
        }
    }
    d->current = row;
    endReset();
    Q_EMIT stateChanged(d->state);
    if (afterOpen && !d->destroying)
        afterOpen(*this);
    notifyScroll();
}

void DataSet::clearRows()
{
    endCursor();
    d->broken = false;
    ++d->rowsGen;
    d->state = State::Inactive;
    d->rows.clear();
    d->visible.clear();
    d->buf.clear();
    d->old.clear();
    d->current = -1;
    d->returnTo = -1;
}

void DataSet::close()
{
    if (!isOpen())
        return;
    beginResetModel();
    clearRows();
    endReset();
    if (d->destroying)
        return;
    Q_EMIT stateChanged(d->state);
    notifyScroll();
}

bool DataSet::isOpen() const
{
    return d->state != State::Inactive;
}

void DataSet::refreshRow()
{
    checkOpen();
    if (d->editing())
        throw Error(QStringLiteral("Post or cancel the edit before refreshing the row"));
    if (d->refreshSql.trimmed().isEmpty() || d->current < 0)
        return;
    const int s = d->visible[d->current];
    Row values = d->rows[s];
    Transaction &tr = d->updTr && d->updTr->isActive() ? *d->updTr : *d->readTr;
    // A read-write transaction started only for this read is ended again.
    const bool endAfter = !tr.isActive() && !tr.params().readOnly;
    try {
        readRefresh(tr, values, values);
    } catch (...) {
        if (endAfter)
            tr.rollback();
        throw;
    }
    if (endAfter)
        tr.commit();
    d->rows[s] = values;
    ++d->rowsGen;
    computeExtras(d->current);
    emitRowChanged(d->current);
}

DataSet::State DataSet::state() const
{
    return d->state;
}

} // namespace db
