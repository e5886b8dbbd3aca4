#pragma once

#include "reports/Discipline.h"

#include <QDialog>

class QButtonGroup;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace reports {
class DepChoice;
}

// "Списки нарушителей трудовой дисциплины": for one date, the latecomers, early leavers,
// absentees and people who passed the checkpoint outside their schedule, of one department,
// a department with its subordinates, or all the operator's departments. The workbook is saved
// in the reports folder and handed to the spreadsheet program.
class TFDisturb : public QDialog
{
    Q_OBJECT

public:
    explicit TFDisturb(QWidget *parent = nullptr);
    ~TFDisturb() override;

    QDateEdit *DEDat = nullptr;
    reports::DepChoice *Dep = nullptr;
    QButtonGroup *RGLate = nullptr;      // 0 typed minutes, 1 the schedule's allowance
    QSpinBox *CEPIn = nullptr;
    QButtonGroup *RGGoHome = nullptr;
    QSpinBox *CEROut = nullptr;
    QPushButton *BBNext = nullptr;
    QPushButton *BBClose = nullptr;
    QLabel *LL = nullptr;
    QProgressBar *PBar = nullptr;

    // The workbook of the last run (empty when none was written).
    QString lastReport() const { return m_last; }
    // The error lines of the last run.
    QStringList lastErrors() const { return m_errors; }

    void BBNextClick();

private:
    QString m_last;
    QStringList m_errors;
};
