// Every report book, in Russian and in Ukrainian, read back with openpyxl: no caption (the rows
// printed atop each page, or the head row of a list without them) breaks inside a word or loses
// a line at the top or bottom of its row, in whatever font the spreadsheet program prints it.
#include "core/TMainDM.h"
#include "reports/Absentees.h"
#include "reports/ArchiveEvents.h"
#include "reports/DisturbBook.h"
#include "reports/InOutBook.h"
#include "reports/Presence.h"
#include "reports/PresentBook.h"
#include "reports/SumZvit.h"
#include "reports/TermArchive.h"
#include "reports/Travel.h"
#include "reports/WorkTimeBook.h"
#include "reports/tests/ReadBack.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Shared anchor of the fixture and the requests: init() plans and stamps on this date and the day
// before, and make() asks for the same days. The archive case also spells it out in its period
// text, so a new date has to be changed there as well.
const QDate Day(2026, 3, 10);

// The captions of a book that the printout would spoil, one line each: a word wider than its
// cell (a merged area: its columns together), or more lines than its row holds (a merged
// area: its rows together); the last line counts the captions looked at. Captions are the print
// title rows of each sheet, or the rows `sheet=first:last` given for a sheet without them.
// The measure is the broadest font the standard one may fall back to: a letter of 0.6 em (bold
// 0.65), a text's margin of 6 pixels, a column of 7 pixels a character and 5 more, a line of
// 1.25 em; a wrapped text breaks at blanks, greedily.
QStringList spoiltCaptions(const QString &file, const QStringList &rowsOf = {})
{
    // The script gets the file as its first argument and the `sheet=first:last` texts after it;
    // print titles win over a given range, and a sheet with neither is skipped silently. In a
    // merged area just the top left cell is measured; hidden columns and rows add no room. For
    // example, bold 11 pt takes 11 * 96 / 72 * 0.65 = 9.53 pixels a letter, and a column of width
    // 10 has 75 pixels: 7 letters fit, 8 need 82.3 and are reported. Two lines need 2 * 11 * 1.25
    // = 27.5 pt, so a 15 pt row is reported too.
    return reports::tests::pythonLines(uR"(
import re, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
given = dict(a.split('=') for a in sys.argv[2:])
looked = 0
for ws in wb.worksheets:
    m = re.search(r'\$?(\d+):\$?(\d+)', ws.print_title_rows or given.get(ws.title, ''))
    if not m:
        continue
    r1, r2 = int(m.group(1)), int(m.group(2))
    def width(col):
        for d in ws.column_dimensions.values():
            if d.min and d.max and d.min <= col <= d.max:
                return None if d.hidden else (d.width if d.width is not None else 8.43)
        return ws.sheet_format.defaultColWidth or 8.43
    def height(row):
        d = ws.row_dimensions[row]
        return 0 if d.hidden else (d.height if d.height is not None else (ws.sheet_format.defaultRowHeight or 15))
    for row in ws.iter_rows(min_row=r1, max_row=r2):
        for c in row:
            if not isinstance(c.value, str) or not c.value.strip():
                continue
            area = (c.row, c.column, c.row, c.column)
            covered = False
            for mr in ws.merged_cells.ranges:
                if mr.min_row <= c.row <= mr.max_row and mr.min_col <= c.column <= mr.max_col:
                    if (mr.min_row, mr.min_col) == (c.row, c.column):
                        area = (mr.min_row, mr.min_col, mr.max_row, mr.max_col)
                    else:
                        covered = True
            widths = [width(k) for k in range(area[1], area[3] + 1)]
            if covered or all(w is None for w in widths):
                continue
            looked += 1
            px = sum(w * 7 + 5 for w in widths if w is not None)
            size = c.font.sz or 11
            per = size * 96 / 72 * (0.65 if c.font.b else 0.6)
            wrap = bool(c.alignment.wrap_text)
            for w in (c.value.split() if wrap else c.value.split('\n')):
                if len(w) * per + 6 > px:
                    print('%s!%s "%s" breaks' % (ws.title, c.coordinate, w))
            if wrap:
                room = max(1, int((px - 6) / per))
                lines = 0
                for para in c.value.split('\n'):
                    lines += 1
                    used = -1
                    for w in para.split():
                        if used >= 0 and used + 1 + len(w) <= room:
                            used += 1 + len(w)
                            continue
                        if used >= 0:
                            lines += 1
                        lines += (len(w) - 1) // room
                        used = len(w) - (len(w) - 1) // room * room
            else:
                lines = c.value.count('\n') + 1
            have = sum(height(r) for r in range(area[0], area[2] + 1))
            if lines * size * 1.25 > have + 0.01:
                print('%s!%s "%s" %d lines in %g pt' % (ws.title, c.coordinate, ' '.join(c.value.split()), lines, have))
print('looked at', looked)
)"_s, QStringList{file} + rowsOf);
}

