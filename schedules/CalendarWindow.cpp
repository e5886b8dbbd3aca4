/*
 * Builds a dialog around one dataset, with a navigator and exit button above a grid. A derived
 * class constructs it, calls makeDataSet(), completes the dataset and then calls build(), which
 * needs m_ds to exist and opens it as its last step. Reading goes through a transaction shared
 * from MainDM, while changes go through the window's own m_trWork. Closing passes through done(),
 * which can keep the window open.
 */
#include "schedules/CalendarWindow.h"

#include "common/widgets/GridKit.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "schedules/DayGrid.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace schedules {

CalendarWindow::CalendarWindow(QWidget *parent, const QString &objectName, const QString &caption, int helpTopic)
    : QDialog(parent)
    , m_trWork(MainDM->pFIBdbUrv)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    core::setHelpContext(this, helpTopic);
}

db::DataSet *CalendarWindow::makeDataSet(const QString &name)
{
    m_ds = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    m_ds->setObjectName(name);
    m_ds->setUpdateTransaction(&m_trWork, true);
    // The user's answer is returned to the dataset, so the question belongs to the dataset's
    // delete and not to one particular button.
    m_ds->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить запись?"), this); };
    return m_ds;
}

void CalendarWindow::build(const QStringList &fields, bool canEdit,
                           const QList<QPair<QString, QAbstractItemDelegate *>> &delegates,
                           const QList<QPair<QString, int>> &widths)
{
    // The editing right is applied to the dataset, the grid and the navigator alike, so that none
    // of them offers a change the others refuse.
    m_ds->setReadOnly(!canEdit);
    DBGrid = gridkit::makeGrid(this, m_ds, fields, !canEdit);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    gridkit::showFields(DBGrid, m_ds, fields, delegates, widths);
    DBNavigator = new core::DbNavigator(m_ds, core::DbNavigator::All, this);
    DBNavigator->setReadOnly(!canEdit);
    const QList<QPair<core::DbNavigator::Button, QString>> hints{
        {core::DbNavigator::First, QStringLiteral("Перейти к первой записи")},
        {core::DbNavigator::Prior, QStringLiteral("Перейти к предыдущей записи")},
        {core::DbNavigator::Next, QStringLiteral("Перейти к следующей записи")},
        {core::DbNavigator::Last, QStringLiteral("Перейти к последней записи")},
        {core::DbNavigator::Insert, QStringLiteral("Добавить новую запись")},
        {core::DbNavigator::Delete, QStringLiteral("Удалить запись")},
        {core::DbNavigator::Edit, QStringLiteral("Редактировать запись")},
        {core::DbNavigator::Post, QStringLiteral("Сохранить изменения")},
        {core::DbNavigator::Cancel, QStringLiteral("Отменить изменения")}};
    for (const auto &h : hints)
        DBNavigator->button(h.first)->setToolTip(h.second);
    SBExit = new QToolButton(this);
    SBExit->setObjectName(QStringLiteral("SBExit"));
    SBExit->setToolTip(QStringLiteral("Выход"));
    SBExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    auto *top = new QHBoxLayout;
    top->addWidget(DBNavigator);
    top->addStretch(1);
    top->addWidget(SBExit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(DBGrid, 1);
    resize(480, 420);
    connect(SBExit, &QToolButton::clicked, this, &QDialog::accept);
    // Opening comes after the layout is complete, so a failure is reported and still leaves a
    // window that can be closed; the exception does not leave build().
    try {
        m_ds->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// QDialog routes accept() and reject() through here, so the exit button and Escape both settle
// pending rows first. Returning without calling the base class is what keeps the dialog open.
void CalendarWindow::done(int r)
{
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}

} // namespace schedules
