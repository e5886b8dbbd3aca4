// The checkpoint terminal on a fresh embedded database, offscreen, with a fake card reader:
// start-up, the card-read loop, the registration dialog and the rows it writes.
#include "TerminalRig.h"

#include "common/tests/FixtureFile.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "common/tests/FakeCardReader.h"
#include "common/tests/PrivateLockFolder.h"
#include "common/tests/SyncCount.h"
#include "common/widgets/HelpViewer.h"
#include "common/widgets/Messages.h"
#include "db/DataSet.h"
#include "db/testing/TestDatabase.h"
#include "terminal/TFFind.h"
#include "terminal/TFInsLog.h"
#include "terminal/TFMain.h"
#include "terminal/TMainDM.h"
#include "terminal/TermGlobals.h"
#include "terminal/UnsettledPasses.h"

#include <algorithm>
#include <QApplication>
#include <QDir>
#include <QTextBrowser>
#include <QProcess>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QComboBox>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <functional>
#include <pty.h>
#include <unistd.h>

using namespace termtest;

namespace {
const QDateTime T0(QDate(2026, 3, 10), QTime(9, 0));
const QString Reading = QStringLiteral("   Включен режим считывания");
const QString LogSql = QStringLiteral(
    "select EV_N, EV_TEXT, CLI_TEXT, POBJ_N, POBJ_TEXT, NUM_KD, NUMBER_, DT, DTNOW, LOGTYPE, OBJ_N, POBJ_T, OBJ_TEXT, "
    "CLI_N, USER_ID from LOGTAB order by N");
const QString PresenceSql = QStringLiteral("select USER_ID, DATA_REG, TERM_ID from KORV_IN_TERMINAL order by TERM_ID, USER_ID");
} // namespace

class TstTerminal : public QObject, protected TerminalRig
{
    Q_OBJECT

    void present(const QString &line) { m_reader->receive(line.toLatin1() + "\r"); }
    // Waits until the loop has handled the lines now waiting (all are taken or a dialog is up).
    bool settled()
    {
        return QTest::qWaitFor(
            [&] { return (common::ReaderLine::queuedCount() == 0 && m_w->waitingCards() == 0) || dialog(); }, 3000);
    }
    bool opened(const QString &card)
    {
        return QTest::qWaitFor([&] { return dialog() && dialog()->NHex == card; }, 3000);
    }
    // The program copied into a folder of its own, its settings naming this test's database and
    // a reader on a new pseudo-terminal (`master` is the reader's side); the environment it runs
    // in, with its pass trace on standard error.
    struct Program
    {
        QTemporaryDir dir;
        QString exe = dir.filePath(QStringLiteral("Vantrodel"));
        int master = -1, slave = -1;
        QProcessEnvironment env;
        ~Program()
        {
            ::close(master);
            ::close(slave);
        }
    };
    // The reader is polled every `pollMs`.
    bool installProgram(Program &prog, int pollMs)
    {
        {
            const common::MarkedWrite fixture;   // the program copied where the test runs it
            if (!QFile::copy(QStringLiteral(VANTRODEL_EXE), prog.exe))
                return false;
        }
        char name[256] = {};
        if (::openpty(&prog.master, &prog.slave, name, nullptr, nullptr) != 0)
            return false;
        common::IniFile progIni(prog.dir.filePath(QStringLiteral("Vantrodel.INI")));
        progIni.writeString(u"LoginU"_qs, u"Database"_qs, m_db->params().database);
        progIni.writeString(u"Считыватель"_qs, u"Порт"_qs, QString::fromLocal8Bit(name));
        progIni.writeInteger(u"Считыватель"_qs, u"Тайм аут"_qs, pollMs);
        prog.env = QProcessEnvironment::systemEnvironment();
        prog.env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        prog.env.insert(u"QT_LOGGING_RULES"_qs, u"korv.terminal.pass.info=true"_qs);
        return true;
    }

    // Ivanov's card opens his dialog, kept in the file of cards waiting; Petrov's, read half a
    // second later while the dialog stands, is kept beside it.
    bool secondCardKeptDuringADialog(const QString &cardsFile)
    {
        const auto kept = [&](qsizetype n) {
            return QTest::qWaitFor([&] { return term::loadWaitingCards(cardsFile).size() == n; }, 5000);
        };
        present(QStringLiteral("00A1B2C3"));
        if (!opened(u"00A1B2C3"_qs) || !kept(1))
            return false;
        common::advanceFixedNow(500);
        present(QStringLiteral("00D4E5F6"));
        return kept(2);
    }
    // Ivanov's entry at 08:50, held back from a former run under pass number 701.
    static term::UnsettledPass heldBackPass()
    {
        term::UnsettledPass p;
        p.n = 701;
        p.rec.cliN = 1001;
        p.rec.userId = 101;
        p.rec.numKd = QStringLiteral("00A1B2C3");
        p.rec.cliText = QStringLiteral("Иванов И.П./Цех №1/Слесарь");
        p.rec.dt = T0.addSecs(-600);
        p.rec.dtNow = p.rec.dt;
        p.rec.termId = 1;
        p.rec.termName = QStringLiteral("Проходная №1");
        return p;
    }
    bool closed()
    {
        return QTest::qWaitFor([&] { return !dialog(); }, 5000);
    }
    static QString logText()
    {
        QFile log(term::GLogFile);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    // Ticks of the loop, the clock stepped 100 ms before each, until `done` or `ms` have passed
    // on it; the time it took.
    int tickUntil(const std::function<bool()> &done, int ms)
    {
        int t = 0;
        for (; t <= ms && !done(); t += 100) {
            common::advanceFixedNow(100);
            m_w->Timer1Timer();
        }
        return t;
    }

private Q_SLOTS:
    void init()
    {
        setUp(T0);
        ini().writeInteger(QStringLiteral("Считыватель"), QStringLiteral("Задержка"), 1000);
        seedCatalogues(conn());
        // The host name in other letter case: the terminal finds its row all the same.
        addTerminal(conn(), 1, QStringLiteral("Проходная №1"), QSysInfo::machineHostName().toUpper());
        addTerminal(conn(), 2, QStringLiteral("Проходная №2"), QStringLiteral("OTHER-PC"));
        addPerson(conn(), {101, 1001, QStringLiteral("00A1B2C3"), QStringLiteral("Иванов"), QStringLiteral("Иван"),
                           QStringLiteral("Петрович")});
        addPerson(conn(), {102, 1002, QStringLiteral("00D4E5F6"), QStringLiteral("Петров"), QStringLiteral("Пётр"),
                           QStringLiteral("Сергеевич")});
        addPerson(conn(), {103, 1003, QStringLiteral("0000BEEF"), QStringLiteral("Сидоров"), QStringLiteral("Сидор"),
                           QStringLiteral("Ильич"), 1, 1});
        addPerson(conn(), {104, 1004, QStringLiteral("0000DEAD"), QStringLiteral("Блокин"), QStringLiteral("Борис"),
                           QStringLiteral("Олегович"), 32});
        addPerson(conn(), {105, 1005, QStringLiteral("0000AAAA"), QStringLiteral("Утерин"), QStringLiteral("Ян"),
                           QStringLiteral("Ян"), 1, 0, 1, QStringLiteral("1"), term::LostCardName});
        exec(conn(), QStringLiteral("insert into CLITAB (N, CODE, NUM_KD, LEVEL_KD, F_NAME) values (1006, 48059, "
                                    "'0000BBBB', 1, 'Свободная карта')"));
        exec(conn(), QStringLiteral("insert into CLITAB (N, CODE, NUM_KD, LEVEL_KD, F_NAME) values (1007, 52428, "
                                    "'0000CCCC', 1, 'Без владельца')"));
    }

    void cleanup() { tearDown(); }

    void entryThenExitWriteTheirRows()
    {
        QVERIFY(start());
        QCOMPARE(m_w->statusText(), Reading);
        QVERIFY(!m_w->DBGridW->isHidden());
        QVERIFY(m_w->Timer1->isActive());

        present(QStringLiteral("00A1B2C3"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        term::TFInsLog *dlg = dialog();
        QVERIFY(!m_w->Timer1->isActive());   // nothing else is read while the dialog is open
        QVERIFY(dlg->SBStart->isChecked());
        QVERIFY(!dlg->SBStop->isChecked());
        QCOMPARE(dlg->EFio->text(), QStringLiteral("Иванов Иван Петрович"));
        QCOMPARE(dlg->ETabN->text(), QStringLiteral("T101"));
        QCOMPARE(dlg->EDep->text(), QStringLiteral("Цех №1"));
        QCOMPARE(dlg->EJob->text(), QStringLiteral("Слесарь"));
        QCOMPARE(dlg->ETip->text(), QStringLiteral("Сотрудник"));
        common::advanceFixedNow(5000);   // the guard takes five seconds to save
        dlg->bbSave->click();
        QVERIFY(closed());
        QCOMPARE(rows(conn(), LogSql),
                 QStringList{u"7|Вход с ключом|Иванов И.П./Цех №1/Слесарь|1|Проходная №1|00A1B2C3|T101|10.03.2026 "
                             u"09:00:00|10.03.2026 09:00:05|I|0|0|Не определен|1001|101"_qs});
        QCOMPARE(rows(conn(), PresenceSql), QStringList{u"101|10.03.2026 09:00:00|1"_qs});
        // The list is read again once the dialog has gone.
        QTRY_COMPARE(m_w->QWork->recordCount(), 1);
        QVERIFY(m_w->PanelTerm->text().endsWith(QStringLiteral("Кол-во сотрудников: 1")));
        QVERIFY(m_w->Timer1->isActive());

        common::advanceFixedNow(8 * 3600 * 1000);
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        QVERIFY(dialog()->SBStop->isChecked());
        QVERIFY(!dialog()->SBStart->isChecked());
        dialog()->bbSave->click();
        QVERIFY(closed());
        QCOMPARE(rows(conn(), QStringLiteral("select EV_N, EV_TEXT, DT from LOGTAB order by N")),
                 (QStringList{u"7|Вход с ключом|10.03.2026 09:00:00"_qs, u"8|Выход с ключом|10.03.2026 17:00:05"_qs}));
        QVERIFY(rows(conn(), PresenceSql).isEmpty());
        QTRY_COMPARE(m_w->QWork->recordCount(), 0);
    }

    void sameCardWithinAMinuteIsRefused()
    {
        QVERIFY(start());
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        dialog()->bbSave->click();
        QVERIFY(closed());

        common::advanceFixedNow(59000);
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(settled());
        QVERIFY(!dialog());
        QCOMPARE(m_w->statusText(), QStringLiteral("   Карта с таким номером была зарегистрирована менее минуты назад"));
        QVERIFY(m_w->statusIsError());

        present(QStringLiteral("00D4E5F6"));   // another card at once is taken
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        dialog()->bbCancel->click();
        QVERIFY(closed());

        common::advanceFixedNow(2000);   // 61 s after the registration
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        dialog()->bbCancel->click();
        QVERIFY(closed());
        QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB")).toInt(), 1);
    }

    // Pass after pass through the window's event loop, saved or cancelled, the widgets alive
    // hold steady: each closed dialog is gone before the next one opens, nothing else stays.
    void passesLeaveNoWidgetsBehind()
    {
        QVERIFY(start());
        const QStringList cards = {u"00A1B2C3"_qs, u"00D4E5F6"_qs};
        QList<int> alive, windows;   // while each dialog is up
        for (int i = 0; i < 24; ++i) {
            common::advanceFixedNow(61000);
            present(cards[i % 2]);
            QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
            alive << int(QApplication::allWidgets().size());
            windows << int(QApplication::topLevelWidgets().size());
            (i % 3 == 2 ? dialog()->bbCancel : dialog()->bbSave)->click();
            QVERIFY(closed());
        }
        QCOMPARE(alive.last(), alive.first());
        QCOMPARE(windows.last(), windows.first());
        QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB")).toInt(), 16);
    }

    void refusedLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("status");
        QTest::newRow("unregistered card") << u"12345678"_qs << u"   Карта не зарегистрирована в системе!"_qs;
        QTest::newRow("lost card") << u"0000AAAA"_qs << u"   Эта карта числится как утерянная (неисправная)!"_qs;
        QTest::newRow("free card") << u"0000BBBB"_qs << u"   Это свободная карта"_qs;
        QTest::newRow("card without holder") << u"0000CCCC"_qs << u"   Владелец карты не найден!"_qs;
        const QString unreadable = u"   Не удалось прочитать код карты! Приложите карту еще раз"_qs;
        QTest::newRow("garbage") << u"zz!?"_qs << unreadable;
        QTest::newRow("nine digits") << u"123456789"_qs << unreadable;
        QTest::newRow("U-Prox line on another reader") << u"#12:;<=>?X"_qs << unreadable;
    }

    void refusedLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, status);
        QVERIFY(start());
        present(line);
        QVERIFY(settled());
        QTest::qWait(150);
        QVERIFY(!dialog());
        QCOMPARE(m_w->statusText(), status);
        QVERIFY(m_w->statusIsError());
        QVERIFY(m_w->Timer1->isActive());
        QCOMPARE(common::ReaderLine::queuedCount(), 0);
        QCOMPARE(m_w->waitingCards(), 0);
        // The refusal stays for the hold interval (1 s here), then the reading status returns.
        common::advanceFixedNow(900);
        QTest::qWait(250);
        QCOMPARE(m_w->statusText(), status);
        common::advanceFixedNow(200);
        QTRY_COMPARE(m_w->statusText(), Reading);
        QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB")).toInt(), 0);
    }

