#pragma once

#include <QString>

class QWidget;

namespace personnel {

// The windows of one employee that the register and the card open.

// The card of a new employee; returns his USER_ID once he was saved, else 0.
int openNewEmployee(QWidget *parent);
// The card of a stored employee.
void openEmployee(QWidget *parent, int userId);

// The service history of an employee, as he stands now.
struct HistoryArgs
{
    int userId = 0;
    int dep = 0, job = 0, kind = 0, cliN = 0;
    QString fio;
};
// Shows it; returns what the window left in the database (department, job, kind).
HistoryArgs openServiceHistory(QWidget *parent, const HistoryArgs &args);
void openBrigadeHistory(QWidget *parent, int userId, const QString &fio);

} // namespace personnel
