// korv-install as a person installing meets it: exit codes and messages for the usual mistakes,
// passwords that never appear on the command line.

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include "common/PasswordHash.h"
#include "db/testing/TestDatabase.h"
#include "PlanStatements.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the installer program as a child process and checks its exit code, its messages and the
// database it leaves on disk. runInstall passes arguments, standard input and an optional password
// in the environment, and collects the result in a Run. The refusals are driven by a table of rows
// and also check that existing files stay as they were. The remaining tests open the resulting
// database with db::Connection once the program has ended, and query it directly.
struct Run
{
    // Stays -1 when the program did not start, ran out of time or crashed, which matches none of
    // the codes the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

Run runInstall(const QStringList &args, const QByteArray &input, const QString &envPassword = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables are removed first: a password set in the environment of the test run could
    // otherwise reach the program in a case meant to have none.
    env.remove(QStringLiteral("KORV_ADMIN_PASSWORD"));
    env.remove(QStringLiteral("KORV_DB_PASSWORD"));
    if (!envPassword.isEmpty())
        env.insert(QStringLiteral("KORV_ADMIN_PASSWORD"), envPassword);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORV_INSTALL_EXE), args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    // Closing the channel gives the program an end of input, so reading a password that was not
    // supplied ends at once instead of blocking until the time-out.
    p.closeWriteChannel();
    // After two minutes an empty Run is returned, and the destructor of QProcess kills the child
    // if it still runs.
    if (!p.waitForFinished(120000))
        return {};
    Run r;
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// SHA-256 of the whole file; one that cannot be opened gives an empty array, which no real digest
// equals.
QByteArray digest(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

} // namespace

class TstKorvInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");   // "%DIR%" stands for a temporary folder
        QTest::addColumn<QByteArray>("input");
        // Each kind of refusal has its own code: 2 for missing or wrong options, 3 for a file
        // already there, 4 for a missing folder, 5 for a server out of reach.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no database") << QStringList{"--admin-password-stdin"} << QByteArray("pw\n") << 2
                                     << QStringLiteral("--database");
        // Standard input is an empty pipe here, not a terminal, so the program can neither read a
        // password nor prompt for one.
        QTest::newRow("no first password, no terminal")
            << QStringList{"--database", "%DIR%/a.fdb"} << QByteArray() << 2 << QStringLiteral("пароль");
        QTest::newRow("missing folder") << QStringList{"--database", "%DIR%/none/a.fdb", "--admin-password-stdin"}
                                        << QByteArray("pw\n") << 4 << QStringLiteral("не существует");
        QTest::newRow("existing file") << QStringList{"--database", "%DIR%/taken.fdb", "--admin-password-stdin"}
                                       << QByteArray("pw\n") << 3 << QStringLiteral("уже существует");
        QTest::newRow("months not a number")
            << QStringList{"--database", "%DIR%/a.fdb", "--admin-password-stdin", "--sample", "--months", "x"}
            << QByteArray("pw\n") << 2 << QStringLiteral("--months");
        // The database name has the form host/port:path, with port 1, where no server is expected
        // to listen. Two passwords are asked from standard input, hence two lines.
        QTest::newRow("server that does not answer")
            << QStringList{"--database", "127.0.0.1/1:%DIR%/a.fdb", "--password-stdin", "--admin-password-stdin"}
            << QByteArray("dbpw\npw\n") << 5 << QStringLiteral("недоступен");
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString taken = dir.filePath(QStringLiteral("taken.fdb"));
        {
            // The block ends the life of f, which flushes and closes the file before its digest is
            // taken.
            QFile f(taken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("somebody's data");
        }
        const QByteArray before = digest(taken);
        for (QString &a : args)
            a.replace(QStringLiteral("%DIR%"), dir.path());
        const Run r = runInstall(args, input);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // A refused installation must not leave a half-made database behind in the rows that name
        // a.fdb.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.fdb"))));
        QCOMPARE(digest(taken), before);
    }

