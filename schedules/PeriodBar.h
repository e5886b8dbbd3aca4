#pragma once

#include <QDate>
#include <QWidget>

class QComboBox;
class QLabel;
class QSpinBox;

// The bar "... с <month> <year> по <month> <year>" over which a window lists its rows: the
// start month in the genitive ("января"), the end month in the nominative ("январь"), years
// 2000..3000. Any change of a month list, or leaving a year box, emits changed().
class PeriodBar : public QWidget
{
    Q_OBJECT

public:
    PeriodBar(const QString &caption, QWidget *parent = nullptr);

    QLabel *Label = nullptr;
    QComboBox *ComboNDat = nullptr;
    QSpinBox *SENGod = nullptr;
    QComboBox *ComboKDat = nullptr;
    QSpinBox *SEKGod = nullptr;

    // Shows the months of the two dates.
    void setPeriod(const QDate &from, const QDate &to);
    // The first day of the start month; invalid when no month is chosen.
    QDate first() const;
    // The last day of the end month; invalid when no month is chosen.
    QDate last() const;

Q_SIGNALS:
    void changed();
};
