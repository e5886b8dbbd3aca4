// The checkpoint terminal and a database server that stops answering without dropping the
// connection (a proxy between terminal and server holds back every answer): at each window the
// terminal shows, its main action, its close and the program's end, the wait is shown at once,
// the person who waits in a window of his own is offered to stop, and every wait ends within
// the patience (set short here); the program told to end is gone within seconds.
#include "ServerRig.h"
#include "TermTestDb.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "common/Scrambler.h"
#include "common/tests/FakeCardReader.h"
#include "common/tests/PrivateLockFolder.h"
#include "common/widgets/Messages.h"
#include "common/widgets/TFCParam.h"
#include "db/DataSet.h"
#include "db/testing/TestDatabase.h"
#include "terminal/ServerWaitNote.h"
#include "terminal/TFFind.h"
#include "terminal/TFImgCrop.h"
#include "terminal/TFInsLog.h"
#include "terminal/TFMain.h"
#include "terminal/TFParam.h"
#include "terminal/TMainDM.h"
#include "terminal/TermGlobals.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <functional>
#include <pty.h>
#include <thread>
#include <unistd.h>

using namespace termtest;

namespace {
constexpr quint16 ServerPort = 3050;
constexpr int Patience = 1;          // seconds, for the terminal under test
constexpr qint64 NoteWithinMs = 1000;
constexpr int ReconnectPause = 200;
// The watchdog's whole run against a silent server: the probe, then three attempts, each its
// pause and its patience, with room for a busy machine.
constexpr qint64 WatchdogWithinMs = (1 + 3) * Patience * 1000 + 3 * ReconnectPause + 4000;
const QString StopQuestion = QStringLiteral("Прервать ожидание?");
const QString LostStatus = QStringLiteral("   Потеря связи с базой данных!");

// Watches the terminal while a step runs: when the note that says the server is waited for
// first shows, and whether the window stays live (its clock ticks) meanwhile.
struct WaitWatch
{
    term::TFMain *w = nullptr;
    QElapsedTimer clock;
    QTimer poll;
    qint64 noteAt = -1;
    int clockTicks = 0;
    QString lastClock;
    QStringList statuses;
    std::function<void()> onPoll;

    explicit WaitWatch(term::TFMain *window)
        : w(window)
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            const qint64 ms = clock.elapsed();
            if (w) {
                QWidget *note = w->waitNote()->window();
                if (noteAt < 0 && note && note->isVisible())
                    noteAt = ms;
                if (w->PanelClock->text() != lastClock) {
                    if (!lastClock.isEmpty())
                        ++clockTicks;
                    lastClock = w->PanelClock->text();
                }
                if (statuses.isEmpty() || statuses.last() != w->statusText())
                    statuses << w->statusText();
            }
            if (onPoll)
                onPoll();
        });
    }
    void start()
    {
        clock.start();
        poll.start(20);
    }
    bool noteShown() const { return w && w->waitNote()->window() && w->waitNote()->window()->isVisible(); }
};

// Answers the next modal dialog of type T, once it is up, by `act` (polled, never slept).
template <typename T>
void whenModal(std::function<void(T *)> act)
{
    auto *t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [t, act] {
        if (auto *dlg = qobject_cast<T *>(QApplication::activeModalWidget())) {
            t->stop();
            t->deleteLater();
            act(dlg);
        }
    });
    t->start();
}
} // namespace

class TstTerminalWait : public QObject
{
    Q_OBJECT

    std::unique_ptr<dbtest::TestDatabase> m_db;
    QString m_password;

    db::Connection &conn() { return m_db->connection(); }
    int count(const QString &sql, Params params = {}) { return scalar(conn(), sql, params).toInt(); }

    void seed()
    {
        seedCatalogues(conn());
        addTerminal(conn(), 1, QStringLiteral("Проходная №1"), QSysInfo::machineHostName());
        addPerson(conn(), {101, 1001, QStringLiteral("00A1B2C3"), QStringLiteral("Иванов"), QStringLiteral("Иван"),
                           QStringLiteral("Петрович")});
        addPerson(conn(), {102, 1002, QStringLiteral("00D4E5F6"), QStringLiteral("Петров"), QStringLiteral("Пётр"),
                           QStringLiteral("Сергеевич")});
        // The guard whose card confirms passes on a terminal that asks for it.
        Person guard{103, 1003, QStringLiteral("00C0FFEE"), QStringLiteral("Сидоров"), QStringLiteral("Семён"),
                     QStringLiteral("Ильич")};
        guard.toper = 1;
        addPerson(conn(), guard);
    }

