// The time accounting against a real database: the event procedures, the per-day path and
// its faults, the month norm from the calendar, and the month path's parity with the per-day
// path on a seeded month.
#include "timeacc/MonthAnalysis.h"
#include "timeacc/RunMonths.h"
#include "timeacc/TDTab.h"
#include "timeacc/Tabel1.h"
#include "timeacc/Tabel1Book.h"

#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/tests/OfficeFixture.h"

#include "common/DayCount.h"
#include "core/tests/GlobalsGuard.h"
#include "personnel/ServiceHistory.h"

#include <QScopeGuard>
#include <QtTest>
#include <numeric>
#include <optional>

using namespace timeacc;

namespace {

double day(const QDate &d)
{
    return common::toDayCount(d);
}
double at(const QDate &d, int h, int m)
{
    return day(d) + h * kHour + m * kMinute;
}

// A fresh database with the data modules on it; the session number is fixed.
struct Fixture
{
    explicit Fixture(std::optional<db::SampleOptions> sample = std::nullopt)
    {
        if (sample) {
            dbtest::TestDatabase::Options o;
            o.sample = sample;
            office.emplace(o);
        } else {
            office.emplace();
        }
        GSessionNo = 4242;
        GNightOn = true;
        GNightBeg = 22 * kHour;
        GNightLen = 8 * kHour;
        GEvenOn = true;
        GEvenBeg = 18 * kHour;
        GEvenLen = 4 * kHour;
        GMultiDin = false;
        tab = std::make_unique<TDTab>(office->dm->pFIBdbUrv, office->dm->pFIBTrUrvSel);
        DTab = tab.get();
    }
    void exec(const QString &sql, const QVariantMap &params = {}) { office->exec(sql, params); }
    void ddl(const QString &sql)
    {
        db::Transaction tr(office->tdb.connection());
        tr.start();
        office->tdb.connection().executeImmediate(sql, tr);
        tr.commit();
    }

    std::optional<core::tests::Office> office;
    std::unique_ptr<TDTab> tab;
};

// One employee (USER_ID 1) with card 11 since 2025, a day shift 08:00-17:00 with lunch
// 12:00-13:00 on 12-14 March 2025 and nothing else.
const QDate kDay(2025, 3, 12);

void addEmployee(Fixture &f)
{
    f.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, CLI_KIND, CLI_N, VIP) "
           "values (1, 'Орлова', 'Анна', 'Павловна', 1, 11, '0')"_qs);
    f.exec(u"insert into CLITAB (N, CODE, NUM_KD) values (11, 11, '0000000B')"_qs);
    f.exec(u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS) values (1, 1, 11, :pD, 1)"_qs,
           {{u"pD"_qs, QDate(2025, 1, 1)}});
    f.exec(u"insert into GRAPHS (CODE, USER_ID, MON, FLOAT_DIN) values (1, 1, :pM, 0)"_qs, {{u"pM"_qs, QDate(2025, 3, 1)}});
    for (int k = 0; k < 3; ++k) {
        const QDate d = kDay.addDays(k);
        f.exec(u"insert into TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, P_OUT, MAX_AB) "
               "values (1, :pD, :pI, :pA, :pL1, :pL2, 60, 5, 5, 120, 15)"_qs,
               {{u"pD"_qs, day(d)}, {u"pI"_qs, at(d, 8, 0)}, {u"pA"_qs, 9 * kHour}, {u"pL1"_qs, at(d, 12, 0)},
                {u"pL2"_qs, at(d, 13, 0)}});
    }
}

void addEvent(Fixture &f, int n, int card, int ev, double dt)
{
    f.exec(u"insert into LOGTAB (N, DT, EV_N, CLI_N, USER_ID) values (:pN, :pDT, :pEV, :pC, 1)"_qs,
           {{u"pN"_qs, n}, {u"pDT"_qs, dt}, {u"pEV"_qs, ev}, {u"pC"_qs, card}});
}

const Employee kAnna{1, u"Орлова Анна Павловна"_qs, false};

QString fmt(double x)
{
    return QString::number(toMsec(x));
}

// Every figure of a day result, for comparing two of them exactly.
QStringList figures(const DayResult &r)
{
    return {r.SErr,          QString::number(r.FProg), QString::number(r.FLate), QString::number(r.FGo),
            QString::number(r.FErr), fmt(r.PIn),  fmt(r.POut),  fmt(r.PBr),  fmt(r.PDur), fmt(r.PN),
            fmt(r.PEv),      fmt(r.POv),  fmt(r.PHol),  fmt(r.TNoWork), fmt(r.DNorma), fmt(r.FirstIn),
            fmt(r.LastOut),  fmt(r.NOUv)};
}

db::SampleOptions sampleMonth()
{
    db::SampleOptions sample;
    sample.employees = 14;
    sample.months = 1;
    sample.firstMonth = QDate(2024, 5, 1);
    sample.accountingCases = true;
    return sample;
}

QVector<Employee> staffOf(Fixture &f)
{
    QVector<Employee> staff;
    db::Transaction tr(f.office->tdb.connection(), db::TransactionParams::reading());
    db::Query q(f.office->tdb.connection(), tr,
                u"select USER_ID, F_NAME||' '||S_NAME||' '||M_NAME, VIP from PERSONNEL where CLI_KIND > 0 order by USER_ID"_qs);
    q.exec();
    while (q.next())
        staff.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString() == u"1"_qs});
    return staff;
}

} // namespace

class TstTimeaccDb : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

private Q_SLOTS:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void procedures();
    void ownProcedures();
    void procedureFaults();
    void monthNormFromCalendar();
    void datasetsPrepare();
    void parity();
    void parityOfHardDays();
    void dayReasons_data();
    void dayReasons();
    void judgedOnBothPaths_data();
    void judgedOnBothPaths();
    void dismissalDayIsJudged();
    void spreadRead();
    void barMovesThroughALargeMonth();
};

