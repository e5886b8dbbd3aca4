#pragma once

#include "db/Transaction.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QAbstractItemDelegate;
class QTableView;
class QToolButton;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

namespace schedules {

// The layout the three calendar windows share: a navigator and an exit button on top, an
// editable grid over one dataset below. The dataset edits its table through a transaction
// of its own that commits every posted or deleted row at once, so other programs see each
// change as soon as it is made and nothing waits for the window to close.
class CalendarWindow : public QDialog
{
    Q_OBJECT

public:
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;
    db::DataSet *dataset() const { return m_ds; }
    QTableView *DBGrid = nullptr;
    core::DbNavigator *DBNavigator = nullptr;
    QToolButton *SBExit = nullptr;

protected:
    CalendarWindow(QWidget *parent, const QString &objectName, const QString &caption, int helpTopic);
    // Declares the dataset (select, modify SQL, key) before build().
    db::DataSet *makeDataSet(const QString &name);
    // Lays out the grid over the given fields; read-only without the editing right.
    void build(const QStringList &fields, bool canEdit,
               const QList<QPair<QString, QAbstractItemDelegate *>> &delegates = {},
               const QList<QPair<QString, int>> &widths = {});

    db::Transaction m_trWork;
    db::DataSet *m_ds = nullptr;
};

} // namespace schedules
