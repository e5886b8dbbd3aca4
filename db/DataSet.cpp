/*
 * Holds the dataset's value helpers, its declaration setters and the model interface that Qt views
 * read and write through. A view's row number is an index into `d->visible`, which gives the
 * position in `d->rows`; the row in edit is read from `d->buf` instead, so typed values show
 * before they are posted. Writes from a view go through setData() to setField(), and submit()
 * posts them when the view moves on. Select columns come before calculated and lookup ones, so a
 * column index below `dataCount()` marks a cell that can be written. Setters mostly just store
 * text or pointers in the shared Impl, where the editing code picks them up.
 */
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
#include <QItemSelectionModel>

namespace db {

namespace dataset_detail {


// Only a QVariant without a type is NULL here; an empty or null QString inside a QVariant still
// counts as a value.
bool isNull(const QVariant &v)
{
    return !v.isValid();
}

// Bool is not in the list, so a boolean is compared by its text and not as 0 or 1.
bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant &v)
{
    return isIntegral(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool isDateLike(const QVariant &v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

// A plain date becomes midnight of that day, which makes it equal to a date-time of the same day
// at 00:00.
QDateTime asDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

template <typename T>
int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Comparison of two field values: NULL first, numbers by value, date-times by time, texts
// by `cs`, or in Russian alphabetical order when a collator is given (Ё beside Е, case
// only breaking ties).
int compareValues(const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs, const QCollator *collator)
{
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b) ? 0 : (isNull(a) ? -1 : 1);
    // Integers are compared as 64-bit values before the double branch, because a double cannot
    // tell large ones apart: 9007199254740992 and 9007199254740993 would come out equal.
    if (isIntegral(a) && isIntegral(b))
        return threeWay(a.toLongLong(), b.toLongLong());
    if (isNumber(a) && isNumber(b))
        return threeWay(a.toDouble(), b.toDouble());
    if (isDateLike(a) && isDateLike(b))
        return threeWay(asDateTime(a), asDateTime(b));
    if (a.typeId() == QMetaType::QTime && b.typeId() == QMetaType::QTime)
        return threeWay(a.toTime(), b.toTime());
    if (isNumber(a) != isNumber(b)) {
        // a typed text against a number column: compare as numbers when the text is one
        bool ok = false;
        // Exactly one side is a number here, so only the text side writes `ok`. " 12 " against 12
        // gives 0; "abc" leaves `ok` false and falls through to the text comparison.
        const double x = isNumber(a) ? a.toDouble() : a.toString().trimmed().toDouble(&ok);
        const double y = isNumber(b) ? b.toDouble() : b.toString().trimmed().toDouble(&ok);
        if (ok)
            return threeWay(x, y);
    }
    const QString sa = a.toString(), sb = b.toString();
    if (collator) {
        // With a collator `cs` plays no part. Texts the collator ranks as equal are then compared
        // exactly, so two different texts do not return 0.
        const int c = collator->compare(sa, sb);
        return c != 0 ? c : QString::compare(sa, sb, Qt::CaseSensitive);
    }
    return QString::compare(sa, sb, cs);
}

const QCollator &russianCollator()
{
    // Built on the first call and shared from then on, so a sort does not construct a collator for
    // each comparison.
    static const QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    return collator;
}

// A value as a hash key for lookups: equal numbers of different types give the same key.
QString keyText(const QVariant &v)
{
    if (isIntegral(v))
        return QString::number(v.toLongLong());
    if (isNumber(v)) {
        const double x = v.toDouble();
        // Whole doubles take the integer form, so 5.0 and the integer 5 both give "5". The bound
        // lies just below 2^53, where whole doubles are still exact and the cast cannot overflow;
        // infinity is kept out by isfinite, since it equals its own floor.
        if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 9e15)
            return QString::number(qint64(x));
        // 17 significant digits are enough to tell any two doubles apart, so different numbers do
        // not share a key.
        return QString::number(x, 'g', 17);
    }
    if (isDateLike(v))
        return asDateTime(v).toString(Qt::ISODateWithMs);
    // NULL ends up here and gives an empty key, the same as an empty text.
    return v.toString();
}

QVariant displayValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return {};
        // Midnight is taken to mean that no time was given, so such a value shows the date alone;
        // 23:30 on the same day shows both parts.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm"));
    case QMetaType::QByteArray:
        return {};   // pictures and other binary blobs are not text
    default:
        return v;
    }
}

// Empty lines are kept, so line numbers match the text as written, and an empty text still gives
// one empty line. "a\r\nb" gives "a" and "b".
QStringList splitLines(const QString &sql)
{
    QStringList lines = sql.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

} // namespace dataset_detail

using namespace dataset_detail;

DataSet::DataSet(Connection &conn, Transaction &readTr, QObject *parent)
    : QAbstractTableModel(parent), d(std::make_unique<Impl>(conn, readTr))
{
}

DataSet::~DataSet()
{
    // No hooks from here on: their owners are being torn down.
    d->destroying = true;
    // The select is closed before its transaction is rolled back, so the cursor does not outlive
    // the transaction it reads in. A pending edit is dropped, not posted.
    if (d->select)
        d->select->close();
    if (d->cursorTr)
        d->cursorTr->rollback();
}

