#pragma once

#include "db/Transaction.h"

#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QTableView;
class TFFindCli;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

// "Группы сотрудников с одинаковыми графиками": the groups and the members of the current one.
class TFCliGr : public QDialog
{
    Q_OBJECT

public:
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;
    explicit TFCliGr(QWidget *parent = nullptr);
    ~TFCliGr() override;

    db::Transaction pFIBTrWork;
    db::DataSet *QGroup = nullptr;
    db::DataSet *QStGr = nullptr;

    QTableView *DBGridGr = nullptr;
    QTableView *DBGridEh1 = nullptr;
    core::DbNavigator *DBNavigator1 = nullptr;
    QLabel *PanelSt = nullptr;       // "  Сотрудники (n чел)"
    QLabel *StatusBar = nullptr;     // "  Группа: ..."
    QPushButton *SBNewCli = nullptr;
    QPushButton *SBDelCli = nullptr;
    QPushButton *SBFind = nullptr;
    QPushButton *SBExit = nullptr;
    QAction *NNewCli = nullptr;
    QAction *NDelCli = nullptr;
    TFFindCli *FindCli = nullptr;

    void QGroupAfterScroll();
    void SBNewCliClick();
    void SBDelCliClick();
    void SBFindClick();
    void DBGridEh1TitleBtnClick(int column);

private:
    void openMembers();
};
