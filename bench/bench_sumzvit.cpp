// The violations summary over every department of a database for one month: staff, the month
// path for everyone, the counting and the workbook, beside the goal of at most three seconds.
//
//   bench_sumzvit --database PATH [--month MM.yyyy]
//
// PATH: e.g. made by korv-install --database PATH --login admin --sample --employees 1000

#include "bench/BenchKit.h"
#include "reports/SumZvit.h"

#include "timeacc/ReportRun.h"
#include "timeacc/TDTab.h"

#include "common/DayCount.h"
#include "core/Globals.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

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
        benchkit::Database dm(arg("--database"));
        GSessionNo = int(dm.conn.genId(QStringLiteral("ID_GEN")));
        TDTab tab(dm.conn, dm.select);
        DTab = &tab;
        db::Connection &conn = dm.conn;
        db::Transaction tr(conn, db::TransactionParams::reading());

        const QDate month = benchkit::monthToTime(conn, tr, arg("--month"));
        int people = 0;
        {
            db::Query q(conn, tr, QStringLiteral("select count(*) from PERSONNEL where CLI_KIND > 0"));
            q.exec();
            if (q.next())
                people = q.value(0).toInt();
        }

        QTemporaryDir out;
        timeacc::RunSetup setup;
        setup.progDir = QStringLiteral(KORV_TEMPLATE_DIR "/");
        setup.reportsPath = out.path();
        setup.templateName = QStringLiteral("Template_SumZvit.xlsx");
        setup.sheets = {QStringLiteral("Rep"), QStringLiteral("Late"), QStringLiteral("Go"), QStringLiteral("Abs")};
        QString failure;
        timeacc::RunHooks hooks;
        hooks.error = [&failure](const QString &t) { failure = t; };
        hooks.information = hooks.error;
        int errorLines = 0;
        hooks.showErrors = [&errorLines](const QStringList &lines) { errorLines = int(lines.size()); };
        timeacc::ReportRun run(setup, hooks);
        if (!run.checkTemplate()) {
            std::fprintf(stderr, "template: %s\n", qPrintable(failure));
            return 1;
        }
        reports::sumzvit::Request req;
        req.all = true;
        req.from = month;
        req.to = month.addMonths(1).addDays(-1);

        QElapsedTimer t;
        t.start();
        const QList<timeacc::Department> deps = timeacc::operatorTree(conn, tr, QStringLiteral("ALL"));
        reports::sumzvit::build(run, tab, conn, tr, req, deps);
        const double s = double(t.elapsed()) / 1000.0;
        std::printf("violations summary, %s, %d departments, %d employees, %s: %.2f s (goal <= 3 s), %d error lines\n",
                    qPrintable(month.toString(QStringLiteral("MM.yyyy"))), int(deps.size()), people,
                    tab.monthPathAllowed() ? "month path" : "day by day through the procedures", s,
                    errorLines);
        if (run.results().isEmpty()) {
            std::fprintf(stderr, "no workbook: %s\n", qPrintable(failure));
            return 1;
        }
        return s <= 3.0 ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
