// A one-row read in an event of the office program, with the program's per-event wait for the
// server (core/ProgramWait.h: every event of the window thread that calls the server makes its
// calls through the wait's helper thread) and without it, in one run.
//
//   bench_office_event [events] [database]
//     events:   events timed in each pass (default 5,000)
//     database: "host:path" of a database to create on a server, with the password from
//               KORV_DB_PASSWORD; "embedded" for an embedded database in a temporary folder.
//               Default: a database in /tmp/firebird on the test server when KORV_TEST_SERVER
//               (and KORV_TEST_SERVER_PASSWORD) name one, as the office program reads over the
//               network; an embedded one otherwise.

#include "core/KorvApplication.h"
#include "core/TMainDM.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Each event reads one row and posts the next, as a person's clicks come one after another.
class Reader : public QObject
{
public:
    Reader(db::Connection &conn, db::Transaction &tr)
        : m_query(conn, tr, QStringLiteral("select NAME from B where ID = :pID"))
    {
    }

    qint64 run(int events)
    {
        m_left = events;
        QElapsedTimer t;
        t.start();
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        QCoreApplication::exec();
        return t.nsecsElapsed();
    }
    qint64 chars = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        m_query.setParam(QStringLiteral("pID"), m_left % 100);
        m_query.exec();
        if (m_query.next())
            chars += m_query.value(0).toString().size();
        m_query.close();
        if (--m_left > 0)
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        else
            QCoreApplication::exit(0);
        return true;
    }

private:
    db::Query m_query;
    int m_left = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    core::KorvApplication app(argc, argv);
    const int events = argc > 1 ? std::max(QByteArray(argv[1]).toInt(), 1) : 5000;
    QTemporaryDir dir;
    db::ConnectParams p;
    const QString server = qEnvironmentVariable("KORV_TEST_SERVER");
    const QString given = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    p.password = qEnvironmentVariable("KORV_DB_PASSWORD");
    if (given == QStringLiteral("embedded") || (given.isEmpty() && server.isEmpty())) {
        p.database = dir.filePath(QStringLiteral("bench.fdb"));
    } else if (given.isEmpty()) {
        p.database = server + QStringLiteral(":/tmp/firebird/bench_office_event-%1.fdb").arg(QCoreApplication::applicationPid());
        p.password = qEnvironmentVariable("KORV_TEST_SERVER_PASSWORD");
    } else {
        p.database = given;
    }
    const bool embedded = !p.database.contains(QLatin1Char(':'));
    TMainDM dm;   // the program's data module: its connection is the one the wait watches
    try {
        dm.pFIBdbUrv.create(p);
        {
            db::Transaction tr(dm.pFIBdbUrv);
            dm.pFIBdbUrv.executeImmediate(QStringLiteral("create table B (ID integer not null primary key, NAME varchar(64))"), tr);
            tr.commit();
            dm.pFIBdbUrv.executeImmediate(QStringLiteral("execute block as declare i integer = 0; begin "
                                                         "while (i < 100) do begin insert into B values (:i, 'Сотрудник ' || :i); "
                                                         "i = i + 1; end end"),
                                          tr);
            tr.commit();
        }
        Reader reader(dm.pFIBdbUrv, dm.pFIBTrUrvSel);
        // The program's events wait while the data module is the program's; without it they
        // call the server directly.
        auto pass = [&](bool withWait, int n) {
            MainDM = withWait ? &dm : nullptr;
            const qint64 ns = reader.run(n);
            MainDM = &dm;
            return ns;
        };
        pass(true, events / 10);
        pass(false, events / 10);
        qint64 bestWith = -1, bestWithout = -1;
        for (int i = 0; i < 5; ++i) {
            const qint64 w = pass(true, events);
            const qint64 b = pass(false, events);
            bestWith = bestWith < 0 ? w : std::min(bestWith, w);
            bestWithout = bestWithout < 0 ? b : std::min(bestWithout, b);
        }
        const double with = double(bestWith) / 1e3 / events, without = double(bestWithout) / 1e3 / events;
        std::printf("%d events, each reading one row of %s (best of 5 passes)\n", events,
                    qPrintable(embedded ? QStringLiteral("an embedded database") : p.database));
        std::printf("%-34s %12s\n", "event", "microseconds");
        std::printf("%-34s %12.1f\n", "with the wait for the server", with);
        std::printf("%-34s %12.1f\n", "without it", without);
        std::printf("with / without: %.2fx (goal: within 1.30x)\n", with / without);
        dm.pFIBTrUrvSel.rollback();
        dm.pFIBdbUrv.drop();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
