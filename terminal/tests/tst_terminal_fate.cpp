// What becomes of every card read, as the pass table holds it. The real program, a
// pseudo-terminal as its reader and the test proxy on the way to the server: killed (SIGKILL,
// SIGTERM) at each step of a pass and at random moments over many passes, and started again
// each time; the next start names no card whose pass is in the table and asks nobody again.
// In the window: the exit question over cards waiting, a card blocked while its pass waits for
// confirmation, and the person whose save met a lost connection.
#include "ServerRig.h"
#include "TermTestDb.h"
#include "TerminalRig.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "common/tests/FakeCardReader.h"
#include "common/widgets/Messages.h"
#include "terminal/CardLoop.h"
#include "terminal/TFInsLog.h"
#include "terminal/TFMain.h"
#include "terminal/TermGlobals.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <memory>
#include <pty.h>
#include <unistd.h>

using namespace termtest;

namespace {
constexpr quint16 ServerPort = 3050;
const QByteArray Confirmer = "00C0FFEE";
constexpr int People = 160;

QByteArray cardOf(int i)
{
    return QByteArray::number(0xB00000 + i, 16).toUpper().rightJustified(8, '0');
}

QString readLog(const QString &dir)
{
    QFile f(dir + QStringLiteral("/log.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The real program in a folder of its own, started again in the same folder after each end,
// with one pseudo-terminal as its reader throughout.
struct Terminal
{
    QTemporaryDir dir;
    std::unique_ptr<QProcess> p;
    QByteArray trace;
    int master = -1, slave = -1;
    qsizetype logSeen = 0;

    ~Terminal()
    {
        if (p && p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(10000);
        }
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }

    bool setUp(const TcpProxy &proxy, const QString &dbPath, const QString &password)
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        common::IniFile ini(dir.filePath(QStringLiteral("Vantrodel.INI")));
        writeTerminalSettings(ini, proxy.database(dbPath), password, QString::fromLocal8Bit(name));
        ini.writeInteger(u"Считыватель"_qs, u"Задержка"_qs, 1000);
        ini.writeBool(u"Регистрация"_qs, u"Звук"_qs, false);
        return true;
    }

    void read()
    {
        if (p)
            trace += p->readAllStandardError();
    }
    bool running() const { return p && p->state() != QProcess::NotRunning; }

    // Started and reading cards.
    bool start()
    {
        p = std::make_unique<QProcess>();
        trace.clear();
        startTerminalProgram(*p, dir.path());
        return p->waitForStarted() && waitFor("start-up done");
    }

    // Waits for `what` in the trace after position `from` (false when the program ended first).
    bool waitFor(const QByteArray &what, qsizetype from = 0, int ms = 20000)
    {
        const auto found = [&] { return trace.indexOf(what, from) >= 0; };
        [[maybe_unused]] const bool over = QTest::qWaitFor([&] {
            read();
            return found() || !running();
        }, ms);
        read();
        return found();
    }

    void present(const QByteArray &card)
    {
        const QByteArray line = card + '\r';
        [[maybe_unused]] const auto written = ::write(master, line.constData(), size_t(line.size()));
    }

    bool end(int signal)
    {
        ::kill(pid_t(p->processId()), signal);
        const bool over = p->waitForFinished(20000);
        read();
        return over;
    }

    // The log's lines written since the last call.
    QString newLog()
    {
        const QString all = readLog(dir.path());
        const QString fresh = all.mid(logSeen);
        logSeen = all.size();
        return fresh;
    }
};
} // namespace

class TstTerminalFate : public QObject
{
    Q_OBJECT

    std::unique_ptr<dbtest::TestDatabase> m_db;
    QString m_password;

    db::Connection &conn() { return m_db->connection(); }
    int count(const QString &sql, Params params = {}) { return scalar(conn(), sql, params).toInt(); }

    // A terminal that asks for confirmation, `People` people with cards, and the guard whose
    // card confirms.
    void seed()
    {
        seedCatalogues(conn());
        addTerminal(conn(), 1, QStringLiteral("Проходная №1"), QSysInfo::machineHostName(), 1);
        for (int i = 0; i < People; ++i)
            addPerson(conn(), {1000 + i, 5000 + i, QString::fromLatin1(cardOf(i)), QStringLiteral("Работник%1").arg(i),
                               QStringLiteral("Иван"), QStringLiteral("Петрович")});
        Person guard{900, 4900, QString::fromLatin1(Confirmer), QStringLiteral("Сидоров"), QStringLiteral("Семён"),
                     QStringLiteral("Ильич")};
        guard.toper = 1;
        addPerson(conn(), guard);
    }

    bool attachmentsGone()
    {
        return QTest::qWaitFor([&] {
            return count(u"select count(*) from MON$ATTACHMENTS where MON$REMOTE_PROCESS containing 'Vantrodel'"_qs) == 0;
        }, 20000);
    }

    // What the log says of each card, against the pass table: a card named as not registered
    // has no pass since it was read, and no card is given two fates.
    void checkNamed(const QString &log, const QByteArray &context)
    {
        static const QRegularExpression notRegistered(
            u"не зарегистрирована \\(([^)]*)\\): .*?карта ([0-9A-F]+).*?приложена (\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d)"_qs);
        static const QRegularExpression unknown(u"неизвестно, записана ли регистрация.*?карта ([0-9A-F]+)"_qs);
        QStringList named, open;
        for (const QString &line : log.split(u'\n', Qt::SkipEmptyParts)) {
            if (const QRegularExpressionMatch m = notRegistered.match(line); m.hasMatch()) {
                const QDateTime at = QDateTime::fromString(m.captured(3), u"dd.MM.yyyy HH:mm:ss"_qs);
                QVERIFY2(count(u"select count(*) from LOGTAB where NUM_KD = :k and DT >= :d"_qs,
                               {{"k", m.captured(2)}, {"d", at}})
                             == 0,
                         qPrintable(line + u"\n"_qs + QString::fromUtf8(context.right(4000))));
                named << m.captured(2);
            }
            if (const QRegularExpressionMatch m = unknown.match(line); m.hasMatch())
                open << m.captured(1);
        }
        for (const QString &card : std::as_const(named))
            QVERIFY2(!open.contains(card), qPrintable(log));
    }

    // After an end: the next start names no card whose pass is in the table (nor one twice),
    // and the card of the last pass, presented again at once, is refused by the one-minute
    // rule instead of being asked again. True when it ran on.
    void restartAndCheck(Terminal &t, const QByteArray &what)
    {
        QVERIFY(attachmentsGone());
        checkNamed(t.newLog(), t.trace);   // what the end itself said
        QVERIFY2(t.start(), t.trace.constData());
        checkNamed(t.newLog(), what + "\n" + t.trace);
        const QStringList last = rows(conn(), u"select first 1 NUM_KD from LOGTAB where DTNOW >= :d order by DTNOW desc, N desc"_qs,
                                      {{"d", common::now().addSecs(-45)}});
        if (last.isEmpty())
            return;
        const qsizetype from = t.trace.size();
        t.present(last.first().toLatin1());
        QVERIFY2(t.waitFor("refused:", from), t.trace.constData());
        const QByteArray after = t.trace.mid(from);
        QVERIFY2(after.contains("менее минуты") && !after.contains("dialog open"), QByteArray(what + "\n" + after).constData());
    }

    // The window in this process, its database reached through `proxy`, a fake reader.
    struct Window
    {
        QTemporaryDir dir;
        common::testing::FakeCardReader reader;
        core::MessageScript msgs;
        std::unique_ptr<term::TMainDM> dm;
        std::unique_ptr<term::TFMain> w;

        ~Window()
        {
            w.reset();
            dm.reset();
            term::GIniFile.reset();
            common::setFixedNow({});
        }
        void present(const QByteArray &card) { reader.receive(card + "\r"); }
        term::TFInsLog *dialog() const { return w->registrationDialog(); }
        QString log() const { return readLog(dir.path()); }
    };

    bool startWindow(Window &win, const TcpProxy &proxy)
    {
        term::initProgramFolder(win.dir.path());
        writeTerminalSettings(*term::GIniFile, proxy.database(m_db->filePath()), m_password, u"/dev/ttyFAKE"_qs);
        term::GIniFile->writeInteger(u"Считыватель"_qs, u"Задержка"_qs, 1000);
        term::GIniFile->writeBool(u"Регистрация"_qs, u"Звук"_qs, false);
        common::ReaderLine::clear();
        win.dm = std::make_unique<term::TMainDM>();
        win.w = std::make_unique<term::TFMain>(*win.dm);
        win.w->ReconnectPauseMs = 10;
        return win.w->FormCreate();
    }

private Q_SLOTS:
    void init()
    {
        QString why;
        m_db = serverDatabase(&why);
        if (!m_db)
            QFAIL(qPrintable(why));
        m_password = qEnvironmentVariable("KORV_TEST_SERVER_PASSWORD");
        seed();
    }

    void cleanup() { m_db.reset(); }

    // Killed at each step of a pass (read, lookup on a silent server, the dialog, each write of
    // the save held unanswered, the commit answered, the box after a commit whose answer was
    // cut, the end of its handling), by SIGKILL and by SIGTERM.
    void killedAtEachStep_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGKILL") << int(SIGKILL);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void killedAtEachStep()
    {
        QFETCH(int, signal);
        TcpProxy proxy(ServerPort);
        Terminal t;
        QVERIFY(t.setUp(proxy, m_db->filePath(), m_password));
        QVERIFY2(t.start(), t.trace.constData());
        int person = 0;
        // One pass up to `step`, then the end; `arm` readies the proxy once the dialog is open.
        // The trace of the run that ended is left in `ended`.
        QByteArray ended;
        const auto pass = [&](const QByteArray &what, const QByteArray &step, const std::function<void()> &arm = {}) {
            const QByteArray card = cardOf(person++);
            const qsizetype from = t.trace.size();
            t.present(card);
            if (step == "taken" || step == "silent lookup") {
                if (step == "silent lookup")
                    proxy.holdAllReplies();
                QVERIFY2(t.waitFor("card " + card + ": taken", from), t.trace.constData());
                if (step == "silent lookup")
                    QVERIFY(QTest::qWaitFor([&] { return proxy.holding(); }, 10000));
            } else {
                QVERIFY2(t.waitFor("card " + card + ": dialog open", from), t.trace.constData());
                if (arm)
                    arm();
                if (step != "dialog open") {
                    t.present(Confirmer);
                    QVERIFY(QTest::qWaitFor([&] {
                        t.read();
                        return t.trace.indexOf(step, from) >= 0 || t.trace.indexOf("the guard is told", from) >= 0
                            || proxy.holding() || !t.running();
                    }, 20000));
                }
            }
            QVERIFY(t.end(signal));
            proxy.disarm();
            ended = t.trace.mid(from);
            restartAndCheck(t, what + " " + card);
        };
        for (const char *step : {"taken", "silent lookup", "dialog open", " committed", "no longer waiting", "handled"}) {
            pass(step, step);
            if (QTest::currentTestFailed())
                return;
        }
        // The save held at each of its writes in turn, unanswered (the commit among them).
        bool committed = false;
        for (int k = 0; k < 30 && !committed; ++k) {
            pass("held after writes " + QByteArray::number(k), " committed", [&] { proxy.holdRepliesAfterWrites(k); });
            if (QTest::currentTestFailed())
                return;
            committed = ended.contains(" committed");
        }
        // The answer to each write cut in turn: before the commit the guard is told to repeat
        // the pass; at the commit the pass is settled after the reconnection and the box says
        // it is recorded. The end comes while that box stands.
        bool settled = false;
        for (int k = 0; k < 30 && !settled; ++k) {
            pass("cut at the answer after writes " + QByteArray::number(k), "settle: card",
                 [&] { proxy.cutAtReplyAfterWrites(k); });
            if (QTest::currentTestFailed())
                return;
            settled = ended.contains("settle: card");
            if (!settled)
                QVERIFY2(!ended.contains(" committed"), ended.constData());   // the cut met the commit on its way
        }
        QVERIFY(committed);
        QVERIFY(settled);
        QVERIFY(t.end(SIGKILL));
    }

    // Passes one after another, some with the confirming card read right behind the person's,
    // the program killed at random moments (a fixed seed) and started again each time.
    void killedAtRandomMoments()
    {
        TcpProxy proxy(ServerPort);
        Terminal t;
        QVERIFY(t.setUp(proxy, m_db->filePath(), m_password));
        QVERIFY2(t.start(), t.trace.constData());
        QRandomGenerator random(56);
        int passes = 0, kills = 0, person = 0;
        qsizetype from = t.trace.size();
        int killAt = random.bounded(1, 40);
        const auto due = [&] { return t.trace.mid(from).count('\n') >= killAt; };
        while (passes < 60) {
            const QByteArray card = cardOf(person++);
            const bool together = random.bounded(3) == 0;
            t.present(together ? card + "\r" + Confirmer : card);
            bool killNow = false;
            const auto step = [&](const QByteArray &what) {
                QVERIFY(QTest::qWaitFor([&] {
                    t.read();
                    killNow = due();
                    return killNow || t.trace.indexOf(what, from) >= 0 || !t.running();
                }, 20000));
                QVERIFY2(t.running(), t.trace.constData());
            };
            if (!together) {
                step("card " + card + ": dialog open");
                if (!killNow)
                    t.present(Confirmer);
            }
            if (!killNow)
                step("card " + card + ": handled");
            if (QTest::currentTestFailed())
                return;
            ++passes;
            if (!killNow)
                continue;
            QVERIFY(t.end(random.bounded(2) ? SIGKILL : SIGTERM));
            ++kills;
            restartAndCheck(t, "random " + card);
            if (QTest::currentTestFailed())
                return;
            from = t.trace.size();
            killAt = random.bounded(1, 40);
        }
        QVERIFY(kills >= 8);
        QVERIFY(t.end(SIGTERM));
        checkNamed(t.newLog(), t.trace);
        QVERIFY(count(u"select count(*) from LOGTAB"_qs) >= 40);
    }

    // While the question of "Выход" stands no card is taken; it names every card read and not
    // registered, and what "Да" leaves is named in the log.
    void exitQuestionOverCardsWaiting()
    {
        const QDateTime t0(QDate(2026, 3, 10), QTime(9, 0));
        common::setFixedNow(t0);
        TcpProxy proxy(ServerPort);
        Window win;
        QVERIFY(startWindow(win, proxy));
        // An unknown card is refused; the two read with it wait behind the refusal (the clock
        // stands still, so they wait until it is moved on).
        win.reader.receive("000000FF\r" + cardOf(0) + "\r" + cardOf(1) + "\r");
        QTRY_VERIFY(win.w->statusIsError() && win.w->waitingCards() == 2);
        const QString cardsFile = win.dir.filePath(u"cards-waiting.txt"_qs);
        const auto kept = [&] {
            QStringList out;
            for (const common::ReadLine &c : term::loadWaitingCards(cardsFile))
                out << c.text;
            return out;
        };
        QString question;
        win.msgs.setOnShow([&](const core::ShownMessage &m) {
            if (!m.text.startsWith(u"Приложенные карты еще не зарегистрированы"_qs))
                return;
            question = m.text;
            // The refusal's hold is over and a card more is read while the question stands:
            // it is kept, and nothing is taken.
            common::setFixedNow(t0.addSecs(30));
            win.present(cardOf(2));
            QTRY_COMPARE(kept(), (QStringList{QString::fromLatin1(cardOf(0)), QString::fromLatin1(cardOf(1)),
                                              QString::fromLatin1(cardOf(2))}));
            QVERIFY(!win.w->Timer1->isActive());
            QVERIFY(!win.dialog());
        });
        win.msgs.answer(true);
        win.w->ToolBtnExit->click();
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(question.contains(QString::fromLatin1(cardOf(0))) && question.contains(QString::fromLatin1(cardOf(1))),
                 qPrintable(question));
        QVERIFY(!win.dialog());
        const QString log = win.log();
        for (int i = 0; i < 3; ++i)
            QVERIFY2(log.contains(u"не зарегистрирована (программа закрыта): карта "_qs + QString::fromLatin1(cardOf(i))),
                     qPrintable(log));
        QCOMPARE(count(u"select count(*) from LOGTAB"_qs), 0);
        QVERIFY(!QFile::exists(cardsFile));
    }

    // "Выход" while a card is looked up on a silent server asks over that card and those read
    // meanwhile; "Нет" lets the lookup go on.
    void exitQuestionOverACardLookedUp()
    {
        TcpProxy proxy(ServerPort);
        Window win;
        QVERIFY(startWindow(win, proxy));
        QString question;
        win.msgs.setOnShow([&](const core::ShownMessage &m) {
            if (m.text.startsWith(u"Приложенные карты еще не зарегистрированы"_qs))
                question = m.text;
        });
        win.msgs.answer(false);
        bool clicked = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (clicked || !win.dm->waitingForServer())
                return;
            clicked = true;
            win.present(cardOf(1));
            QTRY_COMPARE(common::ReaderLine::queuedCount(), 1);
            win.w->ToolBtnExit->click();
            proxy.releaseHeld();
        });
        poll.start();
        proxy.holdAllReplies();
        win.present(cardOf(0));
        QTRY_VERIFY_WITH_TIMEOUT(win.dialog(), 20000);
        QVERIFY(clicked);
        QVERIFY2(question.contains(QString::fromLatin1(cardOf(0))) && question.contains(QString::fromLatin1(cardOf(1))),
                 qPrintable(question));
        QCOMPARE(win.dialog()->NHex, QString::fromLatin1(cardOf(0)));
        QVERIFY(win.w->isVisible() || !win.w->isEnding());
    }

