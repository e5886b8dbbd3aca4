/*
 * Reads and changes the CLI_IN_BRIG rows that tie an employee to a brigade over a span of days.
 * Adding and editing take the same path inside one transaction: lock the employee's rows, read
 * them, let core::memberships plan the result, write the planned ends and deletions, then store
 * the row itself. The lock must come before the read, or the plan could rest on rows another
 * transaction is still changing. An open membership is a null DATE_END in the table and an invalid
 * QDate in memory, and the helpers convert between the two.
 */
#include "schedules/Brigades.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

namespace schedules::brigades {

using core::memberships::Period;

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

// Applies a plan's effects on rows that already exist; the callers store the added or edited row
// themselves. With both lists empty, neither statement runs.
void writeEnds(db::Connection &conn, db::Transaction &tr, const core::memberships::Plan &plan)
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

// Locks the employee's memberships for this transaction, so two operators changing the same
// person one after the other never both plan from the same rows.
void lockRows(db::Connection &conn, db::Transaction &tr, int userId)
{
    // Assigning the column to itself keeps its value but still counts as a write, so the rows stay
    // held until the transaction ends.
    db::Query q(conn, tr, QStringLiteral("update CLI_IN_BRIG set USER_ID = USER_ID where USER_ID = :pID"));
    q.setParam(QStringLiteral("pID"), userId);
    q.exec();
}

} // namespace

QList<Period> memberships(db::Connection &conn, int userId)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    QList<Period> rows = readRows(conn, tr, userId);
    tr.commit();
    return rows;
}

AddOutcome addMember(db::Connection &conn, int brigade, int userId, const QDate &d, int *newCode)
{
    db::Transaction tr(conn, db::TransactionParams::update());
    db::TransactionGuard guard(tr);
    {
        db::Query brig(conn, tr, QStringLiteral("select CODE from BRIGTAB where CODE = :pCode"));
        brig.setParam(QStringLiteral("pCode"), brigade);
        if (brig.scalar().isNull())
            return AddOutcome::BrigadeGone;
    }
    lockRows(conn, tr, userId);
    const auto plan = core::memberships::planAdd(readRows(conn, tr, userId), brigade, d);
    writeEnds(conn, tr, plan);
    // Generators work outside transaction control, so an add that fails after this point leaves a
    // gap in the codes.
    db::Query gen(conn, tr, QStringLiteral("select gen_id(CLI_GEN_BRIG, 1) from RDB$DATABASE"));
    const int code = gen.scalar().toInt();
    db::Query ins(conn, tr,
                  QStringLiteral("insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START, DATE_END)\n"
                                 "values (:pCode, :pBrig, :pID, :pStart, :pEnd)"));
    ins.setParam(QStringLiteral("pCode"), code);
    ins.setParam(QStringLiteral("pBrig"), brigade);
    ins.setParam(QStringLiteral("pID"), userId);
    ins.setParam(QStringLiteral("pStart"), d.startOfDay());
    // The end comes from the plan, since the caller gives only a start day; an open result is
    // stored as null.
    ins.setParam(QStringLiteral("pEnd"), dateOrNull(plan.result.end));
    ins.exec();
    guard.commit();
    // Handed out only after the commit, so the caller never receives the code of a row that was
    // not stored.
    if (newCode)
        *newCode = code;
    return AddOutcome::Added;
}

EditOutcome editMember(db::Connection &conn, int code, const QDate &start, const QDate &end, QList<Conflict> *conflicts)
{
    // An end equal to the start passes as a one-day membership, and an invalid end passes as open.
    // With start 10.03 and end 09.03 the edit stops here, before a transaction begins; an invalid
    // start gives the same outcome.
    if (!start.isValid() || (end.isValid() && end < start))
        return EditOutcome::EndBeforeStart;
    db::Transaction tr(conn, db::TransactionParams::update());
    db::TransactionGuard guard(tr);
    int userId = 0;
    int brigade = 0;
    {
        db::Query own(conn, tr, QStringLiteral("select USER_ID, COD_BRIG from CLI_IN_BRIG where CODE = :pCode"));
        own.setParam(QStringLiteral("pCode"), code);
        own.exec();
        if (!own.next())
            return EditOutcome::RowGone;
        userId = own.value(0).toInt();
        brigade = own.value(1).toInt();
    }
    lockRows(conn, tr, userId);
    // The rows just read still hold the edited membership with its old dates; the new Period
    // carries the same code, and its brigade comes from the table because an edit changes dates
    // only.
    const auto plan = core::memberships::planEdit(readRows(conn, tr, userId), Period{code, brigade, start, end});
    if (!plan.ok()) {
        if (conflicts) {
            // The caller's list is replaced only on refusal; the other outcomes leave it as it
            // was.
            conflicts->clear();
            db::Query b(conn, tr, QStringLiteral("select KOD, NAIM from BRIGTAB where CODE = :pCode"));
            for (const Period &p : plan.conflicts) {
                b.setParam(QStringLiteral("pCode"), p.brigade);
                b.exec();
                // Starts empty for each conflict, so a brigade missing from BRIGTAB yields a blank
                // text, not the previous brigade's.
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
    db::Query upd(conn, tr,
                  QStringLiteral("update CLI_IN_BRIG set DATE_START = :pStart, DATE_END = :pEnd where CODE = :pCode"));
    upd.setParam(QStringLiteral("pStart"), start.startOfDay());
    upd.setParam(QStringLiteral("pEnd"), dateOrNull(end));
    upd.setParam(QStringLiteral("pCode"), code);
    upd.exec();
    guard.commit();
    return EditOutcome::Saved;
}

QString conflictMessage(const QString &fio, const Conflict &c)
{
    QString text = QStringLiteral("Сотрудник ") + fio + QStringLiteral(" c ")
                   + c.period.start.toString(QStringLiteral("dd.MM.yyyy"));
    // A membership from 1 to 31 March 2024 reads "c 01.03.2024 по 31.03.2024"; an open one stops
    // after the start date.
    if (!c.period.isOpen())
        text += QStringLiteral(" по ") + c.period.end.toString(QStringLiteral("dd.MM.yyyy"));
    text += QStringLiteral(" записан в бригаду \"") + c.brigadeText
            + QStringLiteral("\". Человек не может находиться одновременно в 2-х бригадах. Изменения не принимаются!");
    return text;
}

} // namespace schedules::brigades
