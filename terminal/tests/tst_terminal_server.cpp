// The checkpoint terminal through the Firebird server on loopback, as it runs at a checkpoint:
// a connection cut in the middle of a registration (a proxy between terminal and server), the
// watchdog, four terminals at once, and the program killed while it registers.
#include "ServerRig.h"
#include "TermTestDb.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "common/Scrambler.h"
#include "common/tests/FakeCardReader.h"
#include "common/tests/PrivateLockFolder.h"
#include "common/widgets/Messages.h"
#include "db/testing/TestDatabase.h"
#include "terminal/CardLoop.h"
#include "terminal/TFInsLog.h"
#include "terminal/TFMain.h"
#include "terminal/TFParam.h"
#include "terminal/TMainDM.h"
#include "terminal/TermGlobals.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <pty.h>
#include <unistd.h>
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

    // This computer's terminal row, one person with his card, and a program folder whose
    // settings reach the server through `proxy` and read a fake reader every 100 ms.
    void setUpTerminalThrough(const TcpProxy &proxy, const QTemporaryDir &dir)
    {
        seedCatalogues(conn());
        addTerminal(conn(), 1, QStringLiteral("Проходная №1"), QSysInfo::machineHostName());
        addPerson(conn(), {101, 1001, QStringLiteral("00A1B2C3"), QStringLiteral("Иванов"), QStringLiteral("Иван"),
                           QStringLiteral("Петрович")});
        term::initProgramFolder(dir.path());
        writeTerminalSettings(*term::GIniFile, proxy.database(m_db->filePath()), m_password, u"/dev/ttyFAKE"_qs);
        common::ReaderLine::clear();
    }

    // Attachments to the test database other than the test's own.
    int otherAttachments()
    {
        return count(u"select count(*) from MON$ATTACHMENTS "
                     u"where MON$SYSTEM_FLAG = 0 and MON$ATTACHMENT_ID <> CURRENT_CONNECTION"_qs);
    }

    // Presents `card` and cuts the connection at each write of a Save in turn until the cut
    // meets the commit. The proxy keeps the server's side of a cut connection: the server goes
    // on holding the lost transaction, and with it the number the pass drew, as a server does
    // that has not noticed yet that the terminal's old connection is gone. True when the pass
    // is left unsettled; the server holds its transaction until proxy.releaseKept().
    bool leaveUnsettled(TcpProxy &proxy, common::testing::FakeCardReader &reader, core::MessageScript &msgs,
                        term::TFMain &w, const QByteArray &card)
    {
        const QString unknown = u"Не удалось проверить, записана ли регистрация: "_qs;
        proxy.setKeepServerSide(true);
        const int kept = proxy.keptCount();
        const int attached = otherAttachments();
        for (int k = 0; k < 40; ++k) {
            msgs.clear();
            reader.receive(card + "\r");
            // The card is read once a retry of an earlier unsettled pass has met its lock.
            if (!QTest::qWaitFor([&] { return w.registrationDialog(); }, 15000))
                return false;
            proxy.cutAfterWrites(k);
            w.registrationDialog()->bbSave->click();
            if (!QTest::qWaitFor([&] { return !w.registrationDialog() && w.Timer1->isActive(); }, 20000))
                return false;
            proxy.disarm();
            if (msgs.contains(unknown))
                return true;
            // Cut before the commit, or not at all: the server lets go of what the cut left
            // half-done, so that its rows hold nothing of the next try.
            proxy.releaseKept(kept);
            if (!QTest::qWaitFor([&] { return otherAttachments() == attached; }, 20000))
                return false;
            if (msgs.shown().isEmpty())
                return false;   // past the commit: the pass went through
        }
        return false;
    }

    // This computer's terminal and Ivanov's card in the database, and the real program's
    // settings in `folder`: the database through the proxy, the reader on a new pseudo-terminal
    // (`master` is the reader's side), the auto-save after two seconds or none, no sound.
    bool setUpProgram(TcpProxy &proxy, const QString &folder, int &master, int &slave, bool autoSave)
    {
        seedCatalogues(conn());
        addTerminal(conn(), 1, QStringLiteral("Проходная №1"), QSysInfo::machineHostName());
        addPerson(conn(), {101, 1001, QStringLiteral("00A1B2C3"), QStringLiteral("Иванов"), QStringLiteral("Иван"),
                           QStringLiteral("Петрович")});
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        common::IniFile ini(folder + QStringLiteral("/Vantrodel.INI"));
        writeTerminalSettings(ini, proxy.database(m_db->filePath()), m_password, QString::fromLocal8Bit(name));
        ini.writeBool(u"Регистрация"_qs, u"Автоматически"_qs, autoSave);
        if (autoSave)
            ini.writeInteger(u"Регистрация"_qs, u"Тайм аут"_qs, 2);
        ini.writeBool(u"Регистрация"_qs, u"Звук"_qs, false);
        return true;
    }

