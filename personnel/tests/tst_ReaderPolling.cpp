/*
 * Checks how lines from a card reader become codes in the two fields of a card window, with
 * FakeCardReader in place of the port and a fixed clock in place of real time. A typical test
 * writes the settings to a temporary ini file, starts a ReaderPolling on a CardWindow, feeds a
 * line through the fake reader and calls Timer1Timer() itself, so that it never waits for a real
 * tick. The clock and the last line of ReaderLine live outside the test object, so init() sets
 * both before each test.
 */
#include "common/tests/FixtureFile.h"
#include "personnel/ReaderPolling.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "common/tests/FakeCardReader.h"
#include "common/widgets/Messages.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

using common::IniFile;
using common::ReaderLine;
using common::testing::FakeCardReader;
using personnel::ReaderPolling;

namespace {

// A window with the two code fields, as the card windows have them.
struct CardWindow
{
    // Declared first because the fields take it as parent. It deletes them, so the raw pointers
    // below live as long as the struct.
    QWidget window;
    QLineEdit *EHex = new QLineEdit(QStringLiteral("Нет карты"), &window);
    QLineEdit *EDec = new QLineEdit(&window);
};

} // namespace

class TstReaderPolling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void regCardShowsThenForgets();
    void regCardKeepsShownCodeWhileHeld();
    void findCardSetsDecimalOnly();
    void userCard();
    void readerRepliesAreNoCards();
    void settingsDefaultsPerWindow_data();
    void settingsDefaultsPerWindow();
    void noPortOrTerminalRunning();
    void manualEntry();
    void userCardUntickRefused();
    void openFailureStillReads();
    void vanishedReaderIsReported();
    void shortUProxLineIsNoCard();
    void hexFieldTakesOnlyACode();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<IniFile> m_ini;
    std::unique_ptr<core::MessageScript> m_messages;
    const QDateTime m_t0{QDate(2024, 3, 1), QTime(9, 0)};

    void writeSettings(const QString &lines);
};

void TstReaderPolling::init()
{
    // The ini path is built from the directory, so the directory has to exist first.
    m_dir = std::make_unique<QTemporaryDir>();
    m_ini = std::make_unique<IniFile>(m_dir->filePath(QStringLiteral("Korvantis.INI")));
    m_messages = std::make_unique<core::MessageScript>();
    common::setFixedNow(m_t0);
    // The last line is static state: one left by the previous test could be read as a card here.
    ReaderLine::clear();
}

void TstReaderPolling::cleanup()
{
    common::setFixedNow(QDateTime());
    // Taken down in the reverse order of init(), the directory last because the ini file lies in
    // it.
    m_messages.reset();
    m_ini.reset();
    m_dir.reset();
}

void TstReaderPolling::writeSettings(const QString &lines)
{
    // The section header is added here, so callers pass just the keys. The file is written past
    // m_ini, hence the reload() that follows.
    QVERIFY(common::testing::writeFixture(m_ini->path(), (QStringLiteral("[Считыватель]\n") + lines).toUtf8()));
    m_ini->reload();
}

