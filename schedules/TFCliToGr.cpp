/*
 * Builds a list of employees for one group and saves it as the group's membership. Employees come
 * from two sources, the list of all and the list of one department, and are gathered in LBName,
 * where each item carries its user id. Present keeps the members the group had at the start, so
 * saving can compare it with the final list; nothing is written before BBAddClick. The employee
 * datasets belong to MainDM and are shared, which is why the destructor undoes the sorting done
 * here.
 */
#include "schedules/TFCliToGr.h"

#include "common/Refused.h"
#include "common/widgets/GridKit.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TFChSotr.h"
#include "core/TFFindDep.h"
#include "core/TFWait.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "schedules/WindowBits.h"
#include "db/DataSet.h"
#include "schedules/Groups.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kUserId = QStringLiteral("USER_ID");
const QString kFio = QStringLiteral("FIO");
const QString kTabn = QStringLiteral("TABN");
const QString kOrderName = QStringLiteral("order by F_NAME, S_NAME");

QToolButton *tool(QWidget *parent, const QString &name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

// Sorting is done by the database: the last line of the query is replaced and the dataset is
// opened again. This relies on ORDER BY being the last line of the SQL, on a line of its own. A
// title other than the name or the personnel number does nothing.
void sortOnTitle(QTableView *grid, db::DataSet *ds)
{
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, grid, [ds](int column) {
        if (!ds->isOpen())
            return;
        // The column number is used as an index into the field names, so the grid's columns must
        // stand in field order. value() gives an empty name for a number out of range, which
        // matches neither field.
        const QString name = ds->fieldNames().value(column);
        if (name.compare(kFio, Qt::CaseInsensitive) == 0)
            ds->setLastSelectSqlLine(kOrderName);
        else if (name.compare(kTabn, Qt::CaseInsensitive) == 0)
            ds->setLastSelectSqlLine(QStringLiteral("order by TABN"));
        else
            return;
        try {
            ds->close();
            ds->open();
        } catch (const std::exception &e) {
            core::reportException(e);
        }
    });
}
// The full name takes the room the grid has and the personnel number keeps a plain column, so
// that namesakes can be told apart (the name comes first in both lists' field order).
void nameTakesTheRoom(QTableView *grid, db::DataSet *ds)
{
    // The bound check matters because the name column may be missing while the dataset is closed,
    // and a header section that does not exist must not be given a resize mode.
    auto apply = [grid, ds] {
        QHeaderView *h = grid->horizontalHeader();
        h->setStretchLastSection(false);
        const int fio = ds->fieldIndex(kFio);
        if (fio >= 0 && fio < h->count())
            h->setSectionResizeMode(fio, QHeaderView::Stretch);
    };
    apply();
    // Reopening the dataset resets the model, so the widths are set again each time. The grid is
    // the context object, so the connection ends with the window although the shared dataset lives
    // on.
    QObject::connect(ds, &QAbstractItemModel::modelReset, grid, apply);
}
} // namespace

