#pragma once

#include <QWidget>

class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The department tree of the deviation and brigade windows: a copy of the main window's tree
// of the operator's departments with its search, expand and collapse buttons. The chosen node
// carries the state mark 1.
class DepTreePanel : public QWidget
{
    Q_OBJECT

public:
    explicit DepTreePanel(const QString &findHint, QWidget *parent = nullptr);

    QTreeWidget *TreeDep = nullptr;
    QToolButton *SBFindDep = nullptr;
    QToolButton *SBExpand = nullptr;
    QToolButton *SBCollapse = nullptr;
    QString FindS;   // the last search text, upper case

    int CdDep() const;           // code of the chosen node, 0 when none
    QString depName() const;
    // Selects the first node, in tree order, of the department; false when none shows it.
    bool selectDep(int code);

    void SBFindDepClick();   // the find dialog: from the start or on from the chosen node
    void NNextClick();       // on from the chosen node with FindS
    void SBExpandClick();
    void SBCollapseClick();

Q_SIGNALS:
    // The chosen node changed. A move by the window's code is told at once; a move by a key or
    // a click is told once the tree has handled that key or click (its highlight and its
    // current node set), for the node current then: a reader of the department's lists that
    // lets events in cannot run a later key inside an earlier one's handling, which left one
    // department highlighted and another one's people listed.
    void depChanged(int code);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QList<QTreeWidgetItem *> flatNodes() const;
    bool findFrom(int from, bool sayWhenDone);
    void currentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void tell();

    bool m_byInput = false;    // a key or click of the tree is being handled
    bool m_queued = false;     // a move by input waits to be told
    bool m_telling = false;    // depChanged is being handled
    bool m_again = false;      // the node moved while it was
};
