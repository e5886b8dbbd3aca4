/*
 * Asks for a number of rows and leaves it in CESdv. Nothing is copied here: the two buttons only
 * close the dialog as accepted or rejected, so the opener has to look at that result before it
 * reads the spin box.
 */
#include "schedules/TFCopySh.h"

#include "core/WindowParts.h"

#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFCopySh::TFCopySh(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FCopySh"));
    setWindowTitle(QStringLiteral("Размножить строчку шаблона"));
    CESdv = new QSpinBox(this);
    CESdv->setObjectName(QStringLiteral("CESdv"));
    // Zero is accepted, so the opener must cope with it.
    CESdv->setRange(0, 30);
    BBOk = core::makeButton(this, QStringLiteral("BBOk"), QStringLiteral("Выполнить"), true);
    BBCancel = core::makeButton(this, QStringLiteral("BBCancel"), QStringLiteral("Отмена"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Количество строк:"), CESdv);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(core::buttonRow({}, {BBOk, BBCancel}));
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
}
