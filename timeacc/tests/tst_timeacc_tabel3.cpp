// The working-time use timesheet's employee month: day cells, first-half and month totals,
// business trips, hours over the calendar norm and the totals columns of named employee-months
// of day outcomes.
#include "timeacc/Tabel3.h"
#include "timeacc/tests/TimesheetCases.h"

#include <QtTest>

using namespace timeacc;
using namespace timeacc::tabel3;
using namespace timeacc::tests;

namespace {

// The standard type's six columns by rank from AQ: 43 vacation (code 21), 44 sickness (22),
// 45 business trip (23), 46 truancy NN 1 (24), 47 leave passes NN 2 (25), 48 lost time NN 3 (26).
QVector<TotalsColumn> standardColumns()
{
    return {{26, 6, 3, u"Потери"_qs, {}}, {21, 1, 0, u"Отпуск"_qs, {}}, {22, 2, 0, u"Болезнь"_qs, {}},
            {23, 3, 0, u"Командировка"_qs, {}}, {24, 4, 1, u"НН"_qs, {}}, {25, 5, 2, u"ДО"_qs, {}}};
}

constexpr int Vac = 43, TripCol = 45, NN = 46, Uv = 47, NoW = 48, Off = 49, All = 50;

Context context(const QVector<TotalsColumn> &cols)
{
    Context ctx;
    ctx.columns = Columns::from(cols);
    ctx.month = March;
    ctx.weekEnds = {2, 3, 9, 10, 16, 17, 23, 24, 30, 31};
    ctx.holidays = {8};
    ctx.absenceColumn = {{1, 23}, {2, 21}};   // type 1 business trip, type 2 vacation
    ctx.settings.nightOn = true;              // evening hours are not counted
    ctx.settings.nightBeg = 22 * kHour;
    ctx.settings.nightLen = 8 * kHour;
    return ctx;
}

int dayCol(int d)
{
    return d + FirstDay - 1;
}

// Each day of the month counts once: the total holds every day the block judged (a day cell
// that says what the day was), and no day is in two of the columns that count days (worked, the
// type's totals columns, days off).
void eachDayOnce(const EmployeeBlock &b, const Context &ctx)
{
    static const QStringList notJudged = {u"-"_qs, u"X"_qs, u"Нет карты"_qs, u"Немає карти"_qs, u"Нет графика"_qs,
                                          u"Немає графіка"_qs, u"Ошибка"_qs, u"Помилка"_qs};
    int judged = 0;
    for (int d = 1; d <= 31; ++d) {
        const QString t = b.cells()(1, dayCol(d)).toString();
        judged += t.isEmpty() || notJudged.contains(t) ? 0 : 1;
    }
    double inColumns = b.figure(1, Worked);
    for (int c = FirstTotals; c <= ctx.columns.daysOff(); ++c)
        inColumns += b.figure(1, c);
    QCOMPARE(b.figure(1, ctx.columns.total()), double(judged));
    QVERIFY2(inColumns <= judged, qPrintable(u"%1 days in the columns, %2 judged"_qs.arg(inColumns).arg(judged)));
}

} // namespace

class TestTabel3 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutOfTheBlock();
    void calendarHours_data();
    void calendarHours();
    void employeeMonth_data();
    void employeeMonth();
    void noScheduleForTheMonth();
};

