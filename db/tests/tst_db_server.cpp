// The database layer through Firebird's server on the loopback address (what a network
// installation uses): attach, dialect 1, Cyrillic text, and the failures a person meets.

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace db;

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
};

QTEST_GUILESS_MAIN(TstDbServer)
#include "tst_db_server.moc"
