#include "core/TFChSotr.h"

#include "core/TMainDM.h"
#include "core/WindowParts.h"

#include <QComboBox>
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
    ComboSt->setMaxVisibleItems(14);
    if (MainDM) {
        if (!MainDM->QSt->isOpen())
            MainDM->QSt->open();
        ComboSt->setModel(MainDM->QSt);
        ComboSt->setModelColumn(qMax(0, MainDM->QSt->fieldIndex(QStringLiteral("FIO"))));
    }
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

void TFChSotr::BBAddClick()
{
    const int row = ComboSt->currentIndex();
    if (row < 0 || !MainDM)
        return;
    CdSt = MainDM->QSt->fieldAt(row, QStringLiteral("USER_ID")).toInt();
    accept();
}
