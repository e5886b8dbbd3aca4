/*
 * Shows an editable list of overtime records over the frame that DayRecordList supplies. The
 * constructor creates the dataset, hangs the post and delete hooks on it, builds the command rows,
 * grid and menu around it, and opens the current period last. Rows are read in the shared select
 * transaction and written through the window's own pTrOver. Edits made in the grid pass through a
 * handler that keeps start and end consistent before the post check sees them.
 */
#include "schedules/TFOverTime.h"

#include "common/widgets/GridKit.h"
#include "common/Clock.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/Rights.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "schedules/DepTreePanel.h"
#include "schedules/DeviationBrowser.h"
#include "schedules/OvertimeRecords.h"
#include "schedules/TFEdOver.h"

#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using schedules::deviations::BrowserKind;

TFOverTime::TFOverTime(QWidget *parent)
    : DayRecordList({BrowserKind::Overtime, QStringLiteral("FOverTime"), QStringLiteral("Оформление сверхурочных"), 131, u'W'},
                    parent)
    , pTrOver(MainDM->pFIBdbUrv, db::TransactionParams::update())
{
    // The select covers one employee and an inclusive range of days, so pID, pD1 and pD2 must all
    // be set before it is opened. DATBEG orders several records of one day by their start.
    QOver = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QOver->setObjectName(QStringLiteral("QOver"));
    QOver->setSelectSql(QStringLiteral("select CODE, USER_ID, DAT, TYPEOVER, DATBEG, DATEND, REASON from OVERTIME\n"
                                       "where USER_ID = :pID and DAT >= :pD1 and DAT <= :pD2\n"
                                       "order by DATBEG"));
    schedules::deviations::declareOvertime(*QOver);
    QOver->setUpdateTransaction(&pTrOver, true);
    // The same right is applied twice, here to the dataset and below to the grid, so a user who
    // may not edit is held back in both.
    QOver->setReadOnly(!m_canEdit);
    // The hook returns the result of the check, and passes List to tell it which window the row
    // comes from.
    QOver->beforePost = [this](db::DataSet &ds) {
        return schedules::deviations::checkOvertimeRow(MainDM->pFIBdbUrv, ds, schedules::deviations::OvertimeWindow::List,
                                                       this);
    };
    QOver->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить запись?"), this); };

    auto *records = new QWidget(this);
    makeCommands(records, QOver, QStringLiteral("DAT"), QStringLiteral("Добавить сверхурочные"),
                 QStringLiteral("Редактировать сверхурочные"));
    auto *exitButton = core::makeButton(records, QStringLiteral("SBExit"), QStringLiteral("Выход"));
    DBGridOv = schedules::deviations::overtimeGrid(records, QOver, !m_canEdit);
    DBGridOv->setObjectName(QStringLiteral("DBGridOv"));
    auto *recLay = new QVBoxLayout(records);
    recLay->setContentsMargins(0, 0, 0, 0);
    // Two rows of commands, as in the leave-pass list: in one row they need more width than a
    // 1024-pixel screen has once the employee count shows.
    recLay->addLayout(core::buttonRow({DBNavigator1, SBInsert, SBEdit, DBNavigator2, DBNavigator3}, {}));
    recLay->addLayout(core::buttonRow({}, {exitButton}));
    recLay->addWidget(DBGridOv, 1);

    QMenuBar *menu = startListMenu(QStringLiteral("Добавить сверхурочные"), QStringLiteral("Удалить сверхурочные"));
    QMenu *mFind = finishFrame(menu, records, exitButton, QOver, DBGridOv);
    addMonthSearch(mFind, QStringLiteral("Найти сверхурочные сотрудника"), QStringLiteral("Поиск сверхурочных сотрудника"),
                   QStringLiteral("Найти сверхурочные"));
    setDayDialog<TFEdOver>(QStringLiteral("Оформление сверхурочных сотруднику "));

    // Only the overtime list opens the dialog on a double click as well.
    connect(DBGridOv, &QTableView::doubleClicked, this, &TFOverTime::SBEditClick);
    // In the list: a date typed while the start is empty becomes the start.
    connect(QOver, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &tl) {
        // Changes that arrive in any other state, a new row being inserted among them, are left
        // alone.
        if (QOver->state() != db::DataSet::State::Edit)
            return;
        // Only the first changed column is looked at, so a change spanning several columns counts
        // as a change of its leftmost one.
        const QString field = QOver->fieldNames().value(tl.column());
        if (field == QLatin1String("DAT") && QOver->field(QStringLiteral("DATBEG")).isNull())
            QOver->setField(QStringLiteral("DATBEG"), QOver->field(QStringLiteral("DAT")));
        if (field == QLatin1String("DATBEG")) {
            const QDateTime b = QOver->field(QStringLiteral("DATBEG")).toDateTime();
            // The end is pulled up to a start that passes it: with an end of 19:00, a start moved
            // to 20:00 the same day makes the end 20:00. An empty end reads as an invalid
            // QDateTime, which sorts before every valid one, so it is filled as well.
            if (b.isValid() && b > QOver->field(QStringLiteral("DATEND")).toDateTime())
                QOver->setField(QStringLiteral("DATEND"), b);
        }
    });

    // Opened only now, when the dataset, its hooks and the grid are all in place.
    Browser->openPeriod(common::now().date());
}

TFOverTime::~TFOverTime()
{
    // Closed in the destructor body while pTrOver still exists: members are destroyed right after
    // it, but QOver, a child object, is deleted later still by the QObject base.
    QOver->close();
}
