// Brigade memberships, absence types and absences, leave passes and overtime over a real database.
#include "core/Memberships.h"
#include "common/widgets/Messages.h"
#include "core/tests/OfficeFixture.h"
#include "core/DbNavigator.h"
#include "core/ReportColumns.h"
#include "common/Refused.h"
#include "core/MembershipStore.h"
#include "schedules/DepTreePanel.h"
#include "schedules/DeviationBrowser.h"
#include "schedules/Deviations.h"
#include "schedules/PeriodBar.h"
#include "core/Globals.h"
#include "core/ReportOpen.h"
#include "schedules/DayView.h"
#include "schedules/DeviationStore.h"
#include "schedules/TFAbsent.h"
#include "schedules/TFBrigade.h"
#include "schedules/TFDelGraf.h"
#include "schedules/TFEdLPass.h"
#include "schedules/TFEdOver.h"
#include "schedules/TFFindCli.h"
#include "schedules/TFGraf.h"
#include "schedules/TFLPass.h"
#include "schedules/TFNewGr.h"
#include "schedules/TFOverTime.h"
#include "schedules/TFRepGraphFilter.h"
#include "schedules/TFTipAb.h"
#include "schedules/TFCliToBr.h"
#include "schedules/TFDatIzm.h"
#include "core/tests/GlobalsGuard.h"
#include "schedules/tests/ScheduleSeed.h"
#include "db/testing/LockWaits.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <optional>
#include <thread>

using core::tests::Office;
using schedtest::addBrigade;
using schedtest::addEmployee;
using schedtest::addMembership;

namespace {

// The statement in which an operator waits for another's lock on an employee.
dbtest::LockStatement employeeLock()
{
    return dbtest::LockStatement::text(core::memberships::EmployeeLockSql);
}

QDate d(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), u"dd.MM.yyyy"_qs);
}

// "brigade:dd.MM.yyyy-dd.MM.yyyy" rows of one employee by start ("*" for an open end).
QStringList rowsOf(Office &o, int userId)
{
    QStringList out;
    for (const auto &p : core::memberships::stored(o.tdb.connection(), userId))
        out << QStringLiteral("%1:%2-%3").arg(p.brigade).arg(p.start.toString(u"dd.MM.yyyy"_qs),
                                                              p.isOpen() ? u"*"_qs : p.end.toString(u"dd.MM.yyyy"_qs));
    return out;
}

// A month row of employee 10 for December 2026 with 10.12 at 08:00 for 9 hours, 11.12 a day
// off, and 12.12 a night shift 22:00 for 8 hours.
void seedDays(Office &o)
{
    o.exec(u"insert into SHABL (CODE, NAIM_K, PERIOD) values (1, 'Пятидневка', 7)"_qs);
    o.exec(u"insert into SMENA (CODE, NAIM_K, COD_SH) values (1, 'Первая', 1)"_qs);
    o.exec(u"insert into GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (1, 10, '01.12.2026', 1)"_qs);
    auto day = [&](const char *dat, const char *start, const char *all, const char *d1, const char *d2) {
        o.exec(u"insert into TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, P_OUT, "
               "MAX_AB, COD_SMEN) values (1, :d, :s, :a, :d1, :d2, 0, 5, 10, 0, 30, 1)"_qs,
               {{u"d"_qs, QDateTime::fromString(QString::fromLatin1(dat), u"dd.MM.yyyy"_qs)},
                {u"s"_qs, QDateTime::fromString(QString::fromLatin1(start), u"dd.MM.yyyy hh:mm"_qs)},
                {u"a"_qs, QDateTime::fromString(QString::fromLatin1(all), u"dd.MM.yyyy hh:mm"_qs)},
                {u"d1"_qs, QDateTime::fromString(QString::fromLatin1(d1), u"dd.MM.yyyy hh:mm"_qs)},
                {u"d2"_qs, QDateTime::fromString(QString::fromLatin1(d2), u"dd.MM.yyyy hh:mm"_qs)}});
    };
    day("10.12.2026", "10.12.2026 08:00", "10.12.2026 09:00", "10.12.2026 12:00", "10.12.2026 13:00");
    day("11.12.2026", "11.12.2026 00:00", "11.12.2026 00:00", "11.12.2026 00:00", "11.12.2026 00:00");
    day("12.12.2026", "12.12.2026 22:00", "12.12.2026 08:00", "12.12.2026 02:00", "12.12.2026 02:30");
}

} // namespace

class TstSchedDeviations : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

private Q_SLOTS:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void brigadeWindowListFollowsQuickKeys();
    void brigadeAdd_data();
    void brigadeAdd();
    void brigadeAddIsOneTransaction();
    void brigadeAddToDeletedBrigade();
    void brigadeAddForADeletedEmployee();
    void brigadeEdit();
    void brigadeChangesAtOnce_data();
    void brigadeChangesAtOnce();
    void brigadeChangeWaitsForADismissal();
    void brigadeWindowRemovalRefusedWhileEmployeeHeld();
    void brigadeWindowEditRefusedChangesNothing();
    void brigadeWindowRefusalKeepsTyped();
    void browserPeriod_data();
    void browserPeriod();
    void reportColumnCheck_data();
    void reportColumnCheck();
    void typesWindowTakesOnlyStoredColumns();
    void typesWindowDeletion();
    void typesWindowOnTheSample();
    void absenceSaveRules();
    void absencePendingWhenAnotherEmployeeIsChosen();
    void absenceDateCellSettledByAnAction();
    void employeeListKeepsItsNumbers_data();
    void employeeListKeepsItsNumbers();
    void overtimeChecks_data();
    void overtimeChecks();
    void leavePassRules();
    void dayViewReadsRowAndEvents();
    void leavePassDialogAndPrint();
    void dayViewDatesStayReadable();
    void leavePassListFitsSmallScreen();
    void overtimeDialogUsesTheRecordsOwnDate();
    void enterInTheDateFieldLoadsTheDay();
    void windowsSayNothingOnceTakenApart();
};

void TstSchedDeviations::brigadeAdd_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QStringList>("expected");
    // Seed: brigade 1 from 01.03.2026 to 31.08.2026, brigade 2 from 01.09.2026 open.
    QTest::newRow("inside the first one") << d("01.06.2026")
                                          << QStringList{u"1:01.03.2026-31.05.2026"_qs, u"3:01.06.2026-31.08.2026"_qs,
                                                         u"2:01.09.2026-*"_qs};
    QTest::newRow("same day as the first one")
        << d("01.03.2026") << QStringList{u"3:01.03.2026-31.08.2026"_qs, u"2:01.09.2026-*"_qs};
    QTest::newRow("before every membership")
        << d("01.01.2026")
        << QStringList{u"3:01.01.2026-28.02.2026"_qs, u"1:01.03.2026-31.08.2026"_qs, u"2:01.09.2026-*"_qs};
    QTest::newRow("after the start of the open one")
        << d("15.09.2026")
        << QStringList{u"1:01.03.2026-31.08.2026"_qs, u"2:01.09.2026-14.09.2026"_qs, u"3:15.09.2026-*"_qs};
}

void TstSchedDeviations::brigadeAdd()
{
    QFETCH(QDate, from);
    QFETCH(QStringList, expected);
    Office o;
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    addEmployee(o, 11, u"Борисов"_qs, u"2"_qs);
    for (int b = 1; b <= 3; ++b)
        addBrigade(o, b, QString::number(b), u"Бригада "_qs + QString::number(b));
    addMembership(o, 1, 10, d("01.03.2026"), d("31.08.2026"));
    addMembership(o, 2, 10, d("01.09.2026"));
    addMembership(o, 1, 11, d("01.01.2026"));

    int code = 0;
    QCOMPARE(core::memberships::addMember(o.tdb.connection(), 3, 10, from, &code),
             core::memberships::AddOutcome::Added);
    QVERIFY(code > 0);
    QCOMPARE(rowsOf(o, 10), expected);
    QCOMPARE(core::memberships::firstOverlap(core::memberships::stored(o.tdb.connection(), 10)),
             std::make_pair(-1, -1));
    QCOMPARE(rowsOf(o, 11), QStringList{u"1:01.01.2026-*"_qs});   // nobody else changes
}

void TstSchedDeviations::brigadeAddIsOneTransaction()
{
    Office o;
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    addBrigade(o, 1, u"1"_qs, u"Первая"_qs);
    addBrigade(o, 2, u"2"_qs, u"Вторая"_qs);
    addMembership(o, 1, 10, d("01.03.2026"));
    schedtest::refuseWhen(o, u"create trigger T_REFUSE for CLI_IN_BRIG before insert as begin "
                             "if (new.COD_BRIG = 2) then exception E_REFUSED; end"_qs);
    QVERIFY_THROWS_EXCEPTION(db::Error, core::memberships::addMember(o.tdb.connection(), 2, 10, d("01.06.2026")));
    QCOMPARE(rowsOf(o, 10), QStringList{u"1:01.03.2026-*"_qs});   // not half moved
}

void TstSchedDeviations::brigadeAddToDeletedBrigade()
{
    Office o;
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    addMembership(o, 1, 10, d("01.03.2026"));
    QCOMPARE(core::memberships::addMember(o.tdb.connection(), 7, 10, d("01.06.2026")),
             core::memberships::AddOutcome::BrigadeGone);
    QCOMPARE(rowsOf(o, 10), QStringList{u"1:01.03.2026-*"_qs});
}

