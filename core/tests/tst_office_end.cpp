// The office program as a person starts and ends it, on a server that stops answering: the real
// Korvantis, in a program folder of its own with Korvantis.INI beside it (as scripts/run-office.sh
// starts it), on a display of its own, reaching the Firebird server through the test proxy, which
// holds every answer of the server back from a chosen moment. The program is driven by its keys
// and clicks (the login's password and Enter, the tool bar's buttons, Enter in a question) and
// seen by its windows' titles.
//  - Silent at the start: the attach shows the wait within a second; SIGTERM ends it within 5 s.
//  - Silent after the login: "Выход" then "Да", and SIGTERM, end it within 5 s, with status 0.
//  - Silent in the middle of a window's wait: SIGTERM ends it within 5 s.
#include "XSession.h"

#include "common/IniFile.h"
#include "common/Scrambler.h"
#include "common/tests/PrivateLockFolder.h"
#include "db/testing/TestDatabase.h"
#include "terminal/tests/TcpProxy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;
using officetest::XSession;

namespace {

const QString kWait = u"ЖДИТЕ !"_s;
const QString kLogin = u"Подключение к базе данных"_s;
const QString kMain = u"Корвантис. Офис"_s;
const QString kQuestion = u"Подтверждение"_s;
// Where the main window's tool bar buttons are: its row, the first button ("Справочник
// сотрудников") from the left edge and "Выход" from the right edge.
constexpr int kToolBarY = 46;
constexpr int kStaffX = 28;
constexpr int kExitFromRight = 27;

// The program in a folder of its own, Korvantis.INI beside it naming the database through the
// proxy, with the server's password and the operator to log in as.
struct Office
{
    QTemporaryDir folder;
    QProcess process;

    bool start(const XSession &x, const QString &database, const QString &password)
    {
        const QString exe = folder.filePath(u"Korvantis"_s);
        if (!QFile::copy(QStringLiteral(KORVANTIS_EXE), exe))
            return false;
        {
            common::IniFile ini(folder.filePath(u"Korvantis.INI"_s));
            ini.writeString(u"LoginU"_s, u"Database"_s, database);
            ini.writeString(u"LoginU"_s, u"UserName"_s, u"SYSDBA"_s);
            ini.writeString(u"LoginU"_s, u"Password"_s,
                            common::XorEncode(password, common::officeScramblerKeyDefault()));
            ini.writeString(u"Login"_s, u"TimeKeeper"_s, u"admin"_s);
        }
        QDir(folder.path()).mkdir(u"tmp"_s);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"DISPLAY"_s, x.name());
        env.insert(u"TMPDIR"_s, folder.filePath(u"tmp"_s));
        process.setProcessEnvironment(env);
        common::testing::startWithPrivateLocks(process, exe);
        return process.waitForStarted(10000);
    }
    void signal(int sig) { ::kill(pid_t(process.processId()), sig); }
    // Whether it ends within `ms` by itself, with status 0; it is killed otherwise.
    QString endsWithin(int ms)
    {
        QElapsedTimer t;
        t.start();
        if (!process.waitForFinished(ms)) {
            process.kill();
            process.waitForFinished(5000);
            return u"still running after %1 ms"_s.arg(ms);
        }
        if (process.exitStatus() != QProcess::NormalExit)
            return u"crashed after %1 ms: %2"_s.arg(t.elapsed()).arg(QString::fromLocal8Bit(process.readAllStandardError()));
        if (process.exitCode() != 0)
            return u"ended with status %1"_s.arg(process.exitCode());
        return {};
    }
    ~Office()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

class TstOfficeEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<dbtest::TestDatabase> m_db;
    std::unique_ptr<XSession> m_x;

    // The windows on screen, and where a picture of the screen is kept, for a failure's text.
    QString seen()
    {
        const QString picture = QDir::temp().filePath(u"tst_office_end-%1.png"_s.arg(QTest::currentTestFunction()));
        m_x->screen().save(picture);
        return u"windows shown: "_s + m_x->shownTitles().join(u", "_s) + u"; the screen: "_s + picture;
    }

