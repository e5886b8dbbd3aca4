/*
 * Shows the cards that are free or marked as lost or faulty, and lets the operator sort, filter,
 * find, replace and report them. QFreeCard feeds the grid, the navigator and the report; sorting
 * rewrites the last line of its query, while filtering works on its rows. TFFindCard is the small
 * search dialog, which takes a code typed in hex or decimal or read from a card reader, and
 * SBFindClick looks it up in the list. Replacement is left to TFRegCard, after which the list is
 * read again.
 */
#include "personnel/TFFreeCard.h"

#include "common/widgets/GridKit.h"
#include "common/CardCode.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/WorkbookFiles.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Transaction.h"
#include "personnel/CardLists.h"
#include "personnel/PassOps.h"
#include "personnel/ReaderPolling.h"
#include "personnel/TFRegCard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace personnel;

TFFindCard::TFFindCard(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Поиск карты"));
    RBHex = new QRadioButton(QStringLiteral("Код карты, hex"), this);
    RBDec = new QRadioButton(QStringLiteral("Код карты, dec"), this);
    RBHex->setChecked(true);
    EHex = new QLineEdit(this);
    EDec = new QLineEdit(this);
    auto *find = core::makeButton(this, QStringLiteral("BBFind"), QStringLiteral("Найти"), true);
    auto *cancel = core::makeButton(this, QStringLiteral("BBCancel"), QStringLiteral("Отмена"));
    auto *grid = new QGridLayout;
    grid->addWidget(RBHex, 0, 0);
    grid->addWidget(EHex, 0, 1);
    grid->addWidget(RBDec, 1, 0);
    grid->addWidget(EDec, 1, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(core::buttonRow({}, {find, cancel}));
    connect(find, &QPushButton::clicked, this, &TFFindCard::BBFindClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Each field chooses its own form when the operator types in it; a change made by the other
    // handler (or by the reader) clears nothing back, so the two never empty each other.
    connect(EHex, &QLineEdit::textEdited, this, [this] {
        RBHex->setChecked(true);
        EDec->clear();
    });
    connect(EDec, &QLineEdit::textEdited, this, [this] {
        RBDec->setChecked(true);
        EHex->clear();
    });
    // The reader gets both edits as its output, so they have to exist by now.
    Reader = new ReaderPolling(ReaderPolling::Window::FindCard, EHex, EDec, this);
    Reader->setCheckMutex([this] { return MainDM->CheckMutex(this); });
    // A read card is searched by its decimal code. Text set by the program does not emit
    // textEdited, so the switch to RBDec is made here.
    connect(Reader, &ReaderPolling::codeShown, this, [this] {
        RBDec->setChecked(true);
        EHex->clear();
    });
    // Reading starts after the mutex check and the handler are in place. Without an ini file no
    // reading starts and the codes are typed by hand.
    if (GIniFile)
        Reader->StartReading(*GIniFile);
}

void TFFindCard::BBFindClick()
{
    if (RBHex->isChecked() && EHex->text().isEmpty()) {
        core::showInformation(QStringLiteral("Укажите код карты!"), this);
        return;
    }
    accept();
}

TFFreeCard::TFFreeCard(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FFreeCard"));
    setWindowTitle(QStringLiteral("Свободные карты"));
    core::setHelpContext(this, 107);
    // A list to read: through the shared reading transaction, which sees every commit.
    QFreeCard = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    // "order by" has to stay alone on the last line, since DBGrid1TitleClick replaces that whole
    // line. The left join keeps cards whose type has no row in CLITYPES. The two F_NAME texts have
    // to agree with passes::FreeCardName and passes::LostCardName, which the filter and the
    // replacement compare with.
    QFreeCard->setSelectSql(
        QStringLiteral("select c.N, c.CODE, c.NUM_KD, t.KIND_OPIS as KIND, c.F_NAME, c.CLI_KIND, c.NUMBER_, c.OFF_KD\n"
                       "from CLITAB c left join CLITYPES t on t.CLI_KIND = c.CLI_KIND\n"
                       "where c.F_NAME in ('Свободная карта', 'Карта утеряна (неисправна)')\n"
                       "order by c.CODE"));
    QFreeCard->setKeyField(QStringLiteral("N"));
    QFreeCard->setReadOnly(true);
    QFreeCard->setDisplayLabel(QStringLiteral("CODE"), QStringLiteral("Код карты (dec)"));
    QFreeCard->setDisplayLabel(QStringLiteral("NUM_KD"), QStringLiteral("Код карты (hex)"));
    QFreeCard->setDisplayLabel(QStringLiteral("KIND"), QStringLiteral("Тип пользователя"));
    QFreeCard->setDisplayLabel(QStringLiteral("F_NAME"), QStringLiteral("Тип карты"));
    DBGrid1 = gridkit::makeGrid(this, QFreeCard,
                             {QStringLiteral("CODE"), QStringLiteral("NUM_KD"), QStringLiteral("KIND"),
                              QStringLiteral("F_NAME")},
                             true);
    auto *find = core::makeButton(this, QStringLiteral("SBFind"), QStringLiteral("Поиск"));
    auto *filter = new QComboBox(this);
    filter->setObjectName(QStringLiteral("ComboFilter"));
    filter->addItems({QStringLiteral("Все"), QStringLiteral("Только свободные"), QStringLiteral("Только неисправные")});
    auto *change = core::makeButton(this, QStringLiteral("NChange"), QStringLiteral("Заменить исправной"));
    auto *print = core::makeButton(this, QStringLiteral("SBPrint"), QString(QStringLiteral("Создать отчет ") + core::inSpreadsheet()));
    auto *exit = core::makeButton(this, QStringLiteral("SBExit"), QStringLiteral("Выход"));
    StatusBar1 = new QLabel(this);
    DBNavigator1 = new core::DbNavigator(QFreeCard, core::DbNavigator::Moves, this);
    // The window's menu repeats its commands; the grid's pop-up offers the replacement of the
    // card under the mouse.
    auto *menu = new QMenuBar(this);
    connect(menu->addAction(QStringLiteral("Поиск ")), &QAction::triggered, this, &TFFreeCard::SBFindClick);
    QMenu *filterMenu = menu->addMenu(QStringLiteral("Фильтр "));
    // The menu only moves the combo box, and its currentIndexChanged applies the filter, so the
    // menu and the box cannot disagree. Item 0 is left out of the loop because "Отменить фильтр"
    // stands for it.
    for (int i = 1; i < filter->count(); ++i)
        connect(filterMenu->addAction(filter->itemText(i)), &QAction::triggered, filter,
                [filter, i] { filter->setCurrentIndex(i); });
    connect(filterMenu->addAction(QStringLiteral("Отменить фильтр")), &QAction::triggered, filter,
            [filter] { filter->setCurrentIndex(0); });
    NChange = menu->addAction(QStringLiteral("Заменить исправной"));
    NChange->setObjectName(QStringLiteral("NChangeItem"));
    connect(menu->addAction(QString(QStringLiteral("Создать отчет ") + core::inSpreadsheet())), &QAction::triggered, this,
            &TFFreeCard::SBPrintClick);
    connect(menu->addAction(QStringLiteral(" Выход ")), &QAction::triggered, this, &QDialog::reject);
    connect(NChange, &QAction::triggered, this, &TFFreeCard::NChangeClick);
    // The same action serves the menu bar and the grid's pop-up, so both lead to NChangeClick.
    DBGrid1->addAction(NChange);
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addLayout(core::buttonRow({find, filter, change, print}, {exit}));
    lay->addWidget(DBNavigator1);
    lay->addWidget(DBGrid1, 1);
    lay->addWidget(StatusBar1);
    connect(find, &QPushButton::clicked, this, &TFFreeCard::SBFindClick);
    connect(filter, &QComboBox::currentIndexChanged, this, &TFFreeCard::setFilterKind);
    connect(change, &QPushButton::clicked, this, &TFFreeCard::NChangeClick);
    connect(print, &QPushButton::clicked, this, &TFFreeCard::SBPrintClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFFreeCard::DBGrid1TitleClick);
    resize(720, 480);
    // An error while reading is reported here and does not leave the constructor, so the window
    // still opens.
    try {
        QFreeCard->open();
        DBGrid1->resizeColumnsToContents();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    StatusBar1->setText(QStringLiteral("  Всего: ") + QString::number(QFreeCard->recordCount()));
}

TFFreeCard::~TFFreeCard()
{
    // The dataset is a child of the window and is deleted later, by the base class; closing it
    // here ends the reading while the grid still exists.
    QFreeCard->close();
}

void TFFreeCard::DBGrid1TitleClick(int column)
{
    // By the clicked column's field (the grid's columns are the dataset's, hidden ones included).
    static const QHash<QString, QString> orders{
        {QStringLiteral("CODE"), QStringLiteral("order by c.CODE")},
        {QStringLiteral("NUM_KD"), QStringLiteral("order by c.NUM_KD")},
        {QStringLiteral("KIND"), QStringLiteral("order by c.CLI_KIND, c.CODE")},
        {QStringLiteral("F_NAME"), QStringLiteral("order by c.F_NAME, c.CODE")}};
    const QString order = orders.value(QFreeCard->fieldNames().value(column).toUpper());
    // Columns without an entry, and an index outside the fields, give an empty string and leave
    // the order as it was.
    if (order.isEmpty())
        return;
    // The new line stays in the query, so the list keeps this order when NChangeClick opens it
    // again. A click on "Тип карты", for example, leaves "order by c.F_NAME, c.CODE".
    QFreeCard->setLastSelectSqlLine(order);
    try {
        QFreeCard->reopen();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// kind is the index in the filter box: 0 shows everything, 1 the free cards, 2 the lost or faulty
// ones. The query is not run again.
void TFFreeCard::setFilterKind(int kind)
{
    if (kind <= 0) {
        QFreeCard->setFilter(nullptr);
        return;
    }
    const QString name = kind == 1 ? passes::FreeCardName : passes::LostCardName;
    // name is captured by value because the dataset keeps using the filter after this method has
    // returned.
    QFreeCard->setFilter(
        [name](const db::DataSet &ds, int row) { return ds.fieldAt(row, QStringLiteral("F_NAME")).toString() == name; });
}

void TFFreeCard::SBFindClick()
{
    TFFindCard dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    bool found = false;
    if (dlg.RBHex->isChecked()) {
        found = QFreeCard->locate(QStringLiteral("NUM_KD"), dlg.EHex->text());
    } else {
        // Text that is no decimal code gives an empty optional; it is then reported as not found,
        // without a search.
        const std::optional<qint32> code = common::DecimalCode(dlg.EDec->text());
        found = code && QFreeCard->locate(QStringLiteral("CODE"), *code);
    }
    if (!found)
        core::showInformation(QStringLiteral("Карта не найдена!"), this);
}

void TFFreeCard::NChangeClick()
{
    // Only a lost or faulty card can be replaced; for a free one the command does nothing.
    // Emptiness is tested first, since field() reads the current row.
    if (QFreeCard->isEmpty() || QFreeCard->field(QStringLiteral("F_NAME")).toString() != passes::LostCardName)
        return;
    {
        TFRegCard dlg(this);
        // The mode and the card's N have to be set before exec(). The result of exec() is not
        // used: the list is read afresh even after a cancel.
        dlg.FReg = false;
        dlg.NCli = QFreeCard->field(QStringLiteral("N")).toInt();
        dlg.setWindowTitle(QStringLiteral("Замена карты"));
        dlg.exec();
    }
    try {
        // The re-coding was committed by its own dialog; the list reads afresh.
        QFreeCard->close();
        QFreeCard->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    StatusBar1->setText(QStringLiteral("  Всего: ") + QString::number(QFreeCard->recordCount()));
}

// Writes the list to a workbook and returns what saveWorkbookReport gives, or an empty string if
// the list never opened. Rows are read by number with fieldAt, so the operator's current row does
// not move.
QString TFFreeCard::SBPrintClick()
{
    if (!QFreeCard->isOpen())
        return {};
    QList<cardlists::StockRow> rows;
    setEnabled(false);
    for (int r = 0; r < QFreeCard->recordCount(); ++r)
        rows.append({QFreeCard->fieldAt(r, QStringLiteral("CODE")).toString(),
                     QFreeCard->fieldAt(r, QStringLiteral("NUM_KD")).toString(),
                     QFreeCard->fieldAt(r, QStringLiteral("F_NAME")).toString()});
    setEnabled(true);
    // Static, so that the names claimed earlier in this run are known to every later report, from
    // other windows of this class too.
    static common::ReportFileNames names;
    const QString path =
        names.claim(GReportsPath + TMainDM::DelForbidSimbol(cardlists::stockTitle()) + QStringLiteral(".xlsx"));
    // The date is taken once, before the writer runs.
    const QDate today = common::now().date();
    return core::saveWorkbookReport(
        path, [&](const QString &p) { cardlists::writeStock(p, rows, today); }, this);
}
