/*
 * Runs the SQL behind the department and job catalogues, with Kind choosing the column or table
 * column that each statement names. The lookup for remaining references and the removal of
 * structure rows work on the caller's transaction and leave the commit to him. The bulk copy of a
 * short name opens and commits a transaction of its own.
 */
#include "personnel/Catalogues.h"

#include "db/Query.h"
#include "db/Transaction.h"

namespace personnel::catalogues {

InUse findUse(db::Connection &conn, db::Transaction &tr, Kind kind, int code)
{
    const bool dep = kind == Kind::Department;
    db::Query hist(conn, tr,
                   dep ? QStringLiteral("select first 1 CODE from PERS_HISTORY where DEPARTMENT_ID = :pID")
                       : QStringLiteral("select first 1 CODE from PERS_HISTORY where PROFESSION_ID = :pID"));
    hist.setParam(QStringLiteral("pID"), code);
    // One row is enough to refuse, so the query fetches a single key. A code named by both tables
    // is reported as History, because PERSONNEL is not asked after a hit here.
    if (hist.scalar().isValid())
        return InUse::History;
    db::Query pers(conn, tr,
                   dep ? QStringLiteral("select first 1 USER_ID from PERSONNEL where DEPARTMENT_ID = :pID")
                       : QStringLiteral("select first 1 USER_ID from PERSONNEL where PROFESSION_ID = :pID"));
    pers.setParam(QStringLiteral("pID"), code);
    if (pers.scalar().isValid())
        return InUse::Employees;
    return InUse::No;
}

QString inUseMessage(Kind kind, InUse use)
{
    switch (use) {
    case InUse::No:
        return {};
    case InUse::History:
        return QStringLiteral("Найдены дочерние записи в истории сотрудников! Удаление не возможно.");
    case InUse::Employees:
        return kind == Kind::Department
            ? QStringLiteral("Найдены сотрудники этого подразделения! Удаление не возможно.")
            : QStringLiteral("Найдены сотрудники с этой должностью! Удаление не возможно.");
    }
    return {};
}

void deleteStructureRows(db::Connection &conn, db::Transaction &tr, int department)
{
    db::Query q(conn, tr, QStringLiteral("delete from STRUCTURE where CHILD_ID = :pID or PARENT_ID = :pID"));
    q.setParam(QStringLiteral("pID"), department);
    q.exec();
}

// The result counts PERSONNEL rows with a card number, not CLITAB rows changed: with three
// holders, one of whose numbers has no CLITAB row, two rows are updated and 3 is returned.
int copyNameToCards(db::Connection &conn, Kind kind, int code, const QString &name)
{
    const bool dep = kind == Kind::Department;
    db::Transaction tr(conn);
    db::TransactionGuard guard(tr);
    db::Query count(conn, tr,
                    dep ? QStringLiteral("select count(*) from PERSONNEL where DEPARTMENT_ID = :pID and CLI_N is not null")
                        : QStringLiteral("select count(*) from PERSONNEL where PROFESSION_ID = :pID and CLI_N is not null"));
    count.setParam(QStringLiteral("pID"), code);
    const int n = count.scalar().toInt();
    db::Query upd(conn, tr,
                  dep ? QStringLiteral("update CLITAB set DEPAR = :pNm where N in "
                                       "(select CLI_N from PERSONNEL where DEPARTMENT_ID = :pID and CLI_N is not null)")
                      : QStringLiteral("update CLITAB set JOB = :pNm where N in "
                                       "(select CLI_N from PERSONNEL where PROFESSION_ID = :pID and CLI_N is not null)"));
    upd.setParam(QStringLiteral("pNm"), name);
    upd.setParam(QStringLiteral("pID"), code);
    upd.exec();
    // Count and update share this transaction; an exception before this line leaves the copy
    // uncommitted.
    guard.commit();
    return n;
}

} // namespace personnel::catalogues
