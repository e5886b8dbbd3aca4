#include "personnel/TFHistBrig.h"

#include "core/DbNavigator.h"
#include "core/ErrorReport.h"
#include "core/Memberships.h"
#include "core/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "personnel/GridDelegates.h"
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
    QWork->setSelectSql(QStringLiteral("select COD_BRIG, DATE_START, DATE_END, CODE, USER_ID from CLI_IN_BRIG\n"
                                       "where USER_ID = :pID\norder by DATE_START, CODE"));
    QWork->setInsertSql(QStringLiteral("insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START, DATE_END) "
                                       "values (:CODE, :COD_BRIG, :USER_ID, :DATE_START, :DATE_END)"));
    QWork->setUpdateSql(QStringLiteral("update CLI_IN_BRIG set COD_BRIG = :COD_BRIG, DATE_START = :DATE_START, "
                                       "DATE_END = :DATE_END where CODE = :OLD_CODE"));
    QWork->setDeleteSql(QStringLiteral("delete from CLI_IN_BRIG where CODE = :OLD_CODE"));
    QWork->setKeyField(kCode);
    QWork->setGenerator(QStringLiteral("CLI_GEN_BRIG"), kCode);
    // The row and the memberships it ends are committed together (afterPost).
    QWork->setUpdateTransaction(pFIBTrWork.get(), false);
    QWork->setDisplayLabel(kBrig, QStringLiteral("В бригаде"));
    QWork->setDisplayLabel(kStart, QStringLiteral("С"));
    QWork->setDisplayLabel(kEnd, QStringLiteral("По"));
    QWork->onNewRecord = [this](db::DataSet &ds) { ds.setField(QStringLiteral("USER_ID"), UID); };
    QWork->beforePost = [this](db::DataSet &ds) { return beforePost(ds); };
    QWork->afterPost = [this](db::DataSet &ds) { afterPost(ds); };
    QWork->afterDelete = [this](db::DataSet &) { pFIBTrWork->commit(); };
    QWork->beforeDelete = [this](db::DataSet &) {
        pFIBTrWork->rollback();
        return core::askYesNo(QStringLiteral("Удалить запись?"), this);
    };

    DBGrid1 = core::makeGrid(this, QWork, {kBrig, kStart, kEnd}, false);
    DBGrid1->setItemDelegateForColumn(0, new personnel::LookupDelegate(QBrig, kCode, QStringLiteral("DNM"), DBGrid1));
    DBGrid1->setItemDelegateForColumn(1, new personnel::DateDelegate(DBGrid1));
    DBGrid1->setItemDelegateForColumn(2, new personnel::DateDelegate(DBGrid1));
    personnel::keepShownColumns(DBGrid1, QWork, {kBrig, kStart, kEnd}, {340, 110});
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
    connect(SBExit, &QToolButton::clicked, this, &QDialog::reject);
}

TFHistBrig::~TFHistBrig()
{
    QWork->close();
    pFIBTrWork->rollback();
}

void TFHistBrig::openFor(int userId, const QString &fio)
{
    UID = userId;
    LFio->setText(fio);
    QWork->close();
    QWork->setParam(QStringLiteral("pID"), userId);
    QWork->open();
}

