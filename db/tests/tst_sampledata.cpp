// The sample-data generator: the same seed gives the same rows, and the rows hang together
// the way the programs expect them.

#include "common/Clock.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SampleData.h"
#include "db/Transaction.h"
#include "db/testing/TestDatabase.h"
#include "PlanStatements.h"

#include <QSet>
#include <QTest>

using namespace db;

namespace {

// Builds small sample databases and checks by SQL that the generator's rows repeat for a seed and
// agree with each other across tables. Option values flow from this function through withSample
// into a TestDatabase, whose connection is then read by dump, by scalar or by a query in the test
// itself. The expected counts in rowsHangTogether follow from the 40 employees and two months set
// here, so changing these numbers means changing the checks too. One thing is shared between
// tests: the program-wide fixed clock, which cleanup resets.
SampleOptions smallSample(quint32 seed)
{
    SampleOptions o;
    o.seed = seed;
    o.employees = 40;
    o.months = 2;
    // Two months from here are March and April 2024, 31 + 30 = 61 days, the figure the schedule
    // counts rest on.
    o.firstMonth = QDate(2024, 3, 1);   // holds a holiday (8 March) on a weekday
    // A Wednesday inside the second month: the schedule rows go on to 30 April while the passes
    // stop here, so the two can be told apart.
    o.eventsUntil = QDate(2024, 4, 10);
    return o;
}

dbtest::TestDatabase::Options withSample(const SampleOptions &s)
{
    dbtest::TestDatabase::Options o;
    o.sample = s;
    return o;
}

// The rows of the tables the generator writes, as text, in key order.
QString dump(Connection &conn)
{
    // A table missing from this list is not compared at all, so a table the generator starts to
    // write has to be added by hand.
    static const QStringList tables = {"DEPARTMENT", "STRUCTURE",  "PROFESSION", "PERSONNEL", "CLITAB",
                                       "CLI_EXPIRE", "HIST_PCARD", "PERS_HISTORY", "SHABL",   "SMENA",
                                       "SH_FIELD",   "GRAPHS",     "TIMETABLE",  "HLDTAB",    "KORV_TERMINAL",
                                       "LOGTAB"};
    Transaction tr(conn, TransactionParams::reading());
    QString out;
    for (const QString &t : tables) {
        // Without an order the server may return equal contents in different sequences, and two
        // equal databases would give different text. The sort uses the first two columns of each
        // table.
        Query q(conn, tr, QStringLiteral("select * from ") + t + QStringLiteral(" order by 1, 2"));
        q.exec();
        // The table name gets a line of its own, so rows of neighbouring tables cannot run
        // together in the comparison.
        out += t + u'\n';
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells.append(q.value(i).toString());
            out += cells.join(u'|') + u'\n';
        }
    }
    return out;
}

// Reads in a transaction of its own that ends on return, so it can be called while the caller
// holds another one open on the same connection, as rowsHangTogether does.
QVariant scalar(Connection &conn, const QString &sql)
{
    Transaction tr(conn, TransactionParams::reading());
    Query q(conn, tr, sql);
    return q.scalar();
}

bool isHoliday(const QDate &d)
{
    // Month and day pairs that hold for any year, without days off moved to another date. For the
    // months under test the set has to agree with the holidays the generator uses; of these only 8
    // March falls in March or April.
    static const QSet<QPair<int, int>> days = {{1, 1}, {1, 7}, {2, 23}, {3, 8}, {5, 1}, {5, 9}, {6, 12}, {11, 4}};
    return days.contains({d.month(), d.day()});
}

} // namespace

