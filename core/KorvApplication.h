#pragma once

#include "common/widgets/ErrorReport.h"

#include <QApplication>
#include <exception>
#include <functional>

namespace core {

// The office program's application object. notify() catches what escapes an event handler:
// once the exception hook is installed (start-up), the engine's foreign-key, unique-key and
// duplicate-value errors get the program's own texts; every other error is shown with its
// own text, as the default error display does. The operation that failed is abandoned and
// the program goes on. F1 asks the help handler for the focused window's help context. Every
// event of the window thread waits for the server as core/ProgramWait.h says.
class KorvApplication : public QApplication
{
    Q_OBJECT

public:
    KorvApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // A request to end the program from outside (SIGTERM at logout or shutdown, SIGINT from a
    // terminal): every wait for the server stops at once (db::ServerWait::stopForEnd), every
    // running event loop ends at once, so open dialogs and message boxes
    // return as cancelled and the main window's loop ends without the exit question; the
    // program entry then frees the windows and the data module, which rolls back what is
    // still open and detaches the database. Loops started afterwards end at once too.
    void requestQuit();
    bool quitRequested() const { return m_quitRequested; }

    // The hook's state lives with the error display (common/widgets/ErrorReport.h).
    void setExceptionHookInstalled(bool on) { core::setExceptionHookInstalled(on); }
    bool exceptionHookInstalled() const { return core::exceptionHookInstalled(); }
    // Called with a help context number when F1 is pressed (the data module's help).
    void setHelpHandler(std::function<void(int context)> handler) { m_help = std::move(handler); }

private:
    bool m_quitRequested = false;
    std::function<void(int)> m_help;
};

} // namespace core
