#pragma once

#include <QDialog>

class QComboBox;

// Employee chooser ("Выберите сотрудника") over MainDM.QSt. On Accepted the caller reads CdSt.
class TFChSotr : public QDialog
{
    Q_OBJECT

public:
    explicit TFChSotr(QWidget *parent = nullptr);

    int CdSt = 0;
    QComboBox *ComboSt = nullptr;

    void BBAddClick();

private:
    int shownRow() const;
};
