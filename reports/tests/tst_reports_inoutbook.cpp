// The in/out timesheet's workbooks against a real database, read back with openpyxl: a
// department grouped by brigade against the schedules, and one employee from the raw events.
#include "reports/InOutBook.h"

#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "reports/TFTabInOut.h"
#include "reports/tests/ReadBack.h"
#include "timeacc/tests/TimesheetBooks.h"
#include "timeacc/TFTabForm.h"
#include "core/tests/OfficeFixture.h"
#include "timeacc/TDTab.h"
#include "timeacc/TimeMath.h"

#include "common/Clock.h"
#include "common/DayCount.h"
#include "core/tests/GlobalsGuard.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;
using namespace reports::inout;
using timeacc::kHour;
using timeacc::kMinute;

namespace {

double day(const QDate &d)
{
    return common::toDayCount(d);
}
double at(const QDate &d, int h, int m)
{
    return day(d) + h * kHour + m * kMinute;
}

const QDate kMonth(2025, 3, 1);
const QDate kDay(2025, 3, 12);

using reports::tests::python;

// The values of the cells asked of a sheet, as "A1=repr" joined by "|".
const QString kRead = uR"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb[sys.argv[2]]
out = []
for a in sys.argv[3:]:
    v = ws[a].value
    out.append('%s=%r' % (a, v))
print('|'.join(out))
)"_s;

} // namespace

class TstInOutBook : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

    std::unique_ptr<core::tests::Office> o;
    std::unique_ptr<TDTab> tab;
    QTemporaryDir out;

    void person(int id, const QString &surname, const QString &tabn, int card)
    {
        o->exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, CLI_KIND, TABN, VIP, PROFESSION_ID) "
                "values (:u, :f, 'Анна', 'Павловна', 1, :t, '0', 3)"_s,
                {{u"u"_s, id}, {u"f"_s, surname}, {u"t"_s, tabn}});
        o->exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DEPARTMENT_ID, PROFESSION_ID) "
                "values (:u, :u, :d, 10, 3)"_s,
                {{u"u"_s, id}, {u"d"_s, QDate(2024, 1, 1)}});
        if (card) {
            o->exec(u"insert into CLITAB (N, CODE, NUM_KD) values (:c, :c, '0000000B')"_s, {{u"c"_s, card}});
            o->exec(u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS) values (:u, :u, :c, :d, 1)"_s,
                    {{u"u"_s, id}, {u"c"_s, card}, {u"d"_s, QDate(2025, 1, 1)}});
        }
    }
    void event(int n, int card, int ev, double dt)
    {
        o->exec(u"insert into LOGTAB (N, DT, EV_N, CLI_N, USER_ID) values (:n, :dt, :ev, :c, 1)"_s,
                {{u"n"_s, n}, {u"dt"_s, dt}, {u"ev"_s, ev}, {u"c"_s, card}});
    }

    Request request()
    {
        Request r;
        r.month = kMonth;
        r.russian = true;
        r.settings = TDTab::settings();
        r.evenName = u"вечерние"_s;
        r.versionText = u"Версия 1.0.0.1"_s;
        r.dayOff = u"В"_s;
        r.now = QDateTime(QDate(2025, 4, 1), QTime(9, 0));
        return r;
    }
    QStringList run(const Request &req)
    {
        timeacc::ReportRun run(runSetup(QStringLiteral(KORV_TEMPLATE_DIR) + u'/', out.path(), true), {});
        if (!run.checkTemplate())
            return {u"template refused"_s};
        build(run, *tab, o->dm->pFIBdbUrv, o->dm->pFIBTrUrvSel, req);
        return run.results();
    }

