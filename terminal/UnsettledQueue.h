#pragma once

#include "terminal/TMainDM.h"
#include "terminal/UnsettledPasses.h"

#include <QList>
#include <QString>

#include <functional>

// The passes whose commit was cut off, from the cut until each is settled: kept on disk at
// every change, each settled under its own number (a lost transaction still alive on the
// server keeps it waiting), tried again now and then, taken over from a former run's file, and
// what the guard and the log are told about each.
namespace term {

// What became of one pass when it was settled.
struct Settled
{
    UnsettledPass pass;
    PassResult result;
};

// What the guard is told, and how.
struct GuardNote
{
    enum Kind {
        Nothing,       // the pass still waits: nothing new to tell
        Status,        // the status line (not an error)
        Information,   // a box
        Error,         // a box
    };
    Kind kind = Nothing;
    QString text;
};

class UnsettledQueue
{
public:
    static constexpr int SettleWaitSec = 5;           // for the lost transaction, right after the cut
    static constexpr qint64 RetryEveryMs = 2000;      // then tried again this often, without waiting

    // `clockMs` paces the retries, in milliseconds (common::now() when empty); `log` takes
    // the lines for the terminal's log.
    UnsettledQueue(TMainDM &dm, QString filePath, std::function<qint64()> clockMs = {},
                   std::function<void(const QString &)> log = {});

    const QList<UnsettledPass> &passes() const { return m_passes; }
    bool isEmpty() const { return m_passes.isEmpty(); }
    bool contains(int n) const;
    // Whether the file holds the passes as they are now.
    bool isKept() const { return m_kept; }
    const QString &filePath() const { return m_path; }

    // A pass whose commit was cut off under number `n`: on the list and on disk at once.
    void add(const PassRecord &rec, int n);
    // Settles the pass numbered `n`, waiting up to `lockTimeoutSec` for a lost transaction
    // still alive. A pass recorded (now or by its lost commit) or refused for good leaves the
    // list and the file; otherwise it waits on. Unknown without a word to the database when it
    // is not on the list, or when `connected` (asked first) says the connection is not there.
    Settled settle(int n, int lockTimeoutSec, const std::function<bool()> &connected = {});
    // Whether the passes are due to be tried again.
    bool retryDue() const;
    // Tries every pass once more without waiting for locks; stops at a lost connection, and
    // when `connected` (asked before each) says no. The outcomes in order.
    QList<Settled> retry(const std::function<bool()> &connected = {});

    // Takes over the passes a former run left in the file (those not on the list already) and
    // keeps them. A damaged file is set aside under a name of its own, named in the log, and
    // its readable lines are taken all the same; the text for the guard is returned then
    // (empty when the file was sound or missing).
    QString takeOver();

    // The program ends while passes still wait (the connection could not be restored): each
    // is named in the log and stays in the file; returns the guard's text.
    QString farewell();
    // The program closes: the passes stay in the file for the next start; `logThem` names each
    // in the log too.
    void close(bool logThem);

    // What the guard is told of a pass settled right after its own cut (`justCut`, in a box)
    // or on a later retry (a recorded pass on the status line).
    static GuardNote noteOf(const Settled &s, bool justCut);
    // Card, holder, event and time of a pass, as the guard and the log are told.
    static QString describe(const PassRecord &rec);

private:
    void keep();
    void log(const QString &text) const;
    QList<UnsettledPass>::iterator find(int n);

    TMainDM &m_dm;
    QString m_path;
    std::function<qint64()> m_clock;
    std::function<void(const QString &)> m_log;
    QList<UnsettledPass> m_passes;   // in the order their commits were cut off
    bool m_kept = true;              // the file holds them (false: it could not be written)
    bool m_fileBlocked = false;      // an unreadable file that could not be set aside stays untouched
    qint64 m_lastTry = 0;
    bool m_tried = false;
};

} // namespace term
