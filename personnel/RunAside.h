#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <optional>

// Runs a slow device call (a scan, the scanner list) on a worker thread while the window keeps
// painting, and hands back its result or rethrows its exception on the calling thread.
namespace personnel {

template<typename F>
auto runAside(F fn) -> decltype(fn())
{
    using R = decltype(fn());
    std::optional<R> result;
    std::exception_ptr error;
    QEventLoop loop;
    QThread *worker = QThread::create([&] {
        try {
            result.emplace(fn());
        } catch (...) {
            error = std::current_exception();
        }
    });
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    QApplication::restoreOverrideCursor();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

} // namespace personnel
