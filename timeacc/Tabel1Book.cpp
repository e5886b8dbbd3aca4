/*
 * Builds monthly timesheet workbooks for one employee, one brigade or a set of departments. The
 * loaders read the calendar, totals columns, marks, staff and brigades; build() gathers them into
 * a Context and a SheetSetup, has the month analysed once for the people covered, and writes the
 * workbooks from that shared result. A workbook needs a "Tab" sheet for the heading and rows, and
 * a "Form" sheet holding the two-row pattern of one employee. The heading step widens and colours
 * "Form" first, then the blocks are copied from it and filled. Optional columns are deleted after
 * the blocks are written, because until then cell positions are those of the full layout.
 */
#include "timeacc/Tabel1Book.h"

#include "core/MonthNames.h"
#include "timeacc/TDTab.h"

#include "common/Clock.h"
#include "common/DayCount.h"
#include "common/Workbook.h"
#include "core/ReportColumns.h"
#include "db/Query.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace timeacc::tabel1 {

namespace {

// What every sheet of a run shares.
struct SheetSetup
{
    // These three pointers refer to locals and the argument of build() and own nothing, so a
    // SheetSetup must not outlive that call.
    const Context *ctx = nullptr;
    const Calendar *cal = nullptr;
    const Request *req = nullptr;
    // Working-time norm of the month in hours, from TDTab::CalcMonthNorm, printed in the heading
    // beside the count of working days.
    int monthNorm = 0;
    QString period;
    QStringList footer;
};

// Writes the heading on "Tab" and fits both template sheets to the number of totals columns. It
// has to run before any employee block is written, since the blocks copy their borders, columns
// and day colours from "Form" as it stands after this call.
void setTitle(common::Workbook &wb, const SheetSetup &s, const QString &title)
{
    const Context &ctx = *s.ctx;
    const bool ru = s.req->russian;
    common::Worksheet &tab = wb.sheet(QStringLiteral("Tab"));
    common::Worksheet &form = wb.sheet(QStringLiteral("Form"));
    const int colZ = ctx.columns.colZ;
    const int total = ctx.columns.total();
    tab.setValue(2, 3, s.period);
    // An empty title leaves the template's own cell alone; the by-brigade layout passes one and
    // then fills row 3 of its sheets itself.
    if (!title.isEmpty())
        tab.setValue(3, 3, title);
    tab.setValue(6, 25, s.req->evenName);
    // In Russian only the two computed lines are written and the other fixed captions stay as the
    // template has them. In Ukrainian those captions are overwritten too.
    if (ru) {
        tab.setValue(2, 21, QString(QStringLiteral("Общее количество рабочих дней: ") + QString::number(s.cal->workDays)));
        tab.setValue(2, 30, QString(QStringLiteral("Норма рабочего времени: ") + QString::number(s.monthNorm) + QStringLiteral(" ч.")));
    } else {
        tab.setValue(1, 3, QStringLiteral("Табель виходів на роботу"));
        tab.setValue(2, 21, QString(QStringLiteral("Загальна кількість робочих днів: ") + QString::number(s.cal->workDays)));
        tab.setValue(2, 30, QString(QStringLiteral("Норма робочого часу: ") + QString::number(s.monthNorm) + QStringLiteral(" год.")));
        // The two arrays run in parallel: text[i] goes to row and column at[i], so the third
        // caption lands in row 4, column 5. Adding a caption means extending both arrays and the
        // loop bound of 13.
        const std::pair<int, int> at[] = {{4, 3}, {6, 3}, {4, 5}, {4, 6}, {4, 7}, {4, 23}, {5, 23}, {5, 24}, {6, 26},
                                          {6, 27}, {6, 28}, {5, 29}, {5, 30}};
        const char *const text[] = {"ПІБ", "Посада", "Розряд", "Ознака оплати",
                                    "Відмітки про присутність на роботі по числах місяця", "Відпрацьовано", "днів",
                                    "годин", "нічні", "святкові", "наднормові", "в т.ч. Відрядження (дні / год.)",
                                    "вихiднi i святковi днi"};
        for (int i = 0; i < 13; ++i)
            tab.setValue(at[i].first, at[i].second, QString::fromUtf8(text[i]));
    }
    // The total column after the last totals column.
    tab.copyRange(common::Range(4, 1, 6, 1), common::Range(4, total, 6, total));
    // Column 1 serves as the pattern for the total column, and the borders are set after the copy
    // so that the copied cells do not override them.
    tab.setBorders(common::Range(4, total, 6, total), 1, 3);
    form.copyRange(common::Range(1, 23, 2, 23), common::Range(1, total, 2, total));
    form.setBorders(common::Range(1, total, 2, total), 1, 3);
    tab.setValue(4, total, ru ? QStringLiteral("Всего, дн.") : QStringLiteral("Загалом, дн."));
    // With no extra totals columns, column 30 stands alone and the ranges from 31 to colZ + 30
    // would run backwards, so the whole step is skipped. With colZ = 3 the caption area covers
    // columns 30 to 33, and columns 31 to 33 become copies of column 30.
    if (colZ > 0) {
        tab.merge(common::Range(4, 30, 4, colZ + 30));
        tab.setBorders(common::Range(4, 30, 4, colZ + 30), 1, 3);
        if (colZ > 0) {
            tab.copyRange(common::Range(5, 30, 6, 30), common::Range(5, 31, 6, colZ + 30));
            // "Form" is widened in step with "Tab", so that a copied employee row lines up with
            // the captions above it.
            form.copyRange(common::Range(1, 30, 2, 30), common::Range(1, 31, 2, colZ + 30));
            tab.setColumnWidth(31, total - 1, tab.columnWidth(30));
            form.setColumnWidth(31, total - 1, form.columnWidth(30));
        }
        // Each caption over its own figures: by rank in NUMCOL order, as the figures are placed.
        for (int i = 0; i < ctx.columns.ordered.size(); ++i)
            tab.setValue(5, 31 + i, ctx.columns.ordered[i].title);
        // A caption wraps at its blanks, never inside a word ("Неоплачиваемые").
        if (!ctx.columns.ordered.isEmpty())
            tab.fitWords(common::Range(5, 31, 5, 30 + int(ctx.columns.ordered.size())));
    }
    // Row 4, column 30 is the first cell of the area merged above, so the text stands for the
    // whole group of columns.
    tab.setValue(4, 30, ru ? QStringLiteral("Неявки (дни/часы)") : QStringLiteral("Неявки (дні/год.)"));
    // The total column takes the width of column 1 if that is over 6, otherwise 8: a width of 7 is
    // kept, a width of 6 becomes 8.
    tab.setColumnWidth(total, tab.columnWidth(1) > 6 ? tab.columnWidth(1) : 8);
    // The colours go on "Form", so each block copied later carries them. Days off are painted
    // before holidays, so a day that is both ends up in the holiday colour.
    for (int d : s.cal->weekEnds)
        form.setFillColorIndex(common::Range::cell(dayRow(d), dayCol(d)), 35);
    for (int d : s.cal->holidays)
        form.setFillColorIndex(common::Range::cell(dayRow(d), dayCol(d)), 38);
}

// Lays out the lines under the last block: two signature lines at `row` and `row + 2`, then the
// footer lines one below another from `row + 4`.
void signature(common::Worksheet &sheet, int row, const QStringList &footer, bool ru)
{
    sheet.setValue(row, 1, ru ? QStringLiteral("Начальник подразделения  ___________________  /___________/")
                              : QStringLiteral("Керівник підрозділу  ___________________  /___________/"));
    sheet.setValue(row + 2, 1, ru ? QStringLiteral("Табельщик (мастер)  ___________________  /___________/")
                                  : QStringLiteral("Табельник (майстер)  ___________________  /___________/"));
    sheet.setFontSize(common::Range(row, 1, row + 2, 1), 9);
    for (int i = 0; i < footer.size(); ++i)
        sheet.setValue(row + 4 + i, 1, footer[i]);
    if (!footer.isEmpty())
        sheet.setFontSize(common::Range(row + 4, 1, row + 4 + int(footer.size()), 1), 8);
}

// Removes the columns not asked for, right to left so that the letters stay valid.
void dropOptionalColumns(common::Worksheet &sheet, const Request &req)
{
    // Columns 26 and 25 lie furthest right, so they go first. Deleting B earlier would move D to
    // C, and the numbers used below would then hit the wrong columns. Columns 5 and 6 go whatever
    // the request says.
    dropHourColumns(sheet, req.settings.nightOn, req.settings.evenOn);
    sheet.deleteColumns(5, 2);     // E, F
    if (!req.showBrigade)
        sheet.deleteColumns(4);    // D
    if (!req.showNumber)
        sheet.deleteColumns(2);    // B
}

// The form in which people are handed to the block writer, whichever scope they were loaded by.
struct Person
{
    int userId = 0;
    QString fio, tabn;
    bool vip = false;
    int professionId = 0;
    // The stretches of the month to be shown; days outside them are not passed on to the person's
    // block.
    QVector<StaffPeriod> periods;
};

} // namespace

