#pragma once

// What the report benches share: their database, their command-line options, the month they
// time, the best of two timed runs, and the setting of a month report's run.
#include "timeacc/ReportRun.h"
#include "timeacc/TDTab.h"

#include "common/DayCount.h"
#include "core/Globals.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QDate>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace benchkit {

// The database file at `path`, opened as the program opens its own: the connection and the
// long-lived reading transaction that the timesheet data module reads through.
struct Database
{
    // A plain path opens the file with the embedded engine; "host:path" asks that server, with the
    // password from KORV_DB_PASSWORD as the installer takes it.
    explicit Database(const QString &path)
    {
        db::ConnectParams cp;
        cp.database = path;
        cp.password = qEnvironmentVariable("KORV_DB_PASSWORD");
        conn.open(cp);
    }
    db::Connection conn;
    db::Transaction select{conn, db::TransactionParams::reading()};
};

// The value after `name` on the command line; empty when it is not given.
inline QString option(const QStringList &args, const char *name)
{
    const int i = int(args.indexOf(QString::fromLatin1(name)));
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

// The month typed as "MM.yyyy", or else the first month that has schedules (this month when
// there are none).
inline QDate monthToTime(db::Connection &conn, db::Transaction &tr, const QString &typed)
{
    QDate month = QDate::fromString(QStringLiteral("01.") + typed, QStringLiteral("dd.MM.yyyy"));
    if (month.isValid())
        return month;
    db::Query q(conn, tr, QStringLiteral("select min(MON) from GRAPHS"));
    q.exec();
    month = q.next() && !q.isNull(0) ? common::dateOfDayCount(q.dayCount(0)) : QDate::currentDate();
    return QDate(month.year(), month.month(), 1);
}

// The page faults the process has taken so far that needed no reading from disk: each is a
// page of fresh memory touched for the first time (memory handed back to the system and taken
// again costs one a page each time).
inline long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The best of two runs of `build` into a fresh folder, in seconds, the workbooks it saved and,
// with `faults`, the page faults of that run.
inline double bestOfTwo(const std::function<int(const QString &folder)> &build, int *books, long *faults = nullptr)
{
    double s = 1e9;
    for (int k = 0; k < 2; ++k) {
        QTemporaryDir dir;
        const long f0 = minorFaults();
        QElapsedTimer t;
        t.start();
        *books = build(dir.path());
        const double run = double(t.nsecsElapsed()) / 1e9;
        if (run < s) {
            s = run;
            if (faults)
                *faults = minorFaults() - f0;
        }
    }
    return s;
}

// A month report timed over a whole database: the database, the timesheet data module on a
// session of its own (drawn as the program draws it at start), a reading transaction, the month
// to time, a reports folder, and what the run showed.
struct MonthReport
{
    MonthReport(const QString &path, const QString &typedMonth)
        : dm(path)
        , session(GSessionNo = int(dm.conn.genId(QStringLiteral("ID_GEN"))))
        , tab(dm.conn, dm.select)
        , month(monthToTime(dm.conn, tr, typedMonth))
        , last(month.addMonths(1).addDays(-1))
    {
        DTab = &tab;
    }
    ~MonthReport() { DTab = nullptr; }

    Database dm;
    int session;
    TDTab tab;
    db::Transaction tr{dm.conn, db::TransactionParams::reading()};
    QDate month, last;
    QTemporaryDir out;     // the reports folder
    QString failure;       // the last error or information box
    int errorLines = 0;    // lines of the error list shown at the end

    // Hooks that keep the boxes and count the error lines; nothing is asked or opened.
    timeacc::RunHooks hooks()
    {
        timeacc::RunHooks h;
        h.error = [this](const QString &t) { failure = t; };
        h.information = h.error;
        h.showErrors = [this](const QStringList &lines) { errorLines = int(lines.size()); };
        return h;
    }
    // The template checked before the timing; its box printed when it fails.
    bool templateReady(timeacc::ReportRun &run)
    {
        if (run.checkTemplate())
            return true;
        std::fprintf(stderr, "template: %s\n", qPrintable(failure));
        return false;
    }
    // The run made its workbook; the box printed when it did not.
    bool madeWorkbook(const timeacc::ReportRun &run)
    {
        if (!run.results().isEmpty())
            return true;
        std::fprintf(stderr, "no workbook: %s\n", qPrintable(failure));
        return false;
    }
};

} // namespace benchkit
