// The worked-time report over every department of a database for one month (staff, the month
// path for everyone, the totals, the tree's total rows and the workbook), beside the goal of at
// most three seconds and beside the per-day procedure path's analysis of the same staff.
//
//   bench_worktime --database PATH [--month MM.yyyy] [--per-day-max N]
//
// PATH: e.g. made by korv-install --database PATH --login admin --sample --employees 1000.
// --per-day-max N times the per-day path on the first N employees and scales it to all.

#include "bench/BenchKit.h"
#include "reports/TreeWalk.h"
#include "reports/WorkTimeBook.h"


#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto arg = [&](const char *name) { return benchkit::option(args, name); };
    if (arg("--database").isEmpty()) {
        std::fprintf(stderr, "usage: bench_worktime --database PATH [--month MM.yyyy] [--per-day-max N]\n");
        return 2;
    }
    try {
        benchkit::MonthReport b(arg("--database"), arg("--month"));
        db::Connection &conn = b.dm.conn;
        db::Transaction &tr = b.tr;
        const QDate month = b.month, last = b.last;
        TDTab &tab = b.tab;

        timeacc::ReportRun run(reports::worktime::runSetup(QStringLiteral(KORV_TEMPLATE_DIR "/"), b.out.path(), true), b.hooks());
        if (!b.templateReady(run))
            return 1;
        reports::worktime::Request req;
        req.scope = reports::worktime::Request::Scope::All;
        req.from = month;
        req.to = last;
        req.evenName = QStringLiteral("Вечерние");

        QElapsedTimer t;
        t.start();
        bool singleRoot = false;
        const QVector<reports::TreeDepartment> walk =
            reports::departmentWalk(conn, tr, true, QStringLiteral("ALL"), 0, QString(), false, &singleRoot);
        reports::worktime::build(run, tab, conn, tr, req, walk);
        const double s = double(t.elapsed()) / 1000.0;
        if (!b.madeWorkbook(run))
            return 1;

        // The same staff analysed day by day through the event procedures.
        QVector<timeacc::Employee> staff;
        {
            QList<int> codes;
            for (const auto &d : walk)
                codes << d.dep.code;
            const auto byDep = timeacc::loadDepartmentStaff(conn, tr, codes, month, last,
                                                            timeacc::StaffOrder::fromSetting(QStringLiteral("FIO")));
            QSet<int> seen;
            for (const auto &d : walk)
                for (const auto &m : byDep.value(d.dep.code))
                    if (!seen.contains(m.userId)) {
                        seen.insert(m.userId);
                        staff.append({m.userId, m.fio, m.vip});
                    }
        }
        const int perDayMax = arg("--per-day-max").toInt();
        const qsizetype sampleN = perDayMax > 0 ? std::min<qsizetype>(perDayMax, staff.size()) : staff.size();
        timeacc::ErrorSink sink;
        t.restart();
        tab.analyseMonthByProcedures(staff.mid(0, sampleN), month, sink);
        const double perDay = sampleN > 0 ? double(t.elapsed()) / 1000.0 * double(staff.size()) / double(sampleN) : 0;

        std::printf("worked-time report, %s, %d departments, %lld employees, %s: %.2f s (goal <= 3 s), %d error lines;"
                    "  per-day procedure path, analysis only: %.2f s%s\n",
                    qPrintable(month.toString(QStringLiteral("MM.yyyy"))), int(walk.size()), qlonglong(staff.size()),
                    tab.monthPathAllowed() ? "month path" : "day by day through the procedures", s, b.errorLines, perDay,
                    sampleN < staff.size() ? qPrintable(QStringLiteral(" (scaled from %1 employees)").arg(sampleN)) : "");
        return s <= 3.0 ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
