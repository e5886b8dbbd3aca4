/*
 * Shows the passes of one employee over a period in a grid and exports them to a workbook or a
 * text listing. The employee is picked by name or by personnel number, in two lists kept in step
 * through the user id. BBDoItClick reads the employee's card periods, turns them into time windows
 * and opens QMove with a statement made for that many windows. Both exports take their rows from
 * QMove, so they need a finished selection. Changing the employee closes the result and hides the
 * grid.
 */
#include "reports/TFTravel.h"

#include "common/widgets/QuietEnd.h"
#include "common/widgets/WholeDates.h"
#include "reports/ReportForm.h"

#include "common/widgets/Help.h"
#include "common/widgets/GridKit.h"
#include "common/Clock.h"
#include "common/WorkbookFiles.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/ReportPeriod.h"
#include "core/TFErrList.h"
#include "core/TMainDM.h"
#include "db/ServerWait.h"
#include "core/TFReportRun.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "reports/Travel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The order here is the order of the columns on screen; BBDoItClick hides the other fields and
// moves these into place.
const QStringList kGridFields{QStringLiteral("DT"), QStringLiteral("VV"), QStringLiteral("POBJ_TEXT"),
                              QStringLiteral("CLI_TEXT")};

// Copies the loaded rows into plain values for the two exports. A closed data set gives an empty
// list. The numeric EV_N is taken, not the calculated VV text that the grid shows.
QList<reports::travel::Move> movesOf(const db::DataSet &q)
{
    QList<reports::travel::Move> out;
    for (int r = 0; q.isOpen() && r < q.recordCount(); ++r)
        out << reports::travel::Move{q.fieldAt(r, QStringLiteral("DT")).toDateTime(), q.fieldAt(r, QStringLiteral("EV_N")).toInt(),
                                     q.fieldAt(r, QStringLiteral("POBJ_TEXT")).toString()};
    return out;
}

} // namespace

