/*
 * Lets the user edit the KORV_TERMINAL rows directly in a grid, with QTerm supplying the SQL, the
 * checks before a post and the question before a delete. Tool buttons and menu items lead to the
 * same slots. A name chosen in the network picker goes through takeComputer() into a row as an
 * unsaved edit, and beforePost checks it once that row is posted. Closing passes through done(),
 * which settles a row still in edit before the window goes.
 */
#include "core/TFMobTerm.h"

#include "common/widgets/GridKit.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TFMobTOper.h"
#include "core/TFNetComp.h"
#include "core/TMainDM.h"
#include "core/Terminals.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kComp = QStringLiteral("COMP");
const QString kNaim = QStringLiteral("NAIM");
const QString kConfirm = QStringLiteral("CONFIRM");

// Reads the stored rows with a query and a reading transaction of its own, so the check in
// beforePost compares against the database and not against what QTerm has loaded. The transaction
// lives only as long as this call. An empty table gives an empty list.
QList<core::terminals::TerminalName> terminalNames(db::Connection &conn)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr, QStringLiteral("select CODE, COMP, NAIM from KORV_TERMINAL"));
    q.exec();
    QList<core::terminals::TerminalName> rows;
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

} // namespace

TFMobTerm::TFMobTerm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FMobTerm"));
    setWindowTitle(QStringLiteral("Справочник терминалов регистрации сотрудников на рабочем месте"));
    core::setHelpContext(this, 180);

    db::Connection &conn = MainDM->pFIBdbUrv;
    m_tr = std::make_unique<db::Transaction>(conn, db::TransactionParams::update());
    QTerm = new db::DataSet(conn, MainDM->pFIBTrUrvSel, this);
    QTerm->setObjectName(QStringLiteral("QTerm"));
    QTerm->setSelectSql(QStringLiteral("select CODE, COMP, NAIM, CONFIRM, SNS_N from KORV_TERMINAL\norder by NAIM"));
    QTerm->setInsertSql(QStringLiteral("insert into KORV_TERMINAL (CODE, NAIM, SNS_N, COMP, CONFIRM) "
                                       "values (:CODE, :NAIM, :SNS_N, :COMP, :CONFIRM)"));
    // The row is found by OLD_CODE, the key it was read with, while the other parameters carry the
    // edited values. CODE itself is not among the updated columns.
    QTerm->setUpdateSql(QStringLiteral("update KORV_TERMINAL set NAIM = :NAIM, SNS_N = :SNS_N, COMP = :COMP, "
                                       "CONFIRM = :CONFIRM where CODE = :OLD_CODE"));
    QTerm->setDeleteSql(QStringLiteral("delete from KORV_TERMINAL where CODE = :OLD_CODE"));
    QTerm->setRefreshSql(QStringLiteral("select CODE, COMP, NAIM, CONFIRM, SNS_N from KORV_TERMINAL where CODE = :CODE"));
    QTerm->setKeyField(QStringLiteral("CODE"));
    QTerm->setGenerator(QStringLiteral("TERMINAL_GEN"), QStringLiteral("CODE"));
    // Writes go through the window's own transaction, while QTerm reads through the shared
    // pFIBTrUrvSel.
    QTerm->setUpdateTransaction(m_tr.get(), true);
    QTerm->setDisplayLabel(kComp, QStringLiteral("Сетевое имя компьютера"));
    QTerm->setDisplayLabel(kNaim, QStringLiteral("Наименование терминала"));
    QTerm->setDisplayLabel(kConfirm, QStringLiteral("Не регистрировать без подтверждения корвантиса терминала"));
    QTerm->onNewRecord = [](db::DataSet &ds) { ds.setField(kConfirm, 0); };
    // Last gate before a row is written: returning false refuses the post and leaves the row in
    // edit, returning true lets it go on with the values as adjusted here.
    QTerm->beforePost = [this](db::DataSet &ds) {
        const int code = ds.field(QStringLiteral("CODE")).toInt();
        const QString comp = ds.field(kComp).toString();
        const QString naim = ds.field(kNaim).toString();
        const QString refused = core::terminals::checkRow(code, comp, naim, terminalNames(MainDM->pFIBdbUrv));
        if (!refused.isEmpty()) {
            core::showWarning(refused, this);
            return false;
        }
        // The field is set only when trimming changes it: " PC7 " is stored as "PC7", while "PC7"
        // is left untouched.
        if (comp != comp.trimmed())
            ds.setField(kComp, comp.trimmed());
        ds.setField(kNaim, core::terminals::naimToStore(comp, naim));
        // onNewRecord covers only rows created here; a row read with a null CONFIRM gets its 0 at
        // this point, when it is next posted.
        if (ds.field(kConfirm).isNull())
            ds.setField(kConfirm, 0);
        return true;
    };
    QTerm->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить терминал?"), this); };
    QTerm->open();

    DBGrid = gridkit::makeGrid(this, QTerm, {kComp, kNaim, kConfirm}, false);
    DBGrid->setItemDelegateForColumn(QTerm->fieldIndex(kComp), new gridkit::TextDelegate(core::terminals::CompMaxLength, DBGrid));
    DBGrid->setItemDelegateForColumn(QTerm->fieldIndex(kNaim), new gridkit::TextDelegate(core::terminals::CompMaxLength, DBGrid));
    DBGrid->setItemDelegateForColumn(QTerm->fieldIndex(kConfirm), new gridkit::CheckDelegate(DBGrid));
    DBGrid->setColumnWidth(QTerm->fieldIndex(kComp), 200);
    DBGrid->setColumnWidth(QTerm->fieldIndex(kNaim), 260);
    DBNavigator = new core::DbNavigator(QTerm, core::DbNavigator::All, this);

    auto *menuBar = new QMenuBar(this);
    QMenu *actions = menuBar->addMenu(QStringLiteral("Действия "));
    NFind = actions->addAction(QStringLiteral("Поиск компьютера в сети"));
    NFind->setObjectName(QStringLiteral("NFind"));
    NOper = actions->addAction(QStringLiteral("Список корвантисов терминала регистрации"));
    NOper->setObjectName(QStringLiteral("NOper"));
    NExit = menuBar->addAction(QStringLiteral("Выход "));
    NExit->setObjectName(QStringLiteral("NExit"));

    auto makeTool = [this](const QString &name, const QString &hint, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        return b;
    };
    SBFind = makeTool(QStringLiteral("SBFind"), QStringLiteral("Поиск компьютера в сети"), QStyle::SP_ComputerIcon);
    SBOper = makeTool(QStringLiteral("SBOper"), QStringLiteral("Список корвантисов терминала регистрации"),
                      QStyle::SP_FileDialogContentsView);
    SBExit = makeTool(QStringLiteral("SBExit"), QStringLiteral("Выход"), QStyle::SP_DialogCloseButton);
    auto *tools = new QHBoxLayout;
    tools->addWidget(SBFind);
    tools->addWidget(SBOper);
    tools->addStretch(1);
    tools->addWidget(SBExit);

    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menuBar);
    lay->addLayout(tools);
    lay->addWidget(DBGrid, 1);
    lay->addWidget(DBNavigator);
    // Wide enough for the check-box column's long title to be read whole.
    const QMargins m = lay->contentsMargins();
    // Adds up what the grid needs across: frame, row header, scroll bar, the two fixed columns
    // (200 + 260 = 460) and the full title of the check-box column. With the 460 taken, the window
    // grows past its minimum of 760 only when the other parts and the layout margins exceed 300
    // together.
    const int gridWidth = 2 * DBGrid->frameWidth() + DBGrid->verticalHeader()->sizeHint().width()
        + DBGrid->verticalScrollBar()->sizeHint().width() + DBGrid->columnWidth(QTerm->fieldIndex(kComp))
        + DBGrid->columnWidth(QTerm->fieldIndex(kNaim))
        + DBGrid->horizontalHeader()->sectionSizeHint(QTerm->fieldIndex(kConfirm));
    resize(qMax(760, gridWidth + m.left() + m.right()), 420);

    connect(SBFind, &QToolButton::clicked, this, &TFMobTerm::SBFindClick);
    connect(NFind, &QAction::triggered, this, &TFMobTerm::SBFindClick);
    connect(SBOper, &QToolButton::clicked, this, &TFMobTerm::SBOperClick);
    connect(NOper, &QAction::triggered, this, &TFMobTerm::SBOperClick);
    connect(SBExit, &QToolButton::clicked, this, &QDialog::reject);
    connect(NExit, &QAction::triggered, this, &QDialog::reject);
}

