#include "db/DataSet.h"

#include <QItemSelectionModel>

#include "common/DayCount.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QCollator>
#include <QRegularExpression>
#include <QPointer>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>

namespace db {

namespace {

enum class ColumnKind { Data, Calculated, Lookup };

bool isNull(const QVariant &v)
{
    return !v.isValid();
}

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
int compareValues(const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs, const QCollator *collator = nullptr)
{
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b) ? 0 : (isNull(a) ? -1 : 1);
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
        const double x = isNumber(a) ? a.toDouble() : a.toString().trimmed().toDouble(&ok);
        const double y = isNumber(b) ? b.toDouble() : b.toString().trimmed().toDouble(&ok);
        if (ok)
            return threeWay(x, y);
    }
    const QString sa = a.toString(), sb = b.toString();
    if (collator) {
        const int c = collator->compare(sa, sb);
        return c != 0 ? c : QString::compare(sa, sb, Qt::CaseSensitive);
    }
    return QString::compare(sa, sb, cs);
}

const QCollator &russianCollator()
{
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
        if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 9e15)
            return QString::number(qint64(x));
        return QString::number(x, 'g', 17);
    }
    if (isDateLike(v))
        return asDateTime(v).toString(Qt::ISODateWithMs);
    return v.toString();
}

QVariant displayValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return {};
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

QStringList splitLines(const QString &sql)
{
    QStringList lines = sql.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

bool isBlobValue(const QVariant &v)
{
    return v.userType() == qMetaTypeId<BlobId>() || v.typeId() == QMetaType::QByteArray;
}

// Whether two values of one field are the same value: NULL only equals NULL, numbers by value
// (floating ones to single precision, as a FLOAT column keeps them), texts without trailing
// blanks (CHAR pads them).
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b);
    if (isNumber(a) && isNumber(b) && !(isIntegral(a) && isIntegral(b))) {
        const double x = a.toDouble(), y = b.toDouble();
        return std::fabs(x - y) <= 1e-6 * std::max({1.0, std::fabs(x), std::fabs(y)});
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        auto rtrim = [](QString t) {
            while (t.endsWith(QLatin1Char(' ')))
                t.chop(1);
            return t;
        };
        return rtrim(a.toString()) == rtrim(b.toString());
    }
    return compareValues(a, b, Qt::CaseSensitive) == 0;
}

// Whether a field's value in the edit buffer differs from the one read: a blob left in the
// database is unchanged while the buffer holds the same blob id.
bool fieldEdited(const QVariant &now, const QVariant &was)
{
    const int blob = qMetaTypeId<BlobId>();
    if (now.userType() == blob || was.userType() == blob)
        return !(now.userType() == blob && was.userType() == blob && now.value<BlobId>().id == was.value<BlobId>().id);
    return !sameValue(now, was);
}

// The parts of "update TABLE [alias] set COL = :FIELD, ... [where ...]" that the check before
// an update needs. ok is false for any other form (a procedure, an expression list the
// parser does not follow); such updates are posted without the check.
struct UpdateShape
{
    struct Assignment
    {
        QString text;     // as written, without the separating commas
        QString column;   // for `COL = :FIELD`; empty for any other form
        QString field;
    };

    bool ok = false;
    QString from;                               // table and alias as written
    QString alias;
    QString where;                              // the condition, empty when there is none
    QVector<QPair<QString, QString>> columns;   // column, field whose value it takes
    QString head;                               // "update TABLE [alias] set "
    QVector<Assignment> assignments;            // the whole SET list in order
    QString rest;                               // from the where clause (or tail) on
};

// The text with string literals, comments and everything inside parentheses masked, so the
// statement's own keywords and commas can be found by position.
QString maskNested(const QString &sql)
{
    QString m = sql;
    const int n = int(sql.size());
    int depth = 0;
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n && !(sql.at(j) == c && !(j + 1 < n && sql.at(j + 1) == c)))
                j += sql.at(j) == c ? 2 : 1;
            for (int k = i; k <= std::min(j, n - 1); ++k)
                m[k] = QLatin1Char('#');
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            for (; i < n && sql.at(i) != QLatin1Char('\n'); ++i)
                m[i] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            for (; i < j; ++i)
                m[i] = QLatin1Char(' ');
        } else {
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                depth = std::max(0, depth - 1);
            else if (depth > 0)
                m[i] = QLatin1Char('#');
            ++i;
        }
    }
    return m;
}

