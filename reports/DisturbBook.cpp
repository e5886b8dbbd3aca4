/*
 * Builds the violators workbook for one date. build reads the date's data, walks the departments
 * and their staff, and lets discipline::check append rows to one shared Lists, while days not
 * judged yet are gathered apart. Only then is the workbook made: the run service gets a callback
 * that fills the four sheets, with titles that titlesOf derives from the request. The sheet names,
 * the heads in rows 1 to 5 and the first list row 7 must agree with the template.
 */
#include "reports/DisturbBook.h"

#include "reports/DateLoader.h"

namespace reports::disturb {

// The prefix and the department each bring their own trailing space, so without a department the
// date follows the prefix after a single space.
QString fileName(const QString &department, const QDate &date)
{
    QString name = QStringLiteral("Списки нарушителей ");
    if (!department.isEmpty())
        name += department + QLatin1Char(' ');
    name += date.toString(QStringLiteral("dd.MM.yyyy"));
    return name;
}

namespace {

// Copies the template's row 7 down to row n + 6, then writes the cells over it in one block: three
// rows take rows 7 to 9. The copy comes first, while row 7 is still the untouched pattern. An
// empty list leaves that row as the template has it.
void writeList(common::Worksheet &sheet, int columns, const QVector<discipline::Row> &rows)
{
    if (rows.isEmpty())
        return;
    const int n = int(rows.size());
    sheet.copyRange(common::Range(7, 1, 7, columns), common::Range(7, 1, n + 6, columns));
    common::Block block(n, columns);
    // The block counts from 1, the rows from 0. A row shorter than `columns` leaves its last cells
    // unset; cells beyond it are dropped.
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < columns && c < rows[i].size(); ++c)
            block(i + 1, c + 1) = rows[i][c];
    }
    sheet.setBlock(7, 1, block);
}

} // namespace

void fill(common::Workbook &wb, const Titles &t, const discipline::Lists &lists, const QString &leftOut)
{
    common::Worksheet &late = wb.sheet(QStringLiteral("Late"));
    common::Worksheet &goHome = wb.sheet(QStringLiteral("GoHome"));
    common::Worksheet &absent = wb.sheet(QStringLiteral("Absent"));
    common::Worksheet &shedul = wb.sheet(QStringLiteral("Shedul"));
    auto tr = [&](const char *ru, const char *uk) { return t.rus ? QString::fromUtf8(ru) : QString::fromUtf8(uk); };
    const QString date = t.date.toString(QStringLiteral("dd.MM.yyyy"));

    for (common::Worksheet *s : {&late, &goHome, &absent, &shedul}) {
        if (!t.department.isEmpty())
            s->setValue(2, 1, t.department);
        s->setValue(4, 2, tr("Подразделение", "Підрозділ"));
        s->setValue(4, 5, tr("ФИО", "ПІБ"));
        s->setValue(4, 6, tr("Должность", "Посада"));
    }
    late.setValue(1, 1, QString(tr("Список опоздавших  ", "Перелік працівників, що запізнилися  ") + date));
    goHome.setValue(1, 1, QString(tr("Список ушедших раньше окончания рабочего дня  ",
                             "Перелік працівників, що передчасно закінчили робочий день  ") + date));
    absent.setValue(1, 1, QString(tr("Список отсутствующих  ", "Перелік відсутніх  ") + date));
    shedul.setValue(1, 1, QString(tr("Список приходивших вне графика  ", "Перелік працівників, що приходили поза графіком  ") + date));
    // The minutes arrive negative, as the rule holds them, so the sign is dropped for display: -10
    // is written as 10.
    if (t.roomIn != 0)
        late.setValue(3, 1, QString(tr("время до раздевалки = ", "час до роздягальні = ") + QString::number(std::abs(t.roomIn))
                                 + tr(" мин.", " хв.")));
    if (t.roomOut != 0)
        goHome.setValue(3, 1, QString(tr("время до раздевалки = ", "час до роздягальні = ") + QString::number(std::abs(t.roomOut))
                                  + tr(" мин.", " хв.")));
    late.setValue(4, 7, tr("Время прихода", "Час приходу"));
    late.setValue(4, 9, tr("Опоздание на ", "Запізнення на"));
    goHome.setValue(4, 7, tr("Время ухода", "Час виходу"));
    goHome.setValue(4, 9, tr("Раньше на ", "Раніше на "));
    for (common::Worksheet *s : {&late, &goHome}) {
        s->setValue(4, 10, tr("Длительность увольнительной", "Тривалість записки про звільнення"));
        s->setValue(5, 10, tr("оплачиваемая", "оплачувана"));
        s->setValue(5, 11, tr("неоплачиваемая", "не оплачувана"));
        s->setValue(4, 12, tr("Прогул (неподтвержденное отсутствие)", "Прогул (непідтверджена відстутність)"));
    }
    absent.setValue(4, 7, tr("График", "Графік"));
    shedul.setValue(4, 7, tr("График", "Графік"));
    shedul.setValue(4, 8, tr("Приход", "Вхід"));
    shedul.setValue(4, 9, tr("Уход", "Вихід"));

    writeList(late, 12, lists.late);
    writeList(absent, 7, lists.absent);
    writeList(goHome, 12, lists.goHome);
    writeList(shedul, 9, lists.shedul);
    // Under the first list's title and department, on its first page.
    timeacc::putNotJudgedLine(late, 3, leftOut);
}

