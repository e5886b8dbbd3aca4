/*
 * Shows one employee's card history in a grid and lets it be edited there. The constructor builds
 * the dataset, its statements, the grid and the navigator; openFor() must then be called to choose
 * the employee and load the rows. Reading uses the shared select transaction, writing uses the
 * window's own. A new row is filled by QViewHistNewRecord(), and a row about to be stored is
 * checked by QViewHistBeforePost(). Closing goes through done(), which deals with an unfinished
 * row first.
 */
#include "personnel/TFViewHist.h"

#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "common/widgets/GridKit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Field names shared by the column list, the delegates and the checks before a post, so a column
// renamed in the select has to be renamed here too.
const QString kCliN = QStringLiteral("CLI_N");
const QString kStart = QStringLiteral("DATE_START");
const QString kEnd = QStringLiteral("DATE_END");
const QString kSts = QStringLiteral("CARD_STS");
const QString kOperEnd = QStringLiteral("FIO_OPER_END");

// The card's key typed as a positive number; an emptied cell stores NULL.
class CardIdDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *e = new QLineEdit(parent);
        // The upper limit is the largest 32-bit int, so a number the validator accepts converts
        // with toInt() in setModelData() without overflow.
        e->setValidator(new QIntValidator(1, 2147483647, e));
        return e;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // NULL is shown as an empty editor and not as 0, so that leaving the cell unchanged reads
        // back as NULL.
        const QVariant v = index.data(Qt::EditRole);
        static_cast<QLineEdit *>(editor)->setText(v.isNull() ? QString() : QString::number(v.toLongLong()));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QString text = static_cast<QLineEdit *>(editor)->text().trimmed();
        const QVariant old = index.data(Qt::EditRole);
        const QVariant v = text.isEmpty() ? QVariant() : QVariant(text.toInt());
        // An unchanged value leaves the model untouched. Whether each side is NULL is compared
        // first, because toInt() gives 0 for NULL and would make an empty cell equal to a stored
        // 0.
        if (v.isNull() == old.isNull() && v.toInt() == old.toInt())
            return;
        model->setData(index, v, Qt::EditRole);
    }
};

} // namespace

