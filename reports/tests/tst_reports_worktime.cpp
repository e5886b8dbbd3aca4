// The worked-time totals of one employee over the month path's day results, as a table of named
// employee-days; the employee row's empty cells; the tree's level totals at any depth.
#include "reports/WorkTime.h"
#include "reports/WorkTimeBook.h"

#include "common/DayCount.h"

#include <QtTest>
#include <functional>

using namespace reports::worktime;
using timeacc::DayOutcome;
using timeacc::kHour;
using timeacc::kMinute;
using timeacc::kSecond;

namespace {

// Tuesday 10 March 2026.
const QDate Day(2026, 3, 10);

// Base of the fixture's moments: a time of day is this day count plus a duration, so 9:00 is dr()
// + 9 * kHour. Some result fields carry the same offset, so a zero in them is written dr(), not 0.
double dr()
{
    return common::toDayCount(Day);
}

// A working day 9:00-18:00 with lunch 13:00-14:00 (norm 8:00), analysed as worked in full.
DayOutcome workDay()
{
    // The cases start from this day and change only the fields they test, so a new default here
    // shifts the expected totals and lines of the whole table.
    DayOutcome o;
    o.userId = 7;
    o.date = Day;
    o.status = DayOutcome::Analysed;
    timeacc::DayInput &in = o.input;
    in.userId = 7;
    in.dr = dr();
    in.dBegin = dr() + 9 * kHour;
    in.endD = dr() + 18 * kHour;
    in.dn = dr() + 13 * kHour;
    in.dk = dr() + 14 * kHour;
    in.codS = 501;
    timeacc::DayResult &r = o.result;
    // DNorma is a bare duration: 18:00 - 9:00 less the lunch of 1:00 gives 8:00. PDur and PBr
    // below hold durations too, but with dr() added; a change to either must keep that offset or
    // the hours come out wrong by the whole day count.
    r.DNorma = 8 * kHour;
    r.PIn = in.dBegin;
    r.POut = in.endD;
    r.PDur = dr() + 8 * kHour;
    r.PBr = dr() + 1 * kHour;
    return o;
}

// Builds on workDay(), so the status stays Analysed. Callers pass the absence flags as "0" or "1":
// wTime decides whether a working day is paid as worked time, wDay whether a day off counts as
// excused.
DayOutcome excusedDay(bool dayOff, const QString &wTime, const QString &wDay)
{
    DayOutcome o = workDay();
    // Collapsing the shift and the lunch to one moment makes both lengths zero: (9:00 - 9:00) -
    // (9:00 - 9:00) = 0 hours of norm.
    if (dayOff)
        o.input.endD = o.input.dk = o.input.dn = o.input.dBegin;   // no norm
    timeacc::AbsenceRow a;
    a.codAbs = 3;
    a.wTime = wTime;
    a.wDay = wDay;
    a.pDay = QStringLiteral("0");
    o.input.absences.append(a);
    // Clears the worked 8:00 copied from workDay(), so any fact in the excused cases comes from
    // the absence and not from measured time.
    o.result = {};
    return o;
}

// Named totals of the case; every value not named is 0.
struct Expect
{
    // The cases fill these by designated initialisers, which C++ accepts only in declaration
    // order; moving a field here breaks cases that name it together with others.
    double plan = 0, fact = 0, night = 0, even = 0, over = 0, hol = 0;
    int workDays = 0, passDays = 0;
    double passHours = 0;
    int excused = 0, truancy = 0, late = 0;
    double lateHours = 0;
    int away = 0;
    double awayHours = 0;
    int dinner = 0;
    double dinnerHours = 0;
};

// Goes through Totals::values() so that expected and actual numbers share one column order. The
// deviation has no field in Expect because it is derived from plan and fact: plan 8 and fact 6
// give -2.
QVector<double> values(const Expect &e)
{
    Totals t;
    t.plan = e.plan, t.fact = e.fact, t.night = e.night, t.even = e.even, t.over = e.over, t.hol = e.hol;
    t.workDays = e.workDays, t.passDays = e.passDays, t.passHours = e.passHours, t.excused = e.excused;
    t.truancy = e.truancy, t.late = e.late, t.lateHours = e.lateHours, t.away = e.away, t.awayHours = e.awayHours;
    t.dinner = e.dinner, t.dinnerHours = e.dinnerHours;
    return t.values();
}

// The id must stay 7, the user that workDay() sets and that failureOf in employeeTotals() answers
// for.
const Person Man{7, QStringLiteral("Петров; П.П."), QStringLiteral("0042"), QStringLiteral("Цех 1")};

// The worked day's line with the fields named by position replaced.
QString line(const QHash<int, QString> &changes)
{
    // Positions, counted from 1: 1 date, 2 number, 3 name, 4-6 planned start, entry, lateness, 7-9
    // planned end, exit, early leaving, 10-12 planned lunch, time away, excess, 13 truancy mark,
    // 14-16 norm, worked, shortfall, 17 overtime. Empty text means there is nothing to show, which
    // differs from "0:00".
    QStringList f{QStringLiteral("10.03.2026"), Man.tabn, Man.fio, "9:00", "9:00", "", "18:00", "18:00", "", "1:00",
                  "1:00", "", "", "8:00", "8:00", "", ""};
    // Keys count from 1, hence the - 1 below: key 5 replaces f[4], the entry time. A key outside 1
    // to 17 would index past the list.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        f[it.key() - 1] = it.value();
    return f.join(QLatin1Char('|'));
}

// One row of the table: the days to feed in and the three outputs of addPeriod() to expect. An
// omitted total is expected to be 0, and an empty list means that no line may appear at all.
struct Case
{
    const char *name;
    // A function rather than ready data, so the days are built when the test asks for them and
    // each run gets its own copy.
    std::function<QVector<DayOutcome>()> days;
    Expect totals;
    QStringList lines;    // fields joined with "|"
    QStringList errors;
};

// Applies the change to a fresh workDay(), so a case states only its difference from the fully
// worked day.
QVector<DayOutcome> one(const std::function<void(DayOutcome &)> &change)
{
    DayOutcome o = workDay();
    change(o);
    return {o};
}

const Expect Full{.plan = 8, .fact = 8, .workDays = 1};

// Built once on first use and returned by reference. employeeTotals_data() and employeeTotals()
// both index this list, so the order seen by the two is the same.
const QVector<Case> &allCases()
{
    static const QVector<Case> cases = {
        {"worked in full: no line", [] { return one([](DayOutcome &) {}); }, Full, {}, {}},
        {"7:59:59 worked adds 7 + 59/60 hours",
         [] { return one([](DayOutcome &o) { o.result.PDur = dr() + 8 * kHour - kSecond; }); },
         {.plan = 8, .fact = 7 + 59.0 / 60, .workDays = 1}, {}, {}},
        {"shortfall alone gives no line",
         [] { return one([](DayOutcome &o) { o.result.PDur = dr() + 6 * kHour; }); },
         {.plan = 8, .fact = 6, .workDays = 1}, {}, {}},
        {"late and early leaving",
         [] {
             return one([](DayOutcome &o) {
                 // The flags go together with the times. 11 minutes late and 30 minutes early make
                 // 0:41, which leaves 8:00 - 0:41 = 7:19 worked; in hours that is 11/60 late and
                 // 0.5 away.
                 o.result.FLate = o.result.FGo = true;
                 o.result.PIn = o.input.dBegin + 11 * kMinute;
                 o.result.POut = o.input.endD - 30 * kMinute;
                 o.result.PDur = dr() + 7 * kHour + 19 * kMinute;
             });
         },
         {.plan = 8, .fact = 7 + 19.0 / 60, .workDays = 1, .late = 1, .lateHours = 11.0 / 60, .away = 1, .awayHours = 0.5},
         {line({{5, "9:11"}, {6, "0:11"}, {8, "17:30"}, {9, "0:30"}, {15, "7:19"}, {16, "0:41"}})}, {}},
        {"absence beyond the planned lunch",
         [] {
             return one([](DayOutcome &o) {
                 // Time away is PBr plus TNoWork: 0:45 + 0:30 = 1:15 against a planned 1:00, so
                 // 0:15 or 0.25 hours is excess. The next case has 0:45 + 0:15 = 1:00 and expects
                 // neither a count nor a line, so only more than the planned lunch is a violation.
                 o.result.TNoWork = 30 * kMinute;
                 o.result.PBr = dr() + 45 * kMinute;
                 o.result.PDur = dr() + 7 * kHour + 45 * kMinute;
             });
         },
         {.plan = 8, .fact = 7.75, .workDays = 1, .dinner = 1, .dinnerHours = 0.25},
         {line({{11, "1:15"}, {12, "0:15"}, {15, "7:45"}, {16, "0:15"}})}, {}},
        {"absence equal to the lunch is no violation",
         [] { return one([](DayOutcome &o) { o.result.TNoWork = 15 * kMinute, o.result.PBr = dr() + 45 * kMinute; }); },
         Full, {}, {}},
        {"truancy",
         [] {
             return one([](DayOutcome &o) {
                 // The flag alone makes the truancy; the late and early flags stay unset, so
                 // fields 6 and 9 of the line remain empty although entry and exit read 0:00. The
                 // plan still takes its 8 hours, while the day is not among the worked days.
                 o.result.FProg = true;
                 o.result.PDur = dr();
                 o.result.PIn = o.result.POut = dr();
                 o.result.PBr = dr();
             });
         },
         {.plan = 8, .truancy = 1},
         {line({{5, "0:00"}, {8, "0:00"}, {11, "0:00"}, {13, "да"}, {15, "0:00"}, {16, "8:00"}})}, {}},
        {"overtime counts as worked and as overtime",
         [] { return one([](DayOutcome &o) { o.result.POv = dr() + 2 * kHour + 30 * kMinute; }); },
         {.plan = 8, .fact = 10.5, .over = 2.5, .workDays = 1}, {line({{17, "2:30 СУ"}})}, {}},
        {"night, evening and holiday hours",
         [] {
             return one([](DayOutcome &o) {
                 // Plain durations without dr(). They fill columns of their own and are not added
                 // to the fact, which stays at 8 even with 2 night and 8 holiday hours.
                 o.result.PN = 2 * kHour;
                 o.result.PEv = 1 * kHour + 30 * kMinute;
                 o.result.PHol = 8 * kHour;
             });
         },
         {.plan = 8, .fact = 8, .night = 2, .even = 1.5, .hol = 8, .workDays = 1}, {}, {}},
        {"leave pass inside the day",
         [] {
             return one([](DayOutcome &o) {
                 // The pass is reported beside the fact, not added to it: PDur of 6:30 gives 6.5
                 // hours worked, and the 1:30 shows only as 1.5 pass hours.
                 o.result.NOUv = 1 * kHour + 30 * kMinute;
                 o.result.PDur = dr() + 6 * kHour + 30 * kMinute;
             });
         },
         {.plan = 8, .fact = 6.5, .workDays = 1, .passDays = 1, .passHours = 1.5}, {}, {}},
        {"leave pass under a minute is not counted",
         [] { return one([](DayOutcome &o) { o.result.NOUv = 40 * kSecond; }); }, Full, {}, {}},
        {"no first entry, no last exit: both lines, the day still counts",
         [] { return one([](DayOutcome &o) { o.result.SErr = QStringLiteral("00110"); }); }, Full, {},
         {Man.fio + " - не найден первый вход 10.03.2026", Man.fio + " - не найден последний выход 10.03.2026"}},
        {"no card: only the card line",
         [] { return one([](DayOutcome &o) { o.status = DayOutcome::NoCard; }); }, {}, {},
         {Man.fio + " - не выдана карта 10.03.2026"}},
        {"no schedule",
         [] { return one([](DayOutcome &o) { o.status = DayOutcome::NoSchedule; }); }, {}, {},
         {Man.fio + " - нет графика за 10.03.2026г."}},
        {"events not read: an error line, no truancy, nothing counted",
         [] {
             return one([](DayOutcome &o) {
                 // Both flags are set on purpose of the check: the read failure must win,
                 // otherwise an employee whose events could not be read would be reported as a
                 // truant.
                 o.result.FErr = true;
                 o.result.FProg = true;
                 o.result.PDur = dr();
             });
         },
         {}, {}, {"Цех 1: " + Man.fio + " - 10.03.2026: lock conflict"}},
        {"tolerance of a day or more: an error line, the run goes on",
         [] {
             DayOutcome bad = workDay();
             bad.result.FErr = true;
             bad.input.iPIn = 1440;
             DayOutcome next = workDay();
             // The second day lies inside the range that employeeTotals() passes and must still be
             // counted after the failed one. Its 8 hours are the whole of the expected total.
             next.date = Day.addDays(1);
             return QVector<DayOutcome>{bad, next};
         },
         Full, {}, {"Цех 1: " + Man.fio + " - 10.03.2026: lock conflict"}},
        {"excused working day paid as worked time",
         [] { return QVector<DayOutcome>{excusedDay(false, "1", "0")}; },
         {.plan = 8, .fact = 8, .workDays = 1}, {}, {}},
        {"excused working day, not paid",
         [] { return QVector<DayOutcome>{excusedDay(false, "0", "0")}; }, {.plan = 8, .excused = 1}, {}, {}},
        {"excused day off counts when the type says so",
         [] { return QVector<DayOutcome>{excusedDay(true, "1", "1")}; }, {.excused = 1}, {}, {}},
        {"excused day off not counted otherwise",
         [] { return QVector<DayOutcome>{excusedDay(true, "1", "0")}; }, {}, {}, {}},
        // A day whose event window has not closed (a period that reaches into the future, or
        // a shift still in progress) counts nowhere, not even in the plan; an absence entered
        // for it needs no events and counts.
        {"day not judged yet: nothing counted, no line",
         [] {
             return one([](DayOutcome &o) {
                 // The truancy flag and the error text are filled in below although the status is
                 // NotYet. They must have no effect, so the status has to be looked at before the
                 // result's flags.
                 o.status = DayOutcome::NotYet;
                 o.result = {};
                 o.result.FProg = true;
                 o.result.SErr = QStringLiteral("00010");
             });
         },
         {}, {}, {}},
        // Only in the excused days' count: the plan and the fact cover the judged days alone.
        {"excused day not judged yet",
         [] {
             DayOutcome o = excusedDay(false, "0", "0");
             // Set after excusedDay(), which leaves the day Analysed. The same absence on an
             // analysed day also adds 8 to the plan; here it adds only the excused day.
             o.status = DayOutcome::NotYet;
             return QVector<DayOutcome>{o};
         },
         {.excused = 1}, {}, {}},
        {"day paid as worked time, not judged yet",
         [] {
             DayOutcome o = excusedDay(false, "1", "0");
             // On an analysed day this absence gives plan 8 and fact 8. While the day is open it
             // adds to neither, and being paid it is not an excused day either.
             o.status = DayOutcome::NotYet;
             return QVector<DayOutcome>{o};
         },
         {}, {}, {}},
        {"days outside the range are skipped",
         [] {
             DayOutcome before = workDay();
             before.date = Day.addDays(-1);
             // With no card, the day would produce an error line if it were taken in, so the empty
             // error list proves the skip as well as the totals do.
             before.status = DayOutcome::NoCard;
             return QVector<DayOutcome>{before, workDay()};
         },
         Full, {}, {}},
    };
    return cases;
}

} // namespace

