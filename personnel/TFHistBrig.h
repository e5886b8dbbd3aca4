#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QTableView;
class QToolButton;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
class Transaction;
}

// "Перемещения по бригадам": one employee's brigade memberships. Every stored row fits his
// service in the brigade's department, and a change that would put him in two brigades on one
// day ends his earlier open membership or is refused, together with the row in one transaction.
class TFHistBrig : public QDialog
{
    Q_OBJECT

public:
    explicit TFHistBrig(QWidget *parent = nullptr);
    ~TFHistBrig() override;

    int UID = 0;
    QLabel *LFio = nullptr;
    db::DataSet *QWork = nullptr;
    db::DataSet *QBrig = nullptr;
    QTableView *DBGrid1 = nullptr;
    core::DbNavigator *DBNavigator1 = nullptr;
    QToolButton *SBExit = nullptr;

    void openFor(int userId, const QString &fio);
    void done(int r) override;

private:
    bool beforePost(db::DataSet &ds);
    bool beforeDelete(db::DataSet &ds);
    void afterPost(db::DataSet &ds);

    std::unique_ptr<db::Transaction> pFIBTrWork;
};
