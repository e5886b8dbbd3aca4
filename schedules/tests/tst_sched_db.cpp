// Schedules on real databases: generation written and read back, the save for every kind of
// target, the copy, and the windows that drive them.
#include "common/IniFile.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "schedules/Maintenance.h"
#include "schedules/ScheduleReport.h"
#include "schedules/ScheduleSave.h"
#include "schedules/ScheduleStore.h"
#include "schedules/TFHoliday.h"
#include "schedules/TFNewGr.h"
#include "schedules/TFShabl.h"
#include "schedules/TFGraf.h"
#include "schedules/TFParNewGr.h"
#include "schedules/TFSdvig.h"
#include "schedules/TFChSmen.h"
#include "schedules/TFWEnd.h"
#include "core/DbNavigator.h"
#include "schedules/Combos.h"
#include "ScheduleSeed.h"
#include "core/tests/GlobalsGuard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTableView>
#include <QToolButton>
#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QtTest>
#include <optional>

using namespace schedules;
using schedtest::Office;

namespace {

// The session number that marks the tests' scratch rows in BUFER, in its UID column.
// builderAsksBeforeBuiltRowsGo repeats it as the literal 77 inside its SQL, so the two have to
// change together.
const int kSession = 77;

// Collects what the generator needs for one month: the template's cycle length and tolerances, its
// shifts and the calendar of that month. Note the argument order: year then month here, but month
// then year in schedulePeriod.
GenerationInput monthInput(Office &o, int tmpl, int year, int month)
{
    db::Connection &c = o.dm->pFIBdbUrv;
    db::Transaction &tr = o.dm->pFIBTrUrvSel;
    const Period p = schedulePeriod(month, year, 1);
    GenerationInput in;
    const store::TemplateInfo t = store::loadTemplate(c, tr, tmpl);
    in.period = t.period;
    in.tol = t.tol;
    in.order = store::loadShifts(c, tr, tmpl);
    // The cycle starts with the template's first shift. The template must have at least one,
    // because first() may not be called on an empty list; addTemplate sees to that.
    in.shift = in.order.first().code;
    in.calendar = store::loadCalendar(c, tr, p.first, p.last);
    in.zeroOnDaysOff = true;
    in.from = p.first;
    in.to = p.last;
    // The day count has to agree with from and to. A caller that widens the range, as
    // yearScheduleMonthByMonth does, must set all three again.
    in.periodDays = p.days();
    return in;
}

// Counts the month headers of one employee over all months, so a schedule saved for September to
// December counts as 4 and a month that was replaced still counts as 1.
int graphsOf(Office &o, int user)
{
    return schedtest::count(o, u"select count(*) from GRAPHS where USER_ID = :pU"_qs, {{u"pU"_qs, user}});
}

// `mon` has to be the first day of the month, since it is compared with GRAPHS.MON for equality.
// Day rows are reached through their header, so days whose GRAPHS row is gone are not counted
// here.
int daysOfMonth(Office &o, int user, const QDate &mon)
{
    return schedtest::count(o,
                            u"select count(*) from TIMETABLE t join GRAPHS g on g.CODE = t.COD_GRAF "
                            u"where g.USER_ID = :pU and g.MON = :pM"_qs,
                            {{u"pU"_qs, user}, {u"pM"_qs, mon}});
}

// A month schedule of template 1 for one employee from the test session's scratch rows.
save::Request monthRequest(int month, int cli)
{
    save::Request req;
    req.session = kSession;
    req.nMes = month;
    // The year is fixed, so the scratch rows must have been filled for the same month of 2026
    // before the request is used. A `cli` of 0 names no employee; the caller then sets another
    // target.
    req.year = 2026;
    req.templateCode = 1;
    req.target.cli = cli;
    return req;
}

// Puts a freshly generated month into BUFER, from where saveSchedules takes it. It also changes
// the global GSessionNo, so that windows opened later in the test work on the same scratch rows.
void fillScratchFor(Office &o, int tmpl, int year, int month)
{
    GSessionNo = kSession;
    const GenerationInput in = monthInput(o, tmpl, year, month);
    store::writeGeneration(o.dm->pFIBdbUrv, kSession, schedulePeriod(month, year, 1), in);
}

} // namespace

// Each test builds its own Office, so the tests share no rows and do not depend on their order.
// What they do share are the program's globals, such as GSessionNo, GRights and GOperCode, which
// is why a guard is set up around each run. A slot ending in _data supplies the rows for the test
// of the same name, and Qt Test runs that test once per row.
class TstSchedDb : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

private Q_SLOTS:
    // Qt Test calls init before and cleanup after each test function and each of its data rows,
    // also when a check has failed and left the test early. The optional lets the guard live for
    // exactly that span.
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void monthGeneratedSavedReadBack();
    void yearScheduleMonthByMonth();
    void saveTargets_data();
    void saveTargets();
    void saveRefusals();
    void saveFailingHalfwayChangesNothing();
    void editedMonthGoneIsReported();
    void copyToTargets();
    void templatesWindow();
    void calendarRights_data();
    void calendarRights();
    void extraDayOffCommittedAtOnce();
    void builderInputsBackAfterFirstStepError();
    void builderKeepsRowsWhenSaveFails();
    void builderSettlesTypedDateFirst();
    void builderSettlesOpenTimeCellFirst();
    void builderAsksBeforeBuiltRowsGo_data();
    void builderAsksBeforeBuiltRowsGo();
    void browserRights_data();
    void browserRights();
    void browserCopyAskedFirst();
    void shortenSavedDay();
    void shiftChoiceByKeys();
    void swapDaysOffPairwise();
    void deleteWithNestedDepartments();
    void reportDepartmentsThroughARowWithoutDepartment();
};

// Follows one month through the whole chain and compares it at each stop with the rows computed in
// memory: generate, then the scratch table, then the saved month. One input feeds both generate
// and writeGeneration, so a difference can only come from storing or reading.
void TstSchedDb::monthGeneratedSavedReadBack()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    schedtest::addEmployee(o, 1, 5, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7, {6, 7});
    // A night shift row on Wednesdays: 22:00 for 10 hours, lunch 02:00..02:30.
    o.exec(u"update SH_FIELD set TIME_I = '30.12.1899 22:00', TIME_ALL = '30.12.1899 10:00', "
           u"TIME_DIN1 = '30.12.1899 02:00', TIME_DIN2 = '30.12.1899 02:30' where NPP = 3"_qs);
    // The holiday is held as month and day without a year. It must be in place before monthInput,
    // which reads the calendar.
    o.exec(u"insert into HLDTAB (M, D, OPIS) values (6, 12, 'День России')"_qs);

    GenerationInput in = monthInput(o, 1, 2026, 6);
    const DayRows expected = generate(in);
    // June has 30 days, and days off and holidays get a row as well.
    QCOMPARE(expected.size(), 30);
    store::writeGeneration(o.dm->pFIBdbUrv, kSession, schedulePeriod(6, 2026, 1), in);
    QCOMPARE(store::readScratch(o.dm->pFIBdbUrv, o.dm->pFIBTrUrvSel, kSession), expected);

    // The list holds the dates of the period that have no scratch row; empty means that June is
    // complete and may be saved.
    QVERIFY(save::normaliseScratch(o.dm->pFIBdbUrv, kSession, schedulePeriod(6, 2026, 1)).isEmpty());
    save::Request req;
    req.session = kSession;
    req.nMes = 6;
    req.year = 2026;
    req.templateCode = 1;
    // Set so that the FLOAT_DIN check below sees a 1 that came from the request: the seeded shift
    // itself has 0.
    req.floatDin = true;
    req.target.cli = 1;
    const int code = save::saveSchedules(o.dm->pFIBdbUrv, req);
    // Saving a single month returns the code of its new GRAPHS row, which the checks below use to
    // find the month.
    QVERIFY(code > 0);
    QCOMPARE(store::readMonth(o.dm->pFIBdbUrv, o.dm->pFIBTrUrvSel, code), expected);
    QCOMPARE(o.scalar(u"select FLOAT_DIN from GRAPHS where CODE = :pC"_qs, {{u"pC"_qs, code}}).toInt(), 1);
    // The month is stored as its first day at midnight.
    QCOMPARE(o.scalar(u"select MON from GRAPHS where CODE = :pC"_qs, {{u"pC"_qs, code}}).toDateTime(),
             QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
    // The night shift keeps its start on its own date and its duration on the zero date.
    QCOMPARE(o.scalar(u"select TIME_I from TIMETABLE where COD_GRAF = :pC and DAT = '03.06.2026'"_qs, {{u"pC"_qs, code}})
                 .toDateTime(),
             QDateTime(QDate(2026, 6, 3), QTime(22, 0)));
    QCOMPARE(o.scalar(u"select TIME_ALL from TIMETABLE where COD_GRAF = :pC and DAT = '03.06.2026'"_qs, {{u"pC"_qs, code}})
                 .toDateTime(),
             QDateTime(QDate(1899, 12, 30), QTime(10, 0)));
    // The holiday became a zero row without tolerances.
    const DayRow hol = expected.at(11);
    // Row 0 is 1 June, so index 11 is 12 June, the seeded holiday. It is a Friday, which the
    // template has as a working day, so the zeros come from the calendar and not from the cycle.
    QVERIFY(hol.times.isZero());
    QCOMPARE(hol.tol, Tolerances{});

    // A second save of the same month replaces it under a new code.
    const int again = save::saveSchedules(o.dm->pFIBdbUrv, req);
    // The new code together with a count of 1 shows that the old header was removed and not
    // updated in place.
    QVERIFY(again != code);
    QCOMPARE(graphsOf(o, 1), 1);
}

