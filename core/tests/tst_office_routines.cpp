// The data module's plain routines, the department-structure walks and the file version.
#include "core/DepTree.h"
#include "common/FileVersion.h"
#include "core/TMainDM.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

// Checks code that needs no database: static helpers of TMainDM, walks over a DepStructure built
// from rows in memory, and the reading and comparing of file versions. Where a slot has a partner
// ending in _data, Qt Test calls that one first to fill a table and then runs the slot once per
// row. The slots share no state, so each can be run alone or moved.
class TstOfficeRoutines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nameCol_data();
    void nameCol();
    void findInStr_data();
    void findInStr();
    void hex2Dec_data();
    void hex2Dec();
    void xorRoundTrip_data();
    void xorRoundTrip();
    void xorDecodeOddAndInvalid();
    void monthNames_data();
    void monthNames();
    void delForbidSimbol();
    void normTBreak_data();
    void normTBreak();
    void dayInMonthAndIdentDate();
    void makeEven();
    void childListAnyDepth();
    void childListSkipsMissingDepartments();
    void parentList_data();
    void parentList();
    void structureLoopEnds();
    void walk_data();
    void walk();
    void compareVersions_data();
    void compareVersions();
    void fileVersionOfStampedProgram();
    void fileVersionMissing_data();
    void fileVersionMissing();
};

void TstOfficeRoutines::nameCol_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<QString>("letters");
    QTest::newRow("first") << 1 << "A";
    QTest::newRow("last single") << 26 << "Z";
    QTest::newRow("first double") << 27 << "AA";
    // The letters count from 1 to 26 with no zero digit: 52 is 1 * 26 + 26, so AZ, while a plain
    // remainder would be 0 and name no letter. 702 is 26 * 26 + 26, hence ZZ.
    QTest::newRow("Z in second place") << 52 << "AZ";
    QTest::newRow("second letter B") << 53 << "BA";
    QTest::newRow("last of the range") << 702 << "ZZ";
}

void TstOfficeRoutines::nameCol()
{
    QFETCH(int, i);
    QFETCH(QString, letters);
    QCOMPARE(TMainDM::NameCol(i), letters);
}

void TstOfficeRoutines::findInStr_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("num");
    QTest::addColumn<bool>("found");
    QTest::newRow("middle element") << "5,12,7" << "12" << true;
    QTest::newRow("whole list") << "12" << "12" << true;
    QTest::newRow("first element") << "12,5" << "12" << true;
    QTest::newRow("prefix of an element") << "5,120" << "12" << false;
    // The first place where 34 occurs is inside 345, so the search has to go on past a partial hit
    // to the last element.
    QTest::newRow("last after a longer one") << "12,345,34" << "34" << true;
    QTest::newRow("not a whole element") << "10,11" << "1" << false;
    QTest::newRow("empty list") << "" << "1" << false;
}

void TstOfficeRoutines::findInStr()
{
    QFETCH(QString, list);
    QFETCH(QString, num);
    QFETCH(bool, found);
    QCOMPARE(TMainDM::FindInStr(list, num), found);
}

void TstOfficeRoutines::hex2Dec_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("eight F digits") << "FFFFFFFF" << -1;
    QTest::newRow("1A") << "1A" << 26;
    QTest::newRow("1A with dollar") << "$1A" << 26;
    QTest::newRow("lower case") << "1a" << 26;
    QTest::newRow("lowest negative") << "80000000" << int(0x80000000u);
    QTest::newRow("largest positive") << "7FFFFFFF" << 0x7FFFFFFF;
    // Input that cannot be read gives 0, so a caller cannot tell it from a real zero.
    QTest::newRow("not hexadecimal") << "XYZ" << 0;
    QTest::newRow("dollar inside") << "1$A" << 0;
    QTest::newRow("nine digits overflow") << "100000000" << 0;
    // The limit is on the number of digits, not on the value, which would be 1 here.
    QTest::newRow("nine digits with a leading zero") << "000000001" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TstOfficeRoutines::hex2Dec()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(TMainDM::Hex2Dec(text), value);
}

void TstOfficeRoutines::xorRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("three letters") << "abc";
    QTest::newRow("longer than the key") << "password-longer-than-12";
    // Two hexadecimal digits per character hold one byte, while Cyrillic code points lie above
    // 255. The letters must therefore pass through a one-byte form and come back unchanged.
    QTest::newRow("Cyrillic") << "пароль";
    QTest::newRow("empty") << "";
}

