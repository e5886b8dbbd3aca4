/*
 * Shows work schedules as a chain: a department selects employees (QSotr), the current employee
 * selects months (QGraf), and the current month selects day rows (QTT). Each link is reloaded by
 * the afterScroll handler of the one before it, within the period DG1..DG2. In the day grid just
 * the shift can be changed; building, editing and shifted copying run in TFNewGr over scratch rows
 * kept under GSessionNo. Those rows must be emptied or refilled and committed before TFNewGr
 * opens. An unsaved day row has to pass settleDayEdit() before the current month or employee
 * changes.
 */
#include "schedules/TFGraf.h"

#include "common/widgets/QuietEnd.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "core/DbNavigator.h"
#include "core/SplitterPlacement.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/Rights.h"
#include "core/TFProgress.h"
#include "core/TFWait.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "schedules/Combos.h"
#include "schedules/DayGrid.h"
#include "schedules/FrozenColumn.h"
#include "schedules/DepTreePanel.h"
#include "common/widgets/GridKit.h"
#include "schedules/PeriodBar.h"
#include "schedules/ScheduleSave.h"
#include "schedules/ScheduleStore.h"
#include "schedules/TFChSmen.h"
#include "schedules/TFCliGr.h"
#include "schedules/TFFindCli.h"
#include "schedules/TFFindMan.h"
#include "schedules/TFNewGr.h"
#include "schedules/TFParNewGr.h"
#include "schedules/TFRepGraphFilter.h"
#include "db/FullName.h"

#include <QDateEdit>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace schedules;

namespace {

const QString kCode = QStringLiteral("CODE");
const QString kUser = QStringLiteral("USER_ID");
const QString kDat = QStringLiteral("DAT");
const QString kSmen = QStringLiteral("COD_SMEN");
const QString kIni = QStringLiteral("FGraf");

// The icon comes from the parent's style, so parent must not be null. The object name equals the
// member name of the button.
QToolButton *tool(QWidget *parent, const QString &name, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    return b;
}

// Removes the scratch rows of this session number in a transaction of its own. An exception skips
// the commit and reaches the caller: SBInsertClick() then gives up, while the destructor carries
// on.
void clearScratch()
{
    db::Transaction tr(MainDM->pFIBdbUrv);
    db::TransactionGuard g(tr);
    store::deleteScratch(MainDM->pFIBdbUrv, tr, GSessionNo);
    g.commit();
}

} // namespace