void TestTabel3::layoutOfTheBlock()
{
    // Columns by rank from AQ, whatever their NUMCOL gaps; at least two laid out.
    const Columns c = Columns::from(standardColumns());
    QCOMPARE(c.colZ, 6);
    QCOMPARE(c.placed.byCode.value(21), Vac);
    QCOMPARE(c.placed.byCode.value(26), NoW);
    QCOMPARE(c.placed.colNN, NN);
    QCOMPARE(c.placed.colUv, Uv);
    QCOMPARE(c.placed.colNoW, NoW);
    QCOMPARE(c.daysOff(), Off);
    QCOMPARE(c.total(), All);
    const Columns gap = Columns::from({{9, 7, 1, u"B"_qs, {}}, {8, 2, 0, u"A"_qs, {}}, {7, 12, 2, u"C"_qs, {}}});
    QCOMPARE(gap.placed.byCode.value(8), 43);
    QCOMPARE(gap.placed.colNN, 44);
    QCOMPARE(gap.placed.colUv, 45);
    QCOMPARE(gap.total(), 47);
    const Columns one = Columns::from({{40, 7, 0, u"A"_qs, {}}});
    QCOMPARE(one.colZ, 2);
    QCOMPARE(one.daysOff(), 45);   // AS, as the template has it
    QCOMPARE(one.total(), 46);
    QCOMPARE(one.placed.colNN, 0);

    // February 2023 and April: the days a month lacks are crossed out, the others "-".
    Context ctx = context(standardColumns());
    ctx.month = QDate(2023, 2, 1);
    EmployeeBlock feb(ctx);
    for (int d : {29, 30, 31})
        QCOMPARE(feb.cells()(1, dayCol(d)).text(), u"X"_qs);
    QCOMPARE(feb.cells()(1, dayCol(28)).text(), u"-"_qs);
    QVERIFY(feb.cells()(2, dayCol(1)).isEmpty());
    ctx.month = QDate(2024, 4, 1);
    EmployeeBlock april(ctx);
    QCOMPARE(april.cells()(1, dayCol(31)).text(), u"X"_qs);
    QCOMPARE(april.cells()(1, dayCol(30)).text(), u"-"_qs);
    april.setHead(3, u"0042"_qs, u"Петрова А.С."_qs, u"Токарь"_qs);
    QCOMPARE(april.cells()(1, 1).number(), 3.0);
    QCOMPARE(april.cells()(1, 2).text(), u"'0042"_qs);   // kept as text
    QCOMPARE(april.cells()(1, 3).text(), u"Петрова А.С."_qs);
    QCOMPARE(april.cells()(2, 3).text(), u"Токарь"_qs);
}

void TestTabel3::calendarHours_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("nextMonthHoliday");
    QTest::addColumn<int>("hours");
    QTest::newRow("working day") << 4 << false << 8;
    QTest::newRow("day before a holiday") << 7 << false << 7;
    QTest::newRow("holiday") << 8 << false << 0;
    QTest::newRow("Saturday") << 2 << false << 0;
    QTest::newRow("last day, next month starts with a holiday") << 29 << true << 7;
    QTest::newRow("weekend day before a holiday") << 31 << true << 0;
}

void TestTabel3::calendarHours()
{
    QFETCH(int, day);
    QFETCH(bool, nextMonthHoliday);
    QFETCH(int, hours);
    Context ctx = context(standardColumns());
    ctx.month = QDate(2024, 2, 1);   // 29 days; the 29th a Thursday
    ctx.weekEnds = {2, 3, 31};
    ctx.nextMonthHoliday = nextMonthHoliday;
    if (day == 31)
        ctx.month = March;
    QCOMPARE(tabel3::calendarHours(ctx, day), hours);
}

