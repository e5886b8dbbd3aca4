/*
 * Builds the worked-time workbook from the day analysis. build() goes through the period month by
 * month, lets addPeriod() sum each person's days, and turns the sums into rows for the "Rep"
 * sheet, deviation lines for "Detail" and error lines. For departments, layoutTree() first
 * arranges the rows under headers and adds the total rows. fill() then writes everything below the
 * template's format rows and deletes those rows at the end, so row numbers and cell addresses here
 * depend on the template's layout.
 */
#include "reports/WorkTimeBook.h"

#include "timeacc/MonthAnalysis.h"
#include "timeacc/RunMonths.h"
#include "timeacc/TDTab.h"

#include "common/DayCount.h"
#include "db/DataSet.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace reports::worktime {

using common::CellValue;
using common::Range;
using common::Worksheet;

namespace {

// Columns A to U of "Rep" and A to Q of "Detail". The template ranges in fill() and the rows made
// by employeeRow() have the same widths and must change together with these.
constexpr int kRepColumns = 21;
constexpr int kDetailColumns = 17;

QString dmy(const QDate &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Numbers of every listed type become doubles, so the sheet holds real numbers that can be summed;
// a null value becomes an empty cell, not a 0 or an empty text.
CellValue cellOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return v.toString();
    }
}

QVector<CellValue> cellsOf(const QVector<QVariant> &row)
{
    QVector<CellValue> out;
    out.reserve(row.size());
    for (const QVariant &v : row)
        out.append(cellOf(v));
    return out;
}

// Header and total rows: the font colour of the department's level, bold on the top three.
void levelFont(Worksheet &sh, const Range &r, int level)
{
    static const int colours[] = {55, 3, 49, 50, 7, 9};
    if (level < 0 || level > 10)
        return;   // deeper levels keep the template's font
    // Levels 0 to 5 have an index of their own and 6 to 10 share one: level 1 takes 3, level 8
    // takes 42.
    sh.setFontColorIndex(r, level < 6 ? colours[level] : 42);
    if (level <= 2)
        sh.setBold(r, true);
}

// Writes the captions in the report's language over those of the template. The cell addresses are
// fixed, so a column moved in the template has to be moved in both tables here too.
void setTitles(common::Workbook &wb, const Request &req)
{
    const bool ru = req.russian;
    const QString d1 = dmy(req.from), d2 = dmy(req.to);
    auto t = [ru](const char *r, const char *u) { return QString::fromUtf8(ru ? r : u); };
    Worksheet &rep = wb.sheet(QStringLiteral("Rep"));
    rep.setValue(Range("H5"), req.evenName);
    rep.setValue(Range("A1"), QString((ru ? QStringLiteral("Отчет об отработанном времени за период с ")
                                 : QStringLiteral("Звіт про відпрацьований час за період з "))
                                  + d1 + QStringLiteral(" по ") + d2));
    const struct
    {
        const char *cell, *ru, *uk;
    } repTexts[] = {
        {"B3", "ФИО", "ПІБ"},
        {"C3", "Должность", "Посада"},
        {"D3", "Отработано времени  (час.)", "Відпрацьовано  (час.)"},
        {"F4", "отклонение", "відхилення"},
        {"G5", "Ночные", "Нічні"},
        {"I5", "Сверхурочные", "Наднормові"},
        {"J5", "Празднич.", "Святкові"},
        {"K3", "Выходы на работу", "Виходи на роботу"},
        {"L3", "Неоплачиваемые увольнительные записки", "Записки про звільнення без збереження з/п"},
        {"N3", "Неявки по уважит. причинам", "Неявки з поважних причин"},
        {"O3", "Неявки по невыясн. причинам", "Неявки з нез'ясов. причин"},
        {"P3", "Опоздания", "Запізнення"},
        {"R3", "Досрочное окончание работы", "Дострокове закінчення роботи"},
        {"T3", "Отсутствие на рабочем месте в рабоч.время", "Відсутність на робочому місці в робоч.час"},
        {"K5", "кол-во", "кільк."},
        {"L5", "кол-во", "кільк."},
        {"N5", "кол-во", "кільк."},
        {"O5", "кол-во", "кільк."},
        {"P5", "кол-во", "кільк."},
        {"R5", "кол-во", "кільк."},
        {"T5", "кол-во", "кільк."},
    };
    for (const auto &x : repTexts)
        rep.setValue(Range(x.cell), t(x.ru, x.uk));

    Worksheet &det = wb.sheet(QStringLiteral("Detail"));
    det.setValue(Range("A1"), QString((ru ? QStringLiteral("Отклонения от рабочих графиков за период с ")
                                 : QStringLiteral("Відхилення від робочих графіків за період з "))
                                  + d1 + QStringLiteral(" по ") + d2));
    const struct
    {
        const char *cell, *ru, *uk;
    } detTexts[] = {
        {"C3", "ФИО", "ПІБ"},
        {"D3", "Приход", "Перший вхід"},
        {"F4", "опоздание на", "запізнення на"},
        {"G3", "Уход", "Останній вихід"},
        {"I4", "раньше на", "раніше на"},
        {"J3", "Отсутствие на рабочем месте в течение рабочего дня", "Відсутність на робочому місці протягом дня"},
        {"J4", "обед.перерыв по плану", "обід.перерва за графіком"},
        {"K4", "фактическое отсутствие", "фактична відсутність"},
        {"L4", "больше на", "більше на"},
        {"N3", "Отработано в пределах графика", "Відпрацьовано в межах графіку"},
        {"P3", "отклонение", "відхилення"},
        {"Q3", "Отработано сверхурочно", "Відпрацьовано наднормово"},
    };
    for (const auto &x : detTexts)
        det.setValue(Range(x.cell), t(x.ru, x.uk));
}

