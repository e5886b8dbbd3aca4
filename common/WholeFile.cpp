#include "common/WholeFile.h"

#include "common/writemark/WriteMark.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace common {

namespace {

QString diskFull(const QString &path)
{
    return QStringLiteral("Недостаточно места на диске (%1)").arg(QDir::toNativeSeparators(path));
}

bool isDiskFull(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT)
        return true;
#endif
    return error == ENOSPC;
}

} // namespace

bool saveWholeFile(const QString &path, const QByteArray &bytes, QString *why)
{
    // the temporary beside the file and the rename that puts it in place are this writer's own
    const MarkedWrite mark;
    QSaveFile f(path);
    auto failed = [&](const QString &reason) {
        if (why)
            *why = reason;
        f.cancelWriting();
        return false;
    };
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(f.errorString());
    // A write may take fewer bytes than it was given (a disk filling up, a signal): the rest is
    // written again from where it stopped. Only a write that takes nothing decides; one that
    // took nothing without an error is a disk with no room left, as a short write is.
    qint64 done = 0;
    while (done < bytes.size()) {
        errno = 0;
        const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
        const int error = errno;
        if (n > 0) {
            done += n;
            continue;
        }
        if (f.error() == QFileDevice::ResourceError || isDiskFull(error) || error == 0)
            return failed(diskFull(path));
        return failed(f.errorString());
    }
#ifndef Q_OS_WIN
    // Some file systems tell of a full disk only when the data goes to it: the file takes its
    // name only after that has been asked for and succeeded.
    if (::fsync(f.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        const int error = errno;
        return failed(isDiskFull(error) ? diskFull(path) : QString::fromLocal8Bit(std::strerror(error)));
    }
#endif
    if (!f.commit()) {
        if (why)
            *why = f.errorString();
        return false;
    }
    return true;
}

bool saveWholeFileOrRemove(const QString &path, const QByteArray &bytes, QString *why)
{
    if (!bytes.isEmpty())
        return saveWholeFile(path, bytes, why);
    QFile f(path);
    if (!f.exists() || f.remove())
        return true;
    if (why)
        *why = f.errorString();
    return false;
}

} // namespace common