    // A confirmer's card read right behind a person's confirms him; a card blocked in the
    // office while its pass waits for confirmation is refused at the confirmation.
    void confirmationAsTheDatabaseHoldsItThen()
    {
        TcpProxy proxy(ServerPort);
        Window win;
        QVERIFY(startWindow(win, proxy));
        win.reader.receive(cardOf(0) + "\r" + Confirmer + "\r");
        QTRY_COMPARE(count(u"select count(*) from LOGTAB where NUM_KD = :k"_qs, {{"k", cardOf(0)}}), 1);
        QTRY_VERIFY(!win.dialog() && win.w->Timer1->isActive());
        QCOMPARE(win.w->waitingCards(), 0);

        win.present(cardOf(1));
        QTRY_VERIFY(win.dialog());
        term::TFInsLog *dlg = win.dialog();
        exec(conn(), u"update CLITAB set LEVEL_KD = 32 where N = 5001"_qs);
        win.present(Confirmer);
        QTRY_VERIFY(dlg->LBlock->isVisible());
        QCOMPARE(dlg->LBlock->text(), term::BlockedCardText);
        QVERIFY(dlg->PSave->isHidden());
        QVERIFY(win.dialog());
        dlg->bbCancel->click();
        QTRY_VERIFY(!win.dialog());
        QCOMPARE(count(u"select count(*) from LOGTAB"_qs), 1);
    }

