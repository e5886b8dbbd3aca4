#pragma once

#include <QDialog>

class QLineEdit;
class QRadioButton;

// "Поиск бригады": by code or by name. The opener searches.
class TFFindBr : public QDialog
{
    Q_OBJECT

public:
    explicit TFFindBr(QWidget *parent = nullptr);

    enum Choice { ByCode = 0, ByName = 1 };
    QRadioButton *RBCode = nullptr;
    QRadioButton *RBName = nullptr;
    QLineEdit *EKod = nullptr;
    QLineEdit *EName = nullptr;

    int RGParItemIndex() const;
    QString text() const;   // the code or the name, as chosen
    void BBFindClick();
};
