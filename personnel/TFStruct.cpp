/*
 * Lets the user rearrange the department tree in memory and then writes it to the database as a
 * whole. The constructor fills TreeDep through MainDM->BuildTree; the handlers take the current
 * node, ask TFNewLevel for a department where one is needed, and change the widget through
 * addLevel, addSubLevel, moveBranch or the take and insert steps. The edits stay in the widget
 * until BBCheckClick flattens it with treeRows and passes the rows to structure::save, so leaving
 * earlier drops them. After a failed load, editing and saving stay disabled.
 */
#include "personnel/TFStruct.h"

#include "common/widgets/GridKit.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "personnel/Structure.h"
#include "personnel/TFNewLevel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

namespace {

// A node with no stored code gives 0.
int codeOf(const QTreeWidgetItem *node)
{
    return node->data(0, core::DepCodeRole).toInt();
}

QString quoted(const QString &s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Starts at the parent, so a node does not count as above itself; moveBranch tests that case
// separately.
bool isAbove(const QTreeWidgetItem *ancestor, const QTreeWidgetItem *node)
{
    for (const QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

// Takes the node out of the tree (with its branch) and returns it.
QTreeWidgetItem *takeNode(QTreeWidget *tree, QTreeWidgetItem *node)
{
    // Taking a node out deletes nothing: the caller owns it and has to insert it again or delete
    // it.
    if (QTreeWidgetItem *p = node->parent())
        return p->takeChild(p->indexOfChild(node));
    return tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
}

// Removes the node and everything under it.
void removeNode(QTreeWidget *tree, QTreeWidgetItem *node)
{
    // Deleting an item deletes its children too, so pointers to nodes of the branch must not be
    // used afterwards.
    delete takeNode(tree, node);
}

} // namespace

TFStruct::TFStruct(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FStruct"));
    setWindowTitle(QStringLiteral("Структура предприятия"));
    core::setHelpContext(this, 121);

    auto tool = [this](const QString &name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    SBLevel = tool(QStringLiteral("SBLevel"), QStringLiteral("Уровень"), QStringLiteral("Добавить уровень"));
    SBSubLevel = tool(QStringLiteral("SBSubLevel"), QStringLiteral("Подуровень"), QStringLiteral("Добавить подуровень"));
    SBDel = tool(QStringLiteral("SBDel"), QStringLiteral("Удалить"), QStringLiteral("Удалить уровень"));
    SBMove = tool(QStringLiteral("SBMove"), QStringLiteral("Переподчинить"),
                  QStringLiteral("Переподчинить подразделение со всеми вложенными"));
    SBUp = tool(QStringLiteral("SBUp"), QStringLiteral("Вверх"), QStringLiteral("Сдвинуть подразделение вверх"));
    SBDown = tool(QStringLiteral("SBDown"), QStringLiteral("Вниз"), QStringLiteral("Сдвинуть подразделение вниз"));
    SBExpand = tool(QStringLiteral("SBExpand"), QStringLiteral("Развернуть"), QStringLiteral("Развернуть"));
    SBCollapse = tool(QStringLiteral("SBCollapse"), QStringLiteral("Свернуть"), QStringLiteral("Свернуть"));

    TreeDep = new QTreeWidget(this);
    TreeDep->setObjectName(QStringLiteral("TreeDep"));
    gridkit::keepColumnsOnClick(TreeDep);
    TreeDep->setHeaderHidden(true);
    TreeDep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BBCheck = core::makeButton(this, QStringLiteral("BBCheck"), QStringLiteral("Сохранить"));
    BBStop = core::makeButton(this, QStringLiteral("BBStop"), QStringLiteral("Выход"));

    auto *tools = new QHBoxLayout;
    for (QToolButton *b : {SBLevel, SBSubLevel, SBDel, SBMove, SBUp, SBDown})
        tools->addWidget(b);
    tools->addStretch(1);
    tools->addWidget(SBExpand);
    tools->addWidget(SBCollapse);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(tools);
    lay->addWidget(TreeDep, 1);
    lay->addLayout(core::buttonRow({}, {BBCheck, BBStop}));
    resize(640, 600);

    connect(SBLevel, &QToolButton::clicked, this, &TFStruct::SBLevelClick);
    connect(SBSubLevel, &QToolButton::clicked, this, &TFStruct::SBSubLevelClick);
    connect(SBDel, &QToolButton::clicked, this, &TFStruct::SBDelClick);
    connect(SBMove, &QToolButton::clicked, this, &TFStruct::SBMoveClick);
    connect(SBUp, &QToolButton::clicked, this, &TFStruct::SBUpClick);
    connect(SBDown, &QToolButton::clicked, this, &TFStruct::SBDownClick);
    connect(SBExpand, &QToolButton::clicked, this, &TFStruct::SBExpandClick);
    connect(SBCollapse, &QToolButton::clicked, this, &TFStruct::SBCollapseClick);
    connect(BBCheck, &QPushButton::clicked, this, &TFStruct::BBCheckClick);
    connect(BBStop, &QPushButton::clicked, this, &QDialog::reject);
    // Connected before the tree is filled, so a current node set during the filling is marked too.
    connect(TreeDep, &QTreeWidget::currentItemChanged, this, &TFStruct::TreeDepChange);

    // The whole structure, to any depth, and every department not placed in it.
    try {
        MainDM->BuildTree(TreeDep, true, QString());
    } catch (const std::exception &e) {
        // A tree that could not be read whole is never written back: that would wipe the table.
        TreeDep->clear();
        for (QWidget *w : std::initializer_list<QWidget *>{BBCheck, SBLevel, SBSubLevel, SBDel, SBMove, SBUp, SBDown})
            w->setEnabled(false);
        core::reportException(e);
    }
}

// Moves the mark 1 from the node just left to the new current one. Either pointer can be null:
// there is no previous node at the first selection and no current one once the tree is emptied.
void TFStruct::TreeDepChange(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (previous)
        previous->setData(0, core::DepStateRole, 0);
    if (current)
        current->setData(0, core::DepStateRole, 1);
}

QTreeWidgetItem *TFStruct::referenceNode() const
{
    if (QTreeWidgetItem *cur = TreeDep->currentItem())
        return cur;
    // itemAt takes viewport coordinates, so this is the row at the top of the visible part, which
    // after scrolling need not be the first node of the tree. An empty tree gives null.
    return TreeDep->itemAt(0, 0);
}

// Searches depth first, a parent before its children, and returns the first node with the code or
// null. A hit also ends the loops above it, so the rest of the tree is not visited.
QTreeWidgetItem *TFStruct::findNode(int code) const
{
    QTreeWidgetItem *found = nullptr;
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *n) {
        if (found)
            return;
        if (codeOf(n) == code) {
            found = n;
            return;
        }
        for (int i = 0; i < n->childCount() && !found; ++i)
            walk(n->child(i));
    };
    for (int i = 0; i < TreeDep->topLevelItemCount() && !found; ++i)
        walk(TreeDep->topLevelItem(i));
    return found;
}

// Flattens the tree in the order seen on screen when it is fully expanded, a parent ahead of its
// children. A with child B, followed by C, gives A at 0, B at 1 with A as its parent, and C at 2.
QList<core::StructRow> TFStruct::treeRows() const
{
    QList<core::StructRow> rows;
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *n) {
        core::StructRow r;
        r.child = codeOf(n);
        // A top node leaves `parent` at the default of StructRow.
        if (n->parent())
            r.parent = codeOf(n->parent());
        // The size before the append, so positions run through the whole tree and do not start
        // again under each parent.
        r.pos = int(rows.size());
        r.name = n->text(0);
        rows.append(r);
        for (int i = 0; i < n->childCount(); ++i)
            walk(n->child(i));
    };
    for (int i = 0; i < TreeDep->topLevelItemCount(); ++i)
        walk(TreeDep->topLevelItem(i));
    return rows;
}

// Puts the department under the parent of `reference`, or at the top when there is no reference or
// it is a top node itself. If the department is already in the tree, its old node is deleted with
// everything under it and a new one is made. False means that the tree was not changed.
bool TFStruct::addLevel(QTreeWidgetItem *reference, int code, const QString &name)
{
    // Here the old node would be the reference itself, and it would be deleted before its parent
    // is read below.
    if (reference && codeOf(reference) == code)
        return false;
    if (QTreeWidgetItem *old = findNode(code)) {
        // Placing an ancestor beside its own descendant would take the reference away with it.
        if (reference && isAbove(old, reference)) {
            core::showError(QStringLiteral("Подразделение ") + quoted(old->text(0))
                                + QStringLiteral(" уже является родителем подразделения ") + quoted(reference->text(0))
                                + QStringLiteral(". Невозможно добавить его на этот уровень!"),
                            this);
            return false;
        }
        removeNode(TreeDep, old);
    }
    // The reference still exists after the removal, since the tests above ensure that it was
    // neither the old node nor under it.
    QTreeWidgetItem *parent = reference ? reference->parent() : nullptr;
    QTreeWidgetItem *node = core::addDepNode(TreeDep, parent, name, code);
    TreeDep->setCurrentItem(node);
    return true;
}

// Follows the rules of addLevel, but the new node goes inside `parent`. A department that is
// already its child is deleted and made again.
bool TFStruct::addSubLevel(QTreeWidgetItem *parent, int code, const QString &name)
{
    if (!parent || codeOf(parent) == code)
        return false;
    if (QTreeWidgetItem *old = findNode(code)) {
        // Deleting an ancestor would delete `parent` with it and leave the pointer used below
        // dangling.
        if (isAbove(old, parent)) {
            core::showError(QStringLiteral("Подразделение ") + quoted(old->text(0))
                                + QStringLiteral(" уже является родителем подразделения ") + quoted(parent->text(0))
                                + QStringLiteral(". Невозможно добавить его как подуровень!"),
                            this);
            return false;
        }
        removeNode(TreeDep, old);
    }
    QTreeWidgetItem *node = core::addDepNode(TreeDep, parent, name, code);
    parent->setExpanded(true);
    TreeDep->setCurrentItem(node);
    return true;
}

// Moves the node itself with its whole branch, where the two add methods make a new node. It
// becomes the last child of the target, even if the target was its parent already. A parent code
// that is not in the tree gives false.
bool TFStruct::moveBranch(QTreeWidgetItem *node, int newParentCode)
{
    QTreeWidgetItem *target = findNode(newParentCode);
    if (!node || !target)
        return false;
    // In a chain A, B, C, moving A under C would take C out of the tree along with A and then hang
    // A below its own descendant.
    if (target == node || isAbove(node, target)) {
        core::showError(QStringLiteral("Невозможно переподчинить подразделение ") + quoted(node->text(0))
                            + QStringLiteral(" подчиненному ему подразделению!"),
                        this);
        return false;
    }
    QTreeWidgetItem *moved = takeNode(TreeDep, node);
    target->addChild(moved);
    target->setExpanded(true);
    // Every node of the moved department opens one level.
    const int code = codeOf(moved);
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *n) {
        if (codeOf(n) == code)
            n->setExpanded(true);
        for (int i = 0; i < n->childCount(); ++i)
            walk(n->child(i));
    };
    for (int i = 0; i < TreeDep->topLevelItemCount(); ++i)
        walk(TreeDep->topLevelItem(i));
    TreeDep->setCurrentItem(moved);
    return true;
}

void TFStruct::SBLevelClick()
{
    QTreeWidgetItem *reference = referenceNode();
    TFNewLevel dlg(this);
    // The dialog gets the code of the reference, or 0 when the tree is empty.
    dlg.CPar = reference ? codeOf(reference) : 0;
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The result is not needed: addLevel reports a refusal itself, and its silent false means that
    // the chosen department is the reference.
    addLevel(reference, dlg.CDp, dlg.NDp);
}

void TFStruct::SBSubLevelClick()
{
    // Needs a real selection, without the fallback of referenceNode, because the new node goes
    // inside this one.
    QTreeWidgetItem *parent = TreeDep->currentItem();
    if (!parent) {
        core::showError(QStringLiteral("Родительское подразделение не выбрано!"), this);
        return;
    }
    TFNewLevel dlg(this);
    dlg.CPar = codeOf(parent);
    dlg.setWindowTitle(QStringLiteral("Новый подуровень для подразделения ") + quoted(parent->text(0)));
    if (dlg.exec() != QDialog::Accepted)
        return;
    addSubLevel(parent, dlg.CDp, dlg.NDp);
}

void TFStruct::SBDelClick()
{
    QTreeWidgetItem *node = TreeDep->currentItem();
    if (!node)
        return;
    // Asked first because the window has no undo for a removed branch.
    if (!core::askYesNo(QStringLiteral("Удалить подразделение из дерева со всеми подчиненными подразделениями?"), this))
        return;
    removeNode(TreeDep, node);
}

void TFStruct::SBMoveClick()
{
    QTreeWidgetItem *node = TreeDep->currentItem();
    if (!node) {
        core::showError(QStringLiteral("Подразделение не выбрано!"), this);
        return;
    }
    TFNewLevel dlg(this);
    // The dialog is used in reverse here: CPar is the department being moved, and CDp comes back
    // as its new parent.
    dlg.CPar = codeOf(node);
    dlg.setWindowTitle(QStringLiteral("Переподчинить подразделение ") + quoted(node->text(0)));
    dlg.GB->setTitle(QStringLiteral("Выберите родительское подразделение:"));
    if (dlg.exec() != QDialog::Accepted)
        return;
    moveBranch(node, dlg.CDp);
}

void TFStruct::SBUpClick()
{
    QTreeWidgetItem *node = TreeDep->currentItem();
    if (!node) {
        core::showError(QStringLiteral("Подразделение не выбрано!"), this);
        return;
    }
    // Read before the node is taken out, as parent() is null after that.
    QTreeWidgetItem *parent = node->parent();
    const int i = parent ? parent->indexOfChild(node) : TreeDep->indexOfTopLevelItem(node);
    // The first sibling stays where it is; this button does not move a node to another parent.
    if (i <= 0)
        return;
    // The view forgets the expanded state of an item taken out, so it is saved here and set again
    // after the insertion.
    const bool expanded = node->isExpanded();
    takeNode(TreeDep, node);
    // With siblings X, Y, Z and Z at 2, taking Z leaves X, Y, and inserting at 1 gives X, Z, Y.
    if (parent)
        parent->insertChild(i - 1, node);
    else
        TreeDep->insertTopLevelItem(i - 1, node);
    node->setExpanded(expanded);
    // Taking the node out made another one current; this brings it back, so that repeated clicks
    // keep moving the same department.
    TreeDep->setCurrentItem(node);
}

void TFStruct::SBDownClick()
{
    QTreeWidgetItem *node = TreeDep->currentItem();
    if (!node) {
        core::showError(QStringLiteral("Подразделение не выбрано!"), this);
        return;
    }
    QTreeWidgetItem *parent = node->parent();
    const int count = parent ? parent->childCount() : TreeDep->topLevelItemCount();
    const int i = parent ? parent->indexOfChild(node) : TreeDep->indexOfTopLevelItem(node);
    // The last sibling stays in place. For the others, i + 1 is still a valid place once the list
    // is one shorter.
    if (i + 1 >= count)
        return;
    const bool expanded = node->isExpanded();
    takeNode(TreeDep, node);
    // The index counts the siblings without the node: X at 0 of X, Y, Z leaves Y, Z, and inserting
    // at 1 gives Y, X, Z.
    if (parent)
        parent->insertChild(i + 1, node);
    else
        TreeDep->insertTopLevelItem(i + 1, node);
    node->setExpanded(expanded);
    TreeDep->setCurrentItem(node);
}

void TFStruct::SBExpandClick()
{
    TreeDep->expandAll();
}

void TFStruct::SBCollapseClick()
{
    TreeDep->collapseAll();
    // Looked up after the collapse, so it is the row now at the top; opening it shows its first
    // level. An empty tree gives null.
    if (QTreeWidgetItem *top = TreeDep->itemAt(0, 0))
        top->setExpanded(true);
}

void TFStruct::BBCheckClick()
{
    // A direct call of the slot does not pass through the button, so the disabled state set after
    // a failed load is tested here too.
    if (!BBCheck->isEnabled())
        return;
    try {
        // The window stays open either way, so after an error the edited tree is still there for
        // another try.
        personnel::structure::save(MainDM->pFIBdbUrv, treeRows());
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Ошибка при сохранении данных! ") + core::reasonOf(e), this);
        return;
    }
    core::showInformation(QStringLiteral("Сохранение выполнено."), this);
}
