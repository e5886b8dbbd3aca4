// The office program's entry: one instance per computer, then the data module and the main
// window, whose creation runs the start-up; then the message loop.
#include "common/NamedLock.h"
#include "core/KorvApplication.h"
#include "core/TFMain.h"
#include "core/TMainDM.h"

int main(int argc, char **argv)
{
    // A second start finds the lock and ends at once, silently, with nothing created.
    common::NamedLock instance(QStringLiteral("KorvOffice"));
    if (!instance.tryAcquire())
        return 0;

    core::KorvApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Корвантис"));

    TMainDM mainDM;
    int rc = 0;
    {
        TFMain fMain;
        if (fMain.isRunning()) {
            fMain.showMaximized();
            rc = QApplication::exec();
        }
    }
    instance.release();
    return rc;
}
