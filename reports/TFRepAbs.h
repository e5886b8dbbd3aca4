#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace reports {
class DepChoice;
}

// "Суточный рапорт об отсутствующих": for one date, per department, who was missing and why,
// with subtotal rows down to a chosen level of the department tree. The workbook is saved in
// the reports folder and handed to the spreadsheet program.
class TFRepAbs : public QDialog
{
    Q_OBJECT

public:
    explicit TFRepAbs(QWidget *parent = nullptr);
    ~TFRepAbs() override;

    QDateEdit *DEDat = nullptr;
    reports::DepChoice *Dep = nullptr;
    QSpinBox *CElev = nullptr;
    QPushButton *BBNext = nullptr;
    QPushButton *BBClose = nullptr;
    QLabel *LL = nullptr;
    QProgressBar *PBar = nullptr;

    QString lastReport() const { return m_last; }

    void BBNextClick();

private:
    QString m_last;
};
