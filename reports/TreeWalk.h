#pragma once

#include "timeacc/ReportRun.h"

#include <QString>
#include <QVector>

namespace core {
class DepStructure;
struct WalkedDepartment;
}
namespace db {
class Connection;
class Transaction;
}

// Department trees walked with their depths, for the reports that write subtotals per level.

namespace reports {

// A department of a tree walk: its depth (0 at the top; -1 a department alone, without a
// tree), whether it has children, and its path name (the ancestors' names each followed by
// " \ ", then its own).
struct TreeDepartment
{
    timeacc::Department dep;
    int level = 0;
    bool hasChildren = false;
    QString path;
};

// The walk as the reports show it. `singleRoot` (may be null): the walk has one top
// department, whose name is then left out of the paths below it (its own path keeps it).
QVector<TreeDepartment> treeDepartments(const QVector<core::WalkedDepartment> &walk, bool dropSingleRoot,
                                        bool *singleRoot);

// The department's subtree from the structure, the department at level 0.
QVector<TreeDepartment> subtree(const core::DepStructure &structure, const QHash<int, QString> &names, int code);

// The walk of a report's department choice: with `all` the operator's tree (`operDeps`, see
// timeacc::operatorWalk); otherwise the department `code` with every department below it
// (`withDescendants`), or alone (level -1). Each department once. `singleRoot`: all
// departments under one top department (only with `all`). Throws db::Error.
QVector<TreeDepartment> departmentWalk(db::Connection &conn, db::Transaction &tr, bool all, const QString &operDeps,
                                       int code, const QString &name, bool withDescendants, bool *singleRoot);

} // namespace reports
