#pragma once

#include "reports/DayFacts.h"
#include "reports/TreeWalk.h"

#include "common/Workbook.h"

#include <QStringList>
#include <QVector>

// The daily absentee report: for one date, per department, the staff, those the schedule has
// at work, those who came, and the missing split into unexplained, leave pass and each absence
// type; the missing persons with their reason; the data problems met. Departments are laid out
// in tree order with subtotal rows down to a chosen level and, for a forest, a grand total.

namespace db {
class Connection;
class Transaction;
}

namespace reports::absentees {

// An absence type, a column of the table (types ordered by full name).
struct Type
{
    int code = 0;
    QString naimD;
};

// The counts of one department: table columns 2..N.
struct Counts
{
    int staff = 0;
    int due = 0;           // should be present by schedule
    int present = 0;
    int unexplained = 0;
    int withPass = 0;
    QVector<int> byType;   // in the types' order
    // Columns 2..N as numbers: staff, due, present, absent, unexplained, pass, types.
    QVector<int> columns() const;
};

// A missing person's line on the second sheet.
struct PersonLine
{
    QString fio;
    QString tabn;
    QString reason;
};

struct Department
{
    Counts counts;
    QVector<PersonLine> persons;
    QStringList problems;
};

// Judges one employee on the date at the moment `now` (a day count; 0: the date is over):
// counts him and lists him when missing. `holiday`: the date is a holiday. A day whose event
// window is still open (reports::judged) is judged as far as its shift has gone: he should be
// present once the shift has begun, is present once he entered (presence::passage), and absent
// until then; a shift not begun yet counts nowhere, unless an absence decides the day. Returns
// the start of such a shift (the moment the day waits for), else 0.
double judge(const QString &fio, const QString &tabn, const PersonDay &day, const QVector<Type> &types, bool holiday,
             bool rus, Department &dep, double now = 0);

// A department of the run in tree order.
struct Node
{
    int level = -1;          // 0 for top departments; -1: a single department without a tree
    bool hasChildren = false;
    QString name;
    QString path;            // ancestors' names, each followed by " \ ", then its own
    Department data;
};

// A row of the department table (sheet 1, from row 7).
struct TableRow
{
    enum Kind { Dep, Total, GrandTotal } kind = Dep;
    int level = 0;
    QString name;
    QVector<int> values;     // columns 2..N; empty for a parent department without staff (merged row)
    bool parent = false;     // a department with children
};

// The table rows of the walk: each department's row, and the total rows of departments with
// children down to `levels`, each holding its own and its subtree's numbers; a grand total when
// `grandTotal`. Totals are kept per level of the tree, however deep.
QVector<TableRow> table(const QVector<Node> &nodes, int columns, int levels, bool grandTotal);

// "Рапорт об отсутствующих dd.mm.yyyy[ department]", before the run service cleans it.
QString fileName(const QDate &date, const QString &department);

// Fills the template's workbook: sheet 1 the table, 2 the persons, 3 the data problems. `leftOut`
// (the days not judged yet, timeacc::NotJudged) stands in a row of its own under the title and
// the date (row 3) when not empty.
void fill(common::Workbook &wb, const QDate &date, bool rus, const QVector<Type> &types, const QVector<Node> &nodes,
          const QVector<TableRow> &rows, const QString &leftOut = QString());

// The run of the report: its template and sheets, and its own messages.
timeacc::RunSetup runSetup(const QString &progDir, const QString &reportsPath);

// One run of the report, as its window gathers it.
struct Request
{
    QDate date;
    bool holiday = false;        // the date is a holiday
    QString department;          // the department shown (file name); empty for all departments
    bool all = false;            // all the operator's departments
    int levels = 0;              // deepest tree level that gets subtotal rows
    bool rus = true;
    timeacc::StaffOrder order;
    double now = 0;              // the moment of the run (judge); 0: every day is judged
};

// Reads the absence types, judges every employee of the walk's departments on the date and
// writes the workbook with `run` (its template checked by the caller). `singleRoot`: the walk
// of all departments lies under one top department (no grand total). Returns the saved path,
// or "". Throws db::Error for a failed read.
QString build(timeacc::ReportRun &run, db::Connection &conn, db::Transaction &tr, const Request &req,
              const QVector<TreeDepartment> &tree, bool singleRoot);

} // namespace reports::absentees
