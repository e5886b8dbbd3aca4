// Schedule generation as a table: each generated day is written as "<shift>:<cycle row>",
// a zero row as "Z<shift>", and a day without a row as "-".
#include "schedules/Generation.h"
#include "schedules/Maintenance.h"

#include <QtTest>

using namespace schedules;

// Drives the schedule generator and its maintenance helpers with tables of small inputs, without a
// database or window. Input builders make shifts whose start minutes encode their origin,
// generate() turns an input into day rows, and encode() writes those rows as one string to compare
// with the expected text. Later tests check period limits, refused input, day-time arithmetic,
// zero filling, moving or redating a month and shortening a day. The metatype declarations let the
// two structs travel through QVariant from the data tables to QFETCH.
Q_DECLARE_METATYPE(schedules::GenerationInput)
Q_DECLARE_METATYPE(schedules::DayTimes)

namespace {

// A shift whose cycle row n starts at minute code*100 + n, so a generated row tells which
// shift and which cycle row it came from.
GenShift shift(int code, int rows)
{
    GenShift s{code, {}, {}};
    // shift(2, 4) gives row 3 the start minute 203, which encode() prints as "2:3". The scheme
    // holds while a shift has fewer than 100 rows; zero rows leave the list empty.
    for (int n = 1; n <= rows; ++n)
        s.rows.append(CycleRow{n, DayTimes{code * 100 + n, 480, 0, 0}});
    return s;
}

// Builds a valid input with one shift and no rotation. weekBinding keeps its default, and the
// period 7 cases rely on that being on; cases that need an exact cycle switch it off. periodDays
// is the length of the whole schedule period, which may be longer than the range from..to.
GenerationInput base(int period, const QDate &from, const QDate &to, int periodDays)
{
    GenerationInput in;
    in.period = period;
    // Five different values, so tolerances copied into the wrong field would show in a comparison.
    in.tol = {5, 10, 15, 20, 25};
    in.order = {shift(1, period)};
    in.shift = 1;
    in.from = from;
    in.to = to;
    in.periodDays = periodDays;
    return in;
}

// Builds on base() with three shifts taking turns: startShift works until the first rotation date,
// then the next one in the order list takes over, changing again after each cycle days. The
// single-shift choice is cleared to 0 because startShift replaces it.
GenerationInput rotation(int period, int startShift, const QDate &first, int cycle, const QDate &from, const QDate &to)
{
    GenerationInput in = base(period, from, to, from.daysInMonth());
    in.order = {shift(1, period), shift(2, period), shift(3, period)};
    in.weekBinding = false;
    in.rotation = true;
    in.shift = 0;
    in.startShift = startShift;
    in.firstRotation = first;
    in.cycle = cycle;
    return in;
}

QString encode(const GenerationInput &in, const DayRows &rows)
{
    QStringList out;
    int i = 0;
    for (QDate d = in.from; d <= in.to; d = d.addDays(1)) {
        // The row index moves on only when the dates match, so rows must come in date order, one a
        // day. A duplicate or misplaced row blocks the index and turns the days after it into "-",
        // which fails the comparison.
        if (i < rows.size() && rows[i].dat == d) {
            const DayRow &r = rows[i++];
            if (r.times.isZero())
                out << QString(u"Z"_qs + QString::number(r.codSmen));
            else
                out << QString(QString::number(r.times.start / 100) + u':' + QString::number(r.times.start % 100));
        } else {
            out << u"-"_qs;
        }
    }
    return out.join(u' ');
}

QString run(int code, int fromRow, int count, int period)
{
    QStringList l;
    // Counts from zero, wraps, then goes back to rows numbered from 1: run(1, 1, 9, 4) yields rows
    // 1 2 3 4 1 2 3 4 1.
    for (int i = 0; i < count; ++i)
        l << QString::number(code) + u':' + QString::number((fromRow - 1 + i) % period + 1);
    return l.join(u' ');
}

} // namespace

// Qt Test runs a slot once for each row added by the slot of the same name ending in _data.
class TstSchedGeneration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void generation_data();
    void generation();
    void rowsCarryTemplateValues();
    void periods_data();
    void periods();
    void refusedInput_data();
    void refusedInput();
    void walkEndsWithoutCycleRows();
    void dayTimes_data();
    void dayTimes();
    void zeroFill();
    void moveAndRedate_data();
    void moveAndRedate();
    void shortening_data();
    void shortening();
};

