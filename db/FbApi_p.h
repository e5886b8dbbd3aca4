#pragma once

// Shared plumbing of the wrapper over the Firebird client's object interface. Private to db/.

#include "db/Error.h"

#include <firebird/Interface.h>

#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <type_traits>

namespace db::fb {

Firebird::IMaster *master();
Firebird::IUtil *util();
Firebird::IProvider *provider();

// A status wrapper that throws Firebird::FbException; convert with toError().
class Status : public Firebird::ThrowStatusWrapper
{
public:
    Status();
    ~Status();
};

// Every error that says a connection is gone counts here (any connection, any thread): a
// connection that may attach again checks its own at the next statement when this changed.
std::atomic<quint64> &lostConnectionEvents();

db::Error toError(const Firebird::FbException &e, const QString &context = {});
db::Error toError(const Firebird::IStatus *status, const QString &context = {});

// True while a ServerWait of this thread takes its calls (and it is not waiting for one).
bool callsOffloaded() noexcept;
// Cuts, on the client side, every attachment of this program to `database` (any thread): a call
// waiting in one of them ends at once with a lost connection. An embedded attachment, which has
// no side to cut, is asked to cancel its call instead. An attach to it still under way is left:
// the thread waiting for it goes on with a lost connection.
void cutAttachments(const QString &database);
// True when a ServerWait of this thread was stopped: its work is over.
bool workStopped() noexcept;
// Runs the call on the ServerWait's helper thread; its exception is rethrown here.
void offload(const std::function<void()> &call);

// Runs f and turns a Firebird exception into db::Error. Under a ServerWait of this thread, f
// runs on its helper thread while this one waits.
template <typename F>
auto guarded(F &&f, const QString &context = {}) -> decltype(f())
{
    try {
        if (callsOffloaded()) {
            using R = decltype(f());
            if constexpr (std::is_void_v<R>) {
                offload([&] { f(); });
                return;
            } else {
                std::optional<R> r;
                offload([&] { r.emplace(f()); });
                return std::move(*r);
            }
        }
        return f();
    } catch (const Firebird::FbException &e) {
        throw toError(e, context);
    }
}

// Runs a call that ends something (a roll-back, a cursor's or a statement's close, a detach),
// which never throws: under a ServerWait of this thread it runs as every call does, so a server
// that stops answering holds it no longer than the wait lets it, and once the wait was stopped it
// is not sent at all. False when it failed or was not sent: the caller then lets the handle go
// without the server (which ends what it held when it notices the client gone). A call that was
// answered is true even when the wait was stopped meanwhile: the client library has released the
// handle then, and it must not be released a second time.
template <typename F>
bool ending(F &&f) noexcept
{
    bool answered = false;
    try {
        if (callsOffloaded())
            offload([&] {
                f();
                answered = true;
            });
        else
            f();
        return true;
    } catch (...) {
        return answered;
    }
}

// Points the client at a configuration root whose engine runs in SuperClassic mode, so that
// several programs on one computer can open one embedded database file. Done once, before the
// client library is first used; a FIREBIRD variable set by the user is respected.
void prepareClientEnvironment();

} // namespace db::fb