// Sorts the days of the month into days off, holidays and working days. A holiday on a weekend is
// in both lists but lowers the working days once: 30 days with 8 weekend days and 2 holidays, one
// of them a Sunday, give 21. `isHoliday` is also asked about the first day of the next month, so
// it must be able to answer outside `month`.
Calendar makeCalendar(const QDate &month, const std::function<bool(const QDate &)> &isHoliday,
                      const QSet<QDate> &extraDaysOff)
{
    Calendar c;
    c.first = QDate(month.year(), month.month(), 1);
    c.last = c.first.addMonths(1).addDays(-1);
    for (QDate d = c.first; d <= c.last; d = d.addDays(1)) {
        // Qt numbers Saturday 6 and Sunday 7. The extra dates can only add days off; they cannot
        // turn a weekend into a working day.
        const bool off = d.dayOfWeek() >= 6 || extraDaysOff.contains(d);
        const bool hol = isHoliday(d);
        if (off)
            c.weekEnds << d.day();
        if (hol)
            c.holidays << d.day();
        if (!off && !hol)
            ++c.workDays;
    }
    c.nextMonthHoliday = isHoliday(c.last.addDays(1));
    return c;
}

Calendar loadCalendar(db::Connection &conn, db::Transaction &tr, const QDate &month)
{
    // Holidays are stored without a year, as month * 100 + day: 1 May is 501. The same set
    // therefore serves any year, including 1 January when December is loaded.
    QSet<int> hol;
    {
        db::Query q(conn, tr, QStringLiteral("select M, D from HLDTAB"));
        q.exec();
        while (q.next())
            hol.insert(q.value(0).toInt() * 100 + q.value(1).toInt());
        q.close();
    }
    const QDate first(month.year(), month.month(), 1);
    QSet<QDate> extra;
    {
        // The range is half-open: the first of the month is included and the first of the next
        // month is not.
        db::Query q(conn, tr, QStringLiteral("select DAT from NEWWEEKEND where DAT >= :pD1 and DAT < :pD2"));
        q.setParam(QStringLiteral("pD1"), common::toDayCount(first));
        q.setParam(QStringLiteral("pD2"), common::toDayCount(first.addMonths(1)));
        q.exec();
        while (q.next())
            extra.insert(common::dateOfDayCount(q.dayCount(0)));
        q.close();
    }
    return makeCalendar(first, [&](const QDate &d) { return hol.contains(d.month() * 100 + d.day()); }, extra);
}

