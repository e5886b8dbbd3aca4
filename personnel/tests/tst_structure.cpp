// The department and job catalogues and the structure editor over a real database.
#include "core/DbNavigator.h"
#include "core/TMainDM.h"
#include "db/DataSet.h"
#include "personnel/CatalogueWindow.h"
#include "personnel/Structure.h"
#include "personnel/TFFindDJ.h"
#include "personnel/TFStruct.h"
#include "PersonnelFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using personneltest::Db;

// Qt Test calls the private slots in the order they are declared, and a slot whose name ends in
// _data feeds rows to its namesake. Each test builds its own Db ahead of its windows, so these are
// destroyed before the database goes and no rows carry over between tests. Where a MessageScript
// is used it stands before the window under test, because messages shown while that window is
// being built have to be caught too.
class TstStructure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void departmentInUseNotDeleted_data();
    void departmentInUseNotDeleted();
    void departmentDeleteIsOneTransaction();
    void catalogueEnterSavesTheRow();
    void jobInUseNotDeleted();
    void emptyNameRefusedFullNameFilled();
    void searchByNameAndCode();
    void bulkCopyReachesOnlyHoldersOfTheDepartment();
    void deepTreeMovedSavedReloaded();
    void moveUnderOwnDescendantRefused();
    void saveWritesTreeOrderAndUnplacedDepartments();
    void failedSaveKeepsTable();
    void unreadTreeIsNeverSaved();
};

// The two flags are never both true, so each row exercises one check alone and expects that
// check's own message.
void TstStructure::departmentInUseNotDeleted_data()
{
    QTest::addColumn<bool>("history");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("message");
    QTest::newRow("service period after the employee moved away")
        << true << false << u"Найдены дочерние записи в истории сотрудников! Удаление не возможно."_qs;
    QTest::newRow("employee's current department without a period")
        << false << true << u"Найдены сотрудники этого подразделения! Удаление не возможно."_qs;
}

void TstStructure::departmentInUseNotDeleted()
{
    QFETCH(bool, history);
    QFETCH(bool, current);
    QFETCH(QString, message);
    Db o;
    o.addDepartment(10, u"Цех"_qs);
    o.addDepartment(11, u"Склад"_qs);
    o.addJob(20, u"Токарь"_qs);
    o.place(10, QVariant(), 0);
    o.place(11, 10, 1);
    // In the history row he works in 11 and a past period alone ties him to 10; in the other row
    // he works in 10 and has no period at all.
    o.addEmployee(1, u"Иванов"_qs, current ? 10 : 11, 20);
    if (history)
        o.addPeriod(1, QDate(2020, 1, 1), QDateTime(QDate(2020, 12, 31), QTime()), 10, 20);

    core::MessageScript script;
    TFSprDep w;
    QVERIFY(w.QDep->locateKey(10));
    QVERIFY(!w.DBNavigator1->doDelete());
    // The whole list is compared: the question comes first and the refusal after it, and one more
    // message would fail the test.
    QCOMPARE(script.texts(), (QStringList{u"Удалить подразделение?"_qs, message}));
    QCOMPARE(o.count(u"select count(*) from DEPARTMENT where CODE = 10"_qs), 1);
    QCOMPARE(o.count(u"select count(*) from STRUCTURE"_qs), 2);
}

void TstStructure::catalogueEnterSavesTheRow()
{
    Db o;
    core::MessageScript script;
    TFSprDep w;
    w.show();
    w.QDep->append();
    w.QDep->setField(u"NAME"_qs, u"Склад"_qs);
    QTest::keyClick(w.DBGrid1, Qt::Key_Return);   // Enter on the new row saves it...
    QVERIFY(w.isVisible());
    QCOMPARE(o.count(u"select count(*) from DEPARTMENT where NAME = 'Склад'"_qs), 1);
    QTest::keyClick(w.DBGrid1, Qt::Key_Return);   // ...and on a saved row chooses it
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // The test sets NAME alone, so the expected code is read from the dataset instead of being
    // written here as a number.
    QCOMPARE(w.Cd, w.QDep->field(u"CODE"_qs).toInt());
}

