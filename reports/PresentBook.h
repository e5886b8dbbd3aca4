#pragma once

#include "reports/Presence.h"
#include "timeacc/ReportRun.h"

#include <QString>
#include <QVector>

// The presence workbook: one "Rep" row per department with its counts and a total row of sums,
// and the four lists of persons, departments one after another.

namespace db {
class Connection;
class Transaction;
}

namespace reports::present {

struct Department
{
    QString name;
    presence::Counts counts;
    presence::Lists lists;
};

struct Titles
{
    QString moment;       // "dd.mm.yyyy hh:nn"
    QString department;   // A2 of every sheet; empty for all departments
    bool rus = true;
};

// "Наличие сотрудников dd.mm.yyyy hh_nn[ department]", before the run service cleans it.
QString fileName(const QDateTime &moment, const QString &department);

// Fills the template's workbook (common::WorkbookError NoSheet when a sheet is missing).
void fill(common::Workbook &wb, const Titles &titles, const QVector<Department> &departments);

// The run of the report: its template and sheets, and its own messages.
timeacc::RunSetup runSetup(const QString &progDir, const QString &reportsPath);

// One run of the report, as its window gathers it.
struct Request
{
    QDate date;
    double moment = 0;     // the date and time of day (a day count)
    QString department;    // the department shown (titles and file name); empty for all departments
    bool rus = true;
    timeacc::StaffOrder order;
    double now = 0;        // the moment of the run: a later moment judges nobody; 0: any moment
};

// What a run made: the workbook saved ("" when none) and the run's error lines.
struct Result
{
    QString path;
    QStringList errors;
};

// Judges every employee of `deps` (each department once, in order) at the moment and writes
// the workbook with `run` (its template checked by the caller). Throws db::Error for a failed
// read.
Result build(timeacc::ReportRun &run, db::Connection &conn, db::Transaction &tr, const Request &req,
             const QList<timeacc::Department> &deps);

} // namespace reports::present