// Reads the totals columns set up for the report type. The order by NUMCOL is carried into the
// result, and a type without rows gives an empty list.
QVector<TotalsColumn> loadTotalsColumns(db::Connection &conn, db::Transaction &tr, int type)
{
    QVector<TotalsColumn> out;
    db::Query q(conn, tr,
                QStringLiteral("select CODE, NUMCOL, NN, TTL_COL, KOD_COL from TAB_REP_COL where COD_TR = :pCT order by NUMCOL"));
    q.setParam(QStringLiteral("pCT"), type);
    q.exec();
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString(),
                    q.value(4).toString()});
    q.close();
    return out;
}

// Maps an absence code to the number held for it in the chosen column of TIPE_ABS. A column name
// cannot be bound as a query parameter, so it is checked against the known columns first. A name
// that fails the check gives an empty map, not an error, and codes with NULL in that column are
// left out.
QHash<int, int> loadAbsenceColumns(db::Connection &conn, db::Transaction &tr, const QString &colTabs)
{
    QHash<int, int> out;
    QString column;
    if (core::reportcolumns::check(colTabs, core::reportcolumns::tipeAbsColumns(conn), &column)
        != core::reportcolumns::Verdict::Ok)
        return out;
    // The column name comes from the table's own column list, never from what was typed.
    db::Query q(conn, tr, QStringLiteral("select CODE, ") + column + QStringLiteral(" from TIPE_ABS"));
    q.exec();
    while (q.next())
        if (!q.isNull(1))
            out.insert(q.value(0).toInt(), q.value(1).toInt());
    q.close();
    return out;
}

// Takes the marks from the first row of KORV_PARAMS. A NULL field, or a table without rows, leaves
// the defaults of Marks in place, whereas a blank text that is not NULL replaces the default.
Marks loadMarks(db::Connection &conn, db::Transaction &tr)
{
    Marks m;
    db::Query q(conn, tr, QStringLiteral("select NMWEND, NMNN, NMNUV, NMOVER, NMEV, NMNIGHT from KORV_PARAMS"));
    q.exec();
    if (q.next()) {
        // The pointers stand in the order of the select list above; changing one order without the
        // other would swap the marks.
        QString *f[] = {&m.weekEnd, &m.truancy, &m.leave, &m.over, &m.even, &m.night};
        for (int i = 0; i < 6; ++i)
            if (!q.isNull(i))
                *f[i] = q.value(i).toString().trimmed();
    }
    q.close();
    return m;
}

