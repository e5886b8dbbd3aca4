#pragma once

#include "core/Operators.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The login dialog ("Подключение к базе данных"): the operator chooses his login name and
// types his password. Accepted means the operator globals have been set; the third wrong
// password closes it as rejected.
class TFInitCli : public QDialog
{
    Q_OBJECT

public:
    explicit TFInitCli(QWidget *parent = nullptr);
    ~TFInitCli() override;

    QComboBox *ComboSt = nullptr;   // login names of all operators (MainDM.QOperator)
    QLineEdit *EPass = nullptr;
    QPushButton *BBConnect = nullptr;
    QPushButton *BBCancel = nullptr;

    int Count = 0;   // wrong passwords so far

    void BBConnectClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    core::operators::LoginAttempts m_attempts;
    bool m_shown = false;
};
