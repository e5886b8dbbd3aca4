#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QTableView;
class QWidget;

namespace db {
class DataSet;
}

namespace core {

// A push button with its object name and caption.
QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, bool isDefault = false);

// A drop-down list of at most `rows` rows, also where the style would drop a non-editable
// list to the screen's height.
void limitDropDown(QComboBox *combo, int rows);

// A row of buttons: `left` at the left edge, `right` at the right edge, space between.
QHBoxLayout *buttonRow(const QList<QWidget *> &left, const QList<QWidget *> &right);

// A grid over a dataset showing only the given fields, in the dataset's order, whole rows
// selected, its current row kept with the dataset's (bindCurrentRow). Read-only grids refuse
// editing in place; in editable grids Enter never reaches the window while a row is being
// edited (keepEnterFromUnsavedRow).
QTableView *makeGrid(QWidget *parent, db::DataSet *ds, const QStringList &fields, bool readOnly);

// While a row is being edited, Enter in the grid goes no further, so the window's default
// button cannot close the window over an unsaved row; the row stays in edit until it is posted.
void keepEnterFromUnsavedRow(QTableView *grid, db::DataSet *ds);

// Enter in the grid saves the row being edited and goes no further. With swallowAll, Enter
// never reaches the window; otherwise Enter on a saved row still presses the default button.
void postOnEnter(QTableView *grid, db::DataSet *ds, bool swallowAll = false);

} // namespace core
