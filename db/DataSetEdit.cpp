// The dataset: editing, posting through the modifying SQL and its check against other users,
// deleting.
#include "db/DataSet.h"
#include "db/DataSet_p.h"

#include "common/DayCount.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QCollator>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace db {

using namespace dataset_detail;

namespace {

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
    if (!scrollAllowed())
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
    for (const Check &check : std::as_const(d->postChecks))
        if (!check(*this))
            return false;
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

void DataSet::addPostCheck(Check check)
{
    d->postChecks.append(std::move(check));
}

bool DataSet::isModified() const
{
    if (!d->editing())
        return false;
    for (int c = 0; c < d->dataCount(); ++c)
        if (d->buf.value(c) != d->old.value(c))
            return true;
    return false;
}

bool DataSet::postPending()
{
    return !d->editing() || post();
}

} // namespace db
