// The workbook layer: what it writes is read back by an independent reader (openpyxl, through
// workbook_check.py) and, at the end, opened by LibreOffice.

#include "common/tests/FixtureFile.h"
#include "common/Workbook.h"
#include "common/WholeFile.h"
#include "common/WorkbookFiles.h"
#include "common/WorkbookScript.h"
#include "common/XlsxFormula.h"
#include "common/tests/SmallDisk.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <optional>

using namespace common;

// QTest::addColumn and QFETCH carry their values through QVariant, which needs the type known to
// Qt's meta-type system. The value column of valuesBeyondTheSpreadsheet_data() is a CellValue, so
// its rows depend on this declaration. It stands outside any namespace, as the macro requires.
Q_DECLARE_METATYPE(common::CellValue)

namespace {
// An absolute path, so that another python3 found earlier in PATH, which may lack openpyxl, is not
// started instead. initTestCase() checks that it exists before a test uses it.
const QString kPython = QStringLiteral("/usr/bin/python3");
}

// Qt Test runs the private slots in the order they are declared, and libreOfficeOpensAll() counts
// on that: it stands last and converts the files the earlier tests listed in m_produced. Most
// tests build a workbook, write it through save(), let CHECKED hand it to the Python checker, and
// often open it again with Workbook::open(). The tests share one temporary folder, so a file
// listed for LibreOffice must not be overwritten by a later test under the same name. A new test
// belongs above libreOfficeOpensAll() if its file should be converted too.
class TestWorkbook : public QObject
{
    Q_OBJECT

private:
    // The folder goes with its contents when the test object is destroyed, unless initTestCase()
    // switches that off. It is shared by all tests, and by all data rows of one test, which write
    // over the files of the row before.
    QTemporaryDir m_dir;
    // A file saved twice is listed twice. That does no harm, because libreOfficeOpensAll() names
    // its copies by position in this list, not by file name.
    QStringList m_produced;   // every workbook written, for the LibreOffice check

