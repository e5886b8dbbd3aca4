/*
 * Turns one employee's schedule row, overtime, absences and pass events for a date into the
 * attendance figures of that day. A plan is made first from the schedule side alone; it fixes the
 * norm, the overtime windows and the event window, and can end the work before any event is read.
 * Events are then walked in time order as stretches of presence, gaps and leave passes, which add
 * to shared running sums. Those sums are corrected for lunch, the norm and a clock change only at
 * the end, so the order of the steps matters. The same plan also tells when a day may be judged.
 */
#include "timeacc/DayAnalysis.h"

#include "core/BreakTimes.h"
#include "common/Clock.h"
#include "common/DayCount.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace timeacc {

// The shift end is the start plus a length, so it may fall on the next date: a start of 22:00 with
// a length of 8 hours ends at 06:00 on dr + 1.
void applySchedule(DayInput &in, const ScheduleRow &row)
{
    in.dr = dayOf(row.dat);
    in.dBegin = in.dr + timePart(row.timeI);
    in.endD = in.dBegin + timePart(row.timeAll);
    in.dn = row.timeDin1;
    in.dk = row.timeDin2;
    // Needs dr, dBegin and the raw lunch times already copied into dn and dk, so it has to stay
    // below those assignments.
    core::NormTBreak(in.dr, in.dBegin, in.dn, in.dk);
    in.iPIn = row.pIn;
    in.iTMax = row.maxAb;
    in.iROut = row.rOut;
    in.flDin = row.floatDin;
}

// A row of zero length gives length 0, which planDay reads as "no shift to join".
NeighbourShift neighbourOf(const ScheduleRow &row)
{
    return {dayOf(row.dat) + timePart(row.timeI), timePart(row.timeAll)};
}

QStringList ErrorSink::lines() const
{
    QStringList out;
    for (const RunError &e : m_errors)
        out.append(QStringLiteral("Ошибка при обработке событий сотрудника ") + e.fio + QStringLiteral(":\n") + e.text);
    return out;
}

// Errors that do not fail the day, such as a missing card, are left out. Texts of the same
// employee and date are appended to one entry with nothing put between them.
DayFailures ErrorSink::failures() const
{
    DayFailures out;
    for (const RunError &e : m_errors)
        if (e.failsDay())
            out[{e.userId, common::dateOfDayCount(std::floor(e.date))}] += e.text;
    return out;
}

// Appends to the list and leaves earlier lines alone; a day lacking both events yields two lines,
// the entry first.
void missingEventLines(bool noFirstEntry, bool noLastExit, const QString &fio, const QString &date, bool ru,
                       QStringList &errors)
{
    if (noFirstEntry)
        errors << fio + (ru ? QStringLiteral(" - не найден первый вход ") : QStringLiteral(" - не знайдено перший вхід ")) + date;
    if (noLastExit)
        errors << fio + (ru ? QStringLiteral(" - не найден последний выход ") : QStringLiteral(" - не знайдено останній вихід ")) + date;
}

namespace {

// An exclusive limit: a shift starting 5 seconds away from the neighbour's end joins it, one 9
// seconds away does not.
constexpr long long kJoinGapMs = 8640;   // 0.0001 day

// Whole milliseconds of a time or a length. Every decision of the analysis compares these,
// never the raw day fractions: two times that are equal to the millisecond are decided alike,
// whatever rounding the sums that made them carry.
long long ms(double x)
{
    return toMsec(x);
}

double overlap(double a, double b, double c, double d)
{
    // Reversed or merely touching intervals give 0, never a negative length, so callers can add
    // the result without a check. For 09:00-17:00 and 13:00-14:00 it is one hour.
    const double x = std::max(a, c);
    const double y = std::min(b, d);
    return ms(y) > ms(x) ? y - x : 0;
}

// The same in whole milliseconds.
long long overlapMs(double a, double b, double c, double d)
{
    return std::max(0LL, std::min(ms(b), ms(d)) - std::max(ms(a), ms(c)));
}

// The working values of one call and the steps that use them.
class Day
{
public:
    // Keeps references to its arguments, which must outlive the object. The sums start at zero and
    // are never reset, so one object serves one call of run().
    Day(const DayInput &in, const DayEvents &ev, const TimeSettings &st, ErrorSink &sink)
        : in(in), ev(ev), st(st), sink(sink)
    {
    }

