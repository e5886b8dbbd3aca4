#pragma once

#include <QDialog>
#include <memory>

class QTableView;
class QToolButton;
namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
class Transaction;
}

// "История карт сотрудника": the employee's HIST_PCARD rows with the codes of the cards. Only
// the senior operator (code 1) changes them; each change is stored at once.
class TFViewHist : public QDialog
{
    Q_OBJECT

public:
    explicit TFViewHist(QWidget *parent = nullptr);
    ~TFViewHist() override;
    void openFor(int userId);

    int UID = 0;
    db::DataSet *QViewHist = nullptr;
    QTableView *DBGrid1 = nullptr;
    core::DbNavigator *DBNavigator1 = nullptr;
    QToolButton *SBExit = nullptr;

    // A row still being edited is saved before the window closes; when it cannot be, the
    // window stays.
    void done(int r) override;

private:
    void QViewHistNewRecord(db::DataSet &ds);
    bool QViewHistBeforePost(db::DataSet &ds);

    std::unique_ptr<db::Transaction> pFIBTrHist;
};
