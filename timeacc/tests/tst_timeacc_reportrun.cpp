// The run service of the workbook reports: the reports folder and its fallback, names kept
// distinct within a run, the template and folder checks, error lines per workbook and per run,
// the results opened, the department sets walked once each, the staff of departments, and the
// people and months of a run read once.
#include "common/tests/FixtureFile.h"
#include "timeacc/ReportRun.h"
#include "timeacc/RunMonths.h"

#include "common/DayCount.h"
#include "common/Workbook.h"
#include "common/tests/SmallDisk.h"
#include "common/widgets/Messages.h"
#include "core/DepTree.h"
#include "core/Spreadsheet.h"
#include "timeacc/tests/TimesheetBooks.h"
#include "common/tests/LeftOutParts.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QtTest>

using namespace timeacc;

namespace {

// What the hooks were asked to do.
struct Recorder
{
    QStringList information, errors, questions, opened, folders;
    QList<QStringList> errorLists;
    QList<QPair<int, int>> bar;   // the progress bar's value and maximum, as shown
    bool answer = true;
    RunHooks hooks()
    {
        RunHooks h;
        h.information = [this](const QString &t) { information << t; };
        h.error = [this](const QString &t) { errors << t; };
        h.ask = [this](const QString &q) {
            questions << q;
            return answer;
        };
        h.showErrors = [this](const QStringList &l) { errorLists << l; };
        h.progress = [this](int value, int maximum) { bar << qMakePair(value, maximum); };
        h.openFile = [this](const QString &f) {
            opened << f;
            return true;
        };
        h.openFolder = [this](const QString &f) {
            folders << f;
            return true;
        };
        return h;
    }
};

// A program folder with a template of the sheets "Tab", "Error", "Form".
struct ProgFolder
{
    QTemporaryDir dir;
    QString prog() const { return dir.path() + u'/'; }
    void makeTemplate(const QStringList &sheets = {u"Tab"_qs, u"Error"_qs, u"Form"_qs})
    {
        common::Workbook wb;
        wb.sheet(1).setName(sheets.first());
        for (int i = 1; i < sheets.size(); ++i)
            wb.addSheet(sheets[i]);
        wb.save(prog() + u"Template_Tabel.xlsx"_qs);
    }
    RunSetup setup(const QString &reports = {}) const { return tests::attendanceSetup(prog(), reports); }
};

void mark(common::Workbook &wb, const QString &text)
{
    wb.sheet(u"Tab"_qs).setValue(1, 1, text);
}

} // namespace

class TestReportRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderFallback_data();
    void folderFallback();
    void namesWithinAndAcrossRuns();
    void templateAndFolderChecks();
    void oneWorkbookErrorsAndOpening();
    void manyWorkbooksCollectAndOpenFolder();
    void closingMessageSaysWhatWasLeftOut();
    void failedFillWritesNothing();
    void fullDiskIsTheRunsError();
    void templateReadOncePerRun();
    void templatePartsLeftOutAreNamed();
    void allDepartmentsQuestion_data();
    void allDepartmentsQuestion();
    void departmentWalks();
    void staffOfDepartments();
    void monthsOfARun_data();
    void monthsOfARun();
    void oneBarOverTheRun();
};

void TestReportRun::folderFallback_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty setting: program folder") << QString() << u"/opt/korv/"_qs;
    QTest::newRow("blanks only: program folder") << u"   "_qs << u"/opt/korv/"_qs;
    QTest::newRow("folder without slash") << u"/srv/rep"_qs << u"/srv/rep/"_qs;
    QTest::newRow("folder with slash") << u"/srv/rep/"_qs << u"/srv/rep/"_qs;
}

void TestReportRun::folderFallback()
{
    QFETCH(QString, setting);
    QFETCH(QString, folder);
    QCOMPARE(reportsFolder(setting, u"/opt/korv/"_qs), folder);
}