    // Only joins the names: a subfolder such as "reports" in the argument is not created here.
    // Several tests use this to see whether the code under test creates it.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString script() const
    {
        // The source folder compiled into the test is only the fallback. Setting KORV_SOURCE_DIR
        // at run time lets the built test find its checker after the sources have moved.
        return qEnvironmentVariable("KORV_SOURCE_DIR", QStringLiteral(KORV_SOURCE_DIR))
            + QStringLiteral("/common/tests/workbook_check.py");
    }
    // Runs one case of the checker on the files; the test fails with what the checker printed.
    bool check(const QString &kase, const QStringList &files, QString *output)
    {
        // Errors and ordinary output come through one channel, so a Python traceback lands in the
        // text that the failing test shows.
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(kPython, QStringList{script(), kase} + files);
        // False covers both a checker still running after two minutes and a Python that could not
        // be started, so the message below may mean either.
        if (!p.waitForFinished(120000)) {
            *output = QStringLiteral("checker did not finish");
            return false;
        }
        *output = QString::fromUtf8(p.readAll());
        // The exit status is looked at first because the exit code means nothing after a crash.
        // The checker passes by ending with 0; an uncaught Python exception ends with another
        // code.
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // Use this rather than Workbook::save() when LibreOffice is to open the file at the end.
    // Sources, templates and packages with placeholder parts are saved directly and stay out of
    // the list.
    void save(Workbook &wb, const QString &file)
    {
        // When the save throws, the next line is not reached, so a file that was not written does
        // not get into the list.
        wb.save(file);
        m_produced << file;
    }
    // A copy of the package `from` whose first sheet is the Python expression `sheet` (over
    // `old`, the sheet's XML as it was), deflated.
    bool rewriteSheet(const QString &from, const QString &to, const QString &sheet)
    {
        // The expression becomes part of a Python conditional, so it is evaluated for sheet1.xml
        // alone and the other parts are copied byte for byte. It must give bytes: "old+b' '*10"
        // appends ten blanks to the sheet, while a bytes literal replaces it whole.
        QProcess p;
        p.start(kPython, {QStringLiteral("-c"),
                          QStringLiteral("import zipfile,sys\n"
                                         "src=zipfile.ZipFile(sys.argv[1]);dst=zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_DEFLATED)\n"
                                         "for n in src.namelist():\n"
                                         "    old=src.read(n)\n"
                                         "    dst.writestr(n, (%1) if n=='xl/worksheets/sheet1.xml' else old)\n"
                                         "dst.close()")
                              .arg(sheet),
                          from, to});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // Copies a package with its parts (a dict `parts` of name -> bytes) changed by a script.
    bool repack(const QString &from, const QString &to, const QString &script)
    {
        // The script is pasted in as top-level statements between reading and writing, so its
        // first line must not be indented. It works on the dict in place: assigning a key adds or
        // replaces a part. A lookup of a part the source lacks raises KeyError, Python ends with a
        // non-zero code and the caller gets false.
        QProcess p;
        p.start(kPython, {QStringLiteral("-c"),
                          QStringLiteral("import zipfile,sys\n"
                                         "src=zipfile.ZipFile(sys.argv[1]);parts={n:src.read(n) for n in src.namelist()}\n"
                                         "%1\n"
                                         "dst=zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_DEFLATED)\n"
                                         "for n,b in parts.items(): dst.writestr(n,b)\n"
                                         "dst.close()")
                              .arg(script),
                          from, to});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    static QByteArray pythonOutput(const QString &code, const QString &file)
    {
        // Only standard output is returned and the exit status is not looked at, so a script that
        // fails gives empty bytes. A caller that checks for something absent does well to check
        // for something present too, as unusedPartsOfSheetsLeftOut() does with the drawing.
        QProcess p;
        p.start(kPython, {QStringLiteral("-c"), code, file});
        p.waitForFinished(60000);
        return p.readAllStandardOutput();
    }
    static QStringList namesIn(const QString &file)
    {
        // Python prints one part name per line. SkipEmptyParts drops the empty piece after the
        // last line break, so the list holds the names alone.
        return QString::fromUtf8(pythonOutput(QStringLiteral("import zipfile,sys\n"
                                                             "print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))"),
                                              file))
            .split(u'\n', Qt::SkipEmptyParts);
    }
    static QByteArray contentTypesOf(const QString &file)
    {
        // sys.stdout.write adds no line break, unlike print, so the caller gets the part's text
        // exactly as it is in the package.
        return pythonOutput(QStringLiteral("import zipfile,sys\n"
                                           "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('[Content_Types].xml').decode())"),
                            file);
    }
    static QByteArray image(const char *format, int w, int h)
    {
        // A QImage made from a size alone has undefined pixels, hence the fill. What is returned
        // is a complete encoded image file in the named format, such as addPicture() takes, not
        // raw pixels.
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, format);
        return bytes;
    }

    // A saved workbook whose first sheet holds "шаблон" in A1 (and a picture at B2), to be
    // made into a template by repack().
    QString templateSource(const QString &name, bool picture)
    {
        Workbook wb;
        wb.sheet(1).setValue("A1", QStringLiteral("шаблон"));
        // The picture is what gives the package a drawing part and its relationship file. Tests
        // whose scripts edit xl/drawings/_rels/drawing1.xml.rels or look for "<drawing " in the
        // sheet must pass true; without a picture those parts are not there and the script stops.
        if (picture)
            wb.sheet(1).addPicture(image("PNG", 20, 10), 2, 2, 20, 10);
        const QString source = path(name);
        wb.save(source);
        return source;
    }

// A macro because QVERIFY2 fails by returning from the function it stands in: inside a helper it
// would leave only the helper and the test would run on. The case name must be a string literal,
// for QStringLiteral; the remaining arguments go to the checker in the order given.
#define CHECKED(kase, ...)                                                                          \
    do {                                                                                            \
        QString checkerOutput;                                                                      \
        bool ok = check(QStringLiteral(kase), QStringList{__VA_ARGS__}, &checkerOutput);            \
        QVERIFY2(ok, qPrintable(checkerOutput));                                                    \
    } while (false)

private Q_SLOTS:
    // When a check here fails, Qt Test runs none of the test functions. A missing Python or
    // checker script is therefore reported once, not by each test that needs it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Any value counts, even an empty one, since only the variable's presence is tested. The
        // folder then survives the run and its path is printed, so that a failing workbook can be
        // opened by hand.
        if (qEnvironmentVariableIsSet("KORV_KEEP_TEST_FILES")) {
            m_dir.setAutoRemove(false);
            qInfo("workbooks kept in %s", qPrintable(m_dir.path()));
        }
        QVERIFY2(QFile::exists(kPython), "python3 of the system is needed (python3-openpyxl)");
        QVERIFY2(QFile::exists(script()), qPrintable(script()));
    }

    // The rows cover what Range normalises (dollar signs, letter case, swapped corners, a sheet
    // prefix) and what it refuses (row 0, a missing second corner, a row paired with a column).
    // Whole columns and whole rows keep their short form and do not become cell corners.
    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("normal");   // empty: refused
        QTest::newRow("cell") << "B3" << "B3";
        QTest::newRow("absolute area") << "$A$1:$C$5" << "A1:C5";
        QTest::newRow("corners swapped") << "D7:B3" << "B3:D7";
        QTest::newRow("whole column") << "AD:AD" << "AD:AD";
        QTest::newRow("whole rows") << "5:7" << "5:7";
        // The far corner of the sheet. XFD is 24 x 676 + 6 x 26 + 4 = 16384 and 1048576 is the
        // last row; "XFE1" and "A1048577" below go one past each limit and must throw.
        QTest::newRow("last cell") << "XFD1048576" << "XFD1048576";
        QTest::newRow("lower case") << "ab12" << "AB12";
        QTest::newRow("sheet prefix") << "Tab!A1:B2" << "A1:B2";
        QTest::newRow("row zero") << "A0" << "";
        QTest::newRow("column beyond") << "XFE1" << "";
        QTest::newRow("row beyond") << "A1048577" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("half range") << "A1:" << "";
        QTest::newRow("mixed kinds") << "1:A" << "";
    }
    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, normal);
        if (normal.isEmpty()) {
            // The braces matter. As a statement of its own, Range(address) with parentheses would
            // declare a new variable called address instead of building a range from the fetched
            // text, and the refusal would not be tested.
            QVERIFY_THROWS_EXCEPTION(WorkbookError, Range{address});
            return;
        }
        QCOMPARE(Range(address).address(), normal);
    }

    // The numbers sit where the letters roll over: 26 is Z and 27 is AA, 52 is AZ and 53 is BA,
    // 702 is ZZ and 703 is AAA, and 16384 is the last column. A slip by one in the base-26
    // arithmetic, which has no digit for zero, shows at one of them.
    void columnNames()
    {
        for (int c : {1, 26, 27, 52, 53, 702, 703, 16384})
            QCOMPARE(columnNumber(columnName(c)), c);
        // AD is 1 x 26 + 4 = 30. The round trip above would also pass if both functions were wrong
        // in the same way, so this pins one name to its number.
        QCOMPARE(columnName(30), QStringLiteral("AD"));
        // Input out of range gives an empty name or 0 here rather than an exception. "A1" is a
        // cell address and not a column name, so its digit makes the result 0.
        QCOMPARE(columnName(0), QString());
        QCOMPARE(columnNumber(u"A1"), 0);
    }

    // The column "at" is the first row or column touched, counted from 1, and "count" says how
    // many. An insert pushes "at" itself away: with two rows inserted at 3, A5 becomes A7 and B2
    // stays. The kind travels as an int, so the enumeration needs no meta-type of its own.
    void formulaShift_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        using E = xlsx::RefEdit;
        QTest::newRow("row below insert moves") << "A5+B2" << int(E::InsertRows) << 3 << 2 << "A7+B2";
        QTest::newRow("range grows over insert") << "SUM(A2:A5)" << int(E::InsertRows) << 3 << 1 << "SUM(A2:A6)";
        QTest::newRow("absolute moves too") << "$A$5" << int(E::InsertRows) << 5 << 1 << "$A$6";
        QTest::newRow("whole columns stay on rows") << "SUM(B:B)" << int(E::InsertRows) << 1 << 4 << "SUM(B:B)";
        QTest::newRow("whole rows move") << "SUM(3:4)" << int(E::InsertRows) << 2 << 1 << "SUM(4:5)";
        QTest::newRow("deleted cell") << "A3*2" << int(E::DeleteRows) << 3 << 1 << "#REF!*2";
        // Rows 4 to 6 go and the end of the range lies below them, so 9 - 3 = 6. Two rows further
        // down the end itself is deleted: SUM(A2:A5) without rows 5 and 6 falls back to the last
        // row kept, 4.
        QTest::newRow("range shrinks") << "SUM(A2:A9)" << int(E::DeleteRows) << 4 << 3 << "SUM(A2:A6)";
        // Rows 3 to 6 go and take both ends of A4:A5 with them. Nothing of the range is left to
        // shrink to, so the whole reference turns into one #REF!.
        QTest::newRow("range deleted whole") << "SUM(A4:A5)" << int(E::DeleteRows) << 3 << 4 << "SUM(#REF!)";
        QTest::newRow("range end deleted") << "SUM(A2:A5)" << int(E::DeleteRows) << 5 << 2 << "SUM(A2:A4)";
        QTest::newRow("column insert") << "C1+$D$2" << int(E::InsertColumns) << 3 << 1 << "D1+$E$2";
        QTest::newRow("column delete") << "SUM(A1:E1)" << int(E::DeleteColumns) << 2 << 2 << "SUM(A1:C1)";
        QTest::newRow("string literal untouched") << "\"A5\"&A5" << int(E::InsertRows) << 1 << 1 << "\"A5\"&A6";
        // LOG10 reads like a cell address, because LOG is column 8509 and within the limit. Only
        // the bracket after it marks a function; without that check an insert at row 1 would turn
        // it into LOG11.
        QTest::newRow("function with digits") << "LOG10(A5)" << int(E::InsertRows) << 1 << 1 << "LOG10(A6)";
        QTest::newRow("other sheet untouched") << "Other!A5+A5" << int(E::InsertRows) << 1 << 1 << "Other!A5+A6";
        QTest::newRow("own sheet named") << "'Tab'!A5+Tab!B5" << int(E::InsertRows) << 1 << 1 << "'Tab'!A6+Tab!B6";
        QTest::newRow("defined name kept") << "Print_Area+A1" << int(E::InsertRows) << 1 << 1 << "Print_Area+A2";
        // The sheet name equals the edited sheet's, but the [1] in front points to another
        // workbook, so the reference must not move.
        QTest::newRow("external workbook kept") << "[1]Tab!A5" << int(E::InsertRows) << 1 << 1 << "[1]Tab!A5";
    }
    void formulaShift()
    {
        QFETCH(QString, formula);
        QFETCH(int, kind);
        QFETCH(int, at);
        QFETCH(int, count);
        QFETCH(QString, expected);
        // The same sheet name is passed twice, so a reference without a prefix and one that names
        // Tab both mean the edited sheet and move. "Other!A5" in the rows above stays for the same
        // reason.
        xlsx::RefEdit e{xlsx::RefEdit::Kind(kind), at, count};
        QCOMPARE(xlsx::shiftReferences(formula, QStringLiteral("Tab"), QStringLiteral("Tab"), e), expected);
    }

    void formulaCopyAndRename()
    {
        // A copy six rows down and one column right moves only the parts without a dollar sign: C1
        // becomes D7, C$1 becomes D$1, $C1 becomes $C7 and $C$1 stays. An insert differs, as it
        // moves absolute references too.
        QCOMPARE(xlsx::translateReferences(QStringLiteral("C1*2+$C$1+C$1+$C1"), 6, 1),
                 QStringLiteral("D7*2+$C$1+D$1+$C7"));
        // Two rows up from A2 would be row 0, which does not exist, so that reference becomes
        // #REF!. The whole column B:B has no row to move and only goes one column to the right.
        QCOMPARE(xlsx::translateReferences(QStringLiteral("A2+B:B"), -2, 1), QStringLiteral("#REF!+C:C"));
        // Sheet names are matched without regard to case or quotes, so 'табель' is renamed as
        // well. The new name contains blanks and must be quoted even where the old one was not.
        QCOMPARE(xlsx::renameSheetReferences(QStringLiteral("Табель!A1+'табель'!B2+Другой!C3"),
                                             QStringLiteral("Табель"), QStringLiteral("Табель за март")),
                 QStringLiteral("'Табель за март'!A1+'Табель за март'!B2+Другой!C3"));
        // A name that reads like a cell address needs quotes, or B1!A1 could not be told from a
        // cell reference. An apostrophe inside a name is doubled within the quotes.
        QCOMPARE(xlsx::sheetPrefix(QStringLiteral("B1")), QStringLiteral("'B1'"));
        QCOMPARE(xlsx::sheetPrefix(QStringLiteral("Tab")), QStringLiteral("Tab"));
        QCOMPARE(xlsx::sheetPrefix(QStringLiteral("It's")), QStringLiteral("'It''s'"));
    }

    // Rows 1 to 13 each hold one kind of value, so that the checker and our own reader can test
    // them by address. A new value changes lastRow() below and must be known to the checker's
    // "values" case.
    void valuesAndTypes()
    {
        Workbook wb;
        Worksheet &ws = wb.sheet(1);
        ws.setValue(1, 1, QStringLiteral("Привет, мир"));
        ws.setValue(2, 1, 3.25);
        ws.setValue(3, 1, 42);
        ws.setValue(4, 1, QDate(2024, 3, 15));
        ws.setValue(5, 1, QDateTime(QDate(2024, 3, 15), QTime(8, 30)));
        ws.setValue(6, 1, true);
        // The leading equals sign is the way people write a formula and not part of what is kept:
        // the text read back below is "SUM(A2:A3)" without it.
        ws.setValue(7, 1, CellValue::formula(QStringLiteral("=SUM(A2:A3)")));
        // A leading apostrophe marks the rest as text, as in a spreadsheet. It is not stored
        // itself, and the zeros it protects survive: the cell reads back as "00123".
        ws.setValue("A8", QStringLiteral("'00123"));
        ws.setValue("A9", QStringLiteral("123"));
        ws.setValue("A10", QStringLiteral("x"));
        // An empty text clears the cell instead of storing a text of no characters, so the type
        // read back below is Empty and the "x" from the line above is gone.
        ws.setValue("A10", QString());
        ws.setValue("A11", QStringLiteral("первая\nвторая"));
        ws.setValue("A12", QStringLiteral("a<b & \"c\" > d"));
        ws.setValue("A13", CellValue::error(QStringLiteral("#N/A")));
        ws.setValue("B1", 1);
        ws.setValue("B1", 2);
        const QString file = path(QStringLiteral("values.xlsx"));
        save(wb, file);
        CHECKED("values", file);

        // and our own reader gets the same back
        Workbook back = Workbook::open(file);
        // The sheet's name is Лист1; asking for it in lower case shows that the lookup ignores
        // case for Cyrillic letters too.
        Worksheet &r = back.sheet(QStringLiteral("лист1"));
        QCOMPARE(r.value(1, 1), CellValue(QStringLiteral("Привет, мир")));
        QCOMPARE(r.value(2, 1).number(), 3.25);
        QCOMPARE(r.value(7, 1).type(), CellValue::Type::Formula);
        QCOMPARE(r.value(7, 1).text(), QStringLiteral("SUM(A2:A3)"));
        QCOMPARE(r.value(8, 1).text(), QStringLiteral("00123"));
        QCOMPARE(r.value(10, 1).type(), CellValue::Type::Empty);
        QCOMPARE(r.value(6, 1).type(), CellValue::Type::Bool);
        // A date goes into the file as a number, and only the number format makes it a date.
        // 15.03.2024 is day 45366, because 01.01.2024 is 45292 and 31 + 29 + 14 = 74 days follow.
        QCOMPARE(r.numberFormat(4, 1), QStringLiteral("dd.mm.yyyy"));
        QCOMPARE(r.value(4, 1).number(), 45366.0);
        QCOMPARE(r.lastRow(), 13);
        QCOMPARE(r.lastColumn(), 2);
    }

    // The block of three rows and four columns set at row 4, column 2 covers B4:E6, exactly the
    // area the template made bold and filled. A4 and F4 hold texts just outside on either side,
    // and C5 has an old text under block(2, 2), which the test leaves unassigned.
    void blockIntoTemplate()
    {
        Workbook tpl;
        Worksheet &t = tpl.sheet(1);
        t.setName(QStringLiteral("Tab"));
        t.setBold("B4:E6");
        t.setFillColorIndex("B4:E6", 35);
        t.setValue("A4", QStringLiteral("keep"));
        t.setValue("F4", QStringLiteral("right"));
        t.setValue("C5", QStringLiteral("old"));
        const QString tplFile = path(QStringLiteral("Template_Block.xlsx"));
        tpl.save(tplFile);

        // The folder "reports" does not exist yet, so copyTemplate() has to make it. The copy is
        // then opened and saved over itself, which is how a report is filled from its template.
        const QString out = path(QStringLiteral("reports/Блок.xlsx"));
        copyTemplate(tplFile, out);
        Workbook wb = Workbook::open(out);
        Block block(3, 4);
        block(1, 1) = QStringLiteral("Иванов И.И.");
        block(1, 2) = 8;
        block(1, 3) = QStringLiteral("'0042");
        block(1, 4) = CellValue::formula(QStringLiteral("C4*2"));
        block(3, 2) = 7.5;
        wb.sheet(QStringLiteral("Tab")).setBlock(4, 2, block);
        save(wb, out);
        CHECKED("block", out);
    }

    // Sets many kinds of formatting on cells of their own, so that the checker can tell which one
    // went wrong. Some results are checked here directly because they are the library's own units
    // and not what the file holds.
    void formats()
    {
        Workbook wb;
        Worksheet &ws = wb.sheet(1);
        ws.setName(QStringLiteral("Формат"));
        // Adding a sheet must leave earlier references valid: ws was taken before this line and is
        // used throughout the rest of the test.
        wb.addSheet(QStringLiteral("Скрытый")).setHidden(true);
        ws.setValue("A1", QStringLiteral("Заголовок"));
        ws.merge("A1:C1");
        ws.setBold("A1:C1");
        ws.setHorizontalAlignment("A1:C1", 3);
        ws.setValue("A2", QStringLiteral("курсив"));
        ws.setItalic("A2");
        ws.setFontSize("A2", 14);
        ws.setFontColorIndex("A2", 3);
        ws.setFillColorIndex("A3", 35);
        ws.setFillColorIndex("B3", 38);
        ws.setFillColorIndex("C3", 15);
        ws.setRowHeight(3, 44);
        ws.setBorders("A4:C5", 1, 2);
        ws.setValue("A7", QStringLiteral("Шапка таблицы"));
        ws.setBorders("A7", 1, 3);
        ws.setVerticalAlignment("A7", 2);
        ws.setWrapText("A7");
        ws.setHorizontalAlignment("B7", 2);
        ws.setVerticalAlignment("B8", 1);
        ws.setVerticalAlignment("B9", 3);
        ws.setValue("D2", 1.25);
        ws.setNumberFormat("D2", QStringLiteral("[h]:mm:ss;@"));
        ws.merge("E5:E8");
        ws.setColumnWidth(1, 3.57);
        // 250 x 24 / 173 is 34.68 characters, or 34.68 x 7 + 5 = 247.8 pixels. Widths snap to
        // whole pixels, so this becomes 248, which reads back as (248 - 5) / 7 = 34.71. The 3.57
        // of column 1 is 30 pixels and so comes back unchanged.
        ws.setColumnWidth(7, 250.0 * 24 / 173);
        QCOMPARE(ws.columnWidth(1), 3.57);
        QCOMPARE(ws.columnWidth(7), 34.71);   // the nearest whole pixel
        // An untouched column is 64 pixels wide: (64 - 5) / 7 = 8.43 characters, and 64 x 72 / 96
        // = 48 points.
        QCOMPARE(ws.columnWidth(2), 8.43);
        QCOMPARE(ws.columnWidthPoints(2), 48.0);
        ws.setValue("F1", QStringLiteral("очень длинный текст для автоподбора ширины"));
        ws.setValue("H1", 1);
        // Column H is made far too wide on purpose. Fitting must narrow it to the single digit in
        // H1 as well as widen F to its long text; fitWords(), by contrast, narrows nothing.
        ws.setColumnWidth(8, 30);
        ws.autoFitColumns("F:H");
        QVERIFY(ws.columnWidth(6) > 20);
        QVERIFY(ws.columnWidth(8) < 5);
        ws.setFontColor("A10", 0x123456);
        ws.setFillColor("A10", 0xABCDEF);
        // Switching bold off again and clearing a fill must each undo the earlier call. The index
        // -4142 is accepted for this although it is no palette position, while 57 is refused
        // further down.
        ws.setBold("A11");
        ws.setBold("A11", false);
        ws.setFillColorIndex("A11", 38);
        ws.setFillColorIndex("A11", -4142);
        PageSetup p;
        p.orientation = 2;
        p.paperSize = 9;
        p.leftMargin = 18;
        p.topMargin = 36;
        p.printTitleRows = QStringLiteral("1:6");
        p.rightHeader = QStringLiteral("Стр. &P из &N");
        p.printHeadings = true;
        p.fitToPage = true;
        p.fitToWidth = 1;
        p.fitToHeight = 0;
        ws.setPageSetup(p);
        // The rows were given as "1:6" and come back with dollar signs, so a caller comparing
        // titles must expect the normalised form. Text with Cyrillic letters and & codes comes
        // back as it was given.
        QCOMPARE(ws.pageSetup().printTitleRows, QStringLiteral("$1:$6"));
        QCOMPARE(ws.pageSetup().rightHeader, p.rightHeader);
        QCOMPARE(ws.pageSetup().leftMargin, 18.0);

        // Values out of range throw and are not rounded to something near. The workbook is saved
        // afterwards, so a refused call must leave it in a state that can still be written.
        QVERIFY_THROWS_EXCEPTION(WorkbookError, ws.setBorders("A1", 7, 2));
        QVERIFY_THROWS_EXCEPTION(WorkbookError, ws.setHorizontalAlignment("A1", 99));
        QVERIFY_THROWS_EXCEPTION(WorkbookError, ws.setFillColorIndex("A1", 57));
        const QString file = path(QStringLiteral("formats.xlsx"));
        save(wb, file);
        CHECKED("formats", file);
    }

    // Columns widened so that a wrapped text's longest word, or another text whole, fits its cell
    // or merged area at the broad font's letters (0.6 em, bold 0.65); nothing is narrowed.
    void fitWords()
    {
        Workbook wb;
        Worksheet &ws = wb.sheet(1);
        // All six columns start at 5 characters, which is 5 x 7 + 5 = 40 pixels; column 5 is then
        // set to 40 characters to show that a wide column is left alone.
        ws.setColumnWidth(1, 6, 5);
        ws.setColumnWidth(5, 40);
        ws.setValue("A1", QStringLiteral("Неоплачиваемые увольнительные"));
        ws.setValue("B1", QStringLiteral("Дата складання"));
        ws.setValue("C1", QStringLiteral("Неявки по невыясненным причинам"));
        ws.merge("C1:D1");
        ws.setValue("E1", QStringLiteral("короткий"));
        ws.setValue("F1", QStringLiteral("а б в"));
        ws.setWrapText("A1:F1");
        // Wrapping and font size are set for the whole row first and then changed for B1, so the
        // order of these lines matters. Unwrapped, B1 needs room for its full text and not just
        // for the longest word.
        ws.setWrapText("B1", false);
        ws.setFontSize("A1:F1", 7);
        ws.setFontSize("B1", 11);
        ws.setBold("A1");
        ws.fitWords("A1:F1");
        auto pixels = [&](int col) { return ws.columnWidth(col) * 7 + 5; };
        // The width a text needs: the letters at the font size turned from points to pixels (96 /
        // 72), times the broad font's share of an em, plus 6 pixels of padding. Fourteen bold
        // letters of 7 points need 14 x 7 x 96 / 72 x 0.65 + 6 = 90.9 pixels.
        auto letters = [](int n, double size, bool bold) { return n * size * 96 / 72 * (bold ? 0.65 : 0.6) + 6; };
        QVERIFY(pixels(1) >= letters(14, 7, true));        // "Неоплачиваемые", bold
        // The upper bound leaves room for rounding up to a whole pixel, but not for another
        // letter, which would add about 6 pixels.
        QVERIFY(pixels(1) < letters(14, 7, true) + 3);      // and no wider
        QVERIFY2(pixels(2) >= letters(14, 11, false), qPrintable(QString::number(pixels(2)) + u' ' + QString::number(letters(14, 11, false))));   // the whole unwrapped text
        QCOMPARE(ws.columnWidth(3), 5.0);                    // a merged area widens its last column
        // Twelve letters need 12 x 7 x 96 / 72 x 0.6 + 6 = 73.2 pixels. C alone has only 40, C and
        // D together at least 80, so the merged area must be measured as one and column C must not
        // grow.
        QVERIFY(pixels(3) + pixels(4) >= letters(12, 7, false));   // "невыясненным"
        QCOMPARE(ws.columnWidth(5), 40.0);
        // The longest word of F1 is a single letter and needs about 12 pixels, so the 40 it has
        // are enough and the width stays at 5.
        QCOMPARE(ws.columnWidth(6), 5.0);
    }

    // Rows raised so that a wrapped text's lines (broken at blanks in its cell or merged area)
    // show, 1.25 em each; a merged area's rows count together and its last one is raised;
    // nothing is lowered, a hidden row stays hidden.
    void fitLines()
    {
        Workbook wb;
        Worksheet &ws = wb.sheet(1);
        // A bold letter of 11 points takes 11 x 96 / 72 x 0.65 = 9.5 pixels, and (75 - 6) / 9.5
        // gives the seven. "графику" has exactly seven letters, so "по графику" breaks at the
        // blank into two lines.
        ws.setColumnWidth(1, 6, 10);   // 75 pixels: 7 letters of 11 points, bold
        ws.setValue("A1", QStringLiteral("по графику"));          // two lines
        ws.setValue("B1", QStringLiteral("факт"));                 // one
        ws.setValue("C2", QStringLiteral("в том числе по плану и факт"));   // "в том", "числе", "по", "плану", "и факт"
        ws.merge("C2:C3");
        ws.setValue("D4", QStringLiteral("один\nдва\nтри"));     // not wrapped: its own three lines
        ws.setValue("E5", QStringLiteral("по графику"));
        // A height of 0 is how a row is hidden. Fitting must not raise it, although its text would
        // need two lines.
        ws.setRowHeight(5, 0);
        ws.setValue("F6", QStringLiteral("по графику"));
        ws.setRowHeight(6, 60);
        ws.setWrapText("A1:C3");
        ws.setWrapText("E5:F6");
        // Bold must be set before fitLines(), because the broader letters decide where the lines
        // break; a later change of font does not fit the rows again.
        ws.setBold("A1:F6");
        ws.fitLines("A1:F6");
        QCOMPARE(ws.rowHeight(1), 27.5);                 // 2 x 1.25 x 11
        // Row 2 keeps the default height of 15, since only the last row of the merged C2:C3 is
        // raised for the text both share.
        QCOMPARE(ws.rowHeight(2), 15.0);
        QCOMPARE(ws.rowHeight(3), 53.75);                // 5 lines, 68.75, less row 2's 15
        QCOMPARE(ws.rowHeight(4), 41.25);
        QCOMPARE(ws.rowHeight(5), 0.0);
        // Two lines need only 27.5, so the 60 set by hand stays; the method raises rows and does
        // not lower them.
        QCOMPARE(ws.rowHeight(6), 60.0);
    }

    // Copies a small form with its merge, fills, borders, row heights and formulas onto a sheet
    // that already has content. B1:C1 of that sheet and E7, one column right of the first copy,
    // lie outside the destinations and should survive; the "x" in D7 lies inside.
    void copyStyledRange()
    {
        Workbook wb;
        Worksheet &tab = wb.sheet(1);
        tab.setName(QStringLiteral("Tab"));
        Worksheet &form = wb.addSheet(QStringLiteral("Form"));
        form.setValue("A1", QStringLiteral("Блок"));
        form.setBold("A1");
        form.merge("A1:A2");
        form.setValue("B1", CellValue::formula(QStringLiteral("C1*2")));
        form.setValue("B2", CellValue::formula(QStringLiteral("$C$1+C2")));
        form.setFillColorIndex("C2", 36);
        form.setBorders("C2", 1, 3);
        form.setRowHeight(1, 30);
        form.setRowHeight(2, 22.5);
        tab.setValue("B1", QStringLiteral("Шапка"));
        tab.merge("B1:C1");
        tab.setValue("D7", QStringLiteral("x"));
        tab.setValue("E7", QStringLiteral("outside"));

        // The destination is given as one cell and stands for the top left corner, so the two rows
        // land in A7:D8. The formula B1 with C1*2 moves six rows down, and $C$1 in B2 keeps
        // pointing to the first row.
        form.copyRange("A1:D2", tab, "A7");
        // Here the destination is an area of four rows, twice as tall as the two rows of the
        // source, in contrast to the single cell of the line above.
        form.copyRange("A1:D2", tab, "A10:D13");
        // a copy onto an overlapping place of the same sheet takes the source as it was
        tab.setValue("A20", 1);
        tab.setValue("A21", 2);
        tab.setValue("A22", 3);
        // A21 to A23 must become 1, 2, 3. Written cell by cell from the top without a copy of the
        // source, the first value would run through and give 1, 1, 1.
        tab.copyRange("A20:A22", "A21");
        const QString file = path(QStringLiteral("copy.xlsx"));
        save(wb, file);
        CHECKED("copy", file);
    }

    // The sheet mixes what has to follow a row change: formulas above, across and on the deleted
    // row, merged areas, row heights, print titles, and formulas on another sheet. Other!A2 refers
    // to its own sheet's A3 and must not move with rows of Data.
    void insertDeleteRows()
    {
        Workbook wb;
        Worksheet &ws = wb.sheet(1);
        ws.setName(QStringLiteral("Data"));
        Worksheet &other = wb.addSheet(QStringLiteral("Other"));
        ws.setValue("A1", QStringLiteral("head"));
        for (int r = 2; r <= 5; ++r)
            ws.setValue(r, 1, r - 1);
        ws.setValue("A6", 99);
        ws.setBold("B2");
        ws.setRowHeight(2, 20);
        ws.setRowHeight(3, 25);
        ws.merge("C2:C5");
        ws.merge("D7:D8");
        ws.setValue("A9", CellValue::formula(QStringLiteral("SUM(A2:A5)")));
        ws.setValue("B9", CellValue::formula(QStringLiteral("A5*2")));
        ws.setValue("B10", CellValue::formula(QStringLiteral("A1")));
        // Refers to the row that deleteRows(6) takes away, so this formula loses its target. The
        // SUM(A:A) below covers the whole column and has no row numbers to change.
        ws.setValue("B11", CellValue::formula(QStringLiteral("A6+1")));
        ws.setValue("B12", CellValue::formula(QStringLiteral("SUM(A:A)")));
        other.setValue("A1", CellValue::formula(QStringLiteral("Data!A5+'Data'!$A$3")));
        other.setValue("A2", CellValue::formula(QStringLiteral("A3")));
        PageSetup p = ws.pageSetup();
        p.printTitleRows = QStringLiteral("$1:$3");
        ws.setPageSetup(p);

        // The deletion runs first, at row 6, so the insert at row 3 still finds the rows above it
        // under their old numbers. Swapped, the insert would push the row with 99 down to 8 and
        // the deletion would hit another one.
        ws.deleteRows(6);
        ws.insertRows(3, 2);
        // The two new rows 3 and 4 take the height of the row above them, 20 from row 2. The old
        // row 3 with its 25 has moved to row 5.
        QCOMPARE(ws.rowHeight(4), 20.0);
        QCOMPARE(ws.rowHeight(5), 25.0);
        const QString file = path(QStringLiteral("rows.xlsx"));
        save(wb, file);
        CHECKED("rows", file);
    }

    // After two columns are inserted at 2, "a" is still in column 1 and "b" to "e" are in 4 to 7.
    // Deleting column 6 then removes "d". Column numbers in the second call therefore count after
    // the first.
    void insertDeleteColumns()
    {
        Workbook wb;
        Worksheet &ws = wb.sheet(1);
        ws.setName(QStringLiteral("Data"));
        const char *letters[] = {"a", "b", "c", "d", "e"};
        for (int c = 1; c <= 5; ++c)
            ws.setValue(1, c, QString::fromLatin1(letters[c - 1]));
        ws.setColumnWidth(1, 10);
        ws.setColumnWidth(2, 20);
        ws.setFillColorIndex("A1", 35);
        ws.merge("A3:C3");
        ws.setValue("A5", CellValue::formula(QStringLiteral("SUM(A1:E1)+C2+D2")));
        ws.setValue("A6", CellValue::formula(QStringLiteral("COUNTA(B:D)")));
        ws.insertColumns(2, 2);
        ws.deleteColumns(6);
        // Column 2 carried the width 20 and has moved to 4; the deletion at 6 lies to its right
        // and changes nothing here.
        QCOMPARE(ws.columnWidth(4), 20.0);
        const QString file = path(QStringLiteral("columns.xlsx"));
        save(wb, file);
        CHECKED("columns", file);
    }

    // addPicture() takes either the bytes of an image file or a path to one, then row, column,
    // width and height. Two formats are used, so the package needs a content type for each.
    void pictures()
    {
        Workbook wb;
        Worksheet &ws = wb.sheet(1);
        ws.setValue("A4", QStringLiteral("Фото"));
        ws.setColumnWidth(7, 250.0 * 24 / 173);
        ws.setRowHeight(4, 187);
        ws.addPicture(image("JPEG", 64, 48), 4, 7, 150, 187);
        ws.addPicture(image("PNG", 20, 30), 5, 8, 20, 30);
        QCOMPARE(ws.pictureCount(), 2);
        // Bytes that are no image and a file that does not exist are refused at the call, not
        // later during the save. The workbook must remain fit to be saved with the two good
        // pictures.
        QVERIFY_THROWS_EXCEPTION(WorkbookError, ws.addPicture(QByteArray("not a picture"), 1, 1, 10, 10));
        QVERIFY_THROWS_EXCEPTION(WorkbookError,
                                 ws.addPicture(path(QStringLiteral("missing.jpg")), 1, 1, 10, 10));
        const QString file = path(QStringLiteral("pictures.xlsx"));
        save(wb, file);
        save(wb, file);   // a second save writes the same pictures once
        CHECKED("picture", file);
    }

    // A template written by another program keeps what we do not touch.
    void foreignTemplate()
    {
        const QString tpl = path(QStringLiteral("Template_Foreign.xlsx"));
        QString out;
        // The checker doubles as a generator here: the case "make-template" writes the file
        // itself, through openpyxl, so it has parts and habits our own writer would not produce.
        QVERIFY2(check(QStringLiteral("make-template"), {tpl}, &out), qPrintable(out));
        const QString file = path(QStringLiteral("foreign.xlsx"));
        copyTemplate(tpl, file);
        Workbook wb = Workbook::open(file);
        QCOMPARE(wb.sheet(QStringLiteral("Tab")).value("A1").text(), QStringLiteral("Табель учета"));
        // A width from the other program's file, read in the same units as our own: 29.29 x 7 + 5
        // = 210 pixels.
        QCOMPARE(wb.sheet(QStringLiteral("Tab")).columnWidth(2), 29.29);
        wb.sheet(QStringLiteral("Tab")).setValue("B4", QStringLiteral("Петров П.П."));
        wb.sheet(QStringLiteral("Tab")).setValue("D4", 12.5);
        wb.sheet(QStringLiteral("Error")).setValue("A1", QStringLiteral("Список ошибок при составлении табеля"));
        wb.sheet(QStringLiteral("Form")).setHidden(true);
        save(wb, file);
        CHECKED("template", file);
    }

    // Sheet names with blanks and Cyrillic letters go through lookup, formulas and a rename. Names
    // are compared without regard to case, so "ТАБЕЛЬ" finds Табель and "сводка" clashes with
    // Сводка.
    void cyrillicSheets()
    {
        Workbook wb;
        wb.sheet(1).setName(QStringLiteral("Табель"));
        Worksheet &second = wb.addSheet(QStringLiteral("Лист 2"));
        // The second argument is the position, counted from 1, so this sheet goes in front of the
        // two that exist. The references taken before it are used further on and must still mean
        // the same sheets.
        Worksheet &summary = wb.addSheet(QStringLiteral("Сводка"), 1);
        QCOMPARE(summary.index(), 1);
        Worksheet &tab = wb.sheet(QStringLiteral("ТАБЕЛЬ"));
        tab.setValue("A1", QStringLiteral("Ёжик в тумане: «цитата» — тире, №5"));
        second.setValue("B1", QStringLiteral("Перелік помилок, що виникли"));
        second.setValue("B2", 5);
        summary.setValue("A1", CellValue::formula(QStringLiteral("Табель!A1")));
        summary.setValue("A2", CellValue::formula(QStringLiteral("'Лист 2'!B2*2")));
        // The rename comes after the formulas were set, so the one in Сводка that names Табель has
        // to be rewritten, now with quotes because of the blanks.
        tab.setName(QStringLiteral("Табель за март"));
        QVERIFY_THROWS_EXCEPTION(WorkbookError, second.setName(QStringLiteral("сводка")));
        QVERIFY_THROWS_EXCEPTION(WorkbookError, second.setName(QStringLiteral("a/b")));
        // 32 characters are one more than a spreadsheet allows for a sheet name. The slash above
        // is refused because it is not allowed in a sheet name.
        QVERIFY_THROWS_EXCEPTION(WorkbookError, second.setName(QString(32, u'x')));
        const QString file = path(QStringLiteral("Кириллица.xlsx"));
        save(wb, file);
        CHECKED("cyrillic", file);
    }

    // A workbook of many parts, one of them many times the compressor's window, beside
    // pictures and an empty sheet: every part reads back whole, by us and by another reader,
    // after a first and a second save of the same book.
    void manyPartsReadBack()
    {
        constexpr int kSheets = 40, kLargeSheet = 7, kEmptySheet = 13, kLargeRows = 20000;
        // An ordinary sheet has three rows for each step of its number, so no two of them are the
        // same length and a part that ended up under another sheet's name would show in lastRow().
        auto rows = [&](int s) { return s == kLargeSheet ? kLargeRows : s == kEmptySheet ? 0 : s * 3; };
        Workbook wb;
        for (int s = 1; s <= kSheets; ++s) {
            // A new workbook already has its first sheet; the others are added at position s, the
            // end, with an empty name, and named on the next line.
            Worksheet &ws = s == 1 ? wb.sheet(1) : wb.addSheet({}, s);
            ws.setName(QStringLiteral("Лист %1").arg(s));
            for (int r = 1; r <= rows(s); ++r) {
                ws.setValue(r, 1, QStringLiteral("Лист %1, строка %2").arg(s).arg(r));
                // Row numbers stay below 100000, so sheet and row cannot run into each other:
                // sheet 7, row 20000 gives 720000. The largest value is about four million and
                // fits an int.
                ws.setValue(r, 2, s * 100000 + r);
            }
        }
        wb.sheet(2).addPicture(image("JPEG", 64, 48), 1, 4, 64, 48);
        wb.sheet(2).addPicture(image("PNG", 20, 30), 5, 4, 20, 30);
        const QString file = path(QStringLiteral("many-parts.xlsx"));
        save(wb, file);
        // The second save starts from the same object, not from the file. State left over from the
        // first save, such as a part added twice or a buffer already used up, would show now.
        save(wb, file);
        CHECKED("manyparts", file);

        Workbook back = Workbook::open(file);
        QCOMPARE(back.sheetCount(), kSheets);
        for (int s = 1; s <= kSheets; ++s) {
            Worksheet &ws = back.sheet(s);
            QCOMPARE(ws.name(), QStringLiteral("Лист %1").arg(s));
            // For the empty sheet this is 0, so a sheet without cells reports no last row rather
            // than row 1.
            QCOMPARE(ws.lastRow(), rows(s));
            for (int r = 1; r <= rows(s); ++r) {
                // Plain comparisons with one QFAIL keep the loop over more than 22,000 rows quick,
                // and the message names the sheet and row, which a bare QCOMPARE would not.
                if (ws.value(r, 1).text() != QStringLiteral("Лист %1, строка %2").arg(s).arg(r)
                    || ws.value(r, 2).number() != s * 100000 + r)
                    QFAIL(qPrintable(QStringLiteral("sheet %1, row %2 reads back wrong").arg(s).arg(r)));
            }
        }
    }

    // Sheets are inserted before ones that already have print titles. The file ties those titles
    // to a sheet by its position, so a sheet put in front must not leave Tab's title rows with B1.
    void sheetsAndPrintTitles()
    {
        Workbook wb;
        Worksheet &tab = wb.sheet(1);
        tab.setName(QStringLiteral("Tab"));
        wb.addSheet(QStringLiteral("Error"));
        PageSetup p;
        p.printTitleRows = QStringLiteral("1:6");
        tab.setPageSetup(p);
        Worksheet &b1 = wb.addSheet(QStringLiteral("B1"), 1);
        PageSetup q;
        q.printTitleRows = QStringLiteral("$1:$2");
        b1.setPageSetup(q);
        // The sheets now stand as B1, Tab, B2, Error: position 3 puts B2 between Tab and Error.
        Worksheet &b2 = wb.addSheet(QStringLiteral("B2"), 3);
        b2.copyPageSetup(b1);
        // The page setup is a value of its own: clearing the title rows on it changes nothing
        // until it is set back on B2, and B1, from which it was copied, keeps its $1:$2.
        PageSetup none = b2.pageSetup();
        none.printTitleRows.clear();
        b2.setPageSetup(none);
        QCOMPARE(tab.pageSetup().printTitleRows, QStringLiteral("$1:$6"));
        QVERIFY_THROWS_EXCEPTION(WorkbookError, wb.sheet(5));
        // Written as try and catch because the kind and the message are checked as well, which
        // QVERIFY_THROWS_EXCEPTION cannot do. QFAIL stands right after the call, so a call that
        // does not throw fails the test.
        try {
            wb.sheet(QStringLiteral("Form"));
            QFAIL("no sheet Form");
        } catch (const WorkbookError &e) {
            QCOMPARE(e.kind(), WorkbookError::Kind::NoSheet);
            QVERIFY(e.message().contains(QStringLiteral("\"Form\"")));
        }
        // Hides all sheets but the first. A workbook needs at least one visible sheet, so hiding
        // that last one must be refused; the others are then shown again before the save.
        for (int i = 1; i <= wb.sheetCount(); ++i)
            wb.sheet(i).setHidden(i != 1);
        QVERIFY_THROWS_EXCEPTION(WorkbookError, wb.sheet(1).setHidden(true));
        for (int i = 2; i <= wb.sheetCount(); ++i)
            wb.sheet(i).setHidden(false);
        const QString file = path(QStringLiteral("sheets.xlsx"));
        save(wb, file);
        CHECKED("sheets", file);
    }

    // The template tool writes a description's workbook; bad statements name their line.
    void templateDescription()
    {
        const QString out = path(QStringLiteral("Template_Sample.xlsx"));
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        // The tool runs as a program of its own, so its command line and exit code are tested too,
        // not just the function behind it. Its path is compiled into the test.
        tool.start(QStringLiteral(KORV_TEMPLATE_TOOL),
                   {qEnvironmentVariable("KORV_SOURCE_DIR", QStringLiteral(KORV_SOURCE_DIR))
                        + QStringLiteral("/common/tests/Template_Sample.tpl"),
                    out});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAll().constData());
        // The file was not written through save(), so it has to be added to the list for
        // LibreOffice by hand.
        m_produced << out;
        CHECKED("script", out);
    }

    // Each expected message starts with the number of the faulty line, counted from 1. It is only
    // the part that has to occur, so the rest of the wording can change without breaking the test.
    void badDescriptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no sheet yet") << "text A1 x" << "строка 1: сначала нужен";
        QTest::newRow("unknown command") << "sheet A\n\nshout A1" << "строка 3: неизвестная команда \"shout\"";
        // The wording after the line number comes from the address check itself. Errors raised
        // deeper down must reach the reader with the line put in front.
        QTest::newRow("bad range") << "sheet A\nbold A0" << "строка 2: Неверный адрес диапазона \"A0\"";
        QTest::newRow("bad number") << "sheet A\nnumber A1 x12" << "строка 2: \"x12\" не число";
        QTest::newRow("bad colour") << "sheet A\nfill A1 #12" << "строка 2: неверный цвет";
        QTest::newRow("palette beyond") << "sheet A\nfill A1 60" << "строка 2: Неверный номер цвета 60";
        QTest::newRow("bad border") << "sheet A\nborder A1 9 9" << "строка 2: Неверная линия рамки";
        QTest::newRow("too few values") << "sheet A\nborder A1 1" << "строка 2: у \"border\" не хватает";
        // The second name differs only in case, which is enough to clash, as it is for setName()
        // in cyrillicSheets().
        QTest::newRow("duplicate sheet") << "sheet A\nsheet a" << "строка 2: Лист с именем \"a\" уже есть";
        QTest::newRow("bad page key") << "sheet A\npage landscape" << "строка 2: неизвестный параметр страницы";
    }
    void badDescriptions()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            workbookFromDescription(text);
            QFAIL("a bad description was taken");
        } catch (const WorkbookError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // Files that fail before any sheet can be read: no zip at all, nothing at all, and a zip that
    // stops half way.
    void badTemplates_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a zip") << QByteArray("this is not a workbook at all");
        QTest::newRow("empty file") << QByteArray();
        QByteArray good;
        {
            Workbook wb;
            wb.sheet(1).setValue("A1", 1);
            const QString f = path(QStringLiteral("good.xlsx"));
            wb.save(f);
            QFile in(f);
            in.open(QIODevice::ReadOnly);
            good = in.readAll();
        }
        // A zip keeps its directory of parts at the end, so half of the file has lost it, although
        // its first bytes still look right.
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("zip of something else") << QByteArray("PK\x03\x04garbage", 13);
    }
    // The error must be of the kind Damaged and name the file, whatever is wrong inside, so that a
    // user with many templates knows which one to replace.
    void badTemplates()
    {
        QFETCH(QByteArray, content);
        const QString f = path(QStringLiteral("damaged.xlsx"));
        QVERIFY(common::testing::writeFixture(f, content));
        try {
            Workbook::open(f);
            QFAIL("a damaged file opened");
        } catch (const WorkbookError &e) {
            QCOMPARE(e.kind(), WorkbookError::Kind::Damaged);
            QVERIFY2(e.message().contains(QStringLiteral("damaged.xlsx")), qPrintable(e.message()));
        }
    }

    void damagedParts()
    {
        // a package whose sheet XML is broken: built from a good one by our own writer's output
        Workbook wb;
        wb.sheet(1).setValue("A1", 1);
        const QString f = path(QStringLiteral("parts.xlsx"));
        wb.save(f);
        // The package stays a correct zip and only the sheet's XML breaks off inside a tag. The
        // failure has to come from parsing the sheet, one step later than in badTemplates().
        QVERIFY(rewriteSheet(f, path(QStringLiteral("badsheet.xlsx")), QStringLiteral("b'<worksheet><sheetData><row'")));
        try {
            Workbook::open(path(QStringLiteral("badsheet.xlsx")));
            QFAIL("a broken sheet opened");
        } catch (const WorkbookError &e) {
            QCOMPARE(e.kind(), WorkbookError::Kind::Damaged);
        }
    }

    // A part that unpacks beyond any real workbook's (a small file whose sheet unpacks to more
    // than 100 MB) is refused as damaged instead of being read into memory.
    void oversizedPartIsDamaged()
    {
        Workbook wb;
        wb.sheet(1).setValue("A1", 1);
        const QString f = path(QStringLiteral("bomb-source.xlsx"));
        wb.save(f);
        // Blanks after the root element are allowed in XML, so the sheet is still well formed and
        // only its size can be the reason for refusing it. It unpacks to more than MaxPartBytes by
        // at least one byte.
        QVERIFY(rewriteSheet(f, path(QStringLiteral("bomb.xlsx")),
                             QStringLiteral("old+b' '*%1").arg(Workbook::MaxPartBytes + 1)));
        // The blanks pack to almost nothing. Checking that the file is under 1 MB proves that the
        // bound is on the unpacked size and not on the size of the file.
        QVERIFY(QFileInfo(path(QStringLiteral("bomb.xlsx"))).size() < 1024 * 1024);
        try {
            Workbook::open(path(QStringLiteral("bomb.xlsx")));
            QFAIL("a part of more than 100 MB was read");
        } catch (const WorkbookError &e) {
            QCOMPARE(e.kind(), WorkbookError::Kind::Damaged);
            QVERIFY2(e.message().contains(QStringLiteral("sheet1.xml")), qPrintable(e.message()));
        }
    }

    // Only the parts the package reaches through its relationships are read: a part nothing
    // refers to is not copied into the reports made from the template, and does not count
    // towards the limit of all parts together; parts that do reach past it are refused.
    void partsReachedOnly_data()
    {
        // Both rows use the same eleven parts and differ only in whether the drawing's
        // relationships name them. Each part alone is far below the bound for a single part, but
        // 11 x 10 MB are more than the 100 MB allowed for all together.
        QTest::addColumn<bool>("referenced");
        QTest::addColumn<bool>("refused");
        QTest::newRow("eleven parts of 10 MB nothing refers to: left out") << false << false;
        QTest::newRow("eleven parts of 10 MB the drawing refers to: refused") << true << true;
    }
    void partsReachedOnly()
    {
        QFETCH(bool, referenced);
        QFETCH(bool, refused);
        const QString source = templateSource(QStringLiteral("reached-source.xlsx"), true);
        const QString tpl = path(QStringLiteral("reached-template.xlsx"));
        // The content types list the extra parts in both rows, and only the last line of the
        // script decides whether the drawing refers to them. Being listed must not count as being
        // reached. The %d and %i are Python's own: QString::arg() replaces only a percent sign
        // with a digit.
        QVERIFY(repack(source, tpl,
                       QStringLiteral("types=parts['[Content_Types].xml']\n"
                                      "rels=parts['xl/drawings/_rels/drawing1.xml.rels']\n"
                                      "for i in range(11):\n"
                                      "    parts['xl/extra/part%d.xml'%i]=b'<a>'+b' '*(10*1024*1024)+b'</a>'\n"
                                      "    types=types.replace(b'</Types>',b'<Override PartName=\"/xl/extra/part%d.xml\" "
                                      "ContentType=\"application/xml\"/></Types>'%i)\n"
                                      "    rels=rels.replace(b'</Relationships>',b'<Relationship Id=\"rX%d\" "
                                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                                      "Target=\"../extra/part%d.xml\"/></Relationships>'%(i,i))\n"
                                      "parts['[Content_Types].xml']=types\n"
                                      "if %1: parts['xl/drawings/_rels/drawing1.xml.rels']=rels\n")
                           .arg(referenced ? QStringLiteral("True") : QStringLiteral("False"))));
        if (refused) {
            try {
                Workbook::open(tpl);
                QFAIL("parts of more than 100 MB together were read");
            } catch (const WorkbookError &e) {
                QCOMPARE(e.kind(), WorkbookError::Kind::Damaged);
                QVERIFY2(e.message().contains(QStringLiteral("части книги вместе больше 100 МБ")), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("reached-template.xlsx")), qPrintable(e.message()));
            }
            return;
        }
        const QString out = path(QStringLiteral("reached-report.xlsx"));
        // A plain open and save, with no change in between, so whatever is missing in the result
        // was left out by reading or writing alone.
        Workbook::open(tpl).save(out);
        const QStringList names = namesIn(out);
        QVERIFY2(names.filter(QStringLiteral("extra")).isEmpty(), qPrintable(names.join(u' ')));
        // The template's own picture hangs on the same drawing the extra parts could have hung on.
        // It must be there, or dropping parts has gone too far.
        QVERIFY2(names.contains(QStringLiteral("xl/media/image1.png")), qPrintable(names.join(u' ')));
        QVERIFY2(!contentTypesOf(out).contains("extra"), contentTypesOf(out).constData());
        QCOMPARE(Workbook::open(out).sheet(1).value(1, 1).text(), QStringLiteral("шаблон"));
    }

    // A part the package or the workbook refers to that the workbook does not keep (custom XML
    // of any size, a thumbnail) is never unpacked: it goes from the reports made from the
    // template with its relationship and content type, and they open as they should.
    void unusedReferencedPartsLeftOut()
    {
        const QString source = templateSource(QStringLiteral("custom-source.xlsx"), false);
        const QString tpl = path(QStringLiteral("custom-template.xlsx"));
        const QString rel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
        // Adds a custom XML part just over the size bound with properties and a relationship file
        // of its own, and a thumbnail that is no picture. Reading either would be refused or make
        // no sense, so the workbook can only open if it passes them by. The first argument fills
        // the size, the second the prefix used in both relationship types.
        QVERIFY(repack(source, tpl,
                       QStringLiteral("parts['customXml/item1.xml']=b'<a>'+b' '*%1+b'</a>'\n"
                                      "parts['customXml/itemProps1.xml']=b'<ds:datastoreItem "
                                      "xmlns:ds=\"http://schemas.openxmlformats.org/officeDocument/2006/customXml\" "
                                      "ds:itemID=\"{6A1C2B1E-0000-4000-8000-000000000001}\"/>'\n"
                                      "parts['customXml/_rels/item1.xml.rels']=b'<Relationships "
                                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                      "<Relationship Id=\"rId1\" Type=\"%2customXmlProps\" Target=\"itemProps1.xml\"/>"
                                      "</Relationships>'\n"
                                      "parts['docProps/thumbnail.jpeg']=b'not a picture'\n"
                                      "parts['[Content_Types].xml']=parts['[Content_Types].xml'].replace(b'</Types>',"
                                      "b'<Override PartName=\"/customXml/itemProps1.xml\" "
                                      "ContentType=\"application/vnd.openxmlformats-officedocument.customXmlProperties+xml\"/>"
                                      "</Types>')\n"
                                      "parts['xl/_rels/workbook.xml.rels']=parts['xl/_rels/workbook.xml.rels'].replace("
                                      "b'</Relationships>',b'<Relationship Id=\"rIdC1\" Type=\"%2customXml\" "
                                      "Target=\"../customXml/item1.xml\"/></Relationships>')\n"
                                      "parts['_rels/.rels']=parts['_rels/.rels'].replace(b'</Relationships>',"
                                      "b'<Relationship Id=\"rIdT\" "
                                      "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail\" "
                                      "Target=\"docProps/thumbnail.jpeg\"/></Relationships>')\n")
                           .arg(Workbook::MaxPartBytes + 1)
                           .arg(rel)));
        QVERIFY(QFileInfo(tpl).size() < 1024 * 1024);
        QVERIFY(namesIn(tpl).contains(QStringLiteral("customXml/item1.xml")));

        // The optional lives outside the try block because the report is used after it. The catch
        // turns an exception into a failure that shows its message, where Qt Test would otherwise
        // report only an uncaught exception.
        std::optional<Workbook> report;
        try {
            report.emplace(Workbook::open(tpl));   // a part over the limit, never read
        } catch (const WorkbookError &e) {
            QFAIL(qPrintable(e.message()));
        }
        report->sheet(1).setValue("A2", 2);
        const QString out = path(QStringLiteral("custom-report.xlsx"));
        save(*report, out);
        const QStringList names = namesIn(out);
        // The part, its properties and its own relationship file share the folder name, so one
        // filter finds any of them that stayed behind.
        QVERIFY2(names.filter(QStringLiteral("customXml")).isEmpty() && !names.contains(QStringLiteral("docProps/thumbnail.jpeg")),
                 qPrintable(names.join(u' ')));
        QVERIFY2(!contentTypesOf(out).contains("customXml"), contentTypesOf(out).constData());
        const QByteArray rels = pythonOutput(QStringLiteral("import zipfile,sys\n"
                                                            "z=zipfile.ZipFile(sys.argv[1])\n"
                                                            "sys.stdout.write((z.read('xl/_rels/workbook.xml.rels')"
                                                            "+z.read('_rels/.rels')).decode())"),
                                             out);
        // The two relationship files are read together. The check for "worksheet" comes first: it
        // shows that the script ran and the needed relationships survived, without which the two
        // absences would prove nothing.
        QVERIFY2(rels.contains("worksheet") && !rels.contains("customXml") && !rels.contains("thumbnail"),
                 rels.constData());
        CHECKED("readable", out);
        QCOMPARE(Workbook::open(out).sheet(1).value(1, 1).text(), QStringLiteral("шаблон"));
    }

    // The same below the workbook: a part a sheet or its drawing refers to that is never shown
    // (a sheet's custom properties) or past the size bound (an embedded object) is never
    // unpacked, goes from the reports with its relationship, and the sheet's XML no longer names
    // it; the drawing's picture stays, and the report opens.
    void unusedPartsOfSheetsLeftOut()
    {
        const QString source = templateSource(QStringLiteral("sheet-custom-source.xlsx"), true);
        const QString tpl = path(QStringLiteral("sheet-custom-template.xlsx"));
        const QString rel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
        // The custom properties go in right before "<drawing ", because the elements of a sheet
        // have a fixed order and these come earlier. Two parts are over the bound: one hangs on
        // the sheet, the other on its drawing, so both levels of relationships are covered.
        QVERIFY(repack(source, tpl,
                       QStringLiteral("parts['customXml/item1.xml']=b'<a>'+b' '*%1+b'</a>'\n"
                                      "parts['xl/embeddings/oleObject1.bin']=b'x'*%1\n"
                                      "sr='xl/worksheets/_rels/sheet1.xml.rels'\n"
                                      "parts[sr]=parts[sr].replace(b'</Relationships>',"
                                      "b'<Relationship Id=\"rIdC1\" Type=\"%2customProperty\" "
                                      "Target=\"../../customXml/item1.xml\"/></Relationships>')\n"
                                      "s=parts['xl/worksheets/sheet1.xml']\n"
                                      "at=s.index(b'<drawing ')\n"
                                      "parts['xl/worksheets/sheet1.xml']=s[:at]+b'<customProperties><customPr name=\"Meta\" "
                                      "r:id=\"rIdC1\"/></customProperties>'+s[at:]\n"
                                      "dr='xl/drawings/_rels/drawing1.xml.rels'\n"
                                      "parts[dr]=parts[dr].replace(b'</Relationships>',"
                                      "b'<Relationship Id=\"rIdO1\" Type=\"%2oleObject\" "
                                      "Target=\"../embeddings/oleObject1.bin\"/></Relationships>')\n")
                           .arg(Workbook::MaxPartBytes + 1)
                           .arg(rel)));
        QVERIFY(QFileInfo(tpl).size() < 1024 * 1024);
        QVERIFY(namesIn(tpl).contains(QStringLiteral("customXml/item1.xml")));

        std::optional<Workbook> report;
        try {
            report.emplace(Workbook::open(tpl));   // parts over the limit, never read
        } catch (const WorkbookError &e) {
            QFAIL(qPrintable(e.message()));
        }
        report->sheet(1).setValue("A2", 2);
        const QString out = path(QStringLiteral("sheet-custom-report.xlsx"));
        // Saved through save(), so LibreOffice opens this report as well; a relationship id left
        // in the sheet without its relationship would make it a broken file.
        save(*report, out);
        const QStringList names = namesIn(out);
        QVERIFY2(names.filter(QStringLiteral("customXml")).isEmpty() && names.filter(QStringLiteral("embeddings")).isEmpty(),
                 qPrintable(names.join(u' ')));
        QVERIFY2(names.contains(QStringLiteral("xl/media/image1.png")), qPrintable(names.join(u' ')));
        const QByteArray sheet = pythonOutput(QStringLiteral("import zipfile,sys\n"
                                                             "z=zipfile.ZipFile(sys.argv[1])\n"
                                                             "sys.stdout.write((z.read('xl/worksheets/sheet1.xml')"
                                                             "+z.read('xl/worksheets/_rels/sheet1.xml.rels')"
                                                             "+z.read('xl/drawings/_rels/drawing1.xml.rels')).decode())"),
                                              out);
        // Checks both sides at once: no trace of the removed element, its id or the object's
        // relationship, while the drawing element and the image relationship are still there.
        QVERIFY2(!sheet.contains("customPr") && !sheet.contains("rIdC1") && !sheet.contains("oleObject")
                     && sheet.contains("<drawing ") && sheet.contains("image"),
                 sheet.constData());
        CHECKED("readable", out);
        QCOMPARE(Workbook::open(out).sheet(1).value(1, 1).text(), QStringLiteral("шаблон"));
    }

    // What a template's sheets, drawings and workbook show is kept whatever kind it is: each
    // part goes into the reports with its relationship and its content type.
    void shownPartsKept_data()
    {
        QTest::addColumn<QString>("rels");          // the relationship part that refers to it
        QTest::addColumn<QString>("type");          // relationship type
        QTest::addColumn<QString>("target");        // as the relationship names it
        QTest::addColumn<QString>("part");          // in the package
        QTest::addColumn<QString>("contentType");   // its override
        // Prefixes shared by several rows. The newer kinds use Microsoft's relationship types,
        // which do not begin with this one, and are written out in full.
        const QString od = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
        const QString sheetRels = QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels");
        const QString drawingRels = QStringLiteral("xl/drawings/_rels/drawing1.xml.rels");
        const QString ct = QStringLiteral("application/vnd.openxmlformats-officedocument.");
        QTest::newRow("pivot table of a sheet")
            << sheetRels << od + QStringLiteral("pivotTable") << QStringLiteral("../pivotTables/pivotTable1.xml")
            << QStringLiteral("xl/pivotTables/pivotTable1.xml") << ct + QStringLiteral("spreadsheetml.pivotTable+xml");
        QTest::newRow("form control of a sheet")
            << sheetRels << od + QStringLiteral("ctrlProp") << QStringLiteral("../ctrlProps/ctrlProp1.xml")
            << QStringLiteral("xl/ctrlProps/ctrlProp1.xml") << QStringLiteral("application/vnd.ms-excel.controlproperties+xml");
        // The same kind of part that unusedPartsOfSheetsLeftOut() sees dropped. There it is over
        // the size bound; here it is a few bytes long and has to stay, so the size decides and not
        // the kind.
        QTest::newRow("OLE object of a sheet")
            << sheetRels << od + QStringLiteral("oleObject") << QStringLiteral("../embeddings/oleObject1.bin")
            << QStringLiteral("xl/embeddings/oleObject1.bin") << ct + QStringLiteral("oleObject");
        QTest::newRow("threaded comments of a sheet")
            << sheetRels << QStringLiteral("http://schemas.microsoft.com/office/2017/10/relationships/threadedComment")
            << QStringLiteral("../threadedComments/threadedComment1.xml") << QStringLiteral("xl/threadedComments/threadedComment1.xml")
            << QStringLiteral("application/vnd.ms-excel.threadedcomments+xml");
        QTest::newRow("persons of the threaded comments")
            << QStringLiteral("xl/_rels/workbook.xml.rels")
            << QStringLiteral("http://schemas.microsoft.com/office/2017/10/relationships/person")
            << QStringLiteral("persons/person.xml") << QStringLiteral("xl/persons/person.xml")
            << QStringLiteral("application/vnd.ms-excel.person+xml");
        QTest::newRow("SmartArt of a drawing")
            << drawingRels << od + QStringLiteral("diagramData") << QStringLiteral("../diagrams/data1.xml")
            << QStringLiteral("xl/diagrams/data1.xml") << ct + QStringLiteral("drawingml.diagramData+xml");
        QTest::newRow("SmartArt shapes of a drawing")
            << drawingRels << QStringLiteral("http://schemas.microsoft.com/office/2007/relationships/diagramDrawing")
            << QStringLiteral("../diagrams/drawing1.xml") << QStringLiteral("xl/diagrams/drawing1.xml")
            << QStringLiteral("application/vnd.ms-office.drawingml.diagramDrawing+xml");
        QTest::newRow("newer chart kind of a drawing")
            << drawingRels << QStringLiteral("http://schemas.microsoft.com/office/2014/relationships/chartEx")
            << QStringLiteral("../charts/chartEx1.xml") << QStringLiteral("xl/charts/chartEx1.xml")
            << QStringLiteral("application/vnd.ms-office.chartex+xml");
        QTest::newRow("slicer cache of the workbook")
            << QStringLiteral("xl/_rels/workbook.xml.rels")
            << QStringLiteral("http://schemas.microsoft.com/office/2007/relationships/slicerCache")
            << QStringLiteral("slicerCaches/slicerCache1.xml") << QStringLiteral("xl/slicerCaches/slicerCache1.xml")
            << QStringLiteral("application/vnd.ms-excel.slicerCache+xml");
    }
    // Hangs one part of each kind on the template and follows it through opening and saving. The
    // part must arrive with its relationship and its content type; without either, a spreadsheet
    // program could not find it or would not know what it is.
    void shownPartsKept()
    {
        QFETCH(QString, rels);
        QFETCH(QString, type);
        QFETCH(QString, target);
        QFETCH(QString, part);
        QFETCH(QString, contentType);
        const QString source = templateSource(QStringLiteral("shown-source.xlsx"), true);
        const QString tpl = path(QStringLiteral("shown-template.xlsx"));
        // The part's content is a placeholder with a namespace of its own, so it can be kept only
        // as it is, not understood. All five values go in with one arg() call, which replaces them
        // in a single pass, so nothing inside one value is taken for a place marker.
        QVERIFY(repack(source, tpl,
                       QStringLiteral("parts['%4']=b'<x xmlns=\"urn:korv:test\">shown</x>'\n"
                                      "parts['%1']=parts['%1'].replace(b'</Relationships>',b'<Relationship Id=\"rIdK\" "
                                      "Type=\"%2\" Target=\"%3\"/></Relationships>')\n"
                                      "parts['[Content_Types].xml']=parts['[Content_Types].xml'].replace(b'</Types>',"
                                      "b'<Override PartName=\"/%4\" ContentType=\"%5\"/></Types>')\n")
                           .arg(rels, type, target, part, contentType)));
        Workbook report = Workbook::open(tpl);
        // Nothing may be reported as lost, which ties the list of dropped parts to what the saved
        // file really lacks.
        QVERIFY(report.droppedParts().isEmpty());
        report.sheet(1).setValue("A2", 2);
        const QString out = path(QStringLiteral("shown-report.xlsx"));
        report.save(out);   // its parts are placeholders: not one for LibreOffice to open
        QVERIFY2(namesIn(out).contains(part), qPrintable(namesIn(out).join(u' ')));
        // Relationship file first, then the part itself, so endsWith() below tests that the part
        // came through to its last byte.
        const QByteArray kept = pythonOutput(QStringLiteral("import zipfile,sys\n"
                                                            "z=zipfile.ZipFile(sys.argv[1])\n"
                                                            "sys.stdout.write((z.read('%1')+z.read('%2')).decode())")
                                                 .arg(rels, part),
                                             out);
        QVERIFY2(kept.contains(("Target=\"" + target + "\"").toUtf8()) && kept.contains(type.toUtf8())
                     && kept.endsWith("shown</x>"),
                 kept.constData());
        QVERIFY2(contentTypesOf(out).contains(("PartName=\"/" + part + "\" ContentType=\"" + contentType).toUtf8()),
                 contentTypesOf(out).constData());
        QCOMPARE(Workbook::open(out).sheet(1).value(1, 1).text(), QStringLiteral("шаблон"));
    }

    // A template with a sheet background, custom XML, a thumbnail and a picture past the size
    // bound: the report keeps the background (and opens), and goes without the others, which
    // the workbook names.
    void templateKeepsItsBackground()
    {
        const QString source = templateSource(QStringLiteral("background-source.xlsx"), true);
        const QString tpl = path(QStringLiteral("background-template.xlsx"));
        const QString background = path(QStringLiteral("background.png"));
        QVERIFY(common::testing::writeFixture(background, image("PNG", 64, 64)));
        // The checker builds the template from our source: it gets the target, the source, the
        // background picture and a size one byte over the bound for the picture that must be
        // dropped.
        CHECKED("make-background", tpl, source, background, QString::number(Workbook::MaxPartBytes + 1));
        QVERIFY(QFileInfo(tpl).size() < 1024 * 1024);

        Workbook report = Workbook::open(tpl);
        QStringList dropped;
        for (const DroppedPart &p : report.droppedParts())
            dropped << p.text();
        // The whole list is compared, so its order counts as well: the package's own part first,
        // then the workbook's, then the one under the sheets. Each text gives the part's name and
        // the reason it was left out.
        QCOMPARE(dropped, (QStringList{QStringLiteral("docProps/thumbnail.jpeg: эскиз для предварительного просмотра файла"),
                                       QStringLiteral("customXml/item1.xml: пользовательские данные XML, в книге не видны"),
                                       QStringLiteral("xl/media/huge.png: часть больше 100 МБ")}));
        report.sheet(1).setValue("A2", 2);
        const QString out = path(QStringLiteral("background-report.xlsx"));
        save(report, out);
        CHECKED("background", out);
        // A copy made for each report knows what its template lost.
        QCOMPARE(report.copy().droppedParts().size(), 3);
    }

    // A part left out is not read: a large custom XML part that does not pack costs no read of
    // its bytes (counted by the system for this process).
    void droppedPartIsNotRead()
    {
        const QString source = templateSource(QStringLiteral("unread-source.xlsx"), false);
        const QString tpl = path(QStringLiteral("unread-template.xlsx"));
        // Random bytes in base64 carry 6 bits in each character, so 24 MB become 32 MB of text
        // that packs down to about 24 MB again and no further. Reading the part would therefore
        // cost at least 24 MB, far above the limit checked below.
        QVERIFY(repack(source, tpl,
                       QStringLiteral("import os,base64\n"
                                      "parts['customXml/item1.xml']=b'<a>'+base64.b64encode(os.urandom(24*1024*1024))+b'</a>'\n"
                                      "parts['xl/_rels/workbook.xml.rels']=parts['xl/_rels/workbook.xml.rels'].replace("
                                      "b'</Relationships>',b'<Relationship Id=\"rIdC1\" Type=\"http://schemas.openxmlformats.org/"
                                      "officeDocument/2006/relationships/customXml\" Target=\"../customXml/item1.xml\"/>"
                                      "</Relationships>')\n")));
        QVERIFY(QFileInfo(tpl).size() > 24 * 1024 * 1024);
        // Returns the kernel's count of bytes this process has asked for in read calls, or -1 when
        // it cannot be had. The count includes reads served from the cache, so a file written a
        // moment ago is counted as well.
        auto bytesRead = [] {
            QFile io(QStringLiteral("/proc/self/io"));
            if (!io.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray &line : io.readAll().split('\n'))
                if (line.startsWith("rchar:"))
                    return line.mid(6).trimmed().toLongLong();
            return qint64(-1);
        };
        const qint64 before = bytesRead();
        // With -1 here the difference below would mean nothing, so the test fails first.
        QVERIFY(before >= 0);
        Workbook report = Workbook::open(tpl);
        const qint64 read = bytesRead() - before;
        // The bound leaves room for the zip's directory, the small parts and the read of the
        // counter itself, and is still twelve times smaller than the part that must not be read.
        QVERIFY2(read < 2 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes read").arg(read)));
        QCOMPARE(report.droppedParts().size(), 1);
    }

    // A copy in memory is a workbook of its own: changing it leaves the original as it was, and
    // both save what they hold.
    void copyIsIndependent()
    {
        Workbook tpl;
        tpl.sheet(1).setName(QStringLiteral("Tab"));
        tpl.sheet(1).setValue("A1", QStringLiteral("шаблон"));
        tpl.sheet(1).merge("B2:C3");
        tpl.sheet(1).setBold("A1");
        tpl.sheet(1).addPicture(image("PNG", 20, 10), 4, 1, 20, 10);
        tpl.addSheet(QStringLiteral("Form")).setValue("A1", CellValue::formula(QStringLiteral("Tab!A1")));
        const QString tplFile = path(QStringLiteral("copy-template.xlsx"));
        tpl.save(tplFile);
        // Declared const, so taking a copy cannot change the original. Both copies are taken
        // before either is changed.
        const Workbook opened = Workbook::open(tplFile);

        Workbook a = opened.copy();
        Workbook b = opened.copy();
        a.sheet(QStringLiteral("Tab")).setValue("A1", QStringLiteral("первый"));
        // Two rows inserted above A1 move the text to A3, and the formula on the sheet Form has to
        // follow to Tab!A3. In the original and in the other copy it must still say Tab!A1, which
        // shows that the sheets do not share their cells.
        a.sheet(QStringLiteral("Tab")).insertRows(1, 2);
        a.sheet(QStringLiteral("Form")).setHidden(true);
        a.addSheet(QStringLiteral("Extra"));
        QCOMPARE(opened.sheetCount(), 2);
        QCOMPARE(b.sheetCount(), 2);
        QCOMPARE(b.sheet(QStringLiteral("Tab")).value(1, 1).text(), QStringLiteral("шаблон"));
        QCOMPARE(b.sheet(QStringLiteral("Tab")).mergedRanges(), QList<Range>{Range("B2:C3")});
        QVERIFY(!b.sheet(QStringLiteral("Form")).isHidden());
        QCOMPARE(b.sheet(QStringLiteral("Form")).value(1, 1).text(), QStringLiteral("Tab!A1"));

        const QString fa = path(QStringLiteral("copy-a.xlsx")), fb = path(QStringLiteral("copy-b.xlsx"));
        save(a, fa);
        save(b, fb);
        Workbook backA = Workbook::open(fa), backB = Workbook::open(fb);
        QCOMPARE(backA.sheet(QStringLiteral("Tab")).value(3, 1).text(), QStringLiteral("первый"));
        QCOMPARE(backA.sheet(QStringLiteral("Form")).value(1, 1).text(), QStringLiteral("Tab!A3"));
        QCOMPARE(backB.sheet(QStringLiteral("Tab")).value(1, 1).text(), QStringLiteral("шаблон"));
        QCOMPARE(backB.sheetCount(), 2);
        // The template's picture is in both.
        for (const QString &f : {fa, fb}) {
            QProcess p;
            p.start(kPython, {QStringLiteral("-c"),
                              QStringLiteral("import zipfile,sys\n"
                                             "print(sum(n.startswith('xl/media/') for n in zipfile.ZipFile(sys.argv[1]).namelist()))"),
                              f});
            // Counts the pictures in each file: exactly one, so neither copy lost the picture and
            // neither wrote it twice.
            QVERIFY(p.waitForFinished());
            QCOMPARE(p.readAllStandardOutput().trimmed(), QByteArray("1"));
        }
        QCOMPARE(backB.sheet(QStringLiteral("Form")).value(1, 1).text(), QStringLiteral("Tab!A1"));
    }

    // A missing template has to be reported by name and must leave no file at the target, not even
    // an empty one. Both copying and opening are tried.
    void missingFiles()
    {
        try {
            copyTemplate(path(QStringLiteral("Template_None.xlsx")), path(QStringLiteral("out/x.xlsx")));
            QFAIL("copied a missing template");
        } catch (const WorkbookError &e) {
            QCOMPARE(e.kind(), WorkbookError::Kind::FileNotFound);
            QVERIFY(e.message().contains(QStringLiteral("Template_None.xlsx")));
        }
        QVERIFY(!QFile::exists(path(QStringLiteral("out/x.xlsx"))));
        QVERIFY_THROWS_EXCEPTION(WorkbookError, Workbook::open(path(QStringLiteral("none.xlsx"))));
    }

    // Folders that cannot be made, files held open or read-only: a clear error, and nothing
    // half-written under the final name.
    void unwritableTargets()
    {
        Workbook wb;
        wb.sheet(1).setValue("A1", QStringLiteral("report"));
        const QString tpl = path(QStringLiteral("Template_Plain.xlsx"));
        wb.save(tpl);

        // the reports folder is a file
        QVERIFY(common::testing::writeFixture(path(QStringLiteral("blocker")), QByteArray()));
        const QString underFile = path(QStringLiteral("blocker/Отчет.xlsx"));
        try {
            copyTemplate(tpl, underFile);
            QFAIL("copied under a file");
        } catch (const WorkbookError &e) {
            QCOMPARE(e.kind(), WorkbookError::Kind::CannotWrite);
        }
        QVERIFY_THROWS_EXCEPTION(WorkbookError, wb.save(underFile));

        // a file open in another program leaves its lock file beside it
        const QString held = path(QStringLiteral("held/Табель.xlsx"));
        copyTemplate(tpl, held);
        // Only records that the copy exists; it is checked further down, after the refused save.
        const QByteArray before = QFile(held).exists() ? QByteArray("ok") : QByteArray();
        // The name LibreOffice gives its lock file: ".~lock.", the document's name and "#". The
        // file is empty here, so its presence alone must be enough to refuse the save with InUse.
        const QString lock = path(QStringLiteral("held/.~lock.Табель.xlsx#"));
        QVERIFY(common::testing::writeFixture(lock, QByteArray()));
        try {
            wb.save(held);
            QFAIL("saved over a file in use");
        } catch (const WorkbookError &e) {
            QCOMPARE(e.kind(), WorkbookError::Kind::InUse);
            QVERIFY(e.message().contains(QStringLiteral("Табель.xlsx")));
        }
        QVERIFY_THROWS_EXCEPTION(WorkbookError, copyTemplate(tpl, held));
        QVERIFY(!before.isEmpty());
        // The lock has to go before the folder is listed below, where hidden files count as well.
        QFile::remove(lock);

        // a read-only report
        const QString ro = path(QStringLiteral("held/readonly.xlsx"));
        copyTemplate(tpl, ro);
        QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        QVERIFY_THROWS_EXCEPTION(WorkbookError, copyTemplate(tpl, ro));
        // The write permission comes back after the refusal, so the file does not stay locked for
        // whatever handles it next.
        QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // a folder standing where the file should go: the save fails, the folder stays as it was
        QDir().mkpath(path(QStringLiteral("held/folder.xlsx")));
        QVERIFY_THROWS_EXCEPTION(WorkbookError, wb.save(path(QStringLiteral("held/folder.xlsx"))));
        QVERIFY(QFileInfo(path(QStringLiteral("held/folder.xlsx"))).isDir());
        // Hidden files are listed too, so a temporary file with a leading dot, left by one of the
        // refused writes, would be found. The subfolder is not a file and does not appear.
        const QStringList left = QDir(path(QStringLiteral("held"))).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList({QStringLiteral("readonly.xlsx"), QStringLiteral("Табель.xlsx")}));

        // the copy keeps the template's modification time
        QCOMPARE(QFileInfo(held).lastModified(), QFileInfo(tpl).lastModified());
    }

    // On a full disk a save is refused and last month's workbook stays as it was, whether the
    // new workbook fits the writer's buffer (40 rows) or not (5,000 rows); so does a template
    // copied over an earlier report.
    void fullDiskKeepsEarlierFile_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("copy");
        QTest::newRow("small workbook") << 40 << false;
        QTest::newRow("large workbook") << 5000 << false;
        QTest::newRow("template copy") << 40 << true;
    }
    // Writes an earlier report on a small disk, fills the disk, then tries to replace the report.
    // The old bytes must still be there, which rules out a writer that empties the target before
    // the new content is complete.
    void fullDiskKeepsEarlierFile()
    {
        QFETCH(int, rows);
        QFETCH(bool, copy);
        testing::SmallDisk disk;
        KORV_REQUIRE_SMALL_DISK(disk);
        // Builds a sheet of n rows and four columns: the text with the row number in the first, r
        // x 10 + c in the others. Row 3, column 2 holds 32.
        auto workbook = [](int n, const QString &text) {
            Workbook wb;
            Block b(n, 4);
            for (int r = 1; r <= n; ++r)
                for (int c = 1; c <= 4; ++c)
                    b(r, c) = c == 1 ? CellValue(text + QString::number(r)) : CellValue(r * 10 + c);
            wb.sheet(1).setBlock(1, 1, b);
            return wb;
        };
        const QString target = disk.filePath(QStringLiteral("Табель.xlsx"));
        workbook(40, QStringLiteral("ноябрь ")).save(target);
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        const QByteArray before = earlier.readAll();
        earlier.close();
        const QString tpl = path(QStringLiteral("Template_Full.xlsx"));
        Workbook next = workbook(rows, QStringLiteral("декабрь "));
        // The template is saved in the ordinary temporary folder before the small disk is filled,
        // so that only the copy onto that disk can fail.
        if (copy)
            next.save(tpl);
        QVERIFY(disk.fill() > 0);

        try {
            if (copy)
                copyTemplate(tpl, target);
            else
                next.save(target);
            QFAIL("saved on a full disk");
        } catch (const WorkbookError &e) {
            QCOMPARE(e.kind(), WorkbookError::Kind::CannotWrite);
            QVERIFY2(e.message().contains(QStringLiteral("Табель.xlsx")), qPrintable(e.message()));
            // a disk that took the bytes in part or not at all says so, never "Unknown error"
            QVERIFY2(e.message().contains(QStringLiteral("Недостаточно места на диске")), qPrintable(e.message()));
        }
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        // Compared byte for byte, and the folder is listed afterwards: only the filler and the
        // report may be there, so no half-written temporary file takes up the full disk.
        QCOMPARE(earlier.readAll(), before);
        earlier.close();
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("filler"), QStringLiteral("Табель.xlsx")}));
        QCOMPARE(Workbook::open(target).sheet(1).value(40, 1).text(), QStringLiteral("ноябрь 40"));
    }

    // A disk with a little room left takes the first bytes of a write and refuses the rest:
    // the writer goes on from where the disk stopped before it decides, and then says that the
    // disk is full, not "Unknown error", leaving no file behind.
    void shortWriteSaysDiskIsFull()
    {
        // The disk is made just large enough that 200 KB do not fit and 16 KB do. The first write
        // has to fail after some of its bytes were taken.
        testing::SmallDisk disk(64);
        KORV_REQUIRE_SMALL_DISK(disk);
        const QString target = disk.filePath(QStringLiteral("Табель.xlsx"));
        QString why;
        QVERIFY(!saveWholeFile(target, QByteArray(200 * 1024, 'x'), &why));
        // The whole message is compared, with the path in the system's notation, so a general
        // error text or one naming a temporary file would not pass.
        QCOMPARE(why, QStringLiteral("Недостаточно места на диске (%1)").arg(QDir::toNativeSeparators(target)));
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // what fits is written whole
        QVERIFY2(saveWholeFile(target, QByteArray(16 * 1024, 'y'), &why), qPrintable(why));
        QCOMPARE(QFileInfo(target).size(), 16 * 1024);
    }

    // Names are handed out without writing any file, so only the claims themselves can clash. The
    // comparison ignores case, as some file systems do, but each name keeps the spelling it was
    // asked for with.
    void reportNames()
    {
        ReportFileNames names;
        const QString a = path(QStringLiteral("r/Цех 1 Табель за 3-2024.xlsx"));
        QCOMPARE(names.claim(a), QFileInfo(a).absoluteFilePath());
        QCOMPARE(names.claim(path(QStringLiteral("r/цех 1 табель за 3-2024.xlsx"))),
                 path(QStringLiteral("r/цех 1 табель за 3-2024 (2).xlsx")));
        // The third claim has the spelling of the first, yet it gets (3) and not (2): the number
        // counts the claims of one name in whatever case. After clear() the plain name is free
        // again.
        QCOMPARE(names.claim(a), path(QStringLiteral("r/Цех 1 Табель за 3-2024 (3).xlsx")));
        names.clear();
        QCOMPARE(names.claim(a), QFileInfo(a).absoluteFilePath());
    }

    // Last: every workbook written above opens in a real spreadsheet program, which also
    // computes the formulas (converted back to .xlsx and read by the checker).
    // A Qt program takes the C library's locale from the desktop; under a Russian one the C
    // library reads and writes numbers with a decimal comma. The file keeps its own notation.
    void numbersUnderCommaLocale()
    {
        // setlocale() returns a pointer to storage that a later call may overwrite, so the name is
        // copied into a QByteArray at once.
        const QByteArray before = setlocale(LC_NUMERIC, nullptr);
        const QByteArray locpath = qgetenv("LOCPATH");
        // The locale belongs to the whole process. The guard runs on each way out, including the
        // early returns of failed checks and of QSKIP, so later tests do not run with a decimal
        // comma. An empty LOCPATH is treated as one that was not set.
        auto restore = qScopeGuard([&] {
            setlocale(LC_NUMERIC, before.constData());
            if (locpath.isEmpty())
                qunsetenv("LOCPATH");
            else
                qputenv("LOCPATH", locpath);
        });
        if (!setlocale(LC_NUMERIC, "ru_RU.UTF-8")) {
            // not installed: built for this test from the sources of the "locales" package
            const QString dir = path(QStringLiteral("locale"));
            QDir().mkpath(dir);
            QProcess::execute(QStringLiteral("localedef"),
                              {QStringLiteral("-i"), QStringLiteral("ru_RU"), QStringLiteral("-f"),
                               QStringLiteral("UTF-8"), dir + QStringLiteral("/ru_RU.UTF-8")});
            // LOCPATH tells the C library where else to look for locales, so it has to be set
            // before setlocale() is tried a second time.
            qputenv("LOCPATH", QFile::encodeName(dir));
            if (!setlocale(LC_NUMERIC, "ru_RU.UTF-8"))
                QSKIP("no ru_RU.UTF-8 locale (package locales) to test a decimal comma");
        }
        // Makes sure the comma is really in force; otherwise the checks below would pass without
        // testing anything.
        QCOMPARE(localeconv()->decimal_point, ",");

        Workbook wb;
        Worksheet &ws = wb.sheet(1);
        ws.setValue("A1", 3.25);
        ws.setFontSize("A1", 10.5);
        ws.setRowHeight(1, 20.25);
        ws.setColumnWidth(1, 12.5);
        // The width is read back instead of using 12.5 below, because that is 92.5 pixels and
        // widths are kept in whole pixels. What the file must preserve is the width as the sheet
        // reports it.
        const double width = ws.columnWidth(1);
        PageSetup p = ws.pageSetup();
        p.leftMargin = 36;
        ws.setPageSetup(p);
        const QString file = path(QStringLiteral("locale.xlsx"));
        save(wb, file);

        Workbook back = Workbook::open(file);
        // Numbers with a fraction are the ones at risk: written with the C library under this
        // locale, 3.25 would become "3,25", which is not a number in the file's XML.
        QCOMPARE(back.sheet(1).value("A1").number(), 3.25);
        QCOMPARE(back.sheet(1).rowHeight(1), 20.25);
        QCOMPARE(back.sheet(1).columnWidth(1), width);
        QCOMPARE(back.sheet(1).pageSetup().leftMargin, 36.0);

        CHECKED("locale", file);
    }

    // Texts of blanks or line breaks alone are texts too.
    void whitespaceTexts()
    {
        Workbook wb;
        // XML readers tend to drop text made of white space alone, so a blank or a line break
        // could come back as an empty cell. Whole CellValues are compared, so the type has to
        // match as well as the text.
        wb.sheet(1).setValue("A1", QStringLiteral(" "));
        wb.sheet(1).setValue("A2", QStringLiteral("\n"));
        const QString file = path(QStringLiteral("blanks.xlsx"));
        save(wb, file);
        Workbook back = Workbook::open(file);
        QCOMPARE(back.sheet(1).value("A1"), CellValue(QStringLiteral(" ")));
        QCOMPARE(back.sheet(1).value("A2"), CellValue(QStringLiteral("\n")));
    }

    // A template last saved by LibreOffice names "General" by an id of its own.
    void dateIntoGeneralOfOtherPrograms()
    {
        const QString tpl = path(QStringLiteral("Template_General164.xlsx"));
        QString out;
        QVERIFY2(check(QStringLiteral("make-general-164"), {tpl}, &out), qPrintable(out));
        Workbook wb = Workbook::open(tpl);
        Worksheet &ws = wb.sheet(QStringLiteral("Tab"));
        // A date put into a cell of the General format needs a date format, or the cell would show
        // the bare number 45366. The reader must therefore recognise General by its name here and
        // not only by its usual id.
        ws.setValue("B2", QDate(2024, 3, 15));
        ws.setValue("A5", QDateTime(QDate(2024, 3, 15), QTime(8, 30)));
        const QString file = path(QStringLiteral("general164.xlsx"));
        save(wb, file);
        CHECKED("general_164", file);
    }

    // Conditional formats, validations, tables, comments, the autofilter, array formulas and
    // the pictures of a template move with the cells.
    void anchoredObjectsMove()
    {
        const QString tpl = path(QStringLiteral("Template_Anchored.xlsx"));
        QString out;
        QVERIFY2(check(QStringLiteral("make-anchored"), {tpl}, &out), qPrintable(out));
        {
            // the picture comes with the template's drawing, not from this run
            Workbook wb = Workbook::open(tpl);
            wb.sheet(QStringLiteral("Data")).addPicture(image("PNG", 20, 30), 10, 2, 20, 30);
            wb.save(tpl);
        }
        Workbook wb = Workbook::open(tpl);
        Worksheet &ws = wb.sheet(QStringLiteral("Data"));
        // Each call counts rows and columns as the calls before it left them: row 8 was row 6
        // before two rows went in at 4, and column 5 was column 4 before one went in at 2.
        // Changing the order changes which cells are deleted.
        ws.insertRows(4, 2);
        ws.insertColumns(2);
        ws.deleteRows(8);
        ws.deleteColumns(5);
        const QString file = path(QStringLiteral("anchored.xlsx"));
        save(wb, file);
        CHECKED("anchored", file);
    }

    // A whole row or column copied onto another sheet comes out once, whatever that sheet uses.
    void copyWholeRowsAndColumns()
    {
        Workbook wb;
        Worksheet &form = wb.sheet(1);
        Worksheet &tab = wb.addSheet(QStringLiteral("Tab"));
        for (int c = 1; c <= 3; ++c)
            form.setValue(1, c, c);
        form.setValue("A3", QStringLiteral("col"));
        // F10 makes the sheet's used area wider and taller than the source. If the copied row were
        // repeated to fill it, D5 would hold 1 again.
        tab.setValue("F10", QStringLiteral("wide"));
        tab.setValue("E5", QStringLiteral("old"));
        form.copyRange("1:1", tab, "5:5");
        QCOMPARE(tab.value("A5").number(), 1.0);
        QCOMPARE(tab.value("C5").number(), 3.0);
        QVERIFY2(tab.value("D5").isEmpty(), "the row was repeated");
        // Column E of the source row is empty, and that emptiness is copied too: a whole row
        // replaces what stood there, including the old text in E5.
        QVERIFY2(tab.value("E5").isEmpty(), "a whole row replaces the row");
        form.copyRange("A:A", tab, "H:H");
        QCOMPARE(tab.value("H1").number(), 1.0);
        QCOMPARE(tab.value("H3").text(), QStringLiteral("col"));
        QVERIFY2(tab.value("H4").isEmpty(), "the column was repeated");
        // The copied column H and row 5 both miss F10, so it must still be there.
        QCOMPARE(tab.value("F10").text(), QStringLiteral("wide"));
    }

    // Part of a range deleted with the cells shifted up or left, as the reports do.
    void deletePartOfRange()
    {
        Workbook wb;
        Worksheet &ws = wb.sheet(1);
        // Each cell holds row x 100 + column, so a value tells where it came from: 801 is row 8,
        // column 1. The 22 columns go one past the band A to U, and the formulas stand further
        // right in X.
        for (int r = 1; r <= 12; ++r)
            for (int c = 1; c <= 22; ++c)
                ws.setValue(r, c, r * 100 + c);
        ws.setValue("X1", CellValue::formula(QStringLiteral("SUM(A8:U8)")));
        ws.setValue("X2", CellValue::formula(QStringLiteral("B7+V8+A1:V1")));
        ws.setValue("X3", CellValue::formula(QStringLiteral("SUM(A7:V7)")));
        ws.merge("B10:C10");

        // Only columns A to U move up. A7 gets the 801 of row 8, the band's last row becomes
        // empty, and column V keeps its own numbers beside it.
        ws.deleteRange("A7:U7", Worksheet::Shift::Up);
        QCOMPARE(ws.value("A7").number(), 801.0);
        QCOMPARE(ws.value("U11").number(), 1221.0);
        QVERIFY(ws.value("U12").isEmpty());
        QCOMPARE(ws.value("V7").number(), 722.0);   // outside the band
        QCOMPARE(ws.value("V12").number(), 1222.0);
        QCOMPARE(ws.value("X1").text(), QStringLiteral("SUM(A7:U7)"));
        // B7 was deleted and becomes #REF!, V8 lies right of the band and stays, and A1:V1 lies
        // above the deleted row. SUM(A8:U8) lies wholly in the moving band and follows to row 7.
        QCOMPARE(ws.value("X2").text(), QStringLiteral("#REF!+V8+A1:V1"));
        QCOMPARE(ws.value("X3").text(), QStringLiteral("SUM(A7:V7)"));   // reaches out of the band
        QCOMPARE(ws.mergedRanges(), QList<Range>{Range("B9:C9")});
        QCOMPARE(ws.value("A10").number(), 1101.0);

        ws.setValue("Y4", CellValue::formula(QStringLiteral("E4+E3+SUM(E4:E6)")));
        // Rows 4 and 5 move four columns left: A4 gets the 405 of E4, and R5 the 522 of V5. The
        // formula in Y4 travels too and ends up in U4.
        ws.deleteRange("A4:D5", Worksheet::Shift::Left);
        QCOMPARE(ws.value("A4").number(), 405.0);
        QCOMPARE(ws.value("R5").number(), 522.0);
        QVERIFY(ws.value("S5").isEmpty());
        QCOMPARE(ws.value("A6").number(), 601.0);   // below the band
        // Y4 moved left; a reference reaching out of the band stays
        QCOMPARE(ws.value("U4").text(), QStringLiteral("A4+E3+SUM(E4:E6)"));

        // a merged area that the shift would cut apart is refused, nothing changed
        ws.merge("U9:W9");
        QVERIFY_THROWS_EXCEPTION(WorkbookError, ws.deleteRange("A8:U8", Worksheet::Shift::Up));
        QCOMPARE(ws.value("A8").number(), 901.0);
        const QString file = path(QStringLiteral("shift.xlsx"));
        save(wb, file);
    }

    // Two template rows removed with the written rows moving up, as the reports' second sheets
    // do: a band that holds a whole merged area takes it along, merged rows below move up whole,
    // columns right of the band stay.
    void deleteTemplateRowsWithMerges()
    {
        Workbook wb;
        Worksheet &ws = wb.sheet(1);
        ws.setValue("A6", QStringLiteral("line format"));
        ws.setValue("A7", QStringLiteral("name format"));
        ws.merge("A7:Q7");
        ws.setValue("A8", QStringLiteral("Цех 1"));
        ws.merge("A8:Q8");
        ws.setValue("B9", 9.0);
        ws.setValue("Q9", 17.0);
        ws.setValue("R7", QStringLiteral("outside"));

        // The lower row goes first, so the upper one still has its number 6 in the next call. The
        // deleted area holds the whole merge A7:Q7, which disappears with it, while A8:Q8 moves up
        // to row 7 and then to row 6.
        ws.deleteRange("A7:Q7", Worksheet::Shift::Up);
        ws.deleteRange("A6:Q6", Worksheet::Shift::Up);
        QCOMPARE(ws.value("A6").text(), QStringLiteral("Цех 1"));
        // Row 9 has moved up twice and is now row 7, in the first column with a value and in the
        // last one of the band. R7 is right of the band and has not moved.
        QCOMPARE(ws.value("B7").number(), 9.0);
        QCOMPARE(ws.value("Q7").number(), 17.0);
        QVERIFY(ws.value("A8").isEmpty());
        QCOMPARE(ws.mergedRanges(), QList<Range>{Range("A6:Q6")});
        QCOMPARE(ws.value("R7").text(), QStringLiteral("outside"));
        save(wb, path(QStringLiteral("shift-merged.xlsx")));
    }

    // What a spreadsheet cannot hold is refused or cut; a text that reads like an escape stays.
    void valuesBeyondTheSpreadsheet_data()
    {
        QTest::addColumn<CellValue>("value");
        QTest::newRow("unknown error code") << CellValue::error(QStringLiteral("#ОШИБКА"));
        // Spreadsheets count a 29.02.1900 that never was, so day numbers before 01.03.1900 do not
        // match the calendar. Dates before that day are refused; the day itself is allowed and is
        // number 61 in valuesAtTheLimits().
        QTest::newRow("date before 01.03.1900") << CellValue(QDate(1900, 2, 28));
        QTest::newRow("date of the zero day") << CellValue(QDate(1899, 12, 30));
        QTest::newRow("date after 9999") << CellValue(QDate(10000, 1, 1));
    }
    // A CellValue can hold such a value; it is the sheet that refuses it. Single cells and blocks
    // are both tried on a cell that already has content.
    void valuesBeyondTheSpreadsheet()
    {
        QFETCH(CellValue, value);
        Workbook wb;
        Worksheet &ws = wb.sheet(1);
        ws.setValue("A1", 5);
        QVERIFY_THROWS_EXCEPTION(WorkbookError, ws.setValue("A1", value));
        Block block(1, 2);
        // The good value comes first and the bad one second. A setBlock() that wrote while it
        // checked would have put the 7 into A1 before it threw; the 5 at the end shows that the
        // block is checked whole beforehand.
        block(1, 1) = 7;
        block(1, 2) = value;
        QVERIFY_THROWS_EXCEPTION(WorkbookError, ws.setBlock(1, 1, block));
        QCOMPARE(ws.value("A1").number(), 5.0);   // nothing half-written
    }
    // The values that are only just accepted, next to those refused above. The checker looks at
    // the file and our own reader at what comes back.
    void valuesAtTheLimits()
    {
        Workbook wb;
        Worksheet &ws = wb.sheet(1);
        // In the file format _x0041_ is the escape for the letter A. The writer has to mask a text
        // that only looks like one, or a reader would show "код A как есть".
        ws.setValue("A1", QStringLiteral("код _x0041_ как есть"));
        // A cell holds at most 32767 characters. A longer text is cut without an exception, unlike
        // the dates and error codes, so the 40000 come back as 32767.
        ws.setValue("A2", QString(40000, u'ж'));
        ws.setValue("A3", QDate(1900, 3, 1));
        ws.setValue("A4", QDateTime(QDate(9999, 12, 31), QTime(23, 59)));
        ws.setValue("A5", CellValue::error(QStringLiteral("#DIV/0!")));
        const QString file = path(QStringLiteral("limits.xlsx"));
        save(wb, file);
        CHECKED("escapes", file);
        Workbook back = Workbook::open(file);
        QCOMPARE(back.sheet(1).value("A1").text(), QStringLiteral("код _x0041_ как есть"));
        QCOMPARE(back.sheet(1).value("A2").text().size(), 32767);
        QCOMPARE(back.sheet(1).value("A3").number(), 61.0);
        QCOMPARE(back.sheet(1).value("A5").text(), QStringLiteral("#DIV/0!"));
    }

    void libreOfficeOpensAll()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // A missing LibreOffice fails the test and does not skip it. The list is checked next,
        // because an empty one, as when this test is run alone, would convert nothing and prove
        // nothing.
        QVERIFY2(!soffice.isEmpty(), "LibreOffice (libreoffice-calc-nogui) is needed");
        QVERIFY(!m_produced.isEmpty());
        // copies with plain names: the conversion names its output after the input
        QDir().mkpath(path(QStringLiteral("lo/in")));
        QStringList inputs;
        for (int i = 0; i < m_produced.size(); ++i) {
            QString in = path(QStringLiteral("lo/in/book%1.xlsx").arg(i));
            QFile::remove(in);
            QVERIFY(common::testing::copyFixture(m_produced[i], in));
            inputs << in;
        }
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // A profile of its own inside the temporary folder keeps the run apart from the user's
        // settings and from a LibreOffice that is already open, which could otherwise take over
        // the call. One process converts all files, hence the long wait.
        p.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=file://") + path(QStringLiteral("lo/profile")),
                                     QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                     QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                                     QStringLiteral("--outdir"), path(QStringLiteral("lo/out"))}
                    + inputs);
        QVERIFY(p.waitForFinished(240000));
        const QString log = QString::fromUtf8(p.readAll());
        QStringList outputs;
        for (int i = 0; i < inputs.size(); ++i) {
            QString o = path(QStringLiteral("lo/out/book%1.xlsx").arg(i));
            // The presence of each output is checked, not the exit code, so the message can name
            // the workbook that did not open, by its original path, together with the program's
            // output.
            QVERIFY2(QFile::exists(o), qPrintable(m_produced[i] + QStringLiteral(" did not open:\n") + log));
            outputs << o;
        }
        QString out;
        QVERIFY2(check(QStringLiteral("lo"), outputs, &out), qPrintable(out));

        // what LibreOffice wrote is a third program's workbook: we read it and write it again
        QDir().mkpath(path(QStringLiteral("lo/again")));
        QStringList again;
        for (int i = 0; i < outputs.size(); ++i) {
            Workbook wb = Workbook::open(outputs[i]);
            // A row inserted at the top of each sheet sends the shifting of cells and formulas
            // over a file our own writer did not produce.
            for (int s = 1; s <= wb.sheetCount(); ++s)
                wb.sheet(s).insertRows(1);
            const QString o = path(QStringLiteral("lo/again/book%1.xlsx").arg(i));
            wb.save(o);
            Workbook back = Workbook::open(o);
            QCOMPARE(back.sheetCount(), wb.sheetCount());
            // Other workbooks have a sheet of this name too, so the one from valuesAndTypes() is
            // recognised by its first text, now in A2. Its formula was SUM(A2:A3) in A7 and must
            // have moved to A8 as SUM(A3:A4).
            if (back.hasSheet(QStringLiteral("Лист1")) && back.sheet(QStringLiteral("Лист1")).value("A2").text() == QStringLiteral("Привет, мир"))
                QCOMPARE(back.sheet(QStringLiteral("Лист1")).value("A8").text(), QStringLiteral("SUM(A3:A4)"));
            again << o;
        }
        QVERIFY2(check(QStringLiteral("readable"), again, &out), qPrintable(out));
    }
};

KORV_SMALL_DISK_GUILESS_MAIN(TestWorkbook)
#include "tst_Workbook.moc"
