/*
 * Builds and runs the window that lists and edits the excused absences of one employee in a
 * period. The base window supplies the frame and the Browser, which knows the current employee;
 * this class adds the ABSENCE data set with its grid, navigator and two menu actions. Reads use
 * the shared select transaction, writes the window's own pTrAbs. A typed row must pass
 * QAbsBeforePost, which checks and tidies it, before it is stored, and a delete must first be
 * confirmed.
 */
#include "schedules/TFAbsent.h"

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
#include "schedules/DeviationBrowser.h"
#include "common/widgets/GridKit.h"

#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using schedules::deviations::BrowserKind;

namespace {
const QString kCode = QStringLiteral("CODE");
const QString kType = QStringLiteral("COD_ABS");
const QString kStart = QStringLiteral("DAT_N");
const QString kEnd = QStringLiteral("DAT_K");
const QString kComment = QStringLiteral("COMMENT");
}

// The order of the body matters: the data sets come before the navigator and grid that show them,
// the grid before its delegates, and the period is opened last. m_canEdit is read here without
// being set, so the base class must have decided it by then.
TFAbsent::TFAbsent(QWidget *parent)
    : DeviationWindow({BrowserKind::Absences, QStringLiteral("FAbsent"), QStringLiteral("Отсутствие по уважительным причинам"), 129,
                       u'A'},
                      parent)
    , pTrAbs(MainDM->pFIBdbUrv, db::TransactionParams::update())
{
    QTypes = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QTypes->setSelectSql(QStringLiteral("select CODE, NAIM_D from TIPE_ABS\norder by CODE"));
    QTypes->setReadOnly(true);

    QAbs = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QAbs->setObjectName(QStringLiteral("QAbs"));
    // Picks absences that overlap the period, not just those inside it. For 1 to 31 March, one
    // from 25 February to 3 March is listed, and so is one begun in January with no end.
    QAbs->setSelectSql(QStringLiteral(
        "select CODE, USER_ID, COD_ABS, DAT_N, DAT_K, COMMENT from ABSENCE\n"
        "where USER_ID = :pID and DAT_N <= :pD2 and (DAT_K >= :pD1 or DAT_K is null)\n"
        "order by DAT_N"));
    QAbs->setInsertSql(QStringLiteral("insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N, DAT_K, COMMENT)\n"
                                      "values (:CODE, :USER_ID, :COD_ABS, :DAT_N, :DAT_K, :COMMENT)"));
    // USER_ID is left out on purpose of safety for edits: changing a row cannot move the absence
    // to another employee. The row is found by the key it had before the edit.
    QAbs->setUpdateSql(QStringLiteral("update ABSENCE set COD_ABS = :COD_ABS, DAT_N = :DAT_N, DAT_K = :DAT_K, "
                                      "COMMENT = :COMMENT\nwhere CODE = :OLD_CODE"));
    QAbs->setDeleteSql(QStringLiteral("delete from ABSENCE where CODE = :OLD_CODE"));
    QAbs->setKeyField(kCode);
    QAbs->setGenerator(QStringLiteral("AB_GEN"), kCode);
    QAbs->setUpdateTransaction(&pTrAbs, true);
    QAbs->setReadOnly(!m_canEdit);
    QAbs->setDisplayLabel(kType, QStringLiteral("Тип исключения"));
    QAbs->setDisplayLabel(kStart, QStringLiteral("Начало"));
    QAbs->setDisplayLabel(kEnd, QStringLiteral("Конец"));
    QAbs->setDisplayLabel(kComment, QStringLiteral("Комментарий"));
    // The grid has no employee column, so the owner of a new row is filled in here from the
    // Browser's current choice.
    QAbs->onNewRecord = [this](db::DataSet &ds) { ds.setField(QStringLiteral("USER_ID"), Browser->currentUserId()); };
    QAbs->beforePost = [this](db::DataSet &ds) { return QAbsBeforePost(ds); };
    QAbs->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить запись?"), this); };

    auto *records = new QWidget(this);
    DBNavigator1 = new core::DbNavigator(
        QAbs,
        core::DbNavigator::First | core::DbNavigator::Last | core::DbNavigator::Insert | core::DbNavigator::Delete
            | core::DbNavigator::Edit | core::DbNavigator::Post | core::DbNavigator::Cancel,
        records);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setReadOnly(!m_canEdit);
    auto *exitButton = core::makeButton(records, QStringLiteral("SBExit"), QStringLiteral("Выход"));
    DBGridAb = gridkit::makeGrid(records, QAbs, {kType, kStart, kEnd, kComment}, !m_canEdit);
    DBGridAb->setObjectName(QStringLiteral("DBGridAb"));
    DBGridAb->setSelectionBehavior(QAbstractItemView::SelectItems);
    auto *recLay = new QVBoxLayout(records);
    recLay->setContentsMargins(0, 0, 0, 0);
    recLay->addLayout(core::buttonRow({DBNavigator1}, {exitButton}));
    recLay->addWidget(DBGridAb, 1);

    QMenuBar *menu = startMenu(QStringLiteral("Добавить исключение"), QStringLiteral("Удалить исключение"));
    finishFrame(menu, records, exitButton, QAbs, DBGridAb);

    connect(NAdd, &QAction::triggered, this, &TFAbsent::NAddClick);
    connect(NDel, &QAction::triggered, this, &TFAbsent::NDelClick);

    // If the types cannot be read, the error is shown and the window still opens; the type column
    // then simply has no drop-down.
    try {
        QTypes->open();
        gridkit::LookupDelegate::Items items;
        // Each item pairs the code, which is stored, with the name, which is shown. Only the shown
        // name is cut to 64 characters.
        for (int i = 0; i < QTypes->recordCount(); ++i)
            items.append({QTypes->fieldAt(i, kCode), QTypes->fieldAt(i, QStringLiteral("NAIM_D")).toString().left(64)});
        gridkit::setFieldDelegate(DBGridAb, QAbs, kType, new gridkit::LookupDelegate(items, DBGridAb));
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    gridkit::setFieldDelegate(DBGridAb, QAbs, kStart, new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date, DBGridAb));
    gridkit::setFieldDelegate(DBGridAb, QAbs, kEnd, new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date, DBGridAb));
    // The limit of 255 matches the cut QAbsBeforePost makes before storing.
    gridkit::setFieldDelegate(DBGridAb, QAbs, kComment, new gridkit::TextDelegate(255, DBGridAb));
    gridkit::setFieldWidth(DBGridAb, QAbs, kType, 260);
    Browser->openPeriod(common::now().date());
}

