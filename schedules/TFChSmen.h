#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// "Выбор смены": a list of shift names; on OK the caller reads CS (0 when none chosen).
class TFChSmen : public QDialog
{
    Q_OBJECT

public:
    explicit TFChSmen(QWidget *parent = nullptr);
    QListWidget *LBSmen = nullptr;   // names, each item holding its shift code
    QPushButton *BBOk = nullptr;
    QPushButton *BBCancel = nullptr;
    int CS = 0;

    void addShift(const QString &name, int code);
    void BBOkClick();
};