    void writeSettings(common::IniFile &ini, const TcpProxy &proxy, const QString &port)
    {
        writeTerminalSettings(ini, proxy.database(m_db->filePath()), m_password, port);
        ini.writeBool(u"Регистрация"_qs, u"Звук"_qs, false);
    }

    // A program folder whose settings reach the server through `proxy`, a fake reader.
    void setUpTerminalThrough(const TcpProxy &proxy, const QTemporaryDir &dir)
    {
        seed();
        term::initProgramFolder(dir.path());
        writeSettings(*term::GIniFile, proxy, u"/dev/ttyFAKE"_qs);
        common::ReaderLine::clear();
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
        common::setFixedNow({});
        term::GIniFile.reset();
        m_db.reset();
    }

    // The server falls silent while a card is looked up: the terminal shows the wait at once,
    // gives the call up after its patience, and its watchdog's attempts to attach again each end
    // within the patience too (the client's own connect time-out is minutes), with the window
    // live all the while. A card read meanwhile waits its turn: once the server answers again,
    // both cards are shown in the order they came.
    void watchdogWaitsForASilentServerWithinItsPatience()
    {
        TcpProxy proxy(ServerPort);
        QTemporaryDir dir;
        setUpTerminalThrough(proxy, dir);
        common::testing::FakeCardReader reader;
        core::MessageScript msgs;
        term::TMainDM dm;
        dm.serverPatienceSec = Patience;
        term::TFMain w(dm);
        w.ReconnectPauseMs = ReconnectPause;
        QVERIFY(w.FormCreate());
        SilenceRescue rescue(proxy, 15000);

        // Attempt 1 meets the silent server; the server answers again once it has been given up.
        WaitWatch watch(&w);
        bool secondCard = false, attemptOneWaited = false, answering = false;
        qint64 attemptOneGivenUp = -1;
        watch.onPoll = [&] {
            if (!secondCard && watch.noteShown()) {
                secondCard = true;
                reader.receive("00D4E5F6\r");
            }
            if (w.statusText() == LostStatus + u" ЖДИТЕ, идет попытка восстановления... 1"_qs) {
                if (watch.noteShown())
                    attemptOneWaited = true;
                else if (attemptOneWaited && !answering) {
                    answering = true;
                    attemptOneGivenUp = watch.clock.elapsed();
                    proxy.disarm();
                }
            }
        };
        proxy.holdAllReplies();
        watch.start();
        reader.receive("00A1B2C3\r");
        QVERIFY(QTest::qWaitFor([&] { return w.registrationDialog(); }, 30000));
        QCOMPARE(rescue.rescued(), 0);
        QVERIFY2(watch.noteAt >= 0 && watch.noteAt < NoteWithinMs + 300, qPrintable(QString::number(watch.noteAt)));
        QVERIFY(attemptOneWaited);
        // The lookup and attempt 1, each given up after the patience; the clock ran meanwhile.
        QVERIFY2(attemptOneGivenUp < 2 * Patience * 1000 + ReconnectPause + 4000, qPrintable(QString::number(attemptOneGivenUp)));
        QVERIFY2(watch.clockTicks >= 1, qPrintable(QString::number(watch.clockTicks)));
        QCOMPARE(w.registrationDialog()->NHex, u"00A1B2C3"_qs);
        w.registrationDialog()->bbCancel->click();
        QVERIFY(QTest::qWaitFor([&] { return w.registrationDialog() && w.registrationDialog()->NHex == u"00D4E5F6"_qs; }, 10000));
        w.registrationDialog()->bbCancel->click();
        QVERIFY(QTest::qWaitFor([&] { return !w.registrationDialog(); }, 5000));

        // Silent for good: three attempts, each within the patience, and the end.
        QSignalSpy end(&w, &term::TFMain::endRequested);
        WaitWatch again(&w);
        proxy.holdAllReplies();
        again.start();
        QVERIFY(!w.CheckConnDB());
        const qint64 took = again.clock.elapsed();
        QCOMPARE(rescue.rescued(), 0);
        QCOMPARE(end.count(), 1);
        QVERIFY2(took < WatchdogWithinMs, qPrintable(QString::number(took)));
        for (int n = 1; n <= 3; ++n)
            QVERIFY2(again.statuses.contains(LostStatus + u" ЖДИТЕ, идет попытка восстановления... "_qs + QString::number(n)),
                     qPrintable(again.statuses.join(u'\n')));
        // A frozen window would not tick once; a busy machine may delay a tick or two.
        QVERIFY2(again.clockTicks >= std::max<qint64>(2, took / 1000 - 2),
                 qPrintable(QString::number(again.clockTicks) + u" ticks in "_qs + QString::number(took) + u" ms"_qs));
        proxy.disarm();
    }

