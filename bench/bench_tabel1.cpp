// The attendance timesheet (layout 1): all departments from the start of the build to the last
// workbook saved (goal <= 4 s for 1,000 employees on 8 cores), and one employee's timesheet
// (goal <= 0.3 s on a 5,000-employee database), each the best of two runs, with the time the
// per-day procedure path takes to analyse the same employees' month printed beside it. Then the
// working-time use timesheet (layout 3), the violations summary and the worked-time report for
// all departments beside layout 1's time (goals: layout 3 within 1.2 times it, the summary and
// the worked-time report within 1.5 times it).
//
//   bench_tabel1 --database PATH[,PATH...] [--month YYYY-MM] [--user USER_ID] [--per-day-max N]
//
// PATH: a sample database, e.g. made by
//   korv-install --database PATH --login admin --sample --employees 1000
// With several databases (say of 1,000 and 5,000 employees) each is timed in turn and a last
// table prints their figures side by side, with how layout 1 grew against the staff (goal:
// within 5.5 times from 1,000 to 5,000 employees).
// The month defaults to the current one; the user to the first employee of the run; the
// per-day path runs over at most N employees of the run (all by default) and is scaled up.

#include "bench/BenchKit.h"
#include "timeacc/ReportRun.h"
#include "timeacc/TDTab.h"
#include "timeacc/Tabel1Book.h"
#include "timeacc/Tabel3Book.h"
#include "reports/SumZvit.h"
#include "reports/TreeWalk.h"
#include "reports/WorkTimeBook.h"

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

// Describes a run of layout 1 or layout 3: both use the same sheets and error sheet and differ
// only in the template. The folder comes without a closing slash, which is added here.
timeacc::RunSetup setup(const QString &folder, const QString &templateName = QStringLiteral("Template_Tabel.xlsx"))
{
    timeacc::RunSetup s;
    s.progDir = QStringLiteral(KORV_TEMPLATE_DIR) + u'/';
    s.reportsPath = folder + u'/';
    s.templateName = templateName;
    s.sheets = {QStringLiteral("Tab"), QStringLiteral("Error"), QStringLiteral("Form")};
    s.errorSheet = QStringLiteral("Error");
    s.errorTitle = QStringLiteral("Список ошибок при составлении табеля");
    return s;
}

// The figures of one database.
struct Figures
{
    qsizetype employees = 0;
    // Seconds. All but perDayAll are the best of two runs; that one is measured once and may be
    // scaled up from a sample. The order matters, since benchDatabase fills the struct by
    // position.
    double all = 0, one = 0, layout3 = 0, summary = 0, workTime = 0, perDayAll = 0;
};

