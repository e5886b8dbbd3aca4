// The P-5 timesheet's employee month: day codes, hours and totals of named employee-months of
// day outcomes.
#include "timeacc/TabelP5.h"
#include "timeacc/tests/TimesheetCases.h"

#include "common/DayCount.h"

#include <QtTest>

using namespace timeacc;
using namespace timeacc::tabelp5;

namespace {

using namespace timeacc::tests;

// With all five standard columns laid out, column 29 (AC) holds rank 1 and each next rank stands
// one further right, so rank 5 is column 33. A case that leaves a column out shifts the later ones
// to the left, and such cases write plain numbers instead of these names.
constexpr int Vac = 29, TripCol = 30, NN = 31, Uv = 32, NoW = 33;   // totals columns by rank

// 29 vacation (code 11), 30 business trip (12), 31 truancy NN 1 (13), 32 leave NN 2 (14), 33 lost NN 3 (15).
QVector<TotalsColumn> standardColumns()
{
    // Listed out of rank order on purpose of the layout check: code 15 comes first here but must
    // still land in column 33. In each entry the code comes first, then the rank, then the NN
    // kind, with 0 for a column that is no NN column.
    return {{15, 5, 3, u"Потери"_qs, {}}, {11, 1, 0, u"Отпуск"_qs, {}}, {12, 2, 0, u"Командировка"_qs, {}},
            {13, 3, 1, u"НН"_qs, {}}, {14, 4, 2, u"ДО"_qs, {}}};
}

} // namespace

// Qt Test runs the private slots in the order of declaration and pairs a function with the slot of
// the same name ending in _data, which supplies its rows. The table-driven cases cover single days
// and periods; the last two functions set up their own context because they need a month or a
// failure the table does not describe.
class TestTabelP5 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutOfTheBlock();
    void gender_data();
    void gender();
    void employeeMonth_data();
    void employeeMonth();
    void noScheduleForTheMonth();
    void failedDayIsNoTruancy();
};

void TestTabelP5::layoutOfTheBlock()
{
    // Days 1-15 take columns 5-19 with the code in row 1 and hours in row 2; from day 16 the
    // columns start again at 5, in rows 3 and 4. Day 31 is therefore column 5 + 15 = 20, a column
    // the first half never uses.
    QCOMPARE(dayCol(1), 5);
    QCOMPARE(dayCol(15), 19);
    QCOMPARE(dayRow(16), 3);
    QCOMPARE(dayCol(16), 5);
    QCOMPARE(dayCol(31), 20);
    // Columns by rank from AC; at least three laid out; NN columns found wherever they stand.
    const Columns c = Columns::from(standardColumns());
    QCOMPARE(c.colZ, 5);
    // last() is the column just after the totals: 29 + 5 = 34 here, and 29 + 3 = 32 for the single
    // column below, which is padded to three.
    QCOMPARE(c.last(), 34);
    QCOMPARE(c.byCode.value(11), Vac);
    QCOMPARE(c.byCode.value(15), NoW);
    QCOMPARE(c.colNN, NN);
    QCOMPARE(c.colUv, Uv);
    QCOMPARE(c.colNoW, NoW);
    const Columns one = Columns::from({{40, 7, 0, u"A"_qs, {}}});
    QCOMPARE(one.colZ, 3);
    QCOMPARE(one.last(), 32);
    // Zero means that the layout has no column for this NN kind, so it must not be taken for a
    // column number.
    QCOMPARE(one.colNN, 0);

    // February 2023: 28 days; days 29-31 and T1:T2 are crossed out, the other days "-".
    Context ctx;
    ctx.columns = c;
    ctx.month = QDate(2023, 2, 1);
    // The second argument is the number of days to lay out. It decides which cells are crossed
    // out: the 30-day block below shares this February context and still has day 30 open.
    EmployeeBlock b(ctx, 28);
    for (int r : {1, 2})
        QCOMPARE(b.cells()(r, 20).text(), u"X"_qs);
    // Days 29-31 fall in columns 18-20 of the lower half, both in the code row and in the hours
    // row.
    for (int d : {29, 30, 31})
        for (int r : {3, 4})
            QCOMPARE(b.cells()(r, dayCol(d)).text(), u"X"_qs);
    QCOMPARE(b.cells()(3, dayCol(28)).text(), u"-"_qs);
    QCOMPARE(b.cells()(2, dayCol(1)).text(), u"-"_qs);
    EmployeeBlock thirty(ctx, 30);
    QCOMPARE(thirty.cells()(3, 20).text(), u"X"_qs);
    QCOMPARE(thirty.cells()(3, dayCol(30)).text(), u"-"_qs);
    b.setHead(3, u"0042"_qs, u"Петрова А.С."_qs, u"Сергеевна"_qs, u"Токарь"_qs);
    QCOMPARE(b.cells()(1, 1).number(), 3.0);
    // The leading apostrophe marks the personnel number as text for the spreadsheet, so 0042 keeps
    // its zeros.
    QCOMPARE(b.cells()(1, 2).text(), u"'0042"_qs);
    // The letter is derived from the patronymic passed to setHead, not from the name.
    QCOMPARE(b.cells()(1, 3).text(), u"ж"_qs);
    QCOMPARE(b.cells()(3, 4).text(), u"Токарь"_qs);
    QCOMPARE(shortName(u"Петрова"_qs, u"Анна"_qs, u"Сергеевна"_qs), u"Петрова А.С."_qs);
}

