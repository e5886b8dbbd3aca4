#pragma once

#include <QDialog>

class QPushButton;

namespace core {
class DateEdit;
}

// "Перенос выходных": the day rows of two dates change places for every employee.
class TFMoveHol : public QDialog
{
    Q_OBJECT

public:
    explicit TFMoveHol(QWidget *parent = nullptr);
    core::DateEdit *DE1 = nullptr;
    core::DateEdit *DE2 = nullptr;
    QPushButton *BBDoIt = nullptr;
    QPushButton *BBStop = nullptr;
    void BBDoItClick();
};