// ---------------------------------------------------------------- declaration

void DataSet::setSelectSql(const QString &sql)
{
    d->selectLines = splitLines(sql);
}

QString DataSet::selectSql() const
{
    return d->selectLines.join(QLatin1Char('\n'));
}

QStringList DataSet::selectSqlLines() const
{
    return d->selectLines;
}

void DataSet::setSelectSqlLine(int index, const QString &line)
{
    if (index < 0)
        throw Error(QStringLiteral("Select line %1 does not exist").arg(index));
    // Pads up to the requested index: with two lines and index 4, three empty lines are added and
    // the last of them is then overwritten. Blank lines do not change the meaning of the SQL.
    while (d->selectLines.size() <= index)
        d->selectLines.append(QString());
    d->selectLines[index] = line;
}

void DataSet::setLastSelectSqlLine(const QString &line)
{
    // An empty list gives index 0, so the first line is created instead of -1 being refused. A
    // text ending in a line break has an empty last line, and that is the one replaced, so the
    // order clause must stand last without a break after it.
    setSelectSqlLine(std::max<int>(0, int(d->selectLines.size()) - 1), line);
}

void DataSet::setInsertSql(const QString &sql) { d->insertSql = sql; }
void DataSet::setUpdateSql(const QString &sql) { d->updateSql = sql; }
void DataSet::setDeleteSql(const QString &sql) { d->deleteSql = sql; }
void DataSet::setRefreshSql(const QString &sql) { d->refreshSql = sql; }
void DataSet::setKeyField(const QString &field) { d->keyField = field; }
QString DataSet::keyField() const { return d->keyField; }

// The field name is not checked here; insertAt() looks it up and throws for an unknown one before
// it draws a key or adds a row.
void DataSet::setGenerator(const QString &generator, const QString &field)
{
    d->generator = generator;
    d->generatorField = field;
}

void DataSet::setUpdateTransaction(Transaction *tr, bool autoCommit)
{
    d->updTr = tr;
    d->autoCommit = autoCommit;
    // Destroys the cached queries, so statement() builds them anew for the new transaction. A
    // Query reference obtained from it earlier is no longer valid.
    d->statements.clear();
}

// Only the address is kept: the caller owns the transaction and must keep it alive while the
// dataset uses it.
void DataSet::setReadTransaction(Transaction &tr) { d->readTr = &tr; }
Transaction &DataSet::readTransaction() const { return *d->readTr; }
void DataSet::setReadOnly(bool on) { d->readOnly = on; }
bool DataSet::isReadOnly() const { return d->readOnly; }

void DataSet::addCalculated(const QString &name, Calc calc)
{
    Column c;
    c.name = name;
    c.kind = ColumnKind::Calculated;
    c.calc = std::move(calc);
    addExtraColumn(std::move(c));
}

void DataSet::addLookup(const QString &name, const QString &keyField, DataSet *source,
                        const QString &lookupKey, const QString &resultField)
{
    Column c;
    c.name = name;
    c.kind = ColumnKind::Lookup;
    c.keyField = keyField;
    c.source = source;
    c.lookupKey = lookupKey;
    c.resultField = resultField;
    // A dataset that looks up in itself is not connected, so its own dataChanged does not call
    // back into its lookup refresh.
    if (source && source != this) {
        // Rows of the source changed: the shown names follow. Edits of the source count
        // once they are posted (post emits dataChanged in Browse).
        auto refresh = [this, source] {
            if (!source->d->editing())
                refreshLookups(source);
        };
        // rowsInserted is left out because a new row is still in edit when it appears; its values
        // count from the dataChanged that post() emits. Passing `this` as context ends the
        // connections when either dataset is destroyed.
        connect(source, &QAbstractItemModel::modelReset, this, refresh);
        connect(source, &QAbstractItemModel::rowsRemoved, this, refresh);
        connect(source, &QAbstractItemModel::dataChanged, this, refresh);
    }
    addExtraColumn(std::move(c));
}

void DataSet::addExtraColumn(Column &&c)
{
    const bool open = isOpen();
    if (open) {
        // Posting comes before the reset, since the reset makes views drop their current row and
        // editors.
        postPending();
        beginResetModel();
    }
    d->extraCols.append(std::move(c));
    d->rebuildColumns();
    if (open) {
        // Stored rows are widened to the new column count so that indexing by column stays in
        // range; the new cells are NULL until computeExtrasAll() fills them.
        for (Row &r : d->rows)
            r.resize(d->cols.size());
        try {
            computeExtrasAll();
        } catch (...) {
            // A begun reset must be ended even when a calculation throws, or the views would stay
            // stuck in it. The column itself remains added.
            endReset();
            throw;
        }
        endReset();
    }
}

