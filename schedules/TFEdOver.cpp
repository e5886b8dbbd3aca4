/*
 * Shows one employee's day and keeps the overtime records whose accounting date is that day. When
 * the Day view loads a date, readRecords reopens QOver for it; the hooks set up a new record,
 * check it and confirm a deletion. While a record is being typed, changes in the model reach
 * fieldChanged, which proposes a start or an end from the schedule row. Reading runs in the main
 * module's select transaction, writing in pTrOver.
 */
#include "schedules/TFEdOver.h"

#include "common/widgets/GridKit.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "schedules/DayView.h"
#include "schedules/OvertimeRecords.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFEdOver::TFEdOver(QWidget *parent)
    : DayRecordDialog({QStringLiteral("FEdOver"), QStringLiteral("Оформление сверхурочных"), 131, false, false,
                       QStringLiteral("Укажите дату учета сверхурочных:")},
                      parent)
    , pTrOver(MainDM->pFIBdbUrv, db::TransactionParams::update())
{
    QOver = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QOver->setObjectName(QStringLiteral("QOver"));
    QOver->setSelectSql(QStringLiteral("select CODE, USER_ID, DAT, TYPEOVER, DATBEG, DATEND, REASON from OVERTIME\n"
                                       "where USER_ID = :pID and DAT = :pDat\norder by DATBEG"));
    schedules::deviations::declareOvertime(*QOver);
    QOver->setUpdateTransaction(&pTrOver, true);
    QOver->onNewRecord = [this](db::DataSet &ds) {
        ds.setField(QStringLiteral("USER_ID"), ID);
        // DAT has to be midnight of the shown date, since the select compares it for equality;
        // with another time the new record would be missing on the next read.
        ds.setField(QStringLiteral("DAT"), Day->date().startOfDay());
        ds.setField(QStringLiteral("DATBEG"), Day->date().startOfDay());
        if (Day->day() && Day->day()->row.isDayOff())
            ds.setField(QStringLiteral("TYPEOVER"), QStringLiteral("2"));
    };
    // The record is checked against the schedule row of its own accounting date, also when
    // that date was changed here.
    QOver->beforePost = [this](db::DataSet &ds) {
        return schedules::deviations::checkOvertimeRow(MainDM->pFIBdbUrv, ds, schedules::deviations::OvertimeWindow::Dialog,
                                                       this);
    };
    QOver->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить запись?"), this); };

    makeRecordsTitle(QStringLiteral("Сверхурочные сотрудника"));
    DBNavigatorGr = new core::DbNavigator(QOver,
                                          core::DbNavigator::Insert | core::DbNavigator::Delete | core::DbNavigator::Edit
                                              | core::DbNavigator::Post | core::DbNavigator::Cancel,
                                          this);
    DBGridEh1 = schedules::deviations::overtimeGrid(this, QOver, false);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    auto *exitButton = core::makeButton(this, QStringLiteral("SBExit"), QStringLiteral("Выход"));
    auto *aExit = new QAction(QStringLiteral("Выход"), this);
    aExit->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(aExit);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Day, 1);
    lay->addWidget(LLPass);
    lay->addWidget(DBNavigatorGr);
    lay->addWidget(DBGridEh1, 1);
    lay->addLayout(core::buttonRow({}, {exitButton}));
    resize(1000, 620);

    connect(exitButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(aExit, &QAction::triggered, this, &QDialog::reject);
    connect(Day, &DayView::dateLoaded, this, &TFEdOver::readRecords);
    // Only the top left cell of the changed block counts. value() gives an empty name for a column
    // out of range, and fieldChanged does nothing with that.
    connect(QOver, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &tl) {
        fieldChanged(QOver->fieldNames().value(tl.column()));
    });
}

TFEdOver::~TFEdOver()
{
    // Closed while pTrOver still exists: members are destroyed first, and QOver, a child object,
    // lives on until the QObject base is torn down.
    QOver->close();
}

void TFEdOver::readRecords(const QDate &date)
{
    QOver->close();
    if (!titleRecords(date))
        return;
    try {
        QOver->setParam(QStringLiteral("pID"), ID);
        QOver->setParam(QStringLiteral("pDat"), date.startOfDay());
        QOver->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Proposals while a record is typed: the span follows the kind chosen.
void TFEdOver::fieldChanged(const QString &field)
{
    // dataChanged can also come when no record is being typed; a proposal then would write into a
    // record nobody is editing.
    if (QOver->state() == db::DataSet::State::Inactive || QOver->state() == db::DataSet::State::Browse)
        return;
    const QString type = QOver->field(QStringLiteral("TYPEOVER")).toString();
    const auto &day = Day->day();
    const bool working = day && !day->row.isDayOff();
    if (field == QLatin1String("TYPEOVER")) {
        // Kind "1" starts where the shift ends and kind "0" ends where it starts: for 08:00 to
        // 17:00 that gives DATBEG 17:00 or DATEND 08:00. Without a working row neither is touched.
        if (type == QLatin1String("1") && working)
            QOver->setField(QStringLiteral("DATBEG"), day->row.end());
        else if (type == QLatin1String("0") && working)
            QOver->setField(QStringLiteral("DATEND"), day->row.start);
        else if (type == QLatin1String("2")) {
            // Only empty fields are filled, so times already typed survive a change of kind.
            for (const QString &f : {QStringLiteral("DATBEG"), QStringLiteral("DATEND")})
                if (QOver->field(f).isNull())
                    QOver->setField(f, Day->date().startOfDay());
        }
    } else if (field == QLatin1String("DATBEG")) {
        const QDateTime b = QOver->field(QStringLiteral("DATBEG")).toDateTime();
        const QDateTime e = QOver->field(QStringLiteral("DATEND")).toDateTime();
        // Reacts when the start has been moved past the end. For kind "1" with a start of 18:00
        // and an end of 17:00 the end becomes 18:00; for kind "0" with a shift from 08:00, a start
        // of 06:00 and an end of 05:00, it becomes 08:00. An empty end is left as it is.
        if (b.isValid() && e.isValid() && b > e)
            QOver->setField(QStringLiteral("DATEND"), type == QLatin1String("0") && working ? day->row.start : b);
    }
}
