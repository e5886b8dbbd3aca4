/*
 * Links two editable grids over the main module's connection: timesheet types above, the totals
 * columns of the current type below. Each dataset is built with the shared reading transaction and
 * an update transaction owned by the window. A move or a post in the upper grid runs
 * QTabRepAfterScroll, which passes the type's code to the lower query and reopens it, so the lower
 * rows belong to a saved type. Refreshing the columns and closing the window first settle pending
 * rows, while shifting a column is refused until its dataset is back in the Browse state.
 */
#include "timeacc/TFParReports.h"

#include "common/widgets/ErrorReport.h"
#include "common/widgets/GridKit.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/DbNavigator.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/ServerWait.h"
#include "core/TFReportRun.h"
#include "timeacc/TotalsSettings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// CODE is read from both datasets: the type's key in QTabRep and the column's key in QCol.
const QString kCode = QStringLiteral("CODE");
const QString kName = QStringLiteral("NAIM_K");
const QString kColTabs = QStringLiteral("COL_TABS");
const QString kNumCol = QStringLiteral("NUMCOL");
const QString kTitle = QStringLiteral("TTL_COL");
const QString kKod = QStringLiteral("KOD_COL");
const QString kNN = QStringLiteral("NN");

// Widens each column to its title, so that no title is cut; returns the width the grid needs
// to show every column whole.
int fitTitles(QTableView *grid)
{
    QHeaderView *h = grid->horizontalHeader();
    // The sum starts with what surrounds the columns: the row header, the frame on both sides and
    // a fixed 24 pixels.
    int need = grid->verticalHeader()->sizeHint().width() + 2 * grid->frameWidth() + 24;
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        // A column can only grow here: one set to 60 whose title needs 85 becomes 85, while one
        // set to 320 with a title of 110 stays at 320.
        h->resizeSection(c, std::max(h->sectionSize(c), h->sectionSizeHint(c)));
        need += h->sectionSize(c);
    }
    return need;
}

} // namespace