void TestTabelP5::gender_data()
{
    QTest::addColumn<QString>("patronymic");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("expected");
    // Only the ending of the patronymic matters. An unknown ending, or a text too short to have
    // one, gives an empty string rather than a guess.
    QTest::newRow("female any case") << u"петровна"_qs << true << u"ж"_qs;
    QTest::newRow("male ru") << u"Петрович"_qs << true << u"м"_qs;
    QTest::newRow("male uk") << u"Петрович"_qs << false << u"ч"_qs;
    QTest::newRow("male uk i") << u"Юрійовіч"_qs << false << u"ч"_qs;
    QTest::newRow("male yi") << u"Сергїч"_qs << true << u"м"_qs;
    QTest::newRow("one letter") << u"Н"_qs << true << QString();
    QTest::newRow("empty") << QString() << true << QString();
    QTest::newRow("other ending") << u"Оглы"_qs << true << QString();
}

void TestTabelP5::gender()
{
    QFETCH(QString, patronymic);
    QFETCH(bool, russian);
    QFETCH(QString, expected);
    QCOMPARE(tabelp5::gender(patronymic, russian), expected);
}

void TestTabelP5::employeeMonth_data()
{
    EmployeeMonthCase::addColumns();

    const QList<Period> whole = {{1, 31}};
    const QList<int> all = {1, 2, 3};
    const QVariant none;
    auto code = [](int d) { return std::pair(dayRow(d), dayCol(d)); };
    // Builds the two expected cells of a day: its code, and its hours one row lower. For day 20
    // these are rows 3 and 4 of column 9.
    auto at = [&](int d, const QVariant &c, const QVariant &h) {
        return Cells{{code(d).first, code(d).second, c}, {code(d).first + 1, code(d).second, h}};
    };

    {
        // 7:30 of work plus 1:00 of overtime shows as 8:30 and totals 8.5. Overtime does not make
        // up the shortfall: against the 8-hour norm 0.5 is still missing, as absence hours in
        // column 28 and as lost time, while the count of absent days stays 0.
        DayOutcome o = worked(4, 7, 30);
        o.result.POv = 1 * kHour;
        QTest::newRow("present with overtime")
            << QVector<DayOutcome>{o} << whole << all
            << at(4, u"P"_qs, u"8:30"_qs) + Cells{{1, 21, 1}, {1, 22, 8.5}, {1, 23, 1.0}, {1, 28, 0}, {3, 28, 0.5}, {3, NoW, 0.5}}
            << QStringList();
    }
    {
        // On a day off the presence letter is joined with the day-off mark, and the 2 hours count
        // both as worked and as overtime.
        DayOutcome o = day(2, false);
        o.result.POv = 2 * kHour;
        QTest::newRow("overtime only on a day off")
            << QVector<DayOutcome>{o} << whole << all
            << at(2, u"PВ"_qs, u"2"_qs) + Cells{{1, 21, 1}, {1, 22, 2.0}, {1, 23, 2.0}} << QStringList();
    }
    QTest::newRow("day off without work")
        << QVector<DayOutcome>{day(3, false)} << whole << all << at(3, u"В"_qs, u""_qs) + Cells{{1, 21, 0}, {1, 28, 0}}
        << QStringList();
    QTest::newRow("less than a minute is a truancy")
        << QVector<DayOutcome>{worked(4, 0, 0)} << whole << all << at(4, u"НЗ"_qs, u""_qs) << QStringList();
    QTest::newRow("truancy with an NN 1 column")
        << QVector<DayOutcome>{day(4)} << whole << all
        << at(4, u"НЗ"_qs, u""_qs) + Cells{{1, 21, 0}, {1, 28, 1}, {3, 28, 8.0}, {1, NN, 1}, {3, NN, 8.0}} << QStringList();
    // Without the NN 1 column the later ones move left, so column 31 is now the leave column. The
    // truancy still counts in column 28 but must not spill into any of its neighbours.
    QTest::newRow("truancy without an NN 1 column")
        << QVector<DayOutcome>{day(4)} << whole << QList<int>{2, 3}
        << at(4, u"НЗ"_qs, u""_qs)
            + Cells{{1, 28, 1}, {3, 28, 8.0}, {1, 29, none}, {3, 29, none}, {1, 30, none}, {3, 30, none}, {1, 31, none}, {3, 31, none}}
        << QStringList();
    {
        // The code is empty, not "-", which is kept for days outside the employee's periods. The
        // same day without this status would be a truancy with 8 hours.
        DayOutcome o = day(4);
        o.status = DayOutcome::NotYet;
        QTest::newRow("a day still to come: nothing judged, nothing counted")
            << QVector<DayOutcome>{o} << whole << all
            << at(4, u""_qs, u""_qs) + Cells{{1, 21, 0}, {1, 28, 0}, {3, 28, 0}, {1, NN, none}, {3, NN, none}}
            << QStringList();
    }
    {
        // An absence needs no events: entered for days ahead it shows and counts; on a day off
        // where its type does not count, the day stays as empty as any day ahead.
        auto ahead = [](DayOutcome o) {
            o.status = DayOutcome::NotYet;
            return o;
        };
        // Two norm days of 8 hours give 2 days and 16.0 hours, both in the absence total and in
        // the vacation column.
        QTest::newRow("vacation on a day still to come")
            << QVector<DayOutcome>{ahead(absent(day(4), 2, "ОТ", "0")), ahead(absent(day(5), 2, "ОТ", "0"))} << whole << all
            << at(4, u"ОТ"_qs, u""_qs) + at(5, u"ОТ"_qs, u""_qs)
                + Cells{{1, 21, 0}, {1, 28, 2}, {3, 28, 16.0}, {1, Vac, 2}, {3, Vac, 16.0}, {1, NN, none}}
            << QStringList();
        // Unlike a vacation, the trip counts as attendance: its 8 norm hours go to the worked
        // totals and to column 27, and column 28 stays 0.
        QTest::newRow("business trip on a day still to come")
            << QVector<DayOutcome>{ahead(absent(day(4), 1, "К", "1"))} << whole << all
            << at(4, u"К"_qs, u"8"_qs) + Cells{{1, 21, 1}, {1, 22, 8.0}, {1, 27, 1}, {3, 27, 8.0}, {1, 28, 0}} << QStringList();
        QTest::newRow("vacation on a Saturday still to come, WDAY 0")
            << QVector<DayOutcome>{ahead(absent(day(2, false), 2, "ОТ", "0"))} << whole << all
            << at(2, u""_qs, u""_qs) + Cells{{1, 28, 0}, {1, Vac, none}} << QStringList();
    }
    // The 8 missing hours are split: 2.0 go to the leave column and the other 6.0 to NN 1. The day
    // itself is counted once, under leave, so the NN 1 day cell stays empty.
    QTest::newRow("truancy day with a leave pass")
        << QVector<DayOutcome>{withLeave(day(4), 2)} << whole << all
        << at(4, u"НА"_qs, u""_qs) + Cells{{1, 28, 1}, {3, 28, 8.0}, {1, Uv, 1}, {3, Uv, 2.0}, {1, NN, none}, {3, NN, 6.0}}
        << QStringList();
    // Leave now stands in column 31. The remaining 6 hours have no column of their own and show
    // only within the 8.0 of column 28.
    QTest::newRow("leave pass without an NN 1 column")
        << QVector<DayOutcome>{withLeave(day(4), 2)} << whole << QList<int>{2, 3}
        << at(4, u"НА"_qs, u""_qs) + Cells{{1, 28, 1}, {3, 28, 8.0}, {1, 31, 1}, {3, 31, 2.0}, {3, 29, none}, {3, 30, none}}
        << QStringList();
    // 6 hours worked and 2 of leave fill the norm of 8, so nothing is left for lost time. Since he
    // was present, leave gets hours but no day.
    QTest::newRow("present with unpaid leave time")
        << QVector<DayOutcome>{withLeave(worked(4, 6), 2)} << whole << all
        << at(4, u"P/НА"_qs, u"6"_qs) + Cells{{1, 21, 1}, {1, 28, 0}, {3, 28, 2.0}, {1, Uv, none}, {3, Uv, 2.0}, {3, NoW, none}}
        << QStringList();
    QTest::newRow("lost time")
        << QVector<DayOutcome>{worked(4, 6)} << whole << all
        << at(4, u"P"_qs, u"6"_qs) + Cells{{3, NoW, 2.0}, {1, NoW, none}, {3, 28, 2.0}} << QStringList();
    QTest::newRow("vacation on a norm day")
        << QVector<DayOutcome>{absent(day(4), 2, "ОТ", "0")} << whole << all
        << at(4, u"ОТ"_qs, u""_qs) + Cells{{1, 21, 0}, {1, 28, 1}, {3, 28, 8.0}, {1, Vac, 1}, {3, Vac, 8.0}} << QStringList();
    QTest::newRow("business trip on a norm day")
        << QVector<DayOutcome>{absent(day(4), 1, "К", "1")} << whole << all
        << at(4, u"К"_qs, u"8"_qs) + Cells{{1, 21, 1}, {1, 22, 8.0}, {1, 27, 1}, {3, 27, 8.0}, {1, 28, 0}} << QStringList();
    // A day off has no norm hours, so the trip adds a day to column 27 but 0.0 hours, and no
    // attendance day.
    QTest::newRow("business trip on a Saturday, WDAY 1")
        << QVector<DayOutcome>{absent(day(2, false), 1, "К", "1", "1")} << whole << all
        << at(2, u"К"_qs, u"-"_qs) + Cells{{1, 21, 0}, {1, 22, 0.0}, {1, 27, 1}, {3, 27, 0.0}} << QStringList();
    {
        // Not counted: the day is a day off and its events are not looked at.
        DayOutcome o = absent(day(2, false), 1, "К", "1", "0");
        o.result.POv = 3 * kHour;
        QTest::newRow("business trip on a Saturday, WDAY 0")
            << QVector<DayOutcome>{o} << whole << all << at(2, u"В"_qs, u""_qs) + Cells{{1, 21, 0}, {1, 27, 0}, {1, 23, 0.0}}
            << QStringList();
    }
    {
        // WDAY is 1 here and yet the absence is dropped: on a holiday PDAY decides.
        DayOutcome o = absent(day(8, false), 2, "ОТ", "0", "1", "0");
        o.input.fHol = true;
        QTest::newRow("holiday absence without PDAY")
            << QVector<DayOutcome>{o} << whole << all << at(8, u"В"_qs, u""_qs) + Cells{{1, 28, 0}, {1, Vac, none}} << QStringList();
    }
    // The error names the date, and the fault stays with its day: day 6 is still shown as worked.
    QTest::newRow("no card")
        << QVector<DayOutcome>{status(5, DayOutcome::NoCard), worked(6, 8)} << whole << all
        << at(5, u"н/к"_qs, u"-"_qs) + at(6, u"P"_qs, u"8"_qs) << QStringList{u"Иванов И.И. - не выдана карта 05.03.2024"_qs};
    QTest::newRow("no schedule row")
        << QVector<DayOutcome>{status(5, DayOutcome::NoSchedule), worked(6, 8)} << whole << all
        << at(5, u"н/г"_qs, u"-"_qs) << QStringList{u"Иванов И.И. - нет графика за 05.03.2024г."_qs};
    {
        // Each of the two marks set in the string yields its own message, while the day keeps its
        // code and hours.
        DayOutcome o = worked(4, 8);
        o.result.SErr = u"00110"_qs;
        QTest::newRow("first entry and last exit missing")
            << QVector<DayOutcome>{o} << whole << all << at(4, u"P"_qs, u"8"_qs)
            << QStringList{u"Иванов И.И. - не найден первый вход 04.03.2024"_qs,
                           u"Иванов И.И. - не найден последний выход 04.03.2024"_qs};
    }
    {
        // Night and holiday hours are parts of the worked time, not additions: the total is 8 + 7
        // = 15.0. Day 11 has an outcome that would be a truancy, but it lies between the periods
        // and is ignored, so only day 25 counts as absent.
        DayOutcome a = worked(4, 8);
        a.result.PN = 2 * kHour;
        a.result.PEv = 1 * kHour;
        DayOutcome b = worked(20, 7);
        b.result.PHol = 7 * kHour;
        // Two periods of one month: both add to the block; the gap keeps "-".
        QTest::newRow("two periods")
            << QVector<DayOutcome>{a, day(11), b, day(25)} << QList<Period>{{1, 10}, {20, 31}} << all
            << at(4, u"P"_qs, u"8"_qs) + at(11, u"-"_qs, u"-"_qs) + at(20, u"P"_qs, u"7"_qs) + at(25, u"НЗ"_qs, u""_qs)
                + Cells{{1, 21, 2}, {1, 22, 15.0}, {1, 24, 2.0}, {1, 25, 0.0}, {1, 26, 7.0}, {1, 28, 1}, {1, NN, 1}}
            << QStringList();
    }
}