TFCliToGr::TFCliToGr(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FCliToGr"));
    setWindowTitle(QStringLiteral("Добавление сотрудников в группу"));
    core::setHelpContext(this, 112);
    setMinimumWidth(644);

    db::DataSet *qSt = MainDM->QSt;
    db::DataSet *qDep = MainDM->QSfromDep;
    // The shared lists are opened only if nobody has opened them yet. The department's employee
    // list is not opened here; ComboDepChange does that once a department is chosen.
    try {
        if (!qSt->isOpen())
            qSt->open();
        if (!MainDM->QDep->isOpen())
            MainDM->QDep->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    qSt->setDisplayLabel(kTabn, QStringLiteral("Таб.№"));
    qSt->setDisplayLabel(kFio, QStringLiteral("ФИО"));
    qDep->setDisplayLabel(kTabn, QStringLiteral("Таб.№"));
    qDep->setDisplayLabel(kFio, QStringLiteral("ФИО"));

    // Upper left: all employees.
    RB2 = new QRadioButton(QStringLiteral("Из списка по алфавиту"), this);
    RB2->setObjectName(QStringLiteral("RB2"));
    RB2->setChecked(true);
    DBGridEh1 = gridkit::makeGrid(this, qSt, {kTabn, kFio}, true);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    sortOnTitle(DBGridEh1, qSt);
    nameTakesTheRoom(DBGridEh1, qSt);
    SBFind = tool(this, QStringLiteral("SBFind"), QStringLiteral("Поиск"), QStringLiteral("Поиск сотрудника"));
    SpeedButton1 = tool(this, QStringLiteral("SpeedButton1"), QStringLiteral(">"), QStringLiteral("Добавить"));
    SpeedButton2 = tool(this, QStringLiteral("SpeedButton2"), QStringLiteral("<"), QStringLiteral("Убрать"));

    // Lower left: one department's employees.
    RB1 = new QRadioButton(QStringLiteral("Из подразделения"), this);
    RB1->setObjectName(QStringLiteral("RB1"));
    ComboDep = new QComboBox(this);
    ComboDep->setObjectName(QStringLiteral("ComboDep"));
    ComboDep->setModel(MainDM->QDep);
    ComboDep->setModelColumn(qMax(0, MainDM->QDep->fieldIndex(QStringLiteral("NAME"))));
    // Cleared before the signal is connected, so that building the window does not load the
    // employees of the first department.
    ComboDep->setCurrentIndex(-1);
    SBFindDep = tool(this, QStringLiteral("SBFindDep"), QStringLiteral("..."), QStringLiteral("Поиск подразделения"));
    DBGridEh2 = gridkit::makeGrid(this, qDep, {kTabn, kFio}, true);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    // Several rows can be selected here and SpeedButton3Click adds them all, while the upper grid
    // hands over just its current row.
    DBGridEh2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sortOnTitle(DBGridEh2, qDep);
    nameTakesTheRoom(DBGridEh2, qDep);
    DBGridEh2->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *n1 = new QAction(QStringLiteral("Выделить всех"), DBGridEh2);
    auto *n2 = new QAction(QStringLiteral("Снять выделение"), DBGridEh2);
    auto *nFindSt = new QAction(QStringLiteral("Поиск сотрудника"), DBGridEh2);
    nFindSt->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    DBGridEh2->addActions({n1, n2, nFindSt});
    SpeedButton3 = tool(this, QStringLiteral("SpeedButton3"), QStringLiteral(">"), QStringLiteral("Добавить"));
    SpeedButton4 = tool(this, QStringLiteral("SpeedButton4"), QStringLiteral("<"), QStringLiteral("Убрать"));

    // Right: the chosen list.
    LBName = new QListWidget(this);
    LBName->setObjectName(QStringLiteral("LBName"));
    LBName->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LBName->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *m1 = new QAction(QStringLiteral("Выделить всех"), LBName);
    auto *m2 = new QAction(QStringLiteral("Снять выделение"), LBName);
    LBName->addActions({m1, m2});

    BBAdd = core::makeButton(this, QStringLiteral("BBAdd"), QStringLiteral("Добавить"), true);
    BBStop = core::makeButton(this, QStringLiteral("BBStop"), QStringLiteral("Отмена"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);

    auto *grid = new QGridLayout;
    auto *top = new QHBoxLayout;
    top->addWidget(RB2);
    top->addStretch(1);
    top->addWidget(SBFind);
    grid->addLayout(top, 0, 0);
    grid->addWidget(DBGridEh1, 1, 0);
    auto *mid1 = new QVBoxLayout;
    mid1->addStretch(1);
    mid1->addWidget(SpeedButton1);
    mid1->addWidget(SpeedButton2);
    mid1->addStretch(1);
    grid->addLayout(mid1, 1, 1);
    auto *depRow = new QHBoxLayout;
    depRow->addWidget(RB1);
    depRow->addWidget(ComboDep, 1);
    depRow->addWidget(SBFindDep);
    grid->addLayout(depRow, 2, 0);
    grid->addWidget(DBGridEh2, 3, 0);
    auto *mid2 = new QVBoxLayout;
    mid2->addStretch(1);
    mid2->addWidget(SpeedButton3);
    mid2->addWidget(SpeedButton4);
    mid2->addStretch(1);
    grid->addLayout(mid2, 3, 1);
    grid->addWidget(LBName, 0, 2, 4, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 2);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid, 1);
    lay->addWidget(ProgressBar1);
    lay->addLayout(core::buttonRow({}, {BBAdd, BBStop}));
    resize(900, 600);

    // Created once and kept as a child of the window, so the same search dialog serves every
    // search.
    ChSotr = new TFChSotr(this);

    // Each button sets the other to the opposite state. This does not loop: once RB1 is on and RB2
    // has gone off, setting RB1 on again changes nothing and sends no signal.
    connect(RB1, &QRadioButton::toggled, this, [this](bool on) { RB2->setChecked(!on); });
    connect(RB2, &QRadioButton::toggled, this, [this](bool on) { RB1->setChecked(!on); });
    connect(ComboDep, &QComboBox::currentIndexChanged, this, &TFCliToGr::ComboDepChange);
    connect(SBFindDep, &QToolButton::clicked, this, &TFCliToGr::SBFindDepClick);
    connect(SBFind, &QToolButton::clicked, this, &TFCliToGr::SBFindClick);
    connect(nFindSt, &QAction::triggered, this, &TFCliToGr::SBFindClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFCliToGr::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFCliToGr::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFCliToGr::SpeedButton3Click);
    // Both "<" buttons remove from the same chosen list, so they share one handler.
    connect(SpeedButton4, &QToolButton::clicked, this, &TFCliToGr::SpeedButton2Click);
    connect(DBGridEh1, &QTableView::doubleClicked, this, &TFCliToGr::SpeedButton1Click);
    connect(n1, &QAction::triggered, DBGridEh2, &QTableView::selectAll);
    connect(n2, &QAction::triggered, DBGridEh2, &QTableView::clearSelection);
    connect(m1, &QAction::triggered, LBName, &QListWidget::selectAll);
    connect(m2, &QAction::triggered, LBName, &QListWidget::clearSelection);
    connect(BBAdd, &QPushButton::clicked, this, &TFCliToGr::BBAddClick);
    connect(BBStop, &QPushButton::clicked, this, &QDialog::reject);
}

TFCliToGr::~TFCliToGr()
{
    // Leave the shared employee lists in their usual order.
    try {
        db::DataSet *qDep = MainDM->QSfromDep;
        qDep->close();
        // The dataset is closed before its SQL changes, and it is left closed for the next user to
        // open with a department of his own.
        qDep->setLastSelectSqlLine(QStringLiteral("order by F_NAME, S_NAME, M_NAME"));
        db::DataSet *qSt = MainDM->QSt;
        qSt->setFilter(nullptr);
        const QStringList lines = qSt->selectSqlLines();
        // The list is reread only if its order was changed here. After sorting by number the last
        // line is "order by TABN", so the name order is put back; if it was not touched, the query
        // is not run again. The list is reopened only if it was open.
        if (!lines.isEmpty() && lines.last() != kOrderName) {
            const bool wasOpen = qSt->isOpen();
            qSt->close();
            qSt->setLastSelectSqlLine(kOrderName);
            if (wasOpen)
                qSt->open();
        }
    } catch (const std::exception &) {
        // Nothing to keep: the next opener reads the lists again.
    }
}

// Looks the employee up by the id stored in the item, not by the text, so namesakes are told
// apart.
bool TFCliToGr::FindCode(int userId) const
{
    for (int i = 0; i < LBName->count(); ++i)
        if (LBName->item(i)->data(Qt::UserRole).toInt() == userId)
            return true;
    return false;
}

// Every way into the chosen list ends here, so an employee stands in it once at most. The new item
// is appended and owned by LBName because the list is passed as its parent.
void TFCliToGr::addChosen(int userId, const QString &fio)
{
    if (FindCode(userId))
        return;
    auto *item = new QListWidgetItem(fio, LBName);
    item->setData(Qt::UserRole, userId);
    LBName->scrollToItem(item);
}

// Records a member the group already has, both in the baseline and in the visible list. Taking him
// out of the list later leaves Present as it is, and that difference marks a removal: with Present
// {1, 2} and a final list {2, 3}, 3 was added and 1 taken out.
void TFCliToGr::addPresent(int userId, const QString &fio)
{
    if (!Present.contains(userId))
        Present.append(userId);
    addChosen(userId, fio);
}

QList<int> TFCliToGr::chosen() const
{
    QList<int> out;
    for (int i = 0; i < LBName->count(); ++i)
        out.append(LBName->item(i)->data(Qt::UserRole).toInt());
    return out;
}

void TFCliToGr::ComboDepChange()
{
    db::DataSet *qDep = MainDM->QSfromDep;
    qDep->close();
    if (ComboDep->currentIndex() < 0)
        return;
    // Choosing a department also moves the source choice to "from department", and RB2 follows
    // through its connection.
    RB1->setChecked(true);
    TFWait wait(this);
    wait.setWindowTitle(QStringLiteral("Ждите! Идет выборка..."));
    wait.show();
    // The wait is shown; keys and clicks wait for the list, which is then the list's own.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Read again, since handlers run by processEvents may have changed the selection.
    const int row = ComboDep->currentIndex();
    if (row < 0)
        return;
    try {
        qDep->setParam(QStringLiteral("pDep"), MainDM->QDep->fieldAt(row, QStringLiteral("CODE")));
        qDep->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

void TFCliToGr::SBFindDepClick()
{
    TFFindDep dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    db::DataSet *dep = MainDM->QDep;
    for (int i = 0; i < dep->recordCount(); ++i)
        if (dep->fieldAt(i, QStringLiteral("CODE")).toInt() == dlg.CdDep) {
            // Selecting the row fires ComboDepChange, which loads the employees. Nothing is
            // reloaded if this department was already chosen, and a code not in the list leaves
            // the choice alone.
            ComboDep->setCurrentIndex(i);
            return;
        }
}

void TFCliToGr::SBFindClick()
{
    if (ChSotr->exec() != QDialog::Accepted)
        return;
    // The search always positions the list of all employees, also when it was started with Ctrl+F
    // from the department grid, so the focus goes to the upper grid.
    MainDM->QSt->locate(kUserId, ChSotr->CdSt);
    DBGridEh1->setFocus();
}

// Serves both the ">" button and a double click, which makes the clicked row current first.
void TFCliToGr::SpeedButton1Click()
{
    RB2->setChecked(true);
    db::DataSet *qSt = MainDM->QSt;
    if (!qSt->isOpen() || qSt->currentRow() < 0)
        return;
    addChosen(qSt->field(kUserId).toInt(), qSt->field(kFio).toString());
}

void TFCliToGr::SpeedButton3Click()
{
    RB1->setChecked(true);
    db::DataSet *qDep = MainDM->QSfromDep;
    if (!qDep->isOpen() || qDep->isEmpty())
        return;
    const QModelIndexList rows = DBGridEh2->selectionModel()->selectedRows();
    // With nothing selected the current row is added, so one employee can be taken without marking
    // him.
    if (rows.isEmpty()) {
        if (qDep->currentRow() >= 0)
            addChosen(qDep->field(kUserId).toInt(), qDep->field(kFio).toString());
        return;
    }
    for (const QModelIndex &r : rows)
        addChosen(qDep->fieldAt(r.row(), kUserId).toInt(), qDep->fieldAt(r.row(), kFio).toString());
    // The added rows are unmarked, so that the next press does not take them again along with new
    // ones.
    DBGridEh2->clearSelection();
}

void TFCliToGr::SpeedButton2Click()
{
    const QList<QListWidgetItem *> items = LBName->selectedItems();
    // Deleting a QListWidgetItem also takes it out of its list. selectedItems returned a separate
    // list of pointers, so the loop is not disturbed.
    for (QListWidgetItem *item : items)
        delete item;
}

// Asks, saves and closes, in that order. An exception at any step skips accept, so the window
// stays open with the chosen list intact for another try.
void TFCliToGr::BBAddClick()
{
    const QList<int> ids = chosen();
    // The calls below deal in user ids, so the names for the questions and the warning are
    // collected from the list beforehand.
    QHash<int, QString> names;
    for (int i = 0; i < LBName->count(); ++i)
        names.insert(LBName->item(i)->data(Qt::UserRole).toInt(), LBName->item(i)->text());
    // With an empty list the maximum would be 0, and a QProgressBar running from 0 to 0 shows an
    // endless busy animation. For no employees the maximum is 1, for five it is 5.
    ProgressBar1->setMaximum(qMax(1, int(ids.size())));
    ProgressBar1->setValue(0);
    QList<int> gone;
    try {
        // Every question is asked before the write starts, so no lock is held while the
        // operator thinks. Only those he adds are asked about: the others he left as they were.
        QSet<int> moves;
        const QList<schedules::groups::Conflict> other = schedules::groups::conflicts(
            MainDM->pFIBdbUrv, CodGr, schedules::groups::newcomers(Present, ids));
        // Only a "yes" puts the employee in moves. Passing both the conflicts and moves lets
        // saveMembership tell those to be moved from those the operator declined.
        for (const auto &c : other)
            if (core::askYesNo(QStringLiteral("Сотрудник ") + names.value(c.userId)
                                   + QStringLiteral(" уже принадежит группе \"") + c.groupName
                                   + QStringLiteral("\". Переместить его в новую группу?"),
                               this))
                moves.insert(c.userId);
        // Receives the old and the new membership, so it can handle removals as well as additions.
        // The callback moves the progress bar on by one step each time it is called.
        gone = schedules::groups::saveMembership(MainDM->pFIBdbUrv, CodGr, Present, ids, other, moves,
                                                 [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); });
    } catch (const common::Refused &r) {
        core::showWarning(r.text(), this);
        return;
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Не удалось добавить сотрудников в группу. Ошибка:"), e), this);
        return;
    }
    // The ids handed back are shown by name as a warning. The rest of the save stands, so the
    // window still closes as accepted.
    if (!gone.isEmpty()) {
        QStringList fio;
        for (int id : std::as_const(gone))
            fio.append(names.value(id));
        core::showWarning(schedules::groups::goneText(fio), this);
    }
    accept();
}
