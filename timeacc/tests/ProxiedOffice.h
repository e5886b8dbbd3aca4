#pragma once

// The office data module on a server database reached through a proxy that can hold the
// server's answers back (terminal/tests/TcpProxy.h), for the report windows' server tests:
// a senior operator is logged in, the settings file is a temporary one, and the patience of the
// wait that offers to stop is one second.
#include "core/TFReportRun.h"

#include "common/IniFile.h"
#include "core/Globals.h"
#include "core/TMainDM.h"
#include "db/testing/TestDatabase.h"
#include "terminal/tests/TcpProxy.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace timeacctest {

// A server database with a small sample: departments, eight people, brigades, a month.
inline std::unique_ptr<dbtest::TestDatabase> sampleServerDatabase(QString *why)
{
    dbtest::TestDatabase::Options o;
    db::SampleOptions so;
    so.employees = 8;
    so.months = 1;
    so.brigades = true;
    o.sample = so;
    return dbtest::TestDatabase::onServer(o, why);
}

struct ProxiedOffice
{
    termtest::TcpProxy proxy{3050};
    QTemporaryDir dir;
    common::IniFile ini{dir.filePath(QStringLiteral("Korvantis.INI"))};
    TMainDM dm;

    explicit ProxiedOffice(const dbtest::TestDatabase &tdb)
    {
        GIniFile = &ini;
        MainDM = &dm;
        db::ConnectParams p = tdb.params();
        p.database = proxy.database(tdb.filePath());
        dm.pFIBdbUrv.open(p);
        dm.terminalRunsHere = [] { return false; };
        GOperCode = 1;
        GRights = QStringLiteral("ALL");
        GOperDeps = QStringLiteral("ALL");
        GWorkDeps = QStringLiteral("ALL");
        TFReportRun::setServerPatience(1);
    }
    ~ProxiedOffice()
    {
        proxy.disarm();
        MainDM = nullptr;
        GIniFile = nullptr;
        TFReportRun::setServerPatience(30);
    }
    ProxiedOffice(const ProxiedOffice &) = delete;
    ProxiedOffice &operator=(const ProxiedOffice &) = delete;

    // Runs `work`, which should come back by itself however the server answers. Should it not,
    // the connections are cut from outside after a while, so that the test fails instead of
    // hanging: false then.
    bool comesBack(const std::function<void()> &work)
    {
        std::atomic<bool> back = false, rescued = false;
        std::thread watchdog([&] {
            for (int i = 0; i < 300 && !back; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!back) {
                rescued = true;
                proxy.cutAll();
            }
        });
        work();
        back = true;
        watchdog.join();
        return !rescued;
    }
    // Runs `work` with the server's answers held back from its first statement on (comesBack),
    // then lets them through again.
    bool heldThrough(const std::function<void()> &work)
    {
        proxy.holdRepliesAfterWrites(0);
        const bool back = comesBack(work);
        proxy.disarm();
        return back;
    }
};

} // namespace timeacctest
