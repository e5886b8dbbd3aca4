// Service history, dismissal and brigade history over a real database.
#include "common/Clock.h"
#include "common/Refused.h"
#include "core/Globals.h"
#include "core/MembershipStore.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "db/DataSet.h"
#include "personnel/ServiceHistory.h"
#include "personnel/TFHistBrig.h"
#include "personnel/TFNewHist.h"
#include "PersonnelFixture.h"
#include "db/testing/LockWaits.h"
#include "core/tests/GlobalsGuard.h"

#include <QTableView>
#include <QPushButton>
#include <QLabel>
#include <QTableView>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QtTest>
#include <atomic>
#include <optional>
#include <thread>

using personneltest::Db;
namespace history = personnel::history;

namespace {

// The statement in which an operator waits for another's lock on an employee.
dbtest::LockStatement employeeLock()
{
    return dbtest::LockStatement::text(core::memberships::EmployeeLockSql);
}

const QDate kDay(2024, 3, 15);

QDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s));
}

// An employee with a card, schedules of March and April, a group, a brigade and pass history.
void employee(Db &o, const QVariant &expiry)
{
    o.addDepartment(10, u"Цех"_qs);
    o.addJob(20, u"Токарь"_qs);
    o.addCard(100, 0x1A2B, 5);
    o.addEmployee(1, u"Петров"_qs, 10, 20, 100, u"77"_qs);
    o.addPeriod(1, QDate(2024, 1, 1), QVariant(), 10, 20);
    if (!expiry.isNull())
        o.exec(u"insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (100, :pE)"_qs, {{u"pE"_qs, expiry}});
    for (int m : {3, 4}) {
        o.exec(u"insert into GRAPHS (CODE, USER_ID, MON) values (:pC, 1, :pM)"_qs,
               {{u"pC"_qs, m}, {u"pM"_qs, at(2024, m, 1)}});
        for (int d : {1, 14, 15, 20})
            o.exec(u"insert into TIMETABLE (CODE, COD_GRAF, DAT) values (:pC, :pG, :pD)"_qs,
                   {{u"pC"_qs, m * 100 + d}, {u"pG"_qs, m}, {u"pD"_qs, at(2024, m, d)}});
    }
    o.exec(u"insert into CLI_IN_GR (USER_ID, COD_GR) values (1, 7)"_qs);
    o.exec(u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START) values (1, 1, 1, :pD)"_qs,
           {{u"pD"_qs, at(2024, 1, 1)}});
    o.exec(u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS) values (1, 1, 100, :pD, 1)"_qs,
           {{u"pD"_qs, at(2024, 1, 1)}});
}

history::Dismissal dismissal()
{
    return {1, 100, kDay, 4, u"Уволенный"_qs, u"admin"_qs};
}

// The service history window of the fixture's employee 1 (card 100, department 10, job 20,
// of kind 1), as his card opens it.
void showHistoryOfEmployeeOne(TFNewHist &w)
{
    w.UID = 1;
    w.CliN = 100;
    w.CD = 10;
    w.CJ = 20;
    w.CTp = 1;
    w.FormShow();
}

} // namespace

class TstHistory : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

private Q_SLOTS:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void dismissalChangesEveryTable();
    void dismissalKeepsAnEarlierExpiry_data();
    void dismissalKeepsAnEarlierExpiry();
    void dismissalIsAllOrNothing();
    void dismissalCutsMembershipsPastTheDay();
    void dismissalRefusedWhileEmployeeHeld();
    void fireButtonEndsTheLastPeriod();
    void newPeriodEndsThePreviousOne();
    void closingFollowsTheLastPeriod();
    void closingWithoutPeriodsKeepsDepartment();
    void historyGridKeys_data();
    void historyGridKeys();
    void membershipRefusals_data();
    void membershipRefusals();
    void brigadeMembershipsNeverOverlap();
    void brigadeHistoryWaitsForAnotherOperatorsChange();
    void brigadeHistoryRefusalIsAWarning();
    void brigadeHistoryDeleteWaitsForAnotherOperator();
    void dismissalWaitsForABrigadeChange();
    void membershipDeletedWhileSaved_data();
    void membershipDeletedWhileSaved();
    void membershipPastADismissalRefused_data();
    void membershipPastADismissalRefused();
};

