#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Connection;
}

namespace personnel::employees {

// Deletes an employee with his month schedules, service periods, group, excused absences, pass
// history and brigade memberships, and turns the card he holds as stored (cliN, what the list
// showed, may be out of date) into a free card, in one
// transaction: all or nothing. His photo, leave passes, overtime, the day rows under the deleted
// schedules, the card's expiry row and the pass events stay.
void remove(db::Connection &conn, int userId, int cliN);

// One row of the employee list workbook.
struct ListRow
{
    QString tabn, fio, job, group, kind;
    QVariant code;   // the card code, NULL without a card
    QString numKd;
    bool vip = false;
};

// Copies the template to `output` and fills it: the title with `today` in A1, the rows from
// row 5 as the register shows them. Gives the lines that name what of the template the list
// left out (common::leftOutLines), none when nothing. Throws common::WorkbookError.
QStringList writeList(const QString &templatePath, const QString &output, const QList<ListRow> &rows,
                      const QDate &today);

} // namespace personnel::employees
