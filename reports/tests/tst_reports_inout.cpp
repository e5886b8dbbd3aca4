// The in/out timesheet's employee month without a database: named employee-months built as a
// loaded month, judged against the schedule (through the month path's analysis) and from the
// raw pass events.
#include "reports/InOut.h"

#include "timeacc/EventRules.h"
#include "timeacc/MonthAnalysis.h"
#include "timeacc/TimeMath.h"

#include "common/DayCount.h"

#include <QtTest>
#include <functional>

// The case table leaves the optional period out of most rows.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace reports::inout;
using namespace timeacc;

namespace {

// Checks how one employee's month of card entries and exits becomes cell texts, totals and error
// lines. Each row of the case list fills a Month, and a data-driven test turns it into an
// EmployeeBlock by one of two paths: analyseMonthData followed by addScheduled, or rawDay asked
// day by day through addRaw. The block is finished before its totals are read, and the results are
// compared with the row's Expect. Separate tests cover cell positions, hour rounding, shifts
// across midnight and the types of the total cells.
constexpr int kUser = 1;
// Events are filed under the card, while cards, schedule rows, absences and passes are filed under
// the user. The card record is the link between them, so a scenario that clears the cards cuts the
// user off from the events.
constexpr int kCard = 100;
// The gap between the parts of a cell. Cell texts are compared exactly, so its width is part of
// what is tested.
const QString Sep = QStringLiteral("     ");

double dc(const QDate &d)
{
    return common::toDayCount(d);
}
// Day count plus a fraction of a day: 7:55 is 7 * kHour + 55 * kMinute past midnight.
double at(const QDate &d, int h, int m)
{
    return dc(d) + h * kHour + m * kMinute;
}

// One employee's month: a card held all month, the schedule built by the scenario.
struct Month
{
    MonthData data;
    int rowCode = 0;
    int eventNo = 0;
    // Stays an invalid date unless a scenario sets it, and then no day matches it.
    QDate failed;   // the day whose event reading fails

