/*
 * Checks how an operator's rights text and department list turn into what he may see and do, and
 * how the editor's choices turn back into stored text. Most tests come as a pair: a slot ending in
 * _data fills a table and the slot of the same name runs once for each row. The functions get
 * their input as arguments, except in windowRight, which also sets the globals GOperCode and
 * GRights; cleanup resets these. Two cases run through the rights tests: operator 1 and the text
 * ALL are not limited by letters.
 */
#include "core/Globals.h"
#include "core/Rights.h"

#include <QtTest>

using namespace core;

namespace {
// Empty parts are skipped, so an empty text gives an empty set and not a set holding one empty
// string. The table rows rely on this to say that nothing is expected.
QSet<QString> setOf(const QString &spaceSeparated)
{
    const QStringList l = spaceSeparated.split(u' ', Qt::SkipEmptyParts);
    return QSet<QString>(l.begin(), l.end());
}
} // namespace

// Qt Test pairs a test with its table by name, so a test and its _data slot must be renamed
// together, or QFETCH finds no columns.
class TstRights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void windowRight_data();
    void windowRight();
    void menuForLetters_data();
    void menuForLetters();
    void unrestricted_data();
    void unrestricted();
    void nothingButTheAlwaysItems();
    void boxesFollowTheLetterOrder();
    void validRights_data();
    void validRights();
    void composeRights_data();
    void composeRights();
    void checkedLetters();
    void shortName_data();
    void shortName();
    void workDepsOnATree();
    void filterLines_data();
    void filterLines();
    void composeDepsKeepsHidden_data();
    void composeDepsKeepsHidden();
};

// Qt Test calls this by name after each test and after each row of a table, also when the row
// failed. It puts back the state of no one logged in, so globals set by one row cannot reach the
// next.
void TstRights::cleanup()
{
    GOperCode = 0;
    GRights.clear();
}

// Each row is asked about the letter B: "TBS" holds it and "TS" does not, while operator 1 gets it
// with either text or with none.
void TstRights::windowRight_data()
{
    QTest::addColumn<int>("operCode");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("first");
    QTest::newRow("operator 1 without the letter") << 1 << "TS" << true << true;
    QTest::newRow("operator 1 with no rights") << 1 << "" << true << true;
    QTest::newRow("ALL") << 7 << "ALL" << true << false;
    QTest::newRow("the letter among others") << 7 << "TBS" << true << false;
    QTest::newRow("without the letter") << 7 << "TS" << false << false;
    QTest::newRow("lower-case letter is another letter") << 7 << "b" << false << false;
    QTest::newRow("no one logged in") << 0 << "" << false << false;
}

// Every window asks through one helper; operator 1 holds the right whatever his text says.
void TstRights::windowRight()
{
    QFETCH(int, operCode);
    // This local has the same name as the namespace, but a name before :: is looked up among
    // namespaces and types only, so rights:: below still works.
    QFETCH(QString, rights);
    QFETCH(bool, granted);
    QFETCH(bool, first);
    QCOMPARE(rights::granted(operCode, rights, u'B'), granted);
    QCOMPARE(rights::isFirstOperator(operCode), first);
    // The globals must be set before the two calls below, which take no operator or text and must
    // agree with the calls that do.
    GOperCode = operCode;
    GRights = rights;
    QCOMPARE(rights::operatorMay(u'B'), granted);
    QCOMPARE(rights::operatorIsFirst(), first);
}

