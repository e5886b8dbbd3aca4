/*
 * Shows one employee's service periods in an editable grid and keeps his current department and
 * job in step with the last of them. The opener fills UID, CliN, CD, CJ and CTp, then FormShow
 * loads the rows. The callbacks of QHist prefill a new row, check a row before it is stored and,
 * after an insert, end the preceding open period. A dismissal started by the button runs through
 * fire, one continued on closing through FireMan, and both end in dismiss. Closing goes through
 * done, which lets FormClose settle pending edits and update the employee first.
 */
#include "personnel/TFNewHist.h"

#include "common/Refused.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Transaction.h"
#include "core/DateEdit.h"
#include "common/widgets/GridKit.h"
#include "personnel/ServiceHistory.h"
#include "personnel/TFFireDT.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kStart = QStringLiteral("DATE_START");
const QString kEnd = QStringLiteral("DATE_END");
const QString kDep = QStringLiteral("DEPARTMENT_ID");
const QString kJob = QStringLiteral("PROFESSION_ID");
}

TFNewHist::TFNewHist(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FNewHist"));
    setWindowTitle(QStringLiteral("Перемещения по службе (история)"));
    // Row changes are written through this transaction, which belongs to the window, while QHist
    // reads through the shared pFIBTrUrvSel.
    pFIBTrHist = std::make_unique<db::Transaction>(MainDM->pFIBdbUrv);
    // The grid's lookup columns show names from these two shared lists, so both must be open
    // before the grid is built.
    if (!MainDM->QJob->isOpen())
        MainDM->QJob->open();
    if (!MainDM->QDep->isOpen())
        MainDM->QDep->open();

    QHist = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QHist->setObjectName(QStringLiteral("QHist"));
    const QString cols = QStringLiteral("DEPARTMENT_ID, PROFESSION_ID, DATE_START, DATE_END, REASON, NAKAZ, CODE, USER_ID");
    // The order matters: last() is taken throughout as the latest period, and CODE decides between
    // two periods that start on the same day.
    QHist->setSelectSql(QStringLiteral("select ") + cols
                        + QStringLiteral(" from PERS_HISTORY where USER_ID = :pID\norder by DATE_START, CODE"));
    QHist->setInsertSql(QStringLiteral("insert into PERS_HISTORY (") + cols
                        + QStringLiteral(") values (:DEPARTMENT_ID, :PROFESSION_ID, :DATE_START, :DATE_END, :REASON, "
                                         ":NAKAZ, :CODE, :USER_ID)"));
    QHist->setUpdateSql(QStringLiteral(
        "update PERS_HISTORY set DEPARTMENT_ID = :DEPARTMENT_ID, PROFESSION_ID = :PROFESSION_ID, "
        "DATE_START = :DATE_START, DATE_END = :DATE_END, REASON = :REASON, NAKAZ = :NAKAZ, USER_ID = :USER_ID "
        "where CODE = :OLD_CODE"));
    QHist->setDeleteSql(QStringLiteral("delete from PERS_HISTORY where CODE = :OLD_CODE"));
    QHist->setRefreshSql(QStringLiteral("select ") + cols + QStringLiteral(" from PERS_HISTORY where CODE = :CODE"));
    QHist->setKeyField(QStringLiteral("CODE"));
    QHist->setGenerator(QStringLiteral("GEN_HISTORY"), QStringLiteral("CODE"));
    QHist->setUpdateTransaction(pFIBTrHist.get(), true);
    QHist->setDisplayLabel(kDep, QStringLiteral("Подразделение"));
    QHist->setDisplayLabel(kJob, QStringLiteral("Должность"));
    QHist->setDisplayLabel(kStart, QStringLiteral("Дата начала"));
    QHist->setDisplayLabel(kEnd, QStringLiteral("Дата окончания"));
    QHist->setMayBeEmpty({kEnd});   // a period still open
    QHist->setDisplayLabel(QStringLiteral("REASON"), QStringLiteral("Причина окончания"));
    QHist->setDisplayLabel(QStringLiteral("NAKAZ"), QStringLiteral("№ приказа"));
    QHist->beforePost = [this](db::DataSet &ds) { return beforePost(ds); };
    QHist->afterPost = [this](db::DataSet &ds) { afterPost(ds); };
    QHist->onNewRecord = [this](db::DataSet &ds) { newRecord(ds); };
    QHist->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить запись?"), this); };

    // mid(0, 6) keeps DEPARTMENT_ID to NAKAZ and leaves CODE and USER_ID out of the grid.
    // Reordering cols therefore changes the visible columns too, and its separator must stay a
    // comma with one space.
    DBGrid1 = gridkit::makeGrid(this, QHist, cols.split(QStringLiteral(", ")).mid(0, 6), false);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    {
        // REASON is stored as a number. FormClose tests for 3, so the key for a dismissal must
        // stay the same in both places. Empty is allowed because a period still open has no reason
        // for ending.
        auto *reason = new gridkit::LookupDelegate({{2, QStringLiteral("перемещение")}, {3, QStringLiteral("увольнение")}});
        reason->setAllowEmpty(true);
        gridkit::showFields(DBGrid1, QHist, cols.split(QStringLiteral(", ")).mid(0, 6),
                            {{kDep, new gridkit::LookupDelegate(MainDM->QDep, QStringLiteral("CODE"), QStringLiteral("NAME"))},
                             {kJob, new gridkit::LookupDelegate(MainDM->QJob, QStringLiteral("PROFESSION_ID"),
                                                                QStringLiteral("NAME"))},
                             {kStart, new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date)},
                             {kEnd, new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date)},
                             {QStringLiteral("REASON"), reason},
                             {QStringLiteral("NAKAZ"), new gridkit::TextDelegate(50)}},
                            {{kDep, 240}, {kJob, 200}, {kStart, 100}, {kEnd, 110}, {QStringLiteral("REASON"), 130}});
    }
    DBNavigator1 = new core::DbNavigator(QHist, core::DbNavigator::All, this);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f = Label1->font();
    f.setBold(true);
    Label1->setFont(f);
    BBFire = core::makeButton(this, QStringLiteral("BBFire"), QStringLiteral("Уволить"));
    SBExit = new QToolButton(this);
    SBExit->setObjectName(QStringLiteral("SBExit"));
    SBExit->setText(QStringLiteral("Выход"));
    SBExit->setToolTip(QStringLiteral("Выход"));
    auto *top = new QHBoxLayout;
    top->addWidget(DBNavigator1);
    top->addWidget(BBFire);
    top->addStretch(1);
    top->addWidget(SBExit);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Label1);
    lay->addLayout(top);
    lay->addWidget(DBGrid1, 1);
    resize(940, 360);

    connect(BBFire, &QPushButton::clicked, this, &TFNewHist::BBFireClick);
    connect(SBExit, &QToolButton::clicked, this, &QDialog::reject);
}

