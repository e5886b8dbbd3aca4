/*
 * Lets the user pick a period, a department and an employee, and announces whose records are to be
 * read. A change in the tree runs depChanged, which clears the panels, sends employeeChanged(0)
 * and reopens QSotr through openEmployees; scrolling QSotr then leads through employeeScrolled to
 * employeeChanged with the new id. DG1 and DG2 feed the employee list, readRecords and the
 * searches, so the period has to be set before a department is chosen. When the shown list is not
 * enough, a search finds the employee's department, moves the tree to it and looks in the reloaded
 * list.
 */
#include "schedules/DeviationBrowser.h"

#include "common/widgets/GridKit.h"
#include "common/IniFile.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/TFWait.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "schedules/WindowBits.h"
#include "db/DataSet.h"
#include "schedules/DepTreePanel.h"
#include "schedules/PeriodBar.h"
#include "schedules/TFFindCli.h"
#include "schedules/TFFindMan.h"
#include "db/FullName.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using schedules::deviations::BrowserKind;

namespace {
const QString kUserId = QStringLiteral("USER_ID");
const QString kFio = QStringLiteral("FIO");
const QString kTabn = QStringLiteral("TABN");

QString captionOf(BrowserKind kind)
{
    switch (kind) {
    case BrowserKind::Absences:
        return QStringLiteral("Выбирать отсутствия за период:   с");
    case BrowserKind::LeavePasses:
        return QStringLiteral("Выбирать увольнительные записки за период:   с");
    case BrowserKind::Overtime:
        break;
    }
    return QStringLiteral("Выбирать сверхурочные за период:   с");
}
} // namespace

DeviationBrowser::DeviationBrowser(BrowserKind kind, QWidget *parent)
    : QWidget(parent)
    , Kind(kind)
{
    Period = new PeriodBar(captionOf(kind), this);
    Tree = new DepTreePanel(QStringLiteral("Поиск подразделения"), this);

    QSotr = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QSotr->setObjectName(QStringLiteral("QSotr"));
    // A posting counts when it overlaps the period: one from 10 to 20 March is found for 1 to 31
    // March, and an empty DATE_END means it has no end yet. distinct folds several postings of a
    // person into one row, and the sort columns are selected because distinct requires it. The
    // order by must stay alone on the last line, since the header click replaces that line.
    QSotr->setSelectSql(QStringLiteral(
        "select distinct p.USER_ID, p.TABN, ") + db::fullNameSql(QStringLiteral("p")) + QStringLiteral(" as FIO, p.F_NAME, p.S_NAME\n"
        "from PERS_HISTORY h join PERSONNEL p on p.USER_ID = h.USER_ID\n"
        "where h.DEPARTMENT_ID = :pDep and h.DATE_START <= :pD2 and (h.DATE_END >= :pD1 or h.DATE_END is null)\n"
        "order by p.F_NAME, p.S_NAME"));
    QSotr->setKeyField(kUserId);
    QSotr->setReadOnly(true);
    QSotr->setDisplayLabel(kTabn, QStringLiteral("Таб.№"));
    QSotr->setDisplayLabel(kFio, QStringLiteral("ФИО"));

    auto *mid = new QWidget(this);
    Panel4 = new QLabel(QStringLiteral("  Сотрудники"), mid);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    SBFind = new QToolButton(mid);
    SBFind->setObjectName(QStringLiteral("SBFind"));
    SBFind->setText(QStringLiteral("Поиск"));
    SBFind->setToolTip(kind == BrowserKind::Absences ? QStringLiteral("Поиск сотрудника внутри подразделения")
                       : kind == BrowserKind::LeavePasses ? QStringLiteral("Поиск увольнительных сотрудника")
                                                          : QStringLiteral("Поиск сотрудника"));
    DBGridSt = gridkit::makeGrid(mid, QSotr, {kTabn, kFio}, true);
    DBGridSt->setObjectName(QStringLiteral("DBGridSt"));
    if (kind != BrowserKind::Overtime) {
        connect(DBGridSt->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
            const QString name = QSotr->fieldNames().value(column);
            if (!QSotr->isOpen())
                return;
            if (name == kFio)
                QSotr->setLastSelectSqlLine(QStringLiteral("order by p.F_NAME, p.S_NAME"));
            else if (name == kTabn)
                QSotr->setLastSelectSqlLine(QStringLiteral("order by p.TABN"));
            else
                return;
            // The order is part of the SQL, so the list is read again; passing the current id
            // brings the same employee back.
            openEmployees(currentUserId());
        });
    }
    auto *midLay = new QVBoxLayout(mid);
    midLay->setContentsMargins(0, 0, 0, 0);
    midLay->addLayout(core::buttonRow({Panel4}, {SBFind}));
    midLay->addWidget(DBGridSt, 1);

    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel2 = new QLabel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));

    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("RecordsPanel"));
    auto *rightLay = new QVBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    rightLay->addWidget(Panel1);

    auto *split = new QSplitter(this);
    split->setObjectName(QStringLiteral("Splitter"));
    split->addWidget(Tree);
    split->addWidget(mid);
    split->addWidget(right);
    split->setStretchFactor(2, 1);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Period);
    lay->addWidget(split, 1);
    lay->addWidget(Panel2);

    FindCli = new TFFindCli(this);

    connect(Tree, &DepTreePanel::depChanged, this, &DeviationBrowser::depChanged);
    connect(Period, &PeriodBar::changed, this, &DeviationBrowser::ComboNDatExit);
    connect(SBFind, &QToolButton::clicked, this, &DeviationBrowser::SBFindClick);
    // Set after the tree and the panels exist, since employeeScrolled uses them.
    QSotr->afterScroll = [this](db::DataSet &) { employeeScrolled(); };
}

