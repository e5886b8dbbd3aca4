// The helper that orders two connections of a test: a wait is seen however slow the machine,
// a side that never waited is told apart, and a wait that ran out counts as a wait.

#include "db/Conflict.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/testing/LockWaits.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace db;

class TstLockWaits : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ConnectParams m_params;
    std::unique_ptr<Connection> m_conn;

    // The lock time-out the engine took for a transaction of these parameters, as the
    // monitoring tables show it (-1: waits for ever, 0: does not wait).
    int lockTimeoutOf(const TransactionParams &params)
    {
        Transaction tr(*m_conn, params);
        Query q(*m_conn, tr, QStringLiteral("select MON$LOCK_TIMEOUT from MON$TRANSACTIONS where MON$TRANSACTION_ID = CURRENT_TRANSACTION"));
        return q.scalar().toInt();
    }

    // An update of row `id` on a connection of its own; true when it ended in a lock conflict.
    static inline const QString kUpdate = QStringLiteral("update T set N = N + 1 where ID = :id");
    bool updates(int id, const TransactionParams &params)
    {
        Connection conn;
        conn.open(m_params);
        Transaction tr(conn, params);
        try {
            Query q(conn, tr, kUpdate);
            q.setParam(QStringLiteral("id"), id);
            q.exec();
            return false;
        } catch (const Error &e) {
            return isWriteConflict(e);
        }
    }

