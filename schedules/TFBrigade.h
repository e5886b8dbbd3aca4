#pragma once

#include "db/Transaction.h"

#include <QDialog>

class DepTreePanel;
class PeriodBar;
class QAction;
class QLabel;
class QPushButton;
class QTableView;
class TFFindBr;
class TFFindCli;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

// "Бригады": the brigades of a department and their members over an interval of months.
class TFBrigade : public QDialog
{
    Q_OBJECT

public:
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;
    explicit TFBrigade(QWidget *parent = nullptr);
    ~TFBrigade() override;

    db::Transaction pFIBTrBrDep;
    db::DataSet *QBrigDep = nullptr;
    db::DataSet *QStBrig = nullptr;

    PeriodBar *Period = nullptr;
    DepTreePanel *Tree = nullptr;
    core::DbNavigator *DBNavigator1 = nullptr;
    QTableView *DBGridBr = nullptr;
    QTableView *DBGridSt = nullptr;
    QLabel *PanelCount = nullptr;
    QLabel *StatusBar = nullptr;
    QPushButton *SBNewCli = nullptr;
    QPushButton *SBFindS = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QAction *NNewCli = nullptr;
    TFFindCli *FindCli = nullptr;
    TFFindBr *FindBr = nullptr;

    void TreeDepChange(int code);
    void QBrigDepAfterScroll();
    void ComboNDatChange();
    void SBNewCliClick();
    void SBFindSClick();
    void NFBrigClick();

private:
    void openMembers();
    bool locateBrigade(int choice, const QString &text);
    bool m_canEdit = false;
};