void TstHistory::dismissalChangesEveryTable()
{
    Db o;
    employee(o, at(2025, 1, 1));
    history::dismiss(o.tdb.connection(), dismissal());
    QCOMPARE(o.count(u"select count(*) from GRAPHS"_qs), 1);                       // March stays
    // The dismissal day is his last working day: it keeps its shift, the 20th goes.
    QCOMPARE(o.scalar(u"select list(extract(day from DAT)) from (select DAT from TIMETABLE order by DAT)"_qs).toString(),
             u"1,14,15"_qs);
    QCOMPARE(o.count(u"select count(*) from CLI_IN_GR"_qs), 0);
    QCOMPARE(o.scalar(u"select DATE_END from CLI_IN_BRIG"_qs).toDateTime(), at(2024, 3, 15));
    QCOMPARE(o.count(u"select CLI_KIND from PERSONNEL"_qs), 4);
    QCOMPARE(o.count(u"select CARD_STS from PERSONNEL"_qs), 3);
    QCOMPARE(o.count(u"select CLI_N from PERSONNEL"_qs), 100);                      // he keeps the card
    QCOMPARE(o.scalar(u"select OFF_KD from CLITAB"_qs).toString(), u"Уволенный"_qs);
    QCOMPARE(o.count(u"select LEVEL_KD from CLITAB"_qs), 5);                        // still valid till then
    QCOMPARE(o.scalar(u"select EXPDATETIME from CLI_EXPIRE"_qs).toDateTime(), at(2024, 3, 15, 23, 59, 59));
    QCOMPARE(o.scalar(u"select REASON||FIO_OPER_END from HIST_PCARD"_qs).toString(), u"3admin"_qs);
    QCOMPARE(o.scalar(u"select DATE_END from HIST_PCARD"_qs).toDateTime(), at(2024, 3, 15, 23, 59, 59));
}

// He is in no brigade after his last day: a membership that runs past it ends on it, closed
// or open; one entered ahead, starting after it, never begins and goes (instead of ending
// before its start); one that ended before stays as it was.
void TstHistory::dismissalCutsMembershipsPastTheDay()
{
    Db o;
    employee(o, at(2025, 1, 1));
    o.exec(u"update CLI_IN_BRIG set DATE_END = :pE where CODE = 1"_qs, {{u"pE"_qs, at(2024, 3, 31)}});
    auto member = [&](int code, const QDateTime &start, const QVariant &end) {
        o.exec(u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START, DATE_END) values (:pC, 1, 1, :pS, :pE)"_qs,
               {{u"pC"_qs, code}, {u"pS"_qs, start}, {u"pE"_qs, end}});
    };
    member(2, at(2024, 4, 1), QVariant());
    member(3, at(2024, 5, 1), at(2024, 5, 31));
    member(4, at(2023, 1, 1), at(2023, 12, 31));
    history::dismiss(o.tdb.connection(), dismissal());
    QCOMPARE(o.scalar(u"select list(CODE) from (select CODE from CLI_IN_BRIG order by CODE)"_qs).toString(), u"1,4"_qs);
    QCOMPARE(o.scalar(u"select DATE_END from CLI_IN_BRIG where CODE = 1"_qs).toDateTime(), at(2024, 3, 15));
    QCOMPARE(o.scalar(u"select DATE_END from CLI_IN_BRIG where CODE = 4"_qs).toDateTime(), at(2023, 12, 31));
}

void TstHistory::dismissalKeepsAnEarlierExpiry_data()
{
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QDateTime>("after");
    QTest::newRow("later expiry is limited") << QVariant(at(2025, 1, 1)) << at(2024, 3, 15, 23, 59, 59);
    QTest::newRow("earlier expiry is kept") << QVariant(at(2024, 3, 1, 12, 0)) << at(2024, 3, 1, 12, 0);
    QTest::newRow("a card without an expiry gets one") << QVariant() << at(2024, 3, 15, 23, 59, 59);
}

void TstHistory::dismissalKeepsAnEarlierExpiry()
{
    QFETCH(QVariant, before);
    QFETCH(QDateTime, after);
    Db o;
    employee(o, before);
    history::dismiss(o.tdb.connection(), dismissal());
    QCOMPARE(o.count(u"select count(*) from CLI_EXPIRE"_qs), 1);
    QCOMPARE(o.scalar(u"select EXPDATETIME from CLI_EXPIRE"_qs).toDateTime(), after);
}

void TstHistory::dismissalIsAllOrNothing()
{
    Db o;
    employee(o, at(2025, 1, 1));
    o.failOn(u"HIST_PCARD"_qs, u"update"_qs);   // the last statement fails
    GFireKind = 4;
    GFireKindName = u"Уволенный"_qs;
    core::MessageScript script;
    TFNewHist w;
    showHistoryOfEmployeeOne(w);
    QVERIFY(!w.FireMan(kDay));
    QVERIFY(script.texts().last().startsWith(u"Ошибка при увольнении сотрудника: \n"_qs));
    QCOMPARE(w.CTp, 1);
    QCOMPARE(o.count(u"select count(*) from GRAPHS"_qs), 2);
    QCOMPARE(o.count(u"select count(*) from TIMETABLE"_qs), 8);
    QCOMPARE(o.count(u"select count(*) from CLI_IN_GR"_qs), 1);
    QVERIFY(o.scalar(u"select DATE_END from CLI_IN_BRIG"_qs).isNull());
    QCOMPARE(o.count(u"select CLI_KIND from PERSONNEL"_qs), 1);
    QCOMPARE(o.count(u"select CARD_STS from PERSONNEL"_qs), 1);
    QCOMPARE(o.scalar(u"select OFF_KD from CLITAB"_qs).toString(), QString());
    QCOMPARE(o.scalar(u"select EXPDATETIME from CLI_EXPIRE"_qs).toDateTime(), at(2025, 1, 1));
    GFireKind = 0;
}

