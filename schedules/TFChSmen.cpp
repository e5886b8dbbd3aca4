/*
 * Lets the user pick one shift from a list that the caller fills through addShift, and leaves the
 * picked code in CS once the dialog is accepted.
 */
#include "schedules/TFChSmen.h"

#include "core/WindowParts.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFChSmen::TFChSmen(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FChSmen"));
    setWindowTitle(QStringLiteral("Выбор смены"));
    LBSmen = new QListWidget(this);
    LBSmen->setObjectName(QStringLiteral("LBSmen"));
    BBOk = core::makeButton(this, QStringLiteral("BBOk"), QStringLiteral("Выбрать"), true);
    BBCancel = core::makeButton(this, QStringLiteral("BBCancel"), QStringLiteral("Отмена"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(LBSmen, 1);
    lay->addLayout(core::buttonRow({}, {BBOk, BBCancel}));
    resize(300, 320);
    connect(BBOk, &QPushButton::clicked, this, &TFChSmen::BBOkClick);
    connect(LBSmen, &QListWidget::itemDoubleClicked, this, &TFChSmen::BBOkClick);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFChSmen::addShift(const QString &name, int code)
{
    // Giving the list as parent appends the item and hands its ownership to the list.
    auto *it = new QListWidgetItem(name, LBSmen);
    it->setData(Qt::UserRole, code);
}

void TFChSmen::BBOkClick()
{
    QListWidgetItem *it = LBSmen->currentItem();
    // A current row may be deselected, so both are checked. The dialog is accepted even then, so
    // callers must test CS for 0.
    CS = it && it->isSelected() ? it->data(Qt::UserRole).toInt() : 0;
    accept();
}