void TstOfficeRoutines::xorRoundTrip()
{
    QFETCH(QString, text);
    const QString enc = TMainDM::XorEncode(text);
    QCOMPARE(enc.size(), text.size() * 2);
    QCOMPARE(enc, enc.toLower());
    for (QChar c : enc)
        QVERIFY2(QStringLiteral("0123456789abcdef").contains(c), qPrintable(enc));
    QCOMPARE(TMainDM::XorDecode(enc), text);
    QCOMPARE(TMainDM::XorDecode(enc.toUpper()), text);
}

void TstOfficeRoutines::xorDecodeOddAndInvalid()
{
    const QString enc = TMainDM::XorEncode(QStringLiteral("ab"));
    // A fifth character is ignored.
    QCOMPARE(TMainDM::XorDecode(enc + QLatin1Char('7')), QStringLiteral("ab"));
    // A pair that is not hexadecimal reads as 32 (a blank): the character is key byte XOR 32.
    const int keyByte = TMainDM::XorEncode(QString(QChar(u'A'))).toInt(nullptr, 16) ^ 'A';
    // The key byte is found without being named: encoding A gives key XOR 65, and a second XOR
    // with 65 leaves the key.
    QCOMPARE(TMainDM::XorDecode(QStringLiteral("zz")), QString(QChar(keyByte ^ 32)));
}

void TstOfficeRoutines::monthNames_data()
{
    QTest::addColumn<int>("num");
    QTest::addColumn<QString>("ukr");
    QTest::addColumn<QString>("rus");
    QTest::addColumn<QString>("genitive");
    QTest::newRow("January") << 1 << "Січень" << "Январь" << "января";
    QTest::newRow("May") << 5 << "Травень" << "Май" << "мая";
    QTest::newRow("August") << 8 << "Серпень" << "Август" << "августа";
    QTest::newRow("December") << 12 << "Грудень" << "Декабрь" << "декабря";
    // Outside 1 to 12 the name functions return an error word in their own language, while
    // monthGenitive returns an empty string.
    QTest::newRow("zero") << 0 << "Помилка" << "Ошибка" << "";
    QTest::newRow("thirteen") << 13 << "Помилка" << "Ошибка" << "";
}

void TstOfficeRoutines::monthNames()
{
    QFETCH(int, num);
    QFETCH(QString, ukr);
    QFETCH(QString, rus);
    QFETCH(QString, genitive);
    QCOMPARE(TMainDM::UkrMonth(num), ukr);
    QCOMPARE(TMainDM::RusMonth(num), rus);
    QCOMPARE(core::monthName(num, false), ukr);
    QCOMPARE(core::monthName(num, true), rus);
    QCOMPARE(core::monthGenitive(num), genitive);
}

void TstOfficeRoutines::delForbidSimbol()
{
    // The characters removed are among those Windows forbids in file names. Blanks stay, so the
    // one before the last group is left at the end of the result.
    QCOMPARE(TMainDM::DelForbidSimbol(QStringLiteral("Табель: цех 1/2 \"А\" <*?|\\>")),
             QStringLiteral("Табель цех 12 А "));
}

void TstOfficeRoutines::normTBreak_data()
{
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("dn");
    QTest::addColumn<QString>("dk");
    QTest::addColumn<QString>("wantDn");
    QTest::addColumn<QString>("wantDk");
    // Times of the break are given on an unrelated date: only their time of day counts.
    QTest::newRow("day shift") << "10.03.2024 08:00" << "01.01.2000 12:00" << "01.01.2000 13:00"
                               << "10.03.2024 12:00" << "10.03.2024 13:00";
    QTest::newRow("night shift, break after midnight")
        << "10.03.2024 20:00" << "01.01.2000 01:00" << "01.01.2000 01:30" << "11.03.2024 01:00" << "11.03.2024 01:30";
    // 23:30 still falls on the starting date; the end, 00:30, is earlier than the break's own
    // start and so moves to the 11th.
    QTest::newRow("break over midnight") << "10.03.2024 20:00" << "01.01.2000 23:30" << "01.01.2000 00:30"
                                         << "10.03.2024 23:30" << "11.03.2024 00:30";
    // Two midnight times mean no break. They stay on the shift's own date, although 00:00 is
    // earlier than the 20:00 start and would otherwise belong to the next day.
    QTest::newRow("no break") << "10.03.2024 20:00" << "01.01.2000 00:00" << "01.01.2000 00:00"
                              << "10.03.2024 00:00" << "10.03.2024 00:00";
}

