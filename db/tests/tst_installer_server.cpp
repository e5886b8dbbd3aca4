// The installer through the Firebird server ("localhost:path"), with the server's own refusals.

#include "db/Installer.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/testing/TestDatabase.h"

#include <QTest>

#include <optional>

using namespace db;

namespace {

// Installs through a server connection, checking both what a finished installation holds and which
// kind of error a refused one reports. failedInstall turns the outcome into a value: the caught
// InstallError, or an empty optional when install went through, in which case the new database is
// dropped. Both tests take their database from KORV_SERVER_TEST_DATABASE, and the refusals start
// from its parameters.
std::optional<InstallError> failedInstall(const InstallOptions &o)
{
    Connection conn;
    try {
        install(conn, o);
    } catch (const InstallError &e) {
        return e;
    }
    conn.drop();
    return std::nullopt;
}

} // namespace

class TstInstallerServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void installsOnServer()
    {
        KORV_SERVER_TEST_DATABASE(tdb);
        // Without the server prefix, the checks below could pass on a connection that never went
        // through the server.
        QVERIFY(tdb->params().database.startsWith(qEnvironmentVariable("KORV_TEST_SERVER") + u':'));
        Connection &conn = tdb->connection();
        Transaction tr(conn, TransactionParams::reading());
        for (const char *table : {"PERSONNEL", "CLITAB", "TIMEKEEPERS", "GRAPHS", "TIMETABLE", "LOGTAB", "TABCALC"})
            QVERIFY2(conn.hasRelation(QLatin1String(table)), table);
        Query p(conn, tr, QStringLiteral("select TFIRE from KORV_PARAMS"));
        QCOMPARE(p.scalar().toInt(), 4);
        Query k(conn, tr, QStringLiteral("select NICKNAME from TIMEKEEPERS where CODE = 1"));
        QCOMPARE(k.scalar().toString(), tdb->options().adminLogin);
    }

    void serverRefusals()
    {
        KORV_SERVER_TEST_DATABASE(tdb);
        InstallOptions o;
        o.adminLogin = QStringLiteral("admin");
        o.adminPassword = QStringLiteral("pw");
        o.database = tdb->params();

        // The database is there already: left alone.
        auto e = failedInstall(o);
        // QVERIFY leaves the test on an empty optional, so e is dereferenced only when it holds an
        // error.
        QVERIFY(e);
        QCOMPARE(e->kind(), InstallError::Kind::DatabaseExists);
        // The connection opened before the refused attempt must still answer.
        QVERIFY(tdb->connection().ping());

        // A wrong password for a new file.
        o.database.database = tdb->params().database + QStringLiteral(".new");
        o.database.password = QStringLiteral("certainly not the password");
        e = failedInstall(o);
        QVERIFY(e);
        QCOMPARE(e->kind(), InstallError::Kind::LoginRefused);

        // A folder the server cannot write.
        o.database = tdb->params();
        // The parameters were copied afresh, so the wrong password of the previous case cannot be
        // the reason for this refusal.
        o.database.database = qEnvironmentVariable("KORV_TEST_SERVER") + QStringLiteral(":/no/such/folder/urv.fdb");
        e = failedInstall(o);
        QVERIFY(e);
        QCOMPARE(e->kind(), InstallError::Kind::BadPath);
    }
};

QTEST_GUILESS_MAIN(TstInstallerServer)
#include "tst_installer_server.moc"
