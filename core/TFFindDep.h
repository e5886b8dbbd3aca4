#pragma once

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

// Department picker ("Поиск подразделения в структуре предприятия"): a copy of the main
// window's department tree. On Accepted the caller reads CdDep and NDep.
class TFFindDep : public QDialog
{
    Q_OBJECT

public:
    explicit TFFindDep(QWidget *parent = nullptr);

    int CdDep = 0;
    QString NDep;
    QTreeWidget *TreeDep = nullptr;

    void BBExpandClick();
    void BBCollapseClick();
    void BBChooseClick();

private:
    void TreeDepChange(QTreeWidgetItem *current, QTreeWidgetItem *previous);
};
