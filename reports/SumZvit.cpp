/*
 * Counts and lists late arrivals, early leavings and truancies by department over a period and
 * lays them out in a workbook. build loads the people, has their months analysed once, reads the
 * excused absences, then walks departments, people and periods, passing each analysed month to
 * countStint. That function adds to the counts of one department and to lists shared by the whole
 * run, so the list rows follow the order of the departments. The sheets are filled last, from the
 * finished counts and lists, while error lines go to the run.
 */
#include "reports/SumZvit.h"

#include "timeacc/MonthAnalysis.h"
#include "timeacc/ReportRun.h"
#include "timeacc/RunMonths.h"
#include "timeacc/TDTab.h"

#include "common/DayCount.h"
#include "common/Workbook.h"
#include "db/Query.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace reports::sumzvit {

using timeacc::DayOutcome;

namespace {

QString dmy(const QDate &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The shift's length has a whole hour (a day off or a shift under one hour has none).
bool wholeHourShift(const timeacc::DayInput &in)
{
    // The times are day counts, so the difference times 1440 is minutes. Rounding absorbs
    // floating-point error: 08:00 to 09:00 may come out as 59.9999 and still passes as 60, while
    // 08:00 to 08:59 gives 59 and fails.
    return std::llround((in.endD - in.dBegin) * 1440.0) >= 60;
}

} // namespace

void countStint(const Stint &s, std::span<const DayOutcome> days, Counts &counts, Lists &out)
{
    const QString head = s.department + QStringLiteral(". ") + s.fio;
    // An employee's outcomes lie in date order, one a day.
    for (const DayOutcome &day : days) {
        const QDate d = day.date;
        // The caller passes whole analysed months, which can reach beyond the stint. With a stint
        // of 10.03 to 20.03, the days 1 to 9 and 21 to 31 of March drop out here; both end dates
        // are judged.
        if (!d.isValid() || d < s.from || d > s.to)
            continue;
        const DayOutcome *o = &day;
        // A day whose event window has not closed yet counts nowhere.
        if (o->status == DayOutcome::NotYet)
            continue;
        // Tested before the card and schedule checks, so an excused day adds neither a violation
        // nor an error line. An unset function means that nothing is excused.
        if (s.excused && s.excused(d))
            continue;
        if (o->status == DayOutcome::NoCard) {
            out.errors << head + (s.rus ? QStringLiteral(" - не выдана карта ") : QStringLiteral(" - не видана карта ")) + dmy(d);
            continue;
        }
        if (o->status == DayOutcome::NoSchedule) {
            out.errors << head
                    + (s.rus ? QStringLiteral(" - нет графика за ") + dmy(d) + QStringLiteral("г.")
                             : QStringLiteral(" - немає графіка на ") + dmy(d) + QStringLiteral("р."));
            continue;
        }
        if (!wholeHourShift(o->input))
            continue;
        // A day the analysis could not judge is an error, never a truancy.
        if (o->result.FErr) {
            // The analysis's own reason is preferred; the general text stands in when the function
            // is unset or returns an empty string.
            const QString why = s.failure ? s.failure(d) : QString();
            out.errors << head + QStringLiteral(" - ") + dmy(d) + QStringLiteral(": ")
                    + (why.isEmpty() ? (s.rus ? QStringLiteral("ошибка обработки событий") : QStringLiteral("помилка обробки подій"))
                                     : why);
            continue;
        }
        // The order of the cells is the column order of the list sheets; writeList formats the
        // second one as a date.
        const Row row{s.department, d, s.fio};
        // Three separate tests, not a chain: a day both late and left early adds one to each count
        // and one row to each list. Each count therefore grows in step with its list.
        if (o->result.FProg) {
            ++counts.abs;
            out.abs.append(row);
        }
        if (o->result.FLate) {
            ++counts.late;
            out.late.append(row);
        }
        if (o->result.FGo) {
            ++counts.go;
            out.go.append(row);
        }
    }
}

QString fileName(const Request &req)
{
    QString name = QStringLiteral("Итоговый отчет за период ") + dmy(req.from) + u'-' + dmy(req.to);
    // The name is added only for a single chosen department, giving for example "Итоговый отчет за
    // период 01.03.2024-31.03.2024 Цех".
    if (!req.all && !req.departmentName.isEmpty())
        name += u' ' + req.departmentName;
    return name;
}

namespace {

// Writes the captions in the language of the request. The sheets are looked up by fixed names that
// do not depend on the language. Cell A2 of "Rep" is left alone here because build may put the
// note on unjudged days there.
void setTitles(common::Workbook &wb, const Request &req)
{
    const bool ru = req.russian;
    // Shared tail of all four titles; it starts with a space because it is appended directly to
    // the title text.
    const QString p = (ru ? QStringLiteral(" с ") : QStringLiteral(" з ")) + dmy(req.from) + QStringLiteral(" по ") + dmy(req.to);
    common::Worksheet &rep = wb.sheet(QStringLiteral("Rep"));
    rep.setValue(1, 1, QString((ru ? QStringLiteral("Итоги по нарушениям трудовой дисциплины за период")
                           : QStringLiteral("Підсумки по порушеннях трудової дисципліни за період")) + p));
    rep.setValue(3, 1, ru ? QStringLiteral("Подразделение") : QStringLiteral("Підрозділ"));
    rep.setValue(3, 2, ru ? QStringLiteral("Опоздания") : QStringLiteral("Запізнення"));
    rep.setValue(3, 3, ru ? QStringLiteral("Преждевременное окончание рабоч. дня") : QStringLiteral("Передчасне закінчення роб.дня"));
    rep.setValue(3, 4, ru ? QStringLiteral("Прогулы") : QStringLiteral("Прогули"));
    for (int c = 2; c <= 4; ++c)
        rep.setValue(4, c, ru ? QStringLiteral("кол-во") : QStringLiteral("кількість"));
    const struct
    {
        const char *sheet;
        QString ru, uk;
    } lists[] = {
        {"Late", QStringLiteral("Опоздания за период"), QStringLiteral("Запізнення за період")},
        {"Go", QStringLiteral("Преждевременное окончание рабочего дня за период"),
         QStringLiteral("Передчасне закінчення робочего дня за період")},
        {"Abs", QStringLiteral("Отсутствия по невыясненным причинам за период"),
         QStringLiteral("Відсутність з нез'ясованих причин за період")},
    };
    for (const auto &l : lists) {
        common::Worksheet &sh = wb.sheet(QString::fromLatin1(l.sheet));
        sh.setValue(1, 1, QString((ru ? l.ru : l.uk) + p));
        sh.setValue(2, 1, ru ? QStringLiteral("Подразделение") : QStringLiteral("Підрозділ"));
        sh.setValue(2, 3, ru ? QStringLiteral("ФИО") : QStringLiteral("ПІБ"));
    }
}

void writeList(common::Worksheet &sh, const QVector<Row> &rows)
{
    // Without rows the last row would be 2, above the first row 3, so the ranges below would be
    // reversed.
    if (rows.isEmpty())
        return;
    // The block is indexed from 1 and the vectors from 0, hence the shifts. Data starts in row 3
    // under the headings: five rows fill rows 3 to 7, and last is 2 + 5 = 7.
    common::Block b(int(rows.size()), 3);
    for (int i = 0; i < rows.size(); ++i)
        for (int c = 0; c < 3; ++c)
            b(i + 1, c + 1) = rows[i].value(c);
    sh.setBlock(3, 1, b);
    const int last = 2 + int(rows.size());
    sh.setNumberFormat(common::Range(3, 2, last, 2), QStringLiteral("dd.mm.yyyy"));
    sh.setBorders(common::Range(3, 1, last, 3), 1, 2);
}

// Days covered by an excused absence (type above 0), by employee, read once for the period.
QHash<int, QVector<QPair<QDate, QDate>>> loadExcused(db::Connection &conn, db::Transaction &tr, const QDate &from,
                                                     const QDate &to, const QSet<int> &users)
{
    QHash<int, QVector<QPair<QDate, QDate>>> out;
    // A set has no defined order; sorting the codes makes the slices of the query the same for the
    // same people.
    QVector<int> codes(users.begin(), users.end());
    std::sort(codes.begin(), codes.end());
    db::Query q(conn, tr);
    int statements = 0;
    timeacc::forCodeSlices(
        q, statements,
        QStringLiteral("select USER_ID, DAT_N, DAT_K from ABSENCE\n"
                       "where USER_ID in (%LIST%) and COD_ABS > 0 and DAT_N < :pD2 and (DAT_K >= :pD1 or DAT_K is null)"),
        codes, 0,
        [&] {
            q.setParam(QStringLiteral("pD1"), common::toDayCount(from));
            // The upper bound is the day after the period, compared with "<", so an absence
            // starting at any hour of the last day is still read. For a period ending 10.03 the
            // test is DAT_N before 11.03.
            q.setParam(QStringLiteral("pD2"), common::toDayCount(to) + 1);
        },
        [&] {
            const QDate a = common::dateOfDayCount(std::floor(q.dayCount(1)));
            // An open absence is taken to last to the end of the period. Flooring drops the time
            // of day, so the absence covers its first and last dates as whole days.
            const QDate b = q.isNull(2) ? to : common::dateOfDayCount(std::floor(q.dayCount(2)));
            // One employee can have several absences; they are kept as separate ranges, and
            // overlapping ones do no harm because one match is enough.
            out[q.value(0).toInt()].append({a, b});
        });
    return out;
}

} // namespace

void build(timeacc::ReportRun &run, TDTab &tab, db::Connection &conn, db::Transaction &tr, const Request &req,
           const QList<timeacc::Department> &deps)
{
    using namespace timeacc;
    const RunPeople covered = loadRunPeople(conn, tr, codesOf(deps), req.from, req.to,
                                           StaffOrder::fromSetting(req.sortSetting, NameOrder::FullName));
    const QHash<int, QVector<StaffMember>> &staff = covered.staff;

    // Everyone of the run analysed once per month of the period: the first half of the bar,
    // each department a step of the rest.
    run.planReadingAndWorkbooks(int(deps.size()));
    if (!covered.everyone.isEmpty())
        run.status(req.russian ? QStringLiteral("Идет построение отчета ...") : QStringLiteral("Йде побудова звіту ..."));
    timeacc::MonthOptions opt;
    opt.holidays = false;
    // A period that reaches into the future judges nothing ahead.
    opt.now = runMoment();
    const MonthRun months = analyseMonths(run, tab, covered.everyone, req.from, req.to, opt);
    run.stepDone();
    const QHash<int, QVector<QPair<QDate, QDate>>> excused = loadExcused(conn, tr, req.from, req.to, covered.ids);

    QVector<Counts> counts;
    Lists lists;
    NotJudged left(opt.now);
    for (int i = 0; i < deps.size(); ++i) {
        const Department &dep = deps[i];
        run.status(dep.name);
        Counts c;
        // A department without staff gives an empty list here and so a row of zeros, not a missing
        // row.
        const QVector<StaffMember> people = staff.value(dep.code);
        for (int k = 0; k < people.size(); ++k) {
            const StaffMember &m = people[k];
            const QVector<QPair<QDate, QDate>> ex = excused.value(m.userId);
            const int user = m.userId;
            // Each period in the department becomes a stint of its own, so someone who left and
            // came back is judged only on the days between the dates of each period.
            for (const StaffPeriod &per : m.periods) {
                Stint s;
                s.department = dep.name;
                s.fio = m.fio;
                s.from = per.from;
                s.to = per.to;
                s.rus = req.russian;
                // Holds ex by reference, which is sound because the stint is gone before ex leaves
                // the loop body. Both ends of a range count as excused.
                s.excused = [&ex](const QDate &d) {
                    return std::any_of(ex.begin(), ex.end(), [&d](const auto &r) { return r.first <= d && d <= r.second; });
                };
                s.failure = [&months, user](const QDate &d) { return months.failureOf(user, d); };
                // Every analysed month goes to every stint; the date test in countStint picks out
                // the days that belong to it.
                for (const std::span<const DayOutcome> &month : months.monthsOf(user)) {
                    countStint(s, month, c, lists);
                    left.addDays(user, month, per.from, per.to);
                }
            }
            run.progress(k + 1, int(people.size()));
        }
        // Appended once for each department, even an empty one, so counts[i] always belongs to
        // deps[i] when the rows are written.
        counts.append(c);
        run.stepDone();
    }
    run.setManyWorkbooks(false);
    run.leftOut(left);
    // The filler reads counts, lists and left by reference, so they must be complete before this
    // call.
    run.makeWorkbook(fileName(req), req.all ? QString() : req.departmentName, [&](common::Workbook &wb) {
        // Shown in the error list after the save, not written into the workbook.
        for (const QString &e : lists.errors)
            run.addError(e);
        setTitles(wb, req);
        common::Worksheet &rep = wb.sheet(QStringLiteral("Rep"));
        if (!left.isEmpty()) {
            rep.setValue(2, 1, left.text(req.russian));
            rep.setBold(common::Range::cell(2, 1));
        }
        const int n = int(deps.size());
        // Departments start in row 5, below the two heading rows 3 and 4. With three departments
        // they fill rows 5 to 7 and last is 7.
        int last = 4 + n;
        if (n > 0) {
            common::Block b(n, 4);
            for (int i = 0; i < n; ++i) {
                b(i + 1, 1) = deps[i].name;
                // The column order must match the headings set by setTitles: late arrivals, early
                // leavings, truancies.
                b(i + 1, 2) = counts[i].late;
                b(i + 1, 3) = counts[i].go;
                b(i + 1, 4) = counts[i].abs;
            }
            rep.setBlock(5, 1, b);
        }
        // A total is added from two departments up; for one it would only repeat the row above.
        if (n >= 2) {
            ++last;
            rep.setValue(last, 1, QStringLiteral("ИТОГО"));
            for (int c = 2; c <= 4; ++c) {
                // Column 2 gives 'A' + 1, that is B. With three departments the total sits in row
                // 8 and its formula is =SUM(B5:B7); last - 1 keeps the total row out of its own
                // sum.
                const QString col(QChar(u'A' + c - 1));
                rep.setValue(last, c, common::CellValue::formula(QStringLiteral("=SUM(") + col + QStringLiteral("5:") + col
                                                                      + QString::number(last - 1) + u')'));
            }
            rep.setBold(common::Range(last, 1, last, 4));
        }
        // With no departments last is 4, above the first data row, so there is nothing to format.
        if (n > 0) {
            rep.setBorders(common::Range(5, 1, last, 4), 1, 2);
            rep.setWrapText(common::Range(5, 1, last, 4));
            rep.setVerticalAlignment(common::Range(5, 1, last, 4), 2);
            rep.setHorizontalAlignment(common::Range(5, 1, last, 4), 3);
            // Must follow the line above, which sets the whole range; this one then overrides the
            // name column.
            rep.setHorizontalAlignment(common::Range(5, 1, last, 1), 2);
        }
        writeList(wb.sheet(QStringLiteral("Late")), lists.late);
        writeList(wb.sheet(QStringLiteral("Go")), lists.go);
        writeList(wb.sheet(QStringLiteral("Abs")), lists.abs);
        // Done once all the texts are in place, as the captions differ in length by language and
        // period.
        timeacc::fitCaptions(wb);
    });
}

} // namespace reports::sumzvit