void TestReportRun::namesWithinAndAcrossRuns()
{
    ProgFolder pf;
    pf.makeTemplate();
    Recorder rec;
    QStringList first;
    {
        ReportRun run(pf.setup(), rec.hooks());
        QVERIFY(run.checkTemplate());
        QCOMPARE(run.folder(), pf.prog());
        run.setManyWorkbooks(true);
        // Two departments whose cleaned names agree, one full of forbidden characters, and a
        // brigade as the lists name it (its slash between blanks leaves one blank).
        for (const QString &n : {u"Цех 1/2"_qs, u"Цех 12"_qs, u"Склад: \"A\"*?"_qs, u"Цех 1 / Б1 Сварщики Табель за 3-2024"_qs})
            first << run.makeWorkbook(n, n, [&](common::Workbook &wb) { mark(wb, n); });
        run.finish();
    }
    QCOMPARE(first, (QStringList{pf.prog() + u"Цех 12.xlsx"_qs, pf.prog() + u"Цех 12 (2).xlsx"_qs,
                                 pf.prog() + u"Склад A.xlsx"_qs, pf.prog() + u"Цех 1 Б1 Сварщики Табель за 3-2024.xlsx"_qs}));
    QCOMPARE(common::Workbook::open(first[0]).sheet(u"Tab"_qs).value(1, 1).text(), u"Цех 1/2"_qs);
    QCOMPARE(common::Workbook::open(first[1]).sheet(u"Tab"_qs).value(1, 1).text(), u"Цех 12"_qs);

    // A later run replaces the earlier file instead of adding " (2)".
    ReportRun again(pf.setup(), rec.hooks());
    QVERIFY(again.checkTemplate());
    const QString path = again.makeWorkbook(u"Цех 12"_qs, u"Цех 12"_qs, [](common::Workbook &wb) { mark(wb, u"new"_qs); });
    QCOMPARE(path, first[0]);
    QCOMPARE(common::Workbook::open(path).sheet(u"Tab"_qs).value(1, 1).text(), u"new"_qs);
}

void TestReportRun::templateAndFolderChecks()
{
    ProgFolder pf;
    {
        Recorder rec;
        ReportRun run(pf.setup(), rec.hooks());
        QVERIFY(!run.checkTemplate());
        QCOMPARE(rec.information, QStringList{u"Шаблон табеля \"Template_Tabel.xlsx\" не найден!"_qs});
        QVERIFY(run.stopped());
        QVERIFY(run.makeWorkbook(u"x"_qs, u"x"_qs, [](common::Workbook &) {}).isEmpty());
    }
    {
        // An empty file, and a workbook without the sheet "Error".
        QVERIFY(common::testing::writeFixture(pf.prog() + u"Template_Tabel.xlsx"_qs, QByteArray()));
        Recorder rec;
        ReportRun run(pf.setup(), rec.hooks());
        QVERIFY(!run.checkTemplate());
        pf.makeTemplate({u"Tab"_qs, u"Form"_qs});
        ReportRun run2(pf.setup(), rec.hooks());
        QVERIFY(!run2.checkTemplate());
        QCOMPARE(rec.information, (QStringList{u"Шаблон не верного формата!"_qs, u"Шаблон не верного формата!"_qs}));
    }
    {
        // A reports folder that cannot be made (a file of that name): one box before any department.
        pf.makeTemplate();
        const QString ro = pf.prog() + u"ro"_qs;
        QVERIFY(common::testing::writeFixture(ro, QByteArray()));
        Recorder rec;
        ReportRun run(pf.setup(ro), rec.hooks());
        QVERIFY(!run.checkTemplate());
        QCOMPARE(rec.errors.size(), 1);
        QVERIFY(rec.errors.first().startsWith(u"Ошибка при создании файла в папке"_qs));
    }
}

void TestReportRun::oneWorkbookErrorsAndOpening()
{
    ProgFolder pf;
    pf.makeTemplate();
    Recorder rec;
    ReportRun run(pf.setup(u"rep"_qs.prepend(pf.prog())), rec.hooks());
    QVERIFY(run.checkTemplate());
    const QString path = run.makeWorkbook(u"Иванов И.И."_qs, u"Иванов"_qs, [&](common::Workbook &) {
        run.addError(u"Иванов - нет графика за Март2024г."_qs);
        run.addError(u"Иванов - не выдана карта 01.03.2024"_qs);
    });
    QCOMPARE(path, pf.prog() + u"rep/Иванов И.И..xlsx"_qs);
    // A single workbook shows its list at once.
    QCOMPARE(rec.errorLists.size(), 1);
    QCOMPARE(rec.errorLists.first().size(), 2);
    const common::Workbook wb = common::Workbook::open(path);
    const common::Worksheet &err = wb.sheet(u"Error"_qs);
    QCOMPARE(err.value(1, 1).text(), u"Список ошибок при составлении табеля"_qs);
    QVERIFY(err.value(2, 1).isEmpty());
    QCOMPARE(err.value(3, 1).text(), u"Иванов - нет графика за Март2024г."_qs);
    QCOMPARE(err.value(4, 1).text(), u"Иванов - не выдана карта 01.03.2024"_qs);
    run.finish();
    QCOMPARE(rec.opened, QStringList{path});
    QVERIFY(rec.folders.isEmpty());
    QVERIFY(rec.information.isEmpty());

    // The spreadsheet program missing: the operator is told where the file is.
    Recorder rec2;
    RunHooks h = rec2.hooks();
    h.openFile = [](const QString &) { return false; };
    ReportRun run2(pf.setup(), h);
    QVERIFY(run2.checkTemplate());
    QVERIFY(!run2.makeWorkbook(u"a"_qs, u"a"_qs, [](common::Workbook &) {}).isEmpty());
    run2.finish();
    QCOMPARE(rec2.information.size(), 1);
    QVERIFY(rec2.information.first().startsWith(core::cannotCallSpreadsheet() + u'\n'));
    QVERIFY(rec2.information.first().contains(u"a.xlsx"_qs));
}

