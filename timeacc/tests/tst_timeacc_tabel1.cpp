// The attendance timesheet's employee month: day cells and totals computed from named
// employee-months of day outcomes, and the placement of the totals columns.
#include "timeacc/Tabel1.h"
#include "timeacc/Tabel1Book.h"

#include "common/DayCount.h"

#include <QtTest>

using namespace timeacc;
using namespace timeacc::tabel1;

namespace {

const QDate March(2024, 3, 1);   // 1st a Friday; 2nd, 3rd a weekend

double at(const QDate &d, int h, int m = 0)
{
    return common::toDayCount(d) + h * kHour + m * kMinute;
}

// Columns: 31 vacation(code 11), 32 business trip(12), 33 truancy NN 1(13), 34 leave NN 2(14), 35 lost NN 3(15).
QVector<TotalsColumn> standardColumns()
{
    return {{11, 1, 0, u"Отпуск"_qs, {}}, {12, 2, 0, u"Командировка"_qs, {}}, {13, 3, 1, u"НН"_qs, {}},
            {14, 4, 2, u"ДО"_qs, {}}, {15, 5, 3, u"Потери"_qs, {}}};
}

Context context(QVector<TotalsColumn> cols = standardColumns())
{
    Context c;
    c.columns = Columns::from(std::move(cols));
    c.month = March;
    c.absenceColumn = {{1, 12}, {2, 11}};   // type 1 business trip, type 2 vacation
    c.settings.nightOn = true;
    c.settings.nightBeg = 22 * kHour;
    c.settings.nightLen = 8 * kHour;
    return c;
}

// A day of an 8:00-17:00 shift with an hour's lunch (norm 8:00), or a day off without a row's norm.
DayOutcome day(const QDate &d, bool norm = true)
{
    DayOutcome o;
    o.userId = 7;
    o.date = d;
    o.status = DayOutcome::Analysed;
    o.input.dr = common::toDayCount(d);
    if (norm) {
        o.input.dBegin = at(d, 8);
        o.input.endD = at(d, 17);
        o.input.dn = at(d, 12);
        o.input.dk = at(d, 13);
        o.result.DNorma = 8 * kHour;
    } else {
        o.input.dBegin = o.input.endD = o.input.dn = o.input.dk = at(d, 0);
    }
    o.input.codS = 5;
    return o;
}
DayOutcome worked(const QDate &d, int h, int m = 0)
{
    DayOutcome o = day(d);
    o.result.PDur = h * kHour + m * kMinute;
    return o;
}
DayOutcome truant(const QDate &d)
{
    DayOutcome o = day(d);
    o.result.FProg = true;
    return o;
}
AbsenceRow absence(int code, const char *name, const char *wTime, const char *wDay)
{
    AbsenceRow a;
    a.codAbs = code;
    a.naimK = QString::fromUtf8(name);
    a.wTime = QString::fromUtf8(wTime);
    a.wDay = QString::fromUtf8(wDay);
    a.pDay = u"0"_qs;
    return a;
}

struct Month
{
    Context ctx = context();
    QVector<DayOutcome> days;
    QStringList errors;
    std::unique_ptr<EmployeeBlock> block;
    void run(const QDate &from = March, const QDate &to = QDate(2024, 3, 31))
    {
        block = std::make_unique<EmployeeBlock>(ctx);
        block->addPeriod(u"Иванов И. И."_qs, days, from, to, errors);
        block->finish();
        eachDayOnce();
    }
    // Each day of the month counts once: the total holds every day the block judged (a day
    // cell that says what the day was), and no day is in two of the columns that count days
    // (worked, days off, the type's totals columns).
    void eachDayOnce() const
    {
        static const QStringList notJudged = {u"-"_qs, u"Не выдана карта"_qs, u"Не видана карта"_qs, u"Нет графика"_qs,
                                              u"Немає графіка"_qs, u"Ошибка"_qs, u"Помилка"_qs};
        int judged = 0;
        for (int d = 1; d <= 31; ++d) {
            const QString t = text(d);
            judged += t.isEmpty() || notJudged.contains(t) ? 0 : 1;
        }
        const int total = ctx.columns.total();
        auto days = [this](int c) { return cell(1, c).type() == common::CellValue::Type::Number ? num(1, c) : 0.0; };
        double inColumns = days(23);
        for (int c = Columns::DaysOff; c < total; ++c)
            inColumns += days(c);
        QCOMPARE(days(total), double(judged));
        QVERIFY2(inColumns <= judged, qPrintable(u"%1 days in the columns, %2 judged"_qs.arg(inColumns).arg(judged)));
    }
    common::CellValue cell(int r, int c) const { return block->cells()(r, c); }
    QString text(int day) const { return cell(dayRow(day), dayCol(day)).toString(); }
    double num(int r, int c) const { return cell(r, c).number(); }
};

} // namespace