// A day through the procedures: events of two cards (the card replaced at noon), a double
// tap, a leave pass; the session's rows are gone afterwards.
void TstTimeaccDb::procedures()
{
    Fixture f;
    addEmployee(f);
    f.exec(u"update HIST_PCARD set DATE_END = :pD where HIST_ID = 1"_qs, {{u"pD"_qs, day(kDay)}});
    f.exec(u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS) values (2, 1, 12, :pD, 1)"_qs,
           {{u"pD"_qs, day(kDay)}});
    addEvent(f, 1, 11, 7, at(kDay, 7, 50));
    addEvent(f, 2, 11, 7, at(kDay, 7, 50) + 10 * kSecond);
    addEvent(f, 3, 11, 8, at(kDay, 10, 0));
    addEvent(f, 4, 12, 7, at(kDay, 11, 0));
    addEvent(f, 5, 12, 9, at(kDay, 11, 1));      // an access-control event: not copied
    addEvent(f, 6, 12, 8, at(kDay, 17, 5));
    addEvent(f, 7, 12, 8, at(kDay, 21, 5));      // outside the window
    f.exec(u"insert into LEAVEPASS (CODE, USER_ID, TYPEPASS, DATBEG, DATEND) values (1, 1, '0', :pB, :pE)"_qs,
           {{u"pB"_qs, at(kDay, 10, 0)}, {u"pE"_qs, at(kDay, 11, 0)}});

    ErrorSink sink;
    const DayOutcome o = f.tab->analyseDayByProcedures(kAnna, kDay, sink);
    QCOMPARE(o.status, DayOutcome::Analysed);
    QCOMPARE(o.input.codS, 12);    // the latest card first
    QCOMPARE(o.input.codS1, 11);
    const DayResult &r = o.result;
    QCOMPARE(r.SErr, u"10000"_qs);   // the double tap
    QCOMPARE(fmt(r.PDur - day(kDay)), QString::number(8 * 3600000));
    QCOMPARE(fmt(r.NOUv), u"0"_qs);   // a paid pass is working time
    QVERIFY(!r.FLate && !r.FGo && !r.FProg && !r.FErr);
    QVERIFY(sink.isEmpty());
    QCOMPARE(f.office->scalar(u"select count(*) from TABCALC"_qs).toInt(), 0);

    // The same day through the month path.
    const MonthData data = loadMonth(f.office->dm->pFIBdbUrv, f.office->dm->pFIBTrUrvSel, {kAnna}, kDay);
    const QVector<DayOutcome> month = analyseMonthData(data, {kAnna}, TDTab::settings(), sink);
    const DayOutcome &m = month[kDay.day() - 1];
    QCOMPARE(m.status, DayOutcome::Analysed);
    QCOMPARE(figures(m.result), figures(r));
    // A day without a schedule row and a day without a card.
    QCOMPARE(month[0].status, DayOutcome::NoSchedule);
    f.exec(u"delete from HIST_PCARD"_qs);
    QCOMPARE(f.tab->analyseDayByProcedures(kAnna, kDay, sink).status, DayOutcome::NoCard);
    QCOMPARE(sink.errors().size(), 1);
}

void TstTimeaccDb::ownProcedures()
{
    Fixture f;
    QVERIFY(f.tab->monthPathAllowed());
    // A site's own body: the month path is not used.
    f.ddl(u"ALTER PROCEDURE CHECKTABCALC (CURRUS INTEGER) RETURNS (NROW INTEGER, ERRIN INTEGER, ERROUT INTEGER) "
          "AS BEGIN NROW = 0; ERRIN = 0; ERROUT = 0; END"_qs);
    QVERIFY(!eventProceduresAreOwn(f.office->dm->pFIBdbUrv));
    TDTab other(f.office->dm->pFIBdbUrv, f.office->dm->pFIBTrUrvSel);
    QVERIFY(!other.monthPathAllowed());
}

// A failing event procedure is an event fault of the day, collected for the run; the day is
// no truancy and no message box stops the run.
void TstTimeaccDb::procedureFaults()
{
    Fixture f;
    addEmployee(f);
    for (int k = 0; k < 3; ++k) {
        addEvent(f, 10 * k + 1, 11, 7, at(kDay.addDays(k), 7, 50));
        addEvent(f, 10 * k + 2, 11, 8, at(kDay.addDays(k), 17, 5));
    }
    core::MessageScript script;
    f.ddl(u"ALTER PROCEDURE SELMANEVENT (DV1 TIMESTAMP, DV2 TIMESTAMP, CARD1 INTEGER, CARD2 INTEGER, KONT INTEGER, "
          "CURRUS INTEGER) AS BEGIN INSERT INTO TABCALC (U_ID, CODE) VALUES (:CURRUS, NULL); END"_qs);
    ErrorSink sink;
    const DayResult r = f.tab->analyseDayByProcedures(kAnna, kDay, sink).result;
    QVERIFY(r.FErr);
    QVERIFY(!r.FProg);
    QCOMPARE(fmt(r.DNorma), QString::number(8 * 3600000));
    QCOMPARE(sink.errors().size(), 1);

    f.tab.reset();
    f.ddl(u"ALTER PROCEDURE CHECKTABCALC (CURRUS INTEGER) RETURNS (NROW INTEGER, ERRIN INTEGER, ERROUT INTEGER) "
          "AS BEGIN NROW = 1 / 0; END"_qs);
    f.ddl(u"ALTER PROCEDURE SELMANEVENT (DV1 TIMESTAMP, DV2 TIMESTAMP, CARD1 INTEGER, CARD2 INTEGER, KONT INTEGER, "
          "CURRUS INTEGER) AS BEGIN INSERT INTO TABCALC (U_ID, CODE, DT, EV_N) SELECT :CURRUS, N, DT, EV_N FROM LOGTAB "
          "WHERE CLI_N = :CARD1 AND DT BETWEEN :DV1 AND :DV2; END"_qs);
    f.tab = std::make_unique<TDTab>(f.office->dm->pFIBdbUrv, f.office->dm->pFIBTrUrvSel);
    sink.clear();
    const QVector<DayOutcome> month = f.tab->analyseMonth({kAnna}, kDay, sink);
    int analysed = 0;
    for (const DayOutcome &o : month) {
        if (o.status != DayOutcome::Analysed)
            continue;
        ++analysed;
        QVERIFY(o.result.FErr);
        QCOMPARE(fmt(o.result.PDur - day(o.date)), QString::number(8 * 3600000));   // the events still count
    }
    QCOMPARE(analysed, 3);
    QCOMPARE(sink.errors().size(), 3);
    QVERIFY(sink.lines().first().startsWith(u"Ошибка при обработке событий сотрудника Орлова Анна Павловна:\n"_qs));
    QVERIFY(script.shown().isEmpty());
}