TFAbsent::~TFAbsent()
{
    // The data sets are children of the window and would be deleted only after its members are
    // gone. Closing them here happens while pTrAbs, which QAbs writes through, still exists.
    QAbs->close();
    QTypes->close();
}

// Returning false stops the post and leaves the row as typed, so each refusal tells the operator
// what to change. The checks that need only the row's own fields for type and start come first,
// the database query after them.
bool TFAbsent::QAbsBeforePost(db::DataSet &ds)
{
    if (ds.field(kType).isNull()) {
        core::showInformation(QStringLiteral("Укажите тип исключения!"), this);
        return false;
    }
    const QDate start = ds.field(kStart).toDateTime().date();
    if (!start.isValid()) {
        core::showInformation(QStringLiteral("Укажите дату начала отсутствия!"), this);
        return false;
    }
    // A type deleted by another operator meanwhile would leave an absence of no kind.
    db::Transaction tr(MainDM->pFIBdbUrv, db::TransactionParams::reading());
    // The drop-down was filled once, when the window was built; this query asks for the state at
    // the moment of posting.
    db::Query q(MainDM->pFIBdbUrv, tr, QStringLiteral("select CODE from TIPE_ABS where CODE = :pCode"));
    q.setParam(QStringLiteral("pCode"), ds.field(kType));
    const bool typeExists = !q.scalar().isNull();
    // Ended before a message can appear, so the transaction does not stay open while the box waits
    // for an answer.
    tr.commit();
    if (!typeExists) {
        core::showInformation(QStringLiteral("Этот тип исключения удален. Выберите другой тип."), this);
        return false;
    }
    // An empty end gives an invalid date here, and it is passed on as such to the refusal check
    // and to absenceEnd.
    const QDate typedEnd = ds.field(kEnd).toDateTime().date();
    if (const QString refusal = schedules::deviations::absenceRefusal(start, typedEnd); !refusal.isEmpty()) {
        core::showInformation(refusal, this);
        return false;
    }
    const QDate end = schedules::deviations::absenceEnd(start, typedEnd);
    // Both dates are stored as the start of their day, so a time of day cannot disturb the
    // comparisons with the period's bounds.
    ds.setField(kStart, start.startOfDay());
    ds.setField(kEnd, end.startOfDay());
    const QString comment = ds.field(kComment).toString().trimmed().left(255);
    // A comment of blanks only is stored as null, not as an empty string.
    ds.setField(kComment, comment.isEmpty() ? QVariant() : QVariant(comment));
    return true;
}

void TFAbsent::NAddClick()
{
    if (!m_canEdit || !QAbs->isOpen())
        return;
    DBNavigator1->doInsert();
    // The keys typed next go to the new row's first cell, where the insert put the focus.
    if (!DBGridAb->isAncestorOf(QApplication::focusWidget()))
        DBGridAb->setFocus();
}

void TFAbsent::NDelClick()
{
    // No question is asked here: it comes from the data set's beforeDelete, which serves the
    // navigator's button as well.
    if (!m_canEdit || !QAbs->isOpen() || QAbs->isEmpty())
        return;
    DBNavigator1->doDelete();
}
