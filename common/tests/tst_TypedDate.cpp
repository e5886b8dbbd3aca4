// What the keys typed into a date or time field make of its text, and how a typed text reads
// as a date.
#include "common/TypedDate.h"
#include "common/TypedParts.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using common::TypedParts;

// Covers the two steps between the keyboard and a date. TypedParts turns the keys into field text,
// with '_' for places still open; readTypedDate and readTypedDateTime then turn such text into a
// value, an empty result or a fault. The steps must agree on half-filled text: the first leaves a
// two-digit year as "05.11.26__", and the second has to read that as 2026.
class TstTypedDate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // `shape` is a display format, or an input mask when it holds a '9'; `start` the part the
    // typing began in (-1: a whole date).
    void keysByPartsOrWhole_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        const QString date = u"dd.MM.yyyy"_s;
        const QString shown = u"01.12.2026"_s;
        QTest::newRow("day typed: the day changes") << date << shown << 0 << u"05"_s << u"05.12.2026"_s;
        QTest::newRow("month typed: the month changes") << date << shown << 1 << u"05"_s << u"01.05.2026"_s;
        QTest::newRow("year typed: the year changes") << date << shown << 2 << u"2027"_s << u"01.12.2027"_s;
        // The first digit blanks the rest of its part, so the old 12 becomes "1_" and not "12",
        // which would look like a finished month.
        QTest::newRow("one digit of the month: the month waits") << date << shown << 1 << u"1"_s << u"01.1_.2026"_s;
        // 05 fills the month, and the following 1 has no room there. All keys are then read again
        // from the day: 05, 12, 2026, and the month that was clicked no longer matters.
        QTest::newRow("third digit in the month: a whole date") << date << shown << 1 << u"05122026"_s << u"05.12.2026"_s;
        QTest::newRow("fifth digit in the year: a whole date") << date << shown << 2 << u"05122026"_s << u"05.12.2026"_s;
        QTest::newRow("third digit in the day: a whole date") << date << shown << 0 << u"05122026"_s << u"05.12.2026"_s;
        // A separator after a digit also shows that a whole date is meant, even though the year
        // still has room: 5 becomes day 05, then 11 and 2026 follow.
        QTest::newRow("separator after one digit of the year") << date << shown << 2 << u"5.11.2026"_s << u"05.11.2026"_s;
        QTest::newRow("separator after two digits of the month") << date << shown << 1 << u"20.11.2025"_s
                                                                  << u"20.11.2025"_s;
        // The third digit turns this into a whole date: day 05, month "1_". The year has had no
        // key yet, so it keeps 2026.
        QTest::newRow("whole date begun: parts not reached kept") << date << shown << 1 << u"051"_s
                                                                   << u"05.1_.2026"_s;
        // With no digit before it the separator closes nothing, so the typing stays in the month
        // and does not become a whole date.
        QTest::newRow("separator before any digit passed over") << date << shown << 1 << u".05"_s << u"01.05.2026"_s;
        QTest::newRow("whole, one-digit parts closed by dots") << date << shown << -1 << u"5.3.2026"_s << u"05.03.2026"_s;
        // Closing a one-digit day or month pads it with a zero, but a short year is left as
        // "26__": the century depends on the field's range, which is known only when the text is
        // read.
        QTest::newRow("whole, two-digit year closed: left for the reader") << date << shown << -1 << u"5.11.26."_s
                                                                           << u"05.11.26__"_s;
        // The first dot closes the day; the second comes before any digit of the month and is
        // passed over, so no part is skipped.
        QTest::newRow("whole, the dot already passed") << date << shown << -1 << u"05..12..2026"_s << u"05.12.2026"_s;
        // Sixteen digits are two dates of eight. The ninth digit finds the date full and starts
        // again at the day, so the last eight remain.
        QTest::newRow("whole date after a whole date") << date << shown << -1 << u"0112202605122026"_s
                                                       << u"05.12.2026"_s;
        QTest::newRow("part-typed field, month clicked, whole date") << date << u"11.__.____"_s << 1 << u"18122026"_s
                                                                     << u"18.12.2026"_s;
        QTest::newRow("part-typed field, month typed") << date << u"11.__.____"_s << 1 << u"12"_s << u"11.12.____"_s;
        // Typed part way after a click on the day: the parts not typed kept.
        QTest::newRow("day and month dotted") << date << shown << 0 << u"05.12"_s << u"05.12.2026"_s;
        QTest::newRow("one-digit day and month") << date << shown << 0 << u"5.11"_s << u"05.11.2026"_s;
        QTest::newRow("day and month, two digits each") << date << shown << 0 << u"20.11"_s << u"20.11.2026"_s;
        // 05 fills the day and the next digit overflows it, so the keys are read from the day on:
        // 05, then 12 as the month. The year is not reached and stays.
        QTest::newRow("day and month, digits only") << date << shown << 0 << u"0512"_s << u"05.12.2026"_s;
        QTest::newRow("last day of the year, digits only") << date << shown << 0 << u"3112"_s << u"31.12.2026"_s;
        QTest::newRow("one-digit parts, both closed") << date << shown << 0 << u"1.1."_s << u"01.01.2026"_s;
        QTest::newRow("day and month after a click on the year") << date << shown << 2 << u"5.11"_s
                                                                  << u"05.11.2026"_s;
        // Two digits alone fit the year that was clicked, so they stay there and the last two
        // places open up; with a separator, as in the row above, they would have been a day.
        QTest::newRow("two-digit year after a click on the year") << date << shown << 2 << u"27"_s << u"01.12.27__"_s;
        // Every key taken back: the text the typing began from.
        QTest::newRow("no key, a part") << date << shown << 0 << QString() << shown;
        // Typing that began as a whole date also gives back the old text when no key is left, not
        // a blank field.
        QTest::newRow("no key, whole") << date << shown << -1 << QString() << shown;
        // Parts are counted across the whole format, time included: day 0, month 1, year 2, hours
        // 3, minutes 4.
        QTest::newRow("slashes") << u"dd/MM/yyyy HH:mm"_s << u"01/12/2026 08:00"_s << 1 << u"05"_s
                                 << u"01/05/2026 08:00"_s;

        const QString time = u"HH:mm"_s;
        QTest::newRow("minutes typed") << time << u"09:00"_s << 1 << u"30"_s << u"09:30"_s;
        QTest::newRow("hours typed") << time << u"09:00"_s << 0 << u"17"_s << u"17:00"_s;
        // The same overflow rule for a time: 09 fills the minutes, the 3 does not fit, and the
        // keys are read again from the hours as 09 and 30.
        QTest::newRow("whole time after a click on the minutes") << time << u"09:00"_s << 1 << u"0930"_s << u"09:30"_s;
        QTest::newRow("whole time after a click on the hours") << time << u"17:00"_s << 0 << u"0930"_s << u"09:30"_s;
        QTest::newRow("whole time with a colon") << time << u"17:00"_s << -1 << u"9:30"_s << u"09:30"_s;
        QTest::newRow("one digit of the hours waits") << time << u"17:00"_s << 0 << u"9"_s << u"9_:00"_s;

        const QString mask = u"99.99.9999 99:99;_"_s;
        QTest::newRow("date-time mask, whole") << mask << u"__.__.____ __:__"_s << -1 << u"05.12.2026 17:30"_s
                                               << u"05.12.2026 17:30"_s;
        QTest::newRow("date-time mask, date without its time") << mask << u"01.12.2026 08:00"_s << -1
                                                               << u"05122026"_s << u"05.12.2026 08:00"_s;
        // Overflow in the hours runs on into the minutes and leaves the date alone. Read from the
        // day, the same keys would mean day 17, month 30.
        QTest::newRow("date-time mask, time after a click on the hours")
            << mask << u"01.12.2026 08:00"_s << 3 << u"1730"_s << u"01.12.2026 17:30"_s;
        QTest::newRow("time mask, minutes") << u"99:99"_s << u"09:00"_s << 1 << u"45"_s << u"09:45"_s;
    }
    void keysByPartsOrWhole()
    {
        QFETCH(QString, shape);
        QFETCH(QString, before);
        QFETCH(int, start);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        // A '9' marks a digit place in an input mask, while the display formats in the rows hold
        // only letters and separators, so this one character tells the two apart.
        const TypedParts parts = shape.contains(u'9') ? TypedParts::fromMask(shape) : TypedParts::fromFormat(shape);
        QVERIFY(!parts.isEmpty());
        // type() gets the text from before the typing and all the keys so far, not just the newest
        // one. That is what lets it change its mind about earlier digits, and why an empty key
        // string gives back the old text.
        QCOMPARE(parts.type(before, start, keys).text, text);
    }

    void partUnderTheCursor()
    {
        const TypedParts parts = TypedParts::fromFormat(u"dd.MM.yyyy"_s);
        // Cursor positions 0 to 10 in "dd.MM.yyyy". A cursor just before a dot still belongs to
        // the part on its left, so 2 is the day and 5 the month; 10, behind the last digit, is the
        // year.
        const QList<int> expected{0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2};
        for (int at = 0; at <= 10; ++at)
            QCOMPARE(parts.partAt(at), expected[at]);
        // One-letter day and month vary in width, as in 5.3.26 and 15.12.26. Such a format yields
        // no parts, so isEmpty has to be checked before the result is used.
        QVERIFY(TypedParts::fromFormat(u"d.M.yy"_s).isEmpty());
    }

    // A typed text as a date: a part left blank or a year the records cannot mean is refused,
    // with the reason.
    void readsWhatTheFieldShows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QDateTime>("value");   // invalid: refused (or empty when `why` is empty)
        QTest::addColumn<QString>("why");
        const QDateTime none;
        QTest::newRow("whole date") << u"05.12.2026"_s << false << QDateTime(QDate(2026, 12, 5), QTime(0, 0)) << QString();
        // Nothing typed is not a fault: no value and no reason here mean the result must be empty,
        // not invalid.
        QTest::newRow("untouched mask") << u"__.__.____"_s << false << none << QString();
        QTest::newRow("month and year left blank") << u"11.__.____"_s << false << none << u"введена не полностью"_s;
        // The month is refused although its one digit could be read as 1: a blank place within a
        // part makes the date incomplete. Only the year may be short, and only with exactly two
        // digits.
        QTest::newRow("month typed in part") << u"11._1.2026"_s << false << none << u"введена не полностью"_s;
        QTest::newRow("day typed in part") << u"1_.12.2026"_s << false << none << u"введена не полностью"_s;
        QTest::newRow("two-digit year in room for four") << u"05.11.26__"_s << false
                                                         << QDateTime(QDate(2026, 11, 5), QTime(0, 0)) << QString();
        QTest::newRow("year three digits") << u"05.11.202_"_s << false << none << u"введена не полностью"_s;
        // This row and the next three pin the default range, 01.01.1900 to 31.12.2100, with both
        // end days accepted.
        QTest::newRow("year far ahead") << u"11.01.8122"_s << false << none << u"вне допустимых пределов"_s;
        QTest::newRow("year before 1900") << u"31.12.1899"_s << false << none << u"вне допустимых пределов"_s;
        QTest::newRow("first year") << u"01.01.1900"_s << false << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << QString();
        QTest::newRow("last year") << u"31.12.2100"_s << false << QDateTime(QDate(2100, 12, 31), QTime(0, 0)) << QString();
        QTest::newRow("no such day") << u"31.11.2026"_s << false << none << u"Некорректная дата \"31.11.2026\""_s;
        // A time left wholly blank reads as midnight, while one begun and not finished, as in the
        // next row, makes the whole entry incomplete.
        QTest::newRow("date-time without its time") << u"05.12.2026 __:__"_s << true
                                                    << QDateTime(QDate(2026, 12, 5), QTime(0, 0)) << QString();
        QTest::newRow("date-time, hours in part") << u"05.12.2026 1_:__"_s << true << none << u"введена не полностью"_s;
        QTest::newRow("date-time, year far ahead") << u"05.12.8122 10:00"_s << true << none
                                                   << u"вне допустимых пределов"_s;
    }
    // A two-digit year is read by one rule: the century that puts the date in the field's range,
    // this one first; a blank field reads as empty, for the field to say "Введите дату.".
    void twoDigitYearsByTheFieldsRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("latest");   // the field's last date; invalid: 2100's end
        QTest::addColumn<QDate>("value");    // invalid: refused
        QTest::addColumn<QString>("why");
        const QDate birth(2026, 12, 18);   // a birth date is never later than today
        QTest::newRow("digits, this century") << u"230725"_s << QDate() << QDate(2025, 7, 23) << QString();
        // 2083 would lie after the latest date of 18.12.2026, so the century before is taken and
        // 83 becomes 1983.
        QTest::newRow("digits, a birth date") << u"230783"_s << birth << QDate(1983, 7, 23) << QString();
        QTest::newRow("dotted, a birth date") << u"23.07.83"_s << birth << QDate(1983, 7, 23) << QString();
        QTest::newRow("in room for four, a birth date") << u"23.07.83__"_s << birth << QDate(1983, 7, 23) << QString();
        QTest::newRow("a birth date this year") << u"01.01.26"_s << birth << QDate(2026, 1, 1) << QString();
        QTest::newRow("a birth date last century, leap day") << u"29.02.96"_s << birth << QDate(1996, 2, 29)
                                                             << QString();
        // 29.02.2000 exists but lies past 1999, and 1900 was no leap year. As one century does
        // have the day, the fault speaks of the range, not of a date that does not exist.
        QTest::newRow("29.02.00 in a field up to 1999") << u"29.02.00"_s << QDate(1999, 12, 31) << QDate()
                                                         << u"вне допустимых пределов"_s;
        QTest::newRow("no such day in either century") << u"30.02.27"_s << QDate() << QDate()
                                                        << u"Некорректная дата"_s;
        // A year typed in full is taken as it stands: 2083 is refused and not moved back to 1983.
        QTest::newRow("four digits in the future of a birth date") << u"23.07.2083"_s << birth << QDate()
                                                                   << u"вне допустимых пределов (с 01.01.1900 по 18.12.2026)"_s;
    }
    void twoDigitYearsByTheFieldsRange()
    {
        QFETCH(QString, text);
        QFETCH(QDate, latest);
        QFETCH(QDate, value);
        QFETCH(QString, why);
        // An invalid bound leaves the default in place, so rows without a latest date run up to
        // the end of 2100.
        const common::DateRange range = common::DateRange{}.within({}, latest);
        // Both readers have to follow the same century rule, so each text goes through both; only
        // the date is compared, as the texts hold no time.
        for (const bool withTime : {false, true}) {
            const common::TypedDate r =
                withTime ? common::readTypedDateTime(text, range) : common::readTypedDate(text, range);
            if (value.isValid()) {
                QVERIFY2(r.isValid(), qPrintable(r.fault));
                QCOMPARE(r.value.date(), value);
            } else {
                QCOMPARE(r.status, common::TypedStatus::Invalid);
                QVERIFY2(r.fault.contains(why), qPrintable(r.fault));
            }
        }
    }

    void readsWhatTheFieldShows()
    {
        QFETCH(QString, text);
        QFETCH(bool, withTime);
        QFETCH(QDateTime, value);
        QFETCH(QString, why);
        const common::TypedDate r = withTime ? common::readTypedDateTime(text) : common::readTypedDate(text);
        // The order matters: a row with neither value nor reason expects an empty result, so an
        // invalid date in the table does not by itself mean a refusal.
        if (value.isValid()) {
            QVERIFY2(r.isValid(), qPrintable(r.fault));
            QCOMPARE(r.value, value);
        } else if (why.isEmpty()) {
            QVERIFY(r.isEmpty());
        } else {
            QCOMPARE(r.status, common::TypedStatus::Invalid);
            QVERIFY2(r.fault.contains(why), qPrintable(r.fault));
            // The fault must also quote the typed text, so that the message shows which entry it
            // is about.
            QVERIFY2(r.fault.contains(text.trimmed()), qPrintable(r.fault));
        }
    }

    // An empty string means there is nothing to complain of, not that a time was given: an
    // untouched mask passes as well as 09:30. A time with open places and one with impossible
    // numbers get different messages.
    void timeTypedInPartIsNoTime()
    {
        QCOMPARE(common::typedTimeFault(u"09:30"_s), QString());
        QCOMPARE(common::typedTimeFault(u"__:__"_s), QString());
        QCOMPARE(common::typedTimeFault(u"9_:30"_s), u"Время \"9_:30\" введено не полностью."_s);
        QCOMPARE(common::typedTimeFault(u"25:70"_s), u"Некорректное время \"25:70\"."_s);
    }
};

QTEST_GUILESS_MAIN(TstTypedDate)
#include "tst_TypedDate.moc"