    // A cut while the presence list is read after a pass: the list is not left empty beside the
    // old head count; the panel says it is not read, and the next refresh reads it.
    void presenceListCutSaysSoAndIsReadAgain()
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
        common::setFixedNow(QDateTime::currentDateTime());
        const QString notRead = u"Список присутствующих не прочитан"_qs;
        // The head count as the panel shows it, or "" when the panel shows none.
        auto shownCount = [&]() -> QString {
            const QString t = w.PanelTerm->text();
            const int at = t.indexOf(u"Кол-во сотрудников: "_qs);
            return at < 0 ? QString() : t.mid(at + 20).trimmed();
        };
        bool metTheList = false;
        // The cut is armed once the dialog has gone, and meets the refresh at each write in turn.
        for (int k = 0; k < 10 && !metTheList; ++k) {
            common::advanceFixedNow(61 * 1000);
            msgs.clear();
            reader.receive("00A1B2C3\r");
            QVERIFY(QTest::qWaitFor([&] { return w.registrationDialog(); }, 10000));
            QSignalSpy refreshed(&w, &term::TFMain::presenceRefreshed);
            const QMetaObject::Connection arm =
                connect(&w, &term::TFMain::registrationFinished, [&] { proxy.cutAfterWrites(k); });
            w.registrationDialog()->bbSave->click();
            QVERIFY(QTest::qWaitFor([&] { return refreshed.count() > 0 && w.Timer1->isActive(); }, 20000));
            disconnect(arm);
            proxy.disarm();
            QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
            // Whatever the cut met, the panel never counts a list other than the one shown.
            if (w.QWork->isOpen()) {
                QVERIFY(!w.DBGridW->isHidden());
                QCOMPARE(shownCount(), QString::number(w.QWork->recordCount()));
            } else {
                QVERIFY(w.DBGridW->isHidden());
                QVERIFY2(w.PanelTerm->text().contains(notRead), qPrintable(w.PanelTerm->text()));
            }
            if (w.presenceStale()) {
                // The cut met the list's reading: the guard is told.
                metTheList = true;
                QVERIFY2(w.statusText().contains(u"Ошибка чтения списка присутствующих"_qs)
                             && w.statusText().contains(u"будет прочитан снова"_qs),
                         qPrintable(w.statusText()));
            }
        }
        QVERIFY(metTheList);

