// The database layer through Firebird's server on the loopback address (what a network
// installation uses): attach, dialect 1, Cyrillic text, and the failures a person meets.

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/FbApi_p.h"
#include "db/ServerWait.h"
#include "db/Transaction.h"
#include "terminal/tests/TcpProxy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace db;

namespace {

// A database of one table T (ID 1 "first") on the server, for the lost-connection cases.
struct ServerDb
{
    QTemporaryDir dir;
    ConnectParams params;
    Connection admin;   // the other operator, or the administrator who ends attachments
    ServerDb(const QString &host, const QString &password)
    {
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        params.database = host + QLatin1Char(':') + dir.filePath(QStringLiteral("lost.fdb"));
        params.password = password;
        // Named apart (the port spelled out), so that cutting the work's attachments leaves
        // the other operator's.
        ConnectParams other = params;
        other.database = host + QStringLiteral("/3050:") + dir.filePath(QStringLiteral("lost.fdb"));
        admin.create(other);
        Transaction tr(admin);
        admin.executeImmediate(QStringLiteral("create table T (ID integer not null primary key, NAME varchar(64))"), tr);
        tr.commit();
        Query q(admin, tr, QStringLiteral("insert into T (ID, NAME) values (1, 'first')"));
        q.exec();
        tr.commit();
    }
    ~ServerDb()
    {
        // An attachment cut on the client side lingers on the server a moment.
        for (int i = 0; i < 100 && admin.isOpen(); ++i) {
            try {
                admin.drop();
            } catch (const Error &) {
                QTest::qWait(100);
            }
        }
    }
    // The same database reached through the proxy.
    ConnectParams through(const termtest::TcpProxy &proxy) const
    {
        ConnectParams p = params;
        p.database = proxy.database(params.database.mid(params.database.indexOf(QLatin1Char(':')) + 1));
        return p;
    }
    static int attachmentOf(Connection &c)
    {
        Transaction tr(c, TransactionParams::reading());
        Query q(c, tr, QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE"));
        return q.scalar().toInt();
    }
    // The server ends the attachment, as an administrator (or a server restart) does.
    void endAttachment(int id)
    {
        Transaction tr(admin);
        Query q(admin, tr, QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :id"));
        q.setParam(QStringLiteral("id"), id);
        q.exec();
        tr.commit();
    }
    // Attachments of people to the database, the administrator's among them.
    int attachments()
    {
        Transaction tr(admin, TransactionParams::reading());
        Query q(admin, tr, QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0"));
        return q.scalar().toInt();
    }
    int count(const QString &where)
    {
        Transaction tr(admin, TransactionParams::reading());
        Query q(admin, tr, QStringLiteral("select count(*) from T where ") + where);
        return q.scalar().toInt();
    }
};

} // namespace

class TstDbServer : public QObject
{
    Q_OBJECT

    QString m_host;
    QString m_password;

private Q_SLOTS:
    void initTestCase()
    {
        m_host = qEnvironmentVariable("KORV_TEST_SERVER");
        m_password = qEnvironmentVariable("KORV_TEST_SERVER_PASSWORD");
        if (m_host.isEmpty())
            QFAIL("KORV_TEST_SERVER is not set: start the server with scripts/start-firebird-server.sh");
    }

    void createUseAndDropOverTheNetwork()
    {
        QTemporaryDir dir;
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        ConnectParams p;
        p.database = m_host + QLatin1Char(':') + dir.filePath(QStringLiteral("srv.fdb"));
        p.password = m_password;
        Connection c;
        c.create(p);
        {
            Transaction tr(c);
            c.executeImmediate(QStringLiteral("create table T (ID integer not null primary key, NAME varchar(64))"), tr);
            tr.commit();
            Query q(c, tr, QStringLiteral("insert into T (ID, NAME) values (:ID, :N)"));
            q.setParam(QStringLiteral("ID"), 1);
            q.setParam(QStringLiteral("N"), QStringLiteral("Вахта № 1"));
            q.exec();
            tr.commit();
            Query again(c, tr, QStringLiteral("insert into T (ID, NAME) values (1, \"dup\")"));
            try {
                again.exec();
                QFAIL("duplicate accepted");
            } catch (const Error &e) {
                QCOMPARE(e.code(), code::UniqueKey);
            }
            tr.rollback();
        }
        c.close();

        Connection c2;
        c2.open(p);
        Transaction rd(c2, TransactionParams::reading());
        Query sel(c2, rd, QStringLiteral("select NAME from T where ID = 1"));
        QCOMPARE(sel.scalar().toString(), QStringLiteral("Вахта № 1"));
        rd.rollback();
        c2.drop();
    }

    // An attachment the server ended: the action that meets it says the connection was lost,
    // the next action attaches again. A transaction holding written work keeps every action
    // failing until its owner rolls it back, so the work is never finished on a new attachment.
    void lostConnectionIsMadeAgainByTheNextAction()
    {
        ServerDb sdb(m_host, m_password);
        Connection c;
        c.setReconnectWhenLost(true);
        c.open(sdb.params);
        Transaction rd(c, TransactionParams::reading());
        Query sel(c, rd, QStringLiteral("select NAME from T where ID = 1"));
        QCOMPARE(sel.scalar().toString(), QStringLiteral("first"));
        const int first = ServerDb::attachmentOf(c);

        sdb.endAttachment(first);
        try {
            sel.scalar();
            QFAIL("a statement ran on an ended attachment");
        } catch (const Error &e) {
            QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
            QVERIFY(e.userText().startsWith(connectionLostText()));
        }
        QCOMPARE(sel.scalar().toString(), QStringLiteral("first"));   // the next action
        const int second = ServerDb::attachmentOf(c);
        QVERIFY(second != first);

        Transaction upd(c);
        Query ins(c, upd, QStringLiteral("insert into T (ID, NAME) values (2, 'half')"));
        ins.exec();
        sdb.endAttachment(second);
        Query ins3(c, upd, QStringLiteral("insert into T (ID, NAME) values (3, 'half')"));
        for (Query *q : {&ins3, &sel}) {
            try {
                q->exec();
                QFAIL("work went on while a change of the lost attachment was pending");
            } catch (const Error &e) {
                QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
            }
        }
        upd.rollback();
        QCOMPARE(sel.scalar().toString(), QStringLiteral("first"));
        QCOMPARE(sdb.count(QStringLiteral("ID > 1")), 0);

        // Closed on purpose, a connection stays closed.
        c.close();
        QVERIFY_THROWS_EXCEPTION(Error, sel.scalar());
        QVERIFY(!c.isOpen());
    }

    // A statement the server does not answer (it waits for a row another operator holds):
    // the waiting thread keeps serving its events, is asked after the patience, and on "stop"
    // the call ends at once with a lost connection; later calls of the same work fail the same
    // way, nothing of the work stays, and the next action attaches again.
    void waitOnTheServerCanBeStopped()
    {
        ServerDb sdb(m_host, m_password);
        Transaction holder(sdb.admin);
        Query hold(sdb.admin, holder, QStringLiteral("update T set NAME = 'held' where ID = 1"));
        hold.exec();

        Connection c;
        c.setReconnectWhenLost(true);
        c.open(sdb.params);
        Transaction upd(c, TransactionParams::update(0));   // waits for the lock as long as it takes
        Query ins(c, upd, QStringLiteral("insert into T (ID, NAME) values (5, 'made before')"));
        Query blocked(c, upd, QStringLiteral("update T set NAME = 'mine' where ID = 1"));
        QList<int> asked;
        bool timerFired = false;
        QElapsedTimer clock;
        {
            ServerWait wait(c, 1, [&](int seconds) {
                asked << seconds;
                return asked.size() == 2;   // waits on the first time, stops the second
            });
            ins.exec();   // quick calls go through as ever
            QTimer::singleShot(500, [&] { timerFired = true; });
            clock.start();
            try {
                blocked.exec();
                QFAIL("the blocked statement ended by itself");
            } catch (const Error &e) {
                QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
            }
            QVERIFY(clock.elapsed() < 10000);
            QVERIFY(wait.stopped());
            QVERIFY_THROWS_EXCEPTION(Error, ins.exec());   // the work is over
        }
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked[0] >= 1 && asked[1] >= 2);
        QVERIFY(timerFired);
        upd.rollback();
        holder.rollback();
        QCOMPARE(sdb.count(QStringLiteral("ID = 5")), 0);
        QCOMPARE(sdb.count(QStringLiteral("NAME = 'first'")), 1);
        Transaction rd(c, TransactionParams::reading());
        Query sel(c, rd, QStringLiteral("select NAME from T where ID = 1"));
        QCOMPARE(sel.scalar().toString(), QStringLiteral("first"));
    }

    // Stopping a wait cuts every attachment of the program to that database, also those that
    // were answering beside the stopped work. None of them is used cut: the next action of
    // each attaches again where nothing of its own is lost, says the connection was lost where
    // a change or a read of its own is cut off or where it does not attach again by itself, and
    // goes on once its owner has done what that asks.
    void stoppedWaitLeavesTheOtherConnectionsUsable()
    {
        ServerDb sdb(m_host, m_password);
        Transaction holder(sdb.admin);
        Query hold(sdb.admin, holder, QStringLiteral("update T set NAME = 'held' where ID = 1"));
        hold.exec();
        const QString many = QStringLiteral("select a.RDB$RELATION_NAME from RDB$RELATIONS a, RDB$RELATIONS b");

        // The data module beside the work: it reads, and attaches again when it is lost.
        Connection module;
        module.setReconnectWhenLost(true);
        module.open(sdb.params);
        const int moduleWas = ServerDb::attachmentOf(module);
        Transaction moduleRead(module, TransactionParams::reading());
        Query moduleSel(module, moduleRead, QStringLiteral("select NAME from T where ID = 1"));
        QCOMPARE(moduleSel.scalar().toString(), QStringLiteral("first"));
        Query moduleCursor(module, moduleRead, many);
        moduleCursor.exec();
        QVERIFY(moduleCursor.next());
        // A window with a change not yet committed.
        Connection editor;
        editor.setReconnectWhenLost(true);
        editor.open(sdb.params);
        Transaction edit(editor);
        Query insert(editor, edit, QStringLiteral("insert into T (ID, NAME) values (7, 'pending')"));
        insert.exec();
        // A connection that does not attach again by itself (its owner does, as the terminal).
        Connection plain;
        plain.open(sdb.params);
        Transaction plainRead(plain, TransactionParams::reading());
        Query plainSel(plain, plainRead, QStringLiteral("select NAME from T where ID = 1"));
        QCOMPARE(plainSel.scalar().toString(), QStringLiteral("first"));
        Query plainCursor(plain, plainRead, many);
        plainCursor.exec();
        QVERIFY(plainCursor.next());

        Connection work;
        work.setReconnectWhenLost(true);
        work.open(sdb.params);
        {
            Transaction upd(work, TransactionParams::update(0));
            Query blocked(work, upd, QStringLiteral("update T set NAME = 'mine' where ID = 1"));
            ServerWait wait(work, 1, [](int) { return true; });
            try {
                blocked.exec();
                QFAIL("the blocked statement ended by itself");
            } catch (const Error &e) {
                QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
            }
        }
        holder.rollback();

        // A read under way says so once the rows the client holds run out.
        for (Query *q : {&moduleCursor, &plainCursor}) {
            try {
                for (int i = 0; i < 100000 && q->next(); ++i) {
                }
                QFAIL("a cut read ended as if it had read everything");
            } catch (const Error &e) {
                QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
            }
        }

        QCOMPARE(moduleSel.scalar().toString(), QStringLiteral("first"));
        QVERIFY(ServerDb::attachmentOf(module) != moduleWas);

        Query editorSel(editor, edit, QStringLiteral("select NAME from T where ID = 1"));
        try {
            editorSel.scalar();
            QFAIL("work went on while a change of the cut attachment was pending");
        } catch (const Error &e) {
            QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
        }
        edit.rollback();
        QCOMPARE(editorSel.scalar().toString(), QStringLiteral("first"));
        QCOMPARE(sdb.count(QStringLiteral("ID = 7")), 0);

        try {
            plainSel.scalar();
            QFAIL("a statement ran on a cut attachment");
        } catch (const Error &e) {
            QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
        }
        QVERIFY(!plain.ping());
        plain.close();
        plain.open(sdb.params);
        QCOMPARE(plainSel.scalar().toString(), QStringLiteral("first"));

        // The stopped work's own connection goes on too.
        Transaction workRead(work, TransactionParams::reading());
        Query workSel(work, workRead, QStringLiteral("select NAME from T where ID = 1"));
        QCOMPARE(workSel.scalar().toString(), QStringLiteral("first"));
    }

    // An attach the server does not answer (its answers are held back): a stop reaches it as it
    // reaches the attachments made. The thread that waits under the stopped wait goes on at once
    // with a lost connection, and so does a thread attaching beside the work (a month reader);
    // once the server answers after all, what they attached is ended, and the next action
    // attaches again.
    void attachUnderWayCanBeStopped()
    {
        ServerDb sdb(m_host, m_password);
        termtest::TcpProxy proxy(3050);
        const ConnectParams p = sdb.through(proxy);
        Connection work;
        work.setReconnectWhenLost(true);
        work.open(p);
        const int others = sdb.attachments() - 1;   // all but the work's, which the stop cuts

        proxy.holdRepliesAfterWrites(0);
        std::atomic<bool> besideLost = false, besideDone = false;
        std::thread beside([&] {
            Connection reader;
            try {
                reader.open(p);
            } catch (const Error &e) {
                besideLost = e.isConnectionLost();
            }
            besideDone = true;
        });
        // Should the attaches not end by themselves, they are cut from outside after a while, so
        // that the test fails instead of hanging.
        std::atomic<bool> back = false, rescued = false;
        std::thread watchdog([&] {
            for (int i = 0; i < 300 && !(back && besideDone); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!(back && besideDone)) {
                rescued = true;
                proxy.cutAll();
            }
        });
        for (int i = 0; i < 1500 && proxy.heldConnections() < 1; ++i)
            QTest::qWait(20);

        QString said;
        {
            ServerWait wait(work, 1, [&](int) {
                return proxy.heldConnections() == 2;   // stops once both attaches wait
            });
            Connection fresh;
            try {
                fresh.open(p);
                said = QStringLiteral("attached");
            } catch (const Error &e) {
                said = e.userText();
            }
            QVERIFY(wait.stopped());
            QVERIFY(!fresh.isOpen());
        }
        back = true;
        beside.join();
        watchdog.join();
        QVERIFY2(!rescued, "an attach under way waited until the connection was cut from outside");
        QCOMPARE(said, connectionLostText());
        QVERIFY(besideLost);

        // The server answers after all: the attachments it makes now are ended at once. Each
        // left attach goes on only now, so its attachment is counted once its client has gone
        // (before that, the count may not have risen yet).
        proxy.releaseHeld();
        for (int i = 0; i < 300 && proxy.openClients() > 0; ++i)
            QTest::qWait(100);
        QCOMPARE(proxy.openClients(), 0);
        for (int i = 0; i < 300 && sdb.attachments() != others; ++i)
            QTest::qWait(100);
        QCOMPARE(sdb.attachments(), others);

        Transaction rd(work, TransactionParams::reading());
        Query sel(work, rd, QStringLiteral("select NAME from T where ID = 1"));
        QCOMPARE(sel.scalar().toString(), QStringLiteral("first"));
    }

    // Attaching again after a lost connection fails (the server refuses it for now): the action
    // says so, and says what is true: the connection stays wanted and the next action attaches
    // again by itself, as it does once the server takes it.
    void failedReconnectSaysTheNextActionTriesAgain()
    {
        ServerDb sdb(m_host, m_password);
        termtest::TcpProxy proxy(3050);
        const ConnectParams p = sdb.through(proxy);
        Connection c;
        c.setReconnectWhenLost(true);
        c.open(p);
        Transaction rd(c, TransactionParams::reading());
        Query sel(c, rd, QStringLiteral("select NAME from T where ID = 1"));
        QCOMPARE(sel.scalar().toString(), QStringLiteral("first"));

        proxy.setRefusing(true);
        proxy.cutAll();
        QVERIFY_THROWS_EXCEPTION(Error, sel.scalar());   // the action that meets the loss
        QString said;
        try {
            sel.scalar();   // the next one tries to attach again, and is refused
        } catch (const Error &e) {
            said = e.userText();
        }
        QVERIFY2(said.startsWith(QStringLiteral("Соединение с базой данных потеряно, восстановить его не удалось. "
                                                "Следующее действие попробует подключиться снова.")),
                 qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("Запустите программу заново")), qPrintable(said));

        proxy.setRefusing(false);
        QCOMPARE(sel.scalar().toString(), QStringLiteral("first"));   // as it said
    }

