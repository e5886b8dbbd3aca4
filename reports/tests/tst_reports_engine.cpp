// The one-date reports' engines without a database: the discipline check of one employee-day
// and presence at a moment, as tables of named employee-days and moments.
#include "common/tests/FixtureFile.h"
#include "reports/Absentees.h"
#include "reports/Discipline.h"
#include "reports/DisturbBook.h"
#include "reports/InOutBook.h"
#include "reports/PresentBook.h"
#include "reports/Presence.h"
#include "reports/WorkTimeBook.h"

#include "timeacc/TimeMath.h"

#include "common/DayCount.h"
#include "common/Workbook.h"
#include "core/Spreadsheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace reports;
using namespace Qt::StringLiterals;
using timeacc::kHour;
using timeacc::kMinute;
using timeacc::kSecond;

namespace {

// Tuesday 10 March 2026.
const QDate Day(2026, 3, 10);
// (computed on first use: the day-count epoch of another unit may not exist before main)
double baseDay()
{
    static const double d = common::toDayCount(Day);
    return d;
}
// Reads like a constant but calls baseDay() at each use, so nothing here depends on the order in
// which globals are initialised.
#define D (baseDay())

// "09:11", "+1 08:00" (the next day), "-1 19:50", "09:00:30".
double at(const QString &text)
{
    // SkipEmptyParts lets "+1 08:00" split into exactly two parts, while a plain "09:11" stays a
    // single part with day 0. The text must not be blank, as parts.first() below needs at least
    // one part.
    QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int day = 0;
    // takeFirst() both reads the day offset and removes it, so the time is the first remaining
    // part in either form. toInt() accepts the sign: "+1" is 1 and "-1" is -1.
    if (parts.size() == 2)
        day = parts.takeFirst().toInt();
    // value() yields an empty string for a field that is not there and toInt() turns that into 0,
    // so the seconds may be left out. "+1 08:00" becomes D + 1 + 8 * kHour.
    const QStringList t = parts.first().split(QLatin1Char(':'));
    return D + day + t.value(0).toInt() * kHour + t.value(1).toInt() * kMinute + t.value(2).toInt() * kSecond;
}

// Builds the schedule row of the day dayOffset days from Day. The second text is a length, not an
// end: "20:00" with "12:00" is a shift that ends at 08:00 the next day. "00:00" with "00:00" is
// how the tables below write a day off. pIn and rOut are the minutes allowed for coming late and
// leaving early.
timeacc::ScheduleRow shift(int dayOffset, const QString &start, const QString &length, int pIn = 0, int rOut = 0,
                           const QString &din1 = QString(), const QString &din2 = QString())
{
    timeacc::ScheduleRow r;
    r.dat = D + dayOffset;
    // at() adds the base day to the time, so D is taken off again before the time goes onto the
    // row's own date. Without that a row with dayOffset -1 would get a start far from its date.
    r.timeI = r.dat + (at(start) - D);
    // The length is stored as a moment on the row's date, not as a bare duration: a 9 hour shift
    // holds 09:00 of that day here, whatever its start is.
    r.timeAll = r.dat + (at(length) - D);
    // Without lunch texts both lunch bounds fall on midnight of the row's date, which makes an
    // interval of zero length.
    r.timeDin1 = din1.isEmpty() ? r.dat : r.dat + at(din1) - D;
    r.timeDin2 = din2.isEmpty() ? r.dat : r.dat + at(din2) - D;
    r.pIn = pIn;
    r.rOut = rOut;
    return r;
}

// "i 09:11", "o +1 08:00".
QVector<timeacc::EventRow> events(const QStringList &specs)
{
    // Codes count up from 1 in the order of the specs, not by time, so the specs of a case are to
    // be written in time order.
    QVector<timeacc::EventRow> out;
    int code = 0;
    // mid(2) drops the letter and the blank after it, and at() reads the rest with its optional
    // day offset. A spec that starts with "i" becomes an entry, code 7; one with another letter
    // becomes an exit, code 8.
    for (const QString &s : specs)
        out.append({++code, at(s.mid(2)), s.startsWith(QLatin1Char('i')) ? 7 : 8, QString()});
    return out;
}

// The two texts are kept apart because the presence list shows naimD and falls back to naimK when
// naimD is empty, as the case with "Б" expects. wDay keeps its default here; absenteeReasons()
// sets it itself where it matters.
Excuse excuse(int code, const QString &naimK, const QString &naimD)
{
    Excuse x;
    x.code = code;
    x.naimK = naimK;
    x.naimD = naimD;
    return x;
}

// A paid and an unpaid pass land in different columns of a discipline row: 02:00 of a paid pass
// gives "02:00||01:30" at the row's end, 05:00 of an unpaid one gives "|05:00|01:00".
LeavePass pass(const QString &from, const QString &to, bool paid = true)
{
    return {at(from), at(to), paid};
}

// The plain employee-day the cases start from: a card, a schedule row and the given events, with
// no previous row, overtime, pass or excuse. It returns a whole new PersonDay, so a case has to
// make its own changes after assigning the result.
PersonDay workDay(const timeacc::ScheduleRow &row, const QStringList &ev = {})
{
    PersonDay p;
    p.userId = 1;
    p.date = Day;
    // Needs to be something other than 0, since a zero card number is judged as "no card issued"
    // and gives an error line instead of a result.
    p.card1 = 501;
    p.row = row;
    p.events = events(ev);
    return p;
}

// A cell as the sheet shows it: a time value "=hh:mm", a text without the apostrophe that
// keeps it a text.
QString cellText(const common::CellValue &c)
{
    // The "=" keeps the cell's type visible in the expected strings: "=00:11" is a time held as a
    // number, "00:11" is the same time held as text. A cell that changes type therefore fails the
    // comparison even though it looks the same in the sheet.
    if (c.type() == common::CellValue::Type::Number)
        return QLatin1Char('=') + hhnn(c.number());
    return c.text().startsWith(QLatin1Char('\'')) ? c.text().mid(1) : c.text();
}

// A list row from column G on, an off-schedule row from column H ("S1" numbered, "S+" a continuation of the same employee).
QStringList render(const discipline::Lists &l)
{
    // The lists are written in a fixed order, late, early, absent, off-schedule and then errors,
    // so the expected lines of a case must follow that order and not the time of day.
    QStringList out;
    auto add = [&](const char *tag, const QVector<discipline::Row> &rows) {
        for (const discipline::Row &r : rows) {
            QStringList f;
            // Wrapping the tag in QByteArray compares its characters; a bare == on const char *
            // would compare addresses. Indexes count from 0, so 6 is column G and 7 is column H.
            for (int i = QByteArray(tag) == "S" ? 7 : 6; i < r.size(); ++i)
                f.append(cellText(r[i]));
            QString t = QString::fromLatin1(tag);
            // Only the off-schedule rows show their numbering here. A number in the first cell
            // gives "S1", a cell of another type gives "S+". For the other lists rowsOfARun()
            // checks the number.
            if (t == QLatin1String("S"))
                t += r[0].type() == common::CellValue::Type::Number ? QString::number(r[0].number()) : QStringLiteral("+");
            out.append(t + QStringLiteral(": ") + f.join(QLatin1Char('|')));
        }
    };
    add("L", l.late);
    add("G", l.goHome);
    add("A", l.absent);
    add("S", l.shedul);
    for (const QString &e : l.errors)
        out.append(QStringLiteral("E: ") + e);
    return out;
}

// One row of the discipline table. setup receives default-made objects and turns them into the
// case; expected holds the lines render() must give, and an empty list means that the day leaves
// no row and no error.
struct DisciplineCase
{
    // More than a label: discipline() makes the employee a VIP when the name starts with "VIP", so
    // renaming such a case changes what it tests.
    const char *name;
    std::function<void(PersonDay &, discipline::Rules &, Person &)> setup;
    QStringList expected;
};

using Setup = std::function<void(PersonDay &, discipline::Rules &, Person &)>;

// Wraps a row and its events into a setup that leaves the Person untouched. Cases that need no
// card or no schedule row at all write their own lambda instead.
Setup day(const timeacc::ScheduleRow &row, const QStringList &ev, const std::function<void(PersonDay &, discipline::Rules &)> &more = {})
{
    // Captures by value, because the returned function is stored in a static table and runs long
    // after the arguments given here are gone.
    return [=](PersonDay &p, discipline::Rules &r, Person &) {
        // The assignment replaces the whole PersonDay, so it has to come before more(), which adds
        // passes, excuses or overtime to it. The other way round those additions would be lost.
        p = workDay(row, ev);
        // more is empty by default, and calling an empty std::function throws.
        if (more)
            more(p, r);
    };
}

// Replaces both allowances of the schedule with typed minutes. A negative value moves the
// threshold to the other side of the shift's bound: for a 09:00 start, late -15 puts it at 08:45,
// so an entry at 08:50 is late by 00:05. For an 18:00 end, early -10 puts it at 18:10, so an exit
// at 18:05 is early by 00:05.
void typedAllowances(discipline::Rules &r, int late, int early)
{
    r.lateFromSchedule = false;
    r.lateMinutes = late;
    r.earlyFromSchedule = false;
    r.earlyMinutes = early;
}

// The table is built at the first call, not before main, because its moments go through baseDay().
// Later calls return the same object, so an index taken in discipline_data() finds the same case
// in discipline().
const QVector<DisciplineCase> &disciplineCases()
{
    // 09:00 to 18:00 with 10 minutes allowed for coming late and 5 for leaving early. It must stay
    // static: the captureless lambdas below use it directly, which the language permits for a
    // static but not for an automatic variable.
    static const auto nine = shift(0, "09:00", "09:00", 10, 5);
    static const QVector<DisciplineCase> cases = {
        {"on time", day(nine, {"i 08:55", "o 18:00"}), {}},
        {"late within the schedule's allowance", day(nine, {"i 09:10", "o 18:00"}), {}},
        {"late beyond the schedule's allowance", day(nine, {"i 09:11", "o 18:00"}),
         {"L: 09:00|09:11|00:11|||=00:11"}},
        {"typed cloakroom time: late before the start",
         day(nine, {"i 08:50", "o 18:00"}, [](PersonDay &, discipline::Rules &r) { typedAllowances(r, -15, 1); }),
         {"L: 09:00|08:50|00:05|||=00:05"}},
        {"typed cloakroom time: in before the threshold",
         day(nine, {"i 08:40", "o 18:00"}, [](PersonDay &, discipline::Rules &r) { typedAllowances(r, -15, 1); }), {}},
        {"typed zero allowance: half a minute is late by 00:00",
         day(nine, {"i 09:00:30", "o 18:00"}, [](PersonDay &, discipline::Rules &r) { typedAllowances(r, 0, 0); }),
         {"L: 09:00|09:00|00:00|||=00:00"}},
        {"early within the schedule's allowance", day(nine, {"i 08:55", "o 17:55"}), {}},
        {"early beyond the schedule's allowance", day(nine, {"i 08:55", "o 17:54"}),
         {"G: 18:00|17:54|00:06|||=00:06"}},
        {"typed early leaving after the end",
         day(nine, {"i 08:55", "o 18:05"}, [](PersonDay &, discipline::Rules &r) { typedAllowances(r, 1, -10); }),
         {"G: 18:00|18:05|00:05|||=00:05"}},
        {"typed early leaving: out after the threshold",
         day(nine, {"i 08:55", "o 18:10"}, [](PersonDay &, discipline::Rules &r) { typedAllowances(r, 1, -10); }), {}},
        {"absent: no events", day(nine, {}), {"A: 09:00 - 18:00"}},
        {"absent: last exit before the start", day(nine, {"i 07:00", "o 07:30"}),
         {"A: 09:00 - 18:00", "S1: 07:00|07:30"}},
        {"absent with a visit ending just before the start lists the visit's own exit",
         day(nine, {"i 07:00", "o 07:45"}), {"A: 09:00 - 18:00", "S1: 07:00|07:45"}},
        {"VIP with events: no row", day(nine, {"i 11:00", "o 12:00", "i 20:00", "o 21:00"}), {}},
        {"VIP without events: absent", day(nine, {}), {"A: 09:00 - 18:00"}},
        {"excused working day: only stays well outside the shift",
         day(nine, {"i 07:00", "o 07:20", "i 10:00", "o 12:00", "i 18:30", "o 19:00"},
             [](PersonDay &p, discipline::Rules &) { p.excuses.append(excuse(3, QStringLiteral("О"), QStringLiteral("Отпуск"))); }),
         {"S1: 07:00|07:20", "S+: 18:30|19:00"}},
        {"paid leave pass before a late arrival",
         day(nine, {"i 12:30", "o 18:00"}, [](PersonDay &p, discipline::Rules &r) {
             // The 10 minutes decide only whether there is a row. The lateness shown still runs
             // from the shift's start: 09:00 to 12:30 is 03:30, of which the paid pass covers
             // 02:00 and 01:30 remains.
             typedAllowances(r, 10, 10);
             p.passes.append(pass("10:00", "12:00"));
         }),
         {"L: 09:00|12:30|03:30|02:00||01:30"}},
        {"leave pass in the middle, no events: late at its start and early at its end",
         day(nine, {}, [](PersonDay &p, discipline::Rules &r) {
             // With no events the pass itself bounds the absence: 09:00 to its start at 11:00 is
             // 02:00 of lateness, its end at 15:00 to 18:00 is 03:00 of early leaving. The day is
             // not listed as an absence.
             typedAllowances(r, 10, 10);
             p.passes.append(pass("11:00", "15:00"));
         }),
         {"L: 09:00|11:00|02:00|||02:00", "G: 18:00|15:00|03:00|||=03:00"}},
        {"leave pass for the whole shift within the allowance: no row",
         day(nine, {}, [](PersonDay &p, discipline::Rules &r) {
             // The pass leaves only 09:00 to 09:05 uncovered. Those 5 minutes are below the 10
             // allowed, so neither a late row nor an absence appears.
             typedAllowances(r, 10, 10);
             p.passes.append(pass("09:05", "18:00"));
         }),
         {}},
        {"early leaving is judged against the union of the passes",
         day(nine, {}, [](PersonDay &p, discipline::Rules &r) {
             // The pass that starts last ends first. Measured from its end at 13:00 the early
             // leaving would be 05:00; the union of both ends at 17:00 and gives 01:00.
             typedAllowances(r, 10, 10);
             p.passes = {pass("11:00", "17:00"), pass("12:00", "13:00")};
         }),
         {"L: 09:00|11:00|02:00|||02:00", "G: 18:00|17:00|01:00|||=01:00"}},
        {"two leave passes with a gap and no events: the gap is early leaving",
         day(nine, {}, [](PersonDay &p, discipline::Rules &r) {
             // Early leaving is counted from the end of the first pass: 12:00 to 18:00 is 06:00.
             // The second pass is unpaid and covers 05:00 of it, so the gap from 12:00 to 13:00
             // remains as 01:00.
             typedAllowances(r, 10, 10);
             p.passes = {pass("09:00", "12:00"), pass("13:00", "18:00", false)};
         }),
         {"G: 18:00|12:00|06:00||05:00|01:00"}},
        {"overstay after the shift", day(nine, {"i 08:55", "o 20:15"}), {"S1: по графику|20:15"}},
        {"a short stay after the end is no overstay", day(nine, {"i 08:55", "o 19:00"}), {}},
        {"visits before the shift: the second entry is pending at the window's end",
         day(nine, {"i 03:00", "o 03:30", "i 04:00", "i 08:55", "o 18:00"}),
         {"S1: 03:00|03:30", "S+: 04:00|по графику"}},
        {"an early visit does not hide a later stay",
         day(nine, {"i 03:00", "i 08:55", "o 18:00", "i 20:00", "o 21:00"}),
         {"S1: 03:00|по графику", "S+: 20:00|21:00"}},
        {"a short visit after the shift shows the early departure and is listed",
         day(nine, {"i 08:55", "o 15:00", "i 19:00", "o 19:10"}),
         {"G: 18:00|15:00|03:00|||=03:00", "S1: 19:00|19:10"}},
        {"a skipped shift followed by overtime attendance is an absence",
         day(nine, {"i 18:00", "o 21:00"}, [](PersonDay &p, discipline::Rules &) {
             // The overtime starts at the very moment the shift ends, and the entry falls on that
             // moment. The attendance belongs to the overtime, so it neither saves the shift from
             // being an absence nor becomes an off-schedule row.
             p.overtime.append({1, at("18:00"), at("21:00"), QStringLiteral("1")});
         }),
         {"A: 09:00 - 18:00"}},
        {"a skipped shift: the stay inside the ordered overtime is not off-schedule",
         day(nine, {"i 18:30", "o 20:00"}, [](PersonDay &p, discipline::Rules &) {
             // The stay from 18:30 to 20:00 lies wholly inside the order from 18:00 to 20:00, so
             // the absence is the only line left.
             p.overtime.append({1, at("18:00"), at("20:00"), QStringLiteral("1")});
         }),
         {"A: 09:00 - 18:00"}},
        {"a skipped shift: a stay beyond the ordered overtime is listed",
         day(nine, {"i 18:30", "o 20:00", "i 22:00", "o 23:00"}, [](PersonDay &p, discipline::Rules &) {
             // Same order as in the case before. The first stay is covered by it, the one from
             // 22:00 to 23:00 is not and is numbered 1, as covered stays take no number.
             p.overtime.append({1, at("18:00"), at("20:00"), QStringLiteral("1")});
         }),
         {"A: 09:00 - 18:00", "S1: 22:00|23:00"}},
        {"a return after the shift inside the ordered overtime is not off-schedule",
         day(nine, {"i 08:55", "o 18:00", "i 18:30", "o 20:00"}, [](PersonDay &p, discipline::Rules &) {
             // Here the shift was worked in full, so there is no absence either and the day leaves
             // no line at all.
             p.overtime.append({1, at("18:00"), at("20:00"), QStringLiteral("1")});
         }),
         {}},
        {"exit at the shift's end exactly with no allowance is not early",
         day(shift(0, "08:00", "08:00", 0, 0), {"i 07:55", "o 16:00"}), {}},
        {"typed time after the end and a paid pass to the end: the pass counts to the threshold",
         day(shift(0, "08:00", "08:00"), {"i 07:55", "o 13:53"}, [](PersonDay &p, discipline::Rules &r) {
             // The shift ends at 16:00 and -22 moves the threshold to 16:22. Leaving at 13:53 is
             // early by 02:29. The pass starts at 14:00 and, as it reaches the shift's end, counts
             // on to 16:22, which is 02:22. The rest is 00:07, the time from 13:53 to 14:00.
             typedAllowances(r, 1, -22);
             p.passes.append(pass("14:00", "16:00"));
         }),
         {"G: 16:00|13:53|02:29|02:22||00:07"}},
        {"day off with a visit", day(shift(0, "00:00", "00:00"), {"i 10:00", "o 12:30"}), {"S1: 10:00|12:30"}},
        {"day off: exits before the first entry do not end the pairing",
         day(shift(0, "00:00", "00:00"), {"o 01:00", "o 02:00", "i 10:00", "o 11:00"}), {"S1: 10:00|11:00"}},
        {"day off: an entry while another is pending starts the stay",
         day(shift(0, "00:00", "00:00"), {"i 10:00", "i 11:00", "o 12:00"}), {"S1: 10:00|не найден", "S+: 11:00|12:00"}},
        {"day off with overtime that opens with an exit: later stays listed once",
         day(shift(0, "00:00", "00:00"), {"o 09:30", "i 10:05", "o 13:50", "i 16:00", "o 17:00"},
             [](PersonDay &p, discipline::Rules &) { p.overtime.append({1, at("10:00"), at("14:00"), QStringLiteral("2")}); }),
         {"S1: 16:00|17:00"}},
        {"day off with overtime: an exit before it closes a stay, the overtime's stay is not listed",
         day(shift(0, "00:00", "00:00"), {"o 09:30", "i 09:45", "o 14:00"},
             [](PersonDay &p, discipline::Rules &) { p.overtime.append({1, at("10:00"), at("14:00"), QStringLiteral("2")}); }),
         {}},
        {"day off with overtime entered long before: the stay shows its exit",
         day(shift(0, "00:00", "00:00"), {"i 07:00", "o 14:00"},
             [](PersonDay &p, discipline::Rules &) { p.overtime.append({1, at("10:00"), at("14:00"), QStringLiteral("2")}); }),
         {"S1: 07:00|14:00"}},
        {"a stay past midnight shows the exit of the next day",
         day(shift(0, "00:00", "00:00"), {"i 22:00", "o +1 02:00"}), {"S1: 22:00|02:00"}},
        {"day off with overtime without events: later stays listed once",
         day(shift(0, "00:00", "00:00"), {"i 16:00", "o 17:00"},
             [](PersonDay &p, discipline::Rules &) { p.overtime.append({1, at("10:00"), at("14:00"), QStringLiteral("2")}); }),
         {"S1: 16:00|17:00"}},
        {"night shift over midnight", day(shift(0, "20:00", "12:00"), {"i 19:55", "o +1 08:00"}), {}},
        {"night shift overstay is listed on its own day",
         day(shift(0, "20:00", "12:00"), {"i 19:55", "o +1 10:15"}), {"S1: по графику|10:15"}},
        {"after a night shift the day's first window starts four hours after its end",
         day(nine, {"o 08:10", "i 08:55", "o 18:00"},
             [](PersonDay &p, discipline::Rules &) { p.prevRow = shift(-1, "20:00", "12:00"); }),
         {}},
        {"shift continuing yesterday's: arrived at its start, early at the last exit",
         day(shift(0, "08:00", "12:00"), {"o 07:50", "o 16:00"},
             [](PersonDay &p, discipline::Rules &) { p.prevRow = shift(-1, "20:00", "12:00"); }),
         {"G: 20:00|16:00|04:00|||=04:00"}},
        {"the same exits without the continuing shift: absent", day(shift(0, "08:00", "12:00"), {"o 07:50", "o 16:00"}),
         {"A: 08:00 - 20:00"}},
        {"no card: only the error line", [](PersonDay &p, discipline::Rules &, Person &) { p = workDay(nine); p.card1 = 0; },
         {"E: Цех 1. Иванов Иван Иванович - не выдана карта 10.03.2026"}},
        {"no schedule row: only the error line", [](PersonDay &p, discipline::Rules &, Person &) { p = workDay(nine); p.row.reset(); },
         {"E: Цех 1. Не найден график сотрудника Иванов Иван Иванович на 10.03.2026."}},
        {"failed event fetch: an error line, not an absence",
         day(nine, {}, [](PersonDay &p, discipline::Rules &) { p.fetchError = QStringLiteral("lock time-out"); }),
         {"E: Цех 1. Иванов Иван Иванович - не удалось получить события на 10.03.2026: lock time-out"}},
        {"schedule allowance of a whole day: an error line",
         day(shift(0, "09:00", "09:00", 1440, 5), {"i 11:00", "o 18:00"}),
         {"E: Цех 1. Иванов Иван Иванович - допустимое опоздание по графику 1440 мин. на 10.03.2026 не меньше суток."}},
        {"Ukrainian texts",
         [](PersonDay &p, discipline::Rules &r, Person &) {
             // The same events as in the case of an entry made while another is pending, so the
             // two cases differ only in the language of the text for the exit that was not found.
             p = workDay(shift(0, "00:00", "00:00"), {"i 10:00", "i 11:00", "o 12:00"});
             r.rus = false;
         },
         {"S1: 10:00|не знайдено", "S+: 11:00|12:00"}},
    };
    return cases;
}

// One row of the presence table. There are no rules to set, as the judgement depends on the day
// and the moment alone. The moment is kept as text so that it goes through presence::momentOf(),
// as a typed time would.
struct PresenceCase
{
    const char *name;
    std::function<void(PersonDay &)> setup;
    QString moment;
    QString expected;   // counts as "due inSched outSched lunch excused absent" and the lists
};

// Puts the six counters and the listed people into one string, so a case checks together that a
// person is counted in the right place and listed in the right list.
QString renderPresence(const presence::Counts &c, const presence::Lists &l, const QStringList &errors)
{
    // The order of the counters is part of the expected strings: "1 0 0 1 0 0" is one person due
    // and at lunch, "1 0 0 0 0 1" is one person due and absent.
    QStringList out{QStringLiteral("%1 %2 %3 %4 %5 %6").arg(c.due).arg(c.inSched).arg(c.outSched).arg(c.lunch).arg(c.excused).arg(c.absent)};
    auto add = [&](const char *tag, const QVector<presence::Row> &rows) {
        // Cell 3 holds the schedule text in the present, off-schedule and absent lists and the
        // reason in the "I" list. value() gives an empty cell for a shorter row instead of reading
        // past its end.
        for (const presence::Row &r : rows)
            out.append(QString::fromLatin1(tag) + QLatin1Char(':') + cellText(r.value(3)));
    };
    add("P", l.present);
    add("S", l.shedul);
    add("A", l.absent);
    add("I", l.ill);
    for (const QString &e : errors)
        out.append(QStringLiteral("E:") + e);
    return out.join(QStringLiteral(" / "));
}

const QVector<PresenceCase> &presenceCases()
{
    // 08:00 to 17:00 with lunch from 12:00 to 13:00 and no allowances. Static for the same reason
    // as the row of the discipline table: captureless lambdas below refer to it.
    static const auto eight = shift(0, "08:00", "09:00", 0, 0, "12:00", "13:00");
    // The counterpart of day() for presence cases. The inner lambda copies the row, the events and
    // the extra step, so the stored setups do not depend on this local object once the table is
    // built.
    auto with = [](const timeacc::ScheduleRow &row, const QStringList &ev, const std::function<void(PersonDay &)> &more = {}) {
        return [=](PersonDay &p) {
            // Has to run before more(), since it overwrites the whole PersonDay.
            p = workDay(row, ev);
            if (more)
                more(p);
        };
    };
    static const QVector<PresenceCase> cases = {
        {"inside the shift", with(eight, {"i 07:50"}), "10:00", "1 1 0 0 0 0 / P:08:00-17:00 (перерыв 12:00-13:00)"},
        {"at lunch", with(eight, {"i 07:50", "o 12:05"}), "12:30", "1 0 0 1 0 0"},
        {"after lunch without coming back", with(eight, {"i 07:50", "o 12:05"}), "13:30",
         "1 0 0 0 0 1 / A:08:00-17:00 (перерыв 12:00-13:00)"},
        {"an entry followed by an exit long before the start no longer counts for lunch",
         with(eight, {"i 06:00", "o 06:30"}), "12:30", "1 0 0 0 0 1 / A:08:00-17:00 (перерыв 12:00-13:00)"},
        {"night shift begun the day before",
         with(shift(0, "00:00", "00:00"), {"i -1 19:50"}, [](PersonDay &p) { p.prevRow = shift(-1, "20:00", "12:00"); }),
         "03:00", "1 1 0 0 0 0 / P:20:00-08:00"},
        {"night shift begun the day before, nobody came",
         with(shift(0, "00:00", "00:00"), {}, [](PersonDay &p) { p.prevRow = shift(-1, "20:00", "12:00"); }), "03:00",
         "1 0 0 0 0 1 / A:20:00-08:00"},
        {"excused absence", with(eight, {}, [](PersonDay &p) { p.excuses.append(excuse(3, QStringLiteral("О"), QStringLiteral("Отпуск основной"))); }),
         "10:00", "1 0 0 0 1 0 / I:Отпуск основной"},
        {"excused absence but present", with(eight, {"i 07:55"}, [](PersonDay &p) { p.excuses.append(excuse(3, QStringLiteral("О"), QStringLiteral("Отпуск"))); }),
         "10:00", "1 1 0 0 0 0 / P:08:00-17:00 (перерыв 12:00-13:00)"},
        {"leave pass covering the moment", with(eight, {"i 07:55", "o 10:00"}, [](PersonDay &p) { p.passes.append(pass("10:00", "12:00")); }),
         "11:00", "1 0 0 0 1 0 / I:увольнительная 10:00-12:00"},
        {"outside every shift but present", with(shift(0, "00:00", "00:00"), {"i 10:00"}), "11:00",
         "0 0 1 0 0 0 / P:00:00-00:00 / S:00:00-00:00"},
        {"excused, shift not covering the moment, not inside: not counted",
         with(eight, {}, [](PersonDay &p) { p.excuses.append(excuse(3, QStringLiteral("О"), QStringLiteral("Отпуск"))); }), "18:00",
         "0 0 0 0 0 0"},
        {"no card: an error line, not counted", [](PersonDay &p) { p = workDay(eight); p.card1 = 0; }, "10:00",
         "1 0 0 0 0 0 / E:Иванов Иван Иванович - не выдана карта 10.03.2026"},
        {"no card but excused: counted and listed",
         [](PersonDay &p) { p = workDay(eight); p.card1 = 0; p.excuses.append(excuse(3, QStringLiteral("Б"), QString())); }, "10:00",
         "1 0 0 0 1 0 / I:Б / E:Иванов Иван Иванович - не выдана карта 10.03.2026"},
        {"failed event fetch: an error line, not absent",
         with(eight, {}, [](PersonDay &p) { p.fetchError = QStringLiteral("deadlock"); }), "10:00",
         "1 0 0 0 0 0 / E:Иванов Иван Иванович - не удалось получить события на 10.03.2026: deadlock"},
        {"no schedule row", [](PersonDay &p) { p = workDay(eight); p.row.reset(); }, "10:00",
         "0 0 0 0 0 0 / E:Не найден график сотрудника Иванов Иван Иванович на 10.03.2026."},
    };
    return cases;
}

// A node of a department tree with `staff` employees all present (columns staff, due, present).
absentees::Node node(const char *name, int level, bool children, int staff)
{
    // staff serves for the due and present counts and for the single absence type as well, so a
    // subtotal that misses one of these columns shows up as a wrong number. The level and the
    // children flag are given by hand and have to agree with the order of the nodes, parents
    // before their children.
    absentees::Node n;
    n.name = QString::fromUtf8(name);
    n.level = level;
    n.hasChildren = children;
    n.data.counts.staff = n.data.counts.due = n.data.counts.present = staff;
    n.data.counts.byType = {staff};   // one absence type, as many as staff
    return n;
}

// "Dep A 2" / "Total A 3" / "Grand 6" / "Dep P -" (a merged row), with the staff column.
QStringList renderTable(const QVector<absentees::TableRow> &rows)
{
    QStringList out;
    // Only the kind, the name and the first value are rendered. The grand total has no name, so it
    // comes out as "Grand 6" without a double blank, and a row without values is shown as "-".
    for (const absentees::TableRow &r : rows) {
        const QString kind = r.kind == absentees::TableRow::Dep ? QStringLiteral("Dep")
            : r.kind == absentees::TableRow::Total            ? QStringLiteral("Total")
                                                              : QStringLiteral("Grand");
        out.append(kind + QLatin1Char(' ') + (r.name.isEmpty() ? QString() : r.name + QLatin1Char(' '))
                   + (r.values.isEmpty() ? QStringLiteral("-") : QString::number(r.values[0])));
    }
    return out;
}

} // namespace

