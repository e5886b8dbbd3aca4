/*
 * Checks the conversions between a QDateTime and a day count, a double whose whole part is the
 * date and whose fraction is the time of day. Fixed pairs pin the epoch and the sign rule in both
 * directions, and round trips check that milliseconds survive. The last test repeats the trip
 * under a time zone that skips the hour used.
 */
#include "common/DayCount.h"

#include <QTest>

#include <ctime>

using namespace common;

class TestDayCount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixedPoints_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QDateTime>("dt");
        QTest::newRow("zero is 30.12.1899") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("1.5 is 31.12.1899 noon") << 1.5 << QDateTime(QDate(1899, 12, 31), QTime(12, 0));
        QTest::newRow("1.1.1900") << 2.0 << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        QTest::newRow("1.1.2000 06:00") << 36526.25 << QDateTime(QDate(2000, 1, 1), QTime(6, 0));
        // The whole part -1 gives 29.12.1899 and the fraction 0.25 adds six hours to it; read as a
        // plain number line, -1.25 would be 28.12.1899 18:00.
        QTest::newRow("before the epoch counts the time forward")
            << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    }
    void fixedPoints()
    {
        QFETCH(double, days);
        QFETCH(QDateTime, dt);
        QCOMPARE(toDayCount(dt), days);
        QCOMPARE(fromDayCount(days), dt);
        QCOMPARE(dateOfDayCount(days), dt.date());
        QCOMPARE(timeOfDayCount(days), dt.time());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QDateTime>("dt");
        const QDate today = QDate::currentDate();
        QTest::newRow("today midnight") << QDateTime(today, QTime(0, 0));
        QTest::newRow("today with milliseconds") << QDateTime(today, QTime(8, 30, 15, 250));
        QTest::newRow("today last millisecond") << QDateTime(today, QTime(23, 59, 59, 999));
        QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(13, 7, 1, 1));
        QTest::newRow("far future last millisecond") << QDateTime(QDate(2199, 12, 31), QTime(23, 59, 59, 999));
    }
    void roundTrip()
    {
        QFETCH(QDateTime, dt);
        const double d = toDayCount(dt);
        QCOMPARE(fromDayCount(d), dt);
        // 23:59:59.999 stays on its own day rather than rolling over to the next midnight.
        QCOMPARE(dateOfDayCount(d), dt.date());
        QCOMPARE(timeOfDayCount(d), dt.time());
        QCOMPARE(toDayCount(dt.date()), dayPart(d));
    }

    // Kyiv puts its clocks forward at 03:00 on 29.03.2026: a schedule time of 03:30 that day
    // is still a wall time the programs compute with.
    void wallTimeInsideTheSpringGap()
    {
        const QByteArray oldTz = qgetenv("TZ");
        qputenv("TZ", "Europe/Kyiv");
        tzset();
        const QDateTime dt = fromDayCount(toDayCount(QDate(2026, 3, 29)) + 3.5 / 24);
        const QDateTime after = wallDateTime(QDate(2026, 3, 29), QTime(5, 0));
        // The zone is restored before any check, because a failing QVERIFY or QCOMPARE returns at
        // once and would leave Kyiv time set. A null value means TZ was unset, which differs from
        // set but empty.
        if (oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz);
        tzset();
        QVERIFY(dt.isValid());
        QCOMPARE(dt.date(), QDate(2026, 3, 29));
        QCOMPARE(dt.time(), QTime(3, 30));
        // QCOMPARE on doubles allows a relative difference of about 1e-12, roughly 4 ms at this
        // size; the exact check is the time compared above.
        QCOMPARE(toDayCount(dt), toDayCount(QDate(2026, 3, 29)) + 3.5 / 24);
        QVERIFY(dt < after);
    }
};

QTEST_GUILESS_MAIN(TestDayCount)
#include "tst_DayCount.moc"
