#pragma once

#include <QString>

namespace common {

// A program-wide named lock ("KorvOffice", "Vantrodel") that stands in for a named mutex:
// held from tryAcquire() until release() or the end of the process, however the process
// ends (a crash or kill included), because the operating system drops the lock with the
// process. Works between processes of one computer and one user's temporary folder.
class NamedLock
{
public:
    explicit NamedLock(const QString &name);
    ~NamedLock();
    NamedLock(const NamedLock &) = delete;
    NamedLock &operator=(const NamedLock &) = delete;

    bool tryAcquire();            // false when another process holds the name
    void release() noexcept;
    bool isHeld() const noexcept;

    // Whether some other process holds the name now (does not take it).
    static bool isHeldElsewhere(const QString &name);
    // The file that carries the lock (for tests and messages).
    static QString lockPath(const QString &name);

private:
    QString m_name;
    int m_fd = -1;
};

} // namespace common
