#pragma once

// Starts a program of this system in a mount namespace of its own, whose lock folder is an
// empty one of its own: the single-instance locks of programs running beside the tests on this
// computer (a guard's terminal, an office program) neither stop it nor are stopped by it.
// Needs unshare(1) and the right to make a mount namespace (root, as in the test runs).
#include "common/NamedLock.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace common::testing {

// Starts `exe` with `args`; with `heldLock` set, a lock of that name is held in the namespace
// for the program's whole run (flock(1) holds it the way NamedLock does).
inline void startWithPrivateLocks(QProcess &p, const QString &exe, const QStringList &args = {},
                                  const QString &heldLock = {})
{
    QString script = QStringLiteral("mount -t tmpfs tmpfs '") + common::NamedLock::lockFolder()
        + QStringLiteral("' || exit 97; exec ");
    if (!heldLock.isEmpty())
        script += QStringLiteral("flock -n '") + common::NamedLock::lockPath(heldLock) + QStringLiteral("' ");
    script += QStringLiteral("\"$@\"");
    // Without --fork the shell and then the program keep unshare's process id, so signals
    // sent to processId() reach the program.
    p.start(QStringLiteral("unshare"), QStringList{QStringLiteral("-m"), QStringLiteral("--propagation"),
                                                   QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                   script, QStringLiteral("sh"), exe}
                                           + args);
}

// Starts `exe` in the namespace of a program started above (its process id `pid`).
inline void startBeside(QProcess &p, qint64 pid, const QString &exe, const QStringList &args = {})
{
    p.start(QStringLiteral("nsenter"), QStringList{QStringLiteral("-t"), QString::number(pid), QStringLiteral("-m"), exe} + args);
}

} // namespace common::testing
