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

// "Оформление сверхурочных": the overtime of the employees of a department.
class TFOverTime : public QDialog
{
    Q_OBJECT

public:
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;
    explicit TFOverTime(QWidget *parent = nullptr);
    ~TFOverTime() override;

    db::Transaction pTrOver;
    DeviationBrowser *Browser = nullptr;
    db::DataSet *QOver = nullptr;
    QTableView *DBGridOv = nullptr;
    core::DbNavigator *DBNavigator1 = nullptr;
    core::DbNavigator *DBNavigator2 = nullptr;
    core::DbNavigator *DBNavigator3 = nullptr;
    QPushButton *SBInsert = nullptr;
    QPushButton *SBEdit = nullptr;
    QAction *NAdd = nullptr;
    QAction *NDel = nullptr;

    void SBInsertClick();
    void SBEditClick();
    void NFUvClick();

private:
    void readRecords(int userId);
    void openDialog(const QDate &date, int code);
    bool m_canEdit = false;
};