void TstSchedDeviations::brigadeEdit()
{
    Office o;
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    addBrigade(o, 1, u"01"_qs, u"Первая"_qs);
    addBrigade(o, 2, u"02"_qs, u"Вторая"_qs);
    addBrigade(o, 3, u"03"_qs, u"Третья"_qs);
    addMembership(o, 1, 10, d("01.01.2026"));                        // open
    const int closed = addMembership(o, 2, 10, d("01.03.2026"), d("31.03.2026"));
    const int future = addMembership(o, 3, 10, d("01.09.2026"), d("30.09.2026"));
    // (The open row overlaps the others in this seed; only the edited row's own days count.)
    QList<core::memberships::Conflict> conflicts;
    using core::memberships::EditOutcome;
    const QStringList before = rowsOf(o, 10);

    // Start moved into the closed membership: refused, and the open one is not closed either.
    QCOMPARE(core::memberships::editMember(o.tdb.connection(), future, d("15.03.2026"), d("30.09.2026"), &conflicts),
             EditOutcome::Refused);
    QCOMPARE(conflicts.size(), 1);
    QCOMPARE(core::memberships::conflictMessage(u"Абрамов Иван Петрович"_qs, conflicts.first()),
             u"Сотрудник Абрамов Иван Петрович c 01.03.2026 по 31.03.2026 записан в бригаду \"02 Вторая\". "
             "Человек не может находиться одновременно в 2-х бригадах. Изменения не принимаются!"_qs);
    QCOMPARE(rowsOf(o, 10), before);

    // End before start: refused.
    QCOMPARE(core::memberships::editMember(o.tdb.connection(), closed, d("01.03.2026"), d("28.02.2026")),
             EditOutcome::EndBeforeStart);
    QCOMPARE(rowsOf(o, 10), before);

    // Gone meanwhile.
    QCOMPARE(core::memberships::editMember(o.tdb.connection(), 9999, d("01.03.2026"), {}), EditOutcome::RowGone);

    // A start after the open one's start closes it the day before, in the same transaction.
    o.exec(u"delete from CLI_IN_BRIG where CODE = :c"_qs, {{u"c"_qs, closed}});
    QCOMPARE(core::memberships::editMember(o.tdb.connection(), future, d("01.08.2026"), {}), EditOutcome::Saved);
    QCOMPARE(rowsOf(o, 10), (QStringList{u"1:01.01.2026-31.07.2026"_qs, u"3:01.08.2026-*"_qs}));
}

// Operator B adds the employee to brigade 2 from 1 July and is held in the middle of his change
// (planned, the new row being written: a trigger waits for a row the test holds); meanwhile
// operator A adds him to brigade 1 from 1 June, each through the writer on a connection of his
// own. Whether the employee had no membership yet (no membership row to lock) or had one, A
// waits for B and plans from B's rows, so he is never in two brigades on one day, and A is never
// shown the engine's raw conflict (at most told to save again).
void TstSchedDeviations::brigadeChangesAtOnce_data()
{
    QTest::addColumn<bool>("withRow");
    QTest::newRow("first memberships") << false;
    QTest::newRow("a membership present") << true;
}

void TstSchedDeviations::brigadeChangesAtOnce()
{
    dbtest::LongLockWaits longWaits;   // no wait of this test ends before it is seen
    QFETCH(bool, withRow);
    using core::memberships::AddOutcome;
    Office o;
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    for (int b = 1; b <= 3; ++b)
        addBrigade(o, b, QString::number(b), u"Бригада "_qs + QString::number(b));
    if (withRow)
        addMembership(o, 3, 10, d("01.01.2026"));
    o.exec(u"create trigger T_HOLD for CLI_IN_BRIG before insert as begin "
           "if (new.COD_BRIG = 2) then update BRIGTAB set NAIM = NAIM where CODE = 3; end"_qs);
    db::Connection holder;
    holder.open(o.tdb.params());
    db::Transaction hold(holder);
    db::Query(holder, hold, u"update BRIGTAB set NAIM = NAIM where CODE = 3"_qs).exec();

    // One operator's addition on a connection of his own: its outcome, or the error it raised.
    auto adds = [&o](int brigade, const QDate &from, AddOutcome &outcome, QString &error) {
        db::Connection conn;
        conn.open(o.tdb.params());
        try {
            outcome = core::memberships::addMember(conn, brigade, 10, from);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    };
    AddOutcome outcomeA = AddOutcome::BrigadeGone, outcomeB = AddOutcome::BrigadeGone;
    QString errorA, errorB;
    std::atomic<bool> doneA = false, doneB = false;
    std::thread operatorB([&] {
        adds(2, d("01.07.2026"), outcomeB, errorB);
        doneB = true;
    });
    // B is seen held in his insert; then A starts and is seen waiting for B's lock on the
    // employee before B is let go.
    const bool heldB = dbtest::waitForLockWait(o.tdb.params(), [&] { return doneB.load(); },
                                               dbtest::LockStatement::inRoutine(u"T_HOLD"_qs));
    std::thread operatorA([&] {
        adds(1, d("01.06.2026"), outcomeA, errorA);
        doneA = true;
    });
    const bool waitedA = dbtest::waitForLockWait(o.tdb.params(), [&] { return doneA.load(); }, employeeLock());
    hold.rollback();
    operatorA.join();
    operatorB.join();
    QVERIFY(heldB);
    QVERIFY(waitedA);
    QVERIFY2(errorB.isEmpty(), qPrintable(errorB));
    QCOMPARE(outcomeB, AddOutcome::Added);
    QVERIFY2(errorA.isEmpty(), qPrintable(errorA));
    QVERIFY(outcomeA == AddOutcome::Added || outcomeA == AddOutcome::Busy);
    const QStringList rows = rowsOf(o, 10);
    QCOMPARE(core::memberships::firstOverlap(core::memberships::stored(o.tdb.connection(), 10)),
             std::make_pair(-1, -1));
    if (outcomeA == AddOutcome::Added)
        QCOMPARE(rows.mid(withRow ? 1 : 0), (QStringList{u"1:01.06.2026-30.06.2026"_qs, u"2:01.07.2026-*"_qs}));
}

// A dismissal ends the employee's open membership on 15 March while a brigade change of his,
// which would end it too, waits for it: the change is not half made, and once the dismissal is
// stored it plans from the dismissal's end.
void TstSchedDeviations::brigadeChangeWaitsForADismissal()
{
    dbtest::LongLockWaits longWaits;   // no wait of this test ends before it is seen
    using core::memberships::AddOutcome;
    Office o;
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    addBrigade(o, 1, u"1"_qs, u"Первая"_qs);
    addBrigade(o, 2, u"2"_qs, u"Вторая"_qs);
    addMembership(o, 1, 10, d("01.01.2026"));
    db::Connection other;
    other.open(o.tdb.params());
    db::Transaction dismissal(other);
    QVERIFY(core::memberships::closeOnDismissal(other, dismissal, 10, d("15.03.2026")));
    db::Query(other, dismissal, u"update PERSONNEL set CLI_KIND = 4 where USER_ID = 10"_qs).exec();
    dbtest::CommitOnceSeenWaiting commitLater(o.tdb.params(), dismissal, employeeLock());
    const AddOutcome outcome = core::memberships::addMember(o.tdb.connection(), 2, 10, d("01.06.2026"));
    QVERIFY(commitLater.finish());
    QCOMPARE(outcome, AddOutcome::Added);
    QCOMPARE(rowsOf(o, 10), (QStringList{u"1:01.01.2026-15.03.2026"_qs, u"2:01.06.2026-*"_qs}));
}

namespace {

// Абрамов (10) of department 1 in brigade 1 through 2020 and in brigade 2 since 2021.
void twoMemberships(Office &o)
{
    o.addDepartment(1, u"Цех"_qs);
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    addBrigade(o, 1, u"01"_qs, u"Первая"_qs);
    addBrigade(o, 2, u"02"_qs, u"Вторая"_qs);
    addMembership(o, 1, 10, d("01.01.2020"), d("31.12.2020"));
    addMembership(o, 2, 10, d("01.01.2021"));
}

// The brigade window on the brigade's members of every date.
void showBrigade(TFCliToBr &w, int brigade)
{
    w.setDepartment(1);
    w.setBrigade(brigade);
    w.ChNow->setChecked(false);
    w.ComboBrigChange();
}

} // namespace

// Another operator holds the employee's row longer than a writer waits for it (a card being
// saved at that moment, say) when this operator removes one of his memberships in the brigade
// window: nothing is deleted, and the operator is told to try again in the memberships' own
// words, never the engine's; tried again later, the row goes.
// Another operator deleted the employee (the lock on his row waited for that): nothing is
// written for him, and the operator is told why.
void TstSchedDeviations::brigadeAddForADeletedEmployee()
{
    Office o;
    o.addDepartment(1, u"Цех"_qs);
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    addBrigade(o, 1, u"01"_qs, u"Первая"_qs);
    o.exec(u"delete from PERSONNEL where USER_ID = 10"_qs);
    for (const bool history : {false, true}) {
        QString refusal;
        try {
            if (history)
                core::memberships::saveMember(o.tdb.connection(), 10, 0, 1, d("01.06.2026"), {});
            else
                core::memberships::addMember(o.tdb.connection(), 1, 10, d("01.06.2026"));
        } catch (const common::Refused &r) {
            refusal = r.text();
        }
        QCOMPARE(refusal, core::memberships::EmployeeGoneText);
        QCOMPARE(rowsOf(o, 10), QStringList());
    }
    // The brigade window says it, and its list stays as it was.
    core::MessageScript script;
    TFCliToBr w;
    showBrigade(w, 1);
    QVERIFY(!w.AddMan(10, d("01.06.2026")));
    QCOMPARE(script.texts(), QStringList{core::memberships::EmployeeGoneText});
    QCOMPARE(w.QBrig->recordCount(), 0);
    QCOMPARE(rowsOf(o, 10), QStringList());
}

// Arrow keys in the department list of "Состав бригады" faster than its lists are read (all of
// them waiting when the first is handled): the employees listed are those of the department
// the list shows.
void TstSchedDeviations::brigadeWindowListFollowsQuickKeys()
{
    Office o;
    for (int dep = 1; dep <= 4; ++dep) {
        o.addDepartment(dep, u"Цех "_qs + QString::number(dep));
        addEmployee(o, 10 + dep, u"Работник"_qs + QString::number(dep), QString::number(100 + dep), dep);
    }
    core::MessageScript script;
    TFCliToBr w;
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.setDepartment(1);
    w.ComboDep->setFocus();
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::postEvent(w.ComboDep, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        QCoreApplication::postEvent(w.ComboDep, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier));
    }
    QCoreApplication::processEvents();
    QCOMPARE(w.ComboDep->currentText(), u"Цех 3"_qs);
    QCOMPARE(w.QStDep->param(u"pDep"_qs).toInt(), 3);
    QCOMPARE(w.QStDep->recordCount(), 1);
    QCOMPARE(w.QStDep->field(u"TABN"_qs).toString(), u"103"_qs);
    QVERIFY(script.texts().isEmpty());
}

