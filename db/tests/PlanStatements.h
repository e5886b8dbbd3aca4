#pragma once

// The two statements whose plans tell whether the engine has statistics to choose indexes
// by: the time accounting's schedule-row lookup and its fetch of a card's pass events.

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QString>

namespace plantest {

inline const QString kScheduleRow = QStringLiteral(
    "select t.TIME_I, t.TIME_ALL, t.TIME_DIN1, t.TIME_DIN2 from TIMETABLE t join GRAPHS g on g.CODE = t.COD_GRAF "
    "where g.USER_ID = :pUser and g.MON = :pMon and t.DAT = :pDat");
inline const QString kCardEvents = QStringLiteral(
    "select N, DT, EV_N from LOGTAB where CLI_N = :pCard and DT between :pD1 and :pD2");

inline QString plan(db::Connection &conn, const QString &sql)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr, sql);
    return q.plan();
}

// Both statements go through the composite indexes and read no table whole.
inline bool usesIndexes(db::Connection &conn, QString *plans)
{
    const QString schedule = plan(conn, kScheduleRow);
    const QString events = plan(conn, kCardEvents);
    *plans = schedule + QLatin1Char('\n') + events;
    return schedule.contains(QLatin1String("GRAPHS_USER_MON")) && schedule.contains(QLatin1String("TIMETABLE_GRAF_DAT"))
        && !schedule.contains(QLatin1String("NATURAL")) && events.contains(QLatin1String("INDEX (LOGTAB_CLI_DT)"));
}

} // namespace plantest
