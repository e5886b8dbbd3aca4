#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QPushButton;
class QToolButton;

// "Фильтр в справочнике сотрудников": which rows the employee register shows. It lives as long
// as the register. After Accepted the caller reads criterion(), key() and status().
class TFFiltrSt : public QDialog
{
    Q_OBJECT

public:
    enum Criterion { None = -1, ByDep = 0, ByGroup = 1, ByKind = 2 };
    enum Status { All = 0, Blocked = 1, BlockedDelay = 2, WithPass = 3, WithoutPass = 4 };
    explicit TFFiltrSt(QWidget *parent = nullptr);

    QButtonGroup *RGFiltr = nullptr;
    QButtonGroup *RGSts = nullptr;
    QComboBox *ComboDep = nullptr;
    QComboBox *ComboGr = nullptr;
    QComboBox *ComboKind = nullptr;
    QToolButton *SBDep = nullptr;
    QPushButton *BBSet = nullptr;
    QPushButton *BBCancel = nullptr;
    QPushButton *BBClear = nullptr;

    int criterion() const;
    int key() const;      // the chosen department, group or kind
    int status() const;
    void BBSetClick();
    void BBClearClick();
    void reloadLists();

private:
    void choose(int criterion);
    void SBDepClick();
};