// One card in the registration window: shown, kept to the very end of the hold interval, then
// forgotten.
void TstReaderPolling::regCardShowsThenForgets()
{
    writeSettings(QStringLiteral("Порт=/dev/ttyUSB0\nТип=U-Prox\nРежим=3\nЗадержка=2000\n"));
    FakeCardReader reader;
    CardWindow w;
    ReaderPolling p(ReaderPolling::Window::RegCard, w.EHex, w.EDec, &w.window);
    QSignalSpy shown(&p, &ReaderPolling::codeShown);
    QSignalSpy forgotten(&p, &ReaderPolling::codeForgotten);

    QCOMPARE(p.StartReading(*m_ini), ReaderPolling::Start::Reading);
    QCOMPARE(reader.opened, QStringList{QStringLiteral("/dev/ttyUSB0")});
    QVERIFY(p.FStart);
    QVERIFY(p.Timer1->isActive());
    QCOMPARE(p.Timer1->interval(), 500);
    // Opening a U-Prox reader sends two commands. The second carries the configured mode, so 3
    // gives t3, and is written with a delay of 1000 ms.
    QCOMPARE(reader.writes.size(), 2);
    QCOMPARE(reader.writes[0].bytes, QByteArray("bb\r\n"));
    QCOMPARE(reader.writes[1].bytes, QByteArray("t3\r\n"));
    QCOMPARE(reader.writes[1].delayMs, 1000);

    // After the prefix #01 each character carries one hex digit in its low four bits: ':' is 0x3A
    // and gives A, '?' is 0x3F and gives F, so the six characters read ABCDEF. The closing 5 is
    // not part of the code.
    reader.receive("#01:;<=>?5\r\n");
    p.Timer1Timer();
    QCOMPARE(w.EHex->text(), QStringLiteral("ABCDEF"));
    QCOMPARE(w.EDec->text(), QStringLiteral("11259375"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(ReaderLine::copy(), QStringLiteral("#01:;<=>?5"));   // this window leaves the line

    common::advanceFixedNow(2000);   // not more than the hold interval
    p.Timer1Timer();
    QCOMPARE(w.EHex->text(), QStringLiteral("ABCDEF"));
    QCOMPARE(forgotten.size(), 0);

    // 2001 ms after the code was shown, the first moment past the hold of 2000.
    common::advanceFixedNow(1);
    p.Timer1Timer();
    QCOMPARE(w.EHex->text(), QStringLiteral("Нет карты"));
    QCOMPARE(w.EDec->text(), QString());
    QCOMPARE(ReaderLine::copy(), QString());
    QCOMPARE(forgotten.size(), 1);
    // Still one signal, although the line was left in place for the second tick: a code already
    // shown is not announced again.
    QCOMPARE(shown.size(), 1);
}

void TstReaderPolling::regCardKeepsShownCodeWhileHeld()
{
    writeSettings(QStringLiteral("Порт=/dev/ttyUSB0\nТип=Толм\nHID=1\n"));
    FakeCardReader reader;
    CardWindow w;
    ReaderPolling p(ReaderPolling::Window::RegCard, w.EHex, w.EDec, &w.window);
    p.StartReading(*m_ini);
    QVERIFY(reader.writes.isEmpty());   // no mode commands but to U-Prox readers

    reader.receive("0A1B2C3D\r\n");
    p.Timer1Timer();
    // With this type and HID=1 the last byte moves to the front: 0A1B2C3D becomes 3D0A1B2C.
    QCOMPARE(w.EHex->text(), QStringLiteral("3D0A1B2C"));
    // A second card within the hold interval replaces the first.
    common::advanceFixedNow(1000);
    reader.receive("FFFFFFFF\r\n");
    p.Timer1Timer();
    QCOMPARE(w.EHex->text(), QStringLiteral("FFFFFFFF"));
    // The decimal field shows the code as a signed 32-bit number, so eight F digits are -1.
    QCOMPARE(w.EDec->text(), QStringLiteral("-1"));
    // With nothing ever shown, the hold clears at once.
    ReaderPolling q(ReaderPolling::Window::RegCard, w.EHex, w.EDec, &w.window);
    q.Timer1Timer();
    QCOMPARE(w.EHex->text(), QStringLiteral("Нет карты"));
}

// The search window differs from registration: it fills the decimal field alone, empties the line
// once read and has no hold interval.
void TstReaderPolling::findCardSetsDecimalOnly()
{
    writeSettings(QStringLiteral("Порт=/dev/ttyUSB0\n"));
    FakeCardReader reader;
    CardWindow w;
    w.EHex->setText(QStringLiteral("12"));
    ReaderPolling p(ReaderPolling::Window::FindCard, w.EHex, w.EDec, &w.window);
    int checks = 0;
    // Counted, to see that StartReading() asks exactly once.
    p.setCheckMutex([&] { ++checks; return true; });
    QCOMPARE(p.StartReading(*m_ini), ReaderPolling::Start::Reading);
    QCOMPARE(checks, 1);
    QCOMPARE(p.Timer1->interval(), 3000);

    reader.receive("80000000\r\n");
    p.Timer1Timer();
    // 80000000 is the lowest signed 32-bit value, the edge of the conversion.
    QCOMPARE(w.EDec->text(), QStringLiteral("-2147483648"));
    QCOMPARE(w.EHex->text(), QStringLiteral("12"));   // the window's own handler clears it
    QCOMPARE(ReaderLine::copy(), QString());
    // An hour, far beyond the hold of 10 seconds that applies when none is set.
    common::advanceFixedNow(3600 * 1000);
    p.Timer1Timer();
    QCOMPARE(w.EDec->text(), QStringLiteral("-2147483648"));   // no hold here
}

void TstReaderPolling::userCard()
{
    writeSettings(QStringLiteral("Порт=/dev/ttyUSB0\nЗадержка=90000000\n"));   // invalid: 20 seconds
    FakeCardReader reader;
    CardWindow w;
    // A text that polling never writes itself, so finding it later proves that the field was not
    // touched.
    w.EHex->setText(QStringLiteral("design"));
    ReaderPolling p(ReaderPolling::Window::UserCard, w.EHex, w.EDec, &w.window);
    p.setCheckMutex([] { return true; });
    p.StartReading(*m_ini);
    // A hold out of range falls back to 20000, whereas a missing one gives 10000, as
    // settingsDefaultsPerWindow() checks.
    QCOMPARE(p.DHold, qint64(20000));

    common::advanceFixedNow(60000);
    p.Timer1Timer();   // no code shown yet: nothing to forget
    QCOMPARE(w.EHex->text(), QStringLiteral("design"));

    reader.receive("0011AABB\r\n");
    p.Timer1Timer();
    QCOMPARE(w.EHex->text(), QStringLiteral("0011AABB"));
    QCOMPARE(w.EDec->text(), QString::number(0x0011AABB));
    // Emptied here, unlike in the registration window, so the equal line received below is a new
    // reading and not the old one still lying there.
    QCOMPARE(ReaderLine::copy(), QString());

    // The same card again is shown again (and its time renewed).
    common::advanceFixedNow(15000);
    reader.receive("0011AABB\r\n");
    p.Timer1Timer();
    QCOMPARE(p.DInp, common::now());
    // Now 20000 ms after the second reading but 35000 after the first: without the renewed DInp
    // the code would be gone already.
    common::advanceFixedNow(20000);
    p.Timer1Timer();
    QCOMPARE(w.EHex->text(), QStringLiteral("0011AABB"));
    common::advanceFixedNow(1);
    p.Timer1Timer();
    QCOMPARE(w.EHex->text(), QStringLiteral("Нет карты"));
    QCOMPARE(w.EDec->text(), QString());
}

// With a U-Prox reader a line such as T7, the shape of an answer to the mode command, must not be
// taken for a card. The x and the 5 put into the fields would be overwritten if it were.
void TstReaderPolling::readerRepliesAreNoCards()
{
    writeSettings(QStringLiteral("Порт=/dev/ttyUSB0\nТип=U-Prox\n"));
    FakeCardReader reader;
    CardWindow w;
    for (auto kind : {ReaderPolling::Window::FindCard, ReaderPolling::Window::UserCard}) {
        w.EHex->setText(QStringLiteral("x"));
        w.EDec->setText(QStringLiteral("5"));
        ReaderPolling p(kind, w.EHex, w.EDec, &w.window);
        p.StartReading(*m_ini);
        reader.receive("T7\r\n");
        p.Timer1Timer();
        QCOMPARE(w.EHex->text(), QStringLiteral("x"));
        QCOMPARE(w.EDec->text(), QStringLiteral("5"));
    }
}

void TstReaderPolling::settingsDefaultsPerWindow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("interval");
    QTest::newRow("card registration") << int(ReaderPolling::Window::RegCard) << 500;
    QTest::newRow("card search") << int(ReaderPolling::Window::FindCard) << 3000;
    QTest::newRow("employee card") << int(ReaderPolling::Window::UserCard) << 500;
}

void TstReaderPolling::settingsDefaultsPerWindow()
{
    QFETCH(int, kind);
    QFETCH(int, interval);
    CardWindow w;
    ReaderPolling p(ReaderPolling::Window(kind), w.EHex, w.EDec, &w.window);
    // Nothing has been written to the ini file yet, so these are the defaults. Of the values
    // checked, only the timer interval depends on the window.
    p.ReadSettings(*m_ini);
    QCOMPARE(p.Timer1->interval(), interval);
    QCOMPARE(p.Prt, QString());
    QCOMPARE(p.RType, QString());
    QCOMPARE(p.RMode, QStringLiteral("7"));
    QCOMPARE(p.HID, false);
    QCOMPARE(p.DHold, qint64(10000));

    // Both values are in range, so they replace the defaults whatever the window is.
    writeSettings(QStringLiteral("Тайм аут=1200\nЗадержка=1500\n"));
    p.ReadSettings(*m_ini);
    QCOMPARE(p.Timer1->interval(), 1200);
    QCOMPARE(p.DHold, qint64(1500));
}

// Both refusals come before the port is touched: an empty port gives NoPort, a check that answers
// false gives TerminalRunning. Neither opens the reader nor shows a message.
void TstReaderPolling::noPortOrTerminalRunning()
{
    FakeCardReader reader;
    CardWindow w;
    {
        // Each polling object is confined to its block, so the first is gone before the next is
        // built on the same fields.
        ReaderPolling p(ReaderPolling::Window::RegCard, w.EHex, w.EDec, &w.window);
        QCOMPARE(p.StartReading(*m_ini), ReaderPolling::Start::NoPort);
        QVERIFY(!p.FStart);
        QVERIFY(!p.Timer1->isActive());
    }
    writeSettings(QStringLiteral("Порт=/dev/ttyUSB0\n"));
    {
        ReaderPolling p(ReaderPolling::Window::FindCard, w.EHex, w.EDec, &w.window);
        p.setCheckMutex([] { return false; });
        QCOMPARE(p.StartReading(*m_ini), ReaderPolling::Start::TerminalRunning);
        QVERIFY(!p.FStart);
    }
    QVERIFY(reader.opened.isEmpty());
    QVERIFY(m_messages->shown().isEmpty());   // the windows say what they say themselves
}

// Ticking manual entry stops the timer, closes the port and opens both fields for typing, where
// each converts into the other. Unticking it starts the reading again.
void TstReaderPolling::manualEntry()
{
    writeSettings(QStringLiteral("Порт=/dev/ttyUSB0\nТип=U-Prox\n"));
    FakeCardReader reader;
    CardWindow w;
    // Shown, so that the fields can take the focus and the keys.
    w.window.show();
    ReaderPolling p(ReaderPolling::Window::RegCard, w.EHex, w.EDec, &w.window);
    // Disabled beforehand, so that the click below is seen to enable them.
    w.EHex->setEnabled(false);
    w.EDec->setEnabled(false);
    p.StartReading(*m_ini);
    QCOMPARE(reader.writes.size(), 2);

    QVERIFY(p.ChManualClick(true));
    QVERIFY(!p.FStart);
    QVERIFY(!p.Timer1->isActive());
    QVERIFY(!reader.isOpen());
    QVERIFY(w.EHex->isEnabled() && w.EDec->isEnabled());
    QCOMPARE(w.EHex->text(), QString());

    // Only code digits go into the hexadecimal field, a-f as A-F; what is typed converts.
    w.EHex->setFocus();
    // The g and the minus are dropped and a becomes A, which leaves 1AA, or 426 in decimal.
    QTest::keyClicks(w.EHex, QStringLiteral("1ag-A"));
    QCOMPARE(w.EHex->text(), QStringLiteral("1AA"));
    QCOMPARE(w.EDec->text(), QStringLiteral("426"));
    w.EHex->clear();
    QTest::keyClicks(w.EHex, QStringLiteral("1a2b3c4d"));
    QCOMPARE(w.EHex->text(), QStringLiteral("1A2B3C4D"));
    QCOMPARE(w.EDec->text(), QString::number(0x1A2B3C4D));
    w.EDec->setFocus();
    w.EDec->clear();
    // The conversion works backwards too: -1 becomes its 32-bit pattern.
    QTest::keyClicks(w.EDec, QStringLiteral("-1"));
    QCOMPARE(w.EHex->text(), QStringLiteral("FFFFFFFF"));
    QTest::keyClick(w.EDec, Qt::Key_Backspace);
    QCOMPARE(w.EHex->text(), QString());   // "-" is no number

    // A line from the reader while typing is not taken.
    ReaderLine::publish(QStringLiteral("0011AABB"));
    // Lets the event loop run, so that a line delivered by a queued signal would have arrived
    // before the field is checked.
    QTest::qWait(50);
    QCOMPARE(w.EHex->text(), QString());

    QVERIFY(p.ChManualClick(false));
    QVERIFY(p.FStart);
    QVERIFY(p.Timer1->isActive());
    QVERIFY(!w.EHex->isEnabled() && !w.EDec->isEnabled());
    QCOMPARE(reader.opened.size(), 2);
    QCOMPARE(reader.writes.size(), 2);   // opened again without the mode commands

    // While reading, the program's own changes convert nothing.
    w.EHex->setText(QStringLiteral("1A"));
    // The lone minus left by the Backspace above is still there, so setText() has converted
    // nothing.
    QCOMPARE(w.EDec->text(), QStringLiteral("-"));
}

// Unticking manual entry means reading again, so it can be refused: while the check answers false,
// ChManualClick(false) returns false and typing stays possible.
void TstReaderPolling::userCardUntickRefused()
{
    writeSettings(QStringLiteral("Порт=/dev/ttyUSB0\n"));
    FakeCardReader reader;
    CardWindow w;
    ReaderPolling p(ReaderPolling::Window::UserCard, w.EHex, w.EDec, &w.window);
    // Captured by reference below, so changing it later changes the answer of the check.
    bool terminal = true;
    p.setCheckMutex([&] { return !terminal; });
    // Makes the port known without opening it; that is left to the untick.
    p.ReadSettings(*m_ini);
    QVERIFY(p.ChManualClick(true));
    QVERIFY(!p.ChManualClick(false));
    QVERIFY(w.EHex->isEnabled());
    QVERIFY(!p.FStart);
    QVERIFY(reader.opened.isEmpty());
    terminal = false;
    QVERIFY(p.ChManualClick(false));
    QVERIFY(p.FStart);
    QCOMPARE(reader.opened, QStringList{QStringLiteral("/dev/ttyUSB0")});

    // The employee card does not try a link without a port.
    ReaderPolling q(ReaderPolling::Window::UserCard, w.EHex, w.EDec, &w.window);
    // q has read no settings, so its port is still empty.
    q.ChManualClick(false);
    QVERIFY(!q.FStart);
}

// A port that cannot be opened is told to the operator but is no refusal: StartReading() still
// answers Reading and the timer runs. Only the mode commands are left out.
void TstReaderPolling::openFailureStillReads()
{
    writeSettings(QStringLiteral("Порт=/dev/ttyUSB7\nТип=U-Prox\n"));
    FakeCardReader reader;
    reader.openResult = common::PortOpenResult::OpenFailed;
    CardWindow w;
    {
        ReaderPolling p(ReaderPolling::Window::RegCard, w.EHex, w.EDec, &w.window);
        QCOMPARE(p.StartReading(*m_ini), ReaderPolling::Start::Reading);
        QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Port opening error")});
        QVERIFY(p.FStart);
        QVERIFY(p.Timer1->isActive());
        QVERIFY(reader.writes.isEmpty());
        p.Timer1Timer();   // ticks on without lines
    }
    QVERIFY(!reader.isOpen());
}

// A reader that fails while polled is reported once, however many ticks follow, and reading stays
// on until StopReading().
void TstReaderPolling::vanishedReaderIsReported()
{
    writeSettings(QStringLiteral("Порт=/dev/ttyUSB0\n"));
    FakeCardReader reader;
    CardWindow w;
    ReaderPolling p(ReaderPolling::Window::UserCard, w.EHex, w.EDec, &w.window);
    p.StartReading(*m_ini);
    reader.fault = QStringLiteral("Port read error: No such device");
    // While the message waits for the operator, the timer does not tick.
    QList<bool> tickingDuringMessage;
    // Called while the message is up, the one moment at which the stopped timer can be seen.
    m_messages->setOnShow([&](const core::ShownMessage &) { tickingDuringMessage << p.Timer1->isActive(); });
    p.Timer1Timer();
    QCOMPARE(tickingDuringMessage, QList<bool>{false});
    QVERIFY(p.Timer1->isActive());   // and ticks again once it is closed
    // The fault is still set, but this tick adds no second message.
    p.Timer1Timer();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Port read error: No such device")});
    QVERIFY(p.FStart);
    p.StopReading();
    // Closed once in all, the failed read included.
    QCOMPARE(reader.closes, 1);
}

void TstReaderPolling::shortUProxLineIsNoCard()
{
    writeSettings(QStringLiteral("Порт=/dev/ttyUSB0\nТип=U-Prox\n"));
    FakeCardReader reader;
    CardWindow w;
    for (auto kind : {ReaderPolling::Window::RegCard, ReaderPolling::Window::FindCard, ReaderPolling::Window::UserCard}) {
        // Reset on every round, because the three window kinds share the same fields.
        w.EHex->setText(ReaderPolling::noCardText());
        w.EDec->clear();
        ReaderPolling p(kind, w.EHex, w.EDec, &w.window);
        QSignalSpy shown(&p, &ReaderPolling::codeShown);
        p.StartReading(*m_ini);
        reader.receive("#015\r\n");   // prefix and end, no digits between
        p.Timer1Timer();
        QCOMPARE(shown.size(), 0);
        QCOMPARE(w.EHex->text(), ReaderPolling::noCardText());
        QCOMPARE(w.EDec->text(), QString());
    }
}

// Whatever way text comes into the hexadecimal field (keys, paste, a drop, which inserts),
// it holds at most eight digits 0-9, A-F.
void TstReaderPolling::hexFieldTakesOnlyACode()
{
    CardWindow w;
    w.window.show();
    ReaderPolling p(ReaderPolling::Window::UserCard, w.EHex, w.EDec, &w.window);
    p.ChManualClick(true);
    w.EHex->setFocus();
    // Each row is added to what the earlier ones left. A text with one wrong character is refused
    // whole, so " 1A" does not even add its 1A, and "5" is refused as a ninth digit.
    const struct { const char *inserted; const char *result; } cases[] = {
        {"hello", ""}, {"1a2b", "1A2B"}, {" 1A", "1A2B"}, {"3c4D", "1A2B3C4D"}, {"5", "1A2B3C4D"},
    };
    for (const auto &c : cases) {
        // insert() works at the cursor and replaces a selection, so the cursor goes to the end
        // with nothing selected.
        w.EHex->end(false);
        w.EHex->insert(QString::fromLatin1(c.inserted));
        QCOMPARE(w.EHex->text(), QString::fromLatin1(c.result));
    }
    QCOMPARE(w.EDec->text(), QString::number(qint32(0x1A2B3C4D)));
    QTest::keyClicks(w.EHex, QStringLiteral("9"));   // a ninth digit
    QCOMPARE(w.EHex->text(), QStringLiteral("1A2B3C4D"));

    // "Нет карты" in a field that takes typing is replaced whole by what is typed.
    w.EHex->setText(ReaderPolling::noCardText());
    // The focus goes away and comes back, so that the field really gains it and selects its text.
    w.EDec->setFocus();
    w.EHex->setFocus();
    // Waited for, since the selection may be made only after the focus event has been handled.
    QTRY_VERIFY(w.EHex->hasSelectedText());
    QTest::keyClicks(w.EHex, QStringLiteral("7F"));
    QCOMPARE(w.EHex->text(), QStringLiteral("7F"));
    // Also when the field was cleared while it kept the focus, as after a save.
    w.EHex->setText(ReaderPolling::noCardText());
    QTest::keyClicks(w.EHex, QStringLiteral("12"));
    QCOMPARE(w.EHex->text(), QStringLiteral("12"));
    QCOMPARE(w.EDec->text(), QStringLiteral("18"));
}

// The class with Q_OBJECT stands in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TstReaderPolling)
#include "tst_ReaderPolling.moc"
