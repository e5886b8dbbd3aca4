#pragma once

#include <QDialog>

class QButtonGroup;
class QDateEdit;
class QPushButton;
class QTimeEdit;

// "Сокращение графиков в предпраздничные дни": shortens the working day of one date.
class TFShortDay : public QDialog
{
    Q_OBJECT

public:
    explicit TFShortDay(QWidget *parent = nullptr);
    ~TFShortDay() override;
    QDateEdit *DESDay = nullptr;
    QTimeEdit *TE = nullptr;
    QButtonGroup *RGGr = nullptr;   // 0 all schedules, 1 those of one working time
    QTimeEdit *TimeIn = nullptr;
    QTimeEdit *TimeOut = nullptr;
    QPushButton *BBDoIt = nullptr;
    QPushButton *BBStop = nullptr;
    void BBDoItClick();
};
