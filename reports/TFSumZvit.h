#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;

namespace reports {
class DepChoice;
}

// "Итоговый отчет по нарушителям": over a period, the late arrivals, early leavings and
// truancies counted per department and listed one by one. The workbook is saved in the
// reports folder and handed to the spreadsheet program.
class TFSumZvit : public QDialog
{
    Q_OBJECT

public:
    explicit TFSumZvit(QWidget *parent = nullptr);
    ~TFSumZvit() override;

    QDateEdit *DE1 = nullptr;
    QDateEdit *DE2 = nullptr;
    reports::DepChoice *Dep = nullptr;
    QPushButton *BBCreate = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QLabel *LL = nullptr;
    QProgressBar *PBar = nullptr;

    QString lastReport() const { return m_last; }

    void BBCreateClick();

private:
    QString m_last;
};
