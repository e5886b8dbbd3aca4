// The time accounting's engine without a database: interval arithmetic, day and month norms
// and the day analysis, as tables of cases.
#include "timeacc/DayAnalysis.h"
#include "timeacc/EventRules.h"
#include "timeacc/MonthNorm.h"
#include "timeacc/NotJudged.h"
#include "timeacc/TimeMath.h"
#include "timeacc/TimeText.h"

#include "common/DayCount.h"

#include <QMap>
#include <QtTest>
#include <functional>

using namespace timeacc;

namespace {

// Wednesday 12 March 2025.
const double D = common::toDayCount(QDate(2025, 3, 12));

// Moments are day counts: a whole number for the date and a fraction for the time. `day` shifts
// the date, so at(8, 0, 1) is 08:00 of 13 March and at(20, 0, -1) is 20:00 of 11 March.
double at(int h, int m, int day = 0, int sec = 0)
{
    return D + day + h * kHour + m * kMinute + sec * kSecond;
}
// A length in the same unit as at(), days, but without the date D, so it can be added to a moment.
// len(12, 0) is half a day.
double len(int h, int m, int s = 0)
{
    return h * kHour + m * kMinute + s * kSecond;
}

// Prints a length as h:mm and adds the seconds only when there are some, so most expectations can
// stay short: "8:00", but "23:59:01" and "0:00:30".
QString fmtLen(double x)
{
    const ClockTime t = decodeTime(x);
    QString s = QStringLiteral("%1:%2").arg(t.hour).arg(t.minute, 2, 10, QLatin1Char('0'));
    // Milliseconds alone also bring out the seconds part. A length a few milliseconds over 8:00
    // prints as "8:00:00" and fails against "8:00" instead of passing unnoticed.
    if (t.second || t.msec)
        s += QStringLiteral(":%1").arg(t.second, 2, 10, QLatin1Char('0'));
    return s;
}

// Prints a moment relative to D, to the minute; seconds are cut, so 16:54:59 would print as 16:54.
// Midnight of D itself prints as "00:00", which is different from "0".
QString fmtAt(double x)
{
    // A field holding zero means no moment at all, as with LastOut of a day that ends on an entry.
    // Without this branch it would print as a date far before D.
    if (x == 0)
        return QStringLiteral("0");
    // Whole milliseconds from here on, so that rounding errors in the day fraction cannot turn
    // 08:00 into 07:59.
    const long long ms = toMsec(x - D);
    // Integer division rounds towards zero, so times before D need their own branch to round down.
    // 20:00 of the day before is -14400000 ms: the day comes out as -1 and `rest` as 72000000 ms,
    // which prints "-1d20:00". The minus comes from the number, the plus is added by hand.
    const long long day = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    const long long rest = ms - day * 86400000;
    QString s = QStringLiteral("%1:%2").arg(rest / 3600000, 2, 10, QLatin1Char('0')).arg(rest / 60000 % 60, 2, 10, QLatin1Char('0'));
    // "+1d08:00": 08:00 of the next day.
    return day == 0 ? s : QStringLiteral("%1%2d").arg(day > 0 ? QStringLiteral("+") : QString()).arg(day) + s;
}

// Turns the result into text by field name, so that a case can name just the fields it cares
// about. A field missing from this map cannot be used in DayCase::expect: day() fails on the
// unknown key.
QMap<QString, QString> render(const DayResult &r)
{
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    return {{QStringLiteral("SErr"), r.SErr},
            {QStringLiteral("FProg"), flag(r.FProg)},
            {QStringLiteral("FLate"), flag(r.FLate)},
            {QStringLiteral("FGo"), flag(r.FGo)},
            {QStringLiteral("FErr"), flag(r.FErr)},
            {QStringLiteral("PIn"), fmtAt(r.PIn)},
            {QStringLiteral("POut"), fmtAt(r.POut)},
            {QStringLiteral("FirstIn"), fmtAt(r.FirstIn)},
            {QStringLiteral("LastOut"), fmtAt(r.LastOut)},
            {QStringLiteral("PBr"), fmtLen(r.PBr)},
            {QStringLiteral("PDur"), fmtLen(r.PDur)},
            {QStringLiteral("PN"), fmtLen(r.PN)},
            {QStringLiteral("PEv"), fmtLen(r.PEv)},
            {QStringLiteral("POv"), fmtLen(r.POv)},
            {QStringLiteral("PHol"), fmtLen(r.PHol)},
            {QStringLiteral("TNoWork"), fmtLen(r.TNoWork)},
            {QStringLiteral("DNorma"), fmtLen(r.DNorma)},
            {QStringLiteral("NOUv"), fmtLen(r.NOUv)}};
}

// A day case: the standard day (shift 08:00-17:00, fixed lunch 12:00-13:00, 5 minutes for
// lateness and early leaving, 15 for short absences, nothing else) changed by `setup`, the
// events as "7 08:00" / "8 +1 08:05" / "7 09:15:01" (entry, exit; "+1" the next day), leave passes as
// "P0 10:00-11:00" (paid) or "P1" (unpaid), and the expected fields.
struct DayCase
{
    // Becomes the name of the test row, which QTest::newRow takes as a plain C string.
    const char *name;
    // Runs after day() has filled in the standard day, so it has to set only what differs. It may
    // change the input of the day and the settings alike.
    std::function<void(DayInput &, TimeSettings &)> setup;
    QStringList events;
    // Pairs "Field=value" separated by spaces, in the formats of fmtAt, fmtLen and the 0/1 flags.
    // Fields that are not named are not checked, so a case says nothing about them.
    QString expect;
    int errors = 0;   // errors of the run the day adds
};

// Sets the shift by its start and length, which lets it run over midnight: 20:00 for 12 hours ends
// at 08:00 of the next day. The lunch is left as it was, so a setup that moves the shift has to
// set the lunch too.
void shift(DayInput &in, int h, int m, int lenH, int lenM = 0)
{
    in.dBegin = at(h, m);
    in.endD = in.dBegin + len(lenH, lenM);
}

// Sets the lunch by clock times and finds the date from the shift, so shift() must have been
// called first; with the old dBegin the lunch could land on the wrong day.
void lunchAt(DayInput &in, int h1, int m1, int h2, int m2)
{
    in.dn = at(h1, m1);
    in.dk = at(h2, m2);
    // A lunch time earlier than the shift start belongs to the next day. For a shift from 20:00, a
    // lunch 00:00-01:00 moves as a whole to the next date.
    if (in.dn < in.dBegin)
        in.dn += 1, in.dk += 1;
    // A lunch that itself crosses midnight: for 23:00-00:30 the start stays on D and only the end
    // moves on a day.
    if (in.dk < in.dn)
        in.dk += 1;
}

// A day off with overtime 10:00-14:00 in place of the shift.
void dayOffOvertime(DayInput &in)
{
    // A day off is a shift of no length at midnight of D. The lunch is emptied as well, or the
    // standard 12:00-13:00 would remain and fall into the overtime.
    in.dBegin = in.endD = in.dn = in.dk = D;
    // The text at the end is the kind of overtime. In these cases "0" stands with overtime before
    // the shift, "1" with overtime after it and "2" with overtime on a day off.
    in.overtime = {{1, at(10, 0), at(14, 0), QStringLiteral("2")}};
}

// A vacation; `wDay` "1": it counts on days off too.
AbsenceRow vacation(const char *wDay)
{
    AbsenceRow a;
    a.codAbs = 2;
    a.naimK = QStringLiteral("ОТ");
    a.wTime = QStringLiteral("0");
    a.wDay = QString::fromLatin1(wDay);
    a.pDay = QStringLiteral("0");
    return a;
}

// Night hours are given as start and length, 22:00 for 8 hours, so that the window can cross
// midnight and end at 06:00.
void nightOn(TimeSettings &st)
{
    st.nightOn = true;
    st.nightBeg = len(22, 0);
    st.nightLen = len(8, 0);
}

// Reads "08:05", "09:15:01" or "+1 08:05". The day part is optional and, if present, comes first.
double parseAt(const QString &text)
{
    QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int day = 0;
    if (parts.size() == 2) {
        // toInt accepts the leading plus, so "+1" gives 1.
        day = parts[0].toInt();
        parts.removeFirst();
    }
    const QStringList hm = parts[0].split(QLatin1Char(':'));
    // value(2) stands in for a missing seconds part without an index error, and the seconds then
    // count as 0.
    return at(hm[0].toInt(), hm[1].toInt(), day, hm.value(2).toInt());
}

// Picks the leave passes out of a case's lines and skips the entries and exits; eventsOf() does
// the reverse with the same list, so both can be written together in any order.
QVector<LeavePassRow> passesOf(const QStringList &lines)
{
    QVector<LeavePassRow> passes;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('P'))) {
            // In "P0 10:00-11:00" the character after P is the kind and the span starts at the
            // fourth character. The dash separates the two times, so a time with a negative day
            // cannot be written here.
            const QStringList span = line.mid(3).split(QLatin1Char('-'));
            // Passes are numbered from 1 in the order they are written, not in time order.
            passes.append({int(passes.size()) + 1, line.mid(1, 1), parseAt(span[0]), parseAt(span[1])});
        }
    }
    return passes;
}