DeviationBrowser::~DeviationBrowser()
{
    // The callback goes first, so that closing the list cannot call back into an object being
    // destroyed.
    QSotr->afterScroll = nullptr;
    QSotr->close();
}

void DeviationBrowser::setRecordsWidget(QWidget *w)
{
    // Relies on the object name and the QVBoxLayout given to this panel in the constructor; a
    // change there has to be repeated here.
    auto *right = findChild<QWidget *>(QStringLiteral("RecordsPanel"));
    static_cast<QVBoxLayout *>(right->layout())->addWidget(w, 1);
}

int DeviationBrowser::CdDep() const
{
    return Tree->CdDep();
}

int DeviationBrowser::currentUserId() const
{
    // 0 means no employee to the other methods too: readRecords leaves its dataset closed for it
    // and openEmployees looks for no row.
    if (!QSotr->isOpen() || QSotr->currentRow() < 0)
        return 0;
    return QSotr->field(kUserId).toInt();
}

void DeviationBrowser::readRecords(db::DataSet *ds, int userId) const
{
    try {
        // Closed before the check, so that userId 0 also removes the previous employee's records.
        // Errors are caught here and do not reach the code that emitted employeeChanged.
        ds->close();
        if (userId == 0)
            return;
        ds->setParam(QStringLiteral("pID"), userId);
        ds->setParam(QStringLiteral("pD1"), DG1);
        ds->setParam(QStringLiteral("pD2"), DG2);
        ds->open();
        ds->last();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

QString DeviationBrowser::currentFio() const
{
    if (!QSotr->isOpen() || QSotr->currentRow() < 0)
        return {};
    return QSotr->field(kFio).toString();
}

void DeviationBrowser::openPeriod(const QDate &today, const QDate &keptStart)
{
    // Without an ini file both limits stay 1, the same default as for a missing key.
    int back = 1;
    int ahead = 1;
    if (GIniFile) {
        back = GIniFile->readInteger(QStringLiteral("Интервал просмотра"), QStringLiteral("от"), 1);
        ahead = GIniFile->readInteger(QStringLiteral("Интервал просмотра"), QStringLiteral("до"), 1);
    }
    const auto p = schedules::deviations::openingPeriod(Kind, today, back, ahead, keptStart);
    DG1 = p.from;
    DG2 = p.to;
    Period->setPeriod(DG1.date(), DG2.date());
}

void DeviationBrowser::ComboNDatExit()
{
    const QDate first = Period->first();
    const QDate last = Period->last();
    // An invalid date in the bar leaves the old period and list as they are.
    if (!first.isValid() || !last.isValid())
        return;
    const auto p = schedules::deviations::monthsPeriod(Kind, first, last);
    DG1 = p.from;
    DG2 = p.to;
    // With no department chosen the new period is just stored; depChanged uses it later.
    if (CdDep() != 0)
        openEmployees(currentUserId());
}

void DeviationBrowser::depChanged(int code)
{
    QSotr->close();
    Panel4->setText(QStringLiteral("  Сотрудники"));
    Panel2->clear();
    Panel1->clear();
    // Sent before the new list is read, so that DeviationWindow can settle an edited row and close
    // the old employee's records.
    Q_EMIT employeeChanged(0);
    if (code == 0)
        return;
    TFWait wait(this);
    wait.setWindowTitle(QStringLiteral("Ждите! Идет выборка..."));
    wait.show();
    Panel2->setText(QStringLiteral("  Идет выборка сотрудников ..."));
    // The wait is shown; keys and clicks wait for the list, which is then the tree's own.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    openEmployees(0);
    // Replaces the waiting text even when the list failed to open and no row was scrolled to.
    Panel2->setText(QStringLiteral("  Подразделение: ") + Tree->depName());
}

void DeviationBrowser::openEmployees(int keepUserId)
{
    try {
        // The department comes from the tree, so its current node must be set before this runs.
        // Parameters are given to the closed dataset and take effect on open.
        QSotr->close();
        QSotr->setParam(QStringLiteral("pDep"), CdDep());
        QSotr->setParam(QStringLiteral("pD1"), DG1);
        QSotr->setParam(QStringLiteral("pD2"), DG2);
        QSotr->open();
        if (keepUserId != 0)
            QSotr->locateKey(keepUserId);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    // A failed open counts as an empty list. With 12 rows the heading reads "Сотрудники (12 чел)",
    // with 0 it has no number.
    const int n = QSotr->isOpen() ? QSotr->recordCount() : 0;
    Panel4->setText(n > 0 ? QStringLiteral("  Сотрудники (%1 чел)").arg(n) : QStringLiteral("  Сотрудники"));
}

void DeviationBrowser::employeeScrolled()
{
    // With no current row the name is empty and the id 0, so the heading is cleared and listeners
    // drop the records.
    Panel1->setText(currentFio());
    if (CdDep() != 0)
        Panel2->setText(QStringLiteral("  Подразделение: ") + Tree->depName());
    Q_EMIT employeeChanged(currentUserId());
}

void DeviationBrowser::message(const QString &text)
{
    // Overtime shows these messages as errors, the other kinds as information.
    if (Kind == BrowserKind::Overtime)
        core::showError(text, this);
    else
        core::showInformation(text, this);
}

QMenu *DeviationBrowser::addTreeMenus(QMenuBar *menu)
{
    QMenu *mView = menu->addMenu(QStringLiteral("Вид "));
    connect(mView->addAction(QStringLiteral("Развернуть иерархический список подразделений")), &QAction::triggered, Tree,
            &DepTreePanel::SBExpandClick);
    connect(mView->addAction(QStringLiteral("Свернуть иерархический список подразделений")), &QAction::triggered, Tree,
            &DepTreePanel::SBCollapseClick);
    QMenu *mFind = menu->addMenu(QStringLiteral("Поиск "));
    QAction *dep = mFind->addAction(QStringLiteral("Найти подразделение"));
    dep->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    connect(dep, &QAction::triggered, Tree, &DepTreePanel::SBFindDepClick);
    QAction *next = mFind->addAction(QStringLiteral("Найти подразделение далее"));
    next->setShortcut(QKeySequence(Qt::Key_F3));
    connect(next, &QAction::triggered, Tree, &DepTreePanel::NNextClick);
    QAction *man = mFind->addAction(QStringLiteral("Найти сотрудника"));
    man->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    connect(man, &QAction::triggered, this, &DeviationBrowser::SBFindClick);
    return mFind;
}

// Looks in the shown list first, then finds the employee's department in the period and moves the
// tree there. A search by name starts with the id; one by number has just the number and gets the
// id from QFUserByTn when the shown list has no match.
void DeviationBrowser::SBFindClick()
{
    if (FindCli->exec() != QDialog::Accepted)
        return;
    const bool byName = FindCli->RGchItemIndex() == TFFindCli::ByName;
    const QString tabn = FindCli->tabN();
    int userId = byName ? FindCli->userId() : 0;
    try {
        bool found = false;
        if (QSotr->isOpen())
            found = byName ? QSotr->locate(kUserId, userId) : QSotr->locate(kTabn, tabn);
        if (!found) {
            if (!byName) {
                db::DataSet *q = MainDM->QFUserByTn;
                q->close();
                q->setParam(QStringLiteral("pTabn"), tabn);
                q->open();
                // The value is taken before close; no row and a null field both end as a null id.
                const QVariant id = q->isEmpty() ? QVariant() : q->fieldAt(0, kUserId);
                q->close();
                if (id.isNull()) {
                    core::showError(QStringLiteral("Сотрудник с таб.№ ") + tabn + QStringLiteral(" не найден!"), this);
                    return;
                }
                userId = id.toInt();
            }
            db::DataSet *pos = MainDM->QFindStPos;
            pos->close();
            pos->setParam(QStringLiteral("pID"), userId);
            pos->setParam(QStringLiteral("pD1"), DG1);
            pos->setParam(QStringLiteral("pD2"), DG2);
            pos->open();
            const QVariant dep = pos->isEmpty() ? QVariant() : pos->fieldAt(0, QStringLiteral("DEPARTMENT_ID"));
            pos->close();
            if (dep.isNull()) {
                message(QStringLiteral("В пределах установленного интервала времени сотрудник не числился ни в одном "
                                       "подразделении!"));
                return;
            }
            // The order matters: selectDep makes the tree send depChanged, which reloads QSotr,
            // and locate then searches the new list. When that department is already current,
            // nothing is reloaded and locate searches the list at hand.
            if (!Tree->selectDep(dep.toInt()) || !QSotr->isOpen() || !QSotr->locate(kUserId, userId))
                message(QStringLiteral("Сотрудник не найден!"));
        }
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    if (QSotr->isOpen())
        Q_EMIT focusRecords();
}

// Like SBFindClick, but the employee comes from TFFindMan and the department is sought for one
// month. *month is written on success alone.
bool DeviationBrowser::findMonth(const QString &caption, const QString &groupCaption, QDate *month)
{
    TFFindMan dlg(this);
    dlg.setWindowTitle(caption);
    dlg.GroupBox1->setTitle(groupCaption);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    Panel2->clear();
    const QDate m = dlg.chosenMonth();
    // m is the first day of the month, so for a period of 1 March to 30 April, April passes and 1
    // May is refused.
    if (m < DG1.date() || m > DG2.date()) {
        const QString text = QStringLiteral("Дата выходит за границы интервала! Поиск не возможен.");
        if (Kind == BrowserKind::Overtime)
            core::showError(text, this);
        else
            core::showInformation(text, this);
        return false;
    }
    try {
        db::DataSet *pos = MainDM->QFindStPos;
        pos->close();
        pos->setParam(QStringLiteral("pID"), dlg.CodS);
        // Limited to the chosen month, so that an employee who changed departments is found where
        // he was then. February 2024 gives 1 to 29 February.
        pos->setParam(QStringLiteral("pD1"), m.startOfDay());
        pos->setParam(QStringLiteral("pD2"), QDate(m.year(), m.month(), m.daysInMonth()).startOfDay());
        pos->open();
        const QVariant dep = pos->isEmpty() ? QVariant() : pos->fieldAt(0, QStringLiteral("DEPARTMENT_ID"));
        pos->close();
        if (dep.isNull())
            return false;
        if (!Tree->selectDep(dep.toInt()) || !QSotr->isOpen() || !QSotr->locate(kUserId, dlg.CodS)) {
            core::showInformation(QStringLiteral("Сотрудник не найден!"), this);
            return false;
        }
    } catch (const std::exception &e) {
        core::reportException(e);
        return false;
    }
    if (month)
        *month = m;
    return true;
}
