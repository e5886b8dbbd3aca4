#include "timeacc/TotalsSettings.h"

#include "core/ReportColumns.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/Transaction.h"

namespace timeacc::totals {

namespace {

const QString kStandard = QStringLiteral("Это стандартный отчет, поставляемый с программой. Нельзя менять его наименование или колонку.");
const QString kBusy = QStringLiteral("Колонки этого табеля сейчас меняет другой оператор. Повторите сохранение позже.");

// Locks the type's row for the rest of the transaction: a second operator changing the same
// type's columns waits here and is then refused.
void lockType(db::Connection &conn, db::Transaction &tr, int type)
{
    db::Query q(conn, tr, QStringLiteral("update TAB_REP set CODE = CODE where CODE = :pC"));
    q.setParam(QStringLiteral("pC"), type);
    try {
        q.exec();
    } catch (const db::Error &e) {
        if (e.hasCode(db::code::LockConflict) || e.hasCode(db::code::Deadlock) || e.hasCode(db::code::LockTimeout))
            throw Refused(kBusy);
        throw;
    }
    if (q.rowsAffected() == 0)
        throw Refused(QStringLiteral("Этот табель удален другим оператором."));
}

int columnType(db::Connection &conn, db::Transaction &tr, int code)
{
    db::Query q(conn, tr, QStringLiteral("select COD_TR from TAB_REP_COL where CODE = :pC"));
    q.setParam(QStringLiteral("pC"), code);
    q.exec();
    if (!q.next())
        throw Refused(QStringLiteral("Эта колонка удалена другим оператором."));
    return q.value(0).toInt();
}

} // namespace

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

QList<Type> loadTypes(db::Connection &conn)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr, QStringLiteral("select CODE, NAIM_K, COL_TABS, FIX_REP from TAB_REP order by NAIM_K"));
    q.exec();
    QList<Type> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString().trimmed(),
                    q.value(3).toString().trimmed() == QStringLiteral("1")});
    q.close();
    tr.commit();
    return out;
}

QList<Column> loadColumns(db::Connection &conn, int type)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr,
                QStringLiteral("select CODE, COD_TR, NUMCOL, NN, TTL_COL, KOD_COL from TAB_REP_COL where COD_TR = :pCD order by NUMCOL"));
    q.setParam(QStringLiteral("pCD"), type);
    q.exec();
    QList<Column> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toString(),
                    q.value(5).toString()});
    q.close();
    tr.commit();
    return out;
}

QString typeRefusal(const Type &t, const QStringList &tipeAbsColumns)
{
    if (t.standard)
        return kStandard;
    using namespace core::reportcolumns;
    return message(check(t.colTabs, tipeAbsColumns), t.colTabs.trimmed());
}

void saveType(db::Connection &conn, Type &t)
{
    db::Transaction tr(conn);
    tr.start();
    if (t.code > 0) {
        // The stored row decides whether it is standard, not what the window holds.
        db::Query s(conn, tr, QStringLiteral("select FIX_REP from TAB_REP where CODE = :pC"));
        s.setParam(QStringLiteral("pC"), t.code);
        s.exec();
        if (s.next() && s.value(0).toString().trimmed() == QStringLiteral("1"))
            t.standard = true;
    }
    const QString refusal = typeRefusal(t, core::reportcolumns::tipeAbsColumns(conn));
    if (!refusal.isEmpty())
        throw Refused(refusal);
    const bool fresh = t.code <= 0;
    if (fresh)
        t.code = int(conn.genId(QStringLiteral("GEN_TAB_REP"), 1, tr));
    db::Query q(conn, tr,
                fresh ? QStringLiteral("insert into TAB_REP (CODE, NAIM_K, COL_TABS, FIX_REP) values (:pC, :pN, :pCol, '0')")
                      : QStringLiteral("update TAB_REP set NAIM_K = :pN, COL_TABS = :pCol where CODE = :pC"));
    q.setParam(QStringLiteral("pC"), t.code);
    q.setParam(QStringLiteral("pN"), t.name.trimmed());
    q.setParam(QStringLiteral("pCol"), t.colTabs.trimmed());
    try {
        q.exec();
        tr.commit();
    } catch (...) {
        if (fresh)
            t.code = 0;
        throw;
    }
}

