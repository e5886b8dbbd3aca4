#pragma once

#include "db/Transaction.h"
#include "schedules/DeviationWindow.h"

class QTableView;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

// "Отсутствие по уважительным причинам": the excused absences of the employees of a department.
class TFAbsent : public DeviationWindow
{
    Q_OBJECT

public:
    explicit TFAbsent(QWidget *parent = nullptr);
    ~TFAbsent() override;

    db::Transaction pTrAbs;
    db::DataSet *QTypes = nullptr;   // the absence types for the drop-down
    db::DataSet *QAbs = nullptr;
    QTableView *DBGridAb = nullptr;
    core::DbNavigator *DBNavigator1 = nullptr;

    void NAddClick();
    void NDelClick();

private:
    bool QAbsBeforePost(db::DataSet &ds);
};