void TestReportRun::manyWorkbooksCollectAndOpenFolder()
{
    ProgFolder pf;
    pf.makeTemplate();
    Recorder rec;
    ReportRun run(pf.setup(), rec.hooks());
    QVERIFY(run.checkTemplate());
    run.setManyWorkbooks(true);
    run.makeWorkbook(u"Цех 1"_qs, u"Цех 1"_qs, [&](common::Workbook &) { run.addError(u"e1"_qs); });
    run.makeWorkbook(u"Цех 2"_qs, u"Цех 2"_qs, [](common::Workbook &) {});
    run.makeWorkbook(u"Цех 3"_qs, u"Цех 3"_qs, [&](common::Workbook &) {
        run.addError(u"e3a"_qs);
        run.addError(u"e3b"_qs);
    });
    QVERIFY(rec.errorLists.isEmpty());   // nothing shown while the run works
    run.finish();
    QCOMPARE(rec.errorLists.size(), 1);
    QCOMPARE(rec.errorLists.first(),
             (QStringList{u"Цех 1"_qs, u"e1"_qs, QString(), u"Цех 3"_qs, u"e3a"_qs, u"e3b"_qs}));
    QVERIFY(rec.opened.isEmpty());
    QCOMPARE(rec.folders, QStringList{pf.prog()});
    QCOMPARE(rec.information.size(), 1);
    for (const QString &n : {u"Цех 1.xlsx"_qs, u"Цех 2.xlsx"_qs, u"Цех 3.xlsx"_qs})
        QVERIFY2(rec.information.first().contains(n), qPrintable(rec.information.first()));

    // A long list names twenty files and counts the rest.
    QStringList files;
    for (int i = 1; i <= 25; ++i)
        files << u"/r/Цех %1.xlsx"_qs.arg(i);
    const QString text = ReportRun::doneMessage(u"Табели сохранены в папке"_qs, u"/r/"_qs, files);
    QVERIFY(text.contains(u"Цех 20.xlsx"_qs));
    QVERIFY(!text.contains(u"Цех 21.xlsx"_qs));
    QVERIFY(text.endsWith(u"... и еще 5"_qs));
}

// The employees whose days the workbooks left out, each once over the run, in the closing
// message: a box of its own after one workbook opened, a paragraph of the folder's message, a
// line after the path when the workbook could not be opened; nothing when nothing was left out.
void TestReportRun::closingMessageSaysWhatWasLeftOut()
{
    ProgFolder pf;
    pf.makeTemplate();
    const double moment = common::toDayCount(QDateTime(QDate(2026, 12, 17), QTime(9, 41)));
    const QString line = u"На 17.12.2026 09:41 ещё не учтены дни 2 сотрудников (ждут до 17.12.2026 21:00)"_qs;
    auto book = [&](ReportRun &run, const QString &name, QList<int> left) {
        NotJudged days(moment);
        for (int user : left)
            days.add(user, moment + 11.0 / 24 + 19.0 / 1440);
        run.leftOut(days);
        QVERIFY(!run.makeWorkbook(name, name, [](common::Workbook &) {}).isEmpty());
    };

    Recorder one;
    ReportRun run1(pf.setup(), one.hooks());
    QVERIFY(run1.checkTemplate());
    book(run1, u"a"_qs, {7, 8});
    run1.finish();
    QCOMPARE(one.opened.size(), 1);
    QCOMPARE(one.information, QStringList{line});

    Recorder many;
    ReportRun run2(pf.setup(), many.hooks());
    QVERIFY(run2.checkTemplate());
    run2.setManyWorkbooks(true);
    book(run2, u"Цех 1"_qs, {7});
    book(run2, u"Цех 2"_qs, {7, 8});   // in both departments: counted once
    book(run2, u"Цех 3"_qs, {});
    run2.finish();
    QCOMPARE(many.information.size(), 1);
    QVERIFY2(many.information.first().endsWith(u"Цех 3.xlsx\n\n"_qs + line), qPrintable(many.information.first()));

    Recorder closed;
    RunHooks h = closed.hooks();
    h.openFile = [](const QString &) { return false; };
    ReportRun run3(pf.setup(), h);
    QVERIFY(run3.checkTemplate());
    book(run3, u"b"_qs, {1, 2});
    run3.finish();
    QCOMPARE(closed.information.size(), 1);
    QVERIFY(closed.information.first().startsWith(core::cannotCallSpreadsheet() + u'\n'));
    QVERIFY2(closed.information.first().endsWith(u"b.xlsx\n"_qs + line), qPrintable(closed.information.first()));

    Recorder nothing;
    ReportRun run4(pf.setup(), nothing.hooks());
    QVERIFY(run4.checkTemplate());
    book(run4, u"c"_qs, {});
    run4.finish();
    QVERIFY(nothing.information.isEmpty());
}

