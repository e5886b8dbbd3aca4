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

    // A shutdown or Ctrl+C closes the window: an open registration is cancelled, nothing is
    // half-written (each pass commits or rolls back as a whole). Installed before anything
    // attaches to the database, so the engine's threads never take these signals themselves.
    term::TFMain *window = nullptr;
    common::quitOnSignals([&window] {
        if (window)
            window->close();
    });

    int rc = 0;
    {
        term::TMainDM dm;
        term::TFMain w(dm);
        window = &w;
        QObject::connect(&w, &term::TFMain::endRequested, &w, &QWidget::close, Qt::QueuedConnection);
        if (!w.FormCreate())
            return 1;
        w.showMaximized();
        rc = app.exec();
        window = nullptr;
    }
    lock.release();
    // An attach that a stopped wait left behind does not hold the process.
    db::finishProgram(rc);
    return rc;
}
