// The violators lists and presence at a moment against a real database: the date's set-based
// read, the two windows' runs over a department tree, and the workbooks read back.
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/TMainDM.h"
#include "reports/Absentees.h"
#include "reports/DateLoader.h"
#include "reports/DisturbBook.h"
#include "reports/PresentBook.h"
#include "reports/DepChoice.h"
#include "reports/TFDisturb.h"
#include "reports/TFPresent.h"
#include "reports/TFRepAbs.h"
#include "reports/tests/ReadBack.h"
#include "core/TFReportRun.h"

#include "common/Clock.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QDate Day(2026, 3, 10);

QDateTime at(int h, int m, int dayOffset = 0)
{
    return QDateTime(Day.addDays(dayOffset), QTime(h, m));
}

// The sheets of a workbook from row `from`, one line per row, cells joined by "|": numbers as
// numbers, times "hh:mm", dates "dd.mm.yyyy", texts as they are; with the type letter of
// each cell when `types` (s text, n number, d date, f formula).
QStringList readBack(const QString &path, const QString &sheet, int from, bool types = false)
{
    return reports::tests::pythonLines(uR"(
import sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]
types = sys.argv[4] == '1'
def show(c):
    v = c.value
    if v is None: s = ''
    elif isinstance(v, datetime.datetime): s = v.strftime('%d.%m.%Y') if v.hour == 0 and v.minute == 0 and v.year > 1900 else v.strftime('%H:%M')
    elif isinstance(v, datetime.time): s = v.strftime('%H:%M')
    elif isinstance(v, float) and v < 1 and c.is_date: s = '%02d:%02d' % divmod(round(v * 1440), 60)
    elif isinstance(v, float) and v.is_integer(): s = str(int(v))
    else: s = str(v)
    return s + (':' + c.data_type if types and v is not None else '')
for row in ws.iter_rows(min_row=int(sys.argv[3])):
    cells = [show(c) for c in row]
    while cells and cells[-1] == '': cells.pop()
    print('|'.join(cells))
)"_s, {path, sheet, QString::number(from), types ? u"1"_s : u"0"_s});
}

} // namespace

class TstReportsDates : public QObject, reports::tests::ReportDb
{
    Q_OBJECT

    // 09:00 to 18:00 with the lunch 13:00 to 14:00, allowances 10 and 5 minutes, on the date
    // and the day before.
    void employee(int uid, const QString &surname, const QString &tabn, QList<int> deps, int card)
    {
        addEmployee({.uid = uid, .surname = surname, .tabn = tabn, .deps = deps, .card = card, .days = {Day.addDays(-1), Day}});
    }

    // Violators lists that judged nobody: the four lists empty, the line of the days left out
    // in a row of its own under the first list's title and department.
    static void nobodyJudged(const QString &file, const QString &line)
    {
        QCOMPARE(readBack(file, u"Late"_s, 1).mid(0, 3), (QStringList{u"Список опоздавших  10.03.2026"_s, u"Цех 1"_s, line}));
        QCOMPARE(readBack(file, u"Late"_s, 8).join(QString()), QString());
        for (const QString &sheet : {u"GoHome"_s, u"Absent"_s, u"Shedul"_s})
            QCOMPARE(readBack(file, sheet, 7), QStringList{});
    }

private Q_SLOTS:
    void init()
    {
        open(QStringLiteral(KORV_TEMPLATE_DIR), {u"Template_Late.xlsx"_s, u"Template_Present.xlsx"_s, u"Template_Absent.xlsx"_s},
             false);
        employee(1, u"Антонов"_s, u"0042"_s, {10}, 501);          // late
        employee(2, u"Борисов"_s, u"0007"_s, {10}, 502);          // absent
        employee(3, u"Васильев; мл."_s, u"0100"_s, {10, 11}, 503);   // in both departments, present
        employee(4, u"Григорьев"_s, u"0200"_s, {11}, 0);           // no card
        addEvent(501, at(9, 20), 7);
        addEvent(501, at(18, 0), 8);
        addEvent(503, at(8, 50), 7);
        addEvent(503, at(20, 30), 8);
    }
    void cleanup()
    {
        common::setFixedNow(QDateTime());
        close();
    }