// Russia's calendar of 2023 in the database: the twelve month norms and the year's 1973 hours.
void TstTimeaccDb::monthNormFromCalendar()
{
    Fixture f;
    const int holidays[][2] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {2, 23},
                               {3, 8}, {5, 1}, {5, 9}, {6, 12}, {11, 4}};
    for (const auto &h : holidays)
        f.exec(u"insert into HLDTAB (N, M, D) values (0, :pM, :pD)"_qs, {{u"pM"_qs, h[0]}, {u"pD"_qs, h[1]}});
    for (const QDate &d : {QDate(2023, 2, 24), QDate(2023, 5, 8), QDate(2023, 11, 6)})
        f.exec(u"insert into NEWWEEKEND (DAT) values (:pD)"_qs, {{u"pD"_qs, d}});
    QList<int> norms;
    for (int m = 1; m <= 12; ++m)
        norms.append(f.tab->CalcMonthNorm(m, 2023));
    QCOMPARE(norms, QList<int>({136, 143, 175, 160, 160, 168, 168, 184, 168, 176, 167, 168}));
    QCOMPARE(std::accumulate(norms.begin(), norms.end(), 0), 1973);
}

void TstTimeaccDb::datasetsPrepare()
{
    Fixture f;
    for (db::DataSet *ds : f.tab->findChildren<db::DataSet *>()) {
        ds->open();   // unset parameters read as NULL: no rows, but the statement is sound
        QVERIFY2(ds->isOpen(), qPrintable(ds->objectName()));
        ds->close();
    }
    QCOMPARE(TDTab::NameCol(16), u"G"_qs);
    QCOMPARE(TDTab::NameCol(15), u"U"_qs);
    QCOMPARE(TDTab::NameCol(31), u"V"_qs);
    QVERIFY(TDTab::NameCol(0).isEmpty() && TDTab::NameCol(32).isEmpty());

    // The day rows of a schedule carry their shift's name: named, unknown, none.
    addEmployee(f);
    f.exec(u"insert into SMENA (CODE, NAIM_K) values (7, 'Дневная')"_qs);
    f.exec(u"update TIMETABLE set COD_SMEN = 7 where DAT = :pD"_qs, {{u"pD"_qs, day(kDay)}});
    f.exec(u"update TIMETABLE set COD_SMEN = 8 where DAT = :pD"_qs, {{u"pD"_qs, day(kDay.addDays(1))}});
    f.tab->QTimeT->setParam(u"pGr"_qs, 1);
    f.tab->QTimeT->open();
    QStringList shifts;
    for (int r = 0; r < f.tab->QTimeT->recordCount(); ++r)
        shifts << f.tab->QTimeT->fieldAt(r, u"Smena"_qs).toString();
    f.tab->QTimeT->close();
    QCOMPARE(shifts, QStringList({u"Дневная"_qs, QString(), QString()}));
}

