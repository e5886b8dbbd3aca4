#pragma once

#include <QDate>
#include <QString>
#include <QVector>

namespace db {
class Connection;
class Transaction;
}
namespace core {
class DepStructure;
}

// The department set and the staff of the one-date reports.

namespace reports {

struct Department
{
    int code = 0;
    QString name;
};

// A department of a tree walk: its depth (0 at the top), whether it has children, and its path
// name (the ancestors' names each followed by " \ ", then its own).
struct TreeDepartment
{
    Department dep;
    int level = 0;
    bool hasChildren = false;
    QString path;
};

// The department's subtree from the structure, the department at level 0.
QVector<TreeDepartment> subtree(const core::DepStructure &structure, int code, const QString &name);

struct StaffMember
{
    int userId = 0;
    QString tabn;
    QString fio;          // surname, first name and patronymic joined by blanks
    bool vip = false;
    int professionId = 0;
};

// The department followed by all its descendants (depth-first, as the structure orders them).
QVector<Department> withDescendants(const core::DepStructure &structure, int code, const QString &name);
// Each department once, in the order first met.
QVector<Department> eachOnce(const QVector<Department> &deps);

// Employees (kind > 0) whose service history puts them in the department on the date, once
// each, by surname, first name and patronymic (`byName`) or by personnel number.
QVector<StaffMember> staffOf(db::Connection &conn, db::Transaction &tr, int department, const QDate &date, bool byName);

} // namespace reports