// A period of several months is generated in one go and stored as separate months. With month 0
// the period runs from the starting month to the end of the year, here September to December.
void TstSchedDb::yearScheduleMonthByMonth()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    schedtest::addEmployee(o, 1, 5, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7, {6, 7});
    GSessionNo = kSession;
    const Period p = schedulePeriod(0, 2026, 9);
    GenerationInput in = monthInput(o, 1, 2026, 9);
    // monthInput described September alone; the range and the day count are widened to the full
    // 122 days (30 + 31 + 30 + 31).
    in.from = p.first;
    in.to = p.last;
    in.periodDays = p.days();
    store::writeGeneration(o.dm->pFIBdbUrv, kSession, p, in);
    save::Request req;
    req.session = kSession;
    // Month 0 asks for the year schedule, and startMon then gives its first month.
    req.nMes = 0;
    req.year = 2026;
    req.startMon = 9;
    req.templateCode = 1;
    req.target.cli = 1;
    // Several months were written, so there is no single code to return and the result is 0.
    QCOMPARE(save::saveSchedules(o.dm->pFIBdbUrv, req), 0);
    QCOMPARE(graphsOf(o, 1), 4);
    // Each month must hold exactly its own days: 30, 31, 30 and 31. A day put into the wrong month
    // would change two of these counts.
    for (int m = 9; m <= 12; ++m)
        QCOMPARE(daysOfMonth(o, 1, QDate(2026, m, 1)), QDate(2026, m, 1).daysInMonth());
}

// Each row names a kind of target and the employees who must end up with June. saveTargets checks
// the members and also the rest, who must get nothing.
void TstSchedDb::saveTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("members");
    // Departments 10..21 form a chain twelve levels deep; employee 100 + n works in department n.
    // Employee 150 works elsewhere (department 30); 151 left department 10 on 10 June;
    // 152 joined department 10 only in July.
    QTest::newRow("employee") << u"cli"_qs << QList<int>{112};
    // Employee 151 counts because the employment up to 10 June overlaps the month; 152 starts on 1
    // July and does not.
    QTest::newRow("department alone, with the one who left mid-month")
        << u"dep"_qs << QList<int>{110, 151};
    // Thirteen people: 110 to 121, one for each level, and 151 from the top department.
    QTest::newRow("department with a twelve-level subtree")
        << u"deep"_qs << QList<int>{110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 151};
    // Membership is judged by its dates. 113 is open since January and 150 belongs from 1 to 15
    // June, which is enough; 114 left on 31 May and is not listed. 150 also shows that a member
    // may work in another department.
    QTest::newRow("brigade") << u"brig"_qs << QList<int>{113, 150};
    QTest::newRow("group") << u"grp"_qs << QList<int>{111, 121};
}

// Builds one company for all the target kinds, saves June for the kind under test and then looks
// at everyone, so that a target reaching too far fails as well as one reaching too few.
void TstSchedDb::saveTargets()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, members);
    Office o;
    o.addDepartment(30, u"Склад"_qs);
    schedtest::addStructure(o, 30, 0, 0);
    for (int n = 10; n <= 21; ++n) {
        o.addDepartment(n, QString(u"Отдел " + QString::number(n)));
        // Links each department to the one before it: 10 hangs on the root 0, 11 on 10, and so on
        // to 21 on 20. The positions run from 1 to 12.
        schedtest::addStructure(o, n, n == 10 ? 0 : n - 1, n - 9);
        schedtest::addEmployee(o, 100 + n, n, QDate(2020, 1, 1));
    }
    schedtest::addEmployee(o, 150, 30, QDate(2020, 1, 1));
    schedtest::addEmployee(o, 151, 10, QDate(2020, 1, 1), QDate(2026, 6, 10));
    schedtest::addEmployee(o, 152, 10, QDate(2026, 7, 1));
    schedtest::addBrigade(o, 1, u"01"_qs, u"Бригада"_qs, 13);
    schedtest::addMembership(o, 1, 113, QDate(2026, 1, 1));
    schedtest::addMembership(o, 1, 150, QDate(2026, 6, 1), QDate(2026, 6, 15));
    schedtest::addMembership(o, 1, 114, QDate(2026, 1, 1), QDate(2026, 5, 31));
    o.exec(u"insert into CLIGROUP (CODE, NAIM) values (1, 'Сменщики')"_qs);
    o.exec(u"insert into CLI_IN_GR (USER_ID, COD_GR) values (111, 1)"_qs);
    o.exec(u"insert into CLI_IN_GR (USER_ID, COD_GR) values (121, 1)"_qs);
    schedtest::addTemplate(o, 1, 7, {6, 7});
    // Someone outside the target already has June and keeps it.
    fillScratchFor(o, 1, 2026, 6);
    // Employee 152 gets June by being named directly, although the employment starts in July. The
    // later saves must leave this month alone.
    save::Request req = monthRequest(6, 152);
    save::saveSchedules(o.dm->pFIBdbUrv, req);
    // This is the month's CODE and not a number of rows. A replaced month would get a new code, so
    // comparing codes also catches a delete followed by an insert, which a count would miss.
    const int before = schedtest::count(o, u"select CODE from GRAPHS where USER_ID = 152"_qs);

    // Clears the employee left by monthRequest, so that the target names one kind. The braced
    // forms below give the employee, department, brigade and group in that order, then whether
    // nested departments are included.
    req.target = {};
    if (kind == u"cli")
        req.target.cli = 112;
    else if (kind == u"dep")
        req.target.dep = 10;
    else if (kind == u"deep")
        req.target = {0, 10, 0, 0, true};
    else if (kind == u"brig")
        req.target = {0, 13, 1, 0, false};
    else
        req.target.grp = 1;
    save::saveSchedules(o.dm->pFIBdbUrv, req);

    QList<int> everyone{150, 151, 152};
    for (int n = 10; n <= 21; ++n)
        everyone << 100 + n;
    // Employee 152 is left out because that month was saved beforehand; the comparison of codes
    // after the loop covers it.
    for (int user : everyone) {
        if (user == 152)
            continue;
        const bool member = members.contains(user);
        // Headers and days are checked separately: one header and 30 days for a member, none of
        // either for the others.
        QCOMPARE(graphsOf(o, user), member ? 1 : 0);
        QCOMPARE(daysOfMonth(o, user, QDate(2026, 6, 1)), member ? 30 : 0);
    }
    QCOMPARE(schedtest::count(o, u"select CODE from GRAPHS where USER_ID = 152"_qs), before);
}

