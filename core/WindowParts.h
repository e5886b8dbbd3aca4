#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace core {

// A push button with its object name and caption. Only the window's default button answers
// Enter: the others take it only when clicked or pressed with the space bar, so Enter typed in a
// field (a date, a search text) never presses some other button of a dialog.
QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, bool isDefault = false);

// A drop-down list of at most `rows` rows, also where the style would drop a non-editable
// list to the screen's height.
void limitDropDown(QComboBox *combo, int rows);

// A row of buttons: `left` at the left edge, `right` at the right edge, space between.
QHBoxLayout *buttonRow(const QList<QWidget *> &left, const QList<QWidget *> &right);

} // namespace core
