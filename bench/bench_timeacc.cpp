// A month of the day analysis, side by side in one run:
//   - one employee, one department and everyone by the month path as the program runs it (a few
//     set-based statements over the run's staff, a large run's read shared with two reader
//     connections, then every employee-day in memory; the best of three runs) beside
//     the per-day path through the event procedures (one run), over the same employee-days;
//     the two must agree; the page faults of the analysis show how much fresh memory it
//     touched (the outcomes of a large run are tens of megabytes);
//   - the month path's load of everyone on one connection beside the same statements, with the
//     same bound values, run through the bare client loop (rows decoded, nothing kept), and the
//     load shared with the readers.
//
//   bench_timeacc [--employees N[,N...]] [--database PATH]
//
// With several sizes (the default is 1000,5000) each is run in turn and a last table prints
// everyone's figures of every size side by side, with how the month path grew against the
// staff and the goal of at least 50x the per-day path at every size.
//
// The database (default: bench-timeacc-<N>.fdb in the temporary folder) is made by the
// installer and the sample-data generator (as korv-install --sample --employees N makes it,
// with the cases of time accounting and forced writes off, which favours the per-day path
// whose every step commits) on the first run, and reused by later runs. Another database, such
// as one made by korv-install --sample, is named with --database (a file, or host:path on a
// server with the password in KORV_DB_PASSWORD); the first month with schedules is analysed.

#include "bench/BenchKit.h"
#include "timeacc/MonthLoader.h"
#include "timeacc/TDTab.h"

#include "core/Globals.h"
#include "db/FbApi_p.h"
#include "db/Installer.h"
#include "db/SampleData.h"

#include "common/DayCount.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace timeacc;