class TestTabel1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dayPosition();
    void columnsByRank();
    void calendarSizedToMonth();
    void workedDayAndTotals();
    void noScheduleForTheMonth();
    void noCardAndNoRow();
    void worktimeAbsenceOnNormDay();
    void tripOverWeekendCountedOnce();
    void saturdayAbsenceWithoutWday();
    void leavePassAndTruancyOnOneDay();
    void typeWithoutTruancyColumn();
    void lostTime();
    void nightCountingOff();
    void shortScheduleIsNoNormDay();
    void twoPeriods();
    void procedureFailureIsNoTruancy();
    void shiftShown();
    void daysStillToCome();
    void absencesStillToCome();
    void brigadeSheets_data();
    void brigadeSheets();
};

void TestTabel1::dayPosition()
{
    QCOMPARE(dayRow(1), 1);
    QCOMPARE(dayCol(1), 7);
    QCOMPARE(dayCol(15), 21);
    QCOMPARE(dayRow(16), 2);
    QCOMPARE(dayCol(16), 7);
    QCOMPARE(dayCol(31), 22);
    QCOMPARE(hnn(7 * kHour + 45 * kMinute), u"7:45"_qs);
    QCOMPARE(fixedHours(168, u','), u"168,00"_qs);
}

void TestTabel1::columnsByRank()
{
    // Column 2 deleted: 1, 3, 4 stand side by side in NUMCOL order, whatever order they came in.
    const Columns c = Columns::from({{30, 4, 2, u"D"_qs, {}}, {10, 1, 0, u"A"_qs, {}}, {20, 3, 1, u"C"_qs, {}}});
    QCOMPARE(c.colZ, 3);
    QCOMPARE(c.byCode.value(10), 31);
    QCOMPARE(c.byCode.value(20), 32);
    QCOMPARE(c.byCode.value(30), 33);
    QCOMPARE(c.colNN, 32);
    QCOMPARE(c.colUv, 33);
    QCOMPARE(c.colNoW, 0);
    QCOMPARE(c.total(), 34);
    QCOMPARE(c.ordered.first().title, u"A"_qs);
}

void TestTabel1::calendarSizedToMonth()
{
    // A 31-day month with many extra days off: 18 days off fit.
    QSet<QDate> extra;
    for (int d = 1; d <= 31; ++d)
        if (d % 3 == 0)
            extra.insert(QDate(2024, 3, d));
    const Calendar c = makeCalendar(QDate(2024, 3, 15), [](const QDate &d) { return d.day() == 8 || d == QDate(2024, 4, 1); }, extra);
    QVERIFY(c.weekEnds.size() > 15);
    QVERIFY(c.weekEnds.contains(2) && c.weekEnds.contains(3) && c.weekEnds.contains(6));
    QCOMPARE(c.holidays, QList<int>{8});
    QVERIFY(c.nextMonthHoliday);
    QCOMPARE(c.workDays + c.weekEnds.size() + 1, 31);   // the 8th, a Friday, is a holiday only
}

