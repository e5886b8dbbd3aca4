#pragma once

#include <QDialog>

class QDateEdit;
class QPushButton;

// "Перенос выходных": the day rows of two dates change places for every employee.
class TFMoveHol : public QDialog
{
    Q_OBJECT

public:
    explicit TFMoveHol(QWidget *parent = nullptr);
    QDateEdit *DE1 = nullptr;
    QDateEdit *DE2 = nullptr;
    QPushButton *BBDoIt = nullptr;
    QPushButton *BBStop = nullptr;
    void BBDoItClick();
};