    void readerRepliesAreLeftAlone()
    {
        QVERIFY(start());
        common::ReaderLine::publish(QStringLiteral("T123"));
        QTest::qWait(350);
        QCOMPARE(common::ReaderLine::copy(), QStringLiteral("T123"));
        QVERIFY(!dialog());
        QCOMPARE(m_w->statusText(), Reading);
    }

    void uproxAndHidLinesAreDecoded()
    {
        ini().writeString(QStringLiteral("Считыватель"), QStringLiteral("Тип"), QStringLiteral("U-Prox"));
        ini().writeBool(QStringLiteral("Считыватель"), QStringLiteral("HID"), true);
        QVERIFY(start());
        // "#12" + "A1B2<300" + "X": U-Prox drops 3 leading and 1 trailing characters, "<" is C; HID swaps.
        present(QStringLiteral("#12A1B2<300X"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        QCOMPARE(dialog()->NHex, QStringLiteral("00A1B2C3"));
    }

    void blockedCardOpensTheDialogWithCancelOnly()
    {
        QVERIFY(start());
        present(QStringLiteral("0000DEAD"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        term::TFInsLog *dlg = dialog();
        QVERIFY(!dlg->LBlock->isHidden());
        QVERIFY(dlg->PSave->isHidden());
        // The refusal is what the guard sees first: large and red, no event named or offered.
        QVERIFY(dlg->LBlock->font().pointSizeF() >= 2 * QApplication::font().pointSizeF());
        QVERIFY(dlg->LBlock->styleSheet().contains(u"red"_qs));
        QVERIFY(dlg->LL->text().isEmpty());
        QVERIFY(!dlg->SBStart->isEnabled() && !dlg->SBStop->isEnabled());
        // Nothing can be recorded, so no event is shown as chosen.
        QVERIFY(!dlg->SBStart->isChecked() && !dlg->SBStop->isChecked());
        QCOMPARE(dlg->chosenEvent(), 0);
        QVERIFY(!dlg->RegUser());
        dialog()->bbCancel->click();
        QVERIFY(closed());
        QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB")).toInt(), 0);
    }

    // A card past its validity end lets nobody through, as a blocked one: a dismissal ends the
    // card at the end of the dismissal day, and the terminal looks at the end itself.
    void cardPastItsEndIsRefused_data()
    {
        QTest::addColumn<QVariant>("expires");   // null: a row without an end; invalid: no row
        QTest::addColumn<QString>("refusal");    // empty: the pass goes through
        const QString ended = u"Срок действия карты истёк!"_qs;
        QTest::newRow("dismissed yesterday") << QVariant(QDateTime(T0.date().addDays(-1), QTime(23, 59, 59))) << ended;
        QTest::newRow("ended a second ago") << QVariant(T0.addSecs(-1)) << ended;
        QTest::newRow("dismissed today") << QVariant(QDateTime(T0.date(), QTime(23, 59, 59))) << QString();
        QTest::newRow("no end written") << QVariant(QMetaType(QMetaType::QDateTime)) << QString();
        QTest::newRow("no validity row") << QVariant() << QString();
    }

    void cardPastItsEndIsRefused()
    {
        QFETCH(QVariant, expires);
        QFETCH(QString, refusal);
        // Dismissed: the kind the dismissal gives him.
        exec(conn(), QStringLiteral("update PERSONNEL set CLI_KIND = coalesce((select first 1 TFIRE from KORV_PARAMS), 4) "
                                    "where USER_ID = 101"));
        if (expires.isValid())
            exec(conn(), QStringLiteral("insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (1001, :e)"), {{"e", expires}});
        ini().writeBool(QStringLiteral("Регистрация"), QStringLiteral("Автоматически"), true);
        ini().writeInteger(QStringLiteral("Регистрация"), QStringLiteral("Тайм аут"), 2);
        QVERIFY(start());
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(opened(u"00A1B2C3"_qs));
        term::TFInsLog *dlg = dialog();
        QCOMPARE(dlg->ETip->text(), QStringLiteral("Уволенный"));
        if (refusal.isEmpty()) {
            QVERIFY(dlg->LBlock->isHidden());
            common::advanceFixedNow(2000);
            QVERIFY(closed());
            QCOMPARE(rows(conn(), QStringLiteral("select EV_N, USER_ID from LOGTAB")), QStringList{u"7|101"_qs});
            return;
        }
        QVERIFY(!dlg->LBlock->isHidden());
        QCOMPARE(dlg->LBlock->text(), refusal);
        QVERIFY(dlg->PSave->isHidden());
        QVERIFY(!dlg->Timer1->isActive());   // no auto-save
        QVERIFY(!dlg->SBStart->isChecked() && !dlg->SBStop->isChecked());
        QVERIFY(!dlg->SBStart->isEnabled() && !dlg->SBStop->isEnabled());
        QVERIFY(!dlg->RegUser());
        dlg->bbCancel->click();
        QVERIFY(closed());
        QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB")).toInt(), 0);
        QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from KORV_IN_TERMINAL")).toInt(), 0);
    }

    // Cards read close together are each shown and recorded in turn, each at the moment it was
    // read; a card held on the reader and read twice is one pass.
    void cardsReadCloseTogetherAreShownInTurn_data()
    {
        QTest::addColumn<bool>("burst");
        QTest::addColumn<bool>("duringDialog");
        QTest::addColumn<int>("gapMs");
        QTest::newRow("one burst, the first card read twice") << true << false << 0;
        QTest::newRow("0.3 s apart") << false << false << 300;
        QTest::newRow("while a dialog is open, the first card again") << false << true << 2000;
    }

    void cardsReadCloseTogetherAreShownInTurn()
    {
        QFETCH(bool, burst);
        QFETCH(bool, duringDialog);
        QFETCH(int, gapMs);
        QVERIFY(start());
        if (burst) {
            m_reader->receive("00A1B2C3\r\n00A1B2C3\r\n00D4E5F6\r\n");
        } else {
            // No tick runs in between: both wait when the loop looks.
            present(QStringLiteral("00A1B2C3"));
            if (duringDialog)
                QVERIFY(opened(u"00A1B2C3"_qs));
            common::advanceFixedNow(gapMs);
            if (duringDialog)
                present(QStringLiteral("00A1B2C3"));
            present(QStringLiteral("00D4E5F6"));
        }
        QVERIFY(opened(u"00A1B2C3"_qs));
        common::setFixedNow(T0.addSecs(5));   // the guard saves five seconds after the first card
        dialog()->bbSave->click();
        QVERIFY(opened(u"00D4E5F6"_qs));
        QCOMPARE(dialog()->DTEdit->dateTime(), T0.addMSecs(gapMs));
        dialog()->bbSave->click();
        QVERIFY(closed());
        QCOMPARE(m_w->waitingCards(), 0);
        QCOMPARE(common::ReaderLine::queuedCount(), 0);
        QCOMPARE(rows(conn(), QStringLiteral("select USER_ID, DT, DTNOW from LOGTAB order by N")),
                 (QStringList{u"101|10.03.2026 09:00:00|10.03.2026 09:00:05"_qs,
                              T0.addMSecs(gapMs).toString(u"'102|'dd.MM.yyyy HH:mm:ss'|10.03.2026 09:00:05'"_qs)}));
        QCOMPARE(rows(conn(), PresenceSql).size(), 2);
    }

    // A card refused on the status line while another waits behind it: the refusal stands for
    // its hold interval before the next person is shown.
    void refusalBeforeAWaitingCardStaysInSight()
    {
        QVERIFY(start());
        m_reader->receive("12345678\r00D4E5F6\r");
        QTRY_COMPARE(m_w->statusText(), QStringLiteral("   Карта не зарегистрирована в системе!"));
        m_w->Timer1Timer();
        m_w->Timer1Timer();
        QVERIFY(!dialog());
        QCOMPARE(m_w->waitingCards(), 1);
        QCOMPARE(m_w->statusText(), QStringLiteral("   Карта не зарегистрирована в системе!"));
        common::advanceFixedNow(1100);   // the hold interval is one second here
        QVERIFY(opened(u"00D4E5F6"_qs));
        dialog()->bbSave->click();
        QVERIFY(closed());
        // A long hold keeps the refusal on screen, but the next person waits three seconds at most.
        ini().writeInteger(QStringLiteral("Считыватель"), QStringLiteral("Задержка"), 60000);
        m_w->StartReading();
        common::advanceFixedNow(61000);
        m_reader->receive("12345678\r00A1B2C3\r");
        QTRY_COMPARE(m_w->statusText(), QStringLiteral("   Карта не зарегистрирована в системе!"));
        common::advanceFixedNow(2900);
        m_w->Timer1Timer();
        QVERIFY(!dialog());
        common::advanceFixedNow(200);
        QVERIFY(opened(u"00A1B2C3"_qs));
        dialog()->bbCancel->click();
        QVERIFY(closed());
        // A card read after a refusal is taken at once.
        common::advanceFixedNow(1000);
        m_reader->receive("12345678\r");
        QTRY_COMPARE(m_w->statusText(), QStringLiteral("   Карта не зарегистрирована в системе!"));
        common::advanceFixedNow(100);
        present(QStringLiteral("00D4E5F6"));
        QVERIFY(opened(u"00D4E5F6"_qs));
    }

    // While the settings are open the reader is closed, and the status line says so.
    void settingsSayReadingIsOff()
    {
        QVERIFY(start());
        QString during;
        bool portOpen = true;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                poll.stop();
                during = m_w->statusText();
                portOpen = m_reader->isOpen();
                static_cast<QDialog *>(w)->reject();
            }
        });
        poll.start(20);
        m_w->ToolBtnParamClick();
        QVERIFY(!portOpen);
        QCOMPARE(during, QStringLiteral("   Считывание карт выключено: открыто окно настроек"));
        QVERIFY(m_reader->isOpen());
        QCOMPARE(m_w->statusText(), Reading);
    }

    // The pressed event button looks unlike the other one.
    void pressedEventStandsOut()
    {
        QVERIFY(start());
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        term::TFInsLog *dlg = dialog();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        auto fill = [](QWidget *w) { return w->grab().toImage().pixelColor(6, w->height() / 2); };
        QVERIFY(dlg->SBStart->isChecked());
        const QColor pressed = fill(dlg->SBStart), plain = fill(dlg->SBStop);
        QVERIFY2(std::abs(pressed.lightness() - plain.lightness()) > 40 || std::abs(pressed.hue() - plain.hue()) > 40,
                 qPrintable(pressed.name() + u' ' + plain.name()));
        dlg->bbCancel->click();
        QVERIFY(closed());
    }

    void firstEventOfTheDay_data()
    {
        QTest::addColumn<bool>("firstEntryIn");
        QTest::addColumn<bool>("entry");
        QTest::newRow("option on: entry") << true << true;
        QTest::newRow("option off: exit") << false << false;
    }

    void firstEventOfTheDay()
    {
        QFETCH(bool, firstEntryIn);
        QFETCH(bool, entry);
        ini().writeBool(QStringLiteral("Регистрация"), QStringLiteral("1-й вход"), firstEntryIn);
        exec(conn(), QStringLiteral("insert into KORV_IN_TERMINAL (USER_ID, DATA_REG, TERM_ID) values (101, :d, 1)"),
             {{"d", T0.addDays(-1).addSecs(9 * 3600)}});   // came in yesterday at 18:00, never left
        QVERIFY(start());
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        QCOMPARE(dialog()->SBStart->isChecked(), entry);
        QCOMPARE(dialog()->SBStop->isChecked(), !entry);
    }

    void confirmationByAnotherPersonsCard()
    {
        exec(conn(), QStringLiteral("update KORV_TERMINAL set CONFIRM = 1 where CODE = 1"));
        // Entitled to confirm, but the card is blocked; entitled, but dismissed (kind 4).
        addPerson(conn(), {106, 1016, QStringLiteral("0000C0DE"), QStringLiteral("Блоков"), QStringLiteral("А"),
                           QStringLiteral("Б"), 32, 1});
        addPerson(conn(), {107, 1017, QStringLiteral("0000D15D"), QStringLiteral("Уволин"), QStringLiteral("В"),
                           QStringLiteral("Г"), 1, 1, 4});
        const QString notOne = u"  Это не карта корвантиса"_qs;
        const QString blocked = u"  Карта заблокирована! Подтверждение не принято"_qs;
        QVERIFY(start());
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(opened(u"00A1B2C3"_qs));
        term::TFInsLog *dlg = dialog();
        QVERIFY(dlg->PSave->isHidden());
        QVERIFY(dlg->Timer2->isActive());
        const QList<std::pair<QString, QString>> wrong = {
            {u"00D4E5F6"_qs, notOne}, {u"0000C0DE"_qs, blocked}, {u"0000D15D"_qs, notOne}, {u"00A1B2C3"_qs, notOne}};
        for (const auto &[card, text] : wrong) {
            present(card);
            QTRY_COMPARE(dlg->PanelBot->text(), text);
            QCOMPARE(common::ReaderLine::queuedCount(), 0);
            QVERIFY(dialog());
            dlg->PanelBot->clear();
        }
        QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB")).toInt(), 0);
        present(QStringLiteral("0000BEEF"));
        // The other people whose cards were read meanwhile are shown in turn; this person's
        // card read again is not, nor a confirming card.
        QVERIFY(opened(u"00D4E5F6"_qs));
        QCOMPARE(rows(conn(), QStringLiteral("select EV_N, USER_ID, CLI_N from LOGTAB")), QStringList{u"7|101|1001"_qs});
        // The card read after his waits as a confirmation of his pass first.
        QCOMPARE(m_w->waitingCards() + common::ReaderLine::queuedCount(), 1);

        // The confirming card as it is at each confirmation, with no restart in between:
        // blocked, past its end, written off as lost.
        dlg = dialog();
        const QList<std::pair<QString, QString>> changes = {
            {u"update CLITAB set LEVEL_KD = 32 where N = 1003"_qs, blocked},
            {u"update CLITAB set LEVEL_KD = 1 where N = 1003"_qs, QString()},
            {u"insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (1003, '09.03.2026 23:59:59')"_qs,
             u"  Срок действия карты истёк! Подтверждение не принято"_qs},
            {u"delete from CLI_EXPIRE"_qs, QString()},
            {u"update CLITAB set F_NAME = 'Карта утеряна (неисправна)', LEVEL_KD = 32 where N = 1003"_qs,
             u"  Эта карта числится как утерянная (неисправная)!"_qs},
        };
        for (const auto &[sql, text] : changes) {
            exec(conn(), sql);
            if (text.isEmpty())
                continue;
            present(QStringLiteral("0000BEEF"));
            QTRY_COMPARE(dlg->PanelBot->text(), text);
            QVERIFY(dialog());
            dlg->PanelBot->clear();
        }
        QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB")).toInt(), 1);
        dlg->bbCancel->click();
        QVERIFY(opened(u"0000D15D"_qs));
        dialog()->bbCancel->click();
        QVERIFY(closed());
        QCOMPARE(m_w->waitingCards(), 0);
    }

    // A reader that sends the letters of a card in lower case: the card is the one stored in
    // upper case, in the pass and in a confirmation.
    void lowerCaseCardTextIsTakenAsUpperCase()
    {
        exec(conn(), QStringLiteral("update KORV_TERMINAL set CONFIRM = 1 where CODE = 1"));
        QVERIFY(start());
        present(QStringLiteral("00a1b2c3"));
        QVERIFY(opened(u"00A1B2C3"_qs));
        present(QStringLiteral("0000beef"));
        QVERIFY(closed());
        QCOMPARE(rows(conn(), QStringLiteral("select USER_ID, NUM_KD from LOGTAB")), QStringList{u"101|00A1B2C3"_qs});
    }

    void autoSaveCountdown()
    {
        ini().writeBool(QStringLiteral("Регистрация"), QStringLiteral("Автоматически"), true);
        ini().writeInteger(QStringLiteral("Регистрация"), QStringLiteral("Тайм аут"), 1);
        QVERIFY(start());
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        QCOMPARE(ini().readInteger(QStringLiteral("Регистрация"), QStringLiteral("Тайм аут")), 2);
        QCOMPARE(dialog()->PanelBot->text(), QStringLiteral("    2 сек. до автоматического сохранения"));
        QTest::qWait(1100);
        QVERIFY(dialog());   // the clock stands: nothing is saved before its time
        common::advanceFixedNow(2000);
        QVERIFY(closed());
        // DT is the moment of the card, DTNOW that of the save.
        QCOMPARE(rows(conn(), QStringLiteral("select EV_N, DT, DTNOW from LOGTAB")),
                 QStringList{u"7|10.03.2026 09:00:00|10.03.2026 09:00:02"_qs});
    }

    void entryWhilePresentAtAnotherTerminal_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("asked");
        QTest::newRow("yesterday: asked") << 1 << true;
        QTest::newRow("three days ago: ignored") << 3 << false;
    }

