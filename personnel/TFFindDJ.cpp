/*
 * Asks for a name or a code to search by and keeps just one of them filled. Typing in a field
 * selects its radio button and RGchClick empties the other field; clicking a radio button does the
 * same clearing. BBFindClick accepts only after Check() has found text in the field that choice()
 * points to.
 */
#include "personnel/TFFindDJ.h"

#include "core/DialogFocus.h"
#include "common/widgets/Messages.h"
#include "core/WindowParts.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFFindDJ::TFFindDJ(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FFindDJ"));
    setWindowTitle(QStringLiteral("Поиск"));

    auto *box = new QGroupBox(this);
    auto *grid = new QGridLayout(box);
    RGch = new QButtonGroup(this);
    RBName = new QRadioButton(QStringLiteral("По наименованию"), box);
    RBKod = new QRadioButton(QStringLiteral("По коду"), box);
    RGch->addButton(RBName, 0);
    RGch->addButton(RBKod, 1);
    RBName->setChecked(true);
    EName = new QLineEdit(box);
    EName->setObjectName(QStringLiteral("EName"));
    EKod = new QLineEdit(box);
    EKod->setObjectName(QStringLiteral("EKod"));
    grid->addWidget(RBName, 0, 0);
    grid->addWidget(EName, 0, 1);
    grid->addWidget(RBKod, 1, 0);
    grid->addWidget(EKod, 1, 1);

    BBFind = core::makeButton(this, QStringLiteral("BBFind"), QStringLiteral("Найти"), true);
    BBStop = core::makeButton(this, QStringLiteral("BBStop"), QStringLiteral("Отмена"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addLayout(core::buttonRow({}, {BBFind, BBStop}));
    resize(380, 140);

    // textEdited reports only the operator's typing, so the clear() calls in RGchClick do not set
    // off the other field's handler.
    connect(EName, &QLineEdit::textEdited, this, &TFFindDJ::ENameChange);
    connect(EKod, &QLineEdit::textEdited, this, &TFFindDJ::EKodChange);
    connect(RGch, &QButtonGroup::idClicked, this, &TFFindDJ::RGchClick);
    connect(BBFind, &QPushButton::clicked, this, &TFFindDJ::BBFindClick);
    connect(BBStop, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in either edit acts as "Найти" (the default button).
    core::focusOnShow(this, [this]() -> QWidget * { return choice() == 1 ? EKod : EName; });
}

int TFFindDJ::choice() const
{
    // Falls back to 0, by name, if no button is checked.
    return RGch->checkedId() < 0 ? 0 : RGch->checkedId();
}

void TFFindDJ::ENameChange()
{
    // Deleting the last character keeps the criterion and leaves the other field alone.
    if (!EName->text().isEmpty()) {
        RBName->setChecked(true);
        // setChecked does not emit idClicked, so the clearing is called directly. Typing "12" as
        // the code thus selects RBKod and empties EName.
        RGchClick(0);
    }
}

void TFFindDJ::EKodChange()
{
    if (!EKod->text().isEmpty()) {
        RBKod->setChecked(true);
        RGchClick(1);
    }
}

void TFFindDJ::RGchClick(int id)
{
    if (id == 0)
        EKod->clear();
    else
        EName->clear();
}

// Tells the operator what is missing and returns false, which keeps the dialog open with its
// input.
bool TFFindDJ::Check()
{
    if (choice() == 0 && EName->text().isEmpty()) {
        core::showError(QStringLiteral("Укажите наименование!"), this);
        return false;
    }
    if (choice() == 1 && EKod->text().isEmpty()) {
        core::showError(QStringLiteral("Укажите код!"), this);
        return false;
    }
    return true;
}

void TFFindDJ::BBFindClick()
{
    if (Check())
        accept();
}
