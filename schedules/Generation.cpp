/*
 * Builds a schedule's day rows by walking the cycle rows of template shifts over a date range, and
 * moves, pads or re-dates rows that already exist. Generation first validates its input, then goes
 * day by day, holding the current shift, the position in its cycle and a count of days since the
 * last switch. The functions return new rows and leave their arguments untouched, so saving the
 * result is up to the caller.
 */
#include "schedules/Generation.h"

#include <algorithm>
#include <stdexcept>

namespace schedules {

Period schedulePeriod(int nMes, int year, int startMon)
{
    // For month 2 of 2024 this gives 1 to 29 February. Any `nMes` outside 1..12 selects the longer
    // period, where a start month out of range falls back to January.
    if (nMes >= 1 && nMes <= 12) {
        const QDate first(year, nMes, 1);
        return {first, first.addDays(first.daysInMonth() - 1)};
    }
    const int start = startMon >= 1 && startMon <= 12 ? startMon : 1;
    return {QDate(year, start, 1), QDate(year, 12, 31)};
}

Range clampRange(const QDate &from, const QDate &to, const Period &period)
{
    auto inside = [&](const QDate &d) { return d.isValid() && d >= period.first && d <= period.last; };
    // The ends are replaced independently. For a March period, 20.02 to 10.03 becomes 1 to 10
    // March, but a range lying wholly in April becomes the whole of March.
    return {inside(from) ? from : period.first, inside(to) ? to : period.last};
}

// The pointer refers into `rows` and holds only while that vector is unchanged; null means the
// cycle has no such day.
const CycleRow *GenShift::byNpp(int npp) const
{
    for (const CycleRow &r : rows) {
        if (r.npp == npp)
            return &r;
    }
    return nullptr;
}

// Reports the first problem found. `generate` runs the same check and returns no rows on failure,
// so a caller who needs the reason has to ask here. A shift code absent from the order list is not
// reported.
QString generationError(const GenerationInput &in)
{
    if (in.period <= 0)
        return QStringLiteral("Период шаблона должен быть больше нуля!");
    const QString tol = toleranceError(in.tol);
    if (!tol.isEmpty())
        return tol;
    if (!in.rotation && in.shift == 0)
        return QStringLiteral("Выберите смену!");
    if (in.rotation) {
        if (in.cycle <= 0)
            return QStringLiteral("Неверно указана цикличность ротации!");
        if (!in.firstRotation.isValid())
            return QStringLiteral("Укажите дату первой ротации!");
        if (in.startShift == 0)
            return QStringLiteral("Выберите смену, с которой начинается ротация!");
    }
    if (!in.from.isValid() || !in.to.isValid() || in.to < in.from)
        return QStringLiteral("Дата окончания раньше даты начала!");
    return {};
}

namespace {

const GenShift *findShift(const QVector<GenShift> &order, int code)
{
    for (const GenShift &s : order) {
        if (s.code == code)
            return &s;
    }
    return nullptr;
}

// The cycle of one shift as generation walks it.
struct Walk
{
    // Null when the code is not in the order list; the walk then treats the shift as one without
    // cycle rows.
    const GenShift *shift = nullptr;
    int code = 0;
    int pos = 0;   // index into shift->rows

