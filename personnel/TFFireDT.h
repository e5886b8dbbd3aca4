#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {
class DateEdit;
}

// "Увольнение сотрудника": asks for the date and the order of a dismissal, a hire or a transfer
// (the callers put their own caption, label and button texts). The caller reads DE1 and Edit1.
class TFFireDT : public QDialog
{
    Q_OBJECT

public:
    explicit TFFireDT(QWidget *parent = nullptr);

    core::DateEdit *DE1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *LDat = nullptr;
    QPushButton *bbDoIt = nullptr;
    QPushButton *BBCancel = nullptr;

    void bbDoItClick();
};