void TestTabel3::employeeMonth_data()
{
    EmployeeMonthCase::addColumns();

    const QList<Period> whole = {{1, 31}};
    const QList<int> all = {1, 2, 3};
    const QVariant none;
    auto text = [](int d, const QString &t) { return Cells{{1, dayCol(d), t}}; };
    // Days and hours worked in the first half and in the month.
    auto worked = [](int days1, double hours1, int days, double hours) {
        return Cells{{1, WorkedHalf, days1}, {2, WorkedHalf, hours1}, {1, Worked, days}, {2, Worked, hours}};
    };

    QTest::newRow("present 8:15")
        << QVector<DayOutcome>{tests::worked(1, 8, 15)} << whole << all
        << text(1, u"8:15"_qs) + worked(1, 8.25, 1, 8.25)
            + Cells{{1, Extra, 0.25}, {1, Evening, u"'0,00"_qs}, {1, Overtime, u"'0,00"_qs}, {1, All, 1}, {1, Off, none}}
        << QStringList();
    {
        DayOutcome o = tests::worked(4, 8, 15);
        o.result.POv = 1 * kHour;
        QTest::newRow("present with overtime")
            << QVector<DayOutcome>{o} << whole << all
            << text(4, u"9:15   С1:00"_qs) + worked(1, 9.25, 1, 9.25) + Cells{{1, Overtime, u"'1,00"_qs}, {1, Extra, 1.25}}
            << QStringList();
    }
    {
        DayOutcome o = day(2, false);
        o.result.POv = 1 * kHour;
        QTest::newRow("overtime only on a day off")
            << QVector<DayOutcome>{o} << whole << all
            << text(2, u"В   С1:00"_qs) + worked(1, 1.0, 1, 1.0) + Cells{{1, Off, none}, {1, Extra, 1.0}, {1, All, 1}}
            << QStringList();
    }
    QTest::newRow("day off without work")
        << QVector<DayOutcome>{day(3, false)} << whole << all
        << text(3, u"В"_qs) + worked(0, 0.0, 0, 0.0) + Cells{{1, Off, 1}, {1, Extra, none}, {1, All, 1}} << QStringList();
    QTest::newRow("less than a minute is a truancy")
        << QVector<DayOutcome>{tests::worked(4, 0, 0)} << whole << all << text(4, u"НН"_qs) + Cells{{1, NN, 1}}
        << QStringList();
    QTest::newRow("truancy with an NN 1 column")
        << QVector<DayOutcome>{day(4)} << whole << all
        << text(4, u"НН"_qs) + Cells{{1, NN, 1}, {2, NN, 8.0}, {1, Extra, -8.0}, {1, All, 1}} << QStringList();
    // Without its column the truancy is in the total only: it overwrites no other column.
    QTest::newRow("truancy without an NN 1 column")
        << QVector<DayOutcome>{day(4)} << whole << QList<int>{2, 3}
        << text(4, u"НН"_qs)
            + Cells{{1, 43, none}, {1, 44, none}, {1, 45, none}, {1, 46, none}, {1, 47, none}, {1, 48, none}, {1, 49, 1}}
        << QStringList();
    // The analysis calls a norm day without events a truancy, whatever the leave pass covers.
    DayOutcome truantWithPass = withLeave(day(4), 2);
    truantWithPass.result.FProg = true;
    QTest::newRow("truancy day with a leave pass")
        << QVector<DayOutcome>{truantWithPass} << whole << all
        << text(4, u"ДО"_qs) + Cells{{1, Uv, 1}, {2, Uv, 2.0}, {1, NN, none}, {2, NN, 6.0}, {1, All, 1}} << QStringList();
    QTest::newRow("leave pass without NN columns")
        << QVector<DayOutcome>{withLeave(day(4), 2)} << whole << QList<int>{}
        << text(4, u"ДО"_qs) + Cells{{1, 43, none}, {2, 43, none}, {1, 44, none}, {1, 45, none}, {1, 46, none}, {1, 47, 1}}
        << QStringList();
    QTest::newRow("present with unpaid leave time")
        << QVector<DayOutcome>{withLeave(tests::worked(4, 6), 2)} << whole << all
        << text(4, u"6:00"_qs) + Cells{{1, Uv, none}, {2, Uv, 2.0}, {2, NoW, none}, {1, All, 1}} << QStringList();
    QTest::newRow("lost time")
        << QVector<DayOutcome>{tests::worked(4, 6)} << whole << all
        << text(4, u"6:00"_qs) + Cells{{1, NoW, none}, {2, NoW, 2.0}, {1, Extra, -2.0}} << QStringList();
    // A business trip is worked time: among the days worked, and of them among the trips; its
    // own column takes no day the trip made worked. Without a norm it is no worked day: its
    // column holds it.
    QTest::newRow("business trip on a working day")
        << QVector<DayOutcome>{absent(day(4), 1, "К", "1")} << whole << all
        << text(4, u"К         8:00"_qs) + worked(1, 8.0, 1, 8.0)
            + Cells{{1, Trip, 1}, {2, Trip, 8.0}, {1, TripCol, none}, {2, TripCol, none}, {1, Extra, none}, {1, All, 1}}
        << QStringList();
    QTest::newRow("business trip on a Saturday, WDAY 1")
        << QVector<DayOutcome>{absent(day(2, false), 1, "К", "1", "1")} << whole << all
        << text(2, u"К      "_qs) + worked(0, 0.0, 0, 0.0) + Cells{{1, Trip, 1}, {2, Trip, 0.0}, {1, TripCol, 1}, {1, All, 1}}
        << QStringList();
    QTest::newRow("vacation on a working day")
        << QVector<DayOutcome>{absent(day(4), 2, "ОТ", "0")} << whole << all
        << text(4, u"ОТ     "_qs) + worked(0, 0.0, 0, 0.0) + Cells{{1, Vac, 1}, {2, Vac, 8.0}, {1, Extra, none}, {1, All, 1}}
        << QStringList();
    QTest::newRow("vacation on a calendar day off without WDAY")
        << QVector<DayOutcome>{absent(day(2, false), 2, "ОТ", "0")} << whole << all
        << text(2, u"В"_qs) + Cells{{1, Off, 1}, {1, Vac, none}, {1, Extra, none}} << QStringList();
    QTest::newRow("vacation on a working day the schedule makes a day off")
        << QVector<DayOutcome>{absent(day(4, false), 2, "ОТ", "0")} << whole << all
        << text(4, u"В"_qs) + Cells{{1, Off, 1}, {1, Vac, none}, {1, Extra, -8.0}} << QStringList();
    {
        DayOutcome o = absent(day(8, false), 2, "ОТ", "0", "1", "0");
        o.input.fHol = true;
        QTest::newRow("holiday absence without PDAY")
            << QVector<DayOutcome>{o} << whole << all << text(8, u"В"_qs) + Cells{{1, Off, 1}, {1, Vac, none}} << QStringList();
    }
    {
        // The 15th is in the first half with its night hours; the 16th in the month only.
        DayOutcome a = tests::worked(15, 8);
        a.result.PN = 6 * kHour;
        DayOutcome b = tests::worked(16, 8, 0, false);
        b.result.PEv = 1 * kHour;   // evening hours are not counted: neither shown nor summed
        QTest::newRow("night shift on the 15th")
            << QVector<DayOutcome>{a, b} << whole << all
            << text(15, u"8:00 Н6:00"_qs) + text(16, u"В   8:00"_qs) + worked(1, 8.0, 2, 16.0)
                + Cells{{1, Night, u"'6,00"_qs}, {1, Evening, u"'0,00"_qs}, {1, Extra, 8.0}, {1, Off, none}}
            << QStringList();
    }
    {
        DayOutcome o = tests::worked(8, 8);
        o.input.fHol = true;
        o.result.PHol = 8 * kHour;
        QTest::newRow("work on a holiday")
            << QVector<DayOutcome>{o, tests::worked(7, 8)} << whole << all
            << text(8, u"8:00 пр8:00"_qs) + text(7, u"8:00"_qs) + Cells{{1, Holiday, u"'8,00"_qs}, {1, Extra, 9.0}}
            << QStringList();
    }
    QTest::newRow("exactly the calendar hours")
        << QVector<DayOutcome>{tests::worked(4, 8), tests::worked(7, 7), day(9, false)} << whole << all
        << Cells{{1, Extra, none}, {1, Worked, 2}, {1, Off, 1}, {1, All, 3}} << QStringList();
    QTest::newRow("no card")
        << QVector<DayOutcome>{status(5, DayOutcome::NoCard), tests::worked(6, 8)} << whole << all
        << text(5, u"Нет карты"_qs) + text(6, u"8:00"_qs) + Cells{{1, All, 1}}
        << QStringList{u"Иванов Иван Иванович - не выдана карта 05.03.2024"_qs};
    QTest::newRow("no schedule row")
        << QVector<DayOutcome>{status(5, DayOutcome::NoSchedule), tests::worked(6, 8)} << whole << all
        << text(5, u"Нет графика"_qs) + Cells{{1, All, 1}}
        << QStringList{u"Иванов Иван Иванович - нет графика за 05.03.2024г."_qs};
    {
        DayOutcome o = tests::worked(4, 8);
        o.result.SErr = u"00110"_qs;
        QTest::newRow("first entry and last exit missing")
            << QVector<DayOutcome>{o} << whole << all << text(4, u"8:00"_qs)
            << QStringList{u"Иванов Иван Иванович - не найден первый вход 04.03.2024"_qs,
                           u"Иванов Иван Иванович - не найден последний выход 04.03.2024"_qs};
    }
    {
        // After the run's today: not judged, so neither a truancy nor short of the calendar.
        DayOutcome ahead = day(20);
        ahead.status = DayOutcome::NotYet;
        QTest::newRow("day still to come")
            << QVector<DayOutcome>{tests::worked(4, 8), ahead} << whole << all
            << text(20, QString()) + Cells{{1, NN, none}, {1, Extra, none}, {1, All, 1}, {1, Worked, 1}} << QStringList();
        // An absence entered for days ahead needs no events: it shows and counts.
        DayOutcome vac = absent(day(21), 2, "ОТ", "0");
        vac.status = DayOutcome::NotYet;
        DayOutcome offAhead = absent(day(23, false), 2, "ОТ", "0");
        offAhead.status = DayOutcome::NotYet;
        QTest::newRow("vacation on days still to come")
            << QVector<DayOutcome>{tests::worked(4, 8), ahead, vac, offAhead} << whole << all
            << text(20, QString()) + text(21, u"ОТ     "_qs) + text(23, QString())
                + Cells{{1, Vac, 1}, {2, Vac, 8.0}, {1, NN, none}, {1, Off, none}, {1, Extra, none}, {1, All, 2}}
            << QStringList();
    }
    // Two periods of one month (a job change, two memberships): both add to the one block.
    QTest::newRow("two periods")
        << QVector<DayOutcome>{tests::worked(4, 8), day(11), tests::worked(20, 7), day(25)} << QList<Period>{{1, 10}, {20, 31}}
        << all
        << text(4, u"8:00"_qs) + text(11, u"-"_qs) + text(19, u"-"_qs) + text(20, u"7:00"_qs) + text(25, u"НН"_qs)
            + worked(1, 8.0, 2, 15.0) + Cells{{1, NN, 1}, {1, All, 3}}
        << QStringList();
}

