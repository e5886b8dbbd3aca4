/*
 * Puts a break on its working day, for date-times and day counts alike.
 */
#include "core/BreakTimes.h"

#include <cmath>

namespace core {

void NormTBreak(const QDateTime &tDat, const QDateTime &dBegin, QDateTime &dn, QDateTime &dk)
{
    dn = QDateTime(tDat.date(), dn.time());
    dk = QDateTime(tDat.date(), dk.time());
    if (dn == dk)
        return;
    // With a shift from 22:00 and break 02:00-03:00, the start passes midnight, then the end
    // follows.
    if (dn < dBegin)
        dn = dn.addDays(1);
    if (dk < dn)
        dk = dk.addDays(1);
}

void NormTBreak(double tDat, double dBegin, double &dn, double &dk)
{
    const double day = std::floor(tDat);
    dn = day + (dn - std::floor(dn));
    dk = day + (dk - std::floor(dk));
    if (dn == dk)
        return;
    if (dn < dBegin)
        dn += 1;
    if (dk < dn)
        dk += 1;
}

} // namespace core
