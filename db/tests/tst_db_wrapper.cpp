// The database layer against a real embedded database: dialect-1 behaviour, parameters,
// types, transactions and the engine's error codes.

#include "common/DayCount.h"
#include "db/Connection.h"
#include "db/FbApi_p.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace db;

// Runs the database wrapper through a real Firebird file, one behaviour per slot. Qt Test calls
// init() before each test function and each data row, so every one starts with a freshly created
// database on m_conn, and cleanup() drops it afterwards. Inside a slot the path is the same: a
// Transaction is built on the connection, a Query on both, parameters are set by name, exec() runs
// and the row is read back. Transactions begin on demand at exec(), so the order of exec(),
// commit() and scope exits is often what is being tested. Schema changes go through ddl().
class TstDbWrapper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Replaced for each test. The Transaction and Query objects refer to this connection and are
    // locals of the slots, so they are gone before cleanup() resets it.
    std::unique_ptr<Connection> m_conn;

    // Each schema statement gets a transaction of its own and is committed at once. Firebird
    // carries out most DDL at commit, so the index and the foreign key in init() need the table T
    // committed before them.
    void ddl(const QString &sql)
    {
        Transaction tr(*m_conn);
        m_conn->executeImmediate(sql, tr);
        tr.commit();
    }

private Q_SLOTS:
    // Since this runs again for every data row, a test may rely on empty tables and on the
    // generator standing at 0, and need not clear up what it inserts.
    void init()
    {
        m_conn = std::make_unique<Connection>();
        ConnectParams p;
        // The clock in milliseconds gives each database its own file name inside the one directory
        // that all tests of the run share.
        p.database = m_dir.filePath(QStringLiteral("t%1.fdb").arg(QDateTime::currentMSecsSinceEpoch()));
        m_conn->create(p);
        // One column for each kind of value the wrapper converts: a 32-bit and a 16-bit integer,
        // text, a date, a double, a binary blob (sub_type 0) and a text blob (sub_type 1).
        ddl(QStringLiteral("create table T (ID integer not null primary key, NAME varchar(64), "
                           "DT date, AMOUNT double precision, S smallint, FLAG char(1), PHOTO blob sub_type 0, "
                           "NOTE blob sub_type 1)"));
        // This stays a bare index and not a constraint, because errorCodes() expects another code
        // from it than from the primary key. Firebird lets a unique index hold many NULLs, so
        // tests may insert several rows with only an ID.
        ddl(QStringLiteral("create unique index T_NAME on T (NAME)"));
        // Exists so that a row pointing at a missing T.ID can break the foreign key in
        // errorCodes().
        ddl(QStringLiteral("create table CHILD (ID integer not null primary key, T_ID integer references T (ID))"));
        ddl(QStringLiteral("create generator G_T"));
    }

    // A test may end with the connection closed, so drop() is called only on an open one.
    // Resetting the pointer afterwards leaves nothing for the next init() to inherit.
    void cleanup()
    {
        if (m_conn && m_conn->isOpen())
            m_conn->drop();
        m_conn.reset();
    }

    // Double quotes around text are what tells the dialects apart: dialect 1 reads them as a
    // string literal, dialect 3 as a column name, and the select would then fail.
    void dialectOneForms()
    {
        Transaction tr(*m_conn);
        Query q(*m_conn, tr, QStringLiteral("select \"double quoted\", CAST('NOW' AS DATE) from RDB$DATABASE"));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("double quoted"));
        // In dialect 1 a DATE is a timestamp: 'NOW' keeps the time of day.
        const QDateTime now = q.value(1).toDateTime();
        QVERIFY(now.isValid());
        // Two minutes either way leave room for a slow machine, while a value with its time cut
        // off would be hours away for nearly the whole day.
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 120);
        // Just after midnight a correct time of day may really be 00:00:00, so the check is waived
        // while the wall clock is in the first five seconds of the day.
        QVERIFY(now.time() != QTime(0, 0) || QTime::currentTime() < QTime(0, 0, 5));
        // dayCount() gives days as a double with the time as the fraction, for example 0.75 for
        // 18:00. Taking off the whole part must leave something above zero.
        QVERIFY(q.dayCount(1) - qint64(q.dayCount(1)) > 0 || QTime::currentTime() < QTime(0, 0, 5));
    }

    // Each place where a colon must not start a parameter appears once: single quotes, double
    // quotes, a line comment and a block comment.
    void namedParametersSkipQuotesAndComments()
    {
        Transaction tr(*m_conn);
        // The line comment ends at the \n, so the text after it is live again and :PB counts. :pA
        // is used twice, once as text and once as an integer, and one value has to serve both
        // places.
        Query q(*m_conn, tr,
                QStringLiteral("select ':notA' || \":notB\" || cast(:pA as varchar(5)), cast(:pA as integer) + 0 -- :notC\n from RDB$DATABASE /* :notD */ where 1 = :PB"));
        // A repeated name is listed once, in order of first appearance and in the spelling of the
        // statement.
        QCOMPARE(q.paramNames(), (QStringList{QStringLiteral("pA"), QStringLiteral("PB")}));
        // The names are set here as pa and pB but written pA and PB in the statement, so parameter
        // lookup has to ignore case.
        q.setParam(QStringLiteral("pa"), 5);
        q.setParam(QStringLiteral("pB"), 1);
        q.exec();
        QVERIFY(q.next());
        // The quoted pieces come back with their colons and only :pA is replaced: ':notA' joined
        // with ':notB' and '5'.
        QCOMPARE(q.value(0).toString(), QStringLiteral(":notA:notB5"));
        QCOMPARE(q.value(1).toInt(), 5);
        QVERIFY(!q.next());
    }

    void typesRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDateTime>("dt");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QByteArray>("photo");
        // The letters include Ukrainian ones that WIN1251 also holds. The photo is given its
        // length of 4 because its third byte is zero and would end a plain C string.
        QTest::newRow("cyrillic text through WIN1251") << QStringLiteral("Свободная карта ЁёІіЇї")
                                                        << QDateTime(QDate(2026, 12, 16), QTime(8, 30, 15)) << 1.25
                                                        << QByteArray("\xff\xd8\x00\x01", 4);
        // If 46372.75 is 16.12.2026 18:00, as in dayCountParameterAndUpperOnCyrillic(), then
        // 30.12.1899 is day 0 and this value is 0.25. An empty and a null QByteArray compare
        // equal, so the row does not tell an empty blob from NULL.
        QTest::newRow("before 1900 and empty blob") << QStringLiteral("Петров") << QDateTime(QDate(1899, 12, 30), QTime(6, 0))
                                                     << -3.5 << QByteArray();
        // 200000 bytes exceed 65535, the longest segment a Firebird blob can have, so the value
        // must be written and read in several pieces.
        QTest::newRow("large blob") << QStringLiteral("x") << QDateTime(QDate(2000, 1, 1), QTime(0, 0))
                                    << 0.0 << QByteArray(200000, 'z');
    }

    // Writes one row through parameters, commits, and reads it back through the same Transaction
    // object, so conversion is checked in both directions and against committed data.
    void typesRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QDateTime, dt);
        QFETCH(double, amount);
        QFETCH(QByteArray, photo);
        Transaction tr(*m_conn);
        Query ins(*m_conn, tr, QStringLiteral("insert into T (ID, NAME, DT, AMOUNT, S, FLAG, PHOTO, NOTE) "
                                              "values (:ID, :NAME, :DT, :AMOUNT, :S, :FLAG, :PHOTO, :NOTE)"));
        ins.setParam(QStringLiteral("ID"), 1);
        ins.setParam(QStringLiteral("NAME"), name);
        ins.setParam(QStringLiteral("DT"), dt);
        ins.setParam(QStringLiteral("AMOUNT"), amount);
        ins.setParam(QStringLiteral("S"), -2);
        ins.setParam(QStringLiteral("FLAG"), QStringLiteral("1"));
        ins.setParam(QStringLiteral("PHOTO"), photo);
        // The same text goes into a varchar and into a text blob, which are transferred in
        // different ways but must both come back through the code page.
        ins.setParam(QStringLiteral("NOTE"), name);
        ins.exec();
        QCOMPARE(ins.rowsAffected(), 1);
        // The object can be used again after this: the select below starts a new transaction on it
        // when it runs.
        tr.commit();

        Query sel(*m_conn, tr, QStringLiteral("select NAME, DT, AMOUNT, S, FLAG, PHOTO, NOTE from T where NAME = :N"));
        // Finding the row by name also proves that a parameter used for comparison is encoded like
        // the stored text.
        sel.setParam(QStringLiteral("N"), name);
        sel.exec();
        QVERIFY(sel.next());
        // The column is asked for in lower case although the statement has it in upper case, so
        // lookup by column name ignores case.
        QCOMPARE(sel.value(QStringLiteral("name")).toString(), name);
        QCOMPARE(sel.value(1).toDateTime(), dt);
        // The same column read as a day count must agree with the program's own conversion of the
        // date-time.
        QCOMPARE(sel.dayCount(1), common::toDayCount(dt));
        QCOMPARE(sel.value(2).toDouble(), amount);
        QCOMPARE(sel.value(3).toInt(), -2);
        QCOMPARE(sel.value(4).toString(), QStringLiteral("1"));
        QCOMPARE(sel.value(5).toByteArray(), photo);
        QCOMPARE(sel.value(6).toString(), name);
        QVERIFY(!sel.next());
    }

    void dayCountParameterAndUpperOnCyrillic()
    {
        Transaction tr(*m_conn);
        Query ins(*m_conn, tr, QStringLiteral("insert into T (ID, NAME, DT) values (1, :N, :D)"));
        ins.setParam(QStringLiteral("N"), QStringLiteral("иванов"));
        // A double bound to a date column is taken as a day count, where the fraction .75 is three
        // quarters of 24 hours.
        ins.setParam(QStringLiteral("D"), 46372.75);   // 16.12.2026 18:00
        ins.exec();
        Query sel(*m_conn, tr, QStringLiteral("select DT, upper(NAME) from T"));
        // scalar() runs the statement and returns only the first column of the first row. The
        // query is then executed again below to reach the second column.
        QCOMPARE(sel.scalar().toDateTime(), QDateTime(QDate(2026, 12, 16), QTime(18, 0)));
        sel.exec();
        QVERIFY(sel.next());
        // Only a character set that knows Cyrillic letters can do this; under NONE, upper()
        // changes ASCII letters alone.
        QCOMPARE(sel.value(1).toString(), QStringLiteral("ИВАНОВ"));
    }

    // The row is not committed: the select shares the transaction of the insert and therefore sees
    // it.
    void nulls()
    {
        Transaction tr(*m_conn);
        Query ins(*m_conn, tr, QStringLiteral("insert into T (ID, NAME, DT, AMOUNT, PHOTO) values (:ID, :N, :D, :A, :P)"));
        ins.setParam(QStringLiteral("ID"), 7);
        ins.setParam(QStringLiteral("N"), QVariant());
        ins.setParam(QStringLiteral("D"), QDateTime());   // an empty date-time is NULL too
        ins.setParam(QStringLiteral("A"), QVariant());
        ins.setParam(QStringLiteral("P"), QVariant());
        ins.exec();
        // In ':x is null' the parameter has no column beside it to take a type from. It must still
        // be accepted, and bound as NULL, or the row would not be found.
        Query sel(*m_conn, tr, QStringLiteral("select NAME, DT, AMOUNT, PHOTO from T where ID = 7 and NAME is null and :x is null"));
        sel.setParam(QStringLiteral("x"), QVariant());
        sel.exec();
        QVERIFY(sel.next());
        // For each of the four columns NULL must show both in isNull() and as an invalid QVariant,
        // not as an empty string or a zero.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(sel.isNull(i));
            QVERIFY(!sel.value(i).isValid());
        }
        // A NULL date reads as 0.0, the same number as midnight on 30.12.1899, so a caller who has
        // to tell them apart needs isNull().
        QCOMPARE(sel.dayCount(1), 0.0);
    }

    void generators()
    {
        // A new generator stands at 0 and the default step is 1, so the first call gives 1. The
        // lower-case spelling in the next call must reach the same generator and give 2.
        QCOMPARE(m_conn->genId(QStringLiteral("G_T")), 1);
        QCOMPARE(m_conn->genId(QStringLiteral("g_t")), 2);
        Transaction tr(*m_conn);
        // This form takes a step and the caller's transaction: 2 + 10 = 12.
        QCOMPARE(m_conn->genId(QStringLiteral("G_T"), 10, tr), 12);
        tr.rollback();   // generators are outside transactions
        // A step of 0 reads the current value without moving it; it is still 12 although the
        // transaction that advanced it was rolled back.
        QCOMPARE(m_conn->genId(QStringLiteral("G_T"), 0), 12);
        // Text that is more than a generator name has to end in an Error and not in a value.
        QVERIFY_THROWS_EXCEPTION(Error, m_conn->genId(QStringLiteral("G_T; drop table T")));
    }

    void returningAndProcedures()
    {
        // The suspend lets the procedure be used both ways below, by execute procedure and as the
        // source of a select. Its Cyrillic literal also checks that statement text, not only
        // parameters, passes through the code page.
        ddl(QStringLiteral("create procedure P_SUM (A integer, B integer) returns (S integer, TXT varchar(20)) as "
                           "begin S = A + B; TXT = 'сумма'; suspend; end"));
        Transaction tr(*m_conn);
        Query ins(*m_conn, tr, QStringLiteral("insert into T (ID, NAME) values (gen_id(G_T, 1), :N) returning ID"));
        ins.setParam(QStringLiteral("N"), QStringLiteral("a"));
        ins.exec();
        // A statement with returning has its single row ready straight after exec(), with no call
        // of next(). gen_id() on the untouched generator makes the key 1.
        QVERIFY(ins.hasRow());
        QCOMPARE(ins.value(0).toInt(), 1);

        Query ex(*m_conn, tr, QStringLiteral("execute procedure P_SUM(:A, :B)"));
        ex.setParam(QStringLiteral("A"), 2);
        ex.setParam(QStringLiteral("B"), 3);
        ex.exec();
        QCOMPARE(ex.value(QStringLiteral("S")).toInt(), 5);
        QCOMPARE(ex.value(QStringLiteral("TXT")).toString(), QStringLiteral("сумма"));

        // Here the procedure is read through a cursor like a table, with one argument bound and
        // one written out: 1 + 10 = 11.
        Query sel(*m_conn, tr, QStringLiteral("select S from P_SUM(:A, 10)"));
        sel.setParam(QStringLiteral("A"), 1);
        QCOMPARE(sel.scalar().toInt(), 11);
    }

    // All the failing statements run in one transaction. Firebird undoes a failed statement by
    // itself, so the first insert survives and the later checks can go on.
    void errorCodes()
    {
        Transaction tr(*m_conn);
        Query q(*m_conn, tr, QStringLiteral("insert into T (ID, NAME) values (:ID, :N)"));
        q.setParam(QStringLiteral("ID"), 1);
        q.setParam(QStringLiteral("N"), QStringLiteral("a"));
        q.exec();
        // Same key: the primary key constraint.
        q.setParam(QStringLiteral("N"), QStringLiteral("b"));
        // Only the name was set anew. ID still holds 1 from the first run, since values stay bound
        // between executions, and the new name keeps the unique index out of the matter.
        try {
            q.exec();
            QFAIL("duplicate key accepted");
        } catch (const Error &e) {
            QCOMPARE(e.code(), code::UniqueKey);
            QVERIFY(e.message().contains(QStringLiteral("PRIMARY")));
        }
        // Same name: a unique index without a constraint.
        q.setParam(QStringLiteral("ID"), 2);
        // Now the key is free and the name is taken, so only the index T_NAME can object, and that
        // has its own code.
        q.setParam(QStringLiteral("N"), QStringLiteral("a"));
        try {
            q.exec();
            QFAIL("duplicate value accepted");
        } catch (const Error &e) {
            QCOMPARE(e.code(), code::DuplicateValue);
        }
        Query fk(*m_conn, tr, QStringLiteral("insert into CHILD (ID, T_ID) values (1, 99)"));
        try {
            fk.exec();
            QFAIL("dangling reference accepted");
        } catch (const Error &e) {
            QCOMPARE(e.code(), code::ForeignKey);
        }
        // The transaction is still usable after the failures.
        Query cnt(*m_conn, tr, QStringLiteral("select count(*) from T"));
        // One row: the first insert. The two refused inserts left nothing behind.
        QCOMPARE(cnt.scalar().toInt(), 1);
        // An unknown column is found when the statement is prepared, which is why exec() throws
        // before anything runs.
        Query bad(*m_conn, tr, QStringLiteral("select NOPE from T"));
        QVERIFY_THROWS_EXCEPTION(Error, bad.exec());
    }

    // Several transactions are open at once on the same connection, and each query sees the data
    // through the transaction it was built with.
    void transactionsSeeOnlyCommittedRows()
    {
        Transaction reader(*m_conn, TransactionParams::reading());
        Transaction writer(*m_conn, TransactionParams::update(1));
        Query ins(*m_conn, writer, QStringLiteral("insert into T (ID, NAME) values (1, 'x')"));
        ins.exec();
        Query cnt(*m_conn, reader, QStringLiteral("select count(*) from T"));
        QCOMPARE(cnt.scalar().toInt(), 0);   // uncommitted: invisible
        Query own(*m_conn, writer, QStringLiteral("select count(*) from T"));
        QCOMPARE(own.scalar().toInt(), 1);
        // The reader's transaction is not restarted around this commit, so its count can change
        // from 0 to 1 only because it reads committed data afresh for each statement.
        writer.commit();
        QCOMPARE(cnt.scalar().toInt(), 1);   // read committed: visible now, same reader

        // A second writer on the same row waits for the lock time-out, then fails.
        Transaction w1(*m_conn, TransactionParams::update(1));
        Transaction w2(*m_conn, TransactionParams::update(1));
        Query u1(*m_conn, w1, QStringLiteral("update T set NAME = 'y' where ID = 1"));
        // w1 stays uncommitted to the end of the test and so keeps the row locked against w2.
        u1.exec();
        // The engine took the asked time-out (the wait's length itself is the machine's speed).
        Query timeOut(*m_conn, w2, QStringLiteral(
            "select MON$LOCK_TIMEOUT from MON$TRANSACTIONS where MON$TRANSACTION_ID = CURRENT_TRANSACTION"));
        // The value passed to TransactionParams::update() is the lock time-out in seconds, as the
        // engine itself reports it for the running transaction.
        QCOMPARE(timeOut.scalar().toInt(), 1);
        Query u2(*m_conn, w2, QStringLiteral("update T set NAME = 'z' where ID = 1"));
        try {
            // This call blocks the only thread, so w1 cannot end in the meantime and the wait can
            // finish only through the time-out.
            u2.exec();
            QFAIL("conflicting update accepted");
        } catch (const Error &e) {
            // Firebird may report such a failed wait as a lock time-out or as an update conflict
            // under the deadlock code, so either is accepted.
            QVERIFY(e.hasCode(code::LockTimeout) || e.hasCode(code::Deadlock));
        }
    }

    void autoCommitAndGuard()
    {
        Transaction ac(*m_conn);
        ac.setAutoCommit(true);
        Query ins(*m_conn, ac, QStringLiteral("insert into T (ID) values (1)"));
        ins.exec();
        QVERIFY(!ac.isActive());   // committed at once

        // A select read to its last row ends the auto-commit transaction on close() too.
        Query all(*m_conn, ac, QStringLiteral("select ID from T"));
        all.exec();
        while (all.next()) {
        }
        // Reading past the last row does not yet end the transaction; close() does.
        QVERIFY(ac.isActive());
        all.close();
        QVERIFY(!ac.isActive());

        Transaction upd(*m_conn);
        {
            // Nothing was started on upd before, so the guard owns the whole transaction and its
            // exit rolls back row 2 completely.
            TransactionGuard g(upd);
            Query q(*m_conn, upd, QStringLiteral("insert into T (ID) values (2)"));
            q.exec();
            // no commit: rolled back on scope exit
        }
        {
            TransactionGuard g(upd);
            Query q(*m_conn, upd, QStringLiteral("insert into T (ID) values (3)"));
            q.exec();
            // For the same reason this is a real commit and row 3 becomes visible to others. Over
            // a transaction already running it would not be, as guardUndoesOnlyItsOwnWork() shows.
            g.commit();
        }
        // A select left open when its statement goes away still ends the auto-commit transaction.
        {
            Query open(*m_conn, ac, QStringLiteral("select ID from T"));
            open.exec();
            // Only the first of two rows is fetched, so the cursor is still open when the query is
            // destroyed at the end of the block.
            QVERIFY(open.next());
            QVERIFY(ac.isActive());
        }
        QVERIFY(!ac.isActive());

        Transaction rd(*m_conn, TransactionParams::reading());
        Query ids(*m_conn, rd, QStringLiteral("select list(ID) from T"));
        // Row 1 came from auto-commit and row 3 from the committed guard; the missing 2 shows the
        // rollback.
        QCOMPARE(ids.scalar().toString(), QStringLiteral("1,3"));
    }

    // One database for the whole table: a fresh one per row would cost a second each.
    void integerParametersOutOfRangeAreRefused()
    {
        // Firebird keeps numeric(4, 2) as a 16-bit integer scaled by 100. The limit is therefore
        // not 99.99: 327.68 becomes 32768 and does not fit, while -327.68 becomes -32768 and does.
        ddl(QStringLiteral("alter table T add PRICE numeric(4, 2)"));
        const QString small = QStringLiteral("insert into T (ID, S) values (:ID, :P)");
        // In this statement the names change places: the tested value :P goes into the integer
        // column ID, and the running number :ID into AMOUNT.
        const QString integer = QStringLiteral("insert into T (ID, AMOUNT) values (:P, :ID)");
        const QString scaled = QStringLiteral("insert into T (ID, PRICE) values (:ID, :P)");
        // Values lie just inside and just outside each limit. 32767.6 would round to 32768, one
        // too many for a smallint. 1e19 is beyond even 64 bits, NaN has no integer form, and the
        // unsigned 2^63 would turn negative if simply cast to a signed type.
        const struct
        {
            const char *name;
            QString sql;
            QVariant value;
            bool accepted;
        } cases[] = {
            {"smallint 40000", small, 40000, false},
            {"smallint -32769", small, -32769, false},
            {"smallint 32767", small, 32767, true},
            {"smallint from a double 32767.6", small, 32767.6, false},
            {"integer 5000000000", integer, qlonglong(5000000000LL), false},
            {"integer -2147483648", integer, qlonglong(-2147483648LL), true},
            {"integer from a huge double", integer, 1e19, false},
            {"integer from NaN", integer, std::nan(""), false},
            {"integer from an unsigned beyond 2^63", integer, qulonglong(1) << 63, false},
            {"numeric(4,2) 327.68", scaled, 327.68, false},
            {"numeric(4,2) -327.68", scaled, -327.68, true},
        };
        int id = 100;
        int stored = 0;
        for (const auto &c : cases) {
            // A new auto-commit transaction for each case: accepted rows are kept at once, and a
            // refusal can be checked for leaving nothing open.
            Transaction tr(*m_conn);
            tr.setAutoCommit(true);
            Query q(*m_conn, tr, c.sql);
            q.setParam(QStringLiteral("P"), c.value);
            q.setParam(QStringLiteral("ID"), ++id);
            if (c.accepted) {
                q.exec();
                ++stored;
                continue;
            }
            try {
                q.exec();
                QFAIL(qPrintable(QStringLiteral("sent although the column cannot hold it: ") + QLatin1String(c.name)));
            } catch (const Error &e) {
                // The message must name the parameter and contain the Russian word for "allowed",
                // which tells a range refusal from an error text of the engine.
                QVERIFY2(e.message().contains(QStringLiteral(" P")) && e.message().contains(QStringLiteral("допустимо")),
                         qPrintable(QLatin1String(c.name) + QStringLiteral(": ") + e.message()));
            }
            QVERIFY2(!tr.isActive(), c.name);
        }
        Transaction rd(*m_conn, TransactionParams::reading());
        Query cnt(*m_conn, rd, QStringLiteral("select count(*) from T"));
        // Three cases are accepted, so three rows are expected; a refused value that was stored
        // after all would raise the count.
        QCOMPARE(cnt.scalar().toInt(), stored);
    }

    // Firebird needs a transaction even to prepare a statement. Asking for parameter names or
    // columns may thus start one, and in auto-commit mode it must be gone again whether the call
    // succeeds or throws.
    void autoCommitIsNotLeftOpenByPrepareOrDescribe()
    {
        Transaction ac(*m_conn);
        ac.setAutoCommit(true);
        Query bad(*m_conn, ac, QStringLiteral("select NOPE from T"));
        QVERIFY_THROWS_EXCEPTION(Error, bad.exec());
        QVERIFY(!ac.isActive());
        // The earlier failure must not be remembered as a prepared statement: describing it has to
        // fail again, and again close the transaction.
        QVERIFY_THROWS_EXCEPTION(Error, bad.columnCount());
        QVERIFY(!ac.isActive());
        Query q(*m_conn, ac, QStringLiteral("select ID, NAME from T where ID = :pId"));
        QCOMPARE(q.paramNames(), QStringList{QStringLiteral("pId")});
        QVERIFY(!ac.isActive());
        // The columns are known from preparing alone; pId has no value yet and nothing is
        // executed.
        QCOMPARE(q.columnCount(), 2);
        QVERIFY(!ac.isActive());
        // A transaction the caller started stays his.
        Transaction upd(*m_conn);
        // Started by hand and without auto-commit, so describing a statement below has no right to
        // end it.
        upd.start();
        Query q2(*m_conn, upd, QStringLiteral("select ID from T"));
        QCOMPARE(q2.columnCount(), 1);
        QVERIFY(upd.isActive());
    }

    // When a guard is set on a transaction that is already running, it works by savepoint: leaving
    // undoes what was done since the guard, and commit() merely keeps it. Ending the transaction
    // is left to its owner.
    void guardUndoesOnlyItsOwnWork()
    {
        Transaction shared(*m_conn);
        Query ins(*m_conn, shared, QStringLiteral("insert into T (ID) values (:ID)"));
        ins.setParam(QStringLiteral("ID"), 1);
        ins.exec();   // work of another caller, pending on the shared transaction
        {
            TransactionGuard g(shared);
            ins.setParam(QStringLiteral("ID"), 2);
            ins.exec();
            // leaves without commit: only row 2 goes
        }
        QVERIFY(shared.isActive());
        Query own(*m_conn, shared, QStringLiteral("select list(ID) from T"));
        QCOMPARE(own.scalar().toString(), QStringLiteral("1"));
        // Each call opens its own read transaction, so it shows what others can see and not the
        // pending rows of the shared one. The ordered subquery fixes the order in which list()
        // joins the numbers.
        auto committed = [this] {
            Transaction rd(*m_conn, TransactionParams::reading());
            Query ids(*m_conn, rd, QStringLiteral("select list(ID) from (select ID from T order by ID)"));
            return ids.scalar().toString();
        };
        {
            TransactionGuard g(shared);
            ins.setParam(QStringLiteral("ID"), 3);
            ins.exec();
            g.commit();   // keeps row 3 in the shared transaction, publishes nothing
        }
        QVERIFY(shared.isActive());
        // list() over no rows is NULL, which reads as an empty string, so this means that nothing
        // has been published.
        QCOMPARE(committed(), QString());
        {
            // An inner guard left without commit after an outer one's savepoint: the outer
            // guard's commit keeps what it did before, not what the inner one undid.
            TransactionGuard outer(shared);
            ins.setParam(QStringLiteral("ID"), 4);
            ins.exec();
            {
                TransactionGuard inner(shared);
                ins.setParam(QStringLiteral("ID"), 5);
                // Row 5 is undone when the inner guard leaves, while row 4, written before that
                // guard was set, stays.
                ins.exec();
            }
            outer.commit();
        }
        QCOMPARE(committed(), QString());
        // The owner of the shared transaction publishes its work and the guards' together.
        shared.commit();
        QCOMPARE(committed(), QStringLiteral("1,3,4"));
    }

    void connectionLostCodes()
    {
        const std::pair<int, bool> cases[] = {
            {335544528, true},    // database shut down
            {335544856, true},    // connection shut down
            {335544721, true},    // network request failed
            {335545079, false},   // not a shutdown at all
            {335544510, false},   // lock time-out
            {335544364, true},    // request synchronization error: the reply was cut off
        };
        // The tested code stands second, behind a general one that does not mean a loss by itself,
        // so isConnectionLost() has to look through all the codes and not just the main one.
        for (const auto &[code, lost] : cases)
            QVERIFY2(Error(QStringLiteral("x"), 335544321, {335544321, code}).isConnectionLost() == lost,
                     qPrintable(QString::number(code)));

        // A reply cut off half-way comes back from the client as "request synchronization
        // error" alone: it is said as a lost connection and counted as one, so that the
        // connections attach again at their next statement. What a person is not told (the
        // client's words, the statement) goes to the program's diagnostic output.
        static QStringList logged;
        // The handler below is a plain function pointer and cannot capture, so the list has to be
        // static, and is emptied because static data outlives a run.
        logged.clear();
        const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            logged << m;
        });
        Firebird::IStatus *status = fb::master()->getStatus();
        // A status vector is a list of tagged values closed by isc_arg_end; this one carries a
        // single error code.
        const ISC_STATUS vector[] = {isc_arg_gds, 335544364, isc_arg_end};
        status->setErrors(vector);
        // The counter belongs to the whole program and may already be above zero, so only its
        // growth by one is checked.
        const quint64 events = fb::lostConnectionEvents().load();
        const Error cut = fb::toError(status, u"select CODE from DEP"_qs);
        status->dispose();
        // The old handler goes back before the checks, because a failing QVERIFY returns at once
        // and would leave the capturing one installed.
        qInstallMessageHandler(before);
        QVERIFY(cut.isConnectionLost());
        QCOMPARE(cut.userText(), connectionLostText());
        QCOMPARE(fb::lostConnectionEvents().load(), events + 1);
        QVERIFY2(logged.size() == 1 && logged.first().contains(u"select CODE from DEP"_qs)
                     && logged.first().contains(u"request synchronization error"_qs, Qt::CaseInsensitive),
                 qPrintable(logged.join(u'\n')));
    }

    // A lost connection is said in its sentence once and nothing more: neither the client's words
    // (English, whatever failed), nor the statement it was at, nor the sentence again where the
    // error is made of it (a wait the person stopped). Other errors keep their words.
    void lostConnectionIsSaidOnce()
    {
        const QString lost = connectionLostText();
        const int sync = code::RequestSync;
        // The first and last groups show that the code decides and not the wording: the text
        // "request synchronization error" is replaced under the RequestSync code but stays as it
        // is under 335544321.
        const struct
        {
            const char *name;
            Error error;
            QString said;
        } cases[] = {
            {"stopped wait", Error(lost, code::LostConnection, {code::LostConnection}), lost},
            {"answer cut off", Error(u"request synchronization error"_qs, sync, {sync}), lost},
            {"cut off, with context", Error(u"Нет соединения с базой данных h:/db.fdb\nrequest synchronization error"_qs, sync, {sync}),
             lost},
            {"cut off, further words", Error(u"request synchronization error\n-Error reading data from the connection."_qs, sync,
                                             {sync, code::ConnectionLost}),
             lost},
            {"cut at a statement being prepared",
             Error(u"select USER_ID, HIST_ID from HIST_PCARD\nwhere CARD_STS = 1\nError writing data to the connection."_qs,
                   code::NetworkWriteError, {code::NetworkWriteError}),
             lost},
            {"network", Error(u"Unable to complete network request to host \"h\"."_qs, code::NetworkError, {code::NetworkError}),
             lost},
            // Not lost: the words stay as they are.
            {"other", Error(u"request synchronization error"_qs, 335544321, {335544321}), u"request synchronization error"_qs},
        };
        for (const auto &c : cases)
            QVERIFY2(c.error.userText() == c.said, qPrintable(QString::fromUtf8(c.name) + u": "_qs + c.error.userText()));
    }

    void closingConnectionEndsTransactions()
    {
        Transaction tr(*m_conn);
        Query q(*m_conn, tr, QStringLiteral("insert into T (ID) values (1)"));
        q.exec();
        // A copy, taken while the connection is open, so that the same database can be opened
        // again whatever close() does to the connection's own settings.
        const ConnectParams p = m_conn->params();
        // The insert is still pending here. Closing ends its transaction without a commit, which
        // is why the count after reopening is 0.
        m_conn->close();
        QVERIFY(!tr.isActive());
        QVERIFY_THROWS_EXCEPTION(Error, q.exec());
        m_conn->open(p);
        QVERIFY(m_conn->ping());
        Transaction rd(*m_conn, TransactionParams::reading());
        Query cnt(*m_conn, rd, QStringLiteral("select count(*) from T"));
        QCOMPARE(cnt.scalar().toInt(), 0);
        // A statement prepared before the connection was lost works on the new attachment.
        q.exec();
        // The repeated insert began a new transaction on the old object. Once it is committed, the
        // count query sees the row through the read transaction it already had.
        tr.commit();
        QCOMPARE(cnt.scalar().toInt(), 1);
        // Both names are given in lower case, so hasRelation() ignores case; the second argument
        // asks for a column of the table.
        QVERIFY(m_conn->hasRelation(QStringLiteral("t"), QStringLiteral("name")));
        QVERIFY(!m_conn->hasRelation(QStringLiteral("ARC_IN_OUT")));
    }

    void badConnections()
    {
        Connection c;
        ConnectParams p;
        // The folder does not exist either, so the path cannot be opened whatever the rights of
        // the user.
        p.database = m_dir.filePath(QStringLiteral("missing/none.fdb"));
        try {
            c.open(p);
            QFAIL("opened a missing database");
        } catch (const Error &e) {
            QVERIFY(e.message().contains(p.database));
            QVERIFY(e.code() != 0);
        }
        // A failed open() must leave the object closed and usable, since the same connection tries
        // another file below.
        QVERIFY(!c.isOpen());
        // Creating over an existing database is refused.
        Connection c2;
        // These parameters name the file that m_conn has open at this moment, so create() meets a
        // real database.
        ConnectParams same = m_conn->params();
        QVERIFY_THROWS_EXCEPTION(Error, c2.create(same));
        // Not a database at all.
        const QString junk = m_dir.filePath(QStringLiteral("junk.fdb"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(10000, 'j'));
        // QFile buffers its writes; closing puts the bytes on disk before the engine looks at the
        // file.
        f.close();
        p.database = junk;
        QVERIFY_THROWS_EXCEPTION(Error, c.open(p));
    }
};

// Makes a main() with a core application only, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TstDbWrapper)
#include "tst_db_wrapper.moc"
