// The worked-time report against a real database: the window's runs over the operator's tree
// (a department with a child and a second top department), over a chain of twelve levels and
// for one employee, over a period that spans two months; each workbook read back; bad input
// that writes nothing.
#include "common/tests/FixtureFile.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/TMainDM.h"
#include "reports/tests/ReadBack.h"
#include "reports/TFParRep.h"
#include "core/TFReportRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QSpinBox>
#include "common/Clock.h"

#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;
using reports::tests::readBack;

namespace {

// The period: the last day of March and the first of April.
const QDate Day1(2026, 3, 31);
const QDate Day2(2026, 4, 1);

QDateTime at(const QDate &d, int h, int m)
{
    return QDateTime(d, QTime(h, m));
}

// A read-back row from its cells, the empty ones at its end left out as openpyxl leaves them.
QString row(QStringList cells)
{
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells.join(u'|');
}

// Антонов over the period: 9:20 to 18:00 (7:40 worked, 20 minutes late), then 9:20 to 17:00
// (6:40 worked, 20 minutes late, an hour early).
const QString Antonov = row({u"0101:s"_s, u"Антонов Иван Иванович:s"_s, u"Слесарь:s"_s, u"16:n"_s, u"14.3333:n"_s,
                             u"-1.6667:n"_s, {}, {}, {}, {}, u"2:n"_s, {}, {}, {}, {}, u"2:n"_s, u"0.6667:n"_s, u"1:n"_s,
                             u"1:n"_s});

// The value of a read-back cell ("12.5:n" -> 12.5; "" -> 0).
double number(const QString &cell)
{
    return cell.section(u':', 0, 0).toDouble();
}

} // namespace

class TstReportsWorkTime : public QObject, reports::tests::ReportDb
{
    Q_OBJECT

    // 09:00 to 18:00 with the lunch 13:00 to 14:00 on both days of the period (a month row
    // each), allowances 10 minutes late, 5 early, 15 away.
    void employee(int uid, const QString &surname, int dep, int card, int pIn = 10)
    {
        addEmployee({.uid = uid, .surname = surname, .tabn = u"0"_s + QString::number(100 + uid), .deps = {dep},
                     .card = card, .days = {Day1, Day2}, .pIn = pIn, .departmentOnCard = true});
    }
    void worked(int card, const QDate &d)
    {
        addEvent(card, at(d, 8, 55), 7);
        addEvent(card, at(d, 18, 5), 8);
    }
    void period(TFParRep &w)
    {
        w.DE1->setDate(Day1);
        w.DE2->setDate(Day2);
    }
    void chooseDepartment(TFParRep &w, int code)
    {
        w.ComboDep->setCurrentIndex(w.ComboDep->findData(code));
        QVERIFY(w.RBDep->isChecked());
    }

