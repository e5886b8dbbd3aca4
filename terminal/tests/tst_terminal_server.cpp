// The checkpoint terminal through the Firebird server on loopback, as it runs at a checkpoint:
// a connection cut in the middle of a registration (a proxy between terminal and server), the
// watchdog, four terminals at once, and a terminal killed while it registers.
#include "TcpProxy.h"
#include "TermTestDb.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "common/Scrambler.h"
#include "common/tests/FakeCardReader.h"
#include "core/Messages.h"
#include "db/testing/TestDatabase.h"
#include "terminal/TFInsLog.h"
#include "terminal/TFMain.h"
#include "terminal/TMainDM.h"
#include "terminal/TermGlobals.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace termtest;

namespace {
constexpr quint16 ServerPort = 3050;

term::PassRecord passOf(int uid, int termId, int ev = term::EventEntry)
{
    term::PassRecord r;
    r.cliN = uid;
    r.evN = ev;
    r.userId = uid;
    r.numKd = QStringLiteral("%1").arg(uid, 8, 16, QLatin1Char('0')).toUpper();
    r.cliText = QStringLiteral("Проверка П.П./Цех №1/Слесарь");
    r.dt = QDateTime(QDate(2026, 3, 10), QTime(8, 0)).addSecs(uid);
    r.dtNow = r.dt;
    r.termId = termId;
    r.termName = QStringLiteral("Проходная №%1").arg(termId);
    r.stopFrame = QByteArray(6000, '\x33');
    return r;
}
} // namespace

class TstTerminalServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<dbtest::TestDatabase> m_db;
    QString m_password;

    db::Connection &conn() { return m_db->connection(); }
    int count(const QString &sql, Params params = {}) { return scalar(conn(), sql, params).toInt(); }