void TstHistory::fireButtonEndsTheLastPeriod()
{
    Db o;
    employee(o, QVariant());
    o.addPeriod(1, QDate(2024, 3, 20), QVariant(), 10, 20);
    o.exec(u"update PERS_HISTORY set DATE_END = '19.03.2024' where DATE_START = '01.01.2024'"_qs);
    GFireKind = 4;
    core::MessageScript script;
    TFNewHist w;
    showHistoryOfEmployeeOne(w);
    // The question says what goes: the dismissal day keeps its schedule.
    script.answer(false);
    w.BBFireClick();
    QCOMPARE(script.texts(),
             QStringList{u"При увольнении все графики этого сотрудника после даты увольнения будут удалены, срок "
                         "действия его пропуска будет ограничен. \nВыполнить увольнение?"_qs});
    QVERIFY(o.scalar(u"select DATE_END from PERS_HISTORY where DATE_START = '20.03.2024'"_qs).isNull());
    script.clear();
    // A dismissal day before the last period's start ends it on its own start.
    QVERIFY(w.fire(kDay, u"  Приказ 9 "_qs));
    QCOMPARE(o.scalar(u"select DATE_END from PERS_HISTORY where DATE_START = '20.03.2024'"_qs).toDateTime(),
             at(2024, 3, 20));
    QCOMPARE(o.scalar(u"select REASON||NAKAZ from PERS_HISTORY where DATE_START = '20.03.2024'"_qs).toString(),
             u"3Приказ 9"_qs);
    QCOMPARE(w.CTp, 4);
    QCOMPARE(o.count(u"select count(*) from GRAPHS"_qs), 1);
    // Closing asks nothing more: the dismissal ran.
    script.clear();
    QVERIFY(w.FormClose());
    QVERIFY(script.texts().isEmpty());
    GFireKind = 0;
}

// Another operator holds the employee's row (his card being saved) longer than the dismissal
// waits for it: the dismissal is refused in its own words and nothing of it is stored, the end
// of his service period neither; once the other is done it goes through.
void TstHistory::dismissalRefusedWhileEmployeeHeld()
{
    Db o;
    employee(o, at(2025, 1, 1));
    GFireKind = 4;
    GFireKindName = u"Уволенный"_qs;
    db::Connection other;
    other.open(o.tdb.params());
    db::Transaction card(other);
    db::Query(other, card, u"update PERSONNEL set W_PHONE = '5555' where USER_ID = 1"_qs).exec();
    core::MessageScript script;
    TFNewHist w;
    showHistoryOfEmployeeOne(w);
    QVERIFY(!w.fire(kDay, u"Приказ 9"_qs));   // waits out the lock time-out
    QCOMPARE(script.texts(), QStringList{history::DismissalBusyText});
    QCOMPARE(w.CTp, 1);
    QVERIFY(o.scalar(u"select DATE_END from PERS_HISTORY"_qs).isNull());
    QVERIFY(o.scalar(u"select REASON from PERS_HISTORY"_qs).isNull());
    QCOMPARE(o.count(u"select count(*) from TIMETABLE"_qs), 8);
    QVERIFY(o.scalar(u"select DATE_END from CLI_IN_BRIG"_qs).isNull());
    QCOMPARE(o.count(u"select CLI_KIND from PERSONNEL"_qs), 1);
    QCOMPARE(o.scalar(u"select EXPDATETIME from CLI_EXPIRE"_qs).toDateTime(), at(2025, 1, 1));
    QVERIFY(w.QHist->field(u"DATE_END"_qs).isNull());   // the list shows what is stored
    card.commit();
    QVERIFY(w.fire(kDay, u"Приказ 9"_qs));
    QCOMPARE(o.scalar(u"select DATE_END from PERS_HISTORY"_qs).toDateTime(), at(2024, 3, 15));
    QCOMPARE(o.count(u"select CLI_KIND from PERSONNEL"_qs), 4);
    QCOMPARE(w.CTp, 4);
    GFireKind = 0;
}

