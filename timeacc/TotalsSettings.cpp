/*
 * Checks and stores timesheet types and their totals columns. The two datasets carry the rules in
 * their hooks: a save first passes the checks that only look at the row (typeRefusal,
 * columnRefusal), and a column save, a column delete or a type delete then locks the type's row on
 * the update transaction through underTypeLock. The dataset's own statement follows on that same
 * transaction, so the lock covers check and write together. moveColumn takes the same lock in a
 * transaction of its own. Refusals inside the lock travel as Refused; the hooks turn them into a
 * message and false, while moveColumn lets them reach its caller.
 */
#include "timeacc/TotalsSettings.h"

#include "common/Cp1251.h"
#include "common/Workbook.h"
#include "core/ReportColumns.h"
#include "db/Conflict.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <algorithm>

namespace timeacc::totals {

namespace {

const QString kCode = QStringLiteral("CODE");
const QString kName = QStringLiteral("NAIM_K");
const QString kColTabs = QStringLiteral("COL_TABS");
const QString kFixRep = QStringLiteral("FIX_REP");
const QString kType = QStringLiteral("COD_TR");
const QString kNumCol = QStringLiteral("NUMCOL");
const QString kNN = QStringLiteral("NN");
const QString kTitle = QStringLiteral("TTL_COL");
const QString kKod = QStringLiteral("KOD_COL");

const QString kNameTitle = QStringLiteral("Наименование отчета");
const QString kColTabsTitle = QStringLiteral("Наименование соответствующей колонки в таблице TIPE_ABS");
const QString kNumTitle = QStringLiteral("№ колонки");
const QString kTitleTitle = QStringLiteral("Заголовок колонки");
const QString kKodTitle = QStringLiteral("Подзаголовок колонки");

const QString kStandard = QStringLiteral("Это стандартный отчет, поставляемый с программой. Нельзя менять его наименование или колонку.");
const QString kTypeGone = QStringLiteral("Этот табель удален другим оператором.");
const QString kBusy = QStringLiteral("Колонки этого табеля сейчас меняет другой оператор. Повторите сохранение позже.");

QString missing(const QString &title)
{
    return QStringLiteral("Не заполнено поле \"") + title + QStringLiteral("\".");
}

// A null FIX_REP reads as an empty text and so as not standard.
bool isStandard(const QVariant &fixRep)
{
    return fixRep.toString().trimmed() == QStringLiteral("1");
}

// Null and empty compare equal, and so do texts that differ only in outer blanks, so adding a
// blank to a standard type's name does not count as changing it.
bool differs(const QVariant &a, const QVariant &b)
{
    return a.toString().trimmed() != b.toString().trimmed();
}

// A refusal said after the type's row was locked on the dataset's update transaction: the
// lock goes with the transaction.
bool refuseOn(db::Transaction &tr, const Talk &talk, const QString &text, bool warning)
{
    tr.rollback();
    // Without a tell callback the refusal is silent, but the operation is still stopped by the
    // false below.
    if (talk.tell)
        talk.tell(text, warning);
    return false;
}

// Locks the type on a dataset's update transaction and runs `then` there, both before the
// dataset's own statement. A refusal (the type busy or gone, or one `then` throws) is told and
// ends the transaction with its lock, and so does any error.
bool underTypeLock(db::Connection &conn, db::Transaction &tr, const Talk &talk, int type,
                   const std::function<void()> &then = {})
{
    try {
        // The lock has to come before `then`: whatever `then` reads or deletes among the type's
        // columns stays valid only while other operators are kept waiting on the type's row.
        lockType(conn, tr, type);
        if (then)
            then();
    } catch (const Refused &r) {
        return refuseOn(tr, talk, r.text(), true);
    } catch (...) {
        // Other errors also end the transaction first, so that no lock outlives the failed
        // attempt, and then go on to the caller.
        tr.rollback();
        throw;
    }
    // On success the transaction is left open on purpose: the lock must last until the dataset's
    // own statement has run on it.
    return true;
}

// The column's own row is left out by ownCode, otherwise saving a column with its number unchanged
// would collide with itself. The answer holds for the coming write only if the type is already
// locked on `tr`.
bool numberTaken(db::Connection &conn, db::Transaction &tr, int type, int number, int ownCode)
{
    db::Query k(conn, tr, QStringLiteral("select CODE from TAB_REP_COL where COD_TR = :pCT and NUMCOL = :pNum and CODE <> :pCD"));
    k.setParam(QStringLiteral("pCT"), type);
    k.setParam(QStringLiteral("pNum"), number);
    k.setParam(QStringLiteral("pCD"), ownCode);
    k.exec();
    return k.next();
}

// The type's largest number + 1 (1 for its first column); null when that is past the last
// number allowed, so the operator types a free one.
QVariant nextNumber(db::Connection &conn, db::Transaction &tr, int type)
{
    db::Query m(conn, tr, QStringLiteral("select max(NUMCOL) from TAB_REP_COL where COD_TR = :pCT"));
    m.setParam(QStringLiteral("pCT"), type);
    m.exec();
    // max() over no rows still returns one row, holding null; that counts as 0 and makes the first
    // number 1.
    const qint64 largest = m.next() && !m.isNull(0) ? m.value(0).toLongLong() : 0;
    m.close();
    // With 7 as the largest the next is 8. A largest number below 0 is raised to 0, so the
    // proposal is at least 1.
    return largest < maxNumCol() ? QVariant(int(std::max<qint64>(largest, 0) + 1)) : QVariant();
}

int columnType(db::Connection &conn, db::Transaction &tr, int code)
{
    db::Query q(conn, tr, QStringLiteral("select COD_TR from TAB_REP_COL where CODE = :pC"));
    q.setParam(QStringLiteral("pC"), code);
    q.exec();
    // The row can vanish between the moment the operator saw it and this read, hence a refusal
    // rather than a type of 0.
    if (!q.next())
        throw Refused(QStringLiteral("Эта колонка удалена другим оператором."));
    return q.value(0).toInt();
}

} // namespace

int maxNumCol()
{
    return common::MaxColumns - 42;
}

// 0 and values outside 1 .. 3 give an empty text.
QString nnText(int nn)
{
    switch (nn) {
    case 1:
        return QStringLiteral("неявки по невыясненным причинам");
    case 2:
        return QStringLiteral("неоплачиваемые увольнительные");
    case 3:
        return QStringLiteral("потери рабочего времени из-за опозданий, уходов раньше, выходов в течение рабочего дня");
    default:
        return QString();
    }
}

QString textRefusal(const QString &title, const QString &text, int maxLength)
{
    QString foreign;
    // Works on whole code points, so a character stored as two UTF-16 units is tested, shown and
    // counted as one.
    const QList<uint> points = text.toUcs4();
    for (uint p : points) {
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&p), 1);
        // A character is storable when it survives the round trip through WIN1251 unchanged. Each
        // failing one is listed once, however often it occurs.
        if (common::fromCp1251(common::toCp1251(ch)) != ch && !foreign.contains(ch))
            foreign += ch;
    }
    if (!foreign.isEmpty())
        return QStringLiteral("В поле \"") + title + QStringLiteral("\" есть знаки, которые база данных не хранит: ")
               + foreign;
    // Reached only when each character fits WIN1251, so the number of code points is the length
    // the column has to hold.
    if (points.size() > maxLength)
        return QStringLiteral("В поле \"") + title + QStringLiteral("\" помещается не больше %1 знаков (введено %2).")
                                                        .arg(maxLength)
                                                        .arg(points.size());
    return {};
}