TFTravel::TFTravel(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FTravel"));
    setWindowTitle(QStringLiteral("Информация о входах/выходах человека"));
    core::setHelpContext(this, 58);

    auto dateEdit = [this](const QString &name) {
        auto *d = new QDateEdit(this);
        d->setObjectName(name);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        common::typeWholeDates(d);
        return d;
    };
    DEn = dateEdit(QStringLiteral("DEn"));
    DEk = dateEdit(QStringLiteral("DEk"));
    ComboSotr = new QComboBox(this);
    ComboSotr->setObjectName(QStringLiteral("ComboSotr"));
    ComboTab = new QComboBox(this);
    ComboTab->setObjectName(QStringLiteral("ComboTab"));
    for (QComboBox *c : {ComboSotr, ComboTab}) {
        c->setEditable(true);   // typed to find; only a listed employee counts
        // Otherwise Enter would add the typed text as a new item without a user id, and the two
        // lists would no longer match.
        c->setInsertPolicy(QComboBox::NoInsert);
    }

    BBDoIt = core::makeButton(this, QStringLiteral("BBDoIt"), QStringLiteral("Выполнить - F9"), true);
    BBExcel = core::makeButton(this, QStringLiteral("BBExcel"), QString(QStringLiteral("Отчет ") + core::inSpreadsheet()));
    BBPrint = core::makeButton(this, QStringLiteral("BBPrint"), QStringLiteral("В текстовый файл"));
    BBClose = core::makeButton(this, QStringLiteral("BBClose"), QStringLiteral("Выход - Esc"));

    QMove = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QMove->setObjectName(QStringLiteral("QMove"));
    // The argument is the number of time windows. None are known yet, and BBDoItClick replaces the
    // statement once it has them.
    QMove->setSelectSql(reports::travel::moveSelect(0));
    QMove->setReadOnly(true);
    // VV is worked out from EV_N for each row, so EV_N has to stay in the statement although the
    // grid hides it.
    QMove->addCalculated(QStringLiteral("VV"), [](const db::DataSet &d, int row) {
        return QVariant(reports::travel::eventName(d.fieldAt(row, QStringLiteral("EV_N")).toInt()));
    });
    QMove->setDisplayLabel(QStringLiteral("DT"), QStringLiteral("Дата"));
    QMove->setDisplayLabel(QStringLiteral("VV"), QStringLiteral("Вход/Выход"));
    QMove->setDisplayLabel(QStringLiteral("POBJ_TEXT"), QStringLiteral("Терминал"));
    QMove->setDisplayLabel(QStringLiteral("CLI_TEXT"), QStringLiteral("Комментарий"));
    DBGrid = gridkit::makeGrid(this, QMove, kGridFields, true);
    DBGrid->setVisible(false);

    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Сотрудник:"), this), 0, 0);
    g->addWidget(ComboSotr, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Таб.номер:"), this), 0, 2);
    g->addWidget(ComboTab, 0, 3);
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("с"), this));
    dates->addWidget(DEn);
    dates->addWidget(new QLabel(QStringLiteral("по"), this));
    dates->addWidget(DEk);
    dates->addStretch(1);
    g->addLayout(dates, 1, 1, 1, 3);
    // The grid's room stays while the grid is hidden (no result yet), so that the choices keep
    // their place at the top and the buttons theirs at the foot.
    auto *gridRoom = new QWidget(this);
    gridRoom->setObjectName(QStringLiteral("GridRoom"));
    auto *gl = new QVBoxLayout(gridRoom);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->addWidget(DBGrid);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(g);
    lay->addWidget(gridRoom, 1);
    lay->addLayout(core::buttonRow({BBDoIt, BBExcel, BBPrint}, {BBClose}));
    resize(760, 520);

    // Runs before the handlers are connected. A failure here is not final, because BBDoItClick
    // tries again.
    readEmployees(true);

    const QDate today = common::now().date();
    // Both ends count, so the default covers eight calendar days: on 10.03 it runs from 03.03 to
    // 10.03.
    DEn->setDate(today.addDays(-7));
    DEk->setDate(today);

    connect(BBDoIt, &QPushButton::clicked, this, &TFTravel::BBDoItClick);
    connect(new QShortcut(QKeySequence(Qt::Key_F9), this), &QShortcut::activated, this, &TFTravel::BBDoItClick);
    connect(BBExcel, &QPushButton::clicked, this, [this] { BBExcelClick(); });
    connect(BBPrint, &QPushButton::clicked, this, [this] { BBPrintClick(); });
    connect(BBClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(DEn, &QDateEdit::editingFinished, this, &TFTravel::DEnExit);
    connect(ComboSotr, &QComboBox::currentIndexChanged, this, [this] { comboChanged(ComboSotr, ComboTab); });
    connect(ComboTab, &QComboBox::currentIndexChanged, this, [this] { comboChanged(ComboTab, ComboSotr); });
}

TFTravel::~TFTravel()
{
    common::quietEnd(this);
}

// The grid is visible exactly when QMove is open, provided this is called after each opening or
// closing.
void TFTravel::setGridVisible()
{
    DBGrid->setVisible(QMove->isOpen());
}

// Runs when either list changes and brings the other to the same employee. The result is closed
// first because it belongs to the previous choice.
void TFTravel::comboChanged(QComboBox *self, QComboBox *other)
{
    QMove->close();
    setGridVisible();
    const int i = other->findData(self->currentData());
    // The blocker keeps the other list's signal from calling this method back. An id that is not
    // found gives -1, which max turns into 0, the blank entry.
    if (other->currentIndex() != i) {
        const QSignalBlocker b(other);
        other->setCurrentIndex(std::max(i, 0));
    }
}

// Index 0 is the blank entry and -1 means no entry at all; both give an empty name.
QString TFTravel::fio() const
{
    return ComboSotr->currentIndex() > 0 ? ComboSotr->currentText() : QString();
}

