/*
 * Asks for a number of days and a direction, and moves nothing itself: its two buttons only accept
 * or reject the dialog, and the answer stays in the public CESdv and CBNapr.
 */
#include "schedules/TFSdvig.h"

#include "core/WindowParts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFSdvig::TFSdvig(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FSdvig"));
    setWindowTitle(QStringLiteral("Сдвиг графика"));
    CESdv = new QSpinBox(this);
    CESdv->setObjectName(QStringLiteral("CESdv"));
    CESdv->setRange(0, 30);
    CBNapr = new QComboBox(this);
    CBNapr->setObjectName(QStringLiteral("CBNapr"));
    // The order fixes the meaning of the index, 0 for forward and 1 for back, so these two items
    // must not be swapped.
    CBNapr->addItems({QStringLiteral("вперёд"), QStringLiteral("назад")});
    BBOk = core::makeButton(this, QStringLiteral("BBOk"), QStringLiteral("Сдвинуть график"), true);
    BBCancel = core::makeButton(this, QStringLiteral("BBCancel"), QStringLiteral("Отмена"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("На сколько дней:"), CESdv);
    form->addRow(QStringLiteral("Направление:"), CBNapr);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(core::buttonRow({}, {BBOk, BBCancel}));
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
}
