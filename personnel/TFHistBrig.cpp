/*
 * Edits one employee's brigade memberships in a grid whose data set does not write the changes
 * itself. openFor picks the employee and loads the rows, so it has to run before anything is
 * edited. A post goes through beforePost, which checks the row and stores it by saveMember; a
 * delete goes through beforeDelete and removeMember. The bool these hooks return tells the data
 * set whether to go on, and afterPost then reloads the list. UID ties the query, new rows, checks
 * and writes to the same employee.
 */
#include "personnel/TFHistBrig.h"

#include "common/Refused.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "core/MembershipStore.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "common/widgets/GridKit.h"
#include "personnel/ServiceHistory.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kStart = QStringLiteral("DATE_START");
const QString kEnd = QStringLiteral("DATE_END");
const QString kBrig = QStringLiteral("COD_BRIG");
const QString kCode = QStringLiteral("CODE");

QString ddmmyyyy(const QDate &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}
} // namespace

TFHistBrig::TFHistBrig(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FHistBrig"));
    setWindowTitle(QStringLiteral("Перемещения по бригадам"));
    pFIBTrWork = std::make_unique<db::Transaction>(MainDM->pFIBdbUrv);

    QBrig = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QBrig->setSelectSql(QStringLiteral("select d.NAME||' / '||b.KOD||' '||b.NAIM as DNM, b.CODE, b.COD_DEP\n"
                                       "from BRIGTAB b left join DEPARTMENT d on d.CODE = b.COD_DEP\n"
                                       "order by d.NAME, b.KOD, b.NAIM"));
    QBrig->setKeyField(kCode);
    QBrig->open();

    QWork = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QWork->setObjectName(QStringLiteral("QWork"));
    // CODE breaks ties between memberships with the same start, so their order does not change
    // from one reload to the next. The query is not opened here, because :pID gets its value in
    // openFor.
    QWork->setSelectSql(QStringLiteral("select COD_BRIG, DATE_START, DATE_END, CODE, USER_ID from CLI_IN_BRIG\n"
                                       "where USER_ID = :pID\norder by DATE_START, CODE"));
    // The row and the memberships it ends are written together before the post by the one
    // membership writer (which locks the employee's rows first); the post itself only confirms
    // that the stored row is there.
    QWork->setInsertSql(QStringLiteral("update CLI_IN_BRIG set CODE = CODE where CODE = :CODE"));
    QWork->setUpdateSql(QStringLiteral("update CLI_IN_BRIG set CODE = CODE where CODE = :CODE"));
    // The same for a delete: the writer deletes the row behind the same lock before the list
    // lets it go; the statement itself finds nothing left.
    QWork->setDeleteSql(QStringLiteral("update CLI_IN_BRIG set CODE = CODE where CODE = :OLD_CODE"));
    QWork->setKeyField(kCode);
    QWork->setUpdateTransaction(pFIBTrWork.get(), true);
    QWork->setDisplayLabel(kBrig, QStringLiteral("В бригаде"));
    QWork->setDisplayLabel(kStart, QStringLiteral("С"));
    QWork->setDisplayLabel(kEnd, QStringLiteral("По"));
    QWork->setMayBeEmpty({kEnd});   // still a member
    // UID is read when a row is created, not when the hook is set, so rows added after another
    // openFor belong to the new employee.
    QWork->onNewRecord = [this](db::DataSet &ds) { ds.setField(QStringLiteral("USER_ID"), UID); };
    QWork->beforePost = [this](db::DataSet &ds) { return beforePost(ds); };
    QWork->afterPost = [this](db::DataSet &ds) { afterPost(ds); };
    QWork->beforeDelete = [this](db::DataSet &ds) { return beforeDelete(ds); };

    DBGrid1 = gridkit::makeGrid(this, QWork, {kBrig, kStart, kEnd}, false);
    // The brigade column holds a code; its delegate is given CODE as the key and DNM as the text
    // from QBrig.
    gridkit::showFields(DBGrid1, QWork, {kBrig, kStart, kEnd},
                        {{kBrig, new gridkit::LookupDelegate(QBrig, kCode, QStringLiteral("DNM"))},
                         {kStart, new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date)},
                         {kEnd, new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date)}},
                        {{kBrig, 340}, {kStart, 110}});
    DBNavigator1 = new core::DbNavigator(QWork, core::DbNavigator::All, this);
    LFio = new QLabel(this);
    LFio->setObjectName(QStringLiteral("LFio"));
    SBExit = new QToolButton(this);
    SBExit->setText(QStringLiteral("Выход"));
    SBExit->setToolTip(QStringLiteral("Выход"));
    auto *top = new QHBoxLayout;
    top->addWidget(DBNavigator1);
    top->addStretch(1);
    top->addWidget(SBExit);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(LFio);
    lay->addLayout(top);
    lay->addWidget(DBGrid1, 1);
    resize(640, 320);
    // QDialog::reject ends in the virtual done(), so this button also passes the check for pending
    // rows there.
    connect(SBExit, &QToolButton::clicked, this, &QDialog::reject);
}