    void loadReadsTheRunInOneGo()
    {
        db::Transaction tr(MainDM->pFIBdbUrv, db::TransactionParams::reading());
        const reports::DateData d = reports::loadDate(MainDM->pFIBdbUrv, tr, {1, 2, 3, 4}, Day);
        QCOMPARE(d.days.size(), 4);
        QVERIFY(d.days[1].row && d.days[1].prevRow);
        QCOMPARE(d.days[1].card1, 501);
        QCOMPARE(d.days[1].events.size(), 2);
        QCOMPARE(d.days[2].events.size(), 0);
        QCOMPARE(d.days[4].card1, 0);
        QCOMPARE(d.jobOnDate.value(3), u"Слесарь"_s);
        QVERIFY(d.statements <= 10);
    }

    void violatorsOfAllDepartments()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFDisturb w;
        w.DEDat->setDate(Day);
        w.Dep->RBAll->click();
        w.BBNextClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        QCOMPARE(opened.opened(), QStringList{w.lastReport()});
        QCOMPARE(QFileInfo(w.lastReport()).fileName(), u"Списки нарушителей 10.03.2026.xlsx"_s);
        QCOMPARE(w.lastErrors(), QStringList{u"Склад/Цех:2. Григорьев Иван Иванович - не выдана карта 10.03.2026"_s});
        QCOMPARE(lists.shown(), QList<QStringList>{w.lastErrors()});

