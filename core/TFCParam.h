#pragma once

#include <QDialog>

class QLineEdit;

// Connection dialog ("Параметры соединения с БД"): writes the database, user and scrambled
// password under section Sect of the settings file; it does not try the connection itself.
class TFCParam : public QDialog
{
    Q_OBJECT

public:
    explicit TFCParam(QWidget *parent = nullptr);

    QString Sect;
    QLineEdit *EBase = nullptr;
    QLineEdit *EUser = nullptr;
    QLineEdit *EPass = nullptr;

    void BBOKClick();
};
