// The checkpoint terminal under load, through the Firebird server on loopback: 1,000 passes on
// one terminal (a fake reader feeds the card lines, the registration dialog is saved at once)
// while three other terminals register a pass every 50 ms each and an office program reads a
// timesheet-sized month of pass events over and over. Prints the median, the 99th percentile
// and the worst of
//   - card line in -> registration dialog shown (the loop's tick that takes the line; the tick
//     itself comes every "Тайм аут" ms, 100 at the least, which a line may wait on top),
//   - Save -> registration committed (the Save's own work: the checks and the transaction; the
//     presence list's refresh runs after the dialog has gone and is timed on its own),
// beside the goals of 100 ms and 50 ms for the 99th percentile, and the pass trace of the
// slowest pass of each (where its time went); and the disk syncs a card costs the window's
// thread (keeping the cards read included), beside the goal of none, and those of all threads. The bench drives the ticks itself, so after each
// pass it lets the deletions the window defers (the closed dialog) run as the event loop would;
// it prints the widgets alive at the start and the end, and the main thread's time a pass over
// the first and the last hundred passes: a pass that leaves something behind shows in both.
//
// Then, without the load, the window in its own event loop (the reader's timer, the dialog,
// its Save and the deferred deletions as the program runs them) for 1,500 passes, with the
// widgets alive while each dialog is up: they must hold steady.
//
//   KORV_TEST_SERVER=localhost KORV_TEST_SERVER_PASSWORD=... bench_terminal [passes [loop passes]]

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "common/Scrambler.h"
#include "common/tests/FakeCardReader.h"
#include "common/tests/SyncCount.h"
#include "common/widgets/Messages.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/testing/TestDatabase.h"
#include "terminal/TFInsLog.h"
#include "terminal/TFMain.h"
#include "terminal/TMainDM.h"
#include "terminal/TermGlobals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <chrono>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

struct Figures
{
    double median = 0, p99 = 0, worst = 0;
};

Figures figures(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const std::size_t i99 = std::min(v.size() - 1, std::size_t(std::ceil(v.size() * 0.99)) - 1);
    return {v[v.size() / 2], v[i99], v.back()};
}

// The pass trace of the pass now under way, each line with its time since the card line.
QElapsedTimer g_passClock;
QStringList g_trace;

void traceHandler(QtMsgType, const QMessageLogContext &ctx, const QString &msg)
{
    if (ctx.category && std::strcmp(ctx.category, "korv.terminal.pass") == 0)
        g_trace << QStringLiteral("%1 ms  %2").arg(g_passClock.nsecsElapsed() / 1e6, 8, 'f', 1).arg(msg);
}

int widgets()
{
    return int(QApplication::allWidgets().size());
}

