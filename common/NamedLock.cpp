#include "common/NamedLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <QtDebug>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace common {

namespace {

// Names this process holds through a NamedLock. A probe of such a name must not take a lock
// of its own: on POSIX it would collide with ours and report our own lock as someone else's.
QMutex g_registryMutex;
QSet<QString> &registry()
{
    static QSet<QString> held;
    return held;
}

bool heldHere(const QString &name)
{
    QMutexLocker lock(&g_registryMutex);
    return registry().contains(name);
}

void setHeldHere(const QString &name, bool held)
{
    QMutexLocker lock(&g_registryMutex);
    if (held)
        registry().insert(name);
    else
        registry().remove(name);
}

#ifndef Q_OS_WIN
int openLockFile(const QString &path, bool create)
{
    const QByteArray p = QFile::encodeName(path);
    // O_NOFOLLOW: the lock folder is shared by all users, so a planted link is not followed.
    int fd = -1;
    if (create) {
        do {
            fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EACCES)
            return fd;
    }
    // A lock file left by another account: a read-only descriptor carries the lock as well.
    do {
        fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
#endif

} // namespace

NamedLock::NamedLock(const QString &name)
    : m_name(name)
{
}

NamedLock::~NamedLock()
{
    release();
}

QString NamedLock::lockFolder()
{
    // The same folder for every process of the computer, whatever its environment says
    // (TMPDIR differs between users and sessions): the system's lock folder, or the
    // temporary folder at the root where there is none.
    static const QString folder = [] {
        const QFileInfo run(QStringLiteral("/run/lock"));
        return run.isDir() && run.isWritable() ? QStringLiteral("/run/lock") : QStringLiteral("/tmp");
    }();
    return folder;
}

QString NamedLock::lockPath(const QString &name)
{
    // Percent-encoding keeps any name a plain file name inside the lock folder.
    return lockFolder() % u'/' % QString::fromLatin1(QUrl::toPercentEncoding(name)) % QLatin1String(".lock");
}

#ifdef Q_OS_WIN

bool NamedLock::tryAcquire()
{
    if (m_handle)
        return true;
    HANDLE h = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(m_name.utf16()));
    if (!h) {
        qWarning("NamedLock: cannot create the mutex %s (error %lu); going on without it",
                 qPrintable(m_name), GetLastError());
        m_degraded = true;
        return true;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return false;
    }
    m_handle = h;
    setHeldHere(m_name, true);
    return true;
}

void NamedLock::release() noexcept
{
    m_degraded = false;
    if (!m_handle)
        return;
    CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
    setHeldHere(m_name, false);
}

bool NamedLock::isHeld() const noexcept
{
    return m_handle != nullptr || m_degraded;
}

bool NamedLock::isHeldElsewhere(const QString &name)
{
    if (heldHere(name))
        return false;
    HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, reinterpret_cast<LPCWSTR>(name.utf16()));
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED;   // exists, but belongs to another account
    CloseHandle(h);
    return true;
}

#else

bool NamedLock::tryAcquire()
{
    if (m_fd >= 0 || m_degraded)
        return true;
    const QString path = lockPath(m_name);
    const int fd = openLockFile(path, true);
    if (fd < 0) {
        // Without a lock file the program still runs; refusing to start would be worse than
        // a second copy.
        qWarning("NamedLock: cannot open %s (%s); going on without the lock", qPrintable(path),
                 std::strerror(errno));
        m_degraded = true;
        return true;
    }
    // A probe by isHeldElsewhere() holds a shared lock for an instant; a few quick retries keep
    // such a probe from passing for a running copy.
    for (int attempt = 0;; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        const int err = errno;
        if (err == EINTR)
            continue;
        if (err != EWOULDBLOCK || attempt >= 3) {
            ::close(fd);
            if (err != EWOULDBLOCK) {
                qWarning("NamedLock: cannot lock %s (%s); going on without the lock",
                         qPrintable(path), std::strerror(err));
                m_degraded = true;
                return true;
            }
            return false;
        }
        QThread::msleep(20);
    }
    m_fd = fd;
    setHeldHere(m_name, true);
    return true;
}

void NamedLock::release() noexcept
{
    m_degraded = false;
    if (m_fd < 0)
        return;
    // Closing the only descriptor drops the lock. The file stays: removing it would let a
    // newcomer lock a fresh file while a waiting process still locks the old one.
    ::close(m_fd);
    m_fd = -1;
    setHeldHere(m_name, false);
}

bool NamedLock::isHeld() const noexcept
{
    return m_fd >= 0 || m_degraded;
}

bool NamedLock::isHeldElsewhere(const QString &name)
{
    if (heldHere(name))
        return false;   // this process has it, so no other can
    const int fd = openLockFile(lockPath(name), false);
    if (fd < 0)
        return false;   // no lock file: nobody has taken the name since the folder was cleaned
    int rc;
    do {
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    if (rc == 0)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return held;
}

#endif

} // namespace common
