#pragma once

#include "db/Transaction.h"

#include <QDialog>

class DeviationBrowser;
class QAction;
class QTableView;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

// "Отсутствие по уважительным причинам": the excused absences of the employees of a department.
class TFAbsent : public QDialog
{
    Q_OBJECT

public:
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;
    explicit TFAbsent(QWidget *parent = nullptr);
    ~TFAbsent() override;

    db::Transaction pTrAbs;
    DeviationBrowser *Browser = nullptr;
    db::DataSet *QTypes = nullptr;   // the absence types for the drop-down
    db::DataSet *QAbs = nullptr;
    QTableView *DBGridAb = nullptr;
    core::DbNavigator *DBNavigator1 = nullptr;
    QAction *NAdd = nullptr;
    QAction *NDel = nullptr;

    void NAddClick();
    void NDelClick();

private:
    void readRecords(int userId);
    bool QAbsBeforePost(db::DataSet &ds);
    bool m_canEdit = false;
};
