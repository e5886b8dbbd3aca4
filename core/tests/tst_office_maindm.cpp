// The data module on a real embedded database: department trees of any depth, the holiday
// test and the operator's department filter bound as a parameter.
#include "OfficeTestDb.h"
#include "core/TMainDM.h"
#include "db/DataSet.h"
#include "db/testing/TestDatabase.h"

#include <QSet>
#include <QTreeWidget>
#include <QtTest>

using officetest::exec;

// Checks TMainDM's department lists, trees, holiday test and filtered queries against rows whose
// answers are worked out by hand. The set-up fills a temporary database through the test's own
// connection, then opens the module on the same parameters. The rows are seeded once and shared by
// the tests. Qt Test runs the slots in declaration order, and that matters here: departmentFilter
// counts the seeded employees and must run before namesWithAMissingPart adds more.
class TstOfficeMainDM : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void findDepChildDeeperThanTenLevels();
    void findDepParents();
    void buildTreeWholeStructure();
    void buildTreeFromList();
    void checkHol();
    void findDepAndJob();
    void departmentFilter_data();
    void departmentFilter();
    void namesWithAMissingPart();

private:
    std::unique_ptr<dbtest::TestDatabase> m_db;
    std::unique_ptr<TMainDM> m_dm;
    // Several expected values spell out the end of the chain, such as "12,13,14" and the filter
    // "1,14"; a new depth has to be carried into them.
    static constexpr int Depth = 14;   // chain 1 -> 2 -> ... -> 14
};

void TstOfficeMainDM::initTestCase()
{
    m_db = std::make_unique<dbtest::TestDatabase>();
    db::Connection &c = m_db->connection();
    // Departments 1..14 in one chain under top department 1 (parent 0), a sibling 20 under 1,
    // a second top 30 (parent null) with child 31, a structure row 40 without a department
    // (child 41 under it), and department 50 outside the structure.
    auto dep = [&c](int code) {
        exec(c, QStringLiteral("insert into DEPARTMENT (CODE, NAME) values (:c, :n)"),
             {{"c", code}, {"n", QStringLiteral("Отдел %1").arg(code)}});
    };
    auto place = [&c](int child, QVariant parent, int pos) {
        exec(c, QStringLiteral("insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (:c, :p, :pos)"),
             {{"c", child}, {"p", parent}, {"pos", pos}});
    };
    // One counter runs through all structure rows, so siblings sort in the order they are added
    // here: 2 gets POS 1 and 20 gets POS 14, which puts 20 after the whole chain in a walk from 1.
    int pos = 0;
    for (int code = 1; code <= Depth; ++code) {
        dep(code);
        place(code, code == 1 ? 0 : code - 1, pos++);
    }
    dep(20);
    place(20, 1, pos++);
    dep(30);
    place(30, QVariant(), pos++);
    dep(31);
    place(31, 30, pos++);
    place(40, 30, pos++);
    dep(41);
    place(41, 40, pos++);
    dep(50);
    dep(10 * 100);   // 1000: its code holds "1" and "10" as text
    // Employees 100, 101 and 102 go to departments 1, 10 and 1000. The codes share their leading
    // digits, so a filter that matched text instead of whole codes would return too many people.
    for (int i = 0; i < 3; ++i)
        exec(c, QStringLiteral("insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID) values (:u, :f, 'А', 'Б', :d)"),
             {{"u", 100 + i}, {"f", QStringLiteral("Фамилия%1").arg(i)}, {"d", QList<int>{1, 10, 1000}.at(i)}});
    exec(c, QStringLiteral("insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (1, 'Б1', 'Первая', 10)"));
    exec(c, QStringLiteral("insert into HLDTAB (N, M, D, OPIS) values (1, 1, 1, 'Новый год')"));
    exec(c, QStringLiteral("insert into PROFESSION (PROFESSION_ID, NAME) values (7, 'Слесарь')"));

    m_dm = std::make_unique<TMainDM>();
    m_dm->pFIBdbUrv.open(m_db->params());
}

void TstOfficeMainDM::cleanupTestCase()
{
    // The module still holds its connection to the test database, so it has to go first.
    m_dm.reset();
    m_db.reset();
}

void TstOfficeMainDM::findDepChildDeeperThanTenLevels()
{
    QString chain;
    for (int code = 1; code <= Depth; ++code)
        chain += (code > 1 ? QStringLiteral(",") : QString()) + QString::number(code);
    // The list goes depth first: the branch through 2 down to 14 is finished before its sibling 20
    // is added.
    QCOMPARE(m_dm->FindDepChild(1), chain + QStringLiteral(",20"));
    QCOMPARE(m_dm->FindDepChild(12), QStringLiteral("12,13,14"));
    // A structure row without a department is skipped with its subtree.
    QCOMPARE(m_dm->FindDepChild(30), QStringLiteral("30,31"));
    QCOMPARE(m_dm->FindDepChild(50), QStringLiteral("50"));
}