// Goes through targets for which nobody can be found and checks that each is refused with its own
// text. The scratch month is complete, so the target is the sole reason for a refusal.
void TstSchedDb::saveRefusals()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    o.addDepartment(6, u"Пустой"_qs);
    schedtest::addEmployee(o, 1, 5, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7);
    fillScratchFor(o, 1, 2026, 6);
    // No employee, so each case below supplies its own target.
    save::Request req = monthRequest(6, 0);
    struct Case
    {
        save::Target target;
        QString text;
    };
    // In turn: no target at all, department 6, which exists but has no employees, department 99,
    // which does not exist, and group 7, which does not exist either.
    const QList<Case> cases{{{}, u"Не указано, для кого сохранять график!"_qs},
                            {{0, 6, 0, 0, true}, u"Не найдено ни одного сотрудника, для которого можно сохранить график!"_qs},
                            {{0, 99, 0, 0, false}, u"Подразделение не найдено: возможно, оно удалено."_qs},
                            {{0, 0, 0, 7, false}, u"Группа не найдена: возможно, она удалена."_qs}};
    for (const Case &c : cases) {
        req.target = c.target;
        try {
            save::saveSchedules(o.dm->pFIBdbUrv, req);
            QFAIL("the save was not refused");
        } catch (const save::Refused &e) {
            QCOMPARE(e.text(), c.text);
        }
    }
    // Checked once after the loop: none of the refused saves left a header behind.
    QCOMPARE(schedtest::count(o, u"select count(*) from GRAPHS"_qs), 0);

    // A day without a row stops the save before anything is written.
    o.exec(u"delete from BUFER where DAT in ('10.06.2026', '11.06.2026')"_qs);
    // Two days in the middle of June are gone from the scratch rows, and both must be reported, in
    // date order. The text begins with a space because it is meant to follow other words.
    const QList<QDate> missing = save::normaliseScratch(o.dm->pFIBdbUrv, kSession, schedulePeriod(6, 2026, 1));
    QCOMPARE(save::missingDatesText(missing), u" 10.06.2026, 11.06.2026"_qs);
}

// A department is saved as a whole or not at all. The failure is placed at employee 3 of 4, so
// with any order by id some months have been written by the time the database refuses.
void TstSchedDb::saveFailingHalfwayChangesNothing()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    for (int id = 1; id <= 4; ++id)
        schedtest::addEmployee(o, id, 5, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7);
    fillScratchFor(o, 1, 2026, 6);
    save::Request req = monthRequest(6, 1);
    // Employee 1 already has June, so the failing save also has a month to replace. That
    // replacement must be undone with the rest.
    const int kept = save::saveSchedules(o.dm->pFIBdbUrv, req);
    // The database refuses the third employee's month.
    schedtest::refuseWhen(o, u"create trigger GRAPHS_REFUSE for GRAPHS before insert as begin "
                  u"if (new.USER_ID = 3) then exception E_REFUSED; end"_qs);
    req.target = {0, 5, 0, 0, false};
    // The database's own error comes out unchanged as db::Error; save::Refused is for the cases
    // the save recognises itself.
    QVERIFY_THROWS_EXCEPTION(db::Error, save::saveSchedules(o.dm->pFIBdbUrv, req));
    QCOMPARE(schedtest::count(o, u"select count(*) from GRAPHS"_qs), 1);
    // The old code shows that employee 1's month was kept and not deleted and written anew.
    QCOMPARE(o.scalar(u"select CODE from GRAPHS"_qs).toInt(), kept);
    QCOMPARE(schedtest::count(o, u"select count(*) from TIMETABLE"_qs), 30);
}

// An edited month is saved over a known code, held in editGr. If that month has been deleted
// meanwhile, the save must say so and must not quietly create it again.
void TstSchedDb::editedMonthGoneIsReported()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    schedtest::addEmployee(o, 1, 5, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7);
    fillScratchFor(o, 1, 2026, 6);
    save::Request req = monthRequest(6, 1);
    const int code = save::saveSchedules(o.dm->pFIBdbUrv, req);
    // From here the request means "replace this month" instead of "save June for employee 1".
    req.editGr = code;
    o.exec(u"delete from GRAPHS where CODE = :pC"_qs, {{u"pC"_qs, code}});   // a second operator
    try {
        save::saveSchedules(o.dm->pFIBdbUrv, req);
        QFAIL("the save reported success");
    } catch (const save::Refused &e) {
        QVERIFY(e.text().contains(u"удалён другим пользователем"_qs));
    }
    QCOMPARE(schedtest::count(o, u"select count(*) from GRAPHS"_qs), 0);
    // The plain delete removed the header and left its 30 day rows, and the refused save did not
    // touch them. They are counted by COD_GRAF because daysOfMonth needs the header.
    QCOMPARE(schedtest::count(o, u"select count(*) from TIMETABLE where COD_GRAF = :pC"_qs, {{u"pC"_qs, code}}), 30);
}

// Copies a saved February to a department with its nested one, then tries two copies that must be
// refused: onto the source itself and from a source that no longer exists.
void TstSchedDb::copyToTargets()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    o.addDepartment(6, u"Участок"_qs);
    schedtest::addStructure(o, 5, 0, 0);
    schedtest::addStructure(o, 6, 5, 1);
    for (int id = 1; id <= 3; ++id)
        schedtest::addEmployee(o, id, 5, QDate(2020, 1, 1));
    schedtest::addEmployee(o, 4, 6, QDate(2020, 1, 1));
    // Employee 9 works outside the copied branch and must stay without a schedule through the
    // whole test.
    schedtest::addEmployee(o, 9, 7, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7);
    fillScratchFor(o, 1, 2026, 2);
    save::Request req = monthRequest(2, 1);
    const int code = save::saveSchedules(o.dm->pFIBdbUrv, req);
    const save::SourceMonth src{code, 1, QDate(2026, 2, 1), 1, 0};

    try {
        save::copyMonth(o.dm->pFIBdbUrv, src, {1, 0, 0, 0, false});
        QFAIL("a copy onto the source month itself was not refused");
    } catch (const save::Refused &) {
    }
    // Four people: 1 to 3 in department 5 and 4 in the nested department 6. The source's employee
    // is within the target and is included in the result.
    QCOMPARE(save::copyMonth(o.dm->pFIBdbUrv, src, {0, 5, 0, 0, true}), 4);
    const DayRows source = store::readMonth(o.dm->pFIBdbUrv, o.dm->pFIBTrUrvSel, code);
    for (int id = 1; id <= 4; ++id) {
        // One month each, also for employee 1, so the copy did not give the source's employee a
        // second February.
        QCOMPARE(graphsOf(o, id), 1);
        const int c = o.scalar(u"select CODE from GRAPHS where USER_ID = :pU"_qs, {{u"pU"_qs, id}}).toInt();
        QCOMPARE(store::readMonth(o.dm->pFIBdbUrv, o.dm->pFIBTrUrvSel, c), source);
    }
    QCOMPARE(graphsOf(o, 9), 0);

    o.exec(u"delete from GRAPHS where CODE = :pC"_qs, {{u"pC"_qs, code}});
    // The source header was deleted just before, so even an existing employee cannot be given a
    // copy.
    QVERIFY_THROWS_EXCEPTION(save::Refused, save::copyMonth(o.dm->pFIBdbUrv, src, {9, 0, 0, 0, false}));
    QCOMPARE(graphsOf(o, 9), 0);
}

