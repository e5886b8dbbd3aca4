/*
 * Shows the employees whose TOPER flag is 1 and lets the user add or remove them. No record is
 * created or deleted: the list is a read-only query, and both buttons go through setConfirming,
 * which changes the flag in a transaction of its own and reads the list again. Each change is
 * therefore stored at once, and leaving the dialog has nothing to save or undo.
 */
#include "core/TFMobTOper.h"

#include "common/widgets/GridKit.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TFChSotr.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/FullName.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kUserId = QStringLiteral("USER_ID");
const QString kFio = QStringLiteral("FIO");
const QString kDepName = QStringLiteral("DEPNAME");
} // namespace

TFMobTOper::TFMobTOper(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FMobTOper"));
    setWindowTitle(QStringLiteral("Список корвантисов терминала регистрации"));
    core::setHelpContext(this, 180);

    QTOper = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QTOper->setObjectName(QStringLiteral("QTOper"));
    // The left join keeps employees whose department is not set or no longer exists; their DEPNAME
    // is null.
    QTOper->setSelectSql(QStringLiteral(
        "select ") + db::fullNameSql(QStringLiteral("p")) + QStringLiteral(" as FIO, d.NAME as DEPNAME,\n"
        "p.F_NAME, p.S_NAME, p.M_NAME, p.USER_ID, p.DEPARTMENT_ID, p.TOPER\n"
        "from PERSONNEL p left join DEPARTMENT d on d.CODE = p.DEPARTMENT_ID\n"
        "where p.TOPER = 1\n"
        "order by p.F_NAME collate PXW_CYRL, p.S_NAME collate PXW_CYRL"));
    // This key is what locateKey searches by after an employee has been added.
    QTOper->setKeyField(kUserId);
    QTOper->setReadOnly(true);
    QTOper->setDisplayLabel(kFio, QStringLiteral("ФИО"));
    QTOper->setDisplayLabel(kDepName, QStringLiteral("Подразделение"));
    QTOper->open();

    DBGrid = gridkit::makeGrid(this, QTOper, {kFio, kDepName}, true);
    DBGrid->setColumnWidth(QTOper->fieldIndex(kFio), 300);
    DBNavigator = new core::DbNavigator(QTOper, core::DbNavigator::Moves, this);

    BBAdd = core::makeButton(this, QStringLiteral("BBAdd"), QStringLiteral("Добавить"));
    BBDel = core::makeButton(this, QStringLiteral("BBDel"), QStringLiteral("Удалить"));
    BBExit = core::makeButton(this, QStringLiteral("BBExit"), QStringLiteral("Выход"));
    QHBoxLayout *buttons = core::buttonRow({DBNavigator}, {BBAdd, BBDel, BBExit});
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(DBGrid, 1);
    lay->addLayout(buttons);
    resize(600, 400);

    connect(BBAdd, &QPushButton::clicked, this, &TFMobTOper::BBAddClick);
    connect(BBDel, &QPushButton::clicked, this, &TFMobTOper::BBDelClick);
    connect(BBExit, &QPushButton::clicked, this, &QDialog::reject);
}

TFMobTOper::~TFMobTOper() = default;

// Writes 1 or 0 into the flag of one employee. Adding someone who is already listed just writes 1
// again and moves to that row. Errors are reported here and do not reach the click handlers.
void TFMobTOper::setConfirming(int userId, bool on)
{
    try {
        db::Transaction tr(MainDM->pFIBdbUrv);
        db::TransactionGuard guard(tr);
        db::Query q(MainDM->pFIBdbUrv, tr, QStringLiteral("update PERSONNEL set TOPER = :pTOPER where USER_ID = :pID"));
        q.setParam(QStringLiteral("pTOPER"), on ? 1 : 0);
        q.setParam(QStringLiteral("pID"), userId);
        q.exec();
        // The commit has to come before the reopening, because QTOper reads through another
        // transaction and would not see an uncommitted change.
        guard.commit();
        QTOper->close();
        QTOper->open();
        // After a removal the employee is no longer in the list, so there is no row to look for.
        if (on)
            QTOper->locateKey(userId);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

void TFMobTOper::BBAddClick()
{
    TFChSotr dlg(this);
    // A code of 0 counts as no employee chosen, even when the dialog was accepted.
    if (dlg.exec() != QDialog::Accepted || dlg.CdSt == 0)
        return;
    setConfirming(dlg.CdSt, true);
}

void TFMobTOper::BBDelClick()
{
    // Without a current row there is no name for the question and no USER_ID for the update.
    if (QTOper->isEmpty() || QTOper->currentRow() < 0)
        return;
    if (!core::askYesNo(QStringLiteral("Удалить сотрудника ") + QTOper->field(kFio).toString()
                            + QStringLiteral(" из списка корвантисов терминала регистрации?"),
                        this))
        return;
    setConfirming(QTOper->field(kUserId).toInt(), false);
}