void TstHistory::newPeriodEndsThePreviousOne()
{
    Db o;
    o.addDepartment(10, u"Цех"_qs);
    o.addDepartment(11, u"Склад"_qs);
    o.addJob(20, u"Токарь"_qs);
    o.addEmployee(1, u"Петров"_qs, 10, 20);
    o.addPeriod(1, QDate(2024, 3, 1), QVariant(), 10, 20);
    core::MessageScript script;
    TFNewHist w;
    w.UID = 1;
    w.CD = 10;
    w.CJ = 20;
    w.FormShow();
    QVERIFY(w.DBGrid1->isColumnHidden(w.QHist->fieldIndex(u"CODE"_qs)));   // key columns stay hidden once opened
    QVERIFY(!w.DBGrid1->isColumnHidden(w.QHist->fieldIndex(u"NAKAZ"_qs)));
    w.QHist->append();
    QCOMPARE(w.QHist->field(u"DEPARTMENT_ID"_qs).toInt(), 10);   // taken from the last period
    QCOMPARE(w.QHist->field(u"PROFESSION_ID"_qs).toInt(), 20);
    QVERIFY(!w.QHist->post());
    QCOMPARE(script.texts(), QStringList{u"Укажите дату!"_qs});
    w.QHist->setField(u"DEPARTMENT_ID"_qs, 11);
    w.QHist->setField(u"DATE_START"_qs, at(2024, 6, 1));
    w.QHist->setField(u"DATE_END"_qs, at(2024, 5, 1));
    QVERIFY(!w.QHist->post());
    QCOMPARE(script.texts().last(), u"Дата окончания не может быть раньше даты начала!"_qs);
    w.QHist->setField(u"DATE_END"_qs, QVariant());
    QVERIFY(w.QHist->post());
    QCOMPARE(o.scalar(u"select DATE_END from PERS_HISTORY where DEPARTMENT_ID = 10"_qs).toDateTime(), at(2024, 5, 31));
    QCOMPARE(w.QHist->recordCount(), 2);
    // Enter pressed in the list never starts a dismissal.
    w.show();
    script.clear();
    script.answer(false);
    QTest::keyClick(w.DBGrid1, Qt::Key_Return);
    QVERIFY(script.texts().isEmpty());
    QVERIFY(w.isVisible());
}

void TstHistory::closingFollowsTheLastPeriod()
{
    Db o;
    o.addDepartment(10, u"Цех"_qs);
    o.addDepartment(11, u"Склад"_qs);
    o.addJob(20, u"Токарь"_qs);
    o.addJob(21, u"Кладовщик"_qs);
    o.addCard(100, 0x10);
    o.addEmployee(1, u"Петров"_qs, 10, 20, 100);
    o.addPeriod(1, QDate(2024, 3, 1), QVariant(), 11, 21);
    core::MessageScript script;
    TFNewHist w;
    w.UID = 1;
    w.CliN = 100;
    w.CD = 10;
    w.CJ = 20;
    w.FormShow();
    QVERIFY(w.FormClose());
    QCOMPARE(script.texts().size(), 1);
    QCOMPARE(w.CD, 11);
    QCOMPARE(w.CJ, 21);
    QCOMPARE(o.scalar(u"select DEPARTMENT_ID||'/'||PROFESSION_ID from PERSONNEL"_qs).toString(), u"11/21"_qs);
    QCOMPARE(o.scalar(u"select DEPAR||'/'||JOB from CLITAB"_qs).toString(), u"Склад/Кладовщик"_qs);
}

void TstHistory::historyGridKeys_data()
{
    QTest::addColumn<bool>("byEsc");
    QTest::addColumn<int>("answer");   // core::Answer
    QTest::newRow("Esc, Да") << true << int(core::Answer::Yes);
    QTest::newRow("Esc, Нет") << true << int(core::Answer::No);
    QTest::newRow("Esc, Отмена") << true << int(core::Answer::Cancel);
    QTest::newRow("Выход, Да") << false << int(core::Answer::Yes);
    QTest::newRow("Выход, Нет") << false << int(core::Answer::No);
    QTest::newRow("Выход, Отмена") << false << int(core::Answer::Cancel);
}

// Tab from the empty "Дата окончания" goes on to the next column; an order typed there and the
// window closed (Esc or "Выход") is asked about: "Да" stores it, "Нет" takes it back, "Отмена"
// goes back to the row as typed (and the next close asks again).
void TstHistory::historyGridKeys()
{
    QFETCH(bool, byEsc);
    QFETCH(int, answer);
    const auto a = core::Answer(answer);
    Db o;
    employee(o, QVariant());
    core::MessageScript script;
    TFNewHist w;
    showHistoryOfEmployeeOne(w);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTableView *grid = w.DBGrid1;
    db::DataSet *ds = w.QHist;
    grid->setFocus();
    grid->setCurrentIndex(ds->index(ds->currentRow(), ds->fieldIndex(u"DATE_END"_qs)));
    QTest::keyClick(grid, Qt::Key_F2);
    auto *date = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(date && grid->isAncestorOf(date) && !date->inputMask().isEmpty());
    QTest::keyClick(date, Qt::Key_Tab);
    QTRY_COMPARE(grid->currentIndex().column(), ds->fieldIndex(u"REASON"_qs));
    QCOMPARE(ds->state(), db::DataSet::State::Browse);   // nothing typed into the date

    grid->setFocus();
    grid->setCurrentIndex(ds->index(ds->currentRow(), ds->fieldIndex(u"NAKAZ"_qs)));
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget *order = QApplication::focusWidget();
    QVERIFY(order && grid->isAncestorOf(order));
    QTest::keyClicks(order, u"Prikaz 5"_qs);
    QTest::keyClick(order, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    QCOMPARE(ds->state(), db::DataSet::State::Edit);
    script.answer(a);
    if (byEsc)
        QTest::keyClick(grid, Qt::Key_Escape);
    else
        QTest::mouseClick(w.findChild<QAbstractButton *>(u"SBExit"_qs), Qt::LeftButton);
    QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs});
    if (a == core::Answer::Cancel) {
        QVERIFY(w.isVisible());
        QCOMPARE(ds->state(), db::DataSet::State::Edit);
        QCOMPARE(ds->field(u"NAKAZ"_qs).toString(), u"Prikaz 5"_qs);
        QCOMPARE(o.scalar(u"select coalesce(NAKAZ, '-') from PERS_HISTORY where USER_ID = 1"_qs).toString(), u"-"_qs);
        script.clear();
        script.answer(true);
        w.reject();
        QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs});
    }
    QVERIFY(!w.isVisible());
    QCOMPARE(o.scalar(u"select coalesce(NAKAZ, '-') from PERS_HISTORY where USER_ID = 1"_qs).toString(),
             a == core::Answer::No ? u"-"_qs : u"Prikaz 5"_qs);
}

