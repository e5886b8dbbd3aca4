#pragma once

#include <QDialog>

class QComboBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;
class TFChSotr;

// "Добавление сотрудников в группу": the opener fills the chosen list with the group's members as
// its window shows them (addPresent); what the operator adds to it and takes out of it is
// written to CodGr.
class TFCliToGr : public QDialog
{
    Q_OBJECT

public:
    explicit TFCliToGr(QWidget *parent = nullptr);
    ~TFCliToGr() override;

    int CodGr = 0;

    QRadioButton *RB1 = nullptr;   // "Из подразделения"
    QRadioButton *RB2 = nullptr;   // "Из списка по алфавиту"
    QTableView *DBGridEh1 = nullptr;   // all employees
    QTableView *DBGridEh2 = nullptr;   // the department's employees
    QComboBox *ComboDep = nullptr;
    QToolButton *SBFindDep = nullptr;
    QToolButton *SBFind = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QListWidget *LBName = nullptr;     // each entry carries its USER_ID
    QPushButton *BBAdd = nullptr;
    QPushButton *BBStop = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    TFChSotr *ChSotr = nullptr;
    QList<int> Present;   // the group's members as the opener showed them

    // Appends an employee to the chosen list unless he is in it already.
    void addChosen(int userId, const QString &fio);
    // The same for a member the opener's window shows: the save changes only what differs
    // from these.
    void addPresent(int userId, const QString &fio);
    bool FindCode(int userId) const;
    QList<int> chosen() const;

    void ComboDepChange();
    void SBFindDepClick();
    void SBFindClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void BBAddClick();
};
