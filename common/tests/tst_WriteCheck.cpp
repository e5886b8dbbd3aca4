// The test build's check on file opens (common/tests/writecheck): each ordinary way of writing a
// file that does not go through common::saveWholeFile, run in a child process of this test under
// the check, ends that child with the write named; the whole-file writer and the few writes
// allowed by name run to their end.

#include "common/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Returned by value, so a case can either save the temporary itself or copy it into another QImage
// first.
QImage picture()
{
    // A QImage built from a size has undefined pixels until something fills it.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    return img;
}

// Each writes into the folder `dir`; true when the write was made.
using Snippet = bool (*)(const QString &dir);

// A case is known by its position in cases(): the parent passes that index to the child, which
// looks it up in its own list.
struct Case
{
    const char *name;
    Snippet run;
    // Either way the row needs a definite ending: exit code 86 when true, 0 when false. A snippet
    // that returns false exits with 1 and fails the row in both settings.
    bool caught;   // whether the check ends the child
};

const char *gFlagsMode = "wb";   // a mode the compiler cannot see

// Built once per process, on first use. Parent and child run the same executable, so an index
// means the same case in both. The lambdas capture nothing, which is what lets them convert to the
// plain function pointer Snippet.
const QList<Case> &cases()
{
    static const QList<Case> all = {
        {"a copy of a picture saved", [](const QString &d) { return QImage(picture()).save(d + u"/a.png"); }, true},
        {"a picture writer", [](const QString &d) {
             QImageWriter w(d + u"/b.bmp");
             return w.write(picture());
         }, true},
        {"a picture returned by a function, saved", [](const QString &d) { return picture().save(d + u"/c.png"); }, true},
        {"a file opened for writing", [](const QString &d) { return QFile(d + u"/d.txt").open(QIODevice::WriteOnly); }, true},
        {"a file opened to append", [](const QString &d) {
             QFile f(d + u"/e.txt");
             return f.open(QIODevice::Append | QIODevice::Text);
         }, true},
        {"a folder's file renamed", [](const QString &d) {
             QFile::remove(d + u"/g.txt");
             // The source file is made with the whole-file writer, which the check lets pass, so
             // the rename is the step under test. The cases below that need an existing file do
             // the same.
             return common::saveWholeFile(d + u"/f.txt", "x") && QDir().rename(d + u"/f.txt", d + u"/g.txt");
         }, true},
        {"a file renamed through QFile", [](const QString &d) {
             return common::saveWholeFile(d + u"/h.txt", "x") && QFile::rename(d + u"/h.txt", d + u"/i.txt");
         }, true},
        {"POSIX open with its flags in a variable", [](const QString &d) {
             int flags = O_RDONLY;
             // The flags become writing ones only at run time, through a test on the folder name,
             // which is not empty when eachWrite() starts the child.
             if (!d.isEmpty())
                 flags = O_WRONLY | O_CREAT;
             const int fd = ::open(QFile::encodeName(d + u"/j.txt").constData(), flags, 0644);
             return fd >= 0 && ::close(fd) == 0;
         }, true},
        {"fopen with its mode in a variable", [](const QString &d) {
             FILE *f = std::fopen(QFile::encodeName(d + u"/k.txt").constData(), gFlagsMode);
             return f && std::fclose(f) == 0;
         }, true},
        {"a C++ file stream", [](const QString &d) {
             std::ofstream out(QFile::encodeName(d + u"/l.txt").toStdString());
             return out.is_open();
         }, true},
        {"a saving file of Qt", [](const QString &d) {
             QSaveFile f(d + u"/m.txt");
             return f.open(QIODevice::WriteOnly) && f.write("x") == 1 && f.commit();
         }, true},
        {"a temporary file kept", [](const QString &d) {
             QTemporaryFile f(d + u"/n-XXXXXX.txt");
             // Without this the file would be deleted when f goes out of scope, and nothing would
             // be kept.
             f.setAutoRemove(false);
             return f.open();
         }, true},
        {"a file copied", [](const QString &d) {
             return common::saveWholeFile(d + u"/o.txt", "x") && QFile::copy(d + u"/o.txt", d + u"/p.txt");
         }, true},
        {"a file copied by the standard library", [](const QString &d) {
             const std::string from = QFile::encodeName(d + u"/q.txt").toStdString();
             return common::saveWholeFile(d + u"/q.txt", "x")
                    && std::filesystem::copy_file(from, from + ".copy");
         }, true},
        {"a file cut short", [](const QString &d) {
             // Cuts "xyz" down to "x" by path alone, with no open for writing in the snippet
             // itself.
             return common::saveWholeFile(d + u"/r.txt", "xyz")
                    && ::truncate(QFile::encodeName(d + u"/r.txt").constData(), 1) == 0;
         }, true},
        {"a file created by creat", [](const QString &d) {
             const int fd = ::creat(QFile::encodeName(d + u"/s.txt").constData(), 0644);
             return fd >= 0 && ::close(fd) == 0;
         }, true},
        {"a file beside the cache home, outside it", [](const QString &d) {
             // The cache home is <dir>/cache, and <dir>/cache-other.txt starts with the same
             // characters, so comparing plain prefixes would wrongly place this file inside it.
             return QFile(d + u"/cache-other.txt").open(QIODevice::WriteOnly);
         }, true},
        {"a path that climbs out of the cache home", [](const QString &d) {
             // cache/lib/../../v.txt begins inside the cache home but resolves to <dir>/v.txt. The
             // folders are made first because each ".." is resolved through directories that must
             // exist.
             return QDir().mkpath(d + u"/cache/lib") && QFile(d + u"/cache/lib/../../v.txt").open(QIODevice::WriteOnly);
         }, true},
        {"a cache file renamed out of the cache home", [](const QString &d) {
             QFile f(d + u"/cache/w.tmp");
             // The open is inside the cache home and so allowed; the rename to <dir>/w.bin is what
             // leaves it. The library cache case at the end takes the same steps with a target
             // that stays inside.
             return QDir().mkpath(d + u"/cache") && f.open(QIODevice::WriteOnly) && f.write("x") == 1
                    && f.flush() && ::rename(QFile::encodeName(f.fileName()).constData(),
                                             QFile::encodeName(d + u"/w.bin").constData()) == 0;
         }, true},
        {"the log cut instead of appended to", [](const QString &d) {
             // Same file name as the case that appends to the log; only the open mode differs.
             QFile log(d + u"/log.txt");
             return log.open(QIODevice::WriteOnly | QIODevice::Truncate);
         }, true},
        // what the check lets pass
        {"the whole-file writer", [](const QString &d) {
             // Covers a new file, then one that already exists, then empty content through the
             // second function.
             return common::saveWholeFile(d + u"/t.txt", "whole") && common::saveWholeFile(d + u"/t.txt", "again")
                    && common::saveWholeFileOrRemove(d + u"/t.txt", QByteArray());
         }, false},
        {"a file read", [](const QString &d) {
             QFile f(d + u"/u.txt");
             return common::saveWholeFile(d + u"/u.txt", "x") && f.open(QIODevice::ReadOnly) && f.readAll() == "x";
         }, false},
        {"the log appended to", [](const QString &d) {
             QFile log(d + u"/log.txt");
             return log.open(QIODevice::Append | QIODevice::Text) && log.write("line\n") == 5;
         }, false},
        // a library's first-run cache on a new machine: written to a temporary name, then put in place
        {"a library's cache in the cache home", [](const QString &d) {
             const QString tmp = d + u"/cache/lib-1.0/registry.bin.tmpXYZ";
             QFile f(tmp);
             // QFile does not create missing folders, hence mkpath first. The flush moves the byte
             // out of QFile's buffer before the file gets its final name.
             return QDir().mkpath(d + u"/cache/lib-1.0") && f.open(QIODevice::WriteOnly) && f.write("x") == 1
                    && f.flush() && ::rename(QFile::encodeName(tmp).constData(),
                                             QFile::encodeName(d + u"/cache/lib-1.0/registry.bin").constData()) == 0;
         }, false},
    };
    return all;
}

} // namespace

class TestWriteCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test skips the remaining tests when this fails, so a missing preload shows up as one
    // clear message instead of a failure in each row that expects to be caught.
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariable("LD_PRELOAD").contains(u"writecheck"),
                 "the check on file opens is not preloaded");
    }

    void eachWrite_data()
    {
        QTest::addColumn<int>("which");
        for (qsizetype i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << int(i);
    }
    // Runs this same executable again with the case index in the environment, which makes main()
    // do that one write instead of the tests. A caught write ends its process, so it cannot run in
    // the test process itself. Each row gets a fresh folder, so no file is left over from another
    // case.
    void eachWrite()
    {
        QFETCH(int, which);
        const Case &c = cases()[which];
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess child;
        // Starting from the parent's environment hands LD_PRELOAD on to the child; a new, empty
        // one would run it without the check.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORV_WRITE_CASE"), QString::number(which));
        env.insert(QStringLiteral("KORV_WRITE_DIR"), dir.path());
        // Only the path is set here; the cases that need the folder create it themselves.
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.path() + u"/cache");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(child.readAllStandardError());
        // The exit code means something only after a normal exit, and a crash must not pass for a
        // caught write.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        if (c.caught) {
            // 86 differs from the 0 and 1 that main() returns for a finished snippet, and the
            // folder's path in the message ties it to this row's file. A write that slips through
            // exits with 0 and fails here.
            QVERIFY2(child.exitCode() == 86 && err.contains(u"KORV WRITE CHECK") && err.contains(dir.path()),
                     qPrintable(QStringLiteral("exit %1: %2").arg(child.exitCode()).arg(err)));
        } else {
            QVERIFY2(child.exitCode() == 0, qPrintable(QStringLiteral("exit %1: %2").arg(child.exitCode()).arg(err)));
        }
    }
};

// The variable is looked at before Qt Test starts, so a child never runs the tests and never
// starts children of its own.
int main(int argc, char **argv)
{
    // the child: one write, its outcome as the exit code
    if (qEnvironmentVariableIsSet("KORV_WRITE_CASE")) {
        QCoreApplication app(argc, argv);
        const int which = qEnvironmentVariableIntValue("KORV_WRITE_CASE");
        // && binds tighter than ?:, so an index past the end gives 1 without running anything, as
        // does a snippet that returns false.
        return which < cases().size() && cases()[which].run(qEnvironmentVariable("KORV_WRITE_DIR")) ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    TestWriteCheck t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_WriteCheck.moc"