        const QString f = w.lastReport();
        QCOMPARE(readBack(f, u"Late"_s, 1).mid(0, 1), QStringList{u"Список опоздавших  10.03.2026"_s});
        QCOMPARE(readBack(f, u"Late"_s, 7, true),
                 QStringList{u"1:n|Цех 1:s|10.03.2026:d|0042:s|Антонов Иван Иванович:s|Слесарь:s|09:00:s|09:20:s|00:20:s|||00:20:d"_s});
        QCOMPARE(readBack(f, u"Absent"_s, 7), QStringList{u"1|Цех 1|10.03.2026|0007|Борисов Иван Иванович|Слесарь|09:00 - 18:00"_s});
        QCOMPARE(readBack(f, u"GoHome"_s, 7), QStringList{});
        // The employee of two departments stays late in each: judged and listed once in each.
        QCOMPARE(readBack(f, u"Shedul"_s, 7),
                 (QStringList{u"1|Цех 1|10.03.2026|0100|Васильев; мл. Иван Иванович|Слесарь|09:00 - 18:00|по графику|20:30"_s,
                              u"2|Склад/Цех:2|10.03.2026|0100|Васильев; мл. Иван Иванович|Слесарь|09:00 - 18:00|по графику|20:30"_s}));
    }

    void violatorsOfOneDepartmentCleanTheFileName()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFDisturb w;
        w.DEDat->setDate(Day);
        w.Dep->setDepartment(11);
        w.BBNextClick();
        QCOMPARE(QFileInfo(w.lastReport()).fileName(), u"Списки нарушителей СкладЦех2 10.03.2026.xlsx"_s);
        QCOMPARE(readBack(w.lastReport(), u"Absent"_s, 2).value(0), u"Склад/Цех:2"_s);
    }

    void badInputWritesNothing()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        TFDisturb w;
        w.DEDat->setDate(Day);
        w.Dep->RBDep->setChecked(true);
        w.Dep->setDepartment(0);
        w.BBNextClick();
        QCOMPARE(msgs.texts(), QStringList{u"Укажите подразделение!"_s});
        msgs.clear();
        QFile::remove(GProgDir + u"Template_Late.xlsx"_s);
        w.Dep->setDepartment(10);
        w.BBNextClick();
        QCOMPARE(msgs.texts(), QStringList{u"Шаблон отчета 'Template_Late.xlsx' не найден!"_s});
        msgs.clear();

        TFPresent p;
        p.Dep->setDepartment(10);
        p.MEn->setText(u"25:70"_s);
        p.BBCreateClick();
        QCOMPARE(msgs.texts(), QStringList{u"Некорректные дата-время!"_s});
        // An operator who sees no department at all.
        msgs.clear();
        GOperDeps = QString();
        p.DE1->setDate(Day);
        p.MEn->setText(u"10:00"_s);
        p.Dep->RBAll->click();
        p.BBCreateClick();
        QCOMPARE(msgs.texts(), QStringList{u"Нет подразделений для отчета!"_s});
        QVERIFY(opened.opened().isEmpty());
        QVERIFY(QDir(GReportsPath).entryList(QDir::Files).isEmpty());
    }

    void presenceOfAllDepartments()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFPresent w;
        w.DE1->setDate(Day);
        w.MEn->setText(u"10:00"_s);
        w.Dep->RBAll->click();
        w.BBCreateClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        QCOMPARE(QFileInfo(w.lastReport()).fileName(), u"Наличие сотрудников 10.03.2026 10_00.xlsx"_s);
        QCOMPARE(w.lastErrors().mid(1), (QStringList{QString(), u"Склад/Цех:2"_s, u"Григорьев Иван Иванович - не выдана карта 10.03.2026"_s}));
        const QString f = w.lastReport();
        QCOMPARE(readBack(f, u"Rep"_s, 1).value(0), u"Наличие сотрудников на рабочих местах 10.03.2026 10:00"_s);
        QCOMPARE(readBack(f, u"Rep"_s, 7, true),
                 (QStringList{u"Цех 1:s|3:n|3:n|2:n|0:n|0:n|0:n|1:n|1:n"_s, u"Склад/Цех:2:s|2:n|2:n|1:n|0:n|0:n|0:n|0:n|0:n"_s,
                              u"ИТОГО:s|=SUM(B7:B8):f|=SUM(C7:C8):f|=SUM(D7:D8):f|=SUM(E7:E8):f|=SUM(F7:F8):f|=SUM(G7:G8):f|=SUM(H7:H8):f|=SUM(I7:I8):f"_s}));
        QCOMPARE(readBack(f, u"Absent"_s, 7),
                 QStringList{u"1|Цех 1|0007|Борисов Иван Иванович|Слесарь|09:00-18:00 (перерыв 13:00-14:00)"_s});
        QCOMPARE(readBack(f, u"Present"_s, 7),
                 (QStringList{u"1|Цех 1|0042|Антонов Иван Иванович|Слесарь|09:00-18:00 (перерыв 13:00-14:00)"_s,
                              u"2|Цех 1|0100|Васильев; мл. Иван Иванович|Слесарь|09:00-18:00 (перерыв 13:00-14:00)"_s,
                              u"3|Склад/Цех:2|0100|Васильев; мл. Иван Иванович|Слесарь|09:00-18:00 (перерыв 13:00-14:00)"_s}));
    }

    // Run at noon of the date itself, nobody's day has ended (shifts 09:00 to 18:00): the
    // violators lists judge nobody yet and say, under the first list's title and in the closing
    // message, whose days they left out and until when (the off-schedule list's midnight; the
    // employee of two departments once, the one without a card not at all: his day can put no
    // row on the lists). The daily absentee report judges the begun shifts as far as they have
    // gone: the same figures as after the day. The date after it, and a moment after now, are
    // refused.
    void oneDateReportsJudgeOnlyDaysThatEnded()
    {
        common::setFixedNow(at(12, 0));
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFDisturb v;
        v.DEDat->setDate(Day);
        v.Dep->setDepartment(10);
        v.BBNextClick();
        const QString three = u"На 10.03.2026 12:00 ещё не учтены дни 3 сотрудников (ждут до 11.03.2026 00:00)"_s;
        QCOMPARE(msgs.texts(), QStringList{three});
        nobodyJudged(v.lastReport(), three);
        msgs.clear();
        TFRepAbs a;
        a.DEDat->setDate(Day);
        a.Dep->setDepartment(10);
        a.BBNextClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        // The last column is the business trip, the absence type every database holds.
        QCOMPARE(readBack(a.lastReport(), u"Рапорт"_s, 5),
                 (QStringList{u"Цех 1|3|3|2|1|1|0|0"_s, u"Склад/Цех:2|2|1|1|0|0|0|0"_s, u"Итого Цех 1|5|4|3|1|1|0|0"_s}));
        msgs.clear();
        // The moment itself is past: presence is judged as ever.
        TFPresent p;
        p.DE1->setDate(Day);
        p.MEn->setText(u"10:00"_s);
        p.Dep->setDepartment(10);
        p.BBCreateClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        QCOMPARE(readBack(p.lastReport(), u"Rep"_s, 7).value(0), u"Цех 1|3|3|2|0|0|0|1|1"_s);

        const int files = int(QDir(GReportsPath).entryList(QDir::Files).size());
        v.DEDat->setDate(Day.addDays(1));
        v.BBNextClick();
        a.DEDat->setDate(Day.addDays(1));
        a.BBNextClick();
        p.MEn->setText(u"12:01"_s);
        p.BBCreateClick();
        QCOMPARE(msgs.texts(),
                 (QStringList{u"Дата еще не наступила: нарушения можно определить только за прошедший день!"_s,
                              u"Дата еще не наступила: отсутствующих можно определить только за прошедший день!"_s,
                              u"Указанный момент еще не наступил: наличие можно определить только на прошедший момент!"_s}));
        // Each form says it in the box of every refusal.
        for (const auto &shown : msgs.shown())
            QVERIFY2(shown.kind == core::MessageKind::Warning, qPrintable(shown.text));
        QCOMPARE(int(QDir(GReportsPath).entryList(QDir::Files).size()), files);
    }

    // The off-schedule list of a date runs to its midnight: a run in the evening, after the
    // shifts' event windows have closed (18:00 + 4 h), still judges nobody and says so; after
    // midnight the lists are made, the stay late in the evening among them.
    void violatorsWaitForTheDatesMidnight()
    {
        addEvent(501, at(23, 0), 7);
        addEvent(501, at(23, 30), 8);
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFDisturb v;
        v.DEDat->setDate(Day);
        v.Dep->setDepartment(10);
        common::setFixedNow(at(22, 30));
        v.BBNextClick();
        const QString line = u"На 10.03.2026 22:30 ещё не учтены дни 3 сотрудников (ждут до 11.03.2026 00:00)"_s;
        QCOMPARE(msgs.texts(), QStringList{line});
        nobodyJudged(v.lastReport(), line);

        msgs.clear();
        common::setFixedNow(at(0, 30, 1));
        v.BBNextClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        QCOMPARE(readBack(v.lastReport(), u"Late"_s, 7).size(), 1);
        QCOMPARE(readBack(v.lastReport(), u"Shedul"_s, 7),
                 (QStringList{u"1|Цех 1|10.03.2026|0042|Антонов Иван Иванович|Слесарь|09:00 - 18:00|23:00|23:30"_s,
                              u"2|Цех 1|10.03.2026|0100|Васильев; мл. Иван Иванович|Слесарь|09:00 - 18:00|по графику|20:30"_s}));
    }

    // The three reports built by their engines, without a window: one department's workbook,
    // and the report's own text when its file cannot be written (a folder in its place).
    void enginesBuild_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("refusal");   // %1: the file's path
        QTest::newRow("violators lists") << 0 << u"Списки нарушителей Цех 1 10.03.2026.xlsx"_s << u"Absent"_s
                                         << QStringList{u"1|Цех 1|10.03.2026|0007|Борисов Иван Иванович|Слесарь|09:00 - 18:00"_s}
                                         << u"Не удалось создать файл \"%1\"!"_s;
        QTest::newRow("presence") << 1 << u"Наличие сотрудников 10.03.2026 10_00 Цех 1.xlsx"_s << u"Absent"_s
                                  << QStringList{u"1|Цех 1|0007|Борисов Иван Иванович|Слесарь|09:00-18:00 (перерыв 13:00-14:00)"_s}
                                  << u"Не удалось создать файл \"%1\"!"_s;
        QTest::newRow("daily absentees") << 2 << u"Рапорт об отсутствующих 10.03.2026 Цех 1.xlsx"_s << u"Отсутствующие"_s
                                         << QStringList{u"Цех 1"_s, u"1|Борисов Иван Иванович|0007|по невыясненным причинам"_s}
                                         << u"Не удается создать файл %1! Ошибка:\nНе удается записать файл \"%1\": это папка"_s;
    }
    void enginesBuild()
    {
        QFETCH(int, report);
        QFETCH(QString, file);
        QFETCH(QString, sheet);
        QFETCH(QStringList, rows);
        QFETCH(QString, refusal);
        QStringList boxes;
        timeacc::RunHooks hooks;
        hooks.error = [&](const QString &t) { boxes << t; };
        hooks.information = [&](const QString &t) { boxes << t; };
        auto build = [&]() -> QString {
            db::Connection &conn = MainDM->pFIBdbUrv;
            db::Transaction &tr = MainDM->pFIBTrUrvSel;
            const QList<timeacc::Department> deps{{10, u"Цех 1"_s}};
            const auto order = timeacc::StaffOrder::fromSetting(u"FIO"_s, timeacc::NameOrder::FullName);
            if (report == 0) {
                timeacc::ReportRun run(reports::disturb::runSetup(GProgDir, GReportsPath), hooks);
                if (!run.checkTemplate())
                    return {};
                reports::disturb::Request req;
                req.date = Day;
                req.department = u"Цех 1"_s;
                req.order = order;
                return reports::disturb::build(run, conn, tr, req, deps).path;
            }
            if (report == 1) {
                timeacc::ReportRun run(reports::present::runSetup(GProgDir, GReportsPath), hooks);
                if (!run.checkTemplate())
                    return {};
                reports::present::Request req;
                req.date = Day;
                reports::presence::momentOf(Day, u"10:00"_s, &req.moment);
                req.department = u"Цех 1"_s;
                req.order = order;
                return reports::present::build(run, conn, tr, req, deps).path;
            }
            timeacc::ReportRun run(reports::absentees::runSetup(GProgDir, GReportsPath), hooks);
            if (!run.checkTemplate())
                return {};
            reports::absentees::Request req;
            req.date = Day;
            req.department = u"Цех 1"_s;
            req.order = order;
            return reports::absentees::build(run, conn, tr, req, {{{10, u"Цех 1"_s}, -1, false, u"Цех 1"_s}}, false);
        };
        const QString made = build();
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(u'\n')));
        QCOMPARE(QFileInfo(made).fileName(), file);
        QCOMPARE(readBack(made, sheet, report == 2 ? 4 : 7), rows);

        QVERIFY(QFile::remove(made));
        QVERIFY(QDir().mkpath(made));
        QCOMPARE(build(), QString());
        QCOMPARE(boxes, QStringList{refusal.arg(QDir::toNativeSeparators(made))});
    }

    // The morning roll-call: the absentee report of today run at 09:41 counts each begun shift
    // as far as it has gone and lists those who have not come, the same persons as presence at
    // that minute; the shift from 14:00 is left out and named by the line under the title; the
    // day off counts nowhere and is not named; the whole-day absence counts at once, and so does
    // the missing schedule row. In the evening the figures are those of the day once judged.
    void morningRollCall()
    {
        o->exec(u"delete from TIPE_ABS"_s);
        o->exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D, WDAY, PDAY) values (900, 'О', 'Отпуск', '0', '0')"_s);
        employee(5, u"Дмитриев"_s, u"0301"_s, {10}, 505);   // a day off
        o->exec(u"update TIMETABLE set TIME_ALL = :d where COD_GRAF = 503 and DAT = :d"_s, {{u"d"_s, QDateTime(Day, QTime(0, 0))}});
        employee(6, u"Егоров"_s, u"0302"_s, {10}, 506);     // on vacation
        o->exec(u"insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N, DAT_K) values (1, 6, 900, :d, :d)"_s, {{u"d"_s, Day}});
        addEmployee({.uid = 7, .surname = u"Жуков"_s, .tabn = u"0303"_s, .deps = {10}, .card = 507, .days = {}, .pIn = 10, .departmentOnCard = false});   // no schedule row
        employee(8, u"Зайцев"_s, u"0304"_s, {10}, 508);     // the shift from 14:00 to 23:00
        o->exec(u"update TIMETABLE set TIME_I = :i where COD_GRAF = 803 and DAT = :d"_s,
                {{u"i"_s, at(14, 0)}, {u"d"_s, QDateTime(Day, QTime(0, 0))}});
        addEvent(508, at(13, 50), 7);
        employee(9, u"Козлов"_s, u"0305"_s, {10}, 509);     // comes at 10:15
        addEvent(509, at(10, 15), 7);
        addEvent(509, at(18, 5), 8);

        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFRepAbs a;
        a.DEDat->setDate(Day);
        a.Dep->setDepartment(10);
        auto unexplained = [](const QStringList &rows) {
            QStringList names;
            for (const QString &r : rows)
                if (r.endsWith(u"|по невыясненным причинам"_s))
                    names << r.section(u'|', 1, 1);
            return names;
        };

        common::setFixedNow(at(9, 41));
        a.BBNextClick();
        const QString line = u"На 10.03.2026 09:41 ещё не учтены дни 1 сотрудника (ждут до 10.03.2026 14:00)"_s;
        QCOMPARE(msgs.texts(), QStringList{line});
        const QString morning = a.lastReport();
        QCOMPARE(readBack(morning, u"Рапорт"_s, 1),
                 (QStringList{u"Суточный рапорт об отсутствующих с указанием причин"_s, u"10.03.2026"_s, line,
                              u"Наименование подразделения|Фактическая численность|Должны присутствовать по графику|"
                              "Явочная численность|Количество отсутствующих|Отсутствуют по невыясненным причинам|"
                              "Увольнительная записка|Отпуск"_s,
                              QString(), u"Цех 1|8|5|2|3|2|0|1"_s, u"Склад/Цех:2|2|1|1|0|0|0|0"_s,
                              u"Итого Цех 1|10|6|3|3|2|0|1"_s}));
        const QStringList persons = readBack(morning, u"Отсутствующие"_s, 4);
        QCOMPARE(persons, (QStringList{u"Цех 1"_s, u"1|Борисов Иван Иванович|0007|по невыясненным причинам"_s,
                                       u"2|Егоров Иван Иванович|0302|Отпуск"_s,
                                       u"3|Козлов Иван Иванович|0305|по невыясненным причинам"_s}));
        QCOMPARE(readBack(morning, u"Ошибки"_s, 3),
                 (QStringList{u"Цех 1"_s, u"Жуков Иван Иванович(0303) - график не найден!"_s, u"Склад/Цех:2"_s,
                              u"Григорьев Иван Иванович(0200) - 10.03.2026 не была выдана карта!"_s}));

        // Presence at the same minute misses the same persons.
        msgs.clear();
        TFPresent p;
        p.DE1->setDate(Day);
        p.MEn->setText(u"09:41"_s);
        p.Dep->setDepartment(10);
        p.BBCreateClick();
        QStringList notCome;
        for (const QString &r : readBack(p.lastReport(), u"Absent"_s, 7))
            notCome << r.section(u'|', 3, 3);
        QCOMPARE(notCome, unexplained(persons));

        // In the evening every shift has begun: nothing is left out, and the figures are those
        // of the day judged whole, after the last window has closed.
        msgs.clear();
        common::setFixedNow(at(21, 30));
        a.BBNextClick();
        QCOMPARE(msgs.texts(), QStringList{});
        const QStringList evening = readBack(a.lastReport(), u"Рапорт"_s, 3);
        QCOMPARE(evening.mid(2), (QStringList{u"Цех 1|8|6|4|2|1|0|1"_s, u"Склад/Цех:2|2|1|1|0|0|0|0"_s,
                                              u"Итого Цех 1|10|7|5|2|1|0|1"_s}));
        const QStringList eveningPersons = readBack(a.lastReport(), u"Отсутствующие"_s, 4);
        common::setFixedNow(at(4, 0, 1));
        a.BBNextClick();
        QCOMPARE(readBack(a.lastReport(), u"Рапорт"_s, 3), evening);
        QCOMPARE(readBack(a.lastReport(), u"Отсутствующие"_s, 4), eveningPersons);
        QCOMPARE(unexplained(eveningPersons), QStringList{u"Борисов Иван Иванович"_s});
    }

    // The daily absentee report over the operator's tree (one top department: no grand total,
    // and its name left out of the paths): department rows, the subtotal of the top department,
    // the persons and the problems, with the pattern rows gone.
    void absenteesOfAllDepartments()
    {
        o->exec(u"delete from TIPE_ABS"_s);
        o->exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D, WDAY, PDAY) values (900, 'О', 'Отпуск', '0', '0')"_s);
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFRepAbs w;
        w.DEDat->setDate(Day);
        w.Dep->RBAll->click();
        w.CElev->setValue(0);
        w.BBNextClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        QCOMPARE(QFileInfo(w.lastReport()).fileName(), u"Рапорт об отсутствующих 10.03.2026.xlsx"_s);
        const QString f = w.lastReport();
        QCOMPARE(readBack(f, u"Рапорт"_s, 2).mid(0, 2), (QStringList{u"10.03.2026"_s, u"Наименование подразделения|Фактическая численность|"
                                                                        "Должны присутствовать по графику|Явочная численность|"
                                                                        "Количество отсутствующих|Отсутствуют по невыясненным причинам|"
                                                                        "Увольнительная записка|Отпуск"_s}));
        QCOMPARE(readBack(f, u"Рапорт"_s, 5, true),
                 (QStringList{u"Цех 1:s|3:n|3:n|2:n|1:n|1:n|0:n|0:n"_s, u"Склад/Цех:2:s|2:n|1:n|1:n|0:n|0:n|0:n|0:n"_s,
                              u"Итого Цех 1:s|5:n|4:n|3:n|1:n|1:n|0:n|0:n"_s}));
        QCOMPARE(readBack(f, u"Отсутствующие"_s, 4),
                 (QStringList{u"Цех 1"_s, u"1|Борисов Иван Иванович|0007|по невыясненным причинам"_s}));
        QCOMPARE(readBack(f, u"Ошибки"_s, 3),
                 (QStringList{u"Склад/Цех:2"_s, u"Григорьев Иван Иванович(0200) - 10.03.2026 не была выдана карта!"_s}));
    }
};

QTEST_MAIN(TstReportsDates)
#include "tst_reports_dates.moc"