// Each private slot is run by QTest as a test of its own, and a slot ending in _data supplies the
// rows for the slot of the same name. The class holds no state, so the tests do not depend on
// their order.
class TestWorkTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void employeeTotals_data();
    void employeeTotals();
    void absenceAheadChangesNoDeviation();
    void employeeRowLeavesEmptyCells();
    void levelTotalsCarryUpAnyDepth();
    void treeRows_data();
    void treeRows();
    void detailCellsAreTyped();
};

void TestWorkTime::employeeTotals_data()
{
    // Only the index travels through the test table. The Case holds a std::function and stays in
    // allCases(), so it needs no metatype.
    QTest::addColumn<int>("index");
    const QVector<Case> &cases = allCases();
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << i;
}

void TestWorkTime::employeeTotals()
{
    QFETCH(int, index);
    const Case &c = allCases()[index];
    Context ctx;
    // Appears behind the overtime in field 17, as in "2:30 СУ".
    ctx.overtimeMark = QStringLiteral("СУ");
    // Supplies the reason printed for a day with FErr set. It answers for one user and one date
    // only, so an error line with this text also shows that addPeriod() asked with the right pair.
    ctx.failureOf = [](int user, const QDate &d) {
        return user == 7 && d == Day ? QStringLiteral("lock conflict") : QString();
    };
    const QVector<DayOutcome> days = c.days();
    Totals t;
    QVector<DetailLine> lines;
    QStringList errors;
    // Both ends of the range belong to the period: the case with a second day on 11 March relies
    // on it. Totals, lines and errors are filled through the last three arguments and start empty
    // here.
    addPeriod(Man, days, Day, Day.addDays(1), ctx, t, lines, errors);

    // Compared with a margin, since hours such as 7 + 59/60 have no exact double and reach the two
    // sides by different arithmetic.
    const QVector<double> got = t.values(), want = values(c.totals);
    for (int i = 0; i < kValues; ++i)
        QVERIFY2(std::abs(got[i] - want[i]) < 1e-9,
                 qPrintable(QStringLiteral("value %1: %2, expected %3").arg(i).arg(got[i]).arg(want[i])));
    QStringList joined;
    for (const DetailLine &l : lines) {
        QCOMPARE(l.size(), 17);   // a ";" in the name shifts nothing
        joined << l.join(QLatin1Char('|'));
    }
    QCOMPARE(joined, c.lines);
    QCOMPARE(errors, c.errors);
}