private Q_SLOTS:
    void init()
    {
        QString why;
        m_db = serverDatabase(&why);
        if (!m_db)
            QFAIL(qPrintable(why));
        m_password = qEnvironmentVariable("KORV_TEST_SERVER_PASSWORD");
    }

    void cleanup()
    {
        common::setFixedNow({});   // a test that stopped half-way leaves no fixed clock
        m_db.reset();
    }

    // Cut at every point of one registration in turn, once before a write reaches the server
    // and once when the server answers it: each pass is whole or absent, the result says which,
    // and an outcome unknown at commit is settled under its own number exactly once.
    void connectionCutMidRegistration_data()
    {
        QTest::addColumn<bool>("atReply");
        QTest::newRow("cut before the write reaches the server") << false;
        QTest::newRow("cut when the server answers: the work is done") << true;
    }

    void connectionCutMidRegistration()
    {
        QFETCH(bool, atReply);
        TcpProxy proxy(ServerPort);
        int recorded = 0, failed = 0, unknownCommitted = 0, unknownNot = 0;
        for (int k = 0; k < 40 && recorded == 0; ++k) {
            const int uid = 1000 + k;
            term::TMainDM dm;
            db::ConnectParams p = m_db->params();
            p.database = proxy.database(m_db->filePath());
            dm.connect(p);
            QVERIFY(dm.probe());
            if (atReply)
                proxy.cutAtReplyAfterWrites(k);
            else
                proxy.cutAfterWrites(k);
            const term::PassRecord rec = passOf(uid, 1);
            const term::PassResult res = dm.writePass(rec);
            proxy.disarm();
            const QString rowsSql = u"select (select count(*) from LOGTAB where USER_ID = :u) || '/' || "
                                    u"(select count(*) from KORV_IN_TERMINAL where USER_ID = :u) || '/' || "
                                    u"(select count(*) from ARC_IN_OUT where USER_ID = :u) from RDB$DATABASE"_qs;
            const QString whole = u"1/1/1"_qs, absent = u"0/0/0"_qs;
            const QString found = scalar(conn(), rowsSql, {{"u", uid}}).toString();
            switch (res.kind) {
            case term::PassResult::Recorded:
                ++recorded;
                QCOMPARE(found, whole);
                break;
            case term::PassResult::Failed:
                ++failed;
                QCOMPARE(found, absent);
                QVERIFY(res.connectionLost);
                break;
            case term::PassResult::Unknown: {
                QVERIFY(found == whole || found == absent);
                ++(found == whole ? unknownCommitted : unknownNot);
                term::TMainDM other;
                other.connect(m_db->params());
                const term::PassResult settled = other.settlePass(rec, res.n, 5);
                QCOMPARE(settled.kind, term::PassResult::Recorded);
                QCOMPARE(settled.recordedBefore, found == whole);
                QCOMPARE(scalar(conn(), rowsSql, {{"u", uid}}).toString(), whole);
                // Settled again (a second look after another cut): still once.
                QVERIFY(other.settlePass(rec, res.n, 0).recordedBefore);
                QCOMPARE(scalar(conn(), rowsSql, {{"u", uid}}).toString(), whole);
                break;
            }
            }
        }
        QCOMPARE(recorded, 1);   // the sweep went past the registration's last write
        QVERIFY(failed > 2);
        // Before the server: the cut commit never happened. At the answer: it did, and only
        // the settling finds out.
        QCOMPARE(unknownCommitted, atReply ? 1 : 0);
        QCOMPARE(unknownNot, atReply ? 0 : 1);
    }

    void watchdogAndLostRegistrationThroughTheServer()
    {
        TcpProxy proxy(ServerPort);
        QTemporaryDir dir;
        setUpTerminalThrough(proxy, dir);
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
        QVERIFY(msgs.contains(u"Потеряна связь с БД! Повторите регистрацию сотрудника Иванов И.П., карта 00A1B2C3 после восстановления связи."_qs));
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

        // Cut at every point of a Save in turn, before a write reaches the server and when the
        // server answers it: the guard is told what the database holds. A commit whose answer
        // is lost is "recorded after all" once the connection is back.
        common::setFixedNow(QDateTime::currentDateTime().addSecs(120));   // past the last pass's minute
        const QString lost = u"Потеряна связь с БД! Повторите регистрацию сотрудника Иванов И.П., карта 00A1B2C3 после восстановления связи."_qs;
        const QString back = u"Связь с БД восстановлена. Регистрация записана: Иванов И.П., карта 00A1B2C3, "_qs;
        for (const bool atReply : {false, true}) {
            int settled = 0;
            bool done = false;
            for (int k = 0; k < 40 && !done; ++k) {
                common::advanceFixedNow(61 * 1000);
                msgs.clear();
                const int before = count(u"select count(*) from LOGTAB"_qs);
                reader.receive("00A1B2C3\r");
                QVERIFY(QTest::qWaitFor([&] { return w.registrationDialog(); }, 5000));
                const bool entry = w.registrationDialog()->chosenEvent() == term::EventEntry;
                if (atReply)
                    proxy.cutAtReplyAfterWrites(k);
                else
                    proxy.cutAfterWrites(k);
                w.registrationDialog()->bbSave->click();
                QVERIFY(QTest::qWaitFor([&] { return !w.registrationDialog(); }, 10000));
                proxy.disarm();
                QVERIFY(QTest::qWaitFor([&] { return w.Timer1->isActive(); }, 10000));
                const int written = count(u"select count(*) from LOGTAB"_qs) - before;
                const int in = count(u"select count(*) from KORV_IN_TERMINAL"_qs);
                if (msgs.contains(back)) {
                    ++settled;
                    QCOMPARE(written, 1);
                } else if (msgs.contains(lost)) {
                    QCOMPARE(written, 0);
                } else {
                    // Past the Save's last write: nothing to tell (a cut after it only
                    // interrupts the list's refresh, which the watchdog repairs unseen).
                    QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
                    QCOMPARE(written, 1);
                    done = true;
                }
                // The presence row follows the pass: in after a written entry, out after an exit.
                QCOMPARE(in, written == 1 ? (entry ? 1 : 0) : (entry ? 0 : 1));
            }
            QVERIFY(done);
            // Cut points at the commit leave the outcome open until the connection is back: the
            // commit that never reached the server, and the one whose answer was lost.
            QVERIFY(settled >= 1);
        }
        common::setFixedNow({});

        // A server that stays away: three attempts, one log line, the end.
        proxy.setRefusing(true);
        proxy.cutAll();
        QVERIFY(!w.CheckConnDB());
        QCOMPARE(end.count(), 1);
        QFile log(term::GLogFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()).count(u"потеря связи с БД, восстановить не удалось"_qs), 1);
        log.close();

        // The answer to a commit is lost and the server stays away: before the program ends
        // the guard is told, and the log says, which pass may or may not be recorded.
        proxy.setRefusing(false);
        bool toldUnknown = false;
        for (int k = 0; k < 40 && !toldUnknown; ++k) {
            exec(conn(), u"delete from KORV_IN_TERMINAL"_qs);
            msgs.clear();
            // Past the minute of the pass before, which the new start reads from the table.
            const QVariant last = scalar(conn(), u"select max(DTNOW) from LOGTAB"_qs);
            common::setFixedNow((last.isNull() ? QDateTime::currentDateTime() : last.toDateTime()).addSecs(120));
            term::TMainDM dm2;
            term::TFMain w2(dm2);
            w2.ReconnectPauseMs = 50;
            QVERIFY(w2.FormCreate());
            QSignalSpy end2(&w2, &term::TFMain::endRequested);
            const int before = count(u"select count(*) from LOGTAB"_qs);
            reader.receive("00A1B2C3\r");
            QVERIFY2(QTest::qWaitFor([&] { return w2.registrationDialog(); }, 5000), qPrintable(w2.statusText()));
            const QDateTime dt = w2.registrationDialog()->DT;
            proxy.setRefusing(true);
            proxy.cutAtReplyAfterWrites(k);
            w2.registrationDialog()->bbSave->click();
            QVERIFY(QTest::qWaitFor([&] { return end2.count() > 0; }, 10000));
            proxy.disarm();
            proxy.setRefusing(false);
            const int written = count(u"select count(*) from LOGTAB"_qs) - before;
            QVERIFY(written == 0 || written == 1);
            const QString what = u"Иванов И.П., карта 00A1B2C3, вход, "_qs + dt.toString(u"dd.MM.yyyy HH:mm:ss"_qs);
            toldUnknown = msgs.contains(u"Неизвестно, записана ли регистрация: "_qs + what);
            if (toldUnknown) {
                QCOMPARE(written, 1);   // the commit went through; only its answer was lost
                QVERIFY(log.open(QIODevice::ReadOnly));
                QVERIFY(QString::fromUtf8(log.readAll()).contains(u" неизвестно, записана ли регистрация: "_qs + what));
                log.close();
            } else {
                QCOMPARE(written, 0);
            }
        }
        QVERIFY(toldUnknown);
        common::setFixedNow({});
        // The next start finds the pass in the database and does not write it again.
        {
            const int before = count(u"select count(*) from LOGTAB"_qs);
            term::TMainDM dm3;
            term::TFMain w3(dm3);
            QVERIFY(w3.FormCreate());
            QCOMPARE(count(u"select count(*) from LOGTAB"_qs), before);
            QVERIFY(!QFile::exists(term::GProgDir + u"unsettled.txt"_qs));
            w3.close();
        }
        term::GIniFile.reset();
    }

    // Two passes in a row lose their commit while the server still holds their transactions
    // (it has not noticed yet that the old connections are gone). Both wait unsettled, and both
    // are written once the server lets go: the second does not push the first out.
    void twoUnsettledPassesAreBothWritten()
    {
        TcpProxy proxy(ServerPort);
        QTemporaryDir dir;
        setUpTerminalThrough(proxy, dir);
        addPerson(conn(), {102, 1002, QStringLiteral("00D4E5F6"), QStringLiteral("Петров"), QStringLiteral("Пётр"),
                           QStringLiteral("Сергеевич")});
        common::testing::FakeCardReader reader;
        core::MessageScript msgs;
        term::TMainDM dm;
        term::TFMain w(dm);
        w.ReconnectPauseMs = 50;
        QVERIFY(w.FormCreate());

        // The clock stands still while the passes are cut off: the first pass's retries would
        // prepare the pass's statements ahead of the second Save and so move its cut points.
        common::setFixedNow(QDateTime::currentDateTime());
        QVERIFY(leaveUnsettled(proxy, reader, msgs, w, "00A1B2C3"));
        QVERIFY(leaveUnsettled(proxy, reader, msgs, w, "00D4E5F6"));
        QCOMPARE(proxy.keptCount(), 2);
        QCOMPARE(count(u"select count(*) from LOGTAB where USER_ID is not null"_qs), 0);
        const QString file = dir.path() + u"/unsettled.txt"_qs;
        QCOMPARE(term::loadUnsettled(file).passes.size(), 2);

        // The server lets go of both: the terminal writes both, once each, and forgets them.
        msgs.clear();
        proxy.releaseKept();
        QVERIFY(QTest::qWaitFor([&] { return otherAttachments() == 1; }, 20000));
        common::advanceFixedNow(term::UnsettledQueue::RetryEveryMs);
        QVERIFY(QTest::qWaitFor([&] { return !QFile::exists(file); }, 20000));
        QCOMPARE(rows(conn(), u"select USER_ID, EV_N from LOGTAB order by USER_ID"_qs),
                 (QStringList{u"101|7"_qs, u"102|7"_qs}));
        QCOMPARE(rows(conn(), u"select USER_ID from KORV_IN_TERMINAL order by USER_ID"_qs),
                 (QStringList{u"101"_qs, u"102"_qs}));
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        term::GIniFile.reset();
    }

    // A pass cut off at its commit outlives the program: it is in the file beside the program
    // at once, so even a program that ends without a word (a crash, a power cut) keeps it; the
    // next start writes it where the lost transaction was rolled back, keeps it while the
    // server still holds that transaction, and forgets it only once it is written.
    void unsettledPassOutlivesTheProgram()
    {
        TcpProxy proxy(ServerPort);
        QTemporaryDir dir;
        setUpTerminalThrough(proxy, dir);
        common::testing::FakeCardReader reader;
        core::MessageScript msgs;
        const QString file = dir.path() + u"/unsettled.txt"_qs;
        const QString passes = u"select USER_ID || '|' || EV_N from LOGTAB where USER_ID is not null"_qs;
        {
            term::TMainDM dm;
            auto w = std::make_unique<term::TFMain>(dm);
            w->ReconnectPauseMs = 50;
            QVERIFY(w->FormCreate());
            QVERIFY(leaveUnsettled(proxy, reader, msgs, *w, "00A1B2C3"));
            QVERIFY(QFile::exists(file));
            w.reset();   // gone without closing
        }
        QVERIFY(QFile::exists(file));
        QCOMPARE(rows(conn(), passes), QStringList());

        // Started again while the server still holds the lost transaction: the pass waits (the
        // start tries it once, without waiting for the lock).
        {
            msgs.clear();
            term::TMainDM dm;
            term::TFMain w(dm);
            QVERIFY(w.FormCreate());
            QVERIFY(msgs.shown().isEmpty());
            QCOMPARE(rows(conn(), passes), QStringList());
            QVERIFY(QFile::exists(file));
            w.close();
        }
        QVERIFY(QFile::exists(file));

        // The server rolls the lost transaction back: the next start writes the pass, once.
        proxy.releaseKept();
        QVERIFY(QTest::qWaitFor([&] { return otherAttachments() == 0; }, 20000));
        for (int run = 0; run < 2; ++run) {
            term::TMainDM dm;
            term::TFMain w(dm);
            QVERIFY(w.FormCreate());
            QCOMPARE(rows(conn(), passes), QStringList{u"101|7"_qs});
            QCOMPARE(rows(conn(), u"select USER_ID from KORV_IN_TERMINAL"_qs), QStringList{u"101"_qs});
            QVERIFY(!QFile::exists(file));
            w.close();
        }
        QVERIFY(msgs.shown().isEmpty());
        term::GIniFile.reset();
    }

    // Save in the settings on a lost connection: the terminal does not reconnect while the
    // settings are open, so every Save fails; the message says what brings the connection back
    // (cancel and open the settings again), and that way does bring it back.
    void settingsSaveOnALostConnectionNamesTheTerminalsWayBack()
    {
        TcpProxy proxy(ServerPort);
        QTemporaryDir dir;
        setUpTerminalThrough(proxy, dir);
        common::testing::FakeCardReader reader;
        core::MessageScript msgs;
        term::TMainDM dm;
        term::TFMain w(dm);
        w.ReconnectPauseMs = 50;
        QVERIFY(w.FormCreate());
        const QString wayBack = u"Пока открыто окно настроек, терминал её не восстанавливает: нажмите \"Отмена\" и "
                                u"откройте настройки снова, терминал сначала восстановит связь."_qs;
        QStringList told;
        bool openAfterSaves = false;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<term::TFParam *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            proxy.cutAll();
            dlg->ComboPort->setEditText(u"/dev/ttyNEW"_qs);
            for (int i = 0; i < 2; ++i) {
                msgs.clear();
                dlg->bbSave->click();
                told << msgs.texts().join(u"|"_qs);
            }
            openAfterSaves = dlg->isVisible();
            dlg->bbClose->click();
        });
        w.ToolBtnParamClick();
        QCOMPARE(told.size(), 2);
        for (const QString &text : std::as_const(told)) {
            QVERIFY2(text.startsWith(u"Не удалось сохранить настройки терминала!\n"_qs) && text.contains(wayBack)
                         && !text.contains(u"Повторите действие"_qs),
                     qPrintable(text));
        }
        QVERIFY(openAfterSaves);
        QCOMPARE(term::GIniFile->readString(u"Считыватель"_qs, u"Порт"_qs), u"/dev/ttyFAKE"_qs);

        // The settings opened again: the connection is back first, and Save goes through.
        msgs.clear();
        bool accepted = false;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<term::TFParam *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dlg->ComboPort->setEditText(u"/dev/ttyNEW"_qs);
            dlg->bbSave->click();
            accepted = dlg->result() == QDialog::Accepted;
        });
        w.ToolBtnParamClick();
        QVERIFY(accepted);
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        QCOMPARE(term::GIniFile->readString(u"Считыватель"_qs, u"Порт"_qs), u"/dev/ttyNEW"_qs);
        QVERIFY(dm.probe());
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

    // A server that stops answering without dropping the connection, held at every write of a
    // Save in turn: the guard is told the connection is lost within the patience, the window
    // goes on serving its events while it waits, and once the server answers again the pass is
    // there exactly once (a commit whose answer never came is settled under its own number).
    // A pass whose commit answer was lost and that the terminal finds written once the
    // connection is back: the one-minute rule holds from that pass, also while the guard reads
    // the box about it. The same card read again eight seconds later is refused.
    void passWrittenAfterACutHoldsItsMinute()
    {
        TcpProxy proxy(ServerPort);
        QTemporaryDir dir;
        setUpTerminalThrough(proxy, dir);
        common::testing::FakeCardReader reader;
        core::MessageScript msgs;
        term::TMainDM dm;
        term::TFMain w(dm);
        w.ReconnectPauseMs = 50;
        QVERIFY(w.FormCreate());
        const QString back = u"Связь с БД восстановлена. Регистрация записана: Иванов И.П., карта 00A1B2C3, "_qs;
        common::setFixedNow(QDateTime::currentDateTime());
        bool boxShown = false, openedUnderTheBox = false;
        int passes = 0;
        msgs.setOnShow([&](const core::ShownMessage &m) {
            if (boxShown || !m.text.startsWith(back))
                return;
            boxShown = true;
            passes = count(u"select count(*) from LOGTAB"_qs);
            common::advanceFixedNow(8000);
            reader.receive("00A1B2C3\r");
            openedUnderTheBox = QTest::qWaitFor([&] { return w.registrationDialog() != nullptr; }, 1500);
            if (w.registrationDialog())
                w.registrationDialog()->reject();
        });
        for (int k = 0; k < 40 && !boxShown; ++k) {
            common::advanceFixedNow(61 * 1000);
            reader.receive("00A1B2C3\r");
            QVERIFY(QTest::qWaitFor([&] { return w.registrationDialog(); }, 5000));
            proxy.cutAtReplyAfterWrites(k);
            w.registrationDialog()->bbSave->click();
            QVERIFY(QTest::qWaitFor([&] { return !w.registrationDialog() && w.Timer1->isActive(); }, 20000));
            proxy.disarm();
        }
        QVERIFY(boxShown);
        QVERIFY(!openedUnderTheBox);
        QTRY_COMPARE(w.statusText(), u"   Карта с таким номером была зарегистрирована менее минуты назад"_qs);
        QVERIFY(!w.registrationDialog());
        QCOMPARE(count(u"select count(*) from LOGTAB"_qs), passes);
        common::setFixedNow({});
    }

    void silentServerDuringSaveFreezesNothing()
    {
        TcpProxy proxy(ServerPort);
        QTemporaryDir dir;
        setUpTerminalThrough(proxy, dir);
        common::testing::FakeCardReader reader;
        core::MessageScript msgs;
        term::TMainDM dm;
        dm.serverPatienceSec = 2;
        term::TFMain w(dm);
        w.ReconnectPauseMs = 500;
        QVERIFY(w.FormCreate());
        const QString lostStatus = u"   Потеря связи с базой данных!"_qs;
        const QString lost = u"Потеряна связь с БД! Повторите регистрацию сотрудника Иванов И.П., карта 00A1B2C3 после восстановления связи."_qs;
        const QString back = u"Связь с БД восстановлена. Регистрация записана: Иванов И.П., карта 00A1B2C3, "_qs;

        // Without a time-out of its own the terminal would wait until TCP gives up: the test
        // cuts the held connection from outside after a while, so it fails instead of hanging.
        SilenceRescue rescue(proxy, 8000);

        int settled = 0, told = 0;
        bool done = false;
        for (int k = 0; k < 40 && !done; ++k) {
            msgs.clear();
            QCOMPARE(count(u"select count(*) from LOGTAB"_qs), 0);
            reader.receive("00A1B2C3\r");
            QVERIFY(QTest::qWaitFor([&] { return w.registrationDialog(); }, 5000));
            QElapsedTimer clock;
            qint64 heldAt = -1, lostAt = -1;
            int ticks = 0, ticksWhileHeld = -1;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, [&] {
                ++ticks;
                if (heldAt < 0 && proxy.holding()) {
                    heldAt = clock.elapsed();
                    ticksWhileHeld = ticks;
                }
                if (lostAt < 0 && heldAt >= 0 && w.statusText().startsWith(lostStatus)) {
                    lostAt = clock.elapsed();
                    ticksWhileHeld = ticks - ticksWhileHeld;
                    proxy.disarm();   // the server answers again before the watchdog's next try
                }
            });
            tick.start(20);
            proxy.holdRepliesAfterWrites(k);
            clock.start();
            w.registrationDialog()->bbSave->click();
            QVERIFY(QTest::qWaitFor([&] { return !w.registrationDialog() && w.Timer1->isActive(); }, 20000));
            tick.stop();
            proxy.disarm();
            QVERIFY2(rescue.rescued() == 0, "the terminal waited for a server that did not answer until the test cut it");
            const int written = count(u"select count(*) from LOGTAB"_qs);
            QVERIFY(written <= 1);
            QCOMPARE(count(u"select count(*) from KORV_IN_TERMINAL"_qs), written);
            if (heldAt >= 0) {
                // Held inside the Save (or the list's refresh after it): lost by the terminal's
                // own patience, before the test's rescue would have cut it, and the window's
                // timers kept running all the while (a frozen window ticks not once in between).
                QVERIFY2(lostAt >= 0, qPrintable(msgs.texts().join(u'\n')));
                QVERIFY2(lostAt - heldAt < 8000, qPrintable(QString::number(lostAt - heldAt)));
                QVERIFY2(ticksWhileHeld >= 5, qPrintable(QString::number(ticksWhileHeld)));
            }
            if (msgs.contains(back)) {
                ++settled;
                QCOMPARE(written, 1);
            } else if (msgs.contains(lost)) {
                ++told;
                QCOMPARE(written, 0);
            } else {
                QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
                QCOMPARE(written, 1);
            }
            done = written == 1;
        }
        QVERIFY(done);
        QVERIFY(told >= 1);
        QVERIFY(settled >= 1);
        QCOMPARE(w.statusText(), u"   Включен режим считывания"_qs);
    }

    // The real program is killed inside its registration: the auto-save has begun, and the
    // server's answer to one of its writes is held back at the proxy, so the program waits
    // there when the kill comes, at every point in turn (before the commit and after it). Each
    // pass is whole or absent afterwards, and never doubled.
    void killedTerminalLeavesEveryPassWholeOrAbsent()
    {
        TcpProxy proxy(ServerPort);
        QTemporaryDir progDir;
        int master = -1, slave = -1;
        QVERIFY(setUpProgram(proxy, progDir.path(), master, slave, true));

        int absent = 0, whole = 0, inWrite = 0;
        bool completed = false;
        for (int k = 0; k < 40 && !completed; ++k) {
            exec(conn(), u"delete from LOGTAB"_qs);
            exec(conn(), u"delete from KORV_IN_TERMINAL"_qs);
            QProcess p;
            startTerminalProgram(p, progDir.path());
            QVERIFY(p.waitForStarted());
            QByteArray trace;
            auto traced = [&](const char *what, int ms) {
                return QTest::qWaitFor([&] {
                    trace += p.readAllStandardError();
                    return trace.contains(what) || p.state() == QProcess::NotRunning;
                }, ms) && trace.contains(what);
            };
            QVERIFY2(traced("reading cards from", 20000), trace.constData());
            QCOMPARE(::write(master, "00A1B2C3\r", 9), 9);
            QVERIFY2(traced("card 00A1B2C3: dialog open", 10000), trace.constData());
            // The dialog waits without a word to the database until the auto-save begins; the
            // program is then held at the save's k-th write, or goes through.
            proxy.holdRepliesAfterWrites(k);
            QVERIFY(QTest::qWaitFor([&] {
                trace += p.readAllStandardError();
                return proxy.holding() || trace.contains(" committed");
            }, 10000));
            p.kill();
            QVERIFY(p.waitForFinished(10000));
            proxy.disarm();
            trace += p.readAllStandardError();
            // Heard back from its commit: the save is over (a hold after it only stopped the
            // presence list's refresh).
            completed = trace.contains(" committed");
            if (completed) {
                QVERIFY(trace.contains(" committed"));
            } else {
                QVERIFY2(!trace.contains("committed"), trace.constData());   // killed before it heard back
                if (trace.contains("save: card 00A1B2C3, event 7"))
                    ++inWrite;   // past the checks, inside the pass's own transaction
            }
            // The server has let go of the killed attachment: the pass is whole or absent.
            QVERIFY(QTest::qWaitFor([&] {
                return scalar(conn(), u"select count(*) from MON$ATTACHMENTS where MON$REMOTE_PROCESS containing 'Vantrodel'"_qs)
                           .toInt()
                    == 0;
            }, 10000));
            const QStringList log = rows(conn(), u"select USER_ID, EV_N, DT from LOGTAB"_qs);
            const QStringList in = rows(conn(), u"select USER_ID, TERM_ID, DATA_REG from KORV_IN_TERMINAL"_qs);
            QVERIFY2(log.size() <= 1, qPrintable(log.join(u'\n')));
            QCOMPARE(in.size(), log.size());
            if (log.size() == 1)
                QCOMPARE(in.at(0).section(u'|', 2), log.at(0).section(u'|', 2));
            ++(log.isEmpty() ? absent : whole);
        }
        ::close(master);
        ::close(slave);
        QVERIFY(completed);   // the sweep went past the registration's last write
        // Killed before the commit reached the server, and after (only its answer was lost).
        QVERIFY(absent > 2);
        QVERIFY(whole >= 2);
        QVERIFY(inWrite > 2);
    }

    // The real program killed while the guard looks at a registration dialog: the card read
    // meanwhile is kept as soon as it is read, and named at the next start.
    void killedTerminalNamesTheCardReadDuringADialog()
    {
        TcpProxy proxy(ServerPort);
        QTemporaryDir progDir;
        int master = -1, slave = -1;
        QVERIFY(setUpProgram(proxy, progDir.path(), master, slave, false));
        const QString cardsFile = progDir.filePath(u"cards-waiting.txt"_qs);
        const auto texts = [&] {
            QStringList out;
            for (const common::ReadLine &c : term::loadWaitingCards(cardsFile))
                out << c.text;
            return out;
        };
        for (int run = 0; run < 2; ++run) {
            QProcess p;
            startTerminalProgram(p, progDir.path());
            QVERIFY(p.waitForStarted());
            QByteArray trace;
            QVERIFY(QTest::qWaitFor([&] {
                trace += p.readAllStandardError();
                return trace.contains("reading cards from") || p.state() == QProcess::NotRunning;
            }, 20000));
            QVERIFY2(trace.contains("reading cards from"), trace.constData());
            if (run == 1) {
                QFile log(progDir.filePath(u"log.txt"_qs));
                QVERIFY(log.open(QIODevice::ReadOnly));
                const QString text = QString::fromUtf8(log.readAll());
                QVERIFY2(text.contains(u"не зарегистрирована (программа была прервана): карта 00A1B2C3, приложена"_qs), qPrintable(text));
                QVERIFY2(text.contains(u"не зарегистрирована (программа была прервана): карта 00D4E5F6, приложена"_qs), qPrintable(text));
                QTRY_VERIFY(!QFile::exists(cardsFile));
                p.kill();
                QVERIFY(p.waitForFinished(10000));
                break;
            }
            QCOMPARE(::write(master, "00A1B2C3\r", 9), 9);
            QVERIFY(QTest::qWaitFor([&] {
                trace += p.readAllStandardError();
                return trace.contains("card 00A1B2C3: dialog open");
            }, 10000));
            QCOMPARE(::write(master, "00D4E5F6\r", 9), 9);
            QTRY_COMPARE_WITH_TIMEOUT(texts(), (QStringList{u"00A1B2C3"_qs, u"00D4E5F6"_qs}), 5000);
            p.kill();
            QVERIFY(p.waitForFinished(10000));
        }
        ::close(master);
        ::close(slave);
    }
};

QTEST_MAIN(TstTerminalServer)
#include "tst_terminal_server.moc"