// The datasets are made first, because the navigators and grids take them as arguments. The list
// is read near the end, with the scroll and post hooks already set, so a scroll caused by that
// first opening reaches the lower grid.
TFParReports::TFParReports(QWidget *parent)
    : QDialog(parent)
    , pFIBTrTRep(MainDM->pFIBdbUrv, db::TransactionParams::update())
    , pFIBTrCol(MainDM->pFIBdbUrv, db::TransactionParams::update())
{
    setObjectName(QStringLiteral("FParReports"));
    setWindowTitle(QStringLiteral("Настройка итоговой части табелей"));
    core::setHelpContext(this, 49);

    timeacc::totals::Talk talk;
    // The datasets speak to the user through these two callbacks, which gives their boxes this
    // window as parent.
    talk.tell = [this](const QString &text, bool warning) {
        if (warning)
            core::showWarning(text, this);
        else
            core::showInformation(text, this);
    };
    talk.ask = [this](const QString &question) { return core::askYesNo(question, this); };
    QTabRep = timeacc::totals::typesDataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, pFIBTrTRep, talk, this);
    QCol = timeacc::totals::columnsDataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, pFIBTrCol, talk, this);

    // Top: the types.
    auto *top = new QWidget(this);
    NavTab = new core::DbNavigator(QTabRep,
                                   core::DbNavigator::First | core::DbNavigator::Last | core::DbNavigator::Insert
                                       | core::DbNavigator::Delete | core::DbNavigator::Edit | core::DbNavigator::Post
                                       | core::DbNavigator::Cancel,
                                   top);
    NavTab->setObjectName(QStringLiteral("NavTab"));
    SBExit = core::makeButton(top, QStringLiteral("SBExit"), QStringLiteral("Выход"));
    gridkit::closesWindow(SBExit);
    const QStringList tabFields{kName, kColTabs};
    GridTab = gridkit::makeGrid(top, QTabRep, tabFields, false);
    GridTab->setObjectName(QStringLiteral("GridTab"));
    gridkit::postOnEnter(GridTab, QTabRep, true);
    gridkit::showFields(GridTab, QTabRep, tabFields,
                        {{kName, new gridkit::TextDelegate(50)}, {kColTabs, new gridkit::TextDelegate(20)}},
                        {{kName, 320}});
    auto *topLay = new QVBoxLayout(top);
    topLay->setContentsMargins(0, 0, 0, 0);
    topLay->addWidget(new QLabel(QStringLiteral("    Введите наименования отчетов"), top));
    topLay->addLayout(core::buttonRow({NavTab}, {SBExit}));
    topLay->addWidget(GridTab, 1);

    // Bottom: the columns of the current type.
    auto *bottom = new QWidget(this);
    LTab = new QLabel(QStringLiteral("для отчета"), bottom);
    LTab->setObjectName(QStringLiteral("LTab"));
    SBRefresh = core::makeButton(bottom, QStringLiteral("SBRefresh"), QStringLiteral("Обновить данные"));
    SBUp = core::makeButton(bottom, QStringLiteral("SBUp"), QStringLiteral("Сдвинуть колонку вверх"));
    SBDown = core::makeButton(bottom, QStringLiteral("SBDown"), QStringLiteral("Сдвинуть колонку вниз"));
    NavCol = new core::DbNavigator(QCol, core::DbNavigator::All, bottom);
    NavCol->setObjectName(QStringLiteral("NavCol"));
    const QStringList colFields{kNumCol, kTitle, kKod, kNN};
    GridCol = gridkit::makeGrid(bottom, QCol, colFields, false);
    GridCol->setObjectName(QStringLiteral("GridCol"));
    gridkit::postOnEnter(GridCol, QCol, true);
    // NN holds a number, and this list pairs the codes 0 to 3 with their nnText wording for the
    // cell editor.
    gridkit::LookupDelegate::Items nn;
    for (int k = 0; k <= 3; ++k)
        nn.append({k, timeacc::totals::nnText(k)});
    gridkit::showFields(GridCol, QCol, colFields,
                        {{kNumCol, new gridkit::NumberDelegate(1, timeacc::totals::maxNumCol())},
                         {kTitle, new gridkit::TextDelegate(255)},
                         {kKod, new gridkit::TextDelegate(50)},
                         {kNN, new gridkit::LookupDelegate(nn)}},
                        {{kNumCol, 60}, {kTitle, 260}, {kKod, 140}});
    auto *caption = new QHBoxLayout;
    caption->addWidget(new QLabel(QStringLiteral("Введите колонки группы \"Неявки\""), bottom));
    caption->addWidget(LTab, 1);
    auto *botLay = new QVBoxLayout(bottom);
    botLay->setContentsMargins(0, 0, 0, 0);
    botLay->addLayout(caption);
    botLay->addLayout(core::buttonRow({SBRefresh, SBUp, SBDown}, {NavCol}));
    botLay->addWidget(GridCol, 1);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(bottom);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(split);

    // Leaving a grid saves its pending row; another type is chosen only once the column being
    // edited is saved.
    gridkit::postWhenFocusLeaves(top, QTabRep);
    gridkit::postWhenFocusLeaves(bottom, QCol);
    gridkit::settleDetailBeforeMasterMoves(QTabRep, QCol, GridCol);
    QTabRep->afterScroll = [this](db::DataSet &) { QTabRepAfterScroll(); };
    // Needed besides the scroll hook: posting a new type makes it a saved row without a move, and
    // posting a renamed one changes the caption.
    QTabRep->afterPost = [this](db::DataSet &) { QTabRepAfterScroll(); };

    connect(SBExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(SBRefresh, &QPushButton::clicked, this, &TFParReports::SBRefreshClick);
    connect(SBUp, &QPushButton::clicked, this, [this] { SBUpClick(); });
    connect(SBDown, &QPushButton::clicked, this, [this] { SBDownClick(); });

    {
        // The list of types; one that cannot be read is said, and "Обновить данные" reads it again.
        const std::unique_ptr<db::ServerWait> wait = TFReportRun::openingWait(this);
        // QTabRep is still closed, so this call takes the branch that opens the list. The wait
        // object lives until the end of the block and covers this read only.
        SBRefreshClick();
    }
    // Once both grids know their columns.
    resize(std::max({860, fitTitles(GridTab), fitTitles(GridCol)}), 600);
}