// Takes one template through its life in the window: refused values, the automatic first shift, a
// change of the cycle length, refused lunch times, saving by keyboard and a refused delete. The
// steps build on each other's rows, so their order matters.
void TstSchedDb::templatesWindow()
{
    Office o;
    // Records the messages shown and gives the prepared answers to questions, so the test can
    // check both without an operator.
    core::MessageScript script;
    TFShabl w;
    db::DataSet *sh = w.QShabl;
    // A period of 0 is refused and nothing is stored.
    sh->append();
    sh->setField(u"NAIM_K"_qs, u"Пятидневка"_qs);
    sh->setField(u"PERIOD"_qs, 0);
    QVERIFY(!sh->post());
    QVERIFY(script.contains(u"Период шаблона должен быть больше нуля!"_qs));
    // A refused post leaves the row in editing, so the next values correct the same new row. The
    // period is now valid, which leaves MAX_AB as the one thing to refuse.
    sh->setField(u"PERIOD"_qs, 7);
    // 1440 minutes is a full day, one more than the largest value allowed.
    sh->setField(u"MAX_AB"_qs, 1440);
    QVERIFY(!sh->post());
    QVERIFY(script.contains(u"Допустимый интервал должен быть от 0 до 1439 минут!"_qs));
    QCOMPARE(schedtest::count(o, u"select count(*) from SHABL"_qs), 0);
    sh->setField(u"MAX_AB"_qs, 30);
    QVERIFY(sh->post());
    // Typing in the grid never lands in its hidden key column.
    w.GridSh->setCurrentIndex(sh->index(0, sh->fieldIndex(u"CODE"_qs)));
    QCOMPARE(w.GridSh->currentIndex().column(), sh->fieldIndex(u"NAIM_K"_qs));
    // A new template starts with the shift "Без смен" and its seven empty cycle rows.
    QCOMPARE(w.QShSmen->recordCount(), 1);
    QCOMPARE(w.QShSmen->field(u"NAIM_K"_qs).toString(), u"Без смен"_qs);
    // One row for each of the 7 days in the period.
    QCOMPARE(w.QShField->recordCount(), 7);
    // A second shift; then the period shrinks to 5 and grows to 9 for both shifts.
    w.QShSmen->append();
    w.QShSmen->setField(u"NAIM_K"_qs, u"Ночная"_qs);
    QVERIFY(w.QShSmen->post());
    // Posting the shift was enough to create its rows; the test adds none itself.
    QCOMPARE(w.QShField->recordCount(), 7);
    // Kept to check that changing the period leaves the window on the shift that was selected.
    const QVariant night = w.QShSmen->field(u"CODE"_qs);
    sh->edit();
    sh->setField(u"PERIOD"_qs, 5);
    QVERIFY(sh->post());
    QCOMPARE(w.QShSmen->field(u"CODE"_qs), night);
    // Two shifts of 5 rows. Together with the largest NPP of 5 this shows that rows 6 and 7 were
    // removed from both shifts.
    QCOMPARE(schedtest::count(o, u"select count(*) from SH_FIELD"_qs), 10);
    QCOMPARE(schedtest::count(o, u"select max(NPP) from SH_FIELD"_qs), 5);
    sh->edit();
    sh->setField(u"PERIOD"_qs, 9);
    QVERIFY(sh->post());
    QCOMPARE(schedtest::count(o, u"select count(distinct NPP) from SH_FIELD"_qs), 9);
    // Nine distinct numbers and 18 rows mean that both shifts were extended, not just the selected
    // one.
    QCOMPARE(schedtest::count(o, u"select count(*) from SH_FIELD"_qs), 18);

    // A cycle row with its lunch outside the working day is refused.
    w.QShField->first();
    w.QShField->edit();
    w.QShField->setField(u"TIME_I"_qs, QDateTime(QDate(1899, 12, 30), QTime(8, 0)));
    // A day from 08:00 for 4 hours ends at 12:00, so a lunch from 13:00 to 14:00 lies after it.
    w.QShField->setField(u"TIME_ALL"_qs, QDateTime(QDate(1899, 12, 30), QTime(4, 0)));
    w.QShField->setField(u"TIME_DIN1"_qs, QDateTime(QDate(1899, 12, 30), QTime(13, 0)));
    w.QShField->setField(u"TIME_DIN2"_qs, QDateTime(QDate(1899, 12, 30), QTime(14, 0)));
    QVERIFY(!w.QShField->post());
    QVERIFY(script.contains(u"Обеденный перерыв должен лежать внутри рабочего дня!"_qs));
    // With 9 hours the day ends at 17:00 and the same lunch fits. DUR then shows the time worked:
    // 9 hours less 1 hour of lunch is 08:00.
    w.QShField->setField(u"TIME_ALL"_qs, QDateTime(QDate(1899, 12, 30), QTime(9, 0)));
    QVERIFY(w.QShField->post());
    QCOMPARE(w.QShField->field(u"DUR"_qs).toString(), u"08:00"_qs);

    // Enter in the day grid saves the row being edited and leaves the window open.
    w.show();
    w.QShField->edit();
    // From 07:00 for 9 hours the day ends at 16:00 and lunch still fits, so nothing stands in the
    // way of the save that Enter has to make.
    w.QShField->setField(u"TIME_I"_qs, QDateTime(QDate(1899, 12, 30), QTime(7, 0)));
    QTest::keyClick(w.GridShF, Qt::Key_Return);
    QVERIFY(w.isVisible());
    QCOMPARE(w.QShField->state(), db::DataSet::State::Browse);
    QCOMPARE(schedtest::count(o, u"select count(*) from SH_FIELD where extract(hour from TIME_I) = 7"_qs), 1);

    // A template with month schedules made from it stays.
    o.exec(u"insert into GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (1, 1, '01.06.2026', :pC)"_qs,
           {{u"pC"_qs, sh->field(u"CODE"_qs)}});
    // The delete is confirmed in advance, so the template stays because of the schedule that uses
    // it and not because of the operator's answer.
    script.answer(true);
    QVERIFY(!sh->remove());
    QCOMPARE(schedtest::count(o, u"select count(*) from SHABL"_qs), 1);
}

// Editing needs "ALL" or the letter H, which may stand anywhere in the string. Operator 1 may edit
// whatever the string says.
void TstSchedDb::calendarRights_data()
{
    QTest::addColumn<int>("oper");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("canEdit");
    QTest::newRow("all rights") << 7 << u"ALL"_qs << true;
    QTest::newRow("calendar letter H") << 7 << u"SGH"_qs << true;
    QTest::newRow("without H") << 7 << u"ABC"_qs << false;
    QTest::newRow("no rights") << 7 << QString() << false;
    QTest::newRow("operator 1 without H") << 1 << u"ABC"_qs << true;
}

void TstSchedDb::calendarRights()
{
    QFETCH(int, oper);
    QFETCH(QString, rights);
    QFETCH(bool, canEdit);
    Office o;
    // The globals are set before the windows are constructed, since their datasets are checked
    // right after construction.
    GOperCode = oper;
    GRights = rights;
    TFHoliday hol;
    TFWEnd wend;
    QCOMPARE(!hol.QWork->isReadOnly(), canEdit);
    QCOMPARE(!wend.QWEnd->isReadOnly(), canEdit);
    GRights = u"ALL"_qs;
}

// Shows that a post in the calendar window is committed by itself, without waiting for the window
// to close, and that a wrong holiday is refused.
void TstSchedDb::extraDayOffCommittedAtOnce()
{
    Office o;
    core::MessageScript script;
    TFWEnd w;
    w.QWEnd->append();
    w.QWEnd->setField(u"DAT"_qs, QDateTime(QDate(2026, 5, 4), QTime(0, 0)));
    QVERIFY(w.QWEnd->post());
    // Another program sees it while the window is still open.
    db::Connection other;
    // A second connection sees committed rows only, so finding the row there proves the commit;
    // the window's own connection would see it in either case.
    other.open(o.tdb.params());
    db::Transaction tr(other, db::TransactionParams::reading());
    db::Query q(other, tr, u"select count(*) from NEWWEEKEND"_qs);
    QCOMPARE(q.scalar().toInt(), 1);
    tr.commit();
    // A holiday with a month out of range is refused with a message.
    TFHoliday h;
    h.QWork->append();
    // The day is valid, so the month alone leads to the refusal.
    h.QWork->setField(u"M"_qs, 13);
    h.QWork->setField(u"D"_qs, 1);
    QVERIFY(!h.QWork->post());
    QVERIFY(script.contains(u"Выберите месяц!"_qs));
}

// Makes the build fail when it clears the session's old scratch rows, and checks that the inputs,
// disabled or not meanwhile, are usable afterwards so the operator can try again.
void TstSchedDb::builderInputsBackAfterFirstStepError()
{
    Office o;
    schedtest::addTemplate(o, 1, 7);
    GSessionNo = kSession;
    schedtest::refuseWhen(o, u"create trigger BUFER_REFUSE for BUFER before delete as begin exception E_REFUSED; end"_qs);
    // The trigger fires once per deleted row, so without a row of this session there would be
    // nothing to refuse and the build would succeed. The insert itself is not affected.
    o.exec(u"insert into BUFER (UID, DAT) values (:pU, '05.06.2026')"_qs, {{u"pU"_qs, kSession}});
    core::MessageScript script;
    TFNewGr w;
    w.NMes = 6;
    w.NY = 2026;
    // The month and year have to be set before the period is prepared from them.
    w.preparePeriod();
    w.setTemplate(1);
    w.BBCreateClick();
    QVERIFY(script.contains(u"Ошибка при создании графика:"_qs));
    QVERIFY(w.GBShabl->isEnabled());
    QVERIFY(w.GBMode->isEnabled());
    QVERIFY(w.GBRot->isEnabled());
    QVERIFY(w.BBCreate->isEnabled());
}