// Deleting a department touches STRUCTURE as well as DEPARTMENT. A failure forced on the second
// table shows whether the changes to the first are undone with it.
void TstStructure::departmentDeleteIsOneTransaction()
{
    Db o;
    o.addDepartment(10, u"Завод"_qs);
    o.addDepartment(11, u"Цех"_qs);
    o.addDepartment(12, u"Участок"_qs);
    o.place(10, QVariant(), 0);
    o.place(11, 10, 1);
    o.place(12, 11, 2);
    o.failOn(u"DEPARTMENT"_qs, u"delete"_qs);
    {
        core::MessageScript script;
        TFSprDep w;
        QVERIFY(w.QDep->locateKey(11));
        QVERIFY(!w.DBNavigator1->doDelete());   // the database refuses the department's delete
        QVERIFY(script.contains(u"forced failure"_qs));
    }
    // Deleting 11 also removes the placement of its child 12, so a STRUCTURE change committed on
    // its own would leave one row here instead of three.
    QCOMPARE(o.count(u"select count(*) from STRUCTURE"_qs), 3);
    QCOMPARE(o.count(u"select count(*) from DEPARTMENT"_qs), 3);

    // With the trigger gone the same delete is repeated from a new window, starting from tables
    // the failed attempt left unchanged.
    o.exec(u"drop trigger KORV_TEST_FAIL_T"_qs);
    {
        core::MessageScript script;
        TFSprDep w;
        QVERIFY(w.QDep->locateKey(11));
        QVERIFY(w.DBNavigator1->doDelete());
    }
    QCOMPARE(o.count(u"select count(*) from DEPARTMENT"_qs), 2);
    // Its own node and its child's placement are gone: the child shows at the top next time.
    QCOMPARE(o.count(u"select count(*) from STRUCTURE"_qs), 1);
    TFStruct s;
    // The tops are 10, which is still placed, and 12, which no longer has a STRUCTURE row.
    // Unplaced departments follow the placed ones, hence index 1 below.
    QCOMPARE(s.TreeDep->topLevelItemCount(), 2);
    QCOMPARE(s.TreeDep->topLevelItem(1)->data(0, core::DepCodeRole).toInt(), 12);
}

// Job 20 is held by an employee and job 21 by nobody. Both deletes go through one window, so a
// refusal must not block the next delete.
void TstStructure::jobInUseNotDeleted()
{
    Db o;
    o.addDepartment(10, u"Цех"_qs);
    o.addJob(20, u"Токарь"_qs);
    o.addJob(21, u"Слесарь"_qs);
    o.addEmployee(1, u"Иванов"_qs, 10, 20);
    core::MessageScript script;
    TFSprJob w;
    QVERIFY(w.QJob->locateKey(20));
    QVERIFY(!w.DBNavigator1->doDelete());
    QVERIFY(script.contains(u"Найдены сотрудники с этой должностью! Удаление не возможно."_qs));
    QVERIFY(w.QJob->locateKey(21));
    QVERIFY(w.DBNavigator1->doDelete());
    QCOMPARE(o.count(u"select count(*) from PROFESSION"_qs), 1);
}

void TstStructure::emptyNameRefusedFullNameFilled()
{
    Db o;
    core::MessageScript script;
    {
        TFSprDep w;
        w.QDep->append();
        w.QDep->setField(u"NAME"_qs, u"   "_qs);
        // Three spaces count as an empty name. The refused post leaves the row in Insert, so the
        // corrected name is posted as the same row and one department results.
        QVERIFY(!w.DBNavigator1->doPost());
        QCOMPARE(script.texts(), QStringList{u"Краткое наименование подразделения не может быть пустым!"_qs});
        QCOMPARE(w.QDep->state(), db::DataSet::State::Insert);
        w.QDep->setField(u"NAME"_qs, u"Цех"_qs);
        QVERIFY(w.DBNavigator1->doPost());
    }
    // FULL_NAME was not set by the test; posting took it from NAME.
    QCOMPARE(o.scalar(u"select FULL_NAME from DEPARTMENT"_qs).toString(), u"Цех"_qs);
    // The shared list of the other windows sees the new department.
    QCOMPARE(MainDM->QDep->recordCount(), 1);
}

