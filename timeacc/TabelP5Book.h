#pragma once

#include "timeacc/ReportRun.h"
#include "timeacc/Tabel1Book.h"
#include "timeacc/TabelP5.h"

class TDTab;

namespace db {
class Connection;
class Transaction;
}

// The P-5 timesheet's workbooks: the month read once for the whole run (the staff of every
// department, then the month path for all of them), then one workbook per employee or
// department from "Template_P5.xlsx" through the run service. The request is layout 1's.

namespace timeacc::tabelp5 {

// The P-5 day codes of the parameter table (a code left empty there keeps its default).
Marks loadMarks(db::Connection &conn, db::Transaction &tr);

// "<name> Табель П5 за <month>-<year>".
QString fileName(const QString &name, const QDate &month);

// Builds the timesheets of the request with `run` (template checked by the caller). Throws
// db::Error for a failed read.
void build(ReportRun &run, TDTab &tab, db::Connection &conn, db::Transaction &tr, const tabel1::Request &req);

} // namespace timeacc::tabelp5
