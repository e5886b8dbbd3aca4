/*
 * Stores the enterprise tree as flat rows of child, parent and position, and reads it back in the
 * same form.
 */
#include "personnel/Structure.h"

#include "db/Query.h"
#include "db/Transaction.h"

namespace personnel::structure {

void save(db::Connection &conn, const QList<core::StructRow> &rows)
{
    db::Transaction tr(conn);
    db::TransactionGuard guard(tr);
    db::Query del(conn, tr, QStringLiteral("delete from STRUCTURE"));
    del.exec();
    // One query serves all rows, so each parameter is set anew on every pass. The NULL for a row
    // without a parent matters as well: if it were skipped, the previous row's parent could stay
    // bound.
    db::Query ins(conn, tr, QStringLiteral("insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (:pCh, :pPar, :pPos)"));
    for (const core::StructRow &r : rows) {
        ins.setParam(QStringLiteral("pCh"), r.child);
        ins.setParam(QStringLiteral("pPar"), r.parent ? QVariant(*r.parent) : QVariant());
        ins.setParam(QStringLiteral("pPos"), r.pos);
        ins.exec();
    }
    guard.commit();
}

QList<core::StructRow> load(db::Connection &conn)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr, QStringLiteral("select CHILD_ID, PARENT_ID, POS from STRUCTURE order by POS"));
    q.exec();
    QList<core::StructRow> rows;
    while (q.next()) {
        core::StructRow r;
        r.child = q.value(0).toInt();
        // A NULL parent leaves r.parent empty. Read with toInt() alone it would become 0 and look
        // like a real parent.
        if (!q.isNull(1))
            r.parent = q.value(1).toInt();
        r.pos = q.value(2).toInt();
        rows.append(r);
    }
    q.close();
    tr.commit();
    return rows;
}

} // namespace personnel::structure