// Builds the window without loading rows. One column list drives the labels, the delegates and the
// widths, and one flag decides throughout whether editing is possible.
TFViewHist::TFViewHist(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FViewHist"));
    setWindowTitle(QStringLiteral("История карт сотрудника"));
    core::setHelpContext(this, 147);
    pFIBTrHist = std::make_unique<db::Transaction>(MainDM->pFIBdbUrv);

    // The card's codes come with each row and again after each post (the refresh), so a row
    // given another card shows that card's codes: 0 and empty when no card has that key.
    const QString select = QStringLiteral(
        "select h.HIST_ID, h.USER_ID, h.CLI_N, coalesce(c.CODE, 0) as CODE, coalesce(c.NUM_KD, '') as NUM_KD, "
        "h.CARD_STS, h.DATE_START, h.DATE_END, h.REASON, h.FIO_OPER, h.FIO_OPER_END\n"
        "from HIST_PCARD h left join CLITAB c on c.N = h.CLI_N\n");
    QViewHist = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QViewHist->setObjectName(QStringLiteral("QViewHist"));
    // Rows that start at the same moment are ordered by their key, so their order stays the same
    // from one opening to the next.
    QViewHist->setSelectSql(select + QStringLiteral("where h.USER_ID = :pID\norder by h.DATE_START, h.HIST_ID"));
    // The same columns as the main select but for a single row by its key; both are built from one
    // text so that they cannot drift apart.
    QViewHist->setRefreshSql(select + QStringLiteral("where h.HIST_ID = :HIST_ID"));
    // CODE and NUM_KD are left out here and in the update: they come from the joined CLITAB and
    // are not columns of this insert.
    QViewHist->setInsertSql(QStringLiteral(
        "insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, DATE_END, CARD_STS, REASON, FIO_OPER, "
        "FIO_OPER_END) values (:HIST_ID, :USER_ID, :CLI_N, :DATE_START, :DATE_END, :CARD_STS, :REASON, :FIO_OPER, "
        ":FIO_OPER_END)"));
    // USER_ID is not among the columns set, so an edit cannot move a row to another employee.
    QViewHist->setUpdateSql(QStringLiteral(
        "update HIST_PCARD set CLI_N = :CLI_N, DATE_START = :DATE_START, DATE_END = :DATE_END, CARD_STS = :CARD_STS, "
        "REASON = :REASON, FIO_OPER = :FIO_OPER, FIO_OPER_END = :FIO_OPER_END where HIST_ID = :OLD_HIST_ID"));
    QViewHist->setDeleteSql(QStringLiteral("delete from HIST_PCARD where HIST_ID = :OLD_HIST_ID"));
    QViewHist->setKeyField(QStringLiteral("HIST_ID"));
    // The key of a new row comes from the generator, which is why QViewHistNewRecord() does not
    // fill HIST_ID.
    QViewHist->setGenerator(QStringLiteral("GEN_HIST_PCARD"), QStringLiteral("HIST_ID"));
    // Writes have their own transaction, apart from the shared one used for reading, so the
    // rollback in the destructor touches only this window's work.
    QViewHist->setUpdateTransaction(pFIBTrHist.get(), true);

    const QStringList fields{kCliN,  QStringLiteral("CODE"), QStringLiteral("NUM_KD"), kSts,
                             kStart, kEnd,                   QStringLiteral("REASON"), QStringLiteral("FIO_OPER"),
                             kOperEnd};
    const QStringList titles{QStringLiteral("ID карты"),          QStringLiteral("Код карты\n(dec)"),
                             QStringLiteral("Код карты\n(hex)"),  QStringLiteral("Состояние"),
                             QStringLiteral("с"),                 QStringLiteral("по"),
                             QStringLiteral("Причина\nзамены"),   QStringLiteral("Выполнил\nоператор"),
                             QStringLiteral("Завершил\nоператор")};
    // Labels are matched to fields by position: a column added to one list must be added at the
    // same place in the other, and in the widths below.
    for (int i = 0; i < fields.size(); ++i)
        QViewHist->setDisplayLabel(fields[i], titles[i]);
    QViewHist->setMayBeEmpty({kEnd});   // the card's period still open

    // Changes only for the senior operator.
    const bool canChange = core::rights::operatorIsFirst();
    // The same flag also governs the grid, posting by Enter and the navigator; these must agree,
    // or one of them would offer a change the dataset does not take.
    QViewHist->setReadOnly(!canChange);
    // The dataset calls back into the window through these hooks; they capture this, and the
    // dataset is a child of the window.
    QViewHist->onNewRecord = [this](db::DataSet &ds) { QViewHistNewRecord(ds); };
    QViewHist->beforePost = [this](db::DataSet &ds) { return QViewHistBeforePost(ds); };
    QViewHist->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить запись"), this); };

    DBGrid1 = gridkit::makeGrid(this, QViewHist, fields, !canChange);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    {
        // Status keys are integers while the reason keys further down are strings; each kind has
        // to match the value its field holds for the text to be found.
        auto *sts = new gridkit::LookupDelegate({{0, QStringLiteral("не выдан")},
                                                 {1, QStringLiteral("выдан")},
                                                 {2, QStringLiteral("заблокирован")},
                                                 {3, QStringLiteral("заблокирован с отсрочкой")}});
        // A new row has no status until one is chosen, so the cell may be empty here;
        // QViewHistBeforePost() refuses to store it that way.
        sts->setAllowEmpty(true);
        // A dismissal closes the row with its own reason "3".
        auto *reason = new gridkit::LookupDelegate({{u"0"_qs, QStringLiteral("неисправность")},
                                                    {u"1"_qs, QStringLiteral("утеря")},
                                                    {u"3"_qs, QStringLiteral("увольнение")}});
        reason->setAllowEmpty(true);
        QList<QPair<QString, int>> widths;
        // Pixels by position in the column list. They add up to 1040, more than the 1000 the
        // window opens with, so the grid can need its sideways scroll.
        const QList<int> w{65, 90, 90, 165, 115, 115, 90, 155, 155};
        for (int i = 0; i < fields.size(); ++i)
            widths.append({fields[i], w[i]});
        // The two code columns get a delegate of their own because they follow from the card's
        // key: they change by giving the row another CLI_N.
        gridkit::showFields(DBGrid1, QViewHist, fields,
                            {{kCliN, new CardIdDelegate(DBGrid1)},
                             {QStringLiteral("CODE"), new gridkit::ShownOnlyDelegate(DBGrid1)},
                             {QStringLiteral("NUM_KD"), new gridkit::ShownOnlyDelegate(DBGrid1)},
                             {kSts, sts},
                             {kStart, new gridkit::DateDelegate(gridkit::DateDelegate::Format::DateTime)},
                             {kEnd, new gridkit::DateDelegate(gridkit::DateDelegate::Format::DateTime)},
                             {QStringLiteral("REASON"), reason},
                             {QStringLiteral("FIO_OPER"), new gridkit::TextDelegate(70)},
                             {kOperEnd, new gridkit::TextDelegate(70)}},
                            widths);
    }
    if (canChange)
        gridkit::postOnEnter(DBGrid1, QViewHist, true);

    DBNavigator1 = new core::DbNavigator(QViewHist, core::DbNavigator::All, this);
    DBNavigator1->setReadOnly(!canChange);
    SBExit = new QToolButton(this);
    SBExit->setObjectName(QStringLiteral("SBExit"));
    SBExit->setText(QStringLiteral("Выход"));
    SBExit->setToolTip(QStringLiteral("Выход"));
    auto *top = new QHBoxLayout;
    top->addWidget(DBNavigator1);
    top->addStretch(1);
    top->addWidget(SBExit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(DBGrid1, 1);
    resize(1000, 400);   // within a 1024-pixel screen; the grid scrolls sideways if it must
    // reject() leads to done(), so the button gets the same treatment of an unfinished row as
    // closing the window does.
    connect(SBExit, &QToolButton::clicked, this, &QDialog::reject);
}

// The dataset is a child object and is deleted by the base class, after the member pFIBTrHist is
// gone. It is therefore closed here, while its transaction still exists.
TFViewHist::~TFViewHist()
{
    QViewHist->close();
    // Every change was committed when it was made: what is left is unfinished and goes.
    pFIBTrHist->rollback();
}

// Can be called again for another employee: the dataset is closed before its parameter changes.
// The key is also kept in UID, from which new rows take their owner. A failure to open is reported
// here and does not reach the caller.
void TFViewHist::openFor(int userId)
{
    UID = userId;
    try {
        QViewHist->close();
        QViewHist->setParam(QStringLiteral("pID"), userId);
        QViewHist->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Ties the new row to the employee on show and names the current operator as the one who made it.
// The card, the status and the start are left for the operator to enter, and the check before the
// post requires them.
void TFViewHist::QViewHistNewRecord(db::DataSet &ds)
{
    ds.setField(QStringLiteral("USER_ID"), UID);
    ds.setField(QStringLiteral("FIO_OPER"), GOperNick);
}

// Checks a row in the order card, status, start, period, and stops at the first fault with a
// message; false refuses the post. The closing operator is filled in last, once the row has
// passed.
bool TFViewHist::QViewHistBeforePost(db::DataSet &ds)
{
    const QVariant cliN = ds.field(kCliN);
    // NULL and zero are both refused here, so the lookup below runs only with a positive key.
    if (cliN.isNull() || cliN.toInt() <= 0) {
        core::showInformation(QStringLiteral("Укажите ID карты!"), this);
        return false;
    }
    // A key typed anew must name a registered card (rows of cards gone since are left alone).
    if (ds.state() == db::DataSet::State::Insert || ds.oldField(kCliN).toInt() != cliN.toInt()) {
        db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, QStringLiteral("select N from CLITAB where N = :pN"));
        q.setParam(QStringLiteral("pN"), cliN.toInt());
        // An invalid result means the query found no card with this key.
        if (!q.scalar().isValid()) {
            core::showInformation(QStringLiteral("Карта с ID ") + QString::number(cliN.toInt())
                                      + QStringLiteral(" в системе не зарегистрирована!"),
                                  this);
            return false;
        }
    }
    // The test is for NULL and not for zero, because 0 is a status of its own ("не выдан").
    if (ds.field(kSts).isNull()) {
        core::showInformation(QStringLiteral("Укажите состояние!"), this);
        return false;
    }
    if (ds.field(kStart).isNull()) {
        core::showInformation(QStringLiteral("Укажите дату начала!"), this);
        return false;
    }
    // An empty end passes as a period still open, and an end equal to the start passes too: 12:00
    // to 12:00 is accepted, 12:00 to 11:59 is not.
    if (!ds.field(kEnd).isNull() && ds.field(kEnd).toDateTime() < ds.field(kStart).toDateTime()) {
        core::showInformation(QStringLiteral("Дата окончания не может быть раньше даты начала!"), this);
        return false;
    }
    // Only a closed row gets a closing operator, and only when none is named; a field of spaces
    // counts as empty. A name already there stays when the row is edited later.
    if (!ds.field(kEnd).isNull() && ds.field(kOperEnd).toString().trimmed().isEmpty())
        ds.setField(kOperEnd, GOperNick);
    return true;
}

// accept(), reject() and the window's close button all end in done(), so this one override covers
// each way of closing.
void TFViewHist::done(int r)
{
    // A row added and left as it came goes without a word; one begun and unfinished keeps the
    // window open with what is missing.
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}
