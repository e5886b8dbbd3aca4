#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;
class QSpinBox;
class QTableView;
class QPushButton;

namespace db {
class DataSet;
}
namespace personnel {
class DateEdit;
}

// "Увеличение срока действия карт": the new validity end and whether blocked cards are unblocked.
class TFParTermin : public QDialog
{
    Q_OBJECT

public:
    explicit TFParTermin(QWidget *parent = nullptr);
    personnel::DateEdit *DE1 = nullptr;
    QCheckBox *ChBlock = nullptr;
    void BBDoItClick();
};

// "Отчет об истечении срока действия карт": staff whose cards expire within some days or have
// expired, with the extension of all or of the selected ones. Dismissed staff are not listed.
class TFTermin : public QDialog
{
    Q_OBJECT

public:
    explicit TFTermin(QWidget *parent = nullptr);

    QRadioButton *RBDay = nullptr, *RBEnd = nullptr;
    QSpinBox *SE = nullptr;
    db::DataSet *QTerm = nullptr;
    QTableView *DBGridU = nullptr;

    void BBFiltrClick();
    // all = "Продлить всем", else the selected rows. `ask` fills the date dialog (tests).
    void BBAllClick(bool all);
};
