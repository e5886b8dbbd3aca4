/*
 * Works out lengths from instants given as day counts: the overlap of a shift with a time window
 * or a calendar day, less lunch, and from these the norm of a schedule day. CalcNormTime gets the
 * net length first, takes night and evening from NormAddTime, then applies the clock-change hour
 * and splits off the holiday part. NormAddTime and CalcAddH add up CalcAddInt over three dates,
 * and CalcAddInt and CalcHol leave the lunch to DelDin. Nothing is kept between calls.
 */
#include "timeacc/TimeMath.h"

#include <algorithm>
#include <cmath>

namespace timeacc {

namespace {
constexpr long long kMsPerDay = 86400000LL;
}

double dayOf(double x)
{
    return std::trunc(x);
}

double timePart(double x)
{
    const double frac = std::fabs(x - std::trunc(x));
    // A fraction of 0.999999999999 rounds to 86400000 ms, which decodeTime would otherwise read as
    // hour 24.
    if (toMsec(frac) >= kMsPerDay)
        return 0;
    return frac;
}

ClockTime decodeTime(double x)
{
    long long ms = toMsec(timePart(x));
    ClockTime t;
    t.msec = int(ms % 1000);
    ms /= 1000;
    t.second = int(ms % 60);
    ms /= 60;
    t.minute = int(ms % 60);
    t.hour = int(ms / 60);
    return t;
}

bool encodeTolerance(int minutes, double *out)
{
    // On refusal *out stays untouched; 90 minutes give 1:30:01.
    if (minutes < 0 || minutes >= 1440)
        return false;
    *out = (minutes / 60) * kHour + (minutes % 60) * kMinute + kSecond;
    return true;
}

double DelDin(double din, double dout, double dn, double dk, double w)
{
    if (dn == dk)
        return w;
    double overlap = 0;
    // The order of the tests matters: once a lunch covering the whole interval is dealt with, one
    // that begins before the interval must end inside it, so the last branch needs no min with
    // dout.
    if (dn <= din && dk >= dout)
        overlap = dout - din;                 // the lunch covers the interval
    else if (dn >= din && dn < dout)
        overlap = std::min(dk, dout) - dn;    // the lunch starts inside it
    else if (dn < din && dk > din)
        overlap = dk - din;                   // it starts before and ends inside
    return w - overlap;
}

void NormTimeInt(double normBeg, double normEnd, double &resBeg, double &resEnd)
{
    if (resBeg <= normBeg)
        resBeg = normBeg;
    if (resEnd >= normEnd)
        resEnd = normEnd;
}

double CalcAddInt(double rDt, double addB, double addD, double dBeg, double dEnd, double din1, double din2)
{
    // The window is not cut at midnight: 22:00 lasting 8 hours ends at 6:00 on the next date.
    const double w0 = dayOf(rDt) + timePart(addB);
    const double w1 = w0 + addD;
    if (dBeg >= w1 || dEnd <= w0)
        return 0;
    const double b = std::max(dBeg, w0);
    const double e = std::min(dEnd, w1);
    return DelDin(b, e, din1, din2, e - b);
}

double CalcAddH(double dr, double addB, double addD, double dIn, double dOut, double din1, double din2)
{
    const double b = timePart(addB);
    const double len = timePart(addD);
    if (dIn >= dOut || (b == 0 && len == 0))
        return 0;
    return CalcAddInt(dr, b, len, dIn, dOut, din1, din2) + CalcAddInt(dr - 1, b, len, dIn, dOut, din1, din2)
           + CalcAddInt(dr + 1, b, len, dIn, dOut, din1, din2);
}

double CalcHol(double dr, double dIn, double dOut, double din1, double din2)
{
    if (!(dIn < dr + 1 && dOut > dr))
        return 0;
    const double b = std::max(dIn, dr);
    const double e = std::min(dOut, dr + 1);
    return DelDin(b, e, din1, din2, e - b);
}

double NormAddTime(const TimeSettings &st, bool fn, double tDat, double dBeg, double endD, double din1, double din2)
{
    if (fn ? !st.nightOn : !st.evenOn)
        return 0;
    const double b = timePart(fn ? st.nightBeg : st.evenBeg);
    const double len = timePart(fn ? st.nightLen : st.evenLen);
    if (len == 0)
        return 0;
    // A shift from 4:00 to 12:00 meets the window of the day before: 22:00 plus 8 hours reaches
    // 6:00 and gives 2 hours.
    return CalcAddInt(tDat, b, len, dBeg, endD, din1, din2) + CalcAddInt(tDat - 1, b, len, dBeg, endD, din1, din2)
           + CalcAddInt(tDat + 1, b, len, dBeg, endD, din1, din2);
}

DayNorm CalcNormTime(const TimeSettings &st, double tDat, double dBegin, double endD, double dn, double dk, int upD,
                     bool fHol, bool fNextHol)
{
    DayNorm r;
    const double lunch = dk - dn;
    r.norma = timePart(endD - dBegin - lunch);
    const ClockTime t = decodeTime(r.norma);
    if (t.hour == 0 && t.minute == 0)
        return r;
    r.night = NormAddTime(st, true, tDat, dBegin, endD, dn, dk);
    r.even = NormAddTime(st, false, tDat, dBegin, endD, dn, dk);

    const double midnight = dayOf(tDat) + 1;
    // A shift ending exactly at midnight does not cross it, so neither the clock-change hour nor
    // the next day's holiday touches it.
    const bool crosses = endD > midnight;
    if (upD == -1 && crosses) {
        if (r.norma > kHour)
            r.norma -= kHour;
        r.night = timePart(r.night);
        if (r.night > kHour)
            r.night -= kHour;
    } else if (upD == 1 && crosses) {
        r.norma += kHour;
        // The extra hour is a night hour only where night hours are counted at all.
        if (st.nightOn)
            r.night += kHour;
    }

    if (fHol) {
        if (!crosses) {
            r.hol = r.norma;
        } else {
            // Each side of midnight loses only its own share of the lunch. For 20:00 to 8:00 with
            // lunch 23:30 to 0:30 this part is 4 - 0.5 = 3.5 hours and the part after midnight 8 -
            // 0.5 = 7.5, together the norm of 11.
            r.hol = midnight - dBegin;
            if (lunch > 0 && dn < midnight)
                r.hol -= dk <= midnight ? lunch : midnight - dn;
        }
    }
    if (fNextHol && crosses) {
        double t2 = endD - midnight;
        if (lunch > 0 && dk > midnight)
            t2 -= dn >= midnight ? lunch : dk - midnight;
        // The clock-change hour is booked after midnight, so this part moves with the norm, but
        // not below 0.
        if (upD == -1)
            t2 = t2 > kHour ? t2 - kHour : 0;
        else if (upD == 1)
            t2 += kHour;
        r.hol += t2;
    }
    return r;
}

} // namespace timeacc
