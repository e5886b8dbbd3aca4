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

// The employees of `ids` whose PERSONNEL row is there, read on `tr`.
QSet<int> existing(db::Connection &conn, db::Transaction &tr, const QList<int> &ids)
{
    QSet<int> out;
    db::Query q(conn, tr, QStringLiteral("select USER_ID from PERSONNEL where USER_ID = :pID"));
    for (int id : ids) {
        q.setParam(QStringLiteral("pID"), id);
        if (q.scalar().isValid())
            out.insert(id);
    }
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

QList<int> newcomers(const QList<int> &read, const QList<int> &chosen)
{
    QSet<int> seen(read.cbegin(), read.cend());
    QList<int> out;
    for (int id : chosen) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        out.append(id);
    }
    return out;
}

QString goneText(const QStringList &names)
{
    if (names.size() == 1)
        return QStringLiteral("Сотрудник ") + names.first() + GoneOne;
    return QStringLiteral("Сотрудники ") + names.join(QStringLiteral(", ")) + GoneMany;
}

QList<int> saveMembership(db::Connection &conn, int group, const QList<int> &read, const QList<int> &chosen,
                          const QList<Conflict> &asked, const QSet<int> &moves, const std::function<void()> &progress)
{
    const QList<int> added = newcomers(read, chosen);
    const QSet<int> kept(chosen.cbegin(), chosen.cend());
    QList<int> removed;
    for (int id : read)
        if (!kept.contains(id) && !removed.contains(id))
            removed.append(id);

    db::Transaction tr(conn, db::TransactionParams::update());
    db::TransactionGuard guard(tr);
    QHash<int, Conflict> stored;
    QSet<int> alive;
    try {
        // The group must still be there, and stays there until this save ends: members written
        // to a group another operator has deleted would be seen by nobody, and those moved into
        // it would have left their own group for nothing.
        db::Query grp(conn, tr, QStringLiteral("select CODE from CLIGROUP where CODE = :pGr with lock"));
        grp.setParam(QStringLiteral("pGr"), group);
        if (!grp.scalar().isValid())
            throw common::Refused(GroupGone);
        core::memberships::lockEmployees(conn, tr, added + removed);
        // Read as stored once every other change of these employees has ended, then write: a
        // newcomer deleted meanwhile has no row left to lock and is not written.
        alive = existing(conn, tr, added);
        stored = storedGroups(conn, tr, added);
    } catch (const db::Error &e) {
        if (db::isWriteConflict(e))
            throw common::Refused(ChangedMeanwhile);
        throw;
    }
    QList<int> gone;
    QHash<int, int> askedGroup;
    for (const Conflict &c : asked)
        askedGroup.insert(c.userId, c.groupCode);
    for (int id : added) {
        if (!alive.contains(id)) {
            gone.append(id);
            continue;
        }
        // Where he is now must be where the operator was told he is, unless another operator
        // has already put him into this group.
        const auto it = stored.constFind(id);
        const int now = it == stored.cend() ? 0 : it->groupCode;
        if (now != group && now != askedGroup.value(id, 0))
            throw common::Refused(ChangedMeanwhile);
    }

    db::Query del(conn, tr, QStringLiteral("delete from CLI_IN_GR where COD_GR = :pGr and USER_ID = :pID"));
    for (int id : std::as_const(removed)) {
        del.setParam(QStringLiteral("pGr"), group);
        del.setParam(QStringLiteral("pID"), id);
        del.exec();
    }

    db::Query ins(conn, tr, QStringLiteral("insert into CLI_IN_GR (COD_GR, USER_ID) values (:pGr, :pID)"));
    db::Query upd(conn, tr,
                  QStringLiteral("update CLI_IN_GR set COD_GR = :pGr where USER_ID = :pID and COD_GR = :pOld"));
    QSet<int> pending(added.cbegin(), added.cend());
    for (int id : std::as_const(gone))
        pending.remove(id);
    for (int id : chosen) {
        if (pending.remove(id)) {
            const auto it = stored.constFind(id);
            if (it == stored.cend()) {
                ins.setParam(QStringLiteral("pGr"), group);
                ins.setParam(QStringLiteral("pID"), id);
                ins.exec();
            } else if (it->groupCode != group && moves.contains(id)) {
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
    return gone;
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