// Moves the end date up to the start when it lies before it: with a start of 15.03, an end of
// 10.03 becomes 15.03. The end can still be lowered afterwards, so BBDoItClick checks the order
// again.
void TFTravel::DEnExit()
{
    if (DEk->date() < DEn->date())
        DEk->setDate(DEn->date());
}

// The employees of the operator's departments, read afresh (not as an earlier window left them).
// A list that could not be read says so, and is read again by the next "Выполнить".
bool TFTravel::readEmployees(bool opening)
{
    try {
        const std::unique_ptr<db::ServerWait> wait =
            opening ? TFReportRun::openingWait(this) : TFReportRun::serverWait(this);
        MainDM->QSt->close();
        MainDM->QSt->open();
        // Clearing and refilling would otherwise call comboChanged while the lists are half
        // filled. The blockers last until the end of the try block and so cover the index changes
        // too.
        const QSignalBlocker b1(ComboSotr), b2(ComboTab);
        ComboSotr->clear();
        ComboTab->clear();
        // The blank entry with a null id takes index 0, which the other methods read as no
        // employee chosen.
        ComboSotr->addItem(QString(), QVariant());
        ComboTab->addItem(QString(), QVariant());
        for (int r = 0; r < MainDM->QSt->recordCount(); ++r) {
            const QVariant id = MainDM->QSt->fieldAt(r, QStringLiteral("USER_ID"));
            // Both lists get the same id for the same row, and comboChanged matches them by it.
            // simplified() trims the name and reduces inner runs of spaces to one.
            ComboSotr->addItem(MainDM->QSt->fieldAt(r, QStringLiteral("FIO")).toString().simplified(), id);
            ComboTab->addItem(MainDM->QSt->fieldAt(r, QStringLiteral("TABN")).toString(), id);
        }
        ComboSotr->setCurrentIndex(0);
        ComboTab->setCurrentIndex(0);
        // Set after the lists are complete, so an exception during the first reading leaves it
        // unset and the next run reads again.
        m_listRead = true;
        return true;
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Не удалось прочитать список сотрудников"), e), this);
        return false;
    }
}

