/*
 * Builds a workbook of the employees' planned working days. departmentsOf, loadStaff and loadDays
 * read the data, layout turns it into lists of cells, merges, fills and formats without touching a
 * workbook, and write plays those lists onto a copy of the template. Row numbers in the layout are
 * those of the finished sheet, while write works two rows lower until the pattern rows are
 * deleted. sheetRefusal predicts the row count from the same rules as layout, so the two must be
 * changed together.
 */
#include "schedules/ScheduleReport.h"

#include "common/WorkbookFiles.h"
#include "core/DepTree.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QSet>

namespace schedules::report {

namespace {
// The brackets keep hours from wrapping at 24: a 40-hour week, stored as 1.6667 days, shows as
// 40:00:00.
const QString kHours = QStringLiteral("[h]:mm:ss;@");
// Columns A to K: the width of the copied pattern rows and the limit on headings written.
constexpr int kCols = 11;
}

// Picks the wording for one language and puts the period into the second title line. The eleven
// headings must stay in the order of the column numbers used by layout, and the day names must
// begin with Sunday, because layout indexes them that way.
Texts texts(int lang, const QDate &from, const QDate &to)
{
    const QString f = from.toString(QStringLiteral("dd.MM.yyyy"));
    const QString t = to.toString(QStringLiteral("dd.MM.yyyy"));
    Texts x;
    switch (lang) {
    case 0:
        x.fileTitle = QStringLiteral("Робочі графіки співробітників");
        x.a1 = QStringLiteral("Звіт про робочі графіки співробітників");
        x.a2 = QStringLiteral("з ") + f + QStringLiteral(" до ") + t;
        x.heads = {QStringLiteral("№"), QStringLiteral("Співробітник"), QStringLiteral("Таб. номер"),
                   QStringLiteral("Посада"), QStringLiteral("Підрозділ"), QStringLiteral("Дата"),
                   QStringLiteral("Початок робочої зміни"), QStringLiteral("Обідня перерва"),
                   QStringLiteral("Завершення робочої зміни"), QStringLiteral("Норма робочого часу\nза тиждень"),
                   QStringLiteral("Норма робочого часу\nза період")};
        x.dayNames = {QStringLiteral("Неділя"), QStringLiteral("Понеділок"), QStringLiteral("Вівторок"),
                      QStringLiteral("Середа"), QStringLiteral("Четвер"), QStringLiteral("П`ятниця"),
                      QStringLiteral("Субота")};
        break;
    case 2:
        x.fileTitle = QStringLiteral("Work Schedule Report");
        x.a1 = QStringLiteral("Work Schedule Report");
        x.a2 = QStringLiteral("from ") + f + QStringLiteral(" to ") + t;
        x.heads = {QStringLiteral("№"), QStringLiteral("Name"), QStringLiteral("Pres. number"), QStringLiteral("Position"),
                   QStringLiteral("Department"), QStringLiteral("Date"), QStringLiteral("Workshift start"),
                   QStringLiteral("Lunch"), QStringLiteral("Workshift end"), QStringLiteral("Working hours\nTotal for week"),
                   QStringLiteral("Working hours\nTotal for period")};
        x.dayNames = {QStringLiteral("Sunday"), QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                      QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                      QStringLiteral("Saturday")};
        break;
    default:   // Russian, also for an unknown language
        x.fileTitle = QStringLiteral("Рабочие графики сотрудников");
        x.a1 = QStringLiteral("Отчет о рабочих графиков сотрудников");
        x.a2 = QStringLiteral("с ") + f + QStringLiteral(" по ") + t;
        x.heads = {QStringLiteral("№"), QStringLiteral("Сотрудник"), QStringLiteral("Таб. номер"),
                   QStringLiteral("Должность"), QStringLiteral("Подразделение"), QStringLiteral("Дата"),
                   QStringLiteral("Начало рабочей смены"), QStringLiteral("Обеденный перерыв"),
                   QStringLiteral("Конец рабочей смены"), QStringLiteral("Норма рабочего времени\nза неделю"),
                   QStringLiteral("Норма рабочего времени\nза период")};
        x.dayNames = {QStringLiteral("Воскресенье"), QStringLiteral("Понедельник"), QStringLiteral("Вторник"),
                      QStringLiteral("Среда"), QStringLiteral("Четверг"), QStringLiteral("Пятница"),
                      QStringLiteral("Суббота")};
        break;
    }
    return x;
}

// Walks departments, employees and days with `row` standing on the row being filled. A department
// with staff takes one heading row and each employee one row per day; the employee's own data and
// sums go into the first row of the block or week, where the merged range will show them. For one
// employee from Monday 01.01.2024 to Wednesday 10.01.2024 the heading is row 4, the days are rows
// 5 to 14, and the weeks are rows 5 to 11 and 12 to 14.
Layout layout(const QDate &from, const QDate &to, const QList<Department> &deps, const DayOf &dayOf,
              const std::function<bool(const QDate &)> &isHoliday, const QStringList &dayNames, int firstRow)
{
    Layout l;
    int row = firstRow;
    int number = 0;
    auto put = [&l](int r, int c, const common::CellValue &v) { l.cells.append(Cell{r, c, v}); };
    // Spreadsheet times are fractions of a day, so 480 minutes become 0.3333.
    auto hours = [](int minutes) { return common::CellValue(double(minutes) / double(kMinutesPerDay)); };
    for (const Department &dep : deps) {
        if (dep.staff.isEmpty())
            continue;
        l.departmentRows.append(row);
        put(row, 1, dep.name);
        ++row;
        for (const Employee &e : dep.staff) {
            const int r0 = row;
            int weekStart = row;
            int weekSum = 0;
            int periodSum = 0;
            for (QDate d = from; d <= to; d = d.addDays(1)) {
                // The first day shares the employee's first row and only later days advance, so
                // after the loop `row` is on the last day, not past it.
                if (d > from)
                    ++row;
                l.dayRows.append(row);
                // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0, the start of
                // dayNames. value() gives an empty name if the list is too short.
                put(row, 6, QString(d.toString(QStringLiteral("dd.MM.yyyy")) + u'\n' + dayNames.value(d.dayOfWeek() % 7)));
                // A holiday takes precedence over a weekend, so a holiday on a Saturday gets only
                // the colour 38.
                if (isHoliday && isHoliday(d))
                    l.fills.append({row, 38});
                else if (d.dayOfWeek() >= 6)
                    l.fills.append({row, 35});
                const std::optional<DayTimes> t = dayOf ? dayOf(e.userId, d) : std::nullopt;
                // A day without a row, or with an all-zero one, keeps its date line but leaves
                // columns 7 to 9 empty and adds nothing to the sums.
                if (t && !t->isZero()) {
                    put(row, 7, hhmm(t->start));
                    // Equal lunch start and end mean there is no lunch, and column 8 stays blank.
                    if (t->lunchStart != t->lunchEnd)
                        put(row, 8, QString(hhmm(t->lunchStart) + QStringLiteral(" - ") + hhmm(t->lunchEnd)));
                    put(row, 9, hhmm(t->end()));
                    weekSum += t->workMinutes();
                    periodSum += t->workMinutes();
                }
                // Sunday closes the week. The sum goes into the week's first row, and the range
                // down to Sunday is merged; a period that starts on a Sunday has a first week of
                // one row, which cannot be merged and only gets the number format.
                if (d.dayOfWeek() == 7) {
                    if (weekStart < row)
                        l.merges.append(Merge{common::Range(weekStart, 10, row, 10), 3, true});
                    else
                        l.hourCells.append(common::Range::cell(weekStart, 10));
                    put(weekStart, 10, hours(weekSum));
                    weekSum = 0;
                    // Points past the last row when the period ends on this Sunday; the check
                    // after the loop relies on that.
                    weekStart = row + 1;
                }
            }
            // With several days the personal columns 1 to 5 and the period sum in column 11 span
            // the whole block. A single day needs no merge, only the hours format for its sum.
            if (r0 < row) {
                for (int c = 1; c <= 5; ++c)
                    l.merges.append(Merge{common::Range(r0, c, row, c), 1, false});
                l.merges.append(Merge{common::Range(r0, 11, row, 11), 3, true});
            } else {
                l.hourCells.append(common::Range::cell(r0, 11));
            }
            // Writes the last, unfinished week. After a period ending on a Sunday weekStart is row
            // + 1, so nothing is left to write and the next employee's row is not touched.
            if (weekStart <= row) {
                if (weekStart < row)
                    l.merges.append(Merge{common::Range(weekStart, 10, row, 10), 3, true});
                else
                    l.hourCells.append(common::Range::cell(weekStart, 10));
                put(weekStart, 10, hours(weekSum));
            }
            // The number runs on through all departments and does not restart at a heading.
            ++number;
            put(r0, 1, number);
            put(r0, 2, e.fio);
            put(r0, 3, QString(QLatin1Char('\'') + e.tabn));
            put(r0, 4, e.job);
            put(r0, 5, dep.name);
            put(r0, 11, hours(periodSum));
            ++row;
        }
    }
    // `row` is one past the last used row here. When no department has staff this gives firstRow -
    // 1.
    l.lastRow = row - 1;
    return l;
}

QString sheetRefusal(const QList<Department> &deps, const QDate &from, const QDate &to)
{
    // Both ends count, so 1 to 31 January gives 31 days. The 64-bit type keeps the product of
    // staff and days from overflowing.
    const qint64 days = from.daysTo(to) + 1;
    qint64 rows = 0;
    for (const Department &d : deps)
        if (!d.staff.isEmpty())
            rows += 1 + qint64(d.staff.size()) * days;
    // Laid out from row 4 below the two pattern rows, which go at the end.
    constexpr qint64 below = 4 + 2;
    // Compares the lowest row in use while the pattern rows are still there, not the lowest of the
    // finished sheet. One department with 10 people over 31 days needs 1 + 310 = 311 rows, and
    // with three title rows and two pattern rows ends at row 316, which is 311 + 6 - 1.
    if (rows + below - 1 <= common::MaxRows)
        return {};
    return QStringLiteral("Отчет не помещается на лист: нужно %1 строк, а на листе их %2. "
                          "Сократите период или выберите подразделение!")
        .arg(rows + below - 1)
        .arg(common::MaxRows);
}

// The order of steps matters: patterns are copied before the values because both land on the same
// cells, and the pattern rows are deleted only when nothing more is to be copied or placed with
// the shift.
QStringList write(const QString &templatePath, const QString &output, const Texts &t, const Layout &l)
{
    common::copyTemplate(templatePath, output);
    common::Workbook wb = common::Workbook::open(output);
    common::Worksheet &ws = wb.sheet(1);
    ws.setValue(1, 1, t.a1);
    ws.setValue(2, 1, t.a2);
    for (int c = 0; c < t.heads.size() && c < kCols; ++c)
        ws.setValue(3, c + 1, t.heads[c]);
    // Rows are laid out as they stand once the two pattern rows are gone: two rows lower now.
    constexpr int shift = 2;
    // Layout row 4 goes to sheet row 6, clear of the patterns in rows 4 and 5, which must stay
    // intact until the last copy.
    for (int r : l.departmentRows)
        ws.copyRange(common::Range(4, 1, 4, kCols), common::Range(r + shift, 1, r + shift, kCols));
    for (int r : l.dayRows)
        ws.copyRange(common::Range(5, 1, 5, kCols), common::Range(r + shift, 1, r + shift, kCols));
    for (const Cell &c : l.cells)
        ws.setValue(c.row + shift, c.col, c.value);
    for (const auto &f : l.fills)
        ws.setFillColorIndex(common::Range(f.first + shift, 6, f.first + shift, 9), f.second);
    // Merging keeps the value of the top left cell, and that is the cell where layout has put the
    // text or sum of the range.
    for (const Merge &m : l.merges) {
        const common::Range r(m.range.row1 + shift, m.range.col1, m.range.row2 + shift, m.range.col2);
        ws.merge(r);
        ws.setVerticalAlignment(r, m.verticalAlignment);
        ws.setBorders(r, 1, 2);
        if (m.hours)
            ws.setNumberFormat(r, kHours);
    }
    for (const common::Range &c : l.hourCells)
        ws.setNumberFormat(common::Range::cell(c.row1 + shift, c.col1), kHours);
    // Removing rows 4 and 5 lifts everything by `shift`, so sheet row 6 becomes row 4 and the
    // layout's own numbers hold.
    ws.deleteRows(4, 2);
    wb.save();
    return common::leftOutLines(templatePath, wb.droppedParts());
}

// Reads all department names once, then either looks up the single department or lets the
// structure walk the tree with them. Without nesting, an unknown code gives an empty list.
QList<QPair<int, QString>> departmentsOf(db::Connection &conn, db::Transaction &tr, int dep, bool withNested)
{
    QList<QPair<int, QString>> out;
    const core::DepStructure st = core::loadStructure(conn, tr);
    QHash<int, QString> names;
    db::Query q(conn, tr, QStringLiteral("select CODE, NAME from DEPARTMENT"));
    q.exec();
    while (q.next())
        names.insert(q.value(0).toInt(), q.value(1).toString());
    q.close();
    if (!withNested) {
        if (names.contains(dep))
            out.append({dep, names.value(dep)});
        return out;
    }
    // The department with its nested ones as every report walks them.
    for (const core::WalkedDepartment &w : st.walk({dep}, names))
        out.append({w.code, w.name});
    return out;
}

// Runs one query again for each department, taking people whose service there overlaps the period:
// begun by its last day and either open or ended no earlier than its first. `distinct` folds
// repeated service entries, but someone who moved within the period is listed under both
// departments. The job comes from the PERSONNEL record, not from the history.
QList<Department> loadStaff(db::Connection &conn, db::Transaction &tr, const QList<QPair<int, QString>> &deps,
                            const QDate &from, const QDate &to)
{
    QList<Department> out;
    db::Query q(conn, tr,
                QStringLiteral("select distinct h.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME, p.TABN, j.NAME\n"
                               "from PERS_HISTORY h join PERSONNEL p on p.USER_ID = h.USER_ID\n"
                               "left join PROFESSION j on j.PROFESSION_ID = p.PROFESSION_ID\n"
                               "where h.DEPARTMENT_ID = :pDep and p.CLI_KIND > 0 and h.DATE_START <= :pDe\n"
                               "and (h.DATE_END >= :pDb or h.DATE_END is null)\n"
                               "order by 2, 3, 4"));
    for (const auto &d : deps) {
        Department dep{d.second, {}};
        q.setParam(QStringLiteral("pDep"), d.first);
        q.setParam(QStringLiteral("pDb"), from);
        q.setParam(QStringLiteral("pDe"), to);
        q.exec();
        while (q.next()) {
            Employee e;
            e.userId = q.value(0).toInt();
            e.fio = q.value(1).toString().trimmed() + u' ' + q.value(2).toString().trimmed() + u' '
                + q.value(3).toString().trimmed();
            e.tabn = q.value(4).toString();
            e.job = q.value(5).toString();
            dep.staff.append(e);
        }
        q.close();
        if (!dep.staff.isEmpty())
            out.append(dep);
    }
    return out;
}

// Collects the days under the key of employee and date. A date without a row has no entry, so the
// caller can tell it from a day with zero times.
QHash<QPair<int, QDate>, DayTimes> loadDays(db::Connection &conn, db::Transaction &tr, const QList<int> &users,
                                            const QDate &from, const QDate &to)
{
    QHash<QPair<int, QDate>, DayTimes> out;
    db::Query q(conn, tr,
                QStringLiteral("select t.DAT, t.TIME_I, t.TIME_ALL, t.TIME_DIN1, t.TIME_DIN2 from TIMETABLE t "
                               "join GRAPHS g on g.CODE = t.COD_GRAF "
                               "where g.USER_ID = :pU and t.DAT >= :pD1 and t.DAT < :pD2"));
    // An employee can be listed under two departments; the set keeps his days from being read
    // twice.
    const QSet<int> once(users.cbegin(), users.cend());
    for (int u : once) {
        q.setParam(QStringLiteral("pU"), u);
        q.setParam(QStringLiteral("pD1"), from);
        // The upper bound is exclusive and one day later, so a row of the last day is found even
        // if its DAT carries a time.
        q.setParam(QStringLiteral("pD2"), to.addDays(1));
        q.exec();
        while (q.next()) {
            out.insert({u, q.value(0).toDateTime().date()},
                       DayTimes{minuteOfDay(q.value(1)), minuteOfDay(q.value(2)), minuteOfDay(q.value(3)),
                                minuteOfDay(q.value(4))});
        }
        q.close();
    }
    return out;
}

} // namespace schedules::report