    // A stop that comes while a call that ends something (a cursor's close, a statement's free,
    // a roll-back, the detach) waits for the silent server: each handle is let go once, whatever
    // the client library did with it meanwhile, and the process goes on; the next action
    // attaches again.
    void endingCallsStoppedLetEachHandleGoOnce()
    {
        ServerDb sdb(m_host, m_password);
        termtest::TcpProxy proxy(3050);
        const ConnectParams p = sdb.through(proxy);
        // Each step meets the silence at a later kind of handle: the ends before it are made
        // while the server answers, those from it on after it has fallen silent (the first that
        // waits is stopped, the rest find the work stopped and are not sent).
        for (int step = 0; step < 4; ++step) {
            Connection c;
            c.setReconnectWhenLost(true);
            c.open(p);
            Transaction rd(c, TransactionParams::reading());
            auto sel = std::make_unique<Query>(c, rd, QStringLiteral("select NAME from T"));
            sel->exec();
            QVERIFY(sel->next());
            const std::function<void()> ends[] = {
                [&] { sel->close(); },    // the cursor
                [&] { sel.reset(); },     // the statement
                [&] { rd.rollback(); },   // the transaction
                [&] { c.close(); },       // the attachment
            };
            for (int k = 0; k < step; ++k)
                ends[k]();
            proxy.holdRepliesAfterWrites(0);
            {
                ServerWait wait(c, 1, [](int) { return true; });
                for (int k = step; k < 4; ++k)
                    ends[k]();
                QVERIFY(wait.stopped());
            }
            proxy.disarm();
            proxy.cutAll();
        }
        Connection again;
        again.open(p);
        Transaction rd(again, TransactionParams::reading());
        Query sel(again, rd, QStringLiteral("select NAME from T where ID = 1"));
        QCOMPARE(sel.scalar().toString(), QStringLiteral("first"));
    }

