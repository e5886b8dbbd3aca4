#include "core/MembershipStore.h"

#include "common/Refused.h"
#include "db/Conflict.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <algorithm>
#include <optional>

namespace core::memberships {

namespace {

QList<Period> readRows(db::Connection &conn, db::Transaction &tr, int userId)
{
    db::Query q(conn, tr,
                QStringLiteral("select CODE, COD_BRIG, DATE_START, DATE_END from CLI_IN_BRIG\n"
                               "where USER_ID = :pID\norder by DATE_START, CODE"));
    q.setParam(QStringLiteral("pID"), userId);
    q.exec();
    QList<Period> rows;
    while (q.next())
        rows.append(Period{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDateTime().date(),
                           q.isNull(3) ? QDate() : q.value(3).toDateTime().date()});
    return rows;
}

QVariant dateOrNull(const QDate &d)
{
    return d.isValid() ? QVariant(d.startOfDay()) : QVariant();
}

void writeEnds(db::Connection &conn, db::Transaction &tr, const Plan &plan)
{
    db::Query upd(conn, tr, QStringLiteral("update CLI_IN_BRIG set DATE_END = :pEnd where CODE = :pCode"));
    for (const Period &p : plan.updated) {
        upd.setParam(QStringLiteral("pEnd"), dateOrNull(p.end));
        upd.setParam(QStringLiteral("pCode"), p.code);
        upd.exec();
    }
    db::Query del(conn, tr, QStringLiteral("delete from CLI_IN_BRIG where CODE = :pCode"));
    for (int code : plan.deleted) {
        del.setParam(QStringLiteral("pCode"), code);
        del.exec();
    }
}

// Runs one change; another operator's change of the same employee at this moment makes it
// `busy` (nothing written, the transaction rolled back by its guard).
template<typename Outcome, typename Work>
Outcome unlessBusy(Outcome busy, Work work)
{
    try {
        return work();
    } catch (const db::Error &e) {
        if (db::isWriteConflict(e))
            return busy;
        throw;
    }
}

bool brigadeExists(db::Connection &conn, db::Transaction &tr, int brigade)
{
    db::Query brig(conn, tr, QStringLiteral("select CODE from BRIGTAB where CODE = :pCode"));
    brig.setParam(QStringLiteral("pCode"), brigade);
    return !brig.scalar().isNull();
}

// The employee and brigade of a stored row; none when it is gone.
std::optional<std::pair<int, int>> ownerOf(db::Connection &conn, db::Transaction &tr, int code)
{
    db::Query own(conn, tr, QStringLiteral("select USER_ID, COD_BRIG from CLI_IN_BRIG where CODE = :pCode"));
    own.setParam(QStringLiteral("pCode"), code);
    own.exec();
    if (!own.next())
        return std::nullopt;
    return std::pair{own.value(0).toInt(), own.value(1).toInt()};
}

int insertRow(db::Connection &conn, db::Transaction &tr, int userId, const Period &row)
{
    db::Query gen(conn, tr, QStringLiteral("select gen_id(CLI_GEN_BRIG, 1) from RDB$DATABASE"));
    const int code = gen.scalar().toInt();
    db::Query ins(conn, tr,
                  QStringLiteral("insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START, DATE_END)\n"
                                 "values (:pCode, :pBrig, :pID, :pStart, :pEnd)"));
    ins.setParam(QStringLiteral("pCode"), code);
    ins.setParam(QStringLiteral("pBrig"), row.brigade);
    ins.setParam(QStringLiteral("pID"), userId);
    ins.setParam(QStringLiteral("pStart"), row.start.startOfDay());
    ins.setParam(QStringLiteral("pEnd"), dateOrNull(row.end));
    ins.exec();
    return code;
}

// The day of the employee's dismissal: the end of his latest service period when that period
// ended in dismissal; none while he works. Read under his lock, as the dismissal writes it
// behind the same lock.
QDate dismissalDay(db::Connection &conn, db::Transaction &tr, int userId)
{
    db::Query q(conn, tr,
                QStringLiteral("select first 1 DATE_END, REASON from PERS_HISTORY where USER_ID = :pID\n"
                               "order by DATE_START desc, CODE desc"));
    q.setParam(QStringLiteral("pID"), userId);
    q.exec();
    if (!q.next() || q.isNull(0) || q.isNull(1) || q.value(1).toInt() != 3)
        return {};
    return q.value(0).toDateTime().date();
}

// A dismissed employee is in no brigade after his last day: a membership to be stored that
// runs past it, or has no end, is refused.
void refuseAfterDismissal(db::Connection &conn, db::Transaction &tr, int userId, const Period &row)
{
    const QDate day = dismissalDay(conn, tr, userId);
    if (day.isValid() && (row.isOpen() || row.end > day))
        throw common::Refused(afterDismissalText(day));
}

// Plans the row `edited` against the employee's rows, locked by the caller, and, unless
// refused, writes the other rows' new ends and the stored row's brigade and dates (a new row,
// code 0, is left to the caller).
EditOutcome store(db::Connection &conn, db::Transaction &tr, int userId, const Period &edited,
                  QList<Conflict> *conflicts)
{
    refuseAfterDismissal(conn, tr, userId, edited);
    const auto plan = planEdit(readRows(conn, tr, userId), edited);
    if (!plan.ok()) {
        if (conflicts) {
            conflicts->clear();
            db::Query b(conn, tr, QStringLiteral("select KOD, NAIM from BRIGTAB where CODE = :pCode"));
            for (const Period &p : plan.conflicts) {
                b.setParam(QStringLiteral("pCode"), p.brigade);
                b.exec();
                QString textOf;
                if (b.next())
                    textOf = b.value(0).toString() + QLatin1Char(' ') + b.value(1).toString();
                b.close();
                conflicts->append(Conflict{p, textOf});
            }
        }
        return EditOutcome::Refused;
    }
    writeEnds(conn, tr, plan);
    if (edited.code != 0) {
        db::Query upd(conn, tr,
                      QStringLiteral("update CLI_IN_BRIG set COD_BRIG = :pBrig, DATE_START = :pStart, DATE_END = :pEnd "
                                     "where CODE = :pCode"));
        upd.setParam(QStringLiteral("pBrig"), edited.brigade);
        upd.setParam(QStringLiteral("pStart"), edited.start.startOfDay());
        upd.setParam(QStringLiteral("pEnd"), dateOrNull(edited.end));
        upd.setParam(QStringLiteral("pCode"), edited.code);
        upd.exec();
        if (upd.rowsAffected() == 0)   // never Saved with nothing stored
            return EditOutcome::RowGone;
    }
    return EditOutcome::Saved;
}

} // namespace

bool lockEmployee(db::Connection &conn, db::Transaction &tr, int userId)
{
    db::Query q(conn, tr, EmployeeLockSql);
    q.setParam(QStringLiteral("pID"), userId);
    q.exec();
    const bool there = q.next();
    q.close();
    return there;
}

void lockEmployees(db::Connection &conn, db::Transaction &tr, QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (int id : std::as_const(ids))
        lockEmployee(conn, tr, id);
}

QList<Period> stored(db::Connection &conn, int userId)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    QList<Period> rows = readRows(conn, tr, userId);
    tr.commit();
    return rows;
}

