/*
 * Converts department walks into rows with a depth and a full path name. departmentWalk() picks
 * the source, either the operator's whole tree, one subtree or a single department, and the two
 * tree cases both pass through treeDepartments().
 */
#include "reports/TreeWalk.h"

#include "core/DepTree.h"

#include <QStringList>

namespace reports {

QVector<TreeDepartment> treeDepartments(const QVector<core::WalkedDepartment> &walk, bool dropSingleRoot,
                                        bool *singleRoot)
{
    int tops = 0;
    for (const core::WalkedDepartment &w : walk)
        tops += w.level == 0 ? 1 : 0;
    // Reported to the caller even when dropSingleRoot is false; the flag only decides whether the
    // paths are shortened.
    const bool single = tops == 1;
    if (singleRoot)
        *singleRoot = single;
    QVector<TreeDepartment> out;
    out.reserve(walk.size());
    for (const core::WalkedDepartment &w : walk) {
        QStringList parts = w.ancestors;
        if (dropSingleRoot && single && !parts.isEmpty())
            parts.removeFirst();   // under one top department its name is left out of the paths
        parts.append(w.name);
        out.append({{w.code, w.name}, w.level, w.hasChildren, parts.join(QStringLiteral(" \\ "))});
    }
    return out;
}

QVector<TreeDepartment> subtree(const core::DepStructure &structure, const QHash<int, QString> &names, int code)
{
    return treeDepartments(structure.walk({code}, names), false, nullptr);
}

QVector<TreeDepartment> departmentWalk(db::Connection &conn, db::Transaction &tr, bool all, const QString &operDeps,
                                       int code, const QString &name, bool withDescendants, bool *singleRoot)
{
    *singleRoot = false;
    if (all)
        return treeDepartments(
            timeacc::operatorWalk(core::loadStructure(conn, tr), timeacc::departmentNames(conn, tr), operDeps), true,
            singleRoot);
    // Code 0 stands for no department and gives an empty walk without reading the database.
    if (code == 0)
        return {};
    if (withDescendants)
        return subtree(core::loadStructure(conn, tr), timeacc::departmentNames(conn, tr), code);
    return {{{code, name}, -1, false, name}};
}

} // namespace reports
