#pragma once

// A small file system of its own for a test: a tmpfs mounted on a temporary folder, that the
// test can fill to the last byte to see how a writer behaves on a full disk.
//
// The tmpfs is mounted in a mount namespace of the test process's own, so that it never shows
// on the computer: root makes one directly; an ordinary user makes a user namespace (his own
// user id mapped to itself) in which he may mount. Both have to be made while the process has
// one thread, so the test's main does it (KORV_SMALL_DISK_MAIN / KORV_SMALL_DISK_GUILESS_MAIN)
// before the application object or any thread exists. Where the system allows neither, the
// test skips with the reason, and the program ends with KORV_SMALL_DISK_SKIP_CODE when nothing
// failed, which CTest shows as a skipped test, not a pass.
#include "common/writemark/WriteMark.h"
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

// The exit code of a test program that passed but skipped a full-disk test for want of a
// namespace; beyond the failure counts QtTest returns (at most 127).
#define KORV_SMALL_DISK_SKIP_CODE 200

namespace common::testing {

class SmallDisk
{
public:
    enum class State { Mounted, Unavailable, NotPrepared, Failed };

    // Gives the process a mount namespace of its own (and, for an ordinary user, a user
    // namespace to mount in). Call from main while the process has one thread. Returns false
    // when the system refused; whyUnavailable() then says what was refused.
    static bool enterOwnNamespaces()
    {
        Namespaces &ns = namespaces();
        ns.asked = true;
        ns.hostMountNamespace = mountNamespace();
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        bool separate = uid == 0 && ::unshare(CLONE_NEWNS) == 0;
        if (!separate) {
            // An ordinary user, or a root without the right (as in some containers).
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return unavailable(QStringLiteral("unshare(CLONE_NEWUSER | CLONE_NEWNS)"));
            if (!writeProcFile("/proc/self/setgroups", "deny")
                || !writeProcFile("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
                || !writeProcFile("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
                return unavailable(QStringLiteral("the user namespace's id maps"));
            // Of the capabilities the new namespace gives, only the one to mount is kept: the
            // tests still meet file permissions as the ordinary user they run as.
            if (!keepOnlyMountCapability())
                return unavailable(QStringLiteral("capset"));
        }
        // Nothing mounted here is passed back to the computer's own namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return unavailable(QStringLiteral("mount --make-rprivate /"));
        ns.entered = true;
        return true;
    }
    static QString whyUnavailable() { return namespaces().why; }
    // The mount namespace the process had before it entered its own.
    static QByteArray hostMountNamespace() { return namespaces().hostMountNamespace; }
    static QByteArray mountNamespace()
    {
        char buf[64] = {};
        const ssize_t n = ::readlink("/proc/self/ns/mnt", buf, sizeof buf - 1);
        return n > 0 ? QByteArray(buf, n) : QByteArray();
    }
    // Whether a test skipped for want of a namespace.
    static bool skipped() { return namespaces().skipped; }
    static void noteSkipped() { namespaces().skipped = true; }

    explicit SmallDisk(int kilobytes = 2048)
    {
        const Namespaces &ns = namespaces();
        if (!ns.asked) {
            m_state = State::NotPrepared;
            m_why = QStringLiteral("the test's main did not make a mount namespace (KORV_SMALL_DISK_MAIN)");
            return;
        }
        if (!ns.entered) {
            m_state = State::Unavailable;
            m_why = ns.why;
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
        const common::MarkedWrite fixture;   // the test's own filler, not a program's file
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
    struct Namespaces
    {
        bool asked = false;
        bool entered = false;
        bool skipped = false;
        QString why;
        QByteArray hostMountNamespace;
    };
    static Namespaces &namespaces()
    {
        static Namespaces ns;
        return ns;
    }
    static bool unavailable(const QString &step)
    {
        namespaces().why = QStringLiteral("no namespace of its own for the test (%1: %2)")
                               .arg(step, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    static bool writeProcFile(const char *path, const QByteArray &text)
    {
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool ok = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return ok;
    }
    static bool keepOnlyMountCapability()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        data[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective = CAP_TO_MASK(CAP_SYS_ADMIN);
        data[CAP_TO_INDEX(CAP_SYS_ADMIN)].permitted = CAP_TO_MASK(CAP_SYS_ADMIN);
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    QTemporaryDir m_dir;
    State m_state = State::Failed;
    QString m_why;
};

} // namespace common::testing

// Skips the test where the system gives no namespace to mount in (saying why); fails it when
// the test's main made none or the mount itself failed.
#define KORV_REQUIRE_SMALL_DISK(disk)                                                                  \
    do {                                                                                               \
        if ((disk).state() == common::testing::SmallDisk::State::Unavailable) {                        \
            common::testing::SmallDisk::noteSkipped();                                                 \
            QSKIP(qPrintable(QStringLiteral("full disk not tested: ")                           \
                             + (disk).why()));                                                         \
        }                                                                                              \
        if ((disk).state() != common::testing::SmallDisk::State::Mounted)                              \
            QFAIL(qPrintable(QStringLiteral("no small file system for the test: ") + (disk).why()));    \
    } while (false)

// QTEST_MAIN and QTEST_GUILESS_MAIN for a test that uses a SmallDisk: the namespaces are made
// first, and a run that passed but skipped a full-disk test ends with KORV_SMALL_DISK_SKIP_CODE.
#define KORV_SMALL_DISK_MAIN_WRAPPER(TestObject, ...)                                                  \
    int main(int argc, char *argv[])                                                                   \
    {                                                                                                  \
        common::testing::SmallDisk::enterOwnNamespaces();                                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                             \
        __VA_ARGS__                                                                                    \
        TestObject tc;                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                     \
        const int failed = QTest::qExec(&tc, argc, argv);                                              \
        return failed == 0 && common::testing::SmallDisk::skipped() ? KORV_SMALL_DISK_SKIP_CODE : failed; \
    }
#define KORV_SMALL_DISK_MAIN(TestObject) KORV_SMALL_DISK_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP())
#define KORV_SMALL_DISK_GUILESS_MAIN(TestObject)                                                       \
    KORV_SMALL_DISK_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
