#pragma once

#include <functional>
#include <memory>

namespace db {

class Connection;

// A long piece of work of the GUI thread that talks to the server (a report run) while the
// window must stay able to end it. While an object of this class lives on a thread, every call
// that thread makes to the database client runs on a helper thread, and the calling thread
// waits for it without blocking its window: after a moment it repaints while it waits, and when
// a call has had no answer for `patienceSec` seconds it asks `askStop` (seconds waited so far).
// No: it waits on, and asks again after as long once more. Yes: the connection is cut on the
// client side (the client library's abort of an attachment, from this thread while the helper
// waits in the call), an attach still under way is left to end by itself (the attaching thread
// goes on at once, and what it attaches is ended when it is made), the call ends with a lost
// connection, and so does every later call of the work; the connection is made again by the
// next action (Connection::setReconnectWhenLost). Should the work still wait for something after
// that, the cut is made again after each further patience, without asking.
//
// A call made while this thread waits (a repaint that reads) runs on this thread, as without
// the object. Objects of one thread nest: one made inside the work of another takes the thread's
// calls (its own patience, question and shown wait) until it ends, and gives them back then;
// they end in the reverse order of their making. A stop stops the waits it was made inside too,
// as long as no event loop runs between them (a window's own loop inside a menu item's work).
// An object is not shared between threads; it may outlive the connection it was made with (a
// stop cuts that database's attachments by its name).
class ServerWait
{
public:
    ServerWait(Connection &conn, int patienceSec, std::function<bool(int waitedSec)> askStop);
    ~ServerWait();
    ServerWait(const ServerWait &) = delete;
    ServerWait &operator=(const ServerWait &) = delete;

    // Called on this thread with true once a call has waited a moment for its answer (when the
    // thread starts to repaint) and with false when that call has its answer or ends: the window
    // shows meanwhile that it waits for the server. Set right after the object is made.
    void setWaitShown(std::function<void(bool waiting)> shown);

    // The person chose to stop: the connection was cut (with every other attachment of this
    // program to the same database, such as those of threads that read beside it).
    bool stopped() const noexcept;
    // Stops the work now, as a Yes to askStop would, without waiting for the patience (the
    // program is ending): the call under way ends with a lost connection, and so does every
    // later call of the work. Called on this thread, from a repaint of its wait or between calls.
    void stop();

    // The program is told to end (a signal, the person's "exit"): every wait made before, on any
    // thread, stops the call it waits for at once, as stop() does, without asking; a later call
    // of such a wait is stopped, unanswered, after the moment of the program's end (2 s). A wait
    // made afterwards (the program's own end) is not touched.
    static void stopForEnd() noexcept;

    // Waits for work of other threads as a call waits (repainting, the offer after the
    // patience) when an object of this class lives on the calling thread; `waitSlice` waits at
    // most the given milliseconds and says whether the work is done. Returns false when the
    // person chose to stop (the other threads' attachments were cut, so their work ends soon;
    // it is waited for all the same). Without an object here it simply waits.
    static bool waitFor(const std::function<bool(int ms)> &waitSlice);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace db
