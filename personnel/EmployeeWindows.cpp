#include "personnel/EmployeeWindows.h"

#include "core/ErrorReport.h"
#include "core/Messages.h"
#include "personnel/TFUserCard.h"

namespace personnel {

int openNewEmployee(QWidget *parent)
{
    TFUserCard card(parent);
    card.NewCard = true;
    card.exec();
    return card.UID;
}

void openEmployee(QWidget *parent, int userId)
{
    TFUserCard card(parent);
    try {
        if (!card.loadEmployee(userId)) {
            core::showInformation(QStringLiteral("Сотрудник удален другим пользователем."), parent);
            return;
        }
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    card.ManualCreate();
    card.exec();
}

HistoryArgs openServiceHistory(QWidget *, const HistoryArgs &args)
{
    return args;
}

void openBrigadeHistory(QWidget *, int, const QString &)
{
}

} // namespace personnel