// A period reaching past today: two judged days (one of them short) and three days to come. The
// same employee with leave or sickness entered for the days to come (paid or not) has the same
// plan, fact and deviation; only the excused days' column shows the absences.
void TestWorkTime::absenceAheadChangesNoDeviation()
{
    // Runs the same five days with a chosen absence on the last three; an empty text means no
    // absence. Everything else is identical, so any difference between the returned totals comes
    // from the absence.
    auto period = [](const QString &wTime) {
        QVector<DayOutcome> days;
        for (int i = 0; i < 5; ++i) {
            DayOutcome o = workDay();
            // Gives the judged days a real deviation to preserve: 8 + 6 = 14 worked of 16 planned,
            // which is -2.
            if (i == 1)
                o.result.PDur = dr() + 6 * kHour;
            if (i >= 2) {
                o.status = DayOutcome::NotYet;
                o.result = {};
                if (!wTime.isEmpty())
                    o.input.absences = excusedDay(false, wTime, "0").input.absences;
            }
            // Only the date moves; the input and result keep the day count of Day. The period is
            // therefore chosen by date, while the hours come from times that all share one base.
            o.date = Day.addDays(i);
            days.append(o);
        }
        Totals t;
        QVector<DetailLine> lines;
        QStringList errors;
        addPeriod(Man, days, Day, Day.addDays(4), Context(), t, lines, errors);
        return t;
    };
    const Totals none = period(QString()), leave = period(QStringLiteral("0")), paid = period(QStringLiteral("1"));
    QCOMPARE(none.plan, 16.0);
    QCOMPARE(none.fact, 14.0);
    for (const Totals &t : {leave, paid}) {
        QCOMPARE(t.plan, none.plan);
        QCOMPARE(t.fact, none.fact);
        // Value 2 is the deviation. The row puts three identity cells before the values, so the
        // same number stands in cell 5 of employeeRow().
        QCOMPARE(t.values().at(2), none.values().at(2));
        QCOMPARE(t.workDays, none.workDays);
    }
    QCOMPARE(none.excused, 0);
    // One for each coming day, indexes 2 to 4. Paid absences are not excused days, hence the 0 on
    // the next line.
    QCOMPARE(leave.excused, 3);
    QCOMPARE(paid.excused, 0);
    // Days that show in no column are left out, and the report names whose: the leave shows
    // among the excused days, a paid absence ahead shows nowhere yet.
    QVERIFY(none.leftOut);
    QVERIFY(!leave.leftOut);
    QVERIFY(paid.leftOut);
}

