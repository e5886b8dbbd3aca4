/*
 * Shows the employees in a grid over one read-only query and starts the work done on them from the
 * toolbar, the menu and the column titles. The constructor builds QSotr, the grid and the two
 * dialogs; the handlers read the current row of QSotr, pass the employee to another window or
 * function, and where the list may have changed come back through reopenAt, which reads the query
 * again. Sorting replaces the last line of the query, while searching and filtering test the rows
 * of QSotr without a new query. The last search is kept in NFind_, SFind and IFind, so that "find
 * next" can repeat it.
 */
#include "personnel/TFState.h"

#include "common/Clock.h"
#include "common/Workbook.h"
#include "common/WorkbookFiles.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/TFProgress.h"
#include "core/TFReportRun.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "personnel/Employees.h"
#include "personnel/EmployeeWindows.h"
#include "common/widgets/GridKit.h"
#include "personnel/TFDoubl.h"
#include "personnel/TFFiltrSt.h"
#include "personnel/TFFindSt.h"
#include "db/FullName.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Key field of QSotr; reopenAt uses its value to find the same employee after the list is read
// again.
const QString kUserId = QStringLiteral("USER_ID");
// The collation makes the server sort by the rules of the Cyrillic alphabet and not by plain
// character codes.
const QString kOrderFio = QStringLiteral("order by p.F_NAME collate PXW_CYRL, p.S_NAME collate PXW_CYRL");

// Turns CARD_STS into the text of the Status column. Null and 0 read the same, which agrees with
// the WithoutPass case in applyFilter, so a change in the meaning of a code has to be made in both
// places. A code outside 0 to 3 gives an empty cell.
QString statusText(const QVariant &sts)
{
    if (sts.isNull())
        return QStringLiteral("не выдан");
    switch (sts.toInt()) {
    case 0: return QStringLiteral("не выдан");
    case 1: return QStringLiteral("выдан");
    case 2: return QStringLiteral("заблокирован");
    case 3: return QStringLiteral("заблокирован с отсрочкой");
    default: return {};
    }
}

// The button belongs to `parent`, which deletes it together with the window.
QToolButton *tool(QWidget *parent, const QString &name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

} // namespace

