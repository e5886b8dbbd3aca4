#pragma once

#include "timeacc/DayAnalysis.h"
#include "timeacc/ReportRun.h"

#include "common/Workbook.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <span>

class TDTab;

namespace db {
class Connection;
class Transaction;
}

// The violations summary: over a period, the late arrivals, early leavings and truancies of
// each department's employees counted per department, and each of them listed with its
// department, date and name. Every scheduled, non-excused day of a whole-hour shift is judged
// by the day analysis (without holiday flags and with the schedule's own tolerances).

namespace reports::sumzvit {

using Row = QVector<common::CellValue>;

struct Counts
{
    int late = 0, go = 0, abs = 0;
    bool operator==(const Counts &o) const = default;
};

// The rows of the three lists, in the order found, and the run's error lines.
struct Lists
{
    QVector<Row> late, go, abs;   // department, date, full name
    QStringList errors;
};

// What the counting needs to know of an employee's stint in a department.
struct Stint
{
    QString department;
    QString fio;
    QDate from, to;              // both included
    bool rus = true;             // texts in Russian, else Ukrainian
    // The day is covered by an excused absence (absence type above 0).
    std::function<bool(const QDate &)> excused;
    // The day analysis's own text when it could not judge the day (the events could not be
    // read, a tolerance that is no time of day); "" otherwise.
    std::function<QString(const QDate &)> failure;
};

// Judges each day of the stint from the employee's analysed days (in date order, as a month
// run gives them; days outside the stint are passed over): adds to `counts` and appends list
// rows and error lines to `out`. A day without an outcome is not judged.
void countStint(const Stint &s, std::span<const timeacc::DayOutcome> days, Counts &counts, Lists &out);

struct Request
{
    bool all = false;                 // every department the operator is accountable for
    QString departmentName;           // else the department chosen (a part of the file name)
    QDate from, to;
    QString sortSetting = QStringLiteral("FIO");
    bool russian = true;
};

// "Итоговый отчет за период dd.mm.yyyy-dd.mm.yyyy[ department]".
QString fileName(const Request &req);

// Builds the summary's workbook over `deps` (each once, in the order of their rows) with `run`
// (template checked by the caller), analysing the period month by month for everyone in the
// run at once. Throws db::Error for a failed read.
void build(timeacc::ReportRun &run, TDTab &tab, db::Connection &conn, db::Transaction &tr, const Request &req,
           const QList<timeacc::Department> &deps);

} // namespace reports::sumzvit