void TstStructure::searchByNameAndCode()
{
    Db o;
    o.addDepartment(1, u"Бухгалтерия"_qs);
    o.addDepartment(2, u"Цех литейный"_qs);
    o.addDepartment(3, u"Цех сборочный"_qs);
    o.exec(u"update DEPARTMENT set CYPHER = 'Ц-' || CODE"_qs);
    core::MessageScript script;
    TFSprDep w;
    // The first argument picks the field: 0 searches the name, 1 the CYPHER. Lower-case text has
    // to match the capital letter in the data.
    w.search(0, u"цех"_qs);
    QCOMPARE(w.QDep->field(u"CODE"_qs).toInt(), 2);
    w.NNextClick();
    QCOMPARE(w.QDep->field(u"CODE"_qs).toInt(), 3);
    w.NNextClick();
    // Being the sole message so far, this also shows that the two successful steps before it said
    // nothing.
    QCOMPARE(script.texts(), QStringList{u"Поиск окончен!"_qs});
    // Row 1 lies before row 3, the last match, so a new search cannot simply go on from where the
    // old one ended.
    w.search(1, u"ц-1"_qs);
    QCOMPARE(w.QDep->field(u"CODE"_qs).toInt(), 1);
    QVERIFY(w.SName.isEmpty());   // the name search is forgotten
    w.search(0, u"Склад"_qs);
    QVERIFY(script.contains(u"Позиция не найдена!"_qs));
    // "Поиск" opens in its name field: what the operator types at once is what is searched.
    personneltest::answerNext<TFFindDJ>([](TFFindDJ *dlg) {
        QCOMPARE(dlg->focusWidget(), dlg->EName);
        for (const QChar ch : u"цех с"_qs) {   // typed keys (QTest's key clicks know only ASCII)
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(dlg->focusWidget(), &key);
        }
        dlg->BBFindClick();
    });
    // The handler is registered beforehand because this click opens the dialog. Row 3 also proves
    // that the whole text arrived: "цех" alone would have stopped at row 2.
    w.NFindClick();
    QCOMPARE(w.QDep->field(u"CODE"_qs).toInt(), 3);
}

// Three employees separate the conditions: the first is in department 10 with card 100, the second
// is there without a card, and the third holds card 101 in department 11. One updated card is
// therefore the right count.
void TstStructure::bulkCopyReachesOnlyHoldersOfTheDepartment()
{
    Db o;
    o.addDepartment(10, u"Цех новый"_qs);
    o.addDepartment(11, u"Склад"_qs);
    o.addCard(100, 0x100);
    o.addCard(101, 0x101);
    o.addEmployee(1, u"Иванов"_qs, 10, 0, 100);
    o.addEmployee(2, u"Петров"_qs, 10, 0);
    o.addEmployee(3, u"Сидоров"_qs, 11, 0, 101);
    o.exec(u"update PERSONNEL set CLI_KIND = 4 where USER_ID = 1"_qs);   // any kind
    core::MessageScript script;
    TFSprDep w;
    QVERIFY(w.QDep->locateKey(10));
    w.BulkCopyClick();
    QCOMPARE(script.texts().last(), u"Выполнено. Число обновленных карточек: 1."_qs);
    QCOMPARE(script.texts().first(),
             u"Произвести изменение наименования подразделения \"Цех новый\" в выданных карточках его сотрудников?"_qs);
    QCOMPARE(o.scalar(u"select DEPAR from CLITAB where N = 100"_qs).toString(), u"Цех новый"_qs);
    QVERIFY(o.scalar(u"select DEPAR from CLITAB where N = 101"_qs).isNull());
    // A name typed and not yet saved is saved before it goes into the cards; one that cannot be
    // saved goes nowhere.
    w.QDep->edit();
    w.QDep->setField(u"NAME"_qs, u"Цех сборки"_qs);
    w.BulkCopyClick();
    QCOMPARE(o.scalar(u"select NAME from DEPARTMENT where CODE = 10"_qs).toString(), u"Цех сборки"_qs);
    QCOMPARE(o.scalar(u"select DEPAR from CLITAB where N = 100"_qs).toString(), u"Цех сборки"_qs);
    w.QDep->edit();
    w.QDep->setField(u"NAME"_qs, QVariant());
    // Clearing the script lets the exact comparison below see the messages of the last click
    // alone.
    script.clear();
    w.BulkCopyClick();
    QCOMPARE(script.texts(), QStringList{u"Краткое наименование подразделения не может быть пустым!"_qs});
    QCOMPARE(o.scalar(u"select DEPAR from CLITAB where N = 100"_qs).toString(), u"Цех сборки"_qs);
    // The refused row is still being edited; cancelling drops the change before the window is
    // destroyed.
    w.QDep->cancel();
}