// A seeded month with the cases of time accounting: the month path and the per-day path give
// the same figures for every employee-day.
void TstTimeaccDb::parity()
{
    const db::SampleOptions sample = sampleMonth();
    Fixture f(sample);
    QVERIFY(f.tab->monthPathAllowed());

    const QVector<Employee> staff = staffOf(f);
    QCOMPARE(staff.size(), 14);

    ErrorSink monthSink, daySink;
    const QVector<DayOutcome> month = f.tab->analyseMonth(staff, sample.firstMonth, monthSink);
    const QVector<DayOutcome> perDay = f.tab->analyseMonthByProcedures(staff, sample.firstMonth, daySink);
    QCOMPARE(month.size(), perDay.size());
    QSet<QString> seen;
    for (int i = 0; i < month.size(); ++i) {
        const DayOutcome &a = month[i], &b = perDay[i];
        const QString where = QStringLiteral("%1 %2").arg(a.userId).arg(a.date.toString(Qt::ISODate));
        QCOMPARE(a.status, b.status);
        QVERIFY2(figures(a.result) == figures(b.result),
                 qPrintable(where + u": "_qs + figures(a.result).join(u' ') + u" / "_qs + figures(b.result).join(u' ')));
        QCOMPARE(a.input.codS, b.input.codS);
        QCOMPARE(a.input.codS1, b.input.codS1);
        QCOMPARE(a.input.absences.size(), b.input.absences.size());
        const DayResult &r = a.result;
        if (a.input.endD > day(a.date) + 1)
            seen << u"night"_qs;
        if (a.input.upD != 0 && a.input.endD > day(a.date) + 1)
            seen << u"clock"_qs;
        if (r.SErr[2] == u'1')
            seen << u"no entry"_qs;
        if (r.SErr[3] == u'1')
            seen << u"no exit"_qs;
        if (r.SErr[0] == u'1')
            seen << u"double entry"_qs;
        if (r.SErr[1] == u'1')
            seen << u"double exit"_qs;
        if (r.FLate)
            seen << u"late"_qs;
        if (r.FGo)
            seen << u"early"_qs;
        if (r.NOUv > 0)
            seen << u"leave pass"_qs;
        if (r.POv > 0)
            seen << u"overtime"_qs;
        if (r.PHol > 0)
            seen << u"holiday"_qs;
        if (a.input.codS1 != 0)
            seen << u"two cards"_qs;
        if (a.input.vip)
            seen << u"vip"_qs;
        if (a.input.flDin)
            seen << u"floating lunch"_qs;
        if (!a.input.absences.isEmpty())
            seen << u"absence"_qs;
    }
    QCOMPARE(monthSink.errors().size(), daySink.errors().size());

    // A run's staff read alone: two employees among codes nobody holds, one of them twice;
    // a short run binds its codes in slices (the last one padded), a long one reads the period
    // and keeps its own rows. Each employee comes once, with the days of the full run.
    const auto all = byEmployee(month);
    for (const int fillers : {38, 600}) {
        QVector<Employee> run;
        for (int i = 0; i < fillers; ++i)
            run.append({100000 + i, u"Нет"_qs, false});
        run.insert(0, staff[3]);
        run.insert(fillers - 3, staff[9]);
        run.append(staff[3]);
        ErrorSink runSink;
        const QVector<DayOutcome> part = f.tab->analyseMonth(run, sample.firstMonth, runSink);
        QCOMPARE(part.size(), (fillers + 2) * sample.firstMonth.daysInMonth());
        const auto days = byEmployee(part);
        QCOMPARE(days.size(), fillers + 2);
        // Nobody holds a card there: no card, and no schedule row either.
        QVERIFY(days.value(100007).front().status == DayOutcome::NoCard && days.value(100007).front().noRow);
        for (const int uid : {staff[3].userId, staff[9].userId}) {
            const std::span<const DayOutcome> got = days.value(uid), want = all.value(uid);
            QCOMPARE(got.size(), std::size_t(sample.firstMonth.daysInMonth()));
            for (std::size_t i = 0; i < got.size(); ++i) {
                QCOMPARE(got[i].date, want[i].date);
                QCOMPARE(got[i].status, want[i].status);
                QCOMPARE(figures(got[i].result), figures(want[i].result));
            }
        }
    }

    // A run made at 10:00 of the 14th: the days up to the 12th as in the full run; the 13th as
    // well unless its event window was still open (a night shift); every later day comes back not
    // judged through both paths, with its schedule (for the norm), its card and the absences that
    // cover it, no result and no error line. A later date without a row is not judged either.
    MonthOptions opt;
    const QDate today = sample.firstMonth.addDays(13);
    opt.now = at(today, 10, 0);
    ErrorSink cutMonthSink, cutDaySink;
    const QVector<DayOutcome> cut = f.tab->analyseMonth(staff, sample.firstMonth, cutMonthSink, opt);
    const QVector<DayOutcome> cutPerDay = f.tab->analyseMonthByProcedures(staff, sample.firstMonth, cutDaySink, opt);
    QCOMPARE(cut.size(), month.size());
    QCOMPARE(cutPerDay.size(), month.size());
    int notYet = 0, openYesterday = 0;
    for (int i = 0; i < cut.size(); ++i) {
        const DayOutcome &a = cut[i], &b = cutPerDay[i], &full = month[i];
        QCOMPARE(a.status, b.status);
        QCOMPARE(a.noRow, b.noRow);
        QCOMPARE(figures(a.result), figures(b.result));
        QCOMPARE(a.input.absences.size(), full.input.absences.size());
        QCOMPARE(b.input.absences.size(), full.input.absences.size());
        const bool fullNoRow = full.status == DayOutcome::NoSchedule || full.noRow;
        const bool stillOpen = a.date == today.addDays(-1) && !fullNoRow && toMsec(dayCloses(full.input)) >= toMsec(opt.now);
        if (a.date < today && !stillOpen) {
            QCOMPARE(a.status, full.status);
            QCOMPARE(figures(a.result), figures(full.result));
            continue;
        }
        openYesterday += stillOpen;
        QCOMPARE(a.status, DayOutcome::NotYet);
        QCOMPARE(a.noRow, fullNoRow);
        notYet += !a.noRow;
        QCOMPARE(figures(a.result), figures(DayResult()));
        QCOMPARE(a.input.dBegin, full.input.dBegin);
        QCOMPARE(a.input.endD, full.input.endD);
        QCOMPARE(a.input.codS, full.input.codS);
    }
    QVERIFY(openYesterday > 0);   // the sample has night shifts
    QCOMPARE(notYet - openYesterday,
             int(std::count_if(month.begin(), month.end(), [&](const DayOutcome &o) {
                 return o.date >= today && o.status != DayOutcome::NoSchedule && !o.noRow;
             })));
    QCOMPARE(cutMonthSink.errors().size(), cutDaySink.errors().size());
    for (const RunError &e : cutMonthSink.errors())
        QVERIFY2(common::dateOfDayCount(e.date) < today, qPrintable(e.text));

    const QStringList cases = {u"night"_qs, u"clock"_qs, u"no entry"_qs, u"no exit"_qs, u"double entry"_qs,
                             u"double exit"_qs, u"late"_qs, u"early"_qs, u"leave pass"_qs, u"overtime"_qs,
                             u"holiday"_qs, u"two cards"_qs, u"vip"_qs, u"floating lunch"_qs, u"absence"_qs};
    for (const QString &c : cases)
        QVERIFY2(seen.contains(c), qPrintable(c));
}

