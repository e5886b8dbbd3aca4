/*
 * Lets the user pick one department from a copy of the main window's department tree. The
 * constructor fills the tree, selection changes move a state mark from node to node, and a
 * confirmed choice stores the code and name before the dialog closes. The caller should read CdDep
 * and NDep only after an accepted result, since cancelling leaves them untouched.
 */
#include "core/TFFindDep.h"

#include "common/widgets/GridKit.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFFindDep::TFFindDep(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FFindDep"));
    setWindowTitle(QStringLiteral("Поиск подразделения в структуре предприятия"));
    core::setHelpContext(this, 66);

    TreeDep = new QTreeWidget(this);
    TreeDep->setObjectName(QStringLiteral("TreeDep"));
    gridkit::keepColumnsOnClick(TreeDep);
    TreeDep->setHeaderHidden(true);
    core::copyDepTree(core::mainTreeDep(), TreeDep);
    if (QTreeWidgetItem *first = TreeDep->topLevelItem(0))
        first->setExpanded(true);

    auto *bExpand = new QPushButton(QStringLiteral("Развернуть"), this);
    bExpand->setObjectName(QStringLiteral("BBExpand"));
    auto *bCollapse = new QPushButton(QStringLiteral("Свернуть"), this);
    bCollapse->setObjectName(QStringLiteral("BBCollapse"));
    auto *bChoose = new QPushButton(QStringLiteral("Выбрать"), this);
    bChoose->setObjectName(QStringLiteral("BBChoose"));
    bChoose->setDefault(true);
    auto *bCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bCancel->setObjectName(QStringLiteral("BBCancel"));

    connect(bExpand, &QPushButton::clicked, this, &TFFindDep::BBExpandClick);
    connect(bCollapse, &QPushButton::clicked, this, &TFFindDep::BBCollapseClick);
    connect(bChoose, &QPushButton::clicked, this, &TFFindDep::BBChooseClick);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(TreeDep, &QTreeWidget::itemDoubleClicked, this, [this] { BBChooseClick(); });
    // Connected after the tree is filled, so filling it does not run the handler.
    connect(TreeDep, &QTreeWidget::currentItemChanged, this, &TFFindDep::TreeDepChange);

    QHBoxLayout *buttons = core::buttonRow({bExpand, bCollapse}, {bChoose, bCancel});
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(TreeDep, 1);
    lay->addLayout(buttons);
    resize(480, 520);
}

void TFFindDep::BBExpandClick()
{
    TreeDep->expandAll();
}

void TFFindDep::BBCollapseClick()
{
    TreeDep->collapseAll();
    // collapseAll() closes the root too, so the first one is reopened to keep its direct children
    // visible; an empty tree gives null here.
    if (QTreeWidgetItem *first = TreeDep->topLevelItem(0))
        first->setExpanded(true);
}

void TFFindDep::TreeDepChange(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    // Keeps the mark on the current node only: going from A to B writes 0 to A, then 1 to B.
    // Either pointer can be null, as previous is on the first move.
    if (previous)
        previous->setData(0, core::DepStateRole, 0);
    if (current)
        current->setData(0, core::DepStateRole, 1);
}

void TFFindDep::BBChooseClick()
{
    QTreeWidgetItem *node = TreeDep->currentItem();
    // Being current is not enough: Qt can make a row current without selecting it, for instance
    // when the tree receives focus, and that must not count as a choice.
    if (!node || !node->isSelected()) {
        core::showInformation(QStringLiteral("Подразделение не выбрано!"), this);
        return;
    }
    // Both results are set before accept(), so they are ready when exec() returns; toInt() yields
    // 0 if the node holds no numeric code.
    CdDep = node->data(0, core::DepCodeRole).toInt();
    NDep = node->text(0);
    accept();
}
