/*
 * Turns one request into the workbooks of the in/out timesheet. build() first resolves the scope
 * into a list of books with their people and periods, then reads the month once for all of them,
 * and only then writes book after book. Within a book, setTitle prepares the two-row pattern on
 * "Form", which is copied to "Tab" and filled for each person, and the signature follows. Cells
 * are addressed by the template's own column numbers until dropColumns removes the unused ones, so
 * that call has to stay behind these writes.
 */
#include "reports/InOutBook.h"

#include "core/MonthNames.h"
#include "timeacc/MonthAnalysis.h"
#include "timeacc/RunMonths.h"
#include "timeacc/Tabel1Book.h"
#include "timeacc/TDTab.h"

#include "common/Workbook.h"
#include "db/Connection.h"
#include "db/FullName.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <algorithm>

namespace reports::inout {

using namespace timeacc;

namespace {

const QString Template = QStringLiteral("Template_Tabel.xlsx");

// One employee's block: his head cells and the periods of the month it covers.
struct Person
{
    int userId = 0;
    QString fio;
    QString tabn;
    bool vip = false;
    QString job;
    int brigade = 0;   // grouping: the brigade he is counted in (0 none)
    // Both ends are included. Several periods still make one block, each adding its own days.
    QVector<QPair<QDate, QDate>> periods;
};

struct Brigade
{
    int code = 0;
    QString text;   // KOD + " " + NAIM
};

// A block's person from the staff: the job of his first period (his current one without).
Person personOf(const StaffMember &m, const QHash<int, QString> &jobs)
{
    // An unknown profession gives an empty job text instead of a failure. The brigade stays 0
    // here; build sets it for department books.
    Person p;
    p.userId = m.userId;
    p.fio = m.fio;
    p.tabn = m.tabn;
    p.vip = m.vip;
    p.job = jobs.value(m.periods.isEmpty() ? m.professionId : m.periods.first().professionId);
    for (const StaffPeriod &per : m.periods)
        p.periods.append({per.from, per.to});
    return p;
}

// The brigade each employee is counted in: his membership that meets the month with the latest
// start (the same rule as the attendance timesheets), so that nobody gets two blocks.
QHash<int, Brigade> brigadesOfMonth(db::Connection &conn, db::Transaction &tr, const QDate &first, const QDate &last)
{
    // Keyed by user id. An employee without a membership in the month has no entry, and value()
    // then gives a default Brigade with code 0, which build relies on.
    QHash<int, Brigade> out;
    const QHash<int, PeriodBrigade> found = brigadesOfPeriod(conn, tr, first, last);
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        out.insert(it.key(), {it->code, it->text()});
    return out;
}

// The header of "Tab" and the colours of the days on "Form".
void setTitle(common::Workbook &wb, const Request &req, const tabel1::Calendar &cal, const QString &title3)
{
    // Has to run before the first person is written: the fills and number formats set on "Form"
    // here reach "Tab" only through the later copy of the pattern.
    const bool ru = req.russian;
    common::Worksheet &tab = wb.sheet(QStringLiteral("Tab"));
    common::Worksheet &form = wb.sheet(QStringLiteral("Form"));
    // The day cells hold times and hours: each day column as wide as column D.
    tab.setColumnWidth(7, 22, tab.columnWidth(4));
    // Columns 7 to 22 (G to V) make 16 cells a row; over the two rows of a block that is 32,
    // enough for 31 days.
    form.setColumnWidth(7, 22, tab.columnWidth(4));
    const QString year = QString::number(req.month.year());
    tab.setValue(1, 3, ru ? QStringLiteral("Отчет \"табель приход-уход\"") : QStringLiteral("Звіт \"табель вхід-вихід\""));
    tab.setValue(2, 3,
                 QString(QStringLiteral("за ") + core::monthName(req.month.month(), ru) + u' ' + year
                     + (req.withSchedules ? (ru ? QStringLiteral(" (в пределах рабочих графиков)")
                                                : QStringLiteral(" (в межах робочіх графіків)"))
                                          : (ru ? QStringLiteral(" (без учета рабочих графиков)")
                                                : QStringLiteral(" (не враховуючи робочі графіки)")))));
    if (!title3.isEmpty())
        tab.setValue(3, 3, title3);
    tab.setValue(2, 21, QString((ru ? QStringLiteral("Общее количество рабочих дней: ") : QStringLiteral("Загальна кількість робочих днів: "))
                                + QString::number(cal.workDays)));
    tab.setValue(4, 3, ru ? QStringLiteral("ФИО") : QStringLiteral("ПІБ"));
    tab.setValue(6, 3, ru ? QStringLiteral("Должность") : QStringLiteral("Посада"));
    tab.setValue(4, 5, ru ? QStringLiteral("Разряд") : QStringLiteral("Розряд"));
    tab.setValue(4, 6, ru ? QStringLiteral("Признак оплаты") : QStringLiteral("Ознака оплати"));
    tab.setValue(4, 7, ru ? QStringLiteral("Отметки о присутствии на работе по числам месяца")
                          : QStringLiteral("Відмітки про присутність на роботі по числах місяця"));
    if (req.withSchedules)
        tab.setValue(4, 23, ru ? QStringLiteral("Отработано") : QStringLiteral("Відпрацьовано"));
    else
        tab.setValue(4, 23, ru ? QStringLiteral("Явки") : QStringLiteral("Присутність"));
    tab.setValue(5, 23, ru ? QStringLiteral("дней") : QStringLiteral("днів"));
    tab.setValue(5, 24, ru ? QStringLiteral("часов") : QStringLiteral("часів"));
    // The template's hour kinds stand under its "в т.ч." heading, in row 6.
    tab.setValue(6, 25, req.evenName);
    // Columns 25 to 28 get their captions in both modes; without schedules dropColumns deletes
    // them again, so no condition is needed here.
    tab.setValue(6, 26, ru ? QStringLiteral("ночные") : QStringLiteral("нічні"));
    tab.setValue(6, 27, ru ? QStringLiteral("праздничные") : QStringLiteral("святкові"));
    tab.setValue(6, 28, ru ? QStringLiteral("сверхурочные") : QStringLiteral("наднормові"));
    // The totals of the template block are hours with two decimals.
    form.setNumberFormat(common::Range(1, 24, 1, 28), QStringLiteral("0.00"));
    // Holidays are coloured after the weekend days, so a day in both lists ends with index 38, not
    // 35. Swapping the loops would turn that round.
    for (int d : cal.weekEnds)
        form.setFillColorIndex(common::Range::cell(dayRow(d), dayCol(d)), 35);
    for (int d : cal.holidays)
        form.setFillColorIndex(common::Range::cell(dayRow(d), dayCol(d)), 38);
}

QStringList footer(const Request &req)
{
    const bool ru = req.russian;
    QStringList lines;
    lines << (ru ? QStringLiteral("Сформирован ") : QStringLiteral("Розрахований "))
                 + req.now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // The settings hold a start and a length, so the end is their sum: 18:00 with 4 hours prints
    // 22:00. A kind that is switched off gets no line, which makes the footer two to four lines
    // long.
    const TimeSettings &st = req.settings;
    if (st.nightOn)
        lines << (ru ? QStringLiteral("ночные: с ") : QStringLiteral("нічні: з ")) + hhnn(st.nightBeg)
                     + (ru ? QStringLiteral(" по ") : QStringLiteral(" до ")) + hhnn(st.nightBeg + st.nightLen);
    if (st.evenOn)
        lines << req.evenName + (ru ? QStringLiteral(": с ") : QStringLiteral(": з ")) + hhnn(st.evenBeg)
                     + (ru ? QStringLiteral(" по ") : QStringLiteral(" до ")) + hhnn(st.evenBeg + st.evenLen);
    lines << (ru ? QStringLiteral("Версия ПО \"Корвантис\" ") : QStringLiteral("Версія ПЗ \"Корвантіс\" "))
                 + req.versionText.mid(7);
    return lines;
}

// Writes to column A only, which dropColumns does not touch. With row 15 the two signature lines
// stand in 15 and 17 and the footer starts in 19.
void signature(common::Worksheet &tab, int row, const QStringList &lines, bool ru)
{
    tab.setValue(row, 1, ru ? QStringLiteral("Начальник подразделения  ___________________  /___________/")
                            : QStringLiteral("Керівник підрозділу  ___________________  /___________/"));
    tab.setValue(row + 2, 1, ru ? QStringLiteral("Табельщик (мастер)  ___________________  /___________/")
                                : QStringLiteral("Табельник (майстер)  ___________________  /___________/"));
    tab.setFontSize(common::Range(row, 1, row + 1, 1), 9);
    for (int i = 0; i < lines.size(); ++i)
        tab.setValue(row + 4 + i, 1, lines[i]);
    tab.setFontSize(common::Range(row + 4, 1, row + 4 + int(lines.size()), 1), 8);
}

// Removes the columns that do not apply, right to left, so that the letters stay valid.
void dropColumns(common::Worksheet &tab, const Request &req)
{
    // Without schedules Y:AD goes first, then D:F, so the day columns G:V end as D:S and the
    // totals W:X as T:U. With D:F deleted first, the numbers used for the other columns would be
    // three too high.
    if (req.withSchedules) {
        tab.deleteColumns(29, 2);   // AC:AD
        timeacc::tabel1::dropHourColumns(tab, req.settings.nightOn, req.settings.evenOn);
    } else {
        tab.setBorders(common::Range(4, 23, 4, 24), 1, 3);
        tab.deleteColumns(25, 6);   // Y:AD
    }
    tab.deleteColumns(4, 3);   // D:F
}

} // namespace

QString fileName(const QString &name, const QDate &month, bool withSchedules)
{
    return name + QStringLiteral(" Табель приход-уход за ") + QString::number(month.month()) + u'-'
           + QString::number(month.year()) + (withSchedules ? QStringLiteral(" по графику") : QString());
}

RunSetup runSetup(const QString &progDir, const QString &reportsPath, bool russian)
{
    RunSetup s;
    s.russian = russian;
    s.progDir = progDir;
    s.reportsPath = reportsPath;
    s.templateName = Template;
    s.templateMissing = QStringLiteral("Шаблон табеля \"%1\" не найден!").arg(Template);
    s.wrongTemplate = QStringLiteral("Шаблон не верного формата!");
    s.sheets = {QStringLiteral("Tab"), QStringLiteral("Error"), QStringLiteral("Form")};
    s.errorSheet = QStringLiteral("Error");
    s.errorTitle = russian ? QStringLiteral("Список ошибок при составлении табеля")
                           : QStringLiteral("Перелік помилок, що виникли при формуванні табеля");
    return s;
}

// The database reads all come before the first workbook is made, so a read that throws ends the
// run before any book is begun.
void build(ReportRun &run, TDTab &tab, db::Connection &conn, db::Transaction &tr, const Request &req)
{
    // Any day of the month will do: 17 February 2024 gives 1 to 29 February.
    const QDate first(req.month.year(), req.month.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const bool ru = req.russian;

    // The workbooks of the run and their people.
    struct Book
    {
        QString name, department, title3;
        QVector<Person> people;
        bool grouped = false;
    };
    QList<Book> books;
    const QHash<int, QString> jobs = jobNames(conn, tr);
    QHash<int, Brigade> brigadeOf;
    QHash<int, QString> brigadeText;   // brigade code -> KOD + " " + NAIM

    // One person, one book. Without a PERSONNEL row the block is still made, with the requested
    // name and an empty number and job.
    if (req.scope == Request::Scope::Employee) {
        db::Query q(conn, tr,
                    QStringLiteral("select TABN, PROFESSION_ID, VIP, ") + db::fullNameSql()
                        + QStringLiteral(" from PERSONNEL where USER_ID = :pID"));
        q.setParam(QStringLiteral("pID"), req.userId);
        q.exec();
        Person p;
        p.userId = req.userId;
        if (q.next()) {
            p.tabn = q.value(0).toString();
            p.job = jobs.value(q.value(1).toInt());
            p.vip = q.value(2).toString() == u"1";
            p.fio = req.employeeName.isEmpty() ? q.value(3).toString() : req.employeeName;
        } else {
            p.fio = req.employeeName;
        }
        // No day after his dismissal.
        const QDate gone = dismissalDay(conn, tr, req.userId, first);
        p.periods.append({first, gone.isValid() ? std::min(last, gone) : last});
        books.append({req.employeeName.isEmpty() ? p.fio : req.employeeName, p.fio, QString(), {p}, false});
    } else if (req.scope == Request::Scope::Brigade) {
        Book b;
        b.name = req.brigadeName;
        b.department = req.brigadeName;
        const tabel1::BrigadeRow brig = tabel1::loadBrigade(conn, tr, req.brigade);
        const QString text = brig.found ? brig.kod + u' ' + brig.naim : QString();
        b.title3 = brig.department + QStringLiteral(" (бригада ") + text + u')';
        // The members and their memberships of the month, each member once with all of them,
        // under the job of his first service-history row that meets the month.
        for (const StaffMember &m : tabel1::loadBrigadeMembers(conn, tr, req.brigade, first))
            b.people.append(personOf(m, jobs));
        books.append(b);
        brigadeText.insert(req.brigade, text);
    } else {
        const DepartmentScope scope = DepartmentScope::of(req.scope == Request::Scope::All, req.withDescendants,
                                                          req.department, req.operDeps, req.departmentName);
        // Without a list build returns before any staff or events are read, and no workbook is
        // made.
        const std::optional<QList<Department>> deps = runDepartments(run, conn, tr, scope);
        if (!deps)
            return;
        // Read in one go for all departments and shared out by code below. A department without
        // staff gets an empty list and still a workbook of its own.
        const auto staff = loadDepartmentStaff(conn, tr, codesOf(*deps), first, last, StaffOrder::fromSetting(req.sortSetting));
        if (req.groupByBrigade)
            brigadeOf = brigadesOfMonth(conn, tr, first, last);
        for (const Department &d : *deps) {
            Book b{d.name, d.name, d.name, {}, req.groupByBrigade};
            for (const StaffMember &m : staff.value(d.code)) {
                b.people.append(personOf(m, jobs));
                b.people.last().brigade = brigadeOf.value(m.userId).code;
            }
            // Grouped by brigade (those without one first), in the staff order within a brigade.
            if (b.grouped)
                std::stable_sort(b.people.begin(), b.people.end(),
                                 [](const Person &x, const Person &y) { return x.brigade < y.brigade; });
            books.append(b);
        }
        for (const Brigade &br : std::as_const(brigadeOf))
            brigadeText.insert(br.code, br.text);
    }
    run.setManyWorkbooks(books.size() > 1);

    // The month of everyone in the run, read once: the first half of the bar, each workbook a
    // step of the rest.
    RunPeople covered;
    for (const Book &b : books)
        for (const Person &p : b.people)
            covered.add({p.userId, p.fio, p.vip});
    // The plan is paid off by stepDone: one call after the reading and one after each workbook. A
    // missing or extra call would put the bar out of step.
    run.planReadingAndWorkbooks(int(books.size()));
    run.status(ru ? QStringLiteral("Идет расчет табеля ...") : QStringLiteral("Йде розрахунок табеля ..."));
    Context ctx;
    ctx.month = first;
    ctx.russian = ru;
    ctx.dayOff = req.dayOff;
    ctx.settings = req.settings;
    // A day is judged only once its event window has closed.
    ctx.now = runMoment();
    // Only one of the two is filled, depending on the mode. They live outside the branches because
    // failureOf holds a reference to month and the loop over the books still reads days from
    // either.
    MonthRun month;
    MonthData raw;
    if (req.withSchedules) {
        MonthOptions opt;
        // The moment in ctx.now also goes to NotJudged, so the analysis, the blocks and the note
        // on days left out agree on which days are closed. req.now only dates the footer.
        opt.now = ctx.now;
        month = analyseMonths(run, tab, covered.everyone, first, last, opt);
        // The analysis's own errors of a day (its events could not be read or checked, its
        // tolerances are no times): the day is shown as an error, not as an absence.
        ctx.failureOf = [&month](int user, const QDate &d) { return month.failureOf(user, d); };
    } else {
        // Only the events and what goes with them: no day rows. A large run shares the reading
        // with the month path's readers, as the timesheets' month does.
        raw = loadMonth(
            conn, tr, covered.everyone, first, &tab.monthReaders(), [&run](int done, int total) { run.progress(done, total); },
            false, [&run](MonthStage s) { run.stage(monthStageName(s, run.russian())); });
        run.stageDone();
    }
    run.stepDone();
    const tabel1::Calendar cal = tabel1::loadCalendar(conn, tr, first);
    const QStringList footLines = footer(req);
    const bool single = req.scope == Request::Scope::Employee;
    const double height = req.withSchedules ? 33 : 37.5;
    // Right end of a brigade heading in template numbers: AB with schedules, X without, where Y:AD
    // is dropped later.
    const int lastCol = req.withSchedules ? 28 : 24;

    for (const Book &book : std::as_const(books)) {
        run.status(book.name);
        run.makeWorkbook(fileName(book.name, first, req.withSchedules), book.department, [&](common::Workbook &wb) {
            setTitle(wb, req, cal, single ? QString() : book.title3);
            common::Worksheet &sheet = wb.sheet(QStringLiteral("Tab"));
            common::Worksheet &form = wb.sheet(QStringLiteral("Form"));
            // Next free row. Two people of brigade 5 and one of brigade 8 give a heading in row 7,
            // blocks in 8-9 and 10-11, a heading in 12 and a block in 13-14.
            int row = 7;
            // First person row whose height is still to be set. Heights are set for a whole group,
            // when the next heading comes or after the last person: in the example above 8 to 11,
            // then 13 to 14.
            int groupFirst = 7;
            int prevBrigade = 0;
            int number = 0;
            NotJudged left(ctx.now);
            for (int i = 0; i < book.people.size(); ++i) {
                const Person &p = book.people[i];
                if (book.grouped && p.brigade != prevBrigade) {
                    // Not so when the sheet opens with a heading: no person rows precede it and
                    // the range 7 to 6 would run backwards.
                    if (groupFirst < row)
                        sheet.setRowHeight(groupFirst, row - 1, height);
                    groupFirst = row + 1;
                    const common::Range head(row, 1, row, lastCol);
                    sheet.merge(head);
                    sheet.setBorders(head, 1, 3);
                    sheet.setWrapText(head, false);
                    sheet.setHorizontalAlignment(head, 2);
                    sheet.setVerticalAlignment(head, 2);
                    sheet.setBold(head);
                    sheet.setRowHeight(row, 13.5);
                    sheet.setValue(row, 1, p.brigade != 0 ? QString(QStringLiteral(" Бригада:  ") + brigadeText.value(p.brigade))
                                                          : QStringLiteral(" нет бригады"));
                    prevBrigade = p.brigade;
                    ++row;
                }
                // One block takes all periods of the person before finish() and cells(), so a
                // change of job within the month does not give him a second pair of rows.
                EmployeeBlock block(ctx);
                block.setHead(++number, p.tabn, p.job);
                QStringList errors;
                for (const auto &[from, to] : p.periods) {
                    if (req.withSchedules) {
                        block.addScheduled(p.fio, month.daysOf(p.userId), from, to, errors);
                        left.addDays(p.userId, month.daysOf(p.userId), from, to);
                    } else {
                        block.addRaw(p.fio, [&](const QDate &d) { return rawDay(raw, p.userId, d); }, from, to, errors);
                    }
                }
                // Both sources feed one collector: the analysed days above and what the block
                // itself left out here. It serves the run's record and the line under the title.
                if (block.leftOut())
                    left.add(p.userId, block.leftUntil());
                block.finish();
                for (const QString &e : errors)
                    run.addError(e);
                // Pattern first, values second; the other way round the copy would cover the cells
                // just written.
                form.copyRange(common::Range(1, 1, 2, Columns), sheet, common::Range(row, 1, row + 1, Columns));
                sheet.setBlock(row, 1, block.cells());
                row += 2;
                run.progress(i + 1, int(book.people.size()));
            }
            // One person fills rows 7 and 8, so the signature goes to 10 after one blank row.
            // Otherwise two rows stay blank: three ungrouped people end in row 12 and the
            // signature starts in 15.
            if (single) {
                sheet.setRowHeight(7, height);
                row = 10;
            } else {
                if (groupFirst < row)
                    sheet.setRowHeight(groupFirst, row - 1, height);
                row += 2;
            }
            run.leftOut(left);
            signature(sheet, row, footLines, ru);
            dropColumns(sheet, req);
            // The days left out are said under the title, on the first page.
            putNotJudgedLine(sheet, 4, left.text(ru));
            form.setHidden(true);
            timeacc::fitCaptions(wb);
        });
        run.stepDone();
        // Asked only after a book is done, so a stop leaves out the books that follow.
        if (run.stopped())
            break;
    }
}

} // namespace reports::inout