UpdateShape parseUpdate(const QString &sql)
{
    UpdateShape out;
    const QString masked = maskNested(sql);
    static const QRegularExpression head(
        QStringLiteral("^\\s*update\\s+([A-Za-z_][A-Za-z0-9_$]*)(?:\\s+(?!set\\b)([A-Za-z_][A-Za-z0-9_$]*))?\\s+set\\s"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch h = head.match(masked);
    if (!h.hasMatch())
        return out;
    out.alias = h.captured(2);
    out.from = h.captured(1) + (out.alias.isEmpty() ? QString() : QLatin1Char(' ') + out.alias);
    const int setStart = int(h.capturedEnd(0));
    static const QRegularExpression whereWord(QStringLiteral("\\bwhere\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tailWord(QStringLiteral("\\b(returning|plan|order|rows)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch w = whereWord.match(masked, setStart);
    const QRegularExpressionMatch t = tailWord.match(masked, w.hasMatch() ? int(w.capturedEnd(0)) : setStart);
    const int tailStart = t.hasMatch() ? int(t.capturedStart(0)) : int(sql.size());
    const int setEnd = w.hasMatch() ? int(w.capturedStart(0)) : tailStart;
    if (w.hasMatch())
        out.where = sql.mid(w.capturedEnd(0), tailStart - int(w.capturedEnd(0))).trimmed();

    static const QRegularExpression assignment(
        QStringLiteral("^\\s*(?:[A-Za-z_][A-Za-z0-9_$]*\\.)?([A-Za-z_][A-Za-z0-9_$]*)\\s*=\\s*:([A-Za-z_][A-Za-z0-9_$]*)\\s*$"));
    out.head = sql.left(setStart);
    out.rest = sql.mid(setEnd);
    int from = setStart;
    for (int i = setStart; i <= setEnd; ++i) {
        if (i < setEnd && masked.at(i) != QLatin1Char(','))
            continue;
        const QString text = sql.mid(from, i - from);
        const QRegularExpressionMatch a = assignment.match(text);
        if (a.hasMatch()) {
            out.columns.append({a.captured(1), a.captured(2)});
            out.assignments.append({text, a.captured(1), a.captured(2)});
        } else {
            out.assignments.append({text, {}, {}});
        }
        from = i + 1;
    }
    out.ok = true;
    return out;
}

const QString kChangedByOther = QStringLiteral("Запись не сохранена: её изменил или удалил другой пользователь. "
                                               "Обновите данные и повторите.");

} // namespace

struct DataSet::Column
{
    QString name;
    ColumnKind kind = ColumnKind::Data;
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

    std::vector<Row> rows;        // storage order: as read, new rows at the end
    std::vector<int> visible;     // storage indexes in shown order
    int current = -1;
    State state = State::Inactive;
    Row buf;                      // edit buffer (data columns and extras)
    Row old;                      // values before the edit
    int returnTo = -1;            // storage row current before an insert

    RowFilter filter;
    QString sortField;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

    std::unique_ptr<Query> select;   // prepared once, kept across reopen
    // The read-only transaction of a cursor kept open for fetching on demand: the dataset's
    // own, so that nobody ends it under the cursor by committing the shared one.
    std::unique_ptr<Transaction> cursorTr;
    bool cursorOpen = false;      // rows are left to fetch on demand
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

DataSet::DataSet(Connection &conn, Transaction &readTr, QObject *parent)
    : QAbstractTableModel(parent), d(std::make_unique<Impl>(conn, readTr))
{
}

DataSet::~DataSet()
{
    // No hooks from here on: their owners are being torn down.
    d->destroying = true;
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
    while (d->selectLines.size() <= index)
        d->selectLines.append(QString());
    d->selectLines[index] = line;
}

void DataSet::setLastSelectSqlLine(const QString &line)
{
    setSelectSqlLine(std::max<int>(0, int(d->selectLines.size()) - 1), line);
}

void DataSet::setInsertSql(const QString &sql) { d->insertSql = sql; }
void DataSet::setUpdateSql(const QString &sql) { d->updateSql = sql; }
void DataSet::setDeleteSql(const QString &sql) { d->deleteSql = sql; }
void DataSet::setRefreshSql(const QString &sql) { d->refreshSql = sql; }
void DataSet::setKeyField(const QString &field) { d->keyField = field; }
QString DataSet::keyField() const { return d->keyField; }

void DataSet::setGenerator(const QString &generator, const QString &field)
{
    d->generator = generator;
    d->generatorField = field;
}

void DataSet::setUpdateTransaction(Transaction *tr, bool autoCommit)
{
    d->updTr = tr;
    d->autoCommit = autoCommit;
    d->statements.clear();
}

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
    if (source && source != this) {
        // Rows of the source changed: the shown names follow. Edits of the source count
        // once they are posted (post emits dataChanged in Browse).
        auto refresh = [this, source] {
            if (!source->d->editing())
                refreshLookups(source);
        };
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
        postPending();
        beginResetModel();
    }
    d->extraCols.append(std::move(c));
    d->rebuildColumns();
    if (open) {
        for (Row &r : d->rows)
            r.resize(d->cols.size());
        try {
            computeExtrasAll();
        } catch (...) {
            endReset();
            throw;
        }
        endReset();
    }
}

void DataSet::setDisplayLabel(const QString &field, const QString &label)
{
    d->labels.insert(field.toUpper(), label);
    const int col = fieldIndex(field);
    if (col >= 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
}

// ---------------------------------------------------------------- parameters

void DataSet::setParam(const QString &name, const QVariant &value)
{
    d->params.insert(name.toUpper(), value);
}

QVariant DataSet::param(const QString &name) const
{
    return d->params.value(name.toUpper());
}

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
    computeExtrasAll();
    applyFilterAndSort();
}

void DataSet::open()
{
    if (!isOpen())
        load(false);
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
    d->current = row;
    notifyScroll();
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

// ---------------------------------------------------------------- editing

void DataSet::checkOpen() const
{
    if (!isOpen())
        throw Error(QStringLiteral("Dataset is closed"));
}

void DataSet::checkWritable() const
{
    if (d->readOnly)
        throw Error(QStringLiteral("Dataset is read-only"));
}

void DataSet::setState(State s)
{
    if (d->state == s)
        return;
    d->state = s;
    Q_EMIT stateChanged(s);
}

void DataSet::edit()
{
    checkOpen();
    checkWritable();
    if (d->editing())
        return;
    if (d->visible.empty()) {
        append();
        return;
    }
    d->buf = d->rows[d->visible[d->current]];
    d->old = d->buf;
    setState(State::Edit);
}

void DataSet::append()
{
    if (isOpen() && d->editing() && !post())
        return;
    fetchAll();   // the new row goes after the last one
    insertAt(int(d->visible.size()));
}

void DataSet::insert()
{
    insertAt(std::max(0, d->current));
}

void DataSet::insertAt(int pos)
{
    checkOpen();
    checkWritable();
    if (d->editing() && !post())
        return;
    pos = std::clamp(pos, 0, int(d->visible.size()));

    QVariant key;
    int keyCol = -1;
    if (!d->generator.isEmpty()) {
        keyCol = columnOrThrow(d->generatorField);
        key = d->conn.genId(d->generator);
    }

    d->returnTo = d->current >= 0 ? d->visible[d->current] : -1;
    beginInsertRows(QModelIndex(), pos, pos);
    d->rows.push_back(Row(d->cols.size()));
    ++d->rowsGen;
    d->visible.insert(d->visible.begin() + pos, int(d->rows.size()) - 1);
    d->buf = Row(d->cols.size());
    if (keyCol >= 0)
        d->buf[keyCol] = key;
    d->current = pos;
    d->state = State::Insert;
    endInsertRows();
    Q_EMIT stateChanged(d->state);

    if (onNewRecord)
        onNewRecord(*this);
    d->old = d->buf;
    emitRowChanged(pos);
    notifyScroll();
}

void DataSet::bindModify(Query &q, const Row &values, const Row &oldValues) const
{
    for (const QString &name : q.paramNames()) {
        int col = fieldIndex(name);
        if (col >= 0) {
            q.setParam(name, resolved(values.value(col)));
            continue;
        }
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            col = fieldIndex(name.mid(4));
            if (col >= 0) {
                q.setParam(name, resolved(oldValues.value(col)));
                continue;
            }
        }
        q.setParam(name, d->params.value(name.toUpper()));
    }
}

// The prepared statement of a modifying SQL text, kept while the dataset lives.
Query &DataSet::statement(const QString &sql, Transaction &tr)
{
    std::unique_ptr<Query> &q = d->statements[sql];
    if (!q)
        q = std::make_unique<Query>(d->conn, tr, sql);
    q->setTransaction(tr);
    return *q;
}

// Before an update: the row must still hold, in every column the update writes from an
// edited field, the value it had when it was read. The row is read with a lock, so nobody
// changes it between this check and the update.
void DataSet::checkUnchanged(Transaction &tr, const Row &values, const Row &oldValues)
{
    const UpdateShape shape = parseUpdate(d->updateSql);
    if (!shape.ok)
        return;
    QStringList columns;
    QVector<int> fields;
    for (const auto &[column, field] : shape.columns) {
        const int col = fieldIndex(field);
        if (col < 0 || col >= d->dataCount())
            continue;
        const QVariant &was = oldValues.value(col);
        if (isBlobValue(was) || !fieldEdited(values.value(col), was))
            continue;   // not edited (or a blob, which is not compared)
        columns.append(shape.alias.isEmpty() ? column : shape.alias + QLatin1Char('.') + column);
        fields.append(col);
    }
    if (columns.isEmpty())
        return;
    const QString sql = QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ")
        + shape.from + (shape.where.isEmpty() ? QString() : QStringLiteral(" where ") + shape.where)
        + QStringLiteral(" with lock");
    Query &q = statement(sql, tr);
    try {
        q.prepare();
    } catch (const Error &) {
        return;   // a form the check cannot take (a view, say): the update runs unchecked
    }
    bindModify(q, values, oldValues);
    bool rowFound = false;
    bool changed = false;
    try {
        q.exec();
        while (!changed && q.next()) {
            rowFound = true;
            for (int i = 0; i < fields.size() && !changed; ++i)
                changed = !sameValue(q.value(i), oldValues.value(fields[i]));
        }
        q.close();
    } catch (const Error &e) {
        q.close();
        // Another user holds the row in an unfinished change.
        if (e.hasCode(code::LockTimeout) || e.hasCode(code::LockConflict) || e.hasCode(code::Deadlock))
            throw Error(kChangedByOther + QStringLiteral("\n") + e.message(), e.code(), e.codes());
        throw;
    }
    if (changed || !rowFound)
        throw Error(kChangedByOther);
}

// The update as it is run for one edit: of the assignments `COL = :FIELD` only those of
// fields this user edited, so a column another user changed meanwhile keeps that change (the
// check above refuses the post when an edited one was changed). Assignments of any other form
// stay. Empty when no assignment is left: there is nothing to write.
QString DataSet::updateSqlFor(const Row &values, const Row &oldValues) const
{
    const UpdateShape shape = parseUpdate(d->updateSql);
    if (!shape.ok)
        return d->updateSql;
    QStringList kept;
    bool dropped = false;
    for (const UpdateShape::Assignment &a : shape.assignments) {
        const int col = a.field.isEmpty() ? -1 : fieldIndex(a.field);
        if (col >= 0 && col < d->dataCount() && !fieldEdited(values.value(col), oldValues.value(col))) {
            dropped = true;
            continue;
        }
        kept.append(a.text.trimmed());
    }
    if (!dropped)
        return d->updateSql;
    if (kept.isEmpty())
        return {};
    return shape.head + kept.join(QStringLiteral(", ")) + QLatin1Char(' ') + shape.rest;
}

void DataSet::readRefresh(Transaction &tr, Row &values, const Row &oldValues)
{
    Query &q = statement(d->refreshSql, tr);
    bindModify(q, values, oldValues);
    q.exec();
    if (q.next()) {
        for (int i = 0; i < q.columnCount(); ++i) {
            const int col = fieldIndex(q.columnName(i));
            if (col >= 0 && col < d->dataCount())
                values[col] = q.value(i);
        }
    }
    q.close();
}

// Runs `work` on the update transaction as one step: with autoCommit it is committed after
// and rolled back on failure; in the caller's transaction a failure is undone to a savepoint
// when the step has more than one statement.
void DataSet::runStep(bool severalStatements, const std::function<void(Transaction &)> &work)
{
    Transaction &tr = d->updateTr();
    // A transaction that commits each statement itself would commit an insert whose refresh
    // then fails: for the step its statements wait, and the step commits them together.
    const bool trAutoCommit = tr.autoCommit();
    struct RestoreAutoCommit
    {
        Transaction &tr;
        bool on;
        ~RestoreAutoCommit() { tr.setAutoCommit(on); }
    } restore{tr, trAutoCommit};
    tr.setAutoCommit(false);
    const bool commitAfter = d->autoCommit || trAutoCommit;
    const bool savepoint = !commitAfter && severalStatements;
    static const QString kSavepoint = QStringLiteral("KORV_DATASET_STEP");
    try {
        if (savepoint)
            d->conn.executeImmediate(QStringLiteral("SAVEPOINT ") + kSavepoint, tr);
        work(tr);
        if (savepoint)
            d->conn.executeImmediate(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint + QStringLiteral(" ONLY"), tr);
        if (commitAfter)
            tr.commit();
    } catch (...) {
        if (commitAfter) {
            tr.rollback();
        } else if (savepoint && tr.isActive()) {
            try {
                d->conn.executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint, tr);
                d->conn.executeImmediate(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint + QStringLiteral(" ONLY"), tr);
            } catch (const Error &) {
                // the transaction is unusable; the caller's rollback cleans up
            }
        }
        throw;
    }
}

bool DataSet::post()
{
    if (!d->editing())
        return true;
    if (beforePost && !beforePost(*this))
        return false;
    if (!d->editing())   // the check cancelled the edit itself
        return false;
    const bool inserting = d->state == State::Insert;
    const QString &sql = inserting ? d->insertSql : d->updateSql;
    if (sql.trimmed().isEmpty())
        throw Error(inserting ? QStringLiteral("Dataset has no insert statement")
                              : QStringLiteral("Dataset has no update statement"));

    Row values = d->buf;
    const bool refresh = !d->refreshSql.trimmed().isEmpty();
    runStep(refresh, [&](Transaction &tr) {
        if (!inserting)
            checkUnchanged(tr, values, d->old);
        const QString run = inserting ? sql : updateSqlFor(values, d->old);
        if (!run.isEmpty()) {
            Query &q = statement(run, tr);
            bindModify(q, values, d->old);
            q.exec();
            // An update that finds no row has saved nothing: the row was changed or deleted
            // meanwhile, and saying "saved" would lose the person's edit.
            if (!inserting && q.rowsAffected() == 0
                && run.trimmed().startsWith(QLatin1String("update"), Qt::CaseInsensitive))
                throw Error(kChangedByOther);
        }
        if (refresh)
            readRefresh(tr, values, d->old);
    });

    const int row = d->current;
    Row &stored = d->rows[d->visible[row]];
    for (int i = 0; i < d->dataCount(); ++i)
        stored[i] = values.value(i);
    ++d->rowsGen;
    d->buf.clear();
    d->old.clear();
    d->returnTo = -1;
    setState(State::Browse);
    computeExtras(row);
    emitRowChanged(row);
    if (afterPost)
        afterPost(*this);
    return true;
}

void DataSet::cancel()
{
    if (d->state == State::Edit) {
        d->buf.clear();
        d->old.clear();
        setState(State::Browse);
        emitRowChanged(d->current);
        return;
    }
    if (d->state != State::Insert)
        return;
    const int pos = d->current;
    const int s = d->visible[pos];
    // Out of edit before the views hear of the removal: a view that moves its current row off
    // the dropped one must not post it (and show its checks) on the way.
    d->state = State::Browse;
    beginRemoveRows(QModelIndex(), pos, pos);
    d->visible.erase(d->visible.begin() + pos);
    d->eraseStorageRow(s);
    d->buf.clear();
    d->old.clear();
    d->state = State::Browse;
    int row = d->returnTo >= 0 ? d->visibleIndexOf(d->returnTo) : -1;
    if (row < 0 && !d->visible.empty())
        row = std::min(pos, int(d->visible.size()) - 1);
    d->current = row;
    d->returnTo = -1;
    endRemoveRows();
    Q_EMIT stateChanged(d->state);
    notifyScroll();
}

bool DataSet::remove()
{
    checkOpen();
    if (d->state == State::Insert) {
        cancel();
        return true;
    }
    checkWritable();
    if (d->state == State::Edit)
        cancel();
    if (d->current < 0)
        throw Error(QStringLiteral("Dataset is empty: there is no row to delete"));
    if (beforeDelete && !beforeDelete(*this))
        return false;
    if (d->deleteSql.trimmed().isEmpty())
        throw Error(QStringLiteral("Dataset has no delete statement"));
    const int pos = d->current;
    const Row values = d->rows[d->visible[pos]];
    runStep(false, [&](Transaction &tr) {
        Query &q = statement(d->deleteSql, tr);
        bindModify(q, values, values);
        q.exec();
        // A delete that finds no row deleted nothing: another user did, or changed the key.
        if (q.rowsAffected() == 0 && d->deleteSql.trimmed().startsWith(QLatin1String("delete"), Qt::CaseInsensitive))
            throw Error(QStringLiteral("Запись не удалена: её уже удалил или изменил другой пользователь. "
                                       "Обновите данные."));
    });

    beginRemoveRows(QModelIndex(), pos, pos);
    const int s = d->visible[pos];
    d->visible.erase(d->visible.begin() + pos);
    d->eraseStorageRow(s);
    d->current = d->visible.empty() ? -1 : std::min(pos, int(d->visible.size()) - 1);
    endRemoveRows();
    if (afterDelete)
        afterDelete(*this);
    notifyScroll();
    return true;
}

bool DataSet::postPending()
{
    return !d->editing() || post();
}

// ---------------------------------------------------------------- calculated and lookup

void DataSet::computeExtras(int row)
{
    if (row < 0 || row >= int(d->visible.size()) || d->extraCols.isEmpty())
        return;
    Row &r = d->rows[d->visible[row]];
    r.resize(d->cols.size());
    // lookups first: calculations may use them
    for (int pass = 0; pass < 2; ++pass)
        for (int c = d->dataCount(); c < d->cols.size(); ++c)
            if ((d->cols[c].kind == ColumnKind::Lookup) == (pass == 0))
                r[c] = computeExtra(d->cols[c], row);
}

// Computes the extras of every stored row, filtered out or not: rows are addressed through
// a visible index that shows all of them while it runs.
void DataSet::computeExtrasAll()
{
    if (d->extraCols.isEmpty())
        return;
    std::vector<int> all(d->rows.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    std::swap(d->visible, all);
    const State saved = d->state;
    if (d->editing())
        d->state = State::Browse;   // stored values, not the buffer
    try {
        for (int row = 0; row < int(d->visible.size()); ++row)
            computeExtras(row);
    } catch (...) {
        std::swap(d->visible, all);
        d->state = saved;
        throw;
    }
    std::swap(d->visible, all);
    d->state = saved;
}

void DataSet::refreshLookups(DataSet *source)
{
    if (!isOpen() || d->rows.empty())
        return;
    source->fetchAll();
    QHash<int, QHash<QString, QVariant>> maps;   // column -> key text -> result
    for (int c = d->dataCount(); c < d->cols.size(); ++c) {
        const Column &col = d->cols[c];
        if (col.kind != ColumnKind::Lookup || col.source != source)
            continue;
        QHash<QString, QVariant> map;
        const int kc = source->fieldIndex(col.lookupKey), rc = source->fieldIndex(col.resultField);
        if (kc >= 0 && rc >= 0)
            for (const Row &r : source->d->rows)
                if (!isNull(r.value(kc)) && !map.contains(keyText(r.value(kc))))
                    map.insert(keyText(r.value(kc)), r.value(rc));
        maps.insert(c, map);
    }
    if (maps.isEmpty())
        return;
    for (auto it = maps.cbegin(); it != maps.cend(); ++it) {
        const int own = fieldIndex(d->cols[it.key()].keyField);
        if (own < 0)
            continue;
        for (Row &r : d->rows) {
            const QVariant k = r.value(own);
            r[it.key()] = isNull(k) ? QVariant() : it.value().value(keyText(k));
        }
    }
    if (!d->visible.empty())
        Q_EMIT dataChanged(index(0, d->dataCount()), index(int(d->visible.size()) - 1, int(d->cols.size()) - 1));
}

// ---------------------------------------------------------------- filter and sort

void DataSet::applyFilterAndSort()
{
    std::vector<int> all(d->rows.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    d->visible = all;
    if (d->filter) {
        std::vector<int> kept;
        for (int row = 0; row < int(all.size()); ++row)
            if (d->filter(*this, row))
                kept.push_back(all[row]);
        d->visible = std::move(kept);
    }
    const int col = d->sortField.isEmpty() ? -1 : fieldIndex(d->sortField);
    if (col >= 0) {
        const bool desc = d->sortOrder == Qt::DescendingOrder;
        const QCollator &collator = russianCollator();
        std::stable_sort(d->visible.begin(), d->visible.end(), [&](int a, int b) {
            const int c = compareValues(d->rows[a].value(col), d->rows[b].value(col), Qt::CaseSensitive, &collator);
            return desc ? c > 0 : c < 0;
        });
    }
}

void DataSet::rearrange(const std::function<void()> &change)
{
    if (!postPending())
        return;
    if (!isOpen()) {
        change();
        return;
    }
    fetchAll();   // a filter or sort works on every row
    const int keep = d->current >= 0 ? d->visible[d->current] : -1;
    const int oldRow = d->current;
    beginResetModel();
    try {
        change();
        applyFilterAndSort();
    } catch (...) {
        d->visible.clear();
        d->current = -1;
        endReset();
        notifyScroll();
        throw;
    }
    int row = keep >= 0 ? d->visibleIndexOf(keep) : -1;
    if (row < 0 && !d->visible.empty())
        row = 0;
    d->current = row;
    endReset();
    if (row != oldRow || (row >= 0 ? d->visible[row] : -1) != keep)
        notifyScroll();
}

void DataSet::setFilter(RowFilter filter)
{
    rearrange([&] { d->filter = std::move(filter); });
}

void DataSet::sortBy(const QString &field, Qt::SortOrder order)
{
    if (!field.isEmpty() && isOpen())
        columnOrThrow(field);
    rearrange([&] {
        d->sortField = field;
        d->sortOrder = order;
    });
}

// ---------------------------------------------------------------- notifications

void DataSet::notifyScroll()
{
    if (d->destroying)
        return;
    QScopedValueRollback<bool> guard(d->notifying, true);
    Q_EMIT currentRowChanged(d->current);
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::emitRowChanged(int row)
{
    if (row < 0 || row >= int(d->visible.size()) || d->cols.isEmpty())
        return;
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
    if (index.row() >= int(d->visible.size()) || index.column() >= d->dataCount())
        return false;
    if (index.row() != d->current) {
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
        return d->labels.value(name.toUpper(), name);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSet::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (!d->readOnly && index.column() < d->dataCount()
        && (!d->updateSql.trimmed().isEmpty() || !d->insertSql.trimmed().isEmpty()))
        f |= Qt::ItemIsEditable;
    return f;
}

void DataSet::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= d->cols.size())
        sortBy(QString(), order);
    else
        sortBy(d->cols[column].name, order);
}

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

void DataSet::revert()
{
    if (!d->notifying)
        cancel();
}

} // namespace db
