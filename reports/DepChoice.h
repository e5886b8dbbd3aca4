#pragma once

#include "reports/TreeWalk.h"
#include "timeacc/ReportRun.h"

#include <QGroupBox>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QToolButton;

namespace reports {

// The department choice of the one-date reports: "По подразделению" with the department list,
// the picker button and "Включая дочерние подразделения", or "По всем подотчетным
// подразделениям". Remembers the department and the box under the window's own section.
class DepChoice : public QGroupBox
{
    Q_OBJECT

public:
    DepChoice(const QString &iniSection, QWidget *parent);

    QButtonGroup *RGAll = nullptr;   // item 0 one department, 1 all
    QRadioButton *RBDep = nullptr;
    QRadioButton *RBAll = nullptr;
    QComboBox *ComboDep = nullptr;
    QToolButton *BBStr = nullptr;
    QCheckBox *ChIn = nullptr;

    // The department shown (0 when none) and its name.
    int department() const;
    QString departmentName() const;
    void setDepartment(int code);
    bool allDepartments() const;

    // Remembers the shown department and the box (when a department is shown).
    void remember() const;
    // The departments of the run, each once: the operator's tree, the shown department with
    // every department below it, or the shown department alone. Throws db::Error.
    QList<timeacc::Department> departments() const;

    // The departments as a tree walk: the operator's tree for all departments, the subtree of
    // the shown department with the box, or the shown department alone (level -1); each
    // department once. `singleRoot`: all departments under one top department.
    QVector<TreeDepartment> departmentTree(bool *singleRoot) const;

    void BBStrClick();
    void RGAllClick(int item);
    void ComboDepChange();

private:
    QString m_section;
};

// The staff order of the settings ("Отчеты" / "Сортировка", "FIO" by default), by full name.
timeacc::StaffOrder staffOrder();

} // namespace reports