// An error line of the day analysis's own, by employee and day.
using Failures = timeacc::DayFailures;

void collectFailures(const timeacc::DayFailures &days, Failures &out)
{
    // One line of the error list each: the engine's text of several lines joined.
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        out[it.key()] += it.value().simplified();
}

} // namespace

// The name carries the period and, for a department or an employee, the name chosen; an empty name
// adds nothing, not even the space. The wording does not depend on req.russian.
QString fileName(const Request &req)
{
    QString name = QStringLiteral("Отчет об отработанном времени ") + dmy(req.from) + u'-' + dmy(req.to);
    if (req.scope == Request::Scope::Department && !req.departmentName.isEmpty())
        name += u' ' + req.departmentName;
    else if (req.scope == Request::Scope::Employee && !req.employeeName.isEmpty())
        name += u' ' + req.employeeName;
    return name;
}

timeacc::RunSetup runSetup(const QString &progDir, const QString &reportsPath, bool russian)
{
    timeacc::RunSetup s;
    s.russian = russian;
    s.progDir = progDir;
    s.reportsPath = reportsPath;
    s.templateName = QStringLiteral("Template_WorkTime.xlsx");
    s.templateMissing = QStringLiteral("Шаблон отчета Template_WorkTime.xlsx не найден!");
    s.wrongTemplate = QStringLiteral("Шаблон не верного формата!");
    // fill() and setTitles() fetch "Rep" and "Detail" by these same names, so a renamed sheet must
    // be changed in all these places.
    s.sheets = {QStringLiteral("Rep"), QStringLiteral("Detail"), QStringLiteral("Error")};
    s.errorSheet = QStringLiteral("Error");
    s.errorTitle = russian ? QStringLiteral("Список ошибок при составлении отчета")
                           : QStringLiteral("Перелік помилок, що виникли при формуванні звіту");
    return s;
}

// Expects the departments in walk order, parents before children, each child one level below its
// parent. With A at level 0 and B and C at level 1 the rows are: header A, its employees, header
// B, its employees, total B, header C, its employees, total C, total A. A skipped level would lose
// sums, since a total is carried up by exactly one level.
QVector<RepRow> layoutTree(const QVector<DepartmentBlock> &walk)
{
    QVector<RepRow> out;
    LevelTotals levels;
    QVector<int> open;   // the departments whose total rows are still to come, deepest last
    // Closing a department also adds its sums to the level above, so children must be closed
    // before their parent. If A has 10 hours of its own, B 5 and C 3, the totals come out as B 5,
    // C 3 and A 18.
    auto close = [&](int i) {
        const DepartmentBlock &b = walk[i];
        const QVector<double> v = levels.close(b.level);
        RepRow r{RepRow::Kind::Total, b.level, QVector<CellValue>(kRepColumns)};
        // The name goes to column A, B and C stay empty, and the 18 values fill D to U (indexes 3
        // to 20).
        r.cells[0] = QString(b.name + QStringLiteral(":  ИТОГО"));
        for (int k = 0; k < kValues; ++k)
            r.cells[3 + k] = v.value(k);
        out.append(r);
    };
    for (int i = 0; i < walk.size(); ++i) {
        const DepartmentBlock &b = walk[i];
        // A department at the level of an open one (or above it) closes that one first.
        while (!open.isEmpty() && walk[open.last()].level >= b.level)
            close(open.takeLast());
        out.append({RepRow::Kind::Header, b.level, {b.name}});
        for (const QVector<CellValue> &row : b.rows)
            out.append({RepRow::Kind::Employee, b.level, row});
        // Must come after the closing loop: LevelTotals keeps one sum per level, so adding earlier
        // would mix this department's hours into the total of the sibling before it.
        levels.add(b.level, b.totals);
        open.append(i);
    }
    // What is still open is the last department with its ancestors; they close from the deepest
    // up, so the top total comes last.
    while (!open.isEmpty())
        close(open.takeLast());
    return out;
}