// The day's rows as the event procedures deliver them: the events numbered in time order,
// then a start and an end row for each leave pass, and the check of the sequence.
DayEvents eventsOf(const DayInput &in, const QStringList &lines)
{
    QVector<EventRow> events;
    for (const QString &line : lines) {
        // The first character is the event type, 7 for an entry and 8 for an exit; the time starts
        // at the third. The code stays 0 until the rows are sorted.
        if (!line.startsWith(QLatin1Char('P')))
            events.append({0, parseAt(line.mid(2)), line.left(1).toInt(), QString()});
    }
    // The sort is stable, so two events at the same moment keep the order in which the case writes
    // them.
    std::stable_sort(events.begin(), events.end(), [](const EventRow &a, const EventRow &b) { return a.dt < b.dt; });
    for (int i = 0; i < events.size(); ++i)
        events[i].code = i + 1;
    DayEvents ev;
    ev.rows = events;
    // The check runs on the entries and exits alone. The rows of the leave passes are added
    // afterwards, so they cannot be taken for faults in the sequence.
    checkEventRows(ev.rows, &ev.nRow, &ev.errIn, &ev.errOut);
    const QVector<LeavePassRow> passes = passesOf(lines);
    // The window is the shift with four hours on either side, 04:00 to 21:00 for the standard day.
    // Overtime does not widen it here, unlike in planDay(), so it matters only to the leave
    // passes.
    const double w1 = in.dBegin - GHour4, w2 = in.endD + GHour4;
    appendLeavePassRows(ev.rows, passes, w1, w2, ev.nRow);
    // Works on the passes themselves and not on the appended rows. It is given the shift and the
    // lunch as well, since the time away is counted against both: an unpaid pass over the whole
    // standard shift gives 8:00, not 9:00.
    ev.leaveTime = leavePassTime(passes, w1, w2, in.dBegin, in.endD, in.dn, in.dk);
    return ev;
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a partner named with _data is run once for
// every row that the partner adds, and QFETCH reads the columns by name and type, so both sides
// must agree on them. The class is declared in a source file, which is why the moc output is
// included at the end.
class TstTimeaccEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decoding();
    void timeTexts_data();
    void timeTexts();
    void delDin_data();
    void delDin();
    void addParts_data();
    void addParts();
    void normTime_data();
    void normTime();
    void monthNorm_data();
    void monthNorm();
    void russianYear2023();
    void plan();
    void judged_data();
    void judged();
    void notJudgedLine_data();
    void notJudgedLine();
    void notJudgedCountsEmployeesOnce();
    void day_data();
    void day();
};

void TstTimeaccEngine::decoding()
{
    // Lengths made by subtraction carry rounding errors; decoding rounds them away.
    const double eight = at(17, 0) - at(9, 0);
    // The difference of two large day counts is not exactly a third of a day. A decoder that
    // simply cut the fraction could give 7:59:59.999 here.
    const ClockTime t = decodeTime(eight);
    QCOMPARE(QList<int>({t.hour, t.minute, t.second, t.msec}), QList<int>({8, 0, 0, 0}));
    // QCOMPARE allows doubles a relative error, which leaves no room around zero, so this asks for
    // an exact 0.
    QCOMPARE(timePart(at(8, 0, 1) - at(8, 0)), 0.0);           // a whole day is no time of day
    // The sign is dropped, and in the next check the whole days: -0:15 reads as 0:15, and 25:00 as
    // 1:00.
    QCOMPARE(fmtLen(timePart(-len(0, 15))), QStringLiteral("0:15"));
    QCOMPARE(fmtLen(timePart(len(25, 0))), QStringLiteral("1:00"));
    double tol = 0;
    // A tolerance in minutes gets one second more, so 1439 minutes become 23:59:01. The cases of
    // day() rely on it: with 15 minutes allowed an absence of 15:01 still passes.
    QVERIFY(encodeTolerance(1439, &tol));
    QCOMPARE(fmtLen(tol), QStringLiteral("23:59:01"));
    // Minutes that make up a whole day or are negative are refused through the return value.
    QVERIFY(!encodeTolerance(1440, &tol));
    QVERIFY(!encodeTolerance(-1, &tol));
}

void TstTimeaccEngine::timeTexts_data()
{
    // What every timesheet and report counts and prints of a length: its time of day, cut to
    // whole minutes. A whole day is no time of day: 24:00 counts 0 hours, as 0 does.
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("hnnText");
    QTest::addColumn<QString>("hhnnText");
    // The short form for a day's cell: empty when there is no whole minute, bare hours when the
    // minutes are zero, and h:mm otherwise.
    QTest::addColumn<QString>("dayText");
    QTest::newRow("nothing") << 0.0 << 0.0 << "0:00" << "00:00" << "";
    QTest::newRow("half a minute is nothing") << len(0, 0, 30) << 0.0 << "0:00" << "00:00" << "";
    QTest::newRow("whole hours") << len(8, 0) << 8.0 << "8:00" << "08:00" << "8";
    // Seconds are cut and not rounded: 7:45:59 counts as 7.75 hours, where rounding to the nearest
    // minute would make it 7:46.
    QTest::newRow("hours and minutes, seconds cut") << len(7, 45, 59) << 7.75 << "7:45" << "07:45" << "7:45";
    QTest::newRow("minutes only") << len(0, 30) << 0.5 << "0:30" << "00:30" << "0:30";
    QTest::newRow("23:59:59 stays in the day") << len(23, 59, 59) << 23 + 59 / 60.0 << "23:59" << "23:59" << "23:59";
    QTest::newRow("the day's cap 23:59:59.059") << GDayEnd << 23 + 59 / 60.0 << "23:59" << "23:59" << "23:59";
    QTest::newRow("24:00 is a whole day: 0") << len(24, 0) << 0.0 << "0:00" << "00:00" << "";
    // The same whole day as the row above, but made by subtracting moments. It may come out a
    // little under 24 hours and must still not read as 23:59.
    QTest::newRow("24:00 made by subtraction") << at(8, 0, 1) - at(8, 0) << 0.0 << "0:00" << "00:00" << "";
    QTest::newRow("25 hours keep their hour") << len(25, 0) << 1.0 << "1:00" << "01:00" << "1";
    QTest::newRow("a negative length reads as its size") << -len(0, 15) << 0.25 << "0:15" << "00:15" << "0:15";
    QTest::newRow("a moment reads as its time of day") << at(17, 5, 3) << 17 + 5 / 60.0 << "17:05" << "17:05" << "17:05";
}

