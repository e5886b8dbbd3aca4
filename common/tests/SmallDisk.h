#pragma once

// A small file system of its own for a test: a tmpfs mounted on a temporary folder, that the
// test can fill to the last byte to see how a writer behaves on a full disk. Mounting needs
// root: a test run by another user skips (say so with KORV_REQUIRE_SMALL_DISK); a root whose
// mount fails fails the test, since that is where the test is meant to run.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace common::testing {

class SmallDisk
{
public:
    enum class State { Mounted, NotRoot, Failed };

    explicit SmallDisk(int kilobytes = 2048)
    {
        if (::geteuid() != 0) {
            m_state = State::NotRoot;
            return;
        }
        const QByteArray dir = QFile::encodeName(m_dir.path());
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        if (!m_dir.isValid() || ::mount("tmpfs", dir.constData(), "tmpfs", 0, options.constData()) != 0) {
            m_state = State::Failed;
            m_why = QStringLiteral("mount -t tmpfs -o %1 on %2: %3")
                        .arg(QString::fromLatin1(options), m_dir.path(), QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_state = State::Mounted;
    }
    ~SmallDisk()
    {
        if (m_state == State::Mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    State state() const { return m_state; }
    const QString &why() const { return m_why; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes every byte that is left into one file, so that the next write finds no room.
    // Returns the bytes taken.
    qint64 fill()
    {
        QFile f(filePath(QStringLiteral("filler")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return 0;
        const QByteArray chunk(4096, 'x');
        qint64 taken = 0;
        for (;;) {
            const qint64 n = f.write(chunk);
            if (n <= 0)
                break;
            taken += n;
        }
        return taken;
    }
    // Gives the room taken by fill() back.
    void freeUp() { QFile::remove(filePath(QStringLiteral("filler"))); }

private:
    QTemporaryDir m_dir;
    State m_state = State::Failed;
    QString m_why;
};

} // namespace common::testing

// Skips the test for a user who may not mount, fails it for root when the mount failed.
#define KORV_REQUIRE_SMALL_DISK(disk)                                                                  \
    do {                                                                                               \
        if ((disk).state() == common::testing::SmallDisk::State::NotRoot)                              \
            QSKIP("a small file system of its own needs root to mount it");                           \
        if ((disk).state() == common::testing::SmallDisk::State::Failed)                               \
            QFAIL(qPrintable(QStringLiteral("no small file system for the test: ") + (disk).why()));    \
    } while (false)
