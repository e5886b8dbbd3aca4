// Two programs of one computer on one embedded database file at the same time, as the office
// program and the terminal run side by side: each sees what the other commits.

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace db;

namespace {

// The second program: attaches, inserts one row, waits for the first program's row, exits 0.
int runPeer(const QString &path)
{
    try {
        Connection c;
        ConnectParams p;
        p.database = path;
        c.open(p);
        Transaction tr(c);
        Query ins(c, tr, QStringLiteral("insert into T (ID, WHO) values (2, 'терминал')"));
        ins.exec();
        tr.commit();
        std::printf("attached\n");
        std::fflush(stdout);
        Transaction rd(c, TransactionParams::reading());
        Query cnt(c, rd, QStringLiteral("select count(*) from T where ID = 1"));
        for (int i = 0; i < 200; ++i) {
            if (cnt.scalar().toInt() == 1)
                return 0;
            QThread::msleep(50);
        }
        return 3;
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
}

} // namespace

class TstDbShared : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twoProcessesShareOneEmbeddedFile()
    {
        QTemporaryDir dir;
        ConnectParams p;
        p.database = dir.filePath(QStringLiteral("shared.fdb"));
        Connection c;
        c.create(p);
        Transaction tr(c);
        c.executeImmediate(QStringLiteral("create table T (ID integer, WHO varchar(20))"), tr);
        tr.commit();

        // The peer attaches while this connection stays attached.
        QProcess peer;
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peer"), p.database});
        QVERIFY(peer.waitForStarted());
        QVERIFY(peer.waitForReadyRead(30000));
        QCOMPARE(peer.readLine().trimmed(), QByteArray("attached"));

        Query ins(c, tr, QStringLiteral("insert into T (ID, WHO) values (1, 'офис')"));
        ins.exec();
        tr.commit();
        QVERIFY(peer.waitForFinished(30000));
        QCOMPARE(peer.exitCode(), 0);

        Transaction rd(c, TransactionParams::reading());
        Query who(c, rd, QStringLiteral("select WHO from T where ID = 2"));
        QCOMPARE(who.scalar().toString(), QStringLiteral("терминал"));
        rd.rollback();
        c.drop();
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--peer") {
        QCoreApplication app(argc, argv);
        return runPeer(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TstDbShared t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_db_shared.moc"