// Fixes the cell positions that the totals tests leave open, since those compare both sides
// through Totals::values(). The totals are set by hand, without addPeriod().
void TestWorkTime::employeeRowLeavesEmptyCells()
{
    Totals t;
    t.plan = 8;
    // Off the plan by 0.0005, inside the 0.001 margin, so the deviation cell has to stay empty
    // instead of showing a rounding remainder.
    t.fact = 8.0005;
    t.workDays = 0;
    t.late = 2;
    t.lateHours = 0.25;
    const QVector<QVariant> row = employeeRow(Man, QStringLiteral("Слесарь"), t);
    QCOMPARE(row.size(), 21);
    QCOMPARE(row[0].toString(), QStringLiteral("0042"));   // a text, leading zeros kept
    QCOMPARE(row[1].toString(), Man.fio);
    QCOMPARE(row[2].toString(), QStringLiteral("Слесарь"));
    QCOMPARE(row[3].toDouble(), 8.0);
    QVERIFY(!row[5].isValid());                            // deviation within 0.001
    QCOMPARE(row[10].toInt(), 0);                          // worked days always shown
    QVERIFY(row[10].isValid());
    QCOMPARE(row[15].toInt(), 2);
    QCOMPARE(row[16].toDouble(), 0.25);
    // The cells whose totals were left at 0. They must be invalid variants and not zeros, because
    // a zero would be written into the sheet as a number.
    for (int i : {6, 7, 8, 9, 11, 12, 13, 14, 17, 18, 19, 20})
        QVERIFY2(!row[i].isValid(), qPrintable(QString::number(i)));
    // A shortfall beyond the margin appears with its sign: 7.5 - 8 = -0.5.
    t.fact = 7.5;
    QCOMPARE(employeeRow(Man, {}, t)[5].toDouble(), -0.5);
}