void TstSchedGeneration::generation_data()
{
    QTest::addColumn<GenerationInput>("in");
    QTest::addColumn<QString>("expected");

    // 1 June 2026 is a Monday, 1 March 2026 a Sunday.
    QTest::newRow("weekday binding: each date takes its weekday's row, Sunday row 7")
        << base(7, QDate(2026, 6, 1), QDate(2026, 6, 9), 30) << u"1:1 1:2 1:3 1:4 1:5 1:6 1:7 1:1 1:2"_qs;
    QTest::newRow("weekday binding: the month's first day inside the week")
        << base(7, QDate(2026, 3, 1), QDate(2026, 3, 3), 31) << u"1:7 1:1 1:2"_qs;
    {
        GenerationInput in = base(7, QDate(2026, 3, 1), QDate(2026, 3, 10), 31);
        // Without this, 1 March would take row 7 as a Sunday, as in the case above.
        in.weekBinding = false;
        QTest::newRow("period 7 unbound, shorter than the month: exact cycle from the first day")
            << in << u"1:1 1:2 1:3 1:4 1:5 1:6 1:7 1:1 1:2 1:3"_qs;
    }
    QTest::newRow("period 4 unbound: rows 1..4 repeat")
        << base(4, QDate(2026, 3, 1), QDate(2026, 3, 8), 31) << u"1:1 1:2 1:3 1:4 1:1 1:2 1:3 1:4"_qs;
    QTest::newRow("period 31 on a 30-day month: single pass, row 31 unused")
        << base(31, QDate(2026, 6, 1), QDate(2026, 6, 30), 30) << run(1, 1, 30, 31);
    QTest::newRow("single pass from the 10th starts at row 1")
        << base(31, QDate(2026, 6, 10), QDate(2026, 6, 30), 30) << run(1, 1, 21, 31);
    {
        // A period of 10 against 5 days makes a single pass, so with three cycle rows the last two
        // days get no row instead of starting again at row 1.
        GenerationInput in = base(10, QDate(2026, 6, 1), QDate(2026, 6, 5), 5);
        in.order = {shift(1, 3)};   // a shift with fewer rows than its template's period
        QTest::newRow("single pass ends after the shift's last row") << in << u"1:1 1:2 1:3 - -"_qs;
    }
    {
        GenerationInput in = base(4, QDate(2026, 3, 1), QDate(2026, 3, 5), 31);
        // Shift 2 is listed first while shift 1 is the chosen one. Working days therefore show 1
        // and the holiday shows Z2; 4 March continues with row 4, since the holiday used up row 3.
        in.order = {shift(2, 4), shift(1, 4)};
        in.zeroOnDaysOff = true;
        in.calendar.addHoliday(3, 3);
        QTest::newRow("holiday: zero row of the first listed shift, consumes its cycle row")
            << in << u"1:1 1:2 Z2 1:4 1:1"_qs;
    }
    {
        GenerationInput in = base(7, QDate(2026, 6, 1), QDate(2026, 6, 3), 30);
        in.zeroOnDaysOff = true;
        in.calendar.extraDaysOff.insert(QDate(2026, 6, 2));
        QTest::newRow("extra day off with binding: zero row, next day its weekday row") << in << u"1:1 Z1 1:3"_qs;
        // The table row above already holds its own copy of the input, so changing it here affects
        // just the next case.
        in.zeroOnDaysOff = false;
        QTest::newRow("days off ignored without the zero-row option") << in << u"1:1 1:2 1:3"_qs;
    }
    // 1 February 2024 is a Thursday: rows 4 to 7 take the first four days, and the remaining 25
    // start from Monday's row 1.
    QTest::newRow("February of a leap year: 29 rows")
        << base(7, QDate(2024, 2, 1), QDate(2024, 2, 29), 29) << u"1:4 1:5 1:6 1:7 "_qs + run(1, 1, 25, 7);
    {
        // 30 December 2024 is a Monday, so the holiday falls on Wednesday and 2 January takes
        // Thursday's row 4.
        GenerationInput in = base(7, QDate(2024, 12, 30), QDate(2025, 1, 2), 4);
        in.zeroOnDaysOff = true;
        in.calendar.addHoliday(1, 1);
        QTest::newRow("range across a year end with New Year a holiday") << in << u"1:1 1:2 Z1 1:4"_qs;
    }
    // The parts add up to the month: 9 + 7 + 7 + 7 = 30 days. Each shift starts again at its row 1
    // when its turn comes.
    QTest::newRow("rotation: A to the 9th, B from the 10th, then C and A every 7 days")
        << rotation(4, 1, QDate(2026, 6, 10), 7, QDate(2026, 6, 1), QDate(2026, 6, 30))
        << run(1, 1, 9, 4) + u' ' + run(2, 1, 7, 4) + u' ' + run(3, 1, 7, 4) + u' ' + run(1, 1, 7, 4);
    // The period of 2 does not divide the 3-day turn, so each shift shows rows 1 2 1 and the next
    // one still begins at row 1.
    QTest::newRow("rotation on the 1st: the first day is already the next shift")
        << rotation(2, 1, QDate(2026, 6, 1), 3, QDate(2026, 6, 1), QDate(2026, 6, 10))
        << u"2:1 2:2 2:1 3:1 3:2 3:1 1:1 1:2 1:1 2:1"_qs;
    QTest::newRow("rotation date outside the range: the start shift throughout")
        << rotation(3, 2, QDate(2026, 7, 1), 3, QDate(2026, 6, 1), QDate(2026, 6, 5)) << u"2:1 2:2 2:3 2:1 2:2"_qs;
    // Two days precede the switch on 3 June, so with a period of 7 the start shift enters at row 6
    // and ends on row 7.
    QTest::newRow("rotation aligned: the start shift's last row falls the day before the switch")
        << rotation(7, 1, QDate(2026, 6, 3), 2, QDate(2026, 6, 1), QDate(2026, 6, 6))
        << u"1:6 1:7 2:1 2:2 3:1 3:2"_qs;
    {
        GenerationInput in = rotation(7, 1, QDate(2026, 6, 3), 2, QDate(2026, 6, 1), QDate(2026, 6, 6));
        in.weekBinding = true;
        QTest::newRow("rotation with weekday binding: rows by weekday, shifts still switch")
            << in << u"1:1 1:2 2:3 2:4 3:5 3:6"_qs;
    }
    {
        GenerationInput in = rotation(3, 1, QDate(2026, 6, 2), 2, QDate(2026, 6, 1), QDate(2026, 6, 5));
        // After shift 1 comes 2, then the list wraps to 3. Shift 1 opens at row 3, its last,
        // because the switch is on the next day.
        in.order = {shift(3, 3), shift(1, 3), shift(2, 3)};   // reordered list
        QTest::newRow("rotation follows the order list") << in << u"1:3 2:1 2:2 3:1 3:2"_qs;
    }
}

