#pragma once

// The timesheet workbooks' tests on a sample month: a fresh database with the sample's staff,
// schedules and events of one month (its accounting cases among them), the office data module
// and the timesheet data module over it; a book's run with what it showed recorded; and the
// brigades the tests add to the sample. The tables of cases without a database are in
// TimesheetCases.h.
#include "timeacc/ReportRun.h"
#include "timeacc/TDTab.h"

#include "core/Globals.h"
#include "core/tests/OfficeFixture.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace timeacc::tests {

// The attendance timesheet's run ("Template_Tabel.xlsx" in `progDir`, workbooks into
// `reportsPath`) with the texts of its boxes.
inline RunSetup attendanceSetup(const QString &progDir, const QString &reportsPath)
{
    RunSetup s;
    s.progDir = progDir;
    s.reportsPath = reportsPath;
    s.templateName = u"Template_Tabel.xlsx"_qs;
    s.templateMissing = u"Шаблон табеля \"Template_Tabel.xlsx\" не найден!"_qs;
    s.wrongTemplate = u"Шаблон не верного формата!"_qs;
    s.sheets = {u"Tab"_qs, u"Error"_qs, u"Form"_qs};
    s.errorSheet = u"Error"_qs;
    s.errorTitle = u"Список ошибок при составлении табеля"_qs;
    return s;
}

// What a book's run made and showed.
struct BookRun
{
    QString folder;                                   // the reports folder, with a trailing "/"
    bool built = false;                               // the template passed its check
    QStringList results;                              // workbooks saved, in order
    QStringList information, errors, shownErrors;     // boxes and the error list
    QStringList statuses;                             // status texts, in order
    QList<int> barAtStatus;                           // the bar's value as each status was shown
};

// Runs a book as its window does: the template checked first (nothing built when it fails),
// then `build`, then the run's end. Questions are answered Yes; boxes and the error list are
// recorded, and error boxes are also logged so a failing test shows them.
inline BookRun runBook(const RunSetup &setup, const std::function<void(ReportRun &)> &build)
{
    BookRun out;
    out.folder = setup.reportsPath;
    RunHooks hooks;
    hooks.ask = [](const QString &) { return true; };
    hooks.information = [&out](const QString &t) { out.information << t; };
    hooks.error = [&out](const QString &t) {
        qWarning("error box: %s", qPrintable(t));
        out.errors << t;
    };
    hooks.showErrors = [&out](const QStringList &lines) { out.shownErrors << lines; };
    int bar = 0;
    hooks.progress = [&bar](int value, int) { bar = value; };
    hooks.status = [&out, &bar](const QString &t) {
        out.statuses << t;
        out.barAtStatus << bar;
    };
    ReportRun run(setup, hooks);
    if (!run.checkTemplate())
        return out;
    out.built = true;
    build(run);
    out.results = run.results();
    run.finish();
    return out;
}

