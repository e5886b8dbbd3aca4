#pragma once

#include "reports/DayFacts.h"
#include "timeacc/ReportRun.h"

#include <QDate>
#include <QHash>
#include <QVector>

namespace db {
class Connection;
class Transaction;
}

// Reads what the one-date reports need of a set of employees around one date in a handful of
// set-based statements: the schedule rows of the date and the day before, the day's cards,
// the cards' entries and exits from the day before to two days after, overtime, excused
// absences, leave passes and jobs. The events of the run are one statement: when it fails,
// every employee carries its message (PersonDay::fetchError) and the reports write error
// lines instead of judging days without events.

namespace reports {

struct DateData
{
    QHash<int, PersonDay> days;       // by USER_ID (every employee asked for has one)
    QHash<int, QString> jobNames;     // PROFESSION.NAME by PROFESSION_ID
    QHash<int, QString> jobOnDate;    // by USER_ID: the job of the service history row covering the date
    int statements = 0;
};

// Throws db::Error for a failure outside the events.
DateData loadDate(db::Connection &conn, db::Transaction &tr, const QVector<int> &users, const QDate &date);

// What a one-date report reads before it judges anyone: the staff of the departments on the
// date, by department code in `order`, and the date's data of all of them (loadDate).
struct DateRun
{
    QHash<int, QVector<timeacc::StaffMember>> staff;
    DateData data;
};

// Throws db::Error.
DateRun loadDateRun(db::Connection &conn, db::Transaction &tr, const QList<int> &codes, const QDate &date,
                    const timeacc::StaffOrder &order);
DateRun loadDateRun(db::Connection &conn, db::Transaction &tr, const QList<timeacc::Department> &deps,
                    const QDate &date, const timeacc::StaffOrder &order);

} // namespace reports