void TstSchedGeneration::generation()
{
    QFETCH(GenerationInput, in);
    QFETCH(QString, expected);
    // Checked first so that a refused input reports its message; generate() would return no rows
    // and the comparison would show just dashes.
    QVERIFY2(generationError(in).isEmpty(), qPrintable(generationError(in)));
    QCOMPARE(encode(in, generate(in)), expected);
}

void TstSchedGeneration::rowsCarryTemplateValues()
{
    GenerationInput in = base(7, QDate(2026, 6, 1), QDate(2026, 6, 2), 30);
    // Times are start, length, lunch start and lunch end, in minutes. Lunch at 02:00 is written as
    // 120, a time of day, not as 1560 counted from the evening.
    in.order[0].rows[0].times = {22 * 60, 10 * 60, 2 * 60, 150};   // night shift with lunch after midnight
    in.zeroOnDaysOff = true;
    in.calendar.addHoliday(6, 2);
    const DayRows rows = generate(in);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].times, (DayTimes{1320, 600, 120, 150}));
    QCOMPARE(rows[0].tol, (Tolerances{5, 10, 15, 20, 25}));
    QCOMPARE(rows[0].codSmen, 1);
    QCOMPARE(rows[1].tol, Tolerances{});   // zero rows of generation carry no tolerances
    QVERIFY(rows[1].times.isZero());
}

