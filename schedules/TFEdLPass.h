#pragma once

#include "db/Transaction.h"

#include <QDialog>

class DayView;
class QLabel;
class QTableView;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

// "Увольнительная записка": one employee's day with his schedule row, his pass events and the
// leave passes of that date, which are made and edited here.
class TFEdLPass : public QDialog
{
    Q_OBJECT

public:
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;
    explicit TFEdLPass(QWidget *parent = nullptr);
    ~TFEdLPass() override;

    int ID = 0;   // the employee: setEmployee() before the dialog is shown
    void setEmployee(int userId);
    db::Transaction pTrPass;
    DayView *Day = nullptr;
    QLabel *LLPass = nullptr;
    db::DataSet *QPass = nullptr;
    QTableView *DBGridL = nullptr;
    core::DbNavigator *Nav = nullptr;

    // Shows the date (already loaded when the list opens the dialog for a pass).
    void loadDate(const QDate &date);

private:
    void readPasses(const QDate &date);
};
