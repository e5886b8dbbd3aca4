// The attendance timesheet's workbooks on a sample month, read back by an independent reader
// (openpyxl through the system's python3): the header, each employee's two-row block with its
// typed figures, the merged headings, the signature and footer rows, the hidden block sheet
// and the error sheet.
#include "timeacc/Tabel1Book.h"
#include "personnel/ServiceHistory.h"
#include "timeacc/tests/TimesheetBooks.h"

#include "common/Clock.h"
#include "core/tests/GlobalsGuard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <tuple>

using namespace timeacc;

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
const QDate kMonth(2024, 3, 1);

struct Book
{
    QJsonObject json;
    QJsonObject sheet(const QString &name) const { return json.value(u"book"_qs).toObject().value(name).toObject(); }
    QJsonArray cell(const QString &sheetName, const QString &address) const
    {
        return sheet(sheetName).value(u"cells"_qs).toObject().value(address).toArray();
    }
    // "number", "text", "date", or "empty" for a cell without a value.
    QString kind(const QString &sheetName, const QString &address) const
    {
        const QJsonArray c = cell(sheetName, address);
        return c.size() == 2 ? c.at(0).toString() : u"empty"_qs;
    }
    QJsonValue val(const QString &sheetName, const QString &address) const
    {
        const QJsonArray c = cell(sheetName, address);
        return c.size() == 2 ? c.at(1) : QJsonValue();
    }
};

