// The configuration folder the client library is pointed at (SuperClassic for the embedded
// engine) lies in the temporary folder that every user may write: a folder planted there by
// someone else must not be used, since the engine loads its plugins from it.
//
// Each case runs in a child process of this program, because the folder is chosen once, when
// the client library is first used.

#include "common/tests/FixtureFile.h"
#include "common/tests/SmallDisk.h"
#include "db/FbApi_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kChildVariable = "KORV_CLIENTCONFIG_CHILD";
const QByteArray kPlanted = "ServerMode = Super\n# planted\n";

} // namespace

class TstDbClientConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plantedFolderIsNotUsed_data()
    {
        QTest::addColumn<QString>("planted");   // what is in the folder's place beforehand
        QTest::addColumn<bool>("used");
        QTest::newRow("nothing: the folder is made private") << QString() << true;
        QTest::newRow("a link to another folder") << QStringLiteral("link") << false;
        QTest::newRow("a folder everyone may write") << QStringLiteral("open") << false;
    }

    void plantedFolderIsNotUsed()
    {
        QFETCH(QString, planted);
        QFETCH(bool, used);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString root = tmp.filePath(QStringLiteral("korvantis-firebird-") + QString::number(getuid()));
        const QString decoy = tmp.filePath(QStringLiteral("decoy"));
        QVERIFY(QDir().mkpath(decoy));
        {
            QVERIFY(common::testing::writeFixture(decoy + QStringLiteral("/firebird.conf"), kPlanted));
        }
        if (planted == QLatin1String("link")) {
            QVERIFY(QFile::link(decoy, root));
        } else if (planted == QLatin1String("open")) {
            QVERIFY(QDir().mkpath(root));
            QVERIFY(::chmod(QFile::encodeName(root).constData(), 0777) == 0);
            QVERIFY(common::testing::writeFixture(root + QStringLiteral("/firebird.conf"), kPlanted));
        }

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("FIREBIRD"));
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QString chosen = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();

        if (used) {
            QCOMPARE(chosen, root);
            struct stat st {};
            QVERIFY(::lstat(QFile::encodeName(root).constData(), &st) == 0);
            QVERIFY(S_ISDIR(st.st_mode));
            QCOMPARE(int(st.st_mode & 077), 0);
            QFile conf(root + QStringLiteral("/firebird.conf"));
            QVERIFY(conf.open(QIODevice::ReadOnly));
            QVERIFY(conf.readAll().contains("ServerMode = SuperClassic"));
        } else {
            QVERIFY2(chosen.isEmpty(), qPrintable(chosen));
            for (const QString &dir : {decoy, root}) {
                QFile conf(dir + QStringLiteral("/firebird.conf"));
                QVERIFY(conf.open(QIODevice::ReadOnly));
                QCOMPARE(conf.readAll(), kPlanted);
            }
        }
    }

    // On a full disk the configuration cannot be written: the folder is not used, and no empty
    // or cut-off firebird.conf is left in it for the next program to take.
    void fullDiskLeavesNoEmptyConfiguration()
    {
        common::testing::SmallDisk disk(256);
        KORV_REQUIRE_SMALL_DISK(disk);
        const QString root = disk.filePath(QStringLiteral("korvantis-firebird-") + QString::number(getuid()));
        QVERIFY(QDir().mkpath(root));
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0700) == 0);
        QVERIFY(disk.fill() > 0);

        QCOMPARE(chosenFolder(disk.path()), QString());
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/firebird.conf")));
        QCOMPARE(QDir(root).entryList({QStringLiteral("firebird.conf*")}, QDir::Files | QDir::Hidden), QStringList());

        // with room again, the next program writes it and uses the folder
        disk.freeUp();
        QCOMPARE(chosenFolder(disk.path()), root);
        QFile conf(root + QStringLiteral("/firebird.conf"));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(conf.readAll().contains("ServerMode = SuperClassic"));
    }

private:
    // The folder a program started with this temporary folder points the client library at.
    static QString chosenFolder(const QString &tmp)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("FIREBIRD"));
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            return QStringLiteral("<the child failed>");
        return QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        // The child: choose the folder as a program does, and tell which one it is.
        QCoreApplication app(argc, argv);
        db::fb::prepareClientEnvironment();
        std::printf("%s\n", qgetenv("FIREBIRD").constData());
        return 0;
    }
    common::testing::SmallDisk::enterOwnNamespaces();
    QCoreApplication app(argc, argv);
    TstDbClientConfig t;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failed = QTest::qExec(&t, argc, argv);
    return failed == 0 && common::testing::SmallDisk::skipped() ? KORV_SMALL_DISK_SKIP_CODE : failed;
}

#include "tst_db_clientconfig.moc"
