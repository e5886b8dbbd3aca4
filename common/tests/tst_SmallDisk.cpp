// The small file system the full-disk tests fill: mounted in a mount namespace of the test's
// own, whether the test runs as root or as an ordinary user.

#include "common/tests/SmallDisk.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

using common::testing::SmallDisk;

namespace {
const char *const kRunAs = "KORV_SMALL_DISK_RUN_AS";
}

class TestSmallDisk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The disk takes what it has room for and no more, and the computer never sees it.
    void fillsOutOfTheComputersSight()
    {
        SmallDisk disk(64);
        KORV_REQUIRE_SMALL_DISK(disk);
        QVERIFY(!SmallDisk::hostMountNamespace().isEmpty());
        QVERIFY(SmallDisk::mountNamespace() != SmallDisk::hostMountNamespace());
        const qint64 taken = disk.fill();
        QVERIFY2(taken > 0 && taken <= 64 * 1024, qPrintable(QString::number(taken)));
        QFile more(disk.filePath(QStringLiteral("more")));
        QVERIFY(more.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(more.write(QByteArray(4096, 'x')), qint64(-1));
        more.close();
        disk.freeUp();
        QVERIFY(more.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(more.write(QByteArray(4096, 'x')), qint64(4096));
    }

    // Run by root, the test above runs once more as an ordinary user (nobody), who mounts in a
    // user namespace of his own where the system allows it.
    void ordinaryUserToo()
    {
        if (::geteuid() != 0)
            QSKIP("run by an ordinary user already");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kRunAs), QStringLiteral("65534"));
        env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("fillsOutOfTheComputersSight")});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        if (child.exitCode() == KORV_SMALL_DISK_SKIP_CODE) {
            SmallDisk::noteSkipped();
            QSKIP(qPrintable(QStringLiteral("as an ordinary user: ") + output));
        }
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("PASS   : TestSmallDisk::fillsOutOfTheComputersSight()")), qPrintable(output));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kRunAs)) {
        // the child: become the ordinary user before anything else
        const auto id = uid_t(qEnvironmentVariableIntValue(kRunAs));
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(id)) != 0 || ::setuid(id) != 0)
            return 3;
        // as a program the user started himself is: its own /proc files are his
        ::prctl(PR_SET_DUMPABLE, 1);
    }
    SmallDisk::enterOwnNamespaces();
    QCoreApplication app(argc, argv);
    TestSmallDisk t;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failed = QTest::qExec(&t, argc, argv);
    return failed == 0 && SmallDisk::skipped() ? KORV_SMALL_DISK_SKIP_CODE : failed;
}

#include "tst_SmallDisk.moc"