void TstSchedDeviations::brigadeWindowRemovalRefusedWhileEmployeeHeld()
{
    Office o;
    twoMemberships(o);
    core::MessageScript script;
    TFCliToBr w;
    showBrigade(w, 1);
    QCOMPARE(w.QBrig->recordCount(), 1);

    db::Connection other;
    other.open(o.tdb.params());
    db::Transaction card(other);
    db::Query(other, card, u"update PERSONNEL set W_PHONE = '5555' where USER_ID = 10"_qs).exec();
    w.SBDelClick();   // waits out the writers' lock time-out
    QCOMPARE(script.texts().last(), core::memberships::BusyText);
    QCOMPARE(script.shown().last().kind, core::MessageKind::Warning);   // the box of every refusal
    QCOMPARE(rowsOf(o, 10), (QStringList{u"1:01.01.2020-31.12.2020"_qs, u"2:01.01.2021-*"_qs}));
    QCOMPARE(w.QBrig->recordCount(), 1);
    card.commit();
    w.SBDelClick();
    QCOMPARE(rowsOf(o, 10), QStringList{u"2:01.01.2021-*"_qs});
    QCOMPARE(w.QBrig->recordCount(), 0);
}

void TstSchedDeviations::brigadeWindowEditRefusedChangesNothing()
{
    Office o;
    twoMemberships(o);
    core::MessageScript script;
    TFCliToBr w;
    showBrigade(w, 2);
    QCOMPARE(w.QBrig->recordCount(), 1);
    // The end typed in the grid before the start is refused and stays in edit.
    w.show();
    const QModelIndex endCell = w.QBrig->index(0, w.QBrig->fieldIndex(u"DATE_END"_qs));
    w.DBGridBrig->setCurrentIndex(endCell);
    w.DBGridBrig->edit(endCell);
    auto *editor = w.DBGridBrig->findChild<QLineEdit *>();
    QVERIFY(editor);
    QTest::keyClicks(editor, u"01.01.2020"_qs);
    QPointer<QLineEdit> ed(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(ed.isNull());   // the grid commits the cell once the key has been handled
    QCOMPARE(w.QBrig->field(u"DATE_END"_qs).toDateTime().date(), d("01.01.2020"));
    QVERIFY(script.texts().isEmpty());   // the cell is taken; the row is checked when posted
    QTest::keyClick(w.DBGridBrig, Qt::Key_Return);   // Enter in the grid posts the row
    QCOMPARE(script.texts(), QStringList{u"Дата окончания пребывания в бригаде не может быть раньше даты начала!"_qs});
    QCOMPARE(w.QBrig->state(), db::DataSet::State::Edit);
    w.QBrig->cancel();
    // A start inside the other brigade's days: messages, dates back, nothing written.
    w.QBrig->setField(u"DATE_START"_qs, QDateTime(d("01.06.2020").startOfDay()));
    QVERIFY(!w.QBrig->post());
    QVERIFY(script.texts().last().contains(u"записан в бригаду \"01 Первая\""_qs));
    QCOMPARE(w.QBrig->field(u"DATE_START"_qs).toDateTime().date(), d("01.01.2021"));
    QCOMPARE(rowsOf(o, 10), (QStringList{u"1:01.01.2020-31.12.2020"_qs, u"2:01.01.2021-*"_qs}));
    // A good edit is stored.
    w.QBrig->setField(u"DATE_START"_qs, QDateTime(d("01.02.2021").startOfDay()));
    QVERIFY(w.QBrig->post());
    QCOMPARE(rowsOf(o, 10), (QStringList{u"1:01.01.2020-31.12.2020"_qs, u"2:01.02.2021-*"_qs}));
    // An end typed and left unsaved when another brigade is chosen is stored, not read over.
    w.QBrig->setField(u"DATE_END"_qs, QDateTime(d("30.06.2021").startOfDay()));
    w.setBrigade(1);
    QCOMPARE(rowsOf(o, 10), (QStringList{u"1:01.01.2020-31.12.2020"_qs, u"2:01.02.2021-30.06.2021"_qs}));
    QCOMPARE(w.QBrig->field(u"DATE_START"_qs).toDateTime().date(), d("01.01.2020"));
    // So is one left unsaved when another employee is added to the brigade.
    addEmployee(o, 11, u"Борисов"_qs, u"2"_qs);
    w.SBRefreshClick();
    QVERIFY(w.QStDep->locateKey(11));
    w.QBrig->setField(u"DATE_END"_qs, QDateTime(d("30.11.2020").startOfDay()));
    QTimer::singleShot(0, [] {
        if (auto *dlg = qobject_cast<TFDatIzm *>(QApplication::activeModalWidget())) {
            dlg->DE1->setDate(d("01.03.2021"));
            dlg->accept();
        }
    });
    w.SBOneClick();
    QCOMPARE(rowsOf(o, 10), (QStringList{u"1:01.01.2020-30.11.2020"_qs, u"2:01.02.2021-30.06.2021"_qs}));
    QCOMPARE(rowsOf(o, 11), QStringList{u"1:01.03.2021-*"_qs});
}

// A membership past the employee's dismissal is refused in the box every window shows a
// refusal in; nothing is written, and the dates typed stay in the row for another try.
void TstSchedDeviations::brigadeWindowRefusalKeepsTyped()
{
    Office o;
    twoMemberships(o);
    o.exec(u"update PERS_HISTORY set DATE_END = '30.06.2021', REASON = 3 where USER_ID = 10"_qs);
    core::MessageScript script;
    TFCliToBr w;
    showBrigade(w, 2);
    QCOMPARE(w.QBrig->recordCount(), 1);
    w.QBrig->setField(u"DATE_START"_qs, QDateTime(d("01.02.2021").startOfDay()));
    QVERIFY(!w.QBrig->post());
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().kind, core::MessageKind::Warning);
    QCOMPARE(script.shown().first().text, core::memberships::afterDismissalText(d("30.06.2021")));
    QCOMPARE(w.QBrig->state(), db::DataSet::State::Edit);
    QCOMPARE(w.QBrig->field(u"DATE_START"_qs).toDateTime().date(), d("01.02.2021"));
    QCOMPARE(rowsOf(o, 10), (QStringList{u"1:01.01.2020-31.12.2020"_qs, u"2:01.01.2021-*"_qs}));
    // Ended by his last day, the typed row is stored.
    w.QBrig->setField(u"DATE_END"_qs, QDateTime(d("30.06.2021").startOfDay()));
    QVERIFY(w.QBrig->post());
    QCOMPARE(rowsOf(o, 10), (QStringList{u"1:01.01.2020-31.12.2020"_qs, u"2:01.02.2021-30.06.2021"_qs}));
}

void TstSchedDeviations::browserPeriod_data()
{
    using schedules::deviations::BrowserKind;
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("back");
    QTest::addColumn<int>("ahead");
    QTest::addColumn<QDate>("kept");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    const QDate today = d("16.12.2026");
    Q_UNUSED(today);
    QTest::newRow("absences, one month either side")
        << int(BrowserKind::Absences) << 1 << 1 << QDate() << d("01.11.2026").startOfDay() << d("31.01.2027").startOfDay();
    QTest::newRow("absences, 0 and 0: the current month")
        << int(BrowserKind::Absences) << 0 << 0 << QDate() << d("01.12.2026").startOfDay() << d("31.12.2026").startOfDay();
    QTest::newRow("overtime ends at the end of the last day")
        << int(BrowserKind::Overtime) << 2 << 0 << QDate() << d("01.10.2026").startOfDay()
        << QDateTime(d("31.12.2026"), QTime(23, 59, 59, 59));
    QTest::newRow("settings outside 0..5 are clamped")
        << int(BrowserKind::Absences) << 9 << -3 << QDate() << d("01.07.2026").startOfDay() << d("31.12.2026").startOfDay();
    QTest::newRow("leave passes, six months back, three ahead")
        << int(BrowserKind::LeavePasses) << 1 << 1 << QDate() << d("01.06.2026").startOfDay()
        << QDateTime(d("31.03.2027"), QTime(23, 59, 59, 59));
    QTest::newRow("leave passes from the kept start month")
        << int(BrowserKind::LeavePasses) << 1 << 1 << d("01.02.2026") << d("01.02.2026").startOfDay()
        << QDateTime(d("31.03.2027"), QTime(23, 59, 59, 59));
}

void TstSchedDeviations::browserPeriod()
{
    QFETCH(int, kind);
    QFETCH(int, back);
    QFETCH(int, ahead);
    QFETCH(QDate, kept);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    const auto p = schedules::deviations::openingPeriod(schedules::deviations::BrowserKind(kind), d("16.12.2026"),
                                                        back, ahead, kept);
    QCOMPARE(p.from, from);
    QCOMPARE(p.to, to);
}

void TstSchedDeviations::reportColumnCheck_data()
{
    using core::reportcolumns::Verdict;
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("column");
    QTest::newRow("a column, any case") << u"colp5"_qs << int(Verdict::Ok) << u"COLP5"_qs;
    QTest::newRow("statement pasted after a name") << u"COLT13; DROP TABLE X"_qs << int(Verdict::Unknown) << QString();
    QTest::newRow("quoted name") << u"\"COLT13\""_qs << int(Verdict::Unknown) << QString();
    QTest::newRow("not a column") << u"COLX"_qs << int(Verdict::Unknown) << QString();
    QTest::newRow("a fixed column") << u"naim_d"_qs << int(Verdict::Reserved) << QString();
    QTest::newRow("empty") << u"  "_qs << int(Verdict::Empty) << QString();
    QTest::newRow("stored name with a blank") << u"MY COL"_qs << int(Verdict::Unknown) << QString();
}

