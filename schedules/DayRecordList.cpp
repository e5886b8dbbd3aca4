/*
 * Runs the add, edit, delete and month search commands of a record list over one dataset.
 * makeCommands stores that dataset and builds the navigators, so it must have run before a menu
 * command fires. Adding and editing both end in openDialog, which calls m_dialog, so setDayDialog
 * must have been called by then too. The employee is asked of Browser at each command, which makes
 * the commands follow its current choice.
 */
#include "schedules/DayRecordList.h"

#include "core/DbNavigator.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "schedules/DeviationBrowser.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {
const QString kCode = QStringLiteral("CODE");
}

DayRecordList::DayRecordList(const Frame &frame, QWidget *parent)
    : DeviationWindow(frame, parent)
{
}

void DayRecordList::makeCommands(QWidget *records, db::DataSet *ds, const QString &dateField, const QString &insertCaption,
                                 const QString &editCaption)
{
    m_ds = ds;
    m_dateField = dateField;
    DBNavigator1 = new core::DbNavigator(ds, core::DbNavigator::First | core::DbNavigator::Last, records);
    DBNavigator2 = new core::DbNavigator(ds, core::DbNavigator::Delete, records);
    DBNavigator3 = new core::DbNavigator(ds, core::DbNavigator::Post | core::DbNavigator::Cancel, records);
    // m_canEdit must have its final value before this call, as the controls are set from it once.
    // The handlers test it again, which also covers the menu items.
    DBNavigator2->setReadOnly(!m_canEdit);
    DBNavigator3->setReadOnly(!m_canEdit);
    SBInsert = core::makeButton(records, QStringLiteral("SBInsert"), insertCaption);
    SBEdit = core::makeButton(records, QStringLiteral("SBEdit"), editCaption);
    SBInsert->setEnabled(m_canEdit);
    SBEdit->setEnabled(m_canEdit);
    connect(SBInsert, &QPushButton::clicked, this, &DayRecordList::SBInsertClick);
    connect(SBEdit, &QPushButton::clicked, this, &DayRecordList::SBEditClick);
}

QMenuBar *DayRecordList::startListMenu(const QString &addItem, const QString &deleteItem)
{
    QMenuBar *menu = startMenu(addItem, deleteItem);
    connect(NAdd, &QAction::triggered, this, &DayRecordList::SBInsertClick);
    connect(NDel, &QAction::triggered, this, [this] {
        if (m_canEdit && m_ds->isOpen() && !m_ds->isEmpty())
            DBNavigator2->doDelete();
    });
    return menu;
}

void DayRecordList::addMonthSearch(QMenu *search, const QString &item, const QString &caption, const QString &groupCaption)
{
    m_findCaption = caption;
    m_findGroup = groupCaption;
    QAction *nFUv = search->addAction(item);
    nFUv->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
    connect(nFUv, &QAction::triggered, this, &DayRecordList::NFUvClick);
}

int DayRecordList::currentUserId() const
{
    return Browser->currentUserId();
}

QString DayRecordList::currentFio() const
{
    return Browser->currentFio();
}

void DayRecordList::openDialog(const QDate &date, int code)
{
    m_dialog(date);
    // m_dialog returns only after the dialog has closed and gives no result, so the records are
    // read again even after a cancel.
    Browser->readRecords(m_ds, Browser->currentUserId());
    if (code != 0)
        m_ds->locateKey(code);
}

void DayRecordList::SBInsertClick()
{
    if (!m_canEdit || Browser->currentUserId() == 0)
        return;
    // The invalid date makes m_dialog skip loadDate, and code 0 means there is no record to return
    // to.
    openDialog({}, 0);
}

void DayRecordList::SBEditClick()
{
    if (!m_canEdit || Browser->currentUserId() == 0 || !m_ds->isOpen() || m_ds->currentRow() < 0)
        return;
    // Date and code are taken as values before openDialog reads the dataset again, so they outlast
    // the current row.
    openDialog(m_ds->field(m_dateField).toDateTime().date(), m_ds->field(kCode).toInt());
}

void DayRecordList::NFUvClick()
{
    QDate month;
    if (!Browser->findMonth(m_findCaption, m_findGroup, &month))
        return;
    const QDateTime first = month.startOfDay();
    const QDateTime last = QDateTime(QDate(month.year(), month.month(), month.daysInMonth()), QTime(23, 59, 59));
    // A record matches when it overlaps the month, not only when it begins in it: for 1 March 2024
    // the limits are 1 March 00:00 and 31 March 23:59:59, and a record from 28 February to 2 March
    // is found. Without a match the current row stays.
    for (int i = 0; m_ds->isOpen() && i < m_ds->recordCount(); ++i)
        if (m_ds->fieldAt(i, QStringLiteral("DATEND")).toDateTime() >= first
            && m_ds->fieldAt(i, QStringLiteral("DATBEG")).toDateTime() <= last) {
            m_ds->setCurrentRow(i);
            break;
        }
}
