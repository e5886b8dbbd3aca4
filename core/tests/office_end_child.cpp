// A program for tst_office_waits: the office program's end as its entry makes it. Its data module
// attaches to the database named by its first argument (through the test's proxy), a month is
// read beside it by month readers (as every large timesheet does), and the shared reading
// transaction is left open. It says "ready"; on the line "go" (the server now answers nothing) it
// says "ending" and ends as the program does once its main window is gone.
#include "core/Globals.h"
#include "core/KorvApplication.h"
#include "core/ProgramWait.h"
#include "core/TMainDM.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/ServerWait.h"
#include "timeacc/MonthLoader.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    int rc = 0;
    std::unique_ptr<db::ServerWait> ending;
    {
        core::KorvApplication app(argc, argv);
        db::ConnectParams p;
        p.database = QString::fromLocal8Bit(argv[1]);
        p.password = QString::fromLocal8Bit(argv[2]);
        TMainDM dm;
        dm.pFIBdbUrv.open(p);
        GWorkDeps = QStringLiteral("ALL");
        dm.setDepFilter(GWorkDeps);
        {
            timeacc::MonthReaders readers(1);   // every run spreads
            const QVector<timeacc::Employee> staff{{1, QStringLiteral("A")}, {2, QStringLiteral("B")}};
            timeacc::loadMonth(dm.pFIBdbUrv, dm.pFIBTrUrvSel, staff, QDate(2026, 11, 1), &readers);
            dm.QDep->open();
            if (!dm.pFIBTrUrvSel.isActive())
                return 3;
            std::printf("ready\n");
            std::fflush(stdout);
            std::string line;
            if (!std::getline(std::cin, line) || line != "go")
                return 4;
            std::printf("ending\n");
            std::fflush(stdout);
            // As the program entry does once the main window's loop has ended.
            ending = core::endingWait(dm.pFIBdbUrv);
        }
    }
    ending.reset();
    db::finishProgram(rc);
    return rc;
}