void TestWorkTime::levelTotalsCarryUpAnyDepth()
{
    // A chain of 12 levels, one employee with one planned hour per level, then a second top
    // department: each total row holds its subtree, and a closed level starts again at 0.
    LevelTotals lt;
    auto v = [](double plan) {
        QVector<double> x(kValues, 0.0);
        x[0] = plan;
        return x;
    };
    for (int level = 0; level < 12; ++level)
        lt.add(level, v(1));
    // Closed from the deepest level up, as a finished tree is. Level 11 gives its own hour, 1;
    // level 10 gives its own and the one below, 2; level 0 gives all 12.
    for (int level = 11; level >= 0; --level)
        QCOMPARE(lt.close(level)[0], double(12 - level));
    // Would read 17 if closing level 0 had not cleared its 12 hours.
    lt.add(0, v(5));
    QCOMPARE(lt.close(0)[0], 5.0);
    QCOMPARE(lt.close(3)[0], 0.0);   // a department without employees: a row of zeros
}

namespace {

// A department of a walk with one employee row per planned-hours value given.
DepartmentBlock dept(const QString &name, int level, const QList<double> &plans)
{
    DepartmentBlock b;
    b.name = name;
    b.level = level;
    // Sized before the loop adds into it, and left as zeros for a department without employees,
    // which still needs a full total row.
    b.totals = QVector<double>(kValues, 0.0);
    for (double h : plans) {
        Totals t;
        t.plan = h;
        // One hour over the plan and one lateness per employee make both columns count heads:
        // plans 8 and 4 give a total of 12, deviation 2, late 2.
        t.fact = h + 1;
        t.late = 1;
        // A short row is enough: the plan sits in cell 3, where shape() and the sum check in
        // treeRows() read it.
        b.rows.append(QVector<common::CellValue>{name, QStringLiteral("x"), QString(), h, h + 1});
        const QVector<double> v = t.values();
        for (int c = 0; c < kValues; ++c)
            b.totals[c] += v[c];
    }
    return b;
}

// The rows as "H name", "E plan", "T name plan late" in order.
QStringList shape(const QVector<RepRow> &rows)
{
    QStringList out;
    for (const RepRow &r : rows) {
        switch (r.kind) {
        case RepRow::Kind::Header:
            out << QStringLiteral("H%1 ").arg(r.level) + r.cells.value(0).text();
            break;
        case RepRow::Kind::Employee:
            out << QStringLiteral("E ") + r.cells.value(3).toString();
            break;
        case RepRow::Kind::Total:
            // Checked before the cells are read by index up to 15; a total row has to be full
            // width even when its sums are zero.
            QTEST_ASSERT(r.cells.size() == 21);
            // Text after the level: name cell, plan (3), deviation (5), late count (15).
            out << QStringLiteral("T%1 ").arg(r.level) + r.cells[0].text() + u' ' + r.cells[3].toString() + u' '
                    + r.cells[5].toString() + u' ' + r.cells[15].toString();
            break;
        }
    }
    return out;
}

} // namespace