    DayResult run();

private:
    void prepare();
    void calcOverInt(double dIn, double dOut);
    void calcAddParts(double dIn, double dOut);
    void calcPresInt(double dIn, double dOut);
    void calcGapInt(double dIn, double dOut);
    void count(double dIn, double dOut);
    void error(RunError::Kind kind, const QString &text) { sink.add({kind, in.userId, in.fio, in.dr, text}); }
    // Positions count from 1, as in DayResult::mark, and must stay within the five characters of
    // SErr.
    void setErr(int pos) { r.SErr[pos - 1] = QLatin1Char('1'); }
    void runVip();
    void runEvents();

    const DayInput &in;
    const DayEvents &ev;
    const TimeSettings &st;
    ErrorSink &sink;
    DayResult r;
    DayPlan p;

    double dr = 0, dBegin = 0, endD = 0, dn = 0, dk = 0;
    double ln = 0, lk = 0;   // the lunch taken off presence: the fixed one, or none
    bool fixedLunch = true;
    bool hasNorm = false;
    double fullNorm = 0;
    double norma = 0;        // less the leave passes
    double tIn = 0, tMax = 0, tOut = 0;
    double P = 0, N = 0, E = 0, H = 0, O = 0, tNoWork = 0;
    double lunchN = 0, lunchE = 0, lunchH = 0;   // parts of the floating lunch window
    double gapN = 0, gapE = 0, gapH = 0;         // sums over long gaps
    double longG = 0, longN = 0, longE = 0, longH = 0;
};

} // namespace

// Works from the schedule side only. The overtime rows may move dBegin and endD, so the joins and
// the event window are worked out after them.
DayPlan planDay(const DayInput &in, const TimeSettings &st)
{
    DayPlan p;
    double t = 0;
    p.badTolerance = !encodeTolerance(in.iPIn, &t) || !encodeTolerance(in.iTMax, &t) || !encodeTolerance(in.iROut, &t);
    p.lunch = timePart(in.dk - in.dn);
    p.dBegin = in.dBegin;
    p.endD = in.endD;
    p.norm.norma = timePart(in.endD - in.dBegin - p.lunch);
    const ClockTime nt = decodeTime(p.norm.norma);
    // A norm shorter than ten minutes counts as none: 0:09 makes a day without a norm, 0:10 a day
    // with one. CalcNormTime then replaces this first estimate.
    p.hasNorm = nt.hour > 0 || nt.minute >= 10;
    if (p.hasNorm)
        p.norm = CalcNormTime(st, in.dr, in.dBegin, in.endD, in.dn, in.dk, in.upD, in.fHol, in.fNextHol);
    for (const OvertimeRow &o : in.overtime) {
        const QString type = o.typeOver.trimmed();
        // Overtime before the shift is cut at the shift start, so it never overlaps the shift. A
        // row that begins at or after that start is ignored, and of several fitting rows the last
        // one stays.
        if (type == QLatin1String("0") && ms(o.datBeg) < ms(p.dBegin)) {
            p.hasBefore = true;
            p.b1 = o.datBeg;
            p.b2 = std::min(o.datEnd, p.dBegin);
            p.overtime = true;
        } else if (type == QLatin1String("1") && ms(o.datEnd) > ms(p.endD)) {
            p.hasAfter = true;
            p.a1 = std::max(o.datBeg, p.endD);
            p.a2 = o.datEnd;
            p.overtime = true;
        } else if (type == QLatin1String("2") && !p.hasNorm) {
            // On a day without a norm the overtime takes the place of the shift, and later steps
            // treat dBegin to endD as the overtime window.
            p.dBegin = o.datBeg;
            p.endD = o.datEnd;
            p.overtime = true;
        }
    }
    if (!in.absences.isEmpty()) {
        const AbsenceRow &a = in.absences.first();
        p.absence = p.hasNorm || (in.fHol ? a.pDay : a.wDay).trimmed().startsWith(QLatin1Char('1'));
    }
    p.stop = !p.hasNorm && !p.overtime;
    // Overtime that stands in for a shift has no lunch and no planned night, evening or holiday
    // parts; they are gathered from presence instead.
    if (!p.hasNorm && p.overtime) {
        p.lunch = 0;
        p.norm.night = p.norm.even = p.norm.hol = 0;
    }
    p.prevJoin = ms(in.prev.length) != 0 && std::llabs(ms(in.prev.start) + ms(in.prev.length) - ms(p.dBegin)) < kJoinGapMs;
    p.nextJoin = ms(in.next.length) != 0 && std::llabs(ms(in.next.start) - ms(p.endD)) < kJoinGapMs;
    // The overtime margin only widens the window. With margins of four hours and one hour, a shift
    // 09:00-18:00 gives 05:00-22:00; overtime until 20:00 leaves that end, overtime until 23:00
    // moves it to midnight.
    p.w1 = p.dBegin - GHour4;
    p.w2 = p.endD + GHour4;
    if (p.hasBefore && ms(p.b1) - ms(GHour1) < ms(p.w1))
        p.w1 = p.b1 - GHour1;
    if (p.hasAfter && ms(p.a2) + ms(GHour1) > ms(p.w2))
        p.w2 = p.a2 + GHour1;
    return p;
}