void TestTabel1::workedDayAndTotals()
{
    Month m;
    DayOutcome a = worked(March, 7, 45);
    DayOutcome b = worked(March.addDays(3), 8);
    b.result.POv = 1 * kHour + 30 * kMinute;
    m.days = {a, day(March.addDays(1), false), b};
    m.run();
    QCOMPARE(m.text(1), u"   7:45"_qs);
    QCOMPARE(m.text(2), u"В"_qs);
    QCOMPARE(m.text(4), u"   9:30   С1:30"_qs);
    QCOMPARE(m.text(20), u"-"_qs);   // not evaluated
    QCOMPARE(m.num(1, 23), 2.0);      // days worked, a number
    QCOMPARE(m.cell(1, 24).text(), u"план 16,00    факт 17,25"_qs);
    QCOMPARE(m.num(1, 28), 1.5);
    QCOMPARE(m.num(1, 30), 1.0);      // a day off without work
    QCOMPARE(m.num(1, 36), 3.0);      // all days: 2 worked + 1 off
    QCOMPARE(m.num(2, 35), 0.25);     // lost to the short first day
    QCOMPARE(m.num(2, 36), 17.25 + 0.25);
    QVERIFY(m.cell(1, 31).isEmpty());   // zeros are blank

    // Overtime alone, on a day off and on an empty cell: the day's sum is shown before the mark
    // (layout 3 leaves it out), after the separator even where nothing stands before it.
    Month over;
    DayOutcome off = day(March.addDays(1), false);
    off.result.POv = 1 * kHour;
    DayOutcome shift = day(March.addDays(3));
    shift.result.POv = 2 * kHour;
    over.days = {off, shift};
    over.run();
    QCOMPARE(over.text(2), u"В   1:00   С1:00"_qs);
    QCOMPARE(over.text(4), u"   2:00   С2:00"_qs);
}

void TestTabel1::noScheduleForTheMonth()
{
    Month m;
    DayOutcome o;
    o.userId = 7;
    o.date = March;
    m.days = {o};
    m.run(March, March.addDays(4));
    QCOMPARE(m.errors, QStringList{u"Иванов И. И. - нет графика за Март2024г."_qs});
    QCOMPARE(m.text(1), u"Нет графика"_qs);
    QCOMPARE(m.text(5), u"Нет графика"_qs);
    QCOMPARE(m.text(6), u"-"_qs);
    QCOMPARE(m.cell(1, 24).text(), u"план 0,00    факт 0,00"_qs);
    QCOMPARE(m.num(1, 36), 0.0);
}

void TestTabel1::noCardAndNoRow()
{
    Month m;
    DayOutcome noCard = day(March);
    noCard.status = DayOutcome::NoCard;
    DayOutcome noRow;
    noRow.userId = 7;
    noRow.date = March.addDays(3);
    m.days = {noCard, noRow, worked(March.addDays(4), 8)};
    m.run();
    QCOMPARE(m.text(1), u"Не выдана карта"_qs);
    QCOMPARE(m.text(4), u"Нет графика"_qs);
    QCOMPARE(m.errors, (QStringList{u"Иванов И. И. - не выдана карта 01.03.2024"_qs,
                                    u"Иванов И. И. - нет графика за 04.03.2024г."_qs}));
    QCOMPARE(m.num(1, 23), 1.0);

    // Neither a card nor a schedule row: the card is asked first.
    Month both;
    DayOutcome neither;
    neither.userId = 7;
    neither.date = March.addDays(3);
    neither.status = DayOutcome::NoCard;
    neither.noRow = true;
    both.days = {neither, worked(March.addDays(4), 8)};
    both.run();
    QCOMPARE(both.text(4), u"Не выдана карта"_qs);
    QCOMPARE(both.errors, QStringList{u"Иванов И. И. - не выдана карта 04.03.2024"_qs});

    // Without any schedule row in the month the month's line comes first, card or not.
    Month none;
    none.days = {neither};
    none.run(March, March.addDays(4));
    QCOMPARE(none.errors, QStringList{u"Иванов И. И. - нет графика за Март2024г."_qs});
    QCOMPARE(none.text(4), u"Нет графика"_qs);
}

