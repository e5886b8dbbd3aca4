/*
 * Checks the way of a card from the reader's bytes to its code number: ReaderLineFramer cuts bytes
 * into lines, ReaderLine hands them over, DecodeReaderLine makes a code text and Hex2Dec a number.
 * The settings that steer this are read through a real ini file in a temporary folder. Most checks
 * are tables, one row for each case. ReaderLine and the fixed clock are shared by the whole
 * process, so the tests that use them set them to a known state first.
 */
#include "common/CardCode.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "common/ReaderSettings.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace common;

class TstCardCode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the tests by being private slots. It calls a slot ending in _data first to
    // fill the table, then the slot without the ending once for each row.
    void decode_data();
    void decode();
    void hexToNumber_data();
    void hexToNumber();
    void numberToHex_data();
    void numberToHex();
    void decimalTyping_data();
    void decimalTyping();
    void hexKeys();
    void holdInterval_data();
    void holdInterval();
    void settingsDefaults();
    void settingsStored();
    void framing_data();
    void framing();
    void framerNeverGrows();
    void readerLineHandOver();
    void readerLineKeepsEveryLine();
};

// One table for the decoding of reader lines and the code number of what comes out.
void TstCardCode::decode_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("hid");
    // Tells a refused line from a code text. Where it is false, decode() compares neither of the
    // next two columns, so the empty text and 0 in those rows only fill the places.
    QTest::addColumn<bool>("hasCode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("number");

    const QString uprox = ReaderTypeUProx, tolm = ReaderTypeTolm, netronix = ReaderTypeNetronix;
    QTest::newRow("plain line passes") << "0011AABB" << tolm << false << true << "0011AABB" << 0x0011AABB;
    // The signs from : to ? follow 9 in ASCII (0x3A to 0x3F), so each stands for the digit 10 to
    // 15. The #, the two characters after it and the last character are dropped: #01:;<=>?5 leaves
    // :;<=>?, which becomes ABCDEF.
    QTest::newRow("U-Prox signs become A..F") << "#01:;<=>?5" << uprox << false << true << "ABCDEF" << 0xABCDEF;
    QTest::newRow("U-Prox line without # unchanged") << "0011AABB" << uprox << false << true << "0011AABB"
                                                     << 0x0011AABB;
    // The signs are turned into letters by reader type, not by the look of the line. The text
    // stays as it came, and its number is 0 because # is no hexadecimal digit.
    QTest::newRow("U-Prox form on another type unchanged") << "#12:;<=>?X" << tolm << false << true << "#12:;<=>?X"
                                                           << 0;
    // A code of nothing is no card.
    QTest::newRow("U-Prox line too short") << "#0" << uprox << false << false << "" << 0;
    // Once #, 01 and the closing 5 are gone nothing is left, and the result is no code at all
    // rather than an empty text.
    QTest::newRow("U-Prox line of prefix and end only") << "#015" << uprox << true << false << "" << 0;
    // The last two characters go to the front: 0A1B2C and 3D become 3D0A1B2C.
    QTest::newRow("HID moves the last byte first") << "0A1B2C3D" << netronix << true << true << "3D0A1B2C"
                                                   << 0x3D0A1B2C;
    // Fixes the order of the two steps: the U-Prox form is undone first, giving ABCDEF, and then
    // EF moves to the front. Moved first, the last byte would stand before the # that marks the
    // form.
    QTest::newRow("HID after U-Prox") << "#01:;<=>?5" << uprox << true << true << "EFABCD" << 0xEFABCD;
    QTest::newRow("HID on one character") << "7" << tolm << true << true << "7" << 7;
    QTest::newRow("HID on two characters") << "AB" << tolm << true << true << "AB" << 0xAB;
    QTest::newRow("reader reply T, Толм") << "T7" << tolm << false << false << "" << 0;
    // The T decides before the reader type does: the U-Prox form behind it is not decoded.
    QTest::newRow("reader reply T, U-Prox") << "T#01:;<=>?5" << uprox << true << false << "" << 0;
    QTest::newRow("reader reply T alone") << "T" << netronix << false << false << "" << 0;
    QTest::newRow("lower-case t is a code text") << "t7" << tolm << false << true << "t7" << 0;
    QTest::newRow("empty line") << "" << uprox << true << false << "" << 0;
    QTest::newRow("garbage is shown with number 0") << "ZZ-12" << tolm << false << true << "ZZ-12" << 0;
    QTest::newRow("nine digits give 0") << "123456789" << tolm << false << true << "123456789" << 0;
    // The eight digits are the bits of a signed 32-bit number: FFFFFFFF is 4294967295 unsigned and
    // -1 signed.
    QTest::newRow("FFFFFFFF is -1") << "FFFFFFFF" << netronix << false << true << "FFFFFFFF" << -1;
    QTest::newRow("80000000 is the least") << "80000000" << netronix << false << true << "80000000"
                                           << std::numeric_limits<int>::min();
}