void TstSchedDeviations::reportColumnCheck()
{
    QFETCH(QString, text);
    QFETCH(int, verdict);
    QFETCH(QString, column);
    const QStringList columns{u"CODE"_qs, u"NAIM_K"_qs, u"NAIM_D"_qs, u"WTIME"_qs, u"WDAY"_qs, u"PDAY"_qs,
                              u"COLT13"_qs, u"COLP5"_qs, u"MY COL"_qs};
    QString got;
    QCOMPARE(int(core::reportcolumns::check(text, columns, &got)), verdict);
    QCOMPARE(got, column);
    if (verdict == int(core::reportcolumns::Verdict::Unknown))
        QCOMPARE(core::reportcolumns::message(core::reportcolumns::Verdict::Unknown, text),
                 u"Нет колонки "_qs + text + u" в таблице TIPE_ABS!\nОбратитесь к администратору, чтобы добавить ее."_qs);
}

void TstSchedDeviations::typesWindowTakesOnlyStoredColumns()
{
    Office o;
    o.exec(u"update TIPE_ABS set COLT13 = 7 where CODE = 3"_qs);   // the installer's business trip
    o.exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D, WTIME, WDAY, PDAY) values (4, 'О', 'Отпуск', '0', '0', '0')"_qs);
    o.exec(u"delete from TAB_REP_COL"_qs);
    o.exec(u"delete from TAB_REP"_qs);
    o.exec(u"insert into TAB_REP (CODE, NAIM_K, COL_TABS, FIX_REP) values (1, 'Т-13', 'colt13', '1')"_qs);
    o.exec(u"insert into TAB_REP (CODE, NAIM_K, COL_TABS, FIX_REP) values (2, 'Злой', 'COLT13; DROP TABLE X', '0')"_qs);
    o.exec(u"insert into TAB_REP (CODE, NAIM_K, COL_TABS, FIX_REP) values (3, 'Служебный', 'NAIM_D', '0')"_qs);
    o.exec(u"insert into TAB_REP_COL (CODE, COD_TR, NUMCOL, NN, TTL_COL) values (7, 1, 1, 0, 'Командировки')"_qs);
    o.exec(u"insert into TAB_REP_COL (CODE, COD_TR, NUMCOL, NN, TTL_COL) values (8, 1, 2, 0, 'Отпуска')"_qs);
    core::MessageScript script;
    TFTipAb w;
    QCOMPARE(w.RepColumns, QStringList{u"COLT13"_qs});
    QVERIFY(w.QRepCol->hasField(u"COLT13"_qs));
    QCOMPARE(w.QRepCol->headerData(w.QRepCol->fieldIndex(u"COLT13"_qs), Qt::Horizontal).toString(),
             u"Итоговая колонка отчета Т-13"_qs);
    QVERIFY(script.shown().isEmpty());
    // The business trip never keeps a totals column of the standard timesheet.
    QVERIFY(w.QRepCol->locateKey(3));
    w.QRepCol->setField(u"NAIM_D"_qs, u"Командировка служебная"_qs);
    QVERIFY(w.QRepCol->post());
    QVERIFY(o.scalar(u"select COLT13 from TIPE_ABS where CODE = 3"_qs).isNull());
    // Another type keeps the column picked for it; clearing it empties it.
    QVERIFY(w.QRepCol->locateKey(4));
    w.QRepCol->setField(u"COLT13"_qs, 8);
    QVERIFY(w.QRepCol->post());
    QCOMPARE(o.scalar(u"select COLT13 from TIPE_ABS where CODE = 4"_qs).toInt(), 8);
    // A column picked and left unsaved on the second tab, and a name typed on the first, both
    // survive a walk from tab to tab; the second tab then shows the new name.
    w.PageControl1->setCurrentIndex(1);
    QVERIFY(w.QRepCol->locateKey(4));
    w.QRepCol->setField(u"COLT13"_qs, 7);
    w.PageControl1->setCurrentIndex(0);
    QVERIFY(w.QTAbs->locateKey(4));
    w.QTAbs->setField(u"NAIM_D"_qs, u"Отпуск ежегодный"_qs);
    w.PageControl1->setCurrentIndex(1);
    QCOMPARE(o.scalar(u"select COLT13 || ' ' || NAIM_D from TIPE_ABS where CODE = 4"_qs).toString(),
             u"7 Отпуск ежегодный"_qs);
    QVERIFY(w.QRepCol->locateKey(4));
    QCOMPARE(w.QRepCol->field(u"NAIM_D"_qs).toString(), u"Отпуск ежегодный"_qs);
    w.QRepCol->setField(u"COLT13"_qs, 8);
    QVERIFY(w.QRepCol->post());
    w.DBGridEhR->setCurrentIndex(w.QRepCol->index(w.QRepCol->currentRow(), w.QRepCol->fieldIndex(u"COLT13"_qs)));
    w.NClearClick();
    QVERIFY(o.scalar(u"select COLT13 from TIPE_ABS where CODE = 4"_qs).isNull());
    QCOMPARE(o.scalar(u"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'TIPE_ABS'"_qs).toInt(), 1);
}

void TstSchedDeviations::typesWindowDeletion()
{
    Office o;
    o.exec(u"delete from TIPE_ABS"_qs);
    o.exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D) values (3, 'К', 'Командировка')"_qs);
    o.exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D) values (14, 'О', 'Отпуск')"_qs);
    o.exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D) values (15, 'Б', 'Больничный')"_qs);
    o.exec(u"insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N, DAT_K) values (1, 10, 14, '01.12.2026', '05.12.2026')"_qs);
    core::MessageScript script;
    TFTipAb w;
    QVERIFY(w.QTAbs->locateKey(3));
    QVERIFY(!w.QTAbs->remove());
    QCOMPARE(script.texts().last(), u"Нельзя удалить командировку!"_qs);
    QVERIFY(w.QTAbs->locateKey(14));
    QVERIFY(!w.QTAbs->remove());   // in use by an absence
    QCOMPARE(script.shown().last().kind, core::MessageKind::Warning);
    QVERIFY(w.QTAbs->locateKey(15));
    QVERIFY(w.QTAbs->remove());
    QCOMPARE(script.texts().last(), u"Удалить запись?"_qs);
    QCOMPARE(o.scalar(u"select count(*) from TIPE_ABS"_qs).toInt(), 2);
    // A new type starts with all three flags "0".
    w.QTAbs->append();
    w.QTAbs->setField(u"NAIM_D"_qs, u"Донор"_qs);
    QVERIFY(w.QTAbs->post());
    QCOMPARE(o.scalar(u"select WTIME||WDAY||PDAY from TIPE_ABS where NAIM_D = 'Донор'"_qs).toString(), u"000"_qs);
}

// The demo database as the installer and the sample make it: the window guards its business
// trip and no other type, and names the row it guards.
void TstSchedDeviations::typesWindowOnTheSample()
{
    db::SampleOptions so;
    so.employees = 20;
    so.months = 1;
    so.firstMonth = d("01.11.2026");
    so.passEvents = false;
    so.absences = true;
    dbtest::TestDatabase::Options options;
    options.sample = so;
    Office o(options);
    const QVariant sick = o.scalar(u"select CODE from TIPE_ABS where NAIM_D = 'Болезнь'"_qs);
    const QVariantMap sickCode{{u"c"_qs, sick}};
    const QVariant sickColumn = o.scalar(u"select COLT13 from TIPE_ABS where CODE = :c"_qs, sickCode);
    QVERIFY(!sickColumn.isNull());
    QVERIFY(o.scalar(u"select count(*) from ABSENCE where COD_ABS = :c"_qs, sickCode).toInt() > 0);

    core::MessageScript script;
    TFTipAb w;
    QVERIFY2(w.LTrip->text().startsWith(u"Командировка — тип «Командировка» (код 3): его нельзя удалить"_qs),
             qPrintable(w.LTrip->text()));
    QVERIFY2(w.LTrip->text().contains(u"«Табель учета рабочего времени»"_qs), qPrintable(w.LTrip->text()));

    // Sick leave edited on the second tab, or given its column again, keeps the column.
    w.PageControl1->setCurrentIndex(1);
    QVERIFY(w.QRepCol->locateKey(sick));
    w.QRepCol->setField(u"NAIM_D"_qs, u"Болезнь (больничный лист)"_qs);
    QVERIFY(w.QRepCol->post());
    QCOMPARE(o.scalar(u"select COLT13 from TIPE_ABS where CODE = :c"_qs, sickCode), sickColumn);
    w.QRepCol->setField(u"COLT13"_qs, sickColumn);
    QVERIFY(w.QRepCol->post());
    QCOMPARE(o.scalar(u"select COLT13 from TIPE_ABS where CODE = :c"_qs, sickCode), sickColumn);
    // The trip renamed there: the window names it by its new name.
    QVERIFY(w.QRepCol->locateKey(3));
    w.QRepCol->setField(u"NAIM_D"_qs, u"Командировка служебная"_qs);
    QVERIFY(w.QRepCol->post());
    QVERIFY2(w.LTrip->text().contains(u"«Командировка служебная»"_qs), qPrintable(w.LTrip->text()));

    // Deleting sick leave meets the rule of types in use, never the trip's; once its absences
    // are gone it is deleted.
    w.PageControl1->setCurrentIndex(0);
    QVERIFY(w.QTAbs->locateKey(sick));
    QVERIFY(!w.QTAbs->remove());
    QCOMPARE(script.texts(), QStringList{u"Этот тип указан в записях об отсутствии сотрудников. Удалить его нельзя."_qs});
    o.exec(u"delete from ABSENCE where COD_ABS = :c"_qs, sickCode);
    QVERIFY(w.QTAbs->remove());
    QCOMPARE(script.texts().last(), u"Удалить запись?"_qs);
    QCOMPARE(o.scalar(u"select count(*) from TIPE_ABS where CODE = :c"_qs, sickCode).toInt(), 0);
    QVERIFY(w.QTAbs->locateKey(3));
    QVERIFY(!w.QTAbs->remove());
    QCOMPARE(script.texts().last(), u"Нельзя удалить командировку!"_qs);
    // A type made now is never taken for the trip.
    w.QTAbs->append();
    w.QTAbs->setField(u"NAIM_D"_qs, u"Донор"_qs);
    QVERIFY(w.QTAbs->post());
    QVERIFY(o.scalar(u"select CODE from TIPE_ABS where NAIM_D = 'Донор'"_qs).toInt() > 5);
}