    // A request to end the program stops at once a call that waits for the silent server, without
    // the question; the wait of the program's own end, made after the request, is not stopped.
    // Every wait of a thread makes its calls on one helper thread, kept from wait to wait.
    void endRequestStopsTheWaitsMadeBefore()
    {
        ServerDb sdb(m_host, m_password);
        termtest::TcpProxy proxy(3050);
        const ConnectParams p = sdb.through(proxy);
        Connection c;
        c.setReconnectWhenLost(true);
        c.open(p);
        Transaction rd(c, TransactionParams::reading());
        Query sel(c, rd, QStringLiteral("select NAME from T where ID = 1"));

        // One helper for every wait of this thread: a counter of its own grows from wait to wait.
        int callsOnHelper = 0;
        for (int i = 0; i < 20; ++i) {
            ServerWait wait(c, 30, {});
            thread_local int calls = 0;
            QCOMPARE(sel.scalar().toString(), QStringLiteral("first"));
            fb::offload([&] { callsOnHelper = ++calls; });
        }
        QCOMPARE(callsOnHelper, 20);

        int asked = 0;
        QElapsedTimer t;
        {
            ServerWait wait(c, 30, [&](int) {
                ++asked;
                return true;
            });
            proxy.holdRepliesAfterWrites(0);
            // Asked once the call waits: the signal's handler runs in the waiting thread's events.
            QTimer::singleShot(0, [&] {
                for (int i = 0; i < 500 && !proxy.holding(); ++i)
                    QThread::msleep(10);
                t.start();
                ServerWait::stopForEnd();
            });
            try {
                sel.scalar();
                QFAIL("the call ended by itself");
            } catch (const Error &e) {
                QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
            }
            QVERIFY(wait.stopped());
        }
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(asked, 0);
        proxy.disarm();
        rd.rollback();
        {
            ServerWait ending(c, 2, [](int) { return true; });
            QCOMPARE(sel.scalar().toString(), QStringLiteral("first"));   // attached again
            QVERIFY(!ending.stopped());
        }
    }

