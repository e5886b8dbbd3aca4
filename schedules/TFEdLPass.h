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

// "Увольнительная записка": one employee's day with his schedule row, his pass events and the
// leave passes of that date, which are made and edited here.
class TFEdLPass : public DayRecordDialog
{
    Q_OBJECT

public:
    explicit TFEdLPass(QWidget *parent = nullptr);
    ~TFEdLPass() override;

    db::Transaction pTrPass;
    db::DataSet *QPass = nullptr;
    QTableView *DBGridL = nullptr;
    core::DbNavigator *Nav = nullptr;

private:
    void readPasses(const QDate &date);
};