void TestTabel1::worktimeAbsenceOnNormDay()
{
    Month m;
    DayOutcome o = day(March);
    o.input.absences = {absence(1, "К", "1", "0")};
    m.days = {o};
    m.run();
    QCOMPARE(m.text(1), u"К             8:00"_qs);   // padded to 11, then the separator
    QCOMPARE(m.num(1, 23), 1.0);
    QCOMPARE(m.num(1, 29), 1.0);
    QCOMPARE(m.num(2, 29), 8.0);
    QVERIFY(m.cell(1, 32).isEmpty());  // a worked day: not in its own column as well
    QVERIFY(m.cell(2, 32).isEmpty());
    QCOMPARE(m.num(1, 36), 1.0);      // once, not twice
    QCOMPARE(m.num(2, 36), 8.0);
}

void TestTabel1::tripOverWeekendCountedOnce()
{
    // Friday to Sunday on a trip whose type has no column of this timesheet.
    Month m;
    m.ctx.absenceColumn.clear();
    for (int i = 0; i < 3; ++i) {
        DayOutcome o = day(March.addDays(i), i == 0);
        o.input.absences = {absence(1, "К", "1", "1")};
        m.days.append(o);
    }
    m.run();
    QCOMPARE(m.text(2), u"К          "_qs);
    QCOMPARE(m.num(1, 36), 3.0);
}

void TestTabel1::saturdayAbsenceWithoutWday()
{
    Month m;
    DayOutcome o = day(March.addDays(1), false);
    o.input.absences = {absence(2, "ОТ", "0", "0")};
    m.days = {o};
    m.run();
    QCOMPARE(m.text(2), u"В"_qs);
    QCOMPARE(m.num(1, 30), 1.0);
    QVERIFY(m.cell(1, 31).isEmpty());
}

void TestTabel1::leavePassAndTruancyOnOneDay()
{
    Month m;
    DayOutcome o = truant(March);
    o.result.NOUv = 3 * kHour;
    DayOutcome pass = day(March.addDays(3));
    pass.result.NOUv = 8 * kHour;
    m.days = {o, pass, truant(March.addDays(4))};
    m.run();
    QCOMPARE(m.text(1), u"ДО"_qs);
    QCOMPARE(m.text(4), u"ДО"_qs);
    QCOMPARE(m.text(5), u"НН"_qs);
    QCOMPARE(m.num(1, 34), 2.0);        // leave-pass days
    QCOMPARE(m.num(2, 34), 11.0);
    QCOMPARE(m.num(1, 33), 1.0);        // one truancy day ...
    QCOMPARE(m.num(2, 33), 8.0 + 5.0);  // ... and the hours the pass did not cover
    QCOMPARE(m.num(1, 36), 3.0);        // three days, each once
}

void TestTabel1::typeWithoutTruancyColumn()
{
    // Only a vacation column: truancy overwrites neither it nor the days-off count.
    Month m;
    m.ctx = context({{11, 1, 0, u"Отпуск"_qs, {}}});
    DayOutcome vac = day(March.addDays(4));
    vac.input.absences = {absence(2, "ОТ", "0", "0")};
    m.days = {truant(March), day(March.addDays(1), false), vac};
    m.run();
    QCOMPARE(m.num(1, 30), 1.0);
    QCOMPARE(m.num(1, 31), 1.0);
    QCOMPARE(m.num(2, 31), 8.0);
    QCOMPARE(m.num(1, 32), 3.0);   // the total still counts the truancy day
    // And no columns at all.
    Month z;
    z.ctx = context({});
    z.days = {truant(March), day(March.addDays(1), false)};
    z.run();
    QCOMPARE(z.num(1, 30), 1.0);
    QCOMPARE(z.num(1, 31), 2.0);
}

