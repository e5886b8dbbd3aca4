#pragma once

// Time values of the time accounting: every instant and every length is a day count (whole
// days since 30.12.1899 plus the time of day as the fraction; 1:00 = 1/24). The interval
// arithmetic below works on these numbers alone: no database, no settings file.

namespace timeacc {

inline constexpr double kHour = 1.0 / 24.0;
inline constexpr double kMinute = 1.0 / 1440.0;
inline constexpr double kSecond = 1.0 / 86400.0;
inline constexpr double kMsec = 1.0 / 86400000.0;

// The module's fixed lengths.
inline constexpr double GHour4 = 4 * kHour;                  // event window margin around a shift
inline constexpr double GHour1 = kHour;                      // clock-change hour, overtime margin
inline constexpr double GHour1Half = 1.5 * kHour;            // look-back before a shift start
inline constexpr double GSec1 = kSecond;
inline constexpr double GMin1 = kMinute;
inline constexpr double GDayEnd = (86399.0 + 0.059) / 86400.0;   // 23:59:59.059: cap of one day's presence

// Night and evening hours and the lunch rule, as the office reads them at login.
struct TimeSettings
{
    bool nightOn = false;
    double nightBeg = 0;   // time of day
    double nightLen = 0;
    bool evenOn = false;
    double evenBeg = 0;
    double evenLen = 0;
    bool multiDin = false;   // a floating lunch may be taken in several parts
};

// Whole days of x (towards zero, as the day counts are stored).
double dayOf(double x);
// The time part of x: the absolute value of its fraction. A value that rounds to a whole day
// at the millisecond is taken as a whole day (time part 0), so 24:00 computed with a
// rounding error never reads as 23:59:59.999.
double timePart(double x);

// A time part decoded into its clock fields, rounded to the nearest millisecond first.
struct ClockTime
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};
ClockTime decodeTime(double x);
// Whole milliseconds of a length or a time (rounded half away from zero, as llround), for
// comparisons and printing. Inline: the analysis makes every decision on these.
inline long long toMsec(double length)
{
    const double v = length * 86400000.0;
    return v >= 0 ? static_cast<long long>(v + 0.5) : -static_cast<long long>(-v + 0.5);
}

// A tolerance in minutes as the analysis uses it: hours and minutes plus one second.
// False when the minutes do not make a time of day (negative, or 1440 and more).
bool encodeTolerance(int minutes, double *out);

// --- interval arithmetic ------------------------------------------------------------------

// `w` less the overlap of [din, dout] with the lunch [dn, dk] (no lunch when dn = dk).
double DelDin(double din, double dout, double dn, double dk, double w);
// Clips [resBeg, resEnd] to [normBeg, normEnd] in place (no check that the result is non-empty).
void NormTimeInt(double normBeg, double normEnd, double &resBeg, double &resEnd);
// Overlap of [dBeg, dEnd] with the window that starts at time addB on date rDt and lasts
// addD, lunch taken off.
double CalcAddInt(double rDt, double addB, double addD, double dBeg, double dEnd, double din1, double din2);
// The same for the window on the dates dr - 1, dr and dr + 1 (time parts of addB and addD).
double CalcAddH(double dr, double addB, double addD, double dIn, double dOut, double din1, double din2);
// Part of [dIn, dOut] inside the calendar day dr .. dr + 1, lunch taken off.
double CalcHol(double dr, double dIn, double dOut, double din1, double din2);
// Night (fn) or evening part of a shift [dBeg, endD] of date tDat, lunch taken off; 0 when that
// kind of hours is switched off.
double NormAddTime(const TimeSettings &st, bool fn, double tDat, double dBeg, double endD, double din1, double din2);

// The norm of one schedule day and its night, evening and holiday parts.
struct DayNorm
{
    double norma = 0;
    double night = 0;
    double even = 0;
    double hol = 0;
};
DayNorm CalcNormTime(const TimeSettings &st, double tDat, double dBegin, double endD, double dn, double dk, int upD,
                     bool fHol, bool fNextHol);

} // namespace timeacc