void TFTravel::BBDoItClick()
{
    if (!m_listRead && !readEmployees(false))
        return;
    // The old result goes before the checks. After a refusal the grid is hidden and the exports
    // return nothing, instead of offering rows that do not fit the current choices.
    QMove->close();
    setGridVisible();
    // Only an employee of the list counts: a name typed into the box that matches nobody is none.
    const QVariant uid = ComboSotr->currentData();
    // In an editable box the index stays on the last picked item while other text is typed.
    // Comparing the text with that item catches this: a picked name cut short keeps its index but
    // no longer matches.
    if (ComboSotr->currentIndex() <= 0 || uid.isNull() || ComboSotr->currentText() != ComboSotr->itemText(ComboSotr->currentIndex())) {
        core::showError(QStringLiteral("Выберите сотрудника!"), this);
        return;
    }
    if (!DEk->date().isValid()) {
        core::showError(QStringLiteral("Задайте период!"), this);
        return;
    }
    if (DEk->date() < DEn->date()) {
        core::showError(QStringLiteral("Задан некорректный период!"), this);
        return;
    }
    if (const QString far = core::periodRefusal(DEn->date(), DEk->date(), common::now().date()); !far.isEmpty()) {
        core::showWarning(far, this);
        return;
    }
    try {
        // Override cursors stack in Qt, so each way out needs one matching restore: the early
        // return, the normal end and the catch block.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The statements offer to stop when the server stops answering.
        const std::unique_ptr<db::ServerWait> wait = TFReportRun::serverWait(this);
        // This data set belongs to MainDM and may still be open from earlier use, so it is closed
        // before its parameters are set. The period runs from 00:00 of the first day to the end of
        // the last.
        db::DataSet *card = MainDM->QFCard;
        card->close();
        card->setParam(QStringLiteral("puser"), uid);
        card->setParam(QStringLiteral("pd1"), QDateTime(DEn->date(), QTime(0, 0)));
        card->setParam(QStringLiteral("pd2"), reports::travel::dayEnd(DEk->date()));
        card->open();
        QList<reports::travel::CardPeriod> periods;
        for (int r = 0; r < card->recordCount(); ++r)
            periods << reports::travel::CardPeriod{card->fieldAt(r, QStringLiteral("CLI_N")).toInt(),
                                                   card->fieldAt(r, QStringLiteral("DATE_START")).toDateTime(),
                                                   card->fieldAt(r, QStringLiteral("DATE_END")).toDateTime()};
        card->close();
        // Without a card period there is nothing to search by, so QMove stays closed. The cursor
        // is restored first so that the message does not appear under the wait cursor.
        if (periods.isEmpty()) {
            QApplication::restoreOverrideCursor();
            core::showInformation(QStringLiteral("В указанный период сотруднику не была выдана карта."), this);
            return;
        }
        const auto w = reports::travel::windows(periods, DEn->date(), DEk->date());
        // The number of windows decides the text of the statement, so it is set before the
        // parameters, which come from the same list.
        QMove->setSelectSql(reports::travel::moveSelect(int(w.size())));
        const QVariantMap p = reports::travel::moveParams(w);
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            QMove->setParam(it.key(), it.value());
        QMove->open();
        const QStringList names = QMove->fieldNames();
        for (int c = 0; c < names.size(); ++c)
            DBGrid->setColumnHidden(c, !kGridFields.contains(names.at(c), Qt::CaseInsensitive));
        QHeaderView *h = DBGrid->horizontalHeader();
        // Goes from left to right, so a section already placed is not shifted by the later moves.
        // If DT stands second, it moves to position 0 and the column before it slides to 1. A
        // field that the result lacks has a negative index and is skipped.
        for (int i = 0; i < kGridFields.size(); ++i)
            if (const int logical = QMove->fieldIndex(kGridFields[i]); logical >= 0)
                h->moveSection(h->visualIndex(logical), i);
        DBGrid->resizeColumnsToContents();
        setGridVisible();
        QApplication::restoreOverrideCursor();
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        core::showError(core::withReason(QStringLiteral("Не удалось выбрать события сотрудника:"), e), this);
    }
}

// Returns an empty path when no selection is open.
QString TFTravel::BBExcelClick()
{
    if (!QMove->isOpen())
        return {};
    // Static, so later clicks and other windows of this class claim their names from the same
    // object. The name is cleaned before the folder is joined to it, which leaves the separators
    // in the folder path alone.
    static common::ReportFileNames names;
    const QString path = names.claim(GReportsPath + TMainDM::DelForbidSimbol(reports::travel::title(fio()))
                                     + QStringLiteral(".xlsx"));
    const std::unique_ptr<db::ServerWait> wait = TFReportRun::serverWait(this);
    // The writer has to use the path it is handed as p, not the outer one, since
    // saveWorkbookReport decides where the data is written.
    return core::saveWorkbookReport(
        path, [&](const QString &p) { reports::travel::writeWorkbook(p, fio(), DEn->date(), DEk->date(), movesOf(*QMove)); },
        this);
}

// The lines are returned whether or not they are shown; with show false no window opens.
QStringList TFTravel::BBPrintClick(bool show)
{
    if (!QMove->isOpen())
        return {};
    const QStringList lines =
        reports::travel::listing(fio(), DEn->date(), DEk->date(), movesOf(*QMove), common::now().date());
    if (show) {
        TFErrList w(this);
        w.setWindowTitle(QStringLiteral("Информация о входах/выходах сотрудника"));
        // The text file's path lies in the program folder, while the workbook goes to the reports
        // folder. It is set before exec(), which blocks until the window is closed.
        w.SPath = GProgDir + TMainDM::DelForbidSimbol(reports::travel::title(fio())) + QStringLiteral(".txt");
        w.REList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        for (const QString &l : lines)
            w.addLine(l);
        w.exec();
    }
    return lines;
}