// Each value has its case in make() and its entry in the test's data table. A value without a case
// would give an empty path, which the test reports as a book not made.
enum class Book { Violators, Presence, Absentees, WorkedTime, Summary, InOut, Archive, EntriesExits };

} // namespace

// Lets the QTest data table store and fetch a Book. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Book)

class TstReportsCaptions : public QObject, reports::tests::ReportDb
{
    Q_OBJECT

    // One report's book over department 10 on Day (its month, for the in/out timesheet), in
    // Russian or Ukrainian; "" and the boxes shown when none was made.
    QString make(Book book, bool russian, QStringList &boxes)
    {
        timeacc::RunHooks hooks;
        // Errors and plain information land in the same list, so a text in it does not by itself
        // mean failure: the test prints the list when the file is missing.
        hooks.error = [&](const QString &t) { boxes << t; };
        hooks.information = [&](const QString &t) { boxes << t; };
        db::Connection &conn = MainDM->pFIBdbUrv;
        db::Transaction &tr = MainDM->pFIBTrUrvSel;
        // One department in the two shapes the builders take: the flat list, and the tree entry
        // for the absentees and the worked time. Its number 10 has to match the department init()
        // gives the employees, or the books would have nobody to show.
        const QList<timeacc::Department> deps{{10, u"Цех 1"_s}};
        const QVector<reports::TreeDepartment> walk{{{10, u"Цех 1"_s}, 0, false, u"Цех 1"_s}};
        const auto order = timeacc::StaffOrder::fromSetting(u"FIO"_s, timeacc::NameOrder::FullName);
        // For the builders whose book is fetched from the run afterwards: the first result, or an
        // empty path when the run has none, which the caller treats as a failure.
        auto made = [](timeacc::ReportRun &run) { return run.results().value(0); };
        switch (book) {
        case Book::Violators: {
            timeacc::ReportRun run(reports::disturb::runSetup(GProgDir, GReportsPath), hooks);
            // The cases built on a template stop here when the check refuses it; the empty path
            // then makes the test fail with the texts collected in the boxes.
            if (!run.checkTemplate())
                return {};
            reports::disturb::Request req;
            req.date = Day;
            req.department = u"Цех 1"_s;
            req.rules.rus = russian;
            req.order = order;
            return reports::disturb::build(run, conn, tr, req, deps).path;
        }
        case Book::Presence: {
            timeacc::ReportRun run(reports::present::runSetup(GProgDir, GReportsPath), hooks);
            if (!run.checkTemplate())
                return {};
            reports::present::Request req;
            req.date = Day;
            // At 10:00 the first employee has come (09:20) and not yet left (17:30), while the
            // second has no events at all, so the moment finds the two in different states.
            reports::presence::momentOf(Day, u"10:00"_s, &req.moment);
            req.department = u"Цех 1"_s;
            req.rus = russian;
            req.order = order;
            return reports::present::build(run, conn, tr, req, deps).path;
        }
        case Book::Absentees: {
            timeacc::ReportRun run(reports::absentees::runSetup(GProgDir, GReportsPath), hooks);
            if (!run.checkTemplate())
                return {};
            reports::absentees::Request req;
            req.date = Day;
            req.department = u"Цех 1"_s;
            req.rus = russian;
            req.order = order;
            return reports::absentees::build(run, conn, tr, req, walk, false);
        }
        case Book::WorkedTime: {
            // The language goes in twice, to the run's setup here and to the request below; both
            // have to come from the same flag. The in/out timesheet does likewise.
            timeacc::ReportRun run(reports::worktime::runSetup(GProgDir, GReportsPath, russian), hooks);
            if (!run.checkTemplate())
                return {};
            reports::worktime::Request req;
            // A period of two days, which is why init() plans the day before Day for both
            // employees; the summary asks for the same period.
            req.from = Day.addDays(-1);
            req.to = Day;
            req.russian = russian;
            req.evenName = u"вечерние"_s;
            req.departmentName = u"Цех 1"_s;
            reports::worktime::build(run, *tab, conn, tr, req, walk);
            return made(run);
        }
        case Book::Summary: {
            timeacc::RunSetup setup;
            setup.progDir = GProgDir;
            setup.reportsPath = GReportsPath;
            setup.templateName = u"Template_SumZvit.xlsx"_s;
            setup.sheets = {u"Rep"_s, u"Late"_s, u"Go"_s, u"Abs"_s};
            timeacc::ReportRun run(setup, hooks);
            if (!run.checkTemplate())
                return {};
            reports::sumzvit::Request req;
            req.from = Day.addDays(-1);
            req.to = Day;
            req.departmentName = u"Цех 1"_s;
            req.russian = russian;
            reports::sumzvit::build(run, *tab, conn, tr, req, deps);
            return made(run);
        }
        case Book::InOut: {
            timeacc::ReportRun run(reports::inout::runSetup(GProgDir, GReportsPath, russian), hooks);
            if (!run.checkTemplate())
                return {};
            reports::inout::Request req;
            req.month = Day;
            req.department = 10;
            req.departmentName = u"Цех 1"_s;
            req.russian = russian;
            req.settings = TDTab::settings();
            req.evenName = u"вечерние"_s;
            req.versionText = u"Версия 1.0.0.1"_s;
            // A month after Day, 10.04.2026 09:00, so the whole of March is already past for the
            // timesheet.
            req.now = QDateTime(Day.addMonths(1), QTime(9, 0));
            reports::inout::build(run, *tab, conn, tr, req);
            return made(run);
        }
        case Book::Archive: {
            // No template and no run here: the writer gets one handmade event and the path is
            // returned whatever happened, so the caller's check that the file exists is what
            // catches a failed write. The name is appended directly, so GReportsPath has to end
            // with a separator.
            const QString path = GReportsPath + (russian ? u"archive.xlsx"_s : u"archive-uk.xlsx"_s);
            reports::archive::Event e;
            e.n = 1;
            e.dt = QDateTime(Day, QTime(9, 20));
            e.evText = u"Проход разрешен"_s;
            e.cliText = u"Антонов Иван Иванович"_s;
            e.number = u"0042"_s;
            e.numKd = u"000001F5"_s;
            e.termText = u"Проходная"_s;
            reports::archive::writeWorkbook(path, {e}, u" за период с 10.03.2026 по 10.03.2026"_s, QString(), false, {});
            return path;
        }
        case Book::EntriesExits: {
            const QString path = GReportsPath + (russian ? u"travel.xlsx"_s : u"travel-uk.xlsx"_s);
            reports::travel::writeWorkbook(path, u"Антонов Иван Иванович"_s, Day, Day,
                                           {{QDateTime(Day, QTime(9, 20)), 7, u"Проходная"_s}});
            return path;
        }
        }
        // Every case above returns, so only a value outside the enum's names gets here.
        return {};
    }

private Q_SLOTS:
    // QtTest runs this before each data row and cleanup() after it, so each book in each language
    // starts from a freshly filled database.
    void init()
    {
        // The templates the six template-based books need; the archive and the entries and exits
        // are written without one.
        open(QStringLiteral(KORV_TEMPLATE_DIR),
             {u"Template_Late.xlsx"_s, u"Template_Present.xlsx"_s, u"Template_Absent.xlsx"_s, u"Template_WorkTime.xlsx"_s,
              u"Template_SumZvit.xlsx"_s, u"Template_Tabel.xlsx"_s},
             true);
        QVERIFY(QDir().mkpath(GReportsPath));
        // Leaves exactly one absence type. The absentee report heads a column with the type's
        // NAIM_D, so this 12-letter word without a blank becomes a caption to measure, and the set
        // of columns does not depend on what the table held before.
        o->exec(u"delete from TIPE_ABS"_s);
        o->exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D, WDAY, PDAY) values (900, 'К', 'Командировка', '0', '0')"_s);
        addEmployee({.uid = 1, .surname = u"Антонов"_s, .tabn = u"0042"_s, .deps = {10}, .card = 501,
                     .days = {Day.addDays(-1), Day}});
        addEmployee({.uid = 2, .surname = u"Борисов"_s, .tabn = u"0007"_s, .deps = {10}, .card = 502,
                     .days = {Day.addDays(-1), Day}});
        // An entry (7) and an exit (8) for the first card: 20 minutes late and half an hour early
        // against a 09:00 to 18:00 shift. The second card gets no events, so its owner is absent.
        addEvent(501, QDateTime(Day, QTime(9, 20)), 7);
        addEvent(501, QDateTime(Day, QTime(17, 30)), 8);
    }
    void cleanup() { close(); }

    // Each book's captions: every word stands whole in its cell, every line inside its row.
    void noCaptionBreaksInsideAWord_data()
    {
        QTest::addColumn<Book>("book");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QStringList>("rowsOf");   // the head rows of a sheet without print titles
        QTest::addColumn<int>("captions");         // at least this many looked at
        // The minimum guards against an empty success: sheets without a known caption range are
        // skipped, so a book that lost its print titles would otherwise pass with nothing
        // measured. `Лист1=3:3` names row 3 of that sheet as both first and last caption row.
        const QList<std::tuple<const char *, Book, QStringList, int>> books{
            {"violators lists", Book::Violators, {}, 40},
            {"presence", Book::Presence, {}, 30},
            {"daily absentees", Book::Absentees, {}, 10},
            {"worked time", Book::WorkedTime, {}, 40},
            {"violations summary", Book::Summary, {}, 10},
            {"in/out timesheet", Book::InOut, {}, 10},
            {"terminal archive", Book::Archive, {u"Лист1=3:3"_s}, 6},
            {"entries and exits", Book::EntriesExits, {u"Лист1=4:4"_s}, 4}};
        for (const auto &[name, book, rowsOf, captions] : books) {
            // The values must follow the order of the addColumn calls above; the eight books give
            // sixteen rows.
            QTest::addRow("%s, Russian", name) << book << true << rowsOf << captions;
            QTest::addRow("%s, Ukrainian", name) << book << false << rowsOf << captions;
        }
    }
    void noCaptionBreaksInsideAWord()
    {
        QFETCH(Book, book);
        QFETCH(bool, russian);
        QFETCH(QStringList, rowsOf);
        QFETCH(int, captions);
        QStringList boxes;
        const QString file = make(book, russian, boxes);
        QVERIFY2(!file.isEmpty() && QFile::exists(file), qPrintable(boxes.join(u'\n')));
        QStringList spoilt = spoiltCaptions(file, rowsOf);
        // A script that broke off leaves no closing count, so this check tells a crash from a
        // clean result and shows its output. It also has to come before takeLast(), which needs a
        // list that is not empty.
        QVERIFY2(!spoilt.isEmpty() && spoilt.last().startsWith(u"looked at "_s), qPrintable(spoilt.join(u'\n')));
        // Takes the count off, leaving just the spoilt captions. "looked at " is 10 characters
        // long, so "looked at 42" gives 42.
        const int looked = spoilt.takeLast().mid(10).toInt();
        QVERIFY2(spoilt.isEmpty(), qPrintable(spoilt.join(u'\n')));
        QVERIFY2(looked >= captions, qPrintable(QString::number(looked)));
    }
};

// The Q_OBJECT class is defined in this source and not in a header, so moc's output has to be
// included after it.
QTEST_MAIN(TstReportsCaptions)
#include "tst_reports_captions.moc"
