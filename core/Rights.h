#pragma once

#include <QChar>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// Operators' rights and department visibility as plain data and functions: no widgets, no
// database. The main window, the login and the operator editor apply what these compute.
namespace core::rights {

// The rights text that grants everything.
inline QString allRightsText() { return QStringLiteral("ALL"); }

// The letters in the fixed order in which the operator editor writes them.
QString letterOrder();

// One check box of the operator editor's rights page.
struct RightBox
{
    QChar letter;
    QString group;     // caption of the group box that holds it
    QString caption;   // caption of the check box (its object name is "Ch" + letter)
};
// Every box, in the order of letterOrder().
const QList<RightBox> &boxes();
// The group captions in the order the editor shows them.
QStringList groups();

// The rights a stored text grants: the text itself when it is "ALL" or made only of the
// letters of letterOrder(); an empty text (no rights) for anything else.
QString validRights(const QString &text);

// True when the letter occurs anywhere in the text, or the text is "ALL".
bool hasRight(const QString &rights, QChar letter);
// Operator 1 and the rights "ALL" hold every right whatever else the text says.
bool isUnrestricted(int operCode, const QString &rights);
// Whether an operator holds the right of one letter: every window asks this (or
// operatorMay() for the logged-in one), so operator 1 gets the same answer everywhere.
bool granted(int operCode, const QString &rights, QChar letter);
// The operator with code 1 alone: changing pass history, deleting employees, the update page.
bool isFirstOperator(int operCode);

// The same answers for the logged-in operator (GOperCode, GRights).
bool operatorMay(QChar letter);
bool operatorIsFirst();

// What one letter enables in the main window: menu items, menus and tool buttons, by object
// name, in the order the letter's effects are applied. Empty for a letter without effects.
QStringList itemsOf(QChar letter);

// Every menu item and menu of the main window that the rights govern, every tool button and
// every button group, by object name.
QStringList allMenuItems();
QStringList allButtons();
QStringList allPanels();

// The state of the main menu and tool bar after a login.
struct MenuAccess
{
    QSet<QString> enabled;        // menu items and menus; the rest are disabled
    QSet<QString> shownButtons;   // tool buttons; the rest are hidden
    QSet<QString> shownPanels;    // button groups; the rest are hidden
    bool archiveItemVisible = false;   // NRepATerm is shown only while the archive exists
};
MenuAccess menuAccess(int operCode, const QString &rights, bool archiveExists);

// The letters whose boxes the operator editor checks for a stored rights text ("ALL": every box).
QSet<QChar> checkedLetters(const QString &rights);

// The rights text the operator editor stores: the checked letters in the fixed order, then
// the letters of the previous text that have no box (kept as they were, each once). A text
// that was "ALL" stays "ALL" while every box is still checked.
QString composeRights(const QSet<QChar> &checked, const QString &previous);

// Surname, a blank, the first letter of the first name, ".", the first letter of the middle
// name, "." ("Иванов И.П."); a missing name gives neither its letter nor its dot.
QString shortName(const QString &surname, const QString &firstName, const QString &middleName);

} // namespace core::rights

namespace core::deps {

// The elements of a comma list of department codes that are whole numbers, in list order.
QList<int> numericElements(const QString &list);

// The comma list of the visible departments for a stored department list that is neither
// "ALL" nor empty: each numeric element followed by all its descendants (as findDepChild gives
// them), in list order; non-numeric elements are skipped, duplicates stay.
using FindDepChild = std::function<QString(int)>;
QString workDeps(const QString &operDeps, const FindDepChild &findDepChild);

// Department visibility for one operator: GWorkDeps ("ALL", the codes, or empty when he sees
// nothing, also when no element of his list is a number) and how the main window's department
// tree is built (the whole structure, his listed departments, or nothing).
struct DepFilter
{
    enum class Tree { All, List, Empty };
    QString workDeps;
    Tree tree = Tree::Empty;
};
DepFilter departmentFilter(const QString &operDeps, const FindDepChild &findDepChild);

// The department list the operator editor stores. `all`: "ALL". Otherwise the listed codes in
// list order, then every numeric element of the stored list that the editing operator could
// not see (not in `visible`), so that saving never drops departments hidden from him.
QString composeDeps(bool all, const QList<int> &listed, const QString &stored, const QSet<int> &visible);

} // namespace core::deps