// One item can come from several letters: S, J, B and U each enable NState. Taking one letter away
// therefore need not disable the item.
void TstRights::menuForLetters_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("archive");
    QTest::addColumn<QString>("enabled");   // must be enabled
    QTest::addColumn<QString>("disabled");  // must stay disabled
    QTest::addColumn<QString>("buttons");   // exactly the shown buttons
    QTest::addColumn<QString>("panels");    // exactly the shown groups

    // The two settings letters overlap in NNastr only: N does not enable NOper, which needs O.
    QTest::newRow("N settings") << "N" << false << "NPar NTItog NTerm NReader NNastr"
                                << "NOper NState NGr NAllRep NCards NTermin" << "SBExit" << "";
    QTest::newRow("S employees") << "S" << false << "NSotr NState" << "NSDep NSJob NStruct NGroup NBrig"
                                 << "SBState SBExit" << "PanelSt";
    QTest::newRow("J departments") << "J" << false << "NSDep NSJob NStruct NState" << "NSotr"
                                   << "SBExit" << "";
    QTest::newRow("H holidays") << "H" << false << "NHol NWEnd NRTime NGr" << "NSDay NMoveHol"
                                << "SBExit" << "";
    QTest::newRow("P short days") << "P" << false << "NSDay NMoveHol NGr" << "NHol" << "SBExit" << "";
    QTest::newRow("Z absence types") << "Z" << false << "NTpAbs NGr" << "NAbs" << "SBExit" << "";
    QTest::newRow("B brigades") << "B" << false << "NBrig NState" << "NGroup" << "SBExit" << "";
    QTest::newRow("U groups") << "U" << false << "NGroup NState" << "NBrig" << "SBExit" << "";
    QTest::newRow("X templates view") << "X" << false << "NShabl NGr" << "NGraf"
                                      << "SBShablon SBExit" << "PanelGr";
    QTest::newRow("Q templates edit") << "Q" << false << "NShabl NGr" << "NGraf"
                                      << "SBShablon SBExit" << "PanelGr";
    // Letters add up as a union, so holding both gives the same as either alone, with nothing
    // listed twice.
    QTest::newRow("X and Q together") << "XQ" << false << "NShabl NGr" << "NGraf"
                                      << "SBShablon SBExit" << "PanelGr";
    // V and G lead to the same items and button here. NDelGr stays off because it belongs to the
    // letter D.
    QTest::newRow("V alone opens schedules menu") << "V" << false << "NGraf NGr" << "NShabl NDelGr"
                                                  << "SBGraf SBExit" << "PanelGr";
    QTest::newRow("G schedules edit") << "G" << false << "NGraf NGr" << "" << "SBGraf SBExit" << "PanelGr";
    QTest::newRow("D delete schedules") << "D" << false << "NDelGr NGr" << "NGraf" << "SBExit" << "";
    QTest::newRow("A absences") << "A" << false << "NAbs NGr" << "" << "SBAbsent SBExit" << "PanelGr";
    QTest::newRow("L leave passes") << "L" << false << "NLPass NGr" << "" << "SBLPass SBExit" << "PanelGr";
    QTest::newRow("I entries and exits") << "I" << false << "NInOut NAllRep" << "NTab NRep1"
                                         << "SBExit" << "";
    QTest::newRow("T timesheets") << "T" << false << "NTab NTabInOut NAllRep" << "NRep1 NInOut"
                                  << "SBTab SBInOut SBExit" << "PanelRep";
    QTest::newRow("R reports, no archive") << "R" << false
                                           << "NRep1 NRep2 NDisturb NPresent NRepAbs NAllRep NRepATerm"
                                           << "NTab" << "SBRep SBPresent SBDisturb SBExit" << "PanelRep";
    QTest::newRow("W overtime") << "W" << false << "NOver NGr" << "" << "SBOver SBExit" << "PanelGr";
    QTest::newRow("C cards") << "C" << false << "NRegCard NFCard NCards" << "NTermin" << "SBExit" << "";
    // Y is a real right with a box in the editor, yet it enables no menu item and shows no button
    // of its own.
    QTest::newRow("Y nothing in the menu") << "Y" << false << "" << "NCards NRegCard NFCard NTermin"
                                           << "SBExit" << "";
    QTest::newRow("O operators") << "O" << false << "NOper NNastr" << "NPar NTerm" << "SBExit" << "";
    QTest::newRow("unknown letter M does nothing") << "M" << false << "" << "NState NGr NNastr"
                                                   << "SBExit" << "";
    QTest::newRow("lower case is no right") << "s" << false << "" << "NSotr" << "SBExit" << "";
    // M and the lower-case x are passed over, and S and T still count. validRights is stricter and
    // rejects a whole text for one such letter.
    QTest::newRow("letters anywhere in the text") << "MSxT" << false << "NSotr NTab"
                                                  << "NShabl" << "SBState SBTab SBInOut SBExit"
                                                  << "PanelSt PanelRep";
}

