#pragma once

#include "timeacc/ReportRun.h"

#include <QString>
#include <QVector>

namespace core {
class DepStructure;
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

// The department's subtree from the structure, the department at level 0, depth-first in
// structure order; a department met again is left out.
QVector<TreeDepartment> subtree(const core::DepStructure &structure, int code, const QString &name);

// The departments of a set walked as the run service gives them (each once, depth-first, e.g.
// the operator's tree), each with its depth among the departments of the set: a department
// whose nearest ancestor in the set is at level L is at L + 1. `singleRoot`: the set lies under
// one top department, whose name is then left out of the paths.
QVector<TreeDepartment> treeWalk(const core::DepStructure &structure, const QList<timeacc::Department> &deps,
                                 bool *singleRoot);

// The walk of a report's department choice: with `all` the operator's tree (`operDeps`, see
// timeacc::operatorTree) with each department's depth in it; otherwise the department `code`
// with every department below it (`withDescendants`), or alone (level -1). Each department
// once. Throws db::Error.
QVector<TreeDepartment> departmentWalk(db::Connection &conn, db::Transaction &tr, bool all, const QString &operDeps,
                                       int code, const QString &name, bool withDescendants, bool *singleRoot);

} // namespace reports