void deleteType(db::Connection &conn, int code)
{
    db::Transaction tr(conn);
    tr.start();
    {
        db::Query s(conn, tr, QStringLiteral("select FIX_REP from TAB_REP where CODE = :pC"));
        s.setParam(QStringLiteral("pC"), code);
        s.exec();
        if (s.next() && s.value(0).toString().trimmed() == QStringLiteral("1"))
            throw Refused(QStringLiteral("Удаление этой формы табеля запрещено! Вы можете только редактировать список итоговых колонок."));
    }
    lockType(conn, tr, code);
    db::Query c(conn, tr, QStringLiteral("delete from TAB_REP_COL where COD_TR = :pC"));
    c.setParam(QStringLiteral("pC"), code);
    c.exec();
    db::Query t(conn, tr, QStringLiteral("delete from TAB_REP where CODE = :pC"));
    t.setParam(QStringLiteral("pC"), code);
    t.exec();
    tr.commit();
}

void saveColumn(db::Connection &conn, Column &c)
{
    db::Transaction tr(conn);
    tr.start();
    const bool fresh = c.code <= 0;
    if (!fresh)
        c.type = columnType(conn, tr, c.code);
    lockType(conn, tr, c.type);
    int numCol = c.numCol;
    if (fresh && numCol <= 0) {
        db::Query m(conn, tr, QStringLiteral("select max(NUMCOL) from TAB_REP_COL where COD_TR = :pCT"));
        m.setParam(QStringLiteral("pCT"), c.type);
        m.exec();
        numCol = (m.next() && !m.isNull(0) ? m.value(0).toInt() : 0) + 1;
    }
    if (numCol <= 0)
        throw Refused(QStringLiteral("Номер колонки должен быть больше нуля!"));
    {
        db::Query k(conn, tr,
                    QStringLiteral("select CODE from TAB_REP_COL where COD_TR = :pCT and NUMCOL = :pNum and CODE <> :pCD"));
        k.setParam(QStringLiteral("pCT"), c.type);
        k.setParam(QStringLiteral("pNum"), numCol);
        k.setParam(QStringLiteral("pCD"), c.code);
        k.exec();
        if (k.next())
            throw Refused(QStringLiteral("В данном отчете уже есть колонка с таким номером!"));
    }
    const int code = fresh ? int(conn.genId(QStringLiteral("GEN_TAB_REP"), 1, tr)) : c.code;
    db::Query q(conn, tr,
                fresh ? QStringLiteral("insert into TAB_REP_COL (CODE, COD_TR, NUMCOL, NN, TTL_COL, KOD_COL) "
                                       "values (:pC, :pCT, :pNum, :pNN, :pTtl, :pKod)")
                      : QStringLiteral("update TAB_REP_COL set NUMCOL = :pNum, NN = :pNN, TTL_COL = :pTtl, KOD_COL = :pKod "
                                       "where CODE = :pC"));
    q.setParam(QStringLiteral("pC"), code);
    if (fresh)
        q.setParam(QStringLiteral("pCT"), c.type);
    q.setParam(QStringLiteral("pNum"), numCol);
    q.setParam(QStringLiteral("pNN"), c.nn);
    q.setParam(QStringLiteral("pTtl"), c.title);
    q.setParam(QStringLiteral("pKod"), c.kod);
    q.exec();
    tr.commit();
    c.code = code;
    c.numCol = numCol;
}

void deleteColumn(db::Connection &conn, int code)
{
    db::Transaction tr(conn);
    tr.start();
    db::Query q(conn, tr, QStringLiteral("delete from TAB_REP_COL where CODE = :pC"));
    q.setParam(QStringLiteral("pC"), code);
    q.exec();
    tr.commit();
}

bool moveColumn(db::Connection &conn, int code, bool up)
{
    db::Transaction tr(conn);
    tr.start();
    const int type = columnType(conn, tr, code);
    lockType(conn, tr, type);
    QList<QPair<int, int>> cols;   // code, NUMCOL in NUMCOL order
    {
        db::Query q(conn, tr, QStringLiteral("select CODE, NUMCOL from TAB_REP_COL where COD_TR = :pCT order by NUMCOL"));
        q.setParam(QStringLiteral("pCT"), type);
        q.exec();
        while (q.next())
            cols.append({q.value(0).toInt(), q.value(1).toInt()});
    }
    qsizetype a = -1;
    for (qsizetype i = 0; i < cols.size(); ++i)
        if (cols[i].first == code)
            a = i;
    const qsizetype b = up ? a - 1 : a + 1;
    if (a < 0 || b < 0 || b >= cols.size())
        return false;
    // Through a free number, so that the unique key on (type, number) holds after each step.
    const int free = cols.last().second + 1;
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

} // namespace timeacc::totals
