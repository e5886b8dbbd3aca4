#pragma once

#include <QDate>
#include <QDialog>

class PeriodBar;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;

// "Удаление старых графиков": which month schedules of which months to delete.
class TFDelGraf : public QDialog
{
    Q_OBJECT

public:
    explicit TFDelGraf(QWidget *parent = nullptr);
    ~TFDelGraf() override;
    QButtonGroup *RGch = nullptr;   // 0 all, 1 dismissed, 2 department, 3 employee
    QComboBox *ComboDep = nullptr;
    QPushButton *BBFind = nullptr;
    QCheckBox *ChChild = nullptr;
    QComboBox *ComboSt = nullptr;
    PeriodBar *Period = nullptr;
    QPushButton *BBDoIt = nullptr;
    QPushButton *BBStop = nullptr;
    void BBDoItClick();
    void BBFindClick();

    // The deletion the main menu item runs: the dialog, the questions, the deletion and its count.
    static void run(QWidget *owner);
};