    // Rows of "Rep" from the first data row, with every total row checked against the sum of
    // the employee rows of its department and of all departments below it: the rows between
    // its header and itself.
    QStringList repRows(const QString &file)
    {
        const QStringList rows = readBack(file, u"Rep"_s, 7);
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList cells = rows[i].split(u'|');
            if (!cells[0].endsWith(u":  ИТОГО:s"_s))
                continue;
            const QString name = cells[0].chopped(u":  ИТОГО:s"_s.size());
            int h = i - 1;
            while (h >= 0 && rows[h] != name + u":s"_s)
                --h;
            if (h < 0) {
                qWarning("no header for %s", qPrintable(name));
                return {};
            }
            for (int c = 3; c < 21; ++c) {
                double sum = 0;
                for (int k = h + 1; k < i; ++k) {
                    const QStringList row = rows[k].split(u'|');
                    if (!row[0].endsWith(u":  ИТОГО:s"_s) && row.size() > 2)
                        sum += number(row.value(c));
                }
                if (std::abs(sum - number(cells.value(c))) > 1e-6) {
                    qWarning("%s column %d: %g, rows give %g", qPrintable(name), c + 1, number(cells.value(c)), sum);
                    return {};
                }
            }
        }
        return rows;
    }

    // "Rep" of the operator's tree in the period: Борисов absent, then on leave; Егоров 8 + 8
    // hours and an hour's overtime; Григорьев and Дмитриев nothing counted.
    static QStringList allRows()
    {
        const QString zeros = QStringList(18, u"0:n"_s).join(u'|');
        return QStringList{u"Цех 1:s"_s, Antonov,
                              row({u"0102:s"_s, u"Борисов; мл. Иван Иванович:s"_s, u"Слесарь:s"_s, u"16:n"_s, u"0:n"_s,
                                   u"-16:n"_s, {}, {}, {}, {}, u"0:n"_s, {}, {}, u"1:n"_s, u"1:n"_s}),
                              u"Склад/Цех:2:s"_s,
                              row({u"0103:s"_s, u"Григорьев Иван Иванович:s"_s, u"Слесарь:s"_s, u"0:n"_s, u"0:n"_s, {}, {},
                                   {}, {}, {}, u"0:n"_s}),
                              row({u"0104:s"_s, u"Дмитриев Иван Иванович:s"_s, u"Слесарь:s"_s, u"0:n"_s, u"0:n"_s, {}, {},
                                   {}, {}, {}, u"0:n"_s}),
                              u"Склад/Цех:2:  ИТОГО:s|||"_s + zeros,
                              row({u"Цех 1:  ИТОГО:s"_s, {}, {}, u"32:n"_s, u"14.3333:n"_s, u"-17.6667:n"_s, u"0:n"_s,
                                   u"0:n"_s, u"0:n"_s, u"0:n"_s, u"2:n"_s, u"0:n"_s, u"0:n"_s, u"1:n"_s, u"1:n"_s, u"2:n"_s,
                                   u"0.6667:n"_s, u"1:n"_s, u"1:n"_s, u"0:n"_s, u"0:n"_s}),
                              u"Участок:s"_s,
                              row({u"0105:s"_s, u"Егоров Иван Иванович:s"_s, u"Слесарь:s"_s, u"16:n"_s, u"17:n"_s, u"1:n"_s,
                                   {}, {}, u"1:n"_s, {}, u"2:n"_s}),
                              row({u"Участок:  ИТОГО:s"_s, {}, {}, u"16:n"_s, u"17:n"_s, u"1:n"_s, u"0:n"_s, u"0:n"_s,
                                   u"1:n"_s, u"0:n"_s, u"2:n"_s, u"0:n"_s, u"0:n"_s, u"0:n"_s, u"0:n"_s, u"0:n"_s, u"0:n"_s,
                                   u"0:n"_s, u"0:n"_s, u"0:n"_s, u"0:n"_s})};
    }

    void ddl(const QString &sql)
    {
        db::Transaction tr(o->tdb.connection());
        tr.start();
        o->tdb.connection().executeImmediate(sql, tr);
        tr.commit();
    }
    // The operator's tree built through the window; the workbook.
    QString runAll()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFParRep w;
        period(w);
        w.RBAll->click();
        w.BBNextClick();
        if (!msgs.shown().isEmpty())
            qWarning("%s", qPrintable(msgs.texts().join(u'\n')));
        return w.lastReport();
    }