void TstTimeaccEngine::timeTexts()
{
    QFETCH(double, length);
    QFETCH(double, hours);
    QFETCH(QString, hnnText);
    QFETCH(QString, hhnnText);
    QFETCH(QString, dayText);
    QCOMPARE(hoursOf(length), hours);
    // The yes-or-no test, the minute part and the hours must agree on what counts as nothing, or a
    // length could be counted in one place and left blank in another.
    QCOMPARE(hasMinute(length), hours > 0);
    QCOMPARE(minutePart(length) > 0, hours > 0);
    QCOMPARE(hnn(length), hnnText);
    QCOMPARE(hhnn(length), hhnnText);
    QCOMPARE(dayHours(length), dayText);
}

void TstTimeaccEngine::delDin_data()
{
    // Columns: the interval din-dout, the lunch dn-dk, and what is left of the interval once the
    // lunch is taken off.
    QTest::addColumn<double>("din");
    QTest::addColumn<double>("dout");
    QTest::addColumn<double>("dn");
    QTest::addColumn<double>("dk");
    QTest::addColumn<QString>("rest");
    // W is the interval's own length in every row.
    QTest::newRow("no lunch") << at(8, 0) << at(17, 0) << at(12, 0) << at(12, 0) << "9:00";
    QTest::newRow("lunch outside") << at(8, 0) << at(11, 0) << at(12, 0) << at(13, 0) << "3:00";
    QTest::newRow("lunch inside") << at(8, 0) << at(17, 0) << at(12, 0) << at(13, 0) << "8:00";
    // The interval 12:10-12:40 lies within the lunch. Taking off the full hour would give -0:30;
    // just the shared 30 minutes go, leaving 0:00.
    QTest::newRow("lunch covers it") << at(12, 10) << at(12, 40) << at(12, 0) << at(13, 0) << "0:00";
    QTest::newRow("lunch starts inside, ends after") << at(8, 0) << at(12, 30) << at(12, 0) << at(13, 0) << "4:00";
    // Of the lunch 12:00-13:00 only 12:30-13:00 falls into the interval, so 4:30 less 0:30 leaves
    // 4:00.
    QTest::newRow("lunch starts before, ends inside") << at(12, 30) << at(17, 0) << at(12, 0) << at(13, 0) << "4:00";
    // Twelve hours less the lunch from 23:30 to 00:30. Moments carry their date, so midnight needs
    // no special treatment.
    QTest::newRow("lunch over midnight") << at(20, 0) << at(8, 0, 1) << at(23, 30) << at(0, 30, 1) << "11:00";
}

void TstTimeaccEngine::delDin()
{
    QFETCH(double, din);
    QFETCH(double, dout);
    QFETCH(double, dn);
    QFETCH(double, dk);
    QFETCH(QString, rest);
    // The last argument is the length from which the overlap with the lunch is taken; here it is
    // the interval itself.
    QCOMPARE(fmtLen(DelDin(din, dout, dn, dk, dout - din)), rest);
    double b = din, e = dout;
    // NormTimeInt changes b and e in place to fit them into 09:00-16:00. The row that starts at
    // 20:00 lies wholly after that range, and its end still has to come back to 16:00.
    NormTimeInt(at(9, 0), at(16, 0), b, e);
    QVERIFY(b >= at(9, 0) || b >= din);
    QVERIFY(e <= at(16, 0));
}

void TstTimeaccEngine::addParts_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("dn");
    QTest::addColumn<double>("dk");
    QTest::addColumn<QString>("part");
    // A lunch of no length at midnight of D: start and end are equal, so nothing is taken off.
    const double none = D;
    // Night 22:00 for 8:00, evening 18:00 for 4:00.
    QTest::newRow("night of a night shift") << "night" << at(20, 0) << at(8, 0, 1) << none << none << "8:00";
    // The window 22:00-06:00 lies wholly within the shift and gives 8:00. The lunch 23:30-00:30
    // lies wholly within the window, so its full hour comes off.
    QTest::newRow("night less a lunch over midnight") << "night" << at(20, 0) << at(8, 0, 1) << at(23, 30) << at(0, 30, 1) << "7:00";
    // 05:00-06:00 belongs to the night that began on the evening before D. CalcAddH counts that
    // window too, not just the one that starts on D.
    QTest::newRow("night of the early morning") << "night" << at(5, 0) << at(7, 0) << none << none << "1:00";
    QTest::newRow("night of a day shift") << "night" << at(8, 0) << at(17, 0) << none << none << "0:00";
    QTest::newRow("empty interval") << "night" << at(23, 0) << at(23, 0) << none << none << "0:00";
    QTest::newRow("window of zero") << "zero" << at(20, 0) << at(8, 0, 1) << none << none << "0:00";
    // The evening window is 18:00-22:00. The shift covers all four hours and the lunch takes half
    // an hour from them, leaving 3:30.
    QTest::newRow("evening of a late shift") << "evening" << at(14, 0) << at(23, 0) << at(19, 0) << at(19, 30) << "3:30";
    // The interval runs from 20:00 of the day before to 08:00 of D and so contains the whole
    // previous night. CalcAddInt looks at the one window that starts at 22:00 of D, hence 0:00.
    QTest::newRow("anchored on the date alone") << "int" << at(20, 0, -1) << at(8, 0) << none << none << "0:00";
    QTest::newRow("holiday part of the first day") << "hol" << at(20, 0) << at(8, 0, 1) << none << none << "4:00";
    // On the next date the shift runs from 00:00 to 08:00, and the lunch 00:00-01:00 falls on that
    // date too, so 7:00 remain.
    QTest::newRow("holiday part of the next day") << "hol+1" << at(20, 0) << at(8, 0, 1) << at(0, 0, 1) << at(1, 0, 1) << "7:00";
    QTest::newRow("holiday part outside the day") << "hol" << at(8, 0, 1) << at(9, 0, 1) << none << none << "0:00";
}

void TstTimeaccEngine::addParts()
{
    QFETCH(QString, what);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, dn);
    QFETCH(double, dk);
    QFETCH(QString, part);
    double x = 0;
    // `what` chooses the function and the window; any text that is not named in this chain, such
    // as "hol+1", ends in the last branch, the holiday part of D + 1.
    if (what == QLatin1String("night"))
        x = CalcAddH(D, len(22, 0), len(8, 0), from, to, dn, dk);
    else if (what == QLatin1String("evening"))
        x = CalcAddH(D, len(18, 0), len(4, 0), from, to, dn, dk);
    else if (what == QLatin1String("zero"))
        x = CalcAddH(D, 0, 0, from, to, dn, dk);
    else if (what == QLatin1String("int"))
        x = CalcAddInt(D, len(22, 0), len(8, 0), from, to, dn, dk);   // 22:00 of D to 06:00 of D + 1
    else if (what == QLatin1String("hol"))
        x = CalcHol(D, from, to, dn, dk);
    else
        x = CalcHol(D + 1, from, to, dn, dk);
    QCOMPARE(fmtLen(x), part);
}

