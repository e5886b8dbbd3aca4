#pragma once

#include "common/Workbook.h"
#include "schedules/DayRow.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db {
class Connection;
class Transaction;
}

// The schedule report: every day of a period for the employees of some departments with its
// planned start, lunch and end, and the planned working time per week and per period.
namespace schedules::report {

struct Employee
{
    int userId = 0;
    QString fio;
    QString tabn;
    QString job;
};

struct Department
{
    QString name;
    QList<Employee> staff;
};

// The report's texts in its language (0 Ukrainian, 1 Russian, 2 English).
struct Texts
{
    QString fileTitle;
    QString a1;
    QString a2;
    QStringList heads;      // A3 .. K3
    QStringList dayNames;   // Sunday .. Saturday
};
Texts texts(int lang, const QDate &from, const QDate &to);

struct Cell
{
    int row = 0;
    int col = 0;
    common::CellValue value;
};

struct Merge
{
    common::Range range;
    int verticalAlignment = 1;
    bool hours = false;     // the range holds a sum shown as "[h]:mm:ss;@"
};

// Where everything goes, rows counted from `firstRow` (the rows right below the titles).
struct Layout
{
    QList<int> departmentRows;
    QList<int> dayRows;
    QList<Cell> cells;
    QList<Merge> merges;
    QList<common::Range> hourCells;        // single sum cells that are not merged
    QList<QPair<int, int>> fills;          // (row, colour index) of the cells F:I
    int lastRow = 0;
};

// The day row an employee has on a date; nullopt when none.
using DayOf = std::function<std::optional<DayTimes>(int userId, const QDate &d)>;

// The report's layout. A day with a day row that is not a day off shows its start (also
// 00:00), its lunch when it has one, and its end, and adds its working time (lunch placed as
// the day row places it, so a lunch over midnight counts right) to the sums. Sums are
// fractions of a day.
Layout layout(const QDate &from, const QDate &to, const QList<Department> &deps, const DayOf &dayOf,
              const std::function<bool(const QDate &)> &isHoliday, const QStringList &dayNames, int firstRow = 4);

// The refusal of a report whose rows (a heading for each department with staff, a row for each
// employee and day) would run past the sheet's last row, "" when they fit: said before the days
// are read, instead of failing at the end.
QString sheetRefusal(const QList<Department> &deps, const QDate &from, const QDate &to);

// Copies the template to `output`, fills it from the layout (rows 4 and 5 of the template are
// the department and day patterns, removed at the end) and saves it. Gives the lines that name
// what of the template the report left out (common::leftOutLines), none when nothing. Throws
// common::WorkbookError.
QStringList write(const QString &templatePath, const QString &output, const Texts &t, const Layout &l);

// --- loading
// The department and its sub-departments in tree order (or the department alone), with names.
QList<QPair<int, QString>> departmentsOf(db::Connection &conn, db::Transaction &tr, int dep, bool withNested);
// Each department's staff in the period (service history), by surname, with their jobs; the
// departments without anyone are left out.
QList<Department> loadStaff(db::Connection &conn, db::Transaction &tr, const QList<QPair<int, QString>> &deps,
                            const QDate &from, const QDate &to);
// The saved day rows of the employees in the period, reached through their month rows.
QHash<QPair<int, QDate>, DayTimes> loadDays(db::Connection &conn, db::Transaction &tr, const QList<int> &users,
                                            const QDate &from, const QDate &to);

} // namespace schedules::report
