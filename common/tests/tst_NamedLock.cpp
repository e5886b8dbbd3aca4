/*
 * Checks common::NamedLock inside one process and between processes. The binary plays both parts:
 * main sends --hold and --probe to childMain, while a plain start runs the tests, which launch the
 * same binary through QProcess. What the child prints and how it ends are all that a test learns
 * from it. Locks that get taken have names from name(), which records them so that cleanupTestCase
 * can delete their files.
 */
#include "common/NamedLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstring>

using common::NamedLock;

namespace {

// Modes of this same binary started as a child process:
//   --hold <name>   take the lock, print "held" (or "busy"), then wait to be killed
//   --probe <name>  print "1" or "0" for isHeldElsewhere(name) and exit
int childMain(const char *mode, const QString &name)
{
    if (std::strcmp(mode, "--probe") == 0) {
        std::printf("%d\n", NamedLock::isHeldElsewhere(name) ? 1 : 0);
        return 0;
    }
    NamedLock lock(name);
    const bool held = lock.tryAcquire();
    std::printf("%s\n", held ? "held" : "busy");
    // Into a pipe stdout is fully buffered. Without the flush "held" would stay in the child
    // during the sleep, and killedHolderFreesTheLock would wait for it in vain.
    std::fflush(stdout);
    if (!held)
        return 1;
    // Staying in this function keeps the lock object alive; returning would destroy it.
    QThread::sleep(120);   // killed long before
    return 2;
}

QString uniqueName(const char *what)
{
    // The process id keeps two test runs at the same time off each other's locks. A child gets the
    // finished name as an argument, since its own id would give a different one.
    return QStringLiteral("KorvTest-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(what));
}

} // namespace

class TestNamedLock : public QObject
{
    Q_OBJECT

private:
    QStringList m_used;

    QString name(const char *what)
    {
        const QString n = uniqueName(what);
        m_used << n;
        return n;
    }

    static QString runProbe(const QString &n)
    {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe"), n});
        // Neither "1" nor "0", so a child that hangs or doesn't start fails the caller's
        // comparison with a readable word.
        if (!p.waitForFinished(10000))
            return QStringLiteral("timeout");
        return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    }

private Q_SLOTS:
    void cleanupTestCase()
    {
        for (const QString &n : std::as_const(m_used))
            QFile::remove(NamedLock::lockPath(n));
    }

    void sameProcess()
    {
        const QString n = name("same");
        QVERIFY(!NamedLock::isHeldElsewhere(n));   // no lock file yet
        NamedLock a(n);
        QVERIFY(!a.isHeld());
        QVERIFY(a.tryAcquire());
        QVERIFY(a.isHeld());
        QVERIFY(a.tryAcquire());                   // again: still ours
        QVERIFY(QFileInfo::exists(NamedLock::lockPath(n)));
        // Our own lock is not "elsewhere", and the probe does not disturb it.
        QVERIFY(!NamedLock::isHeldElsewhere(n));
        NamedLock b(n);
        // The lock belongs to the object, not to the process: b is refused although a lives in the
        // same program.
        QVERIFY(!b.tryAcquire());
        QVERIFY(a.isHeld());
        a.release();
        QVERIFY(!a.isHeld());
        QVERIFY(b.tryAcquire());
    }

    void otherProcessSeesOurLock()
    {
        const QString n = name("ours");
        NamedLock a(n);
        QVERIFY(a.tryAcquire());
        QCOMPARE(runProbe(n), QStringLiteral("1"));
        QCOMPARE(runProbe(n), QStringLiteral("1"));   // probing left it held
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), n});
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()).trimmed(), QStringLiteral("busy"));
        a.release();
        QCOMPARE(runProbe(n), QStringLiteral("0"));
    }

    void killedHolderFreesTheLock()
    {
        const QString n = name("killed");
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), n});
        QVERIFY(child.waitForStarted(10000));
        // A started process need not have the lock yet. The child prints only after tryAcquire, so
        // its first output is the sign to go on.
        QVERIFY(child.waitForReadyRead(10000));
        QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()).trimmed(), QStringLiteral("held"));

        QVERIFY(NamedLock::isHeldElsewhere(n));
        NamedLock mine(n);
        QVERIFY(!mine.tryAcquire());
        QVERIFY(!mine.isHeld());

        child.kill();   // SIGKILL: no destructor runs in the child
        // The lock is freed when the process ends, so the checks below must wait for that.
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QVERIFY(!NamedLock::isHeldElsewhere(n));
        // The same object was refused above, so a failed try must leave it able to try again.
        QVERIFY(mine.tryAcquire());
    }

    void lockPathStaysInTheLockFolder_data()
    {
        QTest::addColumn<QString>("lockName");
        QTest::newRow("plain") << "Vantrodel";
        QTest::newRow("slashes and dots") << "../../etc/x";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("Cyrillic") << "Терминал";
    }
    void lockPathStaysInTheLockFolder()
    {
        QFETCH(QString, lockName);
        const QFileInfo fi(NamedLock::lockPath(lockName));
        // A name with ../ in it must not lead out of the folder, so its separators can't reach the
        // path as they are.
        QCOMPARE(fi.absolutePath(), NamedLock::lockFolder());
        QVERIFY(fi.fileName().endsWith(QLatin1String(".lock")));
        if (lockName == QLatin1String("Vantrodel"))
            QCOMPARE(fi.fileName(), QStringLiteral("Vantrodel.lock"));
    }

    // A process started with another temporary folder meets the same lock: one program per
    // computer, whoever starts it and however.
    void otherTemporaryFolderMeetsTheSameLock()
    {
        const QString n = name("tmpdir");
        NamedLock a(n);
        QVERIFY(a.tryAcquire());
        QTemporaryDir tmp;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt takes its temporary folder from TMPDIR on Unix. A lock path built on that would
        // differ in the child, and the probe would print 0 instead of 1.
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        for (const char *mode : {"--probe", "--hold"}) {
            QProcess child;
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), n});
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()).trimmed(),
                     std::strcmp(mode, "--probe") == 0 ? QStringLiteral("1") : QStringLiteral("busy"));
        }
        // The children must not have left a lock file in their own temporary folder either.
        QVERIFY(QDir(tmp.path()).isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // Has to come before qExec, which would take --hold or --probe for an unknown test option.
    if (argc == 3 && (std::strcmp(argv[1], "--hold") == 0 || std::strcmp(argv[1], "--probe") == 0))
        return childMain(argv[1], QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestNamedLock t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_NamedLock.moc"