TFState::TFState(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FState"));
    setWindowTitle(QStringLiteral("Справочник сотрудников"));
    core::setHelpContext(this, 16);

    // The lookup sets are opened ahead of QSotr, because its Job and KIND_OPIS columns take their
    // texts from QJob and QCliTp. Closing QDep first makes it read the departments anew.
    MainDM->QDep->close();
    MainDM->QDep->open();
    MainDM->QJob->open();
    MainDM->QCliTp->open();
    MainDM->QCliGr->open();

    QSotr = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QSotr->setObjectName(QStringLiteral("QSotr"));
    // The left joins keep employees who have no card or no department. The group comes from
    // subselects limited to one row, so membership of two groups does not double the employee's
    // line in the grid.
    QStringList sql{
        QStringLiteral("select p.*, ") + db::fullNameSql(QStringLiteral("p")) + QStringLiteral(" as FIO, c.CODE, c.NUM_KD, c.LEVEL_KD as LREAL,"),
        QStringLiteral("d.NAME as DEP,"),
        QStringLiteral("(select first 1 g.COD_GR from CLI_IN_GR g where g.USER_ID = p.USER_ID) as COD_GR,"),
        QStringLiteral("(select first 1 r.NAIM from CLI_IN_GR g join CLIGROUP r on r.CODE = g.COD_GR "
                       "where g.USER_ID = p.USER_ID) as N_GR"),
        QStringLiteral("from PERSONNEL p left join CLITAB c on c.N = p.CLI_N"),
        QStringLiteral("left join DEPARTMENT d on d.CODE = p.DEPARTMENT_ID")};
    // The operator's departments, bound as one text and matched element by element.
    if (GWorkDeps != QStringLiteral("ALL")) {
        // Commas around both sides make the match whole: the list 3,12 becomes ,3,12, in which
        // ,12, is found but ,1, is not. An employee without a department gives null here and drops
        // out of a limited list.
        sql << QStringLiteral("where position(',' || p.DEPARTMENT_ID || ',' in ',' || "
                              "cast(:pWorkDeps as blob sub_type text) || ',') > 0");
        // An empty list is sent as a dash, which equals no department number, so such an operator
        // gets an empty grid and not the whole staff.
        QSotr->setParam(QStringLiteral("pWorkDeps"), GWorkDeps.isEmpty() ? QStringLiteral("-") : GWorkDeps);
    }
    // Has to stay the last line of the query: DBGridStTitleBtnClick sorts by replacing exactly
    // that line.
    sql << kOrderFio;
    QSotr->setSelectSql(sql.join(QLatin1Char('\n')));
    QSotr->setKeyField(kUserId);
    QSotr->setReadOnly(true);
    // Both texts are looked up by code on this side and are not columns of the query, so the
    // server cannot sort by them.
    QSotr->addLookup(QStringLiteral("Job"), QStringLiteral("PROFESSION_ID"), MainDM->QJob,
                     QStringLiteral("PROFESSION_ID"), QStringLiteral("NAME"));
    QSotr->addLookup(QStringLiteral("KIND_OPIS"), QStringLiteral("CLI_KIND"), MainDM->QCliTp, QStringLiteral("CLI_KIND"),
                     QStringLiteral("KIND_OPIS"));
    QSotr->addCalculated(QStringLiteral("Status"), [](const db::DataSet &ds, int row) -> QVariant {
        return statusText(ds.fieldAt(row, QStringLiteral("CARD_STS")));
    });
    // Only the value 1 ticks the box; null and other values leave it empty. writeList applies the
    // same test for the workbook.
    QSotr->addCalculated(QStringLiteral("ChVIP"), [](const db::DataSet &ds, int row) -> QVariant {
        return ds.fieldAt(row, QStringLiteral("VIP")).toString() == QStringLiteral("1");
    });
    // One list sets the fields shown, their titles and their order from left to right. A column
    // added here also needs an entry in DBGridStTitleBtnClick if a click on its title is to sort.
    const QList<QPair<QString, QString>> columns{
        {QStringLiteral("TABN"), QStringLiteral("Таб.№")},
        {QStringLiteral("FIO"), QStringLiteral("ФИО")},
        {QStringLiteral("DEP"), QStringLiteral("Подразделение")},
        {QStringLiteral("Job"), QStringLiteral("Должность")},
        {QStringLiteral("KIND_OPIS"), QStringLiteral("Тип пользователя")},
        {QStringLiteral("ChVIP"), QStringLiteral("VIP")},
        {QStringLiteral("CODE"), QStringLiteral("№ карты\n(dec)")},
        {QStringLiteral("NUM_KD"), QStringLiteral("№ карты\n(hex)")},
        {QStringLiteral("Status"), QStringLiteral("Статус пропуска")},
        {QStringLiteral("N_GR"), QStringLiteral("Группа")}};
    QStringList shown;
    for (const auto &[f, title] : columns) {
        QSotr->setDisplayLabel(f, title);
        shown << f;
    }
    // A failed query is reported and construction goes on, so the window still gets its widgets
    // and connections.
    try {
        QSotr->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }

    DBGridSt = gridkit::makeGrid(this, QSotr, shown, true);
    DBGridSt->setObjectName(QStringLiteral("DBGridSt"));
    QHeaderView *header = DBGridSt->horizontalHeader();
    // The visual index is asked anew on each pass because earlier moves shift the columns; after
    // pass i the first i + 1 places hold the first i + 1 fields. The logical index does not change
    // and stays equal to the field index, on which the title click relies.
    for (int i = 0; i < columns.size(); ++i)
        header->moveSection(header->visualIndex(QSotr->fieldIndex(columns[i].first)), i);
    header->setSectionsClickable(true);
    DBGridSt->setItemDelegateForColumn(QSotr->fieldIndex(QStringLiteral("ChVIP")), new gridkit::CheckDelegate(DBGridSt, true, false));
    DBGridSt->resizeColumnsToContents();
    // Set after the fit to contents, which would otherwise overwrite this width.
    DBGridSt->setColumnWidth(QSotr->fieldIndex(QStringLiteral("FIO")), 280);
    DBNavigator1 = new core::DbNavigator(QSotr, core::DbNavigator::Moves, this);

    SBHist = tool(this, QStringLiteral("SBHist"), QStringLiteral("История"), QStringLiteral("Перемещения по службе (история)"));
    SBBrig = tool(this, QStringLiteral("SBBrig"), QStringLiteral("Бригады"), QStringLiteral("Перемещения по бригадам"));
    SBAdd = tool(this, QStringLiteral("SBAdd"), QStringLiteral("Добавить"), QStringLiteral("Добавить пользователя"));
    SBEdit = tool(this, QStringLiteral("SBEdit"), QStringLiteral("Изменить"), QStringLiteral("Редактировать пользователя"));
    SBPrint = tool(this, QStringLiteral("SBPrint"), QStringLiteral("Отчет"), QStringLiteral("Вывод справочника в отчет"));
    SBFind = tool(this, QStringLiteral("SBFind"), QStringLiteral("Поиск"), QStringLiteral("Поиск"));
    SBFiltr = tool(this, QStringLiteral("SBFiltr"), QStringLiteral("Фильтр"), QStringLiteral("Фильтр"));
    SBNoFiltr = tool(this, QStringLiteral("SBNoFiltr"), QStringLiteral("Без фильтра"), QStringLiteral("Отменить фильтр"));
    SBExit = tool(this, QStringLiteral("SBExit"), QStringLiteral("Выход"), QStringLiteral("Выход"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("ФИО"));
    Edit1->setMaximumWidth(220);

    auto *menu = new QMenuBar(this);
    QMenu *emp = menu->addMenu(QStringLiteral("Сотрудник "));
    NHist = emp->addAction(QStringLiteral("Перемещения по службе (история)"));
    NHistBrig = emp->addAction(QStringLiteral("Перемещения по бригадам"));
    NAdd = emp->addAction(QStringLiteral("Добавить сотрудника"));
    NDel = emp->addAction(QStringLiteral("Удалить сотрудника"));
    NEdit = emp->addAction(QStringLiteral("Редактировать данные сотрудника"));
    QMenu *act = menu->addMenu(QStringLiteral("Действия "));
    NTab = act->addAction(QStringLiteral("Проверка на дублирование табельных номеров"));
    NPrint = act->addAction(QStringLiteral("Вывод справочника в отчет"));
    QMenu *fnd = menu->addMenu(QStringLiteral("Поиск "));
    NFind = fnd->addAction(QStringLiteral("Найти"));
    NFind->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    NFindNext = fnd->addAction(QStringLiteral("Найти далее"));
    NFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    QMenu *flt = menu->addMenu(QStringLiteral("Фильтр "));
    NFiltr = flt->addAction(QStringLiteral("Установить фильтр"));
    NFiltr->setShortcut(QKeySequence(Qt::Key_F9));
    NNoFiltr = flt->addAction(QStringLiteral("Отменить фильтр"));
    NNoFiltr->setShortcut(QKeySequence(Qt::Key_F10));
    QAction *exit = menu->addAction(QStringLiteral("Выход "));

    // Rights: brigade history with "B"; deleting for the senior operator only.
    if (!core::rights::operatorMay(u'B')) {
        NHistBrig->setEnabled(false);
        SBBrig->setVisible(false);
    }
    // Hiding the item only keeps it out of sight; NDelClick tests the right again before it
    // deletes.
    NDel->setVisible(core::rights::operatorIsFirst());

    auto *tools = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{SBHist, SBBrig, SBAdd, SBEdit, SBPrint, SBFind, SBFiltr,
                                                       SBNoFiltr, Edit1, DBNavigator1})
        tools->addWidget(w);
    tools->addStretch(1);
    tools->addWidget(SBExit);
    auto *lay = new QVBoxLayout(this);
    // A QDialog has no menu bar of its own, so the layout holds it above the contents.
    lay->setMenuBar(menu);
    lay->addLayout(tools);
    lay->addWidget(DBGridSt, 1);
    resize(1100, 640);
    setWindowState(Qt::WindowMaximized);

    // A button and a menu item with the same task share one slot, so a change in the handler
    // serves both.
    connect(SBHist, &QToolButton::clicked, this, &TFState::SBHistClick);
    connect(NHist, &QAction::triggered, this, &TFState::SBHistClick);
    connect(SBBrig, &QToolButton::clicked, this, &TFState::NHistBrigClick);
    connect(NHistBrig, &QAction::triggered, this, &TFState::NHistBrigClick);
    connect(SBAdd, &QToolButton::clicked, this, &TFState::SBAddClick);
    connect(NAdd, &QAction::triggered, this, &TFState::SBAddClick);
    connect(NDel, &QAction::triggered, this, &TFState::NDelClick);
    connect(SBEdit, &QToolButton::clicked, this, &TFState::SBEditClick);
    connect(NEdit, &QAction::triggered, this, &TFState::SBEditClick);
    // The card opens by a double click on an employee, or by Enter or F2 on him.
    gridkit::opensRow(DBGridSt, [this] { SBEditClick(); });
    connect(NTab, &QAction::triggered, this, &TFState::SBTabClick);
    connect(SBPrint, &QToolButton::clicked, this, &TFState::SBPrintClick);
    connect(NPrint, &QAction::triggered, this, &TFState::SBPrintClick);
    connect(SBFind, &QToolButton::clicked, this, &TFState::SBFindClick);
    connect(NFind, &QAction::triggered, this, &TFState::SBFindClick);
    connect(NFindNext, &QAction::triggered, this, &TFState::NFindNextClick);
    connect(SBFiltr, &QToolButton::clicked, this, &TFState::NFiltrClick);
    connect(NFiltr, &QAction::triggered, this, &TFState::NFiltrClick);
    connect(SBNoFiltr, &QToolButton::clicked, this, &TFState::NNoFiltrClick);
    connect(NNoFiltr, &QAction::triggered, this, &TFState::NNoFiltrClick);
    connect(SBExit, &QToolButton::clicked, this, &QDialog::reject);
    connect(exit, &QAction::triggered, this, &QDialog::reject);
    connect(Edit1, &QLineEdit::textChanged, this, &TFState::Edit1Change);
    connect(header, &QHeaderView::sectionClicked, this, &TFState::DBGridStTitleBtnClick);

    // Both dialogs live as long as the window and are used again on each call; the handlers reload
    // their lists before showing them.
    FFindSt = new TFFindSt(this);
    FFiltrSt = new TFFiltrSt(this);
}