void TstCardCode::decode()
{
    QFETCH(QString, line);
    QFETCH(QString, type);
    QFETCH(bool, hid);
    QFETCH(bool, hasCode);
    QFETCH(QString, code);
    QFETCH(int, number);

    const std::optional<QString> got = DecodeReaderLine(line, type, hid);
    // A failed QCOMPARE returns from the test, so the dereference below is reached only when there
    // is a code.
    QCOMPARE(got.has_value(), hasCode);
    if (hasCode) {
        QCOMPARE(*got, code);
        QCOMPARE(Hex2Dec(*got), number);
    }
}

void TstCardCode::hexToNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("1A") << "1A" << 26;
    QTest::newRow("$1A") << "$1A" << 26;
    QTest::newRow("lower case") << "ff" << 255;
    QTest::newRow("greatest") << "7FFFFFFF" << std::numeric_limits<int>::max();
    QTest::newRow("eight zeros") << "00000000" << 0;
    // The limit of eight counts the digits after the $, so these nine characters are valid:
    // 4294967294 less 2 to the power of 32 is -2.
    QTest::newRow("$ and eight digits") << "$FFFFFFFE" << -2;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("$ alone") << "$" << 0;
    QTest::newRow("$ inside") << "1$A" << 0;
    QTest::newRow("two $") << "$$1A" << 0;
    QTest::newRow("sign") << "-1" << 0;
    QTest::newRow("blank") << " 1A" << 0;
    QTest::newRow("not hexadecimal") << "G1" << 0;
    // Length decides, not value: the number would be 1, yet nine digits are refused even when the
    // first ones are zeros.
    QTest::newRow("nine digits with zeros") << "000000001" << 0;
    // The second character only looks like the Latin A, with which the text would give 26.
    QTest::newRow("Cyrillic letter") << "1А" << 0;
}

void TstCardCode::hexToNumber()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(Hex2Dec(text), number);
}

void TstCardCode::numberToHex_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("-1") << -1 << "FFFFFFFF";
    QTest::newRow("0") << 0 << "00000000";
    QTest::newRow("26") << 26 << "0000001A";
    QTest::newRow("least") << std::numeric_limits<int>::min() << "80000000";
    QTest::newRow("greatest") << std::numeric_limits<int>::max() << "7FFFFFFF";
}

void TstCardCode::numberToHex()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(CodeToHex(number), text);
    // The way back: the eight-digit text of a negative number must give the same number again.
    QCOMPARE(Hex2Dec(text), number);
}

void TstCardCode::decimalTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("hex");
    QTest::newRow("-1") << "-1" << true << "FFFFFFFF";
    QTest::newRow("26") << "26" << true << "0000001A";
    QTest::newRow("blanks around") << " 26 " << true << "0000001A";
    QTest::newRow("least") << "-2147483648" << true << "80000000";
    // One more than the greatest 32-bit number, 2147483647. It has to be refused, not wrapped
    // round to the least one.
    QTest::newRow("beyond 32 bits") << "2147483648" << false << "";
    QTest::newRow("minus alone") << "-" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("hexadecimal") << "1A" << false << "";
}

