/*
 * Changes the shifts of a schedule template (SMENA) and their cycle rows (SH_FIELD), and tells
 * whether a template or shift is referred to elsewhere. resizeCycleRows() does the resizing inside
 * the caller's transaction; resizeTemplate() and addFirstShift() wrap it in their own and commit
 * once at the end.
 */
#include "schedules/Templates.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QList>

namespace schedules::templates {

void resizeCycleRows(db::Connection &conn, db::Transaction &tr, int shiftCode, int period)
{
    // This also protects npps.at(period - 1) below, which needs a period of at least 1.
    if (period <= 0)
        return;
    QList<int> npps;
    {
        db::Query q(conn, tr, QStringLiteral("select NPP from SH_FIELD where COD_SMEN = :pSm order by NPP"));
        q.setParam(QStringLiteral("pSm"), shiftCode);
        q.exec();
        while (q.next())
            npps.append(q.value(0).toInt());
        q.close();
    }
    // The limit is the NPP of the last row to keep, not the period itself, so gaps in the
    // numbering do no harm. For rows 1, 2, 4, 5 and a period of 3 it is 4: row 5 goes and three
    // rows stay.
    if (npps.size() > period) {
        db::Query del(conn, tr, QStringLiteral("delete from SH_FIELD where COD_SMEN = :pSm and NPP > :pN"));
        del.setParam(QStringLiteral("pSm"), shiftCode);
        del.setParam(QStringLiteral("pN"), npps.at(period - 1));
        del.exec();
        return;
    }
    db::Query ins(conn, tr,
                  QStringLiteral("insert into SH_FIELD (CODE, COD_SMEN, NPP) values (gen_id(SHF_GEN, 1), :pSm, :pN)"));
    ins.setParam(QStringLiteral("pSm"), shiftCode);
    // Numbering goes on from the highest NPP. Rows 1 to 5 with a period of 7 get 6 and 7; when the
    // count already equals the period, the loop adds nothing.
    int next = npps.isEmpty() ? 1 : npps.last() + 1;
    for (int count = int(npps.size()); count < period; ++count) {
        ins.setParam(QStringLiteral("pN"), next++);
        ins.exec();
    }
}

void resizeTemplate(db::Connection &conn, int templateCode, int period)
{
    db::Transaction tr(conn);
    db::TransactionGuard g(tr);
    QList<int> shifts;
    db::Query q(conn, tr, QStringLiteral("select CODE from SMENA where COD_SH = :pSh"));
    q.setParam(QStringLiteral("pSh"), templateCode);
    q.exec();
    while (q.next())
        shifts.append(q.value(0).toInt());
    q.close();
    // The shift codes are all read and the query closed before any rows are changed.
    for (int s : shifts)
        resizeCycleRows(conn, tr, s, period);
    g.commit();
}

int addFirstShift(db::Connection &conn, int templateCode, int period)
{
    db::Transaction tr(conn);
    db::TransactionGuard g(tr);
    db::Query seq(conn, tr, QStringLiteral("select gen_id(SMEN_GEN, 1) from RDB$DATABASE"));
    // The code is drawn before the insert because the cycle rows and the caller need it too.
    const int code = seq.scalar().toInt();
    db::Query ins(conn, tr,
                  QStringLiteral("insert into SMENA (CODE, NAIM_K, COD_SH, FLOAT_DIN) values (:pC, :pN, :pSh, 0)"));
    ins.setParam(QStringLiteral("pC"), code);
    ins.setParam(QStringLiteral("pN"), QStringLiteral("Без смен"));
    ins.setParam(QStringLiteral("pSh"), templateCode);
    ins.exec();
    resizeCycleRows(conn, tr, code, period);
    g.commit();
    return code;
}

// For npp 2 and count 3, rows 3, 4 and 5 are overwritten. Row npp is outside the updated range, so
// the subselects read its times unchanged.
void replicateCycleRow(db::Connection &conn, int shiftCode, int npp, int count)
{
    if (count <= 0)
        return;
    db::Transaction tr(conn);
    db::TransactionGuard g(tr);
    db::Query q(conn, tr,
                QStringLiteral("update SH_FIELD t set\n"
                               "TIME_I = (select s.TIME_I from SH_FIELD s where s.COD_SMEN = :pSm and s.NPP = :pN),\n"
                               "TIME_ALL = (select s.TIME_ALL from SH_FIELD s where s.COD_SMEN = :pSm and s.NPP = :pN),\n"
                               "TIME_DIN1 = (select s.TIME_DIN1 from SH_FIELD s where s.COD_SMEN = :pSm and s.NPP = :pN),\n"
                               "TIME_DIN2 = (select s.TIME_DIN2 from SH_FIELD s where s.COD_SMEN = :pSm and s.NPP = :pN)\n"
                               "where t.COD_SMEN = :pSm and t.NPP > :pN and t.NPP <= :pLast"));
    q.setParam(QStringLiteral("pSm"), shiftCode);
    q.setParam(QStringLiteral("pN"), npp);
    q.setParam(QStringLiteral("pLast"), npp + count);
    q.exec();
    g.commit();
}

// One row is enough for the answer; an invalid variant means that none was found.
bool templateInUse(db::Connection &conn, db::Transaction &tr, int templateCode)
{
    db::Query q(conn, tr, QStringLiteral("select first 1 CODE from GRAPHS where COD_SHABL = :pSh"));
    q.setParam(QStringLiteral("pSh"), templateCode);
    return q.scalar().isValid();
}

bool shiftInUse(db::Connection &conn, db::Transaction &tr, int shiftCode)
{
    db::Query q(conn, tr, QStringLiteral("select first 1 CODE from TIMETABLE where COD_SMEN = :pSm"));
    q.setParam(QStringLiteral("pSm"), shiftCode);
    return q.scalar().isValid();
}

} // namespace schedules::templates
