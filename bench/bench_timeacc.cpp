// A month of the day analysis, side by side in one run:
//   - one employee, one department and everyone by the month path as the program runs it (a few
//     set-based statements over the run's staff, a large run's read shared with two reader
//     connections, then every employee-day in memory; the best of three runs) beside
//     the per-day path through the event procedures (one run), over the same employee-days;
//     the two must agree; the page faults of the analysis show how much fresh memory it
//     touched (the outcomes of a large run are tens of megabytes);
//   - the month path's load of everyone on one connection beside its very own statements (each
//     piece and slice it ran, with the values it bound, as its statement log holds them) run
//     through the bare client loop (rows decoded, nothing kept); those pieces beside each read
//     as one whole statement, read by read; and the load shared with the readers;
//   - the peak memory of the process so far, and what the allocator holds freed.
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
#include "timeacc/MonthAnalysis.h"
#include "timeacc/MonthStatementLog.h"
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

#include <malloc.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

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

// The peak resident memory of the process so far, in MiB.
double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// What the allocator holds freed (not given back to the system), in MiB.
double heldFreeMiB()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.fordblks) / (1024.0 * 1024.0);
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

// A statement prepared through the Firebird client's own interface, its named markers turned
// into the client's "?" (their order kept), run with the values `valueOf` gives each name.
class BareStatement
{
public:
    BareStatement(db::Connection &conn, Firebird::ITransaction *tra, QString sql)
        : m_sql(sql)
    {
        using namespace Firebird;
        static const QRegularExpression marker(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
        for (QRegularExpressionMatchIterator it = marker.globalMatch(sql); it.hasNext();)
            m_order.append(it.next().captured(1));
        sql.replace(marker, QStringLiteral("?"));
        const QByteArray text = sql.toUtf8();
        m_stmt = conn.handle()->prepare(&m_st, tra, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        m_in = m_stmt->getInputMetadata(&m_st);
        m_out = m_stmt->getOutputMetadata(&m_st);
        m_inBuf = QByteArray(int(m_in->getMessageLength(&m_st)), '\0');
        m_outBuf = QByteArray(int(m_out->getMessageLength(&m_st)), '\0');
        for (unsigned i = 0; i < m_in->getCount(&m_st); ++i)
            m_ins.append({m_in->getType(&m_st, i) & ~1u, m_in->getOffset(&m_st, i), m_in->getNullOffset(&m_st, i)});
        for (unsigned i = 0; i < m_out->getCount(&m_st); ++i)
            m_outs.append({m_out->getType(&m_st, i) & ~1u, m_out->getOffset(&m_st, i), m_out->getNullOffset(&m_st, i)});
    }
    ~BareStatement()
    {
        m_in->release();
        m_out->release();
        m_stmt->free(&m_st);
    }
    BareStatement(const BareStatement &) = delete;
    BareStatement &operator=(const BareStatement &) = delete;

    const QString &sql() const { return m_sql; }

    // One run: the values bound, every row fetched and decoded into `t`.
    void run(Firebird::ITransaction *tra, const std::function<double(const QString &name, int marker)> &valueOf,
             BareTotals &t)
    {
        using namespace Firebird;
        char *b = m_inBuf.data();
        for (int i = 0; i < m_ins.size(); ++i) {
            const double v = valueOf(m_order[i], i);
            *reinterpret_cast<short *>(b + m_ins[i].nullOff) = 0;
            if (m_ins[i].type == SQL_TIMESTAMP) {
                const double days = std::floor(v);
                ISC_TIMESTAMP ts;
                ts.timestamp_date = ISC_DATE(qint64(days) + 15018);
                ts.timestamp_time = ISC_TIME(std::llround((v - days) * 86400000.0) * 10);
                std::memcpy(b + m_ins[i].off, &ts, sizeof ts);
            } else {
                const qint32 x = qint32(v);
                std::memcpy(b + m_ins[i].off, &x, 4);
            }
        }
        IResultSet *rs = m_stmt->openCursor(&m_st, tra, m_in, b, m_out, 0);
        char *o = m_outBuf.data();
        while (rs->fetchNext(&m_st, o) == IStatus::RESULT_OK) {
            ++t.rows;
            for (const Col &c : m_outs) {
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
        rs->close(&m_st);
    }

private:
    struct Col
    {
        unsigned type, off, nullOff;
    };
    QString m_sql;
    db::fb::Status m_st;
    Firebird::IStatement *m_stmt = nullptr;
    Firebird::IMessageMetadata *m_in = nullptr, *m_out = nullptr;
    QByteArray m_inBuf, m_outBuf;
    QVector<Col> m_ins, m_outs;
    QStringList m_order;
};

// Runs `sqlTemplate` over `codes` as a whole statement (slice by slice, or the period without
// the list for a large run: see MonthSql), with the named values `named`.
void bareRun(db::Connection &conn, Firebird::ITransaction *tra, const QString &sqlTemplate, const QVector<int> &codes,
             const QHash<QString, double> &named, BareTotals &t)
{
    const bool listed = sqlTemplate.contains(QLatin1String("%LIST%"));
    if (listed && codes.isEmpty())
        return;
    const int width = listed ? monthSliceWidth(int(codes.size())) : 0;
    BareStatement stmt(conn, tra, listed ? withCodeList(sqlTemplate, width) : sqlTemplate);
    const qsizetype slices = width > 0 ? (codes.size() + width - 1) / width : 1;
    for (qsizetype s = 0; s < slices; ++s) {
        stmt.run(
            tra,
            [&](const QString &name, int) {
                bool isCode = false;
                const int k = name.startsWith(QLatin1Char('k')) ? name.mid(1).toInt(&isCode) : 0;
                if (listed && isCode)
                    return double(codes[std::min(s * width + k, codes.size() - 1)]);
                return named.value(name);
            },
            t);
    }
}

// The nine reads of loadMonth as whole statements (each read in one statement, or slice by
// slice for a small run) with the values it binds (the cards and the event window are those
// the loader found), through the bare client.
BareTotals bareLoad(db::Connection &conn, const QVector<Employee> &staff, const MonthData &data,
                   QList<QPair<QString, double>> *seconds = nullptr)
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
    auto read = [&](const QString &sql, const QVector<int> &codes, const QHash<QString, double> &named) {
        QElapsedTimer clock;
        clock.start();
        bareRun(conn, tra, sql, codes, named, t);
        if (seconds)
            seconds->append({sql.section(QLatin1Char('\n'), 0, 0), double(clock.nsecsElapsed()) / 1e9});
    };
    const QHash<QString, double> month = {{QStringLiteral("pD1"), d1}, {QStringLiteral("pD2"), d2}};
    read(monthSql(MonthSql::Schedule), users,
         {{QStringLiteral("pM1"), common::toDayCount(first.addMonths(-1))},
          {QStringLiteral("pM2"), common::toDayCount(first.addMonths(1))},
          {QStringLiteral("pD1"), d1 - 1},
          {QStringLiteral("pD2"), d2 + 2}});
    read(monthSql(MonthSql::Cards), users, {{QStringLiteral("pD1"), d1}, {QStringLiteral("pD2"), d2 + GDayEnd}});
    read(monthSql(MonthSql::Overtime), users, {{QStringLiteral("pD1"), d1}, {QStringLiteral("pD2"), d2 + 1}});
    read(monthSql(MonthSql::Absences), users, month);
    read(monthSql(MonthSql::Clock), {}, {{QStringLiteral("pD1"), d1 - 1}, {QStringLiteral("pD2"), d2 + 1}});
    read(monthSql(MonthSql::Holidays), {}, {});
    read(monthSql(MonthSql::ExtraDaysOff), {}, month);
    const QHash<QString, double> window = {{QStringLiteral("pW1"), data.w1}, {QStringLiteral("pW2"), data.w2}};
    read(monthSql(MonthSql::Events), cards, window);
    read(monthSql(MonthSql::Passes), users, window);
    tra->commit(&st);
    return t;
}

// The month path's own statements, as its log holds them (each piece and slice with the values
// it bound), through the bare client: a statement is prepared once for the run of entries
// that share its text, as the loader prepares it. `seconds`, when given, gets the time of each
// run of entries by their first line.
BareTotals bareReplay(db::Connection &conn, const QVector<MonthStatementLog::Statement> &log,
                      QList<QPair<QString, double>> *seconds = nullptr)
{
    db::fb::Status st;
    Firebird::ITransaction *tra = conn.handle()->startTransaction(&st, 0, nullptr);
    BareTotals t;
    std::unique_ptr<BareStatement> stmt;
    QElapsedTimer clock;
    auto closeRun = [&] {
        if (stmt && seconds)
            seconds->append({stmt->sql().section(QLatin1Char('\n'), 0, 0), double(clock.nsecsElapsed()) / 1e9});
    };
    for (const MonthStatementLog::Statement &s : log) {
        if (!stmt || stmt->sql() != s.sql) {
            closeRun();
            stmt.reset();
            clock.start();
            stmt = std::make_unique<BareStatement>(conn, tra, s.sql);
        }
        stmt->run(
            tra,
            [&s](const QString &name, int) {
                for (const auto &[n, v] : s.values) {
                    if (n.compare(name, Qt::CaseInsensitive) == 0)
                        return v.toDouble();
                }
                return 0.0;
            },
            t);
    }
    closeRun();
    stmt.reset();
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
    double peak = 0;   // MiB, of the process once this size is done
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

        // The load of everyone on one connection beside the bare client loop running its very
        // own statements (each piece and slice with the values it bound), the same loop running
        // each read as one whole statement, and the load shared with the readers: a warm-up
        // each, then the best of five.
        QVector<MonthStatementLog::Statement> own;
        MonthData data;
        {
            MonthStatementLog log;
            data = loadMonth(dm.conn, dm.select, everyone, month);
            own = log.statements();
        }
        bareReplay(dm.conn, own);
        bareLoad(dm.conn, everyone, data);
        qint64 bestLoad = -1, bestBare = -1, bestWhole = -1, bestShared = -1;
        BareTotals bare, whole;
        QList<QPair<QString, double>> bareReads, wholeReads;   // of the best runs
        int sharedStatements = 0, oneStatements = 0;
        auto best = [](qint64 &b, qint64 v) {
            const bool better = b < 0 || v < b;
            b = better ? v : b;
            return better;
        };
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            data = loadMonth(dm.conn, dm.select, everyone, month);
            best(bestLoad, t.nsecsElapsed());
            oneStatements = data.statements;
            QList<QPair<QString, double>> reads;
            t.restart();
            bare = bareReplay(dm.conn, own, &reads);
            if (best(bestBare, t.nsecsElapsed()))
                bareReads = reads;
            reads.clear();
            t.restart();
            whole = bareLoad(dm.conn, everyone, data, &reads);
            if (best(bestWhole, t.nsecsElapsed()))
                wholeReads = reads;
            data = {};
            t.restart();
            data = loadMonth(dm.conn, dm.select, everyone, month, &readers);
            best(bestShared, t.nsecsElapsed());
            sharedStatements = data.statements;
        }
        std::printf("load of everyone on one connection: month path %.3f s (%d statements) beside its own "
                    "statements through the bare client loop %.3f s (%lld rows): %.2fx (goal: within 1.2x)\n",
                    seconds(bestLoad), oneStatements, seconds(bestBare), bare.rows,
                    double(bestLoad) / double(std::max<qint64>(bestBare, 1)));
        std::printf("its pieces through the bare loop %.3f s (%d statements) beside each read as one whole statement "
                    "%.3f s (%lld rows): %.2fx (goal: within 1.1x)\n",
                    seconds(bestBare), int(own.size()), seconds(bestWhole), whole.rows,
                    double(bestBare) / double(std::max<qint64>(bestWhole, 1)));
        if (bare.rows != whole.rows)
            std::printf("  the pieces read %lld rows, the whole statements %lld\n", bare.rows, whole.rows);
        // Read by read, where the pieces cost more than one whole statement.
        for (const auto &[head, s] : std::as_const(wholeReads)) {
            double pieces = 0;
            int n = 0;
            for (const auto &[h, p] : std::as_const(bareReads)) {
                if (h == head) {
                    pieces += p;
                    ++n;
                }
            }
            std::printf("  %-60s whole %.3f s, pieces %.3f s\n", qPrintable(head.left(60)), s, pieces);
        }
        std::printf("load of everyone shared with the two readers: %.3f s (%d statements)\n", seconds(bestShared),
                    sharedStatements);
        sum.peak = peakMiB();
        std::printf("peak memory of the process so far: %.0f MiB; the allocator holds %.0f MiB freed\n", sum.peak,
                    heldFreeMiB());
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
    std::printf("\n%-28s", "peak memory so far, MiB");
    for (const Summary &m : sums)
        std::printf(" %12.0f", m.peak);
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