    explicit Month(const QDate &first)
    {
        data.month = first;
        // The card starts a month before the tested one, so the first day of the month already has
        // it.
        data.cards[kUser].append({1, kCard, dc(first.addMonths(-1)), true, 0});
    }
    // A schedule row: start h:00 for `len` hours (0 = a day off), lunch 12:00..13:00 on day shifts.
    void shift(const QDate &d, int h, int len)
    {
        MonthData::DayRow r;
        // Taken from the row's own date, not from data.month, so a row for a neighbouring month
        // would be filed under that month.
        r.mon = paramTicks(dc(QDate(d.year(), d.month(), 1)));
        r.dat = paramTicks(dc(d));
        r.code = ++rowCode;
        r.row.dat = dc(d);
        r.row.timeI = h * kHour;
        r.row.timeAll = len * kHour;
        // Evening shifts such as 20:00 or 22:00 get no lunch, so their whole length counts. A day
        // shift of 9 hours counts as 8.
        if (len > 0 && h < 12) {
            r.row.timeDin1 = 12 * kHour;
            r.row.timeDin2 = 13 * kHour;
        }
        r.row.pIn = 0;
        r.row.rOut = 0;
        r.row.maxAb = 0;
        data.schedule[kUser].append(r);
    }
    // Weekdays 8:00 for 9 hours with lunch, weekends rows without a norm, from..to.
    void dayShifts(const QDate &from, const QDate &to)
    {
        // Weekends still get a row, with length 0. Leaving the row out means something else: that
        // day then reads "Нет графика" and gives an error.
        for (QDate d = from; d <= to; d = d.addDays(1))
            shift(d, 8, d.dayOfWeek() >= 6 ? 0 : 9);
    }
    void event(const QDate &d, int h, int m, int evN)
    {
        const double dt = at(d, h, m);
        QVector<LogEvent> &list = data.events[kCard];
        list.append({++eventNo, kCard, dt, evN, storedTicks(dt)});
        // Keeps the card's list in time order after each insertion, so a scenario may add its
        // events in any sequence.
        std::sort(list.begin(), list.end(), [](const LogEvent &a, const LogEvent &b) { return a.ticks < b.ticks; });
    }
    void absence(const QDate &from, const QDate &to, const QString &name, const QString &wTime,
                 const QString &wDay = QStringLiteral("0"))
    {
        MonthData::Absence a;
        // Numbers the absences 1, 2, 3 in the order they are added.
        a.code = int(data.absences[kUser].size()) + 1;
        a.datN = dc(from);
        a.open = false;
        a.datK = dc(to);
        a.row = {7, name, name, wTime, wDay, QStringLiteral("0"), 0};
        data.absences[kUser].append(a);
    }
};

// What a case must produce. Days left out of the list are not looked at, but the day count, hours
// and holiday hours are compared even when left at their default of 0.
struct Expect
{
    QList<QPair<int, QString>> days;   // day of month -> cell text
    int workDays = 0;
    double hours = 0, night = 0, holiday = 0;
    // Each line must match a whole error line; further errors are noticed only when errorCount is
    // set.
    QStringList errors;                // lines expected among the errors
    int errorCount = -1;               // -1: not checked
};

struct Case
{
    const char *name;
    // Chooses the path: true judges the month against the schedule, false reads the raw events.
    bool scheduled;
    QDate first;
    // Fills an otherwise empty month that has only its card; it may also take the card away again.
    std::function<void(Month &)> build;
    Expect expect;
    QDate from, to;   // the period (defaults: the whole month)
    double now = 0;   // the moment the timesheet is made (0: after the month)
};

const QDate Mar(2024, 3, 1);   // a Friday; 8 March is a holiday in the cases that say so

QDate mar(int d)
{
    return QDate(2024, 3, d);
}

// Builds the list afresh on each call. The data function and the test both call it and meet only
// through the index, so the order must not vary between calls.
QList<Case> cases()
{
    const QString noCard = QStringLiteral("Не выдана карта");
    return {
        {"schedule: entry and exit of a day shift", true, Mar,
         [](Month &m) {
             m.dayShifts(mar(1), mar(31));
             m.event(mar(4), 7, 55, 7);
             m.event(mar(4), 17, 5, 8);
         },
         {{{4, QStringLiteral(" вх 7:55") + Sep + QStringLiteral("вых 17:05") + Sep + QStringLiteral(" (08:00)")},
           {5, QString()},
           {2, QStringLiteral("В          ")}},
          1, 8.0, 0, 0, {}, -1}},
        {"schedule: an absence counted as work on a working day", true, Mar,
         [](Month &m) {
             // The absence carries the norm of the day without any events: 9 hours less the lunch
             // hour gives 8.0 and one work day.
             m.dayShifts(mar(1), mar(31));
             m.absence(mar(4), mar(4), QStringLiteral("К"), QStringLiteral("1"));
         },
         {{{4, QStringLiteral("К          ") + Sep + QStringLiteral(" (08:00)")}}, 1, 8.0, 0, 0, {}, -1}},
        {"schedule: an absence on a day off that does not count there", true, Mar,
         [](Month &m) {
             m.dayShifts(mar(1), mar(31));
             // The 2nd and 3rd are a weekend, so the absence leaves them blank, without even the
             // day-off mark. Monday the 4th shows the code but adds no hours.
             m.absence(mar(2), mar(4), QStringLiteral("Б"), QStringLiteral("0"), QStringLiteral("0"));
         },
         {{{2, QString()}, {3, QString()}, {4, QStringLiteral("Б          ")}}, 0, 0, 0, 0, {}, -1}},
        {"schedule: no card", true, Mar,
         [](Month &m) {
             // A missing card is reported for each day, hence 31 errors; a missing schedule for
             // the month is reported once.
             m.data.cards.clear();
             m.dayShifts(mar(1), mar(31));
         },
         {{{1, noCard}, {31, noCard}},
          0, 0, 0, 0,
          {QStringLiteral("Иванов - не выдана карта 01.03.2024"), QStringLiteral("Иванов - не выдана карта 31.03.2024")},
          31}},
        {"schedule: none for the month", true, Mar, [](Month &) {},
         {{{1, QStringLiteral("Нет графика")}, {31, QStringLiteral("Нет графика")}},
          0, 0, 0, 0,
          {QStringLiteral("Иванов - нет графика за Март2024г.")},
          1}},
        {"schedule: a day with events but no schedule row", true, Mar,
         [](Month &m) {
             // The gap at the 4th is the point: its events from 8:00 to 17:00 count for nothing
             // without a row to judge them by.
             m.dayShifts(mar(1), mar(3));
             m.dayShifts(mar(5), mar(31));
             m.event(mar(4), 8, 0, 7);
             m.event(mar(4), 17, 0, 8);
         },
         {{{4, QStringLiteral("Нет графика")}}, 0, 0, 0, 0, {QStringLiteral("Иванов - нет графика за 04.03.2024г.")}, 1}},
        {"schedule: holiday worked", true, Mar,
         [](Month &m) {
             m.dayShifts(mar(1), mar(31));
             // The key for 8 March. The 8 hours worked that day are expected both in the ordinary
             // total and in the holiday total.
             m.data.holidays.insert(308);
             m.event(mar(8), 8, 0, 7);
             m.event(mar(8), 17, 0, 8);
         },
         {{{8, QStringLiteral(" вх 8:00") + Sep + QStringLiteral("вых 17:00") + Sep + QStringLiteral(" (08:00)")}},
          1, 8.0, 0, 8.0, {}, -1}},
        // Made at 10:00 of Monday the 4th: the day shift in progress and the evening shift of
        // Friday night are not judged yet (no missing exit, nothing counted); the absences
        // entered for the days ahead show and count, and nothing else ahead does.
        {"schedule: made at 10:00, shifts not over, absences ahead", true, Mar,
         [](Month &m) {
             // The expected 16 hours are 8 from the finished shift of the 1st and 8 from the
             // absence of the 6th, which counts as work. Saturday the 9th is still ahead, so it
             // stays blank instead of getting the day-off mark.
             m.dayShifts(mar(1), mar(31));
             m.event(mar(1), 7, 55, 7);
             m.event(mar(1), 17, 0, 8);
             m.event(mar(4), 7, 55, 7);
             m.absence(mar(5), mar(5), QStringLiteral("ОТ"), QStringLiteral("0"));
             m.absence(mar(6), mar(6), QStringLiteral("К"), QStringLiteral("1"));
         },
         {{{1, QStringLiteral(" вх 7:55") + Sep + QStringLiteral("вых 17:00") + Sep + QStringLiteral(" (08:00)")},
           {4, QString()},
           {5, QStringLiteral("ОТ         ")},
           {6, QStringLiteral("К          ") + Sep + QStringLiteral(" (08:00)")},
           {7, QString()},
           {9, QString()}},
          2, 16.0, 0, 0, {}, 0},
         {}, {}, at(mar(4), 10, 0)},
        // Still inside at 10:00 after the night shift of the 3rd: its window is open till noon.
        {"schedule: made at 10:00, a night shift begun the day before", true, Mar,
         [](Month &m) {
             // Each shift runs from 20:00 to 8:00 the next morning, so at 10:00 on the 4th the one
             // begun on the 3rd is past its end but still has no exit.
             for (QDate d = mar(1); d <= mar(31); d = d.addDays(1))
                 m.shift(d, 20, 12);
             m.event(mar(3), 19, 50, 7);
         },
         {{{3, QString()}, {4, QString()}}, 0, 0, 0, 0, {}, 0},
         {}, {}, at(mar(4), 10, 0)},
        {"schedule: a failed event fetch is an error, not an empty day", true, Mar,
         [](Month &m) {
             m.dayShifts(mar(1), mar(31));
             // The test hands this date to the context's failureOf, which answers with the text
             // expected after the date in the error line.
             m.failed = mar(6);
         },
         {{{6, QStringLiteral("Ошибка")}}, 0, 0, 0, 0, {QStringLiteral("Иванов - 06.03.2024: lock conflict")}, 1}},

        {"raw: entry and exit", false, Mar,
         [](Month &m) {
             // Without a schedule no lunch is taken off: 8:00 to 17:00 is the full 9 hours. The
             // raw text also has one more space before the bracket than the scheduled one.
             m.event(mar(4), 8, 0, 7);
             m.event(mar(4), 17, 0, 8);
         },
         {{{4, QStringLiteral(" вх 8:00") + Sep + QStringLiteral("вых 17:00") + Sep + QStringLiteral("  (09:00)")},
           {5, QString()}},
          1, 9.0, 0, 0, {}, 0}},
        {"raw: entry only counts to midnight", false, Mar, [](Month &m) { m.event(mar(4), 8, 5, 7); },
         {{{4, QStringLiteral(" вх 8:05") + Sep + QStringLiteral("    -- ") + Sep + QStringLiteral("  (15:55)")}},
          1, 15 + 55 / 60.0, 0, 0, {}, 0}},
        {"raw: entry at midnight with no exit counts the whole day", false, Mar, [](Month &m) { m.event(mar(4), 0, 0, 7); },
         {{{4, QStringLiteral(" вх 0:00") + Sep + QStringLiteral("    -- ") + Sep + QStringLiteral("  (23:59)")}},
          1, 24.0, 0, 0, {}, 0}},
        {"raw: exit only counts from midnight", false, Mar, [](Month &m) { m.event(mar(4), 7, 0, 8); },
         {{{4, QStringLiteral("вых 7:00") + Sep + QStringLiteral("    -- ") + Sep + QStringLiteral("  (07:00)")}},
          1, 7.0, 0, 0, {}, 0}},
        {"raw: exit only after the clock went back", false, Mar,
         [](Month &m) {
             // The exit alone would give 7 hours from midnight; the clock entry of -1, filed under
             // the day before, makes it 6. The list of days is empty, so only the totals are
             // checked.
             m.event(mar(4), 7, 0, 8);
             m.data.clock.insert(paramTicks(dc(mar(3))), -1);
         },
         {{}, 1, 6.0, 0, 0, {}, 0}},
        {"raw: exit only after the clock went forward", false, Mar,
         [](Month &m) {
             // The same exit with an entry of +1 gives 7 + 1 = 8 hours.
             m.event(mar(4), 7, 0, 8);
             m.data.clock.insert(paramTicks(dc(mar(3))), 1);
         },
         {{}, 1, 8.0, 0, 0, {}, 0}},
        {"raw: entry, exit, exit counts both exits from the entry", false, Mar,
         [](Month &m) {
             // Both exits are measured from the one entry: 4 hours to 12:00 plus 9 hours to 17:00
             // is 13. The cell shows the later exit.
             m.event(mar(4), 8, 0, 7);
             m.event(mar(4), 12, 0, 8);
             m.event(mar(4), 17, 0, 8);
         },
         {{{4, QStringLiteral(" вх 8:00") + Sep + QStringLiteral("вых 17:00") + Sep + QStringLiteral("  (13:00)")}},
          1, 13.0, 0, 0, {}, 0}},
        {"raw: night over midnight splits at midnight", false, Mar,
         [](Month &m) {
             // 22:00 to midnight puts 2 hours on the 5th and midnight to 6:00 puts 6 on the 6th,
             // so one night counts as two days.
             m.event(mar(5), 22, 0, 7);
             m.event(mar(6), 6, 0, 8);
         },
         {{{5, QStringLiteral(" вх 22:00") + Sep + QStringLiteral("    -- ") + Sep + QStringLiteral("  (02:00)")},
           {6, QStringLiteral("вых 6:00") + Sep + QStringLiteral("    -- ") + Sep + QStringLiteral("  (06:00)")}},
          2, 8.0, 0, 0, {}, 0}},
        {"raw: night over the month end lands in V2", false, Mar,
         [](Month &m) {
             // Only the 2 hours before midnight belong to March. The exit on 1 April is outside
             // the period, unlike on the schedule path, where the whole shift belongs to its
             // evening.
             m.event(mar(31), 22, 0, 7);
             m.event(QDate(2024, 4, 1), 6, 0, 8);
         },
         {{{31, QStringLiteral(" вх 22:00") + Sep + QStringLiteral("    -- ") + Sep + QStringLiteral("  (02:00)")}},
          1, 2.0, 0, 0, {}, 0}},
        {"raw: an absence hides the day's events", false, Mar,
         [](Month &m) {
             // The 9 hours between these events are dropped too, not only their text: the expected
             // totals are zero.
             m.event(mar(4), 8, 0, 7);
             m.event(mar(4), 17, 0, 8);
             m.absence(mar(4), mar(5), QStringLiteral("ОТ"), QStringLiteral("0"));
         },
         {{{4, QStringLiteral("ОТ")}, {5, QStringLiteral("ОТ")}}, 0, 0, 0, 0, {}, 0}},
        {"raw: made at 10:00, today not over, an absence ahead", false, Mar,
         [](Month &m) {
             // The entry at 8:00 would otherwise count to midnight; as the day is still running at
             // 10:00, it shows and counts nothing.
             m.event(mar(4), 8, 0, 7);
             m.absence(mar(6), mar(6), QStringLiteral("ОТ"), QStringLiteral("0"));
         },
         {{{4, QString()}, {6, QStringLiteral("ОТ")}}, 0, 0, 0, 0, {}, 0},
         {}, {}, at(mar(4), 10, 0)},
        {"raw: no card", false, Mar, [](Month &m) { m.data.cards.clear(); },
         {{{1, noCard}}, 0, 0, 0, 0, {QStringLiteral("Иванов - не выдана карта 01.03.2024")}, 31}},
        {"raw: a leave pass on a day without events", false, Mar,
         [](Month &m) { m.data.passes[kUser].append({1, QStringLiteral("0"), at(mar(4), 10, 0), at(mar(4), 12, 0)}); },
         {{{4, QStringLiteral("Ув.зап.")}, {5, QString()}}, 0, 0, 0, 0, {}, 0}},
        {"raw: a period from the 10th leaves the days before it as dashes", false, Mar,
         [](Month &m) { m.event(mar(12), 8, 0, 7); }, {{{9, QStringLiteral("-")}, {10, QString()}}, 1, 16.0, 0, 0, {}, 0},
         mar(10), mar(31)},
    };
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name and runs the latter once
// per row.
class TstReportsInOut : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cellPositions();
    void hoursText_data();
    void hoursText();
    void employeeMonth_data();
    void employeeMonth();
    void nightShift();
    void totalsAreTyped();
};

void TstReportsInOut::cellPositions()
{
    // Day 15 is U1, 16 is G2, 31 is V2; V1 stays "-", and so does V2 in a 30-day month.
    QCOMPARE(dayRow(15), 1);
    QCOMPARE(dayCol(15), 21);
    QCOMPARE(dayRow(16), 2);
    QCOMPARE(dayCol(16), 7);
    QCOMPARE(dayCol(31), 22);
    // April is used because it has 30 days, which leaves the cell of a 31st without a day.
    Context ctx;
    ctx.month = QDate(2024, 4, 1);
    Month m(ctx.month);
    EmployeeBlock b(ctx);
    QStringList errors;
    b.addRaw(QStringLiteral("Иванов"), [&](const QDate &d) { return rawDay(m.data, kUser, d); }, QDate(2024, 4, 1),
             QDate(2024, 4, 30), errors);
    QCOMPARE(b.cells()(1, 22).text(), QStringLiteral("-"));
    QCOMPARE(b.cells()(2, 22).text(), QStringLiteral("-"));
    // The 30th is inside the period and has no events, so it is empty; the dash is kept for cells
    // that hold no day of the period.
    QCOMPARE(b.cells()(2, 21).text(), QString());
}

void TstReportsInOut::hoursText_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole hours") << 9.0 << "09:00";
    QTest::newRow("minutes") << 15 + 55 / 60.0 << "15:55";
    // Exact halves go to the even minute: 0.5 becomes 0, while 1.5 in the next row becomes 2.
    QTest::newRow("half a minute rounds to even (down)") << 1 + 0.5 / 60 << "01:00";
    QTest::newRow("one and a half minutes round to even (up)") << 1 + 1.5 / 60 << "01:02";
    // 59.6 rounds to 60 minutes, which must become a full hour rather than "02:60".
    QTest::newRow("59.6 minutes carry into the hour") << 2 + 59.6 / 60 << "03:00";
    // Rounding would carry this to 24:00, so the cap has to apply after the rounding.
    QTest::newRow("reaching 24:00 shows 23:59") << 23 + 59.7 / 60 << "23:59";
    QTest::newRow("over a day shows 23:59") << 30.0 << "23:59";
}

