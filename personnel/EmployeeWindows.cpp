#include "personnel/EmployeeWindows.h"

namespace personnel {

int openNewEmployee(QWidget *)
{
    return 0;
}

void openEmployee(QWidget *, int)
{
}

HistoryArgs openServiceHistory(QWidget *, const HistoryArgs &args)
{
    return args;
}

void openBrigadeHistory(QWidget *, int, const QString &)
{
}

} // namespace personnel
