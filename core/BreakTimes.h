#pragma once

#include <QDateTime>

namespace core {

// Places a schedule's lunch break [dn, dk] on the working day that starts at dBegin on the date
// tDat: both ends take tDat's date with their own time of day; a start before the working day's
// start moves to the next day, and an end before the start moves a day after it. An empty break
// (dn == dk) only takes the date.
void NormTBreak(const QDateTime &tDat, const QDateTime &dBegin, QDateTime &dn, QDateTime &dk);
// The same on day counts (whole days since the epoch day, the fraction the time of day).
void NormTBreak(double tDat, double dBegin, double &dn, double &dk);

} // namespace core
