#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class QToolButton;

namespace term {

class TMainDM;

// The terminal's employee find dialog ("Поиск"): pick a person by name; the caller reads UID
// after OK.
class TFFind : public QDialog
{
    Q_OBJECT

public:
    explicit TFFind(TMainDM &dm, QWidget *parent = nullptr);

    int UID = 0;
    QComboBox *ComboSt = nullptr;
    QToolButton *SBKeyB = nullptr;
    QPushButton *bbFind = nullptr;

    void bbFindClick();
};

} // namespace term