void TstRights::menuForLetters()
{
    QFETCH(QString, rights);
    QFETCH(bool, archive);
    QFETCH(QString, enabled);
    QFETCH(QString, disabled);
    QFETCH(QString, buttons);
    QFETCH(QString, panels);

    // Code 5 is an ordinary operator; with code 1 the letters would not matter and each row would
    // show everything.
    const rights::MenuAccess a = rights::menuAccess(5, rights, archive);
    const QSet<QString> always = setOf(u"NReg NPassw NHelp NExit"_qs);
    for (const QString &n : always)
        QVERIFY2(a.enabled.contains(n), qPrintable(n));
    for (const QString &n : setOf(enabled))
        QVERIFY2(a.enabled.contains(n), qPrintable(u"not enabled: "_qs + n));
    for (const QString &n : setOf(disabled))
        QVERIFY2(!a.enabled.contains(n), qPrintable(u"enabled: "_qs + n));
    // Buttons and panels are compared as whole sets, so an extra one fails too, unlike the enabled
    // and disabled columns, which name only some items.
    QCOMPARE(a.shownButtons, setOf(buttons));
    QCOMPARE(a.shownPanels, setOf(panels));
    // Everything enabled is a known item, so the main window can find it.
    const QStringList all = rights::allMenuItems();
    for (const QString &n : a.enabled)
        QVERIFY2(all.contains(n), qPrintable(n));
}

void TstRights::unrestricted_data()
{
    QTest::addColumn<int>("operCode");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("archive");
    QTest::newRow("ALL for operator 7") << 7 << "ALL" << true;
    QTest::newRow("operator 1 with the single letter S") << 1 << "S" << true;
    QTest::newRow("operator 1 with no rights, no archive") << 1 << "" << false;
}

// Full access is compared with the complete lists, so an item added to allMenuItems must also
// reach the unrestricted case.
void TstRights::unrestricted()
{
    QFETCH(int, operCode);
    QFETCH(QString, rights);
    QFETCH(bool, archive);
    const rights::MenuAccess a = rights::menuAccess(operCode, rights, archive);
    const QStringList items = rights::allMenuItems();
    const QStringList buttons = rights::allButtons();
    const QStringList panels = rights::allPanels();
    QCOMPARE(a.enabled, QSet<QString>(items.begin(), items.end()));
    // Named on its own because the rows above show NTermin staying off for N, C and Y.
    QVERIFY(a.enabled.contains(u"NTermin"_qs));
    QCOMPARE(a.shownButtons, QSet<QString>(buttons.begin(), buttons.end()));
    QCOMPARE(a.shownPanels, QSet<QString>(panels.begin(), panels.end()));
    // Full rights do not bring up the archive item: its visibility follows the archive flag, even
    // for operator 1.
    QCOMPARE(a.archiveItemVisible, archive);
    QVERIFY(rights::isUnrestricted(operCode, rights));
    // ALL must grant Y although the text contains no such letter.
    QVERIFY(rights::hasRight(rights == u"ALL"_qs ? rights : u"ALL"_qs, u'Y'));
}

void TstRights::nothingButTheAlwaysItems()
{
    const rights::MenuAccess a = rights::menuAccess(2, QString(), true);
    QCOMPARE(a.enabled, setOf(u"NReg NPassw NHelp NExit"_qs));
    QCOMPARE(a.shownButtons, setOf(u"SBExit"_qs));
    QVERIFY(a.shownPanels.isEmpty());
    QVERIFY(a.archiveItemVisible);   // shown, but disabled without R
    // The reverse case: holding R does not show the item when there is no archive.
    QVERIFY(!rights::menuAccess(2, u"R"_qs, false).archiveItemVisible);
}

// Joins the letters of the boxes in the order they are listed and expects exactly letterOrder, the
// order composeRights writes in. A box added in one place only, or put in a group that groups()
// lacks, fails here.
void TstRights::boxesFollowTheLetterOrder()
{
    QString letters;
    for (const auto &b : rights::boxes()) {
        letters.append(b.letter);
        QVERIFY(rights::groups().contains(b.group));
    }
    QCOMPARE(letters, rights::letterOrder());
    // A new group of boxes needs this number raised.
    QCOMPARE(rights::groups().size(), 7);
}