private Q_SLOTS:
    void init()
    {
        QString why;
        m_db = dbtest::TestDatabase::onServer(&why);
        if (!m_db)
            QFAIL(qPrintable(why));
        m_password = qEnvironmentVariable("KORV_TEST_SERVER_PASSWORD");
        term::TMainDM dm;
        dm.connect(m_db->params());
        dm.applySchemaFixes();
    }

    void cleanup() { m_db.reset(); }

    // Cut at every point of one registration in turn: each pass is whole or absent, and the
    // result says which (an outcome unknown at commit is settled by looking once back).
    void connectionCutMidRegistration()
    {
        TcpProxy proxy(ServerPort);
        int recorded = 0, failed = 0, unknown = 0;
        for (int k = 0; k < 80 && recorded < 2; ++k) {
            const int uid = 1000 + k;
            term::TMainDM dm;
            db::ConnectParams p = m_db->params();
            p.database = proxy.database(m_db->filePath());
            dm.connect(p);
            QVERIFY(dm.probe());
            proxy.cutAfterWrites(k);
            term::PassResult res = dm.writePass(passOf(uid, 1));
            proxy.disarm();
            const int log = count(QStringLiteral("select count(*) from LOGTAB where USER_ID = :u"), {{"u", uid}});
            const int in = count(QStringLiteral("select count(*) from KORV_IN_TERMINAL where USER_ID = :u"), {{"u", uid}});
            const int arc = count(QStringLiteral("select count(*) from ARC_IN_OUT where USER_ID = :u"), {{"u", uid}});
            QCOMPARE(in, log);
            QCOMPARE(arc, log);
            switch (res.kind) {
            case term::PassResult::Recorded:
                ++recorded;
                QCOMPARE(log, 1);
                break;
            case term::PassResult::Failed:
                ++failed;
                QCOMPARE(log, 0);
                QVERIFY(res.connectionLost);
                break;
            case term::PassResult::Unknown:
                ++unknown;
                dm.connect(m_db->params());
                QCOMPARE(dm.passExists(res.n), log == 1);
                break;
            }
        }
        qInfo("cut points: %d recorded, %d failed, %d unknown", recorded, failed, unknown);
        QVERIFY(failed > 2);
        QVERIFY(recorded > 0);
    }

    void watchdogAndLostRegistrationThroughTheServer()
    {
        TcpProxy proxy(ServerPort);
        seedCatalogues(conn());
        addTerminal(conn(), 1, QStringLiteral("Проходная №1"), QSysInfo::machineHostName());
        addPerson(conn(), {101, 1001, QStringLiteral("00A1B2C3"), QStringLiteral("Иванов"), QStringLiteral("Иван"),
                           QStringLiteral("Петрович")});
        QTemporaryDir dir;
        term::initProgramFolder(dir.path());
        common::IniFile &ini = *term::GIniFile;
        ini.writeString(u"LoginU"_qs, u"Database"_qs, proxy.database(m_db->filePath()));
        ini.writeString(u"LoginU"_qs, u"Password"_qs, common::XorEncode(m_password, term::terminalKey()));
        ini.writeString(u"Считыватель"_qs, u"Порт"_qs, u"/dev/ttyFAKE"_qs);
        ini.writeInteger(u"Считыватель"_qs, u"Тайм аут"_qs, 100);
        common::ReaderLine::clear();
        common::testing::FakeCardReader reader;
        core::MessageScript msgs;
        term::TMainDM dm;
        term::TFMain w(dm);
        w.ReconnectPauseMs = 50;
        QVERIFY(w.FormCreate());
        QSignalSpy end(&w, &term::TFMain::endRequested);

        // The connection goes while the guard looks at the dialog: nothing is written, he is
        // told so, and the watchdog brings the terminal back.
        reader.receive("00A1B2C3\r");
        QVERIFY(QTest::qWaitFor([&] { return w.registrationDialog(); }, 5000));
        proxy.cutAll();
        w.registrationDialog()->bbSave->click();
        QVERIFY(QTest::qWaitFor([&] { return !w.registrationDialog(); }, 10000));
        QVERIFY(msgs.contains(u"Потеряна связь с БД! Повторите регистрацию сотрудника после восстановления связи."_qs));
        QCOMPARE(count(u"select count(*) from LOGTAB"_qs), 0);
        QCOMPARE(count(u"select count(*) from KORV_IN_TERMINAL"_qs), 0);
        QVERIFY(w.Timer1->isActive());
        QCOMPARE(w.statusText(), u"   Включен режим считывания"_qs);

        // The next card goes through on the restored connection.
        reader.receive("00A1B2C3\r");
        QVERIFY(QTest::qWaitFor([&] { return w.registrationDialog(); }, 5000));
        w.registrationDialog()->bbSave->click();
        QVERIFY(QTest::qWaitFor([&] { return !w.registrationDialog(); }, 5000));
        QCOMPARE(count(u"select count(*) from KORV_IN_TERMINAL"_qs), 1);

        // Cut at every point of a Save in turn: whatever the guard is told (recorded, not
        // recorded, or recorded after all once the connection is back) is what the database holds.
        common::setFixedNow(QDateTime::currentDateTime().addSecs(120));   // past the last pass's minute
        int settled = 0;
        for (int k = 0; k < 40; ++k) {
            common::advanceFixedNow(61 * 1000);
            msgs.clear();
            const int before = count(u"select count(*) from LOGTAB"_qs);
            reader.receive("00A1B2C3\r");
            QVERIFY(QTest::qWaitFor([&] { return w.registrationDialog(); }, 5000));
            proxy.cutAfterWrites(k);
            w.registrationDialog()->bbSave->click();
            QVERIFY(QTest::qWaitFor([&] { return !w.registrationDialog(); }, 10000));
            proxy.disarm();
            QVERIFY(QTest::qWaitFor([&] { return w.Timer1->isActive(); }, 10000));
            const int written = count(u"select count(*) from LOGTAB"_qs) - before;
            const bool toldRecorded = msgs.shown().isEmpty() || msgs.contains(u"Связь с БД восстановлена"_qs);
            QCOMPARE(written, toldRecorded ? 1 : 0);
            if (msgs.contains(u"Связь с БД восстановлена"_qs) || msgs.contains(u"НЕ записана"_qs))
                ++settled;
        }
        qInfo("cut during Save: %d outcomes settled after the reconnection", settled);
        common::setFixedNow({});

        // A server that stays away: three attempts, one log line, the end.
        proxy.setRefusing(true);
        proxy.cutAll();
        QVERIFY(!w.CheckConnDB());
        QCOMPARE(end.count(), 1);
        QFile log(term::GLogFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()).count(u"потеря связи с БД, восстановить не удалось"_qs), 1);
        term::GIniFile.reset();
    }

    void fourTerminalsAtOnceLoseNoPass()
    {
        constexpr int Terminals = 4, Passes = 50, People = 10;
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        const db::ConnectParams params = m_db->params();
        for (int t = 1; t <= Terminals; ++t) {
            threads.emplace_back([t, params, &failures] {
                try {
                    term::TMainDM dm;
                    dm.connect(params);
                    for (int i = 0; i < Passes; ++i) {
                        const int uid = 500 + i % People;
                        const int ev = (i / People) % 2 == 0 ? term::EventEntry : term::EventExit;
                        term::PassRecord r = passOf(uid, t, ev);
                        r.dt = r.dt.addSecs(i * 60);
                        if (dm.writePass(r).kind != term::PassResult::Recorded)
                            ++failures;
                    }
                } catch (...) {
                    failures += 1000;
                }
            });
        }
        for (auto &th : threads)
            th.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(count(u"select count(*) from LOGTAB"_qs), Terminals * Passes);
        QCOMPARE(count(u"select count(distinct N) from LOGTAB"_qs), Terminals * Passes);
        QCOMPARE(count(u"select count(*) from ARC_IN_OUT"_qs), Terminals * Passes);
        for (int t = 1; t <= Terminals; ++t)
            QCOMPARE(count(u"select count(*) from LOGTAB where POBJ_N = :t"_qs, {{"t", t}}), Passes);
        // Passes 40..49 are entries: every person is in at every terminal.
        QCOMPARE(count(u"select count(*) from KORV_IN_TERMINAL"_qs), Terminals * People);
    }

    void killedTerminalLeavesEveryPassWholeOrAbsent()
    {
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/term_passloop");
        QVERIFY(QFile::exists(helper));
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("kill moments from seed %u", seed);
        QRandomGenerator rng(seed);
        constexpr int Total = 100;
        constexpr int Term = 7;
        int attempted = 0, printed = 0, rounds = 0;
        QList<int> committed;
        while (attempted < Total) {
            QProcess p;
            const int first = 2000 + attempted;
            const int n = Total - attempted;
            p.start(helper, {m_db->params().database, m_password, QString::number(Term), QString::number(first),
                             QString::number(n)});
            QVERIFY(p.waitForStarted());
            // Kill it at a random moment while it writes: after a random number of commits
            // and a random pause below one registration's time (the last round runs to its end).
            QByteArray out;
            if (++rounds < 12) {
                const int after = int(rng.bounded(1, 16));
                while (out.count('\n') < after && p.waitForReadyRead(10000))
                    out += p.readAllStandardOutput();
                QThread::usleep(rng.bounded(0, 3000));
            } else {
                QVERIFY(p.waitForFinished(60000));
            }
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                QVERIFY(p.waitForFinished(10000));
            }
            out += p.readAllStandardOutput();
            const QStringList lines = QString::fromLatin1(out).split(u'\n', Qt::SkipEmptyParts);
            for (const QString &l : lines)
                committed << l.toInt();
            printed += int(lines.size());
            attempted += std::max<int>(int(lines.size()) + 1, 1);
        }
        qInfo("%d rounds, %d passes reported committed", rounds, printed);
        const QString t = QString::number(Term);
        QCOMPARE(count(u"select count(*) from LOGTAB L where L.POBJ_N = "_qs + t
                       + u" and not exists (select 1 from KORV_IN_TERMINAL I where I.USER_ID = L.USER_ID and "
                         u"I.TERM_ID = L.POBJ_N and I.DATA_REG = L.DT)"_qs),
                 0);
        QCOMPARE(count(u"select count(*) from KORV_IN_TERMINAL I where I.TERM_ID = "_qs + t
                       + u" and not exists (select 1 from LOGTAB L where L.USER_ID = I.USER_ID and L.POBJ_N = I.TERM_ID)"_qs),
                 0);
        QCOMPARE(count(u"select count(*) from LOGTAB L where not exists (select 1 from ARC_IN_OUT A where A.NLOG = L.N)"_qs), 0);
        QCOMPARE(count(u"select count(*) from ARC_IN_OUT A where not exists (select 1 from LOGTAB L where L.N = A.NLOG)"_qs), 0);
        for (int n : std::as_const(committed))
            QCOMPARE(count(u"select count(*) from LOGTAB where N = :n"_qs, {{"n", n}}), 1);
        QVERIFY(count(u"select count(*) from LOGTAB"_qs) >= printed);
    }
};

QTEST_MAIN(TstTerminalServer)
#include "tst_terminal_server.moc"
