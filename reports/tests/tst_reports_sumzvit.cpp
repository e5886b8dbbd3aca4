/*
 * Feeds hand-made day outcomes to countStint and checks the counters, the violation lists and the
 * error lines it fills, without a database or a window. The helpers build the days and the stint,
 * and the rows of counting_data set one case each, which counting turns into a stint and a single
 * call. stintsOfOneEmployee instead calls countStint twice with the same Counts and Lists, because
 * the function adds to them and does not start afresh.
 */
#include "reports/SumZvit.h"

#include "common/DayCount.h"

#include <QTest>

using namespace reports::sumzvit;
using timeacc::DayOutcome;

namespace {

// The error texts below spell this day as 05.03.2024, so changing it means changing them too.
const QDate kDay(2024, 3, 5);

// An analysed day of a shift from 8:00 lasting `minutes`, with the analysis's flags.
DayOutcome analysed(const QDate &d, int minutes, bool late, bool go, bool prog, bool err = false)
{
    DayOutcome o;
    o.userId = 7;
    o.date = d;
    o.status = DayOutcome::Analysed;
    o.input.dr = common::toDayCount(d);
    // Times are day counts with the clock as a fraction: 480 minutes from 8:00 add a third of a
    // day and end at 16:00. The divisor 1440.0 keeps the division from being done in integers,
    // where 480 / 1440 would be 0.
    o.input.dBegin = o.input.dr + 8.0 / 24;
    o.input.endD = o.input.dBegin + minutes / 1440.0;
    o.result.FLate = late;
    o.result.FGo = go;
    o.result.FProg = prog;
    o.result.FErr = err;
    return o;
}

// Leaves the input and the result at their defaults, for days where the status alone must decide.
DayOutcome withStatus(const QDate &d, DayOutcome::Status st)
{
    DayOutcome o;
    o.userId = 7;
    o.date = d;
    o.status = st;
    return o;
}

// Does not set the excused and failure callbacks. counting fills them in, while
// stintsOfOneEmployee passes the stint on as it is.
Stint stint(const QDate &from, const QDate &to, bool rus = true)
{
    Stint s;
    s.department = QStringLiteral("Цех 1");
    s.fio = QStringLiteral("Иванов Иван Иванович");
    s.from = from;
    s.to = to;
    s.rus = rus;
    return s;
}

} // namespace

class TstSumZvit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void counting_data();
    void counting();
    void stintsOfOneEmployee();
};

void TstSumZvit::counting_data()
{
    // Rows stream their values in the order of these columns. The late, go and abs numbers serve
    // twice in counting, as the expected counters and as the expected lengths of the lists.
    QTest::addColumn<QVector<DayOutcome>>("days");
    QTest::addColumn<bool>("excused");
    QTest::addColumn<bool>("rus");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("late");
    QTest::addColumn<int>("go");
    QTest::addColumn<int>("abs");
    QTest::addColumn<QStringList>("errors");

    const QStringList none;
    QTest::newRow("late arrival") << QVector<DayOutcome>{analysed(kDay, 480, true, false, false)} << false << true
                                  << QString() << 1 << 0 << 0 << none;
    QTest::newRow("late and left early: both lists") << QVector<DayOutcome>{analysed(kDay, 480, true, true, false)}
                                                     << false << true << QString() << 1 << 1 << 0 << none;
    QTest::newRow("truancy") << QVector<DayOutcome>{analysed(kDay, 480, false, false, true)} << false << true << QString()
                             << 0 << 0 << 1 << none;
    // Zero minutes make the shift's end equal its beginning. All three flags are set, so counting
    // any of them would show.
    QTest::newRow("day off never counted") << QVector<DayOutcome>{analysed(kDay, 0, true, true, true)} << false << true
                                           << QString() << 0 << 0 << 0 << none;
    // This row and the next fix the threshold from both sides: 59 minutes count nowhere, 60
    // minutes count.
    QTest::newRow("shift under an hour never counted")
        << QVector<DayOutcome>{analysed(kDay, 59, true, true, true)} << false << true << QString() << 0 << 0 << 0 << none;
    QTest::newRow("one hour shift counted") << QVector<DayOutcome>{analysed(kDay, 60, false, false, true)} << false << true
                                            << QString() << 0 << 0 << 1 << none;
    // The zeros of this row stand for the excused day. The day after it is not excused, and
    // counting checks its violations with values of its own.
    QTest::newRow("excused day: no error, no violation")
        << QVector<DayOutcome>{withStatus(kDay, DayOutcome::NoCard), analysed(kDay.addDays(1), 480, true, false, true)}
        << true << true << QString() << 0 << 0 << 0 << none;
    QTest::newRow("no card") << QVector<DayOutcome>{withStatus(kDay, DayOutcome::NoCard)} << false << true << QString() << 0
                             << 0 << 0 << QStringList{QStringLiteral("Цех 1. Иванов Иван Иванович - не выдана карта 05.03.2024")};
    QTest::newRow("no card, Ukrainian")
        << QVector<DayOutcome>{withStatus(kDay, DayOutcome::NoCard)} << false << false << QString() << 0 << 0 << 0
        << QStringList{QStringLiteral("Цех 1. Иванов Иван Иванович - не видана карта 05.03.2024")};
    QTest::newRow("no schedule") << QVector<DayOutcome>{withStatus(kDay, DayOutcome::NoSchedule)} << false << true
                                 << QString() << 0 << 0 << 0
                                 << QStringList{QStringLiteral("Цех 1. Иванов Иван Иванович - нет графика за 05.03.2024г.")};
    QTest::newRow("no schedule, Ukrainian")
        << QVector<DayOutcome>{withStatus(kDay, DayOutcome::NoSchedule)} << false << false << QString() << 0 << 0 << 0
        << QStringList{QStringLiteral("Цех 1. Иванов Иван Иванович - немає графіка на 05.03.2024р.")};
    // The analysis's failure flag set (events not read, tolerance of 1440 minutes): the
    // absence it reports is no truancy.
    QTest::newRow("failed event fetch is an error, not a truancy")
        << QVector<DayOutcome>{analysed(kDay, 480, false, false, true, true)} << false << true
        << QStringLiteral("lock conflict") << 0 << 0 << 0
        << QStringList{QStringLiteral("Цех 1. Иванов Иван Иванович - 05.03.2024: lock conflict")};
    // A day whose event window has not closed counts nowhere: a period that ends in the future
    // finds no truancy ahead (whatever a result would say).
    {
        // The flags stay set while the status is replaced, so zero counts show that the status
        // outweighs them.
        DayOutcome ahead = analysed(kDay, 480, true, true, true);
        ahead.status = DayOutcome::NotYet;
        QTest::newRow("days not judged yet counted nowhere")
            << QVector<DayOutcome>{ahead} << false << true << QString()
            << 0 << 0 << 0 << none;
    }
    // One day on either side of a stint of a single day, each with every violation set.
    QTest::newRow("days outside the stint ignored")
        << QVector<DayOutcome>{analysed(kDay.addDays(-1), 480, true, true, true), analysed(kDay.addDays(1), 480, true, true, true)}
        << false << true << QString() << 0 << 0 << 0 << none;
}

