#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace core {
class DateEdit;
}

// "Выдача карты": the confirmation of an issue or a replacement with the issue date, the level
// and, for a replacement, its reason.
class TFGetCard : public QDialog
{
    Q_OBJECT

public:
    explicit TFGetCard(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    core::DateEdit *DEDat = nullptr;
    QSpinBox *SpinLevel = nullptr;
    QLabel *LRes = nullptr;
    QComboBox *ComboRes = nullptr;   // "неисправность" (0), "утеря" (1)
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

    void BitBtn1Click();
};