void TstTimeaccEngine::normTime_data()
{
    QTest::addColumn<double>("begin");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("dn");
    QTest::addColumn<double>("dk");
    // The clock change in hours as it affects the length of the shift: -1 makes the night an hour
    // shorter and 1 an hour longer.
    QTest::addColumn<int>("upD");
    QTest::addColumn<bool>("night");
    QTest::addColumn<bool>("hol");
    QTest::addColumn<bool>("nextHol");
    // Four lengths separated by spaces. No row turns evening hours on, so the third is 0:00
    // throughout.
    QTest::addColumn<QString>("expect");   // norm night evening holiday
    const double n0 = at(0, 0, 1), n1 = at(1, 0, 1);
    QTest::newRow("day shift") << at(8, 0) << at(17, 0) << at(12, 0) << at(13, 0) << 0 << true << false << false << "8:00 0:00 0:00 0:00";
    // 20:00-08:00 is 12 hours less an hour of lunch, 11:00. The night 22:00-06:00 is 8 hours less
    // the same lunch, 7:00.
    QTest::newRow("night shift") << at(20, 0) << at(8, 0, 1) << n0 << n1 << 0 << true << false << false << "11:00 7:00 0:00 0:00";
    // The changed hour lies in the night, so it comes off both the norm (11:00 to 10:00) and the
    // night hours (7:00 to 6:00).
    QTest::newRow("night shift, clock back an hour") << at(20, 0) << at(8, 0, 1) << n0 << n1 << -1 << true << false << false << "10:00 6:00 0:00 0:00";
    QTest::newRow("night shift, clock on an hour") << at(20, 0) << at(8, 0, 1) << n0 << n1 << 1 << true << false << false << "12:00 8:00 0:00 0:00";
    QTest::newRow("clock on an hour, night hours off") << at(20, 0) << at(8, 0, 1) << n0 << n1 << 1 << false << false << false << "12:00 0:00 0:00 0:00";
    // A shift that begins and ends on the same date does not reach the night of the clock change,
    // so its norm stays at 8:00.
    QTest::newRow("clock change, shift within the day") << at(8, 0) << at(17, 0) << at(12, 0) << at(13, 0) << -1 << true << false << false << "8:00 0:00 0:00 0:00";
    QTest::newRow("next day a holiday") << at(20, 0) << at(8, 0, 1) << n0 << n1 << 0 << true << false << true << "11:00 7:00 0:00 7:00";
    // The changed hour is also taken from the holiday part of the next day: 00:00-08:00 less the
    // lunch is 7:00, less the hour 6:00.
    QTest::newRow("next day a holiday, clock back") << at(20, 0) << at(8, 0, 1) << n0 << n1 << -1 << true << false << true << "10:00 6:00 0:00 6:00";
    // The lunch is split at midnight. The holiday D has 20:00-24:00 less 23:00-24:00, which is
    // 3:00; the next row has the other side, 8:00 less 0:30, which is 7:30.
    QTest::newRow("holiday, lunch over midnight") << at(20, 0) << at(8, 0, 1) << at(23, 0) << at(0, 30, 1) << 0 << false << true << false << "10:30 0:00 0:00 3:00";
    QTest::newRow("next holiday, lunch over midnight") << at(20, 0) << at(8, 0, 1) << at(23, 0) << at(0, 30, 1) << 0 << false << false << true << "10:30 0:00 0:00 7:30";
    // An end at midnight carries the next date, yet the whole shift belongs to D, so all 8:00 are
    // holiday time.
    QTest::newRow("holiday, shift ends at midnight") << at(16, 0) << at(0, 0, 1) << at(16, 0) << at(16, 0) << 0 << false << true << false << "8:00 0:00 0:00 8:00";
    // A norm with no whole minute is kept as a length but not divided up: the holiday part stays
    // 0:00 although D is a holiday here.
    QTest::newRow("norm of half a minute") << at(8, 0) << at(8, 0) + len(0, 0, 30) << at(8, 0) << at(8, 0) << 0 << true << true << false << "0:00:30 0:00 0:00 0:00";
    QTest::newRow("24-hour shift keeps its time part") << at(8, 0) << at(8, 0, 1) << at(12, 0) << at(13, 0) << 0 << false << false << false << "23:00 0:00 0:00 0:00";
}

void TstTimeaccEngine::normTime()
{
    QFETCH(double, begin);
    QFETCH(double, end);
    QFETCH(double, dn);
    QFETCH(double, dk);
    QFETCH(int, upD);
    QFETCH(bool, night);
    QFETCH(bool, hol);
    QFETCH(bool, nextHol);
    QFETCH(QString, expect);
    // The settings start from their defaults for each row, so night hours turned on in one row do
    // not carry over to the next.
    TimeSettings st;
    if (night)
        nightOn(st);
    const DayNorm n = CalcNormTime(st, D, begin, end, dn, dk, upD, hol, nextHol);
    QCOMPARE(QStringList({fmtLen(n.norma), fmtLen(n.night), fmtLen(n.even), fmtLen(n.hol)}).join(QLatin1Char(' ')), expect);
}

void TstTimeaccEngine::monthNorm_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<QList<QDate>>("holidays");
    QTest::addColumn<QList<QDate>>("extraOff");
    QTest::addColumn<int>("norm");
    // July 2025 has 23 weekdays, and 23 times 8 hours is 184.
    QTest::newRow("plain month") << QDate(2025, 7, 1) << QList<QDate>() << QList<QDate>() << 184;
    // Of 22 weekdays the holiday leaves 21, or 168 hours, and the day before the holiday is an
    // hour shorter: 167.
    QTest::newRow("Wednesday before a Thursday holiday") << QDate(2022, 9, 1) << QList<QDate>{QDate(2022, 9, 15)} << QList<QDate>() << 167;
    // The holiday is in the following month, but 30 April is shortened all the same: 22 times 8 is
    // 176, less 1. The calculation has to look past the end of the month.
    QTest::newRow("last day before a holiday on the 1st") << QDate(2024, 4, 1) << QList<QDate>{QDate(2024, 5, 1)} << QList<QDate>() << 175;
    QTest::newRow("extra day off on a Monday") << QDate(2025, 7, 1) << QList<QDate>() << QList<QDate>{QDate(2025, 7, 7)} << 176;
    // A Saturday has no hours to lose. The Friday before it is not shortened either: an extra day
    // off, unlike a holiday, leaves the day before it whole.
    QTest::newRow("extra day off on a Saturday") << QDate(2025, 7, 1) << QList<QDate>() << QList<QDate>{QDate(2025, 7, 5)} << 184;
    // The holiday falls on a weekend, so no working day is lost, but the Friday before it is still
    // an hour shorter. A day off moved to a Monday has to be passed in as an extra day.
    QTest::newRow("Friday before a Saturday holiday") << QDate(2023, 11, 1) << QList<QDate>{QDate(2023, 11, 4)} << QList<QDate>() << 175;
}

void TstTimeaccEngine::monthNorm()
{
    QFETCH(QDate, month);
    QFETCH(QList<QDate>, holidays);
    QFETCH(QList<QDate>, extraOff);
    QFETCH(int, norm);
    // Holidays are asked for by month and day without a year, which is what lets the callback
    // answer for the first day of the next month as well.
    auto isHol = [&](int m, int d) {
        return std::any_of(holidays.begin(), holidays.end(), [&](const QDate &h) { return h.month() == m && h.day() == d; });
    };
    QCOMPARE(timeacc::monthNorm(month.year(), month.month(), isHol, QSet<QDate>(extraOff.begin(), extraOff.end())), norm);
}