    void refusedLoginAndDownServer()
    {
        ConnectParams p;
        p.database = m_host + QStringLiteral(":/tmp/none-such.fdb");
        p.password = QStringLiteral("definitely-wrong");
        Connection c;
        try {
            c.open(p);
            QFAIL("wrong password accepted");
        } catch (const Error &e) {
            QVERIFY(e.hasCode(code::LoginFailed));
        }
        p.database = QStringLiteral("127.0.0.1/3999:/tmp/none.fdb");   // nothing listens there
        try {
            c.open(p);
            QFAIL("attached to a server that is down");
        } catch (const Error &e) {
            QVERIFY(e.hasCode(code::NetworkError));
            QVERIFY(e.message().contains(QStringLiteral("127.0.0.1/3999")));
        }
        QVERIFY(!c.isOpen());
    }

    // A list whose reading broke off (the connection was lost between two blocks of rows) is
    // not taken for the whole list: the next open reads it again, whole, on the new attachment.
    void brokenListIsReadAgain()
    {
        ServerDb sdb(m_host, m_password);
        {
            // More rows than the client brings over at once.
            Transaction tr(sdb.admin);
            sdb.admin.executeImmediate(QStringLiteral("execute block as declare i integer = 2; begin "
                                                      "while (i <= 5000) do begin "
                                                      "insert into T (ID, NAME) values (:i, 'a name long enough to fill a row'); "
                                                      "i = i + 1; end end"),
                                       tr);
            tr.commit();
        }
        termtest::TcpProxy proxy(3050);
        const ConnectParams p = sdb.through(proxy);
        Connection work;
        work.setReconnectWhenLost(true);
        work.open(p);
        Transaction rd(work, TransactionParams::reading());
        DataSet list(work, rd);
        list.setSelectSql(QStringLiteral("select ID, NAME from T order by ID"));
        list.setFetchOnDemand(true);
        list.setFetchBlockSize(1);
        list.open();
        proxy.cutAll();
        QVERIFY_THROWS_EXCEPTION(Error, list.recordCount());
        QVERIFY(list.isOpen());
        list.open();
        QCOMPARE(list.recordCount(), 5000);
    }

