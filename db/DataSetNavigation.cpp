// The dataset: moving over the visible rows, locating, and reading values.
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

// ---------------------------------------------------------------- navigation

int DataSet::recordCount() const
{
    fetchRows(-1);
    return int(d->visible.size());
}

bool DataSet::isEmpty() const
{
    ensureRows(1);
    return d->visible.empty();
}
int DataSet::currentRow() const { return d->current; }

void DataSet::setCurrentRow(int row)
{
    if (!isOpen())
        return;
    ensureRows(row + 1);
    if (d->visible.empty())
        return;
    row = std::clamp(row, 0, int(d->visible.size()) - 1);
    if (row == d->current)
        return;
    if (d->editing() && !postBeforeMove())
        return;
    if (!scrollAllowed())
        return;
    d->current = row;
    notifyScroll();
}

// Asks beforeScroll whether the current row may move; a refusal sends the views back.
bool DataSet::scrollAllowed()
{
    if (!beforeScroll)
        return true;
    if (d->refusing)
        return false;   // refused once in this event: not asked again
    bool allowed = false;
    try {
        allowed = beforeScroll(*this);
    } catch (...) {
        refuseMove();
        throw;
    }
    if (!allowed)
        refuseMove();
    return allowed;
}

// Posts the row in edit before the current row moves; when that is refused or fails, the
// move is refused (and a database error propagates).
bool DataSet::postBeforeMove()
{
    bool posted = false;
    try {
        posted = !d->refusing && post();
    } catch (...) {
        refuseMove();
        throw;
    }
    if (!posted)
        refuseMove();
    return posted;
}

// The row in edit could not be posted, so the current row stays. Views that follow
// currentRowChanged are sent back to it, and a second move asked for within the same event
// (a view submits, then the window moves the dataset after the view) is refused without
// running the check and showing its message twice.
void DataSet::refuseMove()
{
    if (!d->refusing) {
        d->refusing = true;
        QMetaObject::invokeMethod(this, [this] { d->refusing = false; }, Qt::QueuedConnection);
    }
    if (d->notifying || d->destroying)
        return;
    QScopedValueRollback<bool> guard(d->notifying, true);
    Q_EMIT currentRowChanged(d->current);
}

void DataSet::first() { setCurrentRow(0); }

void DataSet::last()
{
    fetchAll();
    setCurrentRow(int(d->visible.size()) - 1);
}

bool DataSet::next()
{
    if (d->current >= 0)
        ensureRows(d->current + 2);
    if (d->current < 0 || d->current + 1 >= int(d->visible.size()))
        return false;
    const int target = d->current + 1;
    setCurrentRow(target);
    return d->current == target;
}

bool DataSet::prior()
{
    if (d->current <= 0)
        return false;
    const int target = d->current - 1;
    setCurrentRow(target);
    return d->current == target;
}

int DataSet::findRow(const QVector<int> &columns, const QVariantList &values, LocateOptions options) const
{
    const Qt::CaseSensitivity cs = options.testFlag(CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = 0;; ++row) {
        if (row >= int(d->visible.size()) && !d->fetching)
            fetchRows(d->blockSize);   // rows not fetched yet are searched too
        if (row >= int(d->visible.size()))
            break;
        bool match = true;
        for (int i = 0; i < columns.size() && match; ++i) {
            const QVariant v = valueAt(row, columns[i]);
            const QVariant &want = values.value(i);
            if (options.testFlag(PartialKey) && !isNull(want) && !isNumber(want) && !isDateLike(want))
                match = !isNull(v) && v.toString().startsWith(want.toString(), cs);
            else
                match = compareValues(v, want, cs) == 0;
        }
        if (match)
            return row;
    }
    return -1;
}

bool DataSet::locate(const QString &field, const QVariant &value, LocateOptions options)
{
    return locate(QStringList{field}, QVariantList{value}, options);
}

bool DataSet::locate(const QStringList &fields, const QVariantList &values, LocateOptions options)
{
    if (!isOpen())
        return false;
    if (d->editing() && !post())
        return false;
    QVector<int> columns;
    for (const QString &f : fields)
        columns.append(columnOrThrow(f));
    const int row = findRow(columns, values, options);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return d->current == row;
}

