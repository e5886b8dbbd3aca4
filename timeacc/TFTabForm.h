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

// "Табель": the monthly timesheet of an employee, a department (with the departments below it)
// or all the operator's departments, in the timesheet type chosen; saved as workbooks in the
// reports folder and opened.
class TFTabForm : public QDialog
{
    Q_OBJECT

public:
    explicit TFTabForm(QWidget *parent = nullptr);
    ~TFTabForm() override;

    QComboBox *ComboTab = nullptr, *ComboMes = nullptr, *ComboDep = nullptr, *ComboSt = nullptr, *ComboBrig = nullptr;
    QSpinBox *CEPer = nullptr;
    QRadioButton *RBDep = nullptr, *RBSotr = nullptr, *RBAll = nullptr, *RBBrig = nullptr;
    QPushButton *SBStr = nullptr, *BBNext = nullptr, *BBClose = nullptr;
    QCheckBox *ChIn = nullptr, *ChBrig = nullptr, *ChNum = nullptr, *ChSmen = nullptr, *ChPrBrig = nullptr;
    QGroupBox *GBRecv = nullptr;
    QLabel *L = nullptr;
    QProgressBar *PBar = nullptr;

    // Selects the timesheet type by its code (the main window's preset).
    void setType(int code);
    void ComboTabChange();
    void BBStrClick();
    // Validates the choice and builds the timesheet; the first refusal's text, "" when it ran.
    QString BBNextClick();

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    struct Type
    {
        int code = 0;
        QString name, colTabs;
    };
    QList<Type> m_types;
    bool m_listsRead = false;
    bool readLists(bool opening);
    // The department, employee and brigade scopes (timeacc::timesheetScopes).
    QList<timeacc::ScopeList> scopes() const;
};
