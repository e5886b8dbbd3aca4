// The P-5 timesheet's workbooks on a sample month: every scope built, each workbook read back
// with openpyxl (values and their types, the totals row equal to the sums of the blocks, the
// error sheet), an employee with two periods in his department shown in one block, a brigade's
// workbook and a department sorted by brigade.
#include "timeacc/TabelP5Book.h"
#include "timeacc/tests/TimesheetBooks.h"

#include "common/Clock.h"
#include "core/tests/GlobalsGuard.h"
#include "db/Connection.h"
#include "db/Transaction.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>
#include <optional>

using namespace timeacc;
using namespace Qt::StringLiterals;

namespace {

const QDate May(2024, 5, 1);

// Checks every workbook of a folder; one line per workbook, "OK <file> <blocks>" or "FAIL ...".
const char16_t *const Check = uR"(
import sys, os, openpyxl
from openpyxl.utils import get_column_letter as L
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    if not name.endswith('.xlsx'): continue
    wb = openpyxl.load_workbook(os.path.join(folder, name))
    ws = wb['L2']
    fails = []
    last = 29 + 4    # four totals columns of the standard type
    blocks, footer = [], None
    for r in range(8, ws.max_row + 1):
        a, u = ws.cell(r, 1), ws.cell(r, 21)
        if isinstance(a.value, (int, float)) and a.data_type == 'n': blocks.append(r)
        if u.data_type == 'f': footer = r
    for r in blocks:
        for c, row in [(21, 0), (22, 0), (23, 0), (24, 0), (25, 0), (26, 0), (27, 0), (27, 2), (28, 0), (28, 2)]:
            cell = ws.cell(r + row, c)
            if c <= 26 and cell.value is None and ws.cell(r, 5).value == 'н/г': continue   # no schedule: left empty
            if not (cell.data_type == 'n' and cell.value is not None):
                fails.append('%s%d not a number: %r' % (L(c), r + row, cell.value))
        b = ws.cell(r, 2)
        if b.data_type != 's' or not b.quotePrefix: fails.append('B%d: %r' % (r, b.value))
        for c in range(29, last):
            for row in (0, 2):
                v = ws.cell(r + row, c).value
                if v is not None and not isinstance(v, (int, float)): fails.append('%s%d: %r' % (L(c), r + row, v))
        if ws.cell(r, 20).value != 'X' or ws.cell(r + 1, 20).value != 'X': fails.append('T%d' % r)
    if len(blocks) > 1:
        if footer is None: fails.append('no totals row')
        else:
            if ws.cell(footer, 21).value != '=SUM(U8:U%d)' % (footer - 1): fails.append('U: %r' % ws.cell(footer, 21).value)
            for c in list(range(22, 27)) + [27, 28] + list(range(29, last)):
                s = sum(ws.cell(r, c).value or 0 for r in blocks)
                f = ws.cell(footer, c).value
                if not isinstance(f, (int, float)) or abs(f - s) > 1e-6: fails.append('%s%d %r != %r' % (L(c), footer, f, s))
    elif footer is not None: fails.append('totals row of one block')
    err = wb['Err']
    if err['A3'].value and err['A1'].value != 'Список ошибок при формировании табеля': fails.append('Err A1')
    if wb['Signature'].sheet_state != 'hidden' or wb['L1'].sheet_state != 'hidden': fails.append('sheets shown')
    if ws['AC4'].value != 'Отпуск' or ws['AE6'].value != 'ПР' or ws['AG3'].value != 'Оклад, тарифная ставка':
        fails.append('captions %r %r %r' % (ws['AC4'].value, ws['AE6'].value, ws['AG3'].value))
    print(('FAIL ' + '; '.join(fails[:5]) + ' in ' if fails else 'OK ') + name + ' %d' % len(blocks))
)";