bool DataSet::locateKey(const QVariant &key)
{
    if (d->keyField.isEmpty())
        throw Error(QStringLiteral("Dataset has no key field"));
    return locate(d->keyField, key);
}

// ---------------------------------------------------------------- values

QVariant DataSet::valueAt(int row, int col) const
{
    if (row < 0 || row >= int(d->visible.size()) || col < 0 || col >= d->cols.size())
        return {};
    const bool live = d->editing() && row == d->current;
    if (col < d->dataCount()) {
        QVariant &v = live ? d->buf[col] : d->rows[d->visible[row]][col];
        if (v.userType() == qMetaTypeId<BlobId>())
            v = resolved(v);   // read once, kept with the row
        return v;
    }
    if (!live)
        return d->rows[d->visible[row]].value(col);
    // The row being edited: calculated and lookup values follow the typed ones.
    return computeExtra(d->cols[col], row);
}

QVariant DataSet::computeExtra(const Column &c, int row) const
{
    if (c.kind == ColumnKind::Calculated)
        return c.calc ? c.calc(*this, row) : QVariant();
    if (!c.source || !hasField(c.keyField))
        return {};
    return c.source->lookupValue(c.lookupKey, valueAt(row, fieldIndex(c.keyField)), c.resultField);
}

QVariant DataSet::lookupValue(const QString &keyField, const QVariant &key, const QString &resultField) const
{
    if (isNull(key))
        return {};
    fetchRows(-1);
    const int kc = fieldIndex(keyField), rc = fieldIndex(resultField);
    if (kc < 0 || rc < 0)
        return {};
    if (d->lookupGen != d->rowsGen) {
        d->lookupMaps.clear();
        d->lookupGen = d->rowsGen;
    }
    const quint64 mapKey = (quint64(kc) << 32) | quint64(rc);
    auto it = d->lookupMaps.find(mapKey);
    if (it == d->lookupMaps.end()) {
        QHash<QString, QVariant> map;
        map.reserve(int(d->rows.size()));
        for (const Row &r : d->rows) {   // the first row of a key wins, as a scan would find it
            if (isNull(r.value(kc)))
                continue;
            const QString k = keyText(r.value(kc));
            if (!map.contains(k))
                map.insert(k, r.value(rc));
        }
        it = d->lookupMaps.insert(mapKey, map);
    }
    return resolved(it->value(keyText(key)));
}

// A blob left in the database is read through the reading transaction when it is asked for.
QVariant DataSet::resolved(const QVariant &v) const
{
    if (v.userType() != qMetaTypeId<BlobId>())
        return v;
    return d->conn.readBlob(v.value<BlobId>(), *d->readTr);
}

QVariant DataSet::field(const QString &name) const
{
    const int col = columnOrThrow(name);
    return valueAt(d->current, col);
}

QVariant DataSet::fieldAt(int row, const QString &name) const
{
    const int col = columnOrThrow(name);
    ensureRows(row + 1);
    return valueAt(row, col);
}

QVariant DataSet::oldField(const QString &name) const
{
    const int col = columnOrThrow(name);
    if (d->editing())
        return resolved(d->old.value(col));
    if (d->current < 0)
        return {};
    return valueAt(d->current, col);
}

double DataSet::dayCount(const QString &name) const
{
    const QVariant v = field(name);
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return common::toDayCount(v.toDateTime());
    case QMetaType::QDate:
        return common::toDayCount(v.toDate());
    default:
        return isNumber(v) ? v.toDouble() : 0.0;
    }
}

void DataSet::setField(const QString &name, const QVariant &value)
{
    checkOpen();
    const int col = columnOrThrow(name);
    if (col >= d->dataCount())
        throw Error(QStringLiteral("Field %1 is calculated and cannot be changed").arg(name));
    checkWritable();
    if (!d->editing())
        edit();
    if (!d->editing())
        return;
    d->refusing = false;
    d->buf[col] = value;
    emitRowChanged(d->current);
}

} // namespace db
