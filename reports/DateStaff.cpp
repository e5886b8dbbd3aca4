/*
 * Works out which departments a one-date report covers and who belongs to them on the date. The
 * structure can be flattened to a plain list or walked depth first into a list with levels and
 * paths, parents ahead of their children. eachOnce removes repeated departments from a list, and
 * staffOf reads the staff of one department with a statement of its own.
 */
#include "reports/DateStaff.h"

#include "core/DepTree.h"
#include "db/Query.h"

#include "common/DayCount.h"

#include <QSet>

namespace reports {

// The department itself comes first, under the name given by the caller, and is skipped if the
// child list holds it too. A code without a row in the structure stays in the list with an empty
// name.
QVector<Department> withDescendants(const core::DepStructure &structure, int code, const QString &name)
{
    QVector<Department> out{{code, name}};
    const QStringList codes = structure.childList(code).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &c : codes) {
        const int cd = c.toInt();
        if (cd == code)
            continue;
        const auto row = structure.rowOf(cd);
        out.append({cd, row ? row->name : QString()});
    }
    return out;
}

namespace {

void appendSubtree(const core::DepStructure &structure, int code, const QString &name, int level, const QString &prefix,
                   QVector<TreeDepartment> &out, QSet<int> &seen)
{
    // This also means that a department reachable through two parents appears only under the one
    // walked first.
    if (seen.contains(code))
        return;   // a structure that loops back on itself is walked once round
    seen.insert(code);
    // The position is kept instead of a reference, because the recursive calls append to out and
    // may move its elements.
    const int at = int(out.size());
    out.append({{code, name}, level, false, prefix + name});
    for (const core::StructRow &r : structure.children(code)) {
        if (!r.hasDepartment)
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

// The first occurrence stays, with its name and its place in the order.
QVector<Department> eachOnce(const QVector<Department> &deps)
{
    QVector<Department> out;
    QSet<int> seen;
    for (const Department &d : deps) {
        if (!seen.contains(d.code)) {
            seen.insert(d.code);
            out.append(d);
        }
    }
    return out;
}

QVector<StaffMember> staffOf(db::Connection &conn, db::Transaction &tr, int department, const QDate &date, bool byName)
{
    const double d = common::toDayCount(date);
    // The end date is inclusive, so someone whose service ends on the date still counts. Distinct
    // folds several history rows of one employee into one. The profession comes from PERSONNEL,
    // not from the history row covering the date.
    db::Query q(conn, tr,
                QStringLiteral("select distinct h.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME, p.TABN, p.VIP, p.PROFESSION_ID\n"
                               "from PERS_HISTORY h join PERSONNEL p on p.USER_ID = h.USER_ID\n"
                               "where h.DEPARTMENT_ID = :pDep and p.CLI_KIND > 0 and h.DATE_START <= :pDe\n"
                               "and (h.DATE_END >= :pDb or h.DATE_END is null)\n")
                    + (byName ? QStringLiteral("order by p.F_NAME, p.S_NAME, p.M_NAME") : QStringLiteral("order by p.TABN")));
    q.setParam(QStringLiteral("pDep"), department);
    q.setParam(QStringLiteral("pDb"), d);
    q.setParam(QStringLiteral("pDe"), d);
    q.exec();
    QVector<StaffMember> out;
    while (q.next()) {
        StaffMember m;
        m.userId = q.value(0).toInt();
        m.fio = q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString() + QLatin1Char(' ') + q.value(3).toString();
        m.tabn = q.value(4).toString();
        m.vip = q.value(5).toString() == QLatin1String("1");
        m.professionId = q.value(6).toInt();
        out.append(m);
    }
    q.close();
    return out;
}

} // namespace reports
