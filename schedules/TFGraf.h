/*
 * Declares a dialog that keeps a chosen department and a date range beside three data sets, one
 * each for employees, month schedules and day rows. The scroll handlers named after QSotr and
 * QGraf mark the path from an employee to the months and from a month to the days. Month and day
 * data each have a transaction of their own, and name lookups go through caches held by the
 * window.
 */
#pragma once

#include "db/Transaction.h"
#include "schedules/ScheduleStore.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <memory>

class DepTreePanel;
class PeriodBar;
class QAction;
class QLabel;
class QTableView;
class QToolButton;
class TFFindCli;
class TFNewGr;
class TFParNewGr;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

// "Рабочие графики сотрудников": departments, their employees, each employee's months and the
// day rows of the current month; builds, edits, copies and deletes month schedules.
class TFGraf : public QDialog
{
    Q_OBJECT

public:
    explicit TFGraf(QWidget *parent = nullptr);
    // Declared here and defined elsewhere because FindCli is a unique_ptr to a type that is only
    // forward declared; destroying it needs the complete TFFindCli.
    ~TFGraf() override;

    int CdDep = 0;
    QDate DG1;
    QDate DG2;

    DepTreePanel *DepPanel = nullptr;
    PeriodBar *Period = nullptr;
    db::DataSet *QSotr = nullptr;
    db::DataSet *QGraf = nullptr;
    db::DataSet *QTT = nullptr;
    QTableView *DBGridEh1 = nullptr;
    QTableView *DBGridGraf = nullptr;
    QTableView *DBGridTT = nullptr;
    core::DbNavigator *NavGraf = nullptr;
    core::DbNavigator *NavTT = nullptr;
    QLabel *LSotr = nullptr;
    QLabel *StatusBar = nullptr;
    QToolButton *SBInsert = nullptr;
    QToolButton *SBEdit = nullptr;
    QToolButton *SBCopy = nullptr;
    QToolButton *SBSdvig = nullptr;
    QToolButton *SBFind = nullptr;
    QToolButton *SBMan = nullptr;
    QToolButton *sbRep = nullptr;
    QToolButton *SBExit = nullptr;
    QToolButton *SBSmena = nullptr;
    QAction *NInsert = nullptr;
    QAction *NEdit = nullptr;
    QAction *NCopy = nullptr;
    QAction *NSdvig = nullptr;
    std::unique_ptr<TFFindCli> FindCli;

    void SBInsertClick();
    void SBEditClick();
    void SBCopyClick();
    void SBSdvigClick();
    void SBFindClick();
    void NFGrClick();
    void SBManClick();
    void sbRepClick();
    void DBGridTTColumns6EditButtonClick();
    void ComboNDatExit();
    void selectDepartment(int code);

private:
    void TreeDepChange(int code);
    void QSotrAfterScroll();
    void QGrafAfterScroll();
    bool settleDayEdit();
    void rereadMonths(int makeCurrent);
    void presetTarget(TFParNewGr &dlg);
    void applyTarget(TFParNewGr &dlg, TFNewGr &builder);
    QString templateName(int code) const;
    QString shiftName(int code) const;

    db::Transaction m_trGr;
    db::Transaction m_trTT;
    // Mutable so that const members such as templateName and shiftName are able to change the
    // caches.
    mutable schedules::store::CachedNames m_templates;
    mutable schedules::store::CachedNames m_shifts;
    // The key holds no year: 8 March is 3 * 100 + 8 = 308 in any year.
    QHash<int, bool> m_holidays;   // month * 100 + day
};
