/*
 * Shows a department's employees on the left and the memberships of one of its brigades on the
 * right, and lets the operator add, redate and delete memberships. Choosing a department loads its
 * brigades and employees, choosing a brigade loads its memberships, and the two combo boxes drive
 * this chain through their index signals. The grids only read: membership changes are written by
 * the core::memberships functions, whose outcomes are turned into messages here, after which the
 * lists are read again. An edited row has to be settled before its list is closed or reread, so
 * the handlers that do this call settleMembership first.
 */
#include "schedules/TFCliToBr.h"

#include "common/Clock.h"
#include "common/Refused.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TFWait.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "schedules/WindowBits.h"
#include "db/DataSet.h"
#include "core/MembershipStore.h"
#include "common/widgets/GridKit.h"
#include "schedules/TFDatIzm.h"
#include "db/FullName.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kCode = QStringLiteral("CODE");
const QString kUserId = QStringLiteral("USER_ID");
const QString kFio = QStringLiteral("FIO");
const QString kTabn = QStringLiteral("TABN");
const QString kStart = QStringLiteral("DATE_START");
const QString kEnd = QStringLiteral("DATE_END");

// A null date becomes an invalid QDate, and two invalid dates compare equal. A membership whose
// open end was not touched therefore counts as unchanged in QBrigBeforePost. The time of day is
// dropped, so comparisons are by whole days.
QDate dateOf(const QVariant &v)
{
    return v.isNull() ? QDate() : v.toDateTime().date();
}
}