void TestReportRun::failedFillWritesNothing()
{
    ProgFolder pf;
    pf.makeTemplate();
    for (bool many : {false, true}) {
        Recorder rec;
        ReportRun run(pf.setup(), rec.hooks());
        QVERIFY(run.checkTemplate());
        run.setManyWorkbooks(many);
        const QString path = run.makeWorkbook(u"Сбой"_qs, u"Сбой"_qs, [&](common::Workbook &) {
            run.addError(u"line"_qs);
            throw std::runtime_error("connection lost");
        });
        QVERIFY(path.isEmpty());
        QVERIFY(!QFile::exists(pf.prog() + u"Сбой.xlsx"_qs));
        run.finish();
        QVERIFY(rec.opened.isEmpty());
        if (many) {
            QVERIFY(rec.errors.isEmpty());
            QCOMPARE(rec.errorLists.size(), 1);
            QCOMPARE(rec.errorLists.first().first(), u"Сбой"_qs);
            QVERIFY(rec.errorLists.first().at(1).contains(u"connection lost"_qs));
        } else {
            QCOMPARE(rec.errors.size(), 1);
            QVERIFY(rec.errors.first().contains(u"connection lost"_qs));
            QVERIFY(rec.errorLists.isEmpty());
        }
    }
}

// Reports folder full: no workbook is called saved, each department's failure is a line of the
// run's list, and last month's workbook of a department stays as it was.
void TestReportRun::fullDiskIsTheRunsError()
{
    ProgFolder pf;
    pf.makeTemplate();
    common::testing::SmallDisk disk;
    KORV_REQUIRE_SMALL_DISK(disk);
    const QString earlier = disk.filePath(u"Цех 1.xlsx"_qs);
    {
        common::Workbook wb;
        wb.sheet(1).setValue(1, 1, u"ноябрь"_qs);
        wb.save(earlier);
    }
    const qint64 earlierSize = QFileInfo(earlier).size();
    QVERIFY(disk.fill() > 0);

    Recorder rec;
    ReportRun run(pf.setup(disk.path()), rec.hooks());
    QVERIFY(run.checkTemplate());
    run.setManyWorkbooks(true);
    for (const QString &dep : {u"Цех 1"_qs, u"Цех 2"_qs}) {
        const QString path = run.makeWorkbook(dep, dep, [&](common::Workbook &wb) {
            for (int r = 1; r <= 40; ++r)
                for (int c = 1; c <= 4; ++c)
                    wb.sheet(u"Tab"_qs).setValue(r, c, r * c);
        });
        QVERIFY(path.isEmpty());
    }
    QVERIFY(run.results().isEmpty());
    run.finish();
    QVERIFY(rec.information.isEmpty());   // no "saved in the folder"
    QVERIFY(rec.folders.isEmpty());
    QCOMPARE(rec.errorLists.size(), 1);
    const QStringList lines = rec.errorLists.first();
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], u"Цех 1"_qs);
    QVERIFY2(lines[1].contains(u"не сохранена"_qs), qPrintable(lines[1]));
    QCOMPARE(lines[3], u"Цех 2"_qs);
    QCOMPARE(QFileInfo(earlier).size(), earlierSize);
    QCOMPARE(common::Workbook::open(earlier).sheet(1).value(1, 1).text(), u"ноябрь"_qs);
    QVERIFY(!QFile::exists(disk.filePath(u"Цех 2.xlsx"_qs)));
}

// The template is read by the run's check: removing it afterwards changes nothing, and each
// workbook starts from the template as it was, not from the workbook made before it.
void TestReportRun::templateReadOncePerRun()
{
    ProgFolder pf;
    pf.makeTemplate();
    Recorder rec;
    ReportRun run(pf.setup(), rec.hooks());
    QVERIFY(run.checkTemplate());
    QVERIFY(QFile::remove(run.templatePath()));
    run.setManyWorkbooks(true);
    const QString first = run.makeWorkbook(u"Цех 1"_qs, u"Цех 1"_qs, [](common::Workbook &wb) {
        mark(wb, u"первый"_qs);
        wb.sheet(u"Form"_qs).setValue(5, 5, u"лишнее"_qs);
    });
    const QString second = run.makeWorkbook(u"Цех 2"_qs, u"Цех 2"_qs, [](common::Workbook &wb) {
        QVERIFY(wb.sheet(u"Tab"_qs).value(1, 1).isEmpty());
        QVERIFY(wb.sheet(u"Form"_qs).value(5, 5).isEmpty());
        mark(wb, u"второй"_qs);
    });
    QVERIFY(!first.isEmpty());
    QVERIFY(!second.isEmpty());
    QVERIFY(rec.information.isEmpty());
    QCOMPARE(common::Workbook::open(first).sheet(u"Tab"_qs).value(1, 1).text(), u"первый"_qs);
    QCOMPARE(common::Workbook::open(second).sheet(u"Tab"_qs).value(1, 1).text(), u"второй"_qs);
    QVERIFY(common::Workbook::open(second).sheet(u"Form"_qs).value(5, 5).isEmpty());
}

