#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

class QAction;
class QLineEdit;
class QTableView;
class QToolButton;
class TFFindSt;
class TFFiltrSt;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
class Transaction;
}

// "Справочник сотрудников": every employee the operator may see, with his card and group;
// from here employees are added, edited, moved, searched, filtered, checked for duplicate
// personnel numbers, listed in a workbook and (by the senior operator) deleted.
class TFState : public QDialog
{
    Q_OBJECT

public:
    explicit TFState(QWidget *parent = nullptr);
    ~TFState() override;

    db::DataSet *QSotr = nullptr;
    QTableView *DBGridSt = nullptr;
    core::DbNavigator *DBNavigator1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QToolButton *SBHist = nullptr, *SBBrig = nullptr, *SBAdd = nullptr, *SBEdit = nullptr, *SBPrint = nullptr,
                *SBFind = nullptr, *SBFiltr = nullptr, *SBNoFiltr = nullptr, *SBExit = nullptr;
    QAction *NHist = nullptr, *NHistBrig = nullptr, *NAdd = nullptr, *NDel = nullptr, *NEdit = nullptr, *NTab = nullptr,
            *NPrint = nullptr, *NFind = nullptr, *NFindNext = nullptr, *NFiltr = nullptr, *NNoFiltr = nullptr;
    TFFindSt *FFindSt = nullptr;
    TFFiltrSt *FFiltrSt = nullptr;

    int NFind_ = 0;      // criterion of the last search, for "find next"
    QString SFind;
    int IFind = 0;

    void SBHistClick();
    void NHistBrigClick();
    void SBAddClick();
    void SBEditClick();
    void NDelClick();
    void SBTabClick();
    void SBPrintClick();
    void SBFindClick();
    void NFindNextClick();
    void NFiltrClick();
    void NNoFiltrClick();
    void Edit1Change(const QString &text);

    // The search and the filter once their dialogs are answered.
    bool findFrom(int row, int criterion, const QString &text, int key);
    void applyFilter(int criterion, int key, int status);
    // Reopens the list, keeping the grid on the employee (0: the current one).
    void reopenAt(int userId);
    // Writes the list workbook to `output` (the reports folder by default) and returns its path;
    // `leftOut` gets the lines that name what of the template the list left out.
    QString writeList(const QString &output = {}, QStringList *leftOut = nullptr);

private:
    void DBGridStTitleBtnClick(int section);
    void find(bool next);
};