// Each slot whose name ends in _data fills the rows for the slot of the same name, which Qt Test
// then runs once per row. The rows for the two big tables carry only an index, and the test
// function looks the case up again.
class TstReportsEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void discipline_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(disciplineCases().size()); ++i)
            QTest::newRow(disciplineCases()[i].name) << i;
    }
    void discipline()
    {
        QFETCH(int, index);
        const DisciplineCase &c = disciplineCases()[index];
        // The day, the rules, the person and the lists are new for each row, so the numbering
        // starts at 1 again and no case sees what another has changed.
        PersonDay p;
        discipline::Rules rules;
        Person who{QStringLiteral("Цех 1"), QStringLiteral("0042"), QStringLiteral("Иванов Иван Иванович"), QStringLiteral("Слесарь"), false};
        c.setup(p, rules, who);
        // The flag comes from the case's name. With it, entering at 11:00 and staying from 20:00
        // to 21:00 gives no row at all, while a day without events is still an absence.
        if (QByteArray(c.name).startsWith("VIP"))
            who.vip = true;
        discipline::Lists lists;
        discipline::check(who, p, rules, lists);
        QCOMPARE(render(lists), c.expected);
    }

    // The fields before the judged ones, and the numbering over a run.
    void rowsOfARun()
    {
        // The semicolon in the name is deliberate test data: the checks below want the name back
        // whole in a single cell.
        const Person who{QStringLiteral("Цех 1"), QStringLiteral("0042"), QStringLiteral("Иванов; Иван"), QStringLiteral("Слесарь"), false};
        // One Lists object is passed through all three checks, as in a run over many
        // employee-days; the numbering goes on from what it already holds.
        discipline::Lists lists;
        const discipline::Rules rules;
        discipline::check(who, workDay(shift(0, "09:00", "09:00")), rules, lists);
        discipline::check(who, workDay(shift(0, "09:00", "09:00", 1440)), rules, lists);   // an error line; the run goes on
        discipline::check(who, workDay(shift(0, "09:00", "09:00")), rules, lists);
        // The middle day has an allowance of 1440 minutes, a whole day, so it ends as an error
        // line and adds no absence.
        QCOMPARE(lists.absent.size(), 2);
        QCOMPARE(lists.errors.size(), 1);
        // The second absence is numbered 2 although it comes from the third check: a day that ends
        // in an error uses up no number.
        const discipline::Row &r = lists.absent[1];
        // Six leading cells and the one judged cell, the hours of the missed shift, which render()
        // shows from index 6 on.
        QCOMPARE(r.size(), 7);
        QCOMPARE(r[0], common::CellValue(2));
        QCOMPARE(r[1].text(), QStringLiteral("Цех 1"));
        QVERIFY(r[2].isDate());
        QCOMPARE(r[3].type(), common::CellValue::Type::Text);
        // The apostrophe keeps the personnel number a text; as a number "0042" would lose its
        // leading zeros.
        QCOMPARE(r[3].text(), QStringLiteral("'0042"));
        QCOMPARE(r[4].text(), QStringLiteral("Иванов; Иван"));
    }

    void presence_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(presenceCases().size()); ++i)
            QTest::newRow(presenceCases()[i].name) << i;
    }
    void presence()
    {
        QFETCH(int, index);
        const PresenceCase &c = presenceCases()[index];
        PersonDay p;
        c.setup(p);
        const Person who{QStringLiteral("Цех 1"), QStringLiteral("0042"), QStringLiteral("Иванов Иван Иванович"), QStringLiteral("Слесарь"), false};
        double moment = 0;
        // momentOf() reports failure through its result and writes the moment through the pointer.
        // Checking it here stops a mistyped moment in the table from being judged as day count 0.
        QVERIFY(presence::momentOf(Day, c.moment, &moment));
        presence::Counts counts;
        presence::Lists lists;
        QStringList errors;
        presence::judge(who, p, moment, true, counts, lists, errors);
        QCOMPARE(renderPresence(counts, lists, errors), c.expected);
    }

    // A date is judged once its event window has closed: four hours after the shift (or after
    // the overtime that follows it), at midnight for a day that reads no events.
    void judgedDays_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("judged");
        // kind 0: 09:00-18:00; 1: no schedule row; 2: a day off; 3: 20:00-08:00 over midnight;
        // 4: 09:00-18:00 with overtime after it to 23:00.
        QTest::newRow("day shift, during the shift") << 0 << "12:00" << false;
        // The shift ends at 18:00 and its window closes at 22:00. This row and the next stand on
        // either side of that moment, not on it.
        QTest::newRow("day shift, inside the four hours after it") << 0 << "21:59" << false;
        QTest::newRow("day shift, the window closed") << 0 << "22:00:01" << true;
        QTest::newRow("no schedule row, the same evening") << 1 << "23:00" << false;
        QTest::newRow("no schedule row, after midnight") << 1 << "+1 00:00:01" << true;
        QTest::newRow("day off, the same day") << 2 << "20:00" << false;
        QTest::newRow("day off, the next day") << 2 << "+1 00:01" << true;
        // The shift ends at 08:00 the next day, so its window stays open until 12:00 of that day
        // and the date is still not judged at 09:00.
        QTest::newRow("night shift, the next morning") << 3 << "+1 09:00" << false;
        QTest::newRow("night shift, past its window") << 3 << "+1 12:01" << true;
        QTest::newRow("overtime after the shift keeps the day open") << 4 << "22:30" << false;
        // The overtime ends at 23:00. The row before shows the day still open at 22:30, past the
        // shift's own four hours; this one expects it closed at 00:01, so four hours are not added
        // to the end of the overtime.
        QTest::newRow("overtime after the shift, closed an hour after it") << 4 << "+1 00:01" << true;
        QTest::newRow("the day before the run") << 0 << "+5 00:00" << true;
    }
    void judgedDays()
    {
        QFETCH(int, kind);
        QFETCH(QString, now);
        QFETCH(bool, judged);
        PersonDay p = workDay(kind == 3 ? shift(0, "20:00", "12:00") : kind == 2 ? shift(0, "00:00", "00:00")
                                                                                : shift(0, "09:00", "09:00"));
        // The row is taken away only after workDay() has set it. Such a day has no shift end to
        // count from, so it closes at midnight.
        if (kind == 1)
            p.row.reset();
        if (kind == 4)
            p.overtime.append({1, at("18:00"), at("23:00"), QStringLiteral("1")});
        QCOMPARE(reports::judged(p, at(now)), judged);
        // A moment of 0 means that there is no cut-off: the date counts as over, whatever its
        // schedule is. absenteeReasons() relies on the same meaning when its moment is left empty.
        QVERIFY(reports::judged(p, 0));
    }

    // The violators lists leave out only the dates that could put a row on them once judged,
    // each waiting for its off-schedule window to close (midnight, or four hours after a shift
    // that runs past it; a VIP's stays outside the schedule are not listed: his event window).
    void violatorsLeftOut_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("vip");
        QTest::addColumn<QString>("expected");   // "-" or the moment waited for
        // Not 22:00, though the shift ends at 18:00: stays outside the schedule can still put a
        // row on the lists until midnight.
        QTest::newRow("working day") << 0 << false << "11.03 00:00";
        QTest::newRow("day off: stays outside the schedule") << 1 << false << "11.03 00:00";
        QTest::newRow("whole-day absence: stays outside it") << 2 << false << "11.03 00:00";
        QTest::newRow("no card: an error line alone") << 3 << false << "-";
        QTest::newRow("no schedule row: an error line alone") << 4 << false << "-";
        // The shift runs past midnight to 08:00, so its own end plus four hours, 12:00, takes the
        // place of midnight.
        QTest::newRow("night shift past midnight") << 5 << false << "11.03 12:00";
        // For a VIP the stays outside the schedule do not count, so only the event window of the
        // shift is left: 18:00 plus four hours. For the same reason a day off or an absence of his
        // can show nothing.
        QTest::newRow("VIP working day: its window") << 0 << true << "10.03 22:00";
        QTest::newRow("VIP day off") << 1 << true << "-";
        QTest::newRow("VIP absence") << 2 << true << "-";
    }
    void violatorsLeftOut()
    {
        QFETCH(int, kind);
        QFETCH(bool, vip);
        QFETCH(QString, expected);
        PersonDay p = workDay(kind == 1 ? shift(0, "00:00", "00:00") : kind == 5 ? shift(0, "20:00", "12:00")
                                                                               : shift(0, "09:00", "09:00"));
        if (kind == 2)
            p.excuses.append(excuse(5, QStringLiteral("О"), QStringLiteral("Отпуск основной")));
        if (kind == 3)
            p.card1 = 0;
        if (kind == 4)
            p.row.reset();
        const Person who{QStringLiteral("Цех 1"), QStringLiteral("0042"), QStringLiteral("Иванов"), QString(), vip};
        const bool shows = discipline::canShow(who, p);
        // closes() is asked only for a day that can show a row; for the others "-" stands for no
        // waiting.
        const QString got = shows ? common::fromDayCount(discipline::closes(who, p)).toString(QStringLiteral("dd.MM hh:mm"))
                                  : QStringLiteral("-");
        QCOMPARE(got, expected);
        // Not judged before the moment it waits for, judged after it.
        if (shows) {
            // One minute on each side of the closing moment proves that closes() and judged()
            // agree, without depending on how the exact moment is rounded.
            QVERIFY(!discipline::judged(who, p, discipline::closes(who, p) - kMinute));
            QVERIFY(discipline::judged(who, p, discipline::closes(who, p) + kMinute));
        }
    }

    void absenteeReasons_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("now");        // the run's moment; "": the date is over
        QTest::addColumn<QString>("expected");   // "due present unexplained pass type / line", then "waits <time>"
        QTest::newRow("no events: unexplained") << 0 << "" << "1 0 1 0 0 / по невыясненным причинам";
        QTest::newRow("leave pass over the shift") << 1 << "" << "1 0 0 1 0 / увольнительная записка 10.03.26 11:00-10.03.26 15:00";
        QTest::newRow("absence type on a working day") << 2 << "" << "1 0 0 0 1 / Отпуск основной";
        QTest::newRow("absence type on a day off without WDAY: not counted") << 3 << "" << "0 0 0 0 0";
        QTest::newRow("absence type on a day off with WDAY") << 4 << "" << "0 0 0 0 1 / Отпуск основной";
        // 05:00 is exactly four hours before the 09:00 start, so the bound itself still counts as
        // coming to this shift.
        QTest::newRow("an entry four hours before the start: present") << 5 << "" << "1 1 0 0 0";
        QTest::newRow("exits alone before the start: absent") << 6 << "" << "1 0 1 0 0 / по невыясненным причинам";
        // Once the date is over, an exit at 12:00 is enough to count as present even without an
        // entry. While the shift is running the same day is judged otherwise, see the row with
        // exits alone at 12:30.
        QTest::newRow("an exit after the start: present") << 7 << "" << "1 1 0 0 0";
        QTest::newRow("no card: a problem, not due") << 8 << "" << "0 0 0 0 0 / ! Иванов(0042) - 10.03.2026 не была выдана карта!";
        QTest::newRow("failed event fetch: as without a card") << 9 << ""
                                                              << "0 0 0 0 0 / ! Иванов(0042) - 10.03.2026 не удалось получить события: gone";
        QTest::newRow("no schedule: a problem") << 10 << "" << "0 0 0 0 0 / ! Иванов(0042) - график не найден!";
        // The shift not begun yet: left out, waiting for its start; an absence needs no events.
        QTest::newRow("not begun: nobody missing, waits for the start") << 0 << "08:59" << "0 0 0 0 0 / waits 09:00";
        QTest::newRow("not begun: no card, no problem yet") << 8 << "08:59" << "0 0 0 0 0 / waits 09:00";
        QTest::newRow("not begun: the absence counts") << 2 << "08:59" << "1 0 0 0 1 / Отпуск основной";
        QTest::newRow("not begun: a day off is no day left out") << 3 << "08:59" << "0 0 0 0 0";
        QTest::newRow("no schedule: a problem at any moment") << 10 << "08:59" << "0 0 0 0 0 / ! Иванов(0042) - график не найден!";
        // A begun shift judged as far as it has gone: due, present once he entered.
        QTest::newRow("begun: not come yet, unexplained") << 0 << "09:41" << "1 0 1 0 0 / по невыясненным причинам";
        QTest::newRow("begun: entered before the start") << 5 << "09:41" << "1 1 0 0 0";
        QTest::newRow("begun: entered, then out again") << 11 << "09:41" << "1 1 0 0 0";
        // The entry is at 10:15 and the run's moment is 09:41: events later than the moment are
        // left out, even when the data already holds them.
        QTest::newRow("begun: an entry after the moment is not yet") << 12 << "09:41" << "1 0 1 0 0 / по невыясненным причинам";
        QTest::newRow("begun: exits alone are no entry") << 7 << "12:30" << "1 0 1 0 0 / по невыясненным причинам";
        // He came at 05:00 and left at 06:30, well before the 09:00 start, so the entry no longer
        // speaks for the shift.
        QTest::newRow("begun: an early stay cancelled by its exit") << 13 << "09:41" << "1 0 1 0 0 / по невыясненным причинам";
        QTest::newRow("begun: no card") << 8 << "09:41" << "0 0 0 0 0 / ! Иванов(0042) - 10.03.2026 не была выдана карта!";
        QTest::newRow("begun: a leave pass still to come is no reason yet") << 1 << "09:41" << "1 0 1 0 0 / по невыясненным причинам";
        // 11:30 lies inside the pass from 11:00 to 15:00. The pass is a reason from its start on
        // and need not have ended.
        QTest::newRow("begun: a leave pass gone by is the reason")
            << 1 << "11:30" << "1 0 0 1 0 / увольнительная записка 10.03.26 11:00-10.03.26 15:00";
        QTest::newRow("begun: the absence") << 2 << "09:41" << "1 0 0 0 1 / Отпуск основной";
        // 19:00 is past the shift's end but before its window closes at 22:00. The day is already
        // counted here and does not wait for the window, unlike in judgedDays().
        QTest::newRow("ended, the window open: came") << 11 << "19:00" << "1 1 0 0 0";
        QTest::newRow("ended, the window open: did not come") << 0 << "19:00" << "1 0 1 0 0 / по невыясненным причинам";
    }
    void absenteeReasons()
    {
        QFETCH(int, index);
        QFETCH(QString, now);
        QFETCH(QString, expected);
        const auto nine = shift(0, "09:00", "09:00");
        const auto off = shift(0, "00:00", "00:00");
        // Not const, because one case sets wDay on it before appending it. append() stores a copy,
        // so a change made after the append would not reach the day.
        Excuse vacation = excuse(5, QStringLiteral("О"), QStringLiteral("Отпуск основной"));
        PersonDay p;
        switch (index) {
        case 0: p = workDay(nine); break;
        case 1: p = workDay(nine); p.passes.append(pass("11:00", "15:00")); break;
        case 2: p = workDay(nine); p.excuses.append(vacation); break;
        case 3: p = workDay(off); p.excuses.append(vacation); break;
        case 4: p = workDay(off); vacation.wDay = QStringLiteral("1"); p.excuses.append(vacation); break;
        case 5: p = workDay(nine, {"i 05:00"}); break;
        case 6: p = workDay(nine, {"o 07:00", "o 08:00"}); break;
        case 7: p = workDay(nine, {"o 12:00"}); break;
        case 8: p = workDay(nine); p.card1 = 0; break;
        case 9: p = workDay(nine); p.fetchError = QStringLiteral("gone"); break;
        case 10: p = workDay(nine); p.row.reset(); break;
        case 11: p = workDay(nine, {"i 08:55", "o 09:30"}); break;
        case 12: p = workDay(nine, {"i 10:15"}); break;
        case 13: p = workDay(nine, {"i 05:00", "o 06:30"}); break;
        }
        // The vacation's code 5 matches the second type, so its count is found at index 1 of
        // byType. The first type is there to show that the count goes to the matching column and
        // not simply to the first one.
        const QVector<absentees::Type> types{{3, QStringLiteral("Больничный")}, {5, QStringLiteral("Отпуск основной")}};
        absentees::Department d;
        // An empty text is passed as 0, which means the date is over. The result is the moment the
        // day waits for when its shift has not begun, and 0 or less when there is nothing to wait
        // for.
        const double waits = absentees::judge(QStringLiteral("Иванов"), QStringLiteral("0042"), p, types, false, true, d,
                                              now.isEmpty() ? 0 : at(now));
        const absentees::Counts &c = d.counts;
        // value(1) gives 0 when byType has not been filled, so days without an absence need no
        // separate case.
        QStringList out{QStringLiteral("%1 %2 %3 %4 %5").arg(c.due).arg(c.present).arg(c.unexplained).arg(c.withPass).arg(c.byType.value(1))};
        for (const absentees::PersonLine &l : d.persons)
            out.append(l.reason);
        for (const QString &e : d.problems)
            out.append(QStringLiteral("! ") + e);
        if (waits > 0)
            out.append(QStringLiteral("waits ") + common::fromDayCount(waits).toString(QStringLiteral("hh:mm")));
        QCOMPARE(out.join(QStringLiteral(" / ")), expected);
    }

    // Subtotals per tree level: a forest with a grand total, a deep chain cut at a level, a
    // parent without staff of its own.
    void absenteeTable()
    {
        // A has a child and gets a total of 2 + 1 = 3. B has none and gets no total of its own,
        // only its 3 in the grand total of 6.
        const QVector<absentees::Node> forest{node("A", 0, true, 2), node("A1", 1, false, 1), node("B", 0, false, 3)};
        QCOMPARE(renderTable(absentees::table(forest, 8, 0, true)),
                 (QStringList{"Dep A 2", "Dep A1 1", "Total A 3", "Dep B 3", "Grand 6"}));

        QVector<absentees::Node> chain;
        // A chain of twelve levels with one employee each; only the last node has no children. The
        // temporary name lives until the statement ends, and node() has copied it into a QString
        // by then.
        for (int l = 0; l < 12; ++l)
            chain.append(node(QByteArray("L" + QByteArray::number(l)).constData(), l, l < 11, 1));
        const QStringList deep = renderTable(absentees::table(chain, 8, 5, false));
        // mid(12) skips the twelve department rows. The limit is level 5, so the levels below it
        // get no total even though they have children. "Total L5 7" covers levels 5 to 11, and the
        // totals close from the inside outwards up to 12 for the whole chain.
        QCOMPARE(deep.mid(12), (QStringList{"Total L5 7", "Total L4 8", "Total L3 9", "Total L2 10", "Total L1 11", "Total L0 12"}));

        // P has no staff of its own and is shown as a merged row, yet it still gets a total: 2
        // from C1 plus 5 from C2, whose total is its own 1 and the 4 of C21. With the 2 of D the
        // grand total is 9.
        const QVector<absentees::Node> parent{node("P", 0, true, 0), node("C1", 1, false, 2), node("C2", 1, true, 1),
                                              node("C21", 2, false, 4), node("D", 0, true, 1), node("D1", 1, false, 1)};
        QCOMPARE(renderTable(absentees::table(parent, 8, 1, true)),
                 (QStringList{"Dep P -", "Dep C1 2", "Dep C2 1", "Dep C21 4", "Total C2 5", "Total P 7", "Dep D 1", "Dep D1 1",
                              "Total D 2", "Grand 9"}));
        // The absence-type column is summed like the others.
        QCOMPARE(absentees::table(parent, 8, 1, true).last().values.value(6), 9);
    }

    void eventWindow_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("before 04:00 outside every shift: four hours before the moment")
            << "00:00" << "00:00" << "02:00" << "-1 22:00";
        // The start at 02:00 less four hours is 22:00 of the day before, so events from before
        // midnight are needed to know whether he came.
        QTest::newRow("shift from 02:00: four hours before its start") << "02:00" << "08:00" << "09:00" << "-1 22:00";
        QTest::newRow("after that shift: midnight") << "02:00" << "08:00" << "12:00" << "00:00";
        // Four hours before the 08:00 start would be 04:00, but the window opens no later than
        // midnight of the day.
        QTest::newRow("day shift: midnight") << "08:00" << "09:00" << "10:00" << "00:00";
    }
    void eventWindow()
    {
        QFETCH(QString, start);
        QFETCH(QString, length);
        QFETCH(QString, moment);
        QFETCH(QString, expected);
        const PersonDay p = workDay(shift(0, start, length));
        // Compared in whole milliseconds: the two moments are sums of fractions of a day reached
        // in different ways and may differ in the last bits of a double.
        QCOMPARE(timeacc::toMsec(presence::windowStart(p, at(moment))), timeacc::toMsec(at(expected)));
    }

    void momentText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a time") << "09:30" << true;
        QTest::newRow("one hour digit") << "9:05" << true;
        QTest::newRow("hours and minutes out of range") << "25:70" << false;
        QTest::newRow("minutes out of range") << "10:60" << false;
        QTest::newRow("empty") << "" << false;
        // What an input field with a time mask holds when nothing has been typed: the colon is
        // there but no digits, and it must be refused like an empty text.
        QTest::newRow("blank mask") << "  :  " << false;
    }
    void momentText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        double m = 0;
        QCOMPARE(presence::momentOf(Day, text, &m), valid);
    }

    // Every report run by the run service speaks of the spreadsheet program in the one text:
    // a workbook it could not be handed to is told as core::cannotCallSpreadsheet() and the
    // file's path, and none of the report's own texts names a spreadsheet product.
    void spreadsheetTexts_data()
    {
        using Setup = std::function<timeacc::RunSetup(const QString &, const QString &)>;
        // The column type must be the very type that QFETCH names in the test function, so both
        // functions declare the same alias. It hides the file's other Setup, which takes a
        // PersonDay.
        QTest::addColumn<Setup>("setup");
        // The explicit Setup(...) matters: streaming the bare function pointer would give the row
        // a type other than the column's, and Qt Test rejects that.
        QTest::newRow("violators lists") << Setup(&reports::disturb::runSetup);
        QTest::newRow("presence") << Setup(&reports::present::runSetup);
        QTest::newRow("daily absentees") << Setup(&reports::absentees::runSetup);
        for (const bool ru : {true, false}) {
            const char *lang = ru ? ", Russian" : ", Ukrainian";
            // The row name is a temporary that lives until the end of the statement, long enough
            // for newRow(). The lambda below takes ru by value, as it is called after the loop has
            // ended.
            QTest::newRow(QByteArray("worked time").append(lang).constData())
                << Setup([ru](const QString &p, const QString &r) { return reports::worktime::runSetup(p, r, ru); });
            QTest::newRow(QByteArray("in/out timesheet").append(lang).constData())
                << Setup([ru](const QString &p, const QString &r) { return reports::inout::runSetup(p, r, ru); });
        }
    }
    void spreadsheetTexts()
    {
        using Setup = std::function<timeacc::RunSetup(const QString &, const QString &)>;
        QFETCH(Setup, setup);
        // The directory and all that the run writes into it are removed when the test function
        // returns, also when a check fails early.
        QTemporaryDir dir;
        // The trailing slashes are needed, since the paths are made by plain joining, as in prog +
        // s.templateName below.
        const QString prog = dir.filePath(u"prog/"_s), reps = dir.filePath(u"rep/"_s);
        QVERIFY(QDir().mkpath(prog) && QDir().mkpath(reps));
        QStringList texts;
        timeacc::RunHooks hooks;
        // Messages and errors go into one list in the order they are given, so the test can count
        // them and look at the last one.
        hooks.information = [&](const QString &t) { texts << t; };
        hooks.error = [&](const QString &t) { texts << t; };
        // Answering false plays a machine that cannot open the workbook, which is what brings up
        // the text under test.
        hooks.openFile = [](const QString &) { return false; };   // no spreadsheet program

        const timeacc::RunSetup s = setup(prog, reps);
        // The program folder is still empty, so the check fails and gives the first of the three
        // texts.
        QVERIFY(!timeacc::ReportRun(s, hooks).checkTemplate());   // template missing
        // A file with the right name that is no workbook: existence alone must not pass the check.
        // This gives the second text.
        QVERIFY(common::testing::writeFixture(prog + s.templateName, "not a workbook"));
        QVERIFY(!timeacc::ReportRun(s, hooks).checkTemplate());   // wrong template
        common::Workbook tpl;
        // A workbook with the expected sheet names and nothing in them is enough to pass. Saving
        // it overwrites the file written above.
        for (const QString &sheet : s.sheets)
            tpl.addSheet(sheet);
        tpl.save(prog + s.templateName);
        // A named object this time, because makeWorkbook() and finish() have to work on the same
        // run: finish() hands over the workbook made before it.
        timeacc::ReportRun run(s, hooks);
        QVERIFY(run.checkTemplate());
        const QString path = run.makeWorkbook(u"Цех 1"_s, u"Цех 1"_s, [](common::Workbook &) {});
        QVERIFY(!path.isEmpty());
        run.finish();
        // Missing template, wrong template, workbook not handed over. The count also proves that
        // the successful check and the making of the workbook tell the user nothing.
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts.last(), core::cannotCallSpreadsheet() + u"\nОтчет сохранен в файле "_s + QDir::toNativeSeparators(path));

        // Titles are not passed through the hooks, so they are added by hand to have their wording
        // checked as well.
        texts << s.errorTitle << s.doneTitle;
        // This text function is optional in a RunSetup, and calling it while unset would throw.
        if (s.cannotCreate)
            texts << s.cannotCreate(path, u"disk full"_s);
        for (const QString &t : texts)
            QVERIFY2(!t.contains(u"Excel"_s, Qt::CaseInsensitive), qPrintable(t));
    }
};

// Runs the class with a core application only, so no display is needed. As the Q_OBJECT class is
// defined in a .cpp, its generated moc source has to be included after it.
QTEST_GUILESS_MAIN(TstReportsEngine)
#include "tst_reports_engine.moc"
