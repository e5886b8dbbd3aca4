#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QComboBox;
class QLabel;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class QWidget;

// Parts that the timesheet and report windows share: the lists of the operator's departments,
// employees and brigades with their scope buttons, the department picker, and the status label
// and progress bar at the foot of the window.

namespace timeacc {

using CodeNames = QList<QPair<int, QString>>;

// The operator's departments (by name), employees (by name) and brigades ("department / code
// name"), as the main window's lists hold them. Throw db::Error.
CodeNames operatorDepartments();
CodeNames operatorEmployees();
CodeNames operatorBrigades();

// An editable list that the operator may type into to find a row.
QComboBox *lookupCombo(QWidget *parent, const QString &name);
// The rows. A list filled again keeps what it showed: its row when the rows still hold it, or
// the text typed into it; no row chosen else. No handler of the list hears of the filling.
void fillCombo(QComboBox *combo, const CodeNames &rows);
// The list shows one of its rows (typed text that names none is no choice).
bool chosen(const QComboBox *combo);

// A scope chosen by its list: choosing a row in `self` checks its button and empties every other
// list of `scopes`. A list emptied (no row) changes nothing.
struct ScopeList
{
    QComboBox *combo = nullptr;
    QRadioButton *button = nullptr;
    QString missing = {};   // the refusal when the button is checked and the list shows no row
};
void scopeChosen(QComboBox *self, const QList<ScopeList> &scopes);
// Empties the lists without telling their scope rules.
void clearScopes(const QList<ScopeList> &scopes);
// Wires the scope rules in `form`: a row chosen in a list runs scopeChosen, typing in a list
// that takes typing checks its button (so the text typed, found or not, is what the run is
// for), and checking `all` empties every list.
void wireScopes(QWidget *form, const QList<ScopeList> &scopes, QRadioButton *all);
// An editable list whose typed text names one of its rows exactly (case and outer blanks
// aside) shows that row.
void takeTypedRow(QComboBox *combo);
// The first scope whose button is checked while its list shows no row (after takeTypedRow):
// its refusal; "" when none.
QString scopeRefusal(const QList<ScopeList> &scopes);
// The department, employee and brigade scopes of the timesheet windows, with their refusals
// ("Выберите подразделение!", "Выберите сотрудника!", "Выберите бригаду!").
QList<ScopeList> timesheetScopes(QComboBox *departments, QRadioButton *departmentButton, QComboBox *employees,
                                 QRadioButton *employeeButton, QComboBox *brigades, QRadioButton *brigadeButton);

// The month, year and department last chosen in the timesheet windows (settings [Табель]
// "Месяц", "Год", "Отдел"): read into the month list, the year field and the department list
// (a month or year never saved or outside the field's range: this month), and written back
// when a run starts (the department only when the list shows one).
void restoreMonthChoice(QComboBox *months, QSpinBox *year, QComboBox *departments);
void rememberMonthChoice(const QComboBox *months, const QSpinBox *year, const QComboBox *departments);

// The department picker; the picked department becomes the list's row when the list holds it.
void pickDepartment(QWidget *parent, QComboBox *departments);

// The status label "LL" (navy, bold) and the progress bar "PBar" (at 0) of a report window.
QLabel *statusLabel(QWidget *form, const QString &name = QStringLiteral("LL"), bool emphasised = true);
QProgressBar *progressBar(QWidget *form);

} // namespace timeacc