namespace {

// Reduces rows to child and parent pairs in their given order, with -1 for no parent. Positions
// are left out, so trees can be compared even when their stored numbers differ.
QList<QPair<int, int>> shape(const QList<core::StructRow> &rows)
{
    QList<QPair<int, int>> out;
    for (const auto &r : rows)
        out.append({r.child, r.parent.value_or(-1)});
    return out;
}

} // namespace

void TstStructure::deepTreeMovedSavedReloaded()
{
    Db o;
    // A chain of twelve levels under department 1, and department 100 beside it.
    for (int i = 1; i <= 12; ++i) {
        // The arguments of place are the department, its parent and its position, so department 5
        // goes under 4 at position 4.
        o.addDepartment(i, u"Уровень "_qs + QString::number(i));
        o.place(i, i == 1 ? QVariant() : QVariant(i - 1), i - 1);
    }
    o.addDepartment(100, u"Филиал"_qs);
    o.place(100, QVariant(), 12);
    core::MessageScript script;
    QList<core::StructRow> expected;
    {
        TFStruct w;
        QCOMPARE(w.treeRows().size(), 13);   // the whole depth reaches the editor
        // Level 3 with its ten levels below moves under the branch beside it.
        QVERIFY(w.moveBranch(w.findNode(3), 100));
        expected = w.treeRows();
        QCOMPARE(expected.size(), 13);
        // The moved branch follows its new parent 100, which is itself the last top, so a walk of
        // the tree ends with 12.
        QCOMPARE(expected.last().child, 12);
        w.BBCheckClick();
        QCOMPARE(script.texts(), QStringList{u"Сохранение выполнено."_qs});
    }
    TFStruct again;
    // The saved tree is checked twice, through a new editor and straight from the table, so an
    // error in one way of reading cannot hide behind the other.
    QCOMPARE(shape(again.treeRows()), shape(expected));
    QCOMPARE(shape(personnel::structure::load(o.tdb.connection())), shape(expected));
    QTreeWidgetItem *n = again.findNode(12);
    int depth = 0;
    // Climbing from 12 passes 11 down to 3, nine parents, and then 100, which makes ten. The loop
    // ends on the top item, so the next check reads the code of 100.
    for (; n->parent(); n = n->parent())
        ++depth;
    QCOMPARE(depth, 10);   // 100 > 3 > ... > 12
    QCOMPARE(n->data(0, core::DepCodeRole).toInt(), 100);
}

// The chain is 1 > 2 > 3 > 4. Hanging a node under itself or its own descendant would cut the
// branch off from the top, so such requests must leave the tree as it was.
void TstStructure::moveUnderOwnDescendantRefused()
{
    Db o;
    for (int i = 1; i <= 4; ++i) {
        o.addDepartment(i, u"Отдел "_qs + QString::number(i));
        o.place(i, i == 1 ? QVariant() : QVariant(i - 1), i - 1);
    }
    core::MessageScript script;
    TFStruct w;
    const auto before = shape(w.treeRows());
    QVERIFY(!w.moveBranch(w.findNode(2), 4));
    QVERIFY(!w.moveBranch(w.findNode(2), 2));
    QCOMPARE(shape(w.treeRows()), before);
    // One message for each of the two refused moves.
    QCOMPARE(script.shown().size(), 2);
    // Adding an ancestor as a sub-level of its descendant is refused as well.
    QVERIFY(!w.addSubLevel(w.findNode(3), 1, u"Отдел 1"_qs));
    QVERIFY(script.texts().last().startsWith(u"Подразделение \"Отдел 1\" уже является родителем подразделения \"Отдел 3\""_qs));
    // A level beside 4 lies under 3, which is below 2, so this is refused like a sub-level would
    // be.
    QVERIFY(!w.addLevel(w.findNode(4), 2, u"Отдел 2"_qs));
    QCOMPARE(shape(w.treeRows()), before);
    // A department placed again moves there without its former sub-departments.
    QVERIFY(w.addSubLevel(w.findNode(1), 3, u"Отдел 3"_qs));
    // Department 4 hung under 3 and is absent from the tree once 3 has been placed again.
    QCOMPARE(shape(w.treeRows()), (QList<QPair<int, int>>{{1, -1}, {2, 1}, {3, 1}}));
}

