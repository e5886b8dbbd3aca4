#pragma once

#include <functional>

namespace common {

// SIGTERM (a logout, a shutdown, a service stop) and SIGINT (Ctrl+C) become a request to close,
// delivered on the GUI thread through the event loop: the handler itself only writes a byte to a
// pipe, so nothing runs inside the signal. onRequest runs once per signal; it should close the
// program's windows, which roll their transactions back and detach the database. Call once, after
// the application object exists.
void quitOnSignals(std::function<void()> onRequest);

// Puts this module's handlers back after a library replaced them (the database engine does so
// when it first attaches); nothing when quitOnSignals was never called.
void renewSignalHandlers();

} // namespace common