TFCliToBr::TFCliToBr(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FCliToBr"));
    setWindowTitle(QStringLiteral("Изменение состава бригады"));
    core::setHelpContext(this, 113);
    db::Connection &conn = MainDM->pFIBdbUrv;
    db::Transaction &rd = MainDM->pFIBTrUrvSel;

    QDeps = new db::DataSet(conn, rd, this);
    // The SQL and the department restriction are taken from the shared QDep, but the dataset is
    // the window's own, so moving through it or closing it does not disturb other users of QDep.
    QDeps->setSelectSql(MainDM->QDep->selectSql());
    QDeps->setParam(QStringLiteral("pWorkDeps"), MainDM->QDep->param(QStringLiteral("pWorkDeps")));
    QDeps->setKeyField(kCode);
    QDeps->setReadOnly(true);

    QBrigs = new db::DataSet(conn, rd, this);
    QBrigs->setSelectSql(QStringLiteral("select CODE, KOD||' '||NAIM as NM from BRIGTAB where COD_DEP = :pDep\n"
                                        "order by KOD, NAIM"));
    QBrigs->setKeyField(kCode);
    QBrigs->setReadOnly(true);

    QStDep = new db::DataSet(conn, rd, this);
    // "distinct" lists an employee once even when several PERS_HISTORY rows cover the day. A null
    // DATE_END means the person is still in the department.
    QStDep->setSelectSql(QStringLiteral(
        "select distinct p.USER_ID, p.F_NAME, p.S_NAME, p.TABN, ") + db::fullNameSql(QStringLiteral("p")) + QStringLiteral(" as FIO\n"
        "from PERS_HISTORY h join PERSONNEL p on p.USER_ID = h.USER_ID\n"
        "where h.DEPARTMENT_ID = :pDep and h.DATE_START <= :pdt and (h.DATE_END >= :pdt or h.DATE_END is null)\n"
        "order by p.F_NAME, p.S_NAME"));
    QStDep->setKeyField(kUserId);
    QStDep->setReadOnly(true);
    // Each value is looked up with the shared QCliBrigNow query, which is closed before its
    // parameters change and again after reading. Both bounds are today, so the column tells
    // today's brigade even when a change is being entered for another date. Only the first row
    // found is used; without one the text is empty.
    QStDep->addCalculated(QStringLiteral("Brig"), [](const db::DataSet &ds, int row) -> QVariant {
        db::DataSet *q = MainDM->QCliBrigNow;
        const QDate today = common::now().date();
        q->close();
        q->setParam(QStringLiteral("pID"), ds.fieldAt(row, kUserId));
        q->setParam(QStringLiteral("pD1"), today);
        q->setParam(QStringLiteral("pD2"), today);
        q->open();
        QString text;
        if (!q->isEmpty())
            text = q->fieldAt(0, QStringLiteral("KOD")).toString() + QLatin1Char(' ')
                   + q->fieldAt(0, QStringLiteral("NAIM")).toString();
        q->close();
        return text;
    });
    QStDep->setDisplayLabel(kTabn, QStringLiteral("Таб.№"));
    QStDep->setDisplayLabel(kFio, QStringLiteral("ФИО"));
    QStDep->setDisplayLabel(QStringLiteral("Brig"), QStringLiteral("Бригада"));

    QBrig = new db::DataSet(conn, rd, this);
    // A membership is listed when its period overlaps pD1..pD2, both ends included, and an open
    // end overlaps everything after its start. With both bounds on 10 May, a row for 1 to 10 May
    // is listed and a row starting 11 May is not.
    QBrig->setSelectSql(QStringLiteral(
        "select c.CODE, c.USER_ID, p.TABN, ") + db::fullNameSql(QStringLiteral("p")) + QStringLiteral(" as FIO, p.F_NAME, p.S_NAME,\n"
        "c.DATE_START, c.DATE_END\n"
        "from CLI_IN_BRIG c join PERSONNEL p on p.USER_ID = c.USER_ID\n"
        "where c.COD_BRIG = :pBr and c.DATE_START <= :pD2 and (c.DATE_END >= :pD1 or c.DATE_END is null)\n"
        "order by p.F_NAME, p.S_NAME, c.DATE_START"));
    QBrig->setKeyField(kCode);
    // The dates are written by the membership check before the post (one transaction with the
    // rows it closes); the post itself only confirms that the row is still there.
    QBrig->setUpdateSql(QStringLiteral("update CLI_IN_BRIG set CODE = CODE where CODE = :OLD_CODE"));
    QBrig->setUpdateTransaction(&MainDM->pFIBTrUrvQ, true);
    QBrig->setDisplayLabel(kTabn, QStringLiteral("Таб.№"));
    QBrig->setDisplayLabel(kFio, QStringLiteral("ФИО"));
    QBrig->setDisplayLabel(kStart, QStringLiteral("С"));
    QBrig->setDisplayLabel(kEnd, QStringLiteral("По"));
    QBrig->setMayBeEmpty({kEnd});   // still a member
    // The check runs inside every post of the grid's row, whether it comes from the navigator, the
    // grid or settleMembership. Returning false stops the post.
    QBrig->beforePost = [this](db::DataSet &ds) { return QBrigBeforePost(ds); };

    // Top.
    ComboDep = new QComboBox(this);
    ComboDep->setObjectName(QStringLiteral("ComboDep"));
    ComboDep->setMinimumWidth(260);
    ComboBrig = new QComboBox(this);
    ComboBrig->setObjectName(QStringLiteral("ComboBrig"));
    ComboBrig->setMinimumWidth(220);
    ChNow = new QCheckBox(QStringLiteral("только на сегодня"), this);
    ChNow->setObjectName(QStringLiteral("ChNow"));
    ChNow->setChecked(true);
    auto *exitTop = core::makeButton(this, QStringLiteral("SBExit"), QStringLiteral("Выход"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Подразделение:"), this));
    top->addWidget(ComboDep, 1);
    top->addWidget(new QLabel(QStringLiteral("Бригада:"), this));
    top->addWidget(ComboBrig, 1);
    top->addWidget(ChNow);
    top->addWidget(exitTop);

    // Left: the department's employees.
    auto *left = new QWidget(this);
    ETab = new QLineEdit(left);
    ETab->setObjectName(QStringLiteral("ETab"));
    SBRefresh = core::makeButton(left, QStringLiteral("SBRefresh"), QStringLiteral("Обновить данные"));
    DBGridAll = gridkit::makeGrid(left, QStDep, {kTabn, kFio, QStringLiteral("Brig")}, true);
    DBGridAll->setObjectName(QStringLiteral("DBGridAll"));
    DBGridAll->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGridAll->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *nCheck = new QAction(QStringLiteral("Выделить всех"), DBGridAll);
    auto *nUnCheck = new QAction(QStringLiteral("Снять выделение"), DBGridAll);
    DBGridAll->addActions({nCheck, nUnCheck});
    SBOne = core::makeButton(left, QStringLiteral("SBOne"), QStringLiteral("Добавить сотрудника в бригаду"));
    SBAll = core::makeButton(left, QStringLiteral("SBAll"), QStringLiteral("Добавить всех выделенных сотрудников в бригаду"));
    auto *leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    leftLay->addWidget(new QLabel(QStringLiteral("Все сотрудники подразделения"), left));
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("Поиск по таб.номеру:"), left));
    findRow->addWidget(ETab);
    findRow->addWidget(SBRefresh);
    leftLay->addLayout(findRow);
    leftLay->addWidget(DBGridAll, 1);
    leftLay->addLayout(core::buttonRow({SBOne, SBAll}, {}));

    // Right: the memberships.
    auto *right = new QWidget(this);
    ETabB = new QLineEdit(right);
    ETabB->setObjectName(QStringLiteral("ETabB"));
    SBDel = core::makeButton(right, QStringLiteral("SBDel"), QStringLiteral("Удалить запись"));
    // The navigator has no insert or delete button: rows are added and removed by SBOne, SBAll and
    // SBDel, which go through the membership functions instead of a plain dataset post.
    NavBrig = new core::DbNavigator(QBrig, core::DbNavigator::Moves | core::DbNavigator::Edit | core::DbNavigator::Post
                                               | core::DbNavigator::Cancel,
                                    right);
    DBGridBrig = gridkit::makeGrid(right, QBrig, {kTabn, kFio, kStart, kEnd}, false);
    gridkit::postOnEnter(DBGridBrig, QBrig, true);
    DBGridBrig->setObjectName(QStringLiteral("DBGridBrig"));
    gridkit::setFieldWidth(DBGridBrig, QBrig, kFio, 250);
    gridkit::setFieldWidth(DBGridAll, QStDep, kFio, 250);
    gridkit::setFieldDelegate(DBGridBrig, QBrig, kStart, new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date, DBGridBrig));
    gridkit::setFieldDelegate(DBGridBrig, QBrig, kEnd, new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date, DBGridBrig));
    auto *rightLay = new QVBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    rightLay->addWidget(new QLabel(QStringLiteral("Состав бригады"), right));
    auto *findRowB = new QHBoxLayout;
    findRowB->addWidget(new QLabel(QStringLiteral("Поиск по таб.№:"), right));
    findRowB->addWidget(ETabB);
    findRowB->addWidget(SBDel);
    rightLay->addLayout(findRowB);
    rightLay->addWidget(NavBrig);
    rightLay->addWidget(DBGridBrig, 1);

    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);

    auto *menu = new QMenuBar(this);
    QMenu *mAct = menu->addMenu(QStringLiteral(" Действия "));
    QAction *nOne = mAct->addAction(QStringLiteral("Добавить выбранного сотрудника в бригаду"));
    QAction *nAll = mAct->addAction(QStringLiteral("Добавить всех выделенных сотрудников в бригаду"));
    QAction *nDel = mAct->addAction(QStringLiteral("Удалить запись о пребывании человека в бригаде"));
    QAction *nExit = menu->addAction(QStringLiteral(" Выход "));

    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addLayout(top);
    lay->addWidget(split, 1);
    resize(1100, 640);
    setWindowState(windowState() | Qt::WindowMaximized);

    // A failure is reported and the window still opens, only with no departments to choose from.
    try {
        QDeps->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    // The models are set and the index cleared before the signals are connected, so filling the
    // combo boxes does not start ComboDepChange. QComboBox selects the first row of a model by
    // itself; -1 undoes that, and nothing is loaded until a department is chosen.
    ComboBrig->setModel(QBrigs);
    ComboDep->setModel(QDeps);
    // qMax keeps the column valid when NAME is not found and the index is negative; column 0 is
    // shown then.
    ComboDep->setModelColumn(qMax(0, QDeps->fieldIndex(QStringLiteral("NAME"))));
    ComboDep->setCurrentIndex(-1);

    connect(ComboDep, &QComboBox::currentIndexChanged, this, &TFCliToBr::ComboDepChange);
    connect(ComboBrig, &QComboBox::currentIndexChanged, this, &TFCliToBr::ComboBrigChange);
    // "clicked" comes only from the operator, unlike "toggled", so setting the box from code does
    // not reload the memberships.
    connect(ChNow, &QCheckBox::clicked, this, &TFCliToBr::ComboBrigChange);
    // The search runs at each keystroke and takes a partial number. "textEdited" is not sent when
    // code sets the text, and an empty field leaves the current row where it is.
    connect(ETab, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (!t.isEmpty() && QStDep->isOpen())
            QStDep->locate(kTabn, t, db::DataSet::CaseInsensitive | db::DataSet::PartialKey);
    });
    connect(ETabB, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (!t.isEmpty() && QBrig->isOpen())
            QBrig->locate(kTabn, t, db::DataSet::CaseInsensitive | db::DataSet::PartialKey);
    });
    connect(nCheck, &QAction::triggered, DBGridAll, &QTableView::selectAll);
    connect(nUnCheck, &QAction::triggered, DBGridAll, &QTableView::clearSelection);
    connect(SBOne, &QPushButton::clicked, this, &TFCliToBr::SBOneClick);
    connect(nOne, &QAction::triggered, this, &TFCliToBr::SBOneClick);
    connect(SBAll, &QPushButton::clicked, this, &TFCliToBr::SBAllClick);
    connect(nAll, &QAction::triggered, this, &TFCliToBr::SBAllClick);
    connect(SBDel, &QPushButton::clicked, this, &TFCliToBr::SBDelClick);
    connect(nDel, &QAction::triggered, this, &TFCliToBr::SBDelClick);
    connect(SBRefresh, &QPushButton::clicked, this, &TFCliToBr::SBRefreshClick);
    connect(exitTop, &QPushButton::clicked, this, &QDialog::reject);
    connect(nExit, &QAction::triggered, this, &QDialog::reject);
}

