#include "schedules/Groups.h"

#include "common/Refused.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QHash>

namespace schedules::groups {

namespace {

// USER_ID -> (group code, name) of his row of an existing group, read on `tr`.
QHash<int, Conflict> storedGroups(db::Connection &conn, db::Transaction &tr, const QList<int> &userIds)
{
    QHash<int, Conflict> out;
    db::Query q(conn, tr,
                QStringLiteral("select g.COD_GR, c.NAIM from CLI_IN_GR g join CLIGROUP c on c.CODE = g.COD_GR\n"
                               "where g.USER_ID = :pID"));
    for (int id : userIds) {
        if (out.contains(id))
            continue;
        q.setParam(QStringLiteral("pID"), id);
        q.exec();
        if (q.next())
            out.insert(id, Conflict{id, q.value(0).toInt(), q.value(1).toString()});
        q.close();
    }
    return out;
}

} // namespace

QList<Conflict> conflicts(db::Connection &conn, int group, const QList<int> &userIds)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    const QHash<int, Conflict> stored = storedGroups(conn, tr, userIds);
    tr.commit();
    QList<Conflict> out;
    QSet<int> seen;
    for (int id : userIds) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const auto it = stored.constFind(id);
        if (it != stored.cend() && it->groupCode != group)
            out.append(*it);
    }
    return out;
}

void saveMembership(db::Connection &conn, int group, const QList<int> &userIds, const QSet<int> &moves,
                    const std::function<void()> &progress)
{
    db::Transaction tr(conn, db::TransactionParams::update());
    db::TransactionGuard guard(tr);
    // The group must still be there, and stays there until this save ends: members written to a
    // group another operator has deleted would be seen by nobody, and those moved into it would
    // have left their own group for nothing.
    db::Query grp(conn, tr, QStringLiteral("select CODE from CLIGROUP where CODE = :pGr with lock"));
    grp.setParam(QStringLiteral("pGr"), group);
    if (!grp.scalar().isValid())
        throw common::Refused(GroupGone);
    // Read as stored before this save, then write.
    const QHash<int, Conflict> stored = storedGroups(conn, tr, userIds);

    db::Query del(conn, tr, QStringLiteral("delete from CLI_IN_GR where COD_GR = :pGr"));
    del.setParam(QStringLiteral("pGr"), group);
    del.exec();

    db::Query ins(conn, tr, QStringLiteral("insert into CLI_IN_GR (COD_GR, USER_ID) values (:pGr, :pID)"));
    db::Query upd(conn, tr,
                  QStringLiteral("update CLI_IN_GR set COD_GR = :pGr where USER_ID = :pID and COD_GR = :pOld"));
    QSet<int> done;
    for (int id : userIds) {
        if (!done.contains(id)) {
            done.insert(id);
            const auto it = stored.constFind(id);
            if (it == stored.cend() || it->groupCode == group) {
                ins.setParam(QStringLiteral("pGr"), group);
                ins.setParam(QStringLiteral("pID"), id);
                ins.exec();
            } else if (moves.contains(id)) {
                upd.setParam(QStringLiteral("pGr"), group);
                upd.setParam(QStringLiteral("pID"), id);
                upd.setParam(QStringLiteral("pOld"), it->groupCode);
                upd.exec();
            }
        }
        if (progress)
            progress();
    }
    guard.commit();
}

} // namespace schedules::groups
