#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Смена пароля": the logged-in operator sets a new password of his own.
class TFPassw : public QDialog
{
    Q_OBJECT

public:
    explicit TFPassw(QWidget *parent = nullptr);
    ~TFPassw() override;

    QLineEdit *EPass = nullptr;
    QLineEdit *EPass2 = nullptr;
    QPushButton *BBSave = nullptr;
    QPushButton *BBExit = nullptr;

    void BBSaveClick();
};