    // A program whose stopped wait left an attach that the server never answers ends when it
    // is done, instead of waiting for that attach at its end (the client library's shutdown
    // would wait for it for minutes). The answer is held back until the program has gone.
    void leftAttachDoesNotHoldTheProgramsEnd()
    {
        ServerDb sdb(m_host, m_password);
        const QString file = sdb.params.database.mid(sdb.params.database.indexOf(QLatin1Char(':')) + 1);
        termtest::TcpProxy proxy(3050);
        QProcess child;
        child.start(QStringLiteral(KORV_LEFT_ATTACH_CHILD), {proxy.database(file), m_password});
        QVERIFY(child.waitForStarted());
        auto said = [&child](const QByteArray &word) {
            while (!child.canReadLine())
                if (!child.waitForReadyRead(-1))
                    return false;
            return child.readLine().trimmed() == word;
        };
        QVERIFY2(said("attached"), child.readAllStandardError().constData());
        proxy.holdRepliesAfterWrites(0);
        child.write("go\n");
        QVERIFY2(said("stopped"), child.readAllStandardError().constData());
        QVERIFY(proxy.holding());
        // A hang guard only: the program ends within seconds, the attach it left waits for ever.
        QVERIFY2(child.waitForFinished(90000), "the program did not end while its left attach waited");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(proxy.holding());
    }
};

QTEST_GUILESS_MAIN(TstDbServer)
#include "tst_db_server.moc"
