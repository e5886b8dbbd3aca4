/*
 * Keeps two ways of naming an employee, a combo of names and a typed number, mutually exclusive.
 * Touching either input moves the radio choice to it and empties the other, so an accepted dialog
 * carries one criterion. The constructor wires the signals, setRGchItemIndex() does the switching,
 * and BBFindClick() checks the chosen side before it accepts.
 */
#include "schedules/TFFindCli.h"

#include "common/widgets/QuietEnd.h"
#include "core/DialogFocus.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "schedules/WindowBits.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFFindCli::TFFindCli(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FFindCli"));
    setWindowTitle(QStringLiteral("Поиск сотрудника"));

    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("RGch"));
    RBName = new QRadioButton(QStringLiteral("По ФИО"), box);
    RBName->setObjectName(QStringLiteral("RBName"));
    RBNumber = new QRadioButton(QStringLiteral("По табельному №"), box);
    RBNumber->setObjectName(QStringLiteral("RBNumber"));
    RGch = new QButtonGroup(this);
    RGch->addButton(RBName, ByName);
    RGch->addButton(RBNumber, ByNumber);
    RBName->setChecked(true);

    ComboSt = new QComboBox(box);
    ComboSt->setObjectName(QStringLiteral("ComboSt"));
    FQ = schedules::bindEmployeeCombo(ComboSt);
    ETabN = new QLineEdit(box);
    ETabN->setObjectName(QStringLiteral("ETabN"));
    ETabN->setMaxLength(32);

    auto *form = new QFormLayout(box);
    form->addRow(RBName, ComboSt);
    form->addRow(RBNumber, ETabN);

    std::tie(BBFind, BBStop) = schedules::addFindButtons(this, [this] { BBFindClick(); }, [this] { reject(); });

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addLayout(core::buttonRow({}, {BBFind, BBStop}));

    connect(ETabN, &QLineEdit::textEdited, this, &TFFindCli::ETabNChange);
    connect(ETabN, &QLineEdit::editingFinished, this, &TFFindCli::ETabNExit);
    // Enter in the number field reaches the default button "Найти".
    connect(ComboSt, &QComboBox::activated, this, &TFFindCli::ComboStChange);
    connect(RGch, &QButtonGroup::idClicked, this, &TFFindCli::setRGchItemIndex);
    // The target is worked out when the lambda is called, not here, so a dialog that is shown
    // again puts the cursor in whichever input its radio button selects at that time.
    core::focusOnShow(this, [this]() -> QWidget * { return RGch->checkedId() == ByNumber ? ETabN : static_cast<QWidget *>(ComboSt); });
}

TFFindCli::~TFFindCli()
{
    // FQ is true only when bindEmployeeCombo() reported so; otherwise the employee query is left
    // open for whoever else uses it.
    if (FQ && MainDM)
        MainDM->QSt->close();
    common::quietEnd(this);
}

int TFFindCli::RGchItemIndex() const
{
    return RGch->checkedId();
}

// Choosing "По ФИО" clears the number; "По табельному №" clears the employee.
void TFFindCli::setRGchItemIndex(int index)
{
    // setChecked() does not emit idClicked, so this method, itself the slot of that signal, does
    // not call itself again.
    if (index == ByNumber) {
        RBNumber->setChecked(true);
        ComboSt->setCurrentIndex(-1);
    } else {
        RBName->setChecked(true);
        ETabN->clear();
    }
}

int TFFindCli::userId() const
{
    return schedules::comboEmployee(ComboSt);
}

void TFFindCli::setUserId(int id)
{
    schedules::setComboEmployee(ComboSt, id);
    // An id that leaves the combo without a selection does not change the radio choice or erase a
    // typed number.
    if (ComboSt->currentIndex() >= 0)
        setRGchItemIndex(ByName);
}

QString TFFindCli::tabN() const
{
    return ETabN->text().trimmed();
}

void TFFindCli::ETabNChange()
{
    // textEdited comes from typing and not from clear(), so emptying the field in
    // setRGchItemIndex() does not lead back here.
    if (!ETabN->text().isEmpty() && RGchItemIndex() != ByNumber) {
        RBNumber->setChecked(true);
        ComboSt->setCurrentIndex(-1);
    }
}

void TFFindCli::ComboStChange()
{
    setRGchItemIndex(ByName);
}

void TFFindCli::ETabNExit()
{
    // Applies the current choice once more to drop the losing input: with ByNumber the employee is
    // deselected, with ByName the typed number is erased.
    if (!ETabN->text().isEmpty())
        setRGchItemIndex(RGchItemIndex());
}

void TFFindCli::BBFindClick()
{
    if (RGchItemIndex() == ByNumber) {
        if (tabN().isEmpty()) {
            core::showInformation(QStringLiteral("Укажите табельный номер!"), this);
            return;
        }
    } else if (userId() < 0) {
        core::showInformation(QStringLiteral("Укажите фамилию!"), this);
        return;
    }
    accept();
}
