/*
 * Builds a small form for the issue date, the access level and a replacement reason whose row
 * starts hidden. BitBtn1 accepts through BitBtn1Click and BitBtn2 rejects; nothing is stored here,
 * so the answers stay in the public widgets.
 */
#include "personnel/TFGetCard.h"

#include "common/Clock.h"
#include "core/WindowParts.h"
#include "core/DateEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFGetCard::TFGetCard(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FGetCard"));
    setWindowTitle(QStringLiteral("Выдача карты"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    DEDat = new core::DateEdit(this);
    DEDat->setObjectName(QStringLiteral("DEDat"));
    DEDat->setDate(common::now().date());
    SpinLevel = new QSpinBox(this);
    SpinLevel->setObjectName(QStringLiteral("SpinLevel"));
    // The spin box clamps to this range: setValue(0) gives 1 and setValue(40) gives 32.
    SpinLevel->setRange(1, 32);
    LRes = new QLabel(QStringLiteral("Причина замены:"), this);
    ComboRes = new QComboBox(this);
    ComboRes->setObjectName(QStringLiteral("ComboRes"));
    ComboRes->addItems({QStringLiteral("неисправность"), QStringLiteral("утеря")});
    ComboRes->setCurrentIndex(1);
    // The label and the combo are separate widgets, so a replacement has to show both. While
    // hidden, the combo still reports index 1, which therefore does not prove that anyone chose a
    // reason.
    LRes->setVisible(false);
    ComboRes->setVisible(false);
    BitBtn1 = core::makeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("Да"), true);
    BitBtn2 = core::makeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("Нет"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Дата выдачи:"), DEDat);
    form->addRow(QStringLiteral("Уровень доступа:"), SpinLevel);
    form->addRow(LRes, ComboRes);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Label1);
    lay->addLayout(form);
    lay->addLayout(core::buttonRow({}, {BitBtn1, BitBtn2}));
    connect(BitBtn1, &QPushButton::clicked, this, &TFGetCard::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 220);
}

void TFGetCard::BitBtn1Click()
{
    // An invalid date becomes today instead of holding the window open.
    if (!DEDat->date().isValid())
        DEDat->setDate(common::now().date());
    accept();
}
