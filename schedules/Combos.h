#pragma once

#include <QString>
#include <QVariant>

class QComboBox;

namespace db {
class DataSet;
}

namespace schedules {

// A look-up list: the rows of a dataset by text, each with its key; typing finds entries by
// any part of their text.
void fillCombo(QComboBox *combo, db::DataSet *ds, const QString &keyField, const QString &textField);
// The key of the chosen entry, 0 when the text matches no entry (a cleared or typed list).
int comboKey(const QComboBox *combo);
// Chooses the entry with this key (clears the list when none has it).
void setComboKey(QComboBox *combo, int key);

} // namespace schedules