QString typeRefusal(const Type &t, bool changed, const QStringList &tipeAbsColumns)
{
    // A standard type skips the remaining checks: unchanged it may be saved as it is, changed it
    // is refused whatever the new values are.
    if (t.standard)
        return changed ? kStandard : QString();
    if (t.name.trimmed().isEmpty())
        return missing(kNameTitle);
    using namespace core::reportcolumns;
    const QString column = t.colTabs.trimmed();
    if (const QString m = message(check(column, tipeAbsColumns), column); !m.isEmpty())
        return m;
    // The name is measured without its outer blanks, matching the trimmed text that beforePost
    // stores.
    if (const QString m = textRefusal(kNameTitle, t.name.trimmed(), 50); !m.isEmpty())
        return m;
    return textRefusal(kColTabsTitle, column, 20);
}

QString columnRefusal(const Column &c)
{
    // The number arrives as a QVariant so that an empty cell can be told from a typed 0: the first
    // is reported as missing, the second as out of range.
    if (c.numCol.isNull() || c.numCol.toString().trimmed().isEmpty())
        return missing(kNumTitle);
    bool ok = false;
    // Text that is no whole number, such as "3.5", fails the conversion and gets the same message
    // as a number out of range.
    const qint64 n = c.numCol.toString().trimmed().toLongLong(&ok);
    if (!ok || n < 1 || n > maxNumCol())
        return QStringLiteral("Номер колонки должен быть от 1 до %1!").arg(maxNumCol());
    if (const QString m = textRefusal(kTitleTitle, c.title, 255); !m.isEmpty())
        return m;
    return textRefusal(kKodTitle, c.kod, 50);
}