void TestTabel1::lostTime()
{
    Month m;
    m.days = {worked(March, 6)};
    m.run();
    QVERIFY(m.cell(1, 35).isEmpty());
    QCOMPARE(m.num(2, 35), 2.0);
    Month none;
    none.ctx = context({{11, 1, 0, u"Отпуск"_qs, {}}});
    none.days = {worked(March, 6)};
    none.run();
    QVERIFY(none.cell(2, 31).isEmpty());
}

void TestTabel1::nightCountingOff()
{
    Month m;
    DayOutcome o = worked(March, 8);
    o.result.PN = 2 * kHour;
    o.result.PEv = 1 * kHour;
    m.days = {o};
    m.ctx.settings.nightOn = false;
    m.ctx.settings.evenOn = false;
    m.run();
    QCOMPARE(m.text(1), u"   8:00"_qs);
    QCOMPARE(m.num(1, 26), 0.0);
    QCOMPARE(m.num(1, 25), 0.0);
    Month on;
    on.days = {o};
    on.ctx.settings.evenOn = true;
    on.run();
    QCOMPARE(on.text(1), u"   8:00   ВЧ1:00   Н2:00"_qs);
    QCOMPARE(on.num(1, 26), 2.0);
}

void TestTabel1::shortScheduleIsNoNormDay()
{
    // A 5-minute row: no norm for the analysis, so none for the timesheet: no truancy.
    Month m;
    DayOutcome o = day(March);
    o.input.endD = at(March, 8, 5);
    o.input.dn = o.input.dk = at(March, 8);
    o.result.DNorma = 5 * kMinute;
    m.days = {o};
    m.run();
    QCOMPARE(m.text(1), u"В"_qs);
    QVERIFY(m.cell(1, 33).isEmpty());
    QCOMPARE(m.cell(1, 24).text(), u"план 0,00    факт 0,00"_qs);
}

void TestTabel1::twoPeriods()
{
    Month m;
    for (int d = 0; d < 31; ++d)
        m.days.append(worked(March.addDays(d), 8));
    m.block = std::make_unique<EmployeeBlock>(m.ctx);
    m.block->addPeriod(u"И"_qs, m.days, March, QDate(2024, 3, 9), m.errors);
    m.block->addPeriod(u"И"_qs, m.days, QDate(2024, 3, 21), QDate(2024, 3, 31), m.errors);
    m.block->finish();
    QCOMPARE(m.text(9), u"   8:00"_qs);
    QCOMPARE(m.text(10), u"-"_qs);
    QCOMPARE(m.text(20), u"-"_qs);
    QCOMPARE(m.text(31), u"   8:00"_qs);
    QCOMPARE(m.num(1, 23), 20.0);
}

void TestTabel1::procedureFailureIsNoTruancy()
{
    Month m;
    m.ctx.failureOf = [](int, const QDate &d) { return d.day() == 1 ? u"deadlock"_qs : QString(); };
    m.days = {truant(March)};
    m.run();
    QCOMPARE(m.text(1), u"Ошибка"_qs);
    QVERIFY(m.cell(1, 33).isEmpty());
    QCOMPARE(m.errors, QStringList{u"Иванов И. И. - 01.03.2024: deadlock"_qs});
}

void TestTabel1::shiftShown()
{
    Month m;
    m.ctx.showShift = true;
    m.ctx.shiftOf = [](int, const QDate &d) { return d.day() == 1 ? u"Первая"_qs : u"Без смен"_qs; };
    m.days = {worked(March, 8), worked(March.addDays(3), 8), day(March.addDays(1), false)};
    m.run();
    QCOMPARE(m.text(1), u"   8:00   Первая"_qs);
    QCOMPARE(m.text(4), u"   8:00"_qs);
    QCOMPARE(m.text(2), u"В"_qs);   // no norm: no shift
}

