/*
 * Writes an employee's dismissal to the database, moves his department and job to given ones, and
 * checks a brigade membership against his service periods. dismiss() owns the transaction and
 * turns a write conflict into a refusal, while dismissIn() issues the statements inside it and
 * commits nothing itself. followLastPeriod() works the same way in a transaction of its own. Both
 * send their updates through run(), which binds parameters by name. membershipRefusal() touches no
 * database: it walks a list of periods that the caller has sorted by start.
 */
#include "personnel/ServiceHistory.h"

#include "common/Refused.h"
#include "core/MembershipStore.h"
#include "db/Conflict.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QDateTime>

namespace personnel::history {

namespace {

// Executes one statement that returns no rows, inside the caller's transaction. Each key of
// `params` is bound by name, so a map shared by several statements should hold only names that
// each of them uses.
void run(db::Connection &conn, db::Transaction &tr, const QString &sql, const QVariantMap &params)
{
    db::Query q(conn, tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.exec();
}

QString ddmmyyyy(const QDate &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

namespace {

// The steps run in a fixed order: the employee's lock first, then his latest period, schedules,
// group, and last his kind and card. An exception at any step leaves before the caller's commit.
// It must therefore be called within an open transaction and must not commit part of the work.
void dismissIn(db::Connection &conn, db::Transaction &tr, const Dismissal &d)
{
    const QDateTime day(d.day, QTime(0, 0));
    const QDateTime monthStart(QDate(d.day.year(), d.day.month(), 1), QTime(0, 0));
    const QDateTime end(d.day, QTime(23, 59, 59));
    const QString u = QStringLiteral("pU");
    // The employee's row first, as every writer of his memberships locks it: a change of them
    // by another operator at this moment is waited for, and his memberships, that one's
    // included, end on the day.
    if (!core::memberships::closeOnDismissal(conn, tr, d.userId, d.day))
        throw common::Refused(DismissalBusyText);
    // Ordering by start and then by CODE, both descending, settles which period is the latest even
    // when two start on the same day. An employee without periods is no error: the update is
    // skipped.
    if (d.endsLastPeriod) {
        // His latest period as stored now, behind the lock the writers of his brigades read
        // the dismissal under.
        db::Query last(conn, tr,
                       QStringLiteral("select first 1 CODE, DATE_START from PERS_HISTORY where USER_ID = :pU "
                                      "order by DATE_START desc, CODE desc"));
        last.setParam(u, d.userId);
        last.exec();
        if (last.next()) {
            // Code and start are copied out before the cursor is closed, because the update below
            // needs them after the row is gone.
            const QVariant code = last.value(0);
            const QDateTime start = last.value(1).toDateTime();
            last.close();
            // The end never falls before the start: with a dismissal on 15 March, a period begun
            // on 1 February ends on 15 March, but one that starts on 20 March ends on 20 March. A
            // missing start gives the dismissal day.
            run(conn, tr, QStringLiteral("update PERS_HISTORY set DATE_END = :pE, REASON = 3, NAKAZ = :pOrder where CODE = :pC"),
                {{QStringLiteral("pC"), code},
                 {QStringLiteral("pE"), start.isValid() && start > day ? start : day},
                 {QStringLiteral("pOrder"), d.order.trimmed()}});
        }
    }
    // The dismissal day is his last working day: the day rows after it go, of this month's
    // schedule and of the later ones that go.
    run(conn, tr,
        QStringLiteral("delete from TIMETABLE where DAT > :pD and COD_GRAF in "
                       "(select CODE from GRAPHS where USER_ID = :pU and MON >= :pMon)"),
        {{u, d.userId}, {QStringLiteral("pD"), day}, {QStringLiteral("pMon"), monthStart}});
    // Must follow the TIMETABLE delete, which finds its rows through GRAPHS. For a dismissal on 15
    // March a schedule with MON of 1 March is not later than the day and stays, keeping its day
    // rows up to the 15th; one with MON of 1 April goes.
    run(conn, tr, QStringLiteral("delete from GRAPHS where USER_ID = :pU and MON > :pD"),
        {{u, d.userId}, {QStringLiteral("pD"), day}});
    run(conn, tr, QStringLiteral("delete from CLI_IN_GR where USER_ID = :pU"), {{u, d.userId}});
    if (d.fireKind > 0) {
        run(conn, tr, QStringLiteral("update PERSONNEL set CLI_KIND = :pK where USER_ID = :pU"),
            {{u, d.userId}, {QStringLiteral("pK"), d.fireKind}});
        // The card he holds as stored now: the one the window showed may have gone to another
        // employee meanwhile, whose pass must not end with this dismissal.
        db::Query held(conn, tr, QStringLiteral("select coalesce(CLI_N, 0) from PERSONNEL where USER_ID = :pU"));
        held.setParam(u, d.userId);
        // A NULL card number reads as 0 here, and the card statements below are then skipped.
        const int cliN = held.scalar().toInt();
        if (cliN > 0) {
            const QVariantMap card{{QStringLiteral("pN"), cliN}, {QStringLiteral("pT"), end}};
            run(conn, tr, QStringLiteral("update CLITAB set CLI_KIND = :pK, OFF_KD = :pName where N = :pN"),
                {{QStringLiteral("pN"), cliN}, {QStringLiteral("pK"), d.fireKind},
                 {QStringLiteral("pName"), d.fireKindName}});
            // The validity end is limited, never lengthened; a card without one gets one.
            run(conn, tr,
                QStringLiteral("update CLI_EXPIRE set EXPDATETIME = :pT "
                               "where CLI_N = :pN and (EXPDATETIME is null or EXPDATETIME > :pT)"),
                card);
            // The counterpart of the update above: it adds a row only where the card has none.
            // RDB$DATABASE supplies exactly one row to select from, and the casts give the
            // parameters a type, which Firebird cannot infer in a select list.
            run(conn, tr,
                QStringLiteral("insert into CLI_EXPIRE (CLI_N, EXPDATETIME) select cast(:pN as integer), cast(:pT as timestamp) from RDB$DATABASE "
                               "where not exists (select 1 from CLI_EXPIRE where CLI_N = :pN)"),
                card);
            // Only status 1 turns into 3; a card in another status keeps it.
            run(conn, tr, QStringLiteral("update PERSONNEL set CARD_STS = 3 where USER_ID = :pU and CARD_STS = 1"),
                {{u, d.userId}});
            // The null DATE_END picks the open row, so closed history of the same card keeps its
            // own dates and reasons.
            run(conn, tr,
                QStringLiteral("update HIST_PCARD set DATE_END = :pT, REASON = '3', FIO_OPER_END = :pOper "
                               "where USER_ID = :pU and CLI_N = :pN and DATE_END is null"),
                {{u, d.userId}, {QStringLiteral("pN"), cliN}, {QStringLiteral("pT"), end},
                 {QStringLiteral("pOper"), d.operNick}});
        }
    }
}

} // namespace

// `d` is applied whole or not at all: the commit is reached only when dismissIn() returns
// normally.
void dismiss(db::Connection &conn, const Dismissal &d)
{
    try {
        db::Transaction tr(conn);
        db::TransactionGuard guard(tr);
        dismissIn(conn, tr, d);
        guard.commit();
    } catch (const db::Error &e) {
        // A conflict with another operator's change becomes the same refusal as a failed lock, so
        // the caller has one case to handle. Other database errors pass on unchanged.
        if (db::isWriteConflict(e))
            throw common::Refused(DismissalBusyText);
        throw;
    }
}

void followLastPeriod(db::Connection &conn, int userId, int cliN, int dep, int job)
{
    db::Transaction tr(conn);
    db::TransactionGuard guard(tr);
    run(conn, tr, QStringLiteral("update PERSONNEL set DEPARTMENT_ID = :pD, PROFESSION_ID = :pJ where USER_ID = :pU"),
        {{QStringLiteral("pU"), userId}, {QStringLiteral("pD"), dep}, {QStringLiteral("pJ"), job}});
    // Without a card number only PERSONNEL changes. The names are looked up by the new codes, so a
    // code with no matching row puts NULL on the card.
    if (cliN > 0)
        run(conn, tr,
            QStringLiteral("update CLITAB set DEPAR = (select NAME from DEPARTMENT where CODE = :pD), "
                           "JOB = (select NAME from PROFESSION where PROFESSION_ID = :pJ) where N = :pN "
                           "and N = (select CLI_N from PERSONNEL where USER_ID = :pU)"),   // still his card
            {{QStringLiteral("pN"), cliN}, {QStringLiteral("pD"), dep}, {QStringLiteral("pJ"), job},
             {QStringLiteral("pU"), userId}});
    guard.commit();
}

// Checks three things in turn: that the first period has begun by `start`, that the periods follow
// one another without a gap, and that the last one reaches `end`. The first failure decides the
// text.
QString membershipRefusal(const QList<Period> &periods, const QDate &start, const QDate &end)
{
    if (periods.isEmpty())
        return QStringLiteral("Сотрудник не числился в выбранном подразделении в этот период!");
    const Period &first = periods.first();
    if (first.start > start)
        return QStringLiteral("Сотрудник не числился в выбранном подразделении ") + ddmmyyyy(start)
            + QStringLiteral("!\n Дата приема в подразделение - ") + ddmmyyyy(first.start) + QLatin1Char('.');
    // An open first period has no end to outrun, so nothing further is checked.
    if (!first.end.isValid())
        return {};
    // `c` is the date reached so far. Starting it at the first period's own start makes the
    // distance zero on the first pass, so that period always gets through the gap test.
    QDate c = first.start;
    for (const Period &p : periods) {
        // Adjoining periods may lie one day apart. After an end on 10 May, a start on 11 May gives
        // 1 + 1 = 2 and passes; a start on 12 May gives 3 and is refused.
        if (qAbs(c.daysTo(p.start)) + 1 > 2)
            return QStringLiteral("Сотрудник не числился в выбранном подразделении с ") + ddmmyyyy(c)
                + QStringLiteral(" по ") + ddmmyyyy(p.start) + QLatin1Char('!');
        c = p.end;
        if (!c.isValid())
            return {};
    }
    // An open membership is compared as if it ended in the year 2500, so a last period closed on,
    // say, 31 May 2024 is refused for it.
    const QDate e = end.isValid() ? end : QDate(2500, 12, 1);
    if (e > c)
        return QStringLiteral("Сотрудник числился в выбранном подразделении только до ") + ddmmyyyy(c)
            + QLatin1Char('!');
    return {};
}

} // namespace personnel::history
