// The rules that keep one employee's brigade memberships from sharing a day.
#include "core/Memberships.h"

#include <QtTest>

using core::memberships::Period;

namespace {

// Text that doesn't fit the format gives an invalid date, not an error, so a typing slip in a row
// shows up just as an odd result.
QDate d(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), u"dd.MM.yyyy"_qs);
}

// "code:brigade:start-end" with an empty end for an open row.
Period p(int code, int brigade, const char *start, const char *end = nullptr)
{
    return Period{code, brigade, d(start), end ? d(end) : QDate()};
}

// The rows after applying a plan (the new row gets code 0).
QList<Period> apply(QList<Period> rows, const core::memberships::Plan &plan, bool insert)
{
    for (const Period &u : plan.updated)
        for (Period &r : rows)
            if (r.code == u.code)
                r = u;
    rows.removeIf([&](const Period &r) { return plan.deleted.contains(r.code); });
    if (insert)
        rows.append(plan.result);
    else
        for (Period &r : rows)
            if (r.code == plan.result.code)
                r = plan.result;
    return rows;
}

// Rows are labelled by brigade, not code, and show day and month without the year. An open end is
// a star.
QString text(const QList<Period> &rows)
{
    QStringList out;
    for (const Period &r : rows)
        out << QStringLiteral("%1:%2-%3").arg(r.brigade).arg(r.start.toString(u"dd.MM"_qs),
                                                             r.isOpen() ? u"*"_qs : r.end.toString(u"dd.MM"_qs));
    // Sorted as text, so the expected strings don't depend on the order in which rows are held or
    // applied.
    out.sort();
    return out.join(u' ');
}

} // namespace

class TstMemberships : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void touches_data();
    void touches();
    void add_data();
    void add();
    void edit_data();
    void edit();
};

void TstMemberships::touches_data()
{
    QTest::addColumn<Period>("row");
    QTest::addColumn<QDate>("d1");
    QTest::addColumn<QDate>("d2");
    QTest::addColumn<bool>("expected");
    QTest::newRow("open row, later interval") << p(1, 1, "01.03.2026") << d("01.06.2026") << d("30.06.2026") << true;
    QTest::newRow("starts after the interval") << p(1, 1, "01.07.2026") << d("01.06.2026") << d("30.06.2026") << false;
    QTest::newRow("starts on its last day") << p(1, 1, "30.06.2026") << d("01.06.2026") << d("30.06.2026") << true;
    QTest::newRow("ended the day before") << p(1, 1, "01.01.2026", "31.05.2026") << d("01.06.2026") << d("30.06.2026") << false;
    // Both ends are inclusive: the row and the interval share 01.06 alone, and that counts.
    QTest::newRow("ends on its first day") << p(1, 1, "01.01.2026", "01.06.2026") << d("01.06.2026") << d("30.06.2026") << true;
    // A null second date leaves the interval without an end, so a start years later still falls in
    // it.
    QTest::newRow("future row against an open-ended interval")
        << p(1, 1, "01.01.2030") << d("01.06.2026") << QDate() << true;
}

void TstMemberships::touches()
{
    QFETCH(Period, row);
    QFETCH(QDate, d1);
    QFETCH(QDate, d2);
    QFETCH(bool, expected);
    QCOMPARE(core::memberships::touches(row, d1, d2), expected);
}

void TstMemberships::add_data()
{
    QTest::addColumn<QList<Period>>("rows");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("expected");
    // The new membership is for brigade 9 in all these rows, as add() passes that number to
    // planAdd.
    QTest::newRow("no membership yet") << QList<Period>{} << d("01.06.2026") << u"9:01.06-*"_qs;
    QTest::newRow("after an open one: it ends the day before")
        << QList<Period>{p(1, 1, "01.03.2026")} << d("01.06.2026") << u"1:01.03-31.05 9:01.06-*"_qs;
    // Ending the old row the day before would put its end, 31.05, ahead of its start, 01.06, so it
    // is deleted instead.
    QTest::newRow("same day: replaced") << QList<Period>{p(1, 1, "01.06.2026")} << d("01.06.2026") << u"9:01.06-*"_qs;
    // The later row keeps its dates and limits the new one, which ends on 31.08, the day before
    // 01.09.
    QTest::newRow("before a later one: the new one ends before it")
        << QList<Period>{p(1, 1, "01.09.2026")} << d("01.06.2026") << u"1:01.09-* 9:01.06-31.08"_qs;
    // The days cut from the old row, 01.06 to 31.12, go to the new one, which stays open past
    // them.
    QTest::newRow("inside a closed one: it is cut")
        << QList<Period>{p(1, 1, "01.01.2026", "31.12.2026")} << d("01.06.2026") << u"1:01.01-31.05 9:01.06-*"_qs;
    QTest::newRow("after a closed one that ended: untouched")
        << QList<Period>{p(1, 1, "01.01.2026", "31.03.2026")} << d("01.06.2026") << u"1:01.01-31.03 9:01.06-*"_qs;
    // The rows are deliberately out of date order: the nearest later start is 01.08 and not the
    // 01.10 listed before it, so the new row ends on 31.07.
    QTest::newRow("between two: earlier cut, later kept")
        << QList<Period>{p(1, 1, "01.01.2026"), p(2, 2, "01.10.2026"), p(3, 3, "01.08.2026", "30.09.2026")}
        << d("01.06.2026") << u"1:01.01-31.05 2:01.10-* 3:01.08-30.09 9:01.06-31.07"_qs;
}

