/*
 * Lets the user pick an employee by typing part of the name. The box uses the shared dataset
 * MainDM->QSt directly as its model, so a row number in the box is also a row number in the
 * dataset; shownRow finds the row and BBAddClick reads its USER_ID into CdSt.
 */
#include "core/TFChSotr.h"

#include "core/TMainDM.h"
#include "core/WindowParts.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFChSotr::TFChSotr(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FChSotr"));
    setWindowTitle(QStringLiteral("Выберите сотрудника"));
    ComboSt = new QComboBox(this);
    ComboSt->setObjectName(QStringLiteral("ComboSt"));
    core::limitDropDown(ComboSt, 14);
    if (MainDM) {
        if (!MainDM->QSt->isOpen())
            MainDM->QSt->open();
        ComboSt->setModel(MainDM->QSt);
        // fieldIndex may find no such field; qMax then falls back to column 0, as a negative
        // column is no use to the box.
        ComboSt->setModelColumn(qMax(0, MainDM->QSt->fieldIndex(QStringLiteral("FIO"))));
    }
    // Typing finds an employee: the names that hold the typed text are offered as one types.
    ComboSt->setEditable(true);
    // Without NoInsert, Enter would try to add the typed text to the model as a new row.
    ComboSt->setInsertPolicy(QComboBox::NoInsert);
    ComboSt->completer()->setCompletionMode(QCompleter::PopupCompletion);
    ComboSt->completer()->setFilterMode(Qt::MatchContains);
    ComboSt->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    ComboSt->completer()->setMaxVisibleItems(14);
    ComboSt->lineEdit()->setPlaceholderText(QStringLiteral("Начните вводить фамилию"));
    // Starts with nothing chosen, so "Добавить" does nothing until a name is given.
    ComboSt->setCurrentIndex(-1);

    auto *bAdd = new QPushButton(QStringLiteral("Добавить"), this);
    bAdd->setObjectName(QStringLiteral("BBAdd"));
    bAdd->setDefault(true);
    auto *bCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bCancel->setObjectName(QStringLiteral("BBCancel"));
    connect(bAdd, &QPushButton::clicked, this, &TFChSotr::BBAddClick);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    QHBoxLayout *buttons = core::buttonRow({}, {bAdd, bCancel});
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(ComboSt);
    lay->addLayout(buttons);
    resize(420, 100);
}

int TFChSotr::shownRow() const
{
    // The row whose name the box shows (names compared without the blanks around them, and
    // without regard to letter case when typed).
    const QString typed = ComboSt->currentText().trimmed();
    if (typed.isEmpty())
        return -1;
    // The chosen row is tried before the search so that namesakes stay apart: with the same name
    // in rows 3 and 7 and row 7 picked, the result is 7, while the search alone would give 3.
    const int current = ComboSt->currentIndex();
    if (current >= 0 && ComboSt->itemText(current).trimmed() == typed)
        return current;
    for (int r = 0; r < ComboSt->count(); ++r)
        if (ComboSt->itemText(r).trimmed().compare(typed, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

void TFChSotr::BBAddClick()
{
    const int row = shownRow();
    // Text that matches no employee leaves the dialog open and CdSt unchanged.
    if (row < 0 || !MainDM)
        return;
    CdSt = MainDM->QSt->fieldAt(row, QStringLiteral("USER_ID")).toInt();
    accept();
}
