#pragma once

#include "db/Transaction.h"

#include <QDialog>

class QAction;
class QLabel;
class QTableView;
class QToolButton;
class QPushButton;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

// "Шаблоны рабочих графиков": templates, their shifts and each shift's cycle rows.
class TFShabl : public QDialog
{
    Q_OBJECT

public:
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;
    explicit TFShabl(QWidget *parent = nullptr);
    ~TFShabl() override;

    db::DataSet *QShabl = nullptr;
    db::DataSet *QShSmen = nullptr;
    db::DataSet *QShField = nullptr;
    QTableView *GridSh = nullptr;
    QTableView *GridSm = nullptr;
    QTableView *GridShF = nullptr;
    core::DbNavigator *NavSh = nullptr;
    core::DbNavigator *NavSm = nullptr;
    core::DbNavigator *NavShF = nullptr;
    QToolButton *SBCopy = nullptr;
    QAction *NCopy = nullptr;
    QPushButton *BBExit = nullptr;
    QLabel *StatusBar = nullptr;

    void SBCopyClick();
    // Brings the current shift's cycle rows to the template's period.
    void CheckNumDays();

private:
    void openShifts();
    void openCycleRows();
    void updateStatus();
    int templatePeriod() const;

    db::Transaction m_trSh;
    db::Transaction m_trSm;
    db::Transaction m_trShF;
    bool InsSh = false;
    bool InsSm = false;
    int Per = 0;
};
