// The timesheet dialog through the Firebird server with a proxy between them that can hold the
// server's answers back: a server that stops answering at any statement of the dialog's run is
// offered to be left, and the window comes back.
#include "timeacc/TFReportRun.h"
#include "timeacc/TFTabForm.h"

#include "common/IniFile.h"
#include "common/widgets/Messages.h"
#include "core/Globals.h"
#include "core/TMainDM.h"
#include "core/tests/GlobalsGuard.h"
#include "db/Error.h"
#include "db/testing/TestDatabase.h"
#include "terminal/tests/TcpProxy.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>

namespace {
constexpr quint16 ServerPort = 3050;
}

class TstTimeaccServer : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;

private Q_SLOTS:
    void init() { m_globals.emplace(); }
    void cleanup()
    {
        m_globals.reset();
        TFReportRun::setServerPatience(30);
    }

    // The server stops answering at the dialog's first statement (the check of the type's
    // settings, before any workbook): after the patience the dialog offers to stop, Yes cuts
    // the connection, and the dialog says the connection was lost, by itself, without anyone
    // cutting it from outside.
    void firstStatementOffersToStop()
    {
        KORV_SERVER_TEST_DATABASE(tdb);
        termtest::TcpProxy proxy(ServerPort);
        QTemporaryDir dir;
        common::IniFile ini(dir.filePath(u"Korvantis.INI"_qs));
        GIniFile = &ini;
        TMainDM dm;
        MainDM = &dm;
        db::ConnectParams p = tdb->params();
        p.database = proxy.database(tdb->filePath());
        dm.pFIBdbUrv.open(p);
        dm.terminalRunsHere = [] { return false; };
        GOperCode = 1;
        GRights = u"ALL"_qs;
        GOperDeps = u"ALL"_qs;
        GWorkDeps = u"ALL"_qs;
        TFReportRun::setServerPatience(1);

        core::MessageScript script;   // answers Yes: stop
        QString said;
        {
            TFTabForm w;
            w.show();
            w.setType(1);
            w.RBAll->setChecked(true);

            proxy.holdRepliesAfterWrites(0);
            // Should the dialog not come back by itself, the connections are cut from outside
            // after a while, so that the test fails instead of hanging.
            std::atomic<bool> back = false, rescued = false;
            std::thread watchdog([&] {
                for (int i = 0; i < 600 && !back; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (!back) {
                    rescued = true;
                    proxy.cutAll();
                }
            });
            said = w.BBNextClick();
            back = true;
            watchdog.join();
            QVERIFY(proxy.holding());
            QVERIFY2(!rescued, "the dialog waited until the connection was cut from outside");
        }
        proxy.disarm();
        QVERIFY2(script.contains(u"Сервер базы данных не отвечает"_qs), qPrintable(script.texts().join(u'\n')));
        QVERIFY2(said.count(db::connectionLostText()) == 1, qPrintable(said));
        MainDM = nullptr;
    }
};

QTEST_MAIN(TstTimeaccServer)
#include "tst_timeacc_server.moc"