void TstSumZvit::counting()
{
    QFETCH(QVector<DayOutcome>, days);
    QFETCH(bool, excused);
    QFETCH(bool, rus);
    QFETCH(QString, failure);
    QFETCH(int, late);
    QFETCH(int, go);
    QFETCH(int, abs);
    QFETCH(QStringList, errors);

    Stint s = stint(kDay, kDay, rus);
    s.excused = [excused](const QDate &d) { return excused && d == kDay; };
    // Answers the same text for whatever date is asked. It reaches an error line only in the row
    // whose day has FErr set.
    s.failure = [failure](const QDate &) { return failure; };
    if (excused)
        s.to = kDay.addDays(1);   // the excused day only; the next day is counted
    Counts c;
    Lists out;
    countStint(s, days, c, out);
    // With the stint stretched to two days, the NoCard day must leave no error line, and the next
    // day, late and truant, gives 1, 0 and 1.
    if (excused) {
        QCOMPARE(c, (Counts{1, 0, 1}));
        QCOMPARE(out.errors, QStringList());
        return;
    }
    // The extra parentheses keep the macro from splitting the braces at their commas.
    QCOMPARE(c, (Counts{late, go, abs}));
    QCOMPARE(out.late.size(), late);
    QCOMPARE(out.go.size(), go);
    QCOMPARE(out.abs.size(), abs);
    QCOMPARE(out.errors, errors);
    // Whichever list a row is in, it holds the department, the date and the name, in that order.
    for (const Row &r : out.late + out.go + out.abs)
        QCOMPARE(r, (Row{QStringLiteral("Цех 1"), kDay, QStringLiteral("Иванов Иван Иванович")}));
}

// An employee transferred out and back is judged for both stints, not the days between; the
// lists keep the order found and the counters add up over the stints.
void TstSumZvit::stintsOfOneEmployee()
{
    QVector<DayOutcome> days;
    // Late on the even offsets 0, 2, 4, 6 and 8, truant on 5.
    for (int i = 0; i < 10; ++i)
        days.append(analysed(kDay.addDays(i), 480, i % 2 == 0, false, i == 5));
    Counts c;
    Lists out;
    countStint(stint(kDay, kDay.addDays(1)), days, c, out);
    // Offsets 0 to 1 gave one late day and 6 to 8 give two more, hence 3. The late days 2 and 4
    // and the truancy on 5 lie between the stints and must not appear.
    countStint(stint(kDay.addDays(6), kDay.addDays(8)), days, c, out);
    QCOMPARE(c, (Counts{3, 0, 0}));
    QCOMPARE(out.late.size(), 3);
    // Value 1 of a row is its date.
    QCOMPARE(out.late[0].value(1), common::CellValue(kDay));
    QCOMPARE(out.late[1].value(1), common::CellValue(kDay.addDays(6)));
    QCOMPARE(out.late[2].value(1), common::CellValue(kDay.addDays(8)));
}

QTEST_GUILESS_MAIN(TstSumZvit)
#include "tst_reports_sumzvit.moc"
