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

namespace {
const QString kCode = QStringLiteral("CODE");
}

TFOverTime::TFOverTime(QWidget *parent)
    : QDialog(parent)
    , pTrOver(MainDM->pFIBdbUrv, db::TransactionParams::update())
{
    setObjectName(QStringLiteral("FOverTime"));
    setWindowTitle(QStringLiteral("Оформление сверхурочных"));
    core::setHelpContext(this, 131);
    m_canEdit = core::rights::operatorMay(u'W');

    Browser = new DeviationBrowser(BrowserKind::Overtime, this);

    QOver = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QOver->setObjectName(QStringLiteral("QOver"));
    QOver->setSelectSql(QStringLiteral("select CODE, USER_ID, DAT, TYPEOVER, DATBEG, DATEND, REASON from OVERTIME\n"
                                       "where USER_ID = :pID and DAT >= :pD1 and DAT <= :pD2\n"
                                       "order by DATBEG"));
    schedules::deviations::declareOvertime(*QOver);
    QOver->setUpdateTransaction(&pTrOver, true);
    QOver->setReadOnly(!m_canEdit);
    QOver->beforePost = [this](db::DataSet &ds) {
        return schedules::deviations::checkOvertimeRow(MainDM->pFIBdbUrv, ds, schedules::deviations::OvertimeWindow::List,
                                                       this);
    };
    QOver->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить запись?"), this); };

    auto *records = new QWidget(this);
    DBNavigator1 = new core::DbNavigator(QOver, core::DbNavigator::First | core::DbNavigator::Last, records);
    DBNavigator2 = new core::DbNavigator(QOver, core::DbNavigator::Delete, records);
    DBNavigator3 = new core::DbNavigator(QOver, core::DbNavigator::Post | core::DbNavigator::Cancel, records);
    DBNavigator2->setReadOnly(!m_canEdit);
    DBNavigator3->setReadOnly(!m_canEdit);
    SBInsert = core::makeButton(records, QStringLiteral("SBInsert"), QStringLiteral("Добавить сверхурочные"));
    SBEdit = core::makeButton(records, QStringLiteral("SBEdit"), QStringLiteral("Редактировать сверхурочные"));
    SBInsert->setEnabled(m_canEdit);
    SBEdit->setEnabled(m_canEdit);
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
    Browser->setRecordsWidget(records);

    auto *menu = new QMenuBar(this);
    QMenu *mAct = menu->addMenu(QStringLiteral("Действия "));
    NAdd = mAct->addAction(QStringLiteral("Добавить сверхурочные"));
    NDel = mAct->addAction(QStringLiteral("Удалить сверхурочные"));
    NAdd->setEnabled(m_canEdit);
    NDel->setEnabled(m_canEdit);
    QMenu *mFind = Browser->addTreeMenus(menu);
    QAction *nFUv = mFind->addAction(QStringLiteral("Найти сверхурочные сотрудника"));
    nFUv->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
    QAction *nExit = menu->addAction(QStringLiteral("Выход "));

    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addWidget(Browser, 1);
    resize(1100, 640);
    setWindowState(windowState() | Qt::WindowMaximized);

    connect(SBInsert, &QPushButton::clicked, this, &TFOverTime::SBInsertClick);
    connect(NAdd, &QAction::triggered, this, &TFOverTime::SBInsertClick);
    connect(SBEdit, &QPushButton::clicked, this, &TFOverTime::SBEditClick);
    connect(DBGridOv, &QTableView::doubleClicked, this, &TFOverTime::SBEditClick);
    connect(NDel, &QAction::triggered, this, [this] {
        if (m_canEdit && QOver->isOpen() && !QOver->isEmpty())
            DBNavigator2->doDelete();
    });
    connect(nFUv, &QAction::triggered, this, &TFOverTime::NFUvClick);
    connect(nExit, &QAction::triggered, this, &QDialog::reject);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(Browser, &DeviationBrowser::employeeChanged, this, &TFOverTime::readRecords);
    connect(Browser, &DeviationBrowser::focusRecords, DBGridOv, [this] { DBGridOv->setFocus(); });
    // In the list: a date typed while the start is empty becomes the start.
    connect(QOver, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &tl) {
        if (QOver->state() != db::DataSet::State::Edit)
            return;
        const QString field = QOver->fieldNames().value(tl.column());
        if (field == QLatin1String("DAT") && QOver->field(QStringLiteral("DATBEG")).isNull())
            QOver->setField(QStringLiteral("DATBEG"), QOver->field(QStringLiteral("DAT")));
        if (field == QLatin1String("DATBEG")) {
            const QDateTime b = QOver->field(QStringLiteral("DATBEG")).toDateTime();
            if (b.isValid() && b > QOver->field(QStringLiteral("DATEND")).toDateTime())
                QOver->setField(QStringLiteral("DATEND"), b);
        }
    });

    Browser->openPeriod(common::now().date());
}

TFOverTime::~TFOverTime()
{
    QOver->close();
}

void TFOverTime::readRecords(int userId)
{
    Browser->readRecords(QOver, userId);
}

void TFOverTime::openDialog(const QDate &date, int code)
{
    TFEdOver dlg(this);
    dlg.setWindowTitle(QStringLiteral("Оформление сверхурочных сотруднику ") + Browser->currentFio());
    dlg.setEmployee(Browser->currentUserId());
    if (date.isValid())
        dlg.loadDate(date);
    dlg.exec();
    readRecords(Browser->currentUserId());
    if (code != 0)
        QOver->locateKey(code);
}

void TFOverTime::SBInsertClick()
{
    if (!m_canEdit || Browser->currentUserId() == 0)
        return;
    openDialog({}, 0);
}

void TFOverTime::SBEditClick()
{
    if (!m_canEdit || Browser->currentUserId() == 0 || !QOver->isOpen() || QOver->currentRow() < 0)
        return;
    openDialog(QOver->field(QStringLiteral("DAT")).toDateTime().date(), QOver->field(kCode).toInt());
}

void TFOverTime::NFUvClick()
{
    QDate month;
    if (!Browser->findMonth(QStringLiteral("Поиск сверхурочных сотрудника"), QStringLiteral("Найти сверхурочные"), &month))
        return;
    const QDateTime first = month.startOfDay();
    const QDateTime last = QDateTime(QDate(month.year(), month.month(), month.daysInMonth()), QTime(23, 59, 59));
    for (int i = 0; QOver->isOpen() && i < QOver->recordCount(); ++i)
        if (QOver->fieldAt(i, QStringLiteral("DATEND")).toDateTime() >= first
            && QOver->fieldAt(i, QStringLiteral("DATBEG")).toDateTime() <= last) {
            QOver->setCurrentRow(i);
            break;
        }
}

void TFOverTime::done(int r)
{
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}
