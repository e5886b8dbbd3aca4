// A month of the day analysis for many employees: the month path (a few set-based statements,
// then every employee-day in memory; load and analysis timed apart) beside the per-day path
// through the event procedures, over the same employee-days, in one run. The two must agree.
//
//   bench_timeacc [--employees N] [--database PATH]
//
// The database (default: bench-timeacc-<N>.fdb in the temporary folder) is made by the
// sample-data generator on the first run, with forced writes off (which favours the per-day
// path, whose every step commits), and reused by later runs.

#include "timeacc/MonthLoader.h"
#include "timeacc/TDTab.h"

#include "core/Globals.h"
#include "core/TMainDM.h"
#include "db/Installer.h"
#include "db/SampleData.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

using namespace timeacc;

namespace {

const QDate kMonth(2024, 5, 1);   // 31 days, holidays on the 1st and the 9th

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
    if (a.status != b.status)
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int employees = 1000;
    QString path;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--employees"))
            employees = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--database"))
            path = args[i + 1];
    }
    if (employees < 12) {
        std::fprintf(stderr, "usage: bench_timeacc [--employees N (12 or more)] [--database PATH]\n");
        return 2;
    }
    if (path.isEmpty())
        path = QDir::temp().filePath(QStringLiteral("bench-timeacc-%1.fdb").arg(employees));
    if (!QFileInfo::exists(path))
        makeDatabase(path, employees);

    TMainDM dm;
    MainDM = &dm;
    db::ConnectParams cp;
    cp.database = path;
    dm.pFIBdbUrv.open(cp);
    GSessionNo = int(dm.pFIBdbUrv.genId(QStringLiteral("ID_GEN")));
    GNightOn = true;
    GNightBeg = 22 * kHour;
    GNightLen = 8 * kHour;
    TDTab tab(dm);
    DTab = &tab;
    if (!tab.monthPathAllowed()) {
        std::fprintf(stderr, "The database's event procedures are not this system's own.\n");
        return 1;
    }

    QVector<Employee> staff;
    {
        db::Transaction tr(dm.pFIBdbUrv, db::TransactionParams::reading());
        db::Query q(dm.pFIBdbUrv, tr,
                    QStringLiteral("select USER_ID, F_NAME||' '||S_NAME||' '||M_NAME, VIP from PERSONNEL "
                                   "where CLI_KIND > 0 order by USER_ID"));
        q.exec();
        while (q.next())
            staff.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString() == QLatin1String("1")});
    }

    QElapsedTimer t;
    ErrorSink monthSink;
    t.start();
    const MonthData data = loadMonth(dm.pFIBdbUrv, dm.pFIBTrUrvSel, staff, kMonth);
    const qint64 loadMs = t.elapsed();
    t.restart();
    const QVector<DayOutcome> month = analyseMonthData(data, staff, TDTab::settings(), monthSink);
    const qint64 analysisMs = t.elapsed();

    ErrorSink daySink;
    QVector<DayOutcome> perDay;
    perDay.reserve(month.size());
    t.restart();
    for (int i = 0; i < staff.size(); ++i) {
        perDay += tab.analyseMonthByProcedures({staff[i]}, kMonth, daySink);
        if ((i + 1) % 100 == 0)
            std::fprintf(stderr, "  per-day path: %d of %d employees, %.0f s\n", i + 1, int(staff.size()),
                         double(t.elapsed()) / 1000.0);
    }
    const qint64 perDayMs = t.elapsed();

    int analysed = 0, differ = 0;
    for (int i = 0; i < month.size(); ++i) {
        analysed += month[i].status == DayOutcome::Analysed;
        differ += !same(month[i], perDay[i]);
    }
    const double monthMs = double(loadMs + analysisMs);
    const double ratio = monthMs > 0 ? double(perDayMs) / monthMs : 0;
    std::printf("Day analysis of %d employees x %d days (%d employee-days with a schedule row and a card)\n",
                int(staff.size()), kMonth.daysInMonth(), analysed);
    std::printf("  month path:   %8.3f s  (load %.3f s in %d statements, analysis %.3f s)\n", monthMs / 1000.0,
                double(loadMs) / 1000.0, data.statements, double(analysisMs) / 1000.0);
    std::printf("  per-day path: %8.3f s  (event procedures, day by day)\n", double(perDayMs) / 1000.0);
    std::printf("  month path faster by %.0fx (goal: at least 50x, and under 2 s)\n", ratio);
    std::printf("  days that differ between the paths: %d; errors of the run: %d and %d\n", differ,
                int(monthSink.errors().size()), int(daySink.errors().size()));
    return differ == 0 ? 0 : 1;
}