namespace {

// An employee from the columns F_NAME, S_NAME, M_NAME, TABN, VIP, PROFESSION_ID from `at` on.
StaffMember personAt(const db::Query &q, int userId, int at)
{
    StaffMember m;
    m.userId = userId;
    m.fName = q.value(at).toString();
    m.sName = q.value(at + 1).toString();
    m.mName = q.value(at + 2).toString();
    // The three parts are joined with single blanks, and an empty part still leaves its blank
    // behind.
    m.fio = m.fName + u' ' + m.sName + u' ' + m.mName;
    m.tabn = q.value(at + 3).toString();
    // The flag is compared as trimmed text, so a value padded with blanks still counts and
    // anything other than "1" means no.
    m.vip = q.value(at + 4).toString().trimmed() == QStringLiteral("1");
    m.professionId = q.value(at + 5).toInt();
    return m;
}

} // namespace

// Gives one member with one period, or an empty list for an unknown user. The period runs from the
// first of the month to its end, or to the dismissal day if that is earlier: someone dismissed on
// the 12th gets the 1st to the 12th.
QVector<StaffMember> loadEmployee(db::Connection &conn, db::Transaction &tr, int userId, const QDate &month)
{
    const QDate first(month.year(), month.month(), 1);
    QVector<StaffMember> out;
    db::Query q(conn, tr, QStringLiteral("select F_NAME, S_NAME, M_NAME, TABN, VIP, PROFESSION_ID from PERSONNEL where USER_ID = :pID"));
    q.setParam(QStringLiteral("pID"), userId);
    q.exec();
    const bool found = q.next();
    StaffMember m;
    if (found)
        m = personAt(q, userId, 0);
    q.close();
    if (found) {
        // No day after his dismissal.
        QDate last = first.addMonths(1).addDays(-1);
        if (const QDate gone = dismissalDay(conn, tr, userId, first); gone.isValid())
            last = std::min(last, gone);
        m.periods.append({first, last, m.professionId});
        out.append(m);
    }
    return out;
}

