#include "core/ProgramWait.h"

#include "common/widgets/Messages.h"
#include "core/KorvApplication.h"
#include "core/TFWait.h"
#include "core/TMainDM.h"
#include "db/ServerWait.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace core {

namespace {

int g_serverPatience = 30;

std::unique_ptr<db::ServerWait> askingWait(QPointer<QWidget> owner, const QString &question)
{
    if (!MainDM)
        return nullptr;
    return std::make_unique<db::ServerWait>(MainDM->pFIBdbUrv, g_serverPatience, [owner, question](int seconds) {
        // The program is told to end (SIGTERM, Ctrl+C): nobody is there to answer.
        const auto *app = qobject_cast<const KorvApplication *>(QCoreApplication::instance());
        if (app && app->quitRequested())
            return true;
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        QWidget *near = owner ? owner.data() : QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                                  : QApplication::activeWindow();
        const bool stop = core::askYesNo(question.arg(seconds), near);
        QApplication::restoreOverrideCursor();
        return stop;
    });
}

// The wait shown while a window waits for the server: the hourglass and the wait window with its
// line, from the first call that has waited a moment until the wait ends (or, for one event of
// the program, until that call has its answer).
struct ShownWait
{
    QPointer<QWidget> owner;
    QPointer<TFWait> window;
    bool hourglass = false;

    ~ShownWait() { hide(); }
    void show()
    {
        if (hourglass)
            return;
        // Beside the window that opened this one (the form itself may not be shown yet).
        QWidget *near = owner && owner->isVisible()          ? owner->window()
                      : owner && owner->parentWidget()       ? owner->parentWidget()->window()
                      : QApplication::activeModalWidget()    ? QApplication::activeModalWidget()
                                                             : QApplication::activeWindow();
        window = new TFWait(near);
        window->setLine(waitingText());
        window->show();
        window->raise();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        hourglass = true;
    }
    // The window may have gone with the one it stood beside; the hourglass goes all the same.
    void hide()
    {
        delete window.data();
        if (std::exchange(hourglass, false))
            QApplication::restoreOverrideCursor();
    }
};

std::unique_ptr<db::ServerWait> withShownWait(std::unique_ptr<db::ServerWait> w, QWidget *owner, bool hideOnAnswer)
{
    if (w) {
        auto shown = std::make_shared<ShownWait>();
        shown->owner = owner;
        // Once the person has stopped it, nothing waits any more: the error that follows shows
        // without the wait window and the hourglass beside it.
        const db::ServerWait *wait = w.get();
        w->setWaitShown([shown, hideOnAnswer, wait](bool waiting) {
            if (waiting)
                shown->show();
            else if (hideOnAnswer || wait->stopped())
                shown->hide();
        });
    }
    return w;
}

} // namespace

int serverPatience()
{
    return g_serverPatience;
}

void setServerPatience(int seconds)
{
    g_serverPatience = std::max(seconds, 1);
}

QString waitingText()
{
    return QStringLiteral("Ожидание ответа сервера…");
}

std::unique_ptr<db::ServerWait> shownWait(QWidget *owner, const QString &question)
{
    return withShownWait(askingWait(owner, question), owner, false);
}

std::unique_ptr<db::ServerWait> actionWait()
{
    // The window that waits may close meanwhile: the offer goes to the one active then.
    return withShownWait(askingWait(nullptr, QStringLiteral("Сервер базы данных не отвечает уже %1 с. Прервать ожидание?")),
                         nullptr, true);
}

std::unique_ptr<db::ServerWait> endingWait(db::Connection &conn)
{
    return std::make_unique<db::ServerWait>(conn, EndingPatienceSec, [](int) { return true; });
}

} // namespace core