// What a decoded PRIV grants: a text scrambled with another key decodes to bytes that are not
// rights letters, and must not grant whatever letters happen to come out.
void TstRights::validRights_data()
{
    // The answer is all or nothing: either the decoded text comes back unchanged, order included,
    // or the result is empty.
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("granted");
    QTest::newRow("ALL") << "ALL" << "ALL";
    QTest::newRow("letters in the editor's order") << "NSJT" << "NSJT";
    QTest::newRow("letters in another order") << "TRO" << "TRO";
    QTest::newRow("empty") << "" << "";
    // T and R are real rights, but the M between them empties the whole result; it does not become
    // "TR".
    QTest::newRow("a letter that is no right") << "TMR" << "";
    QTest::newRow("lower case") << "all" << "";
    QTest::newRow("blank") << "T " << "";
    // The hex escape ends before T, which is no hex digit, so the text is two characters: the code
    // 1 and a T.
    QTest::newRow("control bytes") << QString::fromLatin1("\x01T") << "";
    // This letter looks like the Latin T but is another character, so it grants nothing.
    QTest::newRow("Cyrillic look-alike") << QStringLiteral("Т") << "";
}

void TstRights::validRights()
{
    QFETCH(QString, decoded);
    QFETCH(QString, granted);
    QCOMPARE(core::rights::validRights(decoded), granted);
}

// Takes the checked boxes and the text stored before. The checked letters come first in the fixed
// order, then those stored letters that have no box, which the editor could not have shown.
void TstRights::composeRights_data()
{
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fixed order whatever the check order") << "OCSN" << "" << "NSCO";
    QTest::newRow("nothing checked") << "" << "" << "";
    QTest::newRow("letter without a box is kept") << "S" << "SM" << "SM";
    // N and T are checked, giving "NT". From "MTZMK", T is already there, Z has a box that is now
    // unchecked, and the second M is a repeat, so M and K are added: "NTMK".
    QTest::newRow("kept letters follow, once each") << "NT" << "MTZMK" << "NTMK";
    QTest::newRow("unchecking removes a boxed letter") << "" << "SJ" << "";
    // All 22 boxes are checked and the old text was ALL, so the short form stays.
    QTest::newRow("ALL kept while every box is checked") << "NSJHPZBUXQVGDALITRWCYO" << "ALL" << "ALL";
    // Without O, 21 letters are left, and these are written out because ALL would give O back.
    QTest::newRow("ALL with one box unchecked becomes letters")
        << "NSJHPZBUXQVGDALITRWCY" << "ALL" << "NSJHPZBUXQVGDALITRWCY";
    // Checking everything does not create ALL; only a text that was already ALL keeps it.
    QTest::newRow("every box checked on a letters text stays letters")
        << "NSJHPZBUXQVGDALITRWCYO" << "NS" << "NSJHPZBUXQVGDALITRWCYO";
}

void TstRights::composeRights()
{
    QFETCH(QString, checked);
    QFETCH(QString, previous);
    QFETCH(QString, expected);
    // A set has no order, so the order of the result can come only from composeRights.
    QSet<QChar> set;
    for (QChar c : checked)
        set.insert(c);
    QCOMPARE(rights::composeRights(set, previous), expected);
}

void TstRights::checkedLetters()
{
    // ALL ticks as many boxes as there are letters, which is what lets an untouched ALL survive
    // composeRights.
    QCOMPARE(rights::checkedLetters(u"ALL"_qs).size(), rights::letterOrder().size());
    const QSet<QChar> some = rights::checkedLetters(u"SMO"_qs);
    // M has no box and is left out. The outer parentheses keep the macro from splitting its
    // arguments at the comma inside the braces.
    QCOMPARE(some, (QSet<QChar>{u'S', u'O'}));
}

void TstRights::shortName_data()
{
    QTest::addColumn<QString>("f");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("m");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full") << "Иванов" << "Пётр" << "Сидорович" << "Иванов П.С.";
    // Without a middle name there is just one initial, with no second dot or trailing blank.
    QTest::newRow("no middle name") << "Smith" << "John" << "" << "Smith J.";
}

void TstRights::shortName()
{
    QFETCH(QString, f);
    QFETCH(QString, s);
    QFETCH(QString, m);
    QFETCH(QString, expected);
    QCOMPARE(rights::shortName(f, s, m), expected);
}

// Department tree used below:  1 ─┬─ 2 ─── 4
//                                 └─ 3
//                                10 (no children)
static QString treeChildren(int code)
{
    // Stands in for the database lookup. Each answer starts with the department itself and then
    // goes down branch by branch, so 1 gives 2 with its child 4 before 3; any other code gives
    // only itself.
    switch (code) {
    case 1: return u"1,2,4,3"_qs;
    case 2: return u"2,4"_qs;
    default: return QString::number(code);
    }
}