TFHistBrig::~TFHistBrig()
{
    // QWork is a child widget's object that Qt deletes in the base destructor, after pFIBTrWork is
    // already destroyed. It is therefore closed here, while its update transaction still exists,
    // and only then is the transaction rolled back.
    QWork->close();
    pFIBTrWork->rollback();
}

void TFHistBrig::openFor(int userId, const QString &fio)
{
    UID = userId;
    LFio->setText(fio);
    // The set is closed before its parameter changes, so the method can be called again for
    // another employee.
    QWork->close();
    QWork->setParam(QStringLiteral("pID"), userId);
    QWork->open();
}

// Returns true only when saveMember has already stored the row; false stops the post. The checks
// run from cheap to costly: filled fields, date order, service periods, and the write last.
bool TFHistBrig::beforePost(db::DataSet &ds)
{
    if (ds.field(kBrig).isNull()) {
        core::showInformation(QStringLiteral("Не выбрана бригада!"), this);
        return false;
    }
    if (ds.field(kStart).isNull()) {
        core::showInformation(QStringLiteral("Не указана дата, начиная с которой сотрудник числился в бригаде!"), this);
        return false;
    }
    const QDate start = ds.field(kStart).toDate();
    // A null end becomes an invalid QDate, which stands for "still a member" through the rest of
    // the method.
    const QDate end = ds.field(kEnd).isNull() ? QDate() : ds.field(kEnd).toDate();
    // Equal dates pass, so a membership of a single day is allowed.
    if (end.isValid() && end < start) {
        core::showInformation(QStringLiteral("Дата окончания пребывания в бригаде не может быть раньше даты начала!"),
                              this);
        return false;
    }
    db::Connection &conn = MainDM->pFIBdbUrv;
    // The service periods in the brigade's department that touch the membership.
    {
        // The inner block limits the life of this reading transaction: it is over before
        // saveMember starts to write.
        db::Transaction tr(conn, db::TransactionParams::reading());
        db::Query dep(conn, tr, QStringLiteral("select COD_DEP from BRIGTAB where CODE = :pB"));
        dep.setParam(QStringLiteral("pB"), ds.field(kBrig));
        const QVariant depCode = dep.scalar();
        QList<personnel::history::Period> periods;
        // With no department the list stays empty, and membershipRefusal decides on that.
        if (!depCode.isNull()) {
            // Two spans touch when each starts no later than the other ends. For a membership from
            // the 10th to the 20th, a period ending on the 10th is fetched and one starting on the
            // 21st is not.
            db::Query q(conn, tr,
                        QStringLiteral("select DATE_START, DATE_END from PERS_HISTORY where USER_ID = :pID and "
                                       "DEPARTMENT_ID = :pDep and DATE_START <= :pD2 and "
                                       "(DATE_END >= :pD1 or DATE_END is null) order by DATE_START, CODE"));
            q.setParam(QStringLiteral("pID"), UID);
            q.setParam(QStringLiteral("pDep"), depCode);
            q.setParam(QStringLiteral("pD1"), QDateTime(start, QTime(0, 0)));
            // A null parameter would make the comparison match nothing, so an open membership gets
            // a far end date. Service periods that start years after the membership are then
            // fetched too.
            q.setParam(QStringLiteral("pD2"), QDateTime(end.isValid() ? end : QDate(2500, 12, 1), QTime(0, 0)));
            q.exec();
            while (q.next())
                periods.append({q.value(0).toDate(), q.isNull(1) ? QDate() : q.value(1).toDate()});
            q.close();
        }
        const QString refusal = personnel::history::membershipRefusal(periods, start, end);
        if (!refusal.isEmpty()) {
            core::showInformation(refusal, this);
            return false;
        }
    }
    // One brigade a day: an earlier open membership ends the day before, any other that
    // shares a day refuses the change.
    const bool inserting = ds.state() == db::DataSet::State::Insert;
    QList<core::memberships::Conflict> conflicts;
    int newCode = 0;
    core::memberships::EditOutcome outcome;
    try {
        // Code 0 marks a new row; an existing one is named by its old key. conflicts and newCode
        // are filled by the call and read below only for Refused and Saved respectively.
        outcome = core::memberships::saveMember(conn, UID, inserting ? 0 : ds.oldField(kCode).toInt(),
                                                ds.field(kBrig).toInt(), start, end, &conflicts, &newCode);
    } catch (const common::Refused &r) {   // past his dismissal, or he was deleted: the row stays in edit
        core::showWarning(r.text(), this);
        return false;
    }
    switch (outcome) {
    case core::memberships::EditOutcome::Saved:
        // The row takes the key it was stored under, because the confirming statement looks for
        // :CODE and afterPost returns to the row by it.
        if (inserting)
            ds.setField(kCode, newCode);
        return true;
    case core::memberships::EditOutcome::EndBeforeStart:
        core::showInformation(QStringLiteral("Дата окончания пребывания в бригаде не может быть раньше даты начала!"),
                              this);
        return false;
    case core::memberships::EditOutcome::RowGone:
        core::showWarning(QStringLiteral("Запись о пребывании в бригаде удалена другим пользователем."), this);
        return false;
    case core::memberships::EditOutcome::BrigadeGone:
        core::showWarning(QStringLiteral("Бригада удалена другим пользователем."), this);
        return false;
    case core::memberships::EditOutcome::Busy:   // the row stays in edit for another try
        core::showWarning(core::memberships::BusyText, this);
        return false;
    case core::memberships::EditOutcome::Refused: {
        // Only the first conflict is named, even when there are several. For an open membership
        // the "по" part is left out, since it has no end date to print.
        const core::memberships::Period &c = conflicts.first().period;
        QString text = QStringLiteral("Сотрудник c ") + ddmmyyyy(c.start);
        if (!c.isOpen())
            text += QStringLiteral(" по ") + ddmmyyyy(c.end);
        text += QStringLiteral(" записан в бригаду \"") + conflicts.first().brigadeText
            + QStringLiteral("\". Человек не может находиться одновременно в 2-х бригадах. Изменения не принимаются!");
        core::showInformation(text, this);
        return false;
    }
    }
    // Every outcome listed above returns by itself; a value outside the list refuses the post.
    return false;
}