void lockType(db::Connection &conn, db::Transaction &tr, int type)
{
    // Sets CODE to itself: no data changes, but the update takes the row's write lock, which the
    // server keeps until `tr` ends.
    db::Query q(conn, tr, QStringLiteral("update TAB_REP set CODE = CODE where CODE = :pC"));
    q.setParam(QStringLiteral("pC"), type);
    try {
        q.exec();
    } catch (const db::Error &e) {
        // Deleted by the operator whose change this one waited for.
        if (db::isRowErased(e))
            throw Refused(kTypeGone);
        if (db::isWriteConflict(e))
            throw Refused(kBusy);
        // Errors of another kind are no refusals and go up unchanged.
        throw;
    }
    // No error and no row touched: the type was already gone when this transaction looked for it.
    if (q.rowsAffected() == 0)
        throw Refused(kTypeGone);
}

// Swaps the numbers of two neighbours in NUMCOL order, which need not be consecutive: with 2 and 5
// the columns trade exactly these values. Throws Refused when the column or its type is gone or
// the type is busy.
bool moveColumn(db::Connection &conn, int code, bool up)
{
    db::Transaction tr(conn);
    tr.start();
    const int type = columnType(conn, tr, code);
    // The type must be known before it can be locked, and the list of numbers is read only after
    // the lock, so a change that takes the same lock cannot slip in between reading and writing.
    lockType(conn, tr, type);
    QList<QPair<int, int>> cols;   // code, NUMCOL in NUMCOL order
    {
        db::Query q(conn, tr, QStringLiteral("select CODE, NUMCOL from TAB_REP_COL where COD_TR = :pCT order by NUMCOL"));
        q.setParam(QStringLiteral("pCT"), type);
        q.exec();
        while (q.next())
            cols.append({q.value(0).toInt(), q.value(1).toInt()});
    }
    // Stays -1 when the column is not in the list; the test below catches this together with a
    // move past either end, before anything is written.
    qsizetype a = -1;
    for (qsizetype i = 0; i < cols.size(); ++i)
        if (cols[i].first == code)
            a = i;
    const qsizetype b = up ? a - 1 : a + 1;
    if (a < 0 || b < 0 || b >= cols.size())
        return false;
    // Through a number no column of the type holds (below the smallest), so that the unique
    // key on (type, number) holds after each step.
    const int free = cols.first().second - 1;
    // Example: A holds 1, B holds 2, and B moves up. The free number is 0, so B goes to 0, A to 2,
    // B to 1. The 0 is outside the range columnRefusal allows, but it is overwritten before the
    // commit.
    db::Query u(conn, tr, QStringLiteral("update TAB_REP_COL set NUMCOL = :pNum where CODE = :pC"));
    auto set = [&](int c, int n) {
        u.setParam(QStringLiteral("pC"), c);
        u.setParam(QStringLiteral("pNum"), n);
        u.exec();
    };
    set(cols[a].first, free);
    set(cols[b].first, cols[a].second);
    set(cols[a].first, cols[b].second);
    tr.commit();
    return true;
}