// Measures one database and prints its lines. A user of 0 or less means the first employee found.
// The month must be its first day, because the last day is worked out from it. Returns false, with
// a message on stderr, when the month has no employees or something throws; f is assigned only at
// the very end, so it keeps its old values then.
bool benchDatabase(const QString &path, const QDate &month, int user, int perDayMax, Figures &f)
{
    try {
        benchkit::Database dm(path);
        GSessionNo = int(dm.conn.genId(QStringLiteral("ID_GEN")));
        GNightOn = true;
        GNightBeg = 22 * timeacc::kHour;
        // The night starts at 22:00 and lasts 8 hours, so it runs over midnight to 06:00.
        GNightLen = 8 * timeacc::kHour;
        TDTab tab(dm.conn, dm.select);
        // The global points at a local of this function, so whatever uses it must run before the
        // return; the next database sets it again.
        DTab = &tab;
        db::Connection &conn = dm.conn;

        // The run's employees, as the timesheet reads them.
        QVector<timeacc::Employee> staff;
        {
            // This transaction ends with the block; each timed run opens its own.
            db::Transaction tr(conn, db::TransactionParams::reading());
            const QList<timeacc::Department> deps = timeacc::departmentList(conn, tr, QStringLiteral("ALL"));
            QList<int> codes;
            for (const auto &d : deps)
                codes << d.code;
            // First day plus a month less a day gives the last day: 1 February 2024 leads to 1
            // March and back to 29 February.
            const auto byDep = timeacc::loadDepartmentStaff(conn, tr, codes, month, month.addMonths(1).addDays(-1),
                                                            timeacc::StaffOrder::fromSetting(QStringLiteral("FIO")));
            // Someone listed in two departments is kept once, at the first place in department
            // order. The size of staff is therefore a count of persons, which the scaling and the
            // growth figures rely on.
            QSet<int> seen;
            for (const auto &d : deps)
                for (const auto &m : byDep.value(d.code))
                    if (!seen.contains(m.userId)) {
                        seen.insert(m.userId);
                        staff.append({m.userId, m.fio, m.vip});
                    }
        }
        if (staff.isEmpty()) {
            std::fprintf(stderr, "no employees in %s\n", qPrintable(month.toString(QStringLiteral("MM.yyyy"))));
            return false;
        }
        if (user <= 0)
            user = staff.first().userId;
        // A user who is not among the month's staff still gets an entry, with the id and an empty
        // name, so the single-employee runs go ahead.
        timeacc::Employee one{user, {}, false};
        for (const auto &e : staff)
            if (e.userId == user)
                one = e;

        auto run = [&](timeacc::tabel1::Request req) {
            // The returned function outlives this call, so req is captured by value; a reference
            // to the parameter would dangle by the time bestOfTwo calls it. It gives the number of
            // workbooks made, or -1 when the template check fails.
            return [&, req](const QString &folder) {
                timeacc::ReportRun r(setup(folder), {});
                if (!r.checkTemplate())
                    return -1;
                // Run and transaction are made inside the function, so the second of the two runs
                // shares neither with the first, and opening the transaction is part of the time.
                db::Transaction tr(conn, db::TransactionParams::reading());
                timeacc::tabel1::build(r, tab, conn, tr, req);
                return int(r.results().size());
            };
        };
        timeacc::tabel1::Request all;
        all.scope = timeacc::tabel1::Request::Scope::All;
        all.month = month;
        all.settings = TDTab::settings();
        all.versionText = QStringLiteral("Версия 1.0.0.0");
        // Copied from the request for all, so that month, settings and version text are the same
        // and only the scope and the user differ.
        timeacc::tabel1::Request single = all;
        single.scope = timeacc::tabel1::Request::Scope::Employee;
        single.userId = user;

        // Works as run does, with the layout 3 template and builder.
        auto run3 = [&](timeacc::tabel1::Request req) {
            return [&, req](const QString &folder) {
                timeacc::ReportRun r(setup(folder, QStringLiteral("Template_Tab1.xlsx")), {});
                if (!r.checkTemplate())
                    return -1;
                db::Transaction tr(conn, db::TransactionParams::reading());
                timeacc::tabel3::build(r, tab, conn, tr, req);
                return int(r.results().size());
            };
        };
        timeacc::tabel1::Request all3 = all;
        all3.type = 3;
        all3.colTabs = QStringLiteral("COLT3");

        // Measures the analysis alone, in one pass and without a workbook. The errors go into a
        // sink that is dropped afterwards.
        auto perDay = [&](const QVector<timeacc::Employee> &who) {
            timeacc::ErrorSink sink;
            QElapsedTimer t;
            t.start();
            tab.analyseMonthByProcedures(who, month, sink);
            return double(t.nsecsElapsed()) / 1e9;
        };

        int booksAll = 0, booksOne = 0;
        const double tAll = benchkit::bestOfTwo(run(all), &booksAll);
        const double tOne = benchkit::bestOfTwo(run(single), &booksOne);
        int books3 = 0;
        const double t3 = benchkit::bestOfTwo(run3(all3), &books3);
        // A limit of 0 or less takes everyone, and a limit above the staff is cut to its size.
        // Since staff is not empty here, sampleN is at least 1 and can be divided by.
        const qsizetype sampleN = perDayMax > 0 ? std::min<qsizetype>(perDayMax, staff.size()) : staff.size();
        const double pdSample = perDay(staff.mid(0, sampleN));
        // Scaled in proportion to the head count: 200 of 1,000 employees in 12 s are reported as
        // 60 s.
        const double pdAll = pdSample * double(staff.size()) / double(sampleN);
        const double pdOne = perDay({one});

        std::printf("Attendance timesheet, %s, %lld employees in the run (best of two runs, start to last workbook saved)\n",
                    qPrintable(month.toString(QStringLiteral("MM.yyyy"))), qlonglong(staff.size()));
        std::printf("  all departments: %6.2f s, %d workbooks (goal <= 4 s);  per-day procedure path, analysis only: %7.2f s%s\n",
                    tAll, booksAll, pdAll,
                    sampleN < staff.size() ? qPrintable(QStringLiteral(" (scaled from %1 employees)").arg(sampleN)) : "");
        std::printf("  one employee (%d): %6.3f s, %d workbook (goal <= 0.3 s);  per-day procedure path, analysis only: %6.3f s\n",
                    user, tOne, booksOne, pdOne);
        std::printf("  working-time use timesheet (layout 3), all departments: %6.2f s, %d workbooks;  layout 1: %6.2f s;  ratio %.2f (goal <= 1.2)\n",
                    t3, books3, tAll, t3 / tAll);

        // The violations summary and the worked-time report over the same departments and month.
        auto summary = [&](const QString &folder) {
            timeacc::RunSetup su;
            su.progDir = QStringLiteral(KORV_TEMPLATE_DIR "/");
            su.reportsPath = folder + u'/';
            su.templateName = QStringLiteral("Template_SumZvit.xlsx");
            su.sheets = {QStringLiteral("Rep"), QStringLiteral("Late"), QStringLiteral("Go"), QStringLiteral("Abs")};
            timeacc::ReportRun r(su, {});
            if (!r.checkTemplate())
                return -1;
            db::Transaction tr(conn, db::TransactionParams::reading());
            reports::sumzvit::Request req;
            req.all = true;
            req.from = month;
            req.to = month.addMonths(1).addDays(-1);
            reports::sumzvit::build(r, tab, conn, tr, req, timeacc::operatorTree(conn, tr, QStringLiteral("ALL")));
            return int(r.results().size());
        };
        // Same shape as summary, with the setup taken from the report's own runSetup. The
        // department walk is likewise part of the time.
        auto workTime = [&](const QString &folder) {
            timeacc::ReportRun r(reports::worktime::runSetup(QStringLiteral(KORV_TEMPLATE_DIR "/"), folder + u'/', true), {});
            if (!r.checkTemplate())
                return -1;
            db::Transaction tr(conn, db::TransactionParams::reading());
            reports::worktime::Request req;
            req.scope = reports::worktime::Request::Scope::All;
            req.from = month;
            req.to = month.addMonths(1).addDays(-1);
            req.evenName = QStringLiteral("Вечерние");
            // Only receives departmentWalk's output; nothing below reads it.
            bool singleRoot = false;
            reports::worktime::build(r, tab, conn, tr, req,
                                     reports::departmentWalk(conn, tr, true, QStringLiteral("ALL"), 0, QString(), false, &singleRoot));
            return int(r.results().size());
        };
        int booksSum = 0, booksWork = 0;
        const double tSum = benchkit::bestOfTwo(summary, &booksSum);
        const double tWork = benchkit::bestOfTwo(workTime, &booksWork);
        std::printf("  violations summary, all departments: %6.2f s, %d workbook;  layout 1: %6.2f s;  ratio %.2f (goal <= 1.5)\n",
                    tSum, booksSum, tAll, tSum / tAll);
        std::printf("  worked-time report, all departments: %6.2f s, %d workbook;  layout 1: %6.2f s;  ratio %.2f (goal <= 1.5)\n",
                    tWork, booksWork, tAll, tWork / tAll);
        // Output sent to a file or a pipe is usually buffered in full, so this makes the figures
        // visible before the next database starts its long runs.
        std::fflush(stdout);
        // Filled by position: employees, all, one, layout3, summary, workTime, perDayAll. All the
        // times are doubles, so a swapped pair would compile and put figures in the wrong rows.
        f = {staff.size(), tAll, tOne, t3, tSum, tWork, pdAll};
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

} // namespace


// Reads the options, measures the databases in the order given and, for two or more, prints the
// side-by-side table. The first database that fails ends the program with code 1, before any
// table. Bad options give 2, and a missed goal does not change the code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QStringList paths;
    QDate month = QDate::currentDate();
    int user = 0;
    int perDayMax = 0;
    // Options are read in pairs of name and value. A name left at the end without a value is
    // ignored, and an unknown name is skipped together with its value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        // Empty parts are dropped, so "a,,b" gives two paths.
        if (args[i] == QLatin1String("--database"))
            paths = args[i + 1].split(u',', Qt::SkipEmptyParts);
        else if (args[i] == QLatin1String("--month"))
            month = QDate::fromString(args[i + 1] + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        else if (args[i] == QLatin1String("--user"))
            user = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--per-day-max"))
            perDayMax = args[i + 1].toInt();
    }
    // A month such as 2024-13 becomes the text 2024-13-01, which is no date, and so ends here with
    // the usage line.
    if (paths.isEmpty() || !month.isValid()) {
        std::fprintf(stderr, "usage: bench_tabel1 --database PATH[,PATH...] [--month YYYY-MM] [--user USER_ID] [--per-day-max N]\n");
        return 2;
    }
    // The default is today, which can be any day of the month; benchDatabase needs the first.
    month = QDate(month.year(), month.month(), 1);
    QList<Figures> figs;
    for (const QString &path : paths) {
        std::printf("%s\n", qPrintable(path));
        Figures f;
        // An id from one database need not exist in another, so with several paths --user is set
        // aside and each takes its own first employee.
        if (!benchDatabase(path, month, paths.size() > 1 ? 0 : user, perDayMax, f))
            return 1;
        figs.append(f);
    }
    if (figs.size() < 2)
        return 0;
    // The pointer to member picks the same field from every database, so one call prints one line
    // of the table. It fits only the double fields; the employee counts are printed separately.
    auto row = [&](const char *name, double Figures::*v) {
        std::printf("%-34s", name);
        for (const Figures &f : figs)
            std::printf(" %10.2f", f.*v);
        std::printf("\n");
    };
    std::printf("\nAll departments, side by side (s)\n%-34s", "employees");
    for (const Figures &f : figs)
        std::printf(" %10lld", qlonglong(f.employees));
    std::printf("\n");
    row("attendance timesheet (layout 1)", &Figures::all);
    row("working-time use (layout 3)", &Figures::layout3);
    row("violations summary", &Figures::summary);
    row("worked-time report", &Figures::workTime);
    row("per-day path, analysis only", &Figures::perDayAll);
    // Compares each database with the one before it on the command line. From 1,000 employees in
    // 3.0 s to 5,000 in 15.0 s it prints 5.0x the staff and 5.00x the time. The staff count is
    // never 0 here, since benchDatabase fails for an empty month.
    for (qsizetype i = 1; i < figs.size(); ++i) {
        const Figures &a = figs[i - 1], &b = figs[i];
        std::printf("%lld -> %lld employees (%.1fx the staff): layout 1 %.2fx the time (goal <= 5.5x for 5x the staff), "
                    "summary %.2fx, worked time %.2fx\n",
                    qlonglong(a.employees), qlonglong(b.employees), double(b.employees) / double(a.employees),
                    b.all / a.all, b.summary / a.summary, b.workTime / a.workTime);
    }
    return 0;
}