AddOutcome addMember(db::Connection &conn, int brigade, int userId, const QDate &d, int *newCode)
{
    return unlessBusy(AddOutcome::Busy, [&] {
        db::Transaction tr(conn, db::TransactionParams::update());
        db::TransactionGuard guard(tr);
        if (!brigadeExists(conn, tr, brigade))
            return AddOutcome::BrigadeGone;
        if (!lockEmployee(conn, tr, userId))   // deleted by the operator whose change came first
            throw common::Refused(EmployeeGoneText);
        const auto plan = planAdd(readRows(conn, tr, userId), brigade, d);
        refuseAfterDismissal(conn, tr, userId, plan.result);
        writeEnds(conn, tr, plan);
        const int code = insertRow(conn, tr, userId, plan.result);
        guard.commit();
        if (newCode)
            *newCode = code;
        return AddOutcome::Added;
    });
}

EditOutcome editMember(db::Connection &conn, int code, const QDate &start, const QDate &end, QList<Conflict> *conflicts)
{
    if (!start.isValid() || (end.isValid() && end < start))
        return EditOutcome::EndBeforeStart;
    return unlessBusy(EditOutcome::Busy, [&] {
        db::Transaction tr(conn, db::TransactionParams::update());
        db::TransactionGuard guard(tr);
        const auto owner = ownerOf(conn, tr, code);
        if (!owner)
            return EditOutcome::RowGone;
        lockEmployee(conn, tr, owner->first);
        // Read again behind the lock: another operator's change that came first may have
        // deleted the row, or given it to another employee, meanwhile.
        const auto locked = ownerOf(conn, tr, code);
        if (!locked || locked->first != owner->first)
            return EditOutcome::RowGone;
        const EditOutcome out = store(conn, tr, owner->first, Period{code, locked->second, start, end}, conflicts);
        if (out == EditOutcome::Saved)
            guard.commit();
        return out;
    });
}