void TstRights::workDepsOnATree()
{
    QCOMPARE(deps::workDeps(u"1"_qs, treeChildren), u"1,2,4,3"_qs);
    // A descendant listed after its ancestor appears twice.
    QCOMPARE(deps::workDeps(u"1,2"_qs, treeChildren), u"1,2,4,3,2,4"_qs);
    // Elements that are not numbers are skipped; a missing department yields just its code.
    QCOMPARE(deps::workDeps(u"x,10, 99 ,2;3"_qs, treeChildren), u"10,99"_qs);
    // Whatever findDepChild returns, only numbers reach the result.
    QCOMPARE(deps::workDeps(u"5"_qs, [](int) { return u"5,6) or (1=1"_qs; }), u"5"_qs);
}

void TstRights::filterLines_data()
{
    QTest::addColumn<QString>("operDeps");
    QTest::addColumn<QString>("workDeps");
    QTest::addColumn<int>("tree");
    QTest::newRow("ALL") << "ALL" << "ALL" << int(deps::DepFilter::Tree::All);
    // Department 2 expands to "2,4" and 3 to itself, which join to "2,4,3".
    QTest::newRow("two branches") << "2,3" << "2,4,3" << int(deps::DepFilter::Tree::List);
    // An empty list must give Empty and never All; otherwise an operator with no departments would
    // see every one.
    QTest::newRow("empty sees nothing") << "" << "" << int(deps::DepFilter::Tree::Empty);
    QTest::newRow("no number at all sees nothing") << "abc" << "" << int(deps::DepFilter::Tree::Empty);
}

void TstRights::filterLines()
{
    QFETCH(QString, operDeps);
    QFETCH(QString, workDeps);
    QFETCH(int, tree);
    // The lookup is passed in as a function, so the filter can be tested without a database.
    const deps::DepFilter f = deps::departmentFilter(operDeps, treeChildren);
    QCOMPARE(f.workDeps, workDeps);
    QCOMPARE(int(f.tree), tree);
}

// Departments that the editor's user cannot see must survive his edit. A stored code missing from
// the visible ones is kept after the listed ones; a visible code stays only if it is listed.
void TstRights::composeDepsKeepsHidden_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QList<int>>("listed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<QString>("expected");
    // The flag for all departments wins over both the list and the stored text, hidden 7 included.
    QTest::newRow("all departments") << true << QList<int>{2} << "2,7" << QList<int>{2} << "ALL";
    // From the stored "7,2", 7 is not visible and is added at the end; 2 is already listed and is
    // not added again.
    QTest::newRow("hidden department kept after the listed ones")
        << false << QList<int>{2, 5} << "7,2" << QList<int>{2, 5} << "2,5,7";
    QTest::newRow("visible department removed from the list is dropped")
        << false << QList<int>{} << "2,7" << QList<int>{2} << "7";
    QTest::newRow("editor of ALL sees everything") << false << QList<int>{3} << "2,3" << QList<int>{2, 3, 4}
                                                   << "3";
    // The stored ALL is not a department code, so nothing is carried over from it as hidden.
    QTest::newRow("stored ALL unticked") << false << QList<int>{4} << "ALL" << QList<int>{4} << "4";
    QTest::newRow("empty list, nothing hidden") << false << QList<int>{} << "" << QList<int>{} << "";
    // Repeats in the list are passed through as they are.
    QTest::newRow("same department twice stays twice") << false << QList<int>{2, 2} << "" << QList<int>{2}
                                                       << "2,2";
}

void TstRights::composeDepsKeepsHidden()
{
    QFETCH(bool, all);
    QFETCH(QList<int>, listed);
    QFETCH(QString, stored);
    QFETCH(QList<int>, visible);
    QFETCH(QString, expected);
    // The visible departments serve only to test membership, so they go in as a set, while the
    // listed ones stay a list because their order is kept.
    QCOMPARE(deps::composeDeps(all, listed, stored, QSet<int>(visible.begin(), visible.end())), expected);
}

QTEST_GUILESS_MAIN(TstRights)
#include "tst_rights.moc"
