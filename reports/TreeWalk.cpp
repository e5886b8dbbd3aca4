#include "reports/TreeWalk.h"

#include "core/DepTree.h"

#include <QHash>
#include <QSet>
#include <QStringList>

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

QVector<TreeDepartment> treeWalk(const core::DepStructure &st, const QList<timeacc::Department> &deps, bool *singleRoot)
{
    QVector<TreeDepartment> out;
    QHash<int, QString> names;
    for (const timeacc::Department &d : deps)
        names.insert(d.code, d.name);
    QVector<QStringList> paths;
    for (const timeacc::Department &d : deps) {
        QStringList ancestors;
        int c = d.code;
        for (int guard = 0; guard < 1000; ++guard) {
            const auto r = st.rowOf(c);
            if (!r || !r->parent || *r->parent == 0 || *r->parent == d.code)
                break;
            c = *r->parent;
            if (names.contains(c))
                ancestors.prepend(names.value(c));
        }
        out.append({d, int(ancestors.size()), false, QString()});
        paths.append(ancestors);
    }
    int tops = 0;
    for (int i = 0; i < int(out.size()); ++i) {
        out[i].hasChildren = i + 1 < int(out.size()) && out[i + 1].level > out[i].level;
        tops += out[i].level == 0 ? 1 : 0;
    }
    *singleRoot = tops == 1;
    for (int i = 0; i < int(out.size()); ++i) {
        QStringList parts = paths[i];
        if (*singleRoot && !parts.isEmpty())
            parts.removeFirst();   // under one top department its name is left out of the paths
        parts.append(out[i].dep.name);
        out[i].path = parts.join(QStringLiteral(" \\ "));
    }
    return out;
}

QVector<TreeDepartment> departmentWalk(db::Connection &conn, db::Transaction &tr, bool all, const QString &operDeps,
                                       int code, const QString &name, bool withDescendants, bool *singleRoot)
{
    *singleRoot = false;
    if (all)
        return treeWalk(core::loadStructure(conn, tr), timeacc::operatorTree(conn, tr, operDeps), singleRoot);
    if (code == 0)
        return {};
    if (withDescendants)
        return subtree(core::loadStructure(conn, tr), code, name);
    return {{{code, name}, -1, false, name}};
}

} // namespace reports