void TstHistory::closingWithoutPeriodsKeepsDepartment()
{
    Db o;
    o.addDepartment(10, u"Цех"_qs);
    o.addJob(20, u"Токарь"_qs);
    o.addCard(100, 0x10);
    o.addEmployee(1, u"Петров"_qs, 10, 20, 100);
    o.exec(u"update CLITAB set DEPAR = 'Цех', JOB = 'Токарь'"_qs);
    o.addPeriod(1, QDate(2024, 3, 1), QVariant(), 10, 20);
    core::MessageScript script;
    TFNewHist w;
    w.UID = 1;
    w.CliN = 100;
    w.CD = 10;
    w.CJ = 20;
    w.FormShow();
    QVERIFY(w.QHist->remove());
    QVERIFY(w.FormClose());
    QCOMPARE(script.texts(), QStringList{u"Удалить запись?"_qs});
    QCOMPARE(o.scalar(u"select DEPARTMENT_ID||'/'||PROFESSION_ID from PERSONNEL"_qs).toString(), u"10/20"_qs);
    QCOMPARE(o.scalar(u"select DEPAR||'/'||JOB from CLITAB"_qs).toString(), u"Цех/Токарь"_qs);
    QCOMPARE(w.CD, 10);
}

void TstHistory::membershipRefusals_data()
{
    QTest::addColumn<QList<QDate>>("periods");   // start, end pairs (invalid end: open)
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("refusal");
    const QDate open;
    QTest::newRow("no period in the department") << QList<QDate>{} << QDate(2024, 5, 1) << open
                                                 << u"Сотрудник не числился в выбранном подразделении в этот период!"_qs;
    QTest::newRow("moved into the department later")
        << QList<QDate>{QDate(2024, 5, 10), open} << QDate(2024, 5, 1) << open
        << u"Сотрудник не числился в выбранном подразделении 01.05.2024!\n Дата приема в подразделение - 10.05.2024."_qs;
    QTest::newRow("one open period") << QList<QDate>{QDate(2024, 1, 1), open} << QDate(2024, 5, 1) << open << QString();
    for (int startDay : {31, 30, 29}) {
        QTest::addRow("next period starts on %d January", startDay)
            << QList<QDate>{QDate(2024, 1, 1), QDate(2024, 1, 30), QDate(2024, 1, startDay), open} << QDate(2024, 1, 5)
            << open << QString();
    }
    QTest::newRow("a gap of one day")
        << QList<QDate>{QDate(2024, 1, 1), QDate(2024, 1, 30), QDate(2024, 2, 1), open} << QDate(2024, 1, 5) << open
        << u"Сотрудник не числился в выбранном подразделении с 30.01.2024 по 01.02.2024!"_qs;
    QTest::newRow("an overlap of two days")
        << QList<QDate>{QDate(2024, 1, 1), QDate(2024, 1, 30), QDate(2024, 1, 28), open} << QDate(2024, 1, 5) << open
        << u"Сотрудник не числился в выбранном подразделении с 30.01.2024 по 28.01.2024!"_qs;
    QTest::newRow("open membership past the last period")
        << QList<QDate>{QDate(2024, 1, 1), QDate(2024, 1, 30)} << QDate(2024, 1, 5) << open
        << u"Сотрудник числился в выбранном подразделении только до 30.01.2024!"_qs;
    QTest::newRow("closed membership within the period")
        << QList<QDate>{QDate(2024, 1, 1), QDate(2024, 1, 30)} << QDate(2024, 1, 5) << QDate(2024, 1, 30) << QString();
}

void TstHistory::membershipRefusals()
{
    QFETCH(QList<QDate>, periods);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, refusal);
    QList<history::Period> list;
    for (int i = 0; i + 1 < periods.size(); i += 2)
        list.append({periods[i], periods[i + 1]});
    QCOMPARE(history::membershipRefusal(list, start, end), refusal);
}