void TstSchedDeviations::absenceSaveRules()
{
    QCOMPARE(schedules::deviations::absenceEnd(d("10.12.2026"), QDate()), d("10.12.2026"));
    QCOMPARE(schedules::deviations::absenceEnd(d("10.12.2026"), d("12.12.2026")), d("12.12.2026"));
    // An end before the start is refused, never moved; the start day itself is a one-day absence.
    QCOMPARE(schedules::deviations::absenceRefusal(d("10.12.2026"), d("05.12.2026")),
             u"Дата окончания не может быть меньше даты начала отсутствия!"_qs);
    QVERIFY(schedules::deviations::absenceRefusal(d("10.12.2026"), d("10.12.2026")).isEmpty());
    QVERIFY(schedules::deviations::absenceRefusal(d("10.12.2026"), QDate()).isEmpty());

    Office o;
    o.addDepartment(1, u"Цех"_qs);
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    o.exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D) values (4, 'О', 'Отпуск')"_qs);
    o.exec(u"insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N, DAT_K) values (100, 10, 4, '20.12.2025', '10.01.2026')"_qs);
    QTreeWidget mainTree;
    core::addDepNode(&mainTree, nullptr, u"Цех"_qs, 1);
    core::setMainTreeDep(&mainTree);
    core::MessageScript script;
    TFAbsent w;
    core::setMainTreeDep(nullptr);
    w.Browser->Period->setPeriod(d("01.01.2026"), d("31.01.2026"));
    w.Browser->ComboNDatExit();
    QVERIFY(w.Browser->Tree->selectDep(1));
    QCOMPARE(w.Browser->Panel4->text(), u"  Сотрудники (1 чел)"_qs);
    QVERIFY(w.Browser->QSotr->locateKey(10));
    QCOMPARE(w.QAbs->recordCount(), 1);   // from December into January shows in January
    // Without a type or a start nothing is stored; an empty end is a one-day absence.
    w.NAddClick();
    QVERIFY(!w.QAbs->post());
    w.QAbs->setField(u"COD_ABS"_qs, 4);
    QVERIFY(!w.QAbs->post());
    QCOMPARE(script.texts(), (QStringList{u"Укажите тип исключения!"_qs, u"Укажите дату начала отсутствия!"_qs}));
    w.QAbs->setField(u"DAT_N"_qs, d("15.01.2026").startOfDay());
    QVERIFY(w.QAbs->post());
    QCOMPARE(o.scalar(u"select DAT_K from ABSENCE where DAT_N = '15.01.2026'"_qs).toDateTime().date(), d("15.01.2026"));
    // A type deleted meanwhile is refused.
    o.exec(u"delete from TIPE_ABS where CODE = 4"_qs);
    w.NAddClick();
    w.QAbs->setField(u"COD_ABS"_qs, 4);
    w.QAbs->setField(u"DAT_N"_qs, d("20.01.2026").startOfDay());
    QVERIFY(!w.QAbs->post());
    QCOMPARE(o.scalar(u"select count(*) from ABSENCE"_qs).toInt(), 2);
}

// An absence typed in and not yet saved, and then another employee clicked (or another
// department chosen): the absence is saved for its own employee, not dropped; one that cannot be
// saved keeps the list on its employee with the row as typed.
void TstSchedDeviations::absencePendingWhenAnotherEmployeeIsChosen()
{
    Office o;
    o.addDepartment(1, u"Цех"_qs);
    o.addDepartment(2, u"Склад"_qs);
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    addEmployee(o, 11, u"Борисов"_qs, u"2"_qs);
    o.exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D) values (4, 'О', 'Отпуск')"_qs);
    QTreeWidget mainTree;
    core::addDepNode(&mainTree, nullptr, u"Цех"_qs, 1);
    core::addDepNode(&mainTree, nullptr, u"Склад"_qs, 2);
    core::setMainTreeDep(&mainTree);
    core::MessageScript script;
    TFAbsent w;
    core::setMainTreeDep(nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser->Period->setPeriod(d("01.01.2026"), d("31.01.2026"));
    w.Browser->ComboNDatExit();
    QVERIFY(w.Browser->Tree->selectDep(1));
    db::DataSet *st = w.Browser->QSotr;
    QVERIFY(st->locateKey(10));
    auto clickEmployee = [&w, st](int row) {
        QTableView *grid = w.Browser->DBGridSt;
        const QRect r = grid->visualRect(st->index(row, st->fieldIndex(u"FIO"_qs)));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();   // as between two clicks of a person
    };
    const int other = st->field(u"USER_ID"_qs).toInt() == 10 ? 1 : 0;
    const int own = 1 - other;

    // Only a type: the row cannot be saved, so the list stays on its employee.
    w.NAddClick();
    w.QAbs->setField(u"COD_ABS"_qs, 4);
    clickEmployee(other);
    QCOMPARE(st->field(u"USER_ID"_qs).toInt(), 10);
    QCOMPARE(w.QAbs->state(), db::DataSet::State::Insert);
    QCOMPARE(script.texts(), QStringList{u"Укажите дату начала отсутствия!"_qs});
    // With its start it is saved as the list moves on.
    w.QAbs->setField(u"DAT_N"_qs, d("12.01.2026").startOfDay());
    clickEmployee(other);
    QCOMPARE(st->field(u"USER_ID"_qs).toInt(), 11);
    QCOMPARE(o.scalar(u"select USER_ID from ABSENCE where DAT_N = '12.01.2026'"_qs).toInt(), 10);
    clickEmployee(own);
    QCOMPARE(w.QAbs->recordCount(), 1);

    // Another department chosen over a pending absence saves it too.
    w.NAddClick();
    w.QAbs->setField(u"COD_ABS"_qs, 4);
    w.QAbs->setField(u"DAT_N"_qs, d("20.01.2026").startOfDay());
    QVERIFY(w.Browser->Tree->selectDep(2));
    QCOMPARE(o.scalar(u"select USER_ID from ABSENCE where DAT_N = '20.01.2026'"_qs).toInt(), 10);
    QCOMPARE(script.texts().size(), 1);
}

// A date typed into an absence's cell whose editor is still open when an item of the window's
// menu is chosen: the date is taken before the item acts; a text that is no date is refused
// once with its reason, the item does nothing and the cell stays open with the text.
void TstSchedDeviations::absenceDateCellSettledByAnAction()
{
    Office o;
    o.addDepartment(1, u"Цех"_qs);
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    o.exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D) values (4, 'О', 'Отпуск')"_qs);
    o.exec(u"insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N, DAT_K) values (100, 10, 4, '05.01.2026', '10.01.2026')"_qs);
    QTreeWidget mainTree;
    core::addDepNode(&mainTree, nullptr, u"Цех"_qs, 1);
    core::setMainTreeDep(&mainTree);
    core::MessageScript script;
    TFAbsent w;
    core::setMainTreeDep(nullptr);
    w.setWindowState(Qt::WindowNoState);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser->Period->setPeriod(d("01.01.2026"), d("31.01.2026"));
    w.Browser->ComboNDatExit();
    QVERIFY(w.Browser->Tree->selectDep(1));
    QVERIFY(w.Browser->QSotr->locateKey(10));
    QCOMPARE(w.QAbs->recordCount(), 1);

    QTableView *grid = w.DBGridAb;
    const QModelIndex end = w.QAbs->index(0, w.QAbs->fieldIndex(u"DAT_K"_qs));
    grid->setCurrentIndex(end);
    grid->setFocus();
    grid->edit(end);
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(end));
    QVERIFY(editor);
    QMenu *view = nullptr;
    QAction *expand = nullptr;
    for (QAction *a : w.findChildren<QAction *>()) {
        if (a->text() == u"Развернуть иерархический список подразделений"_qs) {
            expand = a;
            view = qobject_cast<QMenu *>(a->parent());
        }
    }
    QVERIFY(view && expand);
    const auto choose = [&] {
        view->popup(w.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QTest::mouseClick(view, Qt::LeftButton, {}, view->actionGeometry(expand).center());
        QCoreApplication::processEvents();
    };
    const auto type = [&](const QString &keys) {
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, keys);
    };

    type(u"20012026"_qs);
    QCOMPARE(editor->displayText(), u"20.01.2026"_qs);
    choose();
    QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(u'|')));
    QCOMPARE(w.QAbs->field(u"DAT_K"_qs).toDateTime().date(), d("20.01.2026"));
    QCOMPARE(grid->indexWidget(end), editor);

    type(u"31112026"_qs);
    QCOMPARE(editor->displayText(), u"31.11.2026"_qs);
    choose();
    QCOMPARE(script.texts(), QStringList{u"Некорректная дата \"31.11.2026\" в поле \"Конец\"."_qs});
    QVERIFY(!view->isVisible());
    QCOMPARE(w.QAbs->field(u"DAT_K"_qs).toDateTime().date(), d("20.01.2026"));
    QCOMPARE(grid->indexWidget(end), editor);
    QCOMPARE(editor->displayText(), u"31.11.2026"_qs);
    QTRY_COMPARE(w.focusWidget(), static_cast<QWidget *>(editor));

    // Mended, the date is taken the same way and the row saved with it.
    type(u"25012026"_qs);
    choose();
    QCOMPARE(script.texts().size(), 1);
    QVERIFY(w.QAbs->post());
    QCOMPARE(o.scalar(u"select DAT_K from ABSENCE where CODE = 100"_qs).toDateTime().date(), d("25.01.2026"));
}

// Namesakes in one department are told apart by their personnel numbers: a click on a name
// picks the employee and the numbers stay in sight, whatever the width of the list, also once
// the view's delayed scroll to the clicked cell has come. The same browser serves the absences,
// the leave passes and the overtime.
void TstSchedDeviations::employeeListKeepsItsNumbers_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("scrollMode");
    for (const auto &[name, window] : {std::pair{"absences", 0}, std::pair{"leave passes", 1}, std::pair{"overtime", 2}}) {
        QTest::addRow("%s, scrolled by column", name) << window << int(QAbstractItemView::ScrollPerItem);
        QTest::addRow("%s, scrolled by pixel", name) << window << int(QAbstractItemView::ScrollPerPixel);
    }
}

