#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTableView;

namespace db {
class DataSet;
}

// "Информация о входах/выходах человека": the entries and exits of one employee of the
// operator's departments over a period, with every card he held in it; to a workbook saved in
// the reports folder or as a fixed-width text listing.
class TFTravel : public QDialog
{
    Q_OBJECT

public:
    explicit TFTravel(QWidget *parent = nullptr);
    ~TFTravel() override;

    QDateEdit *DEn = nullptr, *DEk = nullptr;
    QComboBox *ComboSotr = nullptr, *ComboTab = nullptr;
    QPushButton *BBDoIt = nullptr, *BBExcel = nullptr, *BBPrint = nullptr, *BBClose = nullptr;
    QTableView *DBGrid = nullptr;
    db::DataSet *QMove = nullptr;

    void DEnExit();
    void BBDoItClick();
    // The workbook written, empty when none was (the reason was shown).
    QString BBExcelClick();
    // The listing's lines (shown in the error-list window unless `show` is false).
    QStringList BBPrintClick(bool show = true);

    QString fio() const;

private:
    bool m_listRead = false;
    bool readEmployees(bool opening);
    void comboChanged(QComboBox *self, QComboBox *other);
    void setGridVisible();
};
