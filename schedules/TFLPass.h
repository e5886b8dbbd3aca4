#pragma once

#include "db/Transaction.h"

#include <QDialog>

class DeviationBrowser;
class QAction;
class QPushButton;
class QTableView;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

// "Увольнительные записки": the leave passes of the employees of a department.
class TFLPass : public QDialog
{
    Q_OBJECT

public:
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;
    explicit TFLPass(QWidget *parent = nullptr);
    ~TFLPass() override;

    db::Transaction pTrLPass;
    DeviationBrowser *Browser = nullptr;
    db::DataSet *QLPass = nullptr;
    QTableView *DBGridEh2 = nullptr;
    core::DbNavigator *DBNavigator1 = nullptr;
    core::DbNavigator *DBNavigator2 = nullptr;
    core::DbNavigator *DBNavigator3 = nullptr;
    QPushButton *SBInsert = nullptr;
    QPushButton *SBEdit = nullptr;
    QPushButton *SBPrint = nullptr;
    QAction *NAdd = nullptr;
    QAction *NDel = nullptr;

    void SBInsertClick();
    void SBEditClick();
    // Writes the printed form of the current pass; the file's path, empty when there was none.
    QString writeForm();
    void SBPrintClick();
    void NFUvClick();

private:
    void readRecords(int userId);
    void openDialog(const QDate &date, int code);
    bool m_canEdit = false;
};
