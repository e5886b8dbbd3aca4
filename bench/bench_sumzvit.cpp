// The violations summary over every department of a database for one month: staff, the month
// path for everyone, the counting and the workbook, beside the goal of at most three seconds.
//
//   bench_sumzvit --database PATH [--month MM.yyyy]
//
// PATH: e.g. made by korv-install --database PATH --login admin --sample --employees 1000

#include "bench/BenchKit.h"
#include "reports/SumZvit.h"

#include "db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto arg = [&](const char *name) { return benchkit::option(args, name); };
    if (arg("--database").isEmpty()) {
        std::fprintf(stderr, "usage: bench_sumzvit --database PATH [--month MM.yyyy]\n");
        return 2;
    }
    try {
        benchkit::MonthReport b(arg("--database"), arg("--month"));
        db::Connection &conn = b.dm.conn;
        db::Transaction &tr = b.tr;
        const QDate month = b.month;
        int people = 0;
        {
            db::Query q(conn, tr, QStringLiteral("select count(*) from PERSONNEL where CLI_KIND > 0"));
            q.exec();
            if (q.next())
                people = q.value(0).toInt();
        }

        timeacc::RunSetup setup;
        setup.progDir = QStringLiteral(KORV_TEMPLATE_DIR "/");
        setup.reportsPath = b.out.path();
        setup.templateName = QStringLiteral("Template_SumZvit.xlsx");
        setup.sheets = {QStringLiteral("Rep"), QStringLiteral("Late"), QStringLiteral("Go"), QStringLiteral("Abs")};
        timeacc::ReportRun run(setup, b.hooks());
        if (!b.templateReady(run))
            return 1;
        reports::sumzvit::Request req;
        req.all = true;
        req.from = month;
        req.to = b.last;

        QElapsedTimer t;
        t.start();
        const QList<timeacc::Department> deps = timeacc::operatorTree(conn, tr, QStringLiteral("ALL"));
        reports::sumzvit::build(run, b.tab, conn, tr, req, deps);
        const double s = double(t.elapsed()) / 1000.0;
        std::printf("violations summary, %s, %d departments, %d employees, %s: %.2f s (goal <= 3 s), %d error lines\n",
                    qPrintable(month.toString(QStringLiteral("MM.yyyy"))), int(deps.size()), people,
                    b.tab.monthPathAllowed() ? "month path" : "day by day through the procedures", s,
                    b.errorLines);
        if (!b.madeWorkbook(run))
            return 1;
        return s <= 3.0 ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
