/*
 * Shows a copy of the main window's department tree, searches it by text and reports the chosen
 * node's code through depChanged. A change of the current node lands in currentChanged, which
 * moves the state mark and then calls tell at once or queues it, depending on whether eventFilter
 * has just seen a key or mouse event. The searches work on the list from flatNodes, so going on
 * from a node means going on from its index there. The copy is taken in the constructor, so the
 * main tree has to be filled first.
 */
#include "schedules/DepTreePanel.h"

#include "common/widgets/GridKit.h"
#include "common/widgets/Messages.h"
#include "core/TFFind.h"
#include "core/TMainDM.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

DepTreePanel::DepTreePanel(const QString &findHint, QWidget *parent)
    : QWidget(parent)
{
    TreeDep = new QTreeWidget(this);
    TreeDep->setObjectName(QStringLiteral("TreeDep"));
    gridkit::keepColumnsOnClick(TreeDep);
    TreeDep->setHeaderHidden(true);
    core::copyDepTree(core::mainTreeDep(), TreeDep);
    // The top node, the node after it and that node's first child are expanded.
    if (QTreeWidgetItem *top = TreeDep->topLevelItem(0)) {
        top->setExpanded(true);
        QTreeWidgetItem *next = top->childCount() > 0 ? top->child(0) : TreeDep->topLevelItem(1);
        if (next) {
            next->setExpanded(true);
            if (next->childCount() > 0)
                next->child(0)->setExpanded(true);
        }
    }
    auto tool = [this](const QString &name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    SBFindDep = tool(QStringLiteral("SBFindDep"), QStringLiteral("Поиск"), findHint);
    SBExpand = tool(QStringLiteral("SBExpand"), QStringLiteral("Развернуть"), QStringLiteral("Развернуть"));
    SBCollapse = tool(QStringLiteral("SBCollapse"), QStringLiteral("Свернуть"), QStringLiteral("Свернуть"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SBFindDep);
    buttons->addWidget(SBExpand);
    buttons->addWidget(SBCollapse);
    buttons->addStretch(1);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(buttons);
    lay->addWidget(TreeDep, 1);

    connect(SBFindDep, &QToolButton::clicked, this, &DepTreePanel::SBFindDepClick);
    connect(SBExpand, &QToolButton::clicked, this, &DepTreePanel::SBExpandClick);
    connect(SBCollapse, &QToolButton::clicked, this, &DepTreePanel::SBCollapseClick);
    connect(TreeDep, &QTreeWidget::currentItemChanged, this, &DepTreePanel::currentChanged);
    // Keys go to the tree and mouse events to its viewport, so both are watched; without either
    // filter, moves by that input would be told at once.
    TreeDep->installEventFilter(this);
    TreeDep->viewport()->installEventFilter(this);
}

bool DepTreePanel::eventFilter(QObject *, QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // The zero timer clears the flag when the event loop runs again, after the tree has
        // handled this input; more input before that starts no second timer.
        if (!m_byInput) {
            m_byInput = true;
            QTimer::singleShot(0, this, [this] { m_byInput = false; });
        }
        break;
    default:
        break;
    }
    return false;
}

int DepTreePanel::CdDep() const
{
    QTreeWidgetItem *node = TreeDep->currentItem();
    return node ? node->data(0, core::DepCodeRole).toInt() : 0;
}

QString DepTreePanel::depName() const
{
    QTreeWidgetItem *node = TreeDep->currentItem();
    return node ? node->text(0) : QString();
}

QList<QTreeWidgetItem *> DepTreePanel::flatNodes() const
{
    QList<QTreeWidgetItem *> out;
    // A node comes before its children: top A with children B and C, followed by top D, gives A,
    // B, C, D.
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *n) {
        out.append(n);
        for (int i = 0; i < n->childCount(); ++i)
            walk(n->child(i));
    };
    for (int i = 0; i < TreeDep->topLevelItemCount(); ++i)
        walk(TreeDep->topLevelItem(i));
    return out;
}

bool DepTreePanel::selectDep(int code)
{
    for (QTreeWidgetItem *n : flatNodes())
        if (n->data(0, core::DepCodeRole).toInt() == code) {
            // Outside tree input and a running depChanged, the listeners have handled the new
            // department before this call returns; DeviationBrowser's searches count on that. A
            // node already current sends nothing.
            TreeDep->setCurrentItem(n);
            TreeDep->scrollToItem(n);
            return true;
        }
    return false;
}

bool DepTreePanel::findFrom(int from, bool sayWhenDone)
{
    const QList<QTreeWidgetItem *> nodes = flatNodes();
    // FindS must be upper case already, as just the node text is converted. The search stops at
    // the last node and does not wrap.
    for (int i = qMax(0, from); i < nodes.size(); ++i)
        if (nodes.at(i)->text(0).toUpper().contains(FindS)) {
            TreeDep->setCurrentItem(nodes.at(i));
            TreeDep->scrollToItem(nodes.at(i));
            return true;
        }
    if (sayWhenDone)
        core::showInformation(QStringLiteral("Поиск закончен!"), this);
    return false;
}

void DepTreePanel::SBFindDepClick()
{
    // indexOf gives -1 without a current node, so the search starts at 0; with node 4 current it
    // starts at 5.
    const int after = flatNodes().indexOf(TreeDep->currentItem()) + 1;
    TFFind dlg(this);
    dlg.Edit1->setText(FindS);
    const int result = dlg.exec();
    if (result == QDialog::Rejected)
        return;
    FindS = dlg.Edit1->text().toUpper();
    if (result == TFFind::mrYes)
        findFrom(0, false);
    else
        findFrom(after, true);
    TreeDep->setFocus();
}

void DepTreePanel::NNextClick()
{
    findFrom(flatNodes().indexOf(TreeDep->currentItem()) + 1, true);
}

void DepTreePanel::SBExpandClick()
{
    TreeDep->expandAll();
}

void DepTreePanel::SBCollapseClick()
{
    TreeDep->collapseAll();
    if (QTreeWidgetItem *top = TreeDep->topLevelItem(0))
        top->setExpanded(true);
}

void DepTreePanel::currentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (previous)
        previous->setData(0, core::DepStateRole, 0);
    if (current)
        current->setData(0, core::DepStateRole, 1);
    if (!m_byInput) {
        tell();
        return;
    }
    // Several moves before the queued call runs give one depChanged, for the node current by then.
    if (!m_queued) {
        m_queued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_queued = false;
            tell();
        }, Qt::QueuedConnection);
    }
}

// Tells the node current now; a move while that is handled is told after it, never inside it.
void DepTreePanel::tell()
{
    if (m_telling) {
        m_again = true;
        return;
    }
    const QScopedValueRollback<bool> telling(m_telling, true);
    // If a listener answers depChanged(5) by moving to department 7, the inner tell just sets
    // m_again, and the loop then sends 7 after the handling of 5 has ended.
    do {
        m_again = false;
        Q_EMIT depChanged(CdDep());
    } while (m_again);
}
