/*
 * Runs a window of three linked lists: the department tree, the brigades of the chosen department,
 * and the employees who belonged to the chosen brigade in the period set at the top. A change in
 * the tree reloads the brigades, a move among the brigades reloads the members, and a new period
 * reloads the members alone. Brigades are edited in place through the window's own update
 * transaction, while the members are read-only here and change through the TFCliToBr dialog. The
 * searches try the lists on screen first and then ask the database where to move the tree.
 */
#include "schedules/TFBrigade.h"

#include "common/widgets/QuietEnd.h"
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
#include "schedules/WindowBits.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "schedules/DepTreePanel.h"
#include "schedules/PeriodBar.h"
#include "schedules/TFCliToBr.h"
#include "schedules/TFFindBr.h"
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
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// These are the field names the two selects return. kKod and kNaim are also pasted into the "order
// by" of the brigade list, so they must stay valid column names of BRIGTAB.
const QString kCode = QStringLiteral("CODE");
const QString kKod = QStringLiteral("KOD");
const QString kNaim = QStringLiteral("NAIM");
const QString kFio = QStringLiteral("FIO");
const QString kTabn = QStringLiteral("TABN");
const QString kUserId = QStringLiteral("USER_ID");
}

TFBrigade::TFBrigade(QWidget *parent)
    : QDialog(parent)
    , pFIBTrBrDep(MainDM->pFIBdbUrv, db::TransactionParams::update())
{
    setObjectName(QStringLiteral("FBrigade"));
    setWindowTitle(QStringLiteral("Бригады"));
    core::setHelpContext(this, 113);
    // One flag governs all editing here: the brigade data set, its grid and navigator, and the
    // button and menu item that change the members.
    m_canEdit = core::rights::operatorMay(u'B');

    QBrigDep = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QBrigDep->setObjectName(QStringLiteral("QBrigDep"));
    // The "order by" must stay alone on the last line, because a click on a grid header replaces
    // exactly that line.
    QBrigDep->setSelectSql(QStringLiteral("select CODE, KOD, NAIM, COD_DEP from BRIGTAB where COD_DEP = :pDep\n"
                                          "order by NAIM"));
    QBrigDep->setInsertSql(QStringLiteral(
        "insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (:CODE, :KOD, :NAIM, :COD_DEP)"));
    QBrigDep->setUpdateSql(QStringLiteral(
        "update BRIGTAB set KOD = :KOD, NAIM = :NAIM, COD_DEP = :COD_DEP where CODE = :OLD_CODE"));
    QBrigDep->setDeleteSql(QStringLiteral("delete from BRIGTAB where CODE = :OLD_CODE"));
    QBrigDep->setKeyField(kCode);
    QBrigDep->setGenerator(QStringLiteral("BRIG_GEN"), kCode);
    QBrigDep->setUpdateTransaction(&pFIBTrBrDep, true);
    QBrigDep->setDisplayLabel(kKod, QStringLiteral("Код"));
    QBrigDep->setDisplayLabel(kNaim, QStringLiteral("Наименование"));
    QBrigDep->setReadOnly(!m_canEdit);
    // The grid shows only code and name, so the department of a new brigade is taken from the
    // tree.
    QBrigDep->onNewRecord = [this](db::DataSet &ds) { ds.setField(QStringLiteral("COD_DEP"), Tree->CdDep()); };
    QBrigDep->beforePost = [](db::DataSet &ds) {
        // Both texts are trimmed and cut to the lengths given here, 8 for the code and 50 for the
        // name, and a blank one becomes null. So " 12 " is stored as "12" and "   " as null.
        // Nothing is refused.
        for (const auto &[name, len] : {std::pair{kKod, 8}, std::pair{kNaim, 50}}) {
            const QString v = ds.field(name).toString().trimmed().left(len);
            ds.setField(name, v.isEmpty() ? QVariant() : QVariant(v));
        }
        return true;
    };
    QBrigDep->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить бригаду?"), this); };

    QStBrig = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QStBrig->setObjectName(QStringLiteral("QStBrig"));
    // An employee can have several memberships of one brigade that overlap the period, say 1 to 10
    // and 20 to 31 March when the whole month is viewed; "distinct" lists him once. That works
    // because the selected columns all come from PERSONNEL: adding one from CLI_IN_BRIG could
    // bring the repeats back.
    QStBrig->setSelectSql(QStringLiteral(
        "select distinct p.USER_ID, p.TABN, p.F_NAME, p.S_NAME, ") + db::fullNameSql(QStringLiteral("p")) + QStringLiteral(" as FIO\n"
        "from CLI_IN_BRIG c join PERSONNEL p on p.USER_ID = c.USER_ID\n"
        "where c.COD_BRIG = :pBr and c.DATE_START <= :pd2 and (c.DATE_END >= :pd1 or c.DATE_END is null)\n"
        "order by p.F_NAME, p.S_NAME"));
    QStBrig->setKeyField(kUserId);
    QStBrig->setReadOnly(true);
    QStBrig->setDisplayLabel(kTabn, QStringLiteral("Таб.№"));
    QStBrig->setDisplayLabel(kFio, QStringLiteral("ФИО"));

    // Top bar.
    Period = new PeriodBar(QStringLiteral("Интервал просмотра состава бригад:  с"), this);
    const QDate today = common::now().date();
    // The window starts with a period of one day, so it first shows who is in a brigade today. The
    // change signal is connected further down, so setting the period here reloads nothing.
    Period->setPeriod(today, today);
    auto *exitTop = core::makeButton(this, QStringLiteral("SBExit"), QStringLiteral("Выход"));
    gridkit::closesWindow(exitTop);
    auto *top = new QHBoxLayout;
    top->addWidget(Period, 1);
    top->addWidget(exitTop);

    // Left: the tree.
    auto *left = new QWidget(this);
    Tree = new DepTreePanel(QStringLiteral("Поиск подразделения"), left);
    auto *leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    leftLay->addWidget(new QLabel(QStringLiteral("  Подразделение"), left));
    leftLay->addWidget(Tree, 1);

    // Middle: the brigades.
    auto *mid = new QWidget(this);
    DBNavigator1 = new core::DbNavigator(
        QBrigDep,
        core::DbNavigator::First | core::DbNavigator::Last | core::DbNavigator::Insert | core::DbNavigator::Delete
            | core::DbNavigator::Edit | core::DbNavigator::Post | core::DbNavigator::Cancel,
        mid);
    DBNavigator1->setReadOnly(!m_canEdit);
    schedules::setNavigatorHints(DBNavigator1, QStringLiteral("Добавить бригаду"), QStringLiteral("Удалить бригаду"));
    DBGridBr = gridkit::makeGrid(mid, QBrigDep, {kKod, kNaim}, !m_canEdit);
    gridkit::postOnEnter(DBGridBr, QBrigDep, true);
    DBGridBr->setObjectName(QStringLiteral("DBGridBr"));
    // Set on the whole middle panel, which also holds the navigator, and not on the grid alone.
    gridkit::postWhenFocusLeaves(mid, QBrigDep);
    connect(DBGridBr->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const QString name = QBrigDep->fieldNames().value(column);
        // Only these two names may go into the SQL text below; a click on another column does
        // nothing.
        if (!QBrigDep->isOpen() || (name != kKod && name != kNaim))
            return;
        QBrigDep->setLastSelectSqlLine(QStringLiteral("order by ") + name);
        try {
            QBrigDep->reopen();
        } catch (const std::exception &e) {
            core::reportException(e);
        }
    });
    auto *midLay = new QVBoxLayout(mid);
    midLay->setContentsMargins(0, 0, 0, 0);
    midLay->addWidget(new QLabel(QStringLiteral("  Бригады"), mid));
    midLay->addWidget(DBNavigator1);
    midLay->addWidget(DBGridBr, 1);

    // Right: the members.
    auto *right = new QWidget(this);
    PanelCount = new QLabel(right);
    PanelCount->setObjectName(QStringLiteral("PanelCount"));
    SBNewCli = core::makeButton(right, QStringLiteral("SBNewCli"), QStringLiteral("Изменить состав бригады"));
    SBNewCli->setEnabled(m_canEdit);
    SBFindS = core::makeButton(right, QStringLiteral("SBFindS"), QStringLiteral("Поиск"));
    SpeedButton1 = core::makeButton(right, QStringLiteral("SpeedButton1"), QStringLiteral("Обновить выборку"));
    DBGridSt = gridkit::makeGrid(right, QStBrig, {kTabn, kFio}, true);
    DBGridSt->setObjectName(QStringLiteral("DBGridSt"));
    connect(DBGridSt->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const QString name = QStBrig->fieldNames().value(column);
        if (!QStBrig->isOpen())
            return;
        // FIO is put together from several columns, so sorting by it means sorting by the surname
        // and first name columns behind it, as the select does at the start. Other columns leave
        // the order and the open list as they are.
        if (name == kFio)
            QStBrig->setLastSelectSqlLine(QStringLiteral("order by p.F_NAME, p.S_NAME"));
        else if (name == kTabn)
            QStBrig->setLastSelectSqlLine(QStringLiteral("order by p.TABN"));
        else
            return;
        try {
            QStBrig->reopen();
        } catch (const std::exception &e) {
            core::reportException(e);
        }
    });
    auto *rightLay = new QVBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    rightLay->addLayout(core::buttonRow({PanelCount}, {SBNewCli, SBFindS, SpeedButton1}));
    rightLay->addWidget(DBGridSt, 1);

    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(mid);
    split->addWidget(right);
    // Index 2 is the member list: it takes the extra width when the window grows.
    split->setStretchFactor(2, 1);

    auto *menu = new QMenuBar(this);
    QMenu *mAct = menu->addMenu(QStringLiteral("Действия "));
    NNewCli = mAct->addAction(QStringLiteral("Изменить состав бригады"));
    NNewCli->setEnabled(m_canEdit);
    QMenu *mView = menu->addMenu(QStringLiteral("Вид "));
    QAction *nExpand = mView->addAction(QStringLiteral("Развернуть иерархический список подразделений"));
    QAction *nCollapse = mView->addAction(QStringLiteral("Свернуть иерархический список подразделений"));
    QMenu *mFind = menu->addMenu(QStringLiteral("Поиск "));
    QAction *nFDep = mFind->addAction(QStringLiteral("Найти подразделение"));
    nFDep->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    QAction *nFBrig = mFind->addAction(QStringLiteral("Найти бригаду"));
    nFBrig->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    QAction *nFSt = mFind->addAction(QStringLiteral("Найти сотрудника"));
    nFSt->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    QAction *nExit = menu->addAction(QStringLiteral("Выход "));

    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addLayout(top);
    lay->addWidget(split, 1);
    lay->addWidget(StatusBar);
    // The window opens maximized; this size applies when it is restored.
    resize(1100, 640);
    setWindowState(windowState() | Qt::WindowMaximized);

    // Both search dialogs are created once and reused for as long as the window lives, unlike
    // TFCliToBr, which is built anew for each call.
    FindCli = new TFFindCli(this);
    FindBr = new TFFindBr(this);

    connect(Tree, &DepTreePanel::depChanged, this, &TFBrigade::TreeDepChange);
    connect(Period, &PeriodBar::changed, this, &TFBrigade::ComboNDatChange);
    // The refresh button shares the handler of a period change, since both mean reading the
    // members again.
    connect(SpeedButton1, &QPushButton::clicked, this, &TFBrigade::ComboNDatChange);
    connect(SBNewCli, &QPushButton::clicked, this, &TFBrigade::SBNewCliClick);
    connect(NNewCli, &QAction::triggered, this, &TFBrigade::SBNewCliClick);
    connect(SBFindS, &QPushButton::clicked, this, &TFBrigade::SBFindSClick);
    connect(nFSt, &QAction::triggered, this, &TFBrigade::SBFindSClick);
    connect(nFBrig, &QAction::triggered, this, &TFBrigade::NFBrigClick);
    connect(nFDep, &QAction::triggered, Tree, &DepTreePanel::SBFindDepClick);
    connect(nExpand, &QAction::triggered, Tree, &DepTreePanel::SBExpandClick);
    connect(nCollapse, &QAction::triggered, Tree, &DepTreePanel::SBCollapseClick);
    connect(exitTop, &QPushButton::clicked, this, &QDialog::reject);
    connect(nExit, &QAction::triggered, this, &QDialog::reject);
    QBrigDep->afterScroll = [this](db::DataSet &) { QBrigDepAfterScroll(); };
    // A post need not move to another row, yet it can change the code and name shown in the status
    // bar, and a new brigade can have its members listed only once it is saved. Hence the same
    // handler as for a move.
    QBrigDep->afterPost = [this](db::DataSet &) { QBrigDepAfterScroll(); };
}