    // Logs in as "admin" and waits for the main window.
    bool logIn(Office &office)
    {
        if (!XSession::waitUntil([&] { return m_x->window(kLogin).has_value(); }, 60000))
            return false;
        const XSession::WindowId login = *m_x->window(kLogin);
        m_x->type(login, u"test"_s);
        m_x->key(login, "Return");
        return XSession::waitUntil([&] { return m_x->window(kMain).has_value() || office.process.state() != QProcess::Running; },
                                   60000)
            && office.process.state() == QProcess::Running;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        m_db = dbtest::TestDatabase::onServer(&why);
        if (!m_db)
            QSKIP(qPrintable(why));
        m_db->connection().close();
        m_x = std::make_unique<XSession>();
        QVERIFY2(m_x->isUp(), "Xvfb did not start");
    }
    void cleanupTestCase()
    {
        m_x.reset();
        m_db.reset();
    }

    // The server answers nothing from the start: the attach shows the wait within a second of
    // its first word to the server, and SIGTERM ends the program within 5 s.
    void silentAtTheStart()
    {
        termtest::TcpProxy proxy(3050);
        proxy.holdAllReplies();
        Office office;
        QVERIFY(office.start(*m_x, proxy.database(m_db->filePath()), m_db->params().password));
        QVERIFY2(XSession::waitUntil([&] { return proxy.writes() > 0; }, 60000), "the program did not attach");
        QElapsedTimer asked;
        asked.start();
        QVERIFY2(XSession::waitUntil([&] { return m_x->window(kWait).has_value(); }, 10000),
                 qPrintable(seen()));
        const qint64 shownAfter = asked.elapsed();
        qInfo() << "the wait showed after" << shownAfter << "ms";
        QVERIFY2(shownAfter < 1000, qPrintable(QString::number(shownAfter)));
        office.signal(SIGTERM);
        const QString end = office.endsWithin(5000);
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }

    // Logged in, the main window open, the server falls silent: "Выход" with "Да", or SIGTERM,
    // ends the program within 5 s with status 0, its end having met the silent server.
    void silentAfterTheLogin_data()
    {
        QTest::addColumn<bool>("byExit");
        QTest::newRow("\"Выход\", \"Да\"") << true;
        QTest::newRow("SIGTERM") << false;
    }
    void silentAfterTheLogin()
    {
        QFETCH(bool, byExit);
        termtest::TcpProxy proxy(3050);
        Office office;
        QVERIFY(office.start(*m_x, proxy.database(m_db->filePath()), m_db->params().password));
        QVERIFY2(logIn(office), qPrintable(seen()));
        proxy.holdAllReplies();
        if (byExit) {
            // The tool bar's last button, "Выход", at the main window's right edge.
            const XSession::WindowId main = *m_x->window(kMain);
            m_x->click(main, m_x->size(main).first - kExitFromRight, kToolBarY);
            QVERIFY2(XSession::waitUntil([&] { return m_x->window(kQuestion).has_value(); }, 10000), qPrintable(seen()));
            m_x->key(*m_x->window(kQuestion), "Return");   // "Да", the default
        } else {
            office.signal(SIGTERM);
        }
        const QString end = office.endsWithin(5000);
        QVERIFY2(end.isEmpty(), qPrintable(end));
        QVERIFY(proxy.holding());   // its end met the silent server
    }

    // Logged in, a window opens and waits for the silent server (the tool bar's first button, the
    // staff list): SIGTERM ends the program within 5 s with status 0.
    void silentInAWindowsWait()
    {
        termtest::TcpProxy proxy(3050);
        Office office;
        QVERIFY(office.start(*m_x, proxy.database(m_db->filePath()), m_db->params().password));
        QVERIFY2(logIn(office), qPrintable(seen()));
        proxy.holdAllReplies();
        const XSession::WindowId main = *m_x->window(kMain);
        m_x->click(main, kStaffX, kToolBarY);
        QVERIFY2(XSession::waitUntil([&] { return m_x->window(kWait).has_value(); }, 10000), qPrintable(seen()));
        QVERIFY(proxy.holding());
        office.signal(SIGTERM);
        const QString end = office.endsWithin(5000);
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }
};

QTEST_GUILESS_MAIN(TstOfficeEnd)
#include "tst_office_end.moc"
