/*
 * Builds the workbook that shows who is at work at one moment. build() loads the date's data for
 * all departments together, runs presence::judge over their people and keeps one row of counts and
 * lists per department; fill() then writes these rows to the summary sheet "Rep" and the four name
 * sheets. Judging is complete before the workbook is made, so the errors gathered on the way can
 * be added once the tables are filled. Row 7 is the first data row and the format pattern on all
 * five sheets.
 */
#include "reports/PresentBook.h"

#include "reports/DateLoader.h"

#include "timeacc/TimeMath.h"

#include "common/DayCount.h"

#include <QDateTime>

namespace reports::present {

// An underscore stands between hours and minutes because Windows allows no colon in file names.
QString fileName(const QDateTime &moment, const QString &department)
{
    QString name = QStringLiteral("Наличие сотрудников ") + moment.toString(QStringLiteral("dd.MM.yyyy hh_mm"));
    if (!department.isEmpty())
        name += QLatin1Char(' ') + department;
    return name;
}

namespace {

// row is the sheet's next free row and moves on by the rows written. The numbering follows from
// it: three people of the first department fill rows 7 to 9 as 1 to 3, and the next department
// starts in row 10 with 4.
void writeList(common::Worksheet &sheet, int &row, const QString &department, const QVector<presence::Row> &rows)
{
    if (rows.isEmpty())
        return;
    const int n = int(rows.size());
    common::Block block(n, 6);
    for (int i = 0; i < n; ++i) {
        block(i + 1, 1) = row - 6 + i;
        block(i + 1, 2) = department;
        for (int c = 0; c < 4 && c < rows[i].size(); ++c)
            block(i + 1, c + 3) = rows[i][c];
    }
    // Once the first department is written, row 7 holds its data and the copy repeats that over
    // the new rows; setBlock has to come second to replace all six cells.
    sheet.copyRange(common::Range(7, 1, 7, 6), common::Range(row, 1, row + n - 1, 6));
    sheet.setBlock(row, 1, block);
    row += n;
}

} // namespace

void fill(common::Workbook &wb, const Titles &t, const QVector<Department> &deps)
{
    common::Worksheet &rep = wb.sheet(QStringLiteral("Rep"));
    common::Worksheet &absent = wb.sheet(QStringLiteral("Absent"));
    common::Worksheet &shedul = wb.sheet(QStringLiteral("Shedul"));
    common::Worksheet &present = wb.sheet(QStringLiteral("Present"));
    common::Worksheet &ill = wb.sheet(QStringLiteral("Ill"));

    for (common::Worksheet *s : {&rep, &absent, &shedul, &present, &ill})
        s->setValue(2, 1, t.department);
    // For Russian just the titles in row 1 are set and the template's captions stay; Ukrainian
    // replaces those too.
    if (t.rus) {
        rep.setValue(1, 1, QString(QStringLiteral("Наличие сотрудников на рабочих местах ") + t.moment));
        absent.setValue(1, 1, QString(QStringLiteral("Список отсутствующих по невыясненным причинам ") + t.moment));
        shedul.setValue(1, 1, QString(QStringLiteral("Список присутствующих вне графика ") + t.moment));
        present.setValue(1, 1, QString(QStringLiteral("Список всех присутствующих ") + t.moment));
        ill.setValue(1, 1, QString(QStringLiteral("Список отсутствующих по уважительным причинам ") + t.moment));
    } else {
        rep.setValue(1, 1, QString(QStringLiteral("Присутність працівників на робочих місцях ") + t.moment));
        absent.setValue(1, 1, QString(QStringLiteral("Перелік відсутніх з нез'ясованих причин ") + t.moment));
        shedul.setValue(1, 1, QString(QStringLiteral("Перелік присутніх поза графіком ") + t.moment));
        present.setValue(1, 1, QString(QStringLiteral("Перелік всіх присутніх ") + t.moment));
        ill.setValue(1, 1, QString(QStringLiteral("Перелік відсутніх з поважних причин ") + t.moment));
        const QList<QPair<QPair<int, int>, const char *>> caps = {
            {{4, 1}, "Підрозділ"},          {{4, 2}, "Фактична чисельність"}, {{4, 3}, "Повинні бути присутніми за графіком"},
            {{4, 4}, "Присутні на території"}, {{4, 6}, "Відсутні"},          {{5, 4}, "за графіком"},
            {{5, 5}, "поза графіком"},       {{5, 6}, "обідня перерва"},      {{5, 7}, "з поважних причин"},
            {{5, 8}, "з нез'ясованих причин"}, {{5, 9}, "всього"}};
        for (const auto &c : caps)
            rep.setValue(c.first.first, c.first.second, QString::fromUtf8(c.second));
        for (common::Worksheet *s : {&absent, &shedul, &present, &ill}) {
            s->setValue(4, 2, QStringLiteral("Підрозділ"));
            s->setValue(4, 4, QStringLiteral("ПІБ"));
            s->setValue(4, 5, QStringLiteral("Посада"));
            // Column 6 takes the last field of a presence::Row: the reason on "Ill", the shift's
            // hours on the others.
            s->setValue(4, 6, s == &ill ? QStringLiteral("Причина відсутності") : QStringLiteral("Графік"));
        }
    }

    const int n = int(deps.size());
    // One row per department and one for the totals: three departments take rows 7 to 9 and the
    // total row 10. With none, row 7 itself becomes the total.
    rep.copyRange(common::Range(7, 1, 7, 9), common::Range(7, 1, n + 7, 9));
    if (n > 0) {
        common::Block block(n, 9);
        for (int i = 0; i < n; ++i) {
            const presence::Counts &c = deps[i].counts;
            const int r = i + 1;
            block(r, 1) = deps[i].name;
            block(r, 2) = c.staff;
            block(r, 3) = c.due;
            block(r, 4) = c.inSched;
            block(r, 5) = c.outSched;
            block(r, 6) = c.lunch;
            block(r, 7) = c.excused;
            block(r, 8) = c.absent;
            // Everyone due but not in, whatever the reason. Someone who is out while no shift of
            // his covers the moment is counted in staff alone.
            block(r, 9) = c.lunch + c.absent + c.excused;
        }
        rep.setBlock(7, 1, block);
    }
    const int total = n + 7;
    rep.setValue(total, 1, QStringLiteral("ИТОГО"));
    for (int col = 2; col <= 9; ++col) {
        const QString letter = common::columnName(col);
        // Three departments give "=SUM(B7:B9)" in B10. With none the range would be B7:B6 and take
        // in the total's own cell, so a plain 0 is written.
        if (n > 0)
            rep.setValue(total, col, common::CellValue::formula(QStringLiteral("=SUM(%1%2:%1%3)").arg(letter).arg(7).arg(n + 6)));
        else
            rep.setValue(total, col, 0);
    }
    for (int col : {1, 3, 4, 9})
        rep.setBold(common::Range::cell(total, col));

    // The lists differ in length, so each sheet keeps its own next row across the departments.
    int rowA = 7, rowS = 7, rowP = 7, rowI = 7;
    for (const Department &d : deps) {
        writeList(absent, rowA, d.name, d.lists.absent);
        writeList(shedul, rowS, d.name, d.lists.shedul);
        writeList(present, rowP, d.name, d.lists.present);
        writeList(ill, rowI, d.name, d.lists.ill);
    }
}

timeacc::RunSetup runSetup(const QString &progDir, const QString &reportsPath)
{
    timeacc::RunSetup setup;
    setup.progDir = progDir;
    setup.reportsPath = reportsPath;
    setup.templateName = QStringLiteral("Template_Present.xlsx");
    setup.templateMissing = QStringLiteral("Шаблон отчёта не найден!");
    setup.wrongTemplate = QStringLiteral("Шаблон неверного формата! Обратитесь к администратору.");
    // fill() opens these five sheets by name, so a renamed sheet has to change in both places.
    setup.sheets = {QStringLiteral("Rep"), QStringLiteral("Absent"), QStringLiteral("Shedul"), QStringLiteral("Present"),
                    QStringLiteral("Ill")};
    setup.cannotCreate = [](const QString &path, const QString &) {
        return QStringLiteral("Не удалось создать файл \"%1\"!").arg(path);
    };
    return setup;
}

Result build(timeacc::ReportRun &run, db::Connection &conn, db::Transaction &tr, const Request &req,
             const QList<timeacc::Department> &deps)
{
    run.status(QStringLiteral("Идет построение отчета ..."));
    const DateRun read = loadDateRun(conn, tr, deps, req.date, req.order);
    const DateData &data = read.data;
    QStringList errors;
    QVector<Department> rows;
    // A moment still to come judges nobody: nobody is present or absent yet.
    const bool ahead = req.now != 0 && timeacc::toMsec(req.moment) > timeacc::toMsec(req.now);
    for (int k = 0; k < int(deps.size()); ++k) {
        const timeacc::Department &dep = deps[k];
        run.status(dep.name);
        run.progress(k, int(deps.size()));
        const QVector<timeacc::StaffMember> people = read.staff.value(dep.code);
        Department row;
        row.name = dep.name;
        // Set before the loop, so a moment still to come shows the staff number beside zeros in
        // the other columns.
        row.counts.staff = int(people.size());
        QStringList depErrors;
        for (const timeacc::StaffMember &m : people) {
            if (ahead)
                break;
            const Person who{dep.name, m.tabn, m.fio, data.jobOnDate.value(m.userId), m.vip};
            presence::judge(who, data.days.value(m.userId), req.moment, req.rus, row.counts, row.lists, depErrors);
        }
        // A blank line and the department's name head its errors; a department without errors adds
        // nothing.
        if (!depErrors.isEmpty())
            errors << QString() << dep.name << depErrors;
        rows.append(row);
    }
    const QDateTime when = common::fromDayCount(req.moment);
    Titles titles;
    titles.moment = when.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    titles.department = req.department;
    titles.rus = req.rus;
    run.status(QStringLiteral("Запись отчета ..."));
    Result out;
    out.path = run.makeWorkbook(fileName(when, req.department), QString(), [&](common::Workbook &wb) {
        fill(wb, titles, rows);
        timeacc::fitCaptions(wb);
        if (!errors.isEmpty()) {
            run.addError(QStringLiteral("Список ошибок при составлении отчета \"Наличие сотрудников на рабочих местах\" ")
                         + req.date.toString(QStringLiteral("dd.MM.yyyy")));
            for (const QString &e : std::as_const(errors))
                run.addError(e);
        }
    });
    // The caller gets the error lines only along with a workbook; with an empty path out.errors
    // stays empty.
    if (!out.path.isEmpty() && !errors.isEmpty())
        out.errors = QStringList{QString()} + errors;
    return out;
}

} // namespace reports::present
