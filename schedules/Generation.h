#pragma once

#include "schedules/DayRow.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QVector>

namespace schedules {

// The whole period of a schedule: one month (nMes 1..12), or from the first of startMon to
// 31 December of the year (nMes 0).
struct Period
{
    QDate first;
    QDate last;
    int days() const { return first.isValid() && last.isValid() ? int(first.daysTo(last)) + 1 : 0; }
};
Period schedulePeriod(int nMes, int year, int startMon);

// The range a generation covers: each end kept when it lies in the period, else the period's
// own end.
struct Range
{
    QDate from;
    QDate to;
};
Range clampRange(const QDate &from, const QDate &to, const Period &period);

// One cycle row of a template shift: the day of the cycle (NPP) and its times.
struct CycleRow
{
    int npp = 0;
    DayTimes times;
};

// A shift with its cycle rows ordered by NPP.
struct GenShift
{
    int code = 0;
    QVector<CycleRow> rows;
    QString name;
    const CycleRow *byNpp(int npp) const;
};

// The calendar's days off as generation sees them: yearly holidays by month and day, and
// extra days off by date.
struct Calendar
{
    QSet<int> holidays;        // month * 100 + day
    QSet<QDate> extraDaysOff;
    void addHoliday(int month, int day) { holidays.insert(month * 100 + day); }
    bool isHoliday(const QDate &d) const { return holidays.contains(d.month() * 100 + d.day()); }
    bool isDayOff(const QDate &d) const { return isHoliday(d) || extraDaysOff.contains(d); }
};

// Everything one generation run needs.
struct GenerationInput
{
    int period = 0;                 // the template's cycle length (PERIOD)
    Tolerances tol;                 // the template's tolerances
    QVector<GenShift> order;        // the order list of the template's shifts
    bool weekBinding = true;        // "с привязкой к дням недели" (only counts with period 7)
    bool rotation = false;
    int shift = 0;                  // shift mode: the shift to use
    int startShift = 0;             // rotation: the shift to start with
    QDate firstRotation;            // rotation: the day of the first switch
    int cycle = 0;                  // rotation: days each shift lasts
    bool zeroOnDaysOff = false;     // "Нулевой график в праздник"
    Calendar calendar;
    QDate from;                     // the range to generate, both ends included
    QDate to;
    int periodDays = 0;             // days of the whole period (decides exact cycle or single pass)
};

// Why the input cannot be generated, empty when it can. The messages are the builder's.
QString generationError(const GenerationInput &in);

// The day rows of the range, in date order. A day whose cycle row is missing gets no row; the
// walk ends with the range whatever the template holds (a shift without cycle rows included).
DayRows generate(const GenerationInput &in);

// Zero rows for the days of the period before `from` that have no row in `existing`.
DayRows zeroFillBefore(const Period &period, const QDate &from, const QSet<QDate> &existing, int codSmen);

// The builder's move of the whole schedule by n days: forward, every row n days later, the
// rows past the period's end dropped and zero rows on its first n days; back, every row n days
// earlier, the rows before its start dropped and zero rows on its last n days. Throws
// std::invalid_argument when n is more than the period's days.
DayRows moveSchedule(const DayRows &rows, const Period &period, int n, bool forward, int zeroShift);

// A month carried into another month by day number (the browser's copy with shift): day d
// goes to day d of the target month, days past its end are dropped, and the days after the
// last one carried get zero rows of `zeroShift`.
DayRows redateMonth(const DayRows &rows, int year, int month, int zeroShift);

} // namespace schedules
