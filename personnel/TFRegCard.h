#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace personnel {
class ReaderPolling;
}

// "Регистрация карт в системе": a code read from the reader or typed becomes a free card of
// the stock; with FReg false ("Замена карты") the lost or faulty card NCli gets that code.
class TFRegCard : public QDialog
{
    Q_OBJECT

public:
    explicit TFRegCard(QWidget *parent = nullptr);

    bool FReg = true;
    int NCli = 0;

    QLineEdit *EHex = nullptr, *EDec = nullptr;
    QCheckBox *ChManual = nullptr;
    QPushButton *BBNastr = nullptr, *BBSave = nullptr, *BBClear = nullptr, *BBTest = nullptr, *BBExit = nullptr;
    personnel::ReaderPolling *Reader = nullptr;

    void BBSaveClick();
    void BBClearClick();
    void BBTestClick();
    void BBNastrClick();
    void ChManualClick();
};
