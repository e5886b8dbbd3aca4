/*
 * Fills editable combo boxes from a dataset and converts between the chosen item and its integer
 * key, with 0 standing for no choice.
 */
#include "schedules/Combos.h"

#include "db/DataSet.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>

namespace schedules {

void fillCombo(QComboBox *combo, db::DataSet *ds, const QString &keyField, const QString &textField)
{
    combo->clear();
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (!ds->isOpen())
        ds->open();
    for (int r = 0; r < ds->recordCount(); ++r)
        combo->addItem(ds->fieldAt(r, textField).toString().trimmed(), ds->fieldAt(r, keyField));
    // The completer exists only because the combo was made editable above.
    combo->completer()->setFilterMode(Qt::MatchContains);
    combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    // Adding to an empty combo selects its first item, so the selection is cleared again.
    combo->setCurrentIndex(-1);
}

int comboKey(const QComboBox *combo)
{
    const int i = combo->currentIndex();
    if (i < 0)
        return 0;
    // Typed text that differs from the selected item counts as no choice.
    if (combo->isEditable() && combo->currentText() != combo->itemText(i))
        return 0;
    return combo->itemData(i).toInt();
}

void setComboKey(QComboBox *combo, int key)
{
    const int i = key == 0 ? -1 : combo->findData(key);
    combo->setCurrentIndex(i);
    // Text typed without a selection would otherwise survive, as the index may already be -1.
    if (i < 0 && combo->isEditable())
        combo->setEditText(QString());
}

} // namespace schedules