// Russia's production calendar of 2023 for a 40-hour week: holidays 1-8 January, 23 February,
// 8 March, 1 and 9 May, 12 June, 4 November; extra days off 24 February, 8 May and 6 November.
void TstTimeaccEngine::russianYear2023()
{
    const int holidays[][2] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {2, 23},
                               {3, 8}, {5, 1}, {5, 9}, {6, 12}, {11, 4}};
    auto isHol = [&](int m, int d) {
        return std::any_of(std::begin(holidays), std::end(holidays), [&](const int *h) { return h[0] == m && h[1] == d; });
    };
    const QSet<QDate> extra{QDate(2023, 2, 24), QDate(2023, 5, 8), QDate(2023, 11, 6)};
    QList<int> norms;
    int total = 0;
    for (int m = 1; m <= 12; ++m) {
        norms.append(timeacc::monthNorm(2023, m, isHol, extra));
        total += norms.last();
    }
    // February, for example: 20 weekdays less the 23rd and 24th leave 18, or 144 hours, and the
    // shorter 22nd makes 143. April and June lose no such hour, since the day before 1 May and 12
    // June is a Sunday.
    QCOMPARE(norms, QList<int>({136, 143, 175, 160, 160, 168, 168, 184, 168, 176, 167, 168}));
    QCOMPARE(total, 1973);
}

void TstTimeaccEngine::plan()
{
    DayInput in;
    in.dr = D;
    shift(in, 8, 0, 9);
    lunchAt(in, 12, 0, 13, 0);
    // The overtime starts at 06:00, well inside the four hours before the shift, so the window
    // stays at 04:00-21:00.
    in.overtime = {{1, at(6, 0), at(8, 0), QStringLiteral("0")}};
    DayPlan p = planDay(in, {});
    QCOMPARE(fmtAt(p.w1), QStringLiteral("04:00"));
    QCOMPARE(fmtAt(p.w2), QStringLiteral("21:00"));
    // Overtime that reaches further does widen the window, by an hour beyond it: 03:00 gives
    // 02:00, and 23:00 gives midnight.
    in.overtime = {{1, at(3, 0), at(8, 0), QStringLiteral("0")}, {2, at(17, 0), at(23, 0), QStringLiteral("1")}};
    p = planDay(in, {});
    QCOMPARE(fmtAt(p.w1), QStringLiteral("02:00"));
    QCOMPARE(fmtAt(p.w2), QStringLiteral("+1d00:00"));
    // A day off without overtime: nothing to fetch.
    in.overtime.clear();
    // The overtime must be cleared as well as the shift; a day off with overtime still has events
    // to look at.
    in.endD = in.dBegin = in.dn = in.dk = D;
    QVERIFY(planDay(in, {}).stop);
}

// A day is judged only once its event window has closed: the standard day shift is not judged
// at 10:00 of its date, nor an evening or night shift that starts that day; overtime after the
// shift keeps the window open; a day off closes with its date.
void TstTimeaccEngine::judged_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<double>("now");
    QTest::addColumn<QString>("closes");
    QTest::addColumn<bool>("judged");

    QTest::newRow("day shift at 10:00 of its date") << "day" << at(10, 0) << "21:00" << false;
    // The end of the window belongs to the window: at exactly 21:00 the day is still open, and a
    // second later it is judged.
    QTest::newRow("day shift at the window's end") << "day" << at(21, 0) << "21:00" << false;
    QTest::newRow("day shift a second after") << "day" << at(21, 0, 0, 1) << "21:00" << true;
    QTest::newRow("day shift the next morning") << "day" << at(8, 0, 1) << "21:00" << true;
    // The evening shift 15:00-23:00 closes four hours after its end, at 03:00 of the next day.
    QTest::newRow("evening shift at 10:00") << "evening" << at(10, 0) << "+1d03:00" << false;
    QTest::newRow("night shift the next morning") << "night" << at(10, 0, 1) << "+1d12:00" << false;
    QTest::newRow("night shift after noon") << "night" << at(12, 1, 1) << "+1d12:00" << true;
    // At 22:00 the four hours after the shift are over, but the overtime runs until 23:00 and
    // holds the day open for one more hour.
    QTest::newRow("overtime after the shift") << "overtime after" << at(22, 0) << "+1d00:00" << false;
    // Without a shift the overtime sets the end: 14:00 and four hours more give 18:00, well before
    // the end of the date.
    QTest::newRow("overtime on a day off") << "overtime off" << at(17, 0) << "18:00" << false;
    QTest::newRow("overtime on a day off, over") << "overtime off" << at(18, 1) << "18:00" << true;
    QTest::newRow("day off during its date") << "off" << at(23, 0) << "+1d00:00" << false;
    QTest::newRow("day off after its date") << "off" << at(0, 0, 1, 1) << "+1d00:00" << true;
    QTest::newRow("day a week ago") << "day" << at(10, 0, 7) << "21:00" << true;
    QTest::newRow("day shift tomorrow") << "day" << at(10, 0, -1) << "21:00" << false;
}

void TstTimeaccEngine::judged()
{
    QFETCH(QString, day);
    QFETCH(double, now);
    QFETCH(QString, closes);
    QFETCH(bool, judged);
    DayInput in;
    in.dr = D;
    // The standard day comes first, and the branches below replace what they need. Each one that
    // moves the shift sets its lunch again as well.
    shift(in, 8, 0, 9);
    lunchAt(in, 12, 0, 13, 0);
    if (day == QLatin1String("evening")) {
        shift(in, 15, 0, 8);
        lunchAt(in, 19, 0, 19, 30);
    } else if (day == QLatin1String("night")) {
        shift(in, 20, 0, 12);
        lunchAt(in, 0, 0, 1, 0);
    } else if (day == QLatin1String("overtime after")) {
        in.overtime = {{1, at(17, 0), at(23, 0), QStringLiteral("1")}};
    } else if (day.startsWith(QLatin1String("overtime off")) || day == QLatin1String("off")) {
        in.endD = in.dBegin = in.dn = in.dk = D;
        if (day != QLatin1String("off"))
            in.overtime = {{1, at(10, 0), at(14, 0), QStringLiteral("2")}};
    }
    QCOMPARE(fmtAt(dayCloses(in)), closes);
    QCOMPARE(dayJudged(in, now), judged);
    // A date without a schedule row closes with the date, as a day off does.
    if (day == QLatin1String("off"))
        QCOMPARE(dayJudged(D, now), judged);
}

// The line of the days left out, for every count: the count in the genitive; the moment and
// until when the days wait, whatever the count.
void TstTimeaccEngine::notJudgedLine_data()
{
    QTest::addColumn<int>("employees");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("line");
    const QString ru = QStringLiteral("На 17.12.2026 09:41 ещё не учтены дни %1 (ждут до 18.12.2026 00:00)");
    const QString uk = QStringLiteral("На 17.12.2026 09:41 ще не враховані дні %1 (чекають до 18.12.2026 00:00)");
    // Russian and Ukrainian take the singular genitive after numbers ending in 1 except those
    // ending in 11. So 21, 291 and 1001 go with 1, while 11 and 111 go with the plural; 2 and 4
    // need no form of their own in the genitive.
    const struct
    {
        int n;
        const char *ru, *uk;
    } rows[] = {{1, "1 сотрудника", "1 працівника"},       {2, "2 сотрудников", "2 працівників"},
                {4, "4 сотрудников", "4 працівників"},     {5, "5 сотрудников", "5 працівників"},
                {11, "11 сотрудников", "11 працівників"},  {12, "12 сотрудников", "12 працівників"},
                {21, "21 сотрудника", "21 працівника"},    {111, "111 сотрудников", "111 працівників"},
                {291, "291 сотрудника", "291 працівника"}, {1001, "1001 сотрудника", "1001 працівника"}};
    for (const auto &r : rows) {
        QTest::addRow("%d ru", r.n) << r.n << true << ru.arg(QString::fromUtf8(r.ru));
        QTest::addRow("%d uk", r.n) << r.n << false << uk.arg(QString::fromUtf8(r.uk));
    }
}

