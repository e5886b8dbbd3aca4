#include "timeacc/TabelP5Book.h"

#include "core/MonthNames.h"
#include "timeacc/TDTab.h"

#include "common/Clock.h"
#include "common/DayCount.h"
#include "common/Workbook.h"
#include "db/Error.h"
#include "db/Query.h"

namespace timeacc::tabelp5 {

namespace {

struct Person
{
    int userId = 0;
    QString shortName, patronymic, tabn;
    bool vip = false;
    int professionId = 0;
    QVector<StaffPeriod> periods;
    tabel1::MonthBrigade brigade;   // when sorting by brigade
};

constexpr int FirstRow = 8;

// The template's captions are Ukrainian; a Russian timesheet writes these over them (the
// columns as the template has them, before any totals column is inserted).
struct Caption
{
    int row, col;
    const char *text;
};
constexpr Caption RussianHeader[] = {
    {3, 1, "№ п/п"},
    {3, 2, "Табельный номер"},
    {3, 3, "Пол (м/ж)"},
    {3, 4, "ФИО,"},
    {5, 4, "должность"},
    {3, 5, "Отметки о присутствии на работе по числам месяца (час.)"},
    {3, 21, "Отработано за месяц"},
    {4, 21, "дней"},
    {4, 22, "часов"},
    {5, 22, "всего"},
    {5, 23, "из них"},
    {6, 23, "сверхурочно"},
    {6, 24, "ночных"},
    {6, 25, "вечерних"},
    {6, 26, "праздничных"},
    {3, 27, "в т.ч."},
    {4, 27, "из них в командировках"},
    {7, 27, "дни/ часы"},
    {3, 28, "Всего неявок"},
    {6, 28, "дни"},
    {7, 28, "часы"},
    {3, 29, "Неявки"},
    {3, 32, "Оклад, тарифная ставка"},
};
constexpr Caption RussianSignature[] = {
    {6, 1, "Ответственное лицо  ___________________  ___________________  ___________________"},
    {7, 1, "                                 (должность)                   (подпись)              (расшифровка подписи)"},
    {8, 1, "Руководитель структурного подразделения  ___________________  ___________________  ___________________"},
    {9, 1, "Работник кадровой службы  ___________________  ___________________  ___________________"},
    {11, 4, "Итого"},
};

} // namespace

Marks loadMarks(db::Connection &conn, db::Transaction &tr)
{
    Marks m;
    db::Query q(conn, tr, QStringLiteral("select NMDAY, NMOVER, NMNN, NMNUV, NMWEND from KORV_PARAMS"));
    q.exec();
    if (q.next()) {
        QString *f[] = {&m.day, &m.over, &m.truancy, &m.leave, &m.weekEnd};
        for (int i = 0; i < 5; ++i)
            if (!q.isNull(i) && !q.value(i).toString().trimmed().isEmpty())
                *f[i] = q.value(i).toString().trimmed();
    }
    q.close();
    return m;
}

QString fileName(const QString &name, const QDate &month)
{
    return name + QStringLiteral(" Табель П5 за ") + QString::number(month.month()) + u'-' + QString::number(month.year());
}

void build(ReportRun &run, TDTab &tab, db::Connection &conn, db::Transaction &tr, const tabel1::Request &req)
{
    const QDate first(req.month.year(), req.month.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const bool ru = req.russian;
    run.status(QStringLiteral("Идет расчет табеля ..."));

    Context ctx;
    ctx.columns = Columns::from(tabel1::loadTotalsColumns(conn, tr, req.type));
    ctx.marks = loadMarks(conn, tr);
    ctx.settings = req.settings;
    ctx.russian = ru;
    ctx.month = first;
    ctx.absenceColumn = tabel1::loadAbsenceColumns(conn, tr, req.colTabs);
    const tabel1::Calendar cal = tabel1::loadCalendar(conn, tr, first);

    // Who the run covers, read once.
    QList<Department> deps;
    RunPeople covered;
    QVector<Person> single;
    auto asPerson = [](const StaffMember &m) {
        return Person{m.userId, shortName(m.fName, m.sName, m.mName), m.mName, m.tabn, m.vip, m.professionId, m.periods, {}};
    };
    if (req.scope == tabel1::Request::Scope::Employee) {
        // The whole month under his current job.
        for (const StaffMember &m : tabel1::loadEmployee(conn, tr, req.userId, first))
            single.append(asPerson(m));
    } else if (req.scope == tabel1::Request::Scope::Brigade) {
        // Each member once, his memberships of the brigade in the month as periods.
        for (const StaffMember &m : tabel1::loadBrigadeMembers(conn, tr, req.brigade, first))
            single.append(asPerson(m));
    } else {
        tabel1::DepartmentRun set = tabel1::loadDepartments(run, conn, tr, req);
        if (set.declined)
            return;
        deps = set.departments;
        covered = std::move(set.people);
        // The month's reading is the first half of the bar, each department a step of the rest.
        run.planReadingAndWorkbooks(int(deps.size()));
    }

    // The month of everyone in the run, analysed once.
    for (const Person &p : single)
        covered.add({p.userId, p.shortName, p.vip});
    const QHash<int, QVector<StaffMember>> &staff = covered.staff;
    // A day is judged only once its event window has closed.
    MonthOptions opt;
    opt.now = runMoment();
    // One employee's month that cannot be computed is his own message, and his workbook is
    // made without his block; a run of many fails as a whole.
    MonthRun month;
    QString employeeFailure;
    try {
        month = analyseMonths(run, tab, covered.everyone, first, first, opt);
    } catch (const std::exception &e) {
        if (req.scope != tabel1::Request::Scope::Employee)
            throw;
        const QString who = req.employeeName.isEmpty() && !single.isEmpty() ? single.first().shortName : req.employeeName;
        employeeFailure = QStringLiteral("Ошибка при расчете табеля сотрудника ") + who + QStringLiteral(":\n")
            + (dynamic_cast<const db::Error *>(&e) ? static_cast<const db::Error &>(e).userText()
                                                    : QString::fromUtf8(e.what()));
    }
    run.stepDone();
    ctx.failureOf = [&month](int user, const QDate &d) { return month.failureOf(user, d); };
    const QHash<int, QString> jobs = jobNames(conn, tr);

    const int last_ = ctx.columns.last();
    const QString monthText = core::monthName(first.month(), ru).toLower();
    const QString heading = ru ? QStringLiteral("ТАБЕЛЬ УЧЕТА РАБОЧЕГО ВРЕМЕНИ за ") + monthText + QStringLiteral(" месяц ")
                                     + QString::number(first.year()) + QStringLiteral(" г.")
                               : QStringLiteral("ТАБЕЛЬ ОБЛІКУ РОБОЧОГО ЧАСУ за ") + monthText + QStringLiteral(" місяць ")
                                     + QString::number(first.year()) + QStringLiteral(" р.");

    // One workbook: `scope` in L1!A3, `title` in L2!A1, the blocks of `people` one after the
    // other; when sorting by brigade, a caption row wherever the brigade changes (none for those
    // without one, who come first).
    auto fillSheet = [&](common::Workbook &wb, const QString &scope, const QString &title, const QVector<Person> &people) {
        common::Worksheet &l1 = wb.sheet(QStringLiteral("L1"));
        common::Worksheet &sheet = wb.sheet(QStringLiteral("L2"));
        common::Worksheet &form = wb.sheet(QStringLiteral("Signature"));
        l1.setValue(3, 1, scope);
        l1.setValue(7, 12, QDate::currentDate());
        // "Дата складання" whole, not cut at the date beside it.
        l1.fitWords(common::Range::cell(7, 11));
        l1.setValue(8, 13, first);
        l1.setValue(8, 14, last);
        sheet.setValue(1, 1, title);
        if (ru) {
            for (const Caption &c : RussianHeader)
                sheet.setValue(c.row, c.col, QString::fromUtf8(c.text));
            for (const Caption &c : RussianSignature)
                form.setValue(c.row, c.col, QString::fromUtf8(c.text));
        }

        // Totals columns beyond the template's three, then their captions by rank.
        if (ctx.columns.colZ > 3) {
            const int extra = ctx.columns.colZ - 3;
            sheet.insertColumns(30, extra);
            form.insertColumns(30, extra);
            for (int c = 30; c < 30 + extra; ++c) {
                sheet.merge(common::Range(4, c, 5, c));
                sheet.setBold(common::Range(4, c, 5, c));
            }
        }
        for (int i = 0; i < ctx.columns.ordered.size(); ++i) {
            sheet.setValue(4, FirstTotals + i, ctx.columns.ordered[i].title);
            sheet.setValue(6, FirstTotals + i, ctx.columns.ordered[i].kod);
            sheet.setValue(7, FirstTotals + i, ru ? QStringLiteral("дни/час.") : QStringLiteral("дні/год."));
        }
        // A caption wraps at its blanks, never inside a word ("Неоплачиваемые").
        if (!ctx.columns.ordered.isEmpty())
            sheet.fitWords(common::Range(4, FirstTotals, 4, FirstTotals + int(ctx.columns.ordered.size()) - 1));
        for (int a : cal.weekEnds)
            sheet.setValue(a <= 15 ? 4 : 6, dayCol(a), QString(QString::number(a) + (ru ? QStringLiteral("    вых") : QStringLiteral("    вих"))));
        for (int a : cal.holidays)
            sheet.setValue(a <= 15 ? 4 : 6, dayCol(a), QString(QString::number(a) + (ru ? QStringLiteral("   празд") : QStringLiteral("    свят"))));

        // The department's totals sum its employees' blocks.
        QVector<double> depDays(last_ + 1, 0.0);
        double depHours[5] = {0, 0, 0, 0, 0};
        int row = FirstRow;
        int number = 0;
        int brigade = 0;
        NotJudged left(opt.now);
        for (int i = 0; i < people.size(); ++i) {
            const Person &p = people[i];
            if (req.sortByBrigade && p.brigade.code != brigade) {
                brigade = p.brigade.code;
                sheet.merge(common::Range(row, 1, row, last_));
                sheet.setBold(common::Range(row, 1, row, last_));
                sheet.setValue(row, 1, QString(QStringLiteral(" Бригада:  ") + p.brigade.text()));
                ++row;
            }
            EmployeeBlock block(ctx, first.daysInMonth());
            block.setHead(++number, p.tabn, p.shortName, p.patronymic,
                          jobs.value(p.periods.isEmpty() ? p.professionId : p.periods.first().professionId));
            QStringList errors;
            const std::span<const DayOutcome> mine = month.daysOf(p.userId);
            for (const StaffPeriod &per : p.periods) {
                block.addPeriod(p.shortName, mine, per.from, per.to, errors);
                left.addDays(p.userId, mine, per.from, per.to);
            }
            block.finish();
            for (const QString &e : errors)
                run.addError(e);
            const Totals &t = block.totals();
            depDays[Trip] += t.tripDays;
            depDays[Absence] += t.absDays;
            for (int c = FirstTotals; c < last_; ++c)
                depDays[c] += block.columnDays(c);
            const double h[5] = {t.hours, t.overtime, t.night, t.evening, t.holiday};
            for (int k = 0; k < 5; ++k)
                depHours[k] += h[k];
            form.copyRange(common::Range(1, 1, 4, last_), sheet, common::Range(row, 1, row + 3, last_));
            sheet.setBlock(row, 1, block.cells());
            row += 4;
            run.progress(i + 1, int(people.size()));
        }
        if (row > FirstRow)
            sheet.setRowHeight(FirstRow, row - 1, 14.25);
        // The totals row, after more than one block.
        if (row > FirstRow + 4) {
            form.copyRange(common::Range(11, 1, 11, last_), sheet, common::Range(row, 1, row, last_));
            for (int c = Trip; c <= last_; ++c)
                sheet.setValue(row, c, depDays[c]);
            sheet.setValue(row, DaysWorked, common::CellValue::formula(QStringLiteral("=SUM(U%1:U%2)").arg(FirstRow).arg(row - 1)));
            for (int k = 0; k < 5; ++k)
                sheet.setValue(row, HoursWorked + k, depHours[k]);
            row += 2;
        }
        form.copyRange(common::Range(6, 1, 9, last_), sheet, common::Range(row, 1, row + 3, last_));
        // The days left out are said under the title of the timesheet, and under the scope on
        // the title page that comes before it in Ukrainian: on the first page either way.
        putNotJudgedLine(sheet, 2, left.text(ru));
        run.leftOut(left);
        form.setHidden(true);
        if (ru) {
            l1.setHidden(true);
        } else if (!left.isEmpty()) {
            l1.setValue(4, 1, left.text(ru));
            l1.setBold(common::Range::cell(4, 1));
        }
    };

    if (req.scope == tabel1::Request::Scope::Employee) {
        run.setManyWorkbooks(false);
        if (single.isEmpty())
            return;
        const QString name = req.employeeName.isEmpty() ? single.first().shortName : req.employeeName;
        run.makeWorkbook(fileName(name, first), name, [&](common::Workbook &wb) {
            if (!employeeFailure.isEmpty())
                run.error(employeeFailure);
            fillSheet(wb, QString(), heading, employeeFailure.isEmpty() ? single : QVector<Person>());
        });
        return;
    }
    if (req.scope == tabel1::Request::Scope::Brigade) {
        run.setManyWorkbooks(false);
        const tabel1::BrigadeRow brig = tabel1::loadBrigade(conn, tr, req.brigade);
        if (!brig.found)
            return;
        const QString text = brig.kod + u' ' + brig.naim;
        const QString scope = brig.naim + QStringLiteral("    бригада:  ") + text;
        // The Ukrainian heading of a brigade has two blanks after its first word.
        const QString title = brig.naim + QStringLiteral(" бригада: ") + text + QStringLiteral("          ")
                              + (ru ? heading : QString(heading).replace(QStringLiteral("ОБЛІКУ "), QStringLiteral("ОБЛІКУ  ")));
        const QString name = tabel1::brigadeName(req, brig);
        run.makeWorkbook(fileName(name, first), name, [&](common::Workbook &wb) { fillSheet(wb, scope, title, single); });
        return;
    }
    // With brigade sort, each employee under the brigade he belongs to over the month (the
    // membership with the latest start), so that he has one block whatever his memberships.
    QHash<int, tabel1::MonthBrigade> brigadeOf;
    if (req.sortByBrigade)
        brigadeOf = tabel1::loadMonthBrigades(conn, tr, first);
    run.setManyWorkbooks(deps.size() > 1);
    for (const Department &d : deps) {
        run.status(d.name);
        QVector<StaffMember> list = staff.value(d.code);
        if (req.sortByBrigade)
            tabel1::sortByBrigade(list, brigadeOf);
        QVector<Person> people;
        for (const StaffMember &m : list) {
            people.append(asPerson(m));
            people.last().brigade = brigadeOf.value(m.userId);
        }
        run.makeWorkbook(fileName(d.name, first), d.name,
                         [&](common::Workbook &wb) { fillSheet(wb, d.name, d.name + QStringLiteral("          ") + heading, people); });
        run.stepDone();
        if (run.stopped())
            break;
    }
}

} // namespace timeacc::tabelp5