// The first cell of `sheet` of a workbook whose text holds `part`, as "<address> <text>"
// (openpyxl through the system's python3); "" when there is none.
inline QString cellWith(const QString &file, const QString &sheet, const QString &part)
{
    QProcess py;
    py.start(u"/usr/bin/python3"_qs, {u"-c"_qs, uR"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]
for row in ws.iter_rows():
    for c in row:
        if isinstance(c.value, str) and sys.argv[3] in c.value:
            print(c.coordinate, c.value)
            sys.exit(0)
)"_qs, file, sheet, part});
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        return u"FAILED: "_qs + QString::fromUtf8(py.readAllStandardError());
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

// The texts of a range of `sheet` (rows r1..r2, columns c1..c2) that the spreadsheet would cut:
// a wrapped text's word, any other text whole, wider than its cell or merged area, each as
// "<address> <word>". Letters are measured as a broad sans font's (0.6 em, bold 0.65) against
// the columns' pixels at 7 a character and 5 of margin.
inline QStringList cutTexts(const QString &file, const QString &sheet, int r1, int r2, int c1, int c2)
{
    QProcess py;
    py.start(u"/usr/bin/python3"_qs, {u"-c"_qs, uR"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]
r1, r2, c1, c2 = map(int, sys.argv[3:7])
def width(col):
    for d in ws.column_dimensions.values():
        if d.min and d.max and d.min <= col <= d.max:
            return 0 if d.hidden else (d.width or 8.43)
    return ws.sheet_format.defaultColWidth or 8.43
for row in ws.iter_rows(min_row=r1, max_row=r2, min_col=c1, max_col=c2):
    for c in row:
        if not isinstance(c.value, str):
            continue
        last = c.column
        for m in ws.merged_cells.ranges:
            if m.min_row == c.row and m.min_col == c.column:
                last = m.max_col
        px = sum(width(k) * 7 + 5 for k in range(c.column, last + 1))
        per = (c.font.sz or 11) * 96 / 72 * (0.65 if c.font.b else 0.6)
        for w in (c.value.split() if c.alignment.wrap_text else c.value.split('\n')):
            if len(w) * per + 6 > px:
                print(c.coordinate, w)
)"_qs, file, sheet, QString::number(r1), QString::number(r2), QString::number(c1), QString::number(c2)});
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        return {u"FAILED: "_qs + QString::fromUtf8(py.readAllStandardError())};
    return QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// A sample database of one month, opened in initTestCase and closed in cleanupTestCase; the
// tests share it, so what one adds (a brigade, a person) the next ones see.
struct SampleMonth
{
    std::optional<core::tests::Office> office;
    std::unique_ptr<TDTab> tab;
    db::SampleSummary sample;
    QTemporaryDir files;   // the runs' workbooks; kept when KORV_KEEP_TEST_FILES is set
    int runs = 0;

    // `employees` people with the accounting cases, their schedules and events of `month`;
    // `sessionNo` is the session the timesheet data module binds its scratch rows to.
    void open(const QDate &month, int employees, int sessionNo)
    {
        QVERIFY(files.isValid());
        if (qEnvironmentVariableIsSet("KORV_KEEP_TEST_FILES")) {
            files.setAutoRemove(false);
            qInfo("workbooks kept in %s", qPrintable(files.path()));
        }
        dbtest::TestDatabase::Options o;
        db::SampleOptions so;
        so.employees = employees;
        so.months = 1;
        so.firstMonth = month;
        so.accountingCases = true;
        o.sample = so;
        office.emplace(o);
        sample = office->tdb.sample();
        GSessionNo = sessionNo;
        tab = std::make_unique<TDTab>(office->dm->pFIBdbUrv, office->dm->pFIBTrUrvSel);
    }
    void close()
    {
        tab.reset();
        office.reset();
    }

    // A new folder under `files` for one run, with a trailing "/".
    QString newFolder()
    {
        const QString folder = files.path() + u"/run"_qs + QString::number(++runs) + u'/';
        QDir().mkpath(folder);
        return folder;
    }

    // The department of a person's latest period.
    int departmentOf(int userId)
    {
        return office->scalar(u"select first 1 DEPARTMENT_ID from PERS_HISTORY where USER_ID = :u order by DATE_START desc"_qs,
                              {{u"u"_qs, userId}})
            .toInt();
    }
    // The department with the most people employed now (three at least), the lower code first.
    int departmentWithStaff()
    {
        return office->scalar(u"select first 1 h.DEPARTMENT_ID from PERS_HISTORY h join PERSONNEL p on p.USER_ID = h.USER_ID "
                              "where h.DATE_END is null and p.CLI_KIND > 0 group by h.DEPARTMENT_ID having count(*) >= 3 "
                              "order by count(*) desc, h.DEPARTMENT_ID"_qs)
            .toInt();
    }
    // The people employed in a department now, by USER_ID.
    QVariantList staffOf(int dep)
    {
        QVariantList out;
        db::Transaction tr(office->dm->pFIBdbUrv, db::TransactionParams::reading());
        db::Query q(office->dm->pFIBdbUrv, tr,
                    u"select h.USER_ID from PERS_HISTORY h join PERSONNEL p on p.USER_ID = h.USER_ID "
                    "where h.DEPARTMENT_ID = :d and h.DATE_END is null and p.CLI_KIND > 0 order by h.USER_ID"_qs);
        q.setParam(u"d"_qs, dep);
        q.exec();
        while (q.next())
            out << q.value(0);
        q.close();
        return out;
    }
    QString tabnOf(const QVariant &userId)
    {
        return office->scalar(u"select TABN from PERSONNEL where USER_ID = :u"_qs, {{u"u"_qs, userId}}).toString();
    }

    void addBrigade(int code, const QString &kod, const QString &name, const QVariant &dep)
    {
        office->exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (:c, :k, :n, :d)"_qs,
                     {{u"c"_qs, code}, {u"k"_qs, kod}, {u"n"_qs, name}, {u"d"_qs, dep}});
    }
    // A membership from `from` to `to` (open when `to` is null).
    void addMember(int code, int brigade, const QVariant &userId, const QDate &from, const QDate &to = {})
    {
        office->exec(u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START, DATE_END) values (:c, :br, :u, :b, :e)"_qs,
                     {{u"c"_qs, code}, {u"br"_qs, brigade}, {u"u"_qs, userId}, {u"b"_qs, QDateTime(from, {})},
                      {u"e"_qs, to.isValid() ? QVariant(QDateTime(to, {})) : QVariant()}});
    }

    // Brigade 800 "Б8 Монтажники" of `dep` in May 2024: `twice` a member until the 10th and
    // again from the 20th, `member` since February.
    void fitters(const QVariant &dep, const QVariant &twice, const QVariant &member)
    {
        addBrigade(800, u"Б8"_qs, u"Монтажники"_qs, dep);
        addMember(801, 800, twice, QDate(2024, 1, 1), QDate(2024, 5, 10));
        addMember(802, 800, twice, QDate(2024, 5, 20));
        addMember(803, 800, member, QDate(2024, 2, 1));
    }
    // Brigades 700 "А1 Первая" and 710 "В2 Вторая" of `dep` in May 2024: `changes` in the first
    // until the 10th and in the second from the 11th, `first` in the first since March.
    void twoBrigades(int dep, const QVariant &changes, const QVariant &first)
    {
        addBrigade(700, u"А1"_qs, u"Первая"_qs, dep);
        addBrigade(710, u"В2"_qs, u"Вторая"_qs, dep);
        addMember(701, 700, changes, QDate(2024, 1, 1), QDate(2024, 5, 10));
        addMember(702, 710, changes, QDate(2024, 5, 11));
        addMember(703, 700, first, QDate(2024, 3, 1));
    }
};

} // namespace timeacc::tests