// "30.02.2027" typed into the period's end and "Действия -> Создать график": the date is
// refused once with its reason, nothing is built and the text stays to be mended.
void TstSchedDb::builderSettlesTypedDateFirst()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    schedtest::addEmployee(o, 1, 5, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7);
    GSessionNo = kSession;
    core::MessageScript script;
    TFNewGr w;
    w.NMes = 2;
    w.NY = 2027;
    w.CdDep = 5;
    w.preparePeriod();
    w.setTemplate(1);
    w.setWindowState(Qt::WindowNoState);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Arriving by Tab puts the editor at the start of the date, so the eight digits fill day,
    // month and year in turn.
    w.DE2->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(w.DE2, u"30022027"_qs);
    // The inner line edit is read because it holds the text as typed; 30 February is no date that
    // the widget could return as a value.
    auto *line = w.DE2->findChild<QLineEdit *>();
    QCOMPARE(line->text(), u"30.02.2027"_qs);
    auto *menu = w.findChild<QMenuBar *>()->actions().first()->menu();
    QAction *create = w.findChild<QAction *>(u"NCreate"_qs);
    QVERIFY(menu && create);
    menu->popup(w.mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // A real click on the menu item, where triggering the action directly would skip the popup and
    // its effect on the field being edited.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(create).center());
    QCoreApplication::processEvents();
    // Comparing the whole list shows that the message came once and that no other followed.
    QCOMPARE(script.texts(), QStringList{u"Некорректная дата \"30.02.2027\""_qs});
    QCOMPARE(w.TBuf->recordCount(), 0);
    QCOMPARE(line->text(), u"30.02.2027"_qs);
    QVERIFY(!menu->isVisible());
}

// A time typed into a day's cell whose editor is still open, and "Действия -> Сохранить
// график": a time typed in part is refused once and nothing is saved (the question is not even
// asked); a whole time is given to the day before the month is saved.
void TstSchedDb::builderSettlesOpenTimeCellFirst()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    schedtest::addEmployee(o, 1, 5, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7);
    GSessionNo = kSession;
    core::MessageScript script;
    TFNewGr w;
    w.NMes = 6;
    w.NY = 2026;
    w.CdDep = 5;
    w.setWindowTitle(u"Построение рабочего графика на Июнь 2026г.  Подразделение: Цех"_qs);
    w.setWindowState(Qt::WindowNoState);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setTemplate(1);
    w.BBCreateClick();
    QCOMPARE(w.TBuf->recordCount(), 30);
    // Drops what was shown while building, so the counts below start from zero.
    script.clear();
    const QModelIndex cell = w.TBuf->index(0, w.TBuf->fieldIndex(u"TIME_I"_qs));
    // Makes sure that the first day does not already start at 09:30; otherwise the last check
    // would pass without the typed time having been stored.
    QVERIFY(w.TBuf->fieldAt(0, u"TIME_I"_qs).toDateTime().time() != QTime(9, 30));
    w.DBGridG->setCurrentIndex(cell);
    w.DBGridG->setFocus();
    w.DBGridG->edit(cell);
    // For a cell in editing the view returns its open editor here. The test keeps the pointer to
    // see later that the same editor is still there.
    auto *editor = qobject_cast<QDateTimeEdit *>(w.DBGridG->indexWidget(cell));
    QVERIFY(editor);
    auto *line = editor->findChild<QLineEdit *>();
    auto *menu = w.findChild<QMenuBar *>()->actions().first()->menu();
    QAction *save = w.findChild<QAction *>(u"NSave"_qs);
    QVERIFY(menu && save);
    // Chooses the save item the way an operator does, with the cell editor left open. It is used
    // twice: with the half-typed time and with the whole one.
    const auto choose = [&] {
        menu->popup(w.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
        QCoreApplication::processEvents();
    };

    editor->setFocus(Qt::TabFocusReason);
    // A single digit leaves the rest of the time as "_" placeholders, which is what makes the
    // entry incomplete.
    QTest::keyClick(editor, Qt::Key_9);
    const QString part = line->text();
    QVERIFY2(part.contains(u'_'), qPrintable(part));
    choose();
    // One message means that the refusal came alone, without the question whether to save.
    QCOMPARE(script.texts().size(), 1);
    QVERIFY2(script.texts().first().contains(u"введено не полностью"_qs), qPrintable(script.texts().first()));
    QVERIFY(w.isVisible());
    // The refused entry stays open with its text, so the operator can finish it instead of typing
    // it again.
    QCOMPARE(w.DBGridG->indexWidget(cell), editor);
    QCOMPARE(line->text(), part);
    // Focus may return a little later through the event loop, so the check is repeated until it
    // holds or times out.
    QTRY_VERIFY(w.focusWidget() == editor || w.focusWidget() == line);

    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, u"0930"_qs);
    QCOMPARE(line->text(), u"09:30"_qs);
    choose();
    QVERIFY(script.contains(u"Сохранить график на Июнь 2026г.  Подразделение: Цех ?"_qs));
    // The script was not cleared in between: the earlier refusal and this question make two, so
    // the finished time caused no further message.
    QCOMPARE(script.texts().size(), 2);
    QCOMPARE(w.TBuf->fieldAt(0, u"TIME_I"_qs).toDateTime().time(), QTime(9, 30));
}

// A failed save must cost the operator nothing. The first part saves for a missing department, the
// second tries a shift over an invalid day, and the last corrects the target and saves the same
// rows.
void TstSchedDb::builderKeepsRowsWhenSaveFails()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    schedtest::addEmployee(o, 1, 5, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7);
    GSessionNo = kSession;
    core::MessageScript script;
    TFNewGr w;
    w.NMes = 6;
    w.NY = 2026;
    w.CdDep = 99;   // a department deleted meanwhile
    w.setWindowTitle(u"Построение рабочего графика на Июнь 2026г.  Подразделение: Цех"_qs);
    w.show();
    w.setTemplate(1);
    w.BBCreateClick();
    QCOMPARE(w.TBuf->recordCount(), 30);
    // No answer has been prepared, and the save goes on past its question to the refusal checked
    // below.
    w.BBSaveClick();
    QVERIFY(script.contains(u"Сохранить график на Июнь 2026г.  Подразделение: Цех ?"_qs));
    QVERIFY(script.contains(u"Подразделение не найдено: возможно, оно удалено."_qs));
    QVERIFY(w.isVisible());
    QCOMPARE(w.result(), 0);
    // The built month is still in the scratch table, ready for another attempt.
    QCOMPARE(schedtest::count(o, u"select count(*) from BUFER where UID = :pU"_qs, {{u"pU"_qs, kSession}}), 30);
    // A day typed wrong and then "Сдвинуть график": the day is refused with its reason, stays as
    // typed, and nothing moves.
    w.TBuf->first();
    const QDate first = w.TBuf->field(u"DAT"_qs).toDate();
    // The stored start of the first day is kept for comparison: shifting the schedule would
    // rewrite it.
    const QString stored = o.scalar(u"select TIME_I from BUFER where UID = :pU and DAT = :pD"_qs,
                                    {{u"pU"_qs, kSession}, {u"pD"_qs, first}}).toString();
    w.TBuf->edit();
    // The first day runs from 08:00 to 17:00, so a lunch from 22:00 to 23:00 is outside it and the
    // row cannot be posted.
    w.TBuf->setField(u"TIME_DIN1"_qs, QDateTime(first, QTime(22, 0)));
    w.TBuf->setField(u"TIME_DIN2"_qs, QDateTime(first, QTime(23, 0)));
    script.clear();
    // Queued before the click because the dialog would run its own event loop, in which the timer
    // then fires and accepts a shift by 1. If no such dialog opens, the timer finds nothing and
    // does nothing.
    QTimer::singleShot(0, [] {
        if (auto *dlg = qobject_cast<TFSdvig *>(QApplication::activeModalWidget())) {
            dlg->CESdv->setValue(1);
            dlg->accept();
        }
    });
    w.BBSdvigClick();
    QCOMPARE(script.texts(), QStringList{u"Обеденный перерыв должен лежать внутри рабочего дня!"_qs});
    // The row is still being edited with the typed value, so nothing the operator entered was
    // thrown away.
    QCOMPARE(w.TBuf->state(), db::DataSet::State::Edit);
    QCOMPARE(w.TBuf->field(u"TIME_DIN1"_qs).toDateTime().time(), QTime(22, 0));
    QCOMPARE(o.scalar(u"select TIME_I from BUFER where UID = :pU and DAT = :pD"_qs,
                      {{u"pU"_qs, kSession}, {u"pD"_qs, first}}).toString(), stored);
    // Drops the invalid lunch; the save below needs a month whose days are all valid.
    w.TBuf->cancel();
    // Saved for an existing employee the builder closes and empties its rows.
    w.CdDep = 0;
    // The department is cleared and the employee set, so the same rows now go to one person who
    // exists.
    w.CdCli = 1;
    w.BBSaveClick();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(w.CodGraf > 0);
    QCOMPARE(daysOfMonth(o, 1, QDate(2026, 6, 1)), 30);
    QCOMPARE(schedtest::count(o, u"select count(*) from BUFER where UID = :pU"_qs, {{u"pU"_qs, kSession}}), 0);
}

