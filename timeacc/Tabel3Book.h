#pragma once

#include "timeacc/ReportRun.h"
#include "timeacc/Tabel1Book.h"
#include "timeacc/Tabel3.h"

class TDTab;

namespace db {
class Connection;
class Transaction;
}

// The working-time use timesheet's workbooks: the month read once for the whole run (the staff
// of every department, then the month path for all of them), then the workbooks from
// "Template_Tab1.xlsx" through the run service: one for an employee, a brigade, a department, or
// a department with every department below it (one after the other, numbered on); one per
// department for all the operator's departments. The request is layout 1's.

namespace timeacc::tabel3 {

// "<name> Табель_ за <month>-<year>".
QString fileName(const QString &name, const QDate &month);

// Builds the timesheets of the request with `run` (template checked by the caller). Throws
// db::Error for a failed read.
void build(ReportRun &run, TDTab &tab, db::Connection &conn, db::Transaction &tr, const tabel1::Request &req);

} // namespace timeacc::tabel3