TFBrigade::~TFBrigade()
{
    // Both lists are closed before the rollback below ends the transaction the brigades are
    // written through.
    QStBrig->close();
    QBrigDep->close();
    // Each post committed itself: what is left is unfinished and goes.
    pFIBTrBrDep.rollback();
    common::quietEnd(this);
}

void TFBrigade::TreeDepChange(int code)
{
    // A brigade still being typed belongs to the department it was begun in: it is saved there
    // before that department's list goes (a search or F3 moves the tree without leaving the list).
    gridkit::takeOpenEditor(DBGridBr);
    // Comes after the open cell editor has been dealt with, so that what was typed there belongs
    // to the row being settled.
    gridkit::settleRow(QBrigDep);
    try {
        // The members depend on the brigade row, so they go first. With code 0, no department,
        // both lists then stay closed and the captions blank.
        QStBrig->close();
        PanelCount->clear();
        QBrigDep->close();
        if (code == 0) {
            StatusBar->clear();
            return;
        }
        StatusBar->setText(QStringLiteral("  Подразделение: ") + Tree->depName());
        QBrigDep->setParam(QStringLiteral("pDep"), code);
        // The members are not opened here: that is left to the afterScroll handler, which reacts
        // to the brigade list's current row.
        QBrigDep->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Closes the old list before checking anything, so an early return leaves an empty panel and not
// the members of another brigade. A brigade still being inserted is not saved yet and has no
// members to read. Errors are not caught here; each caller reports them.
void TFBrigade::openMembers()
{
    QStBrig->close();
    PanelCount->clear();
    if (!QBrigDep->isOpen() || QBrigDep->currentRow() < 0 || QBrigDep->state() == db::DataSet::State::Insert)
        return;
    QStBrig->setParam(QStringLiteral("pBr"), QBrigDep->field(kCode));
    // The period is read from the bar on each call, so no caller has to pass it on.
    QStBrig->setParam(QStringLiteral("pd1"), Period->first());
    QStBrig->setParam(QStringLiteral("pd2"), Period->last());
    QStBrig->open();
    // For an empty brigade the counter stays blank and does not show 0.
    if (QStBrig->recordCount() > 0)
        PanelCount->setText(QString::number(QStBrig->recordCount()) + QStringLiteral(" чел.   "));
}

// Keeps the status bar and the member list in step with the current brigade. It tests for a
// missing or new row itself, although openMembers does too, because the status text must then
// leave out the brigade part. For code 5 and name "Монтаж" that part reads "Бригада: (5) Монтаж".
void TFBrigade::QBrigDepAfterScroll()
{
    try {
        const QString dep = QStringLiteral("  Подразделение: ") + Tree->depName();
        if (QBrigDep->currentRow() < 0 || QBrigDep->state() == db::DataSet::State::Insert) {
            QStBrig->close();
            PanelCount->clear();
            StatusBar->setText(dep);
            return;
        }
        StatusBar->setText(dep + QStringLiteral("  Бригада: (") + QBrigDep->field(kKod).toString()
                           + QStringLiteral(") ") + QBrigDep->field(kNaim).toString());
        openMembers();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

void TFBrigade::ComboNDatChange()
{
    // With no member list open there is nothing to refresh; a changed period is picked up the next
    // time openMembers runs.
    if (!QStBrig->isOpen())
        return;
    try {
        openMembers();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

void TFBrigade::SBNewCliClick()
{
    if (!m_canEdit || !QBrigDep->isOpen() || QBrigDep->currentRow() < 0)
        return;
    // A brigade still being typed is saved first, because the dialog works with its stored code.
    // If the post is refused, the dialog does not open and the operator stays on the row.
    if (QBrigDep->state() != db::DataSet::State::Browse && !DBNavigator1->doPost())
        return;
    const int brigade = QBrigDep->field(kCode).toInt();
    TFCliToBr dlg(this);
    dlg.setDepartment(Tree->CdDep());
    dlg.setBrigade(brigade);
    dlg.exec();
    try {
        // Run whatever the dialog returned, so the list is read again even after a cancel.
        openMembers();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Searches in widening steps: the member list on screen, then the employee's id if only a
// personnel number was given, then his brigades in the period in other departments. The early
// returns skip the focus change at the end.
void TFBrigade::SBFindSClick()
{
    if (FindCli->exec() != QDialog::Accepted)
        return;
    const bool byName = FindCli->RGchItemIndex() == TFFindCli::ByName;
    const QString tabn = FindCli->tabN();
    try {
        if (QStBrig->isOpen()) {
            const bool found = byName ? QStBrig->locate(kUserId, FindCli->userId())
                                      : QStBrig->locate(kTabn, tabn, db::DataSet::CaseInsensitive);
            if (found) {
                DBGridSt->setFocus();
                return;
            }
        }
        int userId = FindCli->userId();
        if (!byName) {
            // This data set belongs to MainDM and is not private to the window, so it is closed
            // before the parameter is set and again after reading. The id is copied out before
            // that second close.
            db::DataSet *q = MainDM->QFUserByTn;
            q->close();
            q->setParam(QStringLiteral("pTabn"), tabn);
            q->open();
            const QVariant id = q->isEmpty() ? QVariant() : q->fieldAt(0, kUserId);
            q->close();
            if (id.isNull()) {
                core::showInformation(QStringLiteral("Сотрудник с таб.№ ") + tabn + QStringLiteral("в системе не найден!"),
                                      this);
                return;
            }
            userId = id.toInt();
        }
        // Also a data set of MainDM, closed before and after use; its rows are copied into found,
        // so the loop below does not depend on it while the tree and the lists change.
        db::DataSet *mem = MainDM->QCliBrigNow;
        mem->close();
        mem->setParam(QStringLiteral("pID"), userId);
        mem->setParam(QStringLiteral("pD1"), Period->first());
        mem->setParam(QStringLiteral("pD2"), Period->last());
        mem->open();
        QList<std::pair<int, int>> found;   // (department, brigade), latest start first
        for (int i = mem->recordCount() - 1; i >= 0; --i)
            found.append({mem->fieldAt(i, QStringLiteral("COD_DEP")).toInt(),
                          mem->fieldAt(i, QStringLiteral("COD_BRIG")).toInt()});
        mem->close();
        if (found.isEmpty()) {
            core::showInformation(QStringLiteral("В заданном периоде сотрудник не числился ни в одной бригаде!"), this);
            return;
        }
        // The latest membership whose department the tree shows.
        bool located = false;
        for (const auto &[dep, brigade] : found) {
            // A department the tree does not show is skipped. With found = (7, 3), (2, 1) and
            // department 7 not in the tree, the search goes on to department 2 and brigade 1.
            if (!Tree->selectDep(dep))
                continue;
            // The steps depend on each other: selecting the department loads its brigades, moving
            // to the brigade loads its members, and only then can the employee be found. An
            // employee missing from that list leaves located false.
            if (QBrigDep->locateKey(brigade) && QStBrig->isOpen() && QStBrig->locate(kUserId, userId))
                located = true;
            // Stops at the first department that could be selected, whether or not the employee
            // was found there, so the tree does not jump on to older memberships.
            break;
        }
        if (!located)
            core::showInformation(QStringLiteral("Сотрудник не найден в бригадах!"), this);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    if (QStBrig->isOpen())
        DBGridSt->setFocus();
}

// Looks only in the brigades now loaded and moves to the match. A code must match in full, while
// for a name its beginning is enough: "мон" finds "Монтаж". Case does not matter in either search.
bool TFBrigade::locateBrigade(int choice, const QString &text)
{
    if (!QBrigDep->isOpen())
        return false;
    if (choice == TFFindBr::ByCode)
        return QBrigDep->locate(kKod, text, db::DataSet::CaseInsensitive);
    return QBrigDep->locate(kNaim, text, db::DataSet::CaseInsensitive | db::DataSet::PartialKey);
}

void TFBrigade::NFBrigClick()
{
    if (FindBr->exec() != QDialog::Accepted)
        return;
    const int choice = FindBr->RGParItemIndex();
    const QString text = FindBr->text();
    try {
        // A match in the department on screen wins; the database is asked only when there is none.
        if (locateBrigade(choice, text))
            return;
        db::Transaction tr(MainDM->pFIBdbUrv, db::TransactionParams::reading());
        db::Query q(MainDM->pFIBdbUrv, tr,
                    choice == TFFindBr::ByCode
                        ? QStringLiteral("select COD_DEP from BRIGTAB where KOD = :pText")
                        : QStringLiteral("select COD_DEP from BRIGTAB where upper(NAIM) like :pText"));
        // The name is compared in capitals on both sides. No wildcard is added, so one has to be
        // typed: "мон%" becomes "МОН%" and matches "Монтаж".
        q.setParam(QStringLiteral("pText"), choice == TFFindBr::ByCode ? text : text.toUpper());
        q.exec();
        const QVariant dep = q.next() ? q.value(0) : QVariant();
        q.close();
        // The read ends here, before a message is shown or the tree starts loading other lists.
        tr.commit();
        if (dep.isNull()) {
            core::showInformation(QStringLiteral("Бригада не найдена."), this);
            return;
        }
        // A name typed with a trailing wildcard is located by what comes before it.
        QString located = text;
        // In the loaded list a percent sign would be taken as an ordinary character, so "мон%" is
        // cut to "мон", and "мон%%" as well. A code is left as typed.
        while (choice == TFFindBr::ByName && located.endsWith(QLatin1Char('%')))
            located.chop(1);
        // Selecting the department replaces the brigade list, so the second search runs on the new
        // rows and not on those where the first one failed.
        if (Tree->selectDep(dep.toInt()))
            locateBrigade(choice, located);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Both exit commands call reject, which ends here, as does closing the window by its frame. If a
// pending row cannot be settled, the window stays open and the operator can finish or cancel the
// row.
void TFBrigade::done(int r)
{
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}
