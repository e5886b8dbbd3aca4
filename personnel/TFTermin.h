#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;
class QSpinBox;
class QTableView;
class QProgressBar;
class QPushButton;

namespace db {
class DataSet;
}
namespace core {
class DateEdit;
}

// "Увеличение срока действия карт": the new validity end and whether blocked cards are unblocked.
class TFParTermin : public QDialog
{
    Q_OBJECT

public:
    explicit TFParTermin(QWidget *parent = nullptr);
    core::DateEdit *DE1 = nullptr;
    QCheckBox *ChBlock = nullptr;
    void BBDoItClick();
};

// "Отчет об истечении срока действия карт": staff whose cards expire within some days or have
// expired, as a workbook too, with the extension of all or of the selected ones. Dismissed staff
// are not listed.
class TFTermin : public QDialog
{
    Q_OBJECT

public:
    explicit TFTermin(QWidget *parent = nullptr);

    QRadioButton *RBDay = nullptr, *RBEnd = nullptr;
    QSpinBox *SE = nullptr;
    db::DataSet *QTerm = nullptr;
    QTableView *DBGridU = nullptr;
    QProgressBar *PBar1 = nullptr;

    void BBFiltrClick();
    // A click on a title sorts the list by that column (the grid's logical column).
    void DBGridUTitleBtnClick(int column);
    // "Вывести в Excel": the chosen list saved as a workbook in the reports folder and opened;
    // the file's path, empty when nothing was saved.
    QString BBExcelClick();
    // all = "Продлить всем", else the selected rows.
    void BBAllClick(bool all);
    // "Отменить выделение"
    void NUnCheckClick();

private:
    void setControlsEnabled(bool on);
    void stepProgress();   // one step of PBar1, letting the window repaint
};
