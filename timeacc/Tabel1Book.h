#pragma once

#include "timeacc/ReportRun.h"
#include "timeacc/Tabel1.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TDTab;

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

struct Request
{
    enum class Scope { Employee, Department, All, Brigade };
    Scope scope = Scope::Department;
    QDate month;
    int userId = 0;             // Employee
    QString employeeName;
    int brigade = 0;            // Brigade: BRIGTAB code; its members over the month
    int department = 0;         // Department
    bool withDescendants = false;
    QString operDeps = QStringLiteral("ALL");   // All: the operator's departments (GWorkDeps)
    bool showNumber = true;     // ChNum
    bool showBrigade = false;   // ChPrBrig
    bool showShift = false;     // ChSmen
    QString sortSetting = QStringLiteral("FIO");
    QString colTabs = QStringLiteral("COLT13");
    int type = 1;
    bool russian = true;
    TimeSettings settings;
    QString evenName = QStringLiteral("Вечерние");
    QString versionText;
};

// The file name of a timesheet: "<name> Табель за <month>-<year>".
QString fileName(const QString &name, const QDate &month);

// Builds the timesheets of the request with `run` (template checked by the caller). Analyses
// the month of everyone in the run once with `tab`. Throws db::Error for a failed read.
void build(ReportRun &run, TDTab &tab, db::Connection &conn, db::Transaction &tr, const Request &req);

} // namespace timeacc::tabel1