void TstHistory::brigadeMembershipsNeverOverlap()
{
    Db o;
    o.addDepartment(10, u"Цех"_qs);
    o.addEmployee(1, u"Петров"_qs, 10, 0);
    o.addPeriod(1, QDate(2024, 1, 1), QVariant(), 10, 0);
    o.exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (1, 'Б1', 'Первая', 10)"_qs);
    o.exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (2, 'Б2', 'Вторая', 10)"_qs);
    o.exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (3, 'Б3', 'Без цеха', null)"_qs);
    o.exec(u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START) values (1, 1, 1, '01.02.2024')"_qs);
    o.exec(u"set generator CLI_GEN_BRIG to 10"_qs);
    core::MessageScript script;
    TFHistBrig w;
    w.openFor(1, u"Петров Иван Петрович"_qs);
    // A new membership ends the open one the day before, in the same transaction.
    w.QWork->append();
    w.QWork->setField(u"COD_BRIG"_qs, 2);
    w.QWork->setField(u"DATE_START"_qs, at(2024, 4, 1));
    QVERIFY(w.QWork->post());
    QCOMPARE(o.scalar(u"select DATE_END from CLI_IN_BRIG where CODE = 1"_qs).toDateTime(), at(2024, 3, 31));
    QCOMPARE(w.QWork->recordCount(), 2);
    // A membership that would share days with a closed one is refused and writes nothing.
    w.QWork->append();
    w.QWork->setField(u"COD_BRIG"_qs, 2);
    w.QWork->setField(u"DATE_START"_qs, at(2024, 3, 1));
    w.QWork->setField(u"DATE_END"_qs, at(2024, 3, 10));
    QVERIFY(!w.QWork->post());
    QVERIFY(script.texts().last().contains(u"Человек не может находиться одновременно в 2-х бригадах"_qs));
    w.QWork->cancel();
    // A brigade without a department refuses every membership.
    w.QWork->append();
    w.QWork->setField(u"COD_BRIG"_qs, 3);
    w.QWork->setField(u"DATE_START"_qs, at(2024, 6, 1));
    QVERIFY(!w.QWork->post());
    QCOMPARE(script.texts().last(), u"Сотрудник не числился в выбранном подразделении в этот период!"_qs);
    w.QWork->cancel();
    QCOMPARE(o.count(u"select count(*) from CLI_IN_BRIG"_qs), 2);
    QVERIFY(o.scalar(u"select DATE_END from CLI_IN_BRIG where CODE <> 1"_qs).isNull());
}

namespace {

// An employee in the brigades' department since 2024, in the first brigade from 1 February
// to `end`.
void brigadeMember(Db &o, const QDate &end)
{
    o.addDepartment(10, u"Цех"_qs);
    o.addEmployee(1, u"Петров"_qs, 10, 0);
    o.addPeriod(1, QDate(2024, 1, 1), QVariant(), 10, 0);
    o.exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (1, 'Б1', 'Первая', 10)"_qs);
    o.exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (2, 'Б2', 'Вторая', 10)"_qs);
    o.exec(u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START, DATE_END) values (1, 1, 1, '01.02.2024', :pE)"_qs,
           {{u"pE"_qs, end.startOfDay()}});
    o.exec(u"set generator CLI_GEN_BRIG to 10"_qs);
}

// That employee's brigade history open in this operator's window, and another operator's
// connection.
struct BrigadeHistory
{
    explicit BrigadeHistory(const QDate &end)
    {
        brigadeMember(o, end);
        w.openFor(1, u"Петров Иван Петрович"_qs);
        other.open(o.tdb.params());
    }
    Db o;
    core::MessageScript script;
    TFHistBrig w;
    db::Connection other;
};

} // namespace

// The employee was deleted by another operator while his brigade history was open: the new
// membership is refused in the box of every refusal, nothing is written, and the row typed
// stays in edit.
void TstHistory::brigadeHistoryRefusalIsAWarning()
{
    BrigadeHistory h(QDate(2024, 3, 31));
    auto &[o, script, w, other] = h;
    o.exec(u"delete from CLI_IN_BRIG"_qs);
    o.exec(u"delete from PERSONNEL where USER_ID = 1"_qs);
    w.QWork->append();
    w.QWork->setField(u"COD_BRIG"_qs, 2);
    w.QWork->setField(u"DATE_START"_qs, at(2024, 4, 1));
    QVERIFY(!w.QWork->post());
    QCOMPARE(script.texts(), QStringList{core::memberships::EmployeeGoneText});
    QCOMPARE(script.shown().first().kind, core::MessageKind::Warning);
    QCOMPARE(w.QWork->state(), db::DataSet::State::Insert);
    QCOMPARE(w.QWork->field(u"DATE_START"_qs).toDateTime(), at(2024, 4, 1));
    QCOMPARE(o.count(u"select count(*) from CLI_IN_BRIG"_qs), 0);
}