// Days whose figures hang on exact times and on the kind of a leave pass, stored in the
// database (so their times come back as the engine stores them): both paths give the same
// figures, and the ones that matter are as a timekeeper expects.
void TstTimeaccDb::parityOfHardDays()
{
    Fixture f;
    addEmployee(f);   // day shifts 08:00-17:00 on 12-14 March, card 11
    auto shiftOn = [&](const QDate &d, int h, int lenH, int lunchH) {
        f.exec(u"insert into TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, P_OUT, MAX_AB) "
               "values (1, :pD, :pI, :pA, :pL1, :pL2, 60, 5, 5, 120, 15)"_qs,
               {{u"pD"_qs, day(d)}, {u"pI"_qs, at(d, h, 0)}, {u"pA"_qs, lenH * kHour}, {u"pL1"_qs, at(d, lunchH, 0)},
                {u"pL2"_qs, at(d, lunchH + (lunchH != 0), 0)}});
    };
    const QDate d17(2025, 3, 17), d18(2025, 3, 18), d19(2025, 3, 19), d20(2025, 3, 20), d21(2025, 3, 21);
    shiftOn(d17, 8, 9, 12);
    shiftOn(d18, 8, 9, 12);
    shiftOn(d19, 20, 12, 0);   // a night shift without lunch, joined to the next day's shift
    shiftOn(d20, 8, 9, 12);
    shiftOn(d21, 8, 9, 12);
    int n = 0;
    auto ev = [&](const QDate &d, int kind, int h, int m, int s = 0) {
        addEvent(f, ++n, 11, kind, at(d, h, m) + s * kSecond);
    };
    auto pass = [&](const QDate &d, const char *type, int h1, int m1, int h2, int m2) {
        f.exec(u"insert into LEAVEPASS (CODE, USER_ID, TYPEPASS, DATBEG, DATEND) values (:pC, 1, :pT, :pB, :pE)"_qs,
               {{u"pC"_qs, ++n}, {u"pT"_qs, QString::fromLatin1(type)}, {u"pB"_qs, at(d, h1, m1)}, {u"pE"_qs, at(d, h2, m2)}});
    };
    const QDate d12 = kDay, d13 = kDay.addDays(1), d14 = kDay.addDays(2);
    // 12th: a paid pass between an exit and an entry.
    for (const auto &[k, h] : {std::pair{7, 8}, {8, 10}, {7, 11}, {8, 17}})
        ev(d12, k, h, 0);
    pass(d12, "0", 10, 0, 11, 0);
    // 13th: an unpaid pass over the whole shift, no events.
    pass(d13, "1", 8, 0, 17, 0);
    // 14th: an unpaid pass at the shift start after an early visit.
    ev(d14, 7, 7, 50), ev(d14, 8, 8, 0), ev(d14, 7, 10, 0), ev(d14, 8, 17, 0);
    pass(d14, "1", 8, 0, 10, 0);
    // 17th: an unpaid pass just after an entry within the allowance.
    ev(d17, 7, 8, 3), ev(d17, 8, 8, 4), ev(d17, 7, 10, 0), ev(d17, 8, 17, 0);
    pass(d17, "1", 8, 4, 10, 0);
    // 18th: two absences each exactly at the longest absence (15 minutes and a second).
    ev(d18, 7, 7, 55), ev(d18, 8, 9, 0), ev(d18, 7, 9, 15, 1), ev(d18, 8, 14, 0), ev(d18, 7, 14, 15, 1);
    ev(d18, 8, 16, 54, 59);   // and an exit exactly at the early-leaving allowance
    // 19th: back in before midnight and on into the next day's shift.
    ev(d19, 7, 19, 55), ev(d19, 8, 23, 0), ev(d19, 7, 23, 30);
    // 21st: back at the end of a paid pass at the shift start.
    ev(d21, 7, 10, 0), ev(d21, 8, 17, 0);
    pass(d21, "0", 8, 0, 10, 0);

    ErrorSink monthSink, daySink;
    const QVector<DayOutcome> month = f.tab->analyseMonth({kAnna}, kDay, monthSink);
    const QVector<DayOutcome> perDay = f.tab->analyseMonthByProcedures({kAnna}, kDay, daySink);
    QCOMPARE(month.size(), perDay.size());
    for (int i = 0; i < month.size(); ++i) {
        QCOMPARE(month[i].status, perDay[i].status);
        QVERIFY2(figures(month[i].result) == figures(perDay[i].result),
                 qPrintable(month[i].date.toString(Qt::ISODate) + u": "_qs + figures(month[i].result).join(u' ')
                            + u" / "_qs + figures(perDay[i].result).join(u' ')));
    }
    auto res = [&](const QDate &d) { return month[d.day() - 1].result; };
    const QString h8 = QString::number(8 * 3600000);
    QCOMPARE(fmt(res(d12).NOUv), u"0"_qs);
    QCOMPARE(fmt(res(d12).PDur - day(d12)), h8);
    QVERIFY(!res(d13).FProg);
    QCOMPARE(fmt(res(d13).NOUv), h8);
    QCOMPARE(fmt(res(d13).DNorma), h8);
    QCOMPARE(fmt(res(d13).PDur), u"0"_qs);
    QCOMPARE(fmt(res(d14).PIn), fmt(at(d14, 8, 0)));
    QCOMPARE(fmt(res(d14).PDur - day(d14)), QString::number(6 * 3600000));
    QCOMPARE(fmt(res(d17).PIn), fmt(at(d17, 8, 0)));
    QCOMPARE(fmt(res(d17).PDur - day(d17)), QString::number(6 * 3600000 + 4 * 60000));
    QCOMPARE(fmt(res(d18).PDur - day(d18)), h8);
    QCOMPARE(fmt(res(d18).TNoWork), u"0"_qs);
    QVERIFY(!res(d18).FGo);
    QCOMPARE(fmt(res(d19).LastOut), u"0"_qs);
    QCOMPARE(res(d19).SErr, u"00000"_qs);
    QVERIFY(!res(d21).FLate);
    QCOMPARE(fmt(res(d21).PDur - day(d21)), h8);
}

// Which days a run judges, through both paths alike: day shifts on 12-14 March (none on the 11th
// or the 15th), worked on the 12th with overtime till 22:00, at work since 07:55 on the 13th, a
// vacation on the 14th. Statuses of the 11th to the 15th: S no schedule, A analysed, N not judged
// yet, V not judged yet with its vacation, R not judged yet without a row.
void TstTimeaccDb::judgedOnBothPaths_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("statuses");
    QTest::addColumn<QString>("faults13");   // SErr of the 13th when judged
    QTest::newRow("12th 21:30: the overtime keeps the window open") << QDateTime(QDate(2025, 3, 12), QTime(21, 30)) << "SNNVR" << "";
    QTest::newRow("13th 10:00: at work since the morning") << QDateTime(QDate(2025, 3, 13), QTime(10, 0)) << "SANVR" << "";
    QTest::newRow("14th 21:00: the window of the 14th just closing") << QDateTime(QDate(2025, 3, 14), QTime(21, 0)) << "SAAVR" << "00010";
    QTest::newRow("15th 00:00:01") << QDateTime(QDate(2025, 3, 15), QTime(0, 0, 1)) << "SAAAR" << "00010";
    QTest::newRow("16th: every day judged") << QDateTime(QDate(2025, 3, 16), QTime(0, 0, 1)) << "SAAAS" << "00010";
}

