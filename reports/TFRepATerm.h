#pragma once

#include "reports/TermArchive.h"

#include <QDialog>
#include <QHash>
#include <QVariant>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace db {
class DataSet;
class Transaction;
}

// "Просмотр архива событий на терминале регистрации": the entries and exits that the
// checkpoint terminals recorded, with the employee's photo and the stop frame of the selected
// pass, filtered and exported to a workbook or an HTML page. Only the passes of employees of
// the operator's departments are shown.
class TFRepATerm : public QDialog
{
    Q_OBJECT

public:
    explicit TFRepATerm(QWidget *parent = nullptr);
    ~TFRepATerm() override;

    QCheckBox *ChDat = nullptr, *ChTerm = nullptr, *ChFio = nullptr, *ChNum = nullptr, *ChHex = nullptr;
    QDateEdit *DEStart = nullptr, *DEEnd = nullptr;
    QLineEdit *MEStart = nullptr, *MEEnd = nullptr, *EFio = nullptr, *ENum = nullptr, *EHex = nullptr;
    QComboBox *ComboTerm = nullptr;
    QButtonGroup *RGvv = nullptr;
    QCheckBox *chPictToRep = nullptr;
    QPushButton *BBFiltr = nullptr, *BBRep = nullptr, *BBExcel = nullptr, *BBClear = nullptr, *BBExit = nullptr;
    QTableView *DBGridEh1 = nullptr;
    QLabel *ImageF = nullptr, *ImageV = nullptr;

    db::DataSet *QLog = nullptr;
    db::DataSet *QTerm = nullptr;

    QString SFiltr, STime;

    void BBFiltrClick();
    void BBClearClick();
    // Return the file written, empty when nothing was (the reason was shown).
    QString BBExcelClick();
    QString BBRepClick();
    void DBGridEh1TitleBtnClick(int column);
    void QLogAfterScroll();

    // Pictures of one event (JPEG bytes; empty when none).
    QByteArray photoOf(const QVariant &userId);
    // How an operator limited to some departments reaches his passes (by the staff count).
    reports::archive::DepartmentReach departmentReach();
    QByteArray stopFrameOf(qint64 n);
    // The passes of the selection in the grid's order, read anew for an export.
    QList<reports::archive::Event> events();

private:
    // Calls write with the events and their pictures (none unless the report shows them).
    void exportEvents(const std::function<void(const QList<reports::archive::Event> &,
                                               const reports::archive::PictureSource &)> &write);
    void openLog();
    void showPicture(QLabel *label, const QByteArray &bytes);

};
