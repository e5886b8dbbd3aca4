#include "db/testing/LockWaits.h"

#include "db/Query.h"
#include "db/Transaction.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <atomic>

namespace dbtest {

namespace {

// A statement of another attachment seen waiting on a record lock.
struct Seen
{
    bool waiting = false;
    int shortestTimeOutSec = 0;   // the shortest lock time-out among the waiters; 0: none
};

// By the monitoring tables (no `transactions`): a running statement whose own figures, or those
// of the trigger or procedure it is in, count a wait on a record lock. By the lock table (the
// `transactions` whose owners wait, see waitingTransactions): a statement of one of them,
// whatever state the monitoring tables last heard of it in. Of those, only `statement` counts.
// The monitoring tables are read afresh by every transaction.
Seen seenWaiting(db::Connection &observer, const LockStatement &statement, const QList<qint64> &transactions = {})
{
    QString sql = QStringLiteral(
        "select s.MON$SQL_TEXT, t.MON$LOCK_TIMEOUT,\n"
        "  (select list(trim(c.MON$OBJECT_NAME), '|') from MON$CALL_STACK c where c.MON$STATEMENT_ID = s.MON$STATEMENT_ID)\n"
        "from MON$STATEMENTS s join MON$TRANSACTIONS t on t.MON$TRANSACTION_ID = s.MON$TRANSACTION_ID\n"
        "where s.MON$ATTACHMENT_ID <> CURRENT_CONNECTION\n");
    if (transactions.isEmpty()) {
        sql += QStringLiteral(
            "and s.MON$STATE = 1\n"
            "and (exists (select 1 from MON$RECORD_STATS r where r.MON$STAT_ID = s.MON$STAT_ID and r.MON$RECORD_WAITS > 0)\n"
            "  or exists (select 1 from MON$CALL_STACK c join MON$RECORD_STATS r on r.MON$STAT_ID = c.MON$STAT_ID\n"
            "             where c.MON$STATEMENT_ID = s.MON$STATEMENT_ID and r.MON$RECORD_WAITS > 0))");
    } else {
        QStringList ids;
        for (const qint64 id : transactions)
            ids << QString::number(id);
        sql += QStringLiteral("and s.MON$TRANSACTION_ID in (%1)").arg(ids.join(u','));
    }
    db::Transaction tr(observer, db::TransactionParams::reading());
    db::Query q(observer, tr, sql);
    q.exec();
    Seen seen;
    while (q.next()) {
        const QString text = q.value(0).toString();
        const QStringList routines = q.value(2).toString().split(u'|', Qt::SkipEmptyParts);
        if (!statement.is(text, routines))
            continue;
        seen.waiting = true;
        const int timeOut = q.value(1).toInt();
        if (timeOut > 0 && (seen.shortestTimeOutSec == 0 || timeOut < seen.shortestTimeOutSec))
            seen.shortestTimeOutSec = timeOut;
    }
    q.close();
    tr.commit();
    return seen;
}

// What the other attachments were doing when no wait was seen, for the warning.
QString othersNow(db::Connection &observer)
{
    db::Transaction tr(observer, db::TransactionParams::reading());
    db::Query q(observer, tr, QStringLiteral(
        "select a.MON$ATTACHMENT_ID, s.MON$STATE, t.MON$LOCK_TIMEOUT,\n"
        "  (select sum(r.MON$RECORD_WAITS) from MON$RECORD_STATS r where r.MON$STAT_ID = s.MON$STAT_ID),\n"
        "  (select sum(r.MON$RECORD_WAITS) from MON$RECORD_STATS r where r.MON$STAT_ID = a.MON$STAT_ID),\n"
        "  (select sum(r.MON$RECORD_WAITS) from MON$RECORD_STATS r where r.MON$STAT_ID = t.MON$STAT_ID),\n"
        "  substring(s.MON$SQL_TEXT from 1 for 200)\n"
        "from MON$ATTACHMENTS a left join MON$STATEMENTS s on s.MON$ATTACHMENT_ID = a.MON$ATTACHMENT_ID\n"
        "left join MON$TRANSACTIONS t on t.MON$TRANSACTION_ID = s.MON$TRANSACTION_ID\n"
        "where a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION and a.MON$SYSTEM_FLAG = 0"));
    q.exec();
    QStringList lines;
    while (q.next())
        lines << QStringLiteral("att %1 state %2 timeout %3 waits stmt/att/tra %4/%5/%6: %7")
                     .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toString(), q.value(5).toString(), q.value(6).toString().simplified());
    q.close();
    tr.commit();
    return lines.isEmpty() ? QStringLiteral("no other attachment") : lines.join(QStringLiteral("; "));
}

} // namespace

LockStatement LockStatement::text(const QString &sql)
{
    LockStatement s;
    s.m_text = db::Query::engineText(sql).simplified();
    return s;
}

LockStatement LockStatement::inRoutine(const QString &name)
{
    LockStatement s;
    s.m_routine = name.trimmed().toUpper();
    return s;
}

bool LockStatement::is(const QString &engineText, const QStringList &routines) const
{
    if (!m_text.isEmpty())
        return engineText.simplified() == m_text;
    for (const QString &r : routines) {
        if (!m_routine.isEmpty() && r.trimmed().toUpper() == m_routine)
            return true;
    }
    return false;
}

QString LockStatement::toString() const
{
    return m_text.isEmpty() ? QStringLiteral("in ") + m_routine : m_text;
}

