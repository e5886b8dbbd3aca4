/*
 * Keeps groups in the left grid and shows the members of the current group in the right one.
 * Scrolling or posting in QGroup leads to QGroupAfterScroll, which reopens QStGr for that group's
 * code through openMembers. Group rows are written through pFIBTrWork, while members are added by
 * the TFCliToGr dialog and removed by schedules::groups, so the member list is reopened after
 * either. Database errors in the slots and dataset hooks are mostly caught on the spot and
 * reported, leaving the window usable.
 */
#include "schedules/TFCliGr.h"

#include "common/Refused.h"
#include "common/widgets/GridKit.h"
#include "core/DbNavigator.h"
#include "core/SplitterPlacement.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/Rights.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "schedules/WindowBits.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "schedules/Groups.h"
#include "schedules/TFCliToGr.h"
#include "schedules/TFFindCli.h"
#include "db/FullName.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kCode = QStringLiteral("CODE");
const QString kNaim = QStringLiteral("NAIM");
const QString kFio = QStringLiteral("FIO");
const QString kTabn = QStringLiteral("TABN");
const QString kUserId = QStringLiteral("USER_ID");
// Both order texts use the alias p from the QStGr select and must stay on one line, because
// sorting replaces just the last line of that query.
const QString kOrderName = QStringLiteral("order by p.F_NAME, p.S_NAME");
const QString kOrderTabn = QStringLiteral("order by p.TABN");
}

