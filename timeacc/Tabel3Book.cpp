#include "timeacc/Tabel3Book.h"

#include "core/MonthNames.h"
#include "timeacc/TDTab.h"
#include "timeacc/TabelP5.h"

#include "common/Clock.h"
#include "common/Workbook.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace timeacc::tabel3 {

namespace {

constexpr int FirstRow = 7;

// One workbook of the run: its file, the scope text of A3, and its departments one after the
// other (one group for an employee or a brigade).
struct Book
{
    QString file, scope, errorsHead;
    QVector<QVector<StaffMember>> groups;
};

// What the sheets of a run share.
struct Sheets
{
    const Context *ctx = nullptr;
    const tabel1::Request *req = nullptr;
    int monthNorm = 0;
    QHash<int, QString> jobs;
    QHash<int, tabel1::MonthBrigade> brigades;   // filled when sorting by brigade
    const MonthRun *month = nullptr;
    double now = 0;   // the run's moment: the days not judged at it are left out
};

void setTitle(common::Workbook &wb, const Sheets &s, const QString &scope)
{
    const Context &ctx = *s.ctx;
    const bool ru = ctx.russian;
    const int colZ = ctx.columns.colZ;
    common::Worksheet &tab = wb.sheet(QStringLiteral("Tab"));
    common::Worksheet &form = wb.sheet(QStringLiteral("Form"));
    // More totals columns than the two of the template: inserted before the days off, each
    // formatted as the second.
    if (colZ > 2) {
        const int daysOff = NTtl + 1;   // AS in the template
        tab.insertColumns(daysOff, colZ - 2);
        form.insertColumns(daysOff, colZ - 2);
        for (int c = FirstTotals + 2; c < FirstTotals + colZ; ++c) {
            tab.copyRange(common::Range(5, FirstTotals + 1, 6, FirstTotals + 1), common::Range(5, c, 6, c));
            form.copyRange(common::Range(1, FirstTotals + 1, 2, FirstTotals + 1), common::Range(1, c, 2, c));
        }
        tab.merge(common::Range(4, FirstTotals, 4, FirstTotals + colZ - 1));
    }
    // Each caption over its own figures: by rank in NUMCOL order, as the figures are placed.
    const QVector<TotalsColumn> &ordered = ctx.columns.placed.ordered;
    for (int i = 0; i < ordered.size(); ++i)
        tab.setValue(5, FirstTotals + i, ordered[i].title);
    // A caption wraps at its blanks, never inside a word ("Неоплачиваемые").
    if (!ordered.isEmpty())
        tab.fitWords(common::Range(5, FirstTotals, 5, FirstTotals + int(ordered.size()) - 1));

    const QString month = core::monthName(ctx.month.month(), ru);
    const QString year = QString::number(ctx.month.year());
    const QString norm = QString::number(s.monthNorm);
    if (ru) {
        tab.setValue(2, 1, QString(QStringLiteral("учета использования рабочего времени за ") + month + u' ' + year + QStringLiteral(" года")));
        tab.setValue(2, Extra, QString(QStringLiteral("Норма рабочего времени: ") + norm + QStringLiteral(" ч.")));
    } else {
        tab.setValue(2, 1, QString(QStringLiteral("обліку використання робочого часу за ") + month + u' ' + year + QStringLiteral(" року")));
        const struct
        {
            int row, col;
            const char *text;
        } captions[] = {{4, 1, "№ за порядком"},
                        {5, 3, "ПІБ"},
                        {6, 3, "Професія, посада"},
                        {4, 4, "Відмітки про явки та неявки на роботу по числах місяця"},
                        {4, 35, "Явки дн/г."},
                        {5, 35, "Відпрацьовано за    1-шу пол.місяця"},
                        {5, 36, "Відпрацьовано за місяць"},
                        {5, 37, "Робота в вечірній час, г."},
                        {5, 38, "Робота в нічний час, г."},
                        {5, 39, "Робота в свята, г."},
                        {5, 40, "Понадурочно, г."},
                        {5, 41, "Відрядження службові, дн/г."},
                        {5, 42, "Переробки, г."}};
        for (const auto &c : captions)
            tab.setValue(c.row, c.col, QString::fromUtf8(c.text));
        tab.setValue(5, ctx.columns.daysOff(), QStringLiteral("Вихідні та святкові"));
        tab.setValue(4, ctx.columns.total(), QStringLiteral("Всього явок та неявок, дн."));
        tab.setValue(2, Evening, QString(QStringLiteral("Норма робочого часу: ") + norm + QStringLiteral(" год.")));
    }
    tab.setValue(3, 1, scope);
    // Days off, then holidays: a holiday on a day off shows the holiday's mark.
    for (int d : ctx.weekEnds)
        tab.setValue(6, d + FirstDay - 1, QString(QString::number(d) + (ru ? QStringLiteral("  вых") : QStringLiteral("  вих"))));
    for (int d : ctx.holidays)
        tab.setValue(6, d + FirstDay - 1, QString(QString::number(d) + (ru ? QStringLiteral(" праз") : QStringLiteral(" свят"))));
}

// The sums of the blocks, for the footer.
struct Sums
{
    QVector<double> row1, row2;   // by block column
    explicit Sums(int columns) : row1(columns + 1, 0.0), row2(columns + 1, 0.0) {}
    void add(const EmployeeBlock &b, int total)
    {
        for (int c = WorkedHalf; c <= total; ++c) {
            row1[c] += b.figure(1, c);
            row2[c] += b.figure(2, c);
        }
        // Evening, night, holiday and overtime hours are texts in the blocks.
        const Totals &t = b.totals();
        const double hours[] = {t.evening, t.night, t.holiday, t.overtime};
        for (int i = 0; i < 4; ++i)
            row1[Evening + i] += hours[i];
    }
};

void putFooter(common::Worksheet &sheet, common::Worksheet &form, int row, const Sums &sums, const Sheets &s)
{
    const Context &ctx = *s.ctx;
    const tabel1::Request &req = *s.req;
    const bool ru = ctx.russian;
    const int total = ctx.columns.total();
    form.copyRange(common::Range(5, 2, 12, FirstTotals), sheet, common::Range(row, 2, row + 7, FirstTotals));
    // The totals of the columns right of the footer block look as its last column.
    form.copyRange(common::Range(5, FirstTotals, 6, FirstTotals), sheet, common::Range(row, FirstTotals + 1, row + 1, total));
    for (int c = WorkedHalf; c <= total; ++c) {
        sheet.setValue(row, c, sums.row1[c]);
        const bool hours = c == WorkedHalf || c == Worked || c == Trip || (c >= FirstTotals && c < ctx.columns.daysOff());
        if (hours)
            sheet.setValue(row + 1, c, sums.row2[c]);
    }
    if (!ru) {
        sheet.setValue(row + 3, 3, QStringLiteral("Керівник підрозділу  ___________________  /___________/"));
        sheet.setValue(row + 4, 3, QStringLiteral("Табельник (майстер)  ___________________  /___________/"));
        sheet.setValue(row, 3, QStringLiteral("Разом"));
    }
    sheet.setValue(row + 6, 3, QString((ru ? QStringLiteral("Сформирован ") : QStringLiteral("Розрахований "))
                                       + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"))));
    if (req.settings.nightOn)
        sheet.setValue(row + 7, 3, tabel1::nightLine(req));
    if (req.settings.evenOn)
        sheet.setValue(row + 8, 3, tabel1::eveningLine(req));
    sheet.setValue(row + 9, 3, tabel1::versionLine(req));
    sheet.setFontSize(common::Range(row + 6, 3, row + 9, 3), 8);
}

// Fills one workbook: its departments' employees one after the other, numbered on, with a
// brigade header row wherever the brigade changes when sorting by brigade.
void fillBook(common::Workbook &wb, ReportRun &run, const Sheets &s, const Book &book)
{
    const Context &ctx = *s.ctx;
    const tabel1::Request &req = *s.req;
    setTitle(wb, s, book.scope);
    common::Worksheet &sheet = wb.sheet(QStringLiteral("Tab"));
    common::Worksheet &form = wb.sheet(QStringLiteral("Form"));
    const int total = ctx.columns.total();
    int count = 0;
    for (const auto &g : book.groups)
        count += int(g.size());

    Sums sums(total);
    int row = FirstRow;
    int number = 0;
    int brigade = 0;
    int done = 0;
    NotJudged left(s.now);
    for (const QVector<StaffMember> &group : book.groups) {
        for (const StaffMember &m : group) {
            run.progress(++done, count);
            if (m.periods.isEmpty())
                continue;
            if (req.sortByBrigade) {
                const tabel1::MonthBrigade b = s.brigades.value(m.userId);
                if (b.code != brigade) {
                    form.copyRange(common::Range(3, 1, 3, total), sheet, common::Range(row, 1, row, total));
                    sheet.setValue(row, 1, b.code != 0 ? QString(QStringLiteral(" Бригада:  ") + b.kod + u' ' + b.naim)
                                                       : QStringLiteral(" нет бригады"));
                    brigade = b.code;
                    ++row;
                }
            }
            EmployeeBlock block(ctx);
            block.setHead(++number, m.tabn, tabelp5::shortName(m.fName, m.sName, m.mName),
                          s.jobs.value(m.periods.first().professionId));
            QStringList errors;
            const std::span<const DayOutcome> mine = s.month->daysOf(m.userId);
            for (const StaffPeriod &p : m.periods) {
                block.addPeriod(m.fio, mine, p.from, p.to, errors);
                left.addDays(m.userId, mine, p.from, p.to);
            }
            block.finish();
            for (const QString &e : errors)
                run.addError(e);
            sums.add(block, total);
            form.copyRange(common::Range(1, 1, 2, total), sheet, common::Range(row, 1, row + 1, total));
            sheet.setBlock(row, 1, block.cells());
            row += 2;
        }
    }
    putFooter(sheet, form, row + 1, sums, s);
    // The days left out are said under the title and the scope, on the first page.
    putNotJudgedLine(sheet, 4, left.text(ctx.russian));
    run.leftOut(left);
    form.setHidden(true);
}

} // namespace

QString fileName(const QString &name, const QDate &month)
{
    return name + QStringLiteral(" Табель_ за ") + QString::number(month.month()) + u'-' + QString::number(month.year());
}

void build(ReportRun &run, TDTab &tab, db::Connection &conn, db::Transaction &tr, const tabel1::Request &req)
{
    using Scope = tabel1::Request::Scope;
    const QDate first(req.month.year(), req.month.month(), 1);
    run.status(QStringLiteral("Идет расчет табеля ..."));

    Context ctx;
    ctx.columns = Columns::from(tabel1::loadTotalsColumns(conn, tr, req.type));
    ctx.marks = tabel1::loadMarks(conn, tr);
    ctx.settings = req.settings;
    ctx.russian = req.russian;
    ctx.decimal = QLocale().decimalPoint().isEmpty() ? u',' : QLocale().decimalPoint().at(0);
    ctx.month = first;
    ctx.absenceColumn = tabel1::loadAbsenceColumns(conn, tr, req.colTabs);
    const tabel1::Calendar cal = tabel1::loadCalendar(conn, tr, first);
    ctx.weekEnds = cal.weekEnds;
    ctx.holidays = cal.holidays;
    ctx.nextMonthHoliday = cal.nextMonthHoliday;

    Sheets sheets;
    sheets.ctx = &ctx;
    sheets.req = &req;
    sheets.monthNorm = tab.CalcMonthNorm(first.month(), first.year());
    if (req.sortByBrigade && (req.scope == Scope::Department || req.scope == Scope::All))
        sheets.brigades = tabel1::loadMonthBrigades(conn, tr, first);

    // Who the run covers, read once, and the workbooks it makes.
    QVector<Book> books;
    if (req.scope == Scope::Employee) {
        const QVector<StaffMember> one = tabel1::loadEmployee(conn, tr, req.userId, first);
        if (one.isEmpty())
            return;
        const QString name = req.employeeName.isEmpty() ? one.first().fio : req.employeeName;
        books.append({fileName(name, first), QString(), name, {one}});
    } else if (req.scope == Scope::Brigade) {
        const tabel1::BrigadeRow brig = tabel1::loadBrigade(conn, tr, req.brigade);
        if (!brig.found)
            return;
        const QString scope = brig.department + QStringLiteral("    бригада:  ") + brig.kod + u' ' + brig.naim;
        const QString name = tabel1::brigadeName(req, brig);
        books.append({fileName(name, first), scope, name, {tabel1::loadBrigadeMembers(conn, tr, req.brigade, first)}});
    } else {
        tabel1::DepartmentRun set = tabel1::loadDepartments(run, conn, tr, req);
        if (set.declined)
            return;
        const QList<Department> &deps = set.departments;
        QHash<int, QVector<StaffMember>> &staff = set.people.staff;
        // By brigade first (those without one before the rest), the order asked for within it.
        if (req.sortByBrigade)
            for (QVector<StaffMember> &list : staff)
                tabel1::sortByBrigade(list, sheets.brigades);
        if (req.scope == Scope::Department && req.withDescendants && !deps.isEmpty()) {
            // One workbook for the department and every department below it.
            Book b{fileName(deps.first().name + (req.russian ? QStringLiteral(" включая вложенные ") : QStringLiteral(" включаючі вкладені ")), first), deps.first().name,
                   deps.first().name, {}};
            for (const Department &d : deps)
                b.groups.append(staff.value(d.code));
            books.append(b);
        } else {
            for (const Department &d : deps)
                books.append({fileName(d.name, first), d.name, d.name, {staff.value(d.code)}});
        }
    }

    // The month of everyone in the run, analysed once: the first half of the bar, each workbook
    // a step of the rest.
    RunPeople covered;
    for (const Book &b : books)
        for (const auto &group : b.groups)
            for (const StaffMember &m : group)
                covered.add(m);
    run.planReadingAndWorkbooks(int(books.size()));
    run.status(QStringLiteral("Идет расчет табеля ..."));
    // A day is judged only once its event window has closed: no truancy for a shift to come.
    MonthOptions opt;
    opt.now = runMoment();
    const MonthRun month = analyseMonths(run, tab, covered.everyone, first, first, opt);
    run.stepDone();
    sheets.month = &month;
    sheets.now = opt.now;
    ctx.failureOf = [&month](int user, const QDate &d) { return month.failureOf(user, d); };
    sheets.jobs = jobNames(conn, tr);

    run.setManyWorkbooks(books.size() > 1);
    for (const Book &b : books) {
        if (books.size() > 1)
            run.status(b.errorsHead);
        run.makeWorkbook(b.file, b.errorsHead, [&](common::Workbook &wb) { fillBook(wb, run, sheets, b); });
        run.stepDone();
        if (run.stopped())
            break;
    }
}

} // namespace timeacc::tabel3