db::DataSet *typesDataSet(db::Connection &conn, db::Transaction &read, db::Transaction &update, Talk talk,
                          QObject *parent)
{
    auto *ds = new db::DataSet(conn, read, parent);
    ds->setObjectName(QStringLiteral("QTabRep"));
    ds->setSelectSql(QStringLiteral("select CODE, NAIM_K, COL_TABS, FIX_REP from TAB_REP\norder by NAIM_K"));
    // FIX_REP is written as a literal '0' and is absent from the update statement, so a type
    // entered or edited through this dataset cannot become a standard one.
    ds->setInsertSql(QStringLiteral("insert into TAB_REP (CODE, NAIM_K, COL_TABS, FIX_REP) "
                                    "values (:CODE, :NAIM_K, :COL_TABS, '0')"));
    ds->setUpdateSql(QStringLiteral("update TAB_REP set NAIM_K = :NAIM_K, COL_TABS = :COL_TABS where CODE = :OLD_CODE"));
    ds->setDeleteSql(QStringLiteral("delete from TAB_REP where CODE = :OLD_CODE"));
    ds->setRefreshSql(QStringLiteral("select CODE, NAIM_K, COL_TABS, FIX_REP from TAB_REP where CODE = :CODE"));
    ds->setKeyField(kCode);
    ds->setGenerator(QStringLiteral("GEN_TAB_REP"), kCode);
    // Rows are read on `read` and written on `update`; the hooks below must use `update` for their
    // locks, or lock and write would fall into different transactions.
    ds->setUpdateTransaction(&update, true);
    ds->setDisplayLabel(kName, kNameTitle);
    ds->setDisplayLabel(kColTabs, kColTabsTitle);

    // The hooks hold `conn` and `update` by reference and a copy of `talk`, so the connection and
    // the transaction must outlive the dataset.
    ds->beforePost = [&conn, talk](db::DataSet &d) {
        const Type t{d.field(kCode).toInt(), d.field(kName).toString(), d.field(kColTabs).toString(),
                     isStandard(d.field(kFixRep))};
        // A new row has no stored values to compare with, so an insert counts as changed.
        const bool changed = d.state() == db::DataSet::State::Insert || differs(d.field(kName), d.oldField(kName))
                             || differs(d.field(kColTabs), d.oldField(kColTabs));
        const QString refusal = typeRefusal(t, changed, core::reportcolumns::tipeAbsColumns(conn));
        if (!refusal.isEmpty()) {
            if (talk.tell)
                talk.tell(refusal, false);
            return false;
        }
        // Stored without the blanks around them.
        for (const QString &f : {kName, kColTabs}) {
            // typeRefusal already judged the trimmed texts, so cutting the blanks here cannot make
            // a checked value fail.
            const QString v = d.field(f).toString();
            if (v != v.trimmed())
                d.setField(f, v.trimmed());
        }
        return true;
    };
    ds->beforeDelete = [&conn, &update, talk](db::DataSet &d) {
        // Tested before the question, so the operator is not asked to confirm a delete that would
        // be refused anyway.
        if (isStandard(d.field(kFixRep))) {
            if (talk.tell)
                talk.tell(QStringLiteral("Удаление этой формы табеля запрещено! Вы можете только редактировать список "
                                         "итоговых колонок."),
                          true);
            return false;
        }
        // Without an ask callback the delete goes ahead unconfirmed.
        if (talk.ask && !talk.ask(QStringLiteral("Удалить запись")))
            return false;
        // The type's columns go with it, in the transaction that deletes the type.
        const int type = d.field(kCode).toInt();
        // The columns are deleted under the type's lock, so another operator's column save cannot
        // add a row between this statement and the delete of the type. If the delete of the
        // columns fails, the rollback in underTypeLock brings them back and the type stays.
        return underTypeLock(conn, update, talk, type, [&] {
            db::Query q(conn, update, QStringLiteral("delete from TAB_REP_COL where COD_TR = :pCT"));
            q.setParam(QStringLiteral("pCT"), type);
            q.exec();
        });
    };
    return ds;
}