QString lockPrint(const QString &database)
{
    static std::atomic<bool> told = false;
    const QFileInfo file(database);
    if (!file.isAbsolute() || !file.exists())
        return {};
    QProcess print;
    print.start(QStringLiteral("fb_lock_print"), {QStringLiteral("-d"), file.absoluteFilePath(), QStringLiteral("-l"),
                                                   QStringLiteral("-s"), QStringLiteral("4")});
    if (!print.waitForFinished(60000) || print.exitStatus() != QProcess::NormalExit) {
        if (!told.exchange(true))
            qWarning("dbtest::lockPrint: fb_lock_print did not run (%s); waits are seen by the monitoring tables alone",
                     qUtf8Printable(print.errorString()));
        print.kill();
        print.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(print.readAllStandardOutput());
}

QList<qint64> waitingTransactionsIn(const QString &text)
{
    // Series 4 holds one lock a transaction, keyed by its number; its owner holds it
    // exclusively (state 6), and a request whose granted state differs from the asked one
    // waits.
    static const QRegularExpression keyLine(QStringLiteral(R"(^\s*Key:\s*(\d+),)"));
    static const QRegularExpression requestLine(QStringLiteral(R"(^\s*Request\s+\d+,\s*Owner:\s*(\d+),\s*State:\s*(\d+)\s*\((\d+)\))"));
    QHash<QString, QList<qint64>> ownTransactions;
    QSet<QString> waitingOwners;
    qint64 key = -1;
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(QStringLiteral("LOCK BLOCK"))) {
            key = -1;
        } else if (const auto m = keyLine.match(line); m.hasMatch()) {
            key = m.captured(1).toLongLong();
        } else if (const auto r = requestLine.match(line); r.hasMatch() && key >= 0) {
            if (r.captured(2) != r.captured(3))
                waitingOwners.insert(r.captured(1));
            else if (r.captured(2) == u"6")
                ownTransactions[r.captured(1)] << key;
        }
    }
    QList<qint64> waiting;
    for (const QString &owner : std::as_const(waitingOwners))
        waiting << ownTransactions.value(owner);
    std::sort(waiting.begin(), waiting.end());
    return waiting;
}

QList<qint64> waitingTransactions(const QString &database)
{
    return waitingTransactionsIn(lockPrint(database));
}

bool waitForLockWait(const db::ConnectParams &params, const std::function<Waiter()> &waiter,
                     const LockStatement &statement, int timeoutMs)
{
    // Any wait would do without it, a wait for another lock included.
    if (statement.isEmpty()) {
        qWarning("waitForLockWait: no statement named; the wait of another one could pass for it");
        return false;
    }
    // The observer must never be the slower side: while the waits are lengthened it gives up
    // long before a waiter would.
    const int floorSec = db::lockTimeoutFloorForTests();
    if (floorSec > 0)
        timeoutMs = std::min(timeoutMs, floorSec * 500);
    db::Connection observer;
    observer.open(params);
    const QDeadlineTimer deadline(timeoutMs);
    QDeadlineTimer lockTableDue(0);
    while (!deadline.hasExpired()) {
        Seen seen = seenWaiting(observer, statement);
        // What the monitoring tables missed the lock table shows; a reading costs a process.
        if (!seen.waiting && lockTableDue.hasExpired()) {
            if (const QList<qint64> waiting = waitingTransactions(params.database); !waiting.isEmpty())
                seen = seenWaiting(observer, statement, waiting);
            lockTableDue.setRemainingTime(100);
        }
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
            qWarning("waitForLockWait: the other side ended without being seen waiting in \"%s\"",
                     qUtf8Printable(statement.toString()));
            return false;
        case Waiter::EndedInLockTimeOut:
            return true;
        }
        QThread::msleep(5);   // a poll, not an order: the test goes on only on what it saw
    }
    QStringList waiting;
    for (const qint64 id : waitingTransactions(params.database))
        waiting << QString::number(id);
    qWarning("waitForLockWait: no wait of \"%s\" seen in %d ms; the others now: %s; transactions waiting by the lock "
             "table: %s",
             qUtf8Printable(statement.toString()), timeoutMs, qUtf8Printable(othersNow(observer)),
             waiting.isEmpty() ? "none" : qUtf8Printable(waiting.join(u", ")));
    return false;
}

bool waitForLockWait(const db::ConnectParams &params, const std::function<bool()> &finished,
                     const LockStatement &statement, int timeoutMs)
{
    if (db::lockTimeoutFloorForTests() <= 0)
        qWarning("waitForLockWait: no dbtest::LongLockWaits alive; a loaded machine can end the wait before it is seen");
    std::function<Waiter()> waiter;
    if (finished)
        waiter = [&finished] { return finished() ? Waiter::Ended : Waiter::Running; };
    return waitForLockWait(params, waiter, statement, timeoutMs);
}

CommitOnceSeenWaiting::CommitOnceSeenWaiting(const db::ConnectParams &params, db::Transaction &tr,
                                             const LockStatement &statement)
    : m_thread([this, params, &tr, statement] {
        m_waited = waitForLockWait(params, [this] { return m_written.load(); }, statement);
        tr.commit();
    })
{
}

CommitOnceSeenWaiting::~CommitOnceSeenWaiting()
{
    finish();
}

bool CommitOnceSeenWaiting::finish()
{
    m_written = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_waited;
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
