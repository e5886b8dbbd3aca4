#pragma once

#include <QString>

#include <memory>

class QWidget;
namespace db {
class Connection;
class ServerWait;
}

// How the office program waits for a server that stops answering (db/ServerWait.h): no call of
// the window thread waits without an end.
//  - Every event the program handles (a click, a key, a menu item, a timer, a window's opening
//    or closing) is one piece of the person's work with a wait of its own (KorvApplication): from
//    the first call that has waited a moment, the hourglass and the wait window say that the
//    program waits for the server; after serverPatience() seconds without an answer the program
//    offers to stop. Yes cuts the connection: the work ends saying the connection was lost, and
//    the next action connects again. A report run inside it has its own (timeacc/TFReportRun.h).
//    The start-up's calls outside the person's events (the attach, the login, the steps after it)
//    wait the same way (core/Startup.h); a stopped attach is an attach that failed.
//  - A request to end the program (SIGTERM, Ctrl+C, "Выход" answered "Да") stops every wait at
//    once (db::ServerWait::stopForEnd): nobody waits any more for what the server has not
//    answered.
//  - The program's end, after the main window is gone, asks nobody: what the server has not
//    answered within EndingPatienceSec seconds is left to it (the connection is cut on this side;
//    what was committed stays, the server rolls back the rest when it notices).
namespace core {

// Seconds without an answer from the server before the offer to stop (30; tests shorten it).
int serverPatience();
void setServerPatience(int seconds);
constexpr int EndingPatienceSec = 2;

// The line that says the program waits for the server's answer.
QString waitingText();

// A wait on the office connection whose offer to stop asks `question` (%1: the seconds waited)
// near `owner`; from the first call that has waited a moment until the wait ends, the hourglass
// and the wait window ("ЖДИТЕ !", with waitingText()) show that the program waits. Null without
// the office data module.
std::unique_ptr<db::ServerWait> shownWait(QWidget *owner, const QString &question);
// The same whose offer is made near the window the person works in, for one event of the program.
std::unique_ptr<db::ServerWait> actionWait();
// The wait of the program's end on `conn`'s database: it stops by itself, without asking.
// It may outlive the connection; made after the main window's loop has ended and freed last.
std::unique_ptr<db::ServerWait> endingWait(db::Connection &conn);

} // namespace core
