// The violations summary against a real database: the window's runs over one department and
// over the operator's tree, the workbook read back, and bad input that writes nothing.
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/TMainDM.h"
#include "reports/tests/ReadBack.h"
#include "reports/DepChoice.h"
#include "reports/TFSumZvit.h"
#include "core/TFReportRun.h"

#include "common/Clock.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;
using reports::tests::readBack;

namespace {

const QDate Day(2026, 3, 10);

QDateTime at(int h, int m, int dayOffset = 0)
{
    return QDateTime(Day.addDays(dayOffset), QTime(h, m));
}

} // namespace

class TstReportsSumZvit : public QObject, reports::tests::ReportDb
{
    Q_OBJECT

    // 09:00 to 18:00 with the lunch 13:00 to 14:00, allowances 10 (late), 5 (early) and 15
    // minutes, on the two days of the period.
    void employee(int uid, const QString &surname, int dep, int card, int pIn = 10)
    {
        addEmployee({.uid = uid, .surname = surname, .tabn = QString::number(100 + uid), .deps = {dep}, .card = card,
                     .days = {Day, Day.addDays(1)}, .pIn = pIn});
    }
    void period(TFSumZvit &w)
    {
        w.DE1->setDate(Day);
        w.DE2->setDate(Day.addDays(1));
    }

private Q_SLOTS:
    void init()
    {
        open(QStringLiteral(KORV_TEMPLATE_DIR), {u"Template_SumZvit.xlsx"_s}, true);
        o->exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D, WDAY, PDAY) values (900, 'О', 'Отпуск', '0', '0')"_s);
        employee(1, u"Антонов"_s, 10, 501);        // late both days, leaves early on the second
        employee(2, u"Борисов; мл."_s, 10, 502);   // absent; on leave the second day
        employee(3, u"Григорьев"_s, 11, 0);        // no card
        employee(4, u"Дмитриев"_s, 11, 504, 1440); // a tolerance that is no time of day
        addEvent(501, at(9, 20), 7);
        addEvent(501, at(18, 0), 8);
        addEvent(501, at(9, 20, 1), 7);
        addEvent(501, at(17, 0, 1), 8);
        addEvent(504, at(9, 0), 7);
        addEvent(504, at(18, 0), 8);
        o->exec(u"insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N, DAT_K) values (1, 2, 900, :d, :d)"_s,
                {{u"d"_s, Day.addDays(1)}});
    }
    void cleanup() { close(); }

    // Every department its own row with its own employees' counts, the total row summing them,
    // each violation listed; days without a card and days the analysis could not judge are
    // error lines, never truancies.
    void allDepartments()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFSumZvit w;
        period(w);
        w.Dep->RBAll->click();
        w.BBCreateClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        QCOMPARE(QFileInfo(w.lastReport()).fileName(), u"Итоговый отчет за период 10.03.2026-11.03.2026.xlsx"_s);
        QCOMPARE(opened.opened(), QStringList{w.lastReport()});
        QCOMPARE(lists.shown().size(), 1);
        const QStringList errors = lists.shown().value(0);
        QCOMPARE(errors.mid(0, 2), (QStringList{u"Склад/Цех:2. Григорьев Иван Иванович - не выдана карта 10.03.2026"_s,
                                               u"Склад/Цех:2. Григорьев Иван Иванович - не выдана карта 11.03.2026"_s}));
        QCOMPARE(errors.size(), 4);
        QVERIFY2(errors[2].startsWith(u"Склад/Цех:2. Дмитриев Иван Иванович - 10.03.2026: "_s), qPrintable(errors[2]));

        const QString f = w.lastReport();
        QCOMPARE(readBack(f, u"Rep"_s, 1).value(0),
                 u"Итоги по нарушениям трудовой дисциплины за период с 10.03.2026 по 11.03.2026:s"_s);
        QCOMPARE(readBack(f, u"Rep"_s, 5),
                 (QStringList{u"Цех 1:s|2:n|1:n|1:n"_s, u"Склад/Цех:2:s|0:n|0:n|0:n"_s,
                              u"ИТОГО:s|=SUM(B5:B6):f|=SUM(C5:C6):f|=SUM(D5:D6):f"_s}));
        QCOMPARE(readBack(f, u"Late"_s, 3), (QStringList{u"Цех 1:s|10.03.2026:d|Антонов Иван Иванович:s"_s,
                                                        u"Цех 1:s|11.03.2026:d|Антонов Иван Иванович:s"_s}));
        QCOMPARE(readBack(f, u"Go"_s, 3), QStringList{u"Цех 1:s|11.03.2026:d|Антонов Иван Иванович:s"_s});
        QCOMPARE(readBack(f, u"Abs"_s, 3), QStringList{u"Цех 1:s|10.03.2026:d|Борисов; мл. Иван Иванович:s"_s});
        QCOMPARE(readBack(f, u"Abs"_s, 1).value(0),
                 u"Отсутствия по невыясненным причинам за период с 10.03.2026 по 11.03.2026:s"_s);
    }

    // One department without its descendants: one row, no total; its name cleaned into the
    // file name; the choice remembered.
    void oneDepartment()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFSumZvit w;
        period(w);
        w.Dep->setDepartment(10);
        w.Dep->ChIn->setChecked(false);
        w.BBCreateClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
        QVERIFY(lists.shown().isEmpty());
        QCOMPARE(readBack(w.lastReport(), u"Rep"_s, 5), QStringList{u"Цех 1:s|2:n|1:n|1:n"_s});
        QCOMPARE(GIniFile->readInteger(u"TFSumZvit"_s, u"Отдел"_s, 0), 10);

        w.Dep->setDepartment(11);
        w.BBCreateClick();
        QCOMPARE(QFileInfo(w.lastReport()).fileName(), u"Итоговый отчет за период 10.03.2026-11.03.2026 СкладЦех2.xlsx"_s);
    }

    // A period that reaches past now: the days not judged yet count nowhere, and the report
    // says, in A2 of its first sheet and in its closing message, whose days it left out (not
    // the one whose leave entered ahead shows).
    void leftOutDaysSaid()
    {
        common::setFixedNow(at(12, 0, 1));
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        ErrorListScript lists;
        TFSumZvit w;
        period(w);
        w.Dep->setDepartment(10);
        w.Dep->ChIn->setChecked(false);
        w.BBCreateClick();
        const QString line = u"На 11.03.2026 12:00 ещё не учтены дни 1 сотрудника (ждут до 11.03.2026 22:00)"_s;
        QCOMPARE(msgs.texts(), QStringList{line});
        QCOMPARE(readBack(w.lastReport(), u"Rep"_s, 2).value(0), line + u":s"_s);
        QCOMPARE(readBack(w.lastReport(), u"Rep"_s, 5), QStringList{u"Цех 1:s|1:n|0:n|1:n"_s});
    }

    void badInputWritesNothing()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        TFSumZvit w;
        w.DE1->setDate(Day.addDays(1));
        w.DE2->setDate(Day);
        w.Dep->setDepartment(10);
        w.BBCreateClick();
        QCOMPARE(msgs.texts(), QStringList{u"Некорректно определён период!"_s});
        msgs.clear();
        w.Dep->RBDep->setChecked(true);
        w.Dep->setDepartment(0);
        period(w);
        w.BBCreateClick();
        QCOMPARE(msgs.texts(), QStringList{u"Укажите подразделение!"_s});
        msgs.clear();
        QFile::remove(GProgDir + u"Template_SumZvit.xlsx"_s);
        w.Dep->setDepartment(10);
        w.BBCreateClick();
        QCOMPARE(msgs.texts(), QStringList{u"Шаблон отчёта Template_SumZvit не найден!"_s});
        QVERIFY(opened.opened().isEmpty());
        QVERIFY(QDir(GReportsPath).entryList(QDir::Files).isEmpty());
    }
};

QTEST_MAIN(TstReportsSumZvit)
#include "tst_reports_sumzvit_db.moc"