// MainDM must exist already, since the initialisers take its connection. Data sets are built
// first, then the grids that show them, then rights and the period; signals and scroll handlers
// are attached last, so nothing above starts a reload. Reads share pFIBTrUrvSel, while changes to
// months and to days go through m_trGr and m_trTT.
TFGraf::TFGraf(QWidget *parent)
    : QDialog(parent)
    , m_trGr(MainDM->pFIBdbUrv)
    , m_trTT(MainDM->pFIBdbUrv)
    , m_templates(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, store::CachedNames::Kind::Template)
    , m_shifts(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, store::CachedNames::Kind::Shift)
{
    setObjectName(QStringLiteral("FGraf"));
    setWindowTitle(QStringLiteral("Рабочие графики сотрудников"));
    core::setHelpContext(this, 115);
    db::Connection &conn = MainDM->pFIBdbUrv;
    db::Transaction &rd = MainDM->pFIBTrUrvSel;

    // --- employees
    QSotr = new db::DataSet(conn, rd, this);
    QSotr->setObjectName(QStringLiteral("QSotr"));
    // A history record counts when it overlaps the period: with a period of 1 January to 30 June,
    // one that began on 15 March and is still open matches, one that ended on 31 December before
    // does not. "distinct" keeps an employee with two matching records in the department from
    // appearing twice. "order by" must stay alone on the last line, because a click on a column
    // header replaces that line.
    QSotr->setSelectSql(QStringLiteral(
        "select distinct ") + db::fullNameSql(QStringLiteral("p")) + QStringLiteral(" as FIO, p.USER_ID, p.TABN, p.F_NAME, p.S_NAME, "
        "p.M_NAME, h.DEPARTMENT_ID\n"
        "from PERSONNEL p join PERS_HISTORY h on h.USER_ID = p.USER_ID\n"
        "where h.DEPARTMENT_ID = :pDep and p.CLI_KIND > 0 and h.DATE_START <= :pD2\n"
        "and (h.DATE_END >= :pD1 or h.DATE_END is null)\n"
        "order by F_NAME, S_NAME, M_NAME"));
    QSotr->setKeyField(kUser);
    QSotr->setReadOnly(true);
    // Runs a query for the row's employee and takes the last record it returns. QCliBrigNow is
    // shared, so it is closed before its parameters change; that also clears up after a call that
    // failed halfway. A failed query leaves the cell blank instead of interrupting the drawing of
    // the grid with a message.
    QSotr->addCalculated(QStringLiteral("BRIG"), [this](const db::DataSet &ds, int row) -> QVariant {
        db::DataSet *q = MainDM->QCliBrigNow;
        q->close();
        q->setParam(QStringLiteral("pID"), ds.fieldAt(row, kUser));
        q->setParam(QStringLiteral("pD1"), DG1);
        q->setParam(QStringLiteral("pD2"), DG2);
        QString out;
        try {
            q->open();
            if (!q->isEmpty()) {
                q->last();
                const QString kod = q->field(QStringLiteral("KOD")).toString().trimmed();
                // The code goes before the name with one space between them. A blank KOD is left
                // out together with the space, so the name does not start with a gap.
                out = (kod.isEmpty() ? QString() : kod + u' ') + q->field(QStringLiteral("NAIM")).toString();
            }
            q->close();
        } catch (const std::exception &) {
        }
        return out;
    });
    QSotr->setDisplayLabel(QStringLiteral("TABN"), QStringLiteral("Таб.№"));
    QSotr->setDisplayLabel(QStringLiteral("FIO"), QStringLiteral("ФИО"));
    QSotr->setDisplayLabel(QStringLiteral("BRIG"), QStringLiteral("Бригада на сегодня"));

    // --- months
    QGraf = new db::DataSet(conn, rd, this);
    QGraf->setObjectName(QStringLiteral("QGraf"));
    QGraf->setSelectSql(QStringLiteral("select CODE, USER_ID, MON, COD_SHABL, FLOAT_DIN from GRAPHS\n"
                                       "where USER_ID = :pID and MON >= :pD1 and MON <= :pD2\norder by MON"));
    QGraf->setDeleteSql(QStringLiteral("delete from GRAPHS where CODE = :OLD_CODE"));
    QGraf->setKeyField(kCode);
    QGraf->setUpdateTransaction(&m_trGr, true);
    // DAT is not a column of GRAPHS here but a caption made from MON: 1 March 2024 becomes the
    // name of the month followed by "2024 г.". SBEditClick() reuses the text in the title of its
    // window.
    QGraf->addCalculated(kDat, [](const db::DataSet &ds, int row) -> QVariant {
        const QDate m = ds.fieldAt(row, QStringLiteral("MON")).toDate();
        return QString(TMainDM::RusMonth(m.month()) + u' ' + QString::number(m.year()) + u" г.");
    });
    // A month without a template shows an empty cell; the null test keeps it from being looked up
    // as code 0.
    QGraf->addCalculated(QStringLiteral("Shabl"), [this](const db::DataSet &ds, int row) -> QVariant {
        const QVariant c = ds.fieldAt(row, QStringLiteral("COD_SHABL"));
        return c.isNull() ? QString() : templateName(c.toInt());
    });
    QGraf->setDisplayLabel(QStringLiteral("FLOAT_DIN"), QStringLiteral("\"Плавающий\" обед.перерыв"));
    QGraf->setDisplayLabel(QStringLiteral("Shabl"), QStringLiteral("Шаблон"));
    // Until an employee is chosen the month column has no name to show.
    QGraf->setDisplayLabel(kDat, QStringLiteral("Графики сотрудника"));
    QGraf->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить график?"), this); };

    // --- day rows
    QTT = new db::DataSet(conn, rd, this);
    QTT->setObjectName(QStringLiteral("QTT"));
    QTT->setSelectSql(QStringLiteral("select CODE, COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, "
                                     "R_OUT, P_OUT, MAX_AB, COD_SMEN from TIMETABLE where COD_GRAF = :pGraf\n"
                                     "order by DAT"));
    // There is no insert or delete statement, so this window can change day rows but not add or
    // remove them. OLD_CODE ties the update to the row as it was read.
    QTT->setUpdateSql(QStringLiteral("update TIMETABLE set DAT = :DAT, TIME_I = :TIME_I, TIME_ALL = :TIME_ALL, "
                                     "TIME_DIN1 = :TIME_DIN1, TIME_DIN2 = :TIME_DIN2, R_IN = :R_IN, P_IN = :P_IN, "
                                     "R_OUT = :R_OUT, P_OUT = :P_OUT, MAX_AB = :MAX_AB, COD_SMEN = :COD_SMEN "
                                     "where CODE = :OLD_CODE"));
    QTT->setKeyField(kCode);
    QTT->setUpdateTransaction(&m_trTT, true);
    QTT->addCalculated(QStringLiteral("Smena"), [this](const db::DataSet &ds, int row) -> QVariant {
        return shiftName(ds.fieldAt(row, kSmen).toInt());
    });
    // The end of the day is not stored; it is derived from the start and the length in TIME_ALL. A
    // day whose start and length are both 0 shows the text for 0 and does not go through end().
    QTT->addCalculated(QStringLiteral("TIME_OUT"), [](const db::DataSet &ds, int row) -> QVariant {
        const DayTimes t = dayTimesAt(ds, row);
        return hhmm(t.start == 0 && t.length == 0 ? 0 : t.end());
    });
    QTT->addCalculated(QStringLiteral("DUR"), [](const db::DataSet &ds, int row) -> QVariant {
        return hhmm(dayTimesAt(ds, row).workMinutes());
    });
    // Day of the month with its weekday label in brackets, so the 5th reads as "5 (", the label
    // and ")".
    QTT->addCalculated(QStringLiteral("NUM"), [](const db::DataSet &ds, int row) -> QVariant {
        const QDate d = ds.fieldAt(row, kDat).toDate();
        return QString(QString::number(d.day()) + u" (" + weekdayLabel(d) + u')');
    });
    const QList<QPair<QString, QString>> ttLabels{
        {QStringLiteral("NUM"), QStringLiteral("Число")},
        {QStringLiteral("TIME_I"), QStringLiteral("Начало\nрабоч. дня")},
        {QStringLiteral("TIME_OUT"), QStringLiteral("Конец\nрабоч. дня")},
        {QStringLiteral("TIME_DIN1"), QStringLiteral("Начало\nобед. пер-ва")},
        {QStringLiteral("TIME_DIN2"), QStringLiteral("Конец\nобед. пер-ва")},
        {QStringLiteral("DUR"), QStringLiteral("Длит-ть\nрабочего дня")},
        {QStringLiteral("Smena"), QStringLiteral("Смена")}};
    for (const auto &l : ttLabels)
        QTT->setDisplayLabel(l.first, l.second);

    // --- widgets
    DepPanel = new DepTreePanel(QStringLiteral("Поиск подразделения"), this);
    Period = new PeriodBar(QStringLiteral("Выбирать графики за период:   с"), this);
    const QStringList stFields{QStringLiteral("TABN"), QStringLiteral("FIO"), QStringLiteral("BRIG")};
    DBGridEh1 = gridkit::makeGrid(this, QSotr, stFields, true);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    gridkit::showFields(DBGridEh1, QSotr, stFields, {}, {{QStringLiteral("TABN"), 60}, {QStringLiteral("FIO"), 230}});
    const QStringList grFields{kDat, QStringLiteral("FLOAT_DIN"), QStringLiteral("Shabl")};
    DBGridGraf = gridkit::makeGrid(this, QGraf, grFields, true);
    DBGridGraf->setObjectName(QStringLiteral("DBGridGraf"));
    gridkit::showFields(DBGridGraf, QGraf, grFields,
               {{QStringLiteral("FLOAT_DIN"), new gridkit::CheckDelegate}},
               {{kDat, 260}, {QStringLiteral("FLOAT_DIN"), 170}});
    const QStringList ttFields{QStringLiteral("NUM"), QStringLiteral("TIME_I"), QStringLiteral("TIME_OUT"),
                               QStringLiteral("TIME_DIN1"), QStringLiteral("TIME_DIN2"), QStringLiteral("DUR"),
                               QStringLiteral("Smena")};
    DBGridTT = gridkit::makeGrid(this, QTT, ttFields, true);
    DBGridTT->setObjectName(QStringLiteral("DBGridTT"));
    // Tells the delegates how to draw a day row, reading QTT each time so that a changed shift
    // shows at once. Saturday and Sunday are days 6 and 7 of QDate. Holidays are looked up without
    // the year as month * 100 + day, so 7 January is 107 and 31 December 1231.
    auto look = [this](int row) {
        RowLook l;
        const QDate d = QTT->fieldAt(row, kDat).toDate();
        l.weekend = d.isValid() && d.dayOfWeek() >= 6;
        l.holiday = d.isValid() && m_holidays.contains(d.month() * 100 + d.day());
        const DayTimes t = dayTimesAt(*QTT, row);
        // A row counts as empty when it has no length and its lunch begins and ends at the same
        // minute; a lunch interval alone is enough to keep it from being empty.
        l.zero = t.length == 0 && t.lunchStart == t.lunchEnd;
        return l;
    };
    // The day number uses the same look with the zero flag removed, so the date of an empty day is
    // drawn like that of a working day, with weekend and holiday marks kept.
    QList<QPair<QString, QAbstractItemDelegate *>> ttDelegates{
        {QStringLiteral("NUM"), new DayDelegate(DayDelegate::Kind::Text, [look](int row) {
             RowLook l = look(row);
             l.zero = false;
             return l;
         }, nullptr)},
        {QStringLiteral("DUR"), new DayDelegate(DayDelegate::Kind::Duration, look, nullptr)},
        {QStringLiteral("Smena"), new DayDelegate(DayDelegate::Kind::Shift, look, nullptr)}};
    for (const QString &f : {QStringLiteral("TIME_I"), QStringLiteral("TIME_OUT"), QStringLiteral("TIME_DIN1"),
                             QStringLiteral("TIME_DIN2")})
        ttDelegates.append({f, new DayDelegate(DayDelegate::Kind::Time, look, nullptr)});
    gridkit::showFields(DBGridTT, QTT, ttFields, ttDelegates, {{QStringLiteral("NUM"), 70}});
    freezeFirstColumn(DBGridTT);
    // Insertion is left out of this navigator because a month is created through TFNewGr, which
    // needs a target and a period first.
    NavGraf = new core::DbNavigator(QGraf, core::DbNavigator::First | core::DbNavigator::Last | core::DbNavigator::Delete,
                                    this);
    NavGraf->button(core::DbNavigator::Delete)->setToolTip(QStringLiteral("Удалить график"));
    // Edit, Post and Cancel act on the same QTT state that settleDayEdit() examines, so an edit
    // begun here is asked about when the user moves to another month.
    NavTT = new core::DbNavigator(QTT, core::DbNavigator::First | core::DbNavigator::Last | core::DbNavigator::Edit
                                          | core::DbNavigator::Post | core::DbNavigator::Cancel,
                                  this);
    NavTT->button(core::DbNavigator::Edit)->setToolTip(QStringLiteral("Изменить смену"));
    NavTT->button(core::DbNavigator::Post)->setToolTip(QStringLiteral("Сохранить изменение смены"));
    NavTT->button(core::DbNavigator::Cancel)->setToolTip(QStringLiteral("Отменить изменение смены"));
    LSotr = new QLabel(QStringLiteral("  Сотрудники"), this);
    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));

    SBInsert = tool(this, QStringLiteral("SBInsert"), QStringLiteral("Добавить график"), QStyle::SP_FileIcon);
    SBEdit = tool(this, QStringLiteral("SBEdit"), QStringLiteral("Редактировать график"), QStyle::SP_FileDialogDetailedView);
    SBCopy = tool(this, QStringLiteral("SBCopy"), QStringLiteral("Копировать текущий график"), QStyle::SP_DialogSaveButton);
    SBSdvig = tool(this, QStringLiteral("SBSdvig"), QStringLiteral("Копировать текущий график со сдвигом"),
                   QStyle::SP_MediaSeekForward);
    SBFind = tool(this, QStringLiteral("SBFind"), QStringLiteral("Поиск сотрудника"), QStyle::SP_FileDialogContentsView);
    SBMan = tool(this, QStringLiteral("SBMan"), QStringLiteral("Группы сотрудников с одинаковыми графиками"),
                 QStyle::SP_DirIcon);
    sbRep = tool(this, QStringLiteral("sbRep"), QStringLiteral("Выгрузить графики в отчет"), QStyle::SP_FileDialogStart);
    SBExit = tool(this, QStringLiteral("SBExit"), QStringLiteral("Выход"), QStyle::SP_DialogCloseButton);
    SBSmena = tool(this, QStringLiteral("SBSmena"), QStringLiteral("Изменить смену дня"), QStyle::SP_BrowserReload);

    auto *menuBar = new QMenuBar(this);
    QMenu *act = menuBar->addMenu(QStringLiteral("Действия "));
    NInsert = act->addAction(QStringLiteral("Добавить график"));
    NEdit = act->addAction(QStringLiteral("Редактировать график"));
    NCopy = act->addAction(QStringLiteral("Копировать текущий график"));
    NSdvig = act->addAction(QStringLiteral("Копировать текущий график со сдвигом"));
    QMenu *view = menuBar->addMenu(QStringLiteral("Вид "));
    QAction *nExpand = view->addAction(QStringLiteral("Развернуть иерархический список подразделений"));
    QAction *nCollapse = view->addAction(QStringLiteral("Свернуть иерархический список подразделений"));
    QMenu *find = menuBar->addMenu(QStringLiteral("Поиск "));
    QAction *nFindDep = find->addAction(QStringLiteral("Найти подразделение"));
    nFindDep->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction *nNext = find->addAction(QStringLiteral("Найти подразделение далее"));
    nNext->setShortcut(QKeySequence(Qt::Key_F3));
    QAction *nFind = find->addAction(QStringLiteral("Найти сотрудника"));
    nFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction *nFGr = find->addAction(QStringLiteral("Найти график сотрудника"));
    nFGr->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    QAction *nExit = menuBar->addAction(QStringLiteral("Выход "));

    auto *tools = new QHBoxLayout;
    for (QToolButton *b : {SBInsert, SBEdit, SBCopy, SBSdvig, SBFind, SBMan, sbRep})
        tools->addWidget(b);
    tools->addWidget(Period);
    tools->addStretch(1);
    tools->addWidget(SBExit);
    auto *mid = new QWidget(this);
    auto *ml = new QVBoxLayout(mid);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(LSotr);
    ml->addWidget(DBGridEh1, 1);
    auto *right = new QWidget(this);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(DBGridGraf, 1);
    rl->addWidget(NavGraf);
    auto *ttBar = new QHBoxLayout;
    ttBar->addWidget(NavTT);
    ttBar->addWidget(SBSmena);
    ttBar->addWidget(new QLabel(QStringLiteral("В этом режиме можно изменить только смену"), this));
    ttBar->addStretch(1);
    rl->addLayout(ttBar);
    rl->addWidget(DBGridTT, 3);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(DepPanel);
    split->addWidget(mid);
    split->addWidget(right);
    split->setStretchFactor(2, 2);
    split->setSizes({260, 420, 700});
    // The destructor finds the splitter by this name to save its panels; both places must use the
    // same string.
    split->setObjectName(QStringLiteral("SplitGraf"));
    // Comes after setSizes(), so the fixed widths serve as defaults that stored ones can override.
    core::restoreSplitter(split, GIniFile, kIni, QStringLiteral("Panels"));
    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menuBar);
    lay->addLayout(tools);
    lay->addWidget(split, 1);
    lay->addWidget(StatusBar);
    resize(1280, 760);
    setWindowState(windowState() | Qt::WindowMaximized);

    // Rights: "G" edits, "G" with "D" deletes, "U" opens the groups.
    if (!core::rights::operatorMay(u'G')) {
        QTT->setReadOnly(true);
        NavTT->setReadOnly(true);
        SBSmena->setEnabled(false);
        for (QToolButton *b : {SBInsert, SBEdit, SBCopy, SBSdvig})
            b->setEnabled(false);
        for (QAction *a : {NInsert, NEdit, NCopy, NSdvig})
            a->setEnabled(false);
    }
    // Deleting a month takes both rights: an operator with "D" but without "G" still gets a
    // read-only month list.
    if (!core::rights::operatorMay(u'G') || !core::rights::operatorMay(u'D')) {
        QGraf->setReadOnly(true);
        NavGraf->setReadOnly(true);
    }
    SBMan->setVisible(core::rights::operatorMay(u'U'));

    // Period: six months back to three ahead, or from the stored start month.
    const QDate today = common::now().date();
    const QDate from = today.addMonths(-6);
    DG1 = QDate(from.year(), from.month(), 1);
    const QDate to = today.addMonths(3);
    DG2 = QDate(to.year(), to.month(), to.daysInMonth());
    // Just the start month is remembered; DG2 stays counted from today. The default of 0 for a
    // missing key fails the range test, so DG1 then keeps the computed value.
    if (GIniFile) {
        const int y = GIniFile->readInteger(kIni, QStringLiteral("SENGod"), 0);
        const int m = GIniFile->readInteger(kIni, QStringLiteral("ComboNDat"), 0);
        if (y >= 2000 && y <= 3000 && m >= 1 && m <= 12)
            DG1 = QDate(y, m, 1);
    }
    // Done before the changed signal is connected, so filling the period bar does not run
    // ComboNDatExit().
    Period->setPeriod(DG1, DG2);
    // Holidays are read once for the life of the window, keyed as the day grid looks them up; a
    // repeated M, D pair overwrites its own key. If the read fails the error is reported and the
    // window still opens, with whatever days were collected marked.
    try {
        db::Query q(conn, rd, QStringLiteral("select M, D from HLDTAB"));
        q.exec();
        while (q.next())
            m_holidays.insert(q.value(0).toInt() * 100 + q.value(1).toInt(), true);
        q.close();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    // Created once and reused by each search, so the last criterion is still there the next time.
    // The unique_ptr destroys it before the QDialog base deletes its children, and a destroyed
    // QObject leaves its parent's list, so it is not deleted twice.
    FindCli = std::make_unique<TFFindCli>(this);

    connect(DepPanel, &DepTreePanel::depChanged, this, &TFGraf::TreeDepChange);
    connect(Period, &PeriodBar::changed, this, &TFGraf::ComboNDatExit);
    // From here on a move in the employee list reloads the months, and a move in the months
    // reloads the days. The handlers are set while the data sets are still closed.
    QSotr->afterScroll = [this](db::DataSet &) { QSotrAfterScroll(); };
    QGraf->afterScroll = [this](db::DataSet &) { QGrafAfterScroll(); };
    // A pending day row is settled before another month or employee becomes current, so that
    // "Отмена" can keep both where they are.
    QGraf->beforeScroll = [this](db::DataSet &) { return settleDayEdit(); };
    QSotr->beforeScroll = [this](db::DataSet &) { return settleDayEdit(); };
    connect(SBInsert, &QToolButton::clicked, this, &TFGraf::SBInsertClick);
    connect(NInsert, &QAction::triggered, this, &TFGraf::SBInsertClick);
    connect(SBEdit, &QToolButton::clicked, this, &TFGraf::SBEditClick);
    connect(NEdit, &QAction::triggered, this, &TFGraf::SBEditClick);
    connect(SBCopy, &QToolButton::clicked, this, &TFGraf::SBCopyClick);
    connect(NCopy, &QAction::triggered, this, &TFGraf::SBCopyClick);
    connect(SBSdvig, &QToolButton::clicked, this, &TFGraf::SBSdvigClick);
    connect(NSdvig, &QAction::triggered, this, &TFGraf::SBSdvigClick);
    connect(SBFind, &QToolButton::clicked, this, &TFGraf::SBFindClick);
    connect(nFind, &QAction::triggered, this, &TFGraf::SBFindClick);
    connect(nFGr, &QAction::triggered, this, &TFGraf::NFGrClick);
    connect(nFindDep, &QAction::triggered, DepPanel, &DepTreePanel::SBFindDepClick);
    connect(nNext, &QAction::triggered, DepPanel, &DepTreePanel::NNextClick);
    connect(nExpand, &QAction::triggered, DepPanel, &DepTreePanel::SBExpandClick);
    connect(nCollapse, &QAction::triggered, DepPanel, &DepTreePanel::SBCollapseClick);
    connect(SBMan, &QToolButton::clicked, this, &TFGraf::SBManClick);
    connect(sbRep, &QToolButton::clicked, this, &TFGraf::sbRepClick);
    connect(SBExit, &QToolButton::clicked, this, &QDialog::accept);
    connect(nExit, &QAction::triggered, this, &QDialog::accept);
    connect(SBSmena, &QToolButton::clicked, this, &TFGraf::DBGridTTColumns6EditButtonClick);
    // The column is found by field name, so a changed order of fields does not turn another column
    // into the shift cell.
    connect(DBGridTT, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.column() == QTT->fieldIndex(QStringLiteral("Smena")))
            DBGridTTColumns6EditButtonClick();
    });
    // F2 or Enter on a day's shift opens the choice, as a double click does.
    gridkit::onKeys(DBGridTT, {Qt::Key_F2, Qt::Key_Return, Qt::Key_Enter}, [this](int) {
        // In other columns the handler declines the key, which leaves F2 and Enter there to the
        // grid.
        if (DBGridTT->currentIndex().column() != QTT->fieldIndex(QStringLiteral("Smena")))
            return false;
        DBGridTTColumns6EditButtonClick();
        return true;
    });
    // Sorts by rewriting the last line of the select and running it again. Other columns are
    // ignored; BRIG, for one, is calculated here and does not exist in the SQL. The chosen order
    // also holds for departments opened later, because TreeDepChange() changes the parameters and
    // not the text.
    connect(DBGridEh1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (!QSotr->isOpen())
            return;
        if (section == QSotr->fieldIndex(QStringLiteral("FIO")))
            QSotr->setLastSelectSqlLine(QStringLiteral("order by F_NAME, S_NAME, M_NAME"));
        else if (section == QSotr->fieldIndex(QStringLiteral("TABN")))
            QSotr->setLastSelectSqlLine(QStringLiteral("order by TABN"));
        else
            return;
        QSotr->close();
        QSotr->open();
    });
}

