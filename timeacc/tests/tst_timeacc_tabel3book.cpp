// The working-time use timesheet's workbooks on a sample month, read back with openpyxl: every
// scope of the dialog, the cells' types, the footer's sums equal to the blocks' sums, one
// workbook numbered on across a department's descendants, brigade header rows with one block
// per employee, and the error sheet.
#include "timeacc/Tabel3Book.h"
#include "timeacc/tests/TimesheetBooks.h"

#include "common/Clock.h"
#include "core/tests/GlobalsGuard.h"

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
constexpr int StandardColumns = 6;   // the standard type 3

// Every workbook of a folder as the check script reads it, by file name.
QMap<QString, QJsonObject> readFolder(const QString &folder, bool russian)
{
    QProcess py;
    py.start(u"/usr/bin/python3"_s, {QStringLiteral(KORV_CHECK_SCRIPT), folder, QString::number(StandardColumns),
                                     russian ? u"ru"_s : u"uk"_s});
    if (!py.waitForFinished(300000) || py.exitCode() != 0)
        qFatal("openpyxl could not read %s: %s", qPrintable(folder), py.readAllStandardError().constData());
    QMap<QString, QJsonObject> out;
    for (const QByteArray &line : py.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            out.insert(o.value(u"file"_s).toString(), o);
        }
    return out;
}

QString faults(const QJsonObject &book)
{
    QStringList f;
    for (const QJsonValue &v : book.value(u"fails"_s).toArray())
        f << v.toString();
    return book.value(u"file"_s).toString() + u": "_s + f.join(u"; "_s);
}

// The running numbers of a workbook's blocks, in sheet order.
QList<int> numbers(const QJsonObject &book)
{
    QList<int> out;
    for (const QJsonValue &b : book.value(u"blocks"_s).toArray())
        out << b.toArray().at(1).toInt();
    return out;
}

} // namespace