double dayCloses(const DayInput &in)
{
    // The window depends on the shift and the overtime alone, not on the night and evening settings.
    const DayPlan p = planDay(in, {});
    return p.stop ? dayOf(in.dr) + 1 : p.w2;
}

// Strictly later: at the closing moment itself the day is still not judged.
bool dayJudged(const DayInput &in, double now)
{
    return ms(now) > ms(dayCloses(in));
}

bool dayJudged(double date, double now)
{
    return ms(now) > ms(dayOf(date) + 1);
}

double runMoment()
{
    return common::toDayCount(common::now());
}

// An empty span also gives true, since all_of holds for no elements.
bool monthWithoutSchedule(std::span<const DayOutcome> days)
{
    return std::all_of(days.begin(), days.end(), [](const DayOutcome &o) {
        return o.status == DayOutcome::NoSchedule || o.noRow;
    });
}

// Applies the rule planDay uses for absences, but to a day still waiting to be judged. The pointer
// leads into o.input, so it is valid only while o lives and its absences are unchanged.
const AbsenceRow *absenceAhead(const DayOutcome &o)
{
    if (o.status != DayOutcome::NotYet || o.noRow || o.input.absences.isEmpty())
        return nullptr;
    const AbsenceRow &abs = o.input.absences.first();
    const QString &allowed = o.input.fHol ? abs.pDay : abs.wDay;
    if (planDay(o.input, {}).hasNorm || allowed.trimmed().startsWith(u'1'))
        return &abs;
    return nullptr;
}