db::DataSet *columnsDataSet(db::Connection &conn, db::Transaction &read, db::Transaction &update, Talk talk,
                            QObject *parent)
{
    auto *ds = new db::DataSet(conn, read, parent);
    ds->setObjectName(QStringLiteral("QCol"));
    ds->setSelectSql(QStringLiteral("select CODE, COD_TR, NUMCOL, NN, TTL_COL, KOD_COL from TAB_REP_COL "
                                    "where COD_TR = :pCD\norder by NUMCOL"));
    ds->setInsertSql(QStringLiteral("insert into TAB_REP_COL (CODE, COD_TR, NUMCOL, NN, TTL_COL, KOD_COL) "
                                    "values (:CODE, :COD_TR, :NUMCOL, :NN, :TTL_COL, :KOD_COL)"));
    ds->setUpdateSql(QStringLiteral("update TAB_REP_COL set NUMCOL = :NUMCOL, NN = :NN, TTL_COL = :TTL_COL, "
                                    "KOD_COL = :KOD_COL where CODE = :OLD_CODE"));
    ds->setDeleteSql(QStringLiteral("delete from TAB_REP_COL where CODE = :OLD_CODE"));
    ds->setRefreshSql(QStringLiteral("select CODE, COD_TR, NUMCOL, NN, TTL_COL, KOD_COL from TAB_REP_COL "
                                     "where CODE = :CODE"));
    ds->setKeyField(kCode);
    // The same generator as for the types: both tables draw their codes from one sequence, so gaps
    // in the codes of either are normal.
    ds->setGenerator(QStringLiteral("GEN_TAB_REP"), kCode);
    ds->setUpdateTransaction(&update, true);
    ds->setDisplayLabel(kNumCol, kNumTitle);
    ds->setDisplayLabel(kTitle, kTitleTitle);
    ds->setDisplayLabel(kKod, kKodTitle);
    ds->setDisplayLabel(kNN, QStringLiteral("В этой колонке учитывать"));

    // Proposes a number without a lock, read on `read`. Two operators adding columns at once can
    // be offered the same one; beforePost settles it when they save. The parameter "pCD" must be
    // set by then, as it gives the new column its type.
    ds->onNewRecord = [&conn, &read](db::DataSet &d) {
        const int type = d.param(QStringLiteral("pCD")).toInt();
        d.setField(kType, type);
        d.setField(kNN, 0);
        d.setField(kNumCol, nextNumber(conn, read, type));
    };
    // The checks that need no database come first, so a wrong number or text is refused without a
    // lock being taken.
    ds->beforePost = [&conn, &update, talk](db::DataSet &d) {
        Column c;
        c.code = d.field(kCode).toInt();
        c.type = d.field(kType).toInt();
        c.numCol = d.field(kNumCol);
        c.nn = d.field(kNN).toInt();
        c.title = d.field(kTitle).toString();
        c.kod = d.field(kKod).toString();
        if (const QString refusal = columnRefusal(c); !refusal.isEmpty()) {
            if (talk.tell)
                talk.tell(refusal, true);
            return false;
        }
        // An NN outside 0 .. 3 does not block the save; it is stored as 0.
        if (c.nn < 0 || c.nn > 3)
            d.setField(kNN, 0);
        // The type stays locked until the row is stored, so the number checked is the number
        // written; the dataset's own check then refuses a row changed or deleted meanwhile.
        return underTypeLock(conn, update, talk, c.type, [&] {
            // columnRefusal has already made sure that the number is whole and within 1 ..
            // maxNumCol(), so toInt cannot turn a bad entry into 0 here.
            if (numberTaken(conn, update, c.type, c.numCol.toInt(), c.code))
                throw Refused(QStringLiteral("В данном отчете уже есть колонка с таким номером!"));
        });
    };
    // The question comes before the lock, so other operators are not kept waiting while the
    // message box is open.
    ds->beforeDelete = [&conn, &update, talk](db::DataSet &d) {
        if (talk.ask && !talk.ask(QStringLiteral("Удалить запись")))
            return false;
        // Waits for, or is refused by, another operator's change of the type's columns.
        return underTypeLock(conn, update, talk, d.field(kType).toInt());
    };
    return ds;
}

} // namespace timeacc::totals