void TestTabelP5::employeeMonth()
{
    const EmployeeMonthCase row = EmployeeMonthCase::fetch();
    Context ctx;
    ctx.columns = Columns::from(row.columns(standardColumns()));
    ctx.month = March;
    ctx.marks.weekEnd = u"В"_qs;
    // Maps an absence type to a column code, which the layout then turns into a column: type 2
    // gives code 11, rank 1, column 29.
    ctx.absenceColumn = {{1, 12}, {2, 11}};   // type 1 business trip, type 2 vacation
    ctx.settings.nightOn = true;              // evening hours are not counted
    // Start and length, both scaled by kHour: the night runs from 22:00 for 8 hours, past midnight
    // to 6:00.
    ctx.settings.nightBeg = 22 * kHour;
    ctx.settings.nightLen = 8 * kHour;
    if (!row.columnsNN.contains(1))
        QCOMPARE(ctx.columns.colNN, 0);

    EmployeeBlock block(ctx, 31);
    row.check(block, u"Иванов И.И."_qs);
}

void TestTabelP5::noScheduleForTheMonth()
{
    Context ctx;
    ctx.columns = Columns::from(standardColumns());
    ctx.month = March;
    EmployeeBlock block(ctx, 31);
    QStringList errors;
    // Outcomes exist for days 1 and 2 only, but the period runs to day 5. With no scheduled day in
    // it, all five days get the mark, and a single message for the month replaces one per day.
    const QVector<DayOutcome> days = {status(1, DayOutcome::NoSchedule), status(2, DayOutcome::NoSchedule)};
    block.addPeriod(u"Иванов И.И."_qs, days, mar(1), mar(5), errors);
    block.finish();
    QCOMPARE(errors, QStringList{u"Иванов И.И. - нет графика за Март2024г."_qs});
    for (int d = 1; d <= 5; ++d)
        QCOMPARE(block.cells()(1, dayCol(d)).text(), u"н/г"_qs);
    QCOMPARE(block.cells()(1, dayCol(6)).text(), u"-"_qs);
    // Columns 21-26 stay empty rather than 0, whereas 27 and 28 are written as numbers. Day 6,
    // outside the period, keeps "-".
    for (int c = 21; c <= 26; ++c)
        QVERIFY(block.cells()(1, c).isEmpty());
    QCOMPARE(block.cells()(1, 27).number(), 0.0);
    QCOMPARE(block.cells()(1, 28).number(), 0.0);
}

void TestTabelP5::failedDayIsNoTruancy()
{
    Context ctx;
    ctx.columns = Columns::from(standardColumns());
    ctx.month = March;
    // A non-empty text means that the day could not be computed, and it becomes the reason in the
    // message. The employee number is ignored here.
    ctx.failureOf = [](int, const QDate &d) { return d.day() == 4 ? u"нет связи"_qs : QString(); };
    EmployeeBlock block(ctx, 31);
    QStringList errors;
    // On its own this outcome is a truancy of 8 hours. The failure must win over it, or the
    // employee would be charged with an absence nobody established.
    const QVector<DayOutcome> days = {day(4)};
    block.addPeriod(u"Иванов И.И."_qs, days, mar(1), mar(31), errors);
    block.finish();
    QCOMPARE(block.cells()(1, dayCol(4)).text(), u"Ошибка"_qs);
    QCOMPARE(block.cells()(1, 28).number(), 0.0);
    QCOMPARE(errors, QStringList{u"Иванов И.И. - 04.03.2024: нет связи"_qs});
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTabelP5)
#include "tst_timeacc_tabelp5.moc"
