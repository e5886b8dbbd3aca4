#pragma once

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Поиск": the search dialog of the department and job catalogues. After Accepted the caller
// reads the chosen item of RGch (0 by name, 1 by code), EName and EKod.
class TFFindDJ : public QDialog
{
    Q_OBJECT

public:
    explicit TFFindDJ(QWidget *parent = nullptr);

    QButtonGroup *RGch = nullptr;
    QRadioButton *RBName = nullptr;
    QRadioButton *RBKod = nullptr;
    QLineEdit *EName = nullptr;
    QLineEdit *EKod = nullptr;
    QPushButton *BBFind = nullptr;
    QPushButton *BBStop = nullptr;

    int choice() const;
    void BBFindClick();
    bool Check();

private:
    void ENameChange();
    void EKodChange();
    void RGchClick(int id);
};
