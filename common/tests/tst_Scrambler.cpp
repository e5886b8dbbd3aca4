/*
 * Pins the text format of the XOR scrambler and the choice of its key. XorEncode turns text into
 * code page 1251 bytes, XORs them with a repeating key and writes two lower-case hex digits a
 * byte; XorDecode reverses this and puts up with malformed input. The tests start with a short key
 * that can be worked by hand, go on to the built-in keys, and end with a key read through IniFile,
 * where a default steps in if none is set.
 */
#include "common/IniFile.h"
#include "common/Scrambler.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace common;

class TestScrambler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Key "AB" (0x41, 0x42) so that each row can be checked by hand; "encodes back" rows are
    // also what XorEncode gives for the text.
    void cases_data()
    {
        QTest::addColumn<QString>("scrambled");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("encodesBack");
        // In hex: 61 ^ 41 = 20, 62 ^ 42 = 20, then the key starts again with 63 ^ 41 = 22.
        QTest::newRow("three letters: six lower-case digits, key wraps") << "202022" << "abc" << true;
        QTest::newRow("Cyrillic through the 1251 code page") << "89a0a1af" << "Иван" << true;
        QTest::newRow("upper-case hex decodes alike") << "89A0A1AF" << "Иван" << false;
        // A digit without a partner is dropped: five characters hold two whole pairs, 20 and 20,
        // hence "ab".
        QTest::newRow("five characters: two pairs, fifth ignored") << "20202" << "ab" << false;
        QTest::newRow("one character: nothing") << "2" << "" << false;
        QTest::newRow("empty") << "" << "" << true;
        // A pair that is not two hex digits counts as 0x20, so 0x41 ^ 0x20 = 0x61 gives "a", and
        // the next pair still meets the second key byte.
        QTest::newRow("non-hex pair: key byte XOR 32") << "zz20" << "ab" << false;
        QTest::newRow("half-hex pair: key byte XOR 32") << "202g" << "ab" << false;
        QTest::newRow("blank in a pair: key byte XOR 32") << " 020" << "ab" << false;
    }
    void cases()
    {
        QFETCH(QString, scrambled);
        QFETCH(QString, text);
        QFETCH(bool, encodesBack);
        const QByteArray key = QByteArrayLiteral("AB");
        QCOMPARE(XorDecode(scrambled, key), text);
        if (encodesBack)
            QCOMPARE(XorEncode(text, key), scrambled);
    }

    void characterOutsideCodePageBecomesQuestionMark()
    {
        const QByteArray key = QByteArrayLiteral("AB");
        // '?' is 0x3f; 0x3f ^ 0x42 = 0x7d. A character beyond the BMP is one '?', too.
        QCOMPARE(XorEncode(QStringLiteral("a✓"), key), QStringLiteral("207d"));
        QCOMPARE(XorEncode(QStringLiteral("a😀"), key), QStringLiteral("207d"));
        QCOMPARE(XorDecode(QStringLiteral("207d"), key), QStringLiteral("a?"));
    }

    void everyByteSurvives()
    {
        const QByteArray key = officeScramblerKeyDefault();
        // A lone pair meets only the first key byte, but XOR with a fixed byte is one-to-one, so
        // the 256 pairs reach every byte of the code page, even 0x98, which 1251 leaves undefined.
        // Each must decode to a character that encodes back.
        for (int b = 0; b < 256; ++b) {
            const QString pair = QString::asprintf("%02x", b);
            QCOMPARE(XorEncode(XorDecode(pair, key), key), pair);
        }
    }

    // Values stored by the programs are readable only with the key that wrote them; these pin
    // the built-in keys.
    void builtInKeys()
    {
        // Fifteen characters are more than either key has, so each expected value covers every key
        // byte and the wrap to the start.
        const QString pw = QStringLiteral("Пароль123456789");
        QCOMPARE(XorEncode(pw, officeScramblerKeyDefault()),
                 QStringLiteral("84d7869cd9ad490b1d59614c7c0f4f"));
        QCOMPARE(XorEncode(pw, terminalScramblerKeyDefault()),
                 QStringLiteral("99d49e9ad3ae55035f156446046e0d"));
        QCOMPARE(XorDecode(QStringLiteral("0a7b3a"), officeScramblerKeyDefault()), QStringLiteral("ALL"));

        // Digits, letters and exactly one punctuation mark; 12 and 13 characters.
        const auto check = [](const QByteArray &key, int length) {
            QCOMPARE(key.size(), length);
            int digits = 0, letters = 0, marks = 0;
            for (char c : key) {
                const QChar q = QLatin1Char(c);
                digits += q.isDigit();
                letters += q.isLetter();
                marks += q.isPunct();
            }
            QVERIFY(digits > 0 && letters > 0);
            QCOMPARE(marks, 1);
            // Together with the single mark this rules out blanks, control characters and symbols
            // such as + or $, which isPunct does not count: one of those would leave the sum short
            // of the length.
            QCOMPARE(digits + letters + marks, length);
        };
        check(officeScramblerKeyDefault(), 12);
        check(terminalScramblerKeyDefault(), 13);
    }

    void keyFromSettings()
    {
        const QByteArray def = officeScramblerKeyDefault();
        QCOMPARE(scramblerKey(nullptr, def), def);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        IniFile ini(dir.filePath(QStringLiteral("Korvantis.INI")));
        QCOMPARE(scramblerKey(&ini, def), def);
        // A key stored as empty text counts as not set, so the default still applies.
        QVERIFY(ini.writeString(QStringLiteral("SECURITY"), QStringLiteral("scramblerkey"), QString()));
        QCOMPARE(scramblerKey(&ini, def), def);
        QVERIFY(ini.writeString(QStringLiteral("Security"), QStringLiteral("ScramblerKey"),
                                QStringLiteral("Site-Key42")));
        QCOMPARE(scramblerKey(&ini, def), QByteArrayLiteral("Site-Key42"));
        QCOMPARE(XorDecode(XorEncode(QStringLiteral("secret"), scramblerKey(&ini, def)),
                           QByteArrayLiteral("Site-Key42")),
                 QStringLiteral("secret"));

        // A Cyrillic key gives one key everywhere: the low byte of each character.
        QVERIFY(ini.writeString(QStringLiteral("Security"), QStringLiteral("ScramblerKey"), QStringLiteral("Ключ")));
        QCOMPARE(scramblerKey(&ini, def), keyFromText(QStringLiteral("Ключ")));
        // К л ю ч are U+041A, U+043B, U+044E and U+0447, so the low bytes are 1a 3b 4e 47, not the
        // code page 1251 bytes the scrambled text itself uses.
        QCOMPARE(keyFromText(QStringLiteral("Ключ")), QByteArray("\x1a\x3b\x4e\x47"));

        // Data of the shared database never takes the settings file's key.
        QCOMPARE(sharedDataKey(), def);
    }
};

QTEST_GUILESS_MAIN(TestScrambler)
#include "tst_Scrambler.moc"