void TstMemberships::add()
{
    QFETCH(QList<Period>, rows);
    QFETCH(QDate, from);
    QFETCH(QString, expected);
    const auto plan = core::memberships::planAdd(rows, 9, from);
    QVERIFY(plan.ok());
    const QList<Period> after = apply(rows, plan, true);
    QCOMPARE(text(after), expected);
    // A pair of -1 means no overlap. This works on the full dates, while the text above leaves out
    // the year.
    QCOMPARE(core::memberships::firstOverlap(after), std::make_pair(-1, -1));
}

void TstMemberships::edit_data()
{
    QTest::addColumn<QList<Period>>("rows");
    QTest::addColumn<Period>("edited");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");
    const QList<Period> two{p(1, 1, "01.01.2026", "31.03.2026"), p(2, 2, "01.04.2026")};
    QTest::newRow("dates unchanged in free days") << two << p(1, 1, "01.02.2026", "31.03.2026") << true
                                                  << u"1:01.02-31.03 2:01.04-*"_qs;
    // 15.03 lies inside brigade 1's period, which ends on 31.03. A closed row isn't shortened to
    // make room.
    QTest::newRow("start moved into a closed one: refused, nothing changes")
        << QList<Period>{p(1, 1, "01.01.2026", "31.03.2026"), p(2, 2, "01.06.2026", "30.06.2026")}
        << p(2, 2, "15.03.2026", "30.06.2026") << false << u"1:01.01-31.03 2:01.06-30.06"_qs;
    // The other row is open and starts earlier, so it gives way and ends on 30.04, the day before
    // the new start.
    QTest::newRow("start after the other open one's start: it is closed")
        << QList<Period>{p(1, 1, "01.01.2026"), p(2, 2, "01.09.2026", "30.09.2026")}
        << p(2, 2, "01.05.2026", "30.09.2026") << true << u"1:01.01-30.04 2:01.05-30.09"_qs;
    QTest::newRow("open end reaches a future membership: refused")
        << QList<Period>{p(1, 1, "01.01.2030"), p(2, 2, "01.01.2026", "31.12.2026")} << p(2, 2, "01.01.2026")
        << false << u"1:01.01-* 2:01.01-31.12"_qs;
    // The next row starts on 01.04, so even that one shared day is a conflict.
    QTest::newRow("end moved onto the next one's start: refused")
        << two << p(1, 1, "01.01.2026", "01.04.2026") << false << u"1:01.01-31.03 2:01.04-*"_qs;
    // Brigade 1's open row could be ended on 31.01, but the new end of 15.03 runs into brigade 2's
    // March. The refusal covers the whole plan, so that row stays open.
    QTest::newRow("conflict and a row to close: the close is dropped too")
        << QList<Period>{p(1, 1, "01.01.2026"), p(2, 2, "01.03.2026", "31.03.2026"), p(3, 3, "01.02.2026", "28.02.2026")}
        << p(3, 3, "01.02.2026", "15.03.2026") << false << u"1:01.01-* 2:01.03-31.03 3:01.02-28.02"_qs;
}

void TstMemberships::edit()
{
    QFETCH(QList<Period>, rows);
    QFETCH(Period, edited);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    const auto plan = core::memberships::planEdit(rows, edited);
    QCOMPARE(plan.ok(), ok);
    // A refused plan isn't applied, so the rows are compared as they were; the check below makes
    // sure the plan holds no leftover update that a caller could store.
    const QList<Period> after = ok ? apply(rows, plan, false) : rows;
    if (!ok)
        QVERIFY(plan.updated.isEmpty());
    QCOMPARE(text(after), expected);
    if (ok)
        QCOMPARE(core::memberships::firstOverlap(after), std::make_pair(-1, -1));
}

QTEST_GUILESS_MAIN(TstMemberships)
#include "tst_memberships.moc"