void TstSchedDeviations::employeeListKeepsItsNumbers()
{
    QFETCH(int, window);
    QFETCH(int, scrollMode);
    Office o;
    o.addDepartment(1, u"Участок 5.3"_qs);
    addEmployee(o, 10, u"Степанова"_qs, u"1266"_qs);
    addEmployee(o, 11, u"Степанова"_qs, u"1253"_qs);
    addEmployee(o, 12, u"Абдурахманова-Константинопольская"_qs, u"1001"_qs);
    o.exec(u"update PERSONNEL set S_NAME = 'Надежда', M_NAME = 'Григорьевна' where USER_ID in (10, 11)"_qs);
    QTreeWidget mainTree;
    core::addDepNode(&mainTree, nullptr, u"Участок 5.3"_qs, 1);
    core::setMainTreeDep(&mainTree);
    core::MessageScript script;
    std::unique_ptr<DeviationWindow> w;
    if (window == 0)
        w = std::make_unique<TFAbsent>();
    else if (window == 1)
        w = std::make_unique<TFLPass>();
    else
        w = std::make_unique<TFOverTime>();
    core::setMainTreeDep(nullptr);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    DeviationBrowser *b = w->Browser;
    b->Period->setPeriod(d("01.01.2026"), d("31.01.2026"));
    b->ComboNDatExit();
    QVERIFY(b->Tree->selectDep(1));
    db::DataSet *st = b->QSotr;
    QTableView *grid = b->DBGridSt;
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollMode(scrollMode));
    QCoreApplication::processEvents();
    const int tabn = st->fieldIndex(u"TABN"_qs);
    const int fio = st->fieldIndex(u"FIO"_qs);
    // The list is narrower than its two columns, as on a small screen or beside a long name.
    QVERIFY(grid->viewport()->width() < grid->columnWidth(tabn) + grid->columnWidth(fio));
    for (int row = 0; row < st->recordCount(); ++row) {
        const QRect name = grid->visualRect(st->index(row, fio)) & grid->viewport()->rect();
        QVERIFY(!name.isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, name.center());
        // The view scrolls to a clicked cell only once a double click can no longer come.
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        QCOMPARE(st->currentRow(), row);
        QCOMPARE(b->currentFio(), st->fieldAt(row, u"FIO"_qs).toString());
        QCOMPARE(st->headerData(tabn, Qt::Horizontal).toString(), u"Таб.№"_qs);
        QVERIFY(!grid->isColumnHidden(tabn));
        for (int i = 0; i < st->recordCount(); ++i) {
            QVERIFY(!st->index(i, tabn).data().toString().isEmpty());
            QVERIFY2(grid->viewport()->rect().contains(grid->visualRect(st->index(i, tabn))),
                     qPrintable(u"row %1: the number is out of sight after a click on row %2"_qs.arg(i).arg(row)));
        }
    }
    // The keyboard still brings the current cell into view.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Left);
    QCOMPARE(grid->currentIndex().column(), tabn);
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->currentIndex().column(), fio);
    QVERIFY(grid->horizontalScrollBar()->value() > 0);
}

void TstSchedDeviations::overtimeChecks_data()
{
    using schedules::deviations::DayRow;
    QTest::addColumn<QString>("type");
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<int>("row");   // 0 none, 1 08:00 for 9 h, 2 night 22:00 for 8 h, 3 day off
    QTest::addColumn<QString>("message");
    QTest::addColumn<QDateTime>("savedBegin");
    QTest::addColumn<QDateTime>("savedEnd");
    auto t = [](const char *day, int h, int m = 0) { return QDateTime(d(day), QTime(h, m)); };
    QTest::newRow("before the start, end moved to the start")
        << u"0"_qs << t("10.12.2026", 6) << t("10.12.2026", 9) << 1 << QString() << t("10.12.2026", 6) << t("10.12.2026", 8);
    QTest::newRow("after the end, start moved to the end")
        << u"1"_qs << t("10.12.2026", 16) << t("10.12.2026", 19) << 1 << QString() << t("10.12.2026", 17) << t("10.12.2026", 19);
    QTest::newRow("before the start but starting at it")
        << u"0"_qs << t("10.12.2026", 8) << t("10.12.2026", 10) << 1
        << u"Не корректно введены сверхурочные! График сотрудника на этот день: с 08:00 по 17:00"_qs << QDateTime() << QDateTime();
    QTest::newRow("day-off kind on a working day")
        << u"2"_qs << t("10.12.2026", 18) << t("10.12.2026", 20) << 1
        << u"Не корректный тип сверхурочных! У сотрудника на этот день введен график с 08:00 по 17:00"_qs << QDateTime() << QDateTime();
    QTest::newRow("day-off kind on a day off") << u"2"_qs << t("10.12.2026", 10) << t("10.12.2026", 14) << 3 << QString()
                                               << t("10.12.2026", 10) << t("10.12.2026", 14);
    QTest::newRow("day-off kind without a row") << u"2"_qs << t("10.12.2026", 10) << t("10.12.2026", 14) << 0 << QString()
                                                << t("10.12.2026", 10) << t("10.12.2026", 14);
    QTest::newRow("after the end on a day off")
        << u"1"_qs << t("10.12.2026", 18) << t("10.12.2026", 20) << 3
        << u"Не корректный тип сверхурочных! У сотрудника этот день - выходной!"_qs << QDateTime() << QDateTime();
    QTest::newRow("before the start without a row")
        << u"0"_qs << t("10.12.2026", 6) << t("10.12.2026", 7) << 0
        << u"Не корректный тип сверхурочных! У сотрудника нет графика на этот день."_qs << QDateTime() << QDateTime();
    QTest::newRow("night shift: after its end the next morning")
        << u"1"_qs << t("11.12.2026", 6) << t("11.12.2026", 8) << 2 << QString() << t("11.12.2026", 6) << t("11.12.2026", 8);
    QTest::newRow("25 hours moved to 20 are saved")
        << u"1"_qs << t("10.12.2026", 12) << t("11.12.2026", 13) << 1 << QString() << t("10.12.2026", 17) << t("11.12.2026", 13);
    QTest::newRow("end not after the start")
        << u"2"_qs << t("10.12.2026", 12) << t("10.12.2026", 12) << 3
        << u"Дата окончания должна быть больше даты начала сверхурочных!"_qs << QDateTime() << QDateTime();
    QTest::newRow("no kind") << QString() << t("10.12.2026", 6) << t("10.12.2026", 7) << 1
                             << u"Укажите тип сверхурочных!"_qs << QDateTime() << QDateTime();
    QTest::newRow("start before the accounting date")
        << u"0"_qs << t("09.12.2026", 23) << t("10.12.2026", 7) << 1
        << u"Не верно заполнено поле \"С\". Идет оформление сверхурочных на 10.12.2026 !"_qs << QDateTime() << QDateTime();
    QTest::newRow("end more than two days after it")
        << u"2"_qs << t("12.12.2026", 20) << t("12.12.2026", 21) << 3
        << u"Не верно заполнено поле \"По\". Идет оформление сверхурочных на 10.12.2026 !"_qs << QDateTime() << QDateTime();
}

void TstSchedDeviations::overtimeChecks()
{
    using namespace schedules::deviations;
    QFETCH(QString, type);
    QFETCH(QDateTime, begin);
    QFETCH(QDateTime, end);
    QFETCH(int, row);
    QFETCH(QString, message);
    QFETCH(QDateTime, savedBegin);
    QFETCH(QDateTime, savedEnd);
    std::optional<DayRow> dayRow;
    if (row == 1)
        dayRow = DayRow{QDateTime(d("10.12.2026"), QTime(8, 0)), QTime(9, 0), QTime(12, 0), QTime(13, 0)};
    else if (row == 2)
        dayRow = DayRow{QDateTime(d("10.12.2026"), QTime(22, 0)), QTime(8, 0), QTime(2, 0), QTime(2, 30)};
    else if (row == 3)
        dayRow = DayRow{d("10.12.2026").startOfDay(), QTime(0, 0), QTime(0, 0), QTime(0, 0)};
    const OvertimeVerdict v = checkOvertime({d("10.12.2026"), type, begin, end}, dayRow, false, OvertimeWindow::Dialog);
    QCOMPARE(v.message, message);
    QCOMPARE(v.ok, message.isEmpty());
    if (v.ok) {
        QCOMPARE(v.begin, savedBegin);
        QCOMPARE(v.end, savedEnd);
    }
    // The duplicate check comes before the span checks; the list has no "С"/"По" rules.
    const OvertimeVerdict dup = checkOvertime({d("10.12.2026"), type, begin, end}, dayRow, true, OvertimeWindow::List);
    QVERIFY(!dup.ok);
    QCOMPARE(dup.message, u"На указанную дату сотруднику уже введены сверхурочные с таким типом!"_qs);
}

void TstSchedDeviations::leavePassRules()
{
    using namespace schedules::deviations;
    const QDateTime b(d("10.12.2026"), QTime(8, 0));
    QVERIFY(leavePassRefusal(b, b.addSecs(24 * 3600)).isEmpty());
    QCOMPARE(leavePassRefusal(b, b.addSecs(24 * 3600 + 60)), u"Увольнительная не может быть выдана больше, чем на сутки!"_qs);
    QCOMPARE(leavePassRefusal(b, b), u"Дата окончания должна быть больше даты начала увольнительной!"_qs);
    const DayRow day{b, QTime(9, 0), QTime(12, 0), QTime(13, 0)};
    QCOMPARE(eventWindow(d("10.12.2026"), day),
             std::make_pair(QDateTime(d("10.12.2026"), QTime(4, 0)), QDateTime(d("10.12.2026"), QTime(21, 0))));
    QCOMPARE(eventWindow(d("10.12.2026"), std::nullopt),
             std::make_pair(d("10.12.2026").startOfDay(), QDateTime(d("10.12.2026"), QTime(23, 59))));
    // A lunch over midnight makes the working time one hour shorter than the duration.
    const DayRow night{QDateTime(d("10.12.2026"), QTime(22, 0)), QTime(8, 0), QTime(23, 30), QTime(0, 30)};
    QCOMPARE(night.workMSecs(), qint64(7) * 3600 * 1000);
    QCOMPARE(night.end(), QDateTime(d("11.12.2026"), QTime(6, 0)));
}

