#include "common/QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace common {

namespace {
int g_fds[2] = {-1, -1};
bool g_installed = false;

void onSignal(int)
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &b, 1);
}

void installHandlers()
{
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    g_installed = true;
}
} // namespace

void quitOnSignals(std::function<void()> onRequest)
{
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;
    ::fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
    auto request = [onRequest = std::move(onRequest)] {
        if (onRequest)
            onRequest();
        else
            QCoreApplication::quit();
    };

    // The signals are blocked in this thread and so in every thread it starts afterwards (the
    // database engine's among them): no system call of theirs is cut short by a signal, and
    // the signal waits for the event loop, which reads it here. A thread started before
    // still gets it, through the handler below.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    const int sfd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (sfd >= 0) {
        auto *sn = new QSocketNotifier(sfd, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(sn, &QSocketNotifier::activated, sn, [sfd, request] {
            signalfd_siginfo info;
            while (::read(sfd, &info, sizeof info) == ssize_t(sizeof info)) {
            }
            request();
        });
    }

    auto *notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [request] {
        char buf[16];
        [[maybe_unused]] const ssize_t n = ::read(g_fds[1], buf, sizeof buf);
        request();
    });
    installHandlers();
}

void renewSignalHandlers()
{
    if (g_installed)
        installHandlers();
}

} // namespace common
