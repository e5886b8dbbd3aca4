#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;
class QToolButton;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
class Transaction;
}

// "Перемещения по службе (история)": one employee's service periods, edited row by row, with
// the dismissal. On closing, his current department and job follow the last period.
class TFNewHist : public QDialog
{
    Q_OBJECT

public:
    explicit TFNewHist(QWidget *parent = nullptr);
    ~TFNewHist() override;

    // Set by the opener; after closing CD, CJ and CTp hold what the window left stored.
    int UID = 0;
    int CD = 0, CJ = 0, CTp = 0;
    int CliN = 0;
    QLabel *Label1 = nullptr;

    db::DataSet *QHist = nullptr;
    QTableView *DBGrid1 = nullptr;
    core::DbNavigator *DBNavigator1 = nullptr;
    QPushButton *BBFire = nullptr;
    QToolButton *SBExit = nullptr;

    // Opens the list for UID at its last row (done when the window shows).
    void FormShow();
    void BBFireClick();
    // The dismissal on DUv; false (after its message) when it failed and nothing was changed.
    bool FireMan(const QDate &dUv);
    // The steps of closing the window; false keeps it open.
    bool FormClose();
    // The end of the dismissal once its date and order are known.
    bool fire(const QDate &day, const QString &order);

    void done(int r) override;

private:
    bool beforePost(db::DataSet &ds);
    void afterPost(db::DataSet &ds);
    bool dismiss(const QDate &dUv, bool endsLastPeriod, const QString &order);
    void newRecord(db::DataSet &ds);

    bool InsMod = false;
    bool m_closing = false;
    std::unique_ptr<db::Transaction> pFIBTrHist;
};
