// The schedule report: a department with a night shift, a shift starting at 00:00 and a lunch
// over midnight, written to a workbook and read back; and the dialog's refusals.
#include "common/tests/FixtureFile.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "schedules/ScheduleReport.h"
#include "schedules/TFRepGraphFilter.h"
#include "schedules/Combos.h"
#include "common/Clock.h"
#include "core/ReportPeriod.h"
#include "ScheduleSeed.h"
#include "core/tests/GlobalsGuard.h"
#include "core/tests/LeftOutNamed.h"
#include "common/Workbook.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using namespace schedules;

namespace {

const QDate kWed(2026, 6, 3);

QHash<QDate, DayTimes> week()
{
    return {{kWed, {1320, 600, 120, 150}},                  // night shift, lunch after midnight
            {kWed.addDays(1), {0, 480, 0, 0}},               // starts at 00:00
            {kWed.addDays(2), {1320, 600, 1410, 30}},        // lunch over midnight
            {kWed.addDays(3), {}},                           // a day off (and a holiday)
            {kWed.addDays(5), {480, 540, 720, 780}}};        // Monday; Tuesday has no row
}

// One employee of department 5 "Цех", seen by an operator of every department; the program and
// reports folders in a folder of the test's own.
struct OneEmployee
{
    schedtest::Office o;
    QTemporaryDir dir;
    OneEmployee()
    {
        o.addDepartment(5, u"Цех"_qs);
        schedtest::addEmployee(o, 1, 5, QDate(2020, 1, 1));
        GProgDir = dir.path() + u'/';
        GReportsPath = dir.path() + u"/reports/"_qs;
        o.dm->setDepFilter(u"ALL"_qs);
    }
};

} // namespace

class TstSchedReport : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

private Q_SLOTS:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void workbookReadBack();
    void dialogRefusals();
    void sheetBound_data();
    void sheetBound();
    void dialogRefusesAReportLongerThanASheet();
    void templatePartsLeftOutAreNamed();
};

void TstSchedReport::workbookReadBack()
{
    const auto days = week();
    const QList<report::Department> deps{{u"Цех"_qs, {{1, u"Иванов Иван Иванович"_qs, u"007"_qs, u"Токарь"_qs}}},
                                         {u"Пустой"_qs, {}}};
    const report::Texts t = report::texts(1, kWed, kWed.addDays(6));
    const report::Layout l = report::layout(
        kWed, kWed.addDays(6), deps,
        [&days](int, const QDate &d) -> std::optional<DayTimes> {
            return days.contains(d) ? std::optional<DayTimes>(days.value(d)) : std::nullopt;
        },
        [](const QDate &d) { return d == kWed.addDays(3); }, t.dayNames);
    QCOMPARE(l.departmentRows, QList<int>{4});
    QCOMPARE(l.dayRows.size(), 7);

    QTemporaryDir dir;
    const QString out = dir.filePath(u"report.xlsx"_qs);
    report::write(QStringLiteral(KORV_TEMPLATE_DIR "/Template_Graph.xlsx"), out, t, l);
    const QString script = uR"(
import sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
def v(a):
    x = ws[a].value
    if isinstance(x, datetime.timedelta):
        return str(round(x.total_seconds() / 60))
    if isinstance(x, datetime.time):
        return str(x.hour * 60 + x.minute)
    if isinstance(x, float):
        return str(round(x * 1440))
    return '' if x is None else str(x).replace('\n', '/')
print(v('A1'), '|', v('A2'), '|', v('J3'))
print(v('A4'))
for r in range(5, 12):
    print('|'.join(v(c + str(r)) for c in 'ABCDEFGHIJK'))
print(' '.join(sorted(str(m) for m in ws.merged_cells.ranges if m.min_row >= 5)))
print(ws['J5'].number_format, ws['K5'].number_format, ws['F8'].fill.fgColor.rgb, ws['F9'].fill.fgColor.rgb)
print(ws.max_row)
)"_qs;
    QProcess py;
    py.start(u"/usr/bin/python3"_qs, {u"-c"_qs, script, out});
    QVERIFY(py.waitForFinished(60000));
    QCOMPARE(py.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines[0], u"Отчет о рабочих графиков сотрудников | с 03.06.2026 по 09.06.2026 | Норма рабочего времени/за неделю"_qs);
    QCOMPARE(lines[1], u"Цех"_qs);
    // Night shift 9:30, the 00:00 shift 8:00, lunch over midnight 1:00 off a 10-hour day: 1590
    // minutes to Sunday, 480 on Monday, 2070 in all.
    QCOMPARE(lines[2], u"1|Иванов Иван Иванович|007|Токарь|Цех|03.06.2026/Среда|22:00|02:00 - 02:30|08:00|1590|2070"_qs);
    QCOMPARE(lines[3], u"|||||04.06.2026/Четверг|00:00||08:00||"_qs);
    QCOMPARE(lines[4], u"|||||05.06.2026/Пятница|22:00|23:30 - 00:30|08:00||"_qs);
    QCOMPARE(lines[5], u"|||||06.06.2026/Суббота|||||"_qs);
    QCOMPARE(lines[7], u"|||||08.06.2026/Понедельник|08:00|12:00 - 13:00|17:00|480|"_qs);
    QCOMPARE(lines[8], u"|||||09.06.2026/Вторник|||||"_qs);
    QCOMPARE(lines[9], u"A5:A11 B5:B11 C5:C11 D5:D11 E5:E11 J10:J11 J5:J9 K5:K11"_qs);
    const QStringList fmt = lines[10].split(u' ');
    QCOMPARE(fmt[0], u"[h]:mm:ss;@"_qs);
    QCOMPARE(fmt[1], u"[h]:mm:ss;@"_qs);
    QVERIFY(fmt[2] != fmt[3]);   // a holiday on Saturday and a plain Sunday are coloured apart
    QCOMPARE(lines[11], u"11"_qs);   // the empty department has no heading, the pattern rows are gone
}