TFCliToBr::~TFCliToBr()
{
    // The datasets are children of the window and are deleted only after this body, by the base
    // class. They are closed here, details before the lists they depend on.
    for (db::DataSet *ds : {QBrig, QStDep, QBrigs, QDeps})
        ds->close();
}

// Selecting the row fires ComboDepChange, which loads the brigades and employees, so this must be
// called before setBrigade. An unknown code leaves the choice as it was, and a department already
// chosen is not loaded again because its index does not change.
void TFCliToBr::setDepartment(int code)
{
    for (int i = 0; i < QDeps->recordCount(); ++i)
        if (QDeps->fieldAt(i, kCode).toInt() == code) {
            ComboDep->setCurrentIndex(i);
            return;
        }
}

// Searches the brigades of the chosen department only. ComboDepChange has already selected the
// first one and loaded its memberships, so asking for that brigade changes no index and needs no
// reload.
void TFCliToBr::setBrigade(int code)
{
    for (int i = 0; i < QBrigs->recordCount(); ++i)
        if (QBrigs->fieldAt(i, kCode).toInt() == code) {
            ComboBrig->setCurrentIndex(i);
            return;
        }
}

// The combo box shows QBrigs directly, so its index is the dataset's row number. Callers treat 0
// as "no brigade" and do nothing.
int TFCliToBr::brigade() const
{
    const int row = ComboBrig->currentIndex();
    return row < 0 || !QBrigs->isOpen() ? 0 : QBrigs->fieldAt(row, kCode).toInt();
}

