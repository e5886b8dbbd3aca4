// The checkpoint terminal under load, through the Firebird server on loopback: 1,000 passes on
// one terminal (a fake reader feeds the card lines, the registration dialog is saved at once)
// while three other terminals register a pass every 50 ms each and an office program reads a
// timesheet-sized month of pass events over and over. Prints the median and the worst of
//   - card line in -> registration dialog shown (the loop's tick that takes the line; the tick
//     itself comes every "Тайм аут" ms, 100 at the least, which a line may wait on top),
//   - Save -> registration committed,
// beside the goals of 100 ms and 50 ms at the worst.
//
//   KORV_TEST_SERVER=localhost KORV_TEST_SERVER_PASSWORD=... bench_terminal [passes]

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "common/Scrambler.h"
#include "common/tests/FakeCardReader.h"
#include "core/Messages.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/testing/TestDatabase.h"
#include "terminal/TFInsLog.h"
#include "terminal/TFMain.h"
#include "terminal/TMainDM.h"
#include "terminal/TermGlobals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

struct Figures
{
    double median = 0, worst = 0;
};

Figures figures(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;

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

    std::vector<double> toDialog, toCommit;
    QDateTime clock = QDateTime::currentDateTime();
    common::setFixedNow(clock);
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < passes; ++i) {
        common::advanceFixedNow(61 * 1000);   // past the one-minute repeat rule
        const QString &card = cards[std::size_t(i) % cards.size()];
        reader.receive(card.toLatin1() + "\r");
        // The loop's tick: it takes the line and opens the dialog. The timer itself fires every
        // "Тайм аут" ms (100 here); a line waits for it for up to that long.
        QElapsedTimer t;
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
        QElapsedTimer c;
        c.start();
        dlg->bbSave->click();
        toCommit.push_back(c.nsecsElapsed() / 1e6);
        if (!dlg->recorded()) {
            std::fprintf(stderr, "pass %d not recorded: %s\n", i, qPrintable(msgs.texts().join(QLatin1Char('\n'))));
            break;
        }
        while (w.registrationDialog())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    stop = true;
    for (auto &th : load)
        th.join();

    const Figures d = figures(toDialog), cm = figures(toCommit);
    std::printf("passes: %zu on this terminal in %.1f s; meanwhile %lld passes of three other terminals and %lld "
                "office month reads\n",
                toCommit.size(), total.elapsed() / 1000.0, qlonglong(otherPasses.load()), qlonglong(officeReads.load()));
    std::printf("card line -> dialog shown:        median %7.1f ms, worst %7.1f ms   (goal: worst <= 100 ms; "
                "plus the wait for the loop's tick, up to \"Тайм аут\")\n",
                d.median, d.worst);
    std::printf("Save -> registration committed:   median %7.1f ms, worst %7.1f ms   (goal: worst <= 50 ms)\n",
                cm.median, cm.worst);
    common::setFixedNow({});
    return 0;
}