    void installsWithSample()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("urv.fdb"));
        // No option mentions the administrator's password: it reaches the program through
        // KORV_ADMIN_PASSWORD alone.
        const Run r = runInstall({"--database", path, "--login", "chief", "--sample", "--employees", "12",
                                  "--months", "1", "--seed", "4"},
                                 {}, QStringLiteral("from the environment"));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(path));
        QVERIFY(!r.err.contains(QStringLiteral("from the environment")));

        db::Connection conn;
        db::ConnectParams p;
        p.database = path;
        conn.open(p);
        db::Transaction tr(conn, db::TransactionParams::reading());
        db::Query q(conn, tr, QStringLiteral("select NICKNAME, PASSW from TIMEKEEPERS where CODE = 1"));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("chief"));
        // The stored value is checked with verifyPassword, not compared with the plain text.
        QVERIFY(common::verifyPassword(q.value(1).toString(), QStringLiteral("from the environment")));
        q.close();
        db::Query n(conn, tr, QStringLiteral("select count(*) from PERSONNEL"));
        QCOMPARE(n.scalar().toInt(), 12);
        // The demo's trip is the row the types window guards.
        db::Query t(conn, tr, QStringLiteral("select list(distinct t.CODE || ' ' || t.NAIM_D) from ABSENCE a "
                                             "join TIPE_ABS t on t.CODE = a.COD_ABS where t.WTIME = '1'"));
        QCOMPARE(t.scalar().toString(), QStringLiteral("3 Командировка"));
        // MON$FORCED_WRITES is 1 when the engine writes pages to disk synchronously, and 0 when it
        // does not.
        db::Query fw(conn, tr, QStringLiteral("select MON$FORCED_WRITES from MON$DATABASE"));
        QCOMPARE(fw.scalar().toInt(), 1);
    }

    // The maintenance step on a working database whose tables grew after the installation.
    void recomputesStatisticsOfAnExistingDatabase()
    {
        dbtest::TestDatabase tdb;
        {
            db::Transaction tr(tdb.connection());
            // Fills 150 users times 3 months, 450 rows in GRAPHS, and 28 days for each of them,
            // 12600 rows in both TIMETABLE and LOGTAB. N is g * 100 + d with d below 28, so the
            // numbers never collide: g = 1 gives 100 to 127, g = 2 gives 200 to 227.
            tdb.connection().executeImmediate(QStringLiteral(R"(
EXECUTE BLOCK AS
    DECLARE u INTEGER = 1;
    DECLARE m INTEGER;
    DECLARE d INTEGER;
    DECLARE g INTEGER = 0;
BEGIN
    WHILE (u <= 150) DO BEGIN
        m = 0;
        WHILE (m < 3) DO BEGIN
            g = g + 1;
            INSERT INTO GRAPHS (CODE, USER_ID, MON) VALUES (:g, :u, DATEADD(MONTH, :m, CAST('2026-01-01' AS DATE)));
            d = 0;
            WHILE (d < 28) DO BEGIN
                INSERT INTO TIMETABLE (COD_GRAF, DAT) VALUES (:g, DATEADD(DAY, :d, DATEADD(MONTH, :m, CAST('2026-01-01' AS DATE))));
                INSERT INTO LOGTAB (N, DT, EV_N, CLI_N, USER_ID) VALUES (:g * 100 + :d, DATEADD(DAY, :d, CAST('2026-01-01' AS DATE)), 7, :u, :u);
                d = d + 1;
            END
            m = m + 1;
        END
        u = u + 1;
    END
END)"),
                                             tr);
            // The program works through its own connection and sees only committed rows.
            tr.commit();
        }
        QString plans;
        // The plans must fail to use the indexes now; otherwise the same check after the step
        // would prove nothing.
        QVERIFY2(!plantest::usesIndexes(tdb.connection(), &plans), "statistics were there before the step");
        const QString path = tdb.filePath();
        // The path is read and the connection closed before the program opens the same file from
        // its own process.
        tdb.connection().close();

        const Run r = runInstall({"--database", path, "--recompute-statistics"}, {});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("Статистика пересчитана")));
        // The plans are asked for again on a reopened connection, after the program has finished.
        tdb.connection().open(tdb.params());
        QVERIFY2(plantest::usesIndexes(tdb.connection(), &plans), qPrintable(plans));

        // Options of a new database make no sense with it.
        const Run wrong = runInstall({"--database", path, "--recompute-statistics", "--sample"}, {});
        // The same code as for other wrong options, although --recompute-statistics itself is
        // valid.
        QCOMPARE(wrong.exitCode, 2);
    }

    void failedSampleKeepsForcedWrites()
    {
        // The extra events need cardholders; without employees the sample step fails after
        // the database is made, and the database must not stay without forced writes.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("urv.fdb"));
        const Run r = runInstall({"--database", path, "--admin-password-stdin", "--sample", "--employees", "0",
                                  "--months", "1", "--extra-events", "5"},
                                 QByteArray("pw\n"));
        // Code 1 sets this apart from the refusals: the database was made, and only the sample
        // step failed.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Примерные данные не записаны")), qPrintable(r.err));

        db::Connection conn;
        db::ConnectParams p;
        p.database = path;
        // Opening the file also shows that the failed sample step left the database in place.
        conn.open(p);
        db::Transaction tr(conn, db::TransactionParams::reading());
        db::Query fw(conn, tr, QStringLiteral("select MON$FORCED_WRITES from MON$DATABASE"));
        QCOMPARE(fw.scalar().toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TstKorvInstall)
#include "tst_korv_install.moc"
