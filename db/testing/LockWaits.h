#pragma once

#include "db/Connection.h"
#include "db/Transaction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>

namespace dbtest {

// The statement a test waits to see waiting for a lock, named so that no other statement's wait
// passes for it: a piece of a text would not do ("from PERSONNEL" is also "delete from
// PERSONNEL", "update T set N = N" also "update T set N = N + 1").
class LockStatement
{
public:
    // The statement whole, as the program hands it to its query: named parameters as written
    // (":pID"), only runs of white space may differ.
    static LockStatement text(const QString &sql);
    // A statement that waits inside the trigger or procedure of this name (the whole name).
    static LockStatement inRoutine(const QString &name);

    bool isEmpty() const { return m_text.isEmpty() && m_routine.isEmpty(); }
    // Whether a statement the engine runs, its text as the monitoring tables show it and the
    // triggers and procedures it is in, is this one.
    bool is(const QString &engineText, const QStringList &routines) const;
    QString toString() const;

private:
    QString m_text;      // as the engine is given it, white space simplified
    QString m_routine;   // upper case
};

// Orders two operators of a test without sleeping: the test goes on once the other
// connection is seen, through the engine's monitoring tables, waiting for a row lock that
// another transaction holds, however loaded the machine is.
//
//     dbtest::LongLockWaits longWaits;   // first: before any side of the test starts
//     std::thread b([&] { outcome = writeOnOwnConnection(); done = true; });
//     QVERIFY(dbtest::waitForLockWait(tdb.params(), [&] { return done.load(); },
//                                     dbtest::LockStatement::text(u"update T set N = :n where ID = :id"_qs)));
//     holder.commit();   // B was waiting for it
//
// The program's writers give up a wait after their lock time-out (ten seconds), and on a
// loaded machine that can come before a poll sees the wait; the wait then looks like a
// missing lock. LongLockWaits makes every wait of the process outlast the poll, so the
// waiting side never ends first, and `finished` coming true before the wait was seen can
// only mean that it never waited.
//
// True when another attachment of the database has the statement the test expects running and
// waiting on a record lock now: a wait of any other statement is not counted, so that a wait
// for another lock never passes for the one the test orders by. A call without a statement is
// refused (false, with a warning). Observed on a connection of its own. False when `finished`
// says the other side ended without being seen waiting (a missing lock), or after
// `timeoutMs` (shortened to half the lengthened lock time-out while LongLockWaits is alive).
bool waitForLockWait(const db::ConnectParams &params, const std::function<bool()> &finished,
                     const LockStatement &statement, int timeoutMs = 120000);

// How the waiting side of a test stands, as the test knows it from its outcome.
enum class Waiter {
    Running,                // still at work, or waiting
    Ended,                  // done, and it did not end in a lock time-out
    EndedInLockTimeOut,     // gave up a wait for a lock (its outcome says busy, or the engine's
                            // lock-conflict error): it did wait, so that counts as seen
};

// Lets another operator's transaction go once this test's own operator is seen waiting for
// it: made on the test's thread after `tr` has taken its locks and before the operator writes;
// finish() after the write says whether the wait was seen, by `statement` as waitForLockWait
// takes it. `tr` is committed in either case, also when the test leaves early.
//
//     dbtest::CommitOnceSeenWaiting commitLater(tdb.params(), b, dbtest::LockStatement::text(
//         core::memberships::EmployeeLockSql));
//     const auto outcome = saveOnTheTestsConnection();
//     QVERIFY(commitLater.finish());
class CommitOnceSeenWaiting
{
public:
    CommitOnceSeenWaiting(const db::ConnectParams &params, db::Transaction &tr, const LockStatement &statement);
    ~CommitOnceSeenWaiting();
    CommitOnceSeenWaiting(const CommitOnceSeenWaiting &) = delete;
    CommitOnceSeenWaiting &operator=(const CommitOnceSeenWaiting &) = delete;
    bool finish();

private:
    std::atomic<bool> m_written = false;
    bool m_waited = false;
    std::thread m_thread;
};

// The same, for a test whose waiting side may end in its own lock time-out (one that does
// not keep LongLockWaits, or whose waiter runs with a time-out of its own): a wait that ran
// out is itself proof of the lock.
bool waitForLockWait(const db::ConnectParams &params, const std::function<Waiter()> &waiter,
                     const LockStatement &statement, int timeoutMs = 120000);

// The transactions that wait now for another transaction to end (as a record lock makes them
// wait), read from the engine's lock table of a database file opened on this machine by its
// lock printer, fb_lock_print. The monitoring tables alone can miss such a wait for as long as
// it lasts: an attachment writes its state there when asked, and once more only after it has
// worked again, so one asked just before its statement began to wait keeps showing no wait.
// Empty when nobody waits, and when the table cannot be read (a database on a server).
QList<qint64> waitingTransactions(const QString &database);
// The same read from a text of the lock printer (its lock blocks of series 4: fb_lock_print -l
// -s 4), in ascending order.
QList<qint64> waitingTransactionsIn(const QString &lockPrintText);
// That text for a database file opened on this machine; empty when it cannot be read.
QString lockPrint(const QString &database);

// While alive, every transaction of this process that waits for locks with a time-out waits
// at least `seconds` (the programs' own time-outs are left as they are otherwise). Keep one
// for the whole of a test that orders two connections with waitForLockWait; a test of what a
// writer does once its lock time-out runs out must not keep one.
class LongLockWaits
{
public:
    static constexpr int DefaultSeconds = 600;
    explicit LongLockWaits(int seconds = DefaultSeconds);
    ~LongLockWaits();
    LongLockWaits(const LongLockWaits &) = delete;
    LongLockWaits &operator=(const LongLockWaits &) = delete;

private:
    int m_former;
};

} // namespace dbtest
