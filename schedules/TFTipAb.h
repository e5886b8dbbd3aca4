#pragma once

#include "db/Transaction.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QTabWidget;
class QTableView;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

// "Типы исключений из рабочих графиков": the absence types and, on the second tab, the totals
// column of each timesheet type into which each absence type's days go.
class TFTipAb : public QDialog
{
    Q_OBJECT

public:
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;
    explicit TFTipAb(QWidget *parent = nullptr);
    ~TFTipAb() override;

    db::Transaction pTrTAbs;
    db::Transaction pTrRep;
    db::DataSet *QTAbs = nullptr;
    db::DataSet *QRepCol = nullptr;
    QStringList RepColumns;   // the report columns shown, as TIPE_ABS stores their names
    QString TripTimesheet;    // the timesheet type whose totals column the business trip never has

    QTabWidget *PageControl1 = nullptr;
    QTableView *DBGridEhT = nullptr;
    QTableView *DBGridEhR = nullptr;
    core::DbNavigator *NavT = nullptr;
    core::DbNavigator *NavR = nullptr;
    QLabel *LTrip = nullptr;  // names the row that is the business trip

    void NClearClick();

private:
    void buildReportColumns();
    void showTrip();
    bool m_canEdit = false;
};
