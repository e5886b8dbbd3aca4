#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

// "Построение нового графика": for whom and for which period a schedule is built (also the
// target dialog of the browser's copies, under another caption).
class TFParNewGr : public QDialog
{
    Q_OBJECT

public:
    explicit TFParNewGr(QWidget *parent = nullptr);
    ~TFParNewGr() override;

    QButtonGroup *RGPar = nullptr;       // 0 department, 1 employee, 2 group; -1 none chosen
    QComboBox *ComboDep = nullptr;
    QPushButton *BBFDep = nullptr;
    QGroupBox *GBDet = nullptr;
    QRadioButton *RAll = nullptr;
    QRadioButton *RBrig = nullptr;
    QComboBox *ComboBrig = nullptr;
    QCheckBox *ChIn = nullptr;
    QComboBox *ComboSt = nullptr;
    QComboBox *ComboGr = nullptr;
    QGroupBox *GBPer = nullptr;
    QRadioButton *ChMonth = nullptr;
    QComboBox *ComboMes = nullptr;
    QSpinBox *SEPer = nullptr;
    QRadioButton *ChYear = nullptr;
    QSpinBox *SEGod = nullptr;
    QComboBox *ComboStart = nullptr;
    QPushButton *BBNext = nullptr;
    QPushButton *BBCancel = nullptr;

    void BBNextClick();
    void BBFDepClick();
    void RGParClick(int id);
    // The brigade chosen, 0 unless the brigade group is enabled and "Для бригады" checked.
    int chosenBrigade() const;

private:
    void ComboDepChange();
    void reopenBrigades();
};