Book readBack(const QString &path)
{
    QProcess p;
    p.start(kPython, {QStringLiteral(KORV_DUMP_SCRIPT), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("openpyxl could not read %s: %s", qPrintable(path), p.readAllStandardError().constData());
    return {QJsonDocument::fromJson(p.readAllStandardOutput()).object()};
}

QString letter(int col)
{
    QString s;
    for (; col > 0; col = (col - 1) / 26)
        s.prepend(QChar(u'A' + (col - 1) % 26));
    return s;
}

int columnOf(const QString &letters)
{
    int c = 0;
    for (QChar ch : letters)
        c = c * 26 + (ch.unicode() - u'A' + 1);
    return c;
}

// Splits "AB12" into column and row.
std::pair<int, int> cellOf(const QString &address)
{
    const qsizetype digits = address.indexOf(QRegularExpression(u"[0-9]"_qs));
    return {columnOf(address.left(digits)), address.mid(digits).toInt()};
}

// The wrapped captions of the header rows 4-6 whose longest word would not fit the width of
// their cell or merged area, so that the spreadsheet breaks the word: each as "C5 word". The
// letters are measured wide, as a broad sans font's (0.6 em, bold 0.65), against the columns'
// pixels at the default font's 7 px a character and 5 px of margin.
QStringList brokenCaptions(const Book &b, const QString &sheetName)
{
    const QJsonObject sheet = b.sheet(sheetName);
    const QJsonObject widths = sheet.value(u"widths"_qs).toObject();
    const QJsonObject wrapped = sheet.value(u"wrapped"_qs).toObject();
    QStringList out;
    for (auto it = wrapped.begin(); it != wrapped.end(); ++it) {
        const auto [col, row] = cellOf(it.key());
        if (row < 4 || row > 6)
            continue;
        int c1 = col, c2 = col;
        for (const QJsonValue &m : sheet.value(u"merges"_qs).toArray()) {
            const QStringList ends = m.toString().split(u':');
            const auto [mc1, mr1] = cellOf(ends.first());
            const auto [mc2, mr2] = cellOf(ends.last());
            if (mc1 == col && mr1 == row)
                c1 = mc1, c2 = mc2;
        }
        double px = 0;
        for (int c = c1; c <= c2; ++c)
            px += widths.value(letter(c)).toDouble(8.43) * 7 + 5;
        const QJsonArray font = it.value().toArray();
        const double perLetter = font.at(0).toDouble() * 96 / 72 * (font.at(1).toBool() ? 0.65 : 0.6);
        const QJsonValue v = b.val(sheetName, it.key());
        const QString text = v.isString() ? v.toString() : QString::number(v.toDouble());
        for (const QString &word : text.split(QRegularExpression(u"\\s+"_qs), Qt::SkipEmptyParts))
            if (word.size() * perLetter + 6 > px)
                out << it.key() + u' ' + word;
    }
    return out;
}

} // namespace

class TestTabel1Book : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

    tests::SampleMonth m;
    QTemporaryDir prog;   // the program folder with the template

    using Outcome = tests::BookRun;

    // Every run into the same reports folder: a run replaces the workbook of the run before.
    Outcome run(const tabel1::Request &req)
    {
        return tests::runBook(tests::attendanceSetup(prog.path() + u'/', m.files.path() + u'/'), [&](ReportRun &r) {
            tabel1::build(r, *m.tab, m.office->dm->pFIBdbUrv, m.office->dm->pFIBTrUrvSel, req);
        });
    }

    tabel1::Request request() const
    {
        tabel1::Request req;
        req.month = kMonth;
        req.settings.nightOn = req.settings.evenOn = true;
        req.settings.nightBeg = 22 * kHour;
        req.settings.nightLen = 8 * kHour;
        req.settings.evenBeg = 18 * kHour;
        req.settings.evenLen = 4 * kHour;
        req.versionText = u"Версия 1.2.3.4"_qs;
        return req;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(kPython), "python3 of the system is needed (python3-openpyxl)");
        QVERIFY(QFile::copy(QStringLiteral(KORV_TEMPLATE), prog.path() + u"/Template_Tabel.xlsx"_qs));
        m.open(kMonth, 30, 4343);
        DTab = m.tab.get();
    }
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void cleanupTestCase()
    {
        DTab = nullptr;
        m.close();
    }

    // One employee with every optional column kept: the layout's own column letters.
    void oneEmployeeAllColumns()
    {
        tabel1::Request req = request();
        req.scope = tabel1::Request::Scope::Employee;
        req.userId = m.sample.firstUserId + 5;   // the business trip of three working days
        req.showNumber = req.showBrigade = true;
        const Outcome out = run(req);
        QCOMPARE(out.results.size(), 1);
        QVERIFY2(out.errors.isEmpty(), qPrintable(out.errors.join(u'\n')));
        const Book b = readBack(out.results.first());

        QCOMPARE(b.json.value(u"sheets"_qs).toArray().toVariantList(), QVariantList({u"Tab"_qs, u"Error"_qs, u"Form"_qs}));
        QCOMPARE(b.sheet(u"Form"_qs).value(u"state"_qs).toString(), u"hidden"_qs);
        QCOMPARE(b.val(u"Tab"_qs, u"C2"_qs).toString(), u"за Март 2024"_qs);
        // E and F always go; B and D stay. The six totals columns from AC, the total at AI,
        // every heading over its figures.
        const QString total = u"AI"_qs;
        QCOMPARE(b.sheet(u"Tab"_qs).value(u"maxColumn"_qs).toInt(), 35);
        QCOMPARE(b.val(u"Tab"_qs, u"AI4"_qs).toString(), u"Всего, дн."_qs);
        QCOMPARE(b.val(u"Tab"_qs, u"AB4"_qs).toString(), u"Неявки (дни/часы)"_qs);
        QVERIFY(b.sheet(u"Tab"_qs).value(u"merges"_qs).toArray().contains(u"AB4:AH4"_qs));
        QVERIFY(b.sheet(u"Tab"_qs).value(u"merges"_qs).toArray().contains(u"AI4:AI6"_qs));
        QCOMPARE(b.val(u"Tab"_qs, u"AC5"_qs).toString(), u"Отпуск"_qs);
        QCOMPARE(b.val(u"Tab"_qs, u"AE5"_qs).toString(), u"Командировка"_qs);
        QCOMPARE(b.val(u"Tab"_qs, u"AH5"_qs).toString(), u"Потери рабочего времени"_qs);
        QCOMPARE(b.val(u"Tab"_qs, u"D4"_qs).toString(), u"Бригада"_qs);

        // The block: number and days as numbers, the personnel number as text.
        QCOMPARE(b.cell(u"Tab"_qs, u"A7"_qs), (QJsonArray{u"number"_qs, 1}));
        QCOMPARE(b.kind(u"Tab"_qs, u"B7"_qs), u"text"_qs);
        QVERIFY(!b.val(u"Tab"_qs, u"C7"_qs).toString().isEmpty());
        QVERIFY(!b.val(u"Tab"_qs, u"C8"_qs).toString().isEmpty());   // the job
        // Days 1..15 over 16..31 in E..S; day 1 of March 2024 a Friday at work, 2 a Saturday,
        // the trip on 6, 7 and 11 March; the cell after day 15 is a dash.
        QVERIFY(b.val(u"Tab"_qs, u"E7"_qs).toString().contains(u':'));
        QCOMPARE(b.val(u"Tab"_qs, u"F7"_qs).toString(), u"В"_qs);
        QVERIFY(b.val(u"Tab"_qs, u"J7"_qs).toString().startsWith(u"К "_qs));
        QCOMPARE(b.val(u"Tab"_qs, u"T7"_qs).toString(), u"-"_qs);
        QCOMPARE(b.cell(u"Tab"_qs, u"U7"_qs), (QJsonArray{u"number"_qs, 20}));
        QVERIFY(b.val(u"Tab"_qs, u"V7"_qs).toString().startsWith(u"план "_qs));
        // The trip: three days among the worked absences, none in a totals column (the trip
        // holds none of this timesheet), once in the all-days total, which holds every day of
        // the month once.
        QCOMPARE(b.cell(u"Tab"_qs, u"AA7"_qs), (QJsonArray{u"number"_qs, 3}));
        QCOMPARE(b.kind(u"Tab"_qs, u"AE7"_qs), u"empty"_qs);
        QCOMPARE(b.cell(u"Tab"_qs, u"AB7"_qs), (QJsonArray{u"number"_qs, 11}));   // days off, 8 March among them
        QCOMPARE(b.cell(u"Tab"_qs, u"AI7"_qs), (QJsonArray{u"number"_qs, 31}));
        QCOMPARE(b.kind(u"Tab"_qs, u"AI8"_qs), u"number"_qs);

        // Signature two rows below the block, the footer from four rows below it.
        QCOMPARE(b.val(u"Tab"_qs, u"A10"_qs).toString(), u"Начальник подразделения  ___________________  /___________/"_qs);
        QCOMPARE(b.val(u"Tab"_qs, u"A12"_qs).toString(), u"Табельщик (мастер)  ___________________  /___________/"_qs);
        QVERIFY(b.val(u"Tab"_qs, u"A14"_qs).toString().startsWith(u"Сформирован "_qs));
        QCOMPARE(b.val(u"Tab"_qs, u"A15"_qs).toString(), u"за Март 2024"_qs);
        QVERIFY(b.val(u"Tab"_qs, u"A16"_qs).toString().startsWith(u"ночные: с 22:00 по 06:00"_qs));
        QVERIFY(b.val(u"Tab"_qs, u"A17"_qs).toString().startsWith(u"Вечерние: с 18:00 по 22:00"_qs));
        QCOMPARE(b.val(u"Tab"_qs, u"A18"_qs).toString(), u"Версия ПО \"Корвантис\" 1.2.3.4"_qs);
    }

    // A department with the optional columns dropped: letters move left, the figures stay
    // typed; the employees' error lines go to the error sheet.
    void departmentColumnsDropped()
    {
        tabel1::Request req = request();
        req.scope = tabel1::Request::Scope::Department;
        req.department = m.departmentOf(m.sample.firstUserId);
        req.showNumber = req.showBrigade = false;
        req.settings.nightOn = req.settings.evenOn = false;
        const Outcome out = run(req);
        QCOMPARE(out.results.size(), 1);
        const Book b = readBack(out.results.first());
        // B, D, E, F, Y and Z are gone: the days start at C, days worked at S, the total at AE.
        const int total = tabel1::Columns::DaysOff + 6 + 1 - 6;
        QCOMPARE(b.sheet(u"Tab"_qs).value(u"maxColumn"_qs).toInt(), total);
        QCOMPARE(b.val(u"Tab"_qs, letter(total) + u'4').toString(), u"Всего, дн."_qs);
        QCOMPARE(b.val(u"Tab"_qs, u"B4"_qs).toString(), u"Ф.И.О."_qs);
        const QString name = m.office->scalar(u"select NAME from DEPARTMENT where CODE = :pC"_qs, {{u"pC"_qs, req.department}}).toString();
        QCOMPARE(b.val(u"Tab"_qs, u"B3"_qs).toString(), name);
        int blocks = 0;
        for (int row = 7; b.kind(u"Tab"_qs, u"A"_qs + QString::number(row))== u"number"_qs; row += 2) {
            ++blocks;
            QCOMPARE(b.val(u"Tab"_qs, u"A"_qs + QString::number(row)).toInt(), blocks);
            const QString worked = b.kind(u"Tab"_qs, u"S"_qs + QString::number(row));
            QVERIFY(worked == u"empty"_qs || worked == u"number"_qs);
            const QString all = letter(total) + QString::number(row);
            QCOMPARE(b.kind(u"Tab"_qs, all), u"number"_qs);
            QVERIFY2(b.val(u"Tab"_qs, all).toInt() <= 31, qPrintable(QString::number(b.val(u"Tab"_qs, all).toInt())));
        }
        QVERIFY(blocks > 0);
        const QJsonObject err = b.sheet(u"Error"_qs).value(u"cells"_qs).toObject();
        if (!err.isEmpty()) {
            QCOMPARE(b.val(u"Error"_qs, u"A1"_qs).toString(), u"Список ошибок при составлении табеля"_qs);
            QVERIFY(err.contains(u"A3"_qs));
        }
    }

    // One brigade: a member whose membership ended on the 12th and began again on the 20th
    // has one block with dashes on the days between, under the job he had in the month though
    // he was moved since; the title names the brigade's department and the brigade, the file
    // the brigade as the dialog lists it.
    void oneBrigade()
    {
        const int dep = m.departmentOf(m.sample.firstUserId);
        const int first = m.sample.firstUserId;
        const QString depName = m.office->scalar(u"select NAME from DEPARTMENT where CODE = :pC"_qs, {{u"pC"_qs, dep}}).toString().trimmed();
        m.addBrigade(900, u"Б9"_qs, u"Сварщики"_qs, dep);
        m.addMember(901, 900, first, QDate(2024, 1, 1), QDate(2024, 3, 12));
        m.addMember(902, 900, first, QDate(2024, 3, 20));
        m.addMember(903, 900, first + 1, QDate(2024, 2, 1));
        // Someone who left before the month is no member of it.
        m.addMember(904, 900, first + 2, QDate(2024, 1, 1), QDate(2024, 2, 29));
        // The first member was made a foreman in May: March keeps his job of then.
        m.office->exec(u"update PERS_HISTORY set PROFESSION_ID = (select min(PROFESSION_ID) from PROFESSION) "
                       "where USER_ID = :u and DATE_END is null"_qs, {{u"u"_qs, first}});
        const QString oldJob = m.office->scalar(u"select min(NAME) from PROFESSION where PROFESSION_ID = (select min(PROFESSION_ID) from PROFESSION)"_qs).toString();
        m.office->exec(u"insert into PROFESSION (PROFESSION_ID, NAME) values (931, 'Бригадир сварщиков')"_qs);
        m.office->exec(u"update PERS_HISTORY set DATE_END = :d where USER_ID = :u and DATE_END is null"_qs,
                       {{u"u"_qs, first}, {u"d"_qs, QDate(2024, 4, 30)}});
        m.office->exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DEPARTMENT_ID, PROFESSION_ID) "
                       "values (gen_id(GEN_HISTORY, 1), :u, :d, :dep, 931)"_qs,
                       {{u"u"_qs, first}, {u"d"_qs, QDate(2024, 5, 1)}, {u"dep"_qs, dep}});
        m.office->exec(u"update PERSONNEL set PROFESSION_ID = 931 where USER_ID = :u"_qs, {{u"u"_qs, first}});
        tabel1::Request req = request();
        req.scope = tabel1::Request::Scope::Brigade;
        req.brigade = 900;
        req.brigadeName = depName + u" / Б9 Сварщики"_qs;
        req.showNumber = req.showBrigade = true;
        const Outcome out = run(req);
        QCOMPARE(out.results.size(), 1);
        QVERIFY2(out.results.first().endsWith(u'/' + depName + u" Б9 Сварщики Табель за 3-2024.xlsx"_qs),
                 qPrintable(out.results.first()));
        const Book b = readBack(out.results.first());
        QCOMPARE(b.val(u"Tab"_qs, u"C3"_qs).toString(), depName + u" (бригада Б9 Сварщики)"_qs);
        QCOMPARE(b.val(u"Tab"_qs, u"A9"_qs).toInt(), 2);
        QCOMPARE(b.kind(u"Tab"_qs, u"A11"_qs), u"empty"_qs);   // two blocks, then the signature row
        QCOMPARE(b.val(u"Tab"_qs, u"D7"_qs).toString(), u"Б9 Сварщики"_qs);
        // The first member (by name either block): days 13..15 on row 1 (Q..S), 16..19 on row 2 (E..H).
        const int row = m.office->scalar(u"select F_NAME from PERSONNEL where USER_ID = :pU"_qs, {{u"pU"_qs, m.sample.firstUserId}})
                                    .toString()
                                    .trimmed()
                    == b.val(u"Tab"_qs, u"C7"_qs).toString().section(u' ', 0, 0)
            ? 7
            : 9;
        QCOMPARE(b.val(u"Tab"_qs, u"C"_qs + QString::number(row + 1)).toString(), oldJob);
        for (const QString &c : {u"Q"_qs, u"R"_qs, u"S"_qs})
            QCOMPARE(b.val(u"Tab"_qs, c + QString::number(row)).toString(), u"-"_qs);
        for (const QString &c : {u"E"_qs, u"F"_qs, u"G"_qs, u"H"_qs})
            QCOMPARE(b.val(u"Tab"_qs, c + QString::number(row + 1)).toString(), u"-"_qs);
        QVERIFY(b.val(u"Tab"_qs, u"I"_qs + QString::number(row + 1)).toString() != u"-"_qs);   // the 20th
    }

    // Every department of the sample: one workbook each, every one readable.
    void allDepartments()
    {
        tabel1::Request req = request();
        req.scope = tabel1::Request::Scope::All;
        req.operDeps = u"ALL"_qs;
        const Outcome out = run(req);
        QCOMPARE(out.results.size(), m.sample.departments);
        QCOMPARE(QSet<QString>(out.results.cbegin(), out.results.cend()).size(), out.results.size());
        // The sample's missing exit and entry are error lines: the department's workbook lists
        // them on its error sheet under the title, and the run's list names the department.
        int withErrors = 0;
        for (const QString &path : out.results) {
            const Book b = readBack(path);
            QCOMPARE(b.val(u"Tab"_qs, u"C2"_qs).toString(), u"за Март 2024"_qs);
            if (b.kind(u"Error"_qs, u"A3"_qs) == u"text"_qs) {
                ++withErrors;
                QCOMPARE(b.val(u"Error"_qs, u"A1"_qs).toString(), u"Список ошибок при составлении табеля"_qs);
                QVERIFY(b.val(u"Error"_qs, u"A3"_qs).toString().contains(u" - не найден "_qs));
            }
        }
        QVERIFY(withErrors > 0);
        QCOMPARE(withErrors, 1);
        QVERIFY(!out.shownErrors.filter(u" - не найден "_qs).isEmpty());
    }

    // The month is read before the first department's workbook: the bar has moved by then.
    void barMovesBeforeTheFirstDepartment()
    {
        tabel1::Request req = request();
        req.scope = tabel1::Request::Scope::Department;
        req.department = m.departmentWithStaff();
        const Outcome out = run(req);
        QCOMPARE(out.results.size(), 1);
        const QString name =
            m.office->scalar(u"select NAME from DEPARTMENT where CODE = :c"_qs, {{u"c"_qs, req.department}}).toString();
        const qsizetype at = out.statuses.indexOf(name);
        QVERIFY2(at > 0, qPrintable(out.statuses.join(u" | "_qs)));
        QVERIFY(out.barAtStatus[at] > 0);
    }

    // A department with its brigades on sheets of their own: "B1", "B2" by brigade code before
    // "Tab", each with the header, landscape page, its members' blocks, signature and footer;
    // a member of two brigades in the month on the later one's sheet; "Tab" holds the rest.
    void departmentByBrigade()
    {
        // The department with the most staff over the month, its first three people by name.
        const int dep = m.office->scalar(u"select first 1 DEPARTMENT_ID from PERS_HISTORY where DATE_END is null "
                                       "group by DEPARTMENT_ID order by count(*) desc, DEPARTMENT_ID"_qs)
                            .toInt();
        QVector<StaffMember> staff;
        {
            db::Transaction tr(m.office->tdb.connection(), db::TransactionParams::reading());
            staff = loadDepartmentStaff(m.office->tdb.connection(), tr, {dep}, kMonth, kMonth.addMonths(1).addDays(-1),
                                        StaffOrder::fromSetting(u"FIO"_qs))
                        .value(dep);
        }
        QVERIFY2(staff.size() >= 3, qPrintable(QString::number(staff.size())));
        m.office->exec(u"delete from CLI_IN_BRIG"_qs);
        m.addBrigade(911, u"Б2"_qs, u"Монтажники"_qs, dep);
        m.addBrigade(910, u"Б1"_qs, u"Сварщики"_qs, dep);
        auto member = [&](int code, int brigade, int who, const QDate &from, const QDate &to) {
            m.addMember(code, brigade, staff[who].userId, from, to);
        };
        member(920, 911, 0, QDate(2024, 1, 1), {});
        member(921, 911, 1, QDate(2024, 1, 1), QDate(2024, 3, 5));   // left on the 5th ...
        member(922, 910, 1, QDate(2024, 3, 10), {});                 // ... and joined Б1 on the 10th
        member(923, 911, 2, QDate(2024, 2, 1), QDate(2024, 2, 20));  // before the month: outside

        tabel1::Request req = request();
        req.scope = tabel1::Request::Scope::Department;
        req.department = dep;
        req.brigadeSheets = true;
        req.showNumber = req.showBrigade = true;
        const Outcome out = run(req);
        QCOMPARE(out.results.size(), 1);
        QVERIFY2(out.errors.isEmpty(), qPrintable(out.errors.join(u'\n')));
        const Book b = readBack(out.results.first());
        QCOMPARE(b.json.value(u"sheets"_qs).toArray().toVariantList(),
                 QVariantList({u"B1"_qs, u"B2"_qs, u"Tab"_qs, u"Error"_qs, u"Form"_qs}));
        const QString depName = m.office->scalar(u"select NAME from DEPARTMENT where CODE = :pC"_qs, {{u"pC"_qs, dep}}).toString();
        struct Expect
        {
            QString sheet, title;
            QStringList names;
        };
        QStringList rest;
        for (int i = 2; i < staff.size(); ++i)
            rest << staff[i].fio;
        const QList<Expect> expected = {
            {u"B1"_qs, depName + u"   (бригада Б1 Сварщики)"_qs, {staff[1].fio}},
            {u"B2"_qs, depName + u"   (бригада Б2 Монтажники)"_qs, {staff[0].fio}},
            {u"Tab"_qs, depName + u"   (работа вне бригад)"_qs, rest},
        };
        for (const Expect &e : expected) {
            const QString &sh = e.sheet;
            QCOMPARE(b.val(sh, u"C3"_qs).toString(), e.title);
            QCOMPARE(b.val(sh, u"C2"_qs).toString(), u"за Март 2024"_qs);
            // The header and the totals block of "Tab", the optional columns dropped alike.
            QCOMPARE(b.sheet(sh).value(u"maxColumn"_qs).toInt(), 35);
            QCOMPARE(b.val(sh, u"AI4"_qs).toString(), u"Всего, дн."_qs);
            QCOMPARE(b.val(sh, u"AC5"_qs).toString(), u"Отпуск"_qs);
            QVERIFY(b.sheet(sh).value(u"merges"_qs).toArray().contains(u"AB4:AH4"_qs));
            QCOMPARE(b.sheet(sh).value(u"orientation"_qs).toString(), u"landscape"_qs);
            QCOMPARE(b.sheet(sh).value(u"printTitleRows"_qs).toString(), u"$4:$6"_qs);
            int row = 7;
            for (int i = 0; i < e.names.size(); ++i, row += 2) {
                const QString r = QString::number(row);
                QCOMPARE(b.cell(sh, u"A"_qs + r), (QJsonArray{u"number"_qs, i + 1}));
                QCOMPARE(b.val(sh, u"C"_qs + r).toString(), e.names[i]);
                QCOMPARE(b.kind(sh, u"AI"_qs + r), u"number"_qs);   // all days, a number
                QVERIFY(b.val(sh, u"AI"_qs + r).toInt() <= 31);
                // Each day of the month counts once: every day judged (days 1-15 in E..S of the
                // row, 16-31 in E..T of the next) is in one of the columns that count days (days
                // worked U, days off AB, the totals AC..AH), and once in the total AI.
                static const QStringList notJudged = {u"-"_qs, u"Не выдана карта"_qs, u"Нет графика"_qs, u"Ошибка"_qs, QString()};
                int judged = 0;
                for (int c = columnOf(u"E"_qs); c <= columnOf(u"T"_qs); ++c)
                    for (int rr : {row, row + 1})
                        if ((rr == row + 1 || c < columnOf(u"T"_qs)) && !notJudged.contains(b.val(sh, letter(c) + QString::number(rr)).toString()))
                            ++judged;
                int counted = b.val(sh, u"U"_qs + r).toInt();
                for (int c = columnOf(u"AB"_qs); c <= columnOf(u"AH"_qs); ++c)
                    counted += b.val(sh, letter(c) + r).toInt();
                QCOMPARE(counted, judged);
                QCOMPARE(b.val(sh, u"AI"_qs + r).toInt(), judged);
                if (sh == u"Tab"_qs)
                    QCOMPARE(b.kind(sh, u"D"_qs + r), u"empty"_qs);
                else
                    QCOMPARE(b.val(sh, u"D"_qs + r).toString(), e.title.section(u"(бригада "_qs, 1).chopped(1));
            }
            QCOMPARE(b.kind(sh, u"A"_qs + QString::number(row)), u"empty"_qs);
            QCOMPARE(b.val(sh, u"A"_qs + QString::number(row + 1)).toString(),
                     u"Начальник подразделения  ___________________  /___________/"_qs);
            QVERIFY(b.val(sh, u"A"_qs + QString::number(row + 5)).toString().startsWith(u"Сформирован "_qs));
        }
        // The member who changed brigades shows his whole month: no dashes before the 10th.
        QVERIFY(b.val(u"B1"_qs, u"E7"_qs).toString() != u"-"_qs);
    }

    // The header as printed: the day columns numbered 1-15 over 16-31 as the blocks hold the
    // days, every caption's words whole, and "в т.ч." over the hour kinds that are left when
    // the evening and night columns go.
    void headerAsPrinted_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<bool>("hourKinds");   // night and evening counted
        QTest::addColumn<QString>("inclusive"); // the merged area under "в т.ч."
        QTest::newRow("Russian, every hour kind") << true << true << u"W5:Z5"_qs;
        QTest::newRow("Ukrainian, every hour kind") << false << true << u"W5:Z5"_qs;
        QTest::newRow("no night or evening hours") << true << false << u"W5:X5"_qs;
    }
    void headerAsPrinted()
    {
        QFETCH(bool, russian);
        QFETCH(bool, hourKinds);
        QFETCH(QString, inclusive);
        tabel1::Request req = request();
        req.scope = tabel1::Request::Scope::Employee;
        req.userId = m.sample.firstUserId;
        req.showNumber = req.showBrigade = true;
        req.russian = russian;
        req.settings.nightOn = req.settings.evenOn = hourKinds;
        const Outcome out = run(req);
        QCOMPARE(out.results.size(), 1);
        const Book b = readBack(out.results.first());
        // E and F gone: day 1 over E7, day 16 over E8, day 31 over T8; T7 holds no day.
        for (int d = 1; d <= 31; ++d) {
            const QString at = letter(4 + (d <= 15 ? d : d - 15)) + (d <= 15 ? u'5' : u'6');
            QCOMPARE(b.cell(u"Tab"_qs, at), (QJsonArray{u"number"_qs, d}));
        }
        QCOMPARE(b.val(u"Tab"_qs, u"T5"_qs).toString(), u"X"_qs);
        QVERIFY(b.sheet(u"Tab"_qs).value(u"merges"_qs).toArray().contains(u"E4:T4"_qs));
        QVERIFY(b.val(u"Tab"_qs, u"E4"_qs).toString().startsWith(russian ? u"Отметки "_qs : u"Відмітки "_qs));
        const QStringList broken = brokenCaptions(b, u"Tab"_qs);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u", "_qs)));
        QCOMPARE(b.val(u"Tab"_qs, u"W5"_qs).toString(), u"в т.ч."_qs);
        QVERIFY(b.sheet(u"Tab"_qs).value(u"merges"_qs).toArray().contains(inclusive));
    }

    // A month seen from the morning after its 15th: the days after it are empty in the day grid
    // and count as no truancy, while the plan keeps the whole month's norm. The same month seen
    // after its end calls the days without events truancy.
    void daysAfterTodayNotJudged()
    {
        const int who = m.sample.firstUserId + 20;
        m.office->exec(u"delete from LOGTAB where USER_ID = :pU and DT >= :pD"_qs,
                     {{u"pU"_qs, who}, {u"pD"_qs, QDateTime(QDate(2024, 3, 16), {})}});
        tabel1::Request req = request();
        req.scope = tabel1::Request::Scope::Employee;
        req.userId = who;
        req.showNumber = req.showBrigade = true;

        // Each run replaces the other's file: read each back at once.
        common::setFixedNow(QDateTime(QDate(2024, 4, 2), QTime(9, 0)));
        const Outcome after = run(req);
        QCOMPARE(after.results.size(), 1);
        const Book a = readBack(after.results.first());
        common::setFixedNow(QDateTime(QDate(2024, 3, 16), QTime(10, 0)));
        const Outcome during = run(req);
        QCOMPARE(during.results.size(), 1);
        const Book d = readBack(during.results.first());
        // The run that left days out says so in a row of its own under the title and the scope:
        // its blocks stand one row lower than those of the run after the month.
        const QString line = u"На 16.03.2024 10:00 ещё не учтены дни 1 сотрудника (ждут до 01.04.2024 00:00)"_qs;
        QCOMPARE(d.val(u"Tab"_qs, u"A4"_qs).toString(), line);
        QCOMPARE(d.val(u"Tab"_qs, u"A5"_qs), a.val(u"Tab"_qs, u"A4"_qs));
        QCOMPARE(during.information, QStringList{line});
        QVERIFY(after.information.isEmpty());
        auto dv = [&](const QString &col, int row) { return d.val(u"Tab"_qs, col + QString::number(row + 1)); };
        // Truancy column: "Неявки по невыясненным причинам" at AF.
        QCOMPARE(a.val(u"Tab"_qs, u"AF5"_qs).toString(), u"Неявки по невыясненным причинам"_qs);
        QCOMPARE(a.cell(u"Tab"_qs, u"AF7"_qs), (QJsonArray{u"number"_qs, 10}));   // 18-22, 25-29 March
        QCOMPARE(d.kind(u"Tab"_qs, u"AF8"_qs), u"empty"_qs);
        // Days 1..15 judged alike; 16..31 (E8..T8) empty.
        for (int col = 5; col <= 19; ++col)
            QCOMPARE(dv(letter(col), 7), a.val(u"Tab"_qs, letter(col) + u'7'));
        QVERIFY(dv(u"S"_qs, 7).toString().contains(u':'));   // the 15th worked
        for (int col = 5; col <= 20; ++col)
            QCOMPARE(d.kind(u"Tab"_qs, letter(col) + u'9'), u"empty"_qs);
        QCOMPARE(a.val(u"Tab"_qs, u"H8"_qs).toString(), u"НН"_qs);   // the 18th, a Monday
        // The plan is the whole month's in both; the facts of the first half alike.
        const QString plan = a.val(u"Tab"_qs, u"V7"_qs).toString().section(u"    "_qs, 0, 0);
        QVERIFY(plan.startsWith(u"план "_qs));
        QCOMPARE(dv(u"V"_qs, 7).toString().section(u"    "_qs, 0, 0), plan);
        QCOMPARE(dv(u"V"_qs, 7).toString(), a.val(u"Tab"_qs, u"V7"_qs).toString());
        QCOMPARE(dv(u"U"_qs, 7), a.val(u"Tab"_qs, u"U7"_qs));   // days worked
        QCOMPARE(dv(u"AI"_qs, 7).toInt() + 10 + 6, a.val(u"Tab"_qs, u"AI7"_qs).toInt());   // and 6 days off
        // The footer is the same in both: the moment it was made at, then the month.
        QVERIFY(dv(u"A"_qs, 14).toString().startsWith(u"Сформирован 16.03.2024 10:00"_qs));
        QCOMPARE(dv(u"A"_qs, 15).toString(), u"за Март 2024"_qs);
        QCOMPARE(a.val(u"Tab"_qs, u"A15"_qs).toString(), u"за Март 2024"_qs);
    }

    // A timesheet of the current month made at 10:00 of Tuesday the 5th, the pass events as far
    // as they go: a shift not over is not judged (the line that says so stands under the title,
    // the block one row lower). The night shift that began last night (its
    // events still count till noon) and the one that starts tonight show nothing and are no
    // truancy; someone at work since the morning has no missing last exit. The business trip
    // entered for the 6th, 7th and 11th shows and counts ahead.
    void madeAtTenInTheMorning()
    {
        const int night = m.sample.firstUserId;       // night shifts on the 4th and the 5th
        const int tripper = m.sample.firstUserId + 5;   // at work on the 5th, the trip after it
        const QDateTime now(QDate(2024, 3, 5), QTime(10, 0));
        for (const int who : {night, tripper})
            m.office->exec(u"delete from LOGTAB where USER_ID = :pU and DT >= :pD"_qs, {{u"pU"_qs, who}, {u"pD"_qs, now}});
        QVERIFY(m.office->scalar(u"select count(*) from LOGTAB where USER_ID = :pU and DT >= :pD"_qs,
                                 {{u"pU"_qs, tripper}, {u"pD"_qs, QDateTime(now.date(), {})}})
                    .toInt() > 0);
        common::setFixedNow(now);
        tabel1::Request req = request();
        req.scope = tabel1::Request::Scope::Employee;
        req.showNumber = req.showBrigade = true;

        req.userId = night;
        const Outcome n = run(req);
        QCOMPARE(n.results.size(), 1);
        const Book nb = readBack(n.results.first());
        // The days left out said in a row of its own under the title: the block starts at row 8.
        QVERIFY(nb.val(u"Tab"_qs, u"A4"_qs).toString().startsWith(u"На 05.03.2024 10:00 ещё не учтены дни 1 сотрудника"_qs));
        QVERIFY(nb.val(u"Tab"_qs, u"E8"_qs).toString().contains(u':'));   // the night of the 1st, over
        QCOMPARE(nb.kind(u"Tab"_qs, u"H8"_qs), u"empty"_qs);   // the night of the 4th: events count till noon
        QCOMPARE(nb.kind(u"Tab"_qs, u"I8"_qs), u"empty"_qs);   // tonight's shift
        QCOMPARE(nb.kind(u"Tab"_qs, u"AF8"_qs), u"empty"_qs);  // no truancy
        QVERIFY2(n.shownErrors.isEmpty(), qPrintable(n.shownErrors.join(u'\n')));

        req.userId = tripper;
        const Outcome t = run(req);
        QCOMPARE(t.results.size(), 1);
        const Book tb = readBack(t.results.first());
        QCOMPARE(tb.kind(u"Tab"_qs, u"I8"_qs), u"empty"_qs);   // at work now
        for (const QString &line : t.shownErrors)
            QVERIFY2(!line.contains(u"последний выход"_qs), qPrintable(line));
        QVERIFY(tb.val(u"Tab"_qs, u"J8"_qs).toString().startsWith(u"К "_qs));
        QVERIFY(tb.val(u"Tab"_qs, u"K8"_qs).toString().startsWith(u"К "_qs));
        QVERIFY(tb.val(u"Tab"_qs, u"O8"_qs).toString().startsWith(u"К "_qs));
        QCOMPARE(tb.kind(u"Tab"_qs, u"L8"_qs), u"empty"_qs);   // the 8th, a holiday ahead
        QCOMPARE(tb.cell(u"Tab"_qs, u"AA8"_qs), (QJsonArray{u"number"_qs, 3}));   // worked absences
        QCOMPARE(tb.kind(u"Tab"_qs, u"AE8"_qs), u"empty"_qs);   // no totals column of this timesheet
        QCOMPARE(tb.kind(u"Tab"_qs, u"AF8"_qs), u"empty"_qs);
        // "Всего, дн.": the days before today (1st worked, 2nd-3rd off, 4th worked) and the trip.
        QCOMPARE(tb.cell(u"Tab"_qs, u"AI8"_qs), (QJsonArray{u"number"_qs, 4 + 3}));
    }

    // A member dismissed on the 15th whose membership was entered up to the month's end: the
    // brigade's timesheet of March lists him up to his last day and not after, and misses no
    // schedule of the days after it. (Last: the dismissal changes the sample.)
    void dismissedMemberToHisLastDay()
    {
        const int who = m.sample.firstUserId + 10;
        m.addBrigade(960, u"Д6"_qs, u"Сборщики"_qs, m.departmentOf(who));
        m.addMember(961, 960, who, QDate(2024, 1, 1), QDate(2024, 3, 31));
        personnel::history::Dismissal dismissal;
        dismissal.userId = who;
        dismissal.day = QDate(2024, 3, 15);
        dismissal.operNick = u"admin"_qs;
        dismissal.endsLastPeriod = true;
        personnel::history::dismiss(m.office->tdb.connection(), dismissal);
        tabel1::Request req = request();
        req.scope = tabel1::Request::Scope::Brigade;
        req.brigade = 960;
        req.brigadeName = u"Д6 Сборщики"_qs;
        req.showNumber = req.showBrigade = true;
        const Outcome out = run(req);
        QCOMPARE(out.results.size(), 1);
        const Book b = readBack(out.results.first());
        QCOMPARE(b.val(u"Tab"_qs, u"A7"_qs).toInt(), 1);
        QCOMPARE(b.kind(u"Tab"_qs, u"A9"_qs), u"empty"_qs);   // one block, then the signature row
        QVERIFY(b.val(u"Tab"_qs, u"S7"_qs).toString() != u"-"_qs);   // the 15th, his last day
        for (int col = 5; col <= 20; ++col)                          // the 16th..31st
            QCOMPARE(b.val(u"Tab"_qs, letter(col) + u'8').toString(), u"-"_qs);
        QVERIFY2(out.shownErrors.filter(u"нет графика"_qs).isEmpty(), qPrintable(out.shownErrors.join(u'\n')));
        const QJsonObject err = b.sheet(u"Error"_qs).value(u"cells"_qs).toObject();
        for (auto it = err.begin(); it != err.end(); ++it)
            QVERIFY2(!it.value().toArray().at(1).toString().contains(u"нет графика"_qs), qPrintable(it.key()));
    }

    // An employee dismissed on the 12th, his card ending that day, seen on the 20th: his
    // department's timesheet shows "-" on his days after the dismissal, as the brigade's does,
    // and the line of the days left out counts everyone but him. (Last: the dismissal changes
    // the sample.)
    void dismissedInDepartmentToHisLastDay()
    {
        const int who = m.staffOf(m.departmentWithStaff()).last().toInt();
        personnel::history::Dismissal dismissal;
        dismissal.userId = who;
        dismissal.day = QDate(2024, 3, 12);
        dismissal.operNick = u"admin"_qs;
        dismissal.fireKind = 4;
        dismissal.fireKindName = u"Уволенный"_qs;
        dismissal.endsLastPeriod = true;
        personnel::history::dismiss(m.office->tdb.connection(), dismissal);
        common::setFixedNow(QDateTime(QDate(2024, 3, 20), QTime(10, 0)));
        tabel1::Request req = request();
        req.scope = tabel1::Request::Scope::Department;
        req.department = m.departmentOf(who);
        const Outcome out = run(req);
        QCOMPARE(out.results.size(), 1);
        const Book b = readBack(out.results.first());
        const QString fio = m.office->scalar(u"select F_NAME || ' ' || S_NAME || ' ' || M_NAME from PERSONNEL where USER_ID = :u"_qs,
                                             {{u"u"_qs, who}})
                                .toString();
        // The blocks from row 8, under the line of the days left out.
        int row = 0, waiting = 0;
        for (int r = 8; b.kind(u"Tab"_qs, u"A"_qs + QString::number(r)) == u"number"_qs; r += 2) {
            if (b.val(u"Tab"_qs, u"C"_qs + QString::number(r)).toString() == fio)
                row = r;
            else if (b.val(u"Tab"_qs, u"T"_qs + QString::number(r + 1)).toString() != u"-"_qs)
                ++waiting;   // the 31st is still to come
        }
        QVERIFY2(row > 0, qPrintable(fio));
        QVERIFY(waiting > 0);
        QCOMPARE(b.val(u"Tab"_qs, u"A4"_qs).toString().section(u' ', 7, 7).toInt(), waiting);
        // His own timesheet alike: his days to the 12th, none after, nothing left out.
        req.scope = tabel1::Request::Scope::Employee;
        req.userId = who;
        const Outcome own = run(req);
        QCOMPARE(own.results.size(), 1);
        const Book ob = readBack(own.results.first());
        QCOMPARE(ob.val(u"Tab"_qs, u"C7"_qs).toString(), fio);
        QVERIFY(!ob.val(u"Tab"_qs, u"A4"_qs).toString().startsWith(u"На "_qs));
        for (const auto &[book, outcome, at] : {std::tuple(&b, &out, row), std::tuple(&ob, &own, 7)}) {
            // Days 1..15 from column D, 16..31 on the next row from D too.
            auto cell = [&](int d) -> QString { return d <= 15 ? letter(3 + d) + QString::number(at) : letter(d - 12) + QString::number(at + 1); };
            QVERIFY(book->val(u"Tab"_qs, cell(12)).toString() != u"-"_qs);   // his last day
            for (int d = 13; d <= 31; ++d)
                QCOMPARE(book->val(u"Tab"_qs, cell(d)).toString(), u"-"_qs);
            QVERIFY2(outcome->shownErrors.filter(u"нет пропуска"_qs).isEmpty(), qPrintable(outcome->shownErrors.join(u'\n')));
        }
    }
};

QTEST_MAIN(TestTabel1Book)
#include "tst_timeacc_tabel1book.moc"
