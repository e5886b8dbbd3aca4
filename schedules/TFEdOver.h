#pragma once

#include "db/Transaction.h"
#include "schedules/DayRecordDialog.h"

class QTableView;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

// "Оформление сверхурочных": one employee's day with his schedule row and pass events, and his
// overtime of that accounting date, which is made and edited here.
class TFEdOver : public DayRecordDialog
{
    Q_OBJECT

public:
    explicit TFEdOver(QWidget *parent = nullptr);
    ~TFEdOver() override;

    db::Transaction pTrOver;
    db::DataSet *QOver = nullptr;
    QTableView *DBGridEh1 = nullptr;
    core::DbNavigator *DBNavigatorGr = nullptr;

private:
    void readRecords(const QDate &date);
    void fieldChanged(const QString &field);
};
