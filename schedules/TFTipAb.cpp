/*
 * Edits the absence types of TIPE_ABS through two data sets over the same table, one per tab.
 * QTAbs holds the names and the three flags; QRepCol holds the full name and a set of report
 * columns known only at run time. Each writes through its own transaction, so a change on one tab
 * reaches the other only after it is posted and the other is read again. buildReportColumns() must
 * run before the first showTrip(), because it finds the timesheet name that the label under the
 * tabs mentions. Leaving the window in any of the usual ways passes through done(), which settles
 * pending rows first.
 */
#include "schedules/TFTipAb.h"

#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/ReportColumns.h"
#include "core/Rights.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "schedules/WindowBits.h"
#include "db/DataSet.h"
#include "db/Installer.h"
#include "db/Query.h"
#include "common/widgets/GridKit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kCode = QStringLiteral("CODE");
const QString kNaimK = QStringLiteral("NAIM_K");
const QString kNaimD = QStringLiteral("NAIM_D");
const QStringList kFlags = {QStringLiteral("WTIME"), QStringLiteral("WDAY"), QStringLiteral("PDAY")};
// This one type is treated apart throughout: it can't be deleted, its COLT13 is kept empty, and
// LTrip names it for the user.
const int kBusinessTrip = db::kBusinessTripType;

// Trims before cutting, so leading spaces don't use up the length, and turns a blank text into
// NULL. With len 50, "  abc " gives "abc" and "   " gives NULL.
QVariant textOrNull(const QVariant &v, int len)
{
    const QString s = v.toString().trimmed().left(len);
    return s.isEmpty() ? QVariant() : QVariant(s);
}
} // namespace