void TestTabel3::employeeMonth()
{
    const EmployeeMonthCase row = EmployeeMonthCase::fetch();
    const Context ctx = context(row.columns(standardColumns()));
    EmployeeBlock block(ctx);
    row.check(block, u"Иванов Иван Иванович"_qs);
    eachDayOnce(block, ctx);
}

void TestTabel3::noScheduleForTheMonth()
{
    // One line for the month; the days of the period marked, the rest left; the total 0.
    Context ctx = context(standardColumns());
    ctx.russian = false;
    EmployeeBlock block(ctx);
    QStringList errors;
    const QVector<DayOutcome> days = {status(1, DayOutcome::NoSchedule), status(2, DayOutcome::NoSchedule)};
    block.addPeriod(u"Іванов Іван"_qs, days, mar(3), mar(5), errors);
    block.finish();
    QCOMPARE(errors, QStringList{u"Іванов Іван - немає графіка за Березень2024р."_qs});
    for (int d = 3; d <= 5; ++d)
        QCOMPARE(block.cells()(1, dayCol(d)).text(), u"Немає графіка"_qs);
    QCOMPARE(block.cells()(1, dayCol(2)).text(), u"-"_qs);
    QCOMPARE(block.cells()(1, dayCol(6)).text(), u"-"_qs);
    QCOMPARE(block.cells()(1, Worked).number(), 0.0);
    QCOMPARE(block.cells()(1, All).number(), 0.0);
    QVERIFY(block.cells()(1, Off).isEmpty());
}

QTEST_GUILESS_MAIN(TestTabel3)
#include "tst_timeacc_tabel3.moc"