void TstCardCode::decimalTyping()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(QString, hex);
    const std::optional<qint32> n = DecimalCode(typed);
    QCOMPARE(n.has_value(), valid);
    if (valid)
        QCOMPARE(CodeToHex(*n), hex);
}

void TstCardCode::hexKeys()
{
    for (QChar c : QStringLiteral("0123456789ABCDEF"))
        QVERIFY2(isCodeHexDigit(c), qPrintable(QString(c)));
    // Stricter than Hex2Dec, which reads ff as 255: lower-case letters are refused here. So is the
    // Cyrillic letter that looks like A.
    for (QChar c : QStringLiteral("abcdefG -$Аx"))
        QVERIFY2(!isCodeHexDigit(c), qPrintable(QString(c)));
}

void TstCardCode::holdInterval_data()
{
    QTest::addColumn<qint64>("setting");
    QTest::addColumn<qint64>("hold");
    // The casts are needed: Qt Test compares the type of each value with that of its column, and a
    // plain int would not match qint64.
    QTest::newRow("25 hours") << qint64(90000000) << qint64(20000);
    // 24 hours are 86400000 ms, and the limit itself already counts as too long. From there up,
    // and for a negative setting, the hold is 20000 ms; one millisecond less is taken as it
    // stands.
    QTest::newRow("exactly 24 hours") << qint64(86400000) << qint64(20000);
    QTest::newRow("a moment under 24 hours") << qint64(86399999) << qint64(86399999);
    QTest::newRow("59 minutes") << qint64(3540000) << qint64(3540000);
    QTest::newRow("one and a half seconds") << qint64(1500) << qint64(1500);
    QTest::newRow("default") << qint64(10000) << qint64(10000);
    QTest::newRow("negative") << qint64(-1) << qint64(20000);
}

void TstCardCode::holdInterval()
{
    QFETCH(qint64, setting);
    QFETCH(qint64, hold);
    QCOMPARE(HoldInterval(setting), hold);
}

void TstCardCode::settingsDefaults()
{
    QTemporaryDir dir;
    // No such file is written, so every value read below is a default.
    IniFile ini(dir.filePath(QStringLiteral("none.ini")));
    const ReaderSettings s = readReaderSettings(ini, 500);
    QCOMPARE(s.port, QString());
    QCOMPARE(s.type, QString());
    QCOMPARE(s.mode, 7);
    QCOMPARE(s.hid, false);
    QCOMPARE(s.timeOutMs, 500);
    QCOMPARE(s.pollIntervalMs(), 500);
    QCOMPARE(s.holdMs, qint64(10000));
    // The time-out has no default of its own: it is the number the caller passes.
    QCOMPARE(readReaderSettings(ini, 3000).timeOutMs, 3000);
}

void TstCardCode::settingsStored()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Korvantis.INI"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[Считыватель]\nПорт=/dev/ttyUSB0\nТип=U-Prox\nРежим=3\nHID=1\nТайм аут=0\n"
                           "Задержка=90000000\n")
                .toUtf8());
    // Closed before it is read: until then the text may still lie in QFile's buffer.
    f.close();
    IniFile ini(path);
    const ReaderSettings s = readReaderSettings(ini, 500);
    QCOMPARE(s.port, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(s.type, ReaderTypeUProx);
    QCOMPARE(s.mode, 3);
    QCOMPARE(s.hid, true);
    QCOMPARE(s.timeOutMs, 0);
    QCOMPARE(s.pollIntervalMs(), 100);   // a hand-edited 0 must not make the timer spin
    // The setting is kept as the user wrote it, beside the hold in force: 90000000 ms is 25 hours,
    // so holdMs falls back to 20000.
    QCOMPARE(s.holdSettingMs, 90000000);
    QCOMPARE(s.holdMs, qint64(20000));
}

