// The employee register over a real database: filters, search, deletion, duplicates, list workbook.
#include "core/Globals.h"
#include "common/widgets/GridKit.h"
#include "core/TMainDM.h"
#include "db/DataSet.h"
#include "personnel/TFDoubl.h"
#include "personnel/TFFiltrSt.h"
#include "personnel/TFFindSt.h"
#include "personnel/TFState.h"
#include "personnel/TFUserCard.h"
#include "PersonnelFixture.h"
#include "core/tests/GlobalsGuard.h"
#include "common/Workbook.h"
#include "common/tests/FixtureFile.h"
#include "core/tests/LeftOutNamed.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QScrollBar>
#include <QtTest>
#include <optional>

using personneltest::Db;

namespace {

// Three departments, five employees (two share a number, one has no department), two cards.
void fill(Db &o)
{
    o.addDepartment(10, u"Цех"_qs);
    o.addDepartment(11, u"Склад"_qs);
    o.addJob(20, u"Токарь"_qs);
    // The third argument is the card's level: 5 here becomes 32 once the card is freed, which the
    // deletion tests rely on. The number 0x1A2B is 6699 in decimal, and the workbook shows both
    // forms.
    o.addCard(100, 0x1A2B, 5);
    o.addCard(101, 0x1A2C, 32);
    o.addEmployee(1, u"Абрамов"_qs, 10, 20, 100, u"001"_qs);
    o.addEmployee(2, u"Борисов"_qs, 10, 20, 101, u"002"_qs);
    // Shares number 002 with employee 2 but has no job and no card, so search and the duplicates
    // window find two rows of different kinds.
    o.addEmployee(3, u"Васильев"_qs, 11, 0, QVariant(), u"002"_qs);
    o.addEmployee(4, u"Григорьев"_qs, 11, 0, QVariant(), QString());
    // The employee is added to department 11 and then taken out of it, so selections by department
    // 11 must give 3 and 5 but not 4.
    o.exec(u"update PERSONNEL set DEPARTMENT_ID = null where USER_ID = 4"_qs);
    o.addEmployee(5, u"Дмитриев"_qs, 11, 0);
    o.exec(u"update PERSONNEL set CARD_STS = 2 where USER_ID = 2"_qs);
    // A null status, unlike the 2 set above, must read as "не выдан" and count as being without a
    // pass.
    o.exec(u"update PERSONNEL set CARD_STS = null where USER_ID = 5"_qs);
    o.exec(u"insert into CLIGROUP (CODE, NAIM) values (7, 'Смена А')"_qs);
    o.exec(u"insert into CLI_IN_GR (USER_ID, COD_GR) values (3, 7)"_qs);
}

// Collects the keys in row order, so comparing the result with a list checks the sorting as well
// as the selection.
QList<int> ids(db::DataSet *ds)
{
    QList<int> out;
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->fieldAt(r, u"USER_ID"_qs).toInt();
    return out;
}

} // namespace

// Exercises the register window, its search and filter dialogs and the duplicates window, checking
// both what they show and what reaches the tables. Every test builds its own Db and fills it
// before creating a window, because the windows read their rows from it. Deletions and edits
// therefore do not carry over from one test to the next. Tests that set program globals rely on
// init and cleanup to restore them.
class TstRegister : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

private Q_SLOTS:
    // Runs before each test and each data row. The guard has to exist before a test changes
    // globals such as GWorkDeps or GProgDir.
    void init() { m_globals.emplace(); }
    // Qt Test calls this after a failed check too, so a test that stops early still gives the
    // globals back.
    void cleanup() { m_globals.reset(); }
    void rowsAndColumns();
    void vipColumnShowsItsCheckMark();
    void operatorSeesOnlyHisDepartments();
    void filter_data();
    void filter();
    void search();
    void deleteHolderFreesTheCard();
    void failedDeleteLeavesEverything();
    void duplicateNumberFixedOnCardToo();
    void duplicateRowStoredWhenPosted();
    void listWorkbook();
    void listNamesTemplatePartsLeftOut();
    void currentRowShownAndSearchTypedAtOnce();
    void clickKeepsTheNumbersInSight();
    void cardOpensByKeys_data();
    void cardOpensByKeys();
};