class TstSampleData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also when a failed check has
    // returned early, so a clock fixed by one test does not reach the next.
    void cleanup() { common::setFixedNow(QDateTime()); }

    void sameSeedSameRows()
    {
        dbtest::TestDatabase a(withSample(smallSample(7)));
        dbtest::TestDatabase b(withSample(smallSample(7)));
        dbtest::TestDatabase c(withSample(smallSample(8)));
        const QString da = dump(a.connection());
        // Two nearly empty dumps would also be equal and prove nothing. The schedule days alone
        // should give 40 * 61 = 2440 lines, well above this floor.
        QVERIFY(da.count(u'\n') > 1000);
        QCOMPARE(dump(b.connection()), da);
        // A generator that ignored its seed would pass the comparison above; this one catches it.
        QVERIFY(dump(c.connection()) != da);
    }

    void rowsHangTogether()
    {
        dbtest::TestDatabase tdb(withSample(smallSample(3)));
        Connection &conn = tdb.connection();
        const SampleSummary &sum = tdb.sample();
        QCOMPARE(sum.employees, 40);
        Transaction tr(conn, TransactionParams::reading());

        // The structure: POS numbers the tree depth-first from 0, one branch goes below level ten.
        {
            Query q(conn, tr, QStringLiteral("select CHILD_ID, PARENT_ID, POS from STRUCTURE order by POS"));
            q.exec();
            QVector<int> byPos;
            QMap<int, int> parentOf;
            QMap<int, QVector<int>> children;
            QVector<int> tops;
            while (q.next()) {
                // The rows come sorted by POS, so each POS must equal the number of rows read
                // before it: 0, 1, 2 and so on. A gap, a duplicate or a start at 1 fails here.
                QCOMPARE(q.value(2).toInt(), byPos.size());
                const int child = q.value(0).toInt();
                byPos.append(child);
                if (q.isNull(1)) {
                    tops.append(child);
                } else {
                    parentOf[child] = q.value(1).toInt();
                    // Children are appended in POS order, and the walk below visits them in that
                    // same order.
                    children[q.value(1).toInt()].append(child);
                }
            }
            QCOMPARE(byPos.size(), sum.departments);
            QVector<int> walk;
            // The type is spelled out as std::function because the lambda calls itself by name,
            // which auto would not allow here.
            std::function<void(int)> visit = [&](int d) {
                walk.append(d);
                // For a department without children value() returns an empty list and, unlike the
                // index operator, adds no entry to the map.
                for (int c : children.value(d))
                    visit(c);
            };
            for (int t : tops)
                visit(t);
            // If A has children B and C, and B has child D, the order must be A, B, D, C;
            // numbering level by level would give A, B, C, D and fail. A department not reachable
            // from a top would be missing from the walk, so this check has to come before the
            // climb up the parents below.
            QCOMPARE(walk, byPos);
            int deepest = 0;
            for (int d : byPos) {
                // A top department is level 1 and each step to a parent adds one, so a department
                // with two ancestors is level 3.
                int level = 1;
                for (int p = d; parentOf.contains(p); p = parentOf[p])
                    ++level;
                deepest = std::max(deepest, level);
            }
            QVERIFY(deepest > 10);
            QCOMPARE(deepest, sum.deepestLevel);
        }

        // Employees with their cards, expiry, pass history and service periods.
        {
            // The left joins keep an employee whose card or expiry row is missing, so the gap
            // shows up as a null in the checks instead of as a lost row. The two subqueries count
            // the open history rows, those with no DATE_END, that match the employee's present
            // card and present department.
            Query q(conn, tr,
                    QStringLiteral("select p.USER_ID, p.TABN, p.CLI_KIND, p.CARD_STS, p.CLI_N, p.GETTINGDATE, "
                                   "p.DEPARTMENT_ID, c.CODE, c.NUM_KD, e.EXPDATETIME, "
                                   "(select count(*) from HIST_PCARD h where h.USER_ID = p.USER_ID and h.DATE_END is null "
                                   "and h.CARD_STS = 1 and h.CLI_N = p.CLI_N), "
                                   "(select count(*) from PERS_HISTORY s where s.USER_ID = p.USER_ID and s.DATE_END is null "
                                   "and s.DEPARTMENT_ID = p.DEPARTMENT_ID) "
                                   "from PERSONNEL p left join CLITAB c on c.N = p.CLI_N "
                                   "left join CLI_EXPIRE e on e.CLI_N = p.CLI_N"));
            q.exec();
            QSet<QString> tabns;
            int rows = 0, negative = 0;
            while (q.next()) {
                ++rows;
                tabns.insert(q.value(1).toString());
                QCOMPARE(q.value(2).toInt(), 1);
                QCOMPARE(q.value(3).toInt(), 1);
                QVERIFY(!q.isNull(4));
                // Everybody was taken on before the first month, so each employee has a full
                // schedule for the whole sample.
                QVERIFY(q.value(5).toDateTime().date() < sum.firstMonth);
                const qint32 code = q.value(7).toInt();
                // NUM_KD is the same 32 bits as CODE, written as eight upper-case hex digits with
                // leading zeros: 255 gives 000000FF and -1 gives FFFFFFFF.
                QCOMPARE(q.value(8).toString(), QStringLiteral("%1").arg(quint32(code), 8, 16, QLatin1Char('0')).toUpper());
                negative += code < 0;
                QVERIFY(!q.isNull(9));
                // Exactly one open row each: zero would mean the history misses the present state,
                // two would make it ambiguous.
                QCOMPARE(q.value(10).toInt(), 1);
                QCOMPARE(q.value(11).toInt(), 1);
            }
            QCOMPARE(rows, 40);
            // As many different numbers as rows means that no two employees share a TABN.
            QCOMPARE(tabns.size(), 40);
            // Codes with the top bit set read back as negative numbers; at least one must occur,
            // or the hex check above would never meet that case.
            QVERIFY(negative > 0);
        }

        // One schedule row per day; days off are zero rows on their own date.
        {
            // 40 employees times two months.
            QCOMPARE(scalar(conn, QStringLiteral("select count(*) from GRAPHS")).toInt(), 80);
            Query q(conn, tr,
                    QStringLiteral("select g.MON, t.DAT, t.TIME_I, t.TIME_ALL, t.TIME_DIN1, t.TIME_DIN2, t.P_IN "
                                   "from TIMETABLE t join GRAPHS g on g.CODE = t.COD_GRAF"));
            q.exec();
            int rows = 0, holidays = 0;
            while (q.next()) {
                ++rows;
                const QDate mon = q.value(0).toDate();
                const QDateTime dat = q.value(1).toDateTime();
                QCOMPARE(dat.time(), QTime(0, 0));
                // MON holds the first day of its month, and each day row must belong to the month
                // of the schedule it hangs from.
                QCOMPARE(QDate(dat.date().year(), dat.date().month(), 1), mon);
                const bool work = dat.date().dayOfWeek() <= 5 && !isHoliday(dat.date());
                // Weekdays count Monday as 1, so up to 5 is Monday to Friday. 8 March 2024 is a
                // Friday and becomes a day off only through isHoliday.
                if (work) {
                    QCOMPARE(q.value(2).toDateTime(), dat.addSecs(8 * 3600));
                    // Only the time of day is compared here, while the neighbouring columns must
                    // also carry the date of the row.
                    QCOMPARE(q.value(3).toDateTime().time(), QTime(9, 0));
                    QCOMPARE(q.value(4).toDateTime(), dat.addSecs(12 * 3600));
                    QCOMPARE(q.value(5).toDateTime(), dat.addSecs(13 * 3600));
                } else {
                    // Columns 2 to 5 are the four times; on a day off each equals midnight of that
                    // day, not null.
                    for (int i = 2; i <= 5; ++i)
                        QCOMPARE(q.value(i).toDateTime(), dat);
                    if (isHoliday(dat.date())) {
                        ++holidays;
                        // P_IN is checked on holidays only, not on plain weekends.
                        QCOMPARE(q.value(6).toInt(), 0);
                    }
                }
            }
            QCOMPARE(rows, 40 * (31 + 30));
            // One holiday for each of the 40 employees.
            QCOMPARE(holidays, 40);   // 8 March
        }

        // Pass events: entries and exits at the terminal on working days up to the last day asked.
        {
            // Sorting by employee and then time puts the passes of one person's day next to each
            // other, which the comparison with the previous row below depends on.
            Query q(conn, tr,
                    QStringLiteral("select l.USER_ID, l.DT, l.EV_N, l.POBJ_N, l.N, l.CLI_N, p.CLI_N from LOGTAB l "
                                   "join PERSONNEL p on p.USER_ID = l.USER_ID order by l.USER_ID, l.DT"));
            q.exec();
            QSet<int> numbers;
            int rows = 0, late = 0;
            int lastUser = -1;
            QDate lastDay;
            // Starts as an exit so that the first row passes the check that the day before it was
            // closed.
            int lastEv = 8;
            while (q.next()) {
                ++rows;
                const int user = q.value(0).toInt();
                const QDateTime dt = q.value(1).toDateTime();
                const int ev = q.value(2).toInt();
                QVERIFY(ev == 7 || ev == 8);
                QCOMPARE(q.value(3).toInt(), sum.terminalCode);
                // The pass must carry the card the employee holds in PERSONNEL.
                QCOMPARE(q.value(5).toInt(), q.value(6).toInt());
                numbers.insert(q.value(4).toInt());
                QVERIFY(dt.date() <= QDate(2024, 4, 10));
                QVERIFY(dt.date().dayOfWeek() <= 5 && !isHoliday(dt.date()));
                if (user != lastUser || dt.date() != lastDay) {
                    QCOMPARE(lastEv, 8);   // each day ends with an exit ...
                    QCOMPARE(ev, 7);       // ... and starts with an entry
                    // Work starts at 08:00 in the schedule, so a first entry after that counts as
                    // late; the sample has to contain at least one.
                    if (dt.time() > QTime(8, 0))
                        ++late;
                } else {
                    // Only 7 and 8 are possible here, so being different from the previous event
                    // means that entries and exits alternate.
                    QVERIFY(ev != lastEv);
                }
                lastUser = user;
                lastDay = dt.date();
                lastEv = ev;
            }
            // The loop checks a day's last event only when the next day begins, so the very last
            // day is checked here.
            QCOMPARE(lastEv, 8);
            QCOMPARE(qint64(rows), sum.passEvents);
            QCOMPARE(numbers.size(), rows);
            QVERIFY(late > 0);
            // A step of 0 reads the generator without advancing it. If it stood below the highest
            // N, a pass added later would be given a number already in use.
            QVERIFY(scalar(conn, QStringLiteral("select gen_id(G_LOGTAB_N, 0) from RDB$DATABASE")).toInt()
                    >= scalar(conn, QStringLiteral("select max(N) from LOGTAB")).toInt());
        }
    }

    // The indexes are made on empty tables; after the load the planner must have statistics.
    // The demo's absences and brigades: every month holds absences of the three types, each
    // counted in a totals column of the standard timesheets, with no passes on the absent days;
    // two brigades in a department, one member moving between them in the last month.
    void demoAbsencesAndBrigades()
    {
        SampleOptions o = smallSample(5);
        o.absences = o.brigades = true;
        dbtest::TestDatabase tdb(withSample(o));
        Connection &conn = tdb.connection();
        QCOMPARE(scalar(conn, QStringLiteral("select count(*) from TIPE_ABS where NAIM_K in ('ОТ', 'Б', 'К') "
                                             "and COLT3 is not null")).toInt(), 3);
        QCOMPARE(scalar(conn, QStringLiteral("select count(*) from TIPE_ABS where NAIM_K in ('ОТ', 'Б') "
                                             "and COLP5 is not null")).toInt(), 2);
        QCOMPARE(scalar(conn, QStringLiteral("select count(*) from TIPE_ABS a join TAB_REP_COL c on c.CODE = a.COLT13 "
                                             "where c.COD_TR = 1 and a.NAIM_K in ('ОТ', 'Б')")).toInt(), 2);
        // The trip is the installer's row, the one the types window guards: it keeps no column of
        // the timesheet that shows trips in a column of its own; the other types come after it.
        QCOMPARE(scalar(conn, QStringLiteral("select list(CODE || ' ' || NAIM_K || ' ' || WTIME || ' ' || coalesce(COLT13, '-'), '; ') "
                                             "from (select * from TIPE_ABS order by CODE)")).toString(),
                 QStringLiteral("3 К 1 -; 4 ОТ 0 4; 5 Б 0 5"));
        // The two months of the sample; an absence is counted in the month in which it begins.
        for (const QString &month : {QStringLiteral("3"), QStringLiteral("4")})
            QCOMPARE(scalar(conn, QStringLiteral("select count(distinct t.NAIM_K) from ABSENCE a join TIPE_ABS t on t.CODE = a.COD_ABS "
                                                 "where extract(month from a.DAT_N) = ") + month).toInt(), 3);
        // DAT_K is the last day of the absence, so the bound is the start of the day after: with
        // an end on 5 March, a pass at 18:00 that day still counts as a clash.
        QCOMPARE(scalar(conn, QStringLiteral("select count(*) from ABSENCE a join LOGTAB l on l.USER_ID = a.USER_ID "
                                             "and l.DT >= a.DAT_N and l.DT < a.DAT_K + 1")).toInt(), 0);
        QVERIFY(scalar(conn, QStringLiteral("select count(*) from ABSENCE")).toInt() >= 10);

        QVERIFY(scalar(conn, QStringLiteral("select count(*) from BRIGTAB")).toInt() >= 2);
        QVERIFY(scalar(conn, QStringLiteral("select count(*) from CLI_IN_BRIG")).toInt() >= 3);
        // Nobody is in two brigades on one day; the move ends one membership the day before the next.
        QCOMPARE(scalar(conn, QStringLiteral("select count(*) from CLI_IN_BRIG a join CLI_IN_BRIG b on b.USER_ID = a.USER_ID "
                                             "and b.CODE > a.CODE and b.DATE_START <= coalesce(a.DATE_END, b.DATE_START) "
                                             "and a.DATE_START <= coalesce(b.DATE_END, a.DATE_START)")).toInt(), 0);
        QVERIFY(scalar(conn, QStringLiteral("select count(*) from CLI_IN_BRIG where DATE_START = '2024-04-15' "
                                            "and USER_ID in (select USER_ID from CLI_IN_BRIG where DATE_END = '2024-04-14')")).toInt() >= 1);
    }

    void plansUseIndexesAfterTheLoad()
    {
        dbtest::TestDatabase tdb(withSample(smallSample(3)));
        QString plans;
        // The plans text doubles as the failure message, so a failed run shows what the check
        // looked at.
        QVERIFY2(plantest::usesIndexes(tdb.connection(), &plans), qPrintable(plans));
    }

    void bulkPassEvents()
    {
        SampleOptions s = smallSample(5);
        // Leaves LOGTAB empty, so every figure below comes from insertPassEvents alone.
        s.passEvents = false;
        dbtest::TestDatabase tdb(withSample(s));
        Connection &conn = tdb.connection();
        QCOMPARE(scalar(conn, QStringLiteral("select count(*) from LOGTAB")).toInt(), 0);
        qint64 lastReported = 0;
        const qint64 n = insertPassEvents(conn, 20001, 5, QDate(2024, 1, 1), [&](qint64 done, qint64 total, const QString &) {
            // A failed check inside the lambda leaves only the lambda, so lastReported would keep
            // its older value and the comparison after the call fails as well.
            QCOMPARE(total, qint64(20001));
            lastReported = done;
        });
        QCOMPARE(n, qint64(20001));
        QCOMPARE(lastReported, qint64(20001));
        QCOMPARE(scalar(conn, QStringLiteral("select count(distinct N) from LOGTAB")).toInt(), 20001);
        // The odd total shows the alternation: 20001 events beginning with an entry are 10001
        // entries and 10000 exits.
        QCOMPARE(scalar(conn, QStringLiteral("select count(*) from LOGTAB where EV_N = 7")).toInt(), 10001);
        QCOMPARE(scalar(conn, QStringLiteral("select count(*) from LOGTAB l join PERSONNEL p on p.USER_ID = l.USER_ID "
                                             "and p.CLI_N = l.CLI_N")).toInt(),
                 20001);
        QCOMPARE(scalar(conn, QStringLiteral("select min(DT) from LOGTAB")).toDateTime().date(), QDate(2024, 1, 1));
        // The indexes are back in service.
        QCOMPARE(scalar(conn, QStringLiteral("select count(*) from RDB$INDICES where RDB$RELATION_NAME = 'LOGTAB' "
                                             "and RDB$INDEX_INACTIVE = 1")).toInt(),
                 0);
        // The log was empty before the load, so the generator must stand exactly at the number of
        // events.
        QCOMPARE(scalar(conn, QStringLiteral("select gen_id(G_LOGTAB_N, 0) from RDB$DATABASE")).toInt(), 20001);
    }

    // A demo made while the day goes on holds the passes up to the moment it is made and none
    // after it, the accounting cases' as well; every pass before that moment is there, as in a
    // sample made later.
    void passesUpToTheMomentMade_data()
    {
        // Each moment lies inside March or April 2024, so the full sample has passes on both sides
        // of it, which the test demands.
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("night") << QDateTime(QDate(2024, 4, 10), QTime(0, 45));
        QTest::newRow("noon") << QDateTime(QDate(2024, 4, 10), QTime(12, 0));
        QTest::newRow("within the accounting cases") << QDateTime(QDate(2024, 3, 14), QTime(10, 0));
    }

    void passesUpToTheMomentMade()
    {
        QFETCH(QDateTime, now);
        SampleOptions o = smallSample(5);
        // Removes the last day set by smallSample, so the passes run on beyond 10 April.
        o.eventsUntil = QDate();
        o.accountingCases = true;
        // Made before passesUntilNow is set and before the clock is fixed, so it serves as the
        // full set to compare with.
        dbtest::TestDatabase whole(withSample(o));
        o.passesUntilNow = true;
        common::setFixedNow(now);
        dbtest::TestDatabase made(withSample(o));
        // The clock matters only while the second database is being built; the checks run on real
        // time again.
        common::setFixedNow(QDateTime());
        // In a Qt date format two single quotes give one literal quote, so the result is a ready
        // SQL literal such as '2024-04-10 12:00:00'.
        const QString moment = now.toString(QStringLiteral("''yyyy-MM-dd hh:mm:ss''"));
        const QString before = QStringLiteral("select count(*) from LOGTAB where DT <= ") + moment;
        QCOMPARE(scalar(made.connection(), QStringLiteral("select count(*) from LOGTAB where DT > ") + moment).toInt(), 0);
        // Shows that there were later passes to leave out; otherwise the zero above would hold by
        // itself.
        QVERIFY(scalar(whole.connection(), QStringLiteral("select count(*) from LOGTAB where DT > ") + moment).toInt() > 0);
        const int kept = scalar(made.connection(), before).toInt();
        QVERIFY(kept > 0);
        // A pass at the very moment belongs to the kept part in both counts.
        QCOMPARE(kept, scalar(whole.connection(), before).toInt());
        QCOMPARE(qint64(scalar(made.connection(), QStringLiteral("select count(*) from LOGTAB")).toInt()),
                 made.sample().passEvents);
    }

    // A database built without a sample offers no cardholder to attach passes to; the call must
    // throw and not report zero events.
    void bulkPassEventsNeedCardholders()
    {
        dbtest::TestDatabase tdb;
        QVERIFY_THROWS_EXCEPTION(Error, insertPassEvents(tdb.connection(), 10, 1, QDate(2024, 1, 1)));
    }
};

QTEST_GUILESS_MAIN(TstSampleData)
#include "tst_sampledata.moc"
