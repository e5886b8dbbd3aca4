/*
 * Asks for a date and an order text and accepts once the date is valid. The date starts as today,
 * so the operator often needs to fill in just the order. The order text is optional here:
 * bbDoItClick looks at the date alone, and the caller reads both fields after acceptance.
 */
#include "personnel/TFFireDT.h"

#include "common/Clock.h"
#include "common/TypedDate.h"
#include "common/widgets/Messages.h"
#include "core/WindowParts.h"
#include "core/DateEdit.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFFireDT::TFFireDT(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FFireDT"));
    setWindowTitle(QStringLiteral("Увольнение сотрудника"));
    DE1 = new core::DateEdit(this);
    DE1->setObjectName(QStringLiteral("DE1"));
    DE1->setDate(common::now().date());
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Typed or pasted text stops at 50 characters.
    Edit1->setMaxLength(50);
    LDat = new QLabel(QStringLiteral("Дата увольнения:"), this);
    auto *form = new QFormLayout;
    form->addRow(LDat, DE1);
    form->addRow(QStringLiteral("Номер и дата приказа:"), Edit1);
    bbDoIt = core::makeButton(this, QStringLiteral("bbDoIt"), QStringLiteral("Уволить"), true);
    BBCancel = core::makeButton(this, QStringLiteral("BBCancel"), QStringLiteral("Отмена"));
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(core::buttonRow({}, {bbDoIt, BBCancel}));
    resize(420, 120);
    DE1->setRefusalFollowedBy(QStringLiteral("Введите дату!"));
    connect(bbDoIt, &QPushButton::clicked, this, &TFFireDT::bbDoItClick);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFFireDT::bbDoItClick()
{
    // An invalid date keeps the dialog open with the input untouched. An empty field, or one for
    // which fault() gives no text, gets the plain request; otherwise the fault comes first and the
    // request follows it.
    if (!DE1->date().isValid()) {
        // A date typed in part or past the years the records can mean says why.
        // An emptied field is told as it always was: "Введите дату!".
        const QString fault = DE1->isBlank() ? QString() : DE1->fault();
        core::showInformation(fault.isEmpty() ? QStringLiteral("Введите дату!") : common::followedBy(fault, QStringLiteral("Введите дату!")),
                              this);
        return;
    }
    accept();
}