namespace {

// Copies the plan into working values, so p must be filled before. run() may lower norma and clear
// hasNorm afterwards, while fullNorm keeps the norm to report.
void Day::prepare()
{
    dr = in.dr;
    dBegin = p.dBegin;
    endD = p.endD;
    dn = in.dn;
    dk = in.dk;
    fixedLunch = !in.flDin;
    // For a floating lunch both bounds are the same moment, an empty interval, so no lunch is
    // taken off while stretches are counted. It is settled at the end of runEvents.
    ln = fixedLunch ? dn : dr;
    lk = fixedLunch ? dk : dr;
    hasNorm = p.hasNorm;
    fullNorm = p.norm.norma;
    norma = fullNorm;
    encodeTolerance(in.iPIn, &tIn);
    encodeTolerance(in.iTMax, &tMax);
    encodeTolerance(in.iROut, &tOut);
    if (!fixedLunch) {
        // The night, evening and holiday shares of the planned lunch window are kept to be taken
        // off the shares of a gap that turns out to be the lunch.
        lunchN = CalcAddH(dr, st.nightBeg, st.nightLen, dn, dk, dr, dr);
        lunchE = CalcAddH(dr, st.evenBeg, st.evenLen, dn, dk, dr, dr);
        if (in.fHol)
            lunchH += CalcHol(dr, dn, dk, dr, dr);
        if (in.fNextHol)
            lunchH += CalcHol(dr + 1, dn, dk, dr, dr);
    }
}

// With a norm only the parts inside the before and after windows are overtime; without one, all
// presence between dBegin and endD is.
void Day::calcOverInt(double dIn, double dOut)
{
    if (!hasNorm) {
        O += overlap(dIn, dOut, dBegin, endD);
        return;
    }
    if (p.hasBefore && ms(dIn) < ms(dBegin) && ms(dIn) < ms(p.b2) && ms(dOut) > ms(p.b1))
        O += overlap(dIn, dOut, p.b1, p.b2);
    if (p.hasAfter && ms(dOut) > ms(endD) && ms(dIn) < ms(p.a2) && ms(dOut) > ms(p.a1))
        O += overlap(dIn, dOut, p.a1, p.a2);
}

// Adds night, evening and holiday time for each of up to three separate stretches: before the
// shift, the shift, and after it. Holiday time is gathered in the shift stretch alone.
void Day::calcAddParts(double dIn, double dOut)
{
    auto nightEven = [&](double b, double e) {
        N += CalcAddH(dr, st.nightBeg, st.nightLen, b, e, ln, lk);
        E += CalcAddH(dr, st.evenBeg, st.evenLen, b, e, ln, lk);
    };
    if (p.hasBefore && ms(dIn) < ms(p.b2) && ms(dOut) > ms(p.b1))
        nightEven(std::max(dIn, p.b1), std::min(dOut, p.b2));
    if (ms(dIn) < ms(endD) && ms(dOut) > ms(dBegin)) {
        const double b = std::max(dIn, dBegin);
        const double e = std::min(dOut, endD);
        nightEven(b, e);
        if (in.fHol && hasNorm)
            H += CalcHol(dr, b, e, ln, lk);
        if (in.fNextHol)
            H += CalcHol(dr + 1, b, e, ln, lk);
    }
    if (p.hasAfter && ms(dIn) < ms(p.a2) && ms(dOut) > ms(p.a1))
        nightEven(std::max(dIn, p.a1), std::min(dOut, p.a2));
}

// Takes the interval uncut, because overtime lies outside the shift and must be added before the
// clipping. For a shift 09:00-18:00 with fixed lunch 13:00-14:00, presence 08:30-15:00 is cut to
// 09:00-15:00 and adds 5 hours to P.
void Day::calcPresInt(double dIn, double dOut)
{
    if (p.overtime)
        calcOverInt(dIn, dOut);
    if (ms(dOut) > ms(dBegin) && ms(dIn) < ms(endD) && ms(dIn) < ms(dOut)) {
        const double b = std::max(dIn, dBegin);
        const double e = std::min(dOut, endD);
        P += e - b;
        if (fixedLunch)
            P -= overlap(b, e, dn, dk);
        calcAddParts(b, e);
    }
}

// Counting an interval of presence. On a day without a norm the overtime that replaced the
// shift also gathers its night, evening and holiday parts, as a short gap and a schedule-based
// day do.
void Day::count(double dIn, double dOut)
{
    // When leave passes have used up the norm and there is no overtime, neither branch runs and
    // the stretch counts nothing.
    if (hasNorm) {
        calcPresInt(dIn, dOut);
    } else if (p.overtime) {
        calcOverInt(dIn, dOut);
        if (ms(dIn) < ms(dOut))
            calcAddParts(dIn, dOut);
    }
}

// Decides what the time between an exit and the next entry is worth. Up to tMax it counts as
// presence; longer, it goes to tNoWork. The shift part and each overtime part are measured
// separately.
void Day::calcGapInt(double dIn, double dOut)
{
    const long long maxMs = ms(tMax);
    if (ms(dIn) < ms(endD) && ms(dOut) > ms(dBegin)) {
        const double b = std::max(dIn, dBegin);
        const double e = std::min(dOut, endD);
        const double g = e - b;
        const long long gMs = ms(e) - ms(b);
        if (!hasNorm && gMs <= maxMs) {
            O += g;
            calcAddParts(b, e);
            return;
        }
        if (fixedLunch) {
            // A gap wholly inside the fixed lunch is neither presence nor absence. Otherwise only
            // the time outside lunch is compared: with lunch 13:00-14:00 and tMax 15 minutes, a
            // gap 12:50-14:05 leaves 15 minutes and is credited.
            if (ms(dIn) < ms(dn) || ms(dOut) > ms(dk)) {
                const double g2 = g - overlap(b, e, dn, dk);
                if (gMs - overlapMs(b, e, dn, dk) <= maxMs)
                    calcPresInt(b, e);
                else
                    tNoWork += g2;
            }
        } else if (gMs <= maxMs) {
            calcPresInt(b, e);
        } else {
            // With a floating lunch a long gap may be the lunch itself, so its length and shares
            // are remembered for the settlement in runEvents.
            tNoWork += g;
            const double n = CalcAddH(dr, st.nightBeg, st.nightLen, b, e, dr, dr);
            const double ev2 = CalcAddH(dr, st.evenBeg, st.evenLen, b, e, dr, dr);
            double h = 0;
            if (in.fHol)
                h += CalcHol(dr, b, e, dr, dr);
            if (in.fNextHol)
                h += CalcHol(dr + 1, b, e, dr, dr);
            gapN += n;
            gapE += ev2;
            gapH += h;
            // Without multiDin one gap can serve as lunch, the longest; of equal gaps the first is
            // kept.
            if (!st.multiDin && gMs > ms(longG)) {
                longG = g;
                longN = n;
                longE = ev2;
                longH = h;
            }
        }
    }
    // Each overtime window judges its own clipped part. With tMax 10 minutes and overtime from
    // 18:00, a gap 17:55-18:08 passes as 5 minutes of shift and 8 of overtime, though it lasts 13.
    auto window = [&](bool has, double w1, double w2) {
        if (has && ms(dIn) < ms(w2) && ms(dOut) > ms(w1)) {
            const double b = std::max(dIn, w1);
            const double e = std::min(dOut, w2);
            if (ms(e) - ms(b) <= maxMs) {
                O += e - b;
                calcAddParts(b, e);
            }
        }
    };
    window(p.hasBefore, p.b1, p.b2);
    window(p.hasAfter, p.a1, p.a2);
}

// Reports the plan as if it had been worked in full, without looking at event times. run() comes
// here only when the day has at least one event row.
void Day::runVip()
{
    r.PIn = dBegin;
    r.POut = endD;
    r.FirstIn = dBegin;
    r.LastOut = endD;
    r.PBr = p.lunch;
    r.PDur = timePart(norma);
    r.PN = timePart(p.norm.night);
    r.PEv = timePart(p.norm.even);
    r.PHol = timePart(p.norm.hol);
    if (p.overtime) {
        if (!hasNorm) {
            calcOverInt(dBegin, endD);
            calcAddParts(dBegin, endD);
        } else {
            if (p.hasBefore) {
                r.PIn = p.b1;
                calcOverInt(p.b1, p.b2);
                calcAddParts(p.b1, p.b2);
            }
            if (p.hasAfter) {
                r.POut = p.a2;
                calcOverInt(p.a1, p.a2);
                calcAddParts(p.a1, p.a2);
            }
        }
        r.POv = timePart(O);
        if (N > 0)
            r.PN += N;
        if (E > 0)
            r.PEv += E;
    }
    r.DNorma = fullNorm;
}

void Day::runEvents()
{
    const QVector<EventRow> &rows = ev.rows;
    const int n = int(rows.size());
    auto ordinary = [&](int i) { return rows[i].typePass.trimmed().isEmpty(); };

    // First pass: the first entry, looking at entries and exits only (leave-pass rows are
    // no entries and do not end the pass), up to the first event at or after the shift start.
    double firstIn = 0, firstExit = 0, lastBefore = 0;
    // The lunch to report. It starts as the full fixed lunch and is cleared below when presence
    // begins after lunch, ends before it, or is under a minute.
    double B = hasNorm && fixedLunch ? p.lunch : 0;
    for (int i = 0; i < n; ++i) {
        if (!ordinary(i))
            continue;
        const EventRow &row = rows[i];
        if (row.evN == 7) {
            if (firstIn == 0)
                firstIn = row.dt;
            if (ms(row.dt) < ms(dBegin))
                lastBefore = row.dt;
        } else if (row.evN == 8 && firstExit == 0) {
            firstExit = row.dt;
            lastBefore = row.dt;
            // An exit before the shift, or before the overtime that precedes it, closes an earlier
            // visit, so the search starts again. For a 09:00 shift, entry 07:00, exit 07:30 and
            // entry 08:50 give 08:50.
            if (ms(firstExit) < ms(dBegin) && (!p.overtime || !p.hasBefore || ms(firstExit) < ms(p.b1))) {
                firstIn = 0;
                firstExit = 0;
            }
        }
        if (ms(row.dt) >= ms(dBegin))
            break;
    }
    // An entry after the shift end with no exit found is not a first entry, unless it falls before
    // the end of the overtime that follows.
    if (firstIn != 0 && ms(firstIn) > ms(endD) && firstExit == 0 && !(p.hasAfter && ms(firstIn) < ms(p.a2)))
        firstIn = 0;
    const long long exitLimit = p.hasAfter ? ms(p.a2) : ms(endD) + ms(GHour1);
    if (firstIn == 0 && firstExit != 0 && ms(firstExit) <= exitLimit) {
        // An exit without an entry is no fault when the previous shift runs straight into this
        // one: the person was already inside.
        if (p.prevJoin) {
            firstIn = dBegin;
        } else {
            setErr(3);
            if (ms(firstExit) >= ms(dBegin))
                firstIn = dBegin;
            else if (p.hasBefore)
                firstIn = p.b1;
        }
    }
    r.FirstIn = firstIn;
    if (firstIn == 0) {
        r.FProg = hasNorm;
        r.DNorma = fullNorm;
        return;
    }
    // S is where counted presence starts, and it may differ from FirstIn: early arrival is moved
    // up to the overtime or the shift.
    double S = firstIn;
    if (p.hasBefore && ms(firstIn) < ms(p.b1))
        S = p.b1;
    if (!hasNorm && p.overtime && ms(firstIn) <= ms(dBegin))
        S = dBegin;

    // Lateness.
    const long long inMs = ms(firstIn), beginMs = ms(dBegin), tInMs = ms(tIn);
    if (hasNorm) {
        if (inMs > beginMs + tInMs) {
            // A first entry beyond the allowance after leave passes, paid or not, that begin by
            // the shift start (one after the other): the person was due at the end of the last
            // of them, so lateness is measured from there. Only for such a day: an entry before
            // the pass or within the allowance goes by the ordinary rules below.
            long long due = beginMs;
            for (int i = 0; i < n; ++i) {
                if (ordinary(i))
                    continue;
                int j = i + 1;
                while (j < n && ordinary(j))
                    ++j;
                // Example: shift from 09:00, allowance 5 minutes, pass 09:00-10:30. The due time
                // becomes 10:30, so an entry at 10:33 is not late and one at 10:36 is.
                if (j < n && ms(rows[i].dt) <= due + tInMs && ms(rows[j].dt) > due)
                    due = ms(rows[j].dt);
                i = j;
            }
            if (due > beginMs) {
                r.FLate = inMs > due + tInMs;
            } else {
                long long t = inMs;
                // Someone seen shortly before the start is not late for a later re-entry: events
                // 08:50 and 09:20 around a 09:00 start are judged by 08:50, and presence starts at
                // 09:00.
                if (lastBefore != 0 && ms(lastBefore) <= beginMs && ms(lastBefore) >= beginMs - ms(GHour1Half)) {
                    t = ms(lastBefore);
                    S = dBegin;
                }
                r.FLate = t > beginMs;
            }
            if (fixedLunch && inMs >= ms(dk))
                B = 0;
        } else if (inMs > beginMs) {
            // Lateness within the allowance is forgiven in full: the minutes from the shift start
            // to the entry are credited as presence.
            S = dBegin;
            calcPresInt(dBegin, firstIn);
        } else if (inMs < beginMs && !p.hasBefore) {
            S = dBegin;
        }
    } else if (inMs < beginMs) {
        S = dBegin;
    }

    // Second pass: pairs of entries and exits, gaps and leave passes. An exit closes the entry
    // that is open; a second exit without an entry between counts nothing, and a second
    // entry while one is open keeps the first.
    // An entry is open after an entry row, and (softly) from the presence start before a first
    // exit or from the end of a leave pass: an entry row after a soft one starts anew.
    double lastEntry = 0, lastExit = 0;
    int lastOrd = 0;
    bool open = false;
    bool soft = false;
    bool pass23 = false;
    int pass23Type = 0;
    if (n > 0 && rows[0].evN == 8) {
        lastEntry = S;
        open = soft = true;
        if (!ordinary(0)) {
            pass23 = true;
            pass23Type = rows[0].typePass.trimmed().toInt();
        }
    }
    for (int i = 0; i < n; ++i) {
        const EventRow &row = rows[i];
        if (ordinary(i)) {
            lastOrd = row.evN;
            if (row.evN == 8) {
                lastExit = row.dt;
                r.LastOut = row.dt;
                // LastOut keeps the real exit time, while the working exit stops at the shift end
                // when no overtime follows.
                if (ms(row.dt) > ms(endD) && !p.hasAfter)
                    lastExit = endD;
                if (open) {
                    count(lastEntry, lastExit);
                    open = soft = false;
                }
            } else if (!open || soft) {
                lastEntry = row.dt;
                // After a leave pass lastExit is the end of the pass, so the time from there to
                // the next entry is judged as a gap too.
                if (lastExit != 0 && ms(row.dt) > ms(S))
                    calcGapInt(lastExit, row.dt);
                open = true;
                soft = false;
            }
        } else if (pass23) {
            pass23 = false;
            lastExit = row.dt;
            r.LastOut = row.dt;
            open = soft = lastOrd != 8;
            if (open)
                lastEntry = row.dt;
            if (pass23Type == 0)
                count(S, row.dt);
        } else {
            const int type = row.typePass.trimmed().toInt();
            const double ps = row.dt;
            // Settles the time before the pass: a gap if the person was out, presence if they were
            // in.
            if (lastOrd == 8) {
                lastEntry = ps;
                calcGapInt(lastExit, ps);
            } else if (open && lastOrd != 0) {
                count(lastEntry, ps);
            }
            // Entries and exits during a pass are not counted; the last of them only tells whether
            // the person is inside when it ends.
            int j = i + 1;
            while (j < n && ordinary(j)) {
                lastOrd = rows[j].evN;
                ++j;
            }
            const double pe = j < n ? rows[j].dt : endD;
            lastExit = pe;
            r.LastOut = pe;
            open = soft = lastOrd != 8;
            if (open)
                lastEntry = pe;
            if (type == 0)
                count(ps, pe);
            // Jumps to the row that ends the pass; otherwise that row would be taken as the start
            // of another one.
            i = j;
        }
    }

    // A day that ends with an entry: counted up to the shift end (or the overtime after it),
    // and no last exit to show. When the next day's shift begins where this one ends the
    // person stays on: no fault.
    if (open && lastOrd != 0 && (ms(lastEntry) <= ms(endD) || (p.hasAfter && ms(lastEntry) < ms(p.a2)))) {
        r.LastOut = 0;
        if (p.nextJoin && !p.hasAfter) {
            lastExit = endD;
        } else {
            setErr(4);
            lastExit = p.hasAfter ? p.a2 : endD;
        }
        count(lastEntry, lastExit);
    }
    double countedEnd = lastExit;
    r.TNoWork = tNoWork;
    // The last exit falls on the first entry, so there is no presence to measure and a day with a
    // norm is a truancy.
    if (ms(lastExit) == inMs) {
        r.FProg = hasNorm;
        r.PIn = S;
        r.POut = countedEnd;
        r.DNorma = fullNorm;
        return;
    }
    if (hasNorm && lastExit != 0 && ms(lastExit) < ms(endD)) {
        // With a shift end of 18:00 and tOut of 10 minutes, an exit at 17:49 is leaving early; one
        // at 17:52 has its 8 minutes credited and the counted end set to 18:00.
        if (ms(lastExit) < ms(endD) - ms(tOut)) {
            if (lastExit != 0)
                r.FGo = true;
        } else {
            countedEnd = endD;
            calcPresInt(lastExit, endD);
        }
    }
    if (lastExit == 0) {
        if (p.nextJoin && lastEntry != 0) {
            lastExit = countedEnd = endD;
            count(lastEntry, endD);
        } else {
            setErr(4);
            r.TNoWork = tNoWork;
            r.PIn = firstIn != 0 ? S : dr;
            r.DNorma = fullNorm;
            return;
        }
    }
    if (hasNorm && fixedLunch && ms(lastExit) <= ms(dn))
        B = 0;
    if (ms(lastExit) > ms(endD))
        countedEnd = !p.hasAfter ? endD : ms(p.a2) < ms(countedEnd) ? p.a2 : countedEnd;

    if (!fixedLunch) {
        double G, gn, ge, gh;
        if (st.multiDin) {
            G = tNoWork;
            gn = gapN;
            ge = gapE;
            gh = gapH;
        } else {
            G = longG;
            gn = longN;
            ge = longE;
            gh = longH;
        }
        const double L = p.lunch;
        // With a 60-minute lunch and tMax of 10 minutes: a 40-minute gap is a 40-minute lunch; a
        // 65-minute gap is a full lunch plus 5 minutes of presence; a 90-minute gap is a full
        // lunch with 30 minutes left as absence.
        const long long gMs = ms(G), lMs = ms(L);
        if (gMs == lMs) {
            B = L;
            tNoWork -= L;
        } else if (gMs > lMs && gMs - lMs > ms(tMax)) {
            B = L;
            tNoWork -= L;
        } else if (gMs > lMs) {
            B = L;
            P += G - L;
            N += std::max(0.0, gn - lunchN);
            E += std::max(0.0, ge - lunchE);
            H += std::max(0.0, gh - lunchH);
            tNoWork = st.multiDin ? 0 : tNoWork - G;
        } else {
            B = G;
            tNoWork = st.multiDin ? 0 : tNoWork - G;
        }
    }

    // The clock change below takes its hour off (or adds it) once; the caps at the norm,
    // whose parts already carry that hour, are set so that it is not taken twice.
    const long long midnight = ms(dr + 1);
    const bool clockStep = in.upD != 0 && ms(endD) > midnight && ms(S) <= midnight && midnight <= ms(countedEnd);
    // With upD -1 and a norm of 7 hours, 8 measured hours are capped at 7 + 1 and then lose the
    // hour, giving 7. A cap at 7 would end in 6.
    const double shift = clockStep ? -in.upD * GHour1 : 0;
    if (ms(P) > ms(1))
        P = GDayEnd;
    if (hasNorm && !fixedLunch) {
        P = std::min(P, std::max(0.0, norma + shift));
        N = std::min(N, std::max(0.0, p.norm.night + shift));
        E = std::min(E, p.norm.even);
        H = std::min(H, p.norm.hol);
    }
    const ClockTime pt = decodeTime(P);
    if (pt.hour == 0 && pt.minute == 0)
        B = 0;

    r.DNorma = fullNorm;
    r.PIn = S;
    r.POut = countedEnd;
    r.POv = timePart(O);
    r.PBr = dr + B;
    r.PDur = dr + P;
    r.PN = timePart(N);
    r.PEv = timePart(E);
    r.PHol = timePart(H);
    r.TNoWork = tNoWork;
    if (clockStep) {
        if (in.upD == -1) {
            // The hour is taken only where a full one exists, so neither figure can go below zero.
            if (ms(timePart(r.PDur)) >= ms(GHour1))
                r.PDur -= GHour1;
            if (ms(r.PN) >= ms(GHour1))
                r.PN -= GHour1;
        } else {
            r.PDur += GHour1;
            r.PN += GHour1;
        }
    }
    double dur = timePart(r.PDur);
    // Comes after the clock change, so the added hour cannot lift the duration above the full
    // norm.
    if (hasNorm)
        dur = std::min(dur, fullNorm);
    r.PDur = dr + dur;
}

// The checks run from strongest to weakest. A counting absence ends the day before bad tolerances
// are looked at, so an excused day reports no such error.
DayResult Day::run()
{
    r.PIn = in.dr;
    r.POut = in.dr;
    p = planDay(in, st);
    if (p.absence) {
        r.DNorma = p.norm.norma;
        return r;
    }
    if (p.badTolerance) {
        r.FErr = true;
        r.DNorma = p.norm.norma;
        error(RunError::Kind::BadTolerance, QStringLiteral("допуски дня %1, %2, %3 мин. не являются временем суток")
                  .arg(in.iPIn).arg(in.iTMax).arg(in.iROut));
        return r;
    }
    r.DNorma = p.norm.norma;
    if (p.stop)
        return r;
    prepare();

    r.FErr = false;
    if (ev.fetchFailed) {
        // Without the events nothing can be said of the day: an event fault, not a truancy.
        r.FErr = true;
        r.DNorma = fullNorm;
        error(RunError::Kind::EventsFailed, ev.fetchError);
        return r;
    }
    if (ev.errIn)
        setErr(1);
    if (ev.errOut)
        setErr(2);
    if (ev.checkFailed) {
        r.FErr = true;
        error(RunError::Kind::EventsFailed, ev.checkError);
    } else if (hasNorm && ms(ev.leaveTime) > 0) {
        r.NOUv = ev.leaveTime;
        // Leave time lowers the norm before events are judged. If nothing remains, the day loses
        // its norm and can no longer be a truancy, late or early leaving, yet DNorma still shows
        // the full norm.
        norma -= ev.leaveTime;
        if (ms(norma) <= 0) {
            hasNorm = false;
            norma = 0;
        }
    }
    if (ev.rows.isEmpty()) {
        r.FProg = hasNorm;
        r.DNorma = fullNorm;
        return r;
    }
    if (in.vip)
        runVip();
    else
        runEvents();
    return r;
}

} // namespace

// A new Day is built for each call, so nothing carries over between days; besides the returned
// result, only sink is changed.
DayResult analyseDay(const DayInput &in, const DayEvents &events, const TimeSettings &st, ErrorSink &sink)
{
    return Day(in, events, st, sink).run();
}

} // namespace timeacc