void TstSchedReport::dialogRefusals()
{
    OneEmployee one;
    schedtest::Office &o = one.o;
    QTemporaryDir &dir = one.dir;
    o.exec(u"update KORV_PARAMS set RULANG = '1'"_qs);
    core::MessageScript script;
    core::ReportOpenScript opened;
    TFRepGraphFilter dlg;
    setComboKey(dlg.ComboDep, 5);
    dlg.DE1->setDate(QDate(2026, 6, 10));
    dlg.DE2->setDate(QDate(2026, 6, 1));
    dlg.tbExcelClick();
    QVERIFY(script.contains(u"Некорректно указан период!"_qs));
    // A period no report may cover is refused as in every report window, and the dates typed stay.
    QVERIFY(common::testing::copyFixture(QStringLiteral(KORV_TEMPLATE_DIR "/Template_Graph.xlsx"), GProgDir + u"Template_Graph.xlsx"_qs));
    const QDate today = common::now().date();
    for (const auto &[from, to] : {std::pair{QDate(2026, 6, 1), QDate(2100, 12, 31)},
                                   std::pair{today.addYears(-6), today}}) {
        script.clear();
        dlg.DE1->setDate(from);
        dlg.DE2->setDate(to);
        dlg.tbExcelClick();
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().kind, core::MessageKind::Warning);
        QCOMPARE(script.shown().first().text, core::periodRefusal(from, to, today));
        QVERIFY(opened.opened().isEmpty());
        QCOMPARE(dlg.DE1->date(), from);
        QCOMPARE(dlg.DE2->date(), to);
    }
    QVERIFY(QFile::remove(GProgDir + u"Template_Graph.xlsx"_qs));
    dlg.DE1->setDate(QDate(2026, 6, 1));
    dlg.DE2->setDate(QDate(2026, 6, 30));
    dlg.tbExcelClick();
    QVERIFY(script.contains(u"Шаблон отчета не найден"_qs));
    QVERIFY(common::testing::copyFixture(QStringLiteral(KORV_TEMPLATE_DIR "/Template_Graph.xlsx"), GProgDir + u"Template_Graph.xlsx"_qs));
    // A reports folder that cannot be made.
    QVERIFY(common::testing::writeFixture(dir.filePath(u"blocker"_qs), QByteArray()));
    GReportsPath = dir.filePath(u"blocker/reports/"_qs);
    dlg.tbExcelClick();
    QVERIFY(script.contains(u"Ошибка при создании файла"_qs));
    QVERIFY(opened.opened().isEmpty());
    GReportsPath = dir.path() + u"/reports/"_qs;
    script.clear();
    dlg.tbExcelClick();
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'\n')));
    QCOMPARE(opened.opened().size(), 1);
    QVERIFY(QFile::exists(opened.opened().first()));
    QVERIFY2(opened.opened().first().endsWith(u"/Рабочие графики сотрудников_Цех_01.06.2026_30.06.2026.xlsx"_qs),
             qPrintable(opened.opened().first()));
}