    void entryWhilePresentAtAnotherTerminal()
    {
        QFETCH(int, daysAgo);
        QFETCH(bool, asked);
        exec(conn(), QStringLiteral("insert into KORV_IN_TERMINAL (USER_ID, DATA_REG, TERM_ID) values (101, :d, 2)"),
             {{"d", T0.addDays(-daysAgo)}});
        QVERIFY(start());
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        if (asked) {
            m_msgs->answer(false);
            dialog()->bbSave->click();
            QCOMPARE(m_msgs->shown().size(), 1);
            QCOMPARE(m_msgs->shown().at(0).text,
                     QStringLiteral("Сотрудник Иванов И.П. уже зарегистрирован на терминале Проходная №2. Дата "
                                    "регистрации: 09.03.2026 09:00.\rПродолжить регистрацию на этом терминале?"));
            QVERIFY(dialog());
            QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB")).toInt(), 0);
            m_msgs->answer(true);
        }
        dialog()->bbSave->click();
        QVERIFY(closed());
        QCOMPARE(m_msgs->shown().size(), asked ? 2 : 0);
        // The other terminal's row stays as it was.
        QCOMPARE(rows(conn(), QStringLiteral("select USER_ID, TERM_ID from KORV_IN_TERMINAL order by TERM_ID")),
                 (QStringList{u"101|1"_qs, u"101|2"_qs}));
    }