TFNewHist::~TFNewHist()
{
    // Closed before the rollback because QHist writes through pFIBTrHist. As a child object QHist
    // is deleted only by the base class, after the transaction member is already gone.
    QHist->close();
    pFIBTrHist->rollback();
}

void TFNewHist::FormShow()
{
    try {
        // Closing first makes a repeated call load the rows of the UID set now.
        QHist->close();
        QHist->setParam(QStringLiteral("pID"), UID);
        QHist->open();
        QHist->last();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

void TFNewHist::newRecord(db::DataSet &ds)
{
    // The new period starts where the last one left: its department and job.
    int last = -1;
    // Finds the latest start among the other rows, so the result doesn't depend on where the new
    // row was inserted. With equal starts >= lets the later row win, which agrees with the order
    // by CODE.
    for (int r = 0; r < ds.recordCount(); ++r) {
        if (r == ds.currentRow())
            continue;
        if (last < 0 || ds.fieldAt(r, kStart).toDateTime() >= ds.fieldAt(last, kStart).toDateTime())
            last = r;
    }
    // 0 means there is nothing to copy. For a first period both fields stay empty: beforePost then
    // insists on a department and turns the missing job into 0.
    const int pDep = last < 0 ? 0 : ds.fieldAt(last, kDep).toInt();
    const int pJob = last < 0 ? 0 : ds.fieldAt(last, kJob).toInt();
    // Tells afterPost that the row about to be stored is a new one; edits of existing rows don't
    // touch their neighbours.
    InsMod = true;
    ds.setField(QStringLiteral("USER_ID"), UID);
    if (pDep > 0)
        ds.setField(kDep, pDep);
    if (pJob > 0)
        ds.setField(kJob, pJob);
}

// Returning false refuses the row after telling the user why. The start is checked first because
// the comparison with the end relies on it.
bool TFNewHist::beforePost(db::DataSet &ds)
{
    if (ds.field(kStart).isNull()) {
        core::showInformation(QStringLiteral("Укажите дату!"), this);
        return false;
    }
    if (ds.field(kDep).isNull() || ds.field(kDep).toInt() <= 0) {
        core::showInformation(QStringLiteral("Укажите подразделение!"), this);
        return false;
    }
    // An equal start and end pass, so a period may last a single day.
    if (!ds.field(kEnd).isNull() && ds.field(kEnd).toDateTime() < ds.field(kStart).toDateTime()) {
        core::showInformation(QStringLiteral("Дата окончания не может быть раньше даты начала!"), this);
        return false;
    }
    // A period without a job is stored as 0 instead of null; newRecord doesn't copy such a job
    // onwards.
    if (ds.field(kJob).isNull())
        ds.setField(kJob, 0);
    return true;
}

void TFNewHist::afterPost(db::DataSet &ds)
{
    if (!InsMod)
        return;
    // Cleared before anything is posted below: that post runs this callback again, and with the
    // flag still set it would go on to the next pair of rows.
    InsMod = false;
    // The period before the latest one, still open, ends the day before the latest start.
    try {
        // Reloading puts the new row in its place by start date, so that the last row really is
        // the latest period.
        ds.reopen();
        ds.last();
        const int last = ds.currentRow();
        // With a single period there is no earlier one to end.
        if (last < 1)
            return;
        const QVariant code = ds.field(QStringLiteral("CODE"));
        const QDateTime latest = ds.field(kStart).toDateTime();
        ds.setCurrentRow(last - 1);
        // For example, with a period open since 1 March and a new one from 15 June, the older gets
        // 14 June as its end. An end already entered is kept. If both start on 10 May, the end
        // would be 9 May, beforePost refuses it and the cancel leaves the older period open.
        if (ds.field(QStringLiteral("CODE")) != code && ds.field(kEnd).isNull()) {
            ds.setField(kEnd, latest.addDays(-1));
            if (!ds.post())
                ds.cancel();
        }
        ds.last();
    } catch (const std::exception &e) {
        ds.cancel();
        core::reportException(e);
    }
}

// For a last period that already has its end date: the dismissal is told not to end it and gets no
// order number.
bool TFNewHist::FireMan(const QDate &dUv)
{
    return dismiss(dUv, false, {});
}

// Gathers the employee and the global dismissal settings and leaves the database work to
// personnel::history. A refusal is shown as a warning, another failure as an error with its
// reason; either returns false with CTp unchanged.
bool TFNewHist::dismiss(const QDate &dUv, bool endsLastPeriod, const QString &order)
{
    personnel::history::Dismissal d;
    d.userId = UID;
    d.cliN = CliN;
    d.day = dUv;
    d.fireKind = GFireKind;
    d.fireKindName = GFireKindName;
    d.operNick = GOperNick;
    d.endsLastPeriod = endsLastPeriod;
    d.order = order;
    try {
        personnel::history::dismiss(MainDM->pFIBdbUrv, d);
    } catch (const common::Refused &r) {
        core::showWarning(r.text(), this);
        return false;
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при увольнении сотрудника: "), e), this);
        return false;
    }
    // Once CTp equals GFireKind, FormClose no longer offers to continue the dismissal. A kind of 0
    // leaves CTp as it was.
    if (GFireKind > 0)
        CTp = GFireKind;
    return true;
}

bool TFNewHist::fire(const QDate &day, const QString &order)
{
    // A row being typed is stored first: the dismissal ends the latest period as stored.
    if (QHist->state() != db::DataSet::State::Browse && QHist->state() != db::DataSet::State::Inactive) {
        DBNavigator1->takeOpenEditor();
        try {
            // If the typed row can't be stored, the dismissal isn't started at all.
            if (!QHist->post())
                return false;
        } catch (const std::exception &e) {
            core::reportException(e);
            return false;
        }
    }
    // The end of his last period and the rest of the dismissal in one transaction: refused or
    // failed, none of it is stored.
    const bool ok = dismiss(day, true, order);
    // The list is reloaded whether the dismissal succeeded or not. A failure here is reported but
    // doesn't change the result, which speaks only of the dismissal.
    try {
        QHist->reopen();
        QHist->last();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    return ok;
}

void TFNewHist::BBFireClick()
{
    if (!core::askYesNo(QStringLiteral("При увольнении все графики этого сотрудника после даты увольнения будут удалены, "
                                       "срок действия его пропуска будет ограничен. ")
                            + QLatin1Char('\n') + QStringLiteral("Выполнить увольнение?"),
                        this))
        return;
    TFFireDT dlg(this);
    if (dlg.exec() != QDialog::Accepted) {
        // Cancelling the date window only brings the cursor back to the latest period.
        QHist->last();
        return;
    }
    fire(dlg.DE1->date(), dlg.Edit1->text());
}

bool TFNewHist::FormClose()
{
    // A period being typed is asked about, as in every grid window: "Да" saves it with its
    // checks (a refusal keeps the window open), "Нет" takes it back.
    if (!gridkit::settlePendingRows(this))
        return false;
    if (!QHist->isOpen() || QHist->isEmpty())
        return true;   // without periods the employee keeps his department and job
    // The steps below read the current row, so the cursor must stand on the latest period wherever
    // the user left it.
    QHist->last();
    const int dep = QHist->field(kDep).toInt();
    const int job = QHist->field(kJob).toInt();
    // A difference in either value is enough: with CD 5 and CJ 2, a last period of department 5
    // and job 3 updates the employee. A period without a department never overwrites his data.
    if (dep > 0 && (dep != CD || job != CJ)) {
        core::showInformation(QStringLiteral("Последняя запись в истории сотрудника не совпадает с его текущим служебным "
                                             "положением! Данные сотрудника будут изменены соответственно истории."),
                              this);
        try {
            personnel::history::followLastPeriod(MainDM->pFIBdbUrv, UID, CliN, dep, job);
        } catch (const std::exception &e) {
            core::reportException(e);
            return false;
        }
        // Taken over only after the update succeeded, because the opener reads CD and CJ as the
        // stored values.
        CD = dep;
        CJ = job;
    }
    // Catches a dismissal typed straight into the grid: the last period has an end and reason 3,
    // but the employee's kind isn't yet the dismissal kind. Answering no, or a failed dismissal,
    // still lets the window close.
    if (!QHist->field(kEnd).isNull() && QHist->field(QStringLiteral("REASON")).toInt() == 3 && CTp != GFireKind) {
        if (core::askYesNo(QStringLiteral("Сотрудник уволен. Продолжить процедуру увольнения?"), this))
            FireMan(QHist->field(kEnd).toDate());
    }
    return true;
}

void TFNewHist::done(int r)
{
    // FormClose shows message boxes, which keep handling events; another attempt to close during
    // them is ignored so that its steps don't run twice.
    if (m_closing)
        return;
    m_closing = true;
    const bool close = FormClose();
    m_closing = false;
    if (close)
        QDialog::done(r);
}
