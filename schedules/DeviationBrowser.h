#pragma once

#include "schedules/Deviations.h"

#include <QWidget>

class DepTreePanel;
class PeriodBar;
class QLabel;
class QMenu;
class QMenuBar;
class QTableView;
class QToolButton;
class TFFindCli;

namespace db {
class DataSet;
}

// The department-and-employee browser of the absence, leave-pass and overtime windows: the
// period of months, the department tree, the employees of the chosen department in the period
// and, on the right, the records of the current employee that the window places there.
// The variant (BrowserKind) sets the caption, the period rule and how messages are shown.
class DeviationBrowser : public QWidget
{
    Q_OBJECT

public:
    DeviationBrowser(schedules::deviations::BrowserKind kind, QWidget *parent = nullptr);
    ~DeviationBrowser() override;

    const schedules::deviations::BrowserKind Kind;
    QDateTime DG1;
    QDateTime DG2;

    PeriodBar *Period = nullptr;
    DepTreePanel *Tree = nullptr;
    db::DataSet *QSotr = nullptr;
    QTableView *DBGridSt = nullptr;
    QLabel *Panel4 = nullptr;    // "  Сотрудники (n чел)"
    QLabel *Panel1 = nullptr;    // the employee's FIO above the records
    QLabel *Panel2 = nullptr;    // status line
    QToolButton *SBFind = nullptr;
    TFFindCli *FindCli = nullptr;

    // The window's records go here (right of the employees).
    void setRecordsWidget(QWidget *w);

    int CdDep() const;
    int currentUserId() const;   // 0 when none
    // Opens a window's records of one employee over the browser's period (parameters pID,
    // pD1, pD2) and goes to the last; closed for no employee. Errors are shown.
    void readRecords(db::DataSet *ds, int userId) const;
    QString currentFio() const;

    // Applies the settings and shows the opening period (keptStart: the leave-pass window's
    // stored start month).
    void openPeriod(const QDate &today, const QDate &keptStart = {});
    // The period bar changed: new period, employees read again, the same employee made current.
    void ComboNDatExit();
    // Employee search by name or number (Ctrl+M).
    void SBFindClick();
    // Adds the menus every browser window has: "Вид " (unfold and fold the department tree)
    // and "Поиск " (department, next department, employee), wired to the browser. Returns the
    // search menu for the window's own items.
    QMenu *addTreeMenus(QMenuBar *menu);
    // Search of an employee's month (leave passes, overtime): true when the employee is current
    // afterwards; *month is the first day of the chosen month.
    bool findMonth(const QString &caption, const QString &groupCaption, QDate *month);

Q_SIGNALS:
    // The current employee changed (0: none): the window reads its records again.
    void employeeChanged(int userId);
    // Focus for the records after a search.
    void focusRecords();

private:
    void depChanged(int code);
    void openEmployees(int keepUserId);
    void message(const QString &text);
    void employeeScrolled();
};
