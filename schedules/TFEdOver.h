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

// "Оформление сверхурочных": one employee's day with his schedule row and pass events, and his
// overtime of that accounting date, which is made and edited here.
class TFEdOver : public QDialog
{
    Q_OBJECT

public:
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;
    explicit TFEdOver(QWidget *parent = nullptr);
    ~TFEdOver() override;

    int ID = 0;
    void setEmployee(int userId);
    db::Transaction pTrOver;
    DayView *Day = nullptr;
    QLabel *LLPass = nullptr;
    db::DataSet *QOver = nullptr;
    QTableView *DBGridEh1 = nullptr;
    core::DbNavigator *DBNavigatorGr = nullptr;

    void loadDate(const QDate &date);

private:
    void readRecords(const QDate &date);
    void fieldChanged(const QString &field);
};
