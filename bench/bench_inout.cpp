// The in/out timesheet for all departments, against the schedules and from the raw pass events,
// and the P-5 timesheet (layout 2), beside the attendance timesheet (layout 1) for the same run:
// from the start of the build to the last workbook saved, the best of two runs each, with that
// run's page faults (fresh memory touched); goal: each within 1.2 times layout 1.
//
//   bench_inout --database PATH [--month YYYY-MM]
//
// PATH: a sample database, e.g. made by
//   korv-install --database PATH --login admin --sample --employees 1000
// (the month defaults to the current one, where the sample puts its passes).

#include "bench/BenchKit.h"
#include "reports/InOutBook.h"

#include "timeacc/ReportRun.h"
#include "timeacc/TDTab.h"
#include "timeacc/Tabel1Book.h"
#include "timeacc/TabelP5Book.h"

#include "core/Globals.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Times four month reports over all departments of one database and sets three of them against the
// first, layout 1. main puts the session number, the night hours and the timesheet module into
// globals, then describes each report as a function that takes a folder and returns its count of
// workbooks, which benchkit::bestOfTwo runs and times. The reports start from this one setup, made
// by the in/out report, and layout 2 swaps in its own template and sheets. Their seconds are
// divided by those of layout 1, so a change there moves every ratio.
timeacc::RunSetup setup(const QString &folder)
{
    return reports::inout::runSetup(QStringLiteral(KORV_TEMPLATE_DIR) + u'/', folder, true);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString path;
    QDate month = QDate::currentDate();
    // Options are read as name and value pairs, so the step is 2. A last name without a value is
    // passed over, as is a pair with an unknown name.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--database"))
            path = args[i + 1];
        else if (args[i] == QLatin1String("--month"))
            month = QDate::fromString(args[i + 1] + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    }
    // A typed 2026-03 was completed to 2026-03-01 before parsing; a month that does not parse
    // leaves an invalid date and ends here with the usage text.
    if (path.isEmpty() || !month.isValid()) {
        std::fprintf(stderr, "usage: bench_inout --database PATH [--month YYYY-MM]\n");
        return 2;
    }
    // The default is today's date, perhaps the 17th, while a typed month is already on its first
    // day.
    month = QDate(month.year(), month.month(), 1);
    try {
        benchkit::Database dm(path);
        // Drawn from the generator before the timesheet module is constructed, the same order as
        // in benchkit::MonthReport.
        GSessionNo = int(dm.conn.genId(QStringLiteral("ID_GEN")));
        GNightOn = true;
        // The night is given as a start and a length, so it can pass midnight: 22 + 8 = 30, which
        // is 06:00 the next day.
        GNightBeg = 22 * timeacc::kHour;
        GNightLen = 8 * timeacc::kHour;
        TDTab tab(dm.conn, dm.select);
        // The global points at a local object, so whatever reads it has to run inside this block.
        DTab = &tab;
        db::Connection &conn = dm.conn;

        // The run, the template check and the reading transaction are made afresh inside the timed
        // call, so their cost counts. A failed template check returns -1, which is then printed as
        // the number of workbooks; the time beside it measures no report.
        auto layout1 = [&](const QString &folder) {
            timeacc::ReportRun run(setup(folder), {});
            if (!run.checkTemplate())
                return -1;
            timeacc::tabel1::Request req;
            req.scope = timeacc::tabel1::Request::Scope::All;
            req.month = month;
            req.settings = TDTab::settings();
            req.versionText = QStringLiteral("Версия 1.0.0.0");
            db::Transaction tr(conn, db::TransactionParams::reading());
            timeacc::tabel1::build(run, tab, conn, tr, req);
            return int(run.results().size());
        };
        auto layout2 = [&](const QString &folder) {
            timeacc::RunSetup s = setup(folder);
            // Only this copy of the setup changes; the output folder stays the one bestOfTwo
            // passed in. The error sheet must also be in the sheet list.
            s.templateName = QStringLiteral("Template_P5.xlsx");
            s.sheets = {QStringLiteral("L2"), QStringLiteral("L1"), QStringLiteral("Signature"), QStringLiteral("Err")};
            s.errorSheet = QStringLiteral("Err");
            timeacc::ReportRun run(s, {});
            if (!run.checkTemplate())
                return -1;
            timeacc::tabel1::Request req;
            req.scope = timeacc::tabel1::Request::Scope::All;
            req.month = month;
            // Layout 1 leaves this field and the next at their defaults; the rest of the request
            // matches, apart from the version text.
            req.type = 2;
            req.colTabs = QStringLiteral("COLP5");
            req.settings = TDTab::settings();
            db::Transaction tr(conn, db::TransactionParams::reading());
            timeacc::tabelp5::build(run, tab, conn, tr, req);
            return int(run.results().size());
        };
        auto inout = [&](bool withSchedules) {
            // The flag is captured by value because the outer call has returned, and its parameter
            // is gone, by the time bestOfTwo runs this function.
            return [&, withSchedules](const QString &folder) {
                timeacc::ReportRun run(setup(folder), {});
                if (!run.checkTemplate())
                    return -1;
                reports::inout::Request req;
                req.scope = reports::inout::Request::Scope::All;
                req.month = month;
                req.withSchedules = withSchedules;
                req.settings = TDTab::settings();
                req.versionText = QStringLiteral("Версия 1.0.0.0");
                req.dayOff = QStringLiteral("В");
                req.now = QDateTime::currentDateTime();
                db::Transaction tr(conn, db::TransactionParams::reading());
                reports::inout::build(run, tab, conn, tr, req);
                return int(run.results().size());
            };
        };

        int books1 = 0, booksS = 0, booksR = 0;
        long f1 = 0, fS = 0, fR = 0, f2 = 0;
        // Seconds and page faults come from the faster run, but the workbook count is from the
        // second, as each run overwrites it.
        const double t1 = benchkit::bestOfTwo(layout1, &books1, &f1);
        const double tS = benchkit::bestOfTwo(inout(true), &booksS, &fS);
        const double tR = benchkit::bestOfTwo(inout(false), &booksR, &fR);
        int books2 = 0;
        const double t2 = benchkit::bestOfTwo(layout2, &books2, &f2);
        std::printf("All departments, %s (best of two runs, start to last workbook saved; page faults of that run)\n",
                    qPrintable(month.toString(QStringLiteral("MM.yyyy"))));
        std::printf("  attendance timesheet (layout 1):   %6.2f s, %d workbooks, %7ld page faults\n", t1, books1, f1);
        // With 5.00 s for layout 1 and 5.50 s here the line ends in 1.10x, within the goal. The
        // goal is only printed: missing it does not change the exit code.
        std::printf("  in/out against the schedules:      %6.2f s, %d workbooks, %7ld page faults, %.2fx layout 1 (goal <= 1.2x)\n",
                    tS, booksS, fS, tS / t1);
        std::printf("  in/out from the raw pass events:   %6.2f s, %d workbooks, %7ld page faults, %.2fx layout 1 (goal <= 1.2x)\n",
                    tR, booksR, fR, tR / t1);
        std::printf("  P-5 timesheet (layout 2):          %6.2f s, %d workbooks, %7ld page faults, %.2fx layout 1 (goal <= 1.2x)\n",
                    t2, books2, f2, t2 / t1);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
