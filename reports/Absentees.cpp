/*
 * Produces the daily report of absent staff as a three-sheet workbook. The build function reads
 * the absence types and the day's data, then has judge sort each person into the counts, reasons
 * or problems of his department. After that table turns the departments, listed parent before
 * children, into rows with totals, and fill writes them over the template. The order of the type
 * list is shared by all these steps: index k is the same type in byType, in the row values and in
 * sheet column 8 + k.
 */
#include "reports/Absentees.h"

#include "reports/Presence.h"
#include "reports/DateLoader.h"
#include "timeacc/ReportRun.h"
#include "timeacc/TimeMath.h"

#include "db/Query.h"

#include "common/DayCount.h"

#include <QDateTime>

#include <algorithm>

namespace reports::absentees {

using timeacc::GHour4;
using timeacc::timePart;

// The order must match the headings of sheet columns 2 to 7, with the types behind them. Absence
// is derived and not stored: with 10 due and 7 present the fourth value is 3.
QVector<int> Counts::columns() const
{
    QVector<int> v{staff, due, present, due - present, unexplained, withPass};
    v += byType;
    return v;
}

// Returns 0 once the person is dealt with, or the start of his shift when it is too early to tell,
// which the caller records as left out. The checks run from strongest to weakest: schedule,
// excuse, day off, card, events, presence, leave pass. Moving one changes who is counted where.
double judge(const QString &fio, const QString &tabn, const PersonDay &day, const QVector<Type> &types, bool holiday,
             bool rus, Department &dep, double now)
{
    Counts &c = dep.counts;
    // A fresh Department has no type counters yet; resizing adds zeros and keeps what earlier
    // people have already added.
    if (c.byType.size() != types.size())
        c.byType.resize(types.size());
    if (!day.row) {
        // Known at any moment: nothing the day brings changes it.
        dep.problems.append(fio + QStringLiteral("(") + tabn
                            + (rus ? QStringLiteral(") - график не найден!") : QStringLiteral(") - не знайдено графік!")));
        return 0;
    }
    const double d = common::toDayCount(day.date);
    const double start = d + timePart(day.row->timeI);
    // The end is a start plus a length, so a night shift runs past midnight: 20:00 with 12 hours
    // ends at 08:00 of the next day.
    const double end = start + timePart(day.row->timeAll);
    const bool workDay = timePart(day.row->timeAll) != 0;
    // A day whose event window is still open is judged as far as its shift has gone by `now`;
    // a shift not begun yet is left out, unless an absence (which needs no events) decides it.
    const bool closed = reports::judged(day, now);
    // This has to come before the due count. For a shift from 08:00 and a report at 07:30 nobody
    // is due yet, and counting him would show him as absent.
    if (!closed && workDay && day.excuses.isEmpty() && now < start)
        return start;
    if (workDay)
        ++c.due;

    if (!day.excuses.isEmpty()) {
        // The first excuse alone decides, and neither card nor events are looked at afterwards. On
        // a working day the person stays in due, so he also appears in the derived absence column.
        const Excuse &x = day.excuses.first();
        // On a day off the excuse counts only if its own flag says so: pDay for a holiday, wDay
        // for another free day.
        const bool counts = workDay || (holiday ? x.pDay == QLatin1String("1") : x.wDay == QLatin1String("1"));
        if (counts) {
            for (int k = 0; k < int(types.size()); ++k) {
                if (types[k].code == x.code) {
                    ++c.byType[k];
                    dep.persons.append({fio, tabn, types[k].naimD});
                    break;
                }
            }
        }
        return 0;
    }
    if (!workDay)
        return 0;

    const QString dateText = day.date.toString(QStringLiteral("dd.MM.yyyy"));
    if (day.card1 == 0) {
        dep.problems.append(fio + QStringLiteral("(") + tabn + QStringLiteral(") - ") + dateText
                            + (rus ? QStringLiteral(" не была выдана карта!") : QStringLiteral(" не видана карта!")));
        // Takes back the increment made above. Left in due without being present, he would be
        // reported as absent although nothing could show his arrival.
        --c.due;
        return 0;
    }
    if (!day.fetchError.isEmpty()) {
        // Without the events the day is not judged: as one without a card, with the reason.
        dep.problems.append(fio + QStringLiteral("(") + tabn + QStringLiteral(") - ") + dateText
                            + (rus ? QStringLiteral(" не удалось получить события: ") : QStringLiteral(" не вдалося отримати події: "))
                            + day.fetchError);
        --c.due;
        return 0;
    }
    bool present = false;
    if (closed) {
        for (const timeacc::EventRow &e : day.events) {
            // Events may lie up to GHour4 outside the shift at either end. Within that span evN 7
            // counts at any time and other events only after the start: with a shift from 08:00,
            // one at 07:50 needs evN 7, while one at 08:05 does not.
            if (e.dt < start - GHour4 || e.dt > end + GHour4)
                continue;
            if (e.evN == 7 || e.dt > start) {
                present = true;
                break;
            }
        }
    } else {
        // The shift so far: present once he entered, as presence at that moment sees it.
        present = presence::passage(day, std::min(now, end)).entered();
    }
    if (present) {
        ++c.present;
        return 0;
    }
    // The reason: a leave pass over the shift, or over its part gone by.
    const double until = closed ? end : std::min(now, end);
    for (const LeavePass &p : day.passes) {
        // The comparison is strict, so a pass that merely touches the shift does not explain it.
        // With a shift from 08:00 to 17:00 judged at 10:00, a pass for 11:00 to 12:00 does not
        // count yet; once the day is closed it does. The first match is the one reported.
        if (p.beg < until && p.end > start) {
            ++c.withPass;
            const auto fmt = [](double x) { return common::fromDayCount(x).toString(QStringLiteral("dd.MM.yy hh:mm")); };
            dep.persons.append({fio, tabn,
                                (rus ? QStringLiteral("увольнительная записка ") : QStringLiteral("звільнювальна записка "))
                                    + fmt(p.beg) + QLatin1Char('-') + fmt(p.end)});
            return 0;
        }
    }
    ++c.unexplained;
    dep.persons.append({fio, tabn, rus ? QStringLiteral("по невыясненным причинам") : QStringLiteral("з невідомих причин")});
    return 0;
}

// Expects the nodes with each parent before its children. Sums are kept by level and passed up as
// departments close: a top with 2 staff and children with 3 and 4 first gives level 0 the 2, then
// 5 and 9 as the children close, and 9 goes on to level -1 for the grand total.
QVector<TableRow> table(const QVector<Node> &nodes, int columns, int levels, bool grandTotal)
{
    QVector<TableRow> out;
    QHash<int, QVector<int>> totals;   // level -> sums of columns 2..N
    const int width = columns - 1;
    // Creates a zeroed row of sums on first use, so the callers can add without checking whether
    // the level has been met.
    auto totalsOf = [&](int level) -> QVector<int> & {
        QVector<int> &t = totals[level];
        if (t.size() != width)
            t = QVector<int>(width, 0);
        return t;
    };
    // A node's total row: printed for a department with children down to `levels`; its sums
    // go up to the level above in any case.
    auto putTotal = [&](const QString &name, int level, bool hasChildren) {
        QVector<int> &t = totalsOf(level);
        if (level <= levels && hasChildren) {
            TableRow r;
            r.kind = level < 0 ? TableRow::GrandTotal : TableRow::Total;
            r.level = level;
            r.name = name;
            r.values = t;
            r.parent = true;
            out.append(r);
        }
        if (level >= 0) {
            QVector<int> &up = totalsOf(level - 1);
            for (int i = 0; i < width; ++i)
                up[i] += t[i];
        }
        // The next department at this level must start from zero, or the figures just passed up
        // would be added again.
        t.fill(0);
    };

    // The ancestors of each node (indexes), for the walk back up.
    QVector<int> parentOf(nodes.size(), -1);
    {
        QVector<int> stack;
        for (int i = 0; i < int(nodes.size()); ++i) {
            // Dropping entries at the same or a deeper level leaves the nearest earlier node with
            // a smaller one, which is the parent.
            while (!stack.isEmpty() && nodes[stack.last()].level >= nodes[i].level)
                stack.removeLast();
            parentOf[i] = stack.isEmpty() ? -1 : stack.last();
            stack.append(i);
        }
    }

    int prev = -1;
    for (int i = 0; i < int(nodes.size()); ++i) {
        const Node &n = nodes[i];
        if (n.level >= 0 && prev >= 0) {
            const int prevLevel = nodes[prev].level;
            // A sibling closes just the node before it, and a deeper node closes nothing. Coming
            // back from level 2 to level 1 closes both of those levels and leaves level 0 open for
            // more children.
            if (prevLevel == n.level) {
                putTotal(nodes[prev].name, prevLevel, nodes[prev].hasChildren);
            } else if (n.level < prevLevel) {
                for (int a = prev; a >= 0 && nodes[a].level >= n.level; a = parentOf[a])
                    putTotal(nodes[a].name, nodes[a].level, nodes[a].hasChildren);
            }
        }
        TableRow r;
        r.kind = TableRow::Dep;
        r.level = n.level;
        r.name = n.name;
        r.parent = n.hasChildren;
        QVector<int> v = n.data.counts.columns();
        v.resize(width);
        if (n.hasChildren && n.data.counts.staff == 0) {
            // a parent without staff of its own: a merged name row, nothing to add
        } else {
            r.values = v;
            // A node with a negative level gets its row but adds nothing to the sums.
            if (n.level >= 0) {
                QVector<int> &t = totalsOf(n.level);
                for (int k = 0; k < width; ++k)
                    t[k] += v[k];
            }
        }
        out.append(r);
        if (n.level >= 0)
            prev = i;
    }
    // No later node closes the last branch, so it is closed here up to its top. The grand total
    // has to follow, because level -1 is complete only then.
    if (prev >= 0) {
        for (int a = prev; a >= 0; a = parentOf[a])
            putTotal(nodes[a].name, nodes[a].level, nodes[a].hasChildren);
        if (grandTotal)
            putTotal(QString(), -1, true);
    }
    return out;
}

// The name has no extension and stays Russian whatever the report's language.
QString fileName(const QDate &date, const QString &department)
{
    QString name = QStringLiteral("Рапорт об отсутствующих ") + date.toString(QStringLiteral("dd.MM.yyyy"));
    if (!department.isEmpty())
        name += QLatin1Char(' ') + department;
    return name;
}

// Formatting comes from pattern rows in the template: row 6 on the first sheet, rows 4 and 5 on
// the second. Data is written below them, and the patterns are deleted at the end, when nothing
// more has to be copied.
void fill(common::Workbook &wb, const QDate &date, bool rus, const QVector<Type> &types, const QVector<Node> &nodes,
          const QVector<TableRow> &rows, const QString &leftOut)
{
    common::Worksheet &s1 = wb.sheet(1);
    common::Worksheet &s2 = wb.sheet(2);
    common::Worksheet &s3 = wb.sheet(3);
    // Seven fixed columns and one for each type: three types give 10 columns, of which 8 to 10 are
    // the types.
    const int n = int(types.size()) + 7;
    const QString last = common::columnName(n);
    const QString dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
    s1.setValue(2, 1, dateText);
    s2.setValue(2, 1, dateText);
    if (!types.isEmpty()) {
        // Has to precede the department rows, since these copy row 6 across its full width and
        // need the type columns formatted there. Without types the range would run backwards from
        // 8 to 7, hence the check around it.
        s1.copyRange(common::Range(QStringLiteral("G3:G6")), common::Range(3, 8, 6, n));
        s1.setColumnWidth(8, n, 12);   // the type columns as wide as column G
        for (int k = 0; k < int(types.size()); ++k)
            s1.setValue(3, 8 + k, types[k].naimD);
    }
    if (!rus) {
        s1.setValue(1, 1, QStringLiteral("Добовий рапорт про відсутніх з наведенням причин"));
        // The template's own headings stand for Russian and are overwritten for Ukrainian. Type
        // headings come from the database in both cases.
        const char *heads[] = {"Найменування підрозділу", "Фактична чисельність", "Повинні бути присутними по графіку",
                               "Присутність явочна", "Кількість відсутніх", "Відсутні з невідомих причин",
                               "Звільнювальна записка"};
        for (int c = 0; c < 7; ++c)
            s1.setValue(3, c + 1, QString::fromUtf8(heads[c]));
        s2.setValue(1, 1, QStringLiteral("Добовий рапорт про відсутніх з наведенням причин"));
        s2.setValue(3, 2, QStringLiteral("ПІБ"));
        s2.setValue(3, 4, QStringLiteral("Причина відсутності"));
    }
    const QString word = rus ? QStringLiteral("Итого") : QStringLiteral("Всього");

    int row = 7;
    for (const TableRow &r : rows) {
        s1.copyRange(common::Range(6, 1, 6, n), common::Range(row, 1, row, n));
        if (r.kind == TableRow::Dep) {
            s1.setValue(row, 1, r.name);
            if (r.parent) {
                s1.setBold(common::Range::cell(row, 1));
                s1.setItalic(common::Range::cell(row, 1));
            }
            // No values is how table marks a parent without staff of its own, so the name spreads
            // over the whole width instead of a line of zeros.
            if (r.values.isEmpty()) {
                s1.merge(common::Range(row, 1, row, n));
            } else {
                common::Block b(1, n - 1);
                for (int k = 0; k < n - 1; ++k)
                    b(1, k + 1) = r.values.value(k);
                s1.setBlock(row, 2, b);
            }
            // Comes after the parent style because it switches off the italics set there for a top
            // department.
            if (r.level == 0) {
                s1.setBold(common::Range::cell(row, 1));
                s1.setItalic(common::Range::cell(row, 1), false);
                s1.setFontSize(common::Range::cell(row, 1), 10);
                s1.setFillColorIndex(common::Range::cell(row, 1), 15);
            }
        } else {
            s1.setValue(row, 1, QString(r.kind == TableRow::GrandTotal ? word.toUpper() : word + QLatin1Char(' ') + r.name));
            common::Block b(1, n - 1);
            for (int k = 0; k < n - 1; ++k)
                b(1, k + 1) = r.values.value(k);
            s1.setBlock(row, 2, b);
            const common::Range all(row, 1, row, n);
            s1.setBold(all);
            if (r.level > 0)
                s1.setItalic(all);
            if (r.level == 0)
                s1.setFillColorIndex(all, 15);
            // The grand total has level -1, so neither level test above applies and it gets its
            // colour here.
            if (r.kind == TableRow::GrandTotal) {
                s1.setFillColorIndex(all, 35);
                s1.setFontSize(all, 10);
            }
        }
        ++row;
    }

    // The second and third sheets fill at different speeds, so each has its own next row.
    // Departments with nothing to list leave no gap.
    int row2 = 6, row3 = 3;
    for (const Node &node : nodes) {
        const QVector<PersonLine> &p = node.data.persons;
        if (!p.isEmpty()) {
            s2.copyRange(common::Range(QStringLiteral("A4:D4")), common::Range(row2, 1, row2, 4));
            s2.setValue(row2, 1, node.path);
            ++row2;
            const int k = int(p.size());
            s2.copyRange(common::Range(QStringLiteral("A5:D5")), common::Range(row2, 1, row2 + k - 1, 4));
            common::Block b(k, 4);
            for (int i = 0; i < k; ++i) {
                // Numbering starts again at 1 in each department.
                b(i + 1, 1) = i + 1;
                b(i + 1, 2) = p[i].fio;
                // A leading apostrophe is the spreadsheet convention for text, under which a
                // number such as 0012 keeps its zeros.
                b(i + 1, 3) = QString(QLatin1Char('\'') + p[i].tabn);
                b(i + 1, 4) = p[i].reason;
            }
            s2.setBlock(row2, 1, b);
            row2 += k;
        }
        if (!node.data.problems.isEmpty()) {
            s3.setValue(row3, 1, node.path);
            s3.setBold(common::Range::cell(row3, 1));
            ++row3;
            for (const QString &l : node.data.problems)
                s3.setValue(row3++, 1, l);
        }
    }
    // Removing the two pattern rows shifts the data up, so the first department moves from row 7
    // to row 5; on the second sheet row 6 becomes row 4.
    s1.deleteRange(common::Range(5, 1, 6, n), common::Worksheet::Shift::Up);
    s2.deleteRange(common::Range(QStringLiteral("A4:D5")), common::Worksheet::Shift::Up);
    timeacc::putNotJudgedLine(s1, 3, leftOut);
}

timeacc::RunSetup runSetup(const QString &progDir, const QString &reportsPath)
{
    timeacc::RunSetup setup;
    setup.progDir = progDir;
    setup.reportsPath = reportsPath;
    setup.templateName = QStringLiteral("Template_Absent.xlsx");
    setup.templateMissing = QStringLiteral("Шаблон отчёта не найден!");
    setup.wrongTemplate = QStringLiteral("Шаблон неверного формата! Обратитесь к администратору.");
    setup.cannotCreate = [](const QString &path, const QString &reason) {
        // Passing both values in one call fills the places in a single pass, so a percent sign
        // with a digit inside the path is not taken for a placeholder.
        return QStringLiteral("Не удается создать файл %1! Ошибка:\n%2").arg(path, reason);
    };
    return setup;
}

// Collects everything before the workbook is made, so reading and judging are over when the sheets
// are written.
QString build(timeacc::ReportRun &run, db::Connection &conn, db::Transaction &tr, const Request &req,
              const QVector<TreeDepartment> &tree, bool singleRoot)
{
    QVector<Type> types;
    {
        // The sort by name fixes the order of the type columns for the whole report.
        db::Query q(conn, tr, QStringLiteral("select CODE, NAIM_D from TIPE_ABS order by NAIM_D"));
        q.exec();
        while (q.next())
            types.append({q.value(0).toInt(), q.value(1).toString()});
    }
    QList<int> codes;
    for (const TreeDepartment &d : tree)
        codes.append(d.dep.code);
    run.status(QStringLiteral("Чтение данных ..."));
    const DateRun read = loadDateRun(conn, tr, codes, req.date, req.order);
    const DateData &data = read.data;
    QVector<Node> nodes;
    timeacc::NotJudged left(req.now);
    for (int i = 0; i < int(tree.size()); ++i) {
        run.status(tree[i].dep.name + QStringLiteral(" ..."));
        run.progress(i, int(tree.size()));
        // A department missing from the staff map gets an empty list and so a row of zeros, or
        // just its name if it has children.
        const QVector<timeacc::StaffMember> people = read.staff.value(tree[i].dep.code);
        Node n;
        n.level = tree[i].level;
        n.hasChildren = tree[i].hasChildren;
        n.name = tree[i].dep.name;
        n.path = tree[i].path;
        // Staff is counted before judging, so people without a schedule or with a shift still to
        // come are in this figure but not in due.
        n.data.counts.staff = int(people.size());
        n.data.counts.byType.resize(types.size());
        for (const timeacc::StaffMember &m : people) {
            const PersonDay day = data.days.value(m.userId);
            const double waits = judge(m.fio, m.tabn, day, types, req.holiday, req.rus, n.data, req.now);
            // A positive result is the start of a shift not yet begun; these people are named in
            // the left-out note instead of the counts.
            if (waits > 0)
                left.add(m.userId, waits);
        }
        nodes.append(n);
    }
    // With a single root the grand total would repeat the sums of that root, so it is asked for
    // only when the report covers everything and has several tops.
    const QVector<TableRow> rows = table(nodes, int(types.size()) + 7, req.levels, req.all && !singleRoot);
    run.status(QStringLiteral("Запись отчета ..."));
    run.leftOut(left);
    return run.makeWorkbook(fileName(req.date, req.department), QString(), [&](common::Workbook &wb) {
        fill(wb, req.date, req.rus, types, nodes, rows, left.text(req.rus));
        // Runs after fill, when the captions and their final texts are in place.
        timeacc::fitCaptions(wb);
    });
}

} // namespace reports::absentees
