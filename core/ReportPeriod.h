#pragma once

#include <QDate>
#include <QString>

namespace core {

// The period a report, a timesheet or a schedule report covers.

// The longest period a run covers, in years, and how far past today it may end: no later than
// the last day of next year (a timesheet of next month, a schedule drawn up ahead). A period
// past these holds no data that a database keeps, and a run over it would go on for hours.
constexpr int MaxPeriodYears = 5;
QDate latestPeriodEnd(const QDate &today);

// The refusal of a period from..to that runs past those bounds, "" when it may run. A date left
// open (invalid) is no bound: only the dates given are judged, and the length only when both
// are. A period that ends before it starts is the form's own refusal, not this one's.
QString periodRefusal(const QDate &from, const QDate &to, const QDate &today);

} // namespace core