// The deletions the window has deferred (deleteLater), run as its event loop would run them
// once the call that asked for them is over.
void runDeferredDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int loopPasses = argc > 2 ? std::max(0, atoi(argv[2])) : 1500;

    dbtest::TestDatabase::Options opt;
    db::SampleOptions sample;
    sample.employees = 150;
    sample.months = 3;
    sample.terminalComputer = QSysInfo::machineHostName();
    opt.sample = sample;
    QString why;
    std::unique_ptr<dbtest::TestDatabase> tdb;
    try {
        tdb = dbtest::TestDatabase::onServer(opt, &why);
    } catch (const std::exception &e) {
        why = QString::fromUtf8(e.what());
    }
    if (!tdb) {
        std::fprintf(stderr, "no server database: %s\n", qPrintable(why));
        return 1;
    }
    const db::ConnectParams params = tdb->params();
    std::vector<QString> cards;
    {
        db::Transaction tr(tdb->connection(), db::TransactionParams::reading());
        db::Query q(tdb->connection(), tr,
                    QStringLiteral("select C.NUM_KD from PERSONNEL P join CLITAB C on C.N = P.CLI_N order by P.USER_ID"));
        q.exec();
        while (q.next())
            cards.push_back(q.value(0).toString());
    }

    QTemporaryDir dir;
    term::initProgramFolder(dir.path());
    term::GIniFile->writeString(QStringLiteral("LoginU"), QStringLiteral("Database"), params.database);
    term::GIniFile->writeString(QStringLiteral("LoginU"), QStringLiteral("Password"),
                                common::XorEncode(params.password, term::terminalKey()));
    term::GIniFile->writeString(QStringLiteral("Считыватель"), QStringLiteral("Порт"), QStringLiteral("/dev/ttyBENCH"));
    term::GIniFile->writeInteger(QStringLiteral("Считыватель"), QStringLiteral("Тайм аут"), 100);
    common::testing::FakeCardReader reader;
    core::MessageScript msgs;
    term::TMainDM dm;
    term::TFMain w(dm);
    if (!w.FormCreate()) {
        std::fprintf(stderr, "the terminal did not start: %s\n", qPrintable(msgs.texts().join(QLatin1Char('\n'))));
        return 1;
    }

    // The load: three terminals that register without pause, one office reading a month.
    std::atomic<bool> stop{false};
    std::atomic<qint64> otherPasses{0}, officeReads{0};
    std::vector<std::thread> load;
    for (int t = 2; t <= 4; ++t) {
        load.emplace_back([&, t] {
            term::TMainDM other;
            other.connect(params);
            for (int i = 0; !stop; ++i) {
                term::PassRecord r;
                r.cliN = 1;
                r.userId = 100000 + i % 500;
                r.evN = (i / 500) % 2 ? term::EventExit : term::EventEntry;
                r.numKd = QStringLiteral("0000BE%1").arg(t, 2, 10, QLatin1Char('0'));
                r.cliText = QStringLiteral("Нагрузка Н.Н./Цех/Слесарь");
                r.dt = QDateTime::currentDateTime();
                r.dtNow = r.dt;
                r.termId = 1000 + t;
                r.termName = QStringLiteral("Нагрузка");
                if (other.writePass(r).kind == term::PassResult::Recorded)
                    ++otherPasses;
                // A busy checkpoint: a pass every 50 ms (a real one sees a few a minute).
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    load.emplace_back([&] {
        db::Connection c;
        c.open(params);
        const QDate first = tdb->sample().firstMonth;
        while (!stop) {
            db::Transaction tr(c, db::TransactionParams::reading());
            db::Query q(c, tr,
                        QStringLiteral("select L.USER_ID, L.DT, L.EV_N, T.TIME_I, T.TIME_ALL from LOGTAB L "
                                       "join GRAPHS G on G.USER_ID = L.USER_ID and G.MON = :m "
                                       "join TIMETABLE T on T.COD_GRAF = G.CODE and T.DAT = cast(L.DT as date) "
                                       "where L.DT >= :d1 and L.DT < :d2 order by L.USER_ID, L.DT"));
            q.setParam(QStringLiteral("m"), first);
            q.setParam(QStringLiteral("d1"), first);
            q.setParam(QStringLiteral("d2"), first.addMonths(1));
            q.exec();
            while (q.next() && !stop) {
            }
            ++officeReads;
        }
    });

    QLoggingCategory::setFilterRules(QStringLiteral("korv.terminal.pass.info=true"));
    qInstallMessageHandler(traceHandler);
    runDeferredDeletions();
    const int widgetsAtStart = widgets();
    std::vector<double> toDialog, toCommit, refresh, perPass;
    double worstDialog = -1, worstCommit = -1;
    QStringList worstDialogTrace, worstCommitTrace;
    QDateTime clock = QDateTime::currentDateTime();
    common::setFixedNow(clock);
    QElapsedTimer total;
    total.start();
    common::testing::countSyncsOfThisThread();
    for (int i = 0; i < passes; ++i) {
        common::advanceFixedNow(61 * 1000);   // past the one-minute repeat rule
        const QString &card = cards[std::size_t(i) % cards.size()];
        QElapsedTimer whole;
        whole.start();
        reader.receive(card.toLatin1() + "\r");
        // The loop's tick: it takes the line and opens the dialog. The timer itself fires every
        // "Тайм аут" ms (100 here); a line waits for it for up to that long.
        QElapsedTimer t;
        g_trace.clear();
        g_passClock.start();
        t.start();
        w.Timer1->stop();
        w.Timer1Timer();
        const qint64 shown = t.nsecsElapsed();
        term::TFInsLog *dlg = w.registrationDialog();
        if (!dlg) {
            std::fprintf(stderr, "no dialog for pass %d: %s\n", i, qPrintable(w.statusText()));
            break;
        }
        toDialog.push_back(shown / 1e6);
        const qint64 saveAt = g_passClock.nsecsElapsed();
        QElapsedTimer c;
        c.start();
        dlg->bbSave->click();
        toCommit.push_back(c.nsecsElapsed() / 1e6);
        if (toDialog.back() > worstDialog) {
            worstDialog = toDialog.back();
            worstDialogTrace = g_trace;
        }
        if (toCommit.back() > worstCommit) {
            worstCommit = toCommit.back();
            worstCommitTrace = g_trace;
            worstCommitTrace << QStringLiteral("%1 ms  (Save pressed at this time)").arg(saveAt / 1e6, 8, 'f', 1);
        }
        if (!dlg->recorded()) {
            std::fprintf(stderr, "pass %d not recorded: %s\n", i, qPrintable(msgs.texts().join(QLatin1Char('\n'))));
            break;
        }
        // The work after the dialog (probe, presence list) runs once the window thread is free.
        QElapsedTimer r;
        r.start();
        while (w.registrationDialog())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        runDeferredDeletions();
        refresh.push_back(r.nsecsElapsed() / 1e6);
        perPass.push_back(whole.nsecsElapsed() / 1e6);
    }
    const std::uint64_t windowSyncs = common::testing::syncsOfCountedThread();
    const std::uint64_t allSyncs = common::testing::syncsOfAllThreads();
    const int widgetsAtEnd = widgets();
    qInstallMessageHandler(nullptr);
    QLoggingCategory::setFilterRules(QStringLiteral("korv.terminal.pass.info=false"));
    stop = true;
    for (auto &th : load)
        th.join();

    const Figures d = figures(toDialog), cm = figures(toCommit), rf = figures(refresh);
    std::printf("passes: %zu on this terminal in %.1f s; meanwhile %lld passes of three other terminals and %lld "
                "office month reads\n",
                toCommit.size(), total.elapsed() / 1000.0, qlonglong(otherPasses.load()), qlonglong(officeReads.load()));
    std::printf("card line -> dialog shown:      median %7.1f ms, p99 %7.1f ms, worst %7.1f ms   (goal: p99 <= 100 ms; "
                "plus the wait for the loop's tick, up to \"Тайм аут\")\n",
                d.median, d.p99, d.worst);
    std::printf("Save -> registration committed: median %7.1f ms, p99 %7.1f ms, worst %7.1f ms   (goal: p99 <= 50 ms)\n",
                cm.median, cm.p99, cm.worst);
    const double cardsRead = double(std::max<std::size_t>(toCommit.size(), 1));
    std::printf("disk syncs on the window's thread: %.2f a card (%llu in all)   (goal: 0); on every thread: %.2f a card "
                "(%llu)\n",
                double(windowSyncs) / cardsRead, static_cast<unsigned long long>(windowSyncs), double(allSyncs) / cardsRead,
                static_cast<unsigned long long>(allSyncs));
    std::printf("after the dialog (not waited for by the guard): median %7.1f ms, p99 %7.1f ms, worst %7.1f ms\n",
                rf.median, rf.p99, rf.worst);
    const std::size_t tenth = std::min<std::size_t>(100, perPass.size());
    std::printf("widgets alive: %d at the start, %d after the last pass; main thread a pass: median %.1f ms over the "
                "first %zu passes, %.1f ms over the last %zu\n",
                widgetsAtStart, widgetsAtEnd, medianOf({perPass.begin(), perPass.begin() + std::ptrdiff_t(tenth)}),
                tenth, medianOf({perPass.end() - std::ptrdiff_t(tenth), perPass.end()}), tenth);
    std::printf("slowest card line -> dialog, its trace:\n  %s\n", qPrintable(worstDialogTrace.join(u"\n  "_qs)));
    std::printf("slowest Save -> committed, its trace:\n  %s\n", qPrintable(worstCommitTrace.join(u"\n  "_qs)));

    // The window in its own event loop: a card line, the loop's tick opens the dialog, Save is
    // clicked from the loop once the dialog is up, and the next line follows the end of the
    // registration. The widgets alive are counted while each dialog is up.
    if (loopPasses > 0 && toCommit.size() == std::size_t(passes)) {
        QEventLoop loop;
        int finished = 0;
        bool failed = false;
        std::vector<int> withDialog;
        QPointer<term::TFInsLog> saved;
        auto present = [&] {
            common::advanceFixedNow(61 * 1000);
            reader.receive(cards[std::size_t(finished) % cards.size()].toLatin1() + "\r");
        };
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            term::TFInsLog *dlg = w.registrationDialog();
            if (dlg && dlg != saved && dlg->isVisible()) {
                saved = dlg;
                withDialog.push_back(widgets());
                dlg->bbSave->click();
            }
        });
        QObject::connect(&w, &term::TFMain::registrationFinished, &loop, [&](bool recorded) {
            ++finished;
            if (!recorded) {
                std::fprintf(stderr, "loop pass %d not recorded: %s\n", finished,
                             qPrintable(msgs.texts().join(QLatin1Char('\n'))));
                failed = true;
            }
            if (failed || finished == loopPasses)
                QTimer::singleShot(200, &loop, &QEventLoop::quit);   // the last deletions run meanwhile
            else
                QTimer::singleShot(0, &loop, present);
        });
        const int before = widgets();
        QElapsedTimer t;
        t.start();
        common::testing::countSyncsOfThisThread();
        QTimer::singleShot(0, &loop, present);
        watch.start();
        loop.exec();
        watch.stop();
        std::printf("the window's own event loop: %d passes in %.1f s; widgets alive: %d before the first, with the "
                    "dialog up",
                    finished, t.elapsed() / 1000.0, before);
        for (std::size_t k : {std::size_t(0), std::size_t(499), std::size_t(999), withDialog.size() - 1}) {
            if (k < withDialog.size())
                std::printf(" %d at pass %zu,", withDialog[k], k + 1);
        }
        const auto [lo, hi] = std::minmax_element(withDialog.begin(), withDialog.end());
        std::printf(" %d after the last (range with the dialog up: %d..%d)%s\n", widgets(),
                    withDialog.empty() ? 0 : *lo, withDialog.empty() ? 0 : *hi,
                    !withDialog.empty() && *hi > withDialog.front() ? "  GROWS" : "");
        std::printf("the window's own event loop: disk syncs on the window's thread: %.2f a card (%llu in all)   (goal: 0); "
                    "on every thread: %.2f a card\n",
                    double(common::testing::syncsOfCountedThread()) / std::max(finished, 1),
                    static_cast<unsigned long long>(common::testing::syncsOfCountedThread()),
                    double(common::testing::syncsOfAllThreads()) / std::max(finished, 1));
    }
    common::setFixedNow({});
    return 0;
}