bool TFCliToBr::settleMembership()
{
    // A membership's dates typed and not yet saved are saved (or refused, with the reason) before
    // the memberships are read again over them.
    gridkit::takeOpenEditor(DBGridBrig);
    // The order matters: the text in an open cell editor reaches the row first, and only then is
    // the row posted through QBrigBeforePost. False means the row could not be settled, and adding
    // or deleting stops there.
    return gridkit::settleRow(QBrig);
}

void TFCliToBr::ComboDepChange()
{
    settleMembership();
    QBrig->close();
    QStDep->close();
    {
        // Closing QBrigs and clearing the index would otherwise fire ComboBrigChange in the middle
        // of the switch, while the old department's data is being dropped.
        const QSignalBlocker block(ComboBrig);
        QBrigs->close();
        ComboBrig->setCurrentIndex(-1);
    }
    if (ComboDep->currentIndex() < 0)
        return;
    TFWait wait(this);
    wait.setWindowTitle(QStringLiteral("Ждите! Идет выборка..."));
    wait.show();
    // The wait is shown; keys and clicks wait for the lists, which are then the list's own.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The index is read again because handlers run by processEvents may have changed it since the
    // check above.
    const int row = ComboDep->currentIndex();
    if (row < 0)
        return;
    try {
        const QVariant dep = QDeps->fieldAt(row, kCode);
        QBrigs->setParam(QStringLiteral("pDep"), dep);
        QBrigs->open();
        {
            // The signal is held back so that the memberships are loaded once, by the direct call
            // below. That call is also needed when there are no brigades.
            const QSignalBlocker block(ComboBrig);
            ComboBrig->setModelColumn(QBrigs->fieldIndex(QStringLiteral("NM")));
            ComboBrig->setCurrentIndex(QBrigs->isEmpty() ? -1 : 0);
        }
        ComboBrigChange();
        QStDep->setParam(QStringLiteral("pDep"), dep);
        QStDep->setParam(QStringLiteral("pdt"), common::now().date());
        QStDep->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Also serves the ChNow box. QBrig is closed first and stays closed when no brigade is chosen, so
// the grid never shows the memberships of a brigade that is no longer selected.
void TFCliToBr::ComboBrigChange()
{
    settleMembership();
    QBrig->close();
    const int br = brigade();
    if (br == 0)
        return;
    const QDate today = common::now().date();
    QBrig->setParam(QStringLiteral("pBr"), br);
    // With the box ticked both bounds are today. Without it they run from 1 January 1900 to 365
    // days ahead, which takes in past memberships and those planned for the coming year.
    QBrig->setParam(QStringLiteral("pD1"), ChNow->isChecked() ? today : QDate(1900, 1, 1));
    QBrig->setParam(QStringLiteral("pD2"), ChNow->isChecked() ? today : today.addDays(365));
    try {
        QBrig->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Saves the changed dates through editMember and returns true only when the post may go on; the
// post's own UPDATE writes no dates. Cases where the operator can correct or retry keep the typed
// dates, while RowGone and Refused cancel the edit. Exceptions other than common::Refused pass on
// to whoever started the post.
bool TFCliToBr::QBrigBeforePost(db::DataSet &ds)
{
    const QDate start = dateOf(ds.field(kStart));
    const QDate end = dateOf(ds.field(kEnd));
    // A row posted with the same days needs no check and no write.
    if (start == dateOf(ds.oldField(kStart)) && end == dateOf(ds.oldField(kEnd)))
        return true;
    // An open end passes, and so does a one-day membership: 10 May to 10 May is accepted, 10 May
    // to 9 May is refused. A missing start date is refused with the same message.
    if (!start.isValid() || (end.isValid() && end < start)) {
        core::showError(QStringLiteral("Дата окончания пребывания в бригаде не может быть раньше даты начала!"), this);
        return false;
    }
    QList<core::memberships::Conflict> conflicts;
    core::memberships::EditOutcome outcome;
    try {
        outcome = core::memberships::editMember(MainDM->pFIBdbUrv, ds.field(kCode).toInt(), start, end, &conflicts);
    } catch (const common::Refused &r) {   // past his dismissal: nothing written, the dates typed stay
        core::showWarning(r.text(), this);
        return false;
    }
    switch (outcome) {
    case core::memberships::EditOutcome::Saved:
        return true;
    case core::memberships::EditOutcome::EndBeforeStart:
        core::showError(QStringLiteral("Дата окончания пребывания в бригаде не может быть раньше даты начала!"), this);
        return false;
    case core::memberships::EditOutcome::RowGone:
        core::showWarning(QStringLiteral("Запись о пребывании в бригаде удалена другим пользователем."), this);
        ds.cancel();
        return false;
    case core::memberships::EditOutcome::Refused:
        // One edit can collide with several memberships, and each gets its own message. The
        // messages come before cancel, since they take the name from the row being edited.
        for (const auto &c : conflicts)
            core::showError(core::memberships::conflictMessage(ds.field(kFio).toString(), c), this);
        ds.cancel();   // the dates go back; nothing was written
        return false;
    case core::memberships::EditOutcome::Busy:   // the dates typed stay for another try
        core::showWarning(core::memberships::BusyText, this);
        return false;
    case core::memberships::EditOutcome::BrigadeGone:   // an edit keeps its brigade: not asked here
        break;
    }
    // Reached only by leaving the switch without a result; the post is stopped then.
    return false;
}

QDate TFCliToBr::askDate()
{
    TFDatIzm dlg(this);
    // The date starts at today, so accepting at once makes the change from today. Callers test
    // isValid to recognise a cancelled dialog.
    dlg.DE1->setDate(common::now().date());
    return dlg.exec() == QDialog::Accepted ? dlg.DE1->date() : QDate();
}

// Takes the brigade from the combo box, so callers first make sure that one is chosen. Refused,
// BrigadeGone and Busy each show their message and give false; any other outcome counts as added.
bool TFCliToBr::AddMan(int userId, const QDate &d)
{
    core::memberships::AddOutcome outcome;
    try {
        outcome = core::memberships::addMember(MainDM->pFIBdbUrv, brigade(), userId, d);
    } catch (const common::Refused &r) {   // dismissed before, or deleted meanwhile: not added
        core::showWarning(r.text(), this);
        return false;
    }
    if (outcome == core::memberships::AddOutcome::BrigadeGone) {
        core::showWarning(QStringLiteral("Бригада удалена другим пользователем. Сотрудник не добавлен."), this);
        return false;
    }
    if (outcome == core::memberships::AddOutcome::Busy) {
        core::showWarning(core::memberships::BusyText, this);
        return false;
    }
    return true;
}

void TFCliToBr::SBOneClick()
{
    // settleMembership stands last because it may write to the database or show a message, which
    // should happen only when there is an employee and a brigade to work with.
    if (brigade() == 0 || !QStDep->isOpen() || QStDep->currentRow() < 0 || !settleMembership())
        return;
    // The employee is read before the date dialog opens, so the change applies to the person
    // chosen when the button was pressed.
    const int userId = QStDep->field(kUserId).toInt();
    const QDate d = askDate();
    if (!d.isValid())
        return;
    try {
        if (!AddMan(userId, d))
            return;
        QBrig->reopen();
        // DATE_START is compared as a date with time, hence the start of the day. The new row is
        // found only if the current period includes it: with ChNow ticked on 10 May, a membership
        // from 15 May is not listed.
        QBrig->locate({kUserId, kStart}, {userId, d.startOfDay()});
        // The Brig column is worked out from today's memberships, so the employee list has to be
        // read again to show the change.
        QStDep->refreshRow();
        QStDep->reopen();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

void TFCliToBr::SBAllClick()
{
    if (brigade() == 0 || !QStDep->isOpen() || !settleMembership())
        return;
    const QModelIndexList rows = DBGridAll->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // The ids are copied out before the dialog opens, since row numbers mean something only until
    // the list is reread.
    QList<int> ids;
    for (const QModelIndex &r : rows)
        ids << QStDep->fieldAt(r.row(), kUserId).toInt();
    const QDate d = askDate();
    if (!d.isValid())
        return;
    try {
        // The first employee who is not added ends the run. If the second of three is refused, the
        // first stays added and the third is not tried, so the operator sees one message and not
        // one for each person left.
        for (int id : ids)
            if (!AddMan(id, d))
                break;
        QBrig->reopen();
        QBrig->last();
        DBGridAll->clearSelection();
        SBRefreshClick();
    } catch (const std::exception &e) {
        core::reportException(e);
        // Some employees may have been added before the failure, so the list is read again here
        // too. SBRefreshClick catches its own errors.
        SBRefreshClick();
    }
}

void TFCliToBr::SBDelClick()
{
    if (!QBrig->isOpen() || QBrig->currentRow() < 0 || !settleMembership())
        return;
    // Code, employee and name are taken after the row is settled and before anything is reread, so
    // the question and the deletion concern the same membership.
    const int code = QBrig->field(kCode).toInt();
    const int userId = QBrig->field(kUserId).toInt();
    if (!core::askYesNo(QStringLiteral("Удалить запись о пребывании сотрудника ") + QBrig->field(kFio).toString()
                            + QStringLiteral(" в бригаде?"),
                        this))
        return;
    try {
        switch (core::memberships::removeMember(MainDM->pFIBdbUrv, code, userId)) {
        case core::memberships::RemoveOutcome::Removed:
            break;
        // The row is already gone, so after the warning the lists are reread and it disappears
        // from the grid. Busy returns instead, because nothing has changed.
        case core::memberships::RemoveOutcome::RowGone:
            core::showWarning(QStringLiteral("Запись о пребывании в бригаде удалена другим пользователем."), this);
            break;
        case core::memberships::RemoveOutcome::Busy:   // nothing deleted: the operator can try again
            core::showWarning(core::memberships::BusyText, this);
            return;
        }
        QBrig->reopen();
        QStDep->reopen();
        // Rereading loses the position in the employee list; this goes back to the person whose
        // membership was deleted, where the new Brig value can be seen.
        QStDep->locateKey(userId);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

void TFCliToBr::SBRefreshClick()
{
    // The list is closed until a department has been chosen and loaded, and then there is nothing
    // to reread.
    if (!QStDep->isOpen())
        return;
    try {
        QStDep->reopen();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// QDialog brings accept, reject, Esc and the window's close button here, so one check covers every
// way out.
void TFCliToBr::done(int r)
{
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}
