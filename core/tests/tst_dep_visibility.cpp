// What an operator sees: his department list with all descendants (GWorkDeps) filters the
// shared departments, employees and brigades datasets.
#include "OfficeFixture.h"
#include "core/Rights.h"
#include "db/DataSet.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

using core::tests::Office;

// Turns an operator's department list into a filter and checks which rows it leaves in three
// shared datasets and which departments a tree then shows. Each data row gives the raw list, the
// expanded list expected from it and the codes that must remain. The STRUCTURE rows go in before
// departmentFilter runs, because its callback asks MainDM for descendants. The filter is set on
// MainDM before a dataset is opened, so all three are read under the list of the current row.
class TstDepVisibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void departmentVisibility_data();
    void departmentVisibility();
};

void TstDepVisibility::departmentVisibility_data()
{
    QTest::addColumn<QString>("operDeps");
    QTest::addColumn<QString>("workDeps");
    QTest::addColumn<QList<int>>("departments");
    QTest::newRow("all") << "ALL" << "ALL" << QList<int>{1, 2, 3, 4, 10};
    QTest::newRow("a branch with its subtree") << "2" << "2,4" << QList<int>{2, 4};
    // 1 expands to 1,2,4,3 and the listed 4 is appended after it, so 4 stands in the text twice;
    // the datasets must still give its row once.
    QTest::newRow("descendant listed after its ancestor") << "1,4" << "1,2,4,3,4" << QList<int>{1, 2, 3, 4};
    QTest::newRow("no departments") << "" << "" << QList<int>{};
    // 0 is the parent of the top departments, not a department: it opens nothing.
    QTest::newRow("0 sees nothing") << "0" << "" << QList<int>{};
    QTest::newRow("0 beside a department") << "0,2" << "2,4" << QList<int>{2, 4};
    // 10 has no STRUCTURE row and is kept as it is; x is not a number and drops out.
    QTest::newRow("a department outside the structure") << "10,x" << "10" << QList<int>{10};
    // A list longer than any text column: codes of departments that are gone, then 2.
    QString longList;
    // 1500 codes of six digits, each with a comma, make 10,500 characters. They stay in the
    // expanded list, where only 2 gains its child 4.
    for (int c = 100000; c < 101500; ++c)
        longList += QString::number(c) + QLatin1Char(',');
    QTest::newRow("a list of over ten thousand characters") << longList + u"2"_qs << longList + u"2,4"_qs
                                                            << QList<int>{2, 4};
}

// Structure:  1 ─┬─ 2 ─── 4      10 (not placed)
//                └─ 3
void TstDepVisibility::departmentVisibility()
{
    QFETCH(QString, operDeps);
    QFETCH(QString, workDeps);
    QFETCH(QList<int>, departments);
    Office o;
    for (int c : {1, 2, 3, 4, 10})
        o.addDepartment(c, u"Отдел "_qs + QString::number(c));
    // Child, parent, position: parent 0 marks the top, and 10 is left out on purpose.
    const int tree[][3] = {{1, 0, 0}, {2, 1, 1}, {4, 2, 2}, {3, 1, 3}};
    for (const auto &t : tree)
        o.exec(u"insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (:pC, :pP, :pS)"_qs,
               QVariantMap{{u"pC"_qs, t[0]}, {u"pP"_qs, t[1]}, {u"pS"_qs, t[2]}});
    // Employee and brigade take the code of their department, so one expected list serves all
    // three datasets.
    for (int c : {1, 2, 3, 4, 10}) {
        o.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID) values (:pC, :pF, 'И', 'О', :pC)"_qs,
               {{u"pC"_qs, c}, {u"pF"_qs, QString(u"Сотрудник"_qs + QString::number(c))}});
        o.exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (:pC, 'Б', 'Бригада', :pC)"_qs, {{u"pC"_qs, c}});
    }

    const core::deps::DepFilter f =
        core::deps::departmentFilter(operDeps, [](int code) { return MainDM->FindDepChild(code); });
    QCOMPARE(f.workDeps, workDeps);
    MainDM->setDepFilter(f.workDeps);
    const auto codes = [](db::DataSet *ds, const QString &field) {
        try {
            ds->open();
        } catch (const db::Error &e) {
            // qFail does not leave the test function from inside a lambda; the -1 returned next
            // matches no expected list.
            QTest::qFail(qPrintable(ds->objectName() + u" does not open: "_qs + e.message()), __FILE__, __LINE__);
            return QList<int>{-1};
        }
        QList<int> out;
        for (int r = 0; r < ds->recordCount(); ++r)
            out.append(ds->fieldAt(r, field).toInt());
        std::sort(out.begin(), out.end());
        ds->close();
        return out;
    };
    QCOMPARE(codes(MainDM->QDep, u"CODE"_qs), departments);
    QCOMPARE(codes(MainDM->QSt, u"USER_ID"_qs), departments);
    QCOMPARE(codes(MainDM->QAllBrig, u"CODE"_qs), departments);

    // The main window's tree shows the same departments.
    QTreeWidget depTree;
    // A filter that is neither All nor List leaves the tree empty, as the rows without departments
    // expect.
    if (f.tree == core::deps::DepFilter::Tree::All)
        MainDM->BuildTree(&depTree, true, QString());
    else if (f.tree == core::deps::DepFilter::Tree::List)
        MainDM->BuildTree(&depTree, false, operDeps);
    QList<int> shown;
    // A department may stand at several places in the tree, so its code is collected once.
    for (QTreeWidgetItemIterator it(&depTree); *it; ++it)
        if (!shown.contains((*it)->data(0, core::DepCodeRole).toInt()))
            shown.append((*it)->data(0, core::DepCodeRole).toInt());
    std::sort(shown.begin(), shown.end());
    if (departments.size() < 100)
        QCOMPARE(shown, departments);
}

QTEST_MAIN(TstDepVisibility)
#include "tst_dep_visibility.moc"