// Returns the members whose time in the brigade overlaps the month, one entry per person with a
// period for each membership row. Periods are cut to the month: a membership from 20 April to 10
// May gives 1 to 10 May when May is asked for, and an open end runs to the last day.
QVector<StaffMember> loadBrigadeMembers(db::Connection &conn, db::Transaction &tr, int brigade, const QDate &month)
{
    const QDate first(month.year(), month.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    QVector<StaffMember> out;
    db::Query q(conn, tr,
                QStringLiteral("select c.USER_ID, c.DATE_START, c.DATE_END, p.F_NAME, p.S_NAME, p.M_NAME, p.TABN, p.VIP,\n"
                               "p.PROFESSION_ID from CLI_IN_BRIG c join PERSONNEL p on p.USER_ID = c.USER_ID\n"
                               "where c.COD_BRIG = :pB and c.DATE_START < :pD2 and (c.DATE_END >= :pD1 or c.DATE_END is null)\n"
                               "order by p.F_NAME, p.S_NAME, p.M_NAME, c.USER_ID, c.DATE_START"));
    q.setParam(QStringLiteral("pB"), brigade);
    q.setParam(QStringLiteral("pD1"), common::toDayCount(first));
    q.setParam(QStringLiteral("pD2"), common::toDayCount(last) + 1);
    q.exec();
    while (q.next()) {
        const int uid = q.value(0).toInt();
        // Rows of one person are adjacent because the query sorts by USER_ID after the names,
        // which also keeps namesakes apart. Comparing with the last entry is therefore enough to
        // group them.
        if (out.isEmpty() || out.last().userId != uid)
            out.append(personAt(q, uid, 3));
        const QDate from = std::max(first, common::dateOfDayCount(q.dayCount(1)));
        // pD2 is the day after the month's end and is compared with "<", so a membership starting
        // on the last day still counts.
        const QDate to = q.isNull(2) ? last : std::min(last, common::dateOfDayCount(q.dayCount(2)));
        // A row whose end lies before its start adds no period, but the person stays in the list.
        if (from <= to)
            out.last().periods.append({from, to, out.last().professionId});
    }
    q.close();
    // Each member under the job of his first service-history row that meets the month, in any
    // department: a past month after a transfer shows the job he had then. None: no job.
    db::Query h(conn, tr,
                QStringLiteral("select h.USER_ID, h.PROFESSION_ID from PERS_HISTORY h\n"
                               "where h.USER_ID in (select c.USER_ID from CLI_IN_BRIG c where c.COD_BRIG = :pB)\n"
                               "and h.DATE_START < :pD2 and (h.DATE_END >= :pD1 or h.DATE_END is null)\n"
                               "order by h.USER_ID, h.DATE_START desc"));
    h.setParam(QStringLiteral("pB"), brigade);
    h.setParam(QStringLiteral("pD1"), common::toDayCount(first));
    h.setParam(QStringLiteral("pD2"), common::toDayCount(last) + 1);
    h.exec();
    // insert() replaces an earlier value and the rows come latest start first, so the earliest row
    // wins: a start on 15 May with job 7, then one on 1 March with job 4, leaves 4.
    QHash<int, int> firstJob;
    while (h.next())
        firstJob.insert(h.value(0).toInt(), h.isNull(1) ? 0 : h.value(1).toInt());   // the earliest start last
    h.close();
    for (StaffMember &m : out) {
        // Replaces the current job taken from PERSONNEL, in the member and in his periods alike,
        // because the block heading looks at the first period before the member.
        m.professionId = firstJob.value(m.userId, 0);
        for (StaffPeriod &p : m.periods)
            p.professionId = m.professionId;
    }
    return out;
}

// The period passed on is the whole month, both end days included.
QHash<int, MonthBrigade> loadMonthBrigades(db::Connection &conn, db::Transaction &tr, const QDate &month)
{
    const QDate first(month.year(), month.month(), 1);
    return brigadesOfPeriod(conn, tr, first, first.addMonths(1).addDays(-1));
}

// The sort is stable, so people of the same brigade keep the order they came in. Those without an
// entry compare by the code of a default MonthBrigade and so stand together.
void sortByBrigade(QVector<StaffMember> &staff, const QHash<int, MonthBrigade> &brigades)
{
    std::stable_sort(staff.begin(), staff.end(), [&](const StaffMember &a, const StaffMember &b) {
        return brigades.value(a.userId).code < brigades.value(b.userId).code;
    });
}

// The left join keeps a brigade that has no department, with an empty department name. `found`
// tells a missing brigade from one with blank fields.
BrigadeRow loadBrigade(db::Connection &conn, db::Transaction &tr, int brigade)
{
    BrigadeRow out;
    db::Query q(conn, tr,
                QStringLiteral("select b.KOD, b.NAIM, d.NAME from BRIGTAB b left join DEPARTMENT d on d.CODE = b.COD_DEP where b.CODE = :pB"));
    q.setParam(QStringLiteral("pB"), brigade);
    q.exec();
    if (q.next()) {
        out.found = true;
        out.kod = q.value(0).toString().trimmed();
        out.naim = q.value(1).toString().trimmed();
        out.department = q.value(2).toString().trimmed();
    }
    q.close();
    return out;
}

// The settings hold a start and a length, so the end is their sum. For a night that crosses
// midnight, hhnn() is handed a sum that runs past the end of the day.
QString nightLine(const Request &req)
{
    const bool ru = req.russian;
    return (ru ? QStringLiteral("ночные: с ") : QStringLiteral("нічні: з ")) + hhnn(req.settings.nightBeg)
        + (ru ? QStringLiteral(" по ") : QStringLiteral(" до ")) + hhnn(req.settings.nightBeg + req.settings.nightLen);
}

// Uses the same evenName that heads the evening column, so the footer explains the caption the
// reader sees.
QString eveningLine(const Request &req)
{
    const bool ru = req.russian;
    return req.evenName + (ru ? QStringLiteral(": с ") : QStringLiteral(": з ")) + hhnn(req.settings.evenBeg)
        + (ru ? QStringLiteral(" по ") : QStringLiteral(" до ")) + hhnn(req.settings.evenBeg + req.settings.evenLen);
}

// A version text of seven characters or fewer adds nothing, and the line ends after its caption.
QString versionLine(const Request &req)
{
    // The version text reads "Версия 1.2.3.4": the number from its eighth character.
    return (req.russian ? QStringLiteral("Версия ПО \"Корвантис\" ") : QStringLiteral("Версія ПЗ \"Корвантіс\" "))
        + req.versionText.mid(7);
}

DepartmentRun loadDepartments(ReportRun &run, db::Connection &conn, db::Transaction &tr, const Request &req)
{
    const QDate first(req.month.year(), req.month.month(), 1);
    const DepartmentScope scope =
        DepartmentScope::of(req.scope == Request::Scope::All, req.withDescendants, req.department, req.operDeps);
    DepartmentRun out;
    // No value means the run was declined, which the caller must tell from an empty list of
    // departments.
    std::optional<QList<Department>> deps = runDepartments(run, conn, tr, scope);
    if (!deps) {
        out.declined = true;
        return out;
    }
    // The list is moved into the result before the people are loaded; from here on the codes have
    // to be read from `out.departments`, not from `deps`.
    out.departments = std::move(*deps);
    out.people = loadRunPeople(conn, tr, codesOf(out.departments), first, first.addMonths(1).addDays(-1),
                               StaffOrder::fromSetting(req.sortSetting));
    return out;
}

// A name given in the request wins and is used untrimmed; one made of blanks only counts as not
// given.
QString brigadeName(const Request &req, const BrigadeRow &brig)
{
    return req.brigadeName.trimmed().isEmpty() ? brig.listed() : req.brigadeName;
}

void dropHourColumns(common::Worksheet &sheet, bool nightOn, bool eveningOn)
{
    // The heading is the value of its merged area's first cell, Y5: the evening column takes it
    // along when it goes, so it is put back into the area's new first cell.
    const common::CellValue heading = sheet.value(5, 25);
    // The night column goes before the evening one: deleting 25 first would move the night column
    // into its place.
    if (!nightOn)
        sheet.deleteColumns(26);   // Z
    if (!eveningOn) {
        sheet.deleteColumns(25);   // Y
        sheet.setValue(5, 25, heading);
    }
}

// The month is not padded with a zero, so a name for March 2024 ends in "3-2024".
QString fileName(const QString &name, const QDate &month)
{
    return name + QStringLiteral(" Табель за ") + QString::number(month.month()) + u'-' + QString::number(month.year());
}

// Runs in a fixed order: settings and calendar, the people covered, the analysis of their month,
// then the workbooks. The callbacks given to makeWorkbook and stored in `ctx` capture locals by
// reference, so they have to be run before this function returns.
void build(ReportRun &run, TDTab &tab, db::Connection &conn, db::Transaction &tr, const Request &req)
{
    const QDate first(req.month.year(), req.month.month(), 1);
    run.status(QStringLiteral("Идет расчет табеля ..."));

    Context ctx;
    ctx.columns = Columns::from(loadTotalsColumns(conn, tr, req.type));
    ctx.marks = loadMarks(conn, tr);
    ctx.settings = req.settings;
    ctx.russian = req.russian;
    ctx.showShift = req.showShift;
    // The locale gives the decimal point as a string: its first character is used, or a comma if
    // it is empty.
    ctx.decimal = QLocale().decimalPoint().isEmpty() ? u',' : QLocale().decimalPoint().at(0);
    ctx.month = first;
    ctx.absenceColumn = loadAbsenceColumns(conn, tr, req.colTabs);
    const Calendar cal = loadCalendar(conn, tr, first);

    SheetSetup setup;
    setup.ctx = &ctx;
    setup.cal = &cal;
    setup.req = &req;
    setup.monthNorm = tab.CalcMonthNorm(first.month(), first.year());
    const bool ru = req.russian;
    setup.period = (ru ? QStringLiteral("за ") : QStringLiteral("за ")) + core::monthName(first.month(), ru) + u' '
        + QString::number(first.year());
    // The time is taken once, so all workbooks of a run carry the same creation time.
    setup.footer << (ru ? QStringLiteral("Сформирован ") : QStringLiteral("Розрахований "))
            + common::now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    setup.footer << setup.period;
    if (req.settings.nightOn)
        setup.footer << nightLine(req);
    if (req.settings.evenOn)
        setup.footer << eveningLine(req);
    setup.footer << versionLine(req);

    // Who the run covers, read once.
    QList<Department> deps;
    RunPeople covered;
    QVector<Person> single;
    auto asPeople = [](const QVector<StaffMember> &members) {
        QVector<Person> out;
        for (const StaffMember &m : members)
            out.append({m.userId, m.fio, m.tabn, m.vip, m.professionId, m.periods});
        return out;
    };
    // One employee or a brigade is read into `single`, while departments fill `covered` directly.
    if (req.scope == Request::Scope::Employee) {
        single = asPeople(loadEmployee(conn, tr, req.userId, first));
    } else if (req.scope == Request::Scope::Brigade) {
        single = asPeople(loadBrigadeMembers(conn, tr, req.brigade, first));
    } else {
        DepartmentRun set = loadDepartments(run, conn, tr, req);
        // A declined run ends here, before any month is analysed or workbook made.
        if (set.declined)
            return;
        deps = set.departments;
        covered = std::move(set.people);
        // The month's reading is the first half of the bar, each department a step of the rest.
        run.planReadingAndWorkbooks(int(deps.size()));
    }
    // Adds the employee or brigade members to the set that the analysis and the shift filter use.
    // For departments `single` is empty and nothing is added.
    for (const Person &p : single)
        covered.add({p.userId, p.fio, p.vip});
    // Refers into `covered`, which must therefore stay in place until the last department is
    // written.
    const QHash<int, QVector<StaffMember>> &staff = covered.staff;

    // The month of everyone in the run, analysed once.
    run.status(QStringLiteral("Идет расчет табеля ..."));
    // A day is judged only once its event window has closed: no truancy for a shift to come.
    MonthOptions opt;
    // The same moment is later given to NotJudged, so the days reported as left out are measured
    // against the moment the analysis used.
    opt.now = runMoment();
    const MonthRun month = analyseMonths(run, tab, covered.everyone, first, first, opt);
    run.stepDone();
    ctx.failureOf = [&month](int user, const QDate &d) { return month.failureOf(user, d); };

    // Shift names by user and day, read in one query for the month instead of one per cell. The
    // query returns everybody's schedules, so rows of people outside the run are skipped. A day
    // without a row gives an empty name.
    QHash<QPair<int, QDate>, QString> shifts;
    if (req.showShift) {
        db::Query q(conn, tr,
                    QStringLiteral("select g.USER_ID, t.DAT, s.NAIM_K from GRAPHS g join TIMETABLE t on t.COD_GRAF = g.CODE\n"
                                   "join SMENA s on s.CODE = t.COD_SMEN where g.MON = :pM"));
        q.setParam(QStringLiteral("pM"), common::toDayCount(first));
        q.exec();
        while (q.next())
            if (covered.contains(q.value(0).toInt()))
                shifts.insert({q.value(0).toInt(), common::dateOfDayCount(q.dayCount(1))}, q.value(2).toString());
        q.close();
        ctx.shiftOf = [&shifts](int user, const QDate &d) { return shifts.value({user, d}); };
    }
    const QHash<int, QString> jobs = jobNames(conn, tr);
    // The brigade shown, and the one a department's sheets go by: the membership overlapping
    // the month with the latest start.
    const bool brigadeSheets = req.brigadeSheets && (req.scope == Request::Scope::Department || req.scope == Request::Scope::All);
    QHash<int, MonthBrigade> brigadeOf;
    if (req.showBrigade || brigadeSheets)
        brigadeOf = loadMonthBrigades(conn, tr, first);
    // Text for the brigade cell by user. It is filled from the month's memberships only when the
    // column is shown, and for a brigade run the members' entries are set again further down.
    QHash<int, QString> brigades;
    if (req.showBrigade)
        for (auto it = brigadeOf.cbegin(); it != brigadeOf.cend(); ++it)
            brigades.insert(it.key(), it->text());

    // The blocks of `people` from row 7 of `sheet`, the signature and footer under them, and the
    // optional columns dropped. `brigadeText`, when given, stands in every block's brigade cell.
    auto writeBlocks = [&](common::Workbook &wb, common::Worksheet &sheet, const QVector<Person> &people,
                           const QString &brigadeText) {
        common::Worksheet &form = wb.sheet(QStringLiteral("Form"));
        const int total = ctx.columns.total();
        // A block takes two rows, so the first starts at row 7, the second at 9 and the third at
        // 11.
        int row = 7;
        int number = 0;
        NotJudged left(opt.now);
        for (int i = 0; i < people.size(); ++i) {
            const Person &p = people[i];
            EmployeeBlock block(ctx);
            block.setHead(++number, p.tabn, jobs.value(p.periods.isEmpty() ? p.professionId : p.periods.first().professionId),
                          brigadeText.isEmpty() ? brigades.value(p.userId) : brigadeText);
            QStringList errors;
            const std::span<const DayOutcome> mine = month.daysOf(p.userId);
            // Someone who left and came back has several periods but still one block, which
            // gathers them all before finish().
            for (const StaffPeriod &per : p.periods) {
                block.addPeriod(p.fio, mine, per.from, per.to, errors);
                // NotJudged gets the same periods as the block, so it does not count days outside
                // them.
                left.addDays(p.userId, mine, per.from, per.to);
            }
            block.finish();
            for (const QString &e : errors)
                run.addError(e);
            // The pattern is copied before the values are set; the other way round the copy would
            // overwrite them.
            form.copyRange(common::Range(1, 1, 2, total), sheet, common::Range(row, 1, row + 1, total));
            sheet.setBlock(row, 1, block.cells());
            row += 2;
            run.progress(i + 1, int(people.size()));
        }
        // With no people `row` is still 7 and the range 7 to 6 would be reversed.
        if (row > 7)
            sheet.setRowHeight(7, row - 1, 44);
        run.leftOut(left);
        // One row stays blank above the signature: three people fill rows 7 to 12, `row` is 13 and
        // the signature starts at 14.
        signature(sheet, row + 1, setup.footer, ru);
        // Columns may go only now, as the blocks and the copies from "Form" use the full column
        // numbers. "Form" itself keeps its columns and can serve the next sheet.
        dropOptionalColumns(sheet, req);
        // The days left out are said under the title and the scope, on the first page.
        putNotJudgedLine(sheet, 4, left.text(ru));
    };

    // One list of people on "Tab". The heading comes first because it prepares "Form", which is
    // hidden once the blocks have been copied from it.
    auto fillSheet = [&](common::Workbook &wb, const QString &title, const QVector<Person> &people) {
        setTitle(wb, setup, title);
        writeBlocks(wb, wb.sheet(QStringLiteral("Tab")), people, QString());
        wb.sheet(QStringLiteral("Form")).setHidden(true);
    };

    // A department with each brigade on a sheet of its own ("B1", "B2", ... before "Tab", each
    // with the header, page setup, signature and footer of "Tab"); "Tab" keeps those outside
    // any brigade.
    auto fillByBrigade = [&](common::Workbook &wb, const QString &depName, const QVector<StaffMember> &members) {
        setTitle(wb, setup, QString());
        common::Worksheet &tab = wb.sheet(QStringLiteral("Tab"));
        const int total = ctx.columns.total();
        // The split holds positions in `members`, not user ids, so that list must not be reordered
        // while the split is in use.
        const BrigadeSplit split = splitByBrigade(members, brigadeOf);
        for (int n = 1; n <= split.sheets.size(); ++n) {
            const BrigadeSheet &bs = split.sheets[n - 1];
            const QString name = QStringLiteral("B") + QString::number(n);
            // A template sheet of that name leaves the new one the name the book gives it.
            common::Worksheet *sheet = nullptr;
            try {
                sheet = &wb.addSheet(name, n);
            } catch (const common::WorkbookError &) {
                sheet = &wb.addSheet(QString(), n);
            }
            // The heading is taken while "Tab" still has its full set of columns and no employee
            // rows.
            tab.copyRange(common::Range(1, 1, 6, total), *sheet, common::Range(1, 1, 6, total));
            // One index serves rows and columns, so the heights of rows 1 to `total` are copied
            // along with the widths. writeBlocks sets the height of the employee rows again
            // afterwards.
            for (int j = 1; j <= total; ++j) {
                sheet->setRowHeight(j, tab.rowHeight(j));
                sheet->setColumnWidth(j, tab.columnWidth(j));
            }
            sheet->setValue(3, 3, QString(depName + QStringLiteral("   (бригада ") + bs.brigade.text() + u')'));
            // Starts from the page setup of "Tab", so whatever is not changed below stays the same
            // on the brigade sheets.
            common::PageSetup page = tab.pageSetup();
            page.printHeadings = false;
            page.printGridlines = false;
            page.orientation = 2;
            sheet->setPageSetup(page);
            QVector<StaffMember> people;
            for (int i : bs.members)
                people.append(members[i]);
            // The sheet's own brigade text is passed for its blocks, so they do not depend on
            // `brigades`, which is empty when the brigade column is not shown.
            writeBlocks(wb, *sheet, asPeople(people), bs.brigade.text());
        }
        tab.setValue(3, 3, QString(depName + QStringLiteral("   (работа вне бригад)")));
        QVector<StaffMember> outside;
        for (int i : split.outside)
            outside.append(members[i]);
        // "Tab" is written last: it is the source of the heading for the brigade sheets, and
        // writeBlocks deletes columns from it.
        writeBlocks(wb, tab, asPeople(outside), QString());
        wb.sheet(QStringLiteral("Form")).setHidden(true);
    };

    if (req.scope == Request::Scope::Brigade) {
        run.setManyWorkbooks(false);
        const BrigadeRow brig = loadBrigade(conn, tr, req.brigade);
        const QString brigadeText = brig.kod + u' ' + brig.naim;
        // A brigade that was not found gives an empty title, and the template's title cell then
        // stays as it is.
        const QString title = brig.found ? brig.department + QStringLiteral(" (бригада ") + brigadeText + u')' : QString();
        // Each member is shown under the requested brigade, even if the month's latest membership
        // puts him in another one.
        for (const Person &p : single)
            brigades.insert(p.userId, brigadeText);
        run.makeWorkbook(fileName(brigadeName(req, brig), first), title,
                         [&](common::Workbook &wb) { fillSheet(wb, title, single); });
        return;
    }
    if (req.scope == Request::Scope::Employee) {
        run.setManyWorkbooks(false);
        // An unknown employee ends the run without a workbook.
        if (single.isEmpty())
            return;
        run.makeWorkbook(fileName(req.employeeName.isEmpty() ? single.first().fio : req.employeeName, first),
                         single.first().fio, [&](common::Workbook &wb) { fillSheet(wb, QString(), single); });
        return;
    }
    run.setManyWorkbooks(deps.size() > 1);
    for (int i = 0; i < deps.size(); ++i) {
        const Department &d = deps[i];
        run.status(d.name);
        // A department without staff gets an empty list, and its workbook is still made, with
        // heading, signature and footer but no blocks.
        const QVector<StaffMember> members = staff.value(d.code);
        if (brigadeSheets) {
            run.makeWorkbook(fileName(d.name, first), d.name,
                             [&](common::Workbook &wb) { fillByBrigade(wb, d.name, members); });
        } else {
            const QVector<Person> list = asPeople(members);
            run.makeWorkbook(fileName(d.name, first), d.name, [&](common::Workbook &wb) { fillSheet(wb, d.name, list); });
        }
        // One step per department, matching the number announced to planReadingAndWorkbooks().
        run.stepDone();
        // A stop is looked at between departments: the current one is passed to makeWorkbook
        // first, and the remaining ones are not started.
        if (run.stopped())
            break;
    }
}

} // namespace timeacc::tabel1
