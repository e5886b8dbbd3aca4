#pragma once

#include "timeacc/MonthAnalysis.h"
#include "timeacc/ReportRun.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVector>

#include <deque>
#include <functional>
#include <optional>
#include <span>

// The people and the months of a report run, read once for the whole run: which departments
// it covers, the staff of each, everyone of them once, and each month of its period analysed
// once for all of them. Every timesheet and attendance report that goes through the day
// analysis starts here and then fills its own sheets.
//
//   RunPeople people = loadRunPeople(conn, tr, codes, from, to, order);   // or people.add(...)
//   MonthRun months = analyseMonths(run, tab, people.everyone, from, to, opt);
//   ... months.daysOf(userId), months.failureOf(userId, date) ...

class TDTab;

namespace db {
class Connection;
class Transaction;
}

namespace timeacc {

// Profession names by PROFESSION_ID (the job of a block or row), read in one statement.
QHash<int, QString> jobNames(db::Connection &conn, db::Transaction &tr);

// Which departments a run covers.
struct DepartmentScope
{
    enum class Kind { One, WithDescendants, All };
    Kind kind = Kind::One;
    int department = 0;       // One, WithDescendants
    // One: the department's name as the window shows it; empty: read from the catalogue (a
    // department that is not there gives no department).
    QString name;
    QString operDeps = QStringLiteral("ALL");   // All: the operator's departments (GWorkDeps)

    // As a report window asks it: all the operator's departments, or one with or without
    // those below it.
    static DepartmentScope of(bool all, bool descendants, int department, const QString &operDeps,
                              const QString &name = QString())
    {
        return {all ? Kind::All : descendants ? Kind::WithDescendants : Kind::One, department, name, operDeps};
    }
};

// The departments of `scope`, each once. All departments are asked about through the run
// first: nullopt when the operator says No.
std::optional<QList<Department>> runDepartments(ReportRun &run, db::Connection &conn, db::Transaction &tr,
                                                const DepartmentScope &scope);

// Who a run covers: the staff of its departments and everyone of the run once.
struct RunPeople
{
    QHash<int, QVector<StaffMember>> staff;   // by department, in the order asked
    QVector<Employee> everyone;               // each employee once, in the order met
    QSet<int> ids;                            // their USER_IDs

    // Adds an employee unless he is in already.
    void add(const Employee &e);
    void add(const StaffMember &m) { add({m.userId, m.fio, m.vip}); }
    bool contains(int userId) const { return ids.contains(userId); }
};

// The staff of every department of `departments` over from..to (loadDepartmentStaff, one
// statement) and everyone of them once, department by department in the order given.
// Throws db::Error.
RunPeople loadRunPeople(db::Connection &conn, db::Transaction &tr, const QList<int> &departments, const QDate &from,
                        const QDate &to, const StaffOrder &order);
QList<int> codesOf(const QList<Department> &departments);

// One month of a run analysed: every employee-day of everyone of the run.
struct AnalysedMonth
{
    QDate first;                                     // the month's first day
    QVector<DayOutcome> outcomes;
    QHash<int, std::span<const DayOutcome>> days;   // by USER_ID, views into `outcomes`
    AnalysedMonth() = default;
    AnalysedMonth(AnalysedMonth &&) = default;
    AnalysedMonth(const AnalysedMonth &) = delete;
};

// The months of a run's period, each analysed once for everyone of the run, and the days the
// analysis could not judge (their events could not be read or checked, a tolerance that is no
// time of day) with the engine's text, over the whole period. A day without a card is no
// failure: each report words it itself. Moved, never copied: the views point into it.
struct MonthRun
{
    std::deque<AnalysedMonth> months;
    DayFailures failures;

    MonthRun() = default;
    MonthRun(MonthRun &&) = default;
    MonthRun &operator=(MonthRun &&) = default;
    MonthRun(const MonthRun &) = delete;

    QString failureOf(int userId, const QDate &date) const { return failures.value({userId, date}); }
    // An employee's days of the first month (a timesheet's run has one).
    std::span<const DayOutcome> daysOf(int userId) const;
    // An employee's days month by month, each in date order.
    QVector<std::span<const DayOutcome>> monthsOf(int userId) const;
};

// The name of a stage of a month's reading, as the status line shows it.
QString monthStageName(MonthStage stage, bool russian = true);

// The months from `from` to `to` (each whole) of `everyone`, one after the other, each handed
// to `each` with its failures (to keep or to let go). Through the month path, or, where the
// database's event procedures are not this system's own, day by day through them one employee
// at a time. The run's bar shows how far the reading is (within the current step of a planned
// run), and its status line the stage after the run's last status. Nothing is read for nobody.
// Throws db::Error.
void forEachMonth(ReportRun &run, TDTab &tab, const QVector<Employee> &everyone, const QDate &from, const QDate &to,
                  const MonthOptions &opt, const std::function<void(AnalysedMonth &, const DayFailures &)> &each);

// The same, every month kept.
MonthRun analyseMonths(ReportRun &run, TDTab &tab, const QVector<Employee> &everyone, const QDate &from,
                       const QDate &to, const MonthOptions &opt);

} // namespace timeacc
