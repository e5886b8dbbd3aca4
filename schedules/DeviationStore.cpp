/*
 * Reads from the database one employee's schedule row for a day, his pass events in a span of
 * time, and whether an overtime record repeats another. The reading functions each work in a read
 * transaction of their own and keep no state, so the calls can come in any order. The zone that
 * readDay returns has the form readEvents takes to narrow the events to certain sensors. Database
 * errors are not caught here and reach the caller.
 */
#include "schedules/DeviationStore.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

namespace schedules::deviations {

std::optional<DayRecord> readDay(db::Connection &conn, int userId, const QDate &date)
{
    if (!date.isValid() || userId == 0)
        return std::nullopt;
    db::Transaction tr(conn, db::TransactionParams::reading());
    // The left join keeps a day without a shift, with an empty shift name; a missing GRAPHS row
    // means no result.
    db::Query q(conn, tr,
                QStringLiteral("select t.TIME_I, t.TIME_ALL, t.TIME_DIN1, t.TIME_DIN2, t.P_IN, t.R_OUT, t.MAX_AB,\n"
                               "g.COD_KONT, s.NAIM_K\n"
                               "from TIMETABLE t join GRAPHS g on g.CODE = t.COD_GRAF\n"
                               "left join SMENA s on s.CODE = t.COD_SMEN\n"
                               "where g.USER_ID = :pID and g.MON = :pMon and t.DAT = :pDat"));
    q.setParam(QStringLiteral("pID"), userId);
    // GRAPHS rows are found by the first of the month: 17 May 2024 looks for MON 1 May and DAT 17
    // May, both at midnight.
    q.setParam(QStringLiteral("pMon"), QDate(date.year(), date.month(), 1).startOfDay());
    q.setParam(QStringLiteral("pDat"), date.startOfDay());
    q.exec();
    if (!q.next())
        return std::nullopt;
    DayRecord r;
    const QDateTime start = q.value(0).toDateTime();
    // The start carries the row's date; a row whose start is empty starts at its midnight.
    r.row.start = start.isValid() ? start : date.startOfDay();
    r.row.duration = q.value(1).toDateTime().time();
    r.row.lunchStart = q.value(2).toDateTime().time();
    r.row.lunchEnd = q.value(3).toDateTime().time();
    r.pIn = q.value(4).toInt();
    r.rOut = q.value(5).toInt();
    r.maxAb = q.value(6).toInt();
    // Kept as a QVariant, as toInt would turn null, meaning no zone, into 0.
    r.zone = q.value(7);
    r.shift = q.value(8).toString();
    q.close();
    tr.commit();
    return r;
}

QString eventWord(int event)
{
    switch (event) {
    case 7:
        return QStringLiteral("вход");
    case 8:
        return QStringLiteral("выход");
    case 166:
        return QStringLiteral("въезд");
    case 167:
        return QStringLiteral("выезд");
    default:
        return {};
    }
}

QList<PassEvent> readEvents(db::Connection &conn, int userId, const QDateTime &from, const QDateTime &to,
                            const QVariant &zone, bool *hadCard)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query cards(conn, tr,
                    QStringLiteral("select CLI_N from HIST_PCARD\n"
                                   "where USER_ID = :puser and CARD_STS = 1 and DATE_START <= :pd2\n"
                                   "and (DATE_END >= :pd1 or DATE_END is null)\n"
                                   "order by DATE_START"));
    cards.setParam(QStringLiteral("puser"), userId);
    cards.setParam(QStringLiteral("pd1"), from);
    cards.setParam(QStringLiteral("pd2"), to);
    cards.exec();
    QList<int> held;
    // The event query has two card places, so reading stops at two, the ones with the earliest
    // DATE_START.
    while (cards.next() && held.size() < 2)
        held << cards.value(0).toInt();
    cards.close();
    // Set before the early return, so the caller can tell a missing card from a card without
    // events.
    if (hadCard)
        *hadCard = !held.isEmpty();
    QList<PassEvent> out;
    if (held.isEmpty())
        return out;
    QString sql = QStringLiteral("select DT, EV_N, POBJ_TEXT from LOGTAB\n"
                                 "where (CLI_N = :pC1 or CLI_N = :pC2) and EV_N in (7, 8, 166, 167)\n"
                                 "and DT >= :pFrom and DT <= :pTo\n");
    if (!zone.isNull())
        sql += QStringLiteral("and POBJ_N in (select SNS_N from D_IN_KONT where COD_KONT = :pZone)\n");
    // N settles the order of events with the same DT.
    sql += QStringLiteral("order by DT, N");
    db::Query ev(conn, tr, sql);
    ev.setParam(QStringLiteral("pC1"), held.at(0));
    // -1 fills the second place when one card was held, so the same SQL serves both cases.
    ev.setParam(QStringLiteral("pC2"), held.size() > 1 ? held.at(1) : -1);
    ev.setParam(QStringLiteral("pFrom"), from);
    ev.setParam(QStringLiteral("pTo"), to);
    // pZone is in the SQL under the same condition; the two tests must stay alike.
    if (!zone.isNull())
        ev.setParam(QStringLiteral("pZone"), zone);
    ev.exec();
    while (ev.next())
        out.append(PassEvent{ev.value(0).toDateTime(), ev.value(1).toInt(), ev.value(2).toString()});
    ev.close();
    tr.commit();
    return out;
}

bool overtimeDuplicate(db::Connection &conn, int userId, const QDate &date, const QString &type, int code)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr,
                QStringLiteral("select first 1 CODE from OVERTIME\n"
                               "where USER_ID = :pID and DAT = :pDat and TYPEOVER = :pType and CODE <> :pCode"));
    // The SQL leaves out the record's own code, so a record does not match itself; a null result
    // is taken as no other row.
    q.setParam(QStringLiteral("pID"), userId);
    q.setParam(QStringLiteral("pDat"), date.startOfDay());
    q.setParam(QStringLiteral("pType"), type);
    q.setParam(QStringLiteral("pCode"), code);
    const bool found = !q.scalar().isNull();
    tr.commit();
    return found;
}

} // namespace schedules::deviations
