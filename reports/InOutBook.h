#pragma once

#include "reports/InOut.h"

#include "timeacc/ReportRun.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class TDTab;

namespace db {
class Connection;
class Transaction;
}

// The in/out timesheet's workbooks: the month of everyone in the run read once (the month path
// against the schedules, or the raw pass events), then one workbook per employee, brigade or
// department from the attendance timesheet's template "Template_Tabel.xlsx" through the run
// service.

namespace reports::inout {

struct Request
{
    enum class Scope { Employee, Brigade, Department, All };
    Scope scope = Scope::Department;
    QDate month;                   // any day of it
    bool withSchedules = true;     // against the schedules, else from the raw events
    int userId = 0;                // Employee
    QString employeeName;          // as the employee box shows it
    int brigade = 0;               // Brigade
    QString brigadeName;           // as the brigade box shows it
    int department = 0;            // Department
    QString departmentName;
    bool withDescendants = false;
    bool groupByBrigade = false;
    QString operDeps = QStringLiteral("ALL");   // All: the operator's departments (GWorkDeps)
    QString sortSetting = QStringLiteral("FIO");
    bool russian = true;
    timeacc::TimeSettings settings;
    QString evenName;
    QString versionText;           // GVersionText ("Версия 1.2.3.4")
    QString dayOff;                // KORV_PARAMS NMWEND
    QDateTime now;
};

// The file name of a workbook (before the run service cleans it): "<name> Табель приход-уход
// за <month>-<year>", " по графику" added with schedules.
QString fileName(const QString &name, const QDate &month, bool withSchedules);

// The run's setup: template, its sheets, the texts of its boxes.
timeacc::RunSetup runSetup(const QString &progDir, const QString &reportsPath, bool russian);

// Builds the workbooks of the request with `run`, whose template the caller has checked. The
// department sets ask their question through the run. Throws db::Error for a failed read.
void build(timeacc::ReportRun &run, TDTab &tab, db::Connection &conn, db::Transaction &tr, const Request &req);

} // namespace reports::inout