void TstReportsInOut::hoursText()
{
    QFETCH(double, hours);
    QFETCH(QString, text);
    QCOMPARE(timeacc::roundedHhnn(hours), text);
}

void TstReportsInOut::employeeMonth_data()
{
    QTest::addColumn<int>("index");
    const QList<Case> all = cases();
    // Only the index travels through the data table; the case itself is fetched again by the test.
    for (int i = 0; i < all.size(); ++i) {
        QTest::newRow(all[i].name) << i;
    }
}

// Runs one case from scenario to finished block. A failed comparison leaves the function at once,
// so later checks of that case do not run.
void TstReportsInOut::employeeMonth()
{
    QFETCH(int, index);
    const Case c = cases().at(index);
    Month m(c.first);
    // Must come before the failed day is copied below, since the scenario is what sets it.
    c.build(m);
    Context ctx;
    ctx.month = c.first;
    ctx.dayOff = QStringLiteral("В");
    const QDate failed = m.failed;
    // Holds its own copy of the date. With no failure set the date is invalid, no real day equals
    // it, and each day gets an empty text, meaning no failure.
    ctx.failureOf = [failed](int, const QDate &d) { return d == failed ? QStringLiteral("lock conflict") : QString(); };
    ctx.settings.nightOn = true;
    // Night hours run from 22:00 for 8 hours, that is to 6:00 the next morning.
    ctx.settings.nightBeg = 22 * kHour;
    ctx.settings.nightLen = 8 * kHour;
    ctx.now = c.now;
    const QDate from = c.from.isValid() ? c.from : c.first;
    // The first of the next month less one day, so the length of the month need not be known: 1
    // March gives 31 March.
    const QDate to = c.to.isValid() ? c.to : c.first.addMonths(1).addDays(-1);
    EmployeeBlock b(ctx);
    QStringList errors;
    if (c.scheduled) {
        ErrorSink sink;
        const QVector<Employee> staff{{kUser, QStringLiteral("Иванов"), false}};
        MonthOptions opt;
        // The analysis and the block both need the moment, so the same value goes into the options
        // here and into the context above.
        opt.now = c.now;
        const QVector<DayOutcome> days = analyseMonthData(m.data, staff, ctx.settings, sink, opt);
        b.addScheduled(QStringLiteral("Иванов"), days, from, to, errors);
    } else {
        // The block asks for the days itself through this callback, so no analysis runs on this
        // path.
        b.addRaw(QStringLiteral("Иванов"), [&](const QDate &d) { return rawDay(m.data, kUser, d); }, from, to, errors);
    }
    b.finish();
    for (const auto &[day, text] : c.expect.days)
        QCOMPARE(b.cells()(dayRow(day), dayCol(day)).text(), text);
    QCOMPARE(b.totals().days, c.expect.workDays);
    // QCOMPARE on doubles allows a tiny relative difference, so 15 + 55 / 60.0 need not match bit
    // for bit. An expected 0 has no such margin.
    QCOMPARE(b.totals().hours, c.expect.hours);
    QCOMPARE(b.totals().holiday, c.expect.holiday);
    // On a mismatch the error lines actually produced are printed.
    for (const QString &line : c.expect.errors)
        QVERIFY2(errors.contains(line), qPrintable(errors.join(u'\n')));
    if (c.expect.errorCount >= 0)
        QCOMPARE(errors.size(), c.expect.errorCount);
}