void TstOfficeMainDM::findDepParents()
{
    // Nearest parent first; the closing 0 is the parent value stored with top department 1, not a
    // department.
    QCOMPARE(m_dm->FindDepParents(14), QStringLiteral("13,12,11,10,9,8,7,6,5,4,3,2,1,0"));
    QCOMPARE(m_dm->FindDepParents(1), QStringLiteral("0"));
    QCOMPARE(m_dm->FindDepParents(50), QString());
}

namespace {

int depthOf(QTreeWidgetItem *item)
{
    int best = 0;
    for (int i = 0; i < item->childCount(); ++i)
        best = qMax(best, depthOf(item->child(i)));
    return best + 1;
}

QTreeWidgetItem *topByCode(QTreeWidget &t, int code)
{
    for (int i = 0; i < t.topLevelItemCount(); ++i)
        if (t.topLevelItem(i)->data(0, core::DepCodeRole).toInt() == code)
            return t.topLevelItem(i);
    return nullptr;
}

} // namespace

void TstOfficeMainDM::buildTreeWholeStructure()
{
    QTreeWidget tree;
    m_dm->BuildTree(&tree, true, QString());
    // Tops in POS order, then the departments outside the structure by code.
    QStringList tops;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        tops << tree.topLevelItem(i)->data(0, core::DepCodeRole).toString();
    QCOMPARE(tops, (QStringList{QStringLiteral("1"), QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("1000")}));
    QTreeWidgetItem *top = tree.topLevelItem(0);
    QCOMPARE(top->text(0), QStringLiteral("Отдел 1"));
    QCOMPARE(depthOf(top), Depth);   // every level, the deepest included
    QTreeWidgetItem *deepest = top;
    while (deepest->childCount() > 0)
        deepest = deepest->child(0);
    QCOMPARE(deepest->data(0, core::DepCodeRole).toInt(), Depth);
    QCOMPARE(deepest->text(0), QStringLiteral("Отдел %1").arg(Depth));
    // A structure row without a department is a node with empty text.
    QTreeWidgetItem *second = topByCode(tree, 30);
    // Unlike FindDepChild, which leaves 40 out, the tree keeps it beside 31. topByCode cannot
    // return null here: the comparison of the tops above has already found 30.
    QCOMPARE(second->childCount(), 2);
    QCOMPARE(second->child(1)->data(0, core::DepCodeRole).toInt(), 40);
    QVERIFY(second->child(1)->text(0).isEmpty());
    // The first branch is open three levels deep.
    QVERIFY(top->isExpanded());
    QVERIFY(top->child(0)->isExpanded());
    QVERIFY(top->child(0)->child(0)->isExpanded());
}

void TstOfficeMainDM::buildTreeFromList()
{
    QTreeWidget tree;
    // Each listed department becomes a top with its branch, whatever its place in the structure.
    // The entries x, not a number, and 999, not a department, add no node.
    m_dm->BuildTree(&tree, false, QStringLiteral("12,x,31,999"));
    QCOMPARE(tree.topLevelItemCount(), 2);
    QCOMPARE(tree.topLevelItem(0)->data(0, core::DepCodeRole).toInt(), 12);
    QCOMPARE(depthOf(tree.topLevelItem(0)), 3);
    QCOMPARE(tree.topLevelItem(1)->data(0, core::DepCodeRole).toInt(), 31);
}

void TstOfficeMainDM::checkHol()
{
    QVERIFY(m_dm->CheckHol(QDate(2031, 1, 1)));
    QVERIFY(m_dm->CheckHol(QDateTime(QDate(1999, 1, 1), QTime(15, 30))));
    QVERIFY(!m_dm->CheckHol(QDate(2031, 1, 2)));
}

void TstOfficeMainDM::findDepAndJob()
{
    QCOMPARE(m_dm->FindDep(14), QStringLiteral("Отдел 14"));
    QVERIFY(m_dm->FindDep(777).isEmpty());
    QCOMPARE(m_dm->FindJob(7), QStringLiteral("Слесарь"));
    QVERIFY(m_dm->FindJob(8).isEmpty());
}

void TstOfficeMainDM::departmentFilter_data()
{
    QTest::addColumn<QString>("workDeps");
    // For a list that should match nothing, deps holds the marker 0, which no seeded department
    // has as its code; for ALL it is left empty, because the test then checks the number of
    // departments alone.
    QTest::addColumn<QList<int>>("deps");
    QTest::addColumn<int>("employees");
    QTest::addColumn<int>("brigades");
    QTest::newRow("all") << "ALL" << QList<int>{} << 3 << 1;
    QTest::newRow("nothing") << "" << QList<int>{0} << 0 << 0;
    // Of the three employees only the one in department 1 matches: 10 and 1000 contain the digit 1
    // but are other codes. The brigade belongs to 10, hence 0.
    QTest::newRow("whole codes only") << "1,14" << QList<int>{1, 14} << 1 << 0;
    QTest::newRow("one code") << "10" << QList<int>{10} << 1 << 1;
    QTest::newRow("quote in the list stays data") << "1,' or 1=1 --" << QList<int>{1} << 1 << 0;
}