QStringList checkFolder(const QString &folder)
{
    QProcess py;
    py.start(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf16(Check), folder});
    if (!py.waitForFinished(120000))
        return {u"python timed out"_s};
    if (py.exitCode() != 0)
        return {QString::fromUtf8(py.readAllStandardError())};
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed().split(u'\n', Qt::SkipEmptyParts);
}

// One cell of a workbook's L2, as text.
QString cellOf(const QString &file, const QString &coord)
{
    QProcess py;
    py.start(u"/usr/bin/python3"_s, {u"-c"_s, u"import sys, openpyxl; v = openpyxl.load_workbook(sys.argv[1])['L2'][sys.argv[2]].value; print('' if v is None else v)"_s,
                                     file, coord});
    py.waitForFinished(60000);
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

// The rows of a workbook's L2 from row 8: the blocks ([row, personnel number]), the caption rows
// ([row, text, merged across the sheet, bold]), and L2!A1 and L1!A3.
const char16_t *const Rows = uR"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb['L2']
out = {'blocks': [], 'captions': [], 'a1': ws['A1'].value, 'l1a3': wb['L1']['A3'].value}
merged = [(m.min_row, m.min_col, m.max_row, m.max_col) for m in ws.merged_cells.ranges]
for r in range(8, ws.max_row + 1):
    a = ws.cell(r, 1)
    if a.data_type == 'n' and a.value is not None: out['blocks'].append([r, ws.cell(r, 2).value])
    elif isinstance(a.value, str) and a.value.startswith(' Бригада'):
        out['captions'].append([r, a.value, any(m[0] == r and m[2] == r and m[1] == 1 and m[3] >= 33 for m in merged), bool(a.font.b)])
print(json.dumps(out))
)";

QJsonObject rowsOf(const QString &file)
{
    QProcess py;
    py.start(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf16(Rows), file});
    py.waitForFinished(60000);
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

tabel1::Request p5Request(tabel1::Request::Scope scope)
{
    tabel1::Request req;
    req.month = May;
    req.type = 2;
    req.colTabs = u"COLP5"_s;
    req.settings = TDTab::settings();
    req.scope = scope;
    return req;
}

} // namespace

class TstTabelP5Book : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

    tests::SampleMonth m;

    // Builds the request into a folder of its own; returns the folder.
    QString build(const tabel1::Request &req, QStringList *errors = nullptr, TDTab *tab = nullptr,
                  tests::BookRun *whole = nullptr)
    {
        RunSetup setup;
        setup.progDir = QStringLiteral(KORV_TEMPLATE_DIR) + u"/"_s;
        setup.reportsPath = m.newFolder();
        setup.templateName = u"Template_P5.xlsx"_s;
        setup.sheets = {u"L2"_s, u"L1"_s, u"Signature"_s, u"Err"_s};
        setup.errorSheet = u"Err"_s;
        setup.errorTitle = u"Список ошибок при формировании табеля"_s;
        const tests::BookRun run = tests::runBook(setup, [&](ReportRun &r) {
            db::Transaction tr(m.office->dm->pFIBdbUrv, db::TransactionParams::reading());
            tabelp5::build(r, tab ? *tab : *m.tab, m.office->dm->pFIBdbUrv, tr, req);
        });
        if (errors)
            *errors = run.shownErrors;
        if (whole)
            *whole = run;
        return run.built ? run.folder : QString();
    }