        // The next refresh (after the next pass) reads the list again.
        common::advanceFixedNow(61 * 1000);
        reader.receive("00D4E5F6\r");
        QVERIFY(QTest::qWaitFor([&] { return w.registrationDialog(); }, 10000));
        QSignalSpy refreshed(&w, &term::TFMain::presenceRefreshed);
        w.registrationDialog()->bbSave->click();
        QVERIFY(QTest::qWaitFor([&] { return refreshed.count() > 0; }, 20000));
        QVERIFY(!w.presenceStale() && w.QWork->isOpen());
        QCOMPARE(shownCount(), QString::number(count(u"select count(*) from KORV_IN_TERMINAL where TERM_ID = 1"_qs)));
        QVERIFY(!w.DBGridW->isHidden());
    }

    // Every window of the terminal, its main action and its close, each met by a server that
    // has just fallen silent: the note shows within a second, the window where a person waits
    // asks whether to stop, and the step ends within its patience.
    void silentServerAtEveryWindow_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("asks");
        for (const char *step : {"start-up and the connection dialog", "card read", "Поиск", "Настройки"})
            QTest::newRow(step) << QString::fromUtf8(step) << false;
        QTest::newRow("registration: Сохранить") << u"registration: Сохранить"_qs << false;
        QTest::newRow("registration: Отмена") << u"registration: Отмена"_qs << false;
        QTest::newRow("registration: a confirming card") << u"registration: a confirming card"_qs << false;
        QTest::newRow("find: Найти") << u"find: Найти"_qs << false;
        QTest::newRow("settings: Отмена") << u"settings: Отмена"_qs << false;
        QTest::newRow("settings: opening") << u"settings: opening"_qs << true;
        QTest::newRow("settings: Сохранить") << u"settings: Сохранить"_qs << true;
        QTest::newRow("IP camera setup: Сохранить") << u"IP camera setup: Сохранить"_qs << true;
        QTest::newRow("find: opening") << u"find: opening"_qs << true;
        QTest::newRow("Выход") << u"Выход"_qs << false;
    }

    void silentServerAtEveryWindow()
    {
        QFETCH(QString, step);
        QFETCH(bool, asks);
        TcpProxy proxy(ServerPort);
        QTemporaryDir dir;
        setUpTerminalThrough(proxy, dir);
        common::testing::FakeCardReader reader;
        core::MessageScript msgs;
        auto dm = std::make_unique<term::TMainDM>();
        dm->serverPatienceSec = Patience;
        auto w = std::make_unique<term::TFMain>(*dm);
        w->ReconnectPauseMs = ReconnectPause;
        QSignalSpy end(w.get(), &term::TFMain::endRequested);
        SilenceRescue rescue(proxy, 15000);
        WaitWatch watch(w.get());
        qint64 took = -1;
        auto silent = [&] {
            proxy.holdAllReplies();
            watch.start();
        };
        auto over = [&] { took = watch.clock.elapsed(); };
        qint64 within = Patience * 1000 + 3000;   // one wait given up

        if (step == u"start-up and the connection dialog") {
            // Silent from the start: the attach is given up, the connection dialog comes with
            // the reason, and its OK tries again, given up in turn.
            bool dialogShown = false;
            whenModal<::TFCParam>([&](::TFCParam *dlg) {
                dialogShown = true;
                dlg->BBOKClick();
            });
            silent();
            QVERIFY(!w->FormCreate());
            over();
            QVERIFY(dialogShown);
            QVERIFY2(msgs.contains(u"Нет соединения с базой данных!"_qs), qPrintable(msgs.texts().join(u'\n')));
            within = 2 * Patience * 1000 + 4000;
        } else {
            if (step == u"registration: a confirming card")
                exec(conn(), u"update KORV_TERMINAL set CONFIRM = 1"_qs);
            QVERIFY(w->FormCreate());
            w->show();
            if (step == u"card read") {
                silent();
                reader.receive("00A1B2C3\r");
                QVERIFY(QTest::qWaitFor([&] { return end.count() > 0; }, 30000));
                over();
                within = WatchdogWithinMs;
            } else if (step == u"Поиск" || step == u"Настройки") {
                silent();
                (step == u"Поиск" ? w->ToolBtnFind : w->ToolBtnParam)->click();
                over();
                QCOMPARE(end.count(), 1);
                within = WatchdogWithinMs;
            } else if (step.startsWith(u"registration")) {
                reader.receive("00A1B2C3\r");
                QVERIFY(QTest::qWaitFor([&] { return w->registrationDialog(); }, 10000));
                silent();
                if (step.endsWith(u"Сохранить"))
                    w->registrationDialog()->bbSave->click();
                else if (step.endsWith(u"card"))
                    reader.receive("00C0FFEE\r");   // the dialog checks the connection first
                else
                    w->registrationDialog()->bbCancel->click();
                QVERIFY(QTest::qWaitFor([&] { return end.count() > 0; }, 30000));
                over();
                QVERIFY(!w->registrationDialog());
                if (!step.endsWith(u"Отмена"))
                    QVERIFY(msgs.contains(u"Потеряна связь с БД!"_qs));
                QCOMPARE(count(u"select count(*) from LOGTAB"_qs), 0);
                within = WatchdogWithinMs + Patience * 1000;
            } else if (step == u"find: Найти" || step == u"settings: Отмена") {
                // The dialog's end: the main window looks at the connection again (and the
                // settings' end reads the terminal's row again).
                if (step == u"find: Найти") {
                    whenModal<term::TFFind>([&](term::TFFind *dlg) {
                        dlg->ComboSt->setCurrentIndex(dlg->ComboSt->findData(101));
                        silent();
                        dlg->bbFind->click();
                    });
                    w->ToolBtnFindClick();
                } else {
                    whenModal<term::TFParam>([&](term::TFParam *dlg) {
                        silent();
                        dlg->bbClose->click();
                    });
                    w->ToolBtnParamClick();
                }
                over();
                QCOMPARE(end.count(), 1);
                within = WatchdogWithinMs + Patience * 1000;
            } else if (step == u"settings: opening") {
                silent();
                {
                    term::TFParam dlg(*dm, w.get());
                    over();
                    QVERIFY(msgs.contains(u"Не удалось прочитать настройки терминала!"_qs));
                    dlg.show();
                    dlg.bbClose->click();
                    QVERIFY(!dlg.isVisible());
                }
            } else if (step == u"settings: Сохранить") {
                term::TFParam dlg(*dm, w.get());
                dlg.show();
                silent();
                dlg.bbSave->click();
                over();
                QVERIFY(msgs.contains(u"Не удалось сохранить настройки терминала!"_qs));
                QVERIFY(dlg.isVisible());
                dlg.bbClose->click();
                QVERIFY(!dlg.isVisible());
            } else if (step == u"IP camera setup: Сохранить") {
                term::TFParam dlg(*dm, w.get());
                dlg.show();
                dlg.RGVideo->button(2)->setChecked(true);
                bool setupShown = false, setupClosed = false;
                whenModal<term::TFImgCrop>([&](term::TFImgCrop *setup) {
                    setupShown = true;
                    silent();
                    setup->bbSave->click();
                    over();
                    setup->BBExit->click();
                    setupClosed = !setup->isVisible();
                });
                dlg.bbVideo->click();
                QVERIFY(setupShown);
                QVERIFY(setupClosed);
                QVERIFY(msgs.contains(u"Не удалось сохранить настройки стоп-кадра!"_qs));
                dlg.bbClose->click();
            } else if (step == u"find: opening") {
                silent();
                term::TFFind dlg(*dm, w.get());
                over();
                QVERIFY(msgs.contains(u"Не удалось прочитать список сотрудников!"_qs));
                dlg.show();
                dlg.reject();
                QVERIFY(!dlg.isVisible());
            } else if (step == u"Выход") {
                // The window goes at once; the data module lets the silent server go within
                // the end's patience (the rollback and the detach wait for nothing).
                silent();
                w->ToolBtnExit->click();
                QVERIFY(!w->isVisible());
                w.reset();
                dm.reset();
                over();
                within = term::TMainDM::EndPatienceSec * 1000 + 3000;
            }
        }
        QCOMPARE(rescue.rescued(), 0);
        QVERIFY2(took >= 0 && took < within, qPrintable(QString::number(took)));
        if (step != u"Выход") {
            QVERIFY2(watch.noteAt >= 0 && watch.noteAt < NoteWithinMs, qPrintable(QString::number(watch.noteAt)));
            QVERIFY(!watch.noteShown());   // gone once the wait is over
        }
        // Where a person waits in a window of his own he is asked; at the door the wait is
        // given up by itself (the guard is told the connection is lost).
        QCOMPARE(msgs.contains(StopQuestion), asks);
        proxy.disarm();
    }

