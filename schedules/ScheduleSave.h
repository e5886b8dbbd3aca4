#pragma once

#include "common/Refused.h"
#include "schedules/Generation.h"

#include <QList>
#include <QString>
#include <functional>

namespace db {
class Connection;
class Transaction;
}

// Writing month schedules (GRAPHS with their TIMETABLE day rows) for a set of employees:
// the builder's save and the browser's copy. Each runs in one transaction: all or nothing.
namespace schedules::save {

// A refusal with the text to show (nothing was written).
using Refused = common::Refused;

// Whom a schedule is written for: one employee, the members of a brigade (of a department),
// the employees of a department (optionally with every sub-department, to any depth), or the
// members of a group. The first non-zero of cli, dep, grp decides.
struct Target
{
    int cli = 0;
    int dep = 0;
    int brig = 0;            // with dep: the brigade's members instead of the department's staff
    int grp = 0;
    bool withSubDeps = false;
};

// The employees a target reaches in a period, each once, in the order they are found:
// brigade memberships overlapping the period; department staff whose service history places
// them in the department (or a sub-department) at some time in the period; a group's
// members. Refused when the target names nothing, or its department or group no longer exists.
QList<int> targetEmployees(db::Connection &conn, db::Transaction &tr, const Target &target, const Period &period);

// The builder's completeness check over the session's scratch rows: the dates of the period
// that have no row (the list stops once its text passes 200 characters), and every row's
// times brought onto its own date with the duration on the zero date (committed).
QList<QDate> normaliseScratch(db::Connection &conn, int session, const Period &period);
// " dd.mm.yyyy, dd.mm.yyyy" as the save's message lists missing dates (last comma dropped).
QString missingDatesText(const QList<QDate> &missing);

struct Request
{
    int session = 0;
    int nMes = 0;            // 1..12, or 0 for a year schedule from startMon
    int year = 0;
    int startMon = 1;
    int editGr = 0;          // GRAPHS.CODE of the month being edited, 0 for a new schedule
    int templateCode = 0;
    bool floatDin = false;
    Target target;
};

// Writes the session's scratch rows as month schedules for the target, in one transaction.
// Returns the GRAPHS.CODE written for a single employee's new month (0 otherwise). Throws
// Refused (empty target, department or group gone, the edited month deleted meanwhile) or
// db::Error; either way nothing is written.
int saveSchedules(db::Connection &conn, const Request &req, const std::function<void(int done, int total)> &progress = {});

// The browser's copy of one saved month to other employees of the same month.
struct SourceMonth
{
    int code = 0;            // GRAPHS.CODE
    int userId = 0;
    QDate mon;               // the 1st of the month
    int codShabl = 0;
    int floatDin = 0;
};
// Writes the source month for every employee of the target, in one transaction. Refused when
// the target is the source month's own employee alone, names nothing, or the source month is
// gone; db::Error when the database refuses. Returns the number of employees written.
int copyMonth(db::Connection &conn, const SourceMonth &source, const Target &target,
              const std::function<void(int done, int total)> &progress = {});

} // namespace schedules::save
