#include "db/testing/LockWaits.h"

#include "db/Query.h"
#include "db/Transaction.h"

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>

namespace dbtest {

namespace {

// A running statement of another attachment whose own figures, or those of the trigger or
// procedure it is in, count a wait on a record lock. The monitoring tables are read afresh by
// every transaction.
struct Seen
{
    bool waiting = false;
    int shortestTimeOutSec = 0;   // the shortest lock time-out among the waiters; 0: none
};

Seen seenWaiting(db::Connection &observer, const QString &sqlPart)
{
    QString sql = QStringLiteral(
        "select count(*), min(case when t.MON$LOCK_TIMEOUT > 0 then t.MON$LOCK_TIMEOUT end)\n"
        "from MON$STATEMENTS s join MON$TRANSACTIONS t on t.MON$TRANSACTION_ID = s.MON$TRANSACTION_ID\n"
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
    q.exec();
    Seen seen;
    if (q.next()) {
        seen.waiting = q.value(0).toInt() > 0;
        seen.shortestTimeOutSec = q.value(1).toInt();
    }
    q.close();
    tr.commit();
    return seen;
}

} // namespace

bool waitForLockWait(const db::ConnectParams &params, const std::function<Waiter()> &waiter, const QString &sqlPart,
                     int timeoutMs)
{
    // The observer must never be the slower side: while the waits are lengthened it gives up
    // long before a waiter would.
    const int floorSec = db::lockTimeoutFloorForTests();
    if (floorSec > 0)
        timeoutMs = std::min(timeoutMs, floorSec * 500);
    db::Connection observer;
    observer.open(params);
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const Seen seen = seenWaiting(observer, sqlPart);
        if (seen.waiting) {
            // A waiter whose transaction began before LongLockWaits keeps the short time-out,
            // and its test would pass only while the machine is quick enough: a fault of the
            // test, told at once.
            if (floorSec > 0 && seen.shortestTimeOutSec > 0 && seen.shortestTimeOutSec < floorSec) {
                qWarning("waitForLockWait: the waiting transaction began before dbtest::LongLockWaits "
                         "(its lock time-out is %d s)", seen.shortestTimeOutSec);
                return false;
            }
            return true;
        }
        switch (waiter ? waiter() : Waiter::Running) {
        case Waiter::Running:
            break;
        case Waiter::Ended:
            qWarning("waitForLockWait: the other side ended without being seen waiting");
            return false;
        case Waiter::EndedInLockTimeOut:
            return true;
        }
        QThread::msleep(5);   // a poll, not an order: the test goes on only on what it saw
    }
    qWarning("waitForLockWait: no wait seen in %d ms", timeoutMs);
    return false;
}

bool waitForLockWait(const db::ConnectParams &params, const std::function<bool()> &finished, const QString &sqlPart,
                     int timeoutMs)
{
    if (db::lockTimeoutFloorForTests() <= 0)
        qWarning("waitForLockWait: no dbtest::LongLockWaits alive; a loaded machine can end the wait before it is seen");
    std::function<Waiter()> waiter;
    if (finished)
        waiter = [&finished] { return finished() ? Waiter::Ended : Waiter::Running; };
    return waitForLockWait(params, waiter, sqlPart, timeoutMs);
}

LongLockWaits::LongLockWaits(int seconds)
    : m_former(db::setLockTimeoutFloorForTests(seconds))
{
}

LongLockWaits::~LongLockWaits()
{
    db::setLockTimeoutFloorForTests(m_former);
}

} // namespace dbtest
