/*
 * Lists the employees found under one personnel number and lets the operator change those numbers
 * in the grid. openFor() loads the rows and count() tells the caller how many there are. An edit
 * goes through the data set's post, which updates PERSONNEL and then calls numberOnCard() to bring
 * the card's row into line. Leaving the window by either button passes through done(), which
 * settles an unfinished edit first.
 */
#include "personnel/TFDoubl.h"

#include "common/widgets/ErrorReport.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "common/widgets/GridKit.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

// Rows are read through the shared select transaction, while posts use m_tr, which belongs to this
// window. Nothing is loaded here; that waits for openFor().
TFDoubl::TFDoubl(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FDoubl"));
    setWindowTitle(QStringLiteral("Дублирование"));
    m_tr = std::make_unique<db::Transaction>(MainDM->pFIBdbUrv);
    QDoubl = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QDoubl->setSelectSql(QStringLiteral(
        "select p.TABN, p.F_NAME, p.S_NAME, p.M_NAME, d.NAME as DEP, j.NAME as JOB, p.USER_ID, p.CLI_N\n"
        "from PERSONNEL p left join DEPARTMENT d on d.CODE = p.DEPARTMENT_ID\n"
        "left join PROFESSION j on j.PROFESSION_ID = p.PROFESSION_ID\n"
        "where p.TABN = :pTabn\n"
        "order by p.F_NAME, p.S_NAME"));
    // Only TABN is written, although the select joins other tables. The row is found by its
    // USER_ID, since TABN is the very value that is shared and being changed.
    QDoubl->setUpdateSql(QStringLiteral("update PERSONNEL set TABN = :TABN where USER_ID = :OLD_USER_ID"));
    QDoubl->setKeyField(QStringLiteral("USER_ID"));
    // Every post commits at once: the grid shows a row as stored only when it is, and no row
    // stays locked while the window is open.
    QDoubl->setUpdateTransaction(m_tr.get(), true);
    QDoubl->afterPost = [this](db::DataSet &) { numberOnCard(); };
    const QStringList titles{QStringLiteral("Таб.№"), QStringLiteral("Фамилия"), QStringLiteral("Имя"),
                             QStringLiteral("Отчество"), QStringLiteral("Подразделение"), QStringLiteral("Должность")};
    const QStringList fields{QStringLiteral("TABN"), QStringLiteral("F_NAME"), QStringLiteral("S_NAME"),
                             QStringLiteral("M_NAME"), QStringLiteral("DEP"), QStringLiteral("JOB")};
    for (int i = 0; i < fields.size(); ++i)
        QDoubl->setDisplayLabel(fields[i], titles[i]);
    DBGrid1 = gridkit::makeGrid(this, QDoubl, fields, false);
    gridkit::setFieldDelegate(DBGrid1, QDoubl, fields[0], new gridkit::TextDelegate(32));
    // Every column but the first gets a delegate for showing only, matching the update statement,
    // which stores nothing but the number.
    for (int c = 1; c < fields.size(); ++c)
        gridkit::setFieldDelegate(DBGrid1, QDoubl, fields[c], new gridkit::ShownOnlyDelegate(DBGrid1));

    auto *text = new QLabel(QStringLiteral("Обнаружено дублирование табельных номеров ! Внесите изменения."), this);
    BBSave = core::makeButton(this, QStringLiteral("BBSave"), QStringLiteral("Сохранить"));
    BBExit = core::makeButton(this, QStringLiteral("BBExit"), QStringLiteral("Выход"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(text);
    lay->addWidget(DBGrid1, 1);
    lay->addLayout(core::buttonRow({}, {BBSave, BBExit}));
    resize(760, 300);
    // The window closes only when the row was stored; after a failed post it stays open with the
    // edit at hand.
    connect(BBSave, &QPushButton::clicked, this, [this] {
        if (BBSaveClick())
            accept();
    });
    connect(BBExit, &QPushButton::clicked, this, &QDialog::reject);
}

TFDoubl::~TFDoubl()
{
    // The data set is a child object and is deleted by the QObject base, after m_tr has already
    // been destroyed. Closing it here ends its work while the transaction still exists.
    QDoubl->close();
}

// Can be called again for another number: the set is closed first, so the new parameter takes
// effect on opening.
void TFDoubl::openFor(const QString &tabn)
{
    QDoubl->close();
    QDoubl->setParam(QStringLiteral("pTabn"), tabn);
    QDoubl->open();
    DBGrid1->resizeColumnsToContents();
}

// accept() and reject() both end here. Returning without the base call keeps the dialog open,
// which is what happens when a pending row cannot be settled.
void TFDoubl::done(int r)
{
    // However the window is left, a number typed and not yet posted is stored, not dropped.
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}

int TFDoubl::count() const
{
    return QDoubl->recordCount();
}

// Returns true when no row is being edited, as there is nothing to store. An exception from the
// post is reported here and becomes false, so callers need no handler.
bool TFDoubl::BBSaveClick()
{
    try {
        return QDoubl->state() != db::DataSet::State::Edit || QDoubl->post();
    } catch (const std::exception &e) {
        core::reportException(e);
        return false;
    }
}

// Runs after each post and reads the current row, so it sees the number just entered. It uses a
// transaction of its own. An error is reported and goes no further.
void TFDoubl::numberOnCard()
{
    const QVariant cliN = QDoubl->field(QStringLiteral("CLI_N"));
    // No card, or a number of 0 or less, means there is no CLITAB row to change.
    if (cliN.isNull() || cliN.toInt() <= 0)
        return;
    try {
        db::Transaction tr(MainDM->pFIBdbUrv);
        db::Query card(MainDM->pFIBdbUrv, tr, QStringLiteral("update CLITAB set NUMBER_ = :pTabn where N = :pN"));
        card.setParam(QStringLiteral("pTabn"), QDoubl->field(QStringLiteral("TABN")).toString());
        card.setParam(QStringLiteral("pN"), cliN);
        card.exec();
        tr.commit();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}