void TstRegister::rowsAndColumns()
{
    Db o;
    fill(o);
    TFState w;
    QCOMPARE(ids(w.QSotr), (QList<int>{1, 2, 3, 4, 5}));
    QVERIFY(w.QSotr->locateKey(2));
    QCOMPARE(w.QSotr->field(u"FIO"_qs).toString(), u"Борисов Иван Петрович"_qs);
    QCOMPARE(w.QSotr->field(u"DEP"_qs).toString(), u"Цех"_qs);
    QCOMPARE(w.QSotr->field(u"Job"_qs).toString(), u"Токарь"_qs);
    QCOMPARE(w.QSotr->field(u"NUM_KD"_qs).toString(), u"1A2C"_qs);
    QCOMPARE(w.QSotr->field(u"Status"_qs).toString(), u"заблокирован"_qs);
    // 32 is the level of card 101, which employee 2 holds, so the value comes through the card and
    // not from the employee's own row.
    QCOMPARE(w.QSotr->field(u"LREAL"_qs).toInt(), 32);
    QVERIFY(w.QSotr->locateKey(3));
    QCOMPARE(w.QSotr->field(u"N_GR"_qs).toString(), u"Смена А"_qs);
    QVERIFY(w.QSotr->locateKey(5));
    QCOMPARE(w.QSotr->field(u"Status"_qs).toString(), u"не выдан"_qs);
    w.reopenAt(3);
    QVERIFY(w.DBGridSt->isColumnHidden(w.QSotr->fieldIndex(u"USER_ID"_qs)));   // still hidden after reopening
    w.Edit1->setText(u"вас"_qs);
    QCOMPARE(w.QSotr->field(u"USER_ID"_qs).toInt(), 3);
}

// The VIP column ticks exactly the employees whose VIP is "1", on screen too: a ticked cell is
// drawn otherwise than an unticked one on a row of the same shading.
void TstRegister::vipColumnShowsItsCheckMark()
{
    Db o;
    fill(o);
    o.exec(u"update PERSONNEL set VIP = '1' where USER_ID in (2, 5)"_qs);
    TFState w;
    w.resize(1000, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int col = w.QSotr->fieldIndex(u"ChVIP"_qs);
    auto *check = dynamic_cast<gridkit::CheckDelegate *>(w.DBGridSt->itemDelegateForColumn(col));
    QVERIFY(check);
    QAbstractItemModel *m = w.DBGridSt->model();
    QList<int> ticked;
    // Goes through the view's model and lets the delegate judge each value, so the test follows
    // the same rule as the painted column.
    for (int r = 0; r < m->rowCount(); ++r)
        if (check->isChecked(m->index(r, col).data(Qt::EditRole)))
            ticked << m->index(r, w.QSotr->fieldIndex(u"USER_ID"_qs)).data(Qt::EditRole).toInt();
    QCOMPARE(ticked, (QList<int>{2, 5}));
    // Rows 1 (Борисов, VIP) and 3 (Григорьев), both away from the current row 0.
    auto cell = [&](int row) {
        return w.DBGridSt->viewport()->grab(w.DBGridSt->visualRect(m->index(row, col))).toImage();
    };
    // Rules out an empty grab first, so a failure of the next check means the tick is not drawn.
    // Indexes 1 and 3 are both odd, so alternating colours shade them alike.
    QVERIFY(!cell(1).isNull());
    QVERIFY(cell(1) != cell(3));
}

// A click on a cell half out of sight picks its employee and moves no column: the personnel
// numbers and names stay where they were, also once the view's delayed scroll has come.
void TstRegister::clickKeepsTheNumbersInSight()
{
    Db o;
    fill(o);
    core::MessageScript script;
    TFState w;
    w.resize(600, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTableView *grid = w.DBGridSt;
    const int tabn = w.QSotr->fieldIndex(u"TABN"_qs);
    // The rightmost column that begins in sight but does not end in it.
    int cut = -1;
    // A column qualifies when its left edge is inside the viewport and its right edge is beyond
    // it. In a viewport 580 wide, a column at 540 that is 100 wide ends at 640 and is taken.
    for (int c = 0; c < w.QSotr->columnCount(); ++c) {
        const int x = grid->columnViewportPosition(c);
        if (!grid->isColumnHidden(c) && x > 0 && x < grid->viewport()->width()
            && x + grid->columnWidth(c) > grid->viewport()->width())
            cut = c;
    }
    // The window must be too narrow for all the columns; if they fitted, there would be no
    // half-hidden cell to click.
    QVERIFY(cut >= 0);
    // Cutting the cell down to its visible part keeps the click point inside the viewport; the
    // centre of the whole cell could lie outside it.
    const QRect cell = grid->visualRect(w.QSotr->index(2, cut)) & grid->viewport()->rect();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The view scrolls to a clicked item only after the double-click interval, so checking earlier
    // would pass before the columns had a chance to move.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    QCOMPARE(w.QSotr->currentRow(), 2);
    QCOMPARE(grid->horizontalScrollBar()->value(), 0);
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(w.QSotr->index(2, tabn))));
}