void TstOfficeRoutines::normTBreak()
{
    QFETCH(QString, begin);
    QFETCH(QString, dn);
    QFETCH(QString, dk);
    QFETCH(QString, wantDn);
    QFETCH(QString, wantDk);
    const QString f = QStringLiteral("dd.MM.yyyy HH:mm");
    const QDateTime dBegin = QDateTime::fromString(begin, f);
    QDateTime n = QDateTime::fromString(dn, f);
    QDateTime k = QDateTime::fromString(dk, f);
    // The first argument is midnight of the starting date. The break's start and end are passed by
    // reference and rewritten, so n and k hold the results.
    TMainDM::NormTBreak(QDateTime(dBegin.date(), QTime(0, 0)), dBegin, n, k);
    QCOMPARE(n, QDateTime::fromString(wantDn, f));
    QCOMPARE(k, QDateTime::fromString(wantDk, f));
}

void TstOfficeRoutines::dayInMonthAndIdentDate()
{
    QCOMPARE(TMainDM::DayInMonth(2, 2024), 29);
    QCOMPARE(TMainDM::DayInMonth(2, 1900), 28);
    QCOMPARE(TMainDM::DayInMonth(4, 2023), 30);
    QCOMPARE(TMainDM::DayInMonth(12, 2023), 31);
    QCOMPARE(TMainDM::DayInMonth(13, 2023), 30);
    QCOMPARE(TMainDM::IdentDate(2024, 3, 10), QDate(2024, 3, 10));
    // With month 0 the third argument is the day of the year: 31 days of January and 29 of
    // February make 60.
    QCOMPARE(TMainDM::IdentDate(2024, 0, 60), QDate(2024, 2, 29));
    QCOMPARE(TMainDM::IdentDate(2024, 0, 366), QDate(2024, 12, 31));
    // 2023 has 365 days, so day 366 throws instead of running over into the next year.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TMainDM::IdentDate(2023, 0, 366));
}

