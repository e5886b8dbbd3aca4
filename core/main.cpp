// The office program's entry: one instance per computer, then the data module and the main
// window, whose creation runs the start-up; then the message loop.
#include "common/NamedLock.h"
#include "common/QtTranslations.h"
#include "common/QuitOnSignal.h"
#include "core/KorvApplication.h"
#include "core/ProgramWait.h"
#include "core/TFMain.h"
#include "core/TMainDM.h"
#include "db/Connection.h"
#include "db/ServerWait.h"

// Each office folder registers the windows that the main menu opens.
#if __has_include("personnel/Windows.h")
#include "personnel/Windows.h"
#endif
#if __has_include("schedules/Windows.h")
#include "schedules/Windows.h"
#endif
#if __has_include("timeacc/Windows.h")
#include "timeacc/Windows.h"
#endif
#if __has_include("timeacc/TDTab.h")
#include "timeacc/TDTab.h"
#endif
#if __has_include("reports/Windows.h")
#include "reports/Windows.h"
#endif

namespace {
void registerOfficeWindows()
{
#if __has_include("personnel/Windows.h")
    personnel::registerWindows();
#endif
#if __has_include("schedules/Windows.h")
    schedules::registerWindows();
#endif
#if __has_include("timeacc/Windows.h")
    timeacc::registerWindows();
#endif
#if __has_include("reports/Windows.h")
    reports::registerWindows();
#endif
}
} // namespace

int main(int argc, char **argv)
{
    // A second start finds the lock and ends at once, silently, with nothing created.
    common::NamedLock instance(QStringLiteral("KorvOffice"));
    if (!instance.tryAcquire())
        return 0;

    int rc = 0;
    // The end's wait for the server: freed last, after the data module (core/ProgramWait.h).
    std::unique_ptr<db::ServerWait> ending;
    {
        core::KorvApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Корвантис"));
        common::loadQtTranslations(app);   // Qt's own dialogs and menus in Russian

        // A logout, a shutdown or Ctrl+C ends the program in order at any point, the start-up's
        // dialogs included.
        common::quitOnSignals([&app] { app.requestQuit(); });

        registerOfficeWindows();
        TMainDM mainDM;
        TFMain fMain;
        if (fMain.isRunning() && !app.quitRequested()) {
#if __has_include("timeacc/TDTab.h")
            // The time-accounting module binds the session number that the main window drew.
            TDTab dTab(mainDM.pFIBdbUrv, mainDM.pFIBTrUrvSel);
            DTab = &dTab;
#endif
            fMain.showMaximized();
            rc = QApplication::exec();
            // From here on nobody is asked: what the server does not answer within a moment (a
            // roll-back, the month readers' detach, the data module's own) is left to it.
            ending = core::endingWait(mainDM.pFIBdbUrv);
        }
        if (!ending)
            ending = core::endingWait(mainDM.pFIBdbUrv);
    }
    ending.reset();
    instance.release();
    // An attach that a stopped wait left behind does not hold the process.
    db::finishProgram(rc);
    return rc;
}
