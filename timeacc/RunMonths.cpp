/*
 * Gathers what a report run works on: departments are resolved first, their staff is loaded and
 * folded into one list of people, and that list is analysed month by month. forEachMonth drives
 * the reading, chooses the path and reports progress; analyseMonths calls it, keeps every month
 * and merges the failures. The day lists of an employee are spans into a month's outcomes, so
 * those outcomes must stay unchanged for as long as the spans are used.
 */
#include "timeacc/RunMonths.h"

#include "timeacc/TDTab.h"

#include "db/Query.h"

namespace timeacc {

QHash<int, QString> jobNames(db::Connection &conn, db::Transaction &tr)
{
    QHash<int, QString> jobs;
    db::Query q(conn, tr, QStringLiteral("select PROFESSION_ID, NAME from PROFESSION"));
    q.exec();
    while (q.next())
        jobs.insert(q.value(0).toInt(), q.value(1).toString());
    q.close();
    return jobs;
}

// For a single department an empty list means it was not found, while nullopt means the operator
// declined, so callers must tell the two apart. A name given in the scope is used without a look
// in the catalogue.
std::optional<QList<Department>> runDepartments(ReportRun &run, db::Connection &conn, db::Transaction &tr,
                                                const DepartmentScope &scope)
{
    switch (scope.kind) {
    case DepartmentScope::Kind::All: {
        QList<Department> deps = departmentList(conn, tr, scope.operDeps);
        const QString question = allDepartmentsQuestion(scope.operDeps, int(deps.size()));
        if (!question.isEmpty() && !run.ask(question))
            return std::nullopt;
        return deps;
    }
    case DepartmentScope::Kind::WithDescendants:
        return withDescendants(conn, tr, scope.department);
    case DepartmentScope::Kind::One:
        break;
    }
    if (!scope.name.isEmpty())
        return QList<Department>{{scope.department, scope.name}};
    const QHash<int, QString> names = departmentNames(conn, tr);
    if (!names.contains(scope.department))
        return QList<Department>{};
    return QList<Department>{{scope.department, names.value(scope.department)}};
}

void RunPeople::add(const Employee &e)
{
    // A person met again, say in a second department, keeps the name and VIP mark of the first
    // entry. `ids` and `everyone` must grow together, or contains() would disagree with the list.
    if (ids.contains(e.userId))
        return;
    ids.insert(e.userId);
    everyone.append(e);
}

QList<int> codesOf(const QList<Department> &departments)
{
    QList<int> codes;
    for (const Department &d : departments)
        codes << d.code;
    return codes;
}

RunPeople loadRunPeople(db::Connection &conn, db::Transaction &tr, const QList<int> &departments, const QDate &from,
                        const QDate &to, const StaffOrder &order)
{
    RunPeople out;
    out.staff = loadDepartmentStaff(conn, tr, departments, from, to, order);
    // Walks the list asked for, not the hash, whose iteration order is unspecified. A person on
    // the staff of two departments stays in both lists of `staff` but enters `everyone` once.
    for (int d : departments)
        for (const StaffMember &m : out.staff.value(d))
            out.add(m);
    return out;
}

std::span<const DayOutcome> MonthRun::daysOf(int userId) const
{
    return months.empty() ? std::span<const DayOutcome>() : months.front().days.value(userId);
}

QVector<std::span<const DayOutcome>> MonthRun::monthsOf(int userId) const
{
    QVector<std::span<const DayOutcome>> out;
    for (const AnalysedMonth &m : months) {
        // A month without this employee is left out, so positions in the result need not match
        // those in `months`.
        const auto it = m.days.constFind(userId);
        if (it != m.days.cend())
            out.append(*it);
    }
    return out;
}

QString monthStageName(MonthStage stage, bool russian)
{
    switch (stage) {
    case MonthStage::Schedules:
        return russian ? QStringLiteral("чтение графиков") : QStringLiteral("читання графіків");
    case MonthStage::Events:
        return russian ? QStringLiteral("чтение проходов") : QStringLiteral("читання проходів");
    case MonthStage::Analysis:
        return russian ? QStringLiteral("анализ дней") : QStringLiteral("аналіз днів");
    }
    return {};
}

void forEachMonth(ReportRun &run, TDTab &tab, const QVector<Employee> &everyone, const QDate &from, const QDate &to,
                  const MonthOptions &opt, const std::function<void(AnalysedMonth &, const DayFailures &)> &each)
{
    if (everyone.isEmpty() || !from.isValid() || !to.isValid())
        return;
    // From 15 January to 3 March the loop meets 1 January, 1 February and 1 March: three whole
    // months.
    const QDate first(from.year(), from.month(), 1);
    int months = 0;
    for (QDate m = first; m <= to; m = m.addMonths(1))
        ++months;
    const int people = int(everyone.size());
    // The bar counts each month as `share` parts: the month path moves it as it reads and as it
    // analyses, the day-by-day path an employee at a time, so that the bar moves and the window
    // stays responsive through a long read.
    const int share = tab.monthPathAllowed() ? TDTab::kMonthBarParts : people;
    const int total = months * share;
    run.progress(0, total);
    MonthStage shown = MonthStage::Analysis;
    bool told = false;
    auto stage = [&](MonthStage s) {
        // `told` is needed beside `shown`, which starts as Analysis: without it a first Analysis
        // stage would pass for one already shown.
        if (told && s == shown)
            return;
        shown = s;
        told = true;
        run.stage(monthStageName(s, run.russian()));
    };
    int mi = 0;
    for (QDate m = first; m <= to; m = m.addMonths(1), ++mi) {
        ErrorSink sink;
        AnalysedMonth month;
        month.first = m;
        if (tab.monthPathAllowed()) {
            month.outcomes = tab.analyseMonth(
                everyone, m, sink, opt,
                [&](int done, int parts) {
                    run.progress(int(mi * qint64(share) + qint64(done) * share / std::max(parts, 1)), total);
                },
                stage);
        } else {
            stage(MonthStage::Analysis);
            month.outcomes.reserve(people * m.daysInMonth());
            for (int i = 0; i < people; ++i) {
                month.outcomes += tab.analyseMonthByProcedures({everyone[i]}, m, sink, opt);
                // With 50 people over two months the total is 100, and the tenth person of the
                // second month sets 50 + 9 + 1 = 60.
                run.progress(mi * share + i + 1, total);
            }
        }
        // Done only once the outcomes are complete: a later append could reallocate the vector and
        // leave the spans dangling.
        month.days = byEmployee(month.outcomes);
        run.progress((mi + 1) * share, total);
        // The callee may move the outcomes away, as analyseMonths does, so the month is not used
        // after this call.
        each(month, sink.failures());
    }
    if (told)
        run.stageDone();
}

MonthRun analyseMonths(ReportRun &run, TDTab &tab, const QVector<Employee> &everyone, const QDate &from,
                       const QDate &to, const MonthOptions &opt)
{
    MonthRun out;
    forEachMonth(run, tab, everyone, from, to, opt, [&](AnalysedMonth &month, const DayFailures &failures) {
        // Kept where it stays: the deque never moves its elements.
        AnalysedMonth &kept = out.months.emplace_back();
        kept.first = month.first;
        kept.outcomes = std::move(month.outcomes);
        // Built anew over `kept.outcomes`, the vector that now owns the days, instead of taking
        // over the spans made for `month`.
        kept.days = byEmployee(kept.outcomes);
        out.failures.insert(failures);
    });
    return out;
}

} // namespace timeacc