// A template with custom XML and a thumbnail: the workbooks go without them, and the run's
// list says so once, naming them, beside the workbooks' own error lines.
void TestReportRun::templatePartsLeftOutAreNamed()
{
    ProgFolder pf;
    pf.makeTemplate();
    const QString added = common::testing::addPartsNeverShown(pf.prog() + u"Template_Tabel.xlsx"_qs);
    QVERIFY2(added.isEmpty(), qPrintable(added));
    Recorder rec;
    ReportRun run(pf.setup(), rec.hooks());
    QVERIFY(run.checkTemplate());
    run.setManyWorkbooks(true);
    for (const QString &n : {u"Цех 1"_qs, u"Цех 2"_qs})
        run.makeWorkbook(n, n, [&](common::Workbook &wb) {
            mark(wb, n);
            if (n == u"Цех 2"_qs)
                run.addError(u"Иванов: нет графика"_qs);
        });
    run.finish();
    QCOMPARE(rec.errorLists.size(), 1);
    QCOMPARE(rec.errorLists.first(),
             (common::testing::partsNeverShownLines(run.templatePath())
              + QStringList{QString(), u"Цех 2"_qs, u"Иванов: нет графика"_qs}));
    QCOMPARE(run.results().size(), 2);
    QCOMPARE(common::Workbook::open(run.results().first()).droppedParts().size(), 0);
}

void TestReportRun::allDepartmentsQuestion_data()
{
    QTest::addColumn<QString>("workDeps");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("question");
    const QString all = u"Вам разрешена работа со всеми подразделениями. Формирование табелей может занять "
                        "длительное время. Продолжить?"_qs;
    QTest::newRow("every department, however few") << u"ALL"_qs << 1 << all;
    QTest::newRow("two departments: no question") << u"5,7"_qs << 2 << QString();
    QTest::newRow("three departments: the count")
        << u"5,7,9"_qs << 3
        << u"Количество подотчетных вам подразделений = 3. Формирование табелей может занять длительное время. Продолжить?"_qs;
}

void TestReportRun::allDepartmentsQuestion()
{
    QFETCH(QString, workDeps);
    QFETCH(int, count);
    QFETCH(QString, question);
    QCOMPARE(timeacc::allDepartmentsQuestion(workDeps, count), question);
    Recorder rec;
    rec.answer = false;
    QCOMPARE(confirmAllDepartments(rec.hooks(), workDeps, count), question.isEmpty());
}

void TestReportRun::departmentWalks()
{
    // 1 ─ 2 ─ 4 ─ 5      3 (top)      9: no structure row      6: structure row, no department
    //     └ 6 ─ 7
    // 8 is placed under 5 and 5 again under 8 (a loop).
    using core::StructRow;
    QList<StructRow> rows{{1, 0, 0, true, u"Завод"_qs},  {2, 1, 1, true, u"Цех"_qs},   {4, 2, 2, true, u"Участок"_qs},
                          {5, 4, 3, true, u"Бригада"_qs}, {8, 5, 4, true, u"Смена"_qs}, {5, 8, 5, true, u"Бригада"_qs},
                          {6, 1, 6, false, QString()},    {7, 6, 7, true, u"Склад"_qs}, {3, 0, 8, true, u"Офис"_qs}};
    const core::DepStructure st(rows);
    QHash<int, QString> names{{1, u"Завод"_qs}, {2, u"Цех"_qs},  {3, u"Офис"_qs},  {4, u"Участок"_qs},
                              {5, u"Бригада"_qs}, {7, u"Склад"_qs}, {8, u"Смена"_qs}, {9, u"Охрана"_qs}};
    auto codes = [](const QList<Department> &l) {
        QList<int> c;
        for (const Department &d : l)
            c << d.code;
        return c;
    };
    QCOMPARE(codes(withDescendants(st, names, 2)), (QList<int>{2, 4, 5, 8}));
    // Through a structure row without a department to the one below it.
    QCOMPARE(codes(withDescendants(st, names, 1)), (QList<int>{1, 2, 4, 5, 8, 7}));
    QCOMPARE(withDescendants(st, names, 2).first().name, u"Цех"_qs);
    QCOMPARE(codes(withDescendants(st, names, 9)), QList<int>{9});
    QCOMPARE(codes(withDescendants(st, names, 42)), QList<int>{});
    // A department listed twice, and one below another listed one, walked once.
    QCOMPARE(codes(operatorTree(st, names, u"4,2,4,x,3"_qs)), (QList<int>{4, 5, 8, 2, 3}));
    QCOMPARE(codes(operatorTree(st, names, u"ALL"_qs)), (QList<int>{1, 2, 4, 5, 8, 7, 3, 9}));
    QCOMPARE(codes(operatorTree(st, names, QString())), QList<int>{});
}