// Turns the display texts of a line back into typed cells: a date in A, clock times in D to L and
// N to P. M holds the yes mark and Q the overtime with its mark, so both stay text. Empty fields
// give empty cells, and a text that does not parse is kept as it is.
QVector<CellValue> detailCells(const DetailLine &line)
{
    static const QRegularExpression clock(QStringLiteral("^(\\d+):(\\d\\d)$"));
    QVector<CellValue> out(kDetailColumns);
    for (int c = 0; c < kDetailColumns && c < line.size(); ++c) {
        const QString &f = line[c];
        if (f.isEmpty())
            continue;
        const bool timeColumn = (c >= 3 && c <= 11) || (c >= 13 && c <= 15);
        if (c == 0) {
            const QDate d = QDate::fromString(f, QStringLiteral("dd.MM.yyyy"));
            out[c] = d.isValid() ? CellValue(d) : CellValue(f);
        } else if (timeColumn) {
            const QRegularExpressionMatch m = clock.match(f);
            // Minutes over the 1440 of a day: "8:30" is 510 / 1440, about 0.354. Hours may pass
            // 23, so "25:00" gives about 1.042.
            out[c] = m.hasMatch() ? CellValue((m.captured(1).toInt() * 60 + m.captured(2).toInt()) / 1440.0) : CellValue(f);
        } else {
            out[c] = f;
        }
    }
    return out;
}

// On "Rep" row 7 is the format row; on "Detail" row 6 formats the lines and row 7 the department
// headings. Writing therefore starts at row 8 on both sheets, and the format rows must stay until
// all copies are made.
void fill(common::Workbook &wb, const Request &req, const QVector<RepRow> &rep,
          const QVector<QPair<QString, QVector<DetailLine>>> &detail, const QString &leftOut)
{
    setTitles(wb, req);
    Worksheet &rs = wb.sheet(QStringLiteral("Rep"));
    if (!leftOut.isEmpty()) {
        rs.setValue(2, 1, leftOut);
        rs.setBold(Range::cell(2, 1));
    }
    const Range repFormat("A7:U7");
    int row = 8;
    // The loop header does not advance i: the employee branch moves it by the length of the run,
    // the other branch by one.
    for (int i = 0; i < rep.size();) {
        const RepRow &r = rep[i];
        if (r.kind == RepRow::Kind::Employee) {
            // A run of employee rows: the format copied down once, the values in one block.
            int n = 1;
            while (i + n < rep.size() && rep[i + n].kind == RepRow::Kind::Employee)
                ++n;
            rs.copyRange(repFormat, Range(row, 1, row + n - 1, kRepColumns));
            // A Block counts from 1 and the cell vectors from 0, hence the + 1 on both indexes;
            // cells missing from a shorter row stay empty.
            common::Block b(n, kRepColumns);
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < kRepColumns && c < rep[i + k].cells.size(); ++c)
                    b(k + 1, c + 1) = rep[i + k].cells[c];
            rs.setBlock(row, 1, b);
            row += n;
            i += n;
            continue;
        }
        const Range line(row, 1, row, kRepColumns);
        rs.copyRange(repFormat, line);
        rs.setWrapText(line, false);
        rs.setFillColorIndex(line, 36);
        if (r.kind == RepRow::Kind::Header) {
            rs.merge(line);
            rs.setHorizontalAlignment(line, 2);
            rs.setValue(row, 1, r.cells.value(0));
        } else {
            rs.setBorders(line, 1, 1);
            rs.setHorizontalAlignment(Range(row, 1, row, 3), 2);
            common::Block b(1, kRepColumns);
            for (int c = 0; c < kRepColumns && c < r.cells.size(); ++c)
                b(1, c + 1) = r.cells[c];
            rs.setBlock(row, 1, b);
        }
        // Comes after copyRange(), which would otherwise bring the template's font back over the
        // level's colour.
        levelFont(rs, line, r.level);
        ++row;
        ++i;
    }

    Worksheet &ds = wb.sheet(QStringLiteral("Detail"));
    row = 8;
    for (const auto &[department, lines] : detail) {
        // A department without deviations gets no heading either.
        if (lines.isEmpty())
            continue;
        // The single-employee report passes an empty department name, so its lines start without a
        // heading.
        if (!department.isEmpty()) {
            ds.copyRange(Range("A7:Q7"), Range(row, 1, row, kDetailColumns));
            ds.setValue(row, 1, department);
            ++row;
        }
        const int n = int(lines.size());
        ds.copyRange(Range("A6:Q6"), Range(row, 1, row + n - 1, kDetailColumns));
        common::Block b(n, kDetailColumns);
        for (int k = 0; k < n; ++k) {
            const QVector<CellValue> cells = detailCells(lines[k]);
            for (int c = 0; c < kDetailColumns; ++c)
                b(k + 1, c + 1) = cells[c];
        }
        ds.setBlock(row, 1, b);
        row += n;
    }

    // The template rows go; the written rows move up.
    rs.deleteRange(repFormat, Worksheet::Shift::Up);
    // Row 7 goes before row 6: the other way round, the heading row would have moved up to 6 and
    // this address would hit the first written row. Afterwards "Detail" starts at row 6 and "Rep"
    // at row 7.
    ds.deleteRange(Range("A7:Q7"), Worksheet::Shift::Up);
    ds.deleteRange(Range("A6:Q6"), Worksheet::Shift::Up);
}