void TstSchedDb::builderAsksBeforeBuiltRowsGo_data()
{
    QTest::addColumn<bool>("byEsc");
    QTest::addColumn<int>("answer");   // core::Answer
    const QList<std::pair<core::Answer, const char *>> answers{
        {core::Answer::Yes, "Да"}, {core::Answer::No, "Нет"}, {core::Answer::Cancel, "Отмена"}};
    // Crosses both ways of closing with the three answers, which gives six rows such as "Esc, Да".
    for (const bool byEsc : {true, false})
        for (const auto &[answer, name] : answers)
            QTest::addRow("%s, %s", byEsc ? "Esc" : "Выход", name) << byEsc << int(answer);
}

// A month built and not saved, then Esc or "Выход": the builder asks; "Да" saves the month for
// its employee and closes, "Нет" drops the rows and closes, "Отмена" goes back to the rows as
// they are, and the next close asks again. Opened and closed with nothing built, it asks nothing.
void TstSchedDb::builderAsksBeforeBuiltRowsGo()
{
    QFETCH(bool, byEsc);
    QFETCH(int, answer);
    const auto a = core::Answer(answer);
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    schedtest::addEmployee(o, 1, 5, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7);
    GSessionNo = kSession;
    core::MessageScript script;
    const QString scratch = u"select count(*) from BUFER where UID = 77"_qs;
    // Opens the builder ready to build but builds nothing. The fields come before show, and the
    // wait for activation is needed because Esc is sent as a key press.
    auto open = [](TFNewGr &w) {
        w.NMes = 6;
        w.NY = 2026;
        w.CdCli = 1;
        w.setWindowTitle(u"Построение рабочего графика на Июнь 2026г.  Сотрудник: 1"_qs);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.setTemplate(1);
    };
    auto close = [byEsc](TFNewGr &w) {
        // Esc goes to the grid, where the focus normally is, so the test also covers that the key
        // gets from there to the window.
        if (byEsc)
            QTest::keyClick(w.DBGridG, Qt::Key_Escape);
        else
            QTest::mouseClick(w.BBClose, Qt::LeftButton);
    };
    {
        TFNewGr w;
        open(w);
        close(w);
        QVERIFY(!w.isVisible());
        QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(u'|')));
    }
    TFNewGr w;
    open(w);
    w.BBCreateClick();
    QCOMPARE(w.TBuf->recordCount(), 30);
    script.clear();
    // The answer has to be prepared before the close, since the question appears while the close
    // is running.
    script.answer(a);
    close(w);
    QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs});
    // After "Отмена" nothing may have changed: window open, 30 rows in the grid and in the table,
    // nothing saved. The second close with "Нет" then brings this case to the same end as the
    // others, so the checks below hold for all three.
    if (a == core::Answer::Cancel) {
        QVERIFY(w.isVisible());
        QCOMPARE(w.TBuf->recordCount(), 30);
        QCOMPARE(schedtest::count(o, scratch), 30);
        QCOMPARE(daysOfMonth(o, 1, QDate(2026, 6, 1)), 0);
        script.clear();
        script.answer(false);
        close(w);
        QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs});
    }
    QVERIFY(!w.isVisible());
    QCOMPARE(schedtest::count(o, scratch), 0);
    QCOMPARE(daysOfMonth(o, 1, QDate(2026, 6, 1)), a == core::Answer::Yes ? 30 : 0);
    // The result tells the caller whether a month was saved: accepted after "Да", rejected after
    // the other two.
    QCOMPARE(w.result(), int(a == core::Answer::Yes ? QDialog::Accepted : QDialog::Rejected));
}

// G allows editing, U the groups. D allows deleting only together with G, as the last row shows:
// with "VD" both stay off.
void TstSchedDb::browserRights_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("edits");
    QTest::addColumn<bool>("deletes");
    QTest::addColumn<bool>("groups");
    QTest::newRow("all rights") << u"ALL"_qs << true << true << true;
    QTest::newRow("edit without delete") << u"VG"_qs << true << false << false;
    QTest::newRow("edit and delete") << u"VGD"_qs << true << true << false;
    QTest::newRow("view only, groups") << u"VU"_qs << false << false << true;
    QTest::newRow("delete without edit") << u"VD"_qs << false << false << false;
}

void TstSchedDb::browserRights()
{
    QFETCH(QString, rights);
    Office o;
    GOperCode = 7;   // not the first operator, who holds every right
    GRights = rights;
    TFGraf w;
    // QTEST compares with the named column of the current data row, so three of the checks share
    // the column "edits" without fetching it.
    QTEST(w.SBInsert->isEnabled(), "edits");
    QTEST(w.SBCopy->isEnabled(), "edits");
    QTEST(!w.QTT->isReadOnly(), "edits");
    // The months follow the right to delete, while the days in QTT follow the right to edit.
    QTEST(!w.QGraf->isReadOnly(), "deletes");
    // The window is not shown in this test, and isVisible would be false for its buttons in any
    // case; isHidden tells whether the button itself was hidden.
    QTEST(!w.SBMan->isHidden(), "groups");
    GRights = u"ALL"_qs;
}