// A report is refused before its days are read when its rows would run past the sheet's last
// row (1048576): five years of 574 employees fit, of 575 do not; departments without staff take
// no row.
void TstSchedReport::sheetBound_data()
{
    QTest::addColumn<int>("employees");
    QTest::addColumn<int>("emptyDepartments");
    QTest::addColumn<bool>("fits");
    QTest::newRow("574 employees, five years") << 574 << 0 << true;
    QTest::newRow("575 employees, five years") << 575 << 0 << false;
    QTest::newRow("574 employees and empty departments") << 574 << 3 << true;
}

void TstSchedReport::sheetBound()
{
    QFETCH(int, employees);
    QFETCH(int, emptyDepartments);
    QFETCH(bool, fits);
    const QDate from(2021, 1, 1);
    const QDate to = from.addDays(5 * 365);   // 1826 days
    report::Department dep{u"Цех"_qs, {}};
    for (int i = 0; i < employees; ++i)
        dep.staff.append(report::Employee{i + 1, u"Сотрудник"_qs, QString::number(i + 1), {}});
    QList<report::Department> deps{dep};
    for (int i = 0; i < emptyDepartments; ++i)
        deps.append(report::Department{u"Пустой"_qs, {}});
    const QString refusal = report::sheetRefusal(deps, from, to);
    QCOMPARE(refusal.isEmpty(), fits);
    if (!fits)
        QVERIFY2(refusal.contains(u"1048576"_qs), qPrintable(refusal));
}

// The dialog refuses a report longer than a sheet as the bound above says, before it reads a
// day: five years of the 575 employees of one department, nothing written, nothing opened.
void TstSchedReport::dialogRefusesAReportLongerThanASheet()
{
    schedtest::Office o;
    o.addDepartment(5, u"Цех"_qs);
    const QString n = u"with recursive N (I) as (select 1 from RDB$DATABASE union all select I + 1 from N where I < 575) "_qs;
    o.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID, TABN, CLI_KIND) "_qs + n
           + u"select I, 'Сотрудник' || I, 'Иван', 'Иванович', 5, 1000 + I, 1 from N"_qs);
    o.exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DEPARTMENT_ID) "_qs + n
           + u"select gen_id(GEN_HISTORY, 1), I, '01.01.2020', 5 from N"_qs);
    QTemporaryDir dir;
    GProgDir = dir.path() + u'/';
    GReportsPath = dir.path() + u"/reports/"_qs;
    QVERIFY(common::testing::copyFixture(QStringLiteral(KORV_TEMPLATE_DIR "/Template_Graph.xlsx"), GProgDir + u"Template_Graph.xlsx"_qs));
    o.dm->setDepFilter(u"ALL"_qs);
    core::MessageScript script;
    core::ReportOpenScript opened;
    TFRepGraphFilter dlg;
    setComboKey(dlg.ComboDep, 5);
    const QDate from(2021, 1, 1);
    const QDate to = from.addDays(5 * 365);   // 1826 days
    dlg.DE1->setDate(from);
    dlg.DE2->setDate(to);
    dlg.tbExcelClick();
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().kind, core::MessageKind::Warning);
    QVERIFY2(script.shown().first().text.startsWith(u"Отчет не помещается на лист: нужно 1049956 строк"_qs),
             qPrintable(script.shown().first().text));
    QVERIFY(opened.opened().isEmpty());
    QVERIFY(dlg.lastReport().isEmpty());
    QVERIFY(QDir(GReportsPath).entryList(QDir::Files).isEmpty());
}

// A template carrying parts a workbook never shows: the report goes without them and the dialog
// names them in the error list, as the timesheets do, before the report opens; a plain template
// shows no list.
void TstSchedReport::templatePartsLeftOutAreNamed()
{
    OneEmployee one;
    const QString templatePath = GProgDir + u"Template_Graph.xlsx"_qs;
    QVERIFY(common::testing::copyFixture(QStringLiteral(KORV_TEMPLATE_DIR "/Template_Graph.xlsx"), templatePath));
    TFRepGraphFilter dlg;
    setComboKey(dlg.ComboDep, 5);
    dlg.DE1->setDate(QDate(2026, 6, 1));
    dlg.DE2->setDate(QDate(2026, 6, 30));
    core::tests::checkLeftOutNamed([&dlg] { dlg.tbExcelClick(); }, templatePath);
    QVERIFY(!common::Workbook::open(dlg.lastReport()).sheet(1).value(3, 1).toString().isEmpty());
}

QTEST_MAIN(TstSchedReport)
#include "tst_sched_report.moc"