namespace {

const QDate kMonth(2024, 5, 1);   // of a database made here: 31 days, holidays on the 1st and the 9th

void makeDatabase(const QString &path, int employees)
{
    std::fprintf(stderr, "Making %s with %d employees...\n", qPrintable(path), employees);
    QElapsedTimer t;
    t.start();
    db::Connection conn;
    db::InstallOptions io;
    io.database.database = path;
    io.adminLogin = QStringLiteral("admin");
    io.adminPassword = QStringLiteral("bench");
    io.forcedWrites = false;
    db::install(conn, io);
    db::SampleOptions so;
    so.employees = employees;
    so.months = 1;
    so.firstMonth = kMonth;
    so.accountingCases = true;
    db::generateSampleData(conn, so);
    conn.close();
    std::fprintf(stderr, "  made in %.1f s\n", double(t.elapsed()) / 1000.0);
}

bool same(const DayOutcome &a, const DayOutcome &b)
{
    if (a.status != b.status || a.userId != b.userId || a.date != b.date)
        return false;
    const DayResult &x = a.result, &y = b.result;
    const double xs[] = {x.PIn, x.POut, x.PBr, x.PDur, x.PN, x.PEv, x.POv, x.PHol, x.TNoWork, x.DNorma, x.FirstIn, x.LastOut, x.NOUv};
    const double ys[] = {y.PIn, y.POut, y.PBr, y.PDur, y.PN, y.PEv, y.POv, y.PHol, y.TNoWork, y.DNorma, y.FirstIn, y.LastOut, y.NOUv};
    for (std::size_t i = 0; i < std::size(xs); ++i) {
        if (toMsec(xs[i]) != toMsec(ys[i]))
            return false;
    }
    return x.SErr == y.SErr && x.FProg == y.FProg && x.FLate == y.FLate && x.FGo == y.FGo && x.FErr == y.FErr;
}

double seconds(qint64 ns)
{
    return double(ns) / 1e9;
}

// --- the bare client loop ----------------------------------------------------------------

// What the bare loop read, so that nothing is optimised away and the two loads can be compared.
struct BareTotals
{
    qint64 rows = 0;
    qint64 ints = 0;
    double days = 0;
    qint64 chars = 0;
};

// Runs `sqlTemplate` over `codes` as loadMonth does (slice by slice, or the period without the
// list for a large run: see MonthSql), with the named values `named`, through the Firebird
// client's own interface.
void bareRun(db::Connection &conn, Firebird::ITransaction *tra, const QString &sqlTemplate, const QVector<int> &codes,
             const QHash<QString, double> &named, BareTotals &t)
{
    using namespace Firebird;
    const bool listed = sqlTemplate.contains(QLatin1String("%LIST%"));
    if (listed && codes.isEmpty())
        return;
    const int width = listed ? monthSliceWidth(int(codes.size())) : 0;
    QString sql = listed ? withCodeList(sqlTemplate, width) : sqlTemplate;
    // Named markers to the client's "?", remembering their order.
    static const QRegularExpression marker(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList order;
    for (QRegularExpressionMatchIterator it = marker.globalMatch(sql); it.hasNext();)
        order.append(it.next().captured(1));
    sql.replace(marker, QStringLiteral("?"));

    db::fb::Status st;
    const QByteArray text = sql.toUtf8();
    IStatement *stmt = conn.handle()->prepare(&st, tra, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *in = stmt->getInputMetadata(&st);
    IMessageMetadata *out = stmt->getOutputMetadata(&st);
    QByteArray inBuf(int(in->getMessageLength(&st)), '\0');
    QByteArray outBuf(int(out->getMessageLength(&st)), '\0');
    struct Col
    {
        unsigned type, off, nullOff;
    };
    QVector<Col> ins, outs;
    for (unsigned i = 0; i < in->getCount(&st); ++i)
        ins.append({in->getType(&st, i) & ~1u, in->getOffset(&st, i), in->getNullOffset(&st, i)});
    for (unsigned i = 0; i < out->getCount(&st); ++i)
        outs.append({out->getType(&st, i) & ~1u, out->getOffset(&st, i), out->getNullOffset(&st, i)});

    const qsizetype slices = width > 0 ? (codes.size() + width - 1) / width : 1;
    for (qsizetype s = 0; s < slices; ++s) {
        char *b = inBuf.data();
        for (int i = 0; i < ins.size(); ++i) {
            const QString &name = order[i];
            double v;
            bool isCode = false;
            const int k = name.startsWith(QLatin1Char('k')) ? name.mid(1).toInt(&isCode) : 0;
            if (listed && isCode)
                v = codes[std::min(s * width + k, codes.size() - 1)];
            else
                v = named.value(name);
            *reinterpret_cast<short *>(b + ins[i].nullOff) = 0;
            if (ins[i].type == SQL_TIMESTAMP) {
                const double days = std::floor(v);
                ISC_TIMESTAMP ts;
                ts.timestamp_date = ISC_DATE(qint64(days) + 15018);
                ts.timestamp_time = ISC_TIME(std::llround((v - days) * 86400000.0) * 10);
                std::memcpy(b + ins[i].off, &ts, sizeof ts);
            } else {
                const qint32 x = qint32(v);
                std::memcpy(b + ins[i].off, &x, 4);
            }
        }
        IResultSet *rs = stmt->openCursor(&st, tra, in, b, out, 0);
        char *o = outBuf.data();
        while (rs->fetchNext(&st, o) == IStatus::RESULT_OK) {
            ++t.rows;
            for (const Col &c : outs) {
                if (*reinterpret_cast<short *>(o + c.nullOff))
                    continue;
                const char *p = o + c.off;
                switch (c.type) {
                case SQL_SHORT: {
                    qint16 x;
                    std::memcpy(&x, p, 2);
                    t.ints += x;
                    break;
                }
                case SQL_LONG: {
                    qint32 x;
                    std::memcpy(&x, p, 4);
                    t.ints += x;
                    break;
                }
                case SQL_TIMESTAMP: {
                    ISC_TIMESTAMP ts;
                    std::memcpy(&ts, p, sizeof ts);
                    t.days += double(qint64(ts.timestamp_date) - 15018) + double(ts.timestamp_time) / 864000000.0;
                    break;
                }
                case SQL_VARYING: {
                    quint16 l;
                    std::memcpy(&l, p, 2);
                    t.chars += QString::fromUtf8(p + 2, l).size();
                    break;
                }
                case SQL_TEXT: t.chars += QString::fromUtf8(p, 1).size(); break;
                default: break;
                }
            }
        }
        rs->close(&st);
    }
    in->release();
    out->release();
    stmt->free(&st);
}

// The nine statements of loadMonth with the values it binds (the cards and the event window
// are those the loader found), through the bare client.
BareTotals bareLoad(db::Connection &conn, const QVector<Employee> &staff, const MonthData &data)
{
    const QDate first = data.month;
    const double d1 = common::toDayCount(first), d2 = common::toDayCount(first.addMonths(1).addDays(-1));
    QVector<int> users;
    for (const Employee &e : staff)
        users.append(e.userId);
    QSet<int> cardSet;
    for (const QVector<CardPeriod> &list : data.cards) {
        for (const CardPeriod &p : list)
            cardSet.insert(p.cliN);
    }
    QVector<int> cards(cardSet.begin(), cardSet.end());
    std::sort(cards.begin(), cards.end());

    db::fb::Status st;
    Firebird::ITransaction *tra = conn.handle()->startTransaction(&st, 0, nullptr);
    BareTotals t;
    const QHash<QString, double> month = {{QStringLiteral("pD1"), d1}, {QStringLiteral("pD2"), d2}};
    bareRun(conn, tra, monthSql(MonthSql::Schedule), users,
            {{QStringLiteral("pM1"), common::toDayCount(first.addMonths(-1))},
             {QStringLiteral("pM2"), common::toDayCount(first.addMonths(1))},
             {QStringLiteral("pD1"), d1 - 1},
             {QStringLiteral("pD2"), d2 + 2}},
            t);
    bareRun(conn, tra, monthSql(MonthSql::Cards), users, {{QStringLiteral("pD1"), d1}, {QStringLiteral("pD2"), d2 + GDayEnd}}, t);
    bareRun(conn, tra, monthSql(MonthSql::Overtime), users, {{QStringLiteral("pD1"), d1}, {QStringLiteral("pD2"), d2 + 1}}, t);
    bareRun(conn, tra, monthSql(MonthSql::Absences), users, month, t);
    bareRun(conn, tra, monthSql(MonthSql::Clock), {}, {{QStringLiteral("pD1"), d1}, {QStringLiteral("pD2"), d2 + 1}}, t);
    bareRun(conn, tra, monthSql(MonthSql::Holidays), {}, {}, t);
    bareRun(conn, tra, monthSql(MonthSql::ExtraDaysOff), {}, month, t);
    const QHash<QString, double> window = {{QStringLiteral("pW1"), data.w1}, {QStringLiteral("pW2"), data.w2}};
    bareRun(conn, tra, monthSql(MonthSql::Events), cards, window, t);
    bareRun(conn, tra, monthSql(MonthSql::Passes), users, window, t);
    tra->commit(&st);
    return t;
}

// --- the runs ------------------------------------------------------------------------------

struct Run
{
    const char *name;
    QVector<Employee> staff;
};

// Everyone's figures of one database, for the table of sizes.
struct Summary
{
    int employees = 0;
    double monthS = 0, perDayS = 0, ratio = 0;
    long analysisFaults = 0;
    int differ = 0;
};

// Runs the bench over one database; false when it could not.
bool benchDatabase(QString path, int employees, Summary &sum)
{
    const bool named = !path.isEmpty();
    if (!named)
        path = QDir::temp().filePath(QStringLiteral("bench-timeacc-%1.fdb").arg(employees));
    try {
        if (!named && !QFileInfo::exists(path))
            makeDatabase(path, employees);

        benchkit::Database dm(path);
        GSessionNo = int(dm.conn.genId(QStringLiteral("ID_GEN")));
        GNightOn = true;
        GNightBeg = 22 * kHour;
        GNightLen = 8 * kHour;
        TDTab tab(dm.conn, dm.select);
        MonthReaders readers;   // as the data module keeps them
        DTab = &tab;
        if (!tab.monthPathAllowed()) {
            std::fprintf(stderr, "The database's event procedures are not this system's own "
                                 "(a database made before a change of their bodies: delete it to make a new one).\n");
            return false;
        }

        // The first month with schedules (the one month of a database made here; the first,
        // complete one of korv-install --sample), everyone, and the largest department (as its
        // staff stands in PERSONNEL).
        QDate month = kMonth;
        {
            db::Transaction tr(dm.conn, db::TransactionParams::reading());
            db::Query q(dm.conn, tr, QStringLiteral("select min(MON) from GRAPHS"));
            q.exec();
            if (q.next() && !q.isNull(0))
                month = common::dateOfDayCount(q.dayCount(0));
        }
        QVector<Employee> everyone, department;
        QHash<int, int> depOf, depSize;
        {
            db::Transaction tr(dm.conn, db::TransactionParams::reading());
            db::Query q(dm.conn, tr,
                        QStringLiteral("select USER_ID, coalesce(F_NAME, '')||' '||coalesce(S_NAME, '')||' '||"
                                       "coalesce(M_NAME, ''), VIP, DEPARTMENT_ID from PERSONNEL "
                                       "where CLI_KIND > 0 order by USER_ID"));
            q.exec();
            while (q.next()) {
                everyone.append({q.intValue(0), q.text(1), q.text(2) == QLatin1String("1")});
                depOf.insert(q.intValue(0), q.intValue(3));
                ++depSize[q.intValue(3)];
            }
        }
        int bigDep = 0;
        for (auto it = depSize.cbegin(); it != depSize.cend(); ++it) {
            if (bigDep == 0 || it.value() > depSize.value(bigDep))
                bigDep = it.key();
        }
        for (const Employee &e : std::as_const(everyone)) {
            if (depOf.value(e.userId) == bigDep)
                department.append(e);
        }
        const QVector<Run> runs = {{"one employee", {everyone.value(everyone.size() / 2)}},
                                   {"one department", department},
                                   {"everyone", everyone}};

        std::printf("Day analysis of a month (%d days) on %s (%d employees)\n", month.daysInMonth(),
                    qPrintable(QFileInfo(path).fileName()), int(everyone.size()));
        std::printf("%-15s %9s %12s %10s %10s %8s %12s %8s %7s\n", "run", "employees", "month path", "load", "analysis",
                    "faults", "per-day path", "faster", "differ");
        int differ = 0;
        double everyoneRatio = 0;
        for (const Run &r : runs) {
            // The month path: the best of three runs (load and analysis timed apart).
            QElapsedTimer t;
            ErrorSink daySink;
            qint64 loadNs = -1, analysisNs = -1;
            long analysisFaults = 0;   // of the best run's analysis
            QVector<DayOutcome> days;
            for (int k = 0; k < 3; ++k) {
                ErrorSink monthSink;
                days = {};   // the previous run's outcomes are not this run's work
                t.start();
                const MonthData data = loadMonth(dm.conn, dm.select, r.staff, month, &readers);
                const qint64 l = t.nsecsElapsed();
                const long f0 = benchkit::minorFaults();
                t.restart();
                days = analyseMonthData(data, r.staff, TDTab::settings(), monthSink);
                const qint64 a = t.nsecsElapsed();
                const long f = benchkit::minorFaults() - f0;
                if (loadNs < 0 || l + a < loadNs + analysisNs)
                    loadNs = l, analysisNs = a, analysisFaults = f;
            }
            t.restart();
            QVector<DayOutcome> perDay;
            perDay.reserve(days.size());
            for (int i = 0; i < r.staff.size(); ++i) {
                perDay += tab.analyseMonthByProcedures({r.staff[i]}, month, daySink);
                if ((i + 1) % 250 == 0)
                    std::fprintf(stderr, "  per-day path, %s: %d of %d employees, %.0f s\n", r.name, i + 1,
                                 int(r.staff.size()), seconds(t.nsecsElapsed()));
            }
            const qint64 perDayNs = t.nsecsElapsed();
            int d = days.size() == perDay.size() ? 0 : int(std::max(days.size(), perDay.size()));
            for (int i = 0; d == 0 && i < days.size(); ++i)
                d += !same(days[i], perDay[i]);
            differ += d;
            const double monthNs = double(loadNs + analysisNs);
            const double ratio = monthNs > 0 ? double(perDayNs) / monthNs : 0;
            if (&r == &runs.last()) {
                everyoneRatio = ratio;
                sum.employees = int(r.staff.size());
                sum.monthS = monthNs / 1e9;
                sum.perDayS = seconds(perDayNs);
                sum.analysisFaults = analysisFaults;
            }
            std::printf("%-15s %9d %10.3f s %8.3f s %8.3f s %8ld %10.3f s %7.0fx %7d\n", r.name, int(r.staff.size()),
                        monthNs / 1e9, seconds(loadNs), seconds(analysisNs), analysisFaults, seconds(perDayNs), ratio, d);
            std::fflush(stdout);
        }
        std::printf("month path faster than the per-day path for everyone by %.0fx (goal: at least 50x)\n",
                    everyoneRatio);

        // The load of everyone on one connection beside the bare client loop, and shared with the
        // readers: a warm-up each, then the best of five.
        MonthData data = loadMonth(dm.conn, dm.select, everyone, month);
        bareLoad(dm.conn, everyone, data);
        qint64 bestLoad = -1, bestBare = -1, bestShared = -1;
        BareTotals bare;
        int sharedStatements = 0, oneStatements = 0;
        auto best = [](qint64 &b, qint64 v) { b = b < 0 ? v : std::min(b, v); };
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            data = loadMonth(dm.conn, dm.select, everyone, month);
            best(bestLoad, t.nsecsElapsed());
            oneStatements = data.statements;
            t.restart();
            bare = bareLoad(dm.conn, everyone, data);
            best(bestBare, t.nsecsElapsed());
            data = {};
            t.restart();
            data = loadMonth(dm.conn, dm.select, everyone, month, &readers);
            best(bestShared, t.nsecsElapsed());
            sharedStatements = data.statements;
        }
        std::printf("load of everyone on one connection: month path %.3f s (%d statements) beside the same "
                    "statements through the bare client loop %.3f s (%lld rows): %.2fx (goal: within 1.5x)\n",
                    seconds(bestLoad), oneStatements, seconds(bestBare), bare.rows,
                    double(bestLoad) / double(std::max<qint64>(bestBare, 1)));
        std::printf("load of everyone shared with the two readers: %.3f s (%d statements)\n", seconds(bestShared),
                    sharedStatements);
        std::printf("days that differ between the paths: %d\n\n", differ);
        std::fflush(stdout);
        sum.ratio = everyoneRatio;
        sum.differ = differ;
        return true;
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    QString path;
    const QStringList args = QCoreApplication::arguments();
    bool ok = true;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--employees")) {
            for (const QString &n : args[i + 1].split(u',', Qt::SkipEmptyParts)) {
                sizes.append(n.toInt());
                ok = ok && sizes.last() >= 12;
            }
        } else if (args[i] == QLatin1String("--database")) {
            path = args[i + 1];
        }
    }
    if (sizes.isEmpty())
        sizes = path.isEmpty() ? QList<int>{1000, 5000} : QList<int>{0};
    if (!ok || (!path.isEmpty() && sizes.size() > 1)) {
        std::fprintf(stderr, "usage: bench_timeacc [--employees N[,N...] (12 or more)] [--database PATH (one size)]\n");
        return 2;
    }
    QList<Summary> sums;
    for (int n : sizes) {
        Summary sum;
        if (!benchDatabase(path, n, sum))
            return 1;
        sums.append(sum);
    }
    // Everyone of each size side by side.
    std::printf("Everyone, side by side\n%-28s", "employees");
    for (const Summary &m : sums)
        std::printf(" %12d", m.employees);
    std::printf("\n%-28s", "month path, s");
    for (const Summary &m : sums)
        std::printf(" %12.3f", m.monthS);
    std::printf("\n%-28s", "analysis page faults");
    for (const Summary &m : sums)
        std::printf(" %12ld", m.analysisFaults);
    std::printf("\n%-28s", "per-day path, s");
    for (const Summary &m : sums)
        std::printf(" %12.3f", m.perDayS);
    std::printf("\n%-28s", "faster (goal: at least 50x)");
    for (const Summary &m : sums)
        std::printf(" %11.0fx", m.ratio);
    std::printf("\n%-28s", "days that differ");
    bool differ = false;
    for (const Summary &m : sums) {
        std::printf(" %12d", m.differ);
        differ = differ || m.differ != 0;
    }
    std::printf("\n");
    for (qsizetype i = 1; i < sums.size(); ++i) {
        const Summary &a = sums[i - 1], &b = sums[i];
        std::printf("%d -> %d employees (%.1fx the staff): month path %.2fx the time, per-day path %.2fx\n", a.employees,
                    b.employees, double(b.employees) / a.employees, b.monthS / a.monthS, b.perDayS / a.perDayS);
    }
    return differ ? 1 : 0;
}