void TstReportsInOut::nightShift()
{
    // A night shift 22:00..6:00 against the schedule, over midnight and over the month end: the
    // day of the shift shows the entry of its evening and the exit of the next morning.
    Month m(Mar);
    for (QDate d = mar(1); d <= mar(31); d = d.addDays(1))
        m.shift(d, 22, 8);
    // From 21:50 to 6:10 is 8:20, but only the 8 hours inside the shift count.
    m.event(mar(5), 21, 50, 7);
    m.event(mar(6), 6, 10, 8);
    m.event(mar(31), 21, 55, 7);
    // This exit lies in April, yet it must be in the data to close the shift of 31 March.
    m.event(QDate(2024, 4, 1), 6, 5, 8);
    Context ctx;
    ctx.month = Mar;
    ctx.settings.nightOn = true;
    ctx.settings.nightBeg = 22 * kHour;
    ctx.settings.nightLen = 8 * kHour;
    ErrorSink sink;
    const QVector<DayOutcome> days =
        analyseMonthData(m.data, {{kUser, QStringLiteral("Иванов"), false}}, ctx.settings, sink);
    EmployeeBlock b(ctx);
    QStringList errors;
    b.addScheduled(QStringLiteral("Иванов"), days, mar(1), mar(31), errors);
    b.finish();
    QCOMPARE(b.cells()(1, dayCol(5)).text(),
             QStringLiteral(" вх 21:50") + Sep + QStringLiteral("вых 6:10") + Sep + QStringLiteral(" (08:00)"));
    QCOMPARE(b.cells()(2, 22).text(),
             QStringLiteral(" вх 21:55") + Sep + QStringLiteral("вых 6:05") + Sep + QStringLiteral(" (08:00)"));
    // Two shifts of 8 hours give 16, all of them inside the night window, so hours and night are
    // equal. The shifts without events add nothing.
    QCOMPARE(b.totals().days, 2);
    QCOMPARE(b.totals().hours, 16.0);
    QCOMPARE(b.totals().night, 16.0);
}

