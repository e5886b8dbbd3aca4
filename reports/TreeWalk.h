#pragma once

#include "timeacc/ReportRun.h"

#include <QString>
#include <QVector>

namespace core {
class DepStructure;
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

} // namespace reports