private:
    // The real program, started in a folder of its own with a pseudo-terminal as its reader,
    // its settings reaching the server through `proxy`, and the patience set short.
    struct Program
    {
        QTemporaryDir dir;
        QProcess p;
        QByteArray trace;
        int master = -1, slave = -1;

        ~Program()
        {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(10000);
            }
            if (master >= 0)
                ::close(master);
            if (slave >= 0)
                ::close(slave);
        }
        // Waits for a line of the program's trace that comes after the line `after` (false when
        // the program ended first).
        bool tracedAfter(const char *after, const char *what, int ms = 20000)
        {
            auto found = [&] {
                const qsizetype at = trace.indexOf(after);
                return at >= 0 && trace.indexOf(what, at) >= 0;
            };
            [[maybe_unused]] const bool over = QTest::qWaitFor([&] {
                trace += p.readAllStandardError();
                return found() || p.state() == QProcess::NotRunning;
            }, ms);
            trace += p.readAllStandardError();
            return found();
        }
        bool traced(const char *what, int ms = 20000) { return tracedAfter("", what, ms); }
        void present(const QByteArray &card) { QCOMPARE(::write(master, card.constData(), card.size()), card.size()); }
    };

    void startProgram(Program &prog, const TcpProxy &proxy, bool autoSave)
    {
        char name[256] = {};
        QVERIFY(::openpty(&prog.master, &prog.slave, name, nullptr, nullptr) == 0);
        {
            common::IniFile ini(prog.dir.filePath(QStringLiteral("Vantrodel.INI")));
            writeSettings(ini, proxy, QString::fromLocal8Bit(name));
            ini.writeBool(u"Регистрация"_qs, u"Автоматически"_qs, autoSave);
            ini.writeInteger(u"Регистрация"_qs, u"Тайм аут"_qs, 2);
        }
        QProcessEnvironment env;
        env.insert(u"KORV_SERVER_PATIENCE"_qs, QString::number(Patience));
        startTerminalProgram(prog.p, prog.dir.path(), env);
        QVERIFY(prog.p.waitForStarted());
    }

    // Tells the program to end (as a logout or a shutdown does) and checks it is gone within
    // seconds, having ended by itself, neither crashed nor killed.
    void endAndCheckGone(Program &prog, int signal = SIGTERM)
    {
        QElapsedTimer gone;
        gone.start();
        ::kill(pid_t(prog.p.processId()), signal);
        QVERIFY(prog.p.waitForFinished(60000));
        const qint64 took = gone.elapsed();
        prog.trace += prog.p.readAllStandardError();
        QVERIFY2(prog.p.exitStatus() == QProcess::NormalExit, prog.trace.right(3000).constData());
        QVERIFY2(took < 6000, qPrintable(QString::number(took)));
        QVERIFY2(prog.trace.contains("end asked"), prog.trace.right(3000).constData());
        // The server lets go of the program's attachments (the proxy keeps nothing).
        QVERIFY(QTest::qWaitFor([&] {
            return scalar(conn(), u"select count(*) from MON$ATTACHMENTS where MON$REMOTE_PROCESS containing 'Vantrodel'"_qs)
                       .toInt()
                == 0;
        }, 20000));
    }

