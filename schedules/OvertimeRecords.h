#pragma once

#include "schedules/Deviations.h"

#include <QObject>

class QTableView;
class QWidget;

namespace db {
class Connection;
class DataSet;
}

namespace schedules::deviations {

// The check before an overtime record of `ds` (columns USER_ID, DAT, TYPEOVER, DATBEG, DATEND,
// CODE) is posted: against the employee's schedule row of the record's own accounting date,
// whichever window edits it. Shows the refusal and returns false; on success stores the moved
// span in the row.
bool checkOvertimeRow(db::Connection &conn, db::DataSet &ds, OvertimeWindow window, QWidget *parent);

// Declares an overtime dataset over OVERTIME with its statements, labels and generator.
void declareOvertime(db::DataSet &ds);

// The grid of overtime records: accounting date, kind, span and comment.
QTableView *overtimeGrid(QWidget *parent, db::DataSet *ds, bool readOnly);

} // namespace schedules::deviations