// Closes the list and refreshes the shared QSt. The null test covers a data module that no longer
// exists when the window is destroyed.
TFState::~TFState()
{
    QSotr->close();
    if (!MainDM)
        return;
    MainDM->QCliGr->close();
    // Other windows see the changes made here.
    try {
        // Errors are swallowed because an exception leaving a destructor would end the program.
        MainDM->QSt->close();
        MainDM->QSt->open();
    } catch (...) {
    }
}

// Finds the field of the clicked column, puts its order clause into the query and reads the list
// again on the same employee. A section out of range gives an empty name, and that, like a field
// without an entry such as N_GR, changes nothing.
void TFState::DBGridStTitleBtnClick(int section)
{
    const QString f = QSotr->fieldNames().value(section);
    // Job and KIND_OPIS are ordered by their codes, not by the texts in the grid: people with the
    // same job stand together, but the jobs need not come in alphabetical order. The prefixes p, c
    // and d are the table aliases of the query in the constructor and have to change with them.
    static const QHash<QString, QString> orders{
        {QStringLiteral("FIO"), QStringLiteral("order by p.F_NAME collate PXW_CYRL, p.S_NAME collate PXW_CYRL, "
                                               "p.M_NAME collate PXW_CYRL")},
        {QStringLiteral("TABN"), QStringLiteral("order by p.TABN")},
        {QStringLiteral("CODE"), QStringLiteral("order by c.CODE")},
        {QStringLiteral("NUM_KD"), QStringLiteral("order by c.NUM_KD")},
        {QStringLiteral("DEP"), QStringLiteral("order by d.NAME, p.F_NAME, p.S_NAME")},
        {QStringLiteral("Job"), QStringLiteral("order by p.PROFESSION_ID, p.F_NAME, p.S_NAME")},
        {QStringLiteral("KIND_OPIS"), QStringLiteral("order by p.CLI_KIND, p.F_NAME, p.S_NAME")},
        {QStringLiteral("Status"), QStringLiteral("order by p.CARD_STS, p.F_NAME, p.S_NAME")},
        {QStringLiteral("ChVIP"), QStringLiteral("order by p.VIP, p.F_NAME, p.S_NAME")}};
    if (!orders.contains(f))
        return;
    QSotr->setLastSelectSqlLine(orders.value(f));
    reopenAt(0);
}