// Copies a month from the browser: first answered with no, then with yes, then twice with an
// employee typed by name. The question must name the month and the target before anything is
// written.
void TstSchedDb::browserCopyAskedFirst()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    schedtest::addStructure(o, 5, 0, 0);
    schedtest::addEmployee(o, 1, 5, QDate(2020, 1, 1));
    schedtest::addEmployee(o, 2, 5, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7);
    fillScratchFor(o, 1, 2026, 6);
    save::saveSchedules(o.dm->pFIBdbUrv, monthRequest(6, 1));
    // Empties the scratch table left by the seeding, so a count of 0 after the copy shows that the
    // copy added nothing of its own.
    o.exec(u"delete from BUFER"_qs);
    o.dm->setDepFilter(u"ALL"_qs);
    core::MessageScript script;
    TFGraf w;
    w.DG1 = QDate(2026, 1, 1);
    w.DG2 = QDate(2026, 12, 31);
    w.QSotr->setParam(u"pDep"_qs, 5);
    w.QSotr->setParam(u"pD1"_qs, w.DG1);
    w.QSotr->setParam(u"pD2"_qs, w.DG2);
    w.QSotr->open();
    QVERIFY(w.QSotr->locateKey(1));
    // Selecting the employee brings up that person's months; the one found here is the source of
    // the copies.
    QCOMPARE(w.QGraf->recordCount(), 1);
    // The target dialog: the whole department, then "Далее".
    auto answerTarget = [] {
        // Has to be queued before each SBCopyClick, which does not return until the dialog is
        // closed. The timer fires inside the dialog's event loop.
        QTimer::singleShot(0, [] {
            auto *dlg = qobject_cast<TFParNewGr *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            // The source fixes the month, so the period cannot be chosen when copying.
            QVERIFY(!dlg->GBPer->isEnabled());
            setComboKey(dlg->ComboDep, 5);
            dlg->RGPar->button(0)->setChecked(true);
            // setChecked does not emit clicked, so the handler is called directly to make the
            // dialog follow the choice.
            dlg->RGParClick(0);
            dlg->BBNextClick();
        });
    };
    answerTarget();
    script.answer(false);
    w.SBCopyClick();
    QVERIFY(script.contains(u"Копировать рабочий график на Июнь 2026г. для подразделения: Цех ?"_qs));
    QCOMPARE(graphsOf(o, 2), 0);
    QCOMPARE(schedtest::count(o, u"select count(*) from BUFER"_qs), 0);   // nothing left to leak
    answerTarget();
    script.answer(true);
    w.SBCopyClick();
    // Employee 2 received the whole month, and employee 1, whose month is the source, still has
    // just one.
    QCOMPARE(daysOfMonth(o, 2, QDate(2026, 6, 1)), 30);
    QCOMPARE(graphsOf(o, 1), 1);
    // The department preset, an employee typed into "Для сотрудника" and Enter: the employee is
    // the target, whether the text matches a row exactly or not yet.
    for (const QString &typed : {u"Сотрудник2 Иван Иванович"_qs, u"сотрудник2"_qs}) {
        QTimer::singleShot(0, [typed] {
            auto *dlg = qobject_cast<TFParNewGr *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            setComboKey(dlg->ComboDep, 5);   // the browser's department, preset
            dlg->RGPar->button(0)->setChecked(true);
            dlg->RGParClick(0);
            dlg->ComboSt->lineEdit()->clear();
            for (const QChar ch : typed) {   // typed keys (QTest's key clicks know only ASCII)
                // The event carries the character as text with key code 0, which is enough for a
                // line edit to insert Cyrillic letters.
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(dlg->ComboSt->lineEdit(), &key);
            }
            QTest::keyClick(dlg->ComboSt->lineEdit(), Qt::Key_Return);
            // A refused entry leaves the dialog open, and SBCopyClick would wait for it without
            // end.
            if (dlg->isVisible())   // refused: the text names no one yet
                dlg->reject();
        });
        script.answer(false);
        w.SBCopyClick();
        // The full name selects the person and leads to the question; the lower-case beginning
        // selects nobody yet and is refused. In neither case is the preset department taken
        // instead.
        QCOMPARE(script.texts().last(), typed.startsWith(u'С') ? u"Копировать рабочий график на Июнь 2026г. для сотрудника: Сотрудник2 Иван Иванович ?"_qs
                                                               : u"Выберите сотрудника!"_qs);
    }
}

namespace {

// One employee's June 2026 saved from template 1 (08:00 for 9 hours, lunch 12:00..13:00,
// Saturdays and Sundays off); returns the month's code.
int juneFor(Office &o, int user)
{
    fillScratchFor(o, 1, 2026, 6);
    return save::saveSchedules(o.dm->pFIBdbUrv, monthRequest(6, user));
}

// Finds the employee's month by its first day, reads it whole and picks the day. A day without a
// row gives a default DayRow and no error.
DayRow dayOf(Office &o, int user, const QDate &d)
{
    const int code = o.scalar(u"select CODE from GRAPHS where USER_ID = :pU and MON = :pM"_qs,
                              {{u"pU"_qs, user}, {u"pM"_qs, QDate(d.year(), d.month(), 1)}})
                         .toInt();
    for (const DayRow &r : store::readMonth(o.dm->pFIBdbUrv, o.dm->pFIBTrUrvSel, code)) {
        if (r.dat == d)
            return r;
    }
    return {};
}

} // namespace

// shortenDay takes minutes off the length of a saved day and returns the number of days changed.
// Optionally it is limited to days with a given start and length, both in minutes.
void TstSchedDb::shortenSavedDay()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    schedtest::addEmployee(o, 1, 5, QDate(2020, 1, 1));
    schedtest::addEmployee(o, 2, 5, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7, {6, 7});
    juneFor(o, 1);
    juneFor(o, 2);
    // Employee 2 works 16:00 for 4 hours with lunch 19:00..20:00 on the 10th.
    o.exec(u"update TIMETABLE set TIME_I = '10.06.2026 16:00', TIME_ALL = '30.12.1899 04:00', "
           u"TIME_DIN1 = '10.06.2026 19:00', TIME_DIN2 = '10.06.2026 20:00' where DAT = '10.06.2026' and COD_GRAF = "
           u"(select CODE from GRAPHS where USER_ID = 2)"_qs);
    QCOMPARE(maintenance::shortenDay(o.dm->pFIBdbUrv, QDate(2026, 6, 10), 60), 2);
    // Start, length and lunch in minutes: 08:00 is 480, and the length drops from 540 to 480. The
    // day now ends at 16:00, so lunch from 720 to 780 stays.
    QCOMPARE(dayOf(o, 1, QDate(2026, 6, 10)).times, (DayTimes{480, 480, 720, 780}));
    // The length drops from 240 to 180, so the day ends at 19:00. Lunch would start at that
    // moment, no longer fits inside the day and is set to zero.
    QCOMPARE(dayOf(o, 2, QDate(2026, 6, 10)).times, (DayTimes{960, 180, 0, 0}));
    // Saturday's zero rows stay.
    QCOMPARE(maintenance::shortenDay(o.dm->pFIBdbUrv, QDate(2026, 6, 13), 60), 0);
    // Only the 08:00..17:00 schedules of the 11th: employee 1 and 2 both match.
    QCOMPARE(maintenance::shortenDay(o.dm->pFIBdbUrv, QDate(2026, 6, 11), 120, 480, 540), 2);
    // 540 less 120 leaves 420 minutes; lunch stays because the day now ends at 15:00.
    QCOMPARE(dayOf(o, 2, QDate(2026, 6, 11)).times, (DayTimes{480, 420, 720, 780}));
    // Nobody starts at 22:00 that day, so the filter matches nothing and the count is 0.
    QCOMPARE(maintenance::shortenDay(o.dm->pFIBdbUrv, QDate(2026, 6, 12), 60, 22 * 60, 480), 0);
}

// "Выбор смены" of a day, in the browser and in the builder, opens from the keyboard: F2 or
// Enter on the day's shift, as a double click does; on another column it does not.
void TstSchedDb::shiftChoiceByKeys()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    schedtest::addEmployee(o, 1, 5, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7);
    juneFor(o, 1);
    o.exec(u"delete from BUFER"_qs);
    o.dm->setDepFilter(u"ALL"_qs);
    GSessionNo = kSession;
    core::MessageScript script;
    int opened = 0;
    // Puts the cursor on a field of the third row, presses the key and counts whether the shift
    // dialog came up. The dialog is rejected at once, so the day keeps its shift.
    auto pressOn = [&opened](QTableView *grid, db::DataSet *ds, const QString &field, Qt::Key key) {
        QApplication::setActiveWindow(grid->window());   // back from the choice just closed
        grid->setFocus();
        grid->setCurrentIndex(ds->index(2, ds->fieldIndex(field)));
        QTimer::singleShot(0, [&opened] {
            if (auto *dlg = qobject_cast<TFChSmen *>(QApplication::activeModalWidget())) {
                ++opened;
                dlg->reject();
            }
        });
        QTest::keyClick(grid, key);
        // If no dialog opened, the timer is still waiting. It has to run now, or it could close
        // and count the dialog of the next press.
        QCoreApplication::processEvents();
    };
    {
        TFGraf w;
        w.DG1 = QDate(2026, 1, 1);
        w.DG2 = QDate(2026, 12, 31);
        w.QSotr->setParam(u"pDep"_qs, 5);
        w.QSotr->setParam(u"pD1"_qs, w.DG1);
        w.QSotr->setParam(u"pD2"_qs, w.DG2);
        w.QSotr->open();
        QVERIFY(w.QSotr->locateKey(1));
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.QTT->recordCount(), 30);
        // The days must be editable here, so a key that opens nothing cannot be put down to
        // missing rights.
        QVERIFY(!w.QTT->isReadOnly());
        for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Return, Qt::Key_Enter}) {
            opened = 0;
            pressOn(w.DBGridTT, w.QTT, u"Smena"_qs, key);
            QCOMPARE(opened, 1);
            pressOn(w.DBGridTT, w.QTT, u"TIME_I"_qs, key);
            // Still 1: the same key on the start time did not open the dialog.
            QCOMPARE(opened, 1);
        }
    }
    {
        TFNewGr w;
        w.NMes = 6;
        w.NY = 2026;
        w.preparePeriod();
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.setTemplate(1);
        w.BBCreateClick();
        QCOMPARE(w.TBuf->recordCount(), 30);
        for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Return}) {
            opened = 0;
            pressOn(w.DBGridG, w.TBuf, u"Smena"_qs, key);
            QCOMPARE(opened, 1);
        }
        // Closing with built rows asks whether to save them, so the answer is prepared before
        // reject.
        script.answer(false);   // the built month is not kept
        w.reject();
    }
}

