#pragma once

#include "db/Transaction.h"
#include "schedules/DayRecordList.h"

class QTableView;

namespace db {
class DataSet;
}

// "Оформление сверхурочных": the overtime of the employees of a department.
class TFOverTime : public DayRecordList
{
    Q_OBJECT

public:
    explicit TFOverTime(QWidget *parent = nullptr);
    ~TFOverTime() override;

    db::Transaction pTrOver;
    db::DataSet *QOver = nullptr;
    QTableView *DBGridOv = nullptr;
};