void TstSchedGeneration::periods_data()
{
    QTest::addColumn<int>("nMes");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("startMon");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("days");
    QTest::newRow("February of a leap year") << 2 << 2024 << 1 << QDate(2024, 2, 1) << QDate(2024, 2, 29) << 29;
    // Month 0 asks for the year from startMon to December: 365 days less 31 + 28 for January and
    // February is 306.
    QTest::newRow("year from March") << 0 << 2026 << 3 << QDate(2026, 3, 1) << QDate(2026, 12, 31) << 306;
    QTest::newRow("leap year from January") << 0 << 2024 << 1 << QDate(2024, 1, 1) << QDate(2024, 12, 31) << 366;
}

void TstSchedGeneration::periods()
{
    QFETCH(int, nMes);
    QFETCH(int, year);
    QFETCH(int, startMon);
    const Period p = schedulePeriod(nMes, year, startMon);
    QTEST(p.first, "first");
    QTEST(p.last, "last");
    QTEST(p.days(), "days");
    // A range end outside the period falls back to the period's own end.
    const Range r = clampRange(p.last.addDays(5), QDate(), p);
    // The start passed in lies five days after the period, yet it becomes the first day, not the
    // nearest one; the null end becomes the last day.
    QCOMPARE(r.from, p.first);
    QCOMPARE(r.to, p.last);
}

void TstSchedGeneration::refusedInput_data()
{
    QTest::addColumn<GenerationInput>("in");
    QTest::addColumn<QString>("message");
    GenerationInput ok = base(7, QDate(2026, 6, 1), QDate(2026, 6, 30), 30);
    // Each case spoils a copy of a valid input, so the expected message can have a single cause.
    GenerationInput in = ok;
    in.period = 0;
    QTest::newRow("period 0") << in << u"Период шаблона должен быть больше нуля!"_qs;
    in.period = -3;
    QTest::newRow("negative period") << in << u"Период шаблона должен быть больше нуля!"_qs;
    in = ok;
    in.tol.maxAb = 1440;
    QTest::newRow("tolerance of a whole day") << in << u"Допустимый интервал должен быть от 0 до 1439 минут!"_qs;
    in = ok;
    in.to = QDate(2026, 5, 31);
    QTest::newRow("range backwards") << in << u"Дата окончания раньше даты начала!"_qs;
    in = rotation(7, 1, QDate(2026, 6, 1), 0, QDate(2026, 6, 1), QDate(2026, 6, 30));
    QTest::newRow("rotation cycle 0") << in << u"Неверно указана цикличность ротации!"_qs;
    // Restores a valid cycle, leaving the missing start shift as the one error.
    in.cycle = 5;
    in.startShift = 0;
    QTest::newRow("rotation without a start shift") << in << u"Выберите смену, с которой начинается ротация!"_qs;
}

void TstSchedGeneration::refusedInput()
{
    QFETCH(GenerationInput, in);
    QTEST(generationError(in), "message");
    // Refused input yields an empty result, not an exception.
    QVERIFY(generate(in).isEmpty());
}

void TstSchedGeneration::walkEndsWithoutCycleRows()
{
    // A shift left without cycle rows (its template's period was once 0): the walk still ends,
    // and only the days off get rows.
    for (bool rot : {false, true}) {
        GenerationInput in = rot ? rotation(3, 1, QDate(2026, 6, 3), 2, QDate(2026, 6, 1), QDate(2026, 6, 5))
                                 : base(3, QDate(2026, 6, 1), QDate(2026, 6, 5), 30);
        // With no rows there is nothing to take a cycle position from, in either mode. On 4 June
        // the rotation has reached shift 2, but the zero row still carries the first listed shift.
        for (GenShift &s : in.order)
            s.rows.clear();
        in.zeroOnDaysOff = true;
        in.calendar.addHoliday(6, 4);
        QCOMPARE(encode(in, generate(in)), u"- - - Z1 -"_qs);
    }
}