// Sets up both data sets, then the two tabs over them, then the signals, and loads data last,
// since buildReportColumns() also sets widths and delegates on DBGridEhR and needs that grid to
// have its model.
TFTipAb::TFTipAb(QWidget *parent)
    : QDialog(parent)
    , pTrTAbs(MainDM->pFIBdbUrv, db::TransactionParams::update())
    , pTrRep(MainDM->pFIBdbUrv, db::TransactionParams::update())
{
    setObjectName(QStringLiteral("FTipAb"));
    setWindowTitle(QStringLiteral("Типы исключений из рабочих графиков"));
    core::setHelpContext(this, 123);
    m_canEdit = core::rights::operatorMay(u'Z');

    QTAbs = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QTAbs->setObjectName(QStringLiteral("QTAbs"));
    QTAbs->setSelectSql(QStringLiteral("select CODE, NAIM_K, NAIM_D, WTIME, WDAY, PDAY from TIPE_ABS\norder by CODE"));
    QTAbs->setInsertSql(QStringLiteral("insert into TIPE_ABS (CODE, NAIM_K, NAIM_D, WTIME, WDAY, PDAY)\n"
                                       "values (:CODE, :NAIM_K, :NAIM_D, :WTIME, :WDAY, :PDAY)"));
    QTAbs->setUpdateSql(QStringLiteral("update TIPE_ABS set NAIM_K = :NAIM_K, NAIM_D = :NAIM_D, WTIME = :WTIME, "
                                       "WDAY = :WDAY, PDAY = :PDAY\nwhere CODE = :OLD_CODE"));
    QTAbs->setDeleteSql(QStringLiteral("delete from TIPE_ABS where CODE = :OLD_CODE"));
    QTAbs->setKeyField(kCode);
    // A new row's CODE comes from the generator; the grid has no column for it, so the user never
    // types one.
    QTAbs->setGenerator(QStringLiteral("T_AB_GEN"), kCode);
    // Reading goes through the data module's shared transaction, while saving uses the window's
    // own one.
    QTAbs->setUpdateTransaction(&pTrTAbs, true);
    QTAbs->setReadOnly(!m_canEdit);
    QTAbs->setDisplayLabel(kNaimK, QStringLiteral("Краткое наименование"));
    QTAbs->setDisplayLabel(kNaimD, QStringLiteral("Полное наименование"));
    QTAbs->setDisplayLabel(QStringLiteral("WTIME"), QStringLiteral("Считать отработанным"));
    QTAbs->setDisplayLabel(QStringLiteral("WDAY"), QStringLiteral("Учитывать в выходные"));
    QTAbs->setDisplayLabel(QStringLiteral("PDAY"), QStringLiteral("Учитывать в праздники"));
    // The flags are stored as the texts "0" and "1", the same values that the yes/no lists of the
    // grid offer.
    QTAbs->onNewRecord = [](db::DataSet &ds) {
        for (const QString &f : kFlags)
            ds.setField(f, QStringLiteral("0"));
    };
    // Tidies the row instead of refusing it: the names are trimmed and cut to the lengths that the
    // grid editors also use, and a flag that isn't exactly "1", NULL included, becomes "0".
    QTAbs->beforePost = [](db::DataSet &ds) {
        ds.setField(kNaimK, textOrNull(ds.field(kNaimK), 50));
        ds.setField(kNaimD, textOrNull(ds.field(kNaimD), 255));
        for (const QString &f : kFlags)
            if (ds.field(f).toString() != QLatin1String("1"))
                ds.setField(f, QStringLiteral("0"));
        return true;
    };
    QTAbs->afterPost = [this](db::DataSet &) {
        // A new type takes its place in code order.
        QTAbs->close();
        QTAbs->open();
        // The saved row may be the business trip itself, whose name the label shows.
        showTrip();
    };
    // The checks run from the firm refusals to the question, so the user is asked to confirm only
    // a deletion that may go ahead.
    QTAbs->beforeDelete = [this](db::DataSet &ds) {
        if (ds.field(kCode).toInt() == kBusinessTrip) {
            core::showWarning(QStringLiteral("Нельзя удалить командировку!"), this);
            return false;
        }
        db::Transaction tr(MainDM->pFIBdbUrv, db::TransactionParams::reading());
        // One row in ABSENCE is enough to show that the type is in use, hence "first 1"; a null
        // result means that no record refers to it.
        db::Query q(MainDM->pFIBdbUrv, tr, QStringLiteral("select first 1 CODE from ABSENCE where COD_ABS = :pCode"));
        q.setParam(QStringLiteral("pCode"), ds.field(kCode));
        const bool used = !q.scalar().isNull();
        tr.commit();
        if (used) {
            core::showWarning(QStringLiteral("Этот тип указан в записях об отсутствии сотрудников. Удалить его нельзя."),
                              this);
            return false;
        }
        return core::askYesNo(QStringLiteral("Удалить запись?"), this);
    };

    QRepCol = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QRepCol->setObjectName(QStringLiteral("QRepCol"));
    QRepCol->setKeyField(kCode);
    QRepCol->setUpdateTransaction(&pTrRep, true);
    QRepCol->setReadOnly(!m_canEdit);
    // Whatever was chosen in COLT13 for the business trip is dropped on saving, which keeps the
    // rule that the label states. The field is tested for first because QRepCol has only the
    // columns that buildReportColumns() found.
    QRepCol->beforePost = [](db::DataSet &ds) {
        if (ds.field(kCode).toInt() == kBusinessTrip && ds.hasField(QStringLiteral("COLT13")))
            ds.setField(QStringLiteral("COLT13"), QVariant());
        return true;
    };
    QRepCol->afterPost = [this](db::DataSet &) { showTrip(); };

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto *tsSpr = new QWidget(PageControl1);
    DBGridEhT = gridkit::makeGrid(tsSpr, QTAbs, {kNaimK, kNaimD, QStringLiteral("WTIME"), QStringLiteral("WDAY"),
                                              QStringLiteral("PDAY")},
                               !m_canEdit);
    DBGridEhT->setObjectName(QStringLiteral("DBGridEhT"));
    gridkit::setFieldDelegate(DBGridEhT, QTAbs, kNaimK, new gridkit::TextDelegate(50, DBGridEhT));
    gridkit::setFieldDelegate(DBGridEhT, QTAbs, kNaimD, new gridkit::TextDelegate(255, DBGridEhT));
    for (const QString &f : kFlags)
        gridkit::setFieldDelegate(DBGridEhT, QTAbs, f, new gridkit::LookupDelegate({{QStringLiteral("1"), QStringLiteral("да")}, {QStringLiteral("0"), QStringLiteral("нет")}},
                               DBGridEhT));
    gridkit::setFieldWidth(DBGridEhT, QTAbs, kNaimD, 320);
    NavT = new core::DbNavigator(QTAbs, core::DbNavigator::All, tsSpr);
    NavT->setReadOnly(!m_canEdit);
    auto *exit1 = core::makeButton(tsSpr, QStringLiteral("SBExit"), QStringLiteral("Выход"));
    auto *lay1 = new QVBoxLayout(tsSpr);
    lay1->addLayout(core::buttonRow({NavT}, {exit1}));
    lay1->addWidget(DBGridEhT, 1);
    PageControl1->addTab(tsSpr, QStringLiteral("Справочник типов исключений"));

    auto *tsRep = new QWidget(PageControl1);
    DBGridEhR = new QTableView(tsRep);
    DBGridEhR->setObjectName(QStringLiteral("DBGridEhR"));
    gridkit::keepColumnsOnClick(DBGridEhR);
    DBGridEhR->setModel(QRepCol);
    DBGridEhR->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGridEhR->setSelectionMode(QAbstractItemView::SingleSelection);
    if (!m_canEdit)
        DBGridEhR->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridkit::bindCurrentRow(DBGridEhR, QRepCol);
    gridkit::postOnEnter(DBGridEhR, QRepCol);
    DBGridEhR->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *nClear = new QAction(QStringLiteral("очистить значение итоговой колонки"), DBGridEhR);
    nClear->setObjectName(QStringLiteral("NClear"));
    nClear->setEnabled(m_canEdit);
    DBGridEhR->addAction(nClear);
    NavR = new core::DbNavigator(QRepCol, core::DbNavigator::Moves | core::DbNavigator::Edit | core::DbNavigator::Post
                                              | core::DbNavigator::Cancel,
                                 tsRep);
    NavR->setReadOnly(!m_canEdit);
    auto *exit2 = core::makeButton(tsRep, QStringLiteral("SBExit2"), QStringLiteral("Выход"));
    auto *lay2 = new QVBoxLayout(tsRep);
    lay2->addLayout(core::buttonRow({NavR}, {exit2}));
    lay2->addWidget(DBGridEhR, 1);
    PageControl1->addTab(tsRep, QStringLiteral("Отображение в отчетах"));

    LTrip = new QLabel(this);
    LTrip->setObjectName(QStringLiteral("LTrip"));
    LTrip->setWordWrap(true);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(PageControl1);
    lay->addWidget(LTrip);
    resize(1000, 560);
    setWindowState(windowState() | Qt::WindowMaximized);

    // reject() ends in done(), so these buttons also save a pending row, or stay in the window if
    // it can't be settled.
    connect(exit1, &QPushButton::clicked, this, &QDialog::reject);
    connect(exit2, &QPushButton::clicked, this, &QDialog::reject);
    connect(nClear, &QAction::triggered, this, &TFTipAb::NClearClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        // A row typed on either tab and not yet saved is saved first: the second tab's rows are
        // read again below, and they show the first tab's names only once those are stored.
        for (const auto &[grid, ds] : {std::pair{DBGridEhT, QTAbs}, std::pair{DBGridEhR, QRepCol}}) {
            // The text in an open cell editor has to reach the row first; settling the row before
            // that would leave out what was just typed.
            gridkit::takeOpenEditor(grid);
            gridkit::settleRow(ds);
        }
        // Index 1 is the report tab. QTAbs needs no such reading when the user goes back, so other
        // indexes stop here.
        if (index != 1)
            return;
        try {
            QRepCol->close();
            QRepCol->open();
        } catch (const std::exception &e) {
            core::reportException(e);
        }
    });

    // A database failure is reported and the window still opens, with whatever had been loaded up
    // to then.
    try {
        buildReportColumns();
        QTAbs->open();
        showTrip();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Rebuilds the label under the tabs, using a short read transaction of its own that ends before
// the text is put together. Called once after loading and again after each post on either tab.
void TFTipAb::showTrip()
{
    // Read from the table itself, so that a name changed on either tab shows at once.
    QString name;
    bool found = false;
    {
        db::Transaction tr(MainDM->pFIBdbUrv, db::TransactionParams::reading());
        db::Query q(MainDM->pFIBdbUrv, tr, QStringLiteral("select NAIM_D, NAIM_K from TIPE_ABS where CODE = :pCode"));
        q.setParam(QStringLiteral("pCode"), kBusinessTrip);
        q.exec();
        if (q.next()) {
            found = true;
            // The full name is preferred; the short one stands in when the full one is NULL or
            // only spaces.
            name = q.value(0).toString().trimmed();
            if (name.isEmpty())
                name = q.value(1).toString().trimmed();
        }
        q.close();
        tr.commit();
    }
    if (!found) {
        LTrip->setText(QStringLiteral("В справочнике нет командировки (тип с кодом %1).").arg(kBusinessTrip));
        return;
    }
    QString text = QStringLiteral("Командировка — тип «%1» (код %2): его нельзя удалить").arg(name).arg(kBusinessTrip);
    // TripTimesheet stays empty when no timesheet type uses COLT13, and the sentence then ends
    // after the part about deletion.
    if (!TripTimesheet.isEmpty())
        text += QStringLiteral(", и итоговой колонки табеля «%1» у него не бывает").arg(TripTimesheet);
    LTrip->setText(text + u'.');
}

// The transactions are members and are destroyed before the data sets, which are children freed
// later by QObject. Closing the data sets here ends their work while both transactions still
// exist.
TFTipAb::~TFTipAb()
{
    QRepCol->close();
    QTAbs->close();
}

// Finds which report columns to show, builds QRepCol's statements around them, and gives each one
// a title and a drop-down of totals columns. The rows of TAB_REP are copied into a list first
// because they are matched against the columns several times below.
void TFTipAb::buildReportColumns()
{
    // The timesheet types and the column each names.
    struct RepType
    {
        int code;
        QString name;
        QString colTabs;
    };
    QList<RepType> types;
    {
        db::Transaction tr(MainDM->pFIBdbUrv, db::TransactionParams::reading());
        db::Query q(MainDM->pFIBdbUrv, tr, QStringLiteral("select CODE, NAIM_K, COL_TABS from TAB_REP"));
        q.exec();
        while (q.next())
            types.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
        q.close();
        tr.commit();
    }
    QStringList colTabs;
    for (const RepType &t : types)
        colTabs << t.colTabs;
    // Column names can't be passed as query parameters and become part of the SQL text, so the
    // names from TAB_REP are first matched with the columns that TIPE_ABS has.
    RepColumns = core::reportcolumns::kept(colTabs, core::reportcolumns::tipeAbsColumns(MainDM->pFIBdbUrv));
    for (const RepType &t : types)
        if (t.colTabs.trimmed().compare(QStringLiteral("COLT13"), Qt::CaseInsensitive) == 0)
            TripTimesheet = t.name.trimmed();

    // The statements are built from the stored column names alone.
    auto declare = [this](const QStringList &cols) {
        // For the single column COLT13 this gives "select CODE, NAIM_D, COLT13 from TIPE_ABS" and
        // an update that sets NAIM_D and COLT13. With an empty list both statements are still
        // valid and cover the name alone.
        QString select = QStringLiteral("select CODE, NAIM_D");
        QString update = QStringLiteral("update TIPE_ABS set NAIM_D = :NAIM_D");
        for (const QString &c : cols) {
            select += QStringLiteral(", ") + c;
            update += QStringLiteral(", ") + c + QStringLiteral(" = :") + c;
        }
        QRepCol->setSelectSql(select + QStringLiteral(" from TIPE_ABS\norder by CODE"));
        QRepCol->setUpdateSql(update + QStringLiteral("\nwhere CODE = :OLD_CODE"));
    };
    declare(RepColumns);
    // If the select fails with the report columns, the tab falls back to the names only.
    // RepColumns is emptied as well, so that the loop below and NClearClick() agree with what is
    // shown. A second failure goes on to the constructor, which reports it.
    try {
        QRepCol->open();
    } catch (const std::exception &) {
        RepColumns.clear();
        declare(RepColumns);
        QRepCol->open();
    }
    // CODE must stay in the select because the update finds its row by it, but the user has no
    // need to see it.
    DBGridEhR->setColumnHidden(QRepCol->fieldIndex(kCode), true);
    QRepCol->setDisplayLabel(kNaimD, QStringLiteral("Тип исключения"));
    gridkit::setFieldWidth(DBGridEhR, QRepCol, kNaimD, 180);
    for (const QString &c : RepColumns) {
        // The names are compared trimmed and in upper case, and the first timesheet type that
        // matches wins. Without a match the column keeps its own title and gets an empty list.
        const RepType *type = nullptr;
        for (const RepType &t : types)
            if (t.colTabs.trimmed().toUpper() == c.toUpper()) {
                type = &t;
                break;
            }
        gridkit::LookupDelegate::Items items;
        if (type) {
            QRepCol->setDisplayLabel(c, QStringLiteral("Итоговая колонка отчета ") + type->name);
            db::Transaction tr(MainDM->pFIBdbUrv, db::TransactionParams::reading());
            // The cell stores the CODE of a totals column and shows its TTL_COL; only those
            // belonging to this timesheet type are offered.
            db::Query q(MainDM->pFIBdbUrv, tr, QStringLiteral("select CODE, TTL_COL from TAB_REP_COL where COD_TR = :pTr"));
            q.setParam(QStringLiteral("pTr"), type->code);
            q.exec();
            while (q.next())
                items.append({q.value(0), q.value(1).toString()});
            q.close();
            tr.commit();
        }
        const int col = QRepCol->fieldIndex(c);
        DBGridEhR->setItemDelegateForColumn(col, new gridkit::LookupDelegate(items, DBGridEhR));
        DBGridEhR->setColumnWidth(col, 250);
    }
    // Read again so the grid shows the titles set above.
    QRepCol->close();
    QRepCol->open();
}

// Empties the current cell and saves the row at once, without waiting for the user to leave it.
void TFTipAb::NClearClick()
{
    if (!QRepCol->isOpen() || QRepCol->currentRow() < 0)
        return;
    // Grid columns follow the field order, hidden CODE included, so the column number indexes
    // fieldNames() directly. With no current cell the column is -1, and value() returns an empty
    // name instead of failing.
    const QString name = QRepCol->fieldNames().value(DBGridEhR->currentIndex().column());
    // This keeps the command off NAIM_D, which is shown in the same grid but isn't a totals
    // column.
    if (!RepColumns.contains(name))
        return;
    try {
        QRepCol->setField(name, QVariant());
        QRepCol->post();
    } catch (const std::exception &e) {
        // Cancelling drops the emptied value, so the failed change doesn't stay pending in the
        // row.
        QRepCol->cancel();
        core::reportException(e);
    }
}

void TFTipAb::done(int r)
{
    // QDialog's accept(), reject() and the title bar's close button all lead here, so one check
    // covers every one of them.
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}
