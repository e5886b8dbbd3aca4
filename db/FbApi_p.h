#pragma once

// Shared plumbing of the wrapper over the Firebird client's object interface. Private to db/.

#include "db/Error.h"

#include <firebird/Interface.h>

#include <QString>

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

db::Error toError(const Firebird::FbException &e, const QString &context = {});
db::Error toError(const Firebird::IStatus *status, const QString &context = {});

// Runs f and turns a Firebird exception into db::Error.
template <typename F>
auto guarded(F &&f, const QString &context = {}) -> decltype(f())
{
    try {
        return f();
    } catch (const Firebird::FbException &e) {
        throw toError(e, context);
    }
}

// Points the client at a configuration root whose engine runs in SuperClassic mode, so that
// several programs on one computer can open one embedded database file. Done once, before the
// client library is first used; a FIREBIRD variable set by the user is respected.
void prepareClientEnvironment();

} // namespace db::fb