void TstTimeaccEngine::notJudgedLine()
{
    QFETCH(int, employees);
    QFETCH(bool, russian);
    QFETCH(QString, line);
    // The moment carries a time while `until` is a bare date, which must still be printed with its
    // 00:00.
    const double moment = common::toDayCount(QDateTime(QDate(2026, 12, 17), QTime(9, 41)));
    const double until = common::toDayCount(QDate(2026, 12, 18));
    QCOMPARE(notJudgedText(moment, employees, until, russian), line);
}

// The days that show nothing for now count their employee once, whatever the days, periods and
// parts of the run; an absence entered ahead shows, and a day outside the period is not his.
// The days wait until the last of their event windows closes (a date without a schedule row
// until its midnight), whichever part of the run has it.
void TstTimeaccEngine::notJudgedCountsEmployeesOnce()
{
    const QDate first(2026, 12, 1);
    // Builds a day of December 2026 with the shift 08:00-17:00, so its event window closes at
    // 21:00 of that date.
    auto day = [&](int user, int d, DayOutcome::Status st) {
        DayOutcome o;
        o.userId = user;
        o.date = first.addDays(d - 1);
        o.status = st;
        o.input.dr = common::toDayCount(o.date);
        o.input.dBegin = o.input.dr + 8.0 / 24;
        o.input.endD = o.input.dr + 17.0 / 24;
        return o;
    };
    AbsenceRow leave;
    leave.codAbs = 3;
    QVector<DayOutcome> worked{day(1, 16, DayOutcome::Analysed), day(1, 17, DayOutcome::NotYet),
                               day(1, 18, DayOutcome::NotYet)};
    QVector<DayOutcome> onLeave{day(2, 16, DayOutcome::Analysed), day(2, 17, DayOutcome::NotYet)};
    // The day is not judged yet, but its absence is already known and shows in the results, so
    // employee 2 is not counted.
    onLeave[1].input.absences = {leave};
    QVector<DayOutcome> earlier{day(3, 16, DayOutcome::Analysed), day(3, 17, DayOutcome::NotYet)};

    NotJudged none;
    QVERIFY(none.isEmpty());
    QCOMPARE(none.text(), QString());

    const double moment = common::toDayCount(QDateTime(QDate(2026, 12, 17), QTime(9, 41)));
    // `a` knows its moment from the start. `b` is left without one, to see that it takes over the
    // moment when the two are joined.
    NotJudged a(moment), b;
    a.addDays(1, worked, first, first.addDays(30));
    a.addDays(1, worked, first.addDays(16), first.addDays(17));   // a second period
    a.addDays(2, onLeave, first, first.addDays(30));
    // The period ends on the 16th, so the open day of the 17th lies outside it and employee 3 is
    // not counted.
    a.addDays(3, earlier, first, first.addDays(15));              // left the department on the 16th
    // Employee 1 remains, although two of his days are open and both were added twice.
    QCOMPARE(a.employees(), 1);
    QCOMPARE(a.text(), QStringLiteral("На 17.12.2026 09:41 ещё не учтены дни 1 сотрудника (ждут до 18.12.2026 21:00)"));
    QVector<DayOutcome> noRow{day(4, 17, DayOutcome::NotYet)};
    // Without a schedule row the shift in the input does not count: the day waits until midnight,
    // not until 21:00.
    noRow[0].noRow = true;
    b.addDays(4, noRow, first, first.addDays(30));
    QCOMPARE(b.until(), common::toDayCount(QDate(2026, 12, 18)));
    // An earlier end must not pull the wait back. Employee 1 comes in here and again with `a`, and
    // has to be counted once.
    b.add(1, common::toDayCount(QDate(2026, 12, 17)));
    b.add(a);
    // Employees 1 and 4. The wait is now the later of the two parts, 21:00 of the 18th from `a`
    // instead of midnight.
    QCOMPARE(b.employees(), 2);
    QCOMPARE(b.moment(), moment);
    QCOMPARE(b.text(), QStringLiteral("На 17.12.2026 09:41 ещё не учтены дни 2 сотрудников (ждут до 18.12.2026 21:00)"));
}