// Days after the run's today: their cells stay empty and they count nowhere but in the plan
// (with a card and a norm); the days before are judged as ever.
void TestTabel1::daysStillToCome()
{
    Month m;
    DayOutcome ahead = truant(March.addDays(4));       // the 5th: would be a truancy
    ahead.status = DayOutcome::NotYet;
    DayOutcome aheadOff = day(March.addDays(8), false);   // the 9th, a Saturday
    aheadOff.status = DayOutcome::NotYet;
    DayOutcome aheadNoCard = day(March.addDays(5));
    aheadNoCard.status = DayOutcome::NotYet;
    aheadNoCard.input.codS = 0;
    m.days = {worked(March, 8), truant(March.addDays(3)), ahead, aheadNoCard, aheadOff};
    m.run();
    QCOMPARE(m.text(4), u"НН"_qs);
    for (int d : {5, 6, 9})
        QCOMPARE(m.cell(dayRow(d), dayCol(d)), common::CellValue(QString()));
    QCOMPARE(m.text(20), u"-"_qs);   // outside the period, as before
    QVERIFY(m.errors.isEmpty());
    QCOMPARE(m.num(1, 33), 1.0);     // the one truancy before today
    QVERIFY(m.cell(1, 30).isEmpty());   // the Saturday to come is no day off without work yet
    QCOMPARE(m.cell(1, 24).text(), u"план 24,00    факт 8,00"_qs);
    QCOMPARE(m.num(1, 36), 2.0);     // all days: the worked one and the truancy
}

// A timesheet made before the month's end keeps the absences entered for the days ahead: an
// absence needs no events, so it shows and counts on a day not yet judged (with or without a
// card); an absence that does not count on a day off leaves that day empty, as any day ahead.
void TestTabel1::absencesStillToCome()
{
    Month m;
    auto ahead = [](DayOutcome o, const AbsenceRow &a) {
        o.status = DayOutcome::NotYet;
        o.input.absences = {a};
        return o;
    };
    DayOutcome vacNoCard = ahead(day(March.addDays(5)), absence(2, "ОТ", "0", "0"));   // the 6th
    vacNoCard.input.codS = 0;
    m.days = {worked(March, 8),
              ahead(day(March.addDays(4)), absence(2, "ОТ", "0", "0")),          // the 5th: vacation
              vacNoCard,
              ahead(day(March.addDays(6)), absence(1, "К", "1", "0")),           // the 7th: business trip
              ahead(day(March.addDays(8), false), absence(2, "ОТ", "0", "0")),   // Saturday 9th: no WDAY
              ahead(day(March.addDays(7)), absence(2, "ОТ", "0", "0"))};        // the 8th
    m.days.last().result.FProg = true;   // no result is read on a day ahead
    m.run();
    QCOMPARE(m.text(5), u"ОТ         "_qs);
    QCOMPARE(m.text(6), u"ОТ         "_qs);
    QCOMPARE(m.text(8), u"ОТ         "_qs);
    QCOMPARE(m.text(7), u"К             8:00"_qs);
    QCOMPARE(m.text(9), QString());
    QVERIFY(m.errors.isEmpty());
    QCOMPARE(m.num(1, 31), 3.0);       // vacation: three days, 24 hours
    QCOMPARE(m.num(2, 31), 24.0);
    QVERIFY(m.cell(1, 32).isEmpty());  // the trip: worked, so not in its own column
    QCOMPARE(m.num(1, 29), 1.0);
    QVERIFY(m.cell(1, 33).isEmpty());  // no truancy
    QVERIFY(m.cell(1, 30).isEmpty());  // the Saturday ahead is no day off yet
    QCOMPARE(m.cell(1, 24).text(), u"план 40,00    факт 16,00"_qs);   // the trip is worked time
    QCOMPARE(m.num(1, 36), 5.0);       // "Всего, дн.": the worked day and the four ahead
}

