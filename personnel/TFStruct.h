#pragma once

#include "core/DepTree.h"

#include <QDialog>

class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Структура предприятия": the department tree, edited in memory and written back whole by
// "Сохранить"; "Выход" drops unsaved changes.
class TFStruct : public QDialog
{
    Q_OBJECT

public:
    explicit TFStruct(QWidget *parent = nullptr);

    QToolButton *SBLevel = nullptr;
    QToolButton *SBSubLevel = nullptr;
    QToolButton *SBDel = nullptr;
    QToolButton *SBMove = nullptr;
    QToolButton *SBUp = nullptr;
    QToolButton *SBDown = nullptr;
    QToolButton *SBExpand = nullptr;
    QToolButton *SBCollapse = nullptr;
    QTreeWidget *TreeDep = nullptr;
    QPushButton *BBCheck = nullptr;
    QPushButton *BBStop = nullptr;

    void SBLevelClick();
    void SBSubLevelClick();
    void SBDelClick();
    void SBMoveClick();
    void SBUpClick();
    void SBDownClick();
    void SBExpandClick();
    void SBCollapseClick();
    void BBCheckClick();

    // The edits behind the commands, once the department is chosen; each refuses with its
    // message and returns false where the tree would lose or loop a branch.
    bool addLevel(QTreeWidgetItem *reference, int code, const QString &name);
    bool addSubLevel(QTreeWidgetItem *parent, int code, const QString &name);
    bool moveBranch(QTreeWidgetItem *node, int newParentCode);

    // The first node of the department in tree order, or null.
    QTreeWidgetItem *findNode(int code) const;
    // The rows that "Сохранить" writes: every node in tree order, POS running from 0.
    QList<core::StructRow> treeRows() const;

private:
    void TreeDepChange(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    QTreeWidgetItem *referenceNode() const;
};
