#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QPushButton;

// "Новый уровень": chooses a department of the shared department list. The caller sets CPar
// (the department that may not be chosen) and after Accepted reads CDp and NDp.
class TFNewLevel : public QDialog
{
    Q_OBJECT

public:
    explicit TFNewLevel(QWidget *parent = nullptr);

    int CPar = 0;
    int CDp = 0;
    QString NDp;

    QGroupBox *GB = nullptr;
    QComboBox *ComboDep = nullptr;
    QPushButton *BBCheck = nullptr;
    QPushButton *BBStop = nullptr;

    void BBCheckClick();
};
