#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace timeacc {
struct ScopeList;
}

// "Отчет "табель приход-уход"": the month's first entries, last exits and hours of an employee,
// a brigade, a department (with the departments below it, grouped by brigade if asked) or all
// the operator's departments, judged against the work schedules or from the raw pass events;
// saved as workbooks in the reports folder and opened.
class TFTabInOut : public QDialog
{
    Q_OBJECT

public:
    explicit TFTabInOut(QWidget *parent = nullptr);
    ~TFTabInOut() override;

    QComboBox *ComboMes = nullptr, *ComboDep = nullptr, *ComboSt = nullptr, *ComboBrig = nullptr;
    QSpinBox *SEGod = nullptr;
    QRadioButton *RBDep = nullptr, *RBSotr = nullptr, *RBBrig = nullptr, *RBAll = nullptr;
    QGroupBox *RGGraf = nullptr;
    QRadioButton *RBGraf = nullptr, *RBNoGraf = nullptr;   // the two items of RGGraf
    QPushButton *SBStr = nullptr, *BBNext = nullptr, *BBClose = nullptr;
    QCheckBox *ChIn = nullptr, *ChBrig = nullptr;
    QLabel *LL = nullptr;
    QProgressBar *PBar = nullptr;

    void SBFindClick();
    // Validates the choice and builds the workbooks; the refusal's text, "" when it ran.
    QString BBNextClick();

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    // The department, employee and brigade scopes (timeacc::timesheetScopes).
    QList<timeacc::ScopeList> scopes() const;
};