void TestReportRun::staffOfDepartments()
{
    core::tests::Office office;
    office.exec(u"insert into DEPARTMENT (CODE, NAME) values (901, 'Цех А')"_qs);
    office.exec(u"insert into DEPARTMENT (CODE, NAME) values (902, 'Цех Б')"_qs);
    office.exec(u"insert into DEPARTMENT (CODE, NAME) values (903, 'Цех В')"_qs);
    struct P { int id; const char *f, *s, *tabn; int kind; };
    for (const P &p : {P{9001, "Яковлев", "Петр", "0003", 1}, P{9002, "Антонов", "Иван", "0002", 1},
                       P{9003, "Борисов", "Олег", "0001", 1}, P{9004, "Гость", "Гость", "0009", 0}})
        office.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, CLI_KIND, VIP) "
                    "values (:id, :f, :s, '', :t, :k, '0')"_qs,
                    {{u"id"_qs, p.id}, {u"f"_qs, QString::fromUtf8(p.f)}, {u"s"_qs, QString::fromUtf8(p.s)},
                     {u"t"_qs, QString::fromUtf8(p.tabn)}, {u"k"_qs, p.kind}});
    int code = 95000;
    auto hist = [&](int user, int dep, const char *from, const char *to) {
        office.exec(u"insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, DATE_START, DATE_END, PROFESSION_ID) "
                    "values (:c, :u, :d, :f, :t, 0)"_qs,
                    {{u"c"_qs, ++code}, {u"u"_qs, user}, {u"d"_qs, dep},
                     {u"f"_qs, QDate::fromString(QString::fromUtf8(from), u"yyyy-MM-dd"_qs)},
                     {u"t"_qs, to ? QVariant(QDate::fromString(QString::fromUtf8(to), u"yyyy-MM-dd"_qs)) : QVariant()}});
    };
    hist(9001, 901, "2020-01-01", nullptr);
    hist(9002, 901, "2020-01-01", "2024-03-09");   // moved to Б on the 10th
    hist(9002, 902, "2024-03-10", "2024-03-20");   // and back to А on the 21st
    hist(9002, 901, "2024-03-21", nullptr);
    hist(9003, 902, "2024-03-31", nullptr);        // joins on the month's last day
    hist(9003, 903, "2024-02-01", "2024-02-29");   // left before the month
    hist(9004, 901, "2020-01-01", nullptr);        // not staff
    db::Transaction tr(office.tdb.connection(), db::TransactionParams::reading());
    const QDate from(2024, 3, 1), to(2024, 3, 31);
    const auto byName = loadDepartmentStaff(office.tdb.connection(), tr, {901, 902, 903}, from, to,
                                            StaffOrder::fromSetting(u"FIO"_qs));
    QCOMPARE(byName.value(901).size(), 2);
    QCOMPARE(byName.value(901)[0].userId, 9002);   // Антонов before Яковлев
    QCOMPARE(byName.value(901)[1].userId, 9001);
    const QVector<StaffPeriod> &p = byName.value(901)[0].periods;
    QCOMPARE(p.size(), 2);
    QCOMPARE(p[0].from, from);
    QCOMPARE(p[0].to, QDate(2024, 3, 9));
    QCOMPARE(p[1].from, QDate(2024, 3, 21));
    QCOMPARE(p[1].to, to);
    QCOMPARE(byName.value(902).size(), 2);
    QCOMPARE(byName.value(902)[1].userId, 9003);
    QCOMPARE(byName.value(902)[1].periods.first().from, to);
    QVERIFY(!byName.contains(903));
    QCOMPARE(byName.value(901)[0].fio, u"Антонов Иван "_qs);

    const auto byTabn = loadDepartmentStaff(office.tdb.connection(), tr, {902}, from, to, StaffOrder::fromSetting(u"TABN"_qs));
    QCOMPARE(byTabn.value(902)[0].userId, 9003);   // 0001 before 0002
    QCOMPARE(byTabn.value(902)[1].userId, 9002);
}

void TestReportRun::monthsOfARun_data()
{
    QTest::addColumn<bool>("ownProcedures");
    QTest::newRow("month path") << true;
    QTest::newRow("day by day through the procedures") << false;
}

