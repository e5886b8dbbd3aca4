#pragma once

#include "db/Transaction.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

// "Настройка итоговой части табелей": the timesheet types and, below, the totals columns of the
// type chosen, both edited in grids. A row is saved when the current row moves, when the focus
// leaves its grid and when the window closes; choosing another type first saves the column
// being edited. A row that cannot be saved keeps its grid (and the window) where it is.
class TFParReports : public QDialog
{
    Q_OBJECT

public:
    explicit TFParReports(QWidget *parent = nullptr);
    ~TFParReports() override;
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;

    db::Transaction pFIBTrTRep;
    db::Transaction pFIBTrCol;
    db::DataSet *QTabRep = nullptr;
    db::DataSet *QCol = nullptr;

    QTableView *GridTab = nullptr;
    QTableView *GridCol = nullptr;
    core::DbNavigator *NavTab = nullptr;
    core::DbNavigator *NavCol = nullptr;
    QLabel *LTab = nullptr;
    QPushButton *SBRefresh = nullptr, *SBUp = nullptr, *SBDown = nullptr, *SBExit = nullptr;

    void QTabRepAfterScroll();
    void SBRefreshClick();
    // Each returns the refusal or error shown, "" when the column moved (or had nowhere to go).
    QString SBUpClick();
    QString SBDownClick();

private:
    QString moveColumn(bool up);
};