// Swaps a Saturday with a Wednesday for three employees, one of whom the database refuses. Each
// employee's pair stands by itself: two are swapped, and the third keeps both days and is reported
// by name.
void TstSchedDb::swapDaysOffPairwise()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    for (int id = 1; id <= 3; ++id)
        schedtest::addEmployee(o, id, 5, QDate(2020, 1, 1));
    schedtest::addTemplate(o, 1, 7, {6, 7}, 10);
    juneFor(o, 1);
    juneFor(o, 2);
    juneFor(o, 3);
    // Employee 3's Wednesday carries shift 99, whose write the database refuses.
    o.exec(u"update TIMETABLE set COD_SMEN = 99, R_IN = 7 where DAT = '10.06.2026' and COD_GRAF = "
           u"(select CODE from GRAPHS where USER_ID = 3)"_qs);
    // Fires just when shift 99 is written to the Saturday, that is when employee 3's Wednesday is
    // moved there. The other two employees do not carry that shift.
    schedtest::refuseWhen(o, u"create trigger TT_REFUSE for TIMETABLE before update as begin "
                  u"if (new.COD_SMEN = 99 and new.DAT = '06.06.2026') then exception E_REFUSED; end"_qs);
    // Taken before the swap, as the values to compare with afterwards.
    const DayRow sat3 = dayOf(o, 3, QDate(2026, 6, 6));
    const DayRow wed3 = dayOf(o, 3, QDate(2026, 6, 10));
    const DayRow wed1 = dayOf(o, 1, QDate(2026, 6, 10));

    // A Saturday first: the Wednesday's rows are scanned and each owner's Saturday is the partner.
    const maintenance::SwapResult r = maintenance::swapDays(o.dm->pFIBdbUrv, QDate(2026, 6, 6), QDate(2026, 6, 10));
    QCOMPARE(r.swapped, 2);
    // The failed person is named by tab number, two spaces and full name; 1003 is 1000 plus the
    // id.
    QCOMPARE(r.failed, QStringList{u"1003  Сотрудник3 Иван Иванович"_qs});
    const DayRow sat1 = dayOf(o, 1, QDate(2026, 6, 6));
    QCOMPARE(sat1.times, wed1.times);
    QCOMPARE(sat1.codSmen, wed1.codSmen);
    QVERIFY(dayOf(o, 1, QDate(2026, 6, 10)).times.isZero());
    // The start is stored with its date, so a swap has to move it to the new day: 08:00 on 6 June,
    // not on 10 June.
    QCOMPARE(o.scalar(u"select TIME_I from TIMETABLE t join GRAPHS g on g.CODE = t.COD_GRAF "
                      u"where g.USER_ID = 1 and t.DAT = '06.06.2026'"_qs)
                 .toDateTime(),
             QDateTime(QDate(2026, 6, 6), QTime(8, 0)));
    // The failed pair is left as it was, both days.
    QCOMPARE(dayOf(o, 3, QDate(2026, 6, 6)), sat3);
    QCOMPARE(dayOf(o, 3, QDate(2026, 6, 10)), wed3);
}

// Deletes by department with the nested ones. What counts is where the employee worked in the
// month concerned, not where the employee works now.
void TstSchedDb::deleteWithNestedDepartments()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    o.addDepartment(6, u"Участок"_qs);
    o.addDepartment(7, u"Склад"_qs);
    schedtest::addStructure(o, 5, 0, 0);
    schedtest::addStructure(o, 6, 5, 1);
    schedtest::addStructure(o, 7, 0, 2);
    schedtest::addEmployee(o, 1, 6, QDate(2020, 1, 1));
    // Employee 2 worked in the nested department in February only, then in the warehouse.
    schedtest::addEmployee(o, 2, 6, QDate(2026, 2, 1), QDate(2026, 2, 28));
    // Written directly because addEmployee would insert the person a second time.
    o.exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DEPARTMENT_ID) values (gen_id(GEN_HISTORY, 1), 2, "
           u"'01.03.2026', 7)"_qs);
    schedtest::addEmployee(o, 3, 7, QDate(2020, 1, 1));
    int n = 0;
    // Twelve headers with codes 1 to 12: January to April for each of the three. They have no day
    // rows, as only headers are counted here.
    for (int user : {1, 2, 3}) {
        for (int m = 1; m <= 4; ++m)
            o.exec(u"insert into GRAPHS (CODE, USER_ID, MON) values (:pC, :pU, :pM)"_qs,
                   {{u"pC"_qs, ++n}, {u"pU"_qs, user}, {u"pM"_qs, QDate(2026, m, 1)}});
    }
    maintenance::DeleteScope scope;
    scope.kind = maintenance::DeleteScope::Kind::Department;
    scope.department = 5;
    scope.withNested = true;
    scope.workDeps = u"ALL"_qs;
    // Four months: January to March of employee 1 and February of employee 2, who was not in the
    // branch in January or March.
    QCOMPARE(maintenance::deleteSchedules(o.dm->pFIBdbUrv, scope, QDate(2026, 1, 1), QDate(2026, 3, 31)), 4);
    QCOMPARE(graphsOf(o, 1), 1);   // only April stays
    QCOMPARE(graphsOf(o, 2), 3);   // only February went
    QCOMPARE(schedtest::count(o, u"select count(*) from GRAPHS where USER_ID = 2 and MON = '01.02.2026'"_qs), 0);
    QCOMPARE(graphsOf(o, 3), 4);   // another department's months stay

    scope.kind = maintenance::DeleteScope::Kind::Employee;
    // The department set above stays in the scope, yet employee 3 works elsewhere: the kind
    // decides which field is used.
    scope.employee = 3;
    // The range ends before it begins, so it holds no month and nothing is deleted.
    QCOMPARE(maintenance::deleteSchedules(o.dm->pFIBdbUrv, scope, QDate(2026, 2, 1), QDate(2026, 1, 31)), 0);
    QCOMPARE(maintenance::deleteSchedules(o.dm->pFIBdbUrv, scope, QDate(2026, 2, 1), QDate(2026, 3, 31)), 2);
}

// The report's departments with the nested ones: a structure row without a department passes
// the departments below it on to the branch, as in every report.
void TstSchedDb::reportDepartmentsThroughARowWithoutDepartment()
{
    Office o;
    o.addDepartment(5, u"Цех"_qs);
    o.addDepartment(6, u"Участок"_qs);
    o.addDepartment(9, u"Склад"_qs);
    schedtest::addStructure(o, 5, 0, 0);
    // Row 8 links 5 and 9 in the structure but has no department of its own. Stopping at it would
    // lose department 9.
    schedtest::addStructure(o, 8, 5, 1);   // no department 8
    schedtest::addStructure(o, 9, 8, 2);
    schedtest::addStructure(o, 6, 5, 3);
    db::Transaction tr(o.dm->pFIBdbUrv, db::TransactionParams::reading());
    const auto deps = report::departmentsOf(o.dm->pFIBdbUrv, tr, 5, true);
    // Department 9 appears in the place of row 8, ahead of 6, because position 1 comes before 3;
    // row 8 itself is not listed.
    QCOMPARE(deps, (QList<QPair<int, QString>>{{5, u"Цех"_qs}, {9, u"Склад"_qs}, {6, u"Участок"_qs}}));
    QCOMPARE(report::departmentsOf(o.dm->pFIBdbUrv, tr, 5, false), (QList<QPair<int, QString>>{{5, u"Цех"_qs}}));
}

// Supplies main with a QApplication, which the windows need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstSchedDb)
#include "tst_sched_db.moc"
