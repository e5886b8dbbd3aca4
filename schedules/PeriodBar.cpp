/*
 * Puts a caption, two month lists and two year boxes in one row and turns their state into the
 * first and last date of a period. The lists hold the months in calendar order, so an index is the
 * month minus one, and reading and setting both rely on that. The two ends are not compared, so
 * first() can lie after last().
 */
#include "schedules/PeriodBar.h"

#include "core/MonthNames.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

PeriodBar::PeriodBar(const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    Label = new QLabel(caption, this);
    ComboNDat = new QComboBox(this);
    ComboNDat->setObjectName(QStringLiteral("ComboNDat"));
    ComboKDat = new QComboBox(this);
    ComboKDat->setObjectName(QStringLiteral("ComboKDat"));
    for (int m = 1; m <= 12; ++m) {
        ComboNDat->addItem(core::monthGenitive(m));
        ComboKDat->addItem(core::RusMonth(m).toLower());
    }
    SENGod = new QSpinBox(this);
    SENGod->setObjectName(QStringLiteral("SENGod"));
    SEKGod = new QSpinBox(this);
    SEKGod->setObjectName(QStringLiteral("SEKGod"));
    for (QSpinBox *s : {SENGod, SEKGod})
        s->setRange(2000, 3000);

    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Label);
    lay->addWidget(ComboNDat);
    lay->addWidget(SENGod);
    lay->addWidget(new QLabel(QStringLiteral("по"), this));
    lay->addWidget(ComboKDat);
    lay->addWidget(SEKGod);
    lay->addStretch(1);

    // activated fires only on a user's choice, so setPeriod moves the lists without emitting
    // changed() through them.
    connect(ComboNDat, &QComboBox::activated, this, &PeriodBar::changed);
    connect(ComboKDat, &QComboBox::activated, this, &PeriodBar::changed);
    connect(SENGod, &QSpinBox::editingFinished, this, &PeriodBar::changed);
    connect(SEKGod, &QSpinBox::editingFinished, this, &PeriodBar::changed);
}

void PeriodBar::setPeriod(const QDate &from, const QDate &to)
{
    // An invalid date has month 0, which gives index -1: the list shows no month and first()
    // returns an invalid date.
    ComboNDat->setCurrentIndex(from.month() - 1);
    SENGod->setValue(from.year());
    ComboKDat->setCurrentIndex(to.month() - 1);
    SEKGod->setValue(to.year());
}

QDate PeriodBar::first() const
{
    if (ComboNDat->currentIndex() < 0)
        return {};
    return QDate(SENGod->value(), ComboNDat->currentIndex() + 1, 1);
}

QDate PeriodBar::last() const
{
    if (ComboKDat->currentIndex() < 0)
        return {};
    // The first of the month is built only to learn the month's length: February 2024 gives
    // 29.02.2024.
    const QDate d(SEKGod->value(), ComboKDat->currentIndex() + 1, 1);
    return QDate(d.year(), d.month(), d.daysInMonth());
}
