#include "db/testing/LockWaits.h"

#include "db/Query.h"
#include "db/Transaction.h"

#include <QDeadlineTimer>
#include <QThread>

namespace dbtest {

namespace {

// A running statement of another attachment whose own figures, or those of the trigger or
// procedure it is in, count a wait on a record lock. The monitoring tables are read afresh by
// every transaction.
bool seenWaiting(db::Connection &observer, const QString &sqlPart)
{
    QString sql = QStringLiteral(
        "select count(*) from MON$STATEMENTS s\n"
        "where s.MON$STATE = 1 and s.MON$ATTACHMENT_ID <> CURRENT_CONNECTION\n"
        "and (exists (select 1 from MON$RECORD_STATS r where r.MON$STAT_ID = s.MON$STAT_ID and r.MON$RECORD_WAITS > 0)\n"
        "  or exists (select 1 from MON$CALL_STACK c join MON$RECORD_STATS r on r.MON$STAT_ID = c.MON$STAT_ID\n"
        "             where c.MON$STATEMENT_ID = s.MON$STATEMENT_ID and r.MON$RECORD_WAITS > 0))");
    if (!sqlPart.isEmpty())
        sql += QStringLiteral(
            "\nand (s.MON$SQL_TEXT containing :pPart or exists (select 1 from MON$CALL_STACK c\n"
            "     where c.MON$STATEMENT_ID = s.MON$STATEMENT_ID and c.MON$OBJECT_NAME containing :pPart))");
    db::Transaction tr(observer, db::TransactionParams::reading());
    db::Query q(observer, tr, sql);
    if (!sqlPart.isEmpty())
        q.setParam(QStringLiteral("pPart"), sqlPart);
    const bool waiting = q.scalar().toInt() > 0;
    tr.commit();
    return waiting;
}

} // namespace

bool waitForLockWait(const db::ConnectParams &params, const std::function<bool()> &finished, const QString &sqlPart,
                     int timeoutMs)
{
    db::Connection observer;
    observer.open(params);
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (seenWaiting(observer, sqlPart))
            return true;
        if (finished && finished())
            return false;
        QThread::msleep(5);   // a poll, not an order: the test goes on only on what it saw
    }
    return false;
}

} // namespace dbtest