void TstTimeaccDb::judgedOnBothPaths()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, statuses);
    QFETCH(QString, faults13);
    Fixture f;
    addEmployee(f);
    const QDate d12 = kDay, d13 = kDay.addDays(1), d14 = kDay.addDays(2);
    addEvent(f, 1, 11, 7, at(d12, 7, 55));
    addEvent(f, 2, 11, 8, at(d12, 22, 0));
    addEvent(f, 3, 11, 7, at(d13, 7, 55));
    f.exec(u"insert into OVERTIME (CODE, USER_ID, DAT, DATBEG, DATEND, TYPEOVER) values (1, 1, :pD, :pB, :pE, '1')"_qs,
           {{u"pD"_qs, day(d12)}, {u"pB"_qs, at(d12, 17, 0)}, {u"pE"_qs, at(d12, 22, 0)}});
    f.exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D, WTIME, WDAY, PDAY) values (5, 'ОТ', 'Отпуск', '0', '0', '0')"_qs);
    f.exec(u"insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N, DAT_K) values (1, 1, 5, :pD, :pD)"_qs, {{u"pD"_qs, day(d14)}});

    MonthOptions opt;
    opt.now = common::toDayCount(now);
    ErrorSink monthSink, daySink;
    const QVector<DayOutcome> month = f.tab->analyseMonth({kAnna}, kDay, monthSink, opt);
    const QVector<DayOutcome> perDay = f.tab->analyseMonthByProcedures({kAnna}, kDay, daySink, opt);
    QCOMPARE(month.size(), perDay.size());
    auto letter = [](const DayOutcome &o) {
        switch (o.status) {
        case DayOutcome::NoSchedule: return u'S';
        case DayOutcome::NoCard: return u'C';
        case DayOutcome::Analysed: return u'A';
        case DayOutcome::NotYet: return o.noRow ? u'R' : o.input.absences.isEmpty() ? u'N' : u'V';
        }
        return u'?';
    };
    for (const QVector<DayOutcome> *run : {&month, &perDay}) {
        QString got;
        for (int d = 11; d <= 15; ++d)
            got += letter(run->at(d - 1));
        QCOMPARE(got, statuses);
        const DayOutcome &o13 = run->at(12);
        if (o13.status == DayOutcome::Analysed)
            QCOMPARE(o13.result.SErr, faults13);
        else
            QCOMPARE(figures(o13.result), figures(DayResult()));
        // The overtime of the 12th counted once the day is judged.
        if (run->at(11).status == DayOutcome::Analysed)
            QCOMPARE(fmt(run->at(11).result.POv), QString::number(5 * 3600000));
    }
    for (int i = 0; i < month.size(); ++i)
        QCOMPARE(figures(month[i].result), figures(perDay[i].result));
    // No error line for a day not judged: no missing card, no missing exit.
    QCOMPARE(monthSink.errors().size(), daySink.errors().size());
    QVERIFY(monthSink.isEmpty());
}

// Anna is dismissed on the 13th, her last working day: the timesheet of March plans and
// judges that day like any other (its shift and norm, truancy without events) and lists no
// missing schedule for it; the 14th, after the dismissal, has no schedule row any more.
void TstTimeaccDb::dismissalDayIsJudged()
{
    Fixture f;
    addEmployee(f);
    const QDate d13 = kDay.addDays(1);
    personnel::history::dismiss(f.office->tdb.connection(), {1, 11, d13, 0, {}, u"admin"_qs});
    MonthOptions opt;
    opt.now = common::toDayCount(QDateTime(QDate(2025, 4, 1), QTime(0, 0)));
    ErrorSink sink;
    const QVector<DayOutcome> month = f.tab->analyseMonth({kAnna}, kDay, sink, opt);
    const DayOutcome &o13 = month.at(12);
    QCOMPARE(o13.status, DayOutcome::Analysed);
    QCOMPARE(month.at(13).status, DayOutcome::NoSchedule);
    const tabel1::DayFigures fig = tabel1::dayFigures(o13, TDTab::settings(), {});
    QCOMPARE(fig.state, tabel1::DayFigures::Analysed);
    QVERIFY(fig.hasNorm);
    QCOMPARE(fig.normHours, 8.0);
    QVERIFY(fig.truancy);
    QStringList errors;
    tabel1::dayErrors(fig, kAnna.fio, d13, true, errors);
    QVERIFY2(errors.filter(u"нет графика"_qs).isEmpty(), qPrintable(errors.join(u'\n')));
}

namespace {

// What becomes of one day of Anna's (rows 12-14 March, card 11 from 1 January) after `setup`,
// through either path.
struct ReasonCase
{
    const char *name;
    std::function<void(Fixture &)> setup;
    QDate date;
    DayOutcome::Status status;
    bool scheduled;
    QList<RunError::Kind> errors;
    bool failed;   // the analysis could not judge the day
};

void cardFrom(Fixture &f, const QDate &d)
{
    f.exec(u"update HIST_PCARD set DATE_START = :pD where HIST_ID = 1"_qs, {{u"pD"_qs, d}});
}

void refuseLateness(Fixture &f)
{
    f.exec(u"update TIMETABLE set P_IN = 1440 where DAT = :pD"_qs, {{u"pD"_qs, day(kDay)}});
}

void vacationOn(Fixture &f, const QDate &d)
{
    f.exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D, WTIME, WDAY, PDAY) values (4, 'ОТ', 'Отпуск', '0', '0', '0')"_qs);
    f.exec(u"insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N, DAT_K) values (1, 1, 4, :pD, :pD)"_qs, {{u"pD"_qs, d}});
}

const QVector<ReasonCase> &reasonCases()
{
    using K = RunError::Kind;
    const QDate noRow = kDay.addDays(-1);
    static const QVector<ReasonCase> cases = {
        // The card is asked before the schedule row.
        {"no card and no schedule row", [](Fixture &f) { cardFrom(f, kDay.addDays(1)); }, noRow, DayOutcome::NoCard,
         false, {K::NoCard}, false},
        {"no card on a day with a schedule row", [](Fixture &f) { cardFrom(f, kDay.addDays(1)); }, kDay,
         DayOutcome::NoCard, true, {K::NoCard}, false},
        {"a card and no schedule row", [](Fixture &) {}, noRow, DayOutcome::NoSchedule, false, {}, false},
        // A counted absence needs no analysis: the row's refused tolerance cannot fail the day.
        {"vacation on a row with a refused tolerance",
         [](Fixture &f) {
             refuseLateness(f);
             vacationOn(f, kDay);
         },
         kDay, DayOutcome::Analysed, true, {}, false},
        {"refused tolerance without an absence", [](Fixture &f) { refuseLateness(f); }, kDay, DayOutcome::Analysed,
         true, {K::BadTolerance}, true},
    };
    return cases;
}

} // namespace

void TstTimeaccDb::dayReasons_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < reasonCases().size(); ++i)
        QTest::newRow(reasonCases()[i].name) << i;
}