private Q_SLOTS:
    void init()
    {
        open(QStringLiteral(KORV_TEMPLATE_DIR), {u"Template_WorkTime.xlsx"_s}, true);
        o->addDepartment(12, u"Участок"_s);
        structure(12, 0, 2);
        o->exec(u"update KORV_PARAMS set NMOVER = 'СУ'"_s);
        o->exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D, WTIME, WDAY, PDAY) values (900, 'О', 'Отпуск', '0', '0', '0')"_s);
        employee(1, u"Антонов"_s, 10, 501);         // late both days, early the second
        employee(2, u"Борисов; мл."_s, 10, 502);    // absent the first day, on leave the second
        employee(3, u"Григорьев"_s, 11, 0);         // no card
        employee(4, u"Дмитриев"_s, 11, 504, 1440);  // a tolerance that is no time of day
        employee(5, u"Егоров"_s, 12, 505);          // worked in full, an hour's overtime the second day
        addEvent(501, at(Day1, 9, 20), 7);
        addEvent(501, at(Day1, 18, 0), 8);
        addEvent(501, at(Day2, 9, 20), 7);
        addEvent(501, at(Day2, 17, 0), 8);
        worked(504, Day1);
        worked(505, Day1);
        addEvent(505, at(Day2, 8, 55), 7);
        addEvent(505, at(Day2, 19, 0), 8);
        o->exec(u"insert into OVERTIME (CODE, USER_ID, DAT, DATBEG, DATEND, TYPEOVER) values (1, 5, :d, :b, :e, '1')"_s,
                {{u"d"_s, Day2}, {u"b"_s, at(Day2, 18, 0)}, {u"e"_s, at(Day2, 19, 0)}});
        o->exec(u"insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N, DAT_K) values (1, 2, 900, :d, :d)"_s,
                {{u"d"_s, Day2}});
        GEvenName = u"Вечерние"_s;
        GOperDeps = u"10,12"_s;
        GWorkDeps = u"10,11,12"_s;
        MainDM->setDepFilter(GWorkDeps);
    }
    void cleanup() { close(); }

    // The operator's tree: a header before each department, a total after it and its
    // descendants, each top department its own; the deviation lines per department; days
    // without a card and days the analysis could not judge as error lines on sheet "Error".
    void allDepartments()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFParRep w;
        period(w);
        w.RBAll->click();
        w.BBNextClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        const QString f = w.lastReport();
        QCOMPARE(QFileInfo(f).fileName(), u"Отчет об отработанном времени 31.03.2026-01.04.2026.xlsx"_s);
        QCOMPARE(opened.opened(), QStringList{f});

        QCOMPARE(readBack(f, u"Rep"_s, 1).value(0),
                 u"Отчет об отработанном времени за период с 31.03.2026 по 01.04.2026:s"_s);
        QCOMPARE(repRows(f), allRows());
        QCOMPARE(readBack(f, u"Detail"_s, 6),
                 (QStringList{u"Цех 1:s"_s,
                              u"31.03.2026:d|0101:s|Антонов Иван Иванович:s|9:00:d|9:20:d|0:20:d|18:00:d|18:00:d||1:00:d|1:00:d|||8:00:d|7:40:d|0:20:d"_s,
                              u"01.04.2026:d|0101:s|Антонов Иван Иванович:s|9:00:d|9:20:d|0:20:d|18:00:d|17:00:d|1:00:d|1:00:d|1:00:d|||8:00:d|6:40:d|1:20:d"_s,
                              u"31.03.2026:d|0102:s|Борисов; мл. Иван Иванович:s|9:00:d|0:00:d||18:00:d|0:00:d||1:00:d|0:00:d||да:s|8:00:d|0:00:d|8:00:d"_s,
                              u"Участок:s"_s,
                              u"01.04.2026:d|0105:s|Егоров Иван Иванович:s|9:00:d|9:00:d||18:00:d|19:00:d||1:00:d|1:00:d|||8:00:d|8:00:d||1:00 СУ:s"_s}));
        const QStringList errors = readBack(f, u"Error"_s, 1);
        QCOMPARE(errors.value(0), u"Список ошибок при составлении отчета:s"_s);
        QCOMPARE(errors.mid(2, 2), (QStringList{u"Григорьев Иван Иванович - не выдана карта 31.03.2026:s"_s,
                                                 u"Григорьев Иван Иванович - не выдана карта 01.04.2026:s"_s}));
        QCOMPARE(errors.size(), 6);
        QVERIFY2(errors[4].startsWith(u"Склад/Цех:2: Дмитриев Иван Иванович - 31.03.2026: "_s), qPrintable(errors[4]));
        QVERIFY2(errors[5].startsWith(u"Склад/Цех:2: Дмитриев Иван Иванович - 01.04.2026: "_s), qPrintable(errors[5]));
        QCOMPARE(lists.shown().size(), 1);
        QCOMPARE(lists.shown()[0].size(), 4);
    }

    // The typed tolerance replaces the schedule's: 30 minutes forgive the 20-minute lateness
    // (the days count from the shift's start) but not the hour's early leaving. One department alone: its name in the file name
    // (cleaned), one header and one total; the department remembered.
    void typedToleranceOneDepartment()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFParRep w;
        period(w);
        chooseDepartment(w, 10);
        w.RBDelta1->setChecked(true);
        w.CEPIn->setValue(30);
        w.BBNextClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        QCOMPARE(QFileInfo(w.lastReport()).fileName(), u"Отчет об отработанном времени 31.03.2026-01.04.2026 Цех 1.xlsx"_s);
        const QStringList rows = repRows(w.lastReport());
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], u"Цех 1:s"_s);
        QCOMPARE(rows[1], row({u"0101:s"_s, u"Антонов Иван Иванович:s"_s, u"Слесарь:s"_s, u"16:n"_s, u"15:n"_s, u"-1:n"_s, {}, {}, {}, {}, u"2:n"_s, {}, {}, {}, {}, {}, {}, u"1:n"_s, u"1:n"_s}));
        QVERIFY2(rows[3].startsWith(u"Цех 1:  ИТОГО:s"_s), qPrintable(rows[3]));
        QCOMPARE(GIniFile->readInteger(u"TFParRep"_s, u"Отдел"_s, 0), 10);

        // With the departments below it, "Склад/Цех:2" between the department's rows and its total.
        w.ChIn->setChecked(true);
        w.RBDelta0->setChecked(true);
        w.BBNextClick();
        const QStringList tree = repRows(w.lastReport());
        QCOMPARE(tree.size(), 8);
        QCOMPARE(tree[3], u"Склад/Цех:2:s"_s);
        QVERIFY(tree[7].startsWith(u"Цех 1:  ИТОГО:s|||32:n"_s));

        // A department whose name holds characters a file name may not: they are left out.
        chooseDepartment(w, 11);
        w.BBNextClick();
        QCOMPARE(QFileInfo(w.lastReport()).fileName(), u"Отчет об отработанном времени 31.03.2026-01.04.2026 СкладЦех2.xlsx"_s);
    }

    // Twelve levels, an employee worked in full at each: a total row per level holding its
    // subtree (level k: 12 - k employees of 16 hours).
    void twelveLevels()
    {
        GWorkDeps = u"ALL"_s;
        MainDM->setDepFilter(GWorkDeps);
        o->exec(u"delete from STRUCTURE"_s);
        for (int k = 0; k < 12; ++k) {
            o->addDepartment(100 + k, u"Уровень "_s + QString::number(k));
            structure(100 + k, k == 0 ? 0 : 99 + k, k);
            employee(200 + k, u"Работник"_s + QString::number(k), 100 + k, 700 + k);
            worked(700 + k, Day1);
            worked(700 + k, Day2);
        }
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFParRep w;
        period(w);
        chooseDepartment(w, 100);
        w.ChIn->setChecked(true);
        w.BBNextClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        const QStringList rows = repRows(w.lastReport());
        QCOMPARE(rows.size(), 36);
        for (int k = 0; k < 12; ++k) {
            QCOMPARE(rows[2 * k], u"Уровень "_s + QString::number(k) + u":s"_s);
            const QString total = rows[24 + (11 - k)];
            QVERIFY2(total.startsWith(u"Уровень "_s + QString::number(k) + u":  ИТОГО:s|||"_s
                                      + QString::number(16 * (12 - k)) + u":n|"_s),
                     qPrintable(total));
        }
    }

    // A period that reaches past now (noon of its second day): plan, fact and deviation cover
    // the judged days alone, the same for everyone: Борисов's leave entered for the second day
    // shows among the excused days but adds nothing to his plan. The report says, in A2 and in
    // its closing message, whose days it left out (Антонов's second day).
    void periodPastNow()
    {
        common::setFixedNow(at(Day2, 12, 0));
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFParRep w;
        period(w);
        chooseDepartment(w, 10);
        w.BBNextClick();
        const QString line = u"На 01.04.2026 12:00 ещё не учтены дни 1 сотрудника (ждут до 01.04.2026 22:00)"_s;
        QCOMPARE(msgs.texts(), QStringList{line});
        QCOMPARE(readBack(w.lastReport(), u"Rep"_s, 2).value(0), line + u":s"_s);
        const QStringList rows = repRows(w.lastReport());
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[1], row({u"0101:s"_s, u"Антонов Иван Иванович:s"_s, u"Слесарь:s"_s, u"8:n"_s, u"7.6667:n"_s,
                               u"-0.3333:n"_s, {}, {}, {}, {}, u"1:n"_s, {}, {}, {}, {}, u"1:n"_s, u"0.3333:n"_s}));
        QCOMPARE(rows[2], row({u"0102:s"_s, u"Борисов; мл. Иван Иванович:s"_s, u"Слесарь:s"_s, u"8:n"_s, u"0:n"_s,
                               u"-8:n"_s, {}, {}, {}, {}, u"0:n"_s, {}, {}, u"1:n"_s, u"1:n"_s}));
    }

    // One employee: his row alone, no header, total or department name; the employee's name in
    // the file name; the department choice left as it was.
    void oneEmployee()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        GIniFile->writeInteger(u"TFParRep"_s, u"Отдел"_s, 12);
        TFParRep w;
        period(w);
        QCOMPARE(w.ComboDep->currentData().toInt(), 12);
        w.ComboSt->setCurrentIndex(w.ComboSt->findData(1));
        QVERIFY(w.RBSotr->isChecked());
        QCOMPARE(w.ComboDep->currentIndex(), -1);
        w.BBNextClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        QCOMPARE(QFileInfo(w.lastReport()).fileName(),
                 u"Отчет об отработанном времени 31.03.2026-01.04.2026 Антонов Иван Иванович.xlsx"_s);
        QCOMPARE(readBack(w.lastReport(), u"Rep"_s, 7), QStringList{Antonov});
        const QStringList detail = readBack(w.lastReport(), u"Detail"_s, 6);
        QCOMPARE(detail.size(), 2);
        QVERIFY(detail[0].startsWith(u"31.03.2026:d|0101:s"_s));
        QVERIFY(lists.shown().isEmpty());
        QCOMPARE(readBack(w.lastReport(), u"Error"_s, 3), QStringList());
        QCOMPARE(GIniFile->readInteger(u"TFParRep"_s, u"Отдел"_s, 0), 12);
    }

    // Where the site's event procedures are its own, the days go through them one by one and
    // the report is the same. A day whose events cannot be read is an error line naming the
    // department, the person, the date and the engine's text; it counts nothing, never a
    // truancy.
    void perDayPath()
    {
        ddl(u"ALTER PROCEDURE SELMANEVENT (DV1 TIMESTAMP, DV2 TIMESTAMP, CARD1 INTEGER, CARD2 INTEGER, KONT INTEGER, "
            "CURRUS INTEGER) AS BEGIN INSERT INTO TABCALC (U_ID, CODE, DT, EV_N) SELECT :CURRUS, N, DT, EV_N FROM LOGTAB "
            "WHERE CLI_N = :CARD1 AND DT BETWEEN :DV1 AND :DV2; END"_s);
        tab = std::make_unique<TDTab>(o->dm->pFIBdbUrv, o->dm->pFIBTrUrvSel);
        DTab = tab.get();
        QVERIFY(!tab->monthPathAllowed());
        QCOMPARE(repRows(runAll()), allRows());

        ddl(u"ALTER PROCEDURE SELMANEVENT (DV1 TIMESTAMP, DV2 TIMESTAMP, CARD1 INTEGER, CARD2 INTEGER, KONT INTEGER, "
            "CURRUS INTEGER) AS BEGIN INSERT INTO TABCALC (U_ID, CODE) VALUES (:CURRUS, NULL); END"_s);
        tab = std::make_unique<TDTab>(o->dm->pFIBdbUrv, o->dm->pFIBTrUrvSel);
        DTab = tab.get();
        const QString f = runAll();
        const QStringList rows = repRows(f);
        QCOMPARE(rows.value(1), row({u"0101:s"_s, u"Антонов Иван Иванович:s"_s, u"Слесарь:s"_s, u"0:n"_s, u"0:n"_s, {}, {},
                                     {}, {}, {}, u"0:n"_s}));
        // The day on leave still counts as such.
        QCOMPARE(rows.value(2), row({u"0102:s"_s, u"Борисов; мл. Иван Иванович:s"_s, u"Слесарь:s"_s, u"8:n"_s, u"0:n"_s,
                                     u"-8:n"_s, {}, {}, {}, {}, u"0:n"_s, {}, {}, u"1:n"_s}));
        QCOMPARE(readBack(f, u"Detail"_s, 6), QStringList());
        const QStringList errors = readBack(f, u"Error"_s, 3);
        QVERIFY2(errors.value(0).startsWith(u"Цех 1: Антонов Иван Иванович - 31.03.2026: "_s), qPrintable(errors.value(0)));
        QVERIFY2(errors.value(2).startsWith(u"Цех 1: Борисов; мл. Иван Иванович - 31.03.2026: "_s),
                 qPrintable(errors.value(2)));
        QVERIFY2(errors.value(0).contains(u"TABCALC"_s), qPrintable(errors.value(0)));
        // Антонов and Егоров both days, Борисов the day before his leave, Григорьев's days
        // without a card, Дмитриев's days with a tolerance of a day.
        QCOMPARE(errors.size(), 9);
    }

    // Each bad input shows its box (all of them at once) and writes nothing.
    void badInputWritesNothing()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        TFParRep w;
        w.DE1->setDate(Day2);
        w.DE2->setDate(Day1);
        w.RBDep->setChecked(true);
        w.BBNextClick();
        QCOMPARE(msgs.texts(), (QStringList{u"Выберите подразделение!"_s, u"Некорректно определён период!"_s}));
        msgs.clear();

        // An operator with every department may not ask for "all".
        period(w);
        GWorkDeps = u"ALL"_s;
        w.RBAll->click();
        w.BBNextClick();
        QCOMPARE(msgs.texts().size(), 1);
        QVERIFY(msgs.texts()[0].startsWith(u"Выбор опции \"По подотчетным\" запрещен"_s));
        msgs.clear();

        // An operator without departments: no department to report on.
        GWorkDeps = u"10"_s;
        GOperDeps = QString();
        w.RBAll->click();
        w.BBNextClick();
        QCOMPARE(msgs.texts(), QStringList{u"Нет подразделений для отчета!"_s});
        msgs.clear();

        chooseDepartment(w, 10);
        QFile::remove(GProgDir + u"Template_WorkTime.xlsx"_s);
        w.BBNextClick();
        QCOMPARE(msgs.texts(), QStringList{u"Шаблон отчета Template_WorkTime.xlsx не найден!"_s});
        msgs.clear();
        QVERIFY(QDir(GReportsPath).entryList(QDir::Files).isEmpty());

        // A reports folder that cannot be written: a file stands where the folder should be.
        QVERIFY(common::testing::copyFixture(QStringLiteral(KORV_TEMPLATE_DIR "/Template_WorkTime.xlsx"), GProgDir + u"Template_WorkTime.xlsx"_s));
        QVERIFY(common::testing::writeFixture(dir.path() + u"/blocked"_s, QByteArray()));
        GReportsPath = dir.path() + u"/blocked/"_s;
        w.BBNextClick();
        QCOMPARE(msgs.texts().size(), 1);
        QVERIFY(w.lastReport().isEmpty());
        QVERIFY(opened.opened().isEmpty());
    }
};

QTEST_MAIN(TstReportsWorkTime)
#include "tst_reports_worktime_db.moc"