private Q_SLOTS:
    void init()
    {
        m_globals.emplace();
        o = std::make_unique<core::tests::Office>();
        GSessionNo = 4242;
        GNightOn = true;
        GNightBeg = 22 * kHour;
        GNightLen = 8 * kHour;
        GEvenOn = false;
        tab = std::make_unique<TDTab>(o->dm->pFIBdbUrv, o->dm->pFIBTrUrvSel);
        DTab = tab.get();
        o->addDepartment(10, u"Цех 1/2"_s);
        o->exec(u"insert into PROFESSION (PROFESSION_ID, NAME) values (3, 'Слесарь')"_s);
        // Орлова: card 11, a day shift 8:00 for 9 hours with lunch on 12-14 March, in brigade 5.
        person(1, u"Орлова"_s, u"00017"_s, 11);
        o->exec(u"insert into GRAPHS (CODE, USER_ID, MON, FLOAT_DIN) values (1, 1, :m, 0)"_s, {{u"m"_s, kMonth}});
        for (int k = 0; k < 3; ++k) {
            const QDate d = kDay.addDays(k);
            o->exec(u"insert into TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, P_OUT, MAX_AB) "
                    "values (1, :d, :i, :a, :l1, :l2, 60, 5, 5, 120, 15)"_s,
                    {{u"d"_s, day(d)}, {u"i"_s, at(d, 8, 0)}, {u"a"_s, 9 * kHour}, {u"l1"_s, at(d, 12, 0)}, {u"l2"_s, at(d, 13, 0)}});
        }
        event(1, 11, 7, at(kDay, 7, 55));
        event(2, 11, 8, at(kDay, 17, 5));
        o->exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (5, '01', 'Монтажники', 10)"_s);
        // Two memberships in the month: the later one decides, so she gets one block.
        o->exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (6, '02', 'Сварщики', 10)"_s);
        o->exec(u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START, DATE_END) values (1, 6, 1, :a, :b)"_s,
                {{u"a"_s, QDate(2025, 1, 1)}, {u"b"_s, QDate(2025, 3, 4)}});
        o->exec(u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START) values (2, 5, 1, :a)"_s,
                {{u"a"_s, QDate(2025, 3, 5)}});
        // Абрамова: no card, no schedule, no brigade.
        person(2, u"Абрамова"_s, u"00002"_s, 0);
    }
    void cleanup()
    {
        tab.reset();
        DTab = nullptr;
        o.reset();
        m_globals.reset();
    }

    void departmentGroupedWithSchedules()
    {
        Request req = request();
        req.scope = Request::Scope::Department;
        req.department = 10;
        req.departmentName = u"Цех 1/2"_s;
        req.groupByBrigade = true;
        const QStringList files = run(req);
        QCOMPARE(files.size(), 1);
        QCOMPARE(QFileInfo(files.first()).fileName(), u"Цех 12 Табель приход-уход за 3-2025 по графику.xlsx"_s);
        // After the removal of D:F and of the evening column (night counting on): A..C, the
        // days D..S, T days, U hours, V night, W holiday, X overtime.
        const QString cells = python(kRead, {files.first(), u"Tab"_s, u"C1"_s, u"C3"_s, u"A7"_s, u"C7"_s, u"D7"_s,
                                             u"A9"_s, u"A10"_s, u"B10"_s, u"C10"_s, u"C11"_s, u"O10"_s, u"P10"_s,
                                             u"S10"_s, u"T10"_s, u"U10"_s, u"V10"_s, u"X10"_s, u"Y10"_s, u"A14"_s,
                                             u"D5"_s, u"R5"_s, u"S5"_s, u"D6"_s, u"S6"_s, u"V5"_s});
        QCOMPARE(cells.split(u'|'),
                 (QStringList{u"C1='Отчет \"табель приход-уход\"'"_s, u"C3='Цех 1/2'"_s, u"A7=1"_s,
                              u"C7='Абрамова Анна Павловна'"_s, u"D7='Нет графика'"_s,
                              u"A9=' Бригада:  01 Монтажники'"_s, u"A10=2"_s, u"B10='00017'"_s,
                              u"C10='Орлова Анна Павловна'"_s, u"C11='Слесарь'"_s,
                              u"O10=' вх 7:55     вых 17:05      (08:00)'"_s, u"P10=None"_s, u"S10='-'"_s,
                              u"T10=1"_s, u"U10=8"_s, u"V10=0"_s, u"X10=0"_s, u"Y10=None"_s,
                              u"A14='Начальник подразделения  ___________________  /___________/'"_s,
                              // the day columns numbered as the blocks hold the days; "в т.ч."
                              // over the hour kinds left when the evening column went
                              u"D5=1"_s, u"R5=15"_s, u"S5='X'"_s, u"D6=16"_s, u"S6=31"_s, u"V5='в т.ч.'"_s}));
        const QString errors = python(kRead, {files.first(), u"Error"_s, u"A1"_s, u"A3"_s});
        QVERIFY2(errors.contains(u"A1='Список ошибок при составлении табеля'"_s), qPrintable(errors));
        QVERIFY2(errors.contains(u"Абрамова Анна Павловна - нет графика за Март2025г."_s), qPrintable(errors));
        QCOMPARE(python(uR"(
import sys, openpyxl
print(openpyxl.load_workbook(sys.argv[1])['Form'].sheet_state))"_s, {files.first()}), u"hidden"_s);
    }

    void brigadeWithSchedules()
    {
        // Орлова's membership of the brigade from the 5th: one block under her job, the days
        // before it not hers here.
        Request req = request();
        req.scope = Request::Scope::Brigade;
        req.brigade = 5;
        req.brigadeName = u"Цех 1/2 / 01 Монтажники"_s;
        const QStringList files = run(req);
        QCOMPARE(files.size(), 1);
        QCOMPARE(QFileInfo(files.first()).fileName(), u"Цех 12 01 Монтажники Табель приход-уход за 3-2025 по графику.xlsx"_s);
        const QString cells = python(kRead, {files.first(), u"Tab"_s, u"C3"_s, u"A7"_s, u"B7"_s, u"C7"_s, u"C8"_s,
                                             u"D7"_s, u"G7"_s, u"H7"_s, u"O7"_s, u"A9"_s});
        QCOMPARE(cells.split(u'|'),
                 (QStringList{u"C3='Цех 1/2 (бригада 01 Монтажники)'"_s, u"A7=1"_s, u"B7='00017'"_s,
                              u"C7='Орлова Анна Павловна'"_s, u"C8='Слесарь'"_s, u"D7='-'"_s, u"G7='-'"_s,
                              u"H7='Нет графика'"_s, u"O7=' вх 7:55     вых 17:05      (08:00)'"_s, u"A9=None"_s}));
    }

    void employeeFromRawEvents()
    {
        Request req = request();
        req.scope = Request::Scope::Employee;
        req.withSchedules = false;
        req.userId = 1;
        req.employeeName = u"Орлова Анна Павловна"_s;
        const QStringList files = run(req);
        QCOMPARE(files.size(), 1);
        QCOMPARE(QFileInfo(files.first()).fileName(), u"Орлова Анна Павловна Табель приход-уход за 3-2025.xlsx"_s);
        // Without schedules only the days, the days present and the hours remain.
        const QString cells = python(kRead, {files.first(), u"Tab"_s, u"A7"_s, u"O7"_s, u"T7"_s, u"U7"_s, u"V7"_s,
                                             u"W4"_s, u"A10"_s, u"A9"_s});
        QCOMPARE(cells.split(u'|'),
                 (QStringList{u"A7=1"_s, u"O7=' вх 7:55     вых 17:05       (09:10)'"_s, u"T7=1"_s, u"U7=9.17"_s,
                              u"V7=None"_s, u"W4=None"_s,
                              u"A10='Начальник подразделения  ___________________  /___________/'"_s, u"A9=None"_s}));
    }

    // The month seen on its 13th at 10:00: the timesheet says under its title, and in the
    // closing message, whose days it left out and until when (Абрамова's dates without a schedule
    // row among them), against the schedules and from the raw events alike.
    void leftOutDaysSaid()
    {
        common::setFixedNow(QDateTime(kDay.addDays(1), QTime(10, 0)));
        const QString line = u"На 13.03.2025 10:00 ещё не учтены дни 2 сотрудников (ждут до 01.04.2025 00:00)"_s;
        for (const bool schedules : {true, false}) {
            Request req = request();
            req.now = common::now();
            req.withSchedules = schedules;
            req.scope = Request::Scope::Department;
            req.department = 10;
            req.departmentName = u"Цех 1/2"_s;
            QStringList boxes;
            timeacc::RunHooks hooks;
            hooks.information = [&boxes](const QString &t) { boxes << t; };
            timeacc::ReportRun run(runSetup(QStringLiteral(KORV_TEMPLATE_DIR) + u'/', out.path(), true), hooks);
            QVERIFY(run.checkTemplate());
            build(run, *tab, o->dm->pFIBdbUrv, o->dm->pFIBTrUrvSel, req);
            run.finish();
            QCOMPARE(run.results().size(), 1);
            QCOMPARE(boxes, QStringList{line});
            // In a row of its own under the title, on the first page; the footer keeps its lines.
            QCOMPARE(timeacc::tests::cellWith(run.results().first(), u"Tab"_s, u"ещё не учтены"_s), u"A4 "_s + line);
            const QString made = timeacc::tests::cellWith(run.results().first(), u"Tab"_s, u"Сформирован 13.03.2025 10:00"_s);
            QVERIFY2(made.startsWith(u'A'), qPrintable(made));
        }
    }

    void windowRefusesAnIncompleteChoice()
    {
        // Each scope without its choice says so and builds nothing; a choice in one box
        // empties the others and checks its own scope.
        core::MessageScript script;
        const QStringList before = QDir(out.path()).entryList(QDir::Files);
        TFTabInOut w;
        w.ComboDep->setCurrentIndex(-1);
        QCOMPARE(w.BBNextClick(), u"Выберите подразделение!"_s);
        w.RBBrig->setChecked(true);
        QCOMPARE(w.BBNextClick(), u"Выберите бригаду!"_s);
        w.RBSotr->setChecked(true);
        w.ComboSt->setEditText(u"Нет такого"_s);
        QCOMPARE(w.BBNextClick(), u"Выберите сотрудника!"_s);
        w.ComboBrig->setCurrentIndex(w.ComboBrig->findData(5));
        QVERIFY(w.RBBrig->isChecked());
        QCOMPARE(w.ComboBrig->currentText(), u"Цех 1/2 / 01 Монтажники"_s);
        w.ComboDep->setCurrentIndex(w.ComboDep->findData(10));
        QVERIFY(w.RBDep->isChecked());
        QCOMPARE(w.ComboBrig->currentIndex(), -1);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), before);
    }

    void monthChoiceSharedWithTheTimesheet()
    {
        // A stored year is kept where the window's year field can show it, else this year.
        GIniFile->writeInteger(u"Табель"_s, u"Месяц"_s, 4);
        GIniFile->writeInteger(u"Табель"_s, u"Год"_s, 1990);
        GIniFile->writeInteger(u"Табель"_s, u"Отдел"_s, 10);
        {
            TFTabInOut w;
            QCOMPARE(w.ComboMes->currentIndex(), 4);
            QCOMPARE(w.SEGod->value(), QDate::currentDate().year());
            QCOMPARE(w.ComboDep->currentData().toInt(), 10);
        }
        {
            TFTabForm w;
            QCOMPARE(w.ComboMes->currentIndex(), 4);
            QCOMPARE(w.CEPer->value(), 1990);
            QCOMPARE(w.ComboDep->currentData().toInt(), 10);
        }
        // A run started in the in/out window stores its choice for the timesheet, even when
        // the template then turns out to be missing.
        QTemporaryDir noTemplate;
        GProgDir = noTemplate.path() + u"/"_s;
        core::MessageScript script;
        const int nextYear = QDate::currentDate().year() + 1;   // a later year is refused as too far
        {
            TFTabInOut w;
            w.ComboMes->setCurrentIndex(7);
            w.SEGod->setValue(nextYear);
            QCOMPARE(w.BBNextClick(), QString());
            QCOMPARE(script.texts().size(), 1);
        }
        TFTabForm w;
        QCOMPARE(w.ComboMes->currentIndex(), 7);
        QCOMPARE(w.CEPer->value(), nextYear);
        QCOMPARE(w.ComboDep->currentData().toInt(), 10);
    }
};

QTEST_MAIN(TstInOutBook)
#include "tst_reports_inoutbook.moc"
