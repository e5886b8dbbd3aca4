// Vantrodel: the checkpoint terminal program.
#include "common/NamedLock.h"
#include "common/QtTranslations.h"
#include "common/QuitOnSignal.h"
#include "terminal/TFMain.h"
#include "terminal/TMainDM.h"
#include "terminal/TermGlobals.h"
#include "db/Connection.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // One terminal per computer: a second start ends at once, without a word.
    common::NamedLock lock(QStringLiteral("Vantrodel"));
    if (!lock.tryAcquire())
        return 0;
    QApplication::setApplicationName(QStringLiteral("Vantrodel"));
    term::initProgramFolder(QCoreApplication::applicationDirPath());
    common::loadQtTranslations(app);   // Qt's own dialogs and menus in Russian

    // A shutdown or Ctrl+C ends the program at any point, a wait for the server, the start-up's
    // dialogs and an open registration included: the wait ends at once, every dialog returns as
    // cancelled, and the window is closed once the handlers under way have returned. Nothing is
    // half-written (each pass commits or rolls back as a whole; one whose commit was cut off
    // stays kept for the next start). Installed before anything attaches to the database, so
    // the engine's threads never take these signals themselves.
    term::TFMain *window = nullptr;
    bool endAsked = false;
    common::quitOnSignals([&window, &endAsked] {
        endAsked = true;
        if (window)
            window->endAtOnce();
        else
            QCoreApplication::exit(0);
    });

    int rc = 0;
    {
        term::TMainDM dm;
        // Tests of a server that does not answer set the patience short.
        if (const int patience = qEnvironmentVariableIntValue("KORV_SERVER_PATIENCE"); patience > 0)
            dm.serverPatienceSec = patience;
        term::TFMain w(dm);
        window = &w;
        QObject::connect(&w, &term::TFMain::endRequested, &w, &QWidget::close, Qt::QueuedConnection);
        if (!w.FormCreate()) {
            rc = endAsked ? 0 : 1;
        } else if (!endAsked && !w.isEnding()) {
            w.showMaximized();
            rc = app.exec();
        }
        if (w.isVisible())
            w.close();
        window = nullptr;
    }
    lock.release();
    // An attach that a stopped wait left behind does not hold the process.
    db::finishProgram(rc);
    return rc;
}