// Bytes from the reader, in the chunks in which they arrive, and the lines they make.
void TstCardCode::framing_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("pending");

    // CR ends a line, and the LF that opens the next read belongs to no line: it must neither
    // start the text 12345678 nor stay pending.
    QTest::newRow("CR LF lines one by one")
        << QList<QByteArray>{"0011AABB\r", "\n12345678\r", "\n"} << QStringList{"0011AABB", "12345678"}
        << QByteArray();
    QTest::newRow("two lines in one read")
        << QList<QByteArray>{"0011AABB\r\n12345678\r\n"} << QStringList{"0011AABB", "12345678"} << QByteArray();
    QTest::newRow("line split over reads") << QList<QByteArray>{"0011", "AABB", "\r\n"} << QStringList{"0011AABB"}
                                           << QByteArray();
    QTest::newRow("LF alone is no line") << QList<QByteArray>{"\n"} << QStringList{} << QByteArray();
    QTest::newRow("CR alone is no line") << QList<QByteArray>{"\r", "\r\n\r"} << QStringList{} << QByteArray();
    QTest::newRow("no line end yet") << QList<QByteArray>{"0011AA"} << QStringList{} << QByteArray("0011AA");
    // The length is given because a byte array made from the bare literal would stop at the zero
    // byte. CD, between the zero byte and the CR, is dropped and does not become a line.
    QTest::newRow("zero byte ends the text") << QList<QByteArray>{QByteArray("AB\0CD\r", 6)} << QStringList{"AB"}
                                             << QByteArray();
    // 0xD2 is the Cyrillic Т in Windows-1251. The 7 is written as \x37 because a plain 7 after
    // \xD2 would be read as part of the same escape.
    QTest::newRow("Windows-1251 text") << QList<QByteArray>{"\xD2\x37\r"} << QStringList{QStringLiteral("Т7")}
                                       << QByteArray();
    // A run is cut at 256 characters without waiting for a line end; the CR then ends the
    // remaining 300 - 256 = 44.
    QTest::newRow("long run without line end")
        << QList<QByteArray>{QByteArray(300, 'A') + "\r"}
        << QStringList{QString(256, QLatin1Char('A')), QString(44, QLatin1Char('A'))} << QByteArray();
}

void TstCardCode::framing()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, pending);
    ReaderLineFramer framer;
    QStringList got;
    // One framer takes all the chunks of a row, since an unfinished line has to live on from one
    // read to the next.
    for (const QByteArray &c : chunks)
        got += framer.feed(c);
    QCOMPARE(got, lines);
    QCOMPARE(framer.pending(), pending);
}

void TstCardCode::framerNeverGrows()
{
    ReaderLineFramer framer;
    int lines = 0;
    for (int i = 0; i < 64; ++i) {
        // The first 1000 bytes give three lines of 256 and leave 232 pending; with the next 1000
        // that makes four lines and 208 left.
        lines += int(framer.feed(QByteArray(1000, 'x')).size());
        QVERIFY(framer.pending().size() < ReaderLineFramer::MaxLine);
    }
    // 64000 / 256 is exactly 250, so a byte lost or counted twice at a cut would show in the count
    // or in what stays pending.
    QCOMPARE(lines, 64000 / 256);
}

void TstCardCode::readerLineHandOver()
{
    // The waiting line outlives a single test, so each test that publishes starts by clearing it.
    ReaderLine::clear();
    ReaderLine::publish(QStringLiteral("0011AABB"));
    ReaderLine::publish(QString());   // nothing to read must not wipe a waiting line
    QCOMPARE(ReaderLine::copy(), QStringLiteral("0011AABB"));

    // A window that looked at one line does not clear a newer one.
    const QString seen = ReaderLine::copy();
    ReaderLine::publish(QStringLiteral("12345678"));
    // clearIf compares before it clears: the text seen was 0011AABB, the waiting one is 12345678,
    // so it returns false and leaves the line.
    QVERIFY(!ReaderLine::clearIf(seen));
    QCOMPARE(ReaderLine::copy(), QStringLiteral("12345678"));
    QVERIFY(ReaderLine::clearIf(QStringLiteral("12345678")));
    QCOMPARE(ReaderLine::copy(), QString());

    ReaderLine::publish(QStringLiteral("ABCDEF"));
    QCOMPARE(ReaderLine::take(), QStringLiteral("ABCDEF"));
    QCOMPARE(ReaderLine::take(), QString());
}

