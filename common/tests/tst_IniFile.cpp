/*
 * Checks common::IniFile against a real file in a temporary folder from both sides: what its typed
 * reads return and which bytes its writes leave on disk. A typical test puts raw bytes at m_path
 * through writeRaw, works through one or more IniFile objects, then compares their answers or the
 * output of readRaw. A second object on the same path shows that a value reached the disk. init
 * removes the file before each test and data row, so a test that skips writeRaw starts with no
 * file at all.
 */
#include "common/tests/FixtureFile.h"
#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using common::IniFile;

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;

    // QVERIFY returns only from the function it stands in, so a failed fixture write marks the
    // test as failed while the calling test runs on.
    void writeRaw(const QByteArray &bytes)
    {
        QVERIFY(common::testing::writeFixture(m_path, bytes));
    }
    // A file that can't be opened gives the same empty array as an empty file.
    QByteArray readRaw()
    {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // failedWriteLeavesOldFile lists the folder and expects exactly this name, so the two must
        // change together.
        m_path = m_dir.filePath(QStringLiteral("Korvantis.INI"));
        QFile::remove(m_path);
    }

    void russianKeysRoundTripOtherCase()
    {
        writeRaw("; настройки программы\n"
                 "[LoginU]\n"
                 "Database=localhost:/srv/db/urv.fdb\n"
                 "\n"
                 "[Отчеты]\n"
                 "; путь к отчетам\n"
                 "Путь к отчетам=/home/otchety\n"
                 "\n"
                 "[Params]\n"
                 "Photo=2\n");
        {
            // The inner block ends the writing object before the reading one opens the file, so
            // the reads below depend on what is on disk.
            IniFile ini(m_path);
            QVERIFY(ini.writeString(QStringLiteral("Отчеты"), QStringLiteral("Сортировка"),
                                    QStringLiteral("TABN")));
            QVERIFY(ini.writeInteger(QStringLiteral("отчеты"), QStringLiteral("ТИП ТАБЕЛЯ"), 3));
            QVERIFY(ini.writeBool(QStringLiteral("Params"), QStringLiteral("Ручной ввод"), true));
            QVERIFY(ini.writeString(QStringLiteral("Графики"), QStringLiteral("Нулевой в праздник"),
                                    QStringLiteral("Да")));
            // Must find Photo=2 and change it in place; a case-sensitive match would add a
            // [PARAMS] section, which the sections() check below would show.
            QVERIFY(ini.writeString(QStringLiteral("PARAMS"), QStringLiteral("photo"),
                                    QStringLiteral("3")));
        }
        IniFile ini(m_path);
        QCOMPARE(ini.readString(QStringLiteral("ОТЧЕТЫ"), QStringLiteral("сортировка")),
                 QStringLiteral("TABN"));
        QCOMPARE(ini.readInteger(QStringLiteral("Отчеты"), QStringLiteral("тип табеля"), 1), 3);
        QCOMPARE(ini.readBool(QStringLiteral("params"), QStringLiteral("РУЧНОЙ ВВОД")), true);
        QCOMPARE(ini.readString(QStringLiteral("графики"), QStringLiteral("НУЛЕВОЙ В ПРАЗДНИК")),
                 QStringLiteral("Да"));
        QCOMPARE(ini.readString(QStringLiteral("loginu"), QStringLiteral("DATABASE")),
                 QStringLiteral("localhost:/srv/db/urv.fdb"));
        QCOMPARE(ini.readString(QStringLiteral("Отчеты"), QStringLiteral("Путь к отчетам")),
                 QStringLiteral("/home/otchety"));
        QCOMPARE(ini.sections(), (QStringList{QStringLiteral("LoginU"), QStringLiteral("Отчеты"),
                                              QStringLiteral("Params"), QStringLiteral("Графики")}));

        // Comments, untouched keys and the existing key's spelling stay as they were; the new
        // keys join their own section.
        const QString text = QString::fromUtf8(readRaw());
        QVERIFY(text.startsWith(QStringLiteral("; настройки программы\n[LoginU]\n")));
        QVERIFY(text.contains(QStringLiteral("[Отчеты]\n; путь к отчетам\nПуть к отчетам=/home/otchety\n"
                                             "Сортировка=TABN\nТИП ТАБЕЛЯ=3\n\n[Params]\n")));
        QVERIFY(text.contains(QStringLiteral("Photo=3\nРучной ввод=1\n")));
        // A new section goes to the end of the file: the first \n ends the previous key's line,
        // the second makes one blank line before the header.
        QVERIFY(text.endsWith(QStringLiteral("\n\n[Графики]\nНулевой в праздник=Да\n")));
    }

    void typedReads_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("asInt");      // default 77
        QTest::addColumn<int>("asBool");     // -1: the default (passed as true)
        QTest::addColumn<double>("asFloat"); // default -1

        QTest::newRow("plain number") << "42" << 42 << 1 << 42.0;
        QTest::newRow("zero is false") << "0" << 0 << 0 << 0.0;
        QTest::newRow("negative") << "-7" << -7 << 1 << -7.0;
        QTest::newRow("blanks around") << "  15  " << 15 << 1 << 15.0;
        // 1 * 16 + 10 = 26. The bool goes with the integer and is true, while readFloat doesn't
        // take the dollar form and gives its default.
        QTest::newRow("hex with dollar") << "$1A" << 26 << 1 << -1.0;
        QTest::newRow("not a number") << "abc" << 77 << -1 << -1.0;
        QTest::newRow("empty value") << "" << 77 << -1 << -1.0;
        QTest::newRow("decimal point") << "1.5" << 77 << -1 << 1.5;
        // readFloat takes a comma as well as a point. readInteger takes neither: 2,25 is not cut
        // to 2 but gives the default 77.
        QTest::newRow("decimal comma") << "2,25" << 77 << -1 << 2.25;
        QTest::newRow("Boolean word") << "True" << 77 << -1 << -1.0;
        // The value is above 2147483647, the largest int, so readInteger must give the default and
        // not a wrapped number; a double holds it exactly.
        QTest::newRow("too large for int") << "99999999999" << 77 << -1 << 99999999999.0;
        QTest::newRow("number then text") << "12abc" << 77 << -1 << -1.0;
    }
    void typedReads()
    {
        QFETCH(QString, raw);
        QFETCH(int, asInt);
        QFETCH(int, asBool);
        QFETCH(double, asFloat);
        writeRaw("[Считыватель]\nТайм аут=" + raw.toUtf8() + "\n");
        IniFile ini(m_path);
        const QString s = QStringLiteral("Считыватель");
        const QString k = QStringLiteral("Тайм аут");
        QCOMPARE(ini.readInteger(s, k, 77), asInt);
        // One default alone can't tell a parsed value from a fallback: "42" would give true with
        // the default true even if it were never parsed. With both defaults tried, a parsed value
        // must come out the same twice and an unparsed one must follow the default.
        QCOMPARE(ini.readBool(s, k, true), asBool < 0 ? true : asBool == 1);
        QCOMPARE(ini.readBool(s, k, false), asBool < 0 ? false : asBool == 1);
        QCOMPARE(ini.readFloat(s, k, -1.0), asFloat);
    }

    void typedWritesReadBack()
    {
        IniFile ini(m_path);
        const QString s = QStringLiteral("Удаление");
        QVERIFY(ini.writeFloat(s, QStringLiteral("f"), 0.1));
        // 0.0625 is 1/16, so this number is exact in binary, but it needs nine digits; a writer
        // that kept six would lose the end of it.
        QVERIFY(ini.writeFloat(s, QStringLiteral("big"), -12345.0625));
        QVERIFY(ini.writeBool(s, QStringLiteral("no"), false));
        // Day and month are both below 13, so swapping them would still give a valid date; the
        // text check below pins the order as day, month, year.
        QVERIFY(ini.writeDate(s, QStringLiteral("d"), QDate(2024, 3, 5)));
        QVERIFY(ini.writeInteger(s, QStringLiteral("Год1"), 2023));
        QCOMPARE(ini.readString(s, QStringLiteral("f")), QStringLiteral("0.1"));
        QCOMPARE(ini.readString(s, QStringLiteral("no")), QStringLiteral("0"));
        QCOMPARE(ini.readString(s, QStringLiteral("d")), QStringLiteral("05.03.2024"));

        IniFile again(m_path);
        QCOMPARE(again.readFloat(s, QStringLiteral("f")), 0.1);
        QCOMPARE(again.readFloat(s, QStringLiteral("big")), -12345.0625);
        QCOMPARE(again.readBool(s, QStringLiteral("no"), true), false);
        QCOMPARE(again.readDate(s, QStringLiteral("d")), QDate(2024, 3, 5));
        QCOMPARE(again.readInteger(s, QStringLiteral("год1")), 2023);
        // Not a date: the default.
        QCOMPARE(again.readDate(s, QStringLiteral("Год1"), QDate(2000, 1, 1)), QDate(2000, 1, 1));
    }

    void missingKeysAndEmptyValues()
    {
        writeRaw("[Login]\nTimeKeeper=\n");
        IniFile ini(m_path);
        // A key that is there with an empty value reads as empty, not as the default.
        QCOMPARE(ini.readString(QStringLiteral("Login"), QStringLiteral("TimeKeeper"),
                                QStringLiteral("x")),
                 QString());
        // Tells an empty value from a missing key, which readString can't do when its default is
        // empty too.
        QVERIFY(ini.valueExists(QStringLiteral("LOGIN"), QStringLiteral("timekeeper")));
        QCOMPARE(ini.readString(QStringLiteral("Login"), QStringLiteral("Other"), QStringLiteral("x")),
                 QStringLiteral("x"));
        QCOMPARE(ini.readString(QStringLiteral("Nope"), QStringLiteral("TimeKeeper"),
                                QStringLiteral("x")),
                 QStringLiteral("x"));
        // The read from [Nope] above must not have created the section.
        QVERIFY(!ini.sectionExists(QStringLiteral("Nope")));
    }

    void brokenFilesReadAsDefaults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray garbage;
        // 7919 is odd, so 256 steps in a row give all 256 byte values, and 4096 steps give each of
        // them 16 times, with line ends, brackets and zeros among them. The sequence is fixed, so
        // a failure can be repeated.
        for (int i = 0; i < 4096; ++i)
            garbage.append(char((i * 7919 + 13) & 0xFF));
        QTest::newRow("binary garbage") << garbage;
        QTest::newRow("lines without equals") << QByteArray("[Params]\nPhoto\n2\n=3\n");
        QTest::newRow("keys before any section") << QByteArray("Photo=2\n[Other]\nx=1\n");
        // Without its closing bracket the line opens no section, so Photo=2 below it belongs to
        // none and the read gives 9.
        QTest::newRow("unclosed section header") << QByteArray("[Params\nPhoto=2\n");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("only zero bytes") << QByteArray(100, '\0');
    }
    void brokenFilesReadAsDefaults()
    {
        QFETCH(QByteArray, bytes);
        writeRaw(bytes);
        IniFile ini(m_path);
        QCOMPARE(ini.readInteger(QStringLiteral("Params"), QStringLiteral("Photo"), 9), 9);
        QCOMPARE(ini.readString(QStringLiteral("Params"), QStringLiteral("Photo"), QStringLiteral("d")),
                 QStringLiteral("d"));
        // And a write still works and reads back.
        QVERIFY(ini.writeInteger(QStringLiteral("Params"), QStringLiteral("Photo"), 1));
        // The new object has to find [Params] on disk, so the write must have added a section that
        // parses in spite of the broken text around it.
        QCOMPARE(IniFile(m_path).readInteger(QStringLiteral("Params"), QStringLiteral("Photo"), 9), 1);
    }

    void missingFileReadsAsDefaultsAndIsCreated()
    {
        IniFile ini(m_path);
        QVERIFY(ini.sections().isEmpty());
        QCOMPARE(ini.readInteger(QStringLiteral("Поиск"), QStringLiteral("Год"), 2003), 2003);
        QVERIFY(ini.writeInteger(QStringLiteral("Поиск"), QStringLiteral("Год"), 2024));
        // Compares the whole file: UTF-8 with no byte order mark, LF line ends and no blank line
        // ahead of the first section.
        QCOMPARE(readRaw(), QByteArray("[Поиск]\nГод=2024\n"));
    }

    void windowsFileKeepsItsForm()
    {
        // BOM, CRLF, Windows-1251 text ("[Отчеты]" / "Сортировка=FIO") as the old program wrote it.
        writeRaw("\xEF\xBB\xBF[Params]\r\nPhoto=2\r\n");
        {
            IniFile ini(m_path);
            // The byte order mark must not count as part of the first line, or the [Params] header
            // would not be recognised.
            QCOMPARE(ini.readInteger(QStringLiteral("Params"), QStringLiteral("Photo")), 2);
            QVERIFY(ini.writeInteger(QStringLiteral("Params"), QStringLiteral("Intent"), 1));
            QCOMPARE(readRaw(), QByteArray("\xEF\xBB\xBF[Params]\r\nPhoto=2\r\nIntent=1\r\n"));
        }
        // These bytes are not valid UTF-8: CE needs a following byte from 80 to BF, and F2 is not
        // one. That sets this text apart from the UTF-8 files above.
        writeRaw("[\xCE\xF2\xF7\xE5\xF2\xFB]\r\n\xD1\xEE\xF0\xF2\xE8\xF0\xEE\xE2\xEA\xE0=FIO\r\n");
        IniFile ini(m_path);
        QCOMPARE(ini.readString(QStringLiteral("отчеты"), QStringLiteral("СОРТИРОВКА")),
                 QStringLiteral("FIO"));
        // Written back as UTF-8, the section and key unchanged.
        QVERIFY(ini.writeString(QStringLiteral("Отчеты"), QStringLiteral("Тип табеля"),
                                QStringLiteral("2")));
        QCOMPARE(QString::fromUtf8(readRaw()),
                 QStringLiteral("[Отчеты]\r\nСортировка=FIO\r\nТип табеля=2\r\n"));
    }

    void eraseAndDelete()
    {
        writeRaw("[A]\nx=1\ny=2\nX=3\n[B]\nz=1\n[a]\nw=4\n");
        IniFile ini(m_path);
        // Of x and X only the first spelling is listed, and w is missing because keys come from
        // the first of the two sections that match.
        QCOMPARE(ini.keys(QStringLiteral("a")), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
        // Both x=1 and X=3 must go; if only the first did, X=3 would still answer to x and the
        // next check would fail.
        QVERIFY(ini.deleteKey(QStringLiteral("A"), QStringLiteral("X")));
        QVERIFY(!ini.valueExists(QStringLiteral("A"), QStringLiteral("x")));
        // Deleting a key that isn't there counts as success.
        QVERIFY(ini.deleteKey(QStringLiteral("A"), QStringLiteral("none")));
        // Removes [A] and [a] together, so only [B] is left.
        QVERIFY(ini.eraseSection(QStringLiteral("a")));
        QCOMPARE(ini.sections(), QStringList{QStringLiteral("B")});
        QCOMPARE(readRaw(), QByteArray("[B]\nz=1\n"));
    }

    void structureBreakingWritesAreRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Written as it stands, this value would take three lines and read back as a new section
        // [Evil] with a key k.
        QTest::newRow("line break in value") << "LoginU" << "Password" << "x\n[Evil]\nk=v";
        QTest::newRow("carriage return in value") << "LoginU" << "Password" << "x\rk=v";
        // The line would be a=b=v, which can't be told from key a with the value b=v.
        QTest::newRow("equals in key") << "LoginU" << "a=b" << "v";
        QTest::newRow("bracket in section") << "Login]x" << "k" << "v";
        QTest::newRow("empty key") << "LoginU" << "" << "v";
        QTest::newRow("empty section") << "" << "k" << "v";
        QTest::newRow("key looks like a comment") << "LoginU" << ";k" << "v";
    }
    void structureBreakingWritesAreRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        writeRaw("[LoginU]\nPassword=abc\n");
        IniFile ini(m_path);
        QVERIFY(!ini.writeString(section, key, value));
        QCOMPARE(readRaw(), QByteArray("[LoginU]\nPassword=abc\n"));
    }

    void failedWriteLeavesOldFile()
    {
        writeRaw("[S]\nk=old\n");
        IniFile ini(m_path);
        // A file-size limit makes the write fail the way a full disk does, for root as well.
        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        // Only the soft limit drops, since a process without privileges may raise it again up to
        // the hard one. The old file's 10 bytes fit into 64, the new text with its 200 letters
        // doesn't.
        small.rlim_cur = 64;
        // By default SIGXFSZ ends the process; when it is ignored, the write call fails with an
        // error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is checked only after the limit and the handler are restored: a failing
        // QVERIFY returns at once and would leave the 64-byte limit on for later tests.
        const bool written = ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QString(200, u'x'));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!written);
        QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("old"));
        QCOMPARE(readRaw(), QByteArray("[S]\nk=old\n"));
        // No partly written second file may show up beside the old one.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Korvantis.INI")});
    }

    void unreadableFileIsNotOverwritten()
    {
        if (geteuid() == 0)
            QSKIP("root reads any file");
        writeRaw("[S]\nk=old\n");
        // Writing stays allowed and only reading is refused, so a writer that took the unreadable
        // file for an empty one could replace it and lose k=old.
        QVERIFY(QFile::setPermissions(m_path, QFileDevice::WriteOwner));
        IniFile ini(m_path);
        QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")),
                 QStringLiteral("d"));
        QVERIFY(!ini.writeString(QStringLiteral("S"), QStringLiteral("j"), QStringLiteral("v")));
        QVERIFY(QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readRaw(), QByteArray("[S]\nk=old\n"));
    }

    void writeKeepsChangesOfAnotherProgram()
    {
        // Both objects exist before the file does, so mine can't have seen the other's key when it
        // was built; its write has to take in what the file holds by then.
        IniFile mine(m_path);
        IniFile other(m_path);
        QVERIFY(other.writeString(QStringLiteral("Login"), QStringLiteral("TimeKeeper"),
                                  QStringLiteral("ivanov")));
        QVERIFY(mine.writeInteger(QStringLiteral("Params"), QStringLiteral("Photo"), 1));
        IniFile check(m_path);
        QCOMPARE(check.readString(QStringLiteral("Login"), QStringLiteral("TimeKeeper")),
                 QStringLiteral("ivanov"));
        QCOMPARE(check.readInteger(QStringLiteral("Params"), QStringLiteral("Photo")), 1);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_IniFile.moc"