// The splitter is saved first, while the child widgets still exist. Database errors must be
// stopped here, since an exception that leaves a destructor ends the program.
TFGraf::~TFGraf()
{
    if (auto *split = findChild<QSplitter *>(QStringLiteral("SplitGraf")))
        core::saveSplitter(split, GIniFile, kIni, QStringLiteral("Panels"));
    if (GIniFile) {
        GIniFile->writeInteger(kIni, QStringLiteral("SENGod"), DG1.year());
        GIniFile->writeInteger(kIni, QStringLiteral("ComboNDat"), DG1.month());
    }
    try {
        clearScratch();
    } catch (const std::exception &) {
        // ignored: the next schedule empties them again
    }
    common::quietEnd(this);
}

QString TFGraf::templateName(int code) const
{
    return m_templates.name(code);
}

QString TFGraf::shiftName(int code) const
{
    return m_shifts.name(code);
}

// Goes through the panel, so the tree shows the department as selected and the lists follow from
// its depChanged signal.
void TFGraf::selectDepartment(int code)
{
    DepPanel->selectDep(code);
}

// Closes the lists from the detail side up, then loads the employees of the new department. Code 0
// means no department and leaves the lists empty.
void TFGraf::TreeDepChange(int code)
{
    QGraf->close();
    QSotr->close();
    LSotr->setText(QStringLiteral("  Сотрудники"));
    StatusBar->clear();
    // Stored for 0 too, so that presetTarget() does not offer a department that is no longer
    // selected.
    CdDep = code;
    if (code == 0)
        return;
    StatusBar->setText(QStringLiteral("  Идет выборка сотрудников ..."));
    TFWait wait(this);
    wait.setWindowTitle(QStringLiteral("Ждите! Идет выборка..."));
    wait.show();
    try {
        QSotr->setParam(QStringLiteral("pDep"), code);
        QSotr->setParam(QStringLiteral("pD1"), DG1);
        QSotr->setParam(QStringLiteral("pD2"), DG2);
        QSotr->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    StatusBar->setText(QStringLiteral("  Подразделение: ") + DepPanel->depName());
    // The count is added only for a list that opened and has rows: 25 employees give "  Сотрудники
    // (25 чел)". After a failed or empty selection the plain heading set above remains.
    if (QSotr->isOpen() && !QSotr->isEmpty())
        LSotr->setText(QStringLiteral("  Сотрудники (") + QString::number(QSotr->recordCount()) + QStringLiteral(" чел)"));
}

// Loads the months of the current employee. Closing QGraf comes before the tests, so an empty
// employee list does not leave the months of the previous person on screen.
void TFGraf::QSotrAfterScroll()
{
    QGraf->close();
    if (!QSotr->isOpen() || QSotr->isEmpty() || QSotr->currentRow() < 0)
        return;
    QGraf->setParam(QStringLiteral("pID"), QSotr->field(kUser));
    QGraf->setParam(QStringLiteral("pD1"), DG1);
    QGraf->setParam(QStringLiteral("pD2"), DG2);
    try {
        QGraf->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    // The heading of the month column carries F_NAME in full and the first letters of S_NAME and
    // M_NAME. It is set even when the months failed to open, so it matches the selected row.
    const QString f = QSotr->field(QStringLiteral("F_NAME")).toString();
    const QString s = QSotr->field(QStringLiteral("S_NAME")).toString();
    const QString m = QSotr->field(QStringLiteral("M_NAME")).toString();
    QGraf->setDisplayLabel(kDat, QStringLiteral("Графики сотрудника  ") + f + u' ' + s.left(1) + u'.' + m.left(1)
                                     + QStringLiteral(". "));
}

// Returns true when the caller may go on: nothing was being edited, the change was posted, or it
// was dropped. False means stay put, after "Отмена", a refused post or an error. In Browse state
// it asks nothing, so handlers can call it without testing first.
bool TFGraf::settleDayEdit()
{
    if (!QTT->isOpen() || QTT->state() == db::DataSet::State::Browse)
        return true;
    try {
        switch (core::askYesNoCancel(QStringLiteral("Сохранить изменения?"), this)) {
        case core::Answer::Cancel:
            return false;   // the day row stays as it is, and nothing else happens
        case core::Answer::Yes:
            // The result of post() is passed on, so a row that was not accepted also stops the
            // scroll or the command that asked.
            return QTT->post();
        case core::Answer::No:
            QTT->cancel();
            break;
        }
    } catch (const std::exception &e) {
        core::reportException(e);
        return false;
    }
    return true;
}

// Loads the days of the current month. By now the move has already happened, so the answer of
// settleDayEdit() cannot hold it back; that is the work of beforeScroll, after which this call
// normally returns without a question.
void TFGraf::QGrafAfterScroll()
{
    settleDayEdit();
    QTT->close();
    if (!QGraf->isOpen() || QGraf->isEmpty() || QGraf->currentRow() < 0 || QGraf->field(kCode).isNull())
        return;
    QTT->setParam(QStringLiteral("pGraf"), QGraf->field(kCode));
    try {
        QTT->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Takes over a changed period and reloads the employees, since the list depends on who belonged to
// the department in that time. A half-entered, invalid date leaves the old period in force. DG1
// and DG2 must be set before QSotr opens, because its scroll handler passes them on to the months.
void TFGraf::ComboNDatExit()
{
    if (!Period->first().isValid() || !Period->last().isValid())
        return;
    DG1 = Period->first();
    DG2 = Period->last();
    if (QSotr->isOpen()) {
        // Read before close(), while there is still a current row. An empty list gives an invalid
        // value, and then no position is sought afterwards.
        const QVariant user = QSotr->isEmpty() ? QVariant() : QSotr->field(kUser);
        QSotr->close();
        QSotr->setParam(QStringLiteral("pD1"), DG1);
        QSotr->setParam(QStringLiteral("pD2"), DG2);
        try {
            QSotr->open();
            // An employee who does not belong to the department in the new period is gone from the
            // list, and the first row is taken instead.
            if (user.isValid() && !QSotr->locateKey(user))
                QSotr->first();
        } catch (const std::exception &e) {
            core::reportException(e);
        }
    }
}

// Runs the month query again after a dialog may have changed the table, then moves to the month
// with code makeCurrent. With 0, or a code that is not in the list, it goes to the last row, which
// is the latest month because the query sorts by MON.
void TFGraf::rereadMonths(int makeCurrent)
{
    if (!QGraf->isOpen())
        return;
    try {
        QGraf->close();
        QGraf->open();
        if (makeCurrent == 0 || !QGraf->locateKey(makeCurrent))
            QGraf->last();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Offers the department and employee selected in this window as the starting target of the dialog.
// Both combos are filled, so switching the dialog from department to employee finds the right
// person already chosen.
void TFGraf::presetTarget(TFParNewGr &dlg)
{
    if (CdDep > 0) {
        setComboKey(dlg.ComboDep, CdDep);
        if (dlg.RGPar->checkedId() != 0) {
            dlg.RGPar->button(0)->setChecked(true);
            // Checking a button from code does not count as a click, so the dialog's click handler
            // is called by hand to follow the new choice.
            dlg.RGParClick(0);
        }
    }
    if (QSotr->isOpen() && !QSotr->isEmpty() && QSotr->currentRow() >= 0)
        setComboKey(dlg.ComboSt, QSotr->field(kUser).toInt());
}

// Turns the dialog's choice into fields of TFNewGr and one caption. One of CdDep, CdCli and CdGr
// is set, according to button 0, 1 or 2; the others keep their values. The text is appended to the
// existing title, so callers set the title of b before calling.
void TFGraf::applyTarget(TFParNewGr &dlg, TFNewGr &b)
{
    QString caption = b.windowTitle();
    switch (dlg.RGPar->checkedId()) {
    case 0:
        caption += QStringLiteral("Подразделение: ") + dlg.ComboDep->currentText();
        b.CdDep = comboKey(dlg.ComboDep);
        break;
    case 1:
        caption += QStringLiteral("Сотрудник: ") + dlg.ComboSt->currentText();
        b.CdCli = comboKey(dlg.ComboSt);
        break;
    case 2:
        caption += QStringLiteral("Группа: ") + dlg.ComboGr->currentText();
        b.CdGr = comboKey(dlg.ComboGr);
        break;
    default:
        break;
    }
    // A brigade narrows a department and is ignored for an employee or a group; 0 means that none
    // was chosen.
    if (dlg.RGPar->checkedId() == 0 && dlg.chosenBrigade() != 0) {
        caption += QStringLiteral(" Бригада: ") + dlg.ComboBrig->currentText();
        b.Brig = dlg.chosenBrigade();
    }
    b.FIn = dlg.ChIn->isChecked();
    if (b.FIn)
        caption += QStringLiteral(" (включая вложенные)");
    b.setWindowTitle(caption);
}

// Asks for target and period, passes them to TFNewGr, empties the scratch rows and opens the
// builder. If the emptying fails the builder is not opened, since it would start with rows left
// from an earlier schedule.
void TFGraf::SBInsertClick()
{
    TFParNewGr dlg(this);
    core::setHelpContext(&dlg, 116);
    presetTarget(dlg);
    if (dlg.exec() != QDialog::Accepted)
        return;
    TFNewGr b(this);
    QString caption = QStringLiteral("Построение рабочего графика на ");
    // NMes tells the two kinds of period apart: 1 to 12 is a single month, 0 a whole year. Combo
    // indexes start at 0, so index 0 becomes month 1.
    if (dlg.ChMonth->isChecked()) {
        caption += dlg.ComboMes->currentText() + u' ' + QString::number(dlg.SEPer->value()) + QStringLiteral("г.  ");
        b.NMes = dlg.ComboMes->currentIndex() + 1;
        b.NY = dlg.SEPer->value();
    } else {
        caption += QString::number(dlg.SEGod->value()) + QStringLiteral("г. ");
        // A year may begin later than January: index 3 gives StartMon 4. Index 0 and a combo
        // without a selection both give 1, and then the caption does not mention a start month.
        b.StartMon = dlg.ComboStart->currentIndex() > 0 ? dlg.ComboStart->currentIndex() + 1 : 1;
        if (b.StartMon > 1)
            caption += QStringLiteral("начиная с ") + dlg.ComboStart->currentText() + QStringLiteral(".  ");
        b.NMes = 0;
        b.NY = dlg.SEGod->value();
    }
    b.setWindowTitle(caption);
    applyTarget(dlg, b);
    try {
        clearScratch();   // a new schedule starts from no rows
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    b.exec();
    rereadMonths(b.CodGraf);
}

// Opens the current month in TFNewGr on a scratch copy of its days. It needs an open day list and
// a month with a code.
void TFGraf::SBEditClick()
{
    if (!QGraf->isOpen() || QGraf->isEmpty() || QGraf->field(kCode).isNull() || !QTT->isOpen())
        return;
    // The scratch copy is requested by the month's code alone, so a change still pending in QTT
    // has to be posted or dropped first.
    if (!settleDayEdit())
        return;
    const int code = QGraf->field(kCode).toInt();
    const QDate mon = QGraf->field(QStringLiteral("MON")).toDate();
    TFNewGr b(this);
    b.EditGr = code;
    b.CdCli = QSotr->field(kUser).toInt();
    b.NMes = mon.month();
    b.NY = mon.year();
    b.setWindowTitle(QStringLiteral("Редактирование рабочего графика на ") + QGraf->field(kDat).toString()
                     + QStringLiteral("  Сотрудник: ") + QSotr->field(QStringLiteral("FIO")).toString());
    b.setTemplate(QGraf->field(QStringLiteral("COD_SHABL")).toInt());
    try {
        // Emptying and refilling are committed together, so a failure between them does not commit
        // a half-filled scratch set, and the editor is not opened.
        db::Transaction tr(MainDM->pFIBdbUrv);
        db::TransactionGuard g(tr);
        store::deleteScratch(MainDM->pFIBdbUrv, tr, GSessionNo);
        store::fillScratchFromMonth(MainDM->pFIBdbUrv, tr, GSessionNo, code);
        g.commit();
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    // These calls follow the commit, so the copied rows are in place when the editor opens them.
    // NMes and NY were set above, before the period is prepared.
    b.preparePeriod();
    b.openRows();
    b.ChFDin->setChecked(QGraf->field(QStringLiteral("FLOAT_DIN")).toInt() == 1);
    b.exec();
    // Closing and reopening the list loses the position; the code brings the user back to the
    // edited month.
    rereadMonths(code);
}

// Copies the current month to another department, employee or group for the same month. TFNewGr
// and the scratch rows take no part: save::copyMonth() gets the source and target directly.
void TFGraf::SBCopyClick()
{
    if (!QGraf->isOpen() || QGraf->isEmpty() || QGraf->field(kCode).isNull())
        return;
    if (!settleDayEdit())
        return;
    // The source is taken as plain values before any dialog runs, so the copy does not depend on
    // the position of QGraf afterwards.
    const save::SourceMonth src{QGraf->field(kCode).toInt(), QGraf->field(kUser).toInt(),
                                QGraf->field(QStringLiteral("MON")).toDate(), QGraf->field(QStringLiteral("COD_SHABL")).toInt(),
                                QGraf->field(QStringLiteral("FLOAT_DIN")).toInt()};
    TFParNewGr dlg(this);
    dlg.setWindowTitle(QStringLiteral("Копирование графика"));
    core::setHelpContext(&dlg, 117);
    presetTarget(dlg);
    // Shows the source month as the period and locks it: May 2024 gives combo index 4 and year
    // 2024. Moving a schedule to another month is left to SBSdvigClick().
    dlg.ChMonth->setChecked(true);
    dlg.ComboMes->setCurrentIndex(src.mon.month() - 1);
    dlg.SEPer->setValue(src.mon.year());
    dlg.GBPer->setEnabled(false);
    if (dlg.exec() != QDialog::Accepted)
        return;
    QString question = QStringLiteral("Копировать рабочий график на ") + dlg.ComboMes->currentText() + u' '
        + QString::number(dlg.SEPer->value()) + QStringLiteral("г. для ");
    // The switch fills one kind of target and builds the matching question. The brigade is read
    // for a department alone, so target.brig is tested below before it is named.
    save::Target target;
    switch (dlg.RGPar->checkedId()) {
    case 0:
        question += QStringLiteral("подразделения: ") + dlg.ComboDep->currentText();
        target.dep = comboKey(dlg.ComboDep);
        target.brig = dlg.chosenBrigade();
        break;
    case 1:
        question += QStringLiteral("сотрудника: ") + dlg.ComboSt->currentText();
        target.cli = comboKey(dlg.ComboSt);
        break;
    default:
        question += QStringLiteral("группы: ") + dlg.ComboGr->currentText();
        target.grp = comboKey(dlg.ComboGr);
        break;
    }
    if (target.brig != 0)
        question += QStringLiteral(" бригады: ") + dlg.ComboBrig->currentText();
    target.withSubDeps = dlg.ChIn->isChecked();
    if (target.withSubDeps)
        question += QStringLiteral(" (включая вложенные)");
    question += QStringLiteral(" ?");
    if (!core::askYesNo(question, this))
        return;   // nothing was filled, nothing is left behind
    // Redraws the area under the closed dialogs at once, since the copying below keeps the event
    // loop from doing it.
    repaint();
    TFProgress progress(this);
    progress.setWindowTitle(QStringLiteral("Идет сохранение графиков..."));
    progress.show();
    try {
        // The maximum is set before the value because QProgressBar ignores a value above its
        // current maximum.
        save::copyMonth(MainDM->pFIBdbUrv, src, target, [&progress](int done, int total) {
            progress.PBar->setMaximum(total);
            progress.PBar->setValue(done);
        });
    } catch (const save::Refused &e) {
        // A refusal is shown as a warning with its own text, while other exceptions are shown as
        // errors with their reason added.
        core::showWarning(QStringLiteral("Ошибка при копировании графика:\n") + e.text(), this);
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при копировании графика:"), e), this);
    }
}

// Carries the current month over to another month and opens the result in TFNewGr. The source days
// are read, given the dates of the target month by redateMonth(), and put into the scratch rows in
// place of what was there.
void TFGraf::SBSdvigClick()
{
    if (!QGraf->isOpen() || QGraf->isEmpty() || QGraf->field(kCode).isNull())
        return;
    if (!settleDayEdit())
        return;
    const int code = QGraf->field(kCode).toInt();
    const int tmpl = QGraf->field(QStringLiteral("COD_SHABL")).toInt();
    TFParNewGr dlg(this);
    dlg.setWindowTitle(QStringLiteral("Копирование графика со сдвигом"));
    core::setHelpContext(&dlg, 116);
    presetTarget(dlg);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The dialog also offers a whole year, but the source is one month and redateMonth() takes a
    // single target month, so the year is turned down here.
    if (dlg.ChYear->isChecked()) {
        core::showInformation(QStringLiteral("Не возможно копирование графика со сдвигом на год! Только по месяцам!"), this);
        return;
    }
    TFNewGr b(this);
    // Template, month and year must be in b before the scratch rows are filled, because the fill
    // reads NY, NMes and currentShiftOfList() from it.
    b.setTemplate(tmpl);
    b.NMes = dlg.ComboMes->currentIndex() + 1;
    b.NY = dlg.SEPer->value();
    b.setWindowTitle(QStringLiteral("Копирование рабочего графика на ") + dlg.ComboMes->currentText() + u' '
                     + QString::number(b.NY) + QStringLiteral("г.  "));
    applyTarget(dlg, b);
    try {
        // Reading, emptying and inserting share one transaction and one commit. An error on the
        // way ends the command before the editor is shown.
        db::Transaction tr(MainDM->pFIBdbUrv);
        db::TransactionGuard g(tr);
        const DayRows source = store::readMonth(MainDM->pFIBdbUrv, tr, code);
        store::deleteScratch(MainDM->pFIBdbUrv, tr, GSessionNo);
        store::insertScratch(MainDM->pFIBdbUrv, tr, GSessionNo,
                             redateMonth(source, b.NY, b.NMes, b.currentShiftOfList()));
        g.commit();
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    b.preparePeriod();
    b.openRows();
    // SBEditClick() has no such call: there the rows belong to a month that is already stored,
    // here they were prepared in advance for a new one.
    b.markBuilt();
    b.exec();
    rereadMonths(0);
}

// Lets the user pick another shift for the current day and posts it at once. The read-only test
// stands here because the button, the double click and the keys all end in this method.
void TFGraf::DBGridTTColumns6EditButtonClick()
{
    if (!QTT->isOpen() || QTT->isEmpty() || QTT->currentRow() < 0 || QTT->isReadOnly())
        return;
    const int old = QTT->field(kSmen).toInt();
    TFChSmen dlg(this);
    try {
        db::DataSet *q = MainDM->QSmena;
        q->close();
        // The choice is limited by the template of the current month. The shifts are copied into
        // the dialog and QSmena is closed before the dialog runs, so the shared query does not
        // stay open while the user decides.
        q->setParam(QStringLiteral("pSh"), QGraf->field(QStringLiteral("COD_SHABL")));
        q->open();
        for (int r = 0; r < q->recordCount(); ++r)
            dlg.addShift(q->fieldAt(r, QStringLiteral("NAIM_K")).toString(), q->fieldAt(r, kCode).toInt());
        q->close();
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    dlg.move(DBGridTT->mapToGlobal(QPoint(0, 0)));
    if (dlg.exec() != QDialog::Accepted || dlg.CS <= 0)
        return;
    try {
        const QDate d = QTT->field(kDat).toDate();
        QTT->setField(kSmen, dlg.CS);
        // Picking the same shift again keeps the times stored for the day. A different shift
        // brings its standard times for that date; when standardTimes() finds none, the old times
        // stay and just the shift code changes.
        if (dlg.CS != old) {
            const std::optional<DayTimes> t = store::standardTimes(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, dlg.CS, d);
            if (t) {
                // The times are laid on the date of the row. The end of the day and the duration
                // are not written, since TIME_OUT and DUR are calculated from these four fields.
                QTT->setField(QStringLiteral("TIME_I"), atMinute(d, t->start));
                QTT->setField(QStringLiteral("TIME_ALL"), atMinute(d, t->length));
                QTT->setField(QStringLiteral("TIME_DIN1"), atMinute(d, t->lunchStart));
                QTT->setField(QStringLiteral("TIME_DIN2"), atMinute(d, t->lunchEnd));
            }
        }
        QTT->post();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Searches the open list first, which needs no query and keeps the department. Failing that, it
// finds the person's department in the database, selects it in the tree and looks again in the
// reloaded list.
void TFGraf::SBFindClick()
{
    if (FindCli->exec() != QDialog::Accepted)
        return;
    int user = 0;
    const bool byName = FindCli->RGchItemIndex() == TFFindCli::ByName;
    const QString tabn = FindCli->tabN().trimmed();
    // userId() gives -1 for no choice; it is raised to 0, the value used below for an unknown
    // employee.
    if (byName)
        user = std::max(0, FindCli->userId());
    if (QSotr->isOpen()) {
        const bool found = byName ? QSotr->locateKey(user) : QSotr->locate(QStringLiteral("TABN"), tabn);
        if (found) {
            DBGridEh1->setFocus();
            return;
        }
    }
    try {
        // A number has to be turned into a USER_ID first, because the department query and the
        // final check work by id. An empty result gives 0, and the search ends with a message.
        if (!byName) {
            db::DataSet *q = MainDM->QFUserByTn;
            q->close();
            q->setParam(QStringLiteral("pTabn"), tabn);
            q->open();
            user = q->isEmpty() ? 0 : q->field(kUser).toInt();
            q->close();
            if (user == 0) {
                core::showInformation(QStringLiteral("Сотрудник с таб.№ ") + tabn + QStringLiteral(" не найден!"), this);
                return;
            }
        }
        db::DataSet *u = MainDM->QFUser;
        u->close();
        u->setParam(QStringLiteral("pID"), user);
        u->open();
        if (u->isEmpty()) {
            u->close();
            core::showInformation(QStringLiteral("Сотрудник не числится ни в одном подразделении!"), this);
            return;
        }
        const int dep = u->field(QStringLiteral("DEPARTMENT_ID")).toInt();
        // Closed before the tree changes, since the department has already been copied and
        // selecting it starts queries of its own.
        u->close();
        DepPanel->selectDep(dep);
        if (QSotr->isOpen())
            QSotr->locateKey(user);
        // Checks the row that is really current. Even in the right department the person can be
        // missing, because the list keeps only those with CLI_KIND above 0 whose history overlaps
        // DG1..DG2.
        if (!QSotr->isOpen() || QSotr->isEmpty() || QSotr->field(kUser).toInt() != user)
            core::showInformation(QStringLiteral("Сотрудник не найден!"), this);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    if (QSotr->isOpen())
        DBGridEh1->setFocus();
}

// Finds the schedule of an employee for a given month: it works out the department of that time,
// selects it, then moves to the employee and to the month. Each step relies on the reload caused
// by the one before.
void TFGraf::NFGrClick()
{
    TFFindMan dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    StatusBar->clear();
    const QDate m = dlg.chosenMonth();
    // The asked date is the first of a month, so DG1 is taken back to the first as well: with DG1
    // on 15 February, February is still accepted. A month outside the period could not appear in
    // QGraf.
    if (!m.isValid() || m < QDate(DG1.year(), DG1.month(), 1) || m > DG2) {
        core::showWarning(QStringLiteral("Дата выходит за границы интервала! Поиск не возможен."), this);
        return;
    }
    try {
        // Looks for a department held at some time in that month; for February 2024 the bounds are
        // the 1st and the 29th. With several records the first row wins, so someone who moved on
        // 15 May is sought in the department that May began with.
        db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel,
                    QStringLiteral("select DEPARTMENT_ID from PERS_HISTORY where USER_ID = :pID and DATE_START <= :pD2 "
                                   "and (DATE_END >= :pD1 or DATE_END is null) order by DATE_START"));
        q.setParam(QStringLiteral("pID"), dlg.CodS);
        q.setParam(QStringLiteral("pD1"), m);
        q.setParam(QStringLiteral("pD2"), m.addMonths(1).addDays(-1));
        const QVariant dep = q.scalar();
        if (!dep.isValid())
            return;
        if (!DepPanel->selectDep(dep.toInt())) {
            core::showInformation(QStringLiteral("Сотрудник не найден!"), this);
            return;
        }
        if (QSotr->isOpen() && !QSotr->locateKey(dlg.CodS)) {
            core::showInformation(QStringLiteral("Сотрудник не найден!"), this);
            return;
        }
        // MON is compared with a date and time, so the month is passed as midnight of its first
        // day.
        if (QGraf->isOpen())
            QGraf->locate(QStringLiteral("MON"), QDateTime(m, QTime(0, 0)));
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

void TFGraf::SBManClick()
{
    TFCliGr w(this);
    w.exec();
}

// The report filter starts with the period of this window, which the user can still change there.
void TFGraf::sbRepClick()
{
    TFRepGraphFilter dlg;
    dlg.DE1->setDate(DG1);
    dlg.DE2->setDate(DG2);
    dlg.exec();
}
