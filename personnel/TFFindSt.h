#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Поиск в справочнике сотрудников": the search criterion of the employee register. It lives as
// long as the register, so it offers the last input again. After Accepted the caller reads
// criterion(), the inputs and NextUsed ("Найти далее" rather than "Найти").
class TFFindSt : public QDialog
{
    Q_OBJECT

public:
    enum Criterion { ByName = 0, ByTabN = 1, ByDep = 2, ByGroup = 3 };
    explicit TFFindSt(QWidget *parent = nullptr);

    QButtonGroup *RGFind = nullptr;
    QLineEdit *EFio = nullptr;
    QLineEdit *ETabN = nullptr;
    QComboBox *ComboDep = nullptr;
    QComboBox *ComboGr = nullptr;
    QToolButton *SBDep = nullptr;
    QPushButton *BBFind = nullptr;
    QPushButton *BBNext = nullptr;
    QPushButton *BBCancel = nullptr;
    bool NextUsed = false;

    int criterion() const;
    int depCode() const;     // 0 when none is chosen
    int groupCode() const;   // 0 when none is chosen
    void BBFindClick();
    void BBNextClick();
    // Fills the department and group lists from the shared datasets.
    void reloadLists();

private:
    bool check();
    void choose(int criterion);
    void SBDepClick();
};
