#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QRadioButton;
class QToolButton;

// "Рабочий графики в отчет": the conditions of the schedule report and its command. The report
// is saved in the reports folder and handed to the spreadsheet program, so closing the dialog
// loses nothing. While it is made the dialog is held as every report's form is (core/TFReportRun.h:
// its reads offer to stop when the server stops answering), and it covers no period a report
// may not (core::periodRefusal) nor more rows than a sheet holds.
class TFRepGraphFilter : public QDialog
{
    Q_OBJECT

public:
    explicit TFRepGraphFilter(QWidget *parent = nullptr);
    ~TFRepGraphFilter() override;
    QDateEdit *DE1 = nullptr;
    QDateEdit *DE2 = nullptr;
    QRadioButton *RBDep = nullptr;
    QComboBox *ComboDep = nullptr;
    QCheckBox *ChIn = nullptr;
    QRadioButton *RBAll = nullptr;
    QToolButton *tbClear = nullptr;
    QToolButton *tbExcel = nullptr;
    QToolButton *tbExit = nullptr;
    QLabel *LL = nullptr;
    QProgressBar *PBar = nullptr;
    // The report file last written (empty when none).
    QString lastReport() const { return m_last; }

    void tbClearClick();
    void tbExcelClick();

private:
    bool m_running = false;
    bool m_depsRead = false;
    bool readDepartments(bool opening);
    QString m_last;
};
