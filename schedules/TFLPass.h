#pragma once

#include "db/Transaction.h"
#include "schedules/DayRecordList.h"

class QTableView;

namespace db {
class DataSet;
}

// "Увольнительные записки": the leave passes of the employees of a department.
class TFLPass : public DayRecordList
{
    Q_OBJECT

public:
    explicit TFLPass(QWidget *parent = nullptr);
    ~TFLPass() override;

    db::Transaction pTrLPass;
    db::DataSet *QLPass = nullptr;
    QTableView *DBGridEh2 = nullptr;
    QPushButton *SBPrint = nullptr;

    // Writes the printed form of the current pass; the file's path, empty when there was none.
    QString writeForm();
    void SBPrintClick();
};