class TstTabel3Book : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

    tests::SampleMonth m;

    struct Outcome : tests::BookRun
    {
        QMap<QString, QJsonObject> books;
    };

    tabel1::Request request(tabel1::Request::Scope scope) const
    {
        tabel1::Request req;
        req.month = May;
        req.type = 3;
        req.colTabs = u"COLT3"_s;
        req.settings = TDTab::settings();
        req.settings.nightOn = true;
        req.settings.nightBeg = 22 * kHour;
        req.settings.nightLen = 8 * kHour;
        req.versionText = u"Версия 1.2.3.4"_s;
        req.scope = scope;
        return req;
    }

    // Builds the request into a folder of its own and reads every workbook back.
    Outcome build(const tabel1::Request &req)
    {
        RunSetup setup;
        setup.progDir = QStringLiteral(KORV_TEMPLATE_DIR) + u"/"_s;
        setup.reportsPath = m.newFolder();
        setup.templateName = u"Template_Tab1.xlsx"_s;
        setup.sheets = {u"Tab"_s, u"Error"_s, u"Form"_s};
        setup.errorSheet = u"Error"_s;
        setup.errorTitle = u"Список ошибок при составлении табеля"_s;
        Outcome out;
        static_cast<tests::BookRun &>(out) = tests::runBook(setup, [&](ReportRun &run) {
            db::Transaction tr(m.office->dm->pFIBdbUrv, db::TransactionParams::reading());
            tabel3::build(run, *m.tab, m.office->dm->pFIBdbUrv, tr, req);
        });
        out.books = readFolder(out.folder, req.russian);
        for (const QJsonObject &b : std::as_const(out.books))
            if (!b.value(u"fails"_s).toArray().isEmpty())
                qWarning("%s", qPrintable(faults(b)));
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFile::exists(u"/usr/bin/python3"_s));
        m.open(May, 24, 4345);
    }
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void cleanupTestCase() { m.close(); }

    // All departments: one workbook each. A department with its descendants: one workbook, its
    // employees numbered on from department to department, as many as their own workbooks hold.
    void departmentScopes()
    {
        const Outcome all = build(request(tabel1::Request::Scope::All));
        QCOMPARE(all.results.size(), m.sample.departments);
        QHash<QString, int> blocksOf;   // by department name
        int withErrors = 0;
        for (const QJsonObject &b : all.books) {
            QVERIFY2(b.value(u"fails"_s).toArray().isEmpty(), qPrintable(faults(b)));
            blocksOf.insert(b.value(u"scope"_s).toString(), int(numbers(b).size()));
            withErrors += b.value(u"errors"_s).toArray().isEmpty() ? 0 : 1;
        }
        QVERIFY(withErrors > 0);   // the sample's missing entries and exits
        QVERIFY(!all.shownErrors.filter(u" - не найден "_s).isEmpty());

        // A department whose branch has staff in more than one department.
        db::Transaction tr(m.office->dm->pFIBdbUrv, db::TransactionParams::reading());
        QList<Department> deps;
        for (const Department &d : departmentList(m.office->dm->pFIBdbUrv, tr, u"ALL"_s)) {
            const QList<Department> branch = withDescendants(m.office->dm->pFIBdbUrv, tr, d.code);
            if (std::count_if(branch.begin(), branch.end(), [&](const Department &b) { return blocksOf.value(b.name) > 0; }) > 1
                && blocksOf.value(d.name) > 0) {
                deps = branch;
                break;
            }
        }
        QVERIFY(deps.size() > 1);
        tabel1::Request req = request(tabel1::Request::Scope::Department);
        req.department = deps.first().code;
        req.withDescendants = true;
        const Outcome tree = build(req);
        QCOMPARE(tree.results.size(), 1);
        QVERIFY(tree.results.first().contains(u" включая вложенные  Табель_ за 5-2024"_s));
        const QJsonObject book = tree.books.first();
        QVERIFY2(book.value(u"fails"_s).toArray().isEmpty(), qPrintable(faults(book)));
        QCOMPARE(book.value(u"scope"_s).toString(), deps.first().name);
        int expected = 0;
        int departmentsWithStaff = 0;
        for (const Department &d : deps) {
            expected += blocksOf.value(d.name);
            departmentsWithStaff += blocksOf.value(d.name) > 0 ? 1 : 0;
        }
        QVERIFY(departmentsWithStaff > 1);
        QList<int> running;
        for (int i = 1; i <= expected; ++i)
            running << i;
        QCOMPARE(numbers(book), running);
        // Blocks follow each other without a row between departments.
        const QJsonArray blocks = book.value(u"blocks"_s).toArray();
        for (int i = 1; i < blocks.size(); ++i)
            QCOMPARE(blocks.at(i).toArray().at(0).toInt(), blocks.at(i - 1).toArray().at(0).toInt() + 2);

        // Without the descendants: the department alone.
        req.withDescendants = false;
        const Outcome one = build(req);
        QCOMPARE(one.results.size(), 1);
        QCOMPARE(numbers(one.books.first()).size(), blocksOf.value(deps.first().name));
    }

    // A timesheet of the month made on its 16th says under its title, and in the closing message,
    // whose days it left out, from which moment and until when; one made after the month says
    // nothing.
    void leftOutDaysSaid()
    {
        tabel1::Request req = request(tabel1::Request::Scope::Employee);
        req.userId = m.sample.firstUserId + 5;
        req.employeeName = u"Сотрудник"_s;
        common::setFixedNow(QDateTime(QDate(2024, 5, 16), QTime(10, 0)));
        const Outcome during = build(req);
        QCOMPARE(during.results.size(), 1);
        const QString line = u"На 16.05.2024 10:00 ещё не учтены дни 1 сотрудника (ждут до 31.05.2024 21:00)"_s;
        QCOMPARE(during.information, QStringList{line});
        // In a row of its own under the title and the scope, on the first page.
        QCOMPARE(tests::cellWith(during.results.first(), u"Tab"_s, u"ещё не учтены"_s), u"A4 "_s + line);
        common::setFixedNow(QDateTime(QDate(2024, 6, 2), QTime(10, 0)));
        const Outcome after = build(req);
        QVERIFY(after.information.isEmpty());
        QCOMPARE(tests::cellWith(after.results.first(), u"Tab"_s, u"ещё не учтены"_s), QString());
    }

    // One employee: one block, no scope text; one brigade: its members over the month.
    void employeeAndBrigade()
    {
        tabel1::Request req = request(tabel1::Request::Scope::Employee);
        req.userId = m.sample.firstUserId + 5;
        req.employeeName = u"Сотрудник"_s;
        const Outcome one = build(req);
        QCOMPARE(one.results.size(), 1);
        const QJsonObject b = one.books.value(u"Сотрудник Табель_ за 5-2024.xlsx"_s);
        QVERIFY2(b.value(u"fails"_s).toArray().isEmpty(), qPrintable(faults(b)));
        QCOMPARE(numbers(b), QList<int>{1});
        QVERIFY(b.value(u"scope"_s).toString().isEmpty());
        // The same in Ukrainian: the header's and footer's own texts, the figures as typed.
        req.russian = false;
        const Outcome uk = build(req);
        QCOMPARE(uk.results.size(), 1);
        const QJsonObject ub = uk.books.first();
        QVERIFY2(ub.value(u"fails"_s).toArray().isEmpty(), qPrintable(faults(ub)));
        QCOMPARE(numbers(ub), QList<int>{1});
        // The totals columns' titles ("Неоплачиваемые увольнительные") wrap at their blanks.
        for (const QString &file : {one.results.first(), uk.results.first()}) {
            const QStringList cut = tests::cutTexts(file, u"Tab"_s, 5, 5, tabel3::FirstTotals, tabel3::FirstTotals + StandardColumns - 1);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", "_s)));
        }

        m.fitters(m.departmentOf(m.sample.firstUserId), m.sample.firstUserId, m.sample.firstUserId + 3);
        req = request(tabel1::Request::Scope::Brigade);
        req.brigade = 800;
        const Outcome brig = build(req);
        QCOMPARE(brig.results.size(), 1);
        const QJsonObject bb = brig.books.first();
        QVERIFY2(bb.value(u"fails"_s).toArray().isEmpty(), qPrintable(faults(bb)));
        QCOMPARE(numbers(bb), (QList<int>{1, 2}));   // the member of two periods once
        QVERIFY(bb.value(u"scope"_s).toString().endsWith(u"    бригада:  Б8 Монтажники"_s));
    }

    // Sorted by brigade: the brigade of an employee with two memberships in the month is the one
    // that started later; he has one block, under that brigade's header row; those without a
    // brigade come first, without a header.
    void brigadeSortOneBlockEach()
    {
        const int dep = m.departmentWithStaff();
        QVERIFY(dep > 0);
        const QVariantList users = m.staffOf(dep);
        QVERIFY(users.size() >= 3);
        // users[0]: the first brigade until the 10th, the second from the 11th.
        m.twoBrigades(dep, users[0], users[1]);
        tabel1::Request req = request(tabel1::Request::Scope::Department);
        req.department = dep;
        req.sortByBrigade = true;
        const Outcome out = build(req);
        QCOMPARE(out.results.size(), 1);
        const QJsonObject book = out.books.first();
        QVERIFY2(book.value(u"fails"_s).toArray().isEmpty(), qPrintable(faults(book)));
        const QJsonArray headers = book.value(u"headers"_s).toArray();
        QCOMPARE(headers.size(), 2);
        QCOMPARE(headers.at(0).toArray().at(1).toString(), u" Бригада:  А1 Первая"_s);
        QCOMPARE(headers.at(1).toArray().at(1).toString(), u" Бригада:  В2 Вторая"_s);
        const int firstHeader = headers.at(0).toArray().at(0).toInt(), secondHeader = headers.at(1).toArray().at(0).toInt();
        int rowsOfFirst = 0;
        QList<int> rowsOfUser0, rowsOfUser1;
        for (const QJsonValue &v : book.value(u"blocks"_s).toArray()) {
            const QJsonArray b = v.toArray();
            const int row = b.at(0).toInt();
            if (b.at(2).toString() == m.tabnOf(users[0]))
                rowsOfUser0 << row;
            if (b.at(2).toString() == m.tabnOf(users[1]))
                rowsOfUser1 << row;
            rowsOfFirst += row < firstHeader ? 1 : 0;
        }
        QCOMPARE(rowsOfUser0.size(), 1);
        QVERIFY(rowsOfUser0.first() > secondHeader);
        QCOMPARE(rowsOfUser1.size(), 1);
        QVERIFY(rowsOfUser1.first() > firstHeader && rowsOfUser1.first() < secondHeader);
        QVERIFY(rowsOfFirst >= 1);   // those without a brigade, before any header
        QCOMPARE(numbers(book).size(), users.size());
    }

    // An employee without a schedule for the month: his error line on the error sheet and in
    // the list shown; the other employees' blocks are made all the same.
    void employeeWithoutSchedule()
    {
        const int dep = m.departmentOf(m.sample.firstUserId);
        m.office->exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, CLI_KIND, PROFESSION_ID, VIP) "
                     "values (9911, 'Яковлева', 'Мария', 'Ивановна', '9911', 1, null, '0')"_s);
        m.office->exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DEPARTMENT_ID) values (gen_id(GEN_HISTORY, 1), 9911, :d, :dep)"_s,
                     {{u"d"_s, QDate(2024, 1, 1)}, {u"dep"_s, dep}});
        tabel1::Request req = request(tabel1::Request::Scope::Department);
        req.department = dep;
        const Outcome out = build(req);
        QCOMPARE(out.results.size(), 1);
        const QJsonObject book = out.books.first();
        QVERIFY2(book.value(u"fails"_s).toArray().isEmpty(), qPrintable(faults(book)));
        const QString line = u"Яковлева Мария Ивановна - нет графика за Май2024г."_s;
        QVERIFY(book.value(u"errors"_s).toArray().contains(line));
        QVERIFY(out.shownErrors.contains(line));
        QVERIFY(numbers(book).size() > 1);
    }
};

QTEST_MAIN(TstTabel3Book)
#include "tst_timeacc_tabel3book.moc"