private Q_SLOTS:
    void init()
    {
        static int n = 0;
        m_params.database = m_dir.filePath(QStringLiteral("w%1.fdb").arg(++n));
        m_conn = std::make_unique<Connection>();
        m_conn->create(m_params);
        Transaction tr(*m_conn);
        m_conn->executeImmediate(QStringLiteral("create table T (ID integer not null primary key, N integer)"), tr);
        tr.commit();
        Transaction ins(*m_conn);
        Query(*m_conn, ins, QStringLiteral("insert into T (ID, N) values (1, 0)")).exec();
        Query(*m_conn, ins, QStringLiteral("insert into T (ID, N) values (2, 0)")).exec();
        ins.commit();
    }

    void cleanup()
    {
        if (m_conn && m_conn->isOpen())
            m_conn->drop();
        m_conn.reset();
    }

    // While LongLockWaits lives, every wait with a time-out outlasts any poll; waiting for ever
    // and not waiting stay as asked, and the programs' own time-outs come back after it.
    void longWaitsLengthenEveryTimedWait()
    {
        QCOMPARE(lockTimeoutOf(TransactionParams::update()), 10);
        {
            dbtest::LongLockWaits longWaits;
            QCOMPARE(lockTimeoutOf(TransactionParams::update()), dbtest::LongLockWaits::DefaultSeconds);
            QCOMPARE(lockTimeoutOf(TransactionParams::update(1)), dbtest::LongLockWaits::DefaultSeconds);
            QCOMPARE(lockTimeoutOf(TransactionParams::update(0)), -1);
            TransactionParams noWait = TransactionParams::update();
            noWait.wait = false;
            QCOMPARE(lockTimeoutOf(noWait), 0);
        }
        QCOMPARE(lockTimeoutOf(TransactionParams::update(1)), 1);
    }

    // A side held by a lock is seen waiting; one that finds no lock is told apart (false at
    // once, not after the poll's own time-out).
    void waitSeenOrMissingLockTold()
    {
        dbtest::LongLockWaits longWaits;
        Transaction holder(*m_conn);
        Query(*m_conn, holder, QStringLiteral("update T set N = N where ID = 1")).exec();
        for (const int row : {1, 2}) {
            std::atomic<bool> done = false;
            std::thread other([&] {
                updates(row, TransactionParams::update());
                done = true;
            });
            const bool waited =
                dbtest::waitForLockWait(m_params, [&] { return done.load(); }, dbtest::LockStatement::text(kUpdate));
            if (row == 1)
                holder.commit();
            other.join();
            QCOMPARE(waited, row == 1);
        }
    }

    // Only a wait of the statement named is the one awaited: named whole, by its text (as the
    // program gives it, white space aside) or by the trigger it waits in. A piece of its text,
    // another statement (waiting for this lock or another) or another trigger is not counted, and
    // a call that names none is refused.
    void onlyTheNamedStatementCounts_data()
    {
        QTest::addColumn<QString>("waiter");     // the statement that waits
        QTest::addColumn<QString>("text");       // the statement named by its text ...
        QTest::addColumn<QString>("routine");    // ... or by the trigger it waits in
        QTest::addColumn<bool>("seen");
        const QString update = u"update T set N = N + 2 where ID = :id"_qs;
        const QString viaU = u"update U set N = N + 1 where ID = :id"_qs;   // its trigger T_TOUCH waits
        QTest::newRow("the statement whole") << update << update << QString() << true;
        QTest::newRow("white space aside") << update << u"update T set N = N + 2\n  where ID = :id "_qs << QString() << true;
        QTest::newRow("a piece of it") << update << u"update T set N = N + 2"_qs << QString() << false;
        QTest::newRow("within a longer one") << update << u"where ID = :id"_qs << QString() << false;
        QTest::newRow("another statement") << update << u"update T set N = N + 1 where ID = :id"_qs << QString() << false;
        QTest::newRow("another parameter") << update << u"update T set N = N + 2 where ID = 1"_qs << QString() << false;
        QTest::newRow("another table") << update << u"update U set N = N + 2 where ID = :id"_qs << QString() << false;
        QTest::newRow("a trigger it does not run") << update << QString() << u"T_TOUCH"_qs << false;
        QTest::newRow("the trigger it waits in") << viaU << QString() << u"T_TOUCH"_qs << true;
        QTest::newRow("the trigger's name, any case") << viaU << QString() << u"t_touch"_qs << true;
        QTest::newRow("a piece of the trigger's name") << viaU << QString() << u"T_TOU"_qs << false;
        QTest::newRow("the statement that runs it") << viaU << viaU << QString() << true;
        QTest::newRow("none named") << update << QString() << QString() << false;
        QTest::newRow("blanks") << update << u"  "_qs << QString() << false;
    }
    void onlyTheNamedStatementCounts()
    {
        QFETCH(QString, waiter);
        QFETCH(QString, text);
        QFETCH(QString, routine);
        QFETCH(bool, seen);
        dbtest::LongLockWaits longWaits;
        {
            Transaction ddl(*m_conn);
            m_conn->executeImmediate(u"create table U (ID integer not null primary key, N integer)"_qs, ddl);
            ddl.commit();
            Transaction tr(*m_conn);
            m_conn->executeImmediate(u"insert into U (ID, N) values (1, 0)"_qs, tr);
            m_conn->executeImmediate(u"create trigger T_TOUCH for U before update as begin "
                                     "update T set N = N where ID = new.ID; end"_qs, tr);
            tr.commit();
        }
        Transaction holder(*m_conn);
        Query(*m_conn, holder, QStringLiteral("update T set N = N where ID = 1")).exec();
        std::atomic<bool> done = false;
        std::thread other([&] {
            Connection conn;
            conn.open(m_params);
            Transaction tr(conn, TransactionParams::update());
            try {
                Query q(conn, tr, waiter);
                q.setParam(u"id"_qs, 1);
                q.exec();
            } catch (const Error &) {   // the holder changed the row meanwhile
            }
            done = true;
        });
        // Seen waiting as it is, it waits until the holder ends: each statement asked for is
        // looked for while it waits; the other side counts as ended for the one that is not it.
        const bool waiting = dbtest::waitForLockWait(m_params, [&] { return done.load(); },
                                                     dbtest::LockStatement::text(waiter));
        using dbtest::Waiter;
        if (!seen)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^waitForLockWait: "_qs));
        const dbtest::LockStatement named =
            routine.isEmpty() ? dbtest::LockStatement::text(text) : dbtest::LockStatement::inRoutine(routine);
        const bool found = waiting && dbtest::waitForLockWait(m_params, [] { return Waiter::Ended; }, named);
        holder.commit();
        other.join();
        QVERIFY(waiting);
        QCOMPARE(found, seen);
    }

    // The lock printer's text as it stands while transactions wait: the waiters are named by
    // their transaction numbers, the holder (whose own lock nobody else holds) never is.
    void lockTableRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<qint64>>("waiting");
        // Transaction 5 updated row 1; 9 and then 14 asked to update it too.
        QTest::newRow("the holder alone") << u"holder-alone.txt"_qs << QList<qint64>{};
        QTest::newRow("one waiter") << u"one-waiter.txt"_qs << QList<qint64>{9};
        QTest::newRow("two waiters") << u"two-waiters.txt"_qs << QList<qint64>{9, 14};
        QTest::newRow("nothing printed") << QString() << QList<qint64>{};
    }
    void lockTableRead()
    {
        QFETCH(QString, file);
        QFETCH(QList<qint64>, waiting);
        QString text;
        if (!file.isEmpty()) {
            QFile f(qEnvironmentVariable("KORV_SOURCE_DIR", QStringLiteral(KORV_SOURCE_DIR)) + u"/db/tests/lockprint/"_qs
                    + file);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            text = QString::fromUtf8(f.readAll());
        }
        QCOMPARE(dbtest::waitingTransactionsIn(text), waiting);
    }

    // The lock table names the transactions that wait for another to end, whatever the
    // monitoring tables last heard of them: none before the wait, the waiter's while it waits.
    void lockTableNamesTheWaiter()
    {
        dbtest::LongLockWaits longWaits;
        Transaction holder(*m_conn);
        Query(*m_conn, holder, QStringLiteral("update T set N = N where ID = 1")).exec();
        QCOMPARE(dbtest::waitingTransactions(m_params.database), QList<qint64>());
        std::atomic<qint64> waiterTx = 0;
        std::atomic<bool> done = false;
        std::thread other([&] {
            Connection conn;
            conn.open(m_params);
            Transaction tr(conn, TransactionParams::update());
            waiterTx = Query(conn, tr, QStringLiteral("select CURRENT_TRANSACTION from RDB$DATABASE")).scalar().toLongLong();
            try {
                Query(conn, tr, QStringLiteral("update T set N = N + 1 where ID = 1")).exec();
            } catch (const Error &) {   // the holder changed the row meanwhile
            }
            done = true;
        });
        const bool waited = dbtest::waitForLockWait(m_params, [&] { return done.load(); },
                                                    dbtest::LockStatement::text(u"update T set N = N + 1 where ID = 1"_qs));
        // The engine counts the wait just before it queues the request: seen in the monitoring
        // tables, the waiter may reach the lock table a moment later.
        QList<qint64> waiting;
        const QDeadlineTimer patience(120000);
        while (waited && waiting.isEmpty() && !done && !patience.hasExpired())
            waiting = dbtest::waitingTransactions(m_params.database);
        holder.commit();
        other.join();
        QVERIFY(waited);
        QCOMPARE(waiting, QList<qint64>{waiterTx.load()});
    }

    // A side whose wait ran out before any poll saw it did wait: said so, that is what is seen;
    // a side that ended otherwise did not.
    void waitThatRanOutCountsAsSeen()
    {
        Transaction holder(*m_conn);
        Query(*m_conn, holder, QStringLiteral("update T set N = N where ID = 1")).exec();
        const bool timedOut = updates(1, TransactionParams::update(1));   // over before the poll begins
        holder.rollback();
        QVERIFY(timedOut);
        using dbtest::Waiter;
        const dbtest::LockStatement update = dbtest::LockStatement::text(kUpdate);
        QVERIFY(dbtest::waitForLockWait(m_params, [] { return Waiter::EndedInLockTimeOut; }, update));
        QVERIFY(!dbtest::waitForLockWait(m_params, [] { return Waiter::Ended; }, update));
    }

    // A waiter whose transaction began before LongLockWaits keeps its short time-out, so its
    // test would hang on the machine's speed: told, and not taken as seen.
    void waiterBegunBeforeLongWaitsTold()
    {
        Transaction holder(*m_conn);
        Query(*m_conn, holder, QStringLiteral("update T set N = N where ID = 1")).exec();
        std::atomic<bool> begun = false, go = false, done = false;
        std::thread other([&] {
            Connection conn;
            conn.open(m_params);
            Transaction tr(conn, TransactionParams::update(300));
            tr.start();
            begun = true;
            while (!go)
                std::this_thread::yield();
            try {
                Query(conn, tr, QStringLiteral("update T set N = N + 1 where ID = 1")).exec();
            } catch (const Error &) {
            }
            done = true;
        });
        while (!begun)
            std::this_thread::yield();
        bool waited = true;
        {
            dbtest::LongLockWaits longWaits;
            go = true;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"began before dbtest::LongLockWaits"_qs));
            waited = dbtest::waitForLockWait(m_params, [&] { return done.load(); },
                                             dbtest::LockStatement::text(u"update T set N = N + 1 where ID = 1"_qs));
        }
        holder.rollback();
        other.join();
        QVERIFY(!waited);
    }
};

QTEST_MAIN(TstLockWaits)
#include "tst_lockwaits.moc"