void TestWorkTime::treeRows_data()
{
    QTest::addColumn<QVector<DepartmentBlock>>("walk");
    QTest::addColumn<QStringList>("rows");
    // A walk lists departments parent first, each with its depth. A department at the same or a
    // smaller depth ends the ones before it, and the end of the walk closes whatever is still
    // open.
    QTest::newRow("one department alone: header, employees, total")
        << QVector<DepartmentBlock>{dept("A", 0, {8, 4})}
        << QStringList{"H0 A", "E 8", "E 4", "T0 A:  ИТОГО 12 2 2"};
    // C at level 1 closes B but leaves A open; A then sums 1 + 2 + 4 = 7 over three employees.
    QTest::newRow("a department with two children: each child closed before the next, the parent last")
        << QVector<DepartmentBlock>{dept("A", 0, {1}), dept("B", 1, {2}), dept("C", 1, {4})}
        << QStringList{"H0 A", "E 1", "H1 B", "E 2", "T1 B:  ИТОГО 2 1 1", "H1 C", "E 4", "T1 C:  ИТОГО 4 1 1",
                       "T0 A:  ИТОГО 7 3 3"};
    // B has no employees and still gets its header and a total of zeros. A ends at 1 + 2 = 3,
    // untouched by the trees after it.
    QTest::newRow("a forest of top departments: no grand total, each tree its own")
        << QVector<DepartmentBlock>{dept("A", 0, {1}), dept("A1", 1, {2}), dept("B", 0, {}), dept("C", 0, {5})}
        << QStringList{"H0 A", "E 1", "H1 A1", "E 2", "T1 A1:  ИТОГО 2 1 1", "T0 A:  ИТОГО 3 2 2",
                       "H0 B", "T0 B:  ИТОГО 0 0 0", "H0 C", "E 5", "T0 C:  ИТОГО 5 1 1"};
    // E at level 1 after D at level 3 closes D, C and B in that order. A stays open and ends at 3
    // + 1 = 4.
    QTest::newRow("a deep department closed with its ancestors when a shallower one follows")
        << QVector<DepartmentBlock>{dept("A", 0, {}), dept("B", 1, {}), dept("C", 2, {}), dept("D", 3, {3}),
                                    dept("E", 1, {1})}
        << QStringList{"H0 A", "H1 B", "H2 C", "H3 D", "E 3", "T3 D:  ИТОГО 3 1 1", "T2 C:  ИТОГО 3 1 1",
                       "T1 B:  ИТОГО 3 1 1", "H1 E", "E 1", "T1 E:  ИТОГО 1 1 1", "T0 A:  ИТОГО 4 2 2"};

    // Twelve levels, one employee of 1 hour at each: level k's total holds 12 - k hours.
    QVector<DepartmentBlock> chain;
    QStringList rows;
    for (int k = 0; k < 12; ++k) {
        const QString n = QStringLiteral("L%1").arg(k);
        chain << dept(n, k, {1});
        rows << QStringLiteral("H%1 ").arg(k) + n << QStringLiteral("E 1");
    }
    for (int k = 11; k >= 0; --k) {
        const QString x = QString::number(12 - k);
        // One arg() call fills both %1 marks. Plan, deviation and late count are equal here, since
        // each employee of dept() with 1 planned hour adds 1 to each of them.
        rows << QStringLiteral("T%1 L%1:  ИТОГО ").arg(k) + x + u' ' + x + u' ' + x;
    }
    // Another level 0 department forces the whole chain closed in the middle of the walk, not just
    // at its end; its own total of 2 shows that nothing leaked over from the chain.
    chain << dept("Top", 0, {2});
    rows << "H0 Top" << "E 2" << "T0 Top:  ИТОГО 2 1 1";
    QTest::newRow("a chain of twelve levels and a second top department") << chain << rows;
}