void TstSchedDeviations::dayViewReadsRowAndEvents()
{
    Office o;
    seedDays(o);
    o.exec(u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, CARD_STS, DATE_START) values (1, 10, 500, 1, '01.01.2026')"_qs);
    o.exec(u"insert into D_IN_KONT (COD_KONT, SNS_N) values (3, 1)"_qs);
    auto event = [&](int n, const char *when, int ev, int point) {
        o.exec(u"insert into LOGTAB (N, DT, EV_N, CLI_N, USER_ID, POBJ_N, POBJ_TEXT) values (:n, :dt, :ev, 500, 10, :p, :t)"_qs,
               {{u"n"_qs, n}, {u"dt"_qs, QDateTime::fromString(QString::fromLatin1(when), u"dd.MM.yyyy hh:mm"_qs)},
                {u"ev"_qs, ev}, {u"p"_qs, point}, {u"t"_qs, QString(u"Дверь "_qs + QString::number(point))}});
    };
    event(1, "10.12.2026 07:55", 7, 1);
    event(2, "10.12.2026 12:10", 8, 2);
    event(3, "10.12.2026 17:05", 8, 1);
    event(4, "10.12.2026 22:30", 7, 1);   // outside the window 04:00..21:00
    core::MessageScript script;
    DayView view(true, true, u"Укажите дату:"_qs);
    view.ID = 10;
    view.setDate(d("10.12.2026"));
    view.loadDate();
    QVERIFY(view.day().has_value());
    QCOMPARE(view.DBGridGr->item(0, 1)->text(), u"17:00"_qs);
    QCOMPARE(view.DBGridGr->item(0, 4)->text(), u"08:00"_qs);
    QCOMPARE(view.DBGridGr->item(0, 5)->text(), u"Первая"_qs);
    QCOMPARE(view.ME1->time(), QTime(4, 0));
    QCOMPARE(view.ME2->time(), QTime(21, 0));
    QCOMPARE(view.Events->rowCount(), 3);
    QCOMPARE(view.Events->item(1, 1)->text(), u"выход"_qs);
    // A zone named by the month row keeps the events of its doors only.
    o.exec(u"update GRAPHS set COD_KONT = 3"_qs);
    view.loadDate();
    QCOMPARE(view.Events->rowCount(), 2);
    // No row: the whole date, "Нет графика"; no card: said, nothing listed.
    view.setDate(d("20.12.2026"));
    view.loadDate();
    QVERIFY(!view.day().has_value());
    QVERIFY(view.NoRow->isVisibleTo(&view));
    o.exec(u"delete from HIST_PCARD"_qs);
    view.setDate(d("10.12.2026"));
    view.loadDate();
    QCOMPARE(script.texts(), QStringList{u"В указанный период сотруднику не была выдана карта."_qs});
    QCOMPARE(view.Events->rowCount(), 0);
}

void TstSchedDeviations::leavePassDialogAndPrint()
{
    Office o;
    o.addDepartment(1, u"Цех"_qs);
    addEmployee(o, 10, u"Абрамов"_qs, u"T-10"_qs);
    seedDays(o);
    core::MessageScript script;
    {
        TFEdLPass dlg;
        dlg.setEmployee(10);
        dlg.loadDate(d("10.12.2026"));
        // A new pass proposes the working day.
        dlg.QPass->append();
        QCOMPARE(dlg.QPass->field(u"DATBEG"_qs).toDateTime(), QDateTime(d("10.12.2026"), QTime(8, 0)));
        QCOMPARE(dlg.QPass->field(u"DATEND"_qs).toDateTime(), QDateTime(d("10.12.2026"), QTime(17, 0)));
        dlg.QPass->setField(u"DATEND"_qs, QDateTime(d("11.12.2026"), QTime(8, 1)));
        QVERIFY(!dlg.QPass->post());
        QCOMPARE(script.texts().last(), u"Увольнительная не может быть выдана больше, чем на сутки!"_qs);
        dlg.QPass->setField(u"DATEND"_qs, QDateTime(d("10.12.2026"), QTime(12, 0)));
        dlg.QPass->setField(u"TYPEPASS"_qs, u"1"_qs);
        dlg.QPass->setField(u"NDOC"_qs, u"  17 "_qs);
        QVERIFY(dlg.QPass->post());
        // On a day without a row the pass starts at the date's midnight twice and cannot be saved so.
        dlg.loadDate(d("20.12.2026"));
        dlg.QPass->append();
        QVERIFY(!dlg.QPass->post());
        QCOMPARE(script.texts().last(), u"Дата окончания должна быть больше даты начала увольнительной!"_qs);
        dlg.QPass->cancel();
    }
    // The night shift's passes of its date include those of the next morning.
    o.exec(u"insert into LEAVEPASS (CODE, USER_ID, TYPEPASS, DATBEG, DATEND) values (50, 10, '0', '13.12.2026 04:00', '13.12.2026 05:00')"_qs);
    {
        TFEdLPass dlg;
        dlg.setEmployee(10);
        dlg.loadDate(d("12.12.2026"));
        QCOMPARE(dlg.QPass->recordCount(), 1);
    }

    // Printing: the form in a workbook; a failure to write it is said.
    QTreeWidget mainTree;
    core::addDepNode(&mainTree, nullptr, u"Цех"_qs, 1);
    core::setMainTreeDep(&mainTree);
    TFLPass w;
    core::setMainTreeDep(nullptr);
    w.Browser->Period->setPeriod(d("01.12.2026"), d("31.12.2026"));
    w.Browser->ComboNDatExit();
    QVERIFY(w.Browser->Tree->selectDep(1));
    QVERIFY(w.Browser->QSotr->locateKey(10));
    QVERIFY(w.QLPass->locate(u"NDOC"_qs, u"17"_qs));
    QTemporaryDir dir;
    const QString oldReports = GReportsPath;
    // A reports "folder" that is a file: the workbook cannot be saved there.
    QFile blocker(dir.filePath(u"blocker"_qs));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    GReportsPath = blocker.fileName() + u"/"_qs;
    core::ReportOpenScript opener;
    w.SBPrintClick();
    QVERIFY(script.texts().last().startsWith(u"Не удалось создать бланк увольнительной записки:"_qs));
    QVERIFY(opener.opened().isEmpty());
    GReportsPath = dir.path() + u"/"_qs;
    w.SBPrintClick();
    QCOMPARE(opener.opened().size(), 1);
    // No spreadsheet program: the operator is told where the form was saved.
    opener.setCanOpen(false);
    w.SBPrintClick();
    GReportsPath = oldReports;
    // The box leads with the saved file, then says how to open it.
    const QString notOpened = u"Бланк сохранен в файле "_qs;
    const QString said = script.texts().last();
    QVERIFY2(said.startsWith(notOpened + dir.path()), qPrintable(said));
    QVERIFY(!said.contains(u"MS Excel"_qs));
    QVERIFY(QFile::exists(said.section(u'\n', 0, 0).mid(notOpened.size()).chopped(1)));
    QVERIFY(said.section(u'\n', 1).startsWith(u"Откройте его "_qs));
    QProcess py;
    py.start(u"/usr/bin/python3"_qs, {u"-c"_qs, uR"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for c in ('A1', 'A2', 'B4', 'B5', 'B6', 'B8', 'A12'):
    print(ws[c].value)
print(ws['A1'].font.b, sorted(str(r) for r in ws.merged_cells.ranges))
)"_qs, opener.opened().first()});
    QVERIFY(py.waitForFinished(60000));
    QCOMPARE(py.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{u"УВОЛЬНИТЕЛЬНАЯ ЗАПИСКА №17"_qs, u"(не оплачиваемая)"_qs, u"Абрамов Иван Петрович"_qs, u"T-10"_qs,
                          u"Цех"_qs, u"с  10.12.26 08:00  по  10.12.26 12:00"_qs, u"Подпись руководителя"_qs,
                          u"True ['A1:B1', 'A2:B2']"_qs}));
}

// Once a schedule row is shown beside it, the event window's dates must still be readable whole:
// the row's wide grid must not squeeze the date fields down to a few digits.
void TstSchedDeviations::dayViewDatesStayReadable()
{
    Office o;
    o.addDepartment(1, u"Цех"_qs);
    addEmployee(o, 10, u"Абрамов"_qs, u"T-10"_qs);
    seedDays(o);
    core::MessageScript script;
    for (const bool overtime : {false, true}) {
        std::unique_ptr<QDialog> dlg;
        DayView *view = nullptr;
        if (overtime) {
            auto *w = new TFEdOver;
            w->setEmployee(10);
            w->loadDate(d("10.12.2026"));
            view = w->Day;
            dlg.reset(w);
        } else {
            auto *w = new TFEdLPass;
            w->setEmployee(10);
            w->loadDate(d("10.12.2026"));
            view = w->Day;
            dlg.reset(w);
        }
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QCOMPARE(view->DE1->text(), u"10.12.2026"_qs);
        for (QLineEdit *e : {view->DE, view->DE1, view->DE2}) {
            const int needed = e->fontMetrics().horizontalAdvance(e->text()) + 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
            QVERIFY2(e->width() >= needed, qPrintable(e->objectName() + u" is "_qs + QString::number(e->width())
                                                      + u" wide, its date needs "_qs + QString::number(needed)));
        }
    }
}

