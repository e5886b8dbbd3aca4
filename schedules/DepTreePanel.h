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
    void depChanged(int code);

private:
    QList<QTreeWidgetItem *> flatNodes() const;
    bool findFrom(int from, bool sayWhenDone);
    void currentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
};