void TstOfficeRoutines::makeEven()
{
    // Longer text is cut to the asked length, shorter text is filled with blanks, and a length of
    // 300 is lowered to 255.
    QCOMPARE(TMainDM::MakeEven(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    QCOMPARE(TMainDM::MakeEven(QStringLiteral("ab"), 4), QStringLiteral("ab  "));
    QCOMPARE(TMainDM::MakeEven(QStringLiteral("ab"), 300).size(), 255);
}

namespace {

// An empty parent stands for NULL in the table. The name is filled even when dep is false, so the
// flag alone has to tell the walks that the department is missing.
core::StructRow row(int child, std::optional<int> parent, int pos, bool dep = true)
{
    return {child, parent, pos, dep, QStringLiteral("Dep %1").arg(child)};
}

// A chain 1 -> 2 -> ... -> depth under top department 1, plus a sibling 100 under 1.
QList<core::StructRow> chain(int depth)
{
    QList<core::StructRow> rows{row(1, std::nullopt, 0)};
    for (int c = 2; c <= depth; ++c)
        rows.append(row(c, c - 1, c));
    rows.append(row(100, 1, 1000));
    return rows;
}

} // namespace

void TstOfficeRoutines::childListAnyDepth()
{
    const core::DepStructure st(chain(15));
    QString want = QStringLiteral("1");
    for (int c = 2; c <= 15; ++c)
        want += QLatin1Char(',') + QString::number(c);
    want += QStringLiteral(",100");
    QCOMPARE(st.childList(1), want);
    QCOMPARE(st.childList(14), QStringLiteral("14,15"));
    QCOMPARE(st.childList(15), QStringLiteral("15"));
}

void TstOfficeRoutines::childListSkipsMissingDepartments()
{
    // Siblings in POS order; 5 has no department row and is skipped with its child 6.
    const core::DepStructure st({row(1, 0, 0), row(3, 1, 3), row(2, 1, 1), row(5, 1, 2, false), row(6, 5, 4), row(7, 2, 9)});
    // By position the children of 1 are 2, 5 and 3. After 2 comes its child 7, then 5 is dropped
    // together with 6, and 3 ends the list.
    QCOMPARE(st.childList(1), QStringLiteral("1,2,7,3"));
}

void TstOfficeRoutines::parentList_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("parents");
    // From 47 the walk goes to 12, then 3, then the 0 stored as the parent of 3; the code asked
    // for is not listed.
    QTest::newRow("three levels, top under 0") << 47 << "12,3,0";
    QTest::newRow("top department under 0") << 3 << "0";
    QTest::newRow("no structure row") << 99 << "";
    // A top department stored with a null parent adds an empty element.
    QTest::newRow("deep chain, top under null") << 215 << "214,213,212,211,210,209,208,207,206,205,204,203,202,201,";
}

void TstOfficeRoutines::parentList()
{
    QFETCH(int, code);
    QFETCH(QString, parents);
    QList<core::StructRow> rows{row(3, 0, 0), row(12, 3, 1), row(47, 12, 2), row(201, std::nullopt, 3)};
    for (int c = 202; c <= 215; ++c)
        rows.append(row(c, c - 1, c));
    const core::DepStructure st(rows);
    QCOMPARE(st.parentList(code), parents);
}

void TstOfficeRoutines::structureLoopEnds()
{
    // 2 under 3 under 2: the walks end instead of running for ever.
    const core::DepStructure st({row(1, 0, 0), row(2, 1, 1), row(3, 2, 2), row(2, 3, 3)});
    QCOMPARE(st.childList(1), QStringLiteral("1,2,3"));
    // Department 2 has two rows, with parents 1 and 3, so the exact list depends on which one is
    // taken. The test asks only for a walk that ends with something found.
    QVERIFY(!st.parentList(3).isEmpty());
}

namespace {

// "name/level[+]" for each department of a walk ("+": it has children), and its path.
QStringList walked(const QVector<core::WalkedDepartment> &w)
{
    QStringList out;
    for (const core::WalkedDepartment &d : w) {
        QStringList path = d.ancestors;
        path.append(d.name);
        out.append(QStringLiteral("%1/%2%3 %4").arg(d.name).arg(d.level).arg(d.hasChildren ? QStringLiteral("+") : QString(),
                                                                            path.join(QLatin1Char('>'))));
    }
    return out;
}

} // namespace

// The expected entries fix order, level and path at once. In the first row 1 and 2 are each
// other's parent and neither is a top, yet the walk still has to start, at 1.
void TstOfficeRoutines::walk_data()
{
    QTest::addColumn<QList<core::StructRow>>("rows");
    QTest::addColumn<QList<int>>("roots");   // empty: the whole structure
    QTest::addColumn<QList<int>>("outside");   // departments without a structure row
    QTest::addColumn<QStringList>("expected");
    // Names are "Dep <code>"; a row built with `false` has no department.
    QTest::newRow("a loop A-B-A with C under A: each once, depths of the walk")
        << QList<core::StructRow>{row(1, 2, 0), row(2, 1, 1), row(3, 1, 2)} << QList<int>{}
        << QList<int>{} << QStringList{"Dep 1/0+ Dep 1", "Dep 2/1 Dep 1>Dep 2", "Dep 3/1 Dep 1>Dep 3"};
    // The second row of 1 lies below 2, but 1 was already visited. With no child left to show, 2
    // gets no plus sign: the sign follows the walk and not the stored rows.
    QTest::newRow("a loop below a top department")
        << QList<core::StructRow>{row(10, 0, 0), row(1, 10, 1), row(2, 1, 2), row(1, 2, 3), row(3, 1, 4)} << QList<int>{}
        << QList<int>{} << QStringList{"Dep 10/0+ Dep 10", "Dep 1/1+ Dep 10>Dep 1", "Dep 2/2 Dep 10>Dep 1>Dep 2", "Dep 3/2 Dep 10>Dep 1>Dep 3"};
    QTest::newRow("a department under two parents: once, where first met, with its branch")
        << QList<core::StructRow>{row(1, 0, 0), row(2, 0, 1), row(5, 1, 2), row(6, 5, 3), row(5, 2, 4)} << QList<int>{}
        << QList<int>{} << QStringList{"Dep 1/0+ Dep 1", "Dep 5/1+ Dep 1>Dep 5", "Dep 6/2 Dep 1>Dep 5>Dep 6", "Dep 2/0 Dep 2"};
    // 4 takes up no level: 7 comes out at level 1 directly below 1, with 4 absent from its path. 9
    // follows after 8, because the branch of 4 comes earlier by position.
    QTest::newRow("a row without a department passes its departments to the branch")
        << QList<core::StructRow>{row(1, 0, 0), row(4, 1, 1, false), row(7, 4, 2), row(8, 7, 3), row(9, 1, 4)}
        << QList<int>{}
        << QList<int>{} << QStringList{"Dep 1/0+ Dep 1", "Dep 7/1+ Dep 1>Dep 7", "Dep 8/2 Dep 1>Dep 7>Dep 8", "Dep 9/1 Dep 1>Dep 9"};
    QTest::newRow("a top row without a department: its departments at the top")
        << QList<core::StructRow>{row(4, 0, 0, false), row(7, 4, 1), row(8, 4, 2)} << QList<int>{}
        << QList<int>{} << QStringList{"Dep 7/0 Dep 7", "Dep 8/0 Dep 8"};
    QTest::newRow("departments outside the structure follow by code")
        << QList<core::StructRow>{row(5, 0, 0)} << QList<int>{}
        << QList<int>{99, 3} << QStringList{"Dep 5/0 Dep 5", "Dep 3/0 Dep 3", "Dep 99/0 Dep 99"};
    // Root 2 goes first and takes 3. Root 1 then finds 2 already visited, but still gets 6 through
    // row 4, which has no department. The repeated 2 and the root 4 add nothing more.
    QTest::newRow("roots: a subtree, a root below another one walked once, a code without department")
        << QList<core::StructRow>{row(1, 0, 0), row(2, 1, 1), row(3, 2, 2), row(4, 1, 3, false), row(6, 4, 4)}
        << QList<int>{2, 1, 2, 4}
        << QList<int>{} << QStringList{"Dep 2/0+ Dep 2", "Dep 3/1 Dep 2>Dep 3", "Dep 1/0+ Dep 1", "Dep 6/1 Dep 1>Dep 6"};
}

void TstOfficeRoutines::walk()
{
    QFETCH(QList<core::StructRow>, rows);
    QFETCH(QList<int>, roots);
    QFETCH(QList<int>, outside);
    QFETCH(QStringList, expected);
    // This map tells the walk which departments exist; a code in it that no row has is outside the
    // structure. A QHash keeps no order, so sorting those codes is left to walkAll.
    QHash<int, QString> names;
    for (const core::StructRow &r : rows)
        if (r.hasDepartment)
            names.insert(r.child, r.name);
    for (int c : outside)
        names.insert(c, QStringLiteral("Dep %1").arg(c));
    const core::DepStructure st(rows);
    QCOMPARE(walked(roots.isEmpty() ? st.walkAll(names) : st.walk(roots, names)), expected);
}

void TstOfficeRoutines::compareVersions_data()
{
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<QList<int>>("file");
    QTest::addColumn<int>("sign");
    QTest::newRow("newer file") << QList<int>{4, 2, 5, 100} << QList<int>{4, 3, 0, 10} << -1;
    // Numbers are compared from the left and the first difference decides: 3 against 2 settles it
    // here, although 10 is less than 100 at the end.
    QTest::newRow("older file") << QList<int>{4, 3, 0, 10} << QList<int>{4, 2, 5, 100} << 1;
    QTest::newRow("equal") << QList<int>{4, 3, 0, 10} << QList<int>{4, 3, 0, 10} << 0;
    QTest::newRow("first number decides") << QList<int>{4, 9, 9, 9} << QList<int>{5, 0, 0, 1} << -1;
    QTest::newRow("older first number") << QList<int>{5, 0, 0, 1} << QList<int>{4, 9, 9, 9} << 1;
}

void TstOfficeRoutines::compareVersions()
{
    QFETCH(QList<int>, stored);
    QFETCH(QList<int>, file);
    QFETCH(int, sign);
    const int got = core::compareVersions({stored[0], stored[1], stored[2], stored[3]}, {file[0], file[1], file[2], file[3]});
    // Only the sign is fixed, not the size of the result, so it is reduced to -1, 0 or 1. Negative
    // means the stored version is the lower one.
    QCOMPARE((got > 0) - (got < 0), sign);
}

void TstOfficeRoutines::fileVersionOfStampedProgram()
{
    // This test program is stamped 5.0.0.1 by its build.
    // The file read from disk and the stamp read in memory agree.
    const core::FileVersion v = core::GetFileVersion(QCoreApplication::applicationFilePath());
    QCOMPARE(v.numbers(), (std::array<int, 4>{5, 0, 0, 1}));
    QCOMPARE(core::programVersion().numbers(), v.numbers());
}

void TstOfficeRoutines::fileVersionMissing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // Empty content tells the test not to create the file at all.
    QTest::newRow("missing file") << "absent" << QByteArray();
    QTest::newRow("text file") << "notes.txt" << QByteArray("not a program\n");
    // The literal is split because a hexadecimal escape takes in all hex digits that follow, and
    // the E of ELF is one. These seven bytes start like an ELF header and stop inside it.
    QTest::newRow("truncated program header") << "cut" << QByteArray("\x7f" "ELF\x02\x01\x01", 7);
}

void TstOfficeRoutines::fileVersionMissing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!content.isEmpty()) {
        // The file object ends with this block, which closes the file and writes out its content
        // before GetFileVersion reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    try {
        core::GetFileVersion(path);
        QFAIL("no error");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Can't get file version information for ") + path);
    }
}

// No widgets are created here, so a QCoreApplication is enough; applicationFilePath needs one to
// exist.
QTEST_GUILESS_MAIN(TstOfficeRoutines)
#include "tst_office_routines.moc"