    void noEventChosenIsNotSaved()
    {
        QVERIFY(start());
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        dialog()->SBStart->click();   // both buttons up now
        QVERIFY(!dialog()->SBStart->isChecked());
        dialog()->bbSave->click();
        QVERIFY(m_msgs->contains(QStringLiteral("Не выбрано регистрируемое событие!")));
        QVERIFY(dialog());
        QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB")).toInt(), 0);
    }

    // Faults of the old terminal, mended.

    void portThatFailsToOpenIsAnError()
    {
        m_reader->openResult = common::PortOpenResult::OpenFailed;
        QVERIFY(start());
        QVERIFY(m_w->statusIsError());
        QCOMPARE(m_w->statusText(), QStringLiteral("   Порт считывателя /dev/ttyFAKE не открыт (порт не найден или "
                                                   "занят другой программой)!  Выполните настройки"));
        QVERIFY(!m_w->FStart);
        QVERIFY(!m_w->Timer1->isActive());
    }

    // The card loop's faults, mended.

    // Refused cards ahead of a valid one: the person with the valid card waits one hold, not
    // one for each refusal (the hold is one second here; three seconds at most).
    void refusedCardsAheadHoldAValidCardOnce()
    {
        ini().writeInteger(QStringLiteral("Считыватель"), QStringLiteral("Задержка"), 60000);
        QVERIFY(start());
        m_w->Timer1->stop();
        m_reader->receive("11111111\r22222222\r33333333\r44444444\r55555555\r00A1B2C3\r");
        m_w->Timer1Timer();
        QCOMPARE(m_w->statusText(), QStringLiteral("   Карта не зарегистрирована в системе!"));
        const int waited = tickUntil([&] { return dialog() != nullptr; }, 20000);
        QVERIFY(opened(u"00A1B2C3"_qs));
        QVERIFY2(waited <= 3600, qPrintable(QString::number(waited)));
    }

    // The same at the terminal's own poll of one second, on the real clock and the window's own
    // timers: twenty refused cards ahead cost the valid card behind them one hold (three
    // seconds), not a poll interval each.
    void refusedCardsAheadHoldAValidCardOnceAtASecondsPoll()
    {
        ini().writeInteger(QStringLiteral("Считыватель"), QStringLiteral("Тайм аут"), 1000);
        ini().writeInteger(QStringLiteral("Считыватель"), QStringLiteral("Задержка"), 60000);
        common::setFixedNow({});
        QVERIFY(start());
        QByteArray lines;
        for (int i = 1; i <= 20; ++i)
            lines += QByteArray::number(0x10000000 + i, 16) + '\r';
        QElapsedTimer waited;
        waited.start();
        m_reader->receive(lines + "00A1B2C3\r");
        QTRY_COMPARE_WITH_TIMEOUT(m_w->statusText(), QStringLiteral("   Карта не зарегистрирована в системе!"), 3000);
        const qint64 refusedAt = waited.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(dialog() != nullptr, 30000);
        QCOMPARE(dialog()->NHex, u"00A1B2C3"_qs);
        // One hold after the first refusal; the slack is for a busy machine, far below the
        // twenty seconds a poll interval for each refused card would add.
        QVERIFY2(waited.elapsed() - refusedAt >= 3000 - 20, qPrintable(QString::number(waited.elapsed() - refusedAt)));
        QVERIFY2(waited.elapsed() - refusedAt <= 3000 + 3000, qPrintable(QString::number(waited.elapsed() - refusedAt)));
    }

    // A lost reader is opened again every two seconds at the terminal's own poll of one second,
    // on the real clock and the window's own timers.
    void lostReaderIsTriedEveryTwoSeconds()
    {
        ini().writeInteger(QStringLiteral("Считыватель"), QStringLiteral("Тайм аут"), 1000);
        common::setFixedNow({});
        QVERIFY(start());
        m_reader->openResult = common::PortOpenResult::OpenFailed;
        m_reader->fault = QStringLiteral("Ошибка чтения порта: считыватель больше не подключён");
        QTRY_VERIFY_WITH_TIMEOUT(m_w->readerLost(), 3000);
        const qsizetype before = m_reader->opened.size();
        QElapsedTimer t;
        t.start();
        QList<qint64> tries;
        while (tries.size() < 4 && t.elapsed() < 20000) {
            QTest::qWait(5);
            while (m_reader->opened.size() - before > tries.size())
                tries << t.elapsed();
        }
        QCOMPARE(tries.size(), 4);
        // Never early; and at the poll every try would come a second late, three seconds apart,
        // so the shortest gap tells it (a busy machine only ever makes a gap longer).
        qint64 shortest = 1'000'000;
        for (qsizetype i = 1; i < tries.size(); ++i) {
            const qint64 gap = tries[i] - tries[i - 1];
            QVERIFY2(gap >= 2000 - 20, qPrintable(QString::number(gap)));
            shortest = std::min(shortest, gap);
        }
        QVERIFY2(shortest <= 2000 + 500, qPrintable(QString::number(shortest)));
    }