void TstOfficeMainDM::departmentFilter()
{
    QFETCH(QString, workDeps);
    QFETCH(QList<int>, deps);
    QFETCH(int, employees);
    QFETCH(int, brigades);
    m_dm->setDepFilter(workDeps);
    // The list must reach the query as a parameter, so its text may not turn up in the SQL. The
    // empty list is exempt because any string contains an empty one.
    QVERIFY(!m_dm->QDep->selectSql().contains(workDeps) || workDeps.isEmpty() || workDeps == QStringLiteral("ALL"));
    m_dm->QDep->open();
    QSet<int> got;
    for (int r = 0; r < m_dm->QDep->recordCount(); ++r)
        got.insert(m_dm->QDep->fieldAt(r, QStringLiteral("CODE")).toInt());
    m_dm->QDep->close();
    // The 14 of the chain plus 20, 30, 31, 41, 50 and 1000 make 20; 40 has no DEPARTMENT row and
    // is not counted.
    if (workDeps == QStringLiteral("ALL"))
        QCOMPARE(got.size(), Depth + 6);
    else if (deps == QList<int>{0})
        QVERIFY(got.isEmpty());
    else
        QCOMPARE(got, QSet<int>(deps.begin(), deps.end()));
    m_dm->QSt->open();
    QCOMPARE(m_dm->QSt->recordCount(), employees);
    m_dm->QSt->close();
    m_dm->QAllBrig->open();
    QCOMPARE(m_dm->QAllBrig->recordCount(), brigades);
    m_dm->QAllBrig->close();
}

// An employee or operator without a patronymic (or a first name) still has a name in the
// lists: each part of FIO counts as empty when it is NULL.
void TstOfficeMainDM::namesWithAMissingPart()
{
    db::Connection &c = m_db->connection();
    exec(c, QStringLiteral("insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID) "
                           "values (900, 'Без', 'Отчества', null, 50)"));
    exec(c, QStringLiteral("insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID) "
                           "values (901, 'Одна', null, null, 50)"));
    exec(c, QStringLiteral("insert into CLIGROUP (CODE, NAIM) values (900, 'Группа')"));
    exec(c, QStringLiteral("insert into CLI_IN_GR (USER_ID, COD_GR) values (900, 900)"));
    exec(c, QStringLiteral("insert into TIMEKEEPERS (CODE, F_NAME, S_NAME, M_NAME, NICKNAME) "
                           "values (900, 'Табельщица', 'Анна', null, 'anna')"));
    // Reopens the data set with the given parameters and returns FIO from the row whose key equals
    // value. A missing row gives an empty string, so the comparison fails. Trimming removes blanks
    // that absent parts may leave at the ends.
    auto fio = [](db::DataSet *ds, const QString &key, int value, const QVariantMap &params = {}) {
        ds->close();
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            ds->setParam(it.key(), it.value());
        ds->open();
        QString out;
        for (int r = 0; r < ds->recordCount(); ++r)
            if (ds->fieldAt(r, key).toInt() == value)
                out = ds->fieldAt(r, QStringLiteral("FIO")).toString();
        ds->close();
        return out.trimmed();
    };
    // departmentFilter leaves the module narrowed to the list of its last row, which would hide
    // department 50.
    m_dm->setDepFilter(QStringLiteral("ALL"));
    // In SQL, joining text with NULL gives NULL, so without a substitute for each part the missing
    // patronymic would blank the whole name.
    QCOMPARE(fio(m_dm->QSt, QStringLiteral("USER_ID"), 900), QStringLiteral("Без Отчества"));
    QCOMPARE(fio(m_dm->QSt, QStringLiteral("USER_ID"), 901), QStringLiteral("Одна"));
    QCOMPARE(fio(m_dm->QSfromDep, QStringLiteral("USER_ID"), 900, {{QStringLiteral("pDep"), 50}}),
             QStringLiteral("Без Отчества"));
    QCOMPARE(fio(m_dm->QCliInGr, QStringLiteral("USER_ID"), 900, {{QStringLiteral("pGr"), 900}}),
             QStringLiteral("Без Отчества"));
    QCOMPARE(fio(m_dm->QOperator, QStringLiteral("CODE"), 900), QStringLiteral("Табельщица Анна"));
}

// The tree tests create QTreeWidget objects, which need a QApplication, not just a core
// application.
QTEST_MAIN(TstOfficeMainDM)
#include "tst_office_maindm.moc"