// A department split by brigade: one sheet per brigade in the order of its code and name, its
// members by surname and first name; those outside any brigade stay in the staff's order.
// Staff: "Surname Name" or "Surname Name/KOD NAIM"; sheets: "KOD NAIM: Surname Name, ...".
void TestTabel1::brigadeSheets_data()
{
    QTest::addColumn<QStringList>("staff");
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<QStringList>("outside");
    QTest::newRow("nobody in a brigade")
        << QStringList{u"Яковлев Иван"_qs, u"Андреев Олег"_qs} << QStringList{}
        << QStringList{u"Яковлев Иван"_qs, u"Андреев Олег"_qs};
    QTest::newRow("everyone in one brigade: the main sheet stays empty")
        << QStringList{u"Яковлев Иван/1 Сварщики"_qs, u"Андреев Олег/1 Сварщики"_qs}
        << QStringList{u"1 Сварщики: Андреев Олег, Яковлев Иван"_qs} << QStringList{};
    QTest::newRow("brigades by code, members by name, the rest in staff order")
        << QStringList{u"Яковлев Иван/Б2 Монтажники"_qs, u"Сидоров Петр"_qs, u"Борисов Иван/Б1 Сварщики"_qs,
                       u"Аксенов Юрий/Б2 Монтажники"_qs, u"Андреев Олег"_qs}
        << QStringList{u"Б1 Сварщики: Борисов Иван"_qs, u"Б2 Монтажники: Аксенов Юрий, Яковлев Иван"_qs}
        << QStringList{u"Сидоров Петр"_qs, u"Андреев Олег"_qs};
    QTest::newRow("codes compared as text, then names")
        << QStringList{u"Петров Иван/2 Токари"_qs, u"Орлов Иван/10 Слесари"_qs, u"Носов Иван/2 Сварщики"_qs}
        << QStringList{u"10 Слесари: Орлов Иван"_qs, u"2 Сварщики: Носов Иван"_qs, u"2 Токари: Петров Иван"_qs}
        << QStringList{};
    QTest::newRow("one surname: by first name")
        << QStringList{u"Иванов Петр/1 Сварщики"_qs, u"Иванов Антон/1 Сварщики"_qs}
        << QStringList{u"1 Сварщики: Иванов Антон, Иванов Петр"_qs} << QStringList{};
}

void TestTabel1::brigadeSheets()
{
    QFETCH(QStringList, staff);
    QFETCH(QStringList, sheets);
    QFETCH(QStringList, outside);
    QVector<StaffMember> members;
    QHash<int, PeriodBrigade> brigadeOf;
    QHash<QString, int> codes;   // each brigade text its own BRIGTAB code
    for (int i = 0; i < staff.size(); ++i) {
        StaffMember m;
        m.userId = 100 + i;
        const QString person = staff[i].section(u'/', 0, 0);
        m.fName = person.section(u' ', 0, 0);
        m.sName = person.section(u' ', 1, 1);
        const QString brigade = staff[i].section(u'/', 1);
        if (!brigade.isEmpty()) {
            const int code = codes.value(brigade, int(codes.size()) + 900);
            codes.insert(brigade, code);
            brigadeOf.insert(m.userId, {code, brigade.section(u' ', 0, 0), brigade.section(u' ', 1)});
        }
        members.append(m);
    }
    const BrigadeSplit split = splitByBrigade(members, brigadeOf);
    auto name = [&](int i) -> QString { return members[i].fName + u' ' + members[i].sName; };
    QStringList gotSheets, gotOutside;
    for (const BrigadeSheet &s : split.sheets) {
        QStringList names;
        for (int i : s.members)
            names << name(i);
        gotSheets << s.brigade.text() + u": "_qs + names.join(u", "_qs);
    }
    for (int i : split.outside)
        gotOutside << name(i);
    QCOMPARE(gotSheets, sheets);
    QCOMPARE(gotOutside, outside);
}

QTEST_GUILESS_MAIN(TestTabel1)
#include "tst_timeacc_tabel1.moc"
