#include "db/ServerWait.h"

#include "db/Connection.h"
#include "db/FbApi_p.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KORV_CPU_RELAX() _mm_pause()
#else
#define KORV_CPU_RELAX() std::this_thread::yield()
#endif

namespace db {

namespace {

thread_local ServerWait::Impl *t_wait = nullptr;

// Most calls are answered from the client's own buffers within microseconds, and a round trip
// to a server near by within a fraction of a millisecond: the helper spins this long for the
// next call before it sleeps, and the caller this long for the answer (giving the processor
// away now and then), so a run of such calls pays no thread switch for each.
constexpr auto kSpin = std::chrono::microseconds(40);
constexpr auto kAnswerSpin = std::chrono::microseconds(400);
// Waiting this long, the calling thread starts to repaint its windows.
constexpr qint64 kRepaintAfterMs = 300;

// The thread that makes the calls of a thread's waits, one at a time: made at the first call of
// the thread's first wait and kept for every later one, so that a wait costs no thread of its
// own (the office program makes one for every event). It ends with the thread it serves.
struct CallHelper
{
    std::mutex m;
    std::condition_variable wake;   // the helper: a call is posted, or the end
    std::condition_variable done;   // the caller: the call has ended
    std::atomic<int> state{0};      // 0 idle, 1 posted, 2 ended
    const std::function<void()> *call = nullptr;
    std::exception_ptr failure;
    bool ending = false;
    std::thread thread;

    ~CallHelper()
    {
        if (!thread.joinable())
            return;
        {
            std::lock_guard l(m);
            ending = true;
        }
        wake.notify_one();
        thread.join();
    }

    void loop()
    {
        for (;;) {
            const auto spinUntil = std::chrono::steady_clock::now() + kSpin;
            while (state.load(std::memory_order_acquire) != 1 && std::chrono::steady_clock::now() < spinUntil)
                KORV_CPU_RELAX();
            {
                std::unique_lock l(m);
                wake.wait(l, [&] { return ending || state.load(std::memory_order_acquire) == 1; });
                if (state.load(std::memory_order_acquire) != 1 && ending)
                    return;
            }
            try {
                (*call)();
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard l(m);
                state.store(2, std::memory_order_release);
            }
            done.notify_one();
        }
    }

    // Posts the call to the helper and spins a moment for its answer: true when it has ended.
    bool post(const std::function<void()> &f)
    {
        if (!thread.joinable())
            thread = std::thread([this] { loop(); });
        failure = nullptr;
        call = &f;
        {
            std::lock_guard l(m);
            state.store(1, std::memory_order_release);
        }
        wake.notify_one();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; state.load(std::memory_order_acquire) != 2; ++i) {
            if (i < 256) {
                KORV_CPU_RELAX();
                continue;
            }
            if (std::chrono::steady_clock::now() - start >= kAnswerSpin)
                break;
            std::this_thread::yield();
        }
        return state.load(std::memory_order_acquire) == 2;
    }

    bool waitSlice(int ms)
    {
        std::unique_lock l(m);
        return done.wait_for(l, std::chrono::milliseconds(ms), [&] { return state.load(std::memory_order_acquire) == 2; });
    }

