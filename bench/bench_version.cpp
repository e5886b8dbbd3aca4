// The office program's version at start-up: the stamp read in the running program's memory
// beside the old way, the whole program file read and its ELF notes searched, and the new
// file reader that reads the headers and notes only.
//   bench_version [program file]   (default: the Korvantis of this build)
#include "common/FileVersion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

template<typename F>
double msPerCall(int runs, F &&f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        f();
    return double(t.nsecsElapsed()) / 1e6 / runs;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KORVANTIS_EXE);
    const qint64 size = QFileInfo(file).size();
    try {
        const auto v = core::GetFileVersion(file).numbers();
        std::printf("%s: %lld bytes, version %d.%d.%d.%d\n", qPrintable(file), size, v[0], v[1], v[2], v[3]);
        const int runs = 20;
        // The old way: the whole file into memory, then the section table walked in it.
        const double whole = msPerCall(runs, [&] {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly))
                (void)f.readAll();
            (void)core::GetFileVersion(file);
        });
        const double parts = msPerCall(runs, [&] { (void)core::GetFileVersion(file); });
        const double own = msPerCall(runs * 1000, [] { (void)core::programVersion(); });
        std::printf("whole file read + notes:   %10.3f ms\n", whole);
        std::printf("headers and notes only:    %10.3f ms\n", parts);
        std::printf("stamp in memory (at start): %9.6f ms\n", own);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