TFParReports::~TFParReports()
{
    // Member transactions are destroyed before the base class deletes child objects, so both
    // datasets are closed here, while their transactions still exist.
    QCol->close();
    QTabRep->close();
    // Each change committed itself: what is left is unfinished and goes.
    pFIBTrCol.rollback();
    pFIBTrTRep.rollback();
}

// Brings the caption and the lower grid in line with the current type; also called after a post,
// when the type itself may be unchanged.
void TFParReports::QTabRepAfterScroll()
{
    // A row still being inserted does not count, since columns are shown for saved types only.
    const bool saved = QTabRep->isOpen() && QTabRep->currentRow() >= 0
                       && QTabRep->state() != db::DataSet::State::Insert;
    // A null value stands for "no type": the list is closed, has no current row, or is on an
    // unsaved one.
    const QVariant type = saved ? QTabRep->field(kCode) : QVariant();
    LTab->setText(type.isNull() ? QStringLiteral("для отчета")
                                : QStringLiteral("для отчета \"") + QTabRep->field(kName).toString() + u'"');
    // The same type after its own post: its columns stay as they are (one may be in edit).
    if (!type.isNull() && QCol->isOpen() && QCol->param(QStringLiteral("pCD")) == type)
        return;
    // Closed even when no type follows, or the previous type's columns would stay under a new row.
    QCol->close();
    if (type.isNull())
        return;
    try {
        // The parameter is set between close and open because the query reads its rows by it.
        QCol->setParam(QStringLiteral("pCD"), type);
        QCol->open();
    } catch (const std::exception &e) {
        // Reported here so that the exception does not travel out through the dataset hook that
        // made the call.
        core::reportException(e);
    }
}

// Does one of two jobs: opens the list of types if it is closed, otherwise rereads the columns of
// the current type.
void TFParReports::SBRefreshClick()
{
    if (!QTabRep->isOpen()) {
        // The list could not be read as the window opened: read it now.
        try {
            QTabRep->open();
        } catch (const std::exception &e) {
            core::showError(core::withReason(QStringLiteral("Не удалось прочитать список типов табелей"), e), this);
        }
        return;
    }
    // Closed columns mean that no type has its columns loaded, so there is nothing to reread.
    if (!QCol->isOpen())
        return;
    // The column being typed is saved first, as leaving its grid does; one that cannot be saved
    // stays in edit with what was typed and the columns are not read again over it.
    gridkit::takeOpenEditor(GridCol);
    if (!gridkit::settleRow(QCol))
        return;
    try {
        // The query runs again with the pCD that QTabRepAfterScroll set, so the type stays the
        // same.
        QCol->reopen();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

QString TFParReports::SBUpClick()
{
    return moveColumn(true);
}

QString TFParReports::SBDownClick()
{
    return moveColumn(false);
}

// Shifts the current column one way in the database and shows the result. The returned text is the
// one put on screen; it is empty after success and also when there is no current column.
QString TFParReports::moveColumn(bool up)
{
    if (!QCol->isOpen() || QCol->currentRow() < 0)
        return {};
    // The shift is followed by a reread, which would collide with a row still in edit, so the user
    // has to save or cancel first.
    if (QCol->state() != db::DataSet::State::Browse) {
        const QString text = QStringLiteral("Сначала сохраните изменения!");
        core::showWarning(text, this);
        return text;
    }
    // Taken before the reread, because the row's position changes: a column moved from third to
    // second place is found again by its key, whereas the old position would select its neighbour.
    const QVariant code = QCol->field(kCode);
    try {
        timeacc::totals::moveColumn(MainDM->pFIBdbUrv, code.toInt(), up);
        QCol->reopen();
        QCol->locateKey(code);
    } catch (const timeacc::totals::Refused &r) {
        // A refusal has its own handler ahead of the general one: its text is shown unchanged as a
        // warning, while other failures become an error with the reason added.
        core::showWarning(r.text(), this);
        return r.text();
    } catch (const std::exception &e) {
        const QString text = core::withReason(QStringLiteral("Колонка не сдвинута!"), e);
        core::showError(text, this);
        return text;
    }
    return {};
}

// QDialog's accept() and reject() both end here, so the exit button, Esc and the title bar's close
// are all held back by a row that cannot be saved. Returning without the base call leaves the
// dialog open.
void TFParReports::done(int r)
{
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}
