#pragma once

#include <QDateTime>

namespace common {

// The one "now" of both programs. Tests set it; everything that asks the time of day
// (repeat and hold rules, expiry, countdowns, snapshots) reads it here.
QDateTime now();
void setFixedNow(const QDateTime &dt);   // an invalid value goes back to the real clock
void advanceFixedNow(qint64 msecs);      // moves a fixed clock on

} // namespace common
