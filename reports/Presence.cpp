/*
 * Decides for one employee and one moment whether he is in, out for lunch, excused or absent.
 * judge() picks the shift that covers the moment, has passage() replay his events from
 * windowStart() up to the moment, then adds to the counters and lists its caller passes in. Times
 * are day counts, whole days plus a fraction, so shifts over midnight compare as plain numbers.
 */
#include "reports/Presence.h"

#include "timeacc/TimeMath.h"

#include "common/DayCount.h"

#include "core/BreakTimes.h"

#include <QRegularExpression>
#include <QTime>

namespace reports::presence {

using timeacc::GHour1;
using timeacc::GHour4;
using timeacc::timePart;

namespace {

// The shift that the moment is judged against: the date's own, or the day before's when that
// one (a night shift) still covers the moment.
struct Shift
{
    double start = 0, end = 0, dn = 0, dk = 0;
    bool inShift = false;
    bool fromPrev = false;
};

Shift shiftOf(const timeacc::ScheduleRow &row, double day)
{
    Shift s;
    s.start = day + timePart(row.timeI);
    // A length instead of an end time carries night shifts over midnight: 22:00 plus 8 hours ends
    // at 06:00 of the next day.
    s.end = s.start + timePart(row.timeAll);
    s.dn = row.timeDin1;
    s.dk = row.timeDin2;
    core::NormTBreak(day, s.start, s.dn, s.dk);
    return s;
}

// day.row must not be null; both bounds count as inside. At 03:00, with an own shift from 08:00 to
// 17:00 and one from 22:00 to 06:00 the day before, the earlier one is returned. If neither covers
// the moment, the date's own comes back with inShift false.
Shift coveringShift(const PersonDay &day, double moment)
{
    const double d = common::toDayCount(day.date);
    Shift s = shiftOf(*day.row, d);
    s.inShift = s.start <= moment && moment <= s.end;
    if (!s.inShift && day.prevRow) {
        Shift p = shiftOf(*day.prevRow, d - 1);
        if (p.end > p.start && p.start <= moment && moment <= p.end) {
            p.inShift = true;
            p.fromPrev = true;
            return p;
        }
    }
    return s;
}

Row line(const Person &who, const QString &last)
{
    return {common::CellValue(QLatin1Char('\'') + who.tabn), who.fio, who.job, last};
}

} // namespace

// "7:05" passes, "7:5" fails the pattern and "25:10" fails as a time; *moment is then left
// untouched. 12:00 adds 0.5 to the day.
bool momentOf(const QDate &date, const QString &timeText, double *moment)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*$"));
    const QRegularExpressionMatch m = re.match(timeText);
    if (!date.isValid() || !m.hasMatch())
        return false;
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt());
    if (!t.isValid())
        return false;
    *moment = common::toDayCount(date) + t.msecsSinceStartOfDay() / 86400000.0;
    return true;
}

// Reaches into the day before only near midnight: for a covering shift from 22:00 of that day the
// window opens at 18:00, for one from 02:00 at 22:00, for one from 08:00 at the date's midnight.
double windowStart(const PersonDay &day, double moment)
{
    const double d = common::toDayCount(day.date);
    if (!day.row)
        return d;
    const Shift s = coveringShift(day, moment);
    if (s.inShift)
        return s.start - d < GHour4 ? s.start - GHour4 : d;
    return moment - d < GHour4 ? moment - GHour4 : d;
}

Passage passage(const PersonDay &day, double moment)
{
    Passage out;
    const double from = windowStart(day, moment);
    // Without a schedule row no shift covers the moment.
    const Shift s = day.row ? coveringShift(day, moment) : Shift{};
    // Events must come in time order, as each entry or exit overwrites the state left by the one
    // before.
    for (const timeacc::EventRow &e : day.events) {
        if (e.dt < from || e.dt > moment)
            continue;
        if (e.evN == 7) {
            out.lastIn = e.dt;
            out.in = true;
        } else if (e.evN == 8) {
            // An exit keeps lastIn, which is how judge tells lunch from never having come. With a
            // shift from 08:00, leaving at 06:40 clears it, leaving at 07:30 does not.
            out.in = false;
            if (s.inShift && e.dt < s.start - GHour1)
                out.lastIn = 0;
        }
    }
    return out;
}

void judge(const Person &who, const PersonDay &day, double moment, bool rus, Counts &counts, Lists &lists,
           QStringList &errors)
{
    const QString dateText = day.date.toString(QStringLiteral("dd.MM.yyyy"));
    if (!day.row) {
        errors.append((rus ? QStringLiteral("Не найден график сотрудника ") : QStringLiteral("Не знайдено графік працівника "))
                      + who.fio + QStringLiteral(" на ") + dateText + QLatin1Char('.'));
        return;
    }
    const Shift s = coveringShift(day, moment);
    QString schedText = hhnn(s.start) + QLatin1Char('-') + hhnn(s.end);
    if (s.dn != s.dk)
        schedText += QStringLiteral(" (перерыв ") + hhnn(s.dn) + QLatin1Char('-') + hhnn(s.dk) + QLatin1Char(')');
    // Counted before the card and event checks, so someone whose data is missing can be due and
    // stand in no other count.
    if (s.inShift)
        ++counts.due;

    bool excused = false;
    QString excText;
    const QVector<Excuse> &excuses = s.fromPrev ? day.prevExcuses : day.excuses;
    if (!excuses.isEmpty() && excuses.first().code > 0 && s.inShift) {
        excused = true;
        excText = excuses.first().naimD.isEmpty() ? excuses.first().naimK : excuses.first().naimD;
    }
    if (s.inShift) {
        for (const LeavePass &p : day.passes) {
            if (p.beg <= moment && moment <= p.end) {
                excused = true;
                if (excText.isEmpty())
                    excText = (rus ? QStringLiteral("увольнительная ") : QStringLiteral("записка про звільнення "))
                        + hnn(p.beg) + QLatin1Char('-') + hnn(p.end);
                break;
            }
        }
    }

    if (day.card1 == 0) {
        errors.append(who.fio + (rus ? QStringLiteral(" - не выдана карта ") : QStringLiteral(" - не видана карта "))
                      + dateText);
        if (excused) {
            ++counts.excused;
            lists.ill.append(line(who, excText));
        }
        return;
    }
    if (!day.fetchError.isEmpty()) {
        // Without the events the employee is neither present nor absent.
        errors.append(who.fio + (rus ? QStringLiteral(" - не удалось получить события на ") : QStringLiteral(" - не вдалося отримати події на "))
                      + dateText + QStringLiteral(": ") + day.fetchError);
        return;
    }

    // Presence is asked first: someone excused who is in counts as present.
    const Passage pass = passage(day, moment);
    if (pass.in) {
        lists.present.append(line(who, schedText));
        if (s.inShift) {
            ++counts.inSched;
        } else {
            ++counts.outSched;
            lists.shedul.append(line(who, schedText));
        }
    } else if (excused) {
        ++counts.excused;
        lists.ill.append(line(who, excText));
    } else if (s.inShift) {
        // In at 08:00, out at 12:05, judged at 12:30 with a break from 12:00 to 13:00 is lunch;
        // without an entry the same moment is an absence.
        if (pass.entered() && s.dn <= moment && moment <= s.dk) {
            ++counts.lunch;
        } else {
            ++counts.absent;
            lists.absent.append(line(who, schedText));
        }
    }
}

} // namespace reports::presence
