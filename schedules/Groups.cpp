#include "schedules/Groups.h"

#include "common/Refused.h"
#include "core/MembershipStore.h"
#include "db/Conflict.h"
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

// The employees of `userIds` stored in an existing group other than `group`, in list order.
QList<Conflict> otherGroups(const QHash<int, Conflict> &stored, int group, const QList<int> &userIds)
{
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

bool sameGroups(const QList<Conflict> &a, const QList<Conflict> &b)
{
    QHash<int, int> ga, gb;
    for (const Conflict &c : a)
        ga.insert(c.userId, c.groupCode);
    for (const Conflict &c : b)
        gb.insert(c.userId, c.groupCode);
    return ga == gb;
}

QList<int> membersOf(db::Connection &conn, db::Transaction &tr, int group)
{
    db::Query q(conn, tr, QStringLiteral("select USER_ID from CLI_IN_GR where COD_GR = :pGr"));
    q.setParam(QStringLiteral("pGr"), group);
    q.exec();
    QList<int> out;
    while (q.next())
        out.append(q.value(0).toInt());
    return out;
}

} // namespace

QList<Conflict> conflicts(db::Connection &conn, int group, const QList<int> &userIds)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    const QHash<int, Conflict> stored = storedGroups(conn, tr, userIds);
    tr.commit();
    return otherGroups(stored, group, userIds);
}

void saveMembership(db::Connection &conn, int group, const QList<int> &userIds, const QList<Conflict> &asked,
                    const QSet<int> &moves, const std::function<void()> &progress)
{
    db::Transaction tr(conn, db::TransactionParams::update());
    db::TransactionGuard guard(tr);
    QHash<int, Conflict> stored;
    try {
        // The group must still be there, and stays there until this save ends: members written
        // to a group another operator has deleted would be seen by nobody, and those moved into
        // it would have left their own group for nothing.
        db::Query grp(conn, tr, QStringLiteral("select CODE from CLIGROUP where CODE = :pGr with lock"));
        grp.setParam(QStringLiteral("pGr"), group);
        if (!grp.scalar().isValid())
            throw common::Refused(GroupGone);
        // Nobody else adds members to the group while it is locked: its members read now are
        // all the rows the delete below can reach.
        core::memberships::lockEmployees(conn, tr, membersOf(conn, tr, group) + userIds);
        // Read as stored once every other change of these employees has ended, then write.
        stored = storedGroups(conn, tr, userIds);
    } catch (const db::Error &e) {
        if (db::isWriteConflict(e))
            throw common::Refused(ChangedMeanwhile);
        throw;
    }
    if (!sameGroups(otherGroups(stored, group, userIds), asked))
        throw common::Refused(ChangedMeanwhile);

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

void removeMember(db::Connection &conn, int group, int userId)
{
    db::Transaction tr(conn, db::TransactionParams::update());
    db::TransactionGuard guard(tr);
    try {
        core::memberships::lockEmployee(conn, tr, userId);
    } catch (const db::Error &e) {
        if (db::isWriteConflict(e))
            throw common::Refused(RemoveBusy);
        throw;
    }
    db::Query q(conn, tr,
                QStringLiteral("delete from CLI_IN_GR m where m.USER_ID = :pID and (m.COD_GR = :pGr or not exists "
                               "(select 1 from CLIGROUP g where g.CODE = m.COD_GR))"));
    q.setParam(QStringLiteral("pID"), userId);
    q.setParam(QStringLiteral("pGr"), group);
    q.exec();
    guard.commit();
}

} // namespace schedules::groups