void TstSchedGeneration::dayTimes_data()
{
    QTest::addColumn<DayTimes>("t");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("work");
    QTest::addColumn<QString>("error");
    QTest::newRow("day shift with lunch") << DayTimes{480, 540, 720, 780} << 1020 << 480 << QString();
    // The end is not wrapped at midnight: 1320 + 600 = 1920. Work is 600 less the 30 minutes of
    // lunch.
    QTest::newRow("night shift, lunch after midnight") << DayTimes{1320, 600, 120, 150} << 1920 << 570 << QString();
    // Lunch from 1410 to 30 lasts 60 minutes across midnight, leaving 540.
    QTest::newRow("lunch over midnight") << DayTimes{1320, 600, 1410, 30} << 1920 << 540 << QString();
    // Starting at minute 0 is not a day off as long as the length is set, and a lunch of 0 to 0
    // means none.
    QTest::newRow("shift starting at 00:00") << DayTimes{0, 480, 0, 0} << 480 << 480 << QString();
    QTest::newRow("day off") << DayTimes{} << 0 << 0 << QString();
    // The day ends at 720, before the lunch at 780. end() and workMinutes() still calculate, 240 -
    // 60 = 180; reporting the error is left to timesError().
    QTest::newRow("lunch after the end") << DayTimes{480, 240, 780, 840} << 720 << 180
                                         << u"Обеденный перерыв должен лежать внутри рабочего дня!"_qs;
    QTest::newRow("time past 23:59") << DayTimes{1500, 60, 0, 0} << 1560 << 60 << u"Время должно быть от 00:00 до 23:59!"_qs;
}

void TstSchedGeneration::dayTimes()
{
    QFETCH(DayTimes, t);
    QTEST(t.end(), "end");
    QTEST(t.workMinutes(), "work");
    QTEST(timesError(t), "error");
}

void TstSchedGeneration::zeroFill()
{
    const Period p = schedulePeriod(6, 2026, 1);
    // 2 June is in the skipped set and the 5th is the exclusive limit, so rows appear for the 1st,
    // 3rd and 4th.
    const DayRows rows = zeroFillBefore(p, QDate(2026, 6, 5), {QDate(2026, 6, 2)}, 7);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], zeroRow(QDate(2026, 6, 1), 7));
    QCOMPARE(rows[1].dat, QDate(2026, 6, 3));
    QCOMPARE(rows[2].dat, QDate(2026, 6, 4));
}

namespace {

// A month of rows whose start minute is the day of the month, zero rows marked by nothing.
DayRows numbered(int year, int month)
{
    DayRows rows;
    const QDate first(year, month, 1);
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        DayRow r;
        r.dat = QDate(year, month, d);
        r.times = {d, 480, 0, 0};
        // Nonzero tolerances and shift 1 differ from the zero rows' empty tolerances and shift 9,
        // so values left over from a source row are noticed.
        r.tol = {1, 2, 3, 4, 5};
        r.codSmen = 1;
        rows.append(r);
    }
    return rows;
}

QString days(const DayRows &rows)
{
    QStringList out;
    for (const DayRow &r : rows)
        out << (r.times.isZero() ? u"z"_qs : QString::number(r.times.start));
    return out.join(u' ');
}

} // namespace

void TstSchedGeneration::moveAndRedate_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("firstDays");
    QTest::addColumn<QString>("lastDays");
    QTest::addColumn<int>("count");
    // June 2026 has 30 days; the rows show on which day of the source month they were.
    QTest::newRow("move forward by 3: zero rows on the 1st..3rd, the last three dropped")
        << u"fwd3"_qs << u"z z z 1 2"_qs << u"25 26 27"_qs << 30;
    // Day 1 shows source day 3 and day 28 shows 30, after which no source is left for the 29th and
    // 30th.
    QTest::newRow("move back by 2: zero rows on the last two days") << u"back2"_qs << u"3 4 5 6 7"_qs << u"30 z z"_qs << 30;
    QTest::newRow("copy 31 days into 30: the 31st dropped") << u"jul2jun"_qs << u"1 2 3 4 5"_qs << u"28 29 30"_qs << 30;
    QTest::newRow("copy February into March: 29..31 zero rows") << u"feb2mar"_qs << u"1 2 3 4 5"_qs << u"z z z"_qs << 31;
    QTest::newRow("copy a leap February into March: 30, 31 zero rows")
        << u"leapfeb2mar"_qs << u"1 2 3 4 5"_qs << u"29 z z"_qs << 31;
}

