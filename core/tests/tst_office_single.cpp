// The office program as it runs: a second start, while another process holds the program's
// lock, ends at once and silently; a running program ends in order on SIGTERM and SIGINT.
#include "common/NamedLock.h"
#include "common/tests/PrivateLockFolder.h"
#include "db/testing/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TstOfficeSingle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartEndsSilently();
    void signalEndsTheProgram_data();
    void signalEndsTheProgram();
};

namespace {

// The program's environment: offscreen, with a temporary folder of its own. (The program runs
// with a lock folder of its own, so an office program that runs beside the tests does not stop it.)
QProcessEnvironment programEnv(const QString &tmp)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!tmp.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), tmp);
    return env;
}

// Whether the process has the file open (the embedded engine keeps the database open while
// attached, and alone: no second process may attach meanwhile).
bool holdsFile(qint64 pid, const QString &file)
{
    const QString target = QFileInfo(file).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target)
            return true;
    return false;
}

} // namespace

void TstOfficeSingle::secondStartEndsSilently()
{
    QTemporaryDir tmp;
    QProcessEnvironment env = programEnv(tmp.path());
    // The lock of a first office program is held while the second starts.
    QProcess second;
    second.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    common::testing::startWithPrivateLocks(second, QStringLiteral(KORVANTIS_EXE), {}, QStringLiteral("KorvOffice"));
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    QCOMPARE(second.readAllStandardError(), QByteArray());
    QVERIFY(t.elapsed() < 10000);
}

void TstOfficeSingle::signalEndsTheProgram_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM: logout or shutdown") << int(SIGTERM);
    QTest::newRow("SIGINT: Ctrl+C in a terminal") << int(SIGINT);
}

// The program has opened its database and waits in the login: a signal ends it at once, with
// its attachment gone.
void TstOfficeSingle::signalEndsTheProgram()
{
    QFETCH(int, signal);
    dbtest::TestDatabase tdb;
    QTemporaryDir prog;
    const QString exe = prog.filePath(QStringLiteral("Korvantis"));
    QVERIFY(QFile::copy(QStringLiteral(KORVANTIS_EXE), exe));
    {
        QFile ini(prog.filePath(QStringLiteral("Korvantis.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[LoginU]\nDatabase=" + tdb.filePath().toUtf8() + "\nUserName=SYSDBA\n");
    }
    QDir(prog.path()).mkdir(QStringLiteral("tmp"));

    tdb.connection().close();   // the program attaches alone
    QProcess office;
    office.setProcessEnvironment(programEnv(prog.filePath(QStringLiteral("tmp"))));
    common::testing::startWithPrivateLocks(office, exe);
    QVERIFY(office.waitForStarted(10000));
    const qint64 pid = office.processId();
    QTRY_VERIFY_WITH_TIMEOUT(holdsFile(pid, tdb.filePath()), 20000);
    QTest::qWait(300);   // on to the login

    QElapsedTimer t;
    t.start();
    ::kill(pid_t(pid), signal);
    QVERIFY2(office.waitForFinished(15000), "the program did not end");
    QCOMPARE(office.exitStatus(), QProcess::NormalExit);
    QCOMPARE(office.exitCode(), 0);
    QVERIFY(t.elapsed() < 10000);
    // Detached: the database opens again.
    tdb.connection().open(tdb.params());
    QVERIFY(tdb.connection().isOpen());
}

QTEST_GUILESS_MAIN(TstOfficeSingle)
#include "tst_office_single.moc"