namespace {

const QVector<DayCase> &dayCases()
{
    auto none = [](DayInput &, TimeSettings &) {};
    // With a floating lunch the break is taken from the actual gap: 12:00-12:40 gives PBr 0:40. A
    // gap of 70 minutes gives the full hour, and the 10 minutes left over pass as a short absence.
    auto floating = [](DayInput &in, TimeSettings &) { in.flDin = true; };
    // 08:00-12:00 without lunch, 10 minutes of short absence.
    auto shortShift = [](DayInput &in, TimeSettings &) {
        shift(in, 8, 0, 4);
        // Without a lunch the norm is the full 4:00. Coming back at 10:30 from a pass that ended
        // at 10:00 then leaves 3:30, as 30 minutes are over the allowance of 10.
        in.dn = in.dk = in.dBegin;
        in.iTMax = 10;
    };
    // 20:00-08:00 with the lunch at 00:00-01:00 of the next day. Entry at 19:50 and exit at 08:10
    // are cut to the shift: 12 hours less lunch are 11:00, of which 7:00 are night hours.
    auto nightShift = [](DayInput &in, TimeSettings &st) {
        shift(in, 20, 0, 12);
        lunchAt(in, 0, 0, 1, 0);
        nightOn(st);
    };
    // SErr has a digit for each kind of fault. In these cases the first is set by two entries in a
    // row, the second by two exits in a row, the third by an exit without an entry and the fourth
    // by a last entry without an exit. A missing side is taken from the shift, so a single exit at
    // 17:00 still gives 8:00.
    static const QVector<DayCase> cases = {
        {"on time", none, {"7 07:50", "8 17:05"},
         "PIn=08:00 POut=17:00 PDur=8:00 PBr=1:00 FirstIn=07:50 LastOut=17:05 FLate=0 FGo=0 SErr=00000 DNorma=8:00"},
        {"late within the allowance", none, {"7 08:04", "8 17:00"}, "FLate=0 PDur=8:00 PIn=08:00"},
        {"late", none, {"7 08:10", "8 17:00"}, "FLate=1 PDur=7:50 PIn=08:10"},
        {"late after an earlier visit", none, {"7 07:30", "8 07:40", "7 08:10", "8 17:00"},
         "FLate=0 PIn=08:00 PDur=8:00 TNoWork=0:00"},
        {"long gap after an earlier visit", none, {"7 07:30", "8 07:40", "7 08:30", "8 17:00"},
         "FLate=0 TNoWork=0:30 PDur=7:30"},
        {"early leaving within the allowance", none, {"7 07:55", "8 16:57"}, "FGo=0 POut=17:00 PDur=8:00"},
        {"early leaving", none, {"7 07:55", "8 16:50"}, "FGo=1 POut=16:50 PDur=7:50"},
        {"short absence", none, {"7 07:55", "8 10:00", "7 10:10", "8 17:00"}, "PDur=8:00 TNoWork=0:00 SErr=00000"},
        {"long absence", none, {"7 07:55", "8 10:00", "7 10:30", "8 17:00"}, "PDur=7:30 TNoWork=0:30"},
        {"absence inside the lunch", none, {"7 07:55", "8 12:05", "7 12:55", "8 17:00"}, "PDur=8:00 TNoWork=0:00"},
        {"no events", none, {}, "FProg=1 DNorma=8:00 PIn=00:00 POut=00:00 PDur=0:00"},
        {"single exit", none, {"8 17:00"}, "SErr=00100 PDur=8:00 FProg=0 FirstIn=08:00"},
        {"single exit after a night shift that ends at the start",
         [](DayInput &in, TimeSettings &) { in.prev = {at(20, 0, -1), len(12, 0)}; }, {"8 17:00"},
         "SErr=00000 PDur=8:00"},
        {"single entry", none, {"7 07:55"}, "SErr=00010 LastOut=0 PDur=8:00 FProg=0 POut=17:00"},
        {"floating lunch, short gap", floating, {"7 07:55", "8 12:00", "7 12:40", "8 17:05"},
         "PBr=0:40 TNoWork=0:00 PDur=8:00"},
        {"floating lunch, gap a little over the lunch", floating, {"7 07:55", "8 12:00", "7 13:10", "8 17:05"},
         "PBr=1:00 TNoWork=0:00 PDur=8:00"},
        {"norm under ten minutes",
         [](DayInput &in, TimeSettings &) {
             // A shift of five minutes is too short to be analysed. The norm stays 0:05, but the
             // nine hours of presence count nothing and PIn remains at midnight of D.
             shift(in, 8, 0, 0, 5);
             in.dn = in.dk = D;
         },
         {"7 07:55", "8 17:00"}, "DNorma=0:05 PIn=00:00 PDur=0:00 FProg=0 FErr=0"},
        {"schedule-based day", [](DayInput &in, TimeSettings &) { in.vip = true; }, {"7 10:00"},
         "PDur=8:00 PIn=08:00 POut=17:00 PBr=1:00 FProg=0"},
        {"schedule-based day without events", [](DayInput &in, TimeSettings &) { in.vip = true; }, {}, "FProg=1"},
        {"overtime before the shift",
         [](DayInput &in, TimeSettings &) { in.overtime = {{1, at(6, 0), at(8, 0), QStringLiteral("0")}}; },
         {"7 06:00", "8 17:00"}, "PIn=06:00 POv=2:00 PDur=8:00"},
        {"night shift over midnight", nightShift, {"7 19:50", "8 +1 08:10"},
         "PDur=11:00 PN=7:00 DNorma=11:00 PIn=20:00 POut=+1d08:00 SErr=00000"},
        {"short night presence on a clock-change night",
         [](DayInput &in, TimeSettings &st) {
             shift(in, 20, 0, 12);
             lunchAt(in, 2, 0, 3, 0);
             nightOn(st);
             // The presence 23:30-00:10 is shorter than the hour that the clock change takes away.
             // The hour is not deducted, and the 0:40 stand instead of falling below zero.
             in.upD = -1;
         },
         {"7 23:30", "8 +1 00:10"}, "PDur=0:40"},
        {"paid leave pass", none, {"7 08:00", "8 10:00", "7 11:00", "8 17:00", "P0 10:00-11:00"},
         "PDur=8:00 NOUv=0:00 DNorma=8:00 TNoWork=0:00"},
        {"unpaid leave pass", none, {"7 08:00", "8 10:00", "7 11:00", "8 17:00", "P1 10:00-11:00"},
         "PDur=7:00 NOUv=1:00 TNoWork=0:00"},
        {"holiday", [](DayInput &in, TimeSettings &) { in.fHol = true; }, {"7 07:55", "8 17:05"}, "PHol=8:00 PDur=8:00"},

        // Faults of the event sequences, mended.
        {"two exits in a row", none, {"7 08:00", "8 10:00", "8 12:00"}, "PDur=2:00 FGo=1 LastOut=12:00 SErr=01000"},
        {"two exits in a row at night",
         [](DayInput &in, TimeSettings &st) {
             shift(in, 20, 0, 12);
             // No lunch here. The second exit at 02:00 adds no time: work counts to the first exit
             // at 23:00, which gives 3:00, of which 22:00-23:00 is night.
             in.dn = in.dk = D;
             nightOn(st);
         },
         {"7 20:00", "8 23:00", "8 +1 02:00"}, "PDur=3:00 PN=1:00"},
        {"two exits in a row on a holiday", [](DayInput &in, TimeSettings &) { in.fHol = true; },
         {"7 08:00", "8 10:00", "8 12:00"}, "PHol=2:00 PDur=2:00"},
        {"two exits in a row in the evening",
         [](DayInput &in, TimeSettings &st) {
             shift(in, 14, 0, 9);
             lunchAt(in, 18, 0, 18, 30);
             st.evenOn = true;
             // Evening hours are 19:00-23:00. Work ends at the first exit, 20:00, so one evening
             // hour counts; the day is six hours less the half-hour lunch, 5:30.
             st.evenBeg = len(19, 0);
             st.evenLen = len(4, 0);
         },
         {"7 14:00", "8 20:00", "8 22:00"}, "PEv=1:00 PDur=5:30"},
        {"two exits in a row after overtime",
         [](DayInput &in, TimeSettings &) { in.overtime = {{1, at(17, 0), at(19, 0), QStringLiteral("1")}}; },
         {"7 08:00", "8 18:00", "8 18:30"}, "POv=1:00 PDur=8:00"},
        {"double entry after a short absence", none, {"7 08:00", "8 10:00", "7 10:10", "7 10:11", "8 16:00"},
         "PDur=7:00 SErr=10000"},
        {"stray entry after the shift", none, {"7 07:55", "7 17:30"},
         "SErr=10010 PDur=8:00 FProg=0 LastOut=0 POut=17:00"},
        {"night shift that runs into the next day's shift",
         [](DayInput &in, TimeSettings &st) {
             shift(in, 20, 0, 12);
             in.dn = in.dk = D;
             nightOn(st);
             // The next shift starts at the very moment this one ends, so the missing exit is no
             // fault: SErr stays 00000 and the full 12:00 count. `prev` does the same for a
             // missing entry after a shift that ends at 08:00.
             in.next = {at(8, 0, 1), len(9, 0)};
         },
         {"7 19:55"}, "SErr=00000 PDur=12:00 LastOut=0 POut=+1d08:00"},
        {"floating lunch on a clock-change night",
         [](DayInput &in, TimeSettings &st) {
             shift(in, 20, 0, 12);
             lunchAt(in, 0, 0, 1, 0);
             in.flDin = true;
             // There is no gap for the floating lunch to settle in, yet it is still taken off.
             // Twelve hours less the lunch and the changed hour are 10:00, and the night drops
             // from 8:00 to 6:00 in the same way.
             in.upD = -1;
             nightOn(st);
         },
         {"7 19:55", "8 +1 08:05"}, "PDur=10:00 PN=6:00 DNorma=10:00"},
        {"early exit and a late entry", none, {"7 07:55", "8 15:00", "7 18:00"}, "FGo=1 POut=15:00 PDur=6:00"},
        {"unpaid leave pass from the shift start", none, {"P1 08:00-10:00", "7 10:00", "8 17:00"},
         "FProg=0 FLate=0 PDur=6:00 NOUv=2:00 DNorma=8:00 PIn=10:00"},
        {"late back from a leave pass at the shift start", none, {"P1 08:00-10:00", "7 10:30", "8 17:00"},
         "FLate=1 PDur=5:30 TNoWork=0:00"},
        {"overtime on a day off at night",
         [](DayInput &in, TimeSettings &st) {
             in.dBegin = in.endD = in.dn = in.dk = D;
             // With no shift the norm is 0:00 and the overtime is the whole day: 3:00, of which
             // 22:00-23:00 also counts as night.
             in.overtime = {{1, at(20, 0), at(23, 0), QStringLiteral("2")}};
             nightOn(st);
         },
         {"7 19:55", "8 23:05"}, "POv=3:00 PN=1:00 FProg=0 DNorma=0:00"},

        // A paid leave pass is working time: it takes nothing off the norm, whatever the lunch
        // rule, and a schedule-based day keeps its whole norm.
        {"paid leave pass with a floating lunch", floating,
         {"7 08:00", "8 10:00", "7 11:00", "8 17:00", "P0 10:00-11:00"}, "PDur=8:00 NOUv=0:00"},
        {"paid leave pass of a schedule-based day", [](DayInput &in, TimeSettings &) { in.vip = true; },
         {"7 08:00", "8 10:00", "7 11:00", "8 17:00", "P0 10:00-11:00"}, "PDur=8:00 NOUv=0:00"},
        {"unpaid leave pass over the whole shift", none, {"P1 08:00-17:00"},
         "FProg=0 NOUv=8:00 DNorma=8:00 PDur=0:00 FErr=0"},

        // Equal times decide alike: every comparison is made in whole milliseconds.
        {"two absences exactly at the longest absence", none,
         {"7 07:55", "8 09:00", "7 09:15:01", "8 14:00", "7 14:15:01", "8 17:00"}, "PDur=8:00 TNoWork=0:00"},
        {"exit exactly at the early-leaving allowance", none, {"7 07:55", "8 16:54:59"},
         "FGo=0 POut=17:00 PDur=8:00"},
        {"presence of exactly the clock-change hour",
         [](DayInput &in, TimeSettings &st) {
             shift(in, 20, 0, 12);
             lunchAt(in, 2, 0, 3, 0);
             nightOn(st);
             // One hour of presence less the changed hour is exactly zero. A minute less and the
             // deduction would not apply, as in the earlier case of 0:40.
             in.upD = -1;
         },
         {"7 23:30", "8 +1 00:30"}, "PDur=0:00 PN=0:00"},

        // A day that ends on an entry has no last exit, also when the next day's shift takes on.
        {"night shift into the next day's shift, back in before midnight",
         [](DayInput &in, TimeSettings &st) {
             shift(in, 20, 0, 12);
             in.dn = in.dk = D;
             nightOn(st);
             // The exit at 23:00 is followed by an entry, so it is not the last exit and LastOut
             // stays 0. The half hour away is over the allowance: 12:00 less 0:30 gives 11:30.
             in.next = {at(8, 0, 1), len(9, 0)};
         },
         {"7 19:55", "8 23:00", "7 23:30"}, "LastOut=0 SErr=00000 PDur=11:30 TNoWork=0:30 POut=+1d08:00"},

        // Lateness counted from the end of an unpaid pass at the shift start only for an entry
        // after the allowance; otherwise the ordinary rules hold.
        {"unpaid leave pass at the shift start after an early visit", none,
         {"7 07:50", "8 08:00", "P1 08:00-10:00", "7 10:00", "8 17:00"}, "PIn=08:00 PDur=6:00 FLate=0"},
        {"unpaid leave pass just after an entry within the allowance", none,
         {"7 08:03", "8 08:04", "P1 08:04-10:00", "7 10:00", "8 17:00"}, "PIn=08:00 PDur=6:04 FLate=0"},
        // A paid pass at the shift start moves the time the person is due just as well.
        {"back at the end of a paid leave pass at the shift start", shortShift,
         {"P0 08:00-10:00", "7 10:00", "8 12:00"}, "FLate=0 PDur=4:00 NOUv=0:00"},
        {"late back from a paid leave pass at the shift start", shortShift,
         {"P0 08:00-10:00", "7 10:30", "8 12:00"}, "FLate=1 PDur=3:30"},

        {"tolerance of a whole day", [](DayInput &in, TimeSettings &) { in.iTMax = 1440; }, {"7 08:00", "8 17:00"},
         "FErr=1 PDur=0:00 FProg=0 DNorma=8:00", 1},

        // An excused absence that counts decides the day: nothing is analysed, so nothing of the
        // row's tolerances or the events can fail it. On a day off it counts only where its type
        // allows it; otherwise the day is analysed as any other.
        {"vacation on a row with a refused tolerance",
         [](DayInput &in, TimeSettings &) {
             // 1440 minutes cannot be made into a tolerance and would fail the day, as in the case
             // above. With the vacation in place the value is not looked at, so FErr stays 0 and
             // no error is reported.
             in.iPIn = 1440;
             in.absences = {vacation("0")};
         },
         {"7 08:10", "8 17:00"}, "FErr=0 FLate=0 PDur=0:00 FProg=0 DNorma=8:00 PIn=00:00"},
        {"vacation on a day off its type allows",
         [](DayInput &in, TimeSettings &) {
             dayOffOvertime(in);
             // The vacation counts on this day off, so the overtime is not analysed and POv stays
             // 0:00 in spite of the events.
             in.absences = {vacation("1")};
         },
         {"7 09:55", "8 14:05"}, "POv=0:00 DNorma=0:00"},
        {"vacation on a day off its type does not allow",
         [](DayInput &in, TimeSettings &) {
             dayOffOvertime(in);
             // The same day with the other type of vacation: the absence is passed over and the
             // presence 09:55-14:05 is cut to the overtime, 4:00.
             in.absences = {vacation("0")};
         },
         {"7 09:55", "8 14:05"}, "POv=4:00 DNorma=0:00"},
    };
    return cases;
}

} // namespace

