#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace core {

// A push button with its object name and caption. Enter typed in a field (a date, a search text)
// presses only the window's default button, never some other button of a dialog; a button with
// the focus takes Enter as it takes the space bar.
QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, bool isDefault = false);

// A drop-down list of at most `rows` rows, also where the style would drop a non-editable
// list to the screen's height.
void limitDropDown(QComboBox *combo, int rows);

// A field where a card's hexadecimal code is typed: digits and the letters A-F, at most
// `maxDigits`; the letters a-f, typed or pasted, are taken as upper case.
void hexCodeField(QLineEdit *edit, int maxDigits);

// A row of buttons: `left` at the left edge, `right` at the right edge, space between.
QHBoxLayout *buttonRow(const QList<QWidget *> &left, const QList<QWidget *> &right);

} // namespace core