    // Keeping the cards read costs the window's thread no disk sync: a pass from the card to
    // the dialog's end, and a card read while a dialog stands, are kept all the same (the file
    // written off the window's thread).
    void keepingCardsCostsTheWindowNoDiskSync()
    {
        QVERIFY(start());
        const QString cardsFile = term::GProgDir + u"cards-waiting.txt"_qs;
        QTRY_VERIFY(!QFile::exists(cardsFile));
        common::testing::countSyncsOfThisThread();
        QVERIFY(secondCardKeptDuringADialog(cardsFile));
        dialog()->bbSave->click();
        QVERIFY(opened(u"00D4E5F6"_qs));
        QTRY_COMPARE(term::loadWaitingCards(cardsFile).size(), 1);
        dialog()->bbSave->click();
        QVERIFY(closed());
        QTRY_VERIFY(!QFile::exists(cardsFile));
        QCOMPARE(rows(conn(), QStringLiteral("select USER_ID from LOGTAB order by N")), (QStringList{u"101"_qs, u"102"_qs}));
        QVERIFY(common::testing::syncsOfAllThreads() >= 2);   // the file was written, and synced
        QCOMPARE(common::testing::syncsOfCountedThread(), std::uint64_t(0));
    }

    // A reader line that carries no card code (blanks, noise) is refused on the status line and
    // never kept as a card: a kill leaves only the cards for the next start to name.
    void lineWithoutACardIsNeverKept()
    {
        QVERIFY(start());
        const QString cardsFile = term::GProgDir + u"cards-waiting.txt"_qs;
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(opened(u"00A1B2C3"_qs));
        common::advanceFixedNow(500);
        // Read at once, kept in one write with the card after them.
        m_reader->receive("        \r0\x01zz\r00D4E5F6\r");
        QTRY_COMPARE(term::loadWaitingCards(cardsFile).size(), 2);
        QFile f(cardsFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes.count('\n'), 2);
        QVERIFY2(!bytes.contains("        ") && !bytes.contains("zz"), bytes.constData());
        m_w.reset();   // no close, no word: as a killed process
        m_dm.reset();
        common::ReaderLine::clear();
        m_msgs->clear();
        QVERIFY(start());
        QTRY_COMPARE(m_msgs->shown().size(), 1);
        const QString told = m_msgs->shown().at(0).text;
        QVERIFY2(told.contains(u"карта 00A1B2C3, приложена 10.03.2026 09:00:00; карта 00D4E5F6, приложена 10.03.2026 09:00:00."_qs),
                 qPrintable(told));
        QCOMPARE(told.count(u"карта "_qs), 2);
    }

    // In confirmation mode the reader repeats the confirming card's line: the repeat is part of
    // the confirmation, not a pass of the confirmer. His own pass keeps its way: his card opens
    // his dialog, his card presented again confirms it.
    void confirmingCardReadTwiceIsOneConfirmation()
    {
        exec(conn(), QStringLiteral("update KORV_TERMINAL set CONFIRM = 1 where CODE = 1"));
        QVERIFY(start());
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(opened(u"00A1B2C3"_qs));
        m_reader->receive("0000BEEF\r0000BEEF\r");
        QVERIFY(closed());
        QTest::qWait(400);
        QVERIFY(!dialog());
        QCOMPARE(m_w->waitingCards(), 0);
        // Read again after the dialog closed, within the hold interval: the same confirmation.
        common::advanceFixedNow(500);
        present(QStringLiteral("0000BEEF"));
        QTest::qWait(400);
        QVERIFY(!dialog());
        QCOMPARE(rows(conn(), QStringLiteral("select USER_ID from LOGTAB")), QStringList{u"101"_qs});

        // Later the confirmer passes himself.
        common::advanceFixedNow(5000);
        present(QStringLiteral("0000BEEF"));
        QVERIFY(opened(u"0000BEEF"_qs));
        common::advanceFixedNow(2000);
        present(QStringLiteral("0000BEEF"));
        QVERIFY(closed());
        QCOMPARE(rows(conn(), QStringLiteral("select USER_ID from LOGTAB order by N")), (QStringList{u"101"_qs, u"103"_qs}));
    }

