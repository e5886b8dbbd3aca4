#pragma once

#include "reports/Discipline.h"
#include "timeacc/ReportRun.h"

#include <QDate>
#include <QString>

// The violators lists workbook: titles and heads of the four sheets, and the lists from row 7,
// each row taking the pattern row's format.

namespace db {
class Connection;
class Transaction;
}

namespace reports::disturb {

struct Titles
{
    QDate date;
    QString department;   // A2 of every sheet; empty for all departments
    bool rus = true;
    int roomIn = 0;       // minutes to the cloakroom before the start (A3 of "Late"); 0: none
    int roomOut = 0;      // the same after the end (A3 of "GoHome")
};

// "Списки нарушителей [department ]dd.mm.yyyy": the workbook's name before the run service
// cleans it of characters that file names may not hold.
QString fileName(const QString &department, const QDate &date);

// Fills the template's workbook (common::WorkbookError NoSheet when a sheet is missing).
// `leftOut` (the days not judged yet, timeacc::NotJudged) stands in a row of its own under the
// first list's title and department (row 3) when not empty.
void fill(common::Workbook &wb, const Titles &titles, const discipline::Lists &lists,
          const QString &leftOut = QString());

// The run of the report: its template and sheets, and its own messages.
timeacc::RunSetup runSetup(const QString &progDir, const QString &reportsPath);

// One run of the report, as its window gathers it.
struct Request
{
    QDate date;
    QString department;   // the department shown (title and file name); empty for all departments
    discipline::Rules rules;
    timeacc::StaffOrder order;
    double now = 0;       // the moment of the run: a day not yet judged (discipline::judged) is left out; 0: none
};

// What a run made: the workbook saved ("" when none) and the run's error lines.
struct Result
{
    QString path;
    QStringList errors;
};

// The titles of a run's workbook.
Titles titlesOf(const Request &req);

// Judges every employee of `deps` (each department once, in order) on the date and writes the
// workbook with `run` (its template checked by the caller). Throws db::Error for a failed read.
Result build(timeacc::ReportRun &run, db::Connection &conn, db::Transaction &tr, const Request &req,
             const QList<timeacc::Department> &deps);

} // namespace reports::disturb