void TestWorkTime::treeRows()
{
    QFETCH(QVector<DepartmentBlock>, walk);
    QFETCH(QStringList, rows);
    const QVector<RepRow> got = layoutTree(walk);
    QCOMPARE(shape(got), rows);
    // Every total row sums the employee rows written since its header.
    for (int i = 0; i < got.size(); ++i) {
        if (got[i].kind != RepRow::Kind::Total)
            continue;
        // Cuts the total's suffix, two spaces included, to get back the header text. A change of
        // that suffix in the layout has to be repeated here and in the expected rows.
        const QString name = got[i].cells[0].text().chopped(QStringLiteral(":  ИТОГО").size());
        int h = i;
        // Searches upwards without a lower bound. It ends because the shape comparison above has
        // already left the test if the rows, headers included, are not the expected ones.
        while (!(got[h].kind == RepRow::Kind::Header && got[h].cells[0].text() == name))
            --h;
        // Adds employee rows only. Totals of nested departments lie in the same stretch, and
        // adding them would count their employees twice.
        double sum = 0;
        for (int k = h; k < i; ++k)
            if (got[k].kind == RepRow::Kind::Employee)
                sum += got[k].cells[3].number();
        QCOMPARE(got[i].cells[3].number(), sum);
    }
}

// Checks the step from the text line to typed cells: dates and times become numbers that a sheet
// can calculate with, while the employee number, the name and the marks stay text.
void TestWorkTime::detailCellsAreTyped()
{
    const DetailLine l{"10.03.2026", "0042", "Петров; П.П.", "9:00", "9:11", "0:11", "18:00", "", "", "1:00",
                       "1:15", "0:15", "да", "8:00", "7:19", "0:41", "2:30 СУ"};
    const QVector<common::CellValue> c = detailCells(l);
    QCOMPARE(c.size(), 17);
    QVERIFY(c[0].isDate());
    QCOMPARE(c[0].number(), common::toDayCount(Day));
    QCOMPARE(c[1].type(), common::CellValue::Type::Text);
    QCOMPARE(c[1].text(), QStringLiteral("0042"));
    QCOMPARE(c[2].text(), QStringLiteral("Петров; П.П."));
    QCOMPARE(c[4].type(), common::CellValue::Type::Number);
    // A time is a fraction of a day, so 1440 turns it into minutes: 9:11 is 551. Rounding absorbs
    // the inexact fraction.
    QCOMPARE(qRound(c[4].number() * 1440), 9 * 60 + 11);
    QCOMPARE(qRound(c[6].number() * 1440), 18 * 60);
    // An empty field must stay an empty cell; as a number it would show as midnight.
    QVERIFY(c[7].isEmpty());
    QCOMPARE(c[12].text(), QStringLiteral("да"));
    QCOMPARE(qRound(c[15].number() * 1440), 41);
    // The mark behind the time keeps this a text, although the other times become numbers.
    QCOMPARE(c[16].text(), QStringLiteral("2:30 СУ"));
}

// Runs the slots under a QCoreApplication, so no display is needed; a test that creates widgets
// could not run with this macro.
QTEST_GUILESS_MAIN(TestWorkTime)
#include "tst_reports_worktime.moc"
