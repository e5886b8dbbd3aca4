/*
 * Shows one employee's day and lets the operator keep his leave passes in a grid beneath it. The
 * Day view drives the dialog: its dateLoaded signal runs readPasses, which reopens QPass for the
 * new date. Edits go through the navigator to the data set, whose hooks fill in a new record,
 * check it before posting and ask before deleting. Reading uses the main module's select
 * transaction, writing the dialog's own pTrPass.
 */
#include "schedules/TFEdLPass.h"

#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "schedules/DayView.h"
#include "schedules/Deviations.h"
#include "schedules/LeavePassRecords.h"
#include "common/widgets/GridKit.h"
#include "schedules/WindowBits.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kCode = QStringLiteral("CODE");
}

TFEdLPass::TFEdLPass(QWidget *parent)
    : DayRecordDialog({QStringLiteral("FEdLPass"), QStringLiteral("Увольнительная записка"), 130, true, true,
                       QStringLiteral("Укажите дату:")},
                      parent)
    , pTrPass(MainDM->pFIBdbUrv, db::TransactionParams::update())
{
    QPass = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QPass->setObjectName(QStringLiteral("QPass"));
    // Selects passes that overlap the span pD1..pD2, not only those that begin in it: for a day
    // from 10.03 00:00 a pass from 09.03 22:00 to 10.03 02:00 is found too. Both ends are
    // inclusive.
    QPass->setSelectSql(QStringLiteral("select CODE, USER_ID, NDOC, TYPEPASS, DATBEG, DATEND, REASON from LEAVEPASS\n"
                                       "where USER_ID = :pID and DATEND >= :pD1 and DATBEG <= :pD2\n"
                                       "order by DATBEG"));
    QPass->setInsertSql(QStringLiteral("insert into LEAVEPASS (CODE, USER_ID, NDOC, TYPEPASS, DATBEG, DATEND, REASON)\n"
                                       "values (:CODE, :USER_ID, :NDOC, :TYPEPASS, :DATBEG, :DATEND, :REASON)"));
    QPass->setUpdateSql(QStringLiteral("update LEAVEPASS set NDOC = :NDOC, TYPEPASS = :TYPEPASS, DATBEG = :DATBEG, "
                                       "DATEND = :DATEND, REASON = :REASON\nwhere CODE = :OLD_CODE"));
    QPass->setDeleteSql(QStringLiteral("delete from LEAVEPASS where CODE = :OLD_CODE"));
    QPass->setKeyField(kCode);
    QPass->setGenerator(QStringLiteral("GEN_LPASS"), kCode);
    QPass->setUpdateTransaction(&pTrPass, true);
    QPass->setDisplayLabel(QStringLiteral("NDOC"), QStringLiteral("№ докум."));
    QPass->setDisplayLabel(QStringLiteral("TYPEPASS"), QStringLiteral("Тип"));
    QPass->setDisplayLabel(QStringLiteral("DATBEG"), QStringLiteral("с"));
    QPass->setDisplayLabel(QStringLiteral("DATEND"), QStringLiteral("по"));
    QPass->setDisplayLabel(QStringLiteral("REASON"), QStringLiteral("Причина"));
    QPass->onNewRecord = [this](db::DataSet &ds) {
        ds.setField(QStringLiteral("USER_ID"), ID);
        ds.setField(QStringLiteral("TYPEPASS"), QStringLiteral("0"));
        // With a schedule row the pass is proposed for the whole shift, say 08:00 to 17:00;
        // without one both ends are midnight of the shown date and the operator types the times.
        const auto &day = Day->day();
        if (day) {
            ds.setField(QStringLiteral("DATBEG"), day->row.start);
            ds.setField(QStringLiteral("DATEND"), day->row.end());
        } else {
            ds.setField(QStringLiteral("DATBEG"), Day->date().startOfDay());
            ds.setField(QStringLiteral("DATEND"), Day->date().startOfDay());
        }
    };
    QPass->beforePost = [this](db::DataSet &ds) { return schedules::deviations::checkLeavePassRow(ds, this); };
    QPass->afterPost = [this](db::DataSet &) { DBGridL->setFocus(); };
    QPass->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить запись?"), this); };

    makeRecordsTitle(QStringLiteral("Увольнительные записки сотрудника"));
    Nav = new core::DbNavigator(QPass,
                                core::DbNavigator::Insert | core::DbNavigator::Delete | core::DbNavigator::Edit
                                    | core::DbNavigator::Post | core::DbNavigator::Cancel,
                                this);
    DBGridL = schedules::deviations::leavePassGrid(this, QPass, false, false);
    DBGridL->setObjectName(QStringLiteral("DBGridL"));
    auto *close = core::makeButton(this, QStringLiteral("BBClose"), QStringLiteral("Выход"));

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Day, 1);
    lay->addWidget(LLPass);
    lay->addWidget(Nav);
    lay->addWidget(DBGridL, 1);
    lay->addLayout(core::buttonRow({}, {close}));
    resize(1000, 620);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(Day, &DayView::dateLoaded, this, &TFEdLPass::readPasses);
}

TFEdLPass::~TFEdLPass()
{
    // pTrPass is a member and is destroyed before QPass, which as a child object goes only with
    // the QObject base. Closing here ends the use of the transaction while it still exists.
    QPass->close();
}

void TFEdLPass::readPasses(const QDate &date)
{
    // The old rows are dropped first, so when titleRecords says no the data set stays closed
    // instead of showing another day's passes.
    QPass->close();
    if (!titleRecords(date))
        return;
    // A night shift's passes run into the next morning.
    QDateTime bound = date.addDays(1).startOfDay();
    // The later of next midnight and the shift's end is taken: a row from 20:00 to 08:00 moves the
    // bound to 08:00, so a pass that begins at 05:00 is found.
    if (Day->day() && Day->day()->row.end() > bound)
        bound = Day->day()->row.end();
    try {
        QPass->setParam(QStringLiteral("pID"), ID);
        QPass->setParam(QStringLiteral("pD1"), date.startOfDay());
        QPass->setParam(QStringLiteral("pD2"), bound);
        QPass->open();
    } catch (const std::exception &e) {
        // Reported here because an exception must not leave a slot called by a Qt signal.
        core::reportException(e);
    }
}
