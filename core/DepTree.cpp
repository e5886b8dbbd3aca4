/*
 * Holds the enterprise structure in memory and answers questions about it. loadStructure reads the
 * rows once; the constructor sorts them and indexes them by parent, and the lookups and walks use
 * that index without going back to the database. childList and parentList give comma-joined codes,
 * while walk and walkAll share the Walk helper to build a flat, depth-first list of departments.
 * Rows may form loops or repeat a child, so each descent tracks the codes it has passed.
 */
#include "core/DepTree.h"

#include "db/Query.h"
#include "db/Transaction.h"

#include <QSet>
#include <algorithm>

namespace core {

DepStructure::DepStructure(QList<StructRow> rows)
    : m_rows(std::move(rows))
{
    // The sort must come before the indexing, because m_byParent stores positions in m_rows. Being
    // stable, it leaves rows of equal POS in the order they came.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const StructRow &a, const StructRow &b) { return a.pos < b.pos; });
    for (int i = 0; i < m_rows.size(); ++i)
        m_byParent[m_rows.at(i).parent.value_or(0)].append(i);
}

QList<StructRow> DepStructure::children(int parent) const
{
    QList<StructRow> out;
    for (int i : m_byParent.value(parent))
        out.append(m_rows.at(i));
    return out;
}

QList<StructRow> DepStructure::topRows() const
{
    return children(0);
}

std::optional<StructRow> DepStructure::rowOf(int code) const
{
    for (const StructRow &r : m_rows)
        if (r.child == code)
            return r;
    return std::nullopt;
}

// `path` holds only the codes between the start and the current one, so it stops loops but not
// repeats: a department under two parents is listed twice. With 1 above 2 and 2 above 1,
// childList(1) gives "1,2".
void DepStructure::appendChildren(int code, QString &out, QList<int> &path) const
{
    path.append(code);
    for (int i : m_byParent.value(code)) {
        const StructRow &r = m_rows.at(i);
        if (!r.hasDepartment || path.contains(r.child))
            continue;
        out += QLatin1Char(',') + QString::number(r.child);
        appendChildren(r.child, out, path);
    }
    path.removeLast();
}

QString DepStructure::childList(int code) const
{
    QString out = QString::number(code);
    QList<int> path;
    appendChildren(code, out, path);
    return out;
}

QString DepStructure::parentList(int code) const
{
    QString out;
    QSet<int> seen;
    int current = code;
    // `seen` ends the climb when the parents loop.
    while (current > 0 && !seen.contains(current)) {
        seen.insert(current);
        const auto row = rowOf(current);
        if (!row)
            break;
        // For 5 under 3 and 3 under 0 this builds "3,0,", which is cut to "3,0". With a null
        // parent for 3 the result is "3,".
        out += (row->parent ? QString::number(*row->parent) : QString()) + QLatin1Char(',');
        current = row->parent.value_or(0);
    }
    if (!out.isEmpty())
        out.chop(1);
    return out;
}

struct DepStructure::Walk
{
    const DepStructure &st;
    const QHash<int, QString> &names;
    QVector<WalkedDepartment> out;
    QSet<int> seen;       // departments yielded
    QList<int> path;      // codes on the way down (a loop ends here)
    QStringList above;    // names of the departments on the way down

    // Codes outside `names` go on `path` but not on `above`, so what lies below them takes their
    // level. Both lists are unwound on the way out to match what was added.
    void visit(int code)
    {
        if (code <= 0 || path.contains(code))
            return;
        const bool isDepartment = names.contains(code);
        if (isDepartment) {
            if (seen.contains(code))
                return;   // met before, with its branch: a department under two parents
            seen.insert(code);
            out.append({code, names.value(code), int(above.size()), false, above});
            above.append(names.value(code));
        }
        path.append(code);
        for (int i : st.m_byParent.value(code))
            visit(st.m_rows.at(i).child);
        path.removeLast();
        if (isDepartment)
            above.removeLast();
    }

    // Works because `out` is in depth-first order: a deeper next entry is always a child. Levels
    // 0, 1, 1, 0 mark only the first. The last entry keeps false.
    void finish()
    {
        for (int i = 0; i + 1 < out.size(); ++i)
            out[i].hasChildren = out[i + 1].level > out[i].level;
    }
};

QVector<WalkedDepartment> DepStructure::walk(const QList<int> &roots, const QHash<int, QString> &names) const
{
    Walk w{*this, names, {}, {}, {}, {}};
    for (int code : roots)
        w.visit(code);
    w.finish();
    return w.out;
}

QVector<WalkedDepartment> DepStructure::walkAll(const QHash<int, QString> &names) const
{
    Walk w{*this, names, {}, {}, {}, {}};
    for (const StructRow &top : topRows())
        w.visit(top.child);
    // Hash keys come in no fixed order, so they are sorted. Departments already met from the top
    // rows are skipped by visit.
    QList<int> rest = names.keys();
    std::sort(rest.begin(), rest.end());
    for (int code : rest)
        w.visit(code);
    w.finish();
    return w.out;
}

DepStructure loadStructure(db::Connection &conn, db::Transaction &tr)
{
    db::Query q(conn, tr,
                QStringLiteral("select s.CHILD_ID, s.PARENT_ID, s.POS, d.CODE as DCODE, d.NAME "
                               "from STRUCTURE s left join DEPARTMENT d on d.CODE = s.CHILD_ID"));
    q.exec();
    QList<StructRow> rows;
    while (q.next()) {
        StructRow r;
        r.child = q.value(0).toInt();
        // Null is kept apart from 0 because parentList writes them differently.
        if (!q.isNull(1))
            r.parent = q.value(1).toInt();
        r.pos = q.value(2).toInt();
        r.hasDepartment = !q.isNull(3);
        r.name = q.value(4).toString();
        rows.append(r);
    }
    q.close();
    return DepStructure(std::move(rows));
}

} // namespace core
