#pragma once

#include <QString>

namespace common {

// A program-wide named lock ("KorvOffice", "Vantrodel") that stands in for a named mutex:
// held from tryAcquire() until release() or the end of the process, however the process
// ends (a crash or kill included), because the operating system drops the lock with the
// process. Works between all processes of one computer: the lock files live in one fixed
// folder (lockFolder()), never in a folder the environment chooses.
class NamedLock
{
public:
    explicit NamedLock(const QString &name);
    ~NamedLock();
    NamedLock(const NamedLock &) = delete;
    NamedLock &operator=(const NamedLock &) = delete;

    // False when another process holds the name. When the lock cannot be set up at all (no
    // lock folder, say) it warns and returns true: the program runs unguarded rather than
    // refusing to start without a word. A second NamedLock of the same name in this process
    // gets false as well.
    bool tryAcquire();
    void release() noexcept;
    bool isHeld() const noexcept;

    // Whether some other process holds the name now (does not take it). False when this
    // process holds it itself.
    static bool isHeldElsewhere(const QString &name);
    // The file that carries the lock (for tests and messages), and its folder.
    static QString lockPath(const QString &name);
    static QString lockFolder();

private:
    QString m_name;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;   // the named mutex
#else
    int m_fd = -1;              // open lock file carrying flock(LOCK_EX)
#endif
    bool m_degraded = false;    // the lock could not be set up at all; running without it
};

} // namespace common