void TstRegister::cardOpensByKeys_data()
{
    QTest::addColumn<int>("key");   // 0: a double click
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter);
    QTest::newRow("F2") << int(Qt::Key_F2);
    QTest::newRow("double click") << 0;
}

// Enter or F2 on an employee opens his card, as a double click does; the list stays on him.
void TstRegister::cardOpensByKeys()
{
    QFETCH(int, key);
    Db o;
    fill(o);
    core::MessageScript script;
    TFState w;
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(w.QSotr->locateKey(2));
    w.DBGridSt->setFocus();
    int opened = 0;
    QString shown;
    // The card is modal and holds up the call that opens it. The timer keeps firing in the card's
    // own event loop, so it has to be running before the key or click is sent.
    QTimer closer;   // closes the card once it is shown
    connect(&closer, &QTimer::timeout, &w, [&] {
        // Ticks that find no card on top do nothing, so the count grows only when a card is really
        // shown.
        if (auto *card = qobject_cast<TFUserCard *>(QApplication::activeModalWidget())) {
            ++opened;
            shown = card->EF_Name->text();
            card->reject();
        }
    });
    closer.start(10);
    if (key == 0) {
        const QRect cell = w.DBGridSt->visualRect(w.QSotr->index(w.QSotr->currentRow(), w.QSotr->fieldIndex(u"TABN"_qs)))
            & w.DBGridSt->viewport()->rect();
        QVERIFY(!cell.isEmpty());
        // The press a double click begins with, then the double click itself.
        QTest::mousePress(w.DBGridSt->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(w.DBGridSt->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w.DBGridSt->viewport(), Qt::LeftButton, {}, cell.center());
    } else {
        QTest::keyClick(w.DBGridSt, Qt::Key(key));
    }
    // Keeps processing events until the count is 1, so it does not matter whether the card opens
    // within the input call or a little later.
    QTRY_COMPARE(opened, 1);
    QCOMPARE(shown, u"Борисов"_qs);
    QCOMPARE(w.QSotr->field(u"USER_ID"_qs).toInt(), 2);
    QVERIFY(w.isVisible());
}

void TstRegister::operatorSeesOnlyHisDepartments()
{
    Db o;
    fill(o);
    // Must be set before the window is created, as its rows are read with this limit. Employee 4,
    // who has no department, is not shown to this operator.
    GWorkDeps = u"11"_qs;
    TFState w;
    QCOMPARE(ids(w.QSotr), (QList<int>{3, 5}));
    QVERIFY(w.NDel->isVisible() == false || GOperCode == 1);
}

void TstRegister::filter_data()
{
    QTest::addColumn<int>("criterion");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<int>>("expected");
    // A criterion of -1 selects by pass status alone. The later rows use 0 for department, 1 for
    // group and 2 for kind, with the key naming the value sought.
    QTest::newRow("without passes: status 0 or empty") << -1 << 0 << int(TFFiltrSt::WithoutPass) << QList<int>{3, 4, 5};
    QTest::newRow("blocked") << -1 << 0 << int(TFFiltrSt::Blocked) << QList<int>{2};
    // Department 10 holds employees 1 and 2, but 2 is blocked, so criterion and status must both
    // apply to leave only 1.
    QTest::newRow("department with passes") << 0 << 10 << int(TFFiltrSt::WithPass) << QList<int>{1};
    QTest::newRow("group") << 1 << 7 << int(TFFiltrSt::All) << QList<int>{3};
    QTest::newRow("kind") << 2 << 1 << int(TFFiltrSt::All) << QList<int>{1, 2, 3, 4, 5};
}

void TstRegister::filter()
{
    QFETCH(int, criterion);
    QFETCH(int, key);
    QFETCH(int, status);
    QFETCH(QList<int>, expected);
    Db o;
    fill(o);
    TFState w;
    w.applyFilter(criterion, key, status);
    QCOMPARE(ids(w.QSotr), expected);
    // Clearing the filter must bring back all five employees, whichever row of the table was
    // applied before.
    w.NNoFiltrClick();
    QCOMPARE(w.QSotr->recordCount(), 5);
}

void TstRegister::search()
{
    Db o;
    fill(o);
    core::MessageScript script;
    TFState w;
    // The search starts at row 0 and stops at the first match: employee 2, although employee 3 has
    // the same number.
    QVERIFY(w.findFrom(0, TFFindSt::ByTabN, u"002"_qs, 0));
    QCOMPARE(w.QSotr->field(u"USER_ID"_qs).toInt(), 2);
    // "Find next" repeats the criterion and text kept in these two members. They are set directly
    // because the search dialog is not used here.
    w.NFind_ = TFFindSt::ByTabN;
    w.SFind = u"002"_qs;
    w.NFindNextClick();
    QCOMPARE(w.QSotr->field(u"USER_ID"_qs).toInt(), 3);
    // From employee 3 there is no further 002, so the search ends with the message and does not
    // wrap round to employee 2. The single text expected below also shows that the successful step
    // was silent.
    w.NFindNextClick();
    QCOMPARE(script.texts(), QStringList{u"Поиск закончен."_qs});
    QVERIFY(w.findFrom(0, TFFindSt::ByDep, {}, 11));
    QCOMPARE(w.QSotr->field(u"USER_ID"_qs).toInt(), 3);
    QVERIFY(w.findFrom(0, TFFindSt::ByGroup, {}, 7));
    QVERIFY(!w.findFrom(0, TFFindSt::ByName, u"Яковлев"_qs, 0));

    // The dialog refuses a criterion without input.
    w.FFindSt->RGFind->button(TFFindSt::ByTabN)->setChecked(true);
    // Spaces alone must count as no input, so the dialog asks for a number instead of searching
    // for blanks.
    w.FFindSt->ETabN->setText(u"   "_qs);
    w.FFindSt->BBFindClick();
    QCOMPARE(script.texts().last(), u"Укажите табельный номер!"_qs);
    w.FFiltrSt->RGFiltr->button(TFFiltrSt::ByGroup)->setChecked(true);
    w.FFiltrSt->BBSetClick();
    QCOMPARE(script.texts().last(), u"Выберите группу!"_qs);
}

// The quick search and the return to an employee make his row current and scroll it into view;
// the search dialog opens with the focus in the text field of its chosen option.
void TstRegister::currentRowShownAndSearchTypedAtOnce()
{
    Db o;
    o.addDepartment(10, u"Цех"_qs);
    // With 150 rows in a window 500 high, the rows sought cannot all be in view at once. The
    // numbers 1001 to 1150 have equal length, so no name is the beginning of another.
    for (int i = 1; i <= 150; ++i)
        o.addEmployee(i, u"Сотрудник"_qs + QString::number(1000 + i), 10, 0);
    TFState w;
    w.resize(900, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The grid's current row is in view and shows the employee `name`.
    auto shown = [&w](const QString &name) {
        // Lets pending layout and scrolling finish, since the cell's rectangle is only meaningful
        // afterwards.
        QCoreApplication::processEvents();
        const QModelIndex current = w.DBGridSt->currentIndex();
        const QRect cell = w.DBGridSt->visualRect(current);
        const QString fio = current.siblingAtColumn(w.QSotr->fieldIndex(u"FIO"_qs)).data().toString();
        // The whole cell must be inside the viewport, not just a part. The callers end the name
        // with a space, so it must match the complete surname.
        return cell.isValid() && w.DBGridSt->viewport()->rect().contains(cell) && fio.startsWith(name);
    };
    w.Edit1->setText(u"сотрудник1140"_qs);
    QCOMPARE(w.QSotr->field(u"USER_ID"_qs).toInt(), 140);
    QVERIFY(shown(u"Сотрудник1140 "_qs));
    // The first search scrolls down to row 140 and this one back to the top, so both directions
    // are covered.
    w.Edit1->setText(u"сотрудник1001"_qs);
    QCOMPARE(w.QSotr->field(u"USER_ID"_qs).toInt(), 1);
    QVERIFY(shown(u"Сотрудник1001 "_qs));
    w.reopenAt(120);
    QCOMPARE(w.QSotr->field(u"USER_ID"_qs).toInt(), 120);
    QVERIFY(shown(u"Сотрудник1120 "_qs));

    w.FFindSt->show();
    // Asks the dialog for its own focus widget, which does not depend on the window being active
    // on the desktop.
    QCOMPARE(w.FFindSt->focusWidget(), w.FFindSt->EFio);
    // The dialog is hidden before the option changes, because the field to focus is checked at the
    // moment of showing.
    w.FFindSt->hide();
    w.FFindSt->RGFind->button(TFFindSt::ByTabN)->setChecked(true);
    w.FFindSt->show();
    QCOMPARE(w.FFindSt->focusWidget(), w.FFindSt->ETabN);
    w.FFindSt->hide();
}

void TstRegister::deleteHolderFreesTheCard()
{
    Db o;
    fill(o);
    // This row and the period below depend on employee 1; both must go with him.
    o.exec(u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START) values (1, 1, 1, '01.01.2024')"_qs);
    o.addPeriod(1, QDate(2024, 1, 1), QVariant(), 10, 20);
    // Gives the card a holder's name and department, so that their being cleared can be seen.
    o.exec(u"update CLITAB set F_NAME = 'Абрамов', DEPAR = 'Цех' where N = 100"_qs);
    core::MessageScript script;
    TFState w;
    QVERIFY(w.QSotr->locateKey(1));
    w.NDelClick();
    // One text in all: the question was asked and no error followed it.
    QCOMPARE(script.texts(), QStringList{u"Удалить сотрудника Абрамов Иван Петрович?"_qs});
    QCOMPARE(o.count(u"select count(*) from PERSONNEL where USER_ID = 1"_qs), 0);
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY"_qs), 0);
    QCOMPARE(o.count(u"select count(*) from CLI_IN_BRIG"_qs), 0);
    QCOMPARE(o.scalar(u"select F_NAME from CLITAB where N = 100"_qs).toString(), u"Свободная карта"_qs);
    // count() simply reads a number here: the level of the freed card, which was 5 in fill.
    QCOMPARE(o.count(u"select LEVEL_KD from CLITAB where N = 100"_qs), 32);
    QCOMPARE(o.scalar(u"select DEPAR from CLITAB where N = 100"_qs).toString(), QString());
    QCOMPARE(w.QSotr->recordCount(), 4);
    // Without a card no card changes.
    QVERIFY(w.QSotr->locateKey(3));
    w.NDelClick();
    // Both cards bear this name by now: card 100 was freed above, and card 101 has had it since
    // fill. Deleting employee 3, who has no card, must leave the count at 2.
    QCOMPARE(o.count(u"select count(*) from CLITAB where F_NAME = 'Свободная карта'"_qs), 2);
}

void TstRegister::failedDeleteLeavesEverything()
{
    Db o;
    fill(o);
    o.addPeriod(1, QDate(2024, 1, 1), QVariant(), 10, 20);
    // Makes only the deletion from PERSONNEL fail, so work done on the other tables for the same
    // employee has to be undone.
    o.failOn(u"PERSONNEL"_qs, u"delete"_qs);
    core::MessageScript script;
    TFState w;
    QVERIFY(w.QSotr->locateKey(1));
    w.NDelClick();
    // The confirmation question comes first in the script, so the error is looked for in the last
    // text.
    QVERIFY(script.texts().last().startsWith(u"Ошибка при удалении пользователя: \n"_qs));
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY"_qs), 1);
    QCOMPARE(o.scalar(u"select F_NAME from CLITAB where N = 100"_qs).toString(), u"Свободная карта"_qs);
    // This is the check that tells whether the card was touched: a freed card has level 32, while
    // its name in fill is already that of a free card.
    QCOMPARE(o.count(u"select LEVEL_KD from CLITAB where N = 100"_qs), 5);
}

void TstRegister::duplicateNumberFixedOnCardToo()
{
    Db o;
    fill(o);
    core::MessageScript script;
    TFDoubl d;
    d.openFor(u"002"_qs);
    QCOMPARE(d.count(), 2);
    QCOMPARE(d.QDoubl->field(u"DEP"_qs).toString(), u"Цех"_qs);
    d.QDoubl->setField(u"TABN"_qs, u"012"_qs);   // Борисов, who holds card 101
    QVERIFY(d.BBSaveClick());
    QCOMPARE(o.scalar(u"select TABN from PERSONNEL where USER_ID = 2"_qs).toString(), u"012"_qs);
    QCOMPARE(o.scalar(u"select NUMBER_ from CLITAB where N = 101"_qs).toString(), u"012"_qs);
    // Opening the window again for the same number reads the data afresh; only employee 3 still
    // has 002.
    d.openFor(u"002"_qs);
    QCOMPARE(d.count(), 1);
}

// A number changed in the duplicates window and posted by moving to the next row is stored at
// once (on the card as well), holds no lock, and stays stored when the window is left.
void TstRegister::duplicateRowStoredWhenPosted()
{
    Db o;
    fill(o);
    core::MessageScript script;
    {
        TFDoubl d;
        d.openFor(u"002"_qs);
        QCOMPARE(d.QDoubl->field(u"USER_ID"_qs).toInt(), 2);
        d.QDoubl->setField(u"TABN"_qs, u"012"_qs);
        // Leaving the edited row posts it, without any use of the save button.
        d.QDoubl->setCurrentRow(1);
        QCOMPARE(d.QDoubl->state(), db::DataSet::State::Browse);
        QCOMPARE(o.scalar(u"select TABN from PERSONNEL where USER_ID = 2"_qs).toString(), u"012"_qs);
        QCOMPARE(o.scalar(u"select NUMBER_ from CLITAB where N = 101"_qs).toString(), u"012"_qs);
        // A write transaction left open would keep the changed rows locked for other users, so
        // none may remain after the post.
        QCOMPARE(o.writeTransactionsOfDataModule(), 0);
        d.BBExit->click();
    }
    QCOMPARE(o.scalar(u"select TABN from PERSONNEL where USER_ID = 2"_qs).toString(), u"012"_qs);
    // The change was already posted when the window was left, so there was nothing to ask about.
    QVERIFY(script.texts().isEmpty());
    // A number typed and left unposted, then "Выход" or Esc: the window asks, and "Да" stores it.
    for (const bool esc : {false, true}) {
        // Puts both employees back to 002, because the previous pass has renumbered one of them
        // and the window would otherwise list a single row.
        o.exec(u"update PERSONNEL set TABN = '002' where USER_ID in (2, 3)"_qs);
        TFDoubl d;
        d.openFor(u"002"_qs);
        d.show();
        QCOMPARE(d.count(), 2);
        // Remembers whose row is being edited, so the check after closing does not depend on the
        // order of the rows.
        const int user = d.QDoubl->field(u"USER_ID"_qs).toInt();
        // Each pass types its own number, so the second cannot succeed on a value stored by the
        // first.
        const QString typed = esc ? u"014"_qs : u"013"_qs;
        d.QDoubl->setField(u"TABN"_qs, typed);
        if (esc)
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.BBExit->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(o.scalar(u"select TABN from PERSONNEL where USER_ID = :pU"_qs, {{u"pU"_qs, user}}).toString(), typed);
        QCOMPARE(d.QDoubl->state(), db::DataSet::State::Browse);
    }
    // One question for each pass, and none from the part before the loop.
    QCOMPARE(script.texts(), (QStringList{u"Сохранить изменения?"_qs, u"Сохранить изменения?"_qs}));
}

void TstRegister::listWorkbook()
{
    Db o;
    fill(o);
    o.exec(u"update PERSONNEL set VIP = '1' where USER_ID = 1"_qs);
    // The template's name is appended straight to this directory, hence the closing slash.
    GProgDir = QStringLiteral(KORV_TEMPLATE_DIR "/");
    QTemporaryDir dir;
    TFState w;
    w.applyFilter(0, 10, TFFiltrSt::All);
    const QString path = w.writeList(dir.filePath(u"list.xlsx"_qs));
    // No department has key 99, so this list has no employees and shows what remains of the
    // template without rows.
    w.applyFilter(0, 99, TFFiltrSt::All);
    const QString empty = w.writeList(dir.filePath(u"empty.xlsx"_qs));
    // The script prints the first 23 characters of the title, up to and including "на ", so the
    // text after them does not matter. Row 4 is the header and employees start in row 5; empty
    // cells print as nothing between the bars.
    const QString script = uR"(
import sys, openpyxl
for f in sys.argv[1:]:
    ws = openpyxl.load_workbook(f).active
    print(ws['A1'].value[:23], ws['A1'].font.b)
    print('|'.join(str(c.value) for c in ws[4]), ws['A4'].border.top.style)
    for row in ws.iter_rows(min_row=5, values_only=True):
        print('|'.join('' if v is None else str(v) for v in row))
    print(ws.page_setup.orientation)
)"_qs;
    QProcess py;
    py.start(u"/usr/bin/python3"_qs, {u"-c"_qs, script, path, empty});
    QVERIFY(py.waitForFinished(60000));
    // A file that cannot be opened or a missing title raises an exception in Python, which gives a
    // non-zero exit code.
    QCOMPARE(py.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The closing "medium" is not a column title but the top border style of A4, which the script
    // prints after the header.
    const QString header = u"№ п/п|Таб.№|ФИО|Должность|Группа|Тип пользователя|№ карты (dec)|№ карты (hex)|VIP-персона medium"_qs;
    // Employees 1 and 2 are numbered from 1, and only 1 has the VIP mark. In the empty list the
    // orientation follows the header directly, so no stray row is left below it.
    QCOMPARE(lines, (QStringList{u"Список сотрудников  на  True"_qs, header,
                                 u"1|001|Абрамов Иван Петрович|Токарь||Сотрудник|6699|1A2B| да"_qs,
                                 u"2|002|Борисов Иван Петрович|Токарь||Сотрудник|6700|1A2C|"_qs, u"landscape"_qs,
                                 u"Список сотрудников  на  True"_qs, header, u"landscape"_qs}));
}

// "Отчет" over a template that carries parts a workbook never shows: the list goes without them
// and the window names them in the error list, as the timesheets do, before the list opens; a
// plain template shows no list.
void TstRegister::listNamesTemplatePartsLeftOut()
{
    Db o;
    fill(o);
    QTemporaryDir dir;
    // Program and report directories both point into the temporary directory, so the window works
    // with the copy of the template made below and not with the shared one.
    GProgDir = dir.path() + u'/';
    GReportsPath = dir.path() + u"/reports/"_qs;
    const QString templatePath = GProgDir + u"Template_State.xlsx"_qs;
    QVERIFY(common::testing::copyFixture(QStringLiteral(KORV_TEMPLATE_DIR "/Template_State.xlsx"), templatePath));
    TFState w;
    w.show();
    core::tests::checkLeftOutNamed([&w] { w.SBPrint->click(); }, templatePath);
    // Row 5, column 3 is the full name of the first employee, in the layout listWorkbook checks,
    // so the list's contents are still in place.
    QCOMPARE(common::Workbook::open(w.writeList(dir.filePath(u"list.xlsx"_qs))).sheet(1).value(5, 3).toString(),
             u"Абрамов Иван Петрович"_qs);
}

QTEST_MAIN(TstRegister)
#include "tst_register.moc"