private Q_SLOTS:
    // The real program told to end (SIGTERM: a logout, a shutdown; Ctrl+C is the same) while it
    // waits for a silent server at each place it may wait, or shows what the wait came to: it
    // ends by itself within seconds, without a crash, and writes nothing half.
    void endAskedWhileItWaits_data()
    {
        QTest::addColumn<QString>("moment");
        for (const char *m : {"start-up: the attach", "start-up: the connection dialog", "main window", "card lookup",
                              "watchdog: an attempt", "registration: the save waits",
                              "registration: the lost-connection box", "registration: a confirming card",
                              "registration: the dialog open, Ctrl+C"})
            QTest::newRow(m) << QString::fromUtf8(m);
    }

    void endAskedWhileItWaits()
    {
        QFETCH(QString, moment);
        seed();
        TcpProxy proxy(ServerPort);
        Program prog;
        const bool atStart = moment.startsWith(u"start-up");
        if (atStart)
            proxy.holdAllReplies();
        const bool confirming = moment.endsWith(u"confirming card");
        if (confirming)
            exec(conn(), u"update KORV_TERMINAL set CONFIRM = 1"_qs);
        const bool open = moment.endsWith(u"Ctrl+C");
        startProgram(prog, proxy, !confirming && !open);
        if (moment == u"start-up: the attach") {
            QVERIFY2(prog.traced("waiting for the server"), prog.trace.constData());
        } else if (moment == u"start-up: the connection dialog") {
            QVERIFY2(prog.traced("start-up: connection dialog"), prog.trace.constData());
        } else {
            QVERIFY2(prog.traced("reading cards from"), prog.trace.constData());
            if (moment == u"main window") {
                proxy.holdAllReplies();
            } else if (moment == u"card lookup" || moment == u"watchdog: an attempt") {
                proxy.holdAllReplies();
                prog.present("00A1B2C3\r");
                QVERIFY2(prog.tracedAfter("reading cards from", "waiting for the server"), prog.trace.constData());
                if (moment == u"watchdog: an attempt")
                    QVERIFY2(prog.tracedAfter("watchdog: attempt 1", "waiting for the server"), prog.trace.constData());
            } else {
                prog.present("00A1B2C3\r");
                QVERIFY2(prog.traced("card 00A1B2C3: dialog open"), prog.trace.constData());
                // The auto-save or the confirming card's check meets a silent server (or the
                // guard only looks at the dialog meanwhile).
                proxy.holdAllReplies();
                if (confirming)
                    prog.present("00C0FFEE\r");
                if (!open)
                    QVERIFY2(prog.tracedAfter("dialog open", moment.endsWith(u"box")
                                                                 ? "registration: connection lost, the guard is told"
                                                                 : "waiting for the server"),
                             prog.trace.constData());
            }
        }
        endAndCheckGone(prog, open ? SIGINT : SIGTERM);
        proxy.disarm();
        QCOMPARE(count(u"select count(*) from LOGTAB"_qs), 0);
        QCOMPARE(count(u"select count(*) from KORV_IN_TERMINAL"_qs), 0);
    }

    // Told to end at every point of a save in turn, the server's answer to one of its writes
    // held back: the program ends by itself within seconds; the pass is whole or absent, and a
    // pass whose commit went unanswered stays unsettled (in its file and named in the log), to
    // be settled by the next start exactly once.
    void endAskedInsideASaveLeavesThePassWholeOrUnsettled()
    {
        seed();
        TcpProxy proxy(ServerPort);
        int unsettled = 0;
        bool completed = false;
        for (int k = 0; k < 40 && !completed; ++k) {
            exec(conn(), u"delete from LOGTAB"_qs);
            exec(conn(), u"delete from KORV_IN_TERMINAL"_qs);
            Program prog;
            startProgram(prog, proxy, true);
            QVERIFY2(prog.traced("reading cards from"), prog.trace.constData());
            prog.present("00A1B2C3\r");
            QVERIFY2(prog.traced("card 00A1B2C3: dialog open"), prog.trace.constData());
            proxy.holdRepliesAfterWrites(k);
            QVERIFY(QTest::qWaitFor([&] {
                prog.trace += prog.p.readAllStandardError();
                return proxy.holding() || prog.trace.contains(" committed");
            }, 20000));
            completed = prog.trace.contains(" committed");
            endAndCheckGone(prog);
            proxy.disarm();
            const QString file = prog.dir.filePath(u"unsettled.txt"_qs);
            const int written = count(u"select count(*) from LOGTAB"_qs);
            QVERIFY(written <= 1);
            QCOMPARE(count(u"select count(*) from KORV_IN_TERMINAL"_qs), written);
            if (!QFile::exists(file))
                continue;
            // Cut off at its commit: kept and named, and the next start settles it once.
            ++unsettled;
            QFile log(prog.dir.filePath(u"log.txt"_qs));
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(QString::fromUtf8(log.readAll()).contains(u"неизвестно, записана ли регистрация: Иванов И.П., карта 00A1B2C3"_qs));
            common::testing::FakeCardReader reader;
            core::MessageScript msgs;
            term::initProgramFolder(prog.dir.path());
            {
                term::TMainDM dm;
                term::TFMain w(dm);
                QVERIFY(w.FormCreate());
                w.close();
            }
            term::GIniFile.reset();
            QVERIFY(!QFile::exists(file));
            QCOMPARE(count(u"select count(*) from LOGTAB"_qs), 1);
        }
        QVERIFY(completed);   // the sweep went past the save's last write
        QVERIFY(unsettled >= 1);
    }
};

QTEST_MAIN(TstTerminalWait)
#include "tst_terminal_wait.moc"