void TstTimeaccDb::dayReasons()
{
    QFETCH(int, index);
    const ReasonCase &c = reasonCases()[index];
    Fixture f;
    addEmployee(f);
    addEvent(f, 1, 11, 7, at(kDay, 7, 55));
    addEvent(f, 2, 11, 8, at(kDay, 17, 5));
    c.setup(f);
    QVERIFY(f.tab->monthPathAllowed());
    ErrorSink monthSink, daySink;
    const DayOutcome m = f.tab->analyseMonth({kAnna}, kDay, monthSink)[c.date.day() - 1];
    const DayOutcome d = f.tab->analyseMonthByProcedures({kAnna}, kDay, daySink)[c.date.day() - 1];
    struct Path
    {
        const char *name;
        const DayOutcome &o;
        const ErrorSink &sink;
    };
    for (const Path &p : {Path{"month", m, monthSink}, Path{"per day", d, daySink}}) {
        const DayOutcome &o = p.o;
        const ErrorSink &sink = p.sink;
        const QByteArray where = QByteArray(p.name) + ": " + c.name;
        QVERIFY2(o.date == c.date && o.status == c.status, where.constData());
        QVERIFY2((o.status == DayOutcome::NoSchedule || o.noRow) == !c.scheduled, where.constData());
        QVERIFY2(o.result.FErr == c.failed, where.constData());
        QList<RunError::Kind> kinds;
        for (const RunError &e : sink.errors())
            if (common::dateOfDayCount(e.date) == c.date)
                kinds << e.kind;
        QVERIFY2(kinds == c.errors, where.constData());
        QVERIFY2(sink.failures().contains({1, c.date}) == c.failed, where.constData());
    }
    QCOMPARE(figures(m.result), figures(d.result));
}

QTEST_MAIN(TstTimeaccDb)
#include "tst_timeacc_db.moc"

// A large run reads the day rows and half of the events through two reader connections and
// analyses in several threads: the same data, and the same outcomes and errors in the same order
// as on one connection in one thread. An event at the very middle of the event window, read by
// both halves, comes once. Through a transaction that may write nothing is read beside it.
void TstTimeaccDb::spreadRead()
{
    const db::SampleOptions sample = sampleMonth();
    Fixture f(sample);
    const QVector<Employee> staff = staffOf(f);
    db::Connection &conn = f.office->dm->pFIBdbUrv;
    db::Transaction &tr = f.office->dm->pFIBTrUrvSel;

    const MonthData first = loadMonth(conn, tr, staff, sample.firstMonth);
    const int card = first.cards.value(staff[0].userId).front().cliN;
    addEvent(f, 990001, card, 7, (first.w1 + first.w2) / 2);
    // Two employees in different threads' shares without a card: an error line for each of
    // their days, in the order of the staff.
    f.exec(u"delete from HIST_PCARD where USER_ID in (:pA, :pB)"_qs, {{u"pA"_qs, staff[2].userId}, {u"pB"_qs, staff[11].userId}});

    const MonthData one = loadMonth(conn, tr, staff, sample.firstMonth);
    MonthReaders readers(1);
    const MonthData spread = loadMonth(conn, tr, staff, sample.firstMonth, &readers);
    QCOMPARE(spread.statements, one.statements + 1);   // the events in two halves
    QCOMPARE(spread.schedule.size(), one.schedule.size());
    for (auto it = one.schedule.cbegin(); it != one.schedule.cend(); ++it) {
        const QVector<MonthData::DayRow> &got = spread.schedule.value(it.key());
        QCOMPARE(got.size(), it->size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY(got[i].code == (*it)[i].code && got[i].dat == (*it)[i].dat && got[i].row.timeI == (*it)[i].row.timeI);
    }
    QCOMPARE(spread.events.keys().size(), one.events.keys().size());
    for (auto it = one.events.cbegin(); it != one.events.cend(); ++it) {
        QVector<int> a, b;
        for (const LogEvent &e : *it)
            a.append(e.n);
        for (const LogEvent &e : spread.events.value(it.key()))
            b.append(e.n);
        QCOMPARE(b, a);
    }
    int middle = 0;
    for (const LogEvent &e : spread.events.value(card))
        middle += e.n == 990001;
    QCOMPARE(middle, 1);

    // Each thread builds its own share of the outcomes in place: every employee-day once, in
    // the order of the staff, whole (its input as well as its figures), whatever the number of
    // threads; a repeated employee is skipped.
    ErrorSink oneSink;
    const QVector<DayOutcome> a = analyseMonthData(one, staff, TDTab::settings(), oneSink, {}, 1);
    QCOMPARE(a.size(), staff.size() * sample.firstMonth.daysInMonth());
    QVERIFY(!oneSink.isEmpty());
    const QVector<Employee> repeated = staff + QVector<Employee>{staff[4]};
    for (int threads : {2, 3, 4}) {
        ErrorSink threadSink;
        const QVector<DayOutcome> b = analyseMonthData(spread, repeated, TDTab::settings(), threadSink, {}, threads);
        QCOMPARE(b.size(), a.size());
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QByteArray where = QByteArray::number(threads) + " threads, outcome " + QByteArray::number(i);
            QVERIFY2(b[i].userId == a[i].userId && b[i].date == a[i].date, where.constData());
            QVERIFY2(b[i].status == a[i].status && b[i].noRow == a[i].noRow, where.constData());
            const DayInput &x = a[i].input, &y = b[i].input;
            QVERIFY2(y.userId == x.userId && y.fio == x.fio && y.dr == x.dr && y.dBegin == x.dBegin && y.endD == x.endD
                         && y.codS == x.codS && y.codS1 == x.codS1 && y.absences.size() == x.absences.size()
                         && y.overtime.size() == x.overtime.size(),
                     where.constData());
            QVERIFY2(figures(b[i].result) == figures(a[i].result), where.constData());
        }
        QCOMPARE(threadSink.lines(), oneSink.lines());
    }

    // A second run through the same readers (they stay attached), and a run through an update
    // transaction, which reads everything itself.
    QCOMPARE(loadMonth(conn, tr, staff, sample.firstMonth, &readers).statements, spread.statements);
    db::Transaction upd(conn, db::TransactionParams::update());
    QCOMPARE(loadMonth(conn, upd, staff, sample.firstMonth, &readers).statements, one.statements);
}