void TstSchedGeneration::moveAndRedate()
{
    QFETCH(QString, op);
    DayRows out;
    if (op == u"fwd3")
        out = moveSchedule(numbered(2026, 6), schedulePeriod(6, 2026, 1), 3, true, 9);
    else if (op == u"back2")
        out = moveSchedule(numbered(2026, 6), schedulePeriod(6, 2026, 1), 2, false, 9);
    else if (op == u"jul2jun")
        out = redateMonth(numbered(2026, 7), 2026, 6, 9);
    else if (op == u"feb2mar")
        out = redateMonth(numbered(2026, 2), 2026, 3, 9);
    else
        out = redateMonth(numbered(2024, 2), 2026, 3, 9);
    QTEST(int(out.size()), "count");
    const QStringList all = days(out).split(u' ');
    QTEST(all.mid(0, 5).join(u' '), "firstDays");
    QTEST(all.mid(all.size() - 3).join(u' '), "lastDays");
    // Every row lies in the target month in date order; zero rows carry no tolerances.
    for (int i = 0; i < out.size(); ++i) {
        // Row i must be day i + 1, which rules out gaps, duplicates and disorder at once.
        QCOMPARE(out[i].dat.day(), i + 1);
        if (out[i].times.isZero()) {
            QCOMPARE(out[i].tol, Tolerances{});
            QCOMPARE(out[i].codSmen, 9);
        }
    }
    // Moving by more than the period's days is refused.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             moveSchedule(numbered(2026, 2), schedulePeriod(2, 2026, 1), 30, false, 9));
}

void TstSchedGeneration::shortening_data()
{
    QTest::addColumn<DayTimes>("before");
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<DayTimes>("after");
    QTest::newRow("day shift keeps its lunch") << DayTimes{480, 540, 720, 780} << 60 << true << DayTimes{480, 480, 720, 780};
    // The new end is 960 + 180 = 1140, exactly where lunch starts, so lunch is cleared to 0 and 0.
    QTest::newRow("lunch at the new end is removed") << DayTimes{960, 240, 1140, 1200} << 60 << true
                                                     << DayTimes{960, 180, 0, 0};
    // Lunch counts as 1560 to 1590 from the evening's midnight, still before the new end at 1860.
    QTest::newRow("night shift keeps its lunch after midnight") << DayTimes{1320, 600, 120, 150} << 60 << true
                                                                << DayTimes{1320, 540, 120, 150};
    // The new end is 1320 + 180 = 1500, and lunch at 60 after midnight is also 1500, so it goes.
    QTest::newRow("night shift loses a lunch past its new end") << DayTimes{1320, 240, 60, 90} << 60 << true
                                                                << DayTimes{1320, 180, 0, 0};
    // The new end 480 + 300 = 780 equals the lunch's end. A lunch must finish before the day does,
    // so touching the end is enough to remove it.
    QTest::newRow("a cut of four hours ending at the lunch") << DayTimes{480, 540, 720, 780} << 240 << true
                                                            << DayTimes{480, 300, 0, 0};
    QTest::newRow("day off stays") << DayTimes{} << 60 << false << DayTimes{};
    // Length and cut are both 60; cutting would leave nothing, so the day stays as it is.
    QTest::newRow("day no longer than the cut stays") << DayTimes{600, 60, 0, 0} << 60 << false << DayTimes{600, 60, 0, 0};
}

void TstSchedGeneration::shortening()
{
    QFETCH(DayTimes, before);
    QFETCH(int, cut);
    QFETCH(bool, changed);
    const std::optional<DayTimes> r = maintenance::shortened(before, cut);
    QCOMPARE(r.has_value(), changed);
    // An unchanged day comes back as an empty optional, which must not be dereferenced.
    if (r)
        QTEST(*r, "after");
    // From 22:00 to 06:00 is eight hours: an end earlier than the start counts as the next day.
    QCOMPARE(maintenance::workingTime(22 * 60, 6 * 60), 480);
    QCOMPARE(maintenance::scannedDate(QDate(2026, 6, 6), QDate(2026, 6, 10)), QDate(2026, 6, 10));   // a Saturday first
    // The same two dates in the opposite order must give the same answer.
    QCOMPARE(maintenance::scannedDate(QDate(2026, 6, 10), QDate(2026, 6, 6)), QDate(2026, 6, 10));
}

QTEST_GUILESS_MAIN(TstSchedGeneration)
#include "tst_sched_generation.moc"
