// The report windows through the Firebird server with a proxy between them that can hold the
// server's answers back: a server that stops answering while a window reads its lists is offered
// to be left, and the window opens instead of freezing.
#include "reports/TFDisturb.h"
#include "reports/TFParRep.h"
#include "reports/TFPresent.h"
#include "reports/TFRepATerm.h"
#include "reports/TFRepAbs.h"
#include "reports/TFSumZvit.h"
#include "reports/TFTabInOut.h"
#include "reports/TFTravel.h"
#include "timeacc/TFParReports.h"
#include "timeacc/TFReportRun.h"
#include "timeacc/TFTabForm.h"

#include "common/IniFile.h"
#include "common/widgets/Messages.h"
#include "core/Globals.h"
#include "core/TMainDM.h"
#include "core/tests/GlobalsGuard.h"
#include "db/DataSet.h"
#include "db/Error.h"
#include "db/testing/TestDatabase.h"
#include "terminal/tests/TcpProxy.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
constexpr quint16 ServerPort = 3050;

template<typename Form>
std::function<std::unique_ptr<QDialog>()> form()
{
    return [] { return std::make_unique<Form>(); };
}
} // namespace

class TstReportsServer : public QObject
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

    // Every report window reads its lists as it opens. The server stops answering at the first
    // of those reads: after the patience the window offers to stop, Yes leaves the server, and
    // the window opens, having said once that the connection was lost. The first window finds
    // the connection working; each one after it finds it cut by the stop before, and the attach
    // that its first read makes again is held too: the stop reaches that attach as well.
    void openingOffersToStop()
    {
        KORV_SERVER_TEST_DATABASE(tdb);
        termtest::TcpProxy proxy(ServerPort);
        QTemporaryDir dir;
        common::IniFile ini(dir.filePath(u"Korvantis.INI"_s));
        GIniFile = &ini;
        TMainDM dm;
        MainDM = &dm;
        db::ConnectParams p = tdb->params();
        p.database = proxy.database(tdb->filePath());
        dm.pFIBdbUrv.open(p);
        GOperCode = 1;
        GRights = u"ALL"_s;
        GOperDeps = u"ALL"_s;
        GWorkDeps = u"ALL"_s;
        TFReportRun::setServerPatience(1);

        const QList<QPair<const char *, std::function<std::unique_ptr<QDialog>()>>> windows{
            {"timesheet", form<TFTabForm>()},     {"totals settings", form<TFParReports>()},
            {"in/out", form<TFTabInOut>()},       {"violators", form<TFDisturb>()},
            {"absentees", form<TFRepAbs>()},      {"presence", form<TFPresent>()},
            {"summary", form<TFSumZvit>()},       {"worked time", form<TFParRep>()},
            {"entries and exits", form<TFTravel>()}, {"archive", form<TFRepATerm>()}};
        core::MessageScript script;   // answers Yes: stop
        for (const auto &[name, make] : windows) {
            const QString what = QString::fromUtf8(name);
            script.clear();
            dm.QDep->close();   // read again, as by a window opened first
            proxy.holdRepliesAfterWrites(0);
            // Should the window not come back by itself, the connections are cut from outside
            // after a while, so that the test fails instead of hanging.
            std::atomic<bool> back = false, rescued = false;
            std::thread watchdog([&] {
                for (int i = 0; i < 300 && !back; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (!back) {
                    rescued = true;
                    proxy.cutAll();
                }
            });
            std::unique_ptr<QDialog> w = make();
            back = true;
            watchdog.join();
            proxy.disarm();
            QVERIFY2(!rescued, qPrintable(what + u": the window waited until the connection was cut from outside"_s));
            QVERIFY2(script.contains(u"Сервер базы данных не отвечает"_s), qPrintable(what + u": "_s + script.texts().join(u'\n')));
            for (const QString &t : script.texts())
                QVERIFY2(t.count(db::connectionLostText()) <= 1, qPrintable(what + u": "_s + t));
        }
        MainDM = nullptr;
    }
};

QTEST_MAIN(TstReportsServer)
#include "tst_reports_server.moc"
