#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace reports {
class DepChoice;
}

// "Наличие сотрудников на рабочих местах": who is at the workplace at a chosen date and time,
// counted per department, with the lists of the absent, of those present outside their
// schedule, of everyone present and of the excused. The workbook is saved in the reports
// folder and handed to the spreadsheet program.
class TFPresent : public QDialog
{
    Q_OBJECT

public:
    explicit TFPresent(QWidget *parent = nullptr);
    ~TFPresent() override;

    QDateEdit *DE1 = nullptr;
    QLineEdit *MEn = nullptr;   // "hh:nn"
    reports::DepChoice *Dep = nullptr;
    QPushButton *BBCreate = nullptr;
    QPushButton *BBClose = nullptr;
    QLabel *LL = nullptr;
    QProgressBar *PBar = nullptr;

    QString lastReport() const { return m_last; }
    // The error lines of the last run.
    QStringList lastErrors() const { return m_errors; }

    void BBCreateClick();

private:
    QString m_last;
    QStringList m_errors;
};