// Operator B changes the employee's brigades through the brigade window on another connection
// and has not committed yet; operator A stores a membership in the card's brigade history
// meanwhile. A waits for B's lock and then plans from B's rows, instead of storing a membership
// that overlaps B's once both are committed.
void TstHistory::brigadeHistoryWaitsForAnotherOperatorsChange()
{
    dbtest::LongLockWaits longWaits;   // no wait of this test ends before it is seen
    BrigadeHistory h(QDate(2024, 3, 31));
    auto &[o, script, w, other] = h;

    // B, as the brigade window's writer does it: the employee's own row locked, a new open
    // membership.
    db::Transaction b(other);
    db::Query lock(other, b, u"select USER_ID from PERSONNEL where USER_ID = 1 with lock"_qs);
    lock.exec();
    lock.next();
    lock.close();
    db::Query add(other, b, u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START) values (5, 2, 1, '01.05.2024')"_qs);
    add.exec();
    // B commits once A is seen waiting for his lock (or A got through without it).
    dbtest::CommitOnceSeenWaiting commitLater(o.tdb.params(), b, employeeLock());

    w.QWork->append();
    w.QWork->setField(u"COD_BRIG"_qs, 1);
    w.QWork->setField(u"DATE_START"_qs, at(2024, 6, 1));
    w.QWork->setField(u"DATE_END"_qs, at(2024, 6, 30));
    bool posted = true;
    try {
        posted = w.QWork->post();
    } catch (const db::Error &) {
        posted = false;   // the engine's own error, never shown to an operator
    }
    QVERIFY(commitLater.finish());
    // A planned from B's committed rows: B's open membership ends the day before A's.
    QVERIFY(posted);
    QVERIFY(script.texts().isEmpty());
    const auto rows = core::memberships::stored(o.tdb.connection(), 1);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(1).end, QDate(2024, 5, 31));
    QCOMPARE(core::memberships::firstOverlap(rows), std::make_pair(-1, -1));
}

// Operator B is dismissing the employee on another connection (his memberships closed and his
// row changed, not committed yet) when operator A deletes one of his memberships in the brigade
// history: A's delete waits for B to end and then deletes the row.
void TstHistory::brigadeHistoryDeleteWaitsForAnotherOperator()
{
    dbtest::LongLockWaits longWaits;   // no wait of this test ends before it is seen
    BrigadeHistory h(QDate(2024, 2, 29));
    auto &[o, script, w, other] = h;
    db::Transaction b(other);
    QVERIFY(core::memberships::closeOnDismissal(other, b, 1, kDay));
    db::Query(other, b, u"update PERSONNEL set CLI_KIND = 4 where USER_ID = 1"_qs).exec();
    dbtest::CommitOnceSeenWaiting commitLater(o.tdb.params(), b, employeeLock());
    const bool removed = w.QWork->remove();
    QVERIFY(commitLater.finish());
    QVERIFY(removed);
    QCOMPARE(script.texts(), QStringList{u"Удалить запись?"_qs});
    QCOMPARE(w.QWork->recordCount(), 0);
    QCOMPARE(o.count(u"select count(*) from CLI_IN_BRIG"_qs), 0);
}

// Operator A adds the employee to the second brigade from 1 March on his connection and is
// held in the middle of it (the new row being written: a trigger waits for a row the test
// holds) while operator B dismisses him on 15 March. B waits for A and then ends A's new
// membership too: he is in no brigade after his last day.
void TstHistory::dismissalWaitsForABrigadeChange()
{
    dbtest::LongLockWaits longWaits;   // no wait of this test ends before it is seen
    Db o;
    brigadeMember(o, QDate(2024, 2, 29));
    o.exec(u"insert into GRAPHS (CODE, USER_ID, MON) values (4, 1, '01.04.2024')"_qs);
    o.exec(u"create trigger T_HOLD for CLI_IN_BRIG before insert as begin "
           "update BRIGTAB set NAIM = NAIM where CODE = 2; end"_qs);
    db::Connection holder;
    holder.open(o.tdb.params());
    db::Transaction hold(holder);
    db::Query(holder, hold, u"update BRIGTAB set NAIM = NAIM where CODE = 2"_qs).exec();

    using core::memberships::AddOutcome;
    std::atomic<AddOutcome> outcomeA = AddOutcome::BrigadeGone;
    std::atomic<bool> doneA = false;
    std::thread operatorA([&] {
        db::Connection conn;
        conn.open(o.tdb.params());
        outcomeA = core::memberships::addMember(conn, 2, 1, QDate(2024, 3, 1));
        doneA = true;
    });
    const bool heldA = dbtest::waitForLockWait(o.tdb.params(), [&] { return doneA.load(); },
                                               dbtest::LockStatement::inRoutine(u"T_HOLD"_qs));

    std::atomic<bool> doneB = false;
    QString errorB;
    std::thread operatorB([&] {
        db::Connection conn;
        conn.open(o.tdb.params());
        try {
            history::dismiss(conn, {1, 0, kDay, 4, u"Уволенный"_qs, u"oper2"_qs});
        } catch (const db::Error &e) {
            errorB = e.userText();
        }
        doneB = true;
    });
    const bool waitedB = dbtest::waitForLockWait(o.tdb.params(), [&] { return doneB.load(); }, employeeLock());
    hold.rollback();
    operatorA.join();
    operatorB.join();
    QVERIFY(heldA);
    QVERIFY(waitedB);
    QCOMPARE(outcomeA.load(), AddOutcome::Added);
    QVERIFY2(errorB.isEmpty(), qPrintable(errorB));
    QCOMPARE(o.count(u"select count(*) from GRAPHS"_qs), 0);
    const auto rows = core::memberships::stored(o.tdb.connection(), 1);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).start, QDate(2024, 3, 1));
    QCOMPARE(rows.at(1).end, kDay);
}

