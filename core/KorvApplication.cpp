#include "core/KorvApplication.h"

#include "common/widgets/ErrorReport.h"
#include "common/widgets/Help.h"
#include "core/ProgramWait.h"
#include "core/TMainDM.h"
#include "db/ServerWait.h"

#include <QKeyEvent>
#include <QThread>

namespace core {

KorvApplication::KorvApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // The hook is installed by the start-up; until then errors show their own text.
    core::setExceptionHookInstalled(false);
}

bool KorvApplication::notify(QObject *receiver, QEvent *event)
{
    if (m_help && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        const int context = helpContextForF1(QApplication::focusWidget());
        if (context > 0) {
            m_help(context);
            return true;
        }
    }
    try {
        // Each event of the window thread is a piece of work with its own wait for the server:
        // whatever it reads or writes, a server that stops answering is shown and offered to be
        // left (core/ProgramWait.h).
        std::unique_ptr<db::ServerWait> wait;
        if (MainDM && QThread::currentThread() == thread())
            wait = actionWait();
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showException(e, exceptionHookInstalled());
    } catch (...) {
        showError(QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}

void KorvApplication::requestQuit()
{
    m_quitRequested = true;
    // Nobody waits any more for what the server has not answered.
    db::ServerWait::stopForEnd();
    QCoreApplication::exit(0);
}

} // namespace core
