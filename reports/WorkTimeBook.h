#pragma once

#include "reports/TreeWalk.h"
#include "reports/WorkTime.h"

#include "common/Workbook.h"
#include "timeacc/ReportRun.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

class TDTab;

namespace db {
class Connection;
class Transaction;
}

// The worked-time report's workbook: sheet "Rep" with a row per employee and, for a department
// tree, a header row before each department and a total row after it and its descendants;
// sheet "Detail" with the employee-days that deviate from the schedule, a block per department;
// sheet "Error" with the days that could not be judged. The period may span months: each month
// is analysed once for everyone of the run by the month path.

namespace reports::worktime {

// What the operator asked for.
struct Request
{
    enum class Scope { Department, Employee, All };
    Scope scope = Scope::Department;
    QDate from, to;
    int tolerance = -1;                  // typed minutes; below 0 the schedule row's own
    bool russian = true;
    QString evenName;                    // the name of evening hours (a head of "Rep")
    QString overtimeMark;                // NMOVER of the parameter table
    QString sortSetting = QStringLiteral("FIO");
    QString departmentName;              // Department: part of the file name
    int userId = 0;                      // Employee
    QString employeeName;
};

// "Отчет об отработанном времени dd.mm.yyyy-dd.mm.yyyy[ department or employee]" (the run
// removes what a file name may not hold).
QString fileName(const Request &req);

// The run's template, sheets and boxes.
timeacc::RunSetup runSetup(const QString &progDir, const QString &reportsPath, bool russian);

// --- layout of the "Rep" rows over a department tree (no database)

// One department of the walk with its employees' rows and totals and its deviation lines.
struct DepartmentBlock
{
    QString name;
    int level = 0;                         // depth in the walk, 0 at the top
    QVector<QVector<common::CellValue>> rows;   // the employee rows, columns A to U
    QVector<double> totals;                // the sum of its employees' 18 values (D to U)
    QVector<DetailLine> lines;             // its employees' deviation lines, in order
};

struct RepRow
{
    enum class Kind { Header, Employee, Total };
    Kind kind = Kind::Employee;
    int level = 0;
    QVector<common::CellValue> cells;      // columns A to U (a header holds A only)
};

// The rows of "Rep" for a walk: per department its header, its employees, then the total rows
// of the departments it closes. A department's total row follows its own rows and those of all
// its descendants and sums them; the walk may have any depth and several top departments.
QVector<RepRow> layoutTree(const QVector<DepartmentBlock> &walk);

// The cells of a deviation line in columns A to Q: the date as a date, times of day and lengths
// as time values, the rest as texts.
QVector<common::CellValue> detailCells(const DetailLine &line);

// Fills a copy of the template: titles, the "Rep" rows (for one employee without header and
// total rows), the "Detail" blocks (a department's name above its lines; none for one
// employee), and the template rows removed so that the written rows move up. `leftOut` (the days
// not judged yet, timeacc::NotJudged) stands in A2 of "Rep" when not empty.
void fill(common::Workbook &wb, const Request &req, const QVector<RepRow> &rep,
          const QVector<QPair<QString, QVector<DetailLine>>> &detail, const QString &leftOut = QString());

// Builds the report over `walk` (departments each once in walk order; ignored for one employee)
// with `run` (template checked by the caller). Throws db::Error for a failed read.
void build(timeacc::ReportRun &run, TDTab &tab, db::Connection &conn, db::Transaction &tr, const Request &req,
           const QVector<TreeDepartment> &walk);

} // namespace reports::worktime
