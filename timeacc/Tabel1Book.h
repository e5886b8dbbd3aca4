#pragma once

#include "timeacc/ReportRun.h"
#include "timeacc/RunMonths.h"
#include "timeacc/Tabel1.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TDTab;

namespace common {
class Worksheet;
}

namespace db {
class Connection;
class Transaction;
}

// The attendance timesheet's workbooks: the month read once for the whole run (the staff of
// every department, then the month path for all of them), then one workbook per employee or
// department from "Template_Tabel.xlsx" through the run service.

namespace timeacc::tabel1 {

// The month calendar of a timesheet: days off (Saturdays, Sundays, extra days off) and holidays
// as lists of day numbers of the month, the working days, and the next month's first day.
struct Calendar
{
    QDate first, last;
    QList<int> weekEnds;
    QList<int> holidays;
    int workDays = 0;
    bool nextMonthHoliday = false;
};
Calendar loadCalendar(db::Connection &conn, db::Transaction &tr, const QDate &month);
Calendar makeCalendar(const QDate &month, const std::function<bool(const QDate &)> &isHoliday,
                      const QSet<QDate> &extraDaysOff);

// The totals columns of a timesheet type, in NUMCOL order.
QVector<TotalsColumn> loadTotalsColumns(db::Connection &conn, db::Transaction &tr, int type);
// Absence type -> totals column code, through the type's TIPE_ABS column (checked against the
// table's own columns; an unknown name maps nothing).
QHash<int, int> loadAbsenceColumns(db::Connection &conn, db::Transaction &tr, const QString &colTabs);
// The timesheet marks of the parameter table.
Marks loadMarks(db::Connection &conn, db::Transaction &tr);

// One employee of a single-employee run: a period over the whole month, under his current job.
// Nothing when there is no such employee.
QVector<StaffMember> loadEmployee(db::Connection &conn, db::Transaction &tr, int userId, const QDate &month);
// A brigade's members over the month by name: one entry each, his memberships of the brigade
// clipped to the month as periods, under the job of his first service-history row that meets
// the month (professionId 0 when he has none).
QVector<StaffMember> loadBrigadeMembers(db::Connection &conn, db::Transaction &tr, int brigade, const QDate &month);

// The brigade of each employee over a month: the membership overlapping the month with the
// latest start. Employees without one are absent.
using MonthBrigade = PeriodBrigade;
QHash<int, MonthBrigade> loadMonthBrigades(db::Connection &conn, db::Transaction &tr, const QDate &month);
// A staff list by brigade (those without one first), the order within each brigade kept.
void sortByBrigade(QVector<StaffMember> &staff, const QHash<int, MonthBrigade> &brigades);

// A brigade of BRIGTAB by its key: its code and name and its department's name.
struct BrigadeRow
{
    bool found = false;
    QString kod, naim, department;
    // As the timesheet dialog lists it: "department / code name".
    QString listed() const { return department + QStringLiteral(" / ") + kod + u' ' + naim; }
};

BrigadeRow loadBrigade(db::Connection &conn, db::Transaction &tr, int brigade);

struct Request
{
    enum class Scope { Employee, Department, All, Brigade };
    Scope scope = Scope::Department;
    QDate month;
    int userId = 0;             // Employee
    QString employeeName;
    int brigade = 0;            // Brigade: BRIGTAB code; its members over the month
    QString brigadeName;        // as the dialog lists it ("department / code name"); names the file
    int department = 0;         // Department
    bool withDescendants = false;
    bool brigadeSheets = false; // ChBrig: a department's brigades each on a sheet "B"+n of its own
    QString operDeps = QStringLiteral("ALL");   // All: the operator's departments (GWorkDeps)
    bool showNumber = true;     // ChNum
    bool showBrigade = false;   // ChPrBrig
    bool showShift = false;     // ChSmen
    bool sortByBrigade = false; // ChBrig, layout 3: by brigade, a header row before each
    QString sortSetting = QStringLiteral("FIO");
    QString colTabs = QStringLiteral("COLT13");
    int type = 1;
    bool russian = true;
    TimeSettings settings;
    QString evenName = QStringLiteral("Вечерние");
    QString versionText;
};

// What a brigade's workbook is named after: the brigade as the dialog listed it, or as the
// list shows that brigade when the request does not say.
QString brigadeName(const Request &req, const BrigadeRow &brig);

// The departments of a department or all-departments request, each once, and their staff over
// the month in the order the request's sort setting asks, everyone of them once. All
// departments are asked about first (`declined`: the operator said No, nothing read).
struct DepartmentRun
{
    QList<Department> departments;
    RunPeople people;
    bool declined = false;
};
DepartmentRun loadDepartments(ReportRun &run, db::Connection &conn, db::Transaction &tr, const Request &req);

// Footer lines: the night and evening windows ("ночные: с 22:00 по 06:00") and the version.
QString nightLine(const Request &req);
QString eveningLine(const Request &req);
QString versionLine(const Request &req);

// Drops the night (Z) and evening (Y) hour columns of a "Template_Tabel" sheet that are not
// counted, Z first. The "в т.ч." heading over the hour kinds stays over those that are left.
void dropHourColumns(common::Worksheet &sheet, bool nightOn, bool eveningOn);

// The file name of a timesheet: "<name> Табель за <month>-<year>".
QString fileName(const QString &name, const QDate &month);

// Builds the timesheets of the request with `run` (template checked by the caller). Analyses
// the month of everyone in the run once with `tab`; a day whose event window has not closed by
// the clock's now is not judged. Throws db::Error for a failed read.
void build(ReportRun &run, TDTab &tab, db::Connection &conn, db::Transaction &tr, const Request &req);

} // namespace timeacc::tabel1
