#pragma once

class QTableView;

namespace schedules {

// Keeps the grid's first shown column (a day grid's "Число") in sight while the other columns
// scroll sideways: a second view over the same rows and selection shows only that column, laid
// over the grid's left edge. Returns that view.
QTableView *freezeFirstColumn(QTableView *grid);

} // namespace schedules