// A month of a few thousand employees (too many for lists of codes: the day rows and the
// events are read in pieces of the period, beside two readers, and analysed in several
// threads) moves the bar while it is read and while it is analysed: many values before the
// month's step is done, never going back. What the pieces read is what a list of codes reads.
void TstTimeaccDb::barMovesThroughALargeMonth()
{
    // A sample's statements pass the run's 4096 rows only now and then: a look every 64 rows
    // makes each of them move the bar as it reads, and the reading's counts below are beyond
    // what the ends of its statements alone give (about ten values, six and two by stage).
    setRowsBetweenTellsForTests(64);
    const auto back = qScopeGuard([] { setRowsBetweenTellsForTests(0); });
    db::SampleOptions sample;
    sample.employees = 2500;
    sample.months = 1;
    sample.firstMonth = QDate(2024, 5, 1);
    Fixture f(sample);
    const QVector<Employee> staff = staffOf(f);
    QVERIFY(staff.size() > kMonthWideRun);

    QList<int> bar;
    RunHooks hooks;
    hooks.progress = [&bar](int value, int) { bar << value; };
    ReportRun run(RunSetup(), hooks);
    run.planSteps(3);   // the month, then two departments
    bar.clear();
    const MonthRun month = analyseMonths(run, *f.tab, staff, sample.firstMonth, sample.firstMonth, {});
    QCOMPARE(int(month.months.front().outcomes.size()), int(staff.size()) * 31);
    const QSet<int> values(bar.begin(), bar.end());
    QVERIFY2(values.size() >= 10, qPrintable(QString::number(values.size())));
    QVERIFY(std::is_sorted(bar.begin(), bar.end()));
    QCOMPARE(bar.last(), 1000);   // the first of three steps, whole

    // The first employees' rows and events as the whole run's pieces read them, and as a list
    // of their codes reads them.
    db::Connection &conn = f.office->dm->pFIBdbUrv;
    db::Transaction &tr = f.office->dm->pFIBTrUrvSel;
    MonthReaders readers;
    const MonthData wide = loadMonth(conn, tr, staff, sample.firstMonth, &readers);
    const QVector<Employee> some = staff.mid(0, 20);
    const MonthData listed = loadMonth(conn, tr, some, sample.firstMonth);
    for (const Employee &e : some) {
        auto rows = [&e](const MonthData &m) {
            QList<QPair<qint64, int>> out;
            for (const MonthData::DayRow &r : m.schedule.value(e.userId))
                out << qMakePair(r.dat, r.code);
            std::sort(out.begin(), out.end());
            return out;
        };
        QVERIFY(!rows(listed).isEmpty());
        QCOMPARE(rows(wide), rows(listed));
    }
    QVERIFY(!listed.events.isEmpty());
    for (auto it = listed.events.cbegin(); it != listed.events.cend(); ++it) {
        QVector<int> a, b;
        for (const LogEvent &e : *it)
            a << e.n;
        for (const LogEvent &e : wide.events.value(it.key()))
            b << e.n;
        QCOMPARE(b, a);
    }

    // The attendance timesheet of every department: the month is the first half of the bar
    // (its reading, then its analysis), each workbook a step of the rest. Each stage moves the
    // bar in steps of its own work: the statements read, each hundredth of the staff analysed,
    // the employees and departments written.
    QTemporaryDir out;
    RunSetup setup;
    setup.progDir = QStringLiteral(KORV_TEMPLATE_DIR) + u'/';
    setup.reportsPath = out.path() + u'/';
    setup.templateName = u"Template_Tabel.xlsx"_qs;
    setup.sheets = {u"Tab"_qs, u"Error"_qs, u"Form"_qs};
    setup.errorSheet = u"Error"_qs;
    QList<QPair<int, int>> shown;
    QString label;
    QHash<QString, QSet<int>> byStage;   // the bar's values under each label
    RunHooks bookHooks;
    bookHooks.status = [&label](const QString &text) { label = text; };
    bookHooks.progress = [&](int value, int maximum) {
        shown << qMakePair(value, maximum);
        byStage[label].insert(value);
    };
    ReportRun book(setup, bookHooks);
    QVERIFY(book.checkTemplate());
    tabel1::Request req;
    req.scope = tabel1::Request::Scope::All;
    req.month = sample.firstMonth;
    req.settings = TDTab::settings();
    shown.clear();
    tabel1::build(book, *f.tab, conn, tr, req);
    const int books = int(book.results().size());
    QVERIFY(books > 1);
    const double readingEnd = 0.5 * TDTab::kMonthBarReading / TDTab::kMonthBarParts;
    QSet<int> reading, analysis, writing;
    QList<int> told;
    for (const auto &[value, maximum] : std::as_const(shown)) {
        if (maximum <= 0)
            continue;
        QCOMPARE(maximum, 2 * books * 1000);
        told << value;
        const double x = double(value) / maximum;
        (x <= readingEnd ? reading : x <= 0.5 ? analysis : writing).insert(value);
    }
    QVERIFY(std::is_sorted(told.begin(), told.end()));
    QCOMPARE(told.last(), 2 * books * 1000);
    const QString counts = QStringLiteral("reading %1, analysis %2, writing %3 (%4 workbooks)")
                               .arg(reading.size()).arg(analysis.size()).arg(writing.size()).arg(books);
    QVERIFY2(reading.size() >= 100, qPrintable(counts));
    QVERIFY2(analysis.size() >= 90, qPrintable(counts));
    QVERIFY2(writing.size() >= staff.size() / 2, qPrintable(counts));

    // The status line names each stage of the month as it comes, and the bar moves within each:
    // the events, half the period on each connection, in steps of the rows they read.
    QStringList stages;
    for (auto it = byStage.cbegin(); it != byStage.cend(); ++it)
        stages << it.key() + u' ' + QString::number(it->size());
    const QString seen = stages.join(u", "_qs);
    QVERIFY2(byStage.value(u"Идет расчет табеля: чтение графиков ..."_qs).size() >= 25, qPrintable(seen));
    QVERIFY2(byStage.value(u"Идет расчет табеля: чтение проходов ..."_qs).size() >= 100, qPrintable(seen));
    QVERIFY2(byStage.value(u"Идет расчет табеля: анализ дней ..."_qs).size() >= 90, qPrintable(seen));
}
