// The violators lists, presence at a moment and the daily absentee report for every department
// of a database on one date: staff, the date's set-based read, the checks and the workbook,
// beside the goal of at most one second each.
//
//   bench_reports_dates --database PATH [--date dd.MM.yyyy] [--time hh:mm]
//
// PATH: e.g. made by korv-install --database PATH --login admin --sample --employees 1000

#include "reports/Absentees.h"
#include "reports/DateLoader.h"
#include "reports/Discipline.h"
#include "reports/DisturbBook.h"
#include "reports/Presence.h"
#include "reports/PresentBook.h"

#include "timeacc/ReportRun.h"

#include "common/DayCount.h"
#include "common/Workbook.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace reports;

// Times three date reports in turn: the violators lists for one department and for all of them,
// then presence at a moment, then the daily absentees. Each timing starts from empty staff, reads
// staff and date again through one shared connection and transaction, judges every employee place
// and saves a workbook, so no report profits from rows another one left in memory. The results
// stay in variables outside the lambdas, because the printed lines need them after the clock is
// read. Missing a goal shows only in the text; the exit code is 2 without a database path and
// otherwise 0.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Takes the word after the first occurrence of the name. An option that is absent, or stands
    // last with no value, gives an empty string, which the callers treat as "not given".
    auto arg = [&](const char *name) {
        const int i = int(args.indexOf(QString::fromLatin1(name)));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    };
    if (arg("--database").isEmpty()) {
        std::fprintf(stderr, "usage: bench_reports_dates --database PATH [--date dd.MM.yyyy] [--time hh:mm]\n");
        return 2;
    }
    db::Connection conn;
    db::ConnectParams cp;
    cp.database = arg("--database");
    conn.open(cp);
    db::Transaction tr(conn, db::TransactionParams::reading());

    QList<timeacc::Department> deps;
    // A missing or malformed date gives an invalid QDate, which is no error here: it leads to the
    // fallback below.
    QDate date = QDate::fromString(arg("--date"), QStringLiteral("dd.MM.yyyy"));
    {
        db::Query q(conn, tr, QStringLiteral("select CODE, NAME from DEPARTMENT order by NAME"));
        q.exec();
        while (q.next())
            deps.append({q.value(0).toInt(), q.value(1).toString()});
        if (!date.isValid()) {
            // the day before the last pass event
            db::Query m(conn, tr, QStringLiteral("select max(DT) from LOGTAB"));
            m.exec();
            // An aggregate without grouping returns a row even from an empty table, with null in
            // it, so the null test is needed besides next().
            if (m.next() && !m.isNull(0))
                date = common::dateOfDayCount(m.dayCount(0)).addDays(-1);
            // Reached with an invalid date only when LOGTAB has no event to go by; yesterday by
            // the computer's clock is used then.
            if (!date.isValid())
                date = QDate::currentDate().addDays(-1);
        }
    }
    const QString time = arg("--time").isEmpty() ? QStringLiteral("10:00") : arg("--time");
    QTemporaryDir out;

    // Fills staff by department code, sets people and returns the date's data. All users of the
    // given departments go into a single loadDate call, so the loops that judge them later look
    // everything up in memory.
    auto staffAndData = [&](QHash<int, QVector<timeacc::StaffMember>> &staff, int &people,
                            const QList<timeacc::Department> &of) {
        QList<int> codes;
        for (const timeacc::Department &d : of)
            codes.append(d.code);
        staff = timeacc::loadDepartmentStaff(conn, tr, codes, date, date,
                                             timeacc::StaffOrder::fromSetting(QStringLiteral("FIO"), timeacc::NameOrder::FullName));
        QVector<int> users;
        // A user listed in two departments is appended twice, so people counts places, not
        // persons. std::as_const keeps the loop from detaching the hash.
        for (const auto &list : std::as_const(staff)) {
            for (const timeacc::StaffMember &m : list)
                users.append(m.userId);
        }
        people = int(users.size());
        return loadDate(conn, tr, users, date);
    };
    // Opens the template anew for each report, so the time of reading it and of writing the result
    // falls within the caller's measurement. The files go to the temporary folder, which is
    // removed when main ends.
    auto save = [&](const char *templ, const char *name, const std::function<void(common::Workbook &)> &fill) {
        common::Workbook wb = common::Workbook::open(QStringLiteral(KORV_TEMPLATE_DIR "/") + QString::fromLatin1(templ));
        fill(wb);
        wb.save(out.filePath(QString::fromLatin1(name)));
    };

    QHash<int, QVector<timeacc::StaffMember>> staff;
    int people = 0;
    DateData data;
    discipline::Lists lists;
    // The violators lists of a set of departments: staff, the date's read, the checks, the workbook.
    auto violators = [&](const QList<timeacc::Department> &of) {
        QElapsedTimer t;
        t.start();
        staff.clear();
        // The checks add rows to lists. Without this reset the run over all departments would also
        // hold the rows of the one-department run before it.
        lists = discipline::Lists();
        data = staffAndData(staff, people, of);
        for (int i = 0; i < int(of.size()); ++i) {
            // QHash::value gives an empty vector for a department without staff, so such a
            // department simply adds no rows.
            for (const timeacc::StaffMember &m : staff.value(of[i].code))
                discipline::check({of[i].name, m.tabn, m.fio, data.jobNames.value(m.professionId), m.vip},
                                  data.days.value(m.userId), discipline::Rules(), lists);
        }
        disturb::Titles titles;
        titles.date = date;
        save("Template_Late.xlsx", "late.xlsx", [&](common::Workbook &wb) { disturb::fill(wb, titles, lists); });
        return t.elapsed() / 1000.0;
    };

    // One department of about 50 employees: the date's read takes its people only.
    timeacc::Department one;
    int oneSize = 0;
    {
        // Read before any timer starts; it only serves to choose the department and is dropped at
        // the end of the block.
        const QHash<int, QVector<timeacc::StaffMember>> all = timeacc::loadDepartmentStaff(
            conn, tr, [&] {
                QList<int> c;
                for (const timeacc::Department &d : deps)
                    c.append(d.code);
                return c;
            }(), date, date, timeacc::StaffOrder::fromSetting(QStringLiteral("FIO")));
        for (const timeacc::Department &d : deps) {
            const int n = int(all.value(d.code).size());
            // Code 0 means nothing is chosen yet. Of sizes 40, 55 and 45 the first is taken, 55
            // replaces it (5 away instead of 10), and 45 does not, since an equal distance keeps
            // the earlier one.
            if (one.code == 0 || std::abs(n - 50) < std::abs(oneSize - 50)) {
                one = d;
                oneSize = n;
            }
        }
    }
    const double oneLate = violators({one});
    // Copied now, because the next violators call overwrites data. In the same way people and
    // lists describe the whole site only after that second call.
    const int oneStatements = data.statements;

    const double late = violators(deps);
    std::printf("violators lists, %lld departments, %d employee places, %s: %.2f s (goal <= 1 s); rows: late %lld, "
                "early %lld, absent %lld, off-schedule %lld, errors %lld\n",
                (long long)deps.size(), people, qPrintable(date.toString(QStringLiteral("dd.MM.yyyy"))), late,
                (long long)lists.late.size(), (long long)lists.goHome.size(), (long long)lists.absent.size(),
                (long long)lists.shedul.size(), (long long)lists.errors.size());
    // Times come from whole milliseconds, so a very quick run can be 0; the ratio is then printed
    // as 0.0 instead of dividing. With 0.05 s against 0.60 s it prints 12.0x.
    std::printf("violators lists, one department of %d employees: %.3f s (%d statements) beside the whole site's %.2f s: "
                "%.1fx faster (goal: within 0.1 s and at least 5x)\n",
                oneSize, oneLate, oneStatements, late, oneLate > 0 ? late / oneLate : 0.0);

    QElapsedTimer t;
    t.start();
    staff.clear();
    data = staffAndData(staff, people, deps);
    double moment = 0;
    presence::momentOf(date, time, &moment);
    QVector<present::Department> rows;
    int present = 0;
    for (int i = 0; i < int(deps.size()); ++i) {
        present::Department row;
        row.name = deps[i].name;
        // Within this loop the name hides main's people counter; the line printed after the loop
        // uses the outer one again.
        const QVector<timeacc::StaffMember> people = staff.value(deps[i].code);
        row.counts.staff = int(people.size());
        QStringList errors;
        for (const timeacc::StaffMember &m : people)
            presence::judge({deps[i].name, m.tabn, m.fio, data.jobOnDate.value(m.userId), m.vip}, data.days.value(m.userId),
                            moment, true, row.counts, row.lists, errors);
        // People found present count whether they are within their schedule or outside it.
        present += row.counts.inSched + row.counts.outSched;
        rows.append(row);
    }
    save("Template_Present.xlsx", "present.xlsx", [&](common::Workbook &wb) { present::fill(wb, {time, QString(), true}, rows); });
    const double pres = t.elapsed() / 1000.0;
    std::printf("presence at %s %s, %lld departments, %d employee places: %.2f s (goal <= 1 s); present %d\n",
                qPrintable(date.toString(QStringLiteral("dd.MM.yyyy"))), qPrintable(time), (long long)deps.size(), people,
                pres, present);

    // The daily absentee report over the same departments as top departments of a forest.
    t.restart();
    staff.clear();
    data = staffAndData(staff, people, deps);
    QVector<absentees::Type> types;
    {
        db::Query q(conn, tr, QStringLiteral("select CODE, NAIM_D from TIPE_ABS order by NAIM_D"));
        q.exec();
        while (q.next())
            types.append({q.value(0).toInt(), q.value(1).toString()});
    }
    QVector<absentees::Node> nodes;
    int missing = 0;
    for (const timeacc::Department &d : deps) {
        absentees::Node n;
        // Every department is a root at level 0 whose path is just its name, so the forest has no
        // nesting.
        n.level = 0;
        n.name = n.path = d.name;
        const QVector<timeacc::StaffMember> people = staff.value(d.code);
        n.data.counts.staff = int(people.size());
        // One counter for each absence type, made before the first judge call for this node.
        n.data.counts.byType.resize(types.size());
        for (const timeacc::StaffMember &m : people)
            absentees::judge(m.fio, m.tabn, data.days.value(m.userId), types, false, true, n.data);
        missing += int(n.data.persons.size());
        nodes.append(n);
    }
    const auto table = absentees::table(nodes, int(types.size()) + 7, 0, true);
    save("Template_Absent.xlsx", "absent.xlsx",
         [&](common::Workbook &wb) { absentees::fill(wb, date, true, types, nodes, table); });
    // The clock is read here, after the save, so the figure includes the query for the types, the
    // table and the workbook.
    std::printf("daily absentees %s, %lld departments, %d employee places: %.2f s (goal <= 1 s); missing %d\n",
                qPrintable(date.toString(QStringLiteral("dd.MM.yyyy"))), (long long)deps.size(), people,
                t.elapsed() / 1000.0, missing);
    return 0;
}
