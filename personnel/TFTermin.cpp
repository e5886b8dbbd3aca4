/*
 * Lists staff whose cards run out within a chosen number of days, or already have, and prolongs
 * those cards or writes the list to a workbook. The list lives in the QTerm data set: BBFiltrClick
 * sets its two date bounds and opens it, a title click changes its order, and a change of the
 * choice closes it. BBAllClick and BBExcelClick refuse to work on a closed list, so what they read
 * from the choice controls still matches the rows shown. TFParTermin asks for the new end date
 * before an extension; its fields are read after it is accepted. The extension gives each card its
 * own transaction and then reads the list again.
 */
#include "personnel/TFTermin.h"

#include "common/widgets/GridKit.h"
#include "common/Clock.h"
#include "common/WorkbookFiles.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Transaction.h"
#include "personnel/CardLists.h"
#include "core/DateEdit.h"
#include "personnel/PassOps.h"
#include "db/FullName.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

using namespace personnel;

// The dialog stores nothing itself: the caller reads DE1 and ChBlock once exec() has returned
// Accepted. The date offered is today plus 365 days, which already passes the check in
// BBDoItClick.
TFParTermin::TFParTermin(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Увеличение срока действия карт"));
    DE1 = new core::DateEdit(this);
    DE1->setDate(common::now().date().addDays(365));
    ChBlock = new QCheckBox(QStringLiteral("Разблокировать заблокированные карты"), this);
    ChBlock->setChecked(true);
    auto *ok = core::makeButton(this, QStringLiteral("BBDoIt"), QStringLiteral("Выполнить"), true);
    auto *cancel = core::makeButton(this, QStringLiteral("BBCancel"), QStringLiteral("Отмена"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Продлить срок действия карт до:"), DE1);
    form->addRow(ChBlock);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(core::buttonRow({}, {ok, cancel}));
    connect(ok, &QPushButton::clicked, this, &TFParTermin::BBDoItClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFParTermin::BBDoItClick()
{
    // Text that does not read as a date gets its own message first. The next test then catches an
    // empty field, whose date is invalid, and any day up to and including today, so tomorrow is
    // the earliest day accepted. BBAllClick relies on this: it takes midnight at the start of the
    // chosen day, and that moment must still lie ahead.
    if (const QString fault = DE1->fault(); !fault.isEmpty()) {
        core::showWarning(fault, this);
        return;
    }
    if (!DE1->date().isValid() || DE1->date() <= common::now().date()) {
        core::showWarning(QStringLiteral("Дата должна быть больше сегодняшней!"), this);
        return;
    }
    accept();
}

// Builds the window, its query and the grid on it, and runs BBFiltrClick at the end, so the list
// opens already filled with the default choice of 3 days. That call needs the parameters'
// controls, QTerm and DBGridU to exist, so it has to stay last.
TFTermin::TFTermin(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FTermin"));
    setWindowTitle(QStringLiteral("Отчет об истечении срока действия карт"));
    core::setHelpContext(this, 128);
    RBDay = new QRadioButton(QStringLiteral("истекает в течение"), this);
    RBDay->setChecked(true);
    SE = new QSpinBox(this);
    SE->setRange(1, 200);
    SE->setValue(3);
    RBEnd = new QRadioButton(QStringLiteral("уже истёк"), this);
    auto *filtr = core::makeButton(this, QStringLiteral("BBFiltr"), QStringLiteral("Выбрать"));
    auto *excel = core::makeButton(this, QStringLiteral("BBExcel"), QStringLiteral("Вывести в Excel"));
    auto *all = core::makeButton(this, QStringLiteral("BBAll"), QStringLiteral("Продлить всем"));
    auto *check = core::makeButton(this, QStringLiteral("BBCheck"), QStringLiteral("Продлить отмеченным"));
    auto *exit = core::makeButton(this, QStringLiteral("BBExit"), QStringLiteral("Выход"));
    // The "order by" stands alone on the last line of the select, because DBGridUTitleBtnClick
    // swaps that line for another order. Adding a line after it would break the sorting. USER_ID
    // and CLI_N are selected for BBAllClick and are not among the grid's columns.
    QTerm = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    // Every staff row holding a card, dismissed staff included; the extension passes over a
    // dismissed employee's card, which keeps what the dismissal left (passes::extendCard).
    QTerm->setSelectSql(QStringLiteral(
        "select p.TABN, ") + db::fullNameSql(QStringLiteral("p")) + QStringLiteral(" as FIO, e.EXPDATETIME, c.LEVEL_KD, c.DEPAR, "
        "p.USER_ID, p.CLI_N\n"
        "from PERSONNEL p join CLITAB c on c.N = p.CLI_N join CLI_EXPIRE e on e.CLI_N = p.CLI_N\n"
        "where p.CLI_N <> 0 and p.INDICATION = '1' and e.EXPDATETIME between :pD1 and :pD2\n"
        "order by p.F_NAME, p.S_NAME, p.M_NAME"));
    QTerm->setKeyField(QStringLiteral("USER_ID"));
    QTerm->setReadOnly(true);
    QTerm->setDisplayLabel(QStringLiteral("TABN"), QStringLiteral("Таб. номер"));
    QTerm->setDisplayLabel(QStringLiteral("FIO"), QStringLiteral("ФИО"));
    QTerm->setDisplayLabel(QStringLiteral("EXPDATETIME"), QStringLiteral("Действительна до"));
    QTerm->setDisplayLabel(QStringLiteral("LEVEL_KD"), QStringLiteral("Уровень доступа"));
    QTerm->setDisplayLabel(QStringLiteral("DEPAR"), QStringLiteral("Подразделение"));
    DBGridU = gridkit::makeGrid(this, QTerm,
                             {QStringLiteral("TABN"), QStringLiteral("FIO"), QStringLiteral("EXPDATETIME"),
                              QStringLiteral("LEVEL_KD"), QStringLiteral("DEPAR")},
                             true);
    // The moment a pass ends, with its time also at midnight.
    gridkit::setFieldDelegate(DBGridU, QTerm, QStringLiteral("EXPDATETIME"),
                              new gridkit::DateDelegate(gridkit::DateDelegate::Format::DateTime));
    // Several rows can be selected, as "Продлить отмеченным" works on the whole selection.
    DBGridU->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *unCheck = new QAction(QStringLiteral("Отменить выделение"), DBGridU);
    unCheck->setObjectName(QStringLiteral("NUnCheck"));
    DBGridU->addAction(unCheck);
    DBGridU->setContextMenuPolicy(Qt::ActionsContextMenu);
    PBar1 = new QProgressBar(this);
    PBar1->setObjectName(QStringLiteral("PBar1"));
    PBar1->setRange(0, 1);
    PBar1->setValue(0);
    auto *days = new QHBoxLayout;
    days->addWidget(new QLabel(QStringLiteral("ВЫБРАТЬ сотрудников, у которых срок действия карты "), this));
    days->addWidget(RBDay);
    days->addWidget(SE);
    days->addWidget(new QLabel(QStringLiteral("дней"), this));
    days->addWidget(RBEnd);
    days->addStretch(1);
    days->addWidget(filtr);
    days->addWidget(excel);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(days);
    lay->addWidget(DBGridU, 1);
    lay->addWidget(PBar1);
    lay->addLayout(core::buttonRow({all, check}, {exit}));
    connect(filtr, &QPushButton::clicked, this, &TFTermin::BBFiltrClick);
    connect(excel, &QPushButton::clicked, this, &TFTermin::BBExcelClick);
    connect(unCheck, &QAction::triggered, this, &TFTermin::NUnCheckClick);
    connect(DBGridU->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFTermin::DBGridUTitleBtnClick);
    connect(all, &QPushButton::clicked, this, [this] { BBAllClick(true); });
    connect(check, &QPushButton::clicked, this, [this] { BBAllClick(false); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Any change of the choice closes the list until "Выбрать" is pressed. Without this the list
    // could hold cards about to expire while RBEnd is already checked, and BBAllClick would then
    // unblock cards by the wrong choice, or BBExcelClick would put the wrong number of days in the
    // title.
    auto closeList = [this] { QTerm->close(); };
    connect(RBDay, &QRadioButton::clicked, this, closeList);
    connect(RBEnd, &QRadioButton::clicked, this, closeList);
    connect(SE, &QSpinBox::valueChanged, this, closeList);
    resize(760, 480);
    BBFiltrClick();
}

void TFTermin::BBFiltrClick()
{
    // The moment is taken once and splits the two choices: cards ending from now on belong to
    // RBDay, those that ended up to now to RBEnd. With 3 days chosen on 10 March at 14:00, the
    // list runs from 10 March 14:00 to the last minute of 13 March, so a card that ended this
    // morning appears only under "уже истёк".
    const QDateTime now = common::now();
    try {
        QTerm->close();
        if (RBDay->isChecked()) {
            QTerm->setParam(QStringLiteral("pD1"), now);
            QTerm->setParam(QStringLiteral("pD2"), QDateTime(now.date().addDays(SE->value()), QTime(23, 59, 59, 59)));
        } else {
            QTerm->setParam(QStringLiteral("pD1"), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
            QTerm->setParam(QStringLiteral("pD2"), now);
        }
        QTerm->open();
        DBGridU->resizeColumnsToContents();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Prolongs the cards of all rows or of the selected ones, one by one. A card that fails is
// reported with its holder's name and the loop goes on, so the cards done before and after it keep
// their extension.
void TFTermin::BBAllClick(bool all)
{
    if (!QTerm->isOpen()) {
        core::showInformation(QStringLiteral("Сначала выберите данные!"), this);
        return;
    }
    // Row numbers are collected up front and used to read QTerm in the loop, so the list must not
    // be reopened or sorted until the loop ends. The controls are disabled for that time.
    QList<int> rows;
    if (all) {
        for (int r = 0; r < QTerm->recordCount(); ++r)
            rows << r;
    } else {
        for (const QModelIndex &i : DBGridU->selectionModel()->selectedRows())
            rows << i.row();
        if (rows.isEmpty()) {
            core::showInformation(QStringLiteral("Ни один пользователь не выбран."), this);
            return;
        }
    }
    TFParTermin dlg(this);
    // The box is hidden for cards that have not expired yet, but it stays checked while hidden.
    // That is why the unblocking flag below tests RBEnd again and not the box alone.
    dlg.ChBlock->setVisible(RBEnd->isChecked());
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The new end is 00:00 of the chosen day: with 15 May chosen, the moment passed on is 15 May
    // 00:00.
    const QDateTime newEnd(dlg.DE1->date(), QTime(0, 0));
    const bool unblocking = RBEnd->isChecked() && dlg.ChBlock->isChecked();
    db::Connection &conn = MainDM->pFIBdbUrv;
    setControlsEnabled(false);
    // A maximum of 0 would turn the bar into Qt's endless busy indicator, so an empty list gets a
    // range of 0 to 1.
    PBar1->setRange(0, qMax(1, int(rows.size())));
    PBar1->setValue(0);
    for (int r : rows) {
        const int uid = QTerm->fieldAt(r, QStringLiteral("USER_ID")).toInt();
        const int cliN = QTerm->fieldAt(r, QStringLiteral("CLI_N")).toInt();
        const QString fio = QTerm->fieldAt(r, QStringLiteral("FIO")).toString();
        // One transaction per card keeps the cards independent of each other. The guard is
        // declared inside the try block, so it is already destroyed when the handler runs, and the
        // message box does not wait for an answer with the guard still open.
        db::Transaction tr(conn);
        try {
            db::TransactionGuard guard(tr);
            passes::extendCard(conn, tr, uid, cliN, newEnd, unblocking, GFireKind, common::now(), GOperShortName);
            guard.commit();
        } catch (const std::exception &e) {
            // A refusal carries its own text and is shown as a warning; a database error is shown
            // with its user text, and whatever else was thrown with what(). The last two appear as
            // errors.
            const auto *ref = dynamic_cast<const passes::Refused *>(&e);
            const auto *dbe = dynamic_cast<const db::Error *>(&e);
            const QString text = QStringLiteral("Ошибка при продлении срока действия карты пользователю ") + fio
                                 + QStringLiteral(": \n")
                                 + (ref ? ref->text() : dbe ? dbe->userText() : QString::fromUtf8(e.what()));
            ref ? core::showWarning(text, this) : core::showError(text, this);
        }
        stepProgress();
    }
    PBar1->setValue(0);
    setControlsEnabled(true);
    DBGridU->clearSelection();
    // Reads the list again with the same choice, so cards whose new end lies outside the bounds
    // drop out of it.
    BBFiltrClick();
}

// Enabling is unconditional: with true, every direct child comes back enabled, so a control that
// should stay disabled for another reason would need its own handling here. Children of those
// widgets follow their parent.
void TFTermin::setControlsEnabled(bool on)
{
    // The window's own controls only: a message box shown meanwhile stays usable.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow() && w != PBar1)
            w->setEnabled(on);
}

void TFTermin::stepProgress()
{
    // The value is held at the maximum. Events are processed so that the bar repaints during a
    // long loop, but clicks and keys are left out, which keeps a handler from being started again
    // in the middle of the loop.
    PBar1->setValue(qMin(PBar1->value() + 1, PBar1->maximum()));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFTermin::DBGridUTitleBtnClick(int column)
{
    // Maps the field under the clicked title to the order line for the query. The column number is
    // used as an index into the field names, so the grid's logical columns must keep the order of
    // the data set's fields. A number out of range, or a field not in the table, gives an empty
    // order and the click does nothing.
    static const QHash<QString, QString> orders{
        {QStringLiteral("FIO"), QStringLiteral("order by p.F_NAME, p.S_NAME, p.M_NAME")},
        {QStringLiteral("TABN"), QStringLiteral("order by p.TABN, p.F_NAME, p.S_NAME")},
        {QStringLiteral("LEVEL_KD"), QStringLiteral("order by c.LEVEL_KD, p.F_NAME, p.S_NAME")},
        {QStringLiteral("EXPDATETIME"), QStringLiteral("order by EXPDATETIME, p.F_NAME, p.S_NAME")},
        {QStringLiteral("DEPAR"), QStringLiteral("order by c.DEPAR, p.F_NAME, p.S_NAME")}};
    const QString order = orders.value(QTerm->fieldNames().value(column).toUpper());
    if (order.isEmpty())
        return;
    // The new order stays in the select, so the next "Выбрать" uses it too.
    QTerm->setLastSelectSqlLine(order);
    // A list not chosen yet stays closed; a chosen one is read again with its parameters.
    if (!QTerm->isOpen())
        return;
    try {
        QTerm->reopen();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

QString TFTermin::BBExcelClick()
{
    if (!QTerm->isOpen()) {
        core::showInformation(QStringLiteral("Сначала выберите данные!"), this);
        return {};
    }
    // 0 stands for "already expired". It cannot be mixed up with a number of days, because SE
    // starts at 1.
    const int days = RBDay->isChecked() ? SE->value() : 0;
    const int count = QTerm->recordCount();
    // The rows are copied out of the data set first, and the workbook is written from the copy
    // alone.
    QList<cardlists::ExpiryRow> rows;
    rows.reserve(count);
    setControlsEnabled(false);
    PBar1->setRange(0, qMax(1, count));
    PBar1->setValue(0);
    for (int r = 0; r < count; ++r) {
        rows.append({QTerm->fieldAt(r, QStringLiteral("FIO")).toString(),
                     QTerm->fieldAt(r, QStringLiteral("EXPDATETIME")).toDateTime(),
                     QTerm->fieldAt(r, QStringLiteral("TABN")).toString(),
                     QTerm->fieldAt(r, QStringLiteral("DEPAR")).toString()});
        stepProgress();
    }
    setControlsEnabled(true);
    // Being static, the register of names outlives the window and serves later ones too. Only the
    // title part of the name goes through DelForbidSimbol; the folder and the extension are added
    // unchanged.
    static common::ReportFileNames names;
    const QString path = names.claim(GReportsPath
                                     + TMainDM::DelForbidSimbol(cardlists::expiryTitle() + u' '
                                                                + cardlists::expirySubtitle(days))
                                     + QStringLiteral(".xlsx"));
    PBar1->setValue(0);
    // The writer is given the path to write to as an argument and uses that one, not the path
    // claimed above.
    return core::saveWorkbookReport(
        path, [&](const QString &p) { cardlists::writeExpiry(p, rows, days); }, this);
}

void TFTermin::NUnCheckClick()
{
    DBGridU->clearSelection();
}
