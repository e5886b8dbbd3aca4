#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

// "Отчет об отработанном времени за период": per employee the planned and worked hours, night,
// evening, overtime and holiday hours and the violations over a period, for a department (with
// the departments below it if asked), one employee or all the operator's departments, with a
// header and a total row per department; the days that deviate from the schedule on a second
// sheet. The workbook is saved in the reports folder and opened.
class TFParRep : public QDialog
{
    Q_OBJECT

public:
    explicit TFParRep(QWidget *parent = nullptr);
    ~TFParRep() override;

    QGroupBox *GBPeriod = nullptr;
    QDateEdit *DE1 = nullptr, *DE2 = nullptr;
    QButtonGroup *RGPar = nullptr;   // 0 department, 1 employee, 2 all the operator's departments
    QRadioButton *RBDep = nullptr, *RBSotr = nullptr, *RBAll = nullptr;
    QComboBox *ComboDep = nullptr, *ComboSt = nullptr;
    QToolButton *BBStr = nullptr;
    QCheckBox *ChIn = nullptr;
    QButtonGroup *RGDelta = nullptr;  // 0 the schedule's tolerances, 1 the typed minutes
    QRadioButton *RBDelta0 = nullptr, *RBDelta1 = nullptr;
    QSpinBox *CEPIn = nullptr;
    QPushButton *BBNext = nullptr, *BBClose = nullptr;
    QLabel *LL = nullptr;
    QProgressBar *PBar = nullptr;

    // The workbook of the last run ("" when none was saved).
    QString lastReport() const { return m_last; }

    void ComboDepChange();
    void ComboStChange();
    void RGParClick(int item);
    void BBStrClick();
    void BBNextClick();

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void saveState() const;
    QString m_last;
    QString m_overtimeMark;
};
