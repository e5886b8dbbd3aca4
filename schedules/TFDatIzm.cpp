/*
 * Lets the operator pick one date and closes as accepted only when that date is valid. The OK
 * button goes through BitBtn1Click, which either reports the mistake and keeps the dialog open or
 * accepts; the opener then reads the date from DE1.
 */
#include "schedules/TFDatIzm.h"

#include "common/Clock.h"
#include "common/widgets/Messages.h"
#include "core/WindowParts.h"
#include "common/widgets/WholeDates.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFDatIzm::TFDatIzm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FDatIzm"));
    setWindowTitle(QStringLiteral("Выбор даты"));
    DE1 = new QDateEdit(this);
    DE1->setObjectName(QStringLiteral("DE1"));
    DE1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DE1->setCalendarPopup(true);
    common::typeWholeDates(DE1);
    // Today is the proposal, so OK pressed at once yields the current date.
    DE1->setDate(common::now().date());
    auto *ok = core::makeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("OK"), true);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Учесть изменения с"), this));
    row->addWidget(DE1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(row);
    lay->addLayout(core::buttonRow({}, {ok}));
    connect(ok, &QPushButton::clicked, this, &TFDatIzm::BitBtn1Click);
}

void TFDatIzm::BitBtn1Click()
{
    if (!DE1->date().isValid()) {
        core::showInformation(QStringLiteral("Введите дату!"), this);
        return;
    }
    accept();
}