// done() does not run when the window is destroyed without being closed, so a row may still be in
// edit here. It is cancelled without a question, while QTerm still exists: child objects are
// deleted later, by the base class destructor.
TFMobTerm::~TFMobTerm()
{
    // The picker goes with the window (it is a child); a row left in edit is dropped.
    if (QTerm && QTerm->state() != db::DataSet::State::Browse)
        QTerm->cancel();
}

// Only has an effect before the first SBFindClick(), because the picker takes both values in its
// constructor and is then kept.
void TFMobTerm::setNetworkBrowser(const QString &program, const QStringList &arguments)
{
    m_browser = program;
    m_browserArgs = arguments;
}

void TFMobTerm::SBFindClick()
{
    // The picker is created once and reused. Its search starts in its constructor, so opening it
    // again shows the names already gathered, or the search still under way, without starting
    // another.
    if (!m_picker) {
        m_picker = new TFNetComp(this, m_browser, m_browserArgs);
        FN = true;
    }
    if (m_picker->exec() == QDialog::Accepted)
        takeComputer(m_picker->NC);
}

void TFMobTerm::takeComputer(const QString &name)
{
    try {
        // In Browse state a new row is started, so the current terminal is not overwritten; a row
        // already being edited or inserted gets the name in place of its own. Nothing is posted
        // here. An exception from either step is reported instead of escaping into the event loop.
        if (QTerm->state() == db::DataSet::State::Browse)
            QTerm->append();
        QTerm->setField(kComp, name);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

void TFMobTerm::SBOperClick()
{
    TFMobTOper w(this);
    w.exec();
}

// QDialog's accept() and reject() both end here, so the exit button, the menu item and Esc all
// meet the same question. Returning without calling the base method keeps the window open.
void TFMobTerm::done(int r)
{
    // Must come before the state test, so that text still in an open cell editor counts as part of
    // the row.
    DBNavigator->takeOpenEditor();
    if (QTerm->state() != db::DataSet::State::Browse) {
        switch (core::askYesNoCancel(QStringLiteral("Сохранить изменения?"), this)) {
        case core::Answer::Cancel:
            return;   // back to the row as typed
        case core::Answer::Yes:
            // A row that fails its checks keeps the window open.
            if (!DBNavigator->doPost())
                return;
            break;
        case core::Answer::No:
            QTerm->cancel();
            break;
        }
    }
    QDialog::done(r);
}