// An employee report yields one row without header or total and does not use walk; a department
// report fills one accumulator per person and department, then makes the blocks for layoutTree().
// Both paths leave their results in rep, detail and errors, and the workbook is written only after
// the whole period has been analysed.
void build(timeacc::ReportRun &run, TDTab &tab, db::Connection &conn, db::Transaction &tr, const Request &req,
           const QVector<TreeDepartment> &walk)
{
    using namespace timeacc;
    const bool ru = req.russian;
    Failures failures;
    Context ctx;
    ctx.settings = TDTab::settings();
    ctx.russian = ru;
    ctx.overtimeMark = req.overtimeMark;
    // Holds failures by reference and is called from inside addPeriod(), so the map must already
    // contain the month's texts when the days are added.
    ctx.failureOf = [&failures](int user, const QDate &d) { return failures.value({user, d}); };
    MonthOptions opt;
    opt.tolerance = req.tolerance;
    // A period that reaches into the future judges nothing ahead.
    opt.now = runMoment();
    const QString building = ru ? QStringLiteral("Идет построение отчета ...") : QStringLiteral("Йде побудова звіту ...");

    QVector<RepRow> rep;
    QVector<QPair<QString, QVector<DetailLine>>> detail;
    QStringList errors;
    // Takes the same moment as the analysis options, so the note on days left out agrees with what
    // was judged.
    NotJudged left(opt.now);

    if (req.scope == Request::Scope::Employee) {
        // One employee over the whole period, whatever his departments.
        QString tabn, job;
        bool vip = false;
        db::DataSet &q = *tab.QFRecv;
        // The data set belongs to tab and may have been used before, so it is closed before the
        // parameter changes. If no row is found, number and job stay empty and vip stays false.
        q.close();
        q.setParam(QStringLiteral("pcli"), req.userId);
        q.open();
        if (q.recordCount() > 0) {
            tabn = q.fieldAt(0, QStringLiteral("TABN")).toString();
            job = q.fieldAt(0, QStringLiteral("JOB")).toString();
            vip = q.fieldAt(0, QStringLiteral("VIP")).toString().trimmed() == QLatin1String("1");
        }
        q.close();
        const Person p{req.userId, req.employeeName, tabn, QString()};
        const QVector<Employee> one{{req.userId, req.employeeName, vip}};
        // No day after his dismissal.
        const QDate gone = dismissalDay(conn, tr, req.userId, req.from);
        // If he left on the 12th and the period runs to the 31st, addPeriod() skips the outcomes
        // from the 13th on, though the months are still analysed up to req.to.
        const QDate until = gone.isValid() ? std::min(req.to, gone) : req.to;
        Totals t;
        QVector<DetailLine> lines;
        run.status(building);
        forEachMonth(run, tab, one, req.from, req.to, opt, [&](AnalysedMonth &m, const DayFailures &f) {
            // The order matters: collect the month's texts, add the days that look them up, then
            // clear, so that the map never holds more than one month.
            collectFailures(f, failures);
            addPeriod(p, m.outcomes, req.from, until, ctx, t, lines, errors);
            failures.clear();
        });
        if (t.leftOut)
            left.add(req.userId, t.leftUntil);
        rep.append({RepRow::Kind::Employee, 0, cellsOf(employeeRow(p, job, t))});
        detail.append({QString(), lines});
    } else {
        QList<int> codes;
        for (const TreeDepartment &d : walk)
            codes << d.dep.code;
        // Everyone of the run analysed once per month, however many departments list him.
        const RunPeople covered =
            loadRunPeople(conn, tr, codes, req.from, req.to, StaffOrder::fromSetting(req.sortSetting, NameOrder::FullName));
        const QHash<int, QVector<StaffMember>> &staff = covered.staff;
        const QHash<int, QString> jobs = jobNames(conn, tr);
        struct Acc
        {
            Totals t;
            QVector<DetailLine> lines;
            QStringList errors;
        };
        // acc[i][k] belongs to person k in the staff list of walk[i]; the loops below rely on the
        // lists keeping their order. Somebody listed in two departments has two separate
        // accumulators.
        QVector<QVector<Acc>> acc(walk.size());
        for (int i = 0; i < walk.size(); ++i)
            acc[i].resize(staff.value(walk[i].dep.code).size());
        if (!covered.everyone.isEmpty())
            run.status(building);
        // Each month handed on as it is read and let go: a long period is never held whole.
        forEachMonth(run, tab, covered.everyone, req.from, req.to, opt, [&](AnalysedMonth &m, const DayFailures &f) {
            collectFailures(f, failures);
            for (int i = 0; i < walk.size(); ++i) {
                // A department without a staff entry gives an empty list here, matching the size 0
                // its accumulators were given.
                const QVector<StaffMember> &list = staff[walk[i].dep.code];
                for (int k = 0; k < list.size(); ++k) {
                    const StaffMember &sm = list[k];
                    const Person p{sm.userId, sm.fio, sm.tabn, walk[i].dep.name};
                    // Each period in the department on its own; the days between them are not his here.
                    const std::span<const DayOutcome> days = m.days.value(sm.userId);
                    // Somebody in the department on days 1 to 10 and 20 to 31 gets a single row
                    // with both stretches summed; days 11 to 19 are skipped.
                    for (const StaffPeriod &per : sm.periods) {
                        addPeriod(p, days, per.from, per.to, ctx, acc[i][k].t, acc[i][k].lines, acc[i][k].errors);
                        // The flag stays set once raised, so the same person can be handed over
                        // several times, each time with the latest moment found so far.
                        if (acc[i][k].t.leftOut)
                            left.add(sm.userId, acc[i][k].t.leftUntil);
                    }
                }
            }
            failures.clear();
        });
        // The blocks can be made only now, since a person's sums are complete only after the last
        // month.
        QVector<DepartmentBlock> blocks;
        blocks.reserve(walk.size());
        for (int i = 0; i < walk.size(); ++i) {
            DepartmentBlock b;
            b.name = walk[i].dep.name;
            // A department chosen alone comes with level -1 and is laid out as a top one.
            b.level = std::max(walk[i].level, 0);
            b.totals = QVector<double>(kValues, 0.0);
            const QVector<StaffMember> &people = staff[walk[i].dep.code];
            for (int k = 0; k < people.size(); ++k) {
                const StaffMember &sm = people[k];
                const Person p{sm.userId, sm.fio, sm.tabn, b.name};
                // The row shows the job of the first period in the department, even if a later
                // period has another; without periods the code is 0.
                const int job = sm.periods.isEmpty() ? 0 : sm.periods.first().professionId;
                b.rows.append(cellsOf(employeeRow(p, jobs.value(job), acc[i][k].t)));
                // The totals add the raw values, not the row's cells, so a deviation too small to
                // be shown in an employee's row still counts in the department's.
                const QVector<double> v = acc[i][k].t.values();
                for (int c = 0; c < kValues; ++c)
                    b.totals[c] += v[c];
                b.lines += acc[i][k].lines;
                errors += acc[i][k].errors;
            }
            // Copies the name and lines before the block is moved away on the next line.
            // Departments without lines are added too; fill() skips them.
            detail.append({b.name, b.lines});
            blocks.append(std::move(b));
        }
        rep = layoutTree(blocks);
    }

    run.status(ru ? QStringLiteral("Запись отчета ...") : QStringLiteral("Запис звіту ..."));
    run.setManyWorkbooks(false);
    run.leftOut(left);
    run.makeWorkbook(fileName(req), QString(), [&](common::Workbook &wb) {
        // In a department report the errors follow the walk and then the staff list, so one
        // person's lines for all months stand together.
        for (const QString &e : errors)
            run.addError(e);
        fill(wb, req, rep, detail, left.text(ru));
        // Runs last, when fill() has put in the captions of the chosen language, whose lengths
        // differ between the two.
        timeacc::fitCaptions(wb);
    });
}

} // namespace reports::worktime