EditOutcome saveMember(db::Connection &conn, int userId, int code, int brigade, const QDate &start,
                       const QDate &end, QList<Conflict> *conflicts, int *newCode)
{
    if (!start.isValid() || (end.isValid() && end < start))
        return EditOutcome::EndBeforeStart;
    return unlessBusy(EditOutcome::Busy, [&] {
        db::Transaction tr(conn, db::TransactionParams::update());
        db::TransactionGuard guard(tr);
        if (code != 0) {
            const auto owner = ownerOf(conn, tr, code);
            if (!owner || owner->first != userId)
                return EditOutcome::RowGone;
        }
        if (!brigadeExists(conn, tr, brigade))
            return EditOutcome::BrigadeGone;
        if (!lockEmployee(conn, tr, userId))   // deleted by the operator whose change came first
            throw common::Refused(EmployeeGoneText);
        if (code != 0) {
            // Read again behind the lock: deleted by the operator whose change came first.
            const auto owner = ownerOf(conn, tr, code);
            if (!owner || owner->first != userId)
                return EditOutcome::RowGone;
        }
        Period row{code, brigade, start, end};
        const EditOutcome out = store(conn, tr, userId, row, conflicts);
        if (out != EditOutcome::Saved)
            return out;
        if (code == 0) {
            const int added = insertRow(conn, tr, userId, row);
            if (newCode)
                *newCode = added;
        }
        guard.commit();
        return out;
    });
}

RemoveOutcome removeMember(db::Connection &conn, int code, int userId)
{
    return unlessBusy(RemoveOutcome::Busy, [&] {
        db::Transaction tr(conn, db::TransactionParams::update());
        db::TransactionGuard guard(tr);
        const auto owner = ownerOf(conn, tr, code);
        if (!owner || (userId != 0 && owner->first != userId))
            return RemoveOutcome::RowGone;
        lockEmployee(conn, tr, owner->first);
        db::Query del(conn, tr, QStringLiteral("delete from CLI_IN_BRIG where CODE = :pCode"));
        del.setParam(QStringLiteral("pCode"), code);
        del.exec();
        if (del.rowsAffected() == 0)   // deleted by the operator whose change came first
            return RemoveOutcome::RowGone;
        guard.commit();
        return RemoveOutcome::Removed;
    });
}

bool closeOnDismissal(db::Connection &conn, db::Transaction &tr, int userId, const QDate &day)
{
    return unlessBusy(false, [&] {
        lockEmployee(conn, tr, userId);
        // A membership that was to start after his last day never begins: ending it on that
        // day would store an end before its start.
        db::Query later(conn, tr,
                        QStringLiteral("delete from CLI_IN_BRIG where USER_ID = :pU and DATE_START > :pD"));
        later.setParam(QStringLiteral("pD"), day.startOfDay());
        later.setParam(QStringLiteral("pU"), userId);
        later.exec();
        // Every other one that runs past that day, open or not, ends on it.
        db::Query q(conn, tr,
                    QStringLiteral("update CLI_IN_BRIG set DATE_END = :pD where USER_ID = :pU "
                                   "and (DATE_END is null or DATE_END > :pD)"));
        q.setParam(QStringLiteral("pD"), day.startOfDay());
        q.setParam(QStringLiteral("pU"), userId);
        q.exec();
        return true;
    });
}

QString afterDismissalText(const QDate &day)
{
    return QStringLiteral("Сотрудник уволен ") + day.toString(QStringLiteral("dd.MM.yyyy"))
           + QStringLiteral("! После даты увольнения он не может числиться в бригаде. Изменения не принимаются!");
}

QString conflictMessage(const QString &fio, const Conflict &c)
{
    QString text = QStringLiteral("Сотрудник ") + fio + QStringLiteral(" c ")
                   + c.period.start.toString(QStringLiteral("dd.MM.yyyy"));
    if (!c.period.isOpen())
        text += QStringLiteral(" по ") + c.period.end.toString(QStringLiteral("dd.MM.yyyy"));
    text += QStringLiteral(" записан в бригаду \"") + c.brigadeText
            + QStringLiteral("\". Человек не может находиться одновременно в 2-х бригадах. Изменения не принимаются!");
    return text;
}

} // namespace core::memberships