    // Cards read and not registered when the program ends are named in the log (and to the
    // guard where the program still stands); "Выход" asks first.
    void cardsNotRegisteredAreNamedAtTheEnd_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Выход") << u"exit"_qs;
        QTest::newRow("a signal") << u"signal"_qs;
        QTest::newRow("a signal during a dialog") << u"dialog"_qs;
        QTest::newRow("the server gone for good") << u"server"_qs;
        QTest::newRow("killed: named at the next start") << u"killed"_qs;
        QTest::newRow("killed during a dialog: named at the next start") << u"killed in a dialog"_qs;
        QTest::newRow("killed while a confirmation is awaited") << u"killed in a confirmation"_qs;
        QTest::newRow("the server gone for good, a card not taken yet") << u"server, a card not taken"_qs;
    }

    void cardsNotRegisteredAreNamedAtTheEnd()
    {
        QFETCH(QString, how);
        if (how == u"killed in a confirmation"_qs)
            exec(conn(), QStringLiteral("update KORV_TERMINAL set CONFIRM = 1 where CODE = 1"));
        QVERIFY(start());
        const QString cardsFile = term::GProgDir + u"cards-waiting.txt"_qs;
        QStringList named;
        if (how == u"dialog"_qs) {
            present(QStringLiteral("00A1B2C3"));
            QVERIFY(opened(u"00A1B2C3"_qs));
            common::advanceFixedNow(500);
            present(QStringLiteral("00D4E5F6"));
            named = QStringList{u"карта 00A1B2C3 (Иванов И.П.), приложена 10.03.2026 09:00:00"_qs,
                                u"карта 00D4E5F6, приложена 10.03.2026 09:00:00"_qs};
        } else if (how == u"killed in a dialog"_qs) {
            // A card read while the guard looks at another person's dialog is kept at once,
            // once though the reader repeats it.
            present(QStringLiteral("00A1B2C3"));
            QVERIFY(opened(u"00A1B2C3"_qs));
            QTRY_COMPARE(term::loadWaitingCards(cardsFile).size(), 1);
            common::advanceFixedNow(500);
            m_reader->receive("00D4E5F6\r00D4E5F6\r");
            QTRY_COMPARE(term::loadWaitingCards(cardsFile).size(), 2);
            QTest::qWait(300);
            QCOMPARE(term::loadWaitingCards(cardsFile).size(), 2);
            QVERIFY(dialog());
            named = QStringList{u"карта 00A1B2C3, приложена 10.03.2026 09:00:00"_qs,
                                u"карта 00D4E5F6, приложена 10.03.2026 09:00:00"_qs};
            how = u"killed"_qs;
        } else if (how == u"killed in a confirmation"_qs) {
            // Another person's card, passed over while a confirming card is awaited, stays kept.
            QVERIFY(secondCardKeptDuringADialog(cardsFile));
            QTRY_COMPARE(dialog()->passedOver().size(), 1);
            QCOMPARE(term::loadWaitingCards(cardsFile).size(), 2);
            named = QStringList{u"карта 00A1B2C3, приложена 10.03.2026 09:00:00"_qs,
                                u"карта 00D4E5F6, приложена 10.03.2026 09:00:00"_qs};
            how = u"killed"_qs;
        } else if (how == u"server, a card not taken"_qs) {
            // Read just before the connection was found lost: the watchdog holds it while it
            // reopens the reader, kept all the same, and named when it gives up.
            m_w->Timer1->stop();
            present(QStringLiteral("00D4E5F6"));
            QTRY_COMPARE(term::loadWaitingCards(cardsFile).size(), 1);
            named = QStringList{u"карта 00D4E5F6, приложена 10.03.2026 09:00:00"_qs};
            how = u"server"_qs;
        } else {
            // A refused card holds the two behind it for the hold interval.
            m_reader->receive("11111111\r00A1B2C3\r00D4E5F6\r");
            QTRY_COMPARE(m_w->waitingCards(), 2);
            named = QStringList{u"карта 00A1B2C3, приложена 10.03.2026 09:00:00"_qs,
                                u"карта 00D4E5F6, приложена 10.03.2026 09:00:00"_qs};
            QTRY_COMPARE(term::loadWaitingCards(cardsFile).size(), 2);   // kept as they came
        }
        if (how == u"exit"_qs) {
            m_msgs->answer(false);
            m_w->ToolBtnExitClick();
            QCOMPARE(m_msgs->shown().size(), 1);
            QVERIFY(m_msgs->shown().at(0).text.contains(named.join(u"; "_qs)));
            QVERIFY(!m_w->isEnding());
            QCOMPARE(m_w->waitingCards(), 2);
            m_msgs->answer(true);
            m_w->ToolBtnExitClick();
            QVERIFY(m_w->isEnding());
        } else if (how == u"signal"_qs || how == u"dialog"_qs) {
            m_w->close();   // as a shutdown or Ctrl+C does
            QVERIFY(m_w->isEnding());
            QVERIFY(closed());
        } else if (how == u"server"_qs) {
            ini().writeString(QStringLiteral("LoginU"), QStringLiteral("Database"), m_dir->filePath(QStringLiteral("none.fdb")));
            m_dm->pFIBdbUrv.close();
            // Kept while the watchdog tries to reconnect.
            qsizetype keptMeanwhile = -1;
            QTimer::singleShot(0, m_w.get(), [&] { keptMeanwhile = term::loadWaitingCards(cardsFile).size(); });
            QVERIFY(!m_w->CheckConnDB());
            QCOMPARE(keptMeanwhile, named.size());
            QCOMPARE(m_msgs->shown().size(), 1);
            QVERIFY2(m_msgs->shown().at(0).text.contains(named.join(u"; "_qs)), qPrintable(m_msgs->shown().at(0).text));
        } else {
            m_w.reset();   // no close, no word: as a killed process
            m_dm.reset();
            common::ReaderLine::clear();   // the reader's lines went with the process
            m_msgs->clear();
            QVERIFY(start());
            QVERIFY(m_w->Timer1->isActive());   // the terminal reads while the guard is told
            QTRY_COMPARE(m_msgs->shown().size(), 1);
            QVERIFY2(m_msgs->shown().at(0).text.contains(named.join(u"; "_qs)), qPrintable(m_msgs->shown().at(0).text));
            QCOMPARE(m_w->waitingCards(), 0);
        }
        const QString log = logText();
        for (const QString &card : std::as_const(named))
            QVERIFY2(log.contains(card), qPrintable(log));
        QTRY_VERIFY(!QFile::exists(cardsFile));
    }

    // A pass held back by a lost transaction and written at last: the note stays for the hold
    // interval like every message, not only until the next tick.
    void heldBackPassWrittenAtLastStaysInSight()
    {
        const term::UnsettledPass p = heldBackPass();
        QVERIFY(term::saveUnsettled(term::unsettledFilePath(), {p}));
        // The lost transaction is still alive and holds the pass's number.
        db::Connection old;
        old.open(m_db->params());
        db::Transaction oldTr(old);
        oldTr.start();
        db::Query ins(old, oldTr, QStringLiteral("insert into LOGTAB (N, DT, EV_N, USER_ID, CLI_N) values (701, :dt, 7, 101, 1001)"));
        ins.setParam(QStringLiteral("dt"), p.rec.dt);
        ins.exec();
        QVERIFY(start());
        m_w->Timer1->stop();
        present(QStringLiteral("11111111"));   // a card read before: the status was in use
        m_w->Timer1Timer();
        QVERIFY(m_w->statusIsError());
        oldTr.rollback();
        const QString note = QStringLiteral("   Регистрация записана: Иванов И.П., карта 00A1B2C3, вход, 10.03.2026 08:50:00");
        tickUntil([&] { return m_w->statusText() == note; }, 5000);
        QCOMPARE(m_w->statusText(), note);
        tickUntil([] { return false; }, 800);
        QCOMPARE(m_w->statusText(), note);
        tickUntil([&] { return m_w->statusText() == Reading; }, 1000);
        QCOMPARE(m_w->statusText(), Reading);
        QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB where N = 701")).toInt(), 1);
    }

    // A pass a former run held back, written at the start: the note stands for the hold
    // interval once the terminal reads, as it does while it runs.
    void passWrittenAtStartStaysInSight()
    {
        QVERIFY(term::saveUnsettled(term::unsettledFilePath(), {heldBackPass()}));
        QVERIFY(start());
        m_w->Timer1->stop();
        const QString note = QStringLiteral("   Регистрация записана: Иванов И.П., карта 00A1B2C3, вход, 10.03.2026 08:50:00");
        QCOMPARE(m_w->statusText(), note);
        QVERIFY(!m_w->statusIsError());
        tickUntil([] { return false; }, 800);
        QCOMPARE(m_w->statusText(), note);
        tickUntil([&] { return m_w->statusText() == Reading; }, 1000);
        QCOMPARE(m_w->statusText(), Reading);
        QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB where N = 701")).toInt(), 1);
    }

    // The reader's link ends: the guard is told, and the loop opens it again by itself.
    void lostReaderIsSaidAndOpenedAgain()
    {
        QVERIFY(start());
        present(QStringLiteral("11111111"));   // a card was read before: the status was in use
        QTRY_VERIFY(m_w->statusIsError());
        m_reader->openResult = common::PortOpenResult::OpenFailed;
        m_reader->fault = QStringLiteral("Ошибка чтения порта: считыватель больше не подключён");
        m_w->Timer1->stop();
        common::advanceFixedNow(100);
        m_w->Timer1Timer();
        const QString lost = QStringLiteral("   Считыватель потерян: Ошибка чтения порта: считыватель больше не подключён. "
                                            "Идет попытка подключения...");
        QCOMPARE(m_w->statusText(), lost);
        QVERIFY(m_w->readerLost());
        // Unplugged for a while: the status stays, the port is tried again now and then.
        tickUntil([] { return false; }, 5000);
        QCOMPARE(m_w->statusText(), lost);
        QVERIFY(m_reader->opened.size() >= 3);
        // A reconnection to the database meanwhile leaves it lost and tried again.
        m_dm->pFIBdbUrv.close();
        QVERIFY(m_w->CheckConnDB());
        QCOMPARE(m_w->statusText(), lost);
        m_w->Timer1->stop();
        m_reader->openResult = common::PortOpenResult::Opened;
        tickUntil([&] { return m_reader->isOpen(); }, 3000);
        QVERIFY(m_reader->isOpen());
        QCOMPARE(m_w->statusText(), Reading);
        QVERIFY(!m_w->readerLost());
        present(QStringLiteral("00A1B2C3"));
        m_w->Timer1Timer();
        QVERIFY(opened(u"00A1B2C3"_qs));
        QVERIFY(logText().contains(u"считыватель потерян"_qs));
    }

    // The same through a real serial link: the reader's side of a pseudo-terminal closes.
    void closedReaderLineIsNoticed()
    {
        int master = -1, slave = -1;
        char name[256] = {};
        QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
        ::close(slave);
        m_reader.reset();   // the program's own serial link
        ini().writeString(QStringLiteral("Считыватель"), QStringLiteral("Порт"), QString::fromLocal8Bit(name));
        QVERIFY(start());
        QCOMPARE(m_w->statusText(), Reading);
        QCOMPARE(::write(master, "00A1B2C3\r", 9), 9);
        QVERIFY(opened(u"00A1B2C3"_qs));
        dialog()->bbSave->click();
        QVERIFY(closed());
        common::advanceFixedNow(5000);   // past the hold interval of the card
        ::close(master);
        QTRY_VERIFY_WITH_TIMEOUT(m_w->readerLost(), 10000);
        QTest::qWait(500);
        QVERIFY(m_w->readerLost());
        QVERIFY(m_w->statusText().startsWith(QStringLiteral("   Считыватель потерян: ")));
        m_w.reset();
        common::ClosePort();
    }

    void databaseErrorInATickKeepsTheLoop()
    {
        QVERIFY(start());
        ddl(conn(), QStringLiteral("alter table CLITAB alter column LEVEL_KD to LEVEL_X"));
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(settled());
        // The guard is told which card was not taken.
        QTRY_VERIFY(m_w->statusText().startsWith(QStringLiteral("   Ошибка обработки карты 00A1B2C3: ")));
        QVERIFY(m_w->statusIsError());
        QVERIFY(m_w->Timer1->isActive());
        QVERIFY(!dialog());
        ddl(conn(), QStringLiteral("alter table CLITAB alter column LEVEL_X to LEVEL_KD"));
    }

    void reconnectionKeepsTheLoopOffUnderTheDialog()
    {
        QVERIFY(start());
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        m_dm->pFIBdbUrv.close();
        present(QStringLiteral("00D4E5F6"));   // waits through the reconnection
        QVERIFY(m_w->CheckConnDB());
        QVERIFY(!m_w->Timer1->isActive());
        present(QStringLiteral("0000BEEF"));
        QTest::qWait(300);
        QCOMPARE(common::ReaderLine::queuedCount(), 2);   // not taken by the loop
        QVERIFY(dialog()->NHex == u"00A1B2C3"_qs);
        dialog()->bbSave->click();
        QVERIFY(opened(u"00D4E5F6"_qs));
        dialog()->bbSave->click();
        QVERIFY(opened(u"0000BEEF"_qs));
        dialog()->bbCancel->click();
        QVERIFY(closed());
        QVERIFY(m_w->Timer1->isActive());
        QCOMPARE(rows(conn(), QStringLiteral("select USER_ID from LOGTAB order by N")), (QStringList{u"101"_qs, u"102"_qs}));
    }

    void failedRegistrationIsRolledBackAtOnce()
    {
        ddl(conn(), QStringLiteral("create exception E_TEST_NO_ENTRY 'Вход запрещен'"));
        ddl(conn(), QStringLiteral("create trigger T_TEST_NO_ENTRY for KORV_IN_TERMINAL before insert as begin "
                                   "if (NEW.USER_ID = 101) then exception E_TEST_NO_ENTRY; end"));
        QVERIFY(start());
        present(QStringLiteral("00A1B2C3"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        dialog()->bbSave->click();
        QVERIFY(dialog());
        QVERIFY(m_msgs->contains(QStringLiteral("Регистрация не выполнена!")));
        QVERIFY(!m_dm->pFIBTrUpd.isActive());
        QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB")).toInt(), 0);
        dialog()->bbCancel->click();
        QVERIFY(closed());

        // The next registration commits its own pass only.
        present(QStringLiteral("00D4E5F6"));
        QVERIFY(QTest::qWaitFor([&] { return dialog(); }, 3000));
        dialog()->bbSave->click();
        QVERIFY(closed());
        QCOMPARE(rows(conn(), QStringLiteral("select USER_ID from LOGTAB")), QStringList{u"102"_qs});
        QCOMPARE(rows(conn(), QStringLiteral("select USER_ID from KORV_IN_TERMINAL")), QStringList{u"102"_qs});
    }

    // A pass whose commit was cut off, while its transaction is still alive on the server (the
    // server has not noticed yet that the terminal's old connection is gone): its number is
    // taken, but by rows that may yet be undone. Settling it waits for the outcome instead of
    // taking it as recorded, and writes it once that transaction has been rolled back.
    void lostPassStillOpenOnTheServerIsNotTakenAsRecorded()
    {
        term::TMainDM dm;
        dm.connect(m_db->params());
        dm.applySchemaFixes();
        for (const bool lostCommits : {false, true}) {
            const int n = lostCommits ? 502 : 501;
            term::PassRecord rec;
            rec.cliN = 1001;
            rec.userId = 101;
            rec.numKd = QStringLiteral("00A1B2C3");
            rec.cliText = QStringLiteral("Иванов И.П./Цех №1/Слесарь");
            rec.dt = T0.addSecs(n);
            rec.dtNow = rec.dt;
            rec.termId = 1;
            rec.termName = QStringLiteral("Проходная №1");
            db::Connection old;
            old.open(m_db->params());
            db::Transaction oldTr(old);
            oldTr.start();
            db::Query ins(old, oldTr,
                          QStringLiteral("insert into LOGTAB (N, DT, EV_N, USER_ID, CLI_N) values (:n, :dt, 7, 101, 1001)"));
            ins.setParam(QStringLiteral("n"), n);
            ins.setParam(QStringLiteral("dt"), rec.dt);
            ins.exec();
            for (const int waitSec : {0, 1}) {
                const term::PassResult res = dm.settlePass(rec, n, waitSec);
                QCOMPARE(res.kind, term::PassResult::Unknown);
                QVERIFY(!res.recordedBefore);
            }
            if (lostCommits)
                oldTr.commit();
            else
                oldTr.rollback();
            const term::PassResult res = dm.settlePass(rec, n, 0);
            QCOMPARE(res.kind, term::PassResult::Recorded);
            QCOMPARE(res.recordedBefore, lostCommits);
            QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB where N = :n"), {{"n", n}}).toInt(), 1);
        }
    }

    // Passes a former run could not confirm, left in the file beside the program: each is
    // written at start where no committed row holds its number, and once only; lines that
    // cannot be read keep the whole file aside and are named to the guard and in the log.
    void passesLeftByAFormerRunAreSettledAtStart()
    {
        auto pass = [](int n, int uid, const QString &card) {
            term::UnsettledPass p;
            p.n = n;
            p.rec.cliN = 1000 + uid % 100;
            p.rec.userId = uid;
            p.rec.numKd = card;
            p.rec.cliText = QStringLiteral("Проверка П.П./Цех №1/Слесарь");
            p.rec.dt = T0.addSecs(-3600 + n);
            p.rec.dtNow = p.rec.dt.addSecs(5);
            p.rec.termId = 1;
            p.rec.termName = QStringLiteral("Проходная №1");
            p.rec.stopFrame = QByteArray("\xff\xd8 frame \n\x00 bytes", 18);
            return p;
        };
        const QString file = term::unsettledFilePath();
        // 701 was never committed, 702 was (only the answer to its commit was lost).
        QVERIFY(term::saveUnsettled(file, {pass(701, 101, u"00A1B2C3"_qs), pass(702, 102, u"00D4E5F6"_qs)}));
        exec(conn(), u"insert into LOGTAB (N, DT, EV_N, USER_ID, CLI_N) values (702, '10.03.2026 08:00', 7, 102, 1002)"_qs);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> good = f.readAll().split('\n');
        f.close();
        const QByteArray stored = good[0] + "\n{not a pass\n" + good[1] + "\n" + good[1].left(good[1].size() / 2) + "\n";
        QVERIFY(common::testing::writeFixture(file, stored));

        QVERIFY(start());
        const QString aside = file + u".20260310-090000.bad"_qs;
        QCOMPARE(m_msgs->shown().size(), 1);
        QVERIFY2(m_msgs->shown().at(0).text.contains(u"повреждён (не прочитаны строки 2, 4) и сохранён как "_qs + aside),
                 qPrintable(m_msgs->shown().at(0).text));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), stored);
        QFile log(term::GLogFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(u"не прочитаны строки 2, 4"_qs));
        QVERIFY(!QFile::exists(file));
        const QStringList written{u"701|101|00A1B2C3|10.03.2026 08:11:41"_qs, u"702|102||10.03.2026 08:00:00"_qs};
        const QString sql = u"select N || '|' || USER_ID || '|' || coalesce(NUM_KD, '') || '|' || "
                            u"lpad(extract(day from DT), 2, '0') || '.03.2026 ' || "
                            u"lpad(extract(hour from DT), 2, '0') || ':' || lpad(extract(minute from DT), 2, '0') "
                            u"|| ':' || lpad(cast(extract(second from DT) as integer), 2, '0') from LOGTAB order by N"_qs;
        QCOMPARE(rows(conn(), sql), written);
        QCOMPARE(rows(conn(), u"select NLOG || '|' || octet_length(PHOTO) from ARC_IN_OUT"_qs), QStringList{u"701|18"_qs});

        // Started again: nothing is left to write.
        m_w.reset();
        m_msgs->clear();
        QVERIFY(start());
        QVERIFY(m_msgs->shown().isEmpty());
        QCOMPARE(rows(conn(), sql), written);
    }

    void watchdogGivesUpAfterThreeAttempts()
    {
        QVERIFY(start());
        QSignalSpy end(m_w.get(), &term::TFMain::endRequested);
        ini().writeString(QStringLiteral("LoginU"), QStringLiteral("Database"), m_dir->filePath(QStringLiteral("none.fdb")));
        m_dm->pFIBdbUrv.close();
        QVERIFY(!m_w->CheckConnDB());
        QCOMPARE(end.count(), 1);
        QVERIFY(!m_w->Timer1->isActive());
        QFile log(term::GLogFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines, QStringList{u"10.03.2026 09:00 потеря связи с БД, восстановить не удалось"_qs});
        QVERIFY(m_w->statusText().endsWith(QStringLiteral("восстановления... 3")));
    }

    // Start-up.

    void startUpFailures_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("no terminal row") << u"row"_qs << u"НЕ найден в справочнике мобильных терминалов!"_qs;
        QTest::newRow("not this system's database") << u"foreign"_qs << u"не является базой данных Корвантис!"_qs;
    }

    void startUpFailures()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        db::Connection other;
        if (what == QLatin1String("row")) {
            exec(conn(), QStringLiteral("delete from KORV_TERMINAL where CODE = 1"));
        } else {
            db::ConnectParams p;
            p.database = m_dir->filePath(QStringLiteral("foreign.fdb"));
            other.create(p);
            other.close();
            ini().writeString(QStringLiteral("LoginU"), QStringLiteral("Database"), p.database);
        }
        QVERIFY(!start());
        QCOMPARE(m_msgs->shown().size(), 1);
        QVERIFY2(m_msgs->shown().at(0).text.contains(message), qPrintable(m_msgs->shown().at(0).text));
    }

    void brokenSettingsFileOffersTheConnectionDialog()
    {
        QVERIFY(common::testing::writeFixture(term::GIniPath, QByteArray("\xff\xfe[LoginU\x00\x01garbage=\n==\n[\n")));
        term::GIniFile->reload();
        // The attach runs under the terminal's patience, whose wait serves events: the dialog is
        // looked for until it is up.
        bool offered = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                poll.stop();
                offered = d->objectName() == QLatin1String("FCParam");
                d->reject();
            }
        });
        poll.start(20);
        QVERIFY(!start());
        QVERIFY(offered);
    }

    void schemaFixesRunOnce()
    {
        ddl(conn(), QStringLiteral("create generator G_TEST; "));
        ddl(conn(), QStringLiteral("create trigger TR_LOGTAB_N for LOGTAB before insert as begin "
                                   "NEW.N = GEN_ID(G_LOGTAB_N, 1); end"));
        term::TMainDM dm;
        dm.connect(m_db->params());
        QCOMPARE(dm.applySchemaFixes(), (QStringList{u"drop trigger TR_LOGTAB_N"_qs, u"create table ARC_IN_OUT"_qs}));
        QVERIFY(dm.applySchemaFixes().isEmpty());
        QVERIFY(conn().hasRelation(QStringLiteral("ARC_IN_OUT"), QStringLiteral("NLOG")));
    }

    // The find dialog lists a person whose surname is empty by the rest of his name, and finds him.
    void findListsAPersonWithoutSurname()
    {
        exec(conn(), QStringLiteral("update PERSONNEL set F_NAME = null where USER_ID = 102"));
        QVERIFY(start());
        core::MessageScript script;
        term::TFFind f(*m_dm);
        const int i = f.ComboSt->findData(102);
        QVERIFY(i >= 0);
        QCOMPARE(f.ComboSt->itemText(i), QStringLiteral("Пётр Сергеевич"));
        QCOMPARE(f.ComboSt->itemText(f.ComboSt->findData(101)), QStringLiteral("Иванов Иван Петрович"));
        f.ComboSt->setCurrentIndex(i);
        f.bbFindClick();
        QVERIFY(script.texts().isEmpty());
        QCOMPARE(f.UID, 102);
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }

    void presenceListOfThisTerminalOnly()
    {
        exec(conn(), QStringLiteral("insert into KORV_IN_TERMINAL (USER_ID, DATA_REG, TERM_ID) values (101, :d, 1)"),
             {{"d", T0}});
        exec(conn(), QStringLiteral("insert into KORV_IN_TERMINAL (USER_ID, DATA_REG, TERM_ID) values (999, :d, 1)"),
             {{"d", T0.addSecs(60)}});   // a person deleted since
        exec(conn(), QStringLiteral("insert into KORV_IN_TERMINAL (USER_ID, DATA_REG, TERM_ID) values (102, :d, 2)"),
             {{"d", T0}});
        QVERIFY(start());
        QCOMPARE(m_w->QWork->recordCount(), 2);
        QVERIFY(m_w->PanelTerm->text().endsWith(QStringLiteral("Кол-во сотрудников: 2")));
        QCOMPARE(m_w->QWork->fieldAt(0, QStringLiteral("FIO")).toString(), QStringLiteral("Иванов Иван Петрович"));
        QCOMPARE(m_w->QWork->fieldAt(0, QStringLiteral("DEP")).toString(), QStringLiteral("Цех №1"));
        QCOMPARE(m_w->QWork->fieldAt(1, QStringLiteral("FIO")).toString(), QString());
        QCOMPARE(m_w->QWork->currentRow(), 1);   // the latest entry is current
    }

    // "Справка" and F1 show the pages of the help folder beside the program; without the
    // folder the guard is told so.
    void helpShowsThePagesBesideTheProgram()
    {
        QVERIFY(start());
        m_w->ToolBtnHelp->click();
        QCOMPARE(m_msgs->texts(), QStringList{u"Файл помощи не найден!"_qs});
        m_msgs->clear();

        QVERIFY(QDir(m_dir->path()).mkpath(u"help"_qs));
        for (const char *page : {"index.html", "100.html"}) {
            QVERIFY(common::testing::writeFixture(m_dir->filePath(u"help/"_qs + QString::fromLatin1(page)),
                                                  "<html><body>page</body></html>"));
        }
        m_w->ToolBtnHelp->click();
        QVERIFY(m_msgs->shown().isEmpty());
        QVERIFY(core::HelpViewer::instance() && core::HelpViewer::instance()->isVisible());
        QCOMPARE(core::HelpViewer::instance()->browser()->source().fileName(), u"index.html"_qs);
        // F1 in the main window: its own page.
        m_w->show();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        m_w->ToolBtnFind->setFocus();
        QTest::keyClick(m_w.get(), Qt::Key_F1);
        QVERIFY(m_msgs->shown().isEmpty());
        QCOMPARE(core::HelpViewer::instance()->browser()->source().fileName(), u"100.html"_qs);
        core::HelpViewer::instance()->close();
    }

    // The program as the README starts it, a reader on a pseudo-terminal, its own poll of one
    // second: twenty refused cards ahead hold the valid card behind them one hold (three
    // seconds), measured on the program's pass trace.
    void realTerminalHoldsACardOnceBehindRefusals()
    {
        Program prog;
        QVERIFY(installProgram(prog, 1000));
        common::IniFile(prog.dir.filePath(QStringLiteral("Vantrodel.INI"))).writeInteger(u"Считыватель"_qs, u"Задержка"_qs, 60000);
        QProcess term;
        term.setProcessEnvironment(prog.env);
        common::testing::startWithPrivateLocks(term, prog.exe);
        QVERIFY(term.waitForStarted());
        QByteArray trace;
        QElapsedTimer clock;
        clock.start();
        auto traced = [&](const char *what) {
            const bool seen = QTest::qWaitFor([&] {
                trace += term.readAllStandardError();
                return trace.contains(what) || term.state() == QProcess::NotRunning;
            }, 40000) && trace.contains(what);
            return seen ? clock.elapsed() : qint64(-1);
        };
        QVERIFY2(traced("reading cards from") >= 0, trace.constData());
        QByteArray lines;
        for (int i = 1; i <= 20; ++i)
            lines += QByteArray::number(0x10000000 + i, 16) + '\r';
        lines += "00A1B2C3\r";
        QCOMPARE(::write(prog.master, lines.constData(), size_t(lines.size())), ssize_t(lines.size()));
        const qint64 refused = traced("card 10000001: card row read");
        const qint64 shown = traced("card 00A1B2C3: dialog open");
        QVERIFY2(refused >= 0 && shown >= 0, trace.constData());
        // One hold; at the poll each refused card would add a second, twenty in all.
        QVERIFY2(shown - refused >= 3000 - 50 && shown - refused <= 3000 + 3000, qPrintable(QString::number(shown - refused)));
        ::kill(pid_t(term.processId()), SIGTERM);
        QVERIFY(term.waitForFinished(10000));
    }

    // The program itself: one per computer (a second start with another temporary folder ends
    // at once, without a word), and SIGTERM or SIGINT end it cleanly, also with a registration
    // dialog open (nothing of that pass is written).
    void programRunsOnceAndEndsOnSignals()
    {
        Program prog;
        QVERIFY(installProgram(prog, 100));
        const QString &exe = prog.exe;
        const QProcessEnvironment &env = prog.env;
        QTemporaryDir otherTmp;
        QProcessEnvironment otherEnv = env;
        otherEnv.insert(u"TMPDIR"_qs, otherTmp.path());
        otherEnv.insert(u"XDG_RUNTIME_DIR"_qs, otherTmp.path());   // Qt says nothing about it either
        for (int sig : {SIGTERM, SIGINT}) {
            QProcess first;
            first.setProcessEnvironment(env);
            common::testing::startWithPrivateLocks(first, exe);
            QVERIFY(first.waitForStarted());
            QByteArray trace;
            auto traced = [&](const char *what) {
                return QTest::qWaitFor([&] {
                    trace += first.readAllStandardError();
                    return trace.contains(what) || first.state() == QProcess::NotRunning;
                }, 20000) && trace.contains(what);
            };
            QVERIFY2(traced("reading cards from"), trace.constData());
            QProcess second;   // another temporary folder, the same computer: ends at once, silently
            second.setProcessEnvironment(otherEnv);
            common::testing::startBeside(second, first.processId(), exe);
            QVERIFY(second.waitForFinished(10000));
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(second.readAllStandardError(), QByteArray());
            QCOMPARE(first.state(), QProcess::Running);
            QCOMPARE(::write(prog.master, "00A1B2C3\r", 9), 9);
            QVERIFY2(traced("card 00A1B2C3: dialog open"), trace.constData());
            ::kill(pid_t(first.processId()), sig);
            QVERIFY(first.waitForFinished(10000));
            QCOMPARE(first.exitStatus(), QProcess::NormalExit);
            QCOMPARE(first.exitCode(), 0);
        }
        QCOMPARE(scalar(conn(), QStringLiteral("select count(*) from LOGTAB")).toInt(), 0);
        // The person shown when the signal came is named in the log, to be asked to present his
        // card again.
        QFile log(prog.dir.filePath(QStringLiteral("log.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()).count(u"не зарегистрирована (программа закрыта): карта 00A1B2C3 (Иванов И.П.)"_qs), 2);
    }
};

QTEST_MAIN(TstTerminal)
#include "tst_terminal.moc"
