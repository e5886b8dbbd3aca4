#pragma once

class QTableView;
class QWidget;

namespace db {
class DataSet;
}

// What the leave-pass list and the leave-pass dialog share of their passes (columns CODE,
// USER_ID, NDOC, TYPEPASS, DATBEG, DATEND, REASON).
namespace schedules::deviations {

// The check before a pass of `ds` is posted: a span the pass rules refuse is shown as
// information and the post refused; otherwise the number and the reason are trimmed to their
// columns (empty ones stored as NULL).
bool checkLeavePassRow(db::DataSet &ds, QWidget *parent);

// The grid of passes: number, kind (paid or unpaid), span and reason. `readOnly`: nothing is
// edited in place; `spanReadOnly`: the span is not.
QTableView *leavePassGrid(QWidget *parent, db::DataSet *ds, bool readOnly, bool spanReadOnly);

} // namespace schedules::deviations