    // After the call has ended: what it threw, the helper idle again.
    std::exception_ptr take()
    {
        state.store(0, std::memory_order_relaxed);
        call = nullptr;
        return std::exchange(failure, nullptr);
    }
};

CallHelper &callHelper()
{
    thread_local CallHelper helper;
    return helper;
}

// Requests to end the program so far (ServerWait::stopForEnd), and when the last was made.
std::atomic<int> g_endRequests{0};
std::atomic<qint64> g_endRequestedAt{0};   // steady clock, ms
// A call that work begun before a request to end makes after it waits no longer than this.
constexpr qint64 kEndingMomentMs = 2000;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct ServerWait::Impl
{
    // Whose attachments a stop cuts: the database the connection names at the stop.
    const std::shared_ptr<const QString> database;
    int patienceMs;
    std::function<bool(int)> askStop;
    std::function<void(bool)> waitShown;

    bool waiting = false;           // the caller is inside a wait (nested calls run directly)
    std::atomic<bool> stopped{false};
    Impl *outer = nullptr;          // the wait this one took the thread's calls from
    bool installed = false;
    const int loopLevel = QThread::currentThread()->loopLevel();   // of event loops, when made
    const int endRequestsSeen = g_endRequests.load();   // a later request to end stops this work

    Impl(const Connection &c, int patienceSec, std::function<bool(int)> ask)
        : database(c.databaseNamed()), patienceMs(std::max(patienceSec, 1) * 1000), askStop(std::move(ask))
    {
    }

    bool endRequested() const { return g_endRequests.load() != endRequestsSeen; }

    // The stop ends the work of this wait and of those it was made inside on the same level of
    // event loops: the person chose to stop what he waits for, not a part of it. A wait whose
    // work runs a window's loop (a menu item's, for as long as its window is open) goes on.
    void cut()
    {
        for (Impl *w = this; w && w->loopLevel == loopLevel; w = w->outer)
            w->stopped = true;
        fb::cutAttachments(*database);
    }

    // Waits until waitSlice says done: after a moment it repaints, after the patience it asks.
    void serve(const std::function<bool(int ms)> &waitSlice)
    {
        QElapsedTimer waited;
        waited.start();
        qint64 nextAsk = patienceMs;
        waiting = true;
        bool shown = false;
        const qint64 began = steadyMs();
        while (!waitSlice(50)) {
            const qint64 ms = waited.elapsed();
            // The program is told to end: nobody waits any more for what was asked before, and
            // what is asked after it has the moment of the program's end.
            if (!stopped && endRequested() && (began <= g_endRequestedAt.load() || ms >= kEndingMomentMs)) {
                cut();
                continue;
            }
            if (ms >= kRepaintAfterMs && !shown && waitShown) {
                shown = true;
                waitShown(true);
            }
            if (ms >= kRepaintAfterMs && QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (ms < nextAsk)
                continue;
            // Once stopped, the stop holds for whatever the work still waits for: an attachment
            // made (or begun) since is cut too, without asking again.
            if (stopped || (askStop && askStop(int(ms / 1000))))
                cut();
            nextAsk = waited.elapsed() + patienceMs;
        }
        waiting = false;
        if (shown)
            waitShown(false);
    }

    [[noreturn]] void throwStopped()
    {
        fb::lostConnectionEvents().fetch_add(1, std::memory_order_relaxed);
        throw Error(connectionLostText(), code::LostConnection, {code::LostConnection});
    }

    void run(const std::function<void()> &f)
    {
        if (stopped)
            throwStopped();
        CallHelper &h = callHelper();
        if (!h.post(f))
            serve([&h](int ms) { return h.waitSlice(ms); });
        const std::exception_ptr failure = h.take();
        if (stopped)
            throwStopped();
        if (failure)
            std::rethrow_exception(failure);
    }
};

ServerWait::ServerWait(Connection &conn, int patienceSec, std::function<bool(int waitedSec)> askStop)
    : d(std::make_unique<Impl>(conn, patienceSec, std::move(askStop)))
{
    // A wait made inside the work of another takes the thread's calls until it ends (a report
    // run inside an action of the person); one made while another waits for an answer (a repaint
    // meanwhile) takes nothing.
    if (!t_wait || !t_wait->waiting) {
        d->outer = t_wait;
        d->installed = true;
        t_wait = d.get();
    }
}

ServerWait::~ServerWait()
{
    if (d->installed) {
        if (t_wait == d.get()) {
            t_wait = d->outer;
        } else {
            // Ended before a wait made inside its work: that one gives the calls back past it.
            for (Impl *w = t_wait; w; w = w->outer)
                if (w->outer == d.get()) {
                    w->outer = d->outer;
                    break;
                }
        }
    }
}

void ServerWait::setWaitShown(std::function<void(bool waiting)> shown)
{
    d->waitShown = std::move(shown);
}

bool ServerWait::stopped() const noexcept
{
    return d->stopped;
}

void ServerWait::stop()
{
    if (!d->stopped)
        d->cut();
}

void ServerWait::stopForEnd() noexcept
{
    g_endRequestedAt.store(steadyMs());
    g_endRequests.fetch_add(1);
}

bool ServerWait::waitFor(const std::function<bool(int ms)> &waitSlice)
{
    Impl *w = t_wait;
    if (!w || w->waiting) {
        while (!waitSlice(1000)) {
        }
        return !(w && w->stopped);
    }
    w->serve(waitSlice);
    return !w->stopped;
}

namespace fb {

bool callsOffloaded() noexcept
{
    return t_wait && !t_wait->waiting;
}

bool workStopped() noexcept
{
    return t_wait && t_wait->stopped;
}

void offload(const std::function<void()> &call)
{
    t_wait->run(call);
}

} // namespace fb

} // namespace db
