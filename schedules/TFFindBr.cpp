/*
 * Asks for a brigade by code or by name and searches for nothing itself: the opener reads
 * RGParItemIndex() and text() after the dialog is accepted. Typing in one field selects its radio
 * button and empties the other, so the mode and the text agree.
 */
#include "schedules/TFFindBr.h"

#include "common/widgets/Messages.h"
#include "core/WindowParts.h"
#include "schedules/WindowBits.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFFindBr::TFFindBr(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FFindBr"));
    setWindowTitle(QStringLiteral("Поиск бригады"));
    auto *box = new QGroupBox(this);
    RBCode = new QRadioButton(QStringLiteral("По коду"), box);
    RBName = new QRadioButton(QStringLiteral("По наименованию"), box);
    RBCode->setChecked(true);
    EKod = new QLineEdit(box);
    EKod->setObjectName(QStringLiteral("EKod"));
    EKod->setMaxLength(8);
    EName = new QLineEdit(box);
    EName->setObjectName(QStringLiteral("EName"));
    EName->setMaxLength(50);
    auto *form = new QFormLayout(box);
    form->addRow(RBCode, EKod);
    form->addRow(RBName, EName);
    auto [find, stop] = schedules::addFindButtons(this, [this] { BBFindClick(); }, [this] { reject(); });
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addLayout(core::buttonRow({}, {find, stop}));

    // textEdited comes from typing only, not from clear(), so the two handlers don't set each
    // other off.
    connect(EKod, &QLineEdit::textEdited, this, [this] {
        RBCode->setChecked(true);
        EName->clear();
    });
    connect(EName, &QLineEdit::textEdited, this, [this] {
        RBName->setChecked(true);
        EKod->clear();
    });
}

int TFFindBr::RGParItemIndex() const
{
    return RBName->isChecked() ? ByName : ByCode;
}

QString TFFindBr::text() const
{
    // Trimmed, so a field of blanks counts as empty in BBFindClick.
    return RGParItemIndex() == ByName ? EName->text().trimmed() : EKod->text().trimmed();
}

void TFFindBr::BBFindClick()
{
    // The checked button decides which field is tested, so switching the button without typing
    // leads to the message for its empty field.
    if (text().isEmpty()) {
        core::showError(RGParItemIndex() == ByName ? QStringLiteral("Укажите наименование бригады")
                                                   : QStringLiteral("Укажите код бригады"),
                        this);
        return;
    }
    accept();
}