// Who a run covers and its months, read once: an employee in two departments is listed in each
// and analysed once, a period of two months is two analysed months, a day the analysis cannot
// judge is the failing employee's own line. Both paths read the same, and the bar ends full.
void TestReportRun::monthsOfARun()
{
    QFETCH(bool, ownProcedures);
    core::tests::Office office;
    GSessionNo = 4343;
    office.exec(u"insert into DEPARTMENT (CODE, NAME) values (901, 'Цех А')"_qs);
    office.exec(u"insert into DEPARTMENT (CODE, NAME) values (902, 'Цех Б')"_qs);
    office.exec(u"insert into PROFESSION (PROFESSION_ID, NAME) values (7, 'Токарь')"_qs);
    // 9001 moves from А to Б in the middle of March; 9002 stays in А, with a card and a
    // schedule row whose allowed lateness is no time of day.
    office.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, CLI_KIND, CLI_N, VIP) values "
                "(9001, 'Антонов', 'Иван', '', '1', 1, null, '0')"_qs);
    office.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, CLI_KIND, CLI_N, VIP) values "
                "(9002, 'Борисов', 'Олег', '', '2', 1, 12, '0')"_qs);
    office.exec(u"insert into CLITAB (N, CODE, NUM_KD) values (12, 12, '0000000C')"_qs);
    office.exec(u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS) values (1, 9002, 12, :d, 1)"_qs,
                {{u"d"_qs, QDate(2024, 1, 1)}});
    int code = 96000;
    auto hist = [&](int user, int dep, const QDate &from, const QDate &to) {
        office.exec(u"insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, DATE_START, DATE_END, PROFESSION_ID) "
                    "values (:c, :u, :d, :f, :t, 7)"_qs,
                    {{u"c"_qs, ++code}, {u"u"_qs, user}, {u"d"_qs, dep}, {u"f"_qs, from},
                     {u"t"_qs, to.isValid() ? QVariant(to) : QVariant()}});
    };
    hist(9001, 901, QDate(2024, 1, 1), QDate(2024, 3, 15));
    hist(9001, 902, QDate(2024, 3, 16), QDate());
    hist(9002, 901, QDate(2024, 1, 1), QDate());
    const QDate bad(2024, 4, 10);
    const double day = common::toDayCount(bad);
    office.exec(u"insert into GRAPHS (CODE, USER_ID, MON, FLOAT_DIN) values (1, 9002, :m, 0)"_qs,
                {{u"m"_qs, QDate(2024, 4, 1)}});
    office.exec(u"insert into TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, P_OUT, "
                "MAX_AB) values (1, :d, :i, :a, :l1, :l2, 60, 1440, 5, 120, 15)"_qs,
                {{u"d"_qs, day}, {u"i"_qs, day + 8 * kHour}, {u"a"_qs, 9 * kHour}, {u"l1"_qs, day + 12 * kHour},
                 {u"l2"_qs, day + 13 * kHour}});
    if (!ownProcedures) {
        // A site's own body of the event fetch, reading what the system's own reads.
        db::Transaction ddl(office.tdb.connection());
        ddl.start();
        office.tdb.connection().executeImmediate(
            u"ALTER PROCEDURE SELMANEVENT (DV1 TIMESTAMP, DV2 TIMESTAMP, CARD1 INTEGER, CARD2 INTEGER, KONT INTEGER, "
            "CURRUS INTEGER) AS BEGIN INSERT INTO TABCALC (U_ID, CODE, DT, EV_N) SELECT :CURRUS, N, DT, EV_N FROM LOGTAB "
            "WHERE CLI_N = :CARD1 AND DT BETWEEN :DV1 AND :DV2; END"_qs,
            ddl);
        ddl.commit();
    }
    TDTab tab(office.dm->pFIBdbUrv, office.dm->pFIBTrUrvSel);
    QCOMPARE(tab.monthPathAllowed(), ownProcedures);

    db::Connection &conn = office.tdb.connection();
    db::Transaction tr(conn, db::TransactionParams::reading());
    const QDate from(2024, 3, 1), to(2024, 4, 30);
    const RunPeople people = loadRunPeople(conn, tr, {902, 901}, from, to, StaffOrder::fromSetting(u"FIO"_qs));
    auto ids = [](const QVector<StaffMember> &list) {
        QList<int> out;
        for (const StaffMember &m : list)
            out << m.userId;
        return out;
    };
    QCOMPARE(ids(people.staff.value(901)), (QList<int>{9001, 9002}));
    QCOMPARE(ids(people.staff.value(902)), QList<int>{9001});
    QCOMPARE(people.everyone.size(), 2);   // in the order of the departments asked
    QCOMPARE(people.everyone[0].userId, 9001);
    QCOMPARE(people.everyone[1].userId, 9002);
    QCOMPARE(jobNames(conn, tr).value(7), u"Токарь"_qs);

    ProgFolder pf;
    Recorder rec;
    ReportRun run(pf.setup(), rec.hooks());
    const MonthRun months = analyseMonths(run, tab, people.everyone, from, to, MonthOptions());
    struct Case
    {
        const char *name;
        int userId;
        QDate date;
        bool fails;
    };
    const Case cases[] = {
        {"in two departments, March", 9001, QDate(2024, 3, 20), false},
        {"in two departments, April", 9001, bad, false},
        {"his tolerance is no time", 9002, bad, true},
        {"a day before it", 9002, bad.addDays(-1), false},
    };
    QCOMPARE(int(months.months.size()), 2);
    QCOMPARE(months.months[0].first, from);
    QCOMPARE(months.months[1].first, QDate(2024, 4, 1));
    QCOMPARE(months.months[0].outcomes.size(), 2 * 31);   // each employee once
    QCOMPARE(months.months[1].outcomes.size(), 2 * 30);
    for (const Case &c : cases) {
        const QVector<std::span<const DayOutcome>> his = months.monthsOf(c.userId);
        QVERIFY2(his.size() == 2 && his[0].size() == 31 && his[1].size() == 30, c.name);
        QVERIFY2(his[c.date.month() - 3][c.date.day() - 1].date == c.date, c.name);
        QVERIFY2(months.failureOf(c.userId, c.date).isEmpty() != c.fails, c.name);
    }
    QCOMPARE(months.daysOf(9002).size(), 31);   // the first month's
    QCOMPARE(months.failures.size(), 1);
    // The bar counts the reading and ends full, never going back.
    QVERIFY(!rec.bar.isEmpty());
    for (int i = 1; i < rec.bar.size(); ++i)
        QVERIFY(rec.bar[i].first >= rec.bar[i - 1].first);
    QCOMPARE(rec.bar.last().first, rec.bar.last().second);

    // Nobody: nothing read, no month.
    QVERIFY(analyseMonths(run, tab, {}, from, to, MonthOptions()).months.empty());
}