TFCliGr::TFCliGr(QWidget *parent)
    : QDialog(parent)
    , pFIBTrWork(MainDM->pFIBdbUrv, db::TransactionParams::update())
{
    setObjectName(QStringLiteral("FCliGr"));
    setWindowTitle(QStringLiteral("Группы сотрудников с одинаковыми графиками"));
    core::setHelpContext(this, 112);

    QGroup = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QGroup->setObjectName(QStringLiteral("QGroup"));
    QGroup->setSelectSql(QStringLiteral("select CODE, NAIM from CLIGROUP\norder by NAIM"));
    QGroup->setInsertSql(QStringLiteral("insert into CLIGROUP (CODE, NAIM) values (:CODE, :NAIM)"));
    QGroup->setUpdateSql(QStringLiteral("update CLIGROUP set NAIM = :NAIM where CODE = :OLD_CODE"));
    QGroup->setDeleteSql(QStringLiteral("delete from CLIGROUP where CODE = :OLD_CODE"));
    QGroup->setRefreshSql(QStringLiteral("select CODE, NAIM from CLIGROUP where CODE = :CODE"));
    QGroup->setKeyField(kCode);
    QGroup->setGenerator(QStringLiteral("CLIGR_GEN"), kCode);
    // Reading runs in the shared pFIBTrUrvSel, but group changes go through this window's own
    // transaction, so the rollback in the destructor cannot touch the work of other windows.
    QGroup->setUpdateTransaction(&pFIBTrWork, true);
    QGroup->setDisplayLabel(kNaim, QStringLiteral("Группа"));
    // The name is trimmed and cut to 120 characters before it is stored. A name of spaces alone
    // becomes NULL, not an empty string.
    QGroup->beforePost = [](db::DataSet &ds) {
        QString name = ds.field(kNaim).toString().trimmed().left(120);
        ds.setField(kNaim, name.isEmpty() ? QVariant() : QVariant(name));
        return true;
    };
    QGroup->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить группу?"), this); };

    QStGr = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QStGr->setObjectName(QStringLiteral("QStGr"));
    // The left join keeps a member whose PERSONNEL row is absent; such a row has an empty number.
    // The order clause has to remain the last line, on its own, for DBGridEh1TitleBtnClick to swap
    // it.
    QStGr->setSelectSql(QStringLiteral(
        "select g.USER_ID, p.TABN, ") + db::fullNameSql(QStringLiteral("p")) + QStringLiteral(" as FIO, p.F_NAME, p.S_NAME\n"
        "from CLI_IN_GR g left join PERSONNEL p on p.USER_ID = g.USER_ID\n"
        "where g.COD_GR = :pGr\n")
        + kOrderName);
    QStGr->setKeyField(kUserId);
    QStGr->setReadOnly(true);
    QStGr->setDisplayLabel(kTabn, QStringLiteral("Таб.№"));
    QStGr->setDisplayLabel(kFio, QStringLiteral("ФИО"));

    // Editing right "U".
    const bool canEdit = core::rights::operatorMay(u'U');
    // The same flag drives the dataset, the navigator, the grid, both member buttons and both menu
    // actions. A new editing control needs it too, since the slots themselves do not check the
    // right again.
    QGroup->setReadOnly(!canEdit);

    // Left: the groups.
    auto *left = new QWidget(this);
    auto *panelGr = new QLabel(QStringLiteral("  Группы"), left);
    DBNavigator1 = new core::DbNavigator(
        QGroup,
        core::DbNavigator::First | core::DbNavigator::Last | core::DbNavigator::Insert | core::DbNavigator::Delete
            | core::DbNavigator::Edit | core::DbNavigator::Post | core::DbNavigator::Cancel,
        left);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setReadOnly(!canEdit);
    schedules::setNavigatorHints(DBNavigator1, QStringLiteral("Добавить группу"), QStringLiteral("Удалить группу"));
    DBGridGr = gridkit::makeGrid(left, QGroup, {kNaim}, !canEdit);
    gridkit::postOnEnter(DBGridGr, QGroup, true);
    DBGridGr->setObjectName(QStringLiteral("DBGridGr"));
    auto *leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    leftLay->addWidget(panelGr);
    leftLay->addWidget(DBNavigator1);
    leftLay->addWidget(DBGridGr, 1);
    gridkit::postWhenFocusLeaves(left, QGroup);

    // Right: the members.
    auto *right = new QWidget(this);
    PanelSt = new QLabel(QStringLiteral("  Сотрудники"), right);
    PanelSt->setObjectName(QStringLiteral("PanelSt"));
    SBNewCli = core::makeButton(right, QStringLiteral("SBNewCli"), QStringLiteral("Добавить сотрудников в группу"));
    SBDelCli = core::makeButton(right, QStringLiteral("SBDelCli"), QStringLiteral("Удалить сотрудника из группы"));
    SBFind = core::makeButton(right, QStringLiteral("SBFind"), QStringLiteral("Поиск"));
    SBExit = core::makeButton(right, QStringLiteral("SBExit"), QStringLiteral("Выход"));
    gridkit::closesWindow(SBExit);
    SBNewCli->setEnabled(canEdit);
    SBDelCli->setEnabled(canEdit);
    DBGridEh1 = gridkit::makeGrid(right, QStGr, {kTabn, kFio}, true);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->horizontalHeader()->setSectionsClickable(true);
    auto *rightLay = new QVBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    rightLay->addWidget(PanelSt);
    rightLay->addLayout(core::buttonRow({SBNewCli, SBDelCli, SBFind}, {SBExit}));
    rightLay->addWidget(DBGridEh1, 1);

    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    // The destructor finds the splitter by this name, so renaming it in one place would silently
    // stop the panel sizes from being saved.
    split->setObjectName(QStringLiteral("SplitGr"));
    core::restoreSplitter(split, GIniFile, QStringLiteral("TFCliGr"), QStringLiteral("Panels"));

    // Menu.
    auto *menu = new QMenuBar(this);
    QMenu *mAct = menu->addMenu(QStringLiteral("Действия "));
    NNewCli = mAct->addAction(QStringLiteral("Добавить сотрудников в группу"));
    NDelCli = mAct->addAction(QStringLiteral("Удалить сотрудника из группы"));
    NNewCli->setEnabled(canEdit);
    NDelCli->setEnabled(canEdit);
    QMenu *mFind = menu->addMenu(QStringLiteral("Поиск "));
    QAction *nFind = mFind->addAction(QStringLiteral("Найти сотрудника"));
    nFind->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    QAction *nExit = menu->addAction(QStringLiteral("Выход "));

    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addWidget(split, 1);
    lay->addWidget(StatusBar);
    resize(900, 560);

    connect(SBNewCli, &QPushButton::clicked, this, &TFCliGr::SBNewCliClick);
    connect(NNewCli, &QAction::triggered, this, &TFCliGr::SBNewCliClick);
    connect(SBDelCli, &QPushButton::clicked, this, &TFCliGr::SBDelCliClick);
    connect(NDelCli, &QAction::triggered, this, &TFCliGr::SBDelCliClick);
    connect(SBFind, &QPushButton::clicked, this, &TFCliGr::SBFindClick);
    connect(nFind, &QAction::triggered, this, &TFCliGr::SBFindClick);
    connect(SBExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(nExit, &QAction::triggered, this, &QDialog::reject);
    connect(DBGridEh1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFCliGr::DBGridEh1TitleBtnClick);
    // The hooks are set before QGroup is opened, so a scroll raised by opening already finds them.
    // The post hook is needed as well: a new group shows no members while in the Insert state, and
    // its caption and list must be brought up to date once it is saved.
    QGroup->afterScroll = [this](db::DataSet &) { QGroupAfterScroll(); };
    QGroup->afterPost = [this](db::DataSet &) { QGroupAfterScroll(); };

    // One search dialog is created here and reused by every search; as a child of this window it
    // is deleted with it.
    FindCli = new TFFindCli(this);
    try {
        QGroup->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

TFCliGr::~TFCliGr()
{
    // Child widgets still exist in the destructor body, so the splitter can be read here; the
    // QObject base deletes them later.
    if (auto *split = findChild<QSplitter *>(QStringLiteral("SplitGr")))
        core::saveSplitter(split, GIniFile, QStringLiteral("TFCliGr"), QStringLiteral("Panels"));
    // The datasets are child objects and outlive the pFIBTrWork member, which is destroyed before
    // the base class deletes children. They are closed by hand while the transaction still exists.
    QStGr->close();
    QGroup->close();
    // Each post committed itself: what is left is unfinished and goes.
    pFIBTrWork.rollback();
}

// Closes the list and resets its caption first, so an early return leaves an empty panel and not
// the members of the previous group. Exceptions are left to the callers, which all wrap the call
// in a try block.
void TFCliGr::openMembers()
{
    QStGr->close();
    PanelSt->setText(QStringLiteral("  Сотрудники"));
    const QVariant code = QGroup->isOpen() && QGroup->currentRow() >= 0 ? QGroup->field(kCode) : QVariant();
    // A row still being inserted is not in the table yet, so there are no members to ask for.
    if (code.isNull() || QGroup->state() == db::DataSet::State::Insert)
        return;
    QStGr->setParam(QStringLiteral("pGr"), code);
    QStGr->open();
    // The count is added only for a group with members: 12 rows give "(12 чел)", while an empty
    // group keeps the plain caption.
    if (QStGr->recordCount() > 0)
        PanelSt->setText(QStringLiteral("  Сотрудники (%1 чел)").arg(QStGr->recordCount()));
}

void TFCliGr::QGroupAfterScroll()
{
    try {
        // With no current row, or with a new group not yet posted, the status line and the member
        // list are both cleared, so neither keeps showing the group that was current before.
        if (QGroup->state() == db::DataSet::State::Insert || QGroup->currentRow() < 0) {
            StatusBar->clear();
            QStGr->close();
            PanelSt->setText(QStringLiteral("  Сотрудники"));
            return;
        }
        StatusBar->setText(QStringLiteral("  Группа: ") + QGroup->field(kNaim).toString());
        openMembers();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

void TFCliGr::DBGridEh1TitleBtnClick(int column)
{
    if (!QStGr->isOpen())
        return;
    // The clicked section number is used as an index into the dataset's field names. An index
    // outside the list yields an empty name, which matches neither branch and leaves the order
    // alone.
    const QString name = QStGr->fieldNames().value(column);
    if (name.compare(kFio, Qt::CaseInsensitive) == 0)
        QStGr->setLastSelectSqlLine(kOrderName);
    else if (name.compare(kTabn, Qt::CaseInsensitive) == 0)
        QStGr->setLastSelectSqlLine(kOrderTabn);
    else
        return;
    try {
        // The changed text takes effect on reopening. The group parameter set by openMembers is
        // kept, and since openMembers never resets the query text, the chosen order also applies
        // to groups opened later.
        QStGr->close();
        QStGr->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

void TFCliGr::SBNewCliClick()
{
    if (!QGroup->isOpen() || QGroup->currentRow() < 0)
        return;
    // A group still being typed is saved first, as leaving the groups panel does.
    if (QGroup->state() != db::DataSet::State::Browse && !DBNavigator1->doPost())
        return;
    // The code is read only after the post, when a new group has been saved. Locating it again
    // makes sure the current row, used for the title and the member list below, is that same
    // group; if it cannot be found, nothing is opened.
    const QVariant code = QGroup->field(kCode);
    if (code.isNull() || !QGroup->locateKey(code))
        return;
    TFCliToGr dlg(this);
    dlg.CodGr = code.toInt();
    dlg.setWindowTitle(QStringLiteral("Добавление сотрудников в группу \"") + QGroup->field(kNaim).toString()
                       + QLatin1Char('"'));
    // The dialog is told who is already in the group. Reading by row index leaves the current row
    // of the member grid where it is.
    if (QStGr->isOpen())
        for (int i = 0; i < QStGr->recordCount(); ++i)
            dlg.addPresent(QStGr->fieldAt(i, kUserId).toInt(), QStGr->fieldAt(i, kFio).toString());
    if (dlg.exec() == QDialog::Accepted) {
        try {
            openMembers();
        } catch (const std::exception &e) {
            core::reportException(e);
        }
    }
}

void TFCliGr::SBDelCliClick()
{
    if (!QStGr->isOpen() || QStGr->currentRow() < 0)
        return;
    // The id is taken before the question is shown, so the person removed is the one named in it.
    const int id = QStGr->field(kUserId).toInt();
    if (!core::askYesNo(QStringLiteral("Удалить сотрудника ") + QStGr->field(kFio).toString()
                            + QStringLiteral(" из группы \"") + QGroup->field(kNaim).toString()
                            + QStringLiteral("\"?"),
                        this))
        return;
    try {
        schedules::groups::removeMember(MainDM->pFIBdbUrv, QGroup->field(kCode).toInt(), id);
    } catch (const common::Refused &r) {
        // After a refusal the code goes on to reload the members, so the list shows the actual
        // state. Any other error returns at once and leaves the list as it was.
        core::showWarning(r.text(), this);
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    try {
        openMembers();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Searches only the loaded members of the current group, not the whole staff.
void TFCliGr::SBFindClick()
{
    if (!QStGr->isOpen() || QStGr->isEmpty())
        return;
    if (FindCli->exec() != QDialog::Accepted)
        return;
    bool found;
    // A search by name uses the id supplied by the dialog, so people with the same name are told
    // apart. Otherwise the typed number is put in upper case first, so "12a" is looked up as
    // "12A".
    if (FindCli->RGchItemIndex() == TFFindCli::ByName)
        found = QStGr->locate(kUserId, FindCli->userId());
    else
        found = QStGr->locate(kTabn, FindCli->tabN().toUpper());
    if (!found)
        core::showInformation(QStringLiteral("Сотрудник не найден!"), this);
    DBGridEh1->setFocus();
}

// QDialog sends accept and reject through done, so the exit button, the menu item and Esc all meet
// this check. Returning without calling the base method is what keeps the window open.
void TFCliGr::done(int r)
{
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}