bool TFHistBrig::beforePost(db::DataSet &ds)
{
    // Whatever a failed earlier post left in the transaction goes.
    pFIBTrWork->rollback();
    if (ds.field(kBrig).isNull()) {
        core::showInformation(QStringLiteral("Не выбрана бригада!"), this);
        return false;
    }
    if (ds.field(kStart).isNull()) {
        core::showInformation(QStringLiteral("Не указана дата, начиная с которой сотрудник числился в бригаде!"), this);
        return false;
    }
    const QDate start = ds.field(kStart).toDate();
    const QDate end = ds.field(kEnd).isNull() ? QDate() : ds.field(kEnd).toDate();
    if (end.isValid() && end < start) {
        core::showInformation(QStringLiteral("Дата окончания пребывания в бригаде не может быть раньше даты начала!"),
                              this);
        return false;
    }
    db::Connection &conn = MainDM->pFIBdbUrv;
    db::Transaction &tr = *pFIBTrWork;
    try {
        tr.start();
        // The service periods in the brigade's department that touch the membership.
        db::Query dep(conn, tr, QStringLiteral("select COD_DEP from BRIGTAB where CODE = :pB"));
        dep.setParam(QStringLiteral("pB"), ds.field(kBrig));
        const QVariant depCode = dep.scalar();
        QList<personnel::history::Period> periods;
        if (!depCode.isNull()) {
            db::Query q(conn, tr,
                        QStringLiteral("select DATE_START, DATE_END from PERS_HISTORY where USER_ID = :pID and "
                                       "DEPARTMENT_ID = :pDep and DATE_START <= :pD2 and "
                                       "(DATE_END >= :pD1 or DATE_END is null) order by DATE_START, CODE"));
            q.setParam(QStringLiteral("pID"), UID);
            q.setParam(QStringLiteral("pDep"), depCode);
            q.setParam(QStringLiteral("pD1"), QDateTime(start, QTime(0, 0)));
            q.setParam(QStringLiteral("pD2"), QDateTime(end.isValid() ? end : QDate(2500, 12, 1), QTime(0, 0)));
            q.exec();
            while (q.next())
                periods.append({q.value(0).toDate(), q.isNull(1) ? QDate() : q.value(1).toDate()});
            q.close();
        }
        const QString refusal = personnel::history::membershipRefusal(periods, start, end);
        if (!refusal.isEmpty()) {
            tr.rollback();
            core::showInformation(refusal, this);
            return false;
        }
        // One brigade a day: an earlier open membership ends the day before, any other that
        // shares a day refuses the change.
        QList<core::memberships::Period> rows;
        db::Query all(conn, tr,
                      QStringLiteral("select m.CODE, m.COD_BRIG, m.DATE_START, m.DATE_END, b.KOD||' '||b.NAIM "
                                     "from CLI_IN_BRIG m left join BRIGTAB b on b.CODE = m.COD_BRIG "
                                     "where m.USER_ID = :pID"));
        all.setParam(QStringLiteral("pID"), UID);
        all.exec();
        QHash<int, QString> names;
        while (all.next()) {
            rows.append({all.value(0).toInt(), all.value(1).toInt(), all.value(2).toDate(),
                          all.isNull(3) ? QDate() : all.value(3).toDate()});
            names.insert(all.value(0).toInt(), all.value(4).toString());
        }
        all.close();
        const core::memberships::Period edited{ds.state() == db::DataSet::State::Insert ? -1 : ds.field(kCode).toInt(),
                                               ds.field(kBrig).toInt(), start, end};
        const core::memberships::Plan plan = core::memberships::planEdit(rows, edited);
        if (!plan.ok()) {
            tr.rollback();
            const core::memberships::Period &c = plan.conflicts.first();
            QString text = QStringLiteral("Сотрудник c ") + ddmmyyyy(c.start);
            if (!c.isOpen())
                text += QStringLiteral(" по ") + ddmmyyyy(c.end);
            text += QStringLiteral(" записан в бригаду \"") + names.value(c.code)
                + QStringLiteral("\". Человек не может находиться одновременно в 2-х бригадах. Изменения не принимаются!");
            core::showInformation(text, this);
            return false;
        }
        for (const core::memberships::Period &p : plan.updated) {
            db::Query upd(conn, tr, QStringLiteral("update CLI_IN_BRIG set DATE_END = :pE where CODE = :pC"));
            upd.setParam(QStringLiteral("pE"), QDateTime(p.end, QTime(0, 0)));
            upd.setParam(QStringLiteral("pC"), p.code);
            upd.exec();
        }
    } catch (...) {
        tr.rollback();
        throw;
    }
    return true;
}

void TFHistBrig::afterPost(db::DataSet &ds)
{
    pFIBTrWork->commit();
    const QVariant code = ds.field(kCode);
    ds.reopen();
    ds.locateKey(code);
}

void TFHistBrig::done(int r)
{
    if (QWork->state() != db::DataSet::State::Browse && QWork->state() != db::DataSet::State::Inactive) {
        DBNavigator1->takeOpenEditor();
        if (!DBNavigator1->doPost())
            return;   // the checks refused it: the window stays
    }
    QDialog::done(r);
}