// A run over three departments is one bar: each department's employees fill its third, a
// workbook finished does not empty it, and it never goes back.
void TestReportRun::oneBarOverTheRun()
{
    ProgFolder pf;
    pf.makeTemplate();
    Recorder rec;
    ReportRun run(pf.setup(), rec.hooks());
    QVERIFY(run.checkTemplate());
    run.setManyWorkbooks(true);
    run.planSteps(3);
    auto percent = [&rec] { return rec.bar.last().first * 100 / rec.bar.last().second; };
    QCOMPARE(percent(), 0);
    run.makeWorkbook(u"Цех 1"_qs, u"Цех 1"_qs, [&](common::Workbook &) {
        run.progress(1, 2);
        QCOMPARE(percent(), 16);
        run.progress(2, 2);
        QCOMPARE(percent(), 33);
    });
    QCOMPARE(percent(), 33);
    run.stepDone();
    QCOMPARE(percent(), 33);
    run.makeWorkbook(u"Цех 2"_qs, u"Цех 2"_qs, [&](common::Workbook &) {
        run.progress(2, 4);
        QCOMPARE(percent(), 50);
        run.progress(1, 4);   // a second sheet of the same department starts over
        QCOMPARE(percent(), 50);
    });
    run.stepDone();
    QCOMPARE(percent(), 66);
    run.stepDone();   // a department without a workbook
    QCOMPARE(percent(), 100);
    for (const auto &[value, maximum] : std::as_const(rec.bar))
        QCOMPARE(maximum, rec.bar.last().second);
    run.finish();
    QCOMPARE(rec.bar.last().first, 0);

    // Without a plan each workbook is the bar, emptied when it is saved.
    Recorder one;
    ReportRun single(pf.setup(), one.hooks());
    QVERIFY(single.checkTemplate());
    single.makeWorkbook(u"Цех 3"_qs, u"Цех 3"_qs, [&](common::Workbook &) { single.progress(3, 4); });
    QCOMPARE(one.bar, (QList<QPair<int, int>>{{3, 4}, {0, 0}}));

    // A run that reads its month first and then writes four departments: the reading, most of
    // its time, is the first half of the bar, each department an eighth.
    Recorder read;
    ReportRun reading(pf.setup(), read.hooks());
    reading.planReadingAndWorkbooks(4);
    auto at = [&read] { return read.bar.last().first * 1000 / read.bar.last().second; };
    reading.progress(1, 4);
    QCOMPARE(at(), 125);
    reading.stepDone();
    QCOMPARE(at(), 500);
    reading.progress(1, 2);
    QCOMPARE(at(), 562);
    reading.stepDone();
    QCOMPARE(at(), 625);
}

KORV_SMALL_DISK_MAIN(TestReportRun)
#include "tst_timeacc_reportrun.moc"
