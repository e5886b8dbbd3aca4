#include "reports/TreeWalk.h"

#include "core/DepTree.h"

#include <QSet>

namespace reports {

namespace {

void appendSubtree(const core::DepStructure &structure, int code, const QString &name, int level, const QString &prefix,
                   QVector<TreeDepartment> &out, QSet<int> &seen)
{
    if (seen.contains(code))
        return;   // a structure that loops back on itself is walked once round
    seen.insert(code);
    const int at = int(out.size());
    out.append({{code, name}, level, false, prefix + name});
    for (const core::StructRow &r : structure.children(code)) {
        if (!r.hasDepartment || seen.contains(r.child))
            continue;
        out[at].hasChildren = true;
        appendSubtree(structure, r.child, r.name, level + 1, prefix + name + QStringLiteral(" \\ "), out, seen);
    }
}

} // namespace

QVector<TreeDepartment> subtree(const core::DepStructure &structure, int code, const QString &name)
{
    QVector<TreeDepartment> out;
    QSet<int> seen;
    appendSubtree(structure, code, name, 0, QString(), out, seen);
    return out;
}

} // namespace reports