// The leave-pass and overtime lists open maximised: on a 1024-pixel-wide screen, with a department
// and its employees listed, every button of the record bar still shows its whole caption and the
// window asks for no more width than the screen has.
void TstSchedDeviations::leavePassListFitsSmallScreen()
{
    Office o;
    o.addDepartment(1, u"Цех"_qs);
    addEmployee(o, 10, u"Абрамов"_qs, u"T-10"_qs);
    QTreeWidget mainTree;
    core::addDepNode(&mainTree, nullptr, u"Цех"_qs, 1);
    core::setMainTreeDep(&mainTree);
    TFLPass passes;
    TFOverTime overtime;
    core::setMainTreeDep(nullptr);
    for (auto [w, browser] : {std::pair<QDialog *, DeviationBrowser *>{&passes, passes.Browser},
                              std::pair<QDialog *, DeviationBrowser *>{&overtime, overtime.Browser}}) {
        w->setWindowState(Qt::WindowNoState);
        w->resize(1024, 740);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(browser->Tree->selectDep(1));
        QCoreApplication::processEvents();
        QVERIFY2(w->minimumSizeHint().width() <= 1024,
                 qPrintable(w->windowTitle() + u": "_qs + QString::number(w->minimumSizeHint().width())));
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            if (!b->isVisible())
                continue;
            QVERIFY2(b->width() >= b->sizeHint().width(),
                     qPrintable(b->text() + u" is "_qs + QString::number(b->width()) + u" wide, needs "_qs
                                + QString::number(b->sizeHint().width())));
        }
        w->hide();
    }
}

void TstSchedDeviations::overtimeDialogUsesTheRecordsOwnDate()
{
    Office o;
    o.addDepartment(1, u"Цех"_qs);
    addEmployee(o, 10, u"Абрамов"_qs, u"T-10"_qs);
    seedDays(o);
    core::MessageScript script;
    TFEdOver dlg;
    dlg.setEmployee(10);
    // A new record on a working day starts at the date's midnight and waits for its kind.
    dlg.loadDate(d("10.12.2026"));
    dlg.QOver->append();
    QCOMPARE(dlg.QOver->field(u"DATBEG"_qs).toDateTime(), d("10.12.2026").startOfDay());
    dlg.QOver->cancel();
    dlg.loadDate(d("11.12.2026"));   // a day off
    dlg.QOver->append();
    QCOMPARE(dlg.QOver->field(u"TYPEOVER"_qs).toString(), u"2"_qs);
    // The record is moved to the working day of 10.12: the day-off kind is checked against
    // that day's row, not the shown day off.
    dlg.QOver->setField(u"DAT"_qs, d("10.12.2026").startOfDay());
    dlg.QOver->setField(u"DATBEG"_qs, QDateTime(d("10.12.2026"), QTime(18, 0)));
    dlg.QOver->setField(u"DATEND"_qs, QDateTime(d("10.12.2026"), QTime(20, 0)));
    QVERIFY(!dlg.QOver->post());
    QCOMPARE(script.texts().last(),
             u"Не корректный тип сверхурочных! У сотрудника на этот день введен график с 08:00 по 17:00"_qs);
    // After the end of that day: start moved to its end and saved.
    dlg.QOver->setField(u"TYPEOVER"_qs, u"1"_qs);
    dlg.QOver->setField(u"DATBEG"_qs, QDateTime(d("10.12.2026"), QTime(16, 0)));
    QVERIFY(dlg.QOver->post());
    QCOMPARE(o.scalar(u"select DATBEG from OVERTIME"_qs).toDateTime(), QDateTime(d("10.12.2026"), QTime(17, 0)));
    // A second record of the same kind and date is refused, in the list as well.
    TFOverTime list;
    list.QOver->setParam(u"pID"_qs, 10);
    list.QOver->setParam(u"pD1"_qs, d("01.12.2026").startOfDay());
    list.QOver->setParam(u"pD2"_qs, d("31.12.2026").startOfDay());
    list.QOver->open();
    QCOMPARE(list.QOver->recordCount(), 1);
    list.QOver->append();
    list.QOver->setField(u"USER_ID"_qs, 10);
    list.QOver->setField(u"DAT"_qs, d("10.12.2026").startOfDay());
    list.QOver->setField(u"TYPEOVER"_qs, u"1"_qs);
    list.QOver->setField(u"DATBEG"_qs, QDateTime(d("10.12.2026"), QTime(19, 0)));
    list.QOver->setField(u"DATEND"_qs, QDateTime(d("10.12.2026"), QTime(21, 0)));
    QVERIFY(!list.QOver->post());
    QCOMPARE(script.texts().last(), u"На указанную дату сотруднику уже введены сверхурочные с таким типом!"_qs);
    // Editing the stored record itself is not a duplicate.
    list.QOver->cancel();
    list.QOver->first();
    list.QOver->setField(u"DATEND"_qs, QDateTime(d("10.12.2026"), QTime(21, 0)));
    QVERIFY(list.QOver->post());
}

// Enter typed after the date loads that day and leaves the dialog open: only a window's default
// button answers Enter typed in a field, and these dialogs have none; Enter on the focused "Выход"
// closes them.
void TstSchedDeviations::enterInTheDateFieldLoadsTheDay()
{
    Office o;
    o.addDepartment(1, u"Цех"_qs);
    addEmployee(o, 10, u"Абрамов"_qs, u"T-10"_qs);
    seedDays(o);
    core::MessageScript script;
    TFEdOver over;
    TFEdLPass pass;
    for (DayRecordDialog *dlg : {static_cast<DayRecordDialog *>(&over), static_cast<DayRecordDialog *>(&pass)}) {
        dlg->setEmployee(10);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        dlg->activateWindow();
        dlg->Day->DE->setFocus();
        dlg->Day->DE->setCursorPosition(0);
        QTest::keyClicks(dlg->Day->DE, u"10122026"_qs);
        QTest::keyClick(dlg->Day->DE, Qt::Key_Return);
        QVERIFY2(dlg->isVisible(), qPrintable(dlg->objectName()));
        QCOMPARE(dlg->Day->LGraf->text(), u"График сотрудника на 10.12.2026:"_qs);
        QVERIFY(dlg->Day->day().has_value());
        // Enter on "Выход" itself, once it has the focus, closes the dialog.
        auto *exit = dlg->findChild<QPushButton *>(dlg == &over ? u"SBExit"_qs : u"BBClose"_qs);
        QVERIFY(exit);
        exit->setFocus();
        QTest::keyClick(exit, Qt::Key_Return);
        QVERIFY(!dlg->isVisible());
    }
    // Each dialog read its day once (this employee holds no card in the window).
    QCOMPARE(script.texts(), QStringList(2, u"В указанный период сотруднику не была выдана карта."_qs));
}

// A window deleted while it is shown, with a field of it in the middle of an edit: QWidget's
// destructor hides it after the window's own has run, and the field then says editingFinished.
// Nothing of the window may answer it (the leave-pass dialog's day view read the database and
// called the dialog's own slot on what was left of it): every field of every window here, typed
// into and left with the focus, says nothing once the window is being taken apart.
void TstSchedDeviations::windowsSayNothingOnceTakenApart()
{
    Office o;
    o.addDepartment(1, u"Цех"_qs);
    addEmployee(o, 10, u"Абрамов"_qs, u"T-10"_qs);
    seedDays(o);
    core::MessageScript script;
    QTreeWidget mainTree;
    core::addDepNode(&mainTree, nullptr, u"Цех"_qs, 1);
    core::setMainTreeDep(&mainTree);
    const auto reset = qScopeGuard([] { core::setMainTreeDep(nullptr); });
    const QList<QPair<QString, std::function<QDialog *()>>> windows{
        {u"TFEdLPass"_qs, [] {
             auto *w = new TFEdLPass;
             w->setEmployee(10);
             w->loadDate(d("10.12.2026"));
             return w;
         }},
        {u"TFEdOver"_qs, [] {
             auto *w = new TFEdOver;
             w->setEmployee(10);
             w->loadDate(d("10.12.2026"));
             return w;
         }},
        {u"TFLPass"_qs, [] { return new TFLPass; }},
        {u"TFOverTime"_qs, [] { return new TFOverTime; }},
        {u"TFAbsent"_qs, [] { return new TFAbsent; }},
        {u"TFGraf"_qs, [] { return new TFGraf; }},
        {u"TFNewGr"_qs, [] { return new TFNewGr; }},
        {u"TFDelGraf"_qs, [] { return new TFDelGraf; }},
        {u"TFBrigade"_qs, [] { return new TFBrigade; }},
        {u"TFFindCli"_qs, [] { return new TFFindCli; }},
        {u"TFRepGraphFilter"_qs, [] { return new TFRepGraphFilter; }},
    };
    // The fields a person can type into: line edits (a spin box's own aside) and spin boxes.
    auto fieldsOf = [](QWidget *w) {
        QList<QWidget *> out;
        for (QWidget *f : w->findChildren<QWidget *>()) {
            const bool edit = qobject_cast<QLineEdit *>(f) && !qobject_cast<QAbstractSpinBox *>(f->parentWidget());
            if ((edit || qobject_cast<QAbstractSpinBox *>(f)) && f->isVisible() && f->isEnabled())
                out << f;
        }
        return out;
    };
    QStringList spoke;
    for (const auto &[name, make] : windows) {
        std::unique_ptr<QDialog> first(make());
        first->show();
        QVERIFY(QTest::qWaitForWindowExposed(first.get()));
        const int fields = int(fieldsOf(first.get()).size());
        first.reset();
        QVERIFY2(fields > 0, qPrintable(name));
        for (int i = 0; i < fields; ++i) {
            auto *w = make();
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            w->activateWindow();
            QWidget *field = fieldsOf(w).value(i);
            QVERIFY2(field, qPrintable(name));
            const QString what = name + u" "_qs + field->metaObject()->className() + u" "_qs + field->objectName();
            field->setFocus();
            QTest::keyClick(field, Qt::Key_End);
            QTest::keyClicks(field, u"1"_qs);
            script.clear();
            bool said = false;
            if (auto *e = qobject_cast<QLineEdit *>(field))
                connect(e, &QLineEdit::editingFinished, e, [&said] { said = true; });
            else
                connect(qobject_cast<QAbstractSpinBox *>(field), &QAbstractSpinBox::editingFinished, field,
                        [&said] { said = true; });
            delete w;
            if (said || !script.shown().isEmpty())
                spoke << what + u": "_qs + script.texts().join(u" | "_qs);
        }
    }
    QVERIFY2(spoke.isEmpty(), qPrintable(spoke.join(u'\n')));
}

QTEST_MAIN(TstSchedDeviations)
#include "tst_sched_deviations.moc"