    int count() const { return shift ? int(shift->rows.size()) : 0; }
};

DayRow templateDay(const QDate &d, const DayTimes &t, const Tolerances &tol, int codSmen)
{
    DayRow r;
    r.dat = d;
    r.times = t;
    r.tol = tol;
    r.codSmen = codSmen;
    return r;
}

} // namespace

DayRows generate(const GenerationInput &in)
{
    DayRows out;
    if (!generationError(in).isEmpty())
        return out;
    const bool bound = in.period == 7 && in.weekBinding;
    // Zero rows carry the code of the first shift in the order list, whichever shift is current
    // that day.
    const int zeroShift = in.order.isEmpty() ? 0 : in.order.first().code;
    auto dayOff = [&](const QDate &d) { return in.zeroOnDaysOff && in.calendar.isDayOff(d); };

    Walk w;
    w.code = in.rotation ? in.startShift : in.shift;
    w.shift = findShift(in.order, w.code);
    // A template at least as long as the whole period is used once from its first row; a shorter
    // one repeats.
    const bool singlePass = !in.rotation && in.period >= in.periodDays;

    if (in.rotation && !bound && w.count() > 0) {
        // Sets the start so that the cycle runs out just before the first switch. With a period
        // and cycle of 10 rows and a first rotation on the 4th, skip is 7, so a range from the 1st
        // uses the rows at index 7, 8 and 9 before the switch.
        const int skip = in.period - in.firstRotation.day() + 1;
        if (skip > 0)
            w.pos = skip % w.count();
    }

    int counter = 1;
    bool rotated = false;
    out.reserve(int(in.from.daysTo(in.to)) + 1);
    for (QDate d = in.from; d <= in.to; d = d.addDays(1)) {
        if (in.rotation) {
            // The first switch goes by date, later ones by count. With a cycle of 7 and a first
            // rotation on the 8th, the counter restarts at 1 that day and reaches 8 on the 15th,
            // which switches again.
            const bool switchNow = d == in.firstRotation || (rotated && counter == in.cycle + 1);
            if (switchNow) {
                rotated = true;
                int idx = -1;
                for (int i = 0; i < in.order.size(); ++i) {
                    if (in.order[i].code == w.code) {
                        idx = i;
                        break;
                    }
                }
                if (!in.order.isEmpty()) {
                    // The shift after the last is the first again. A code not found leaves `idx`
                    // at -1, which also leads to the first.
                    const GenShift &next = in.order[(idx + 1) % in.order.size()];
                    w.shift = &next;
                    w.code = next.code;
                }
                w.pos = 0;
                counter = 1;
            }
        }

        if (bound) {
            // With week binding the cycle day is the weekday, Monday being 1, so the position in
            // the cycle is not used.
            if (dayOff(d)) {
                out.append(zeroRow(d, zeroShift));
            } else if (const CycleRow *r = w.shift ? w.shift->byNpp(d.dayOfWeek()) : nullptr) {
                out.append(templateDay(d, r->times, in.tol, w.code));
            }
        } else if (singlePass && w.pos >= w.count()) {
            // A single pass ends with the template's last row: the remaining days get no row.
            break;
        } else if (w.count() == 0) {
            // The loop goes on although this shift has no rows, because a later rotation may
            // switch to one that has.
            if (dayOff(d))
                out.append(zeroRow(d, zeroShift));
        } else {
            if (dayOff(d))
                out.append(zeroRow(d, zeroShift));
            else
                out.append(templateDay(d, w.shift->rows[w.pos].times, in.tol, w.code));
            ++w.pos;   // a day off consumes its cycle row too
            if (!singlePass && w.pos >= w.count())
                w.pos = 0;
        }
        // Counts calendar days, including those that got no row, so rotation dates do not depend
        // on the template's gaps.
        ++counter;
    }
    return out;
}

DayRows zeroFillBefore(const Period &period, const QDate &from, const QSet<QDate> &existing, int codSmen)
{
    DayRows out;
    // For a March period with `from` on the 5th and a row existing on the 2nd, zero rows are made
    // for the 1st, 3rd and 4th. An invalid period start ends the loop at once.
    for (QDate d = period.first; d.isValid() && d < from && d <= period.last; d = d.addDays(1)) {
        if (!existing.contains(d))
            out.append(zeroRow(d, codSmen));
    }
    return out;
}

DayRows moveSchedule(const DayRows &rows, const Period &period, int n, bool forward, int zeroShift)
{
    if (n > period.days())
        throw std::invalid_argument("Сдвиг больше числа дней периода");
    if (n <= 0)
        return rows;
    DayRows out;
    // Zero rows go in before the moved rows when moving forward and after them when moving back,
    // which keeps sorted input in date order. Moving April forward by 2 puts 1 April on the 3rd,
    // drops the 29th and 30th, and zeroes the 1st and 2nd.
    const int by = forward ? n : -n;
    if (forward) {
        for (int i = 0; i < n; ++i)
            out.append(zeroRow(period.first.addDays(i), zeroShift));
    }
    for (DayRow r : rows) {
        r.dat = r.dat.addDays(by);
        if (r.dat >= period.first && r.dat <= period.last)
            out.append(r);
    }
    if (!forward) {
        for (int i = n - 1; i >= 0; --i)
            out.append(zeroRow(period.last.addDays(-i), zeroShift));
    }
    return out;
}

DayRows redateMonth(const DayRows &rows, int year, int month, int zeroShift)
{
    const int days = QDate(year, month, 1).daysInMonth();
    DayRows out;
    int largest = 1;
    for (DayRow r : rows) {
        const int d = r.dat.day();
        // Dropped days count too, so 31 source days carried into April add no zero rows. A 28-day
        // February carried into March gets them for the 29th to the 31st; gaps between carried
        // days stay gaps.
        largest = std::max(largest, d);
        if (d > days)
            continue;
        r.dat = QDate(year, month, d);
        out.append(r);
    }
    for (int d = largest + 1; d <= days; ++d)
        out.append(zeroRow(QDate(year, month, d), zeroShift));
    return out;
}

} // namespace schedules