    // The person whose save met a lost connection is named in the box that tells the guard to
    // repeat it, in the log, and in the farewell when the connection does not come back.
    void theLostSaveNamesThePerson_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("back");
        QTest::newRow("Save, the connection back") << false << true;
        QTest::newRow("confirming card, the connection back") << true << true;
        QTest::newRow("Save, the connection not back") << false << false;
    }

    void theLostSaveNamesThePerson()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, back);
        exec(conn(), u"update KORV_TERMINAL set CONFIRM = :c"_qs, {{"c", confirm ? 1 : 0}});
        TcpProxy proxy(ServerPort);
        Window win;
        QVERIFY(startWindow(win, proxy));
        win.present(cardOf(3));
        QTRY_VERIFY(win.dialog());
        win.msgs.clear();
        if (!back)
            proxy.setRefusing(true);
        proxy.cutAll();
        if (confirm)
            win.present(Confirmer);
        else
            win.dialog()->bbSave->click();
        const QString who = u"Работник3 И.П., карта "_qs + QString::fromLatin1(cardOf(3));
        QTRY_VERIFY(win.msgs.contains(u"Потеряна связь с БД! Повторите регистрацию сотрудника "_qs + who));
        QTRY_VERIFY(!win.dialog());
        QTRY_VERIFY_WITH_TIMEOUT(back ? win.w->Timer1->isActive() : win.w->isEnding(), 20000);
        QVERIFY2(win.log().contains(u"не зарегистрирована (потеряна связь с БД, сотруднику нужно повторить регистрацию): "_qs + who),
                 qPrintable(win.log()));
        if (!back) {
            const QString farewell = win.msgs.texts().last();
            QVERIFY2(farewell.contains(u"Связь с БД не восстановлена"_qs) && farewell.contains(who), qPrintable(farewell));
        }
        QCOMPARE(count(u"select count(*) from LOGTAB"_qs), 0);
    }
};

QTEST_MAIN(TstTerminalFate)
#include "tst_terminal_fate.moc"