private Q_SLOTS:
    void initTestCase() { m.open(May, 14, 4243); }
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void cleanupTestCase() { m.close(); }

    void everyScope()
    {
        tabel1::Request req = p5Request(tabel1::Request::Scope::All);
        const QStringList all = checkFolder(build(req));
        QVERIFY(!all.isEmpty());
        for (const QString &line : all)
            QVERIFY2(line.startsWith(u"OK "_s), qPrintable(line));

        // A department with its descendants: one workbook each.
        const int top = m.office->scalar(u"select first 1 CHILD_ID from STRUCTURE where coalesce(PARENT_ID, 0) = 0 order by POS"_s).toInt();
        req.scope = tabel1::Request::Scope::Department;
        req.department = top;
        req.withDescendants = true;
        const QStringList tree = checkFolder(build(req));
        QVERIFY(!tree.isEmpty());
        for (const QString &line : tree)
            QVERIFY2(line.startsWith(u"OK "_s), qPrintable(line));

        // One employee: one block, no totals row.
        req.scope = tabel1::Request::Scope::Employee;
        req.userId = m.office->scalar(u"select min(USER_ID) from PERSONNEL where CLI_KIND > 0"_s).toInt();
        req.employeeName = u"Сотрудник"_s;
        const QStringList one = checkFolder(build(req));
        QCOMPARE(one, QStringList{u"OK Сотрудник Табель П5 за 5-2024.xlsx 1"_s});
    }

    // The template speaks Ukrainian and a Russian timesheet its own language: no caption of the
    // header, the signature block or the title page (shown only in Ukrainian) in the other one.
    void captionsInTheReportsLanguage_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::newRow("Russian") << true;
        QTest::newRow("Ukrainian") << false;
    }
    void captionsInTheReportsLanguage()
    {
        QFETCH(bool, russian);
        tabel1::Request req = p5Request(tabel1::Request::Scope::Employee);
        req.userId = m.office->scalar(u"select min(USER_ID) from PERSONNEL where CLI_KIND > 0"_s).toInt();
        req.employeeName = u"Сотрудник"_s;
        req.russian = russian;
        const QString folder = build(req);
        QVERIFY(!folder.isEmpty());
        // The captions: L1 but its department, L2's header rows but the totals columns' own
        // titles and codes (from the database), and the signature under the block.
        QProcess py;
        py.start(u"/usr/bin/python3"_s, {u"-c"_s, uR"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
l1, l2 = wb['L1'], wb['L2']
out = {'l1': l1.sheet_state, 'texts': {}}
for row in l1.iter_rows():
    for c in row:
        if isinstance(c.value, str) and c.coordinate != 'A3': out['texts']['L1!' + c.coordinate] = c.value
for row in l2.iter_rows(min_row=3):
    for c in row:
        if not isinstance(c.value, str): continue
        if c.row <= 7 and not (c.row in (4, 6) and 29 <= c.column <= 32) or c.row >= 12:
            out['texts']['L2!' + c.coordinate] = c.value
print(json.dumps(out, ensure_ascii=False))
)"_s, QDir(folder).filePath(u"Сотрудник Табель П5 за 5-2024.xlsx"_s)});
        QVERIFY(py.waitForFinished(60000));
        QCOMPARE(py.exitCode(), 0);
        const QJsonObject got = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
        const QJsonObject texts = got.value(u"texts"_s).toObject();
        QCOMPARE(got.value(u"l1"_s).toString(), russian ? u"hidden"_s : u"visible"_s);
        // Letters only the other language has.
        const QString foreign = russian ? u"іїєґІЇЄҐ"_s : u"ыэъёЫЭЪЁ"_s;
        for (auto it = texts.begin(); it != texts.end(); ++it)
            for (QChar ch : russian && it.key().startsWith(u"L1!"_s) ? QString() : it.value().toString())
                QVERIFY2(!foreign.contains(ch), qPrintable(it.key() + u": "_s + it.value().toString()));
        struct Expect { const char16_t *cell, *ru, *uk; };
        const Expect expected[] = {
            {u"L2!B3", u"Табельный номер", u"Табельний номер"},
            {u"L2!D3", u"ФИО,", u"ПІБ,"},
            {u"L2!U3", u"Отработано за месяц", u"Відпрацьовано за місяць"},
            {u"L2!AB3", u"Всего неявок", u"Усього неявок"},
            {u"L2!AG3", u"Оклад, тарифная ставка", u"Оклад, тарифна ставка"},
            {u"L2!A12", u"Ответственное лицо  ___________________  ___________________  ___________________",
             u"Відповідальна особа  ___________________  ___________________  ___________________"},
        };
        for (const Expect &e : expected)
            QCOMPARE(texts.value(QString::fromUtf16(e.cell)).toString(), QString::fromUtf16(russian ? e.ru : e.uk));
        if (!russian) {
            QCOMPARE(texts.value(u"L1!A1"_s).toString(), u"Типова форма № П-5"_s);
            QCOMPARE(texts.value(u"L1!K7"_s).toString(), u"Дата складання"_s);
        }
        // Nothing cut in print: the totals columns' titles ("Неоплачиваемые увольнительные")
        // wrap at their blanks, and "Дата складання" keeps its room before the date.
        const QString file = QDir(folder).filePath(u"Сотрудник Табель П5 за 5-2024.xlsx"_s);
        QStringList cut = tests::cutTexts(file, u"L2"_s, 4, 4, tabelp5::FirstTotals, tabelp5::FirstTotals + 3);
        if (!russian)
            cut += tests::cutTexts(file, u"L1"_s, 7, 7, 11, 11);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", "_s)));
    }

    // One employee whose month cannot be computed: his own message names him and the reason;
    // the workbook is made without his block.
    void oneEmployeeFailureNamed()
    {
        db::Connection lost;
        lost.open(m.office->tdb.params());
        db::Transaction lostTr(lost, db::TransactionParams::reading());
        TDTab broken(lost, lostTr);
        lost.close();
        tabel1::Request req = p5Request(tabel1::Request::Scope::Employee);
        req.userId = m.office->scalar(u"select min(USER_ID) from PERSONNEL where CLI_KIND > 0"_s).toInt();
        req.employeeName = u"Сотрудник"_s;
        tests::BookRun run;
        const QString folder = build(req, nullptr, &broken, &run);
        QVERIFY(!folder.isEmpty());
        QCOMPARE(run.errors.size(), 1);
        QVERIFY2(run.errors.first().startsWith(u"Ошибка при расчете табеля сотрудника Сотрудник:\n"_s), qPrintable(run.errors.first()));
        QVERIFY(run.errors.first().size() > u"Ошибка при расчете табеля сотрудника Сотрудник:\n"_s.size());
        QCOMPARE(checkFolder(folder), QStringList{u"OK Сотрудник Табель П5 за 5-2024.xlsx 0"_s});
    }

    // A job change inside the department: both periods' days stay in the one block, under the
    // first period's job; an employee without a card gets his error lines.
    void twoPeriodsOneBlock()
    {
        const QVariant uid = m.office->scalar(
            u"select first 1 h.USER_ID from PERS_HISTORY h join PERSONNEL p on p.USER_ID = h.USER_ID "
            "where p.CLI_KIND > 0 and h.DATE_END is null order by h.USER_ID"_s);
        const QVariant dep = m.office->scalar(u"select DEPARTMENT_ID from PERS_HISTORY where USER_ID = :u and DATE_END is null"_s,
                                            {{u"u"_s, uid}});
        m.office->exec(u"insert into PROFESSION (PROFESSION_ID, NAME) values (901, 'Мастер смены')"_s);
        m.office->exec(u"update PERS_HISTORY set DATE_END = :d where USER_ID = :u and DATE_END is null"_s,
                     {{u"u"_s, uid}, {u"d"_s, QDate(2024, 5, 15)}});
        m.office->exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DEPARTMENT_ID, PROFESSION_ID) "
                     "values (gen_id(GEN_HISTORY, 1), :u, :d, :dep, 901)"_s,
                     {{u"u"_s, uid}, {u"d"_s, QDate(2024, 5, 16)}, {u"dep"_s, dep}});
        m.office->exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, CLI_KIND, PROFESSION_ID, VIP) "
                     "values (9901, 'Яковлева', 'Мария', 'Ивановна', '9901', 1, 901, '0')"_s);
        m.office->exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DEPARTMENT_ID, PROFESSION_ID) "
                     "values (gen_id(GEN_HISTORY, 1), 9901, :d, :dep, 901)"_s,
                     {{u"d"_s, QDate(2024, 1, 1)}, {u"dep"_s, dep}});

        tabel1::Request req = p5Request(tabel1::Request::Scope::Department);
        req.department = dep.toInt();
        QStringList errors;
        const QString folder = build(req, &errors);
        const QStringList lines = checkFolder(folder);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(u"OK "_s), qPrintable(lines.first()));
        QVERIFY(errors.contains(u"Яковлева М.И. - нет графика за Май2024г."_s));

        const QString file = QDir(folder).entryInfoList({u"*.xlsx"_s}).first().filePath();
        const QString tabn = m.tabnOf(uid);
        int row = 8;
        while (row < 200 && cellOf(file, u"B"_s + QString::number(row)) != tabn)
            ++row;
        QVERIFY(row < 200);
        QVERIFY(cellOf(file, u"D"_s + QString::number(row + 2)) != u"Мастер смены"_s);
        // Day 14 in the first period, day 17 in the second: neither left as "-".
        QVERIFY(cellOf(file, u"R"_s + QString::number(row)) != u"-"_s);
        QVERIFY(cellOf(file, u"F"_s + QString::number(row + 2)) != u"-"_s);
        QVERIFY(cellOf(file, u"U"_s + QString::number(row)).toInt() > 0);
    }

    // A brigade's workbook: its members over the month, a member of two memberships in the month
    // once with the days of both, nobody whose membership ended before the month; the totals row
    // sums the blocks.
    // A timesheet of the month made on its 16th says under its title, and in the closing
    // message, whose days it left out, from which moment and until when.
    void leftOutDaysSaid()
    {
        common::setFixedNow(QDateTime(QDate(2024, 5, 16), QTime(10, 0)));
        tabel1::Request req = p5Request(tabel1::Request::Scope::Employee);
        req.userId = m.sample.firstUserId + 5;
        req.employeeName = u"Сотрудник"_s;
        req.russian = true;
        tests::BookRun run;
        const QString folder = build(req, nullptr, nullptr, &run);
        QCOMPARE(run.results.size(), 1);
        const QString line = u"На 16.05.2024 10:00 ещё не учтены дни 1 сотрудника (ждут до 31.05.2024 21:00)"_s;
        QCOMPARE(run.information, QStringList{line});
        // In a row of its own under the title, on the first page.
        QCOMPARE(tests::cellWith(run.results.first(), u"L2"_s, u"ещё не учтены"_s), u"A2 "_s + line);
        QVERIFY(folder.endsWith(u'/'));
    }

    void brigadeWorkbook()
    {
        const int dep = m.departmentWithStaff();
        const QVariantList users = m.staffOf(dep);
        QVERIFY(users.size() >= 3);
        m.fitters(dep, users[0], users[1]);
        m.addMember(804, 800, users[2], QDate(2024, 1, 1), QDate(2024, 4, 30));
        tabel1::Request req = p5Request(tabel1::Request::Scope::Brigade);
        req.brigade = 800;
        const QString folder = build(req);
        const QStringList lines = checkFolder(folder);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(u"OK "_s) && lines.first().endsWith(u" Б8 Монтажники Табель П5 за 5-2024.xlsx 2"_s),
                 qPrintable(lines.first()));
        QVERIFY(!lines.first().contains(u'/'));

        const QString file = QDir(folder).entryInfoList({u"*.xlsx"_s}).first().filePath();
        const QJsonObject rows = rowsOf(file);
        QCOMPARE(rows.value(u"l1a3"_s).toString(), u"Монтажники    бригада:  Б8 Монтажники"_s);
        QVERIFY2(rows.value(u"a1"_s).toString().startsWith(u"Монтажники бригада: Б8 Монтажники          ТАБЕЛЬ УЧЕТА РАБОЧЕГО ВРЕМЕНИ за май месяц 2024"_s),
                 qPrintable(rows.value(u"a1"_s).toString()));
        QVERIFY(rows.value(u"captions"_s).toArray().isEmpty());
        const QString tabn0 = m.tabnOf(users[0]);
        int row = 0, count = 0;
        for (const QJsonValue &v : rows.value(u"blocks"_s).toArray())
            if (v.toArray().at(1).toString() == tabn0) {
                row = v.toArray().at(0).toInt();
                ++count;
            }
        QCOMPARE(count, 1);
        // Days 6 and 27 (Mondays) in his memberships, day 15 between them.
        QVERIFY(cellOf(file, u"J"_s + QString::number(row)) != u"-"_s);
        QCOMPARE(cellOf(file, u"S"_s + QString::number(row)), u"-"_s);
        QVERIFY(cellOf(file, u"P"_s + QString::number(row + 2)) != u"-"_s);
        m.office->exec(u"delete from CLI_IN_BRIG where COD_BRIG = 800"_s);
    }

    // Sorted by brigade: those without a brigade first, without a caption; a merged bold caption
    // row at each change of brigade; an employee of two brigades in the month once, under the
    // one he joined later.
    void brigadeSortCaptions()
    {
        const int dep = m.departmentWithStaff();
        const QVariantList users = m.staffOf(dep);
        QVERIFY(users.size() >= 3);
        m.twoBrigades(dep, users[0], users[1]);
        // users[2] left his brigade before the month: he has none.
        m.addMember(704, 710, users[2], QDate(2024, 1, 1), QDate(2024, 4, 30));
        tabel1::Request req = p5Request(tabel1::Request::Scope::Department);
        req.department = dep;
        req.sortByBrigade = true;
        const QString folder = build(req);
        const QStringList lines = checkFolder(folder);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(u"OK "_s), qPrintable(lines.first()));

        const QJsonObject rows = rowsOf(QDir(folder).entryInfoList({u"*.xlsx"_s}).first().filePath());
        const QJsonArray captions = rows.value(u"captions"_s).toArray();
        QCOMPARE(captions.size(), 2);
        QCOMPARE(captions.at(0).toArray().at(1).toString(), u" Бригада:  А1 Первая"_s);
        QCOMPARE(captions.at(1).toArray().at(1).toString(), u" Бригада:  В2 Вторая"_s);
        for (const QJsonValue &c : captions) {
            QVERIFY(c.toArray().at(2).toBool());   // merged
            QVERIFY(c.toArray().at(3).toBool());   // bold
        }
        const int first = captions.at(0).toArray().at(0).toInt(), second = captions.at(1).toArray().at(0).toInt();
        QMap<QString, QList<int>> rowsOfTabn;
        int before = 0;
        const QJsonArray blocks = rows.value(u"blocks"_s).toArray();
        for (const QJsonValue &v : blocks) {
            const int row = v.toArray().at(0).toInt();
            rowsOfTabn[v.toArray().at(1).toString()] << row;
            before += row < first ? 1 : 0;
        }
        QCOMPARE(blocks.size(), users.size());
        QCOMPARE(rowsOfTabn.value(m.tabnOf(users[0])).size(), 1);
        QVERIFY(rowsOfTabn.value(m.tabnOf(users[0])).first() > second);
        QVERIFY(rowsOfTabn.value(m.tabnOf(users[1])).first() > first && rowsOfTabn.value(m.tabnOf(users[1])).first() < second);
        QVERIFY(rowsOfTabn.value(m.tabnOf(users[2])).first() < first);
        QCOMPARE(before, users.size() - 2);
        // Each caption row directly above a block.
        QCOMPARE(rowsOfTabn.value(m.tabnOf(users[1])).first(), first + 1);
        QCOMPARE(rowsOfTabn.value(m.tabnOf(users[0])).first(), second + 1);
    }
};

QTEST_MAIN(TstTabelP5Book)
#include "tst_timeacc_tabelp5book.moc"