// An error is reported here and not passed on, so the callers need no handler of their own.
void TFState::reopenAt(int userId)
{
    // Taken before the close, while the current row can still be read. With userId 57 the key is
    // 57; with 0 it is the USER_ID of the current row. A null key skips the lookup.
    const QVariant key = userId > 0 ? QVariant(userId) : QSotr->field(kUserId);
    try {
        QSotr->close();
        QSotr->open();
        if (!key.isNull())
            QSotr->locateKey(key);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Runs at each change of the text and moves the current row without reading the query again. The
// typed beginning of the name is enough and case does not matter; clearing the field returns to
// the first row.
void TFState::Edit1Change(const QString &text)
{
    if (text.isEmpty()) {
        QSotr->first();
        return;
    }
    QSotr->locate(QStringLiteral("FIO"), text, db::DataSet::CaseInsensitive | db::DataSet::PartialKey);
}

// ------------------------------------------------------------------ windows of the employee

void TFState::SBAddClick()
{
    // With 0 there is no new employee to show, and nothing is read again. Otherwise the list moves
    // to the new one and QSt is refreshed at once, without waiting for this window to close.
    const int uid = personnel::openNewEmployee(this);
    if (uid != 0) {
        reopenAt(uid);
        MainDM->QSt->close();
        MainDM->QSt->open();
    }
}

void TFState::SBEditClick()
{
    if (QSotr->isEmpty() || QSotr->currentRow() < 0)
        return;
    // Kept in a local so that the list can return to this employee. It is read again however the
    // card was closed, since no result is checked.
    const int uid = QSotr->field(kUserId).toInt();
    personnel::openEmployee(this, uid);
    reopenAt(uid);
}

void TFState::SBHistClick()
{
    // Without a current row the id counts as 0, so an empty list ends in the same message as a
    // missing choice.
    const int uid = QSotr->currentRow() < 0 ? 0 : QSotr->field(kUserId).toInt();
    if (uid < 1) {
        core::showInformation(QStringLiteral("Выберите сотрудника!"), this);
        return;
    }
    // The window gets the employee's present department, job, type and card from the grid row. The
    // list is read again afterwards, as a move may have changed them.
    personnel::HistoryArgs a;
    a.userId = uid;
    a.dep = QSotr->field(QStringLiteral("DEPARTMENT_ID")).toInt();
    a.job = QSotr->field(QStringLiteral("PROFESSION_ID")).toInt();
    a.kind = QSotr->field(QStringLiteral("CLI_KIND")).toInt();
    // A null or negative card number is passed on as 0.
    a.cliN = qMax(0, QSotr->field(QStringLiteral("CLI_N")).toInt());
    a.fio = QSotr->field(QStringLiteral("FIO")).toString();
    personnel::openServiceHistory(this, a);
    reopenAt(uid);
}

// The list is not read again afterwards, because its query holds nothing about brigades.
void TFState::NHistBrigClick()
{
    const int uid = QSotr->currentRow() < 0 ? 0 : QSotr->field(kUserId).toInt();
    if (uid <= 0)
        return;
    personnel::openBrigadeHistory(this, uid, QSotr->field(QStringLiteral("FIO")).toString());
}

void TFState::NDelClick()
{
    // The right is tested here as well as in the menu, so a direct call of the slot cannot get
    // past it.
    if (!core::rights::operatorIsFirst() || QSotr->isEmpty() || QSotr->currentRow() < 0)
        return;
    if (!core::askYesNo(QStringLiteral("Удалить сотрудника ") + QSotr->field(QStringLiteral("FIO")).toString()
                            + QLatin1Char('?'),
                        this))
        return;
    try {
        personnel::employees::remove(MainDM->pFIBdbUrv, QSotr->field(kUserId).toInt(),
                                     QSotr->field(QStringLiteral("CLI_N")).toInt());
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при удалении пользователя: "), e), this);
        return;
    }
    // The removed employee's key is no longer in the list after the reread, so the place is
    // restored by row number. With 10 rows and the last one, row 9, deleted, 9 remain and the grid
    // goes to min(9, 8) = 8. An emptied list is left without a current row.
    const int row = QSotr->currentRow();
    reopenAt(0);
    if (QSotr->recordCount() > 0)
        QSotr->setCurrentRow(qMin(row, QSotr->recordCount() - 1));
}

// ------------------------------------------------------------------ search and filter

bool TFState::findFrom(int row, int criterion, const QString &text, int key)
{
    // Goes forward from `row` to the end without wrapping round; a negative row counts as 0. The
    // first hit becomes the current row, and a miss leaves the current row where it was.
    for (int r = qMax(0, row); r < QSotr->recordCount(); ++r) {
        bool hit = false;
        switch (criterion) {
        case TFFindSt::ByName:
            // An empty text matches any name, so the search then stops at the row it started from.
            hit = QSotr->fieldAt(r, QStringLiteral("FIO")).toString().startsWith(text, Qt::CaseInsensitive);
            break;
        case TFFindSt::ByTabN:
            // Compared as text and as a whole, so 12 finds neither 0012 nor 123.
            hit = QSotr->fieldAt(r, QStringLiteral("TABN")).toString() == text;
            break;
        case TFFindSt::ByDep:
            hit = QSotr->fieldAt(r, QStringLiteral("DEPARTMENT_ID")).toInt() == key;
            break;
        default:
            // Null is tested separately because toInt turns it into 0, which would match a key of
            // 0.
            hit = !QSotr->fieldAt(r, QStringLiteral("COD_GR")).isNull()
                && QSotr->fieldAt(r, QStringLiteral("COD_GR")).toInt() == key;
            break;
        }
        if (hit) {
            QSotr->setCurrentRow(r);
            return true;
        }
    }
    return false;
}

// A new search starts at the top and has its own message for each criterion; `next` starts one row
// below the current one and reports only the end of the search. With no current row, -1 + 1 starts
// it at row 0.
void TFState::find(bool next)
{
    if (!next) {
        // Indexed by NFind_, so the messages have to stand in the numeric order of the TFFindSt
        // criteria.
        static const char16_t *const notFound[] = {u"Такой сотрудник не найден.", u"Такой табельный номер не найден.",
                                                   u"Нет сотрудников в указанном подразделении.",
                                                   u"Нет сотрудников в указанной группе."};
        if (!findFrom(0, NFind_, SFind, IFind))
            core::showInformation(QString::fromUtf16(notFound[NFind_]), this);
    } else if (!findFrom(QSotr->currentRow() + 1, NFind_, SFind, IFind)) {
        core::showInformation(QStringLiteral("Поиск закончен."), this);
    }
}

void TFState::SBFindClick()
{
    FFindSt->reloadLists();
    if (FFindSt->exec() != QDialog::Accepted)
        return;
    // The answers go into members before the search, so NFindNextClick can repeat it without the
    // dialog.
    NFind_ = FFindSt->criterion();
    // A name is used as typed, spaces included, while a personnel number is trimmed because it has
    // to match exactly. For a department or a group the text is not used and IFind carries the
    // code.
    SFind = NFind_ == TFFindSt::ByName ? FFindSt->EFio->text() : FFindSt->ETabN->text().trimmed();
    IFind = NFind_ == TFFindSt::ByDep ? FFindSt->depCode() : NFind_ == TFFindSt::ByGroup ? FFindSt->groupCode() : 0;
    find(FFindSt->NextUsed);
}

void TFState::NFindNextClick()
{
    find(true);
}

// Replaces the previous filter; a row has to meet both conditions. Criterion 0 with key 12 and
// status WithPass keeps the rows where DEPARTMENT_ID is 12 and CARD_STS is 1. A negative criterion
// drops the first condition, and together with All it removes the filter.
void TFState::applyFilter(int criterion, int key, int status)
{
    if (criterion < 0 && status == TFFiltrSt::All) {
        QSotr->setFilter(nullptr);
        return;
    }
    // The values are captured by copy because the data set calls the test after this method has
    // returned.
    QSotr->setFilter([criterion, key, status](const db::DataSet &ds, int row) {
        // Indexed by `criterion`, so the order has to follow the numbers that TFFiltrSt returns,
        // and a new criterion needs its field here.
        static const char *const keys[] = {"DEPARTMENT_ID", "COD_GR", "CLI_KIND"};
        if (criterion >= 0) {
            const QVariant v = ds.fieldAt(row, QLatin1String(keys[criterion]));
            if (v.isNull() || v.toInt() != key)
                return false;
        }
        const QVariant sts = ds.fieldAt(row, QStringLiteral("CARD_STS"));
        switch (status) {
        case TFFiltrSt::Blocked: return sts.toInt() == 2;
        case TFFiltrSt::BlockedDelay: return sts.toInt() == 3;
        case TFFiltrSt::WithPass: return sts.toInt() == 1;
        // Null is accepted beside 0, as in statusText. The other cases need no null test, because
        // toInt gives 0 for null and they compare with 1, 2 and 3.
        case TFFiltrSt::WithoutPass: return sts.isNull() || sts.toInt() == 0;
        default: return true;
        }
    });
}

void TFState::NFiltrClick()
{
    FFiltrSt->reloadLists();
    if (FFiltrSt->exec() != QDialog::Accepted)
        return;
    applyFilter(FFiltrSt->criterion(), FFiltrSt->key(), FFiltrSt->status());
}

void TFState::NNoFiltrClick()
{
    QSotr->setFilter(nullptr);
}

// ------------------------------------------------------------------ duplicates and the list

void TFState::SBTabClick()
{
    TFProgress progress(this);
    progress.setWindowTitle(QStringLiteral("Идёт проверка дублирования табельных номеров..."));
    // The check works on a sorted copy of the numbers: equal ones become neighbours, and one pass
    // comparing each with the one before it finds the repeats.
    QStringList numbers;
    for (int r = 0; r < QSotr->recordCount(); ++r)
        numbers << QSotr->fieldAt(r, QStringLiteral("TABN")).toString();
    std::stable_sort(numbers.begin(), numbers.end());
    // A QProgressBar whose range is 0 to 0 shows a busy animation, so an empty list gets a maximum
    // of 1.
    progress.PBar->setMaximum(qMax(1, int(numbers.size())));
    progress.show();
    for (int i = 0; i < numbers.size(); ++i) {
        // Empty numbers are not duplicates of one another. Three employees with number 5 make two
        // equal pairs, so the dialog is prepared twice for 5.
        if (i > 0 && !numbers[i - 1].isEmpty() && numbers[i] == numbers[i - 1]) {
            TFDoubl dlg(this);
            try {
                dlg.openFor(numbers[i - 1]);
            } catch (const std::exception &e) {
                core::reportException(e);
                break;
            }
            // The numbers were copied before the first dialog, so the dialog's own count decides
            // whether there is still a duplicate to show.
            if (dlg.count() > 1)
                dlg.exec();
        }
        progress.StepIt();
    }
    progress.hide();
    reopenAt(0);
    core::showInformation(QStringLiteral("Проверка завершена."), this);
}

// Copies the rows of QSotr into plain ListRow values in their present order and leaves the
// workbook to employees::writeList. Errors go to the caller; `leftOut` may be null and is filled
// only after the workbook is written.
QString TFState::writeList(const QString &output, QStringList *leftOut)
{
    QList<personnel::employees::ListRow> rows;
    for (int r = 0; r < QSotr->recordCount(); ++r) {
        personnel::employees::ListRow row;
        row.tabn = QSotr->fieldAt(r, QStringLiteral("TABN")).toString();
        row.fio = QSotr->fieldAt(r, QStringLiteral("FIO")).toString();
        row.job = QSotr->fieldAt(r, QStringLiteral("Job")).toString();
        row.group = QSotr->fieldAt(r, QStringLiteral("N_GR")).toString();
        row.kind = QSotr->fieldAt(r, QStringLiteral("KIND_OPIS")).toString();
        row.code = QSotr->fieldAt(r, QStringLiteral("CODE"));
        row.numKd = QSotr->fieldAt(r, QStringLiteral("NUM_KD")).toString();
        row.vip = QSotr->fieldAt(r, QStringLiteral("VIP")).toString() == QStringLiteral("1");
        rows << row;
    }
    // Taken once, so the file name and the workbook get the same day even when the call runs past
    // midnight.
    const QDate today = common::now().date();
    // Static, so one object handles the default names of all calls, from whichever window they
    // come.
    static common::ReportFileNames names;
    // GReportsPath is joined to the name directly and so has to end with a separator, as GProgDir
    // does for the template below. A path given by the caller is used unchanged and is not
    // claimed.
    const QString out = output.isEmpty()
        ? names.claim(GReportsPath + QStringLiteral("Список сотрудников на ") + today.toString(QStringLiteral("dd.MM.yyyy"))
                      + QStringLiteral(".xlsx"))
        : output;
    const QStringList left = personnel::employees::writeList(GProgDir + QStringLiteral("Template_State.xlsx"), out, rows, today);
    if (leftOut)
        *leftOut = left;
    return out;
}

void TFState::SBPrintClick()
{
    QString out;
    QStringList leftOut;
    try {
        // Override cursors are stacked, so each way out has to restore exactly once, and before a
        // message appears, or the user would answer it under the wait cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        out = writeList({}, &leftOut);
        QApplication::restoreOverrideCursor();
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        core::showError(core::withReason(QStringLiteral("Ошибка при создании отчета:"), e), this);
        return;
    }
    // Named as the timesheets name them, before the list opens.
    if (!leftOut.isEmpty())
        core::showErrorList(leftOut, this);
    core::openReport(out, core::cannotCallSpreadsheet(), core::MessageKind::Information, this);
}
