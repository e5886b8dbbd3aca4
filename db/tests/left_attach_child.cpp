// A program for tst_db_server: it attaches to the database named by its first argument (through
// the test's proxy), says "attached", and on the line "go" attaches once more under a wait that
// stops at once; it says "stopped" when that attach was left, and ends as the programs do.
#include "db/Connection.h"
#include "db/ServerWait.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    db::ConnectParams p;
    p.database = QString::fromLocal8Bit(argv[1]);
    p.password = QString::fromLocal8Bit(argv[2]);
    {
        db::Connection work;
        work.open(p);
        std::printf("attached\n");
        std::fflush(stdout);
        std::string line;
        if (!std::getline(std::cin, line) || line != "go")
            return 3;
        db::ServerWait wait(work, 1, [](int) { return true; });
        db::Connection fresh;
        try {
            fresh.open(p);
            return 4;
        } catch (const db::Error &e) {
            if (!e.isConnectionLost() || !wait.stopped())
                return 5;
        }
        std::printf("stopped\n");
        std::fflush(stdout);
    }
    db::finishProgram(0);
    return 0;
}