// Lines that come while nobody takes them wait in their order, each with its moment; the last
// line stays what it was for the windows that look at it alone.
void TstCardCode::readerLineKeepsEveryLine()
{
    const QDateTime t0(QDate(2026, 3, 10), QTime(9, 0));
    // With the clock fixed, the moment stored with each line can be compared exactly.
    setFixedNow(t0);
    ReaderLine::clear();
    ReaderLine::publish(QStringLiteral("00A1B2C3"));
    advanceFixedNow(300);
    ReaderLine::publish(QStringLiteral("00D4E5F6"));
    ReaderLine::publish(QString());
    QCOMPARE(ReaderLine::copy(), QStringLiteral("00D4E5F6"));
    // Two, not three: the empty line is not queued. Looking at the last line with copy() takes
    // nothing from the queue either.
    QCOMPARE(ReaderLine::queuedCount(), 2);
    const std::optional<ReadLine> first = ReaderLine::takeFirstQueued();
    QVERIFY(first);
    QCOMPARE(first->text, QStringLiteral("00A1B2C3"));
    QCOMPARE(first->at, t0);
    const QList<ReadLine> rest = ReaderLine::takeQueued();
    QCOMPARE(rest.size(), 1);
    QCOMPARE(rest.at(0).text, QStringLiteral("00D4E5F6"));
    QCOMPARE(rest.at(0).at, t0.addMSecs(300));
    QVERIFY(!ReaderLine::takeFirstQueued());

    // Beyond the bound the oldest give way, counted once; clear() empties the queue.
    for (int i = 0; i < ReaderLine::MaxQueued + 3; ++i)
        ReaderLine::publish(QString::number(i));
    // MaxQueued is 64, as T63 below shows, so 67 lines were published, 0 to 66. The oldest three,
    // 0 to 2, are gone and 3 is now the first. Asking for the count sets it back to 0.
    QCOMPARE(ReaderLine::takeOverflow(), 3);
    QCOMPARE(ReaderLine::takeOverflow(), 0);
    QCOMPARE(ReaderLine::takeFirstQueued()->text, QStringLiteral("3"));
    ReaderLine::clear();
    QCOMPARE(ReaderLine::queuedCount(), 0);

    // A reader's own replies among a flood of cards are no cards: they push none out and are
    // not counted as cards lost; the last line still shows them.
    for (int i = 0; i < ReaderLine::MaxQueued; ++i) {
        ReaderLine::publish(QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')));
        ReaderLine::publish(QStringLiteral("T%1").arg(i));
    }
    QCOMPARE(ReaderLine::copy(), QStringLiteral("T63"));
    // 128 lines were published, but only the 64 cards entered the queue, which they fill exactly.
    // Had the replies been queued too, 64 lines would have been pushed out.
    QCOMPARE(ReaderLine::takeOverflow(), 0);
    const QList<ReadLine> flood = ReaderLine::takeQueued();
    QCOMPARE(flood.size(), ReaderLine::MaxQueued);
    QCOMPARE(flood.first().text, QStringLiteral("00000000"));
    QVERIFY(std::none_of(flood.cbegin(), flood.cend(), [](const ReadLine &l) { return l.text.startsWith(u'T'); }));

    // Lines put back go before those that came meanwhile.
    ReaderLine::publish(QStringLiteral("11111111"));
    const QList<ReadLine> kept = ReaderLine::takeQueued();
    ReaderLine::publish(QStringLiteral("22222222"));
    // 22222222 is already queued when 11111111 comes back; added at the end, the older card would
    // be handled after the newer one.
    ReaderLine::putBack(kept);
    QCOMPARE(ReaderLine::takeFirstQueued()->text, QStringLiteral("11111111"));
    QCOMPARE(ReaderLine::takeFirstQueued()->text, QStringLiteral("22222222"));
    setFixedNow({});
}

// No window is shown, so an application object without a GUI is enough. The include below is
// needed because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstCardCode)
#include "tst_CardCode.moc"