timeacc::RunSetup runSetup(const QString &progDir, const QString &reportsPath)
{
    timeacc::RunSetup setup;
    setup.progDir = progDir;
    setup.reportsPath = reportsPath;
    setup.templateName = QStringLiteral("Template_Late.xlsx");
    setup.templateMissing = QStringLiteral("Шаблон отчета 'Template_Late.xlsx' не найден!");
    setup.wrongTemplate = QStringLiteral("Шаблон не верного формата! Обратитесь к администратору.");
    // These must be the names fill looks up with wb.sheet.
    setup.sheets = {QStringLiteral("Late"), QStringLiteral("GoHome"), QStringLiteral("Absent"), QStringLiteral("Shedul")};
    setup.cannotCreate = [](const QString &path, const QString &) {
        return QStringLiteral("Не удалось создать файл \"%1\"!").arg(path);
    };
    return setup;
}

// The cloakroom minutes are passed on only when the fixed threshold is in use and negative. With
// lateFromSchedule off, lateMinutes -10 gives roomIn -10 and 5 gives 0; with it on, roomIn is 0
// whatever lateMinutes holds.
Titles titlesOf(const Request &req)
{
    Titles t;
    t.date = req.date;
    t.department = req.department;
    t.rus = req.rules.rus;
    t.roomIn = !req.rules.lateFromSchedule && req.rules.lateMinutes < 0 ? req.rules.lateMinutes : 0;
    t.roomOut = !req.rules.earlyFromSchedule && req.rules.earlyMinutes < 0 ? req.rules.earlyMinutes : 0;
    return t;
}

// Only loadDateRun uses conn and tr; judging and writing work from the loaded data. One Lists
// serves the whole run, so its counters carry over from department to department.
Result build(timeacc::ReportRun &run, db::Connection &conn, db::Transaction &tr, const Request &req,
             const QList<timeacc::Department> &deps)
{
    run.status(QStringLiteral("Чтение данных ..."));
    const DateRun read = loadDateRun(conn, tr, deps, req.date, req.order);
    const DateData &data = read.data;
    discipline::Lists lists;
    timeacc::NotJudged left(req.now);
    for (int k = 0; k < int(deps.size()); ++k) {
        const timeacc::Department &d = deps[k];
        run.status(d.name);
        run.progress(k, int(deps.size()));
        // A department without a staff entry gives an empty list, and an employee without loaded
        // data a default PersonDay, so neither stops the run.
        for (const timeacc::StaffMember &m : read.staff.value(d.code)) {
            const PersonDay day = data.days.value(m.userId);
            const Person who{d.name, m.tabn, m.fio, data.jobNames.value(m.professionId), m.vip};
            if (!discipline::judged(who, day, req.now)) {
                // Not judged yet: nobody is late, early, absent or outside the schedule yet. Only
                // the days that could put a row on the lists once judged are left out.
                if (discipline::canShow(who, day))
                    left.add(m.userId, discipline::closes(who, day));
                continue;
            }
            discipline::check(who, day, req.rules, lists);
        }
    }
    run.status(QStringLiteral("Запись отчета ..."));
    Result out;
    run.leftOut(left);
    out.path = run.makeWorkbook(fileName(req.department, req.date), QString(), [&](common::Workbook &wb) {
        fill(wb, titlesOf(req), lists, left.text(req.rules.rus));
        timeacc::fitCaptions(wb);
        for (const QString &e : std::as_const(lists.errors))
            run.addError(e);
    });
    // Without a saved workbook the result stays empty, error lines included.
    if (!out.path.isEmpty())
        out.errors = lists.errors;
    return out;
}

} // namespace reports::disturb
