#include "personnel/Employees.h"

#include "common/Refused.h"
#include "common/Workbook.h"
#include "common/WorkbookFiles.h"
#include "core/MembershipStore.h"
#include "db/Conflict.h"
#include "db/Query.h"
#include "db/Transaction.h"

namespace personnel::employees {

void remove(db::Connection &conn, int userId, int cliN)
{
    db::Transaction tr(conn);
    db::TransactionGuard guard(tr);
    // His own row first, as every writer of his groups and brigades locks it: a change of them
    // by another operator at this moment is waited for, and its rows go too.
    try {
        core::memberships::lockEmployee(conn, tr, userId);
    } catch (const db::Error &e) {
        if (db::isWriteConflict(e))
            throw common::Refused(QStringLiteral("Данные сотрудника в эту минуту изменяет другой пользователь. "
                                                 "Удалите его ещё раз."));
        throw;
    }
    for (const char *table : {"GRAPHS", "PERS_HISTORY", "CLI_IN_GR", "ABSENCE", "HIST_PCARD", "CLI_IN_BRIG"}) {
        db::Query q(conn, tr, QStringLiteral("delete from ") + QLatin1String(table) + QStringLiteral(" where USER_ID = :pID"));
        q.setParam(QStringLiteral("pID"), userId);
        q.exec();
    }
    // The card he holds as stored goes back to the stock: the one the list showed may have gone
    // to another employee meanwhile (who keeps it), or he may have got another one.
    Q_UNUSED(cliN);
    {
        db::Query free(conn, tr,
                       QStringLiteral("update CLITAB set F_NAME = 'Свободная карта', LEVEL_KD = 32, LOST_KD = '0', "
                                      "S_NAME = '', M_NAME = '', NUMBER_ = '', DEPAR = '', JOB = '', W_PHON = '', "
                                      "H_ADDR = '', H_PHONE = '', SERNO = '', ISSUED = '', REGISTRATION = '', "
                                      "PURPOSE = '' where N = (select CLI_N from PERSONNEL where USER_ID = :pID)"));
        free.setParam(QStringLiteral("pID"), userId);
        free.exec();
    }
    db::Query del(conn, tr, QStringLiteral("delete from PERSONNEL where USER_ID = :pID"));
    del.setParam(QStringLiteral("pID"), userId);
    del.exec();
    guard.commit();
}

QStringList writeList(const QString &templatePath, const QString &output, const QList<ListRow> &rows,
                      const QDate &today)
{
    common::copyTemplate(templatePath, output);
    common::Workbook wb = common::Workbook::open(output);
    common::Worksheet &ws = wb.sheet(1);
    ws.setValue(1, 1, QString(QStringLiteral("Список сотрудников  на ") + today.toString(QStringLiteral("dd.MM.yyyy"))));
    const int n = int(rows.size());
    if (n > 0) {
        common::Block block(n, 9);
        for (int i = 0; i < n; ++i) {
            const ListRow &r = rows[i];
            block(i + 1, 1) = i + 1;
            block(i + 1, 2) = QString(QLatin1Char('\'') + r.tabn);
            block(i + 1, 3) = r.fio;
            block(i + 1, 4) = r.job;
            block(i + 1, 5) = r.group;
            block(i + 1, 6) = r.kind;
            block(i + 1, 7) = r.code.isNull() ? QString() : QString::number(r.code.toLongLong());
            block(i + 1, 8) = QString(QLatin1Char('\'') + r.numKd);
            block(i + 1, 9) = r.vip ? QStringLiteral(" да") : QString();
        }
        ws.setBlock(5, 1, block);
        const common::Range all(5, 1, n + 4, 9);
        ws.autoFitColumns(all);
        if (ws.columnWidth(1) < 3.57)
            ws.setColumnWidth(1, 3.57);
        if (ws.columnWidth(5) < 6.86)
            ws.setColumnWidth(5, 6.86);
        ws.setHorizontalAlignment(common::Range(5, 5, n + 4, 5), 3);
        ws.setBorders(all, 1, 2);
    }
    wb.save();
    return common::leftOutLines(templatePath, wb.droppedParts());
}

} // namespace personnel::employees