void TstReportsInOut::totalsAreTyped()
{
    // W a whole number, X..AB numbers cut to two decimals; the personnel number stays text.
    Month m(Mar);
    // 8 hours 20 minutes here and 1 minute on the next day make 501 minutes in all.
    m.event(mar(4), 8, 0, 7);
    m.event(mar(4), 16, 20, 8);
    m.event(mar(5), 8, 0, 7);
    m.event(mar(5), 8, 1, 8);
    Context ctx;
    ctx.month = Mar;
    EmployeeBlock b(ctx);
    b.setHead(3, QStringLiteral("00123"), QStringLiteral("Слесарь"));
    QStringList errors;
    b.addRaw(QStringLiteral("Иванов"), [&](const QDate &d) { return rawDay(m.data, kUser, d); }, mar(1), mar(31), errors);
    b.finish();
    const common::Block &c = b.cells();
    QCOMPARE(c(1, 1).type(), common::CellValue::Type::Number);
    // The leading apostrophe marks the value as text for the spreadsheet; as a number, 00123 would
    // lose its zeros.
    QCOMPARE(c(1, 2).text(), QStringLiteral("'00123"));
    QCOMPARE(c(2, 3).text(), QStringLiteral("Слесарь"));
    QCOMPARE(c(1, 3).text(), QStringLiteral("Иванов"));
    QCOMPARE(c(1, 23).type(), common::CellValue::Type::Number);
    QCOMPARE(c(1, 23).number(), 2.0);
    QCOMPARE(c(1, 24).type(), common::CellValue::Type::Number);
    // 501 / 60 is 8.35. Cutting each day first would give 8.33 + 0.01 = 8.34, so the two decimals
    // must be taken from the sum.
    QCOMPARE(c(1, 24).number(), 8.35);   // 8:20 + 0:01
    // Totals with nothing in them are written as the number 0, not left blank.
    for (int col = 25; col <= 28; ++col)
        QCOMPARE(c(1, col).number(), 0.0);
    // Totals stand only in the first of the employee's two rows.
    QVERIFY(c(2, 23).isEmpty());
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstReportsInOut)
#include "tst_reports_inout.moc"
