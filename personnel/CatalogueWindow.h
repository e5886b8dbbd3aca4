#pragma once

#include "personnel/Catalogues.h"

#include <QDialog>
#include <memory>

class QAction;
class QTableView;
class QToolButton;
class QPushButton;
class TFFindDJ;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
class Transaction;
}

namespace personnel {

// The department and job catalogues share one window: a grid over the catalogue with its own
// transaction (every posted or deleted row committed at once), a search, and the bulk copy of
// a short name into the card rows of the row's employees. TFSprDep and TFSprJob set it up.
class CatalogueWindow : public QDialog
{
    Q_OBJECT

public:
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;
    ~CatalogueWindow() override;

    db::DataSet *Q = nullptr;             // QDep or QJob
    QTableView *DBGrid1 = nullptr;
    core::DbNavigator *DBNavigator1 = nullptr;
    QToolButton *SBFind = nullptr;
    QToolButton *SBCard = nullptr;
    QPushButton *bbCheck = nullptr;
    QPushButton *BBClose = nullptr;
    QAction *NFind = nullptr;
    QAction *NNext = nullptr;
    QAction *NBulk = nullptr;             // NDep or NJob

    QString SName, SKod;                  // the last successful search
    int Cd = 0;                           // the chosen row's key after "Выбрать"

    void bbCheckClick();
    void SBExitClick();
    void NFindClick();
    void NNextClick();
    // The bulk copy of the current row's short name into its employees' card rows.
    void BulkCopyClick();
    // The search on its own, as the dialog hands it over (0 by name, 1 by code).
    void search(int by, const QString &text);

protected:
    CatalogueWindow(catalogues::Kind kind, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool beforePost(db::DataSet &ds);
    bool beforeDelete(db::DataSet &ds);
    bool findFrom(int row, const QString &field, const QString &text);

    catalogues::Kind m_kind;
    std::unique_ptr<db::Transaction> m_tr;
    TFFindDJ *m_find = nullptr;
};

} // namespace personnel

// "Справочник подразделений". After Accepted the caller reads CdDep.
class TFSprDep : public personnel::CatalogueWindow
{
    Q_OBJECT

public:
    explicit TFSprDep(QWidget *parent = nullptr);
    int &CdDep = Cd;
    db::DataSet *&QDep = Q;
};

// "Справочник должностей". After Accepted the caller reads CdJob.
class TFSprJob : public personnel::CatalogueWindow
{
    Q_OBJECT

public:
    explicit TFSprJob(QWidget *parent = nullptr);
    int &CdJob = Cd;
    db::DataSet *&QJob = Q;
};