void DataSet::setDisplayLabel(const QString &field, const QString &label)
{
    // The label is stored even when the field is not known yet, so it can be set before opening;
    // headerData() finds it later by the upper-case name.
    d->labels.insert(field.toUpper(), label);
    const int col = fieldIndex(field);
    if (col >= 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
}

void DataSet::setMayBeEmpty(const QStringList &fields)
{
    // Names add up over several calls; a later call does not replace the earlier list.
    for (const QString &f : fields)
        d->mayBeEmpty.insert(f.toUpper());
}

bool DataSet::mayBeEmpty(const QString &field) const
{
    return d->mayBeEmpty.contains(field.toUpper());
}

// ---------------------------------------------------------------- parameters

void DataSet::setParam(const QString &name, const QVariant &value)
{
    // Stored in upper case, as bindModify() looks it up, so `:Code` and `:CODE` get the same
    // value.
    d->params.insert(name.toUpper(), value);
}

QVariant DataSet::param(const QString &name) const
{
    // An unknown name gives an invalid QVariant, which counts as NULL.
    return d->params.value(name.toUpper());
}

// ---------------------------------------------------------------- fields

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (const Column &c : d->cols)
        names.append(c.name);
    return names;
}

int DataSet::fieldIndex(const QString &name) const
{
    return d->indexOf(name);
}

bool DataSet::hasField(const QString &name) const
{
    return d->indexOf(name) >= 0;
}

int DataSet::columnOrThrow(const QString &name) const
{
    const int col = d->indexOf(name);
    if (col < 0)
        throw Error(QStringLiteral("Dataset has no field %1").arg(name));
    return col;
}

// ---------------------------------------------------------------- notifications

void DataSet::notifyScroll()
{
    if (d->destroying)
        return;
    // While this is set submit() posts nothing, so a view that follows the signal cannot start a
    // post in the middle of a move. The former value comes back even if a hook throws or
    // announcements nest.
    QScopedValueRollback<bool> guard(d->notifying, true);
    Q_EMIT currentRowChanged(d->current);
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::emitRowChanged(int row)
{
    if (row < 0 || row >= int(d->visible.size()) || d->cols.isEmpty())
        return;
    // The whole row is announced, because calculated and lookup cells can change along with the
    // field that was edited.
    Q_EMIT dataChanged(index(row, 0), index(row, int(d->cols.size()) - 1));
}

// ---------------------------------------------------------------- QAbstractTableModel

int DataSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->visible.size());
}

int DataSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->cols.size());
}

QVariant DataSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(d->visible.size()) || index.column() >= d->cols.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (role == Qt::DisplayRole && index.column() < d->dataCount()) {
        // The stored row keeps its old values until post() copies the new ones in, so the row in
        // edit has to be checked in the buffer.
        const bool live = d->editing() && index.row() == d->current;
        const QVariant &raw = live ? d->buf.value(index.column()) : d->rows[d->visible[index.row()]][index.column()];
        if (raw.userType() == qMetaTypeId<BlobId>())
            return {};   // a picture is not shown as text: no need to read it
    }
    try {
        const QVariant v = valueAt(index.row(), index.column());
        return role == Qt::DisplayRole ? displayValue(v) : v;
    } catch (const Error &) {
        return {};   // a view cannot take an exception; field() reports the error to code
    }
}

bool DataSet::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !isOpen() || d->readOnly)
        return false;
    // Calculated and lookup columns start at `dataCount()` and have nothing to write to, so they
    // are refused.
    if (index.row() >= int(d->visible.size()) || index.column() >= d->dataCount())
        return false;
    if (index.row() != d->current) {
        // Moving posts the row in edit first, and a refusal leaves `d->current` where it was; the
        // check that follows keeps the value from landing in the wrong row.
        setCurrentRow(index.row());
        if (d->current != index.row())
            return false;   // the pending row could not be posted
    }
    setField(d->cols[index.column()].name, value);
    return true;
}

QVariant DataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < d->cols.size()) {
        const QString &name = d->cols[section].name;
        // Falls back to the field name when no label was set.
        return d->labels.value(name.toUpper(), name);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSet::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Either SQL text is enough to make cells editable; which one is needed depends on whether the
    // row is new, and post() throws when that one is empty.
    if (!d->readOnly && index.column() < d->dataCount()
        && (!d->updateSql.trimmed().isEmpty() || !d->insertSql.trimmed().isEmpty()))
        f |= Qt::ItemIsEditable;
    return f;
}

void DataSet::sort(int column, Qt::SortOrder order)
{
    // An index outside the columns, such as the -1 views use for no sorting, restores the order of
    // the select.
    if (column < 0 || column >= d->cols.size())
        sortBy(QString(), order);
    else
        sortBy(d->cols[column].name, order);
}

// In a direct call sender() is null, so the cast fails and true is returned with the row still in
// edit. True therefore means that nothing was refused, not that a row was written.
bool DataSet::submit()
{
    // Views call this when their current row changes (their selection model's signal) and
    // when a cell editor is closed with Enter (a direct call). Only the move posts: after
    // Enter the row stays in edit, so that its other cells can be filled before it is checked.
    // While the dataset itself announces a move (a view following it) there is nothing to post.
    if (d->notifying || !d->editing() || !qobject_cast<QItemSelectionModel *>(sender()))
        return true;
    return postBeforeMove();
}

// Left empty so that Esc in a cell editor touches neither the buffer nor the state.
void DataSet::revert()
{
}

} // namespace db