// Operator B deletes the membership the employee had from 1 February to 30 June (his brigade
// writer's lock taken, not committed yet) while operator A saves new dates of it, in the brigade
// window or in the employee's brigade history, having read it before. A waits for B, finds the
// row gone and writes nothing: the open membership from 1 July is not cut short for a row that
// is no longer there, and A is never told it was saved. Nor is he told of a clash with the
// membership from 1 July: the dates he typed for a row that is gone are not weighed against
// the others (the end moved into July would clash, and nothing else would tell it is gone).
void TstHistory::membershipDeletedWhileSaved_data()
{
    QTest::addColumn<bool>("history");   // the employee's brigade history, else the brigade window
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    for (bool history : {false, true}) {
        const char *where = history ? "brigade history" : "brigade window";
        QTest::addRow("%s: start moved over the open one", where) << history << QDate(2024, 12, 1) << QDate();
        QTest::addRow("%s: only the end moved", where) << history << QDate(2024, 2, 1) << QDate(2024, 5, 31);
        QTest::addRow("%s: end moved into the next one", where) << history << QDate(2024, 2, 1) << QDate(2024, 7, 31);
    }
}

void TstHistory::membershipDeletedWhileSaved()
{
    dbtest::LongLockWaits longWaits;   // no wait of this test ends before it is seen
    QFETCH(bool, history);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    using core::memberships::EditOutcome;
    Db o;
    brigadeMember(o, QDate(2024, 6, 30));
    o.exec(u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START) values (2, 2, 1, '01.07.2024')"_qs);
    db::Connection other;
    other.open(o.tdb.params());
    db::Transaction b(other);
    db::Query lock(other, b, u"select USER_ID from PERSONNEL where USER_ID = 1 with lock"_qs);
    lock.exec();
    lock.next();
    lock.close();
    db::Query(other, b, u"delete from CLI_IN_BRIG where CODE = 1"_qs).exec();
    dbtest::CommitOnceSeenWaiting commitLater(o.tdb.params(), b, employeeLock());
    EditOutcome outcome = EditOutcome::Saved;
    QList<core::memberships::Conflict> conflicts;
    QString error;
    try {
        outcome = history ? core::memberships::saveMember(o.tdb.connection(), 1, 1, 1, start, end, &conflicts)
                          : core::memberships::editMember(o.tdb.connection(), 1, start, end, &conflicts);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    QVERIFY(commitLater.finish());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(outcome, EditOutcome::RowGone);
    QVERIFY(conflicts.isEmpty());
    const auto rows = core::memberships::stored(o.tdb.connection(), 1);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().code, 2);
    QVERIFY(rows.first().isOpen());
}

// Operator B dismisses the employee on 10 December (his memberships cut and his last period
// ended as the dismissal does it, not committed yet) while operator A saves a brigade change
// of his made from what he read before: A waits for B and then refuses a membership, or an
// end, past the dismissal day, in words that say why, and writes nothing.
void TstHistory::membershipPastADismissalRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("addition from 1 December in the brigade window") << 0;
    QTest::newRow("end moved to 20 December in the brigade history") << 1;
    QTest::newRow("new membership from 15 December in the brigade history") << 2;
}

void TstHistory::membershipPastADismissalRefused()
{
    dbtest::LongLockWaits longWaits;   // no wait of this test ends before it is seen
    QFETCH(int, kind);
    const QDate day(2024, 12, 10);
    Db o;
    brigadeMember(o, QDate(2024, 11, 30));
    db::Connection other;
    other.open(o.tdb.params());
    db::Transaction b(other);
    QVERIFY(core::memberships::closeOnDismissal(other, b, 1, day));
    db::Query(other, b, u"update PERS_HISTORY set DATE_END = '10.12.2024', REASON = 3 where USER_ID = 1"_qs).exec();
    dbtest::CommitOnceSeenWaiting commitLater(o.tdb.params(), b, employeeLock());
    QString refusal, error;
    try {
        db::Connection &conn = o.tdb.connection();
        if (kind == 0)
            core::memberships::addMember(conn, 2, 1, QDate(2024, 12, 1));
        else if (kind == 1)
            core::memberships::saveMember(conn, 1, 1, 1, QDate(2024, 2, 1), QDate(2024, 12, 20));
        else
            core::memberships::saveMember(conn, 1, 0, 2, QDate(2024, 12, 15), QDate());
    } catch (const common::Refused &r) {
        refusal = r.text();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    QVERIFY(commitLater.finish());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(refusal, u"Сотрудник уволен 10.12.2024! После даты увольнения он не может числиться в бригаде. "
                      "Изменения не принимаются!"_qs);
    const auto rows = core::memberships::stored(o.tdb.connection(), 1);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().end, QDate(2024, 11, 30));
    // Up to his last day he may still be put in a brigade.
    QCOMPARE(core::memberships::saveMember(o.tdb.connection(), 1, 0, 2, QDate(2024, 12, 1), day),
             core::memberships::EditOutcome::Saved);
}

QTEST_MAIN(TstHistory)
#include "tst_history.moc"
