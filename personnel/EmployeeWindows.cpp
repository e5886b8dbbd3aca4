/*
 * Runs the windows of one employee modally: each function builds its window on the stack, fills
 * it, calls exec() and comes back once it is closed, so results are read straight from the
 * window's members. Where an employee or his brigades are loaded, an exception is reported here
 * and the window is not run.
 */
#include "personnel/EmployeeWindows.h"

#include "common/widgets/ErrorReport.h"
#include "common/widgets/Messages.h"
#include "personnel/TFHistBrig.h"
#include "personnel/TFNewHist.h"
#include "personnel/TFUserCard.h"

#include <QLabel>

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

// The members are filled before FormShow(), and a negative cliN goes in as 0. Only department, job
// and kind are read back; userId, cliN and fio return as given.
HistoryArgs openServiceHistory(QWidget *parent, const HistoryArgs &args)
{
    TFNewHist w(parent);
    w.UID = args.userId;
    w.CD = args.dep;
    w.CJ = args.job;
    w.CTp = args.kind;
    w.CliN = qMax(0, args.cliN);
    w.Label1->setText(args.fio);
    w.FormShow();
    w.exec();
    HistoryArgs after = args;
    after.dep = w.CD;
    after.job = w.CJ;
    after.kind = w.CTp;
    return after;
}

void openBrigadeHistory(QWidget *parent, int userId, const QString &fio)
{
    TFHistBrig w(parent);
    try {
        w.openFor(userId, fio);
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    w.exec();
}

} // namespace personnel