void TstTimeaccEngine::day_data()
{
    QTest::addColumn<int>("index");
    // The row carries just the index, and day() looks up the case in the same static list. DayCase
    // therefore needs no registration as a Qt meta type.
    for (int i = 0; i < dayCases().size(); ++i)
        QTest::newRow(dayCases()[i].name) << i;
}

void TstTimeaccEngine::day()
{
    QFETCH(int, index);
    const DayCase &c = dayCases()[index];
    DayInput in;
    in.userId = 7;
    in.fio = QStringLiteral("Иванов Иван Иванович");
    in.dr = D;
    // The standard day that DayCase describes. It has to be complete before the setup runs, since
    // a setup replaces single values and leaves the rest as they are.
    shift(in, 8, 0, 9);
    lunchAt(in, 12, 0, 13, 0);
    in.iPIn = 5;
    in.iROut = 5;
    in.iTMax = 15;
    TimeSettings st;
    // The order matters: the events are prepared from the shift and lunch that the setup leaves
    // behind.
    c.setup(in, st);
    const DayEvents ev = eventsOf(in, c.events);
    // A new sink for every case, so the count at the end is of this day's errors alone.
    ErrorSink sink;
    const QMap<QString, QString> got = render(analyseDay(in, ev, st, sink));
    for (const QString &pair : c.expect.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = pair.indexOf(QLatin1Char('='));
        const QString key = pair.left(eq);
        // A misspelt field name fails here with its name, instead of looking like a field with an
        // empty value.
        QVERIFY2(got.contains(key), qPrintable(key));
        // The key is compared along with the value, so a failure names the field. QCOMPARE leaves
        // the function at the first difference, and later pairs of the case are then not checked.
        QCOMPARE(key + QLatin1Char('=') + got.value(key), pair);
    }
    QCOMPARE(int(sink.errors().size()), c.errors);
}

// Runs the tests with a core application and no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TstTimeaccEngine)
#include "tst_timeacc_engine.moc"