// Here true means that the list may drop the row, not that this call deleted it: a row already
// gone also gives true. A "no" to the question leaves before the database is touched.
bool TFHistBrig::beforeDelete(db::DataSet &ds)
{
    if (!core::askYesNo(QStringLiteral("Удалить запись?"), this))
        return false;
    switch (core::memberships::removeMember(MainDM->pFIBdbUrv, ds.field(kCode).toInt(), UID)) {
    case core::memberships::RemoveOutcome::Removed:
        return true;
    case core::memberships::RemoveOutcome::RowGone:   // gone already: the list lets it go too
        core::showWarning(QStringLiteral("Запись о пребывании в бригаде удалена другим пользователем."), this);
        return true;
    case core::memberships::RemoveOutcome::Busy:   // the row stays for another try
        core::showWarning(core::memberships::BusyText, this);
        return false;
    }
    return false;
}

void TFHistBrig::afterPost(db::DataSet &ds)
{
    // Other rows may have got new ends: show them as stored.
    const QVariant code = ds.field(kCode);
    // The key is read before the reload, which replaces the rows, and is used afterwards to return
    // to the same one. If the new membership starts on the 10th, an earlier open one now shows the
    // 9th as its end.
    ds.reopen();
    ds.locateKey(code);
}

// Returning without QDialog::done leaves the window open, whichever way the user tried to close
// it.
void TFHistBrig::done(int r)
{
    // A row added and left as it came goes without a word; one begun and unfinished keeps the
    // window open with what is missing.
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}