// The stored positions have a gap and put 3 last at 5. Saving has to renumber them in the order of
// the tree, with each branch directly behind its parent.
void TstStructure::saveWritesTreeOrderAndUnplacedDepartments()
{
    Db o;
    const QStringList names{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs, u"F"_qs};
    for (int i = 0; i < names.size(); ++i)
        o.addDepartment(i + 1, names[i]);
    o.place(1, QVariant(), 0);
    o.place(2, 0, 1);   // a top stored under 0
    o.place(3, QVariant(), 5);
    o.place(4, 2, 2);
    o.place(5, 2, 3);
    // F (6) is in the catalogue but not placed.
    core::MessageScript script;
    TFStruct w;
    w.BBCheckClick();
    const auto rows = personnel::structure::load(o.tdb.connection());
    // Branch 2 brings 4 and 5 before the top 3, the parent stored as 0 comes back as none, and the
    // unplaced 6 is saved as the last top.
    QCOMPARE(shape(rows), (QList<QPair<int, int>>{{1, -1}, {2, -1}, {4, 2}, {5, 2}, {3, -1}, {6, -1}}));
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i].pos, i);
    // Up and down move a node with its branch among its siblings.
    w.TreeDep->setCurrentItem(w.findNode(3));
    // The tops go from 1, 2, 3, 6 to 1, 3, 2, 6 here and to 3, 1, 2, 6 after the last click. Under
    // 2 the order becomes 5, 4, and a second click on the first sibling changes nothing.
    w.SBUpClick();
    w.TreeDep->setCurrentItem(w.findNode(5));
    w.SBUpClick();
    w.SBUpClick();   // already first
    w.TreeDep->setCurrentItem(w.findNode(1));
    w.SBDownClick();
    QCOMPARE(shape(w.treeRows()), (QList<QPair<int, int>>{{3, -1}, {1, -1}, {2, -1}, {5, 2}, {4, 2}, {6, -1}}));
}

void TstStructure::failedSaveKeepsTable()
{
    Db o;
    o.addDepartment(1, u"A"_qs);
    o.addDepartment(2, u"B"_qs);
    o.place(1, QVariant(), 0);
    o.place(2, 1, 1);
    core::MessageScript script;
    TFStruct w;
    w.TreeDep->setCurrentItem(w.findNode(2));
    // The failure is set after the window has read the tree, so it strikes the save and not the
    // loading.
    o.failOn(u"STRUCTURE"_qs, u"insert"_qs);
    w.BBCheckClick();
    QVERIFY(script.texts().last().startsWith(u"Ошибка при сохранении данных! "_qs));
    // If old rows were removed in a transaction of their own, a failed insert would leave fewer
    // than two.
    QCOMPARE(o.count(u"select count(*) from STRUCTURE"_qs), 2);
}

// An editor that could not read the tree shows an empty or partial one, and saving that would
// replace the good rows.
void TstStructure::unreadTreeIsNeverSaved()
{
    Db o;
    o.addDepartment(1, u"A"_qs);
    o.place(1, QVariant(), 0);
    core::MessageScript script;
    MainDM->pFIBdbUrv.close();   // the tree cannot be read
    TFStruct w;
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(!w.BBCheck->isEnabled());
    // Calling the handler directly goes round the disabled button, so the handler itself has to
    // refuse.
    w.BBCheckClick();
    QCOMPARE(o.count(u"select count(*) from STRUCTURE"_qs), 1);
}

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstStructure)
#include "tst_structure.moc"
