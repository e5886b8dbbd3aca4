// The employee search dialogs and the groups of employees with one schedule.
#include "common/Refused.h"
#include "common/widgets/Messages.h"
#include "db/DataSet.h"
#include "db/testing/LockWaits.h"
#include "core/MembershipStore.h"
#include "core/tests/OfficeFixture.h"
#include "schedules/Groups.h"
#include "schedules/TFCliGr.h"
#include "schedules/TFCliToGr.h"
#include "schedules/TFFindCli.h"
#include "schedules/TFFindMan.h"
#include "schedules/tests/ScheduleSeed.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTableView>
#include <QGroupBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using core::tests::Office;

namespace {

// The statement in which an operator waits for another's lock on an employee.
dbtest::LockStatement employeeLock()
{
    return dbtest::LockStatement::text(core::memberships::EmployeeLockSql);
}

void addGroup(Office &o, int code, const QString &name)
{
    o.exec(u"insert into CLIGROUP (CODE, NAIM) values (:c, :n)"_qs, {{u"c"_qs, code}, {u"n"_qs, name}});
}

void addMember(Office &o, int group, int userId)
{
    o.exec(u"insert into CLI_IN_GR (COD_GR, USER_ID) values (:g, :u)"_qs, {{u"g"_qs, group}, {u"u"_qs, userId}});
}

// "user:group" rows of CLI_IN_GR, sorted.
QStringList memberships(Office &o)
{
    db::Transaction tr(o.tdb.connection(), db::TransactionParams::reading());
    db::Query q(o.tdb.connection(), tr, u"select USER_ID, COD_GR from CLI_IN_GR order by USER_ID, COD_GR"_qs);
    q.exec();
    QStringList out;
    while (q.next())
        out << QString::number(q.value(0).toInt()) + u':' + QString::number(q.value(1).toInt());
    return out;
}

// Employees 10..14, group 1 "Смена А" with 10 and 11, group 2 "Смена Б" with 12.
void seedGroups(Office &o)
{
    for (int i = 10; i <= 14; ++i)
        schedtest::addPerson(o, i, u"Сотрудник"_qs + QString::number(i), u"T"_qs + QString::number(i));
    addGroup(o, 1, u"Смена А"_qs);
    addGroup(o, 2, u"Смена Б"_qs);
    addMember(o, 1, 10);
    addMember(o, 1, 11);
    addMember(o, 2, 12);
}

// The members of a group, by USER_ID.
QList<int> membersOf(Office &o, int group)
{
    db::Transaction tr(o.tdb.connection(), db::TransactionParams::reading());
    db::Query q(o.tdb.connection(), tr, u"select USER_ID from CLI_IN_GR where COD_GR = :g order by USER_ID"_qs);
    q.setParam(u"g"_qs, group);
    q.exec();
    QList<int> out;
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

// "saved", or the text the save was refused or failed with.
QString outcomeOf(const std::function<void()> &save)
{
    try {
        save();
        return u"saved"_qs;
    } catch (const common::Refused &x) {
        return x.text();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
}

using FirstSave = std::function<void(db::Connection &, const std::function<void()> &progress)>;

// Two operators save at once. The first saves on the test's connection; once his save has
// locked its rows and written its first entry (its progress), the second's save starts on
// `other` in a thread of its own, and the first goes on only when the second is seen waiting
// for a lock in the statement `waiting`. True when the second was seen waiting; their outcomes
// go to `first` and `second`.
bool secondWaitsForFirst(Office &o, db::Connection &other, const FirstSave &saveFirst,
                         const std::function<void(db::Connection &)> &saveSecond, const dbtest::LockStatement &waiting,
                         QString &first, QString &second)
{
    std::atomic<bool> secondDone = false;
    bool waited = false;
    std::thread t;
    first = outcomeOf([&] {
        saveFirst(o.tdb.connection(), [&] {
            if (t.joinable())
                return;
            t = std::thread([&] {
                second = outcomeOf([&] { saveSecond(other); });
                secondDone = true;
            });
            waited = dbtest::waitForLockWait(o.tdb.params(), [&] { return secondDone.load(); }, waiting);
        });
    });
    if (t.joinable())
        t.join();
    return waited;
}

} // namespace

class TstSchedGroups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chooserListFollowsQuickKeys();
    void findCliChoiceFollowsInput();
    void findCliRefusesEmptyChoice();
    void findManRemembersMonthAndYear();
    void membershipSave_data();
    void membershipSave();
    void membershipFailureWritesNothing();
    void groupDeletedMeanwhileKeepsMembers();
    void oneEmployeeIntoTwoGroupsAtOnce();
    void twoOperatorsChangeOneGroup_data();
    void twoOperatorsChangeOneGroup();
    void employeeDeletedDuringTheSave();
    void windowSavesOnlyWhatTheOperatorChanged();
    void groupChangedWhileAsked();
    void removalWaitsForAnotherOperatorsMove();
    void dialogAsksBeforeWriting();
    void windowRemovesAndFindsMembers();
    void chooserShowsWholeNames();
    void groupsPanelWidthKept();
};

void TstSchedGroups::findCliChoiceFollowsInput()
{
    Office o;
    schedtest::addPerson(o, 10, u"Абрамов"_qs, u"A-1"_qs);
    schedtest::addPerson(o, 11, u"Борисов"_qs, u"B-2"_qs);
    TFFindCli dlg;
    QCOMPARE(dlg.RGchItemIndex(), int(TFFindCli::ByName));
    QCOMPARE(dlg.userId(), -1);

    // Typing a number selects the number and clears the employee.
    dlg.setUserId(11);
    QCOMPARE(dlg.userId(), 11);
    QTest::keyClicks(dlg.ETabN, u"b-2"_qs);
    QCOMPARE(dlg.RGchItemIndex(), int(TFFindCli::ByNumber));
    QCOMPARE(dlg.userId(), -1);
    dlg.BBFindClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.tabN(), u"b-2"_qs);

    // Choosing an employee selects the name and clears the number.
    dlg.setResult(0);
    dlg.ComboSt->setCurrentIndex(0);
    dlg.ComboStChange();
    QCOMPARE(dlg.RGchItemIndex(), int(TFFindCli::ByName));
    QVERIFY(dlg.ETabN->text().isEmpty());
    QCOMPARE(dlg.userId(), 10);

    // The dialog closes and leaves the shared list as it found it.
    QVERIFY(MainDM->QSt->isOpen());
}

void TstSchedGroups::findCliRefusesEmptyChoice()
{
    Office o;
    schedtest::addPerson(o, 10, u"Абрамов"_qs, u"A-1"_qs);
    core::MessageScript script;
    {
        TFFindCli dlg;
        dlg.show();
        dlg.BBFindClick();
        QVERIFY(dlg.isVisible());
        dlg.RBNumber->click();
        dlg.BBFindClick();
        QVERIFY(dlg.isVisible());
        QCOMPARE(script.texts(), (QStringList{u"Укажите фамилию!"_qs, u"Укажите табельный номер!"_qs}));
        // Enter in the number field is one search, through the default button.
        QTest::keyClicks(dlg.ETabN, u"A-1"_qs);
        QTest::keyClick(dlg.ETabN, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    QVERIFY(!MainDM->QSt->isOpen());   // it opened the list and closed it again
}

void TstSchedGroups::findManRemembersMonthAndYear()
{
    Office o;
    schedtest::addPerson(o, 10, u"Абрамов"_qs, u"A-1"_qs);
    core::MessageScript script;
    {
        TFFindMan dlg;
        QCOMPARE(dlg.ComboMonth->currentIndex(), 0);
        QCOMPARE(dlg.SEYear->value(), 2003);
        QCOMPARE(dlg.ComboMonth->itemText(11), u"декабрь"_qs);
        dlg.show();
        dlg.BBFindClick();
        QCOMPARE(script.texts(), QStringList{u"Выберите сотрудника!"_qs});
        QVERIFY(dlg.isVisible());
        dlg.setEmployee(10);
        dlg.ComboMonth->setCurrentIndex(-1);
        dlg.BBFindClick();
        QCOMPARE(script.texts().last(), u"Выберите месяц!"_qs);
        dlg.ComboMonth->setCurrentIndex(4);
        dlg.SEYear->setValue(2026);
        dlg.BBFindClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.CodS, 10);
        QCOMPARE(dlg.chosenMonth(), QDate(2026, 5, 1));
    }
    TFFindMan again;
    QCOMPARE(again.ComboMonth->currentIndex(), 4);
    QCOMPARE(again.SEYear->value(), 2026);
}

void TstSchedGroups::membershipSave_data()
{
    QTest::addColumn<QList<int>>("read");
    QTest::addColumn<QList<int>>("list");
    QTest::addColumn<QList<int>>("moves");
    QTest::addColumn<QStringList>("expected");
    const QList<int> shown{10, 11};
    QTest::newRow("unchanged list writes nothing")
        << shown << QList<int>{10, 11} << QList<int>{} << QStringList{u"10:1"_qs, u"11:1"_qs, u"12:2"_qs};
    QTest::newRow("a name taken out leaves the group")
        << shown << QList<int>{10} << QList<int>{} << QStringList{u"10:1"_qs, u"12:2"_qs};
    QTest::newRow("member of another group answered No stays there")
        << shown << QList<int>{10, 11, 12} << QList<int>{} << QStringList{u"10:1"_qs, u"11:1"_qs, u"12:2"_qs};
    QTest::newRow("member of another group answered Yes moves, one row")
        << shown << QList<int>{10, 12} << QList<int>{12} << QStringList{u"10:1"_qs, u"12:1"_qs};
    QTest::newRow("newcomers and a duplicate entry")
        << shown << QList<int>{13, 14, 13} << QList<int>{} << QStringList{u"12:2"_qs, u"13:1"_qs, u"14:1"_qs};
    QTest::newRow("empty list empties the group")
        << shown << QList<int>{} << QList<int>{} << QStringList{u"12:2"_qs};
    // What another operator has done already: 11 was added, 13 taken out (never stored here).
    QTest::newRow("newcomer already in, removed one already out")
        << QList<int>{10, 13} << QList<int>{10, 11} << QList<int>{} << QStringList{u"10:1"_qs, u"11:1"_qs, u"12:2"_qs};
    // Members the window did not show are another operator's: they stay.
    QTest::newRow("members not shown stay") << QList<int>{10} << QList<int>{14} << QList<int>{}
                                            << QStringList{u"11:1"_qs, u"12:2"_qs, u"14:1"_qs};
}

void TstSchedGroups::membershipSave()
{
    QFETCH(QList<int>, read);
    QFETCH(QList<int>, list);
    QFETCH(QList<int>, moves);
    QFETCH(QStringList, expected);
    Office o;
    seedGroups(o);
    // A row left behind by a deleted group counts as no group and is not a conflict.
    addMember(o, 99, 14);
    const auto conflicts = schedules::groups::conflicts(o.tdb.connection(), 1, schedules::groups::newcomers(read, list));
    QList<int> conflicting;
    for (const auto &c : conflicts)
        conflicting << c.userId;
    QCOMPARE(conflicting, list.contains(12) ? QList<int>{12} : QList<int>{});
    if (!conflicts.isEmpty())
        QCOMPARE(conflicts.first().groupName, u"Смена Б"_qs);
    int steps = 0;
    const QList<int> gone = schedules::groups::saveMembership(
        o.tdb.connection(), 1, read, list, conflicts, QSet<int>(moves.cbegin(), moves.cend()), [&steps] { ++steps; });
    QCOMPARE(gone, QList<int>{});
    QCOMPARE(steps, int(list.size()));
    QStringList rows = memberships(o);
    rows.removeAll(u"14:99"_qs);
    QCOMPARE(rows, expected);
}

void TstSchedGroups::membershipFailureWritesNothing()
{
    Office o;
    seedGroups(o);
    // A trigger that refuses one employee makes the save fail halfway.
    schedtest::refuseWhen(o, u"create trigger T_REFUSE for CLI_IN_GR before insert as begin "
                             "if (new.USER_ID = 14) then exception E_REFUSED; end"_qs);
    QVERIFY_THROWS_EXCEPTION(db::Error, schedules::groups::saveMembership(o.tdb.connection(), 1, {}, {13, 14}, {}, {}));
    QCOMPARE(memberships(o), (QStringList{u"10:1"_qs, u"11:1"_qs, u"12:2"_qs}));

    // The dialog shows the failure, stays open and keeps its list.
    core::MessageScript script;
    TFCliToGr dlg;
    dlg.CodGr = 1;
    dlg.addChosen(13, u"Сотрудник13"_qs);
    dlg.addChosen(14, u"Сотрудник14"_qs);
    dlg.show();
    dlg.BBAddClick();
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.LBName->count(), 2);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.texts().first().startsWith(u"Не удалось добавить сотрудников в группу. Ошибка:"_qs));
    QCOMPARE(memberships(o), (QStringList{u"10:1"_qs, u"11:1"_qs, u"12:2"_qs}));
}

// Another operator deletes the group while its membership dialog is open: the save says so and
// writes nothing; the member of another group who was to move stays where he is.
void TstSchedGroups::groupDeletedMeanwhileKeepsMembers()
{
    Office o;
    seedGroups(o);
    core::MessageScript script;
    TFCliToGr dlg;
    dlg.CodGr = 1;
    dlg.addChosen(12, u"Сотрудник12"_qs);
    dlg.addChosen(13, u"Сотрудник13"_qs);
    dlg.show();
    o.exec(u"delete from CLIGROUP where CODE = 1"_qs);
    script.answer(true);   // the other group's member would move
    dlg.BBAddClick();
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.LBName->count(), 2);
    QCOMPARE(script.texts().size(), 2);   // the move question, then the refusal
    QVERIFY2(script.texts().last().contains(schedules::groups::GroupGone), qPrintable(script.texts().last()));
    QCOMPARE(memberships(o), (QStringList{u"10:1"_qs, u"11:1"_qs, u"12:2"_qs}));
}

// Two operators add the same employee, each to his own group: both have read that he is in no
// group, and the second saves while the first's save holds his row. The second waits for the
// first, sees the employee in the first one's group and writes nothing, with the text that says
// why; never does an employee end up in two groups.
void TstSchedGroups::oneEmployeeIntoTwoGroupsAtOnce()
{
    dbtest::LongLockWaits longWaits;   // no wait of this test ends before it is seen
    constexpr int rounds = 50;
    Office o;
    for (int r = 0; r < rounds; ++r) {
        schedtest::addPerson(o, 100 + r, u"Сотрудник"_qs + QString::number(r), u"T"_qs + QString::number(r));
        addGroup(o, 2 * r + 1, u"А"_qs + QString::number(r));
        addGroup(o, 2 * r + 2, u"Б"_qs + QString::number(r));
    }
    db::Connection other;
    other.open(o.tdb.params());
    QStringList wrong;
    for (int r = 0; r < rounds; ++r) {
        const int id = 100 + r;
        const auto askedA = schedules::groups::conflicts(o.tdb.connection(), 2 * r + 1, {id});
        const auto askedB = schedules::groups::conflicts(other, 2 * r + 2, {id});
        QString a, b;
        const bool waited = secondWaitsForFirst(
            o, other,
            [&](db::Connection &c, const std::function<void()> &p) {
                schedules::groups::saveMembership(c, 2 * r + 1, {}, {id}, askedA, {}, p);
            },
            [&](db::Connection &c) { schedules::groups::saveMembership(c, 2 * r + 2, {}, {id}, askedB, {}); },
            employeeLock(), a, b);
        // The second is seen waiting for the first one's lock on the employee, then refused.
        if (!waited || a != u"saved"_qs || b != schedules::groups::ChangedMeanwhile)
            wrong << u"round %1: waited %2, first: %3, second: %4"_qs.arg(r).arg(waited).arg(a, b);
    }
    QCOMPARE(o.scalar(u"select count(*) from (select USER_ID from CLI_IN_GR group by USER_ID having count(*) > 1)"_qs)
                 .toInt(),
             0);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    QCOMPARE(o.scalar(u"select count(*) from CLI_IN_GR"_qs).toInt(), rounds);
}

// Two operators change one group from what their windows read, the second while the first's
// save holds the group: each one's additions and removals survive the other's. Employees are
// numbered within a round: the group holds `members`; the lists are what each one saves.
void TstSchedGroups::twoOperatorsChangeOneGroup_data()
{
    QTest::addColumn<QList<int>>("members");
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<QList<int>>("second");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("both add") << QList<int>{1} << QList<int>{1, 3} << QList<int>{1, 4} << QList<int>{1, 3, 4};
    QTest::newRow("one removes, the other adds")
        << QList<int>{1, 2} << QList<int>{2} << QList<int>{1, 2, 4} << QList<int>{2, 4};
    QTest::newRow("one adds, the other removes")
        << QList<int>{1, 2} << QList<int>{1, 2, 3} << QList<int>{2} << QList<int>{2, 3};
    QTest::newRow("both remove the same") << QList<int>{1, 2} << QList<int>{2} << QList<int>{2} << QList<int>{2};
}

void TstSchedGroups::twoOperatorsChangeOneGroup()
{
    QFETCH(QList<int>, members);
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, second);
    QFETCH(QList<int>, expected);
    dbtest::LongLockWaits longWaits;   // no wait of this test ends before it is seen
    constexpr int rounds = 50;
    Office o;
    auto ids = [](int r, QList<int> n) {
        for (int &i : n)
            i += 100 + 10 * r;
        return n;
    };
    for (int r = 0; r < rounds; ++r) {
        addGroup(o, r + 1, u"Смена"_qs + QString::number(r));
        for (int i : ids(r, {1, 2, 3, 4}))
            schedtest::addPerson(o, i, u"Сотрудник"_qs + QString::number(i), u"T"_qs + QString::number(i));
        for (int i : ids(r, members))
            addMember(o, r + 1, i);
    }
    db::Connection other;
    other.open(o.tdb.params());
    QStringList lost;
    for (int r = 0; r < rounds; ++r) {
        const int group = r + 1;
        const QList<int> read = membersOf(o, group);
        QString a, b;
        const bool waited = secondWaitsForFirst(
            o, other,
            [&](db::Connection &c, const std::function<void()> &p) {
                schedules::groups::saveMembership(c, group, read, ids(r, first), {}, {}, p);
            },
            [&](db::Connection &c) { schedules::groups::saveMembership(c, group, read, ids(r, second), {}, {}); },
            dbtest::LockStatement::text(u"select CODE from CLIGROUP where CODE = :pGr with lock"_qs), a, b);
        const QList<int> now = membersOf(o, group);
        // The second waited for the first, and both changes are stored.
        if (!waited || a != u"saved"_qs || b != u"saved"_qs || now != ids(r, expected)) {
            QStringList n;
            for (int i : now)
                n << QString::number(i - 100 - 10 * r);
            lost << u"round %1: waited %2, first: %3, second: %4, members %5"_qs.arg(r).arg(waited).arg(a, b,
                                                                                                      n.join(u' '));
        }
    }
    QVERIFY2(lost.isEmpty(), qPrintable(u"%1 of %2 rounds wrong\n"_qs.arg(lost.size()).arg(rounds) + lost.join(u'\n')));
}

// Another operator is deleting an employee (his row locked, his rows and himself deleted, not
// committed yet) whom this operator's save adds to a group: the save waits for the deletion,
// then leaves him out and says so; the rest of its change is written.
void TstSchedGroups::employeeDeletedDuringTheSave()
{
    dbtest::LongLockWaits longWaits;   // no wait of this test ends before it is seen
    constexpr int rounds = 50;
    Office o;
    seedGroups(o);
    for (int r = 0; r < rounds; ++r)
        schedtest::addPerson(o, 200 + r, u"Сотрудник"_qs + QString::number(200 + r), u"T"_qs + QString::number(r));
    db::Connection other;
    other.open(o.tdb.params());
    QStringList wrong;
    for (int r = 0; r < rounds; ++r) {
        const int id = 200 + r;
        const auto asked = schedules::groups::conflicts(o.tdb.connection(), 1, {id, 13 + r % 2});
        db::Transaction deletion(other);
        db::Query lock(other, deletion, u"select USER_ID from PERSONNEL where USER_ID = :id with lock"_qs);
        lock.setParam(u"id"_qs, id);
        lock.exec();
        lock.next();
        lock.close();
        for (const QString &sql : {u"delete from CLI_IN_GR where USER_ID = :id"_qs,
                                   u"delete from PERSONNEL where USER_ID = :id"_qs}) {
            db::Query q(other, deletion, sql);
            q.setParam(u"id"_qs, id);
            q.exec();
        }
        QList<int> gone;
        QString outcome;
        std::atomic<bool> done = false;
        const QList<int> read = membersOf(o, 1);
        std::thread save([&] {
            outcome = outcomeOf([&] {
                gone = schedules::groups::saveMembership(o.tdb.connection(), 1, read, read + QList<int>{id, 13 + r % 2},
                                                         asked, {});
            });
            done = true;
        });
        const bool waited = dbtest::waitForLockWait(o.tdb.params(), [&] { return done.load(); }, employeeLock());
        deletion.commit();
        save.join();
        const int rows = o.scalar(u"select count(*) from CLI_IN_GR where USER_ID = :id"_qs, {{u"id"_qs, id}}).toInt();
        // Seen waiting, the save leaves him out and says so; the rest of it is written.
        const bool leftOut = waited && outcome == u"saved"_qs && gone == QList<int>{id}
            && membersOf(o, 1).contains(13 + r % 2);
        if (rows != 0 || !leftOut)
            wrong << u"round %1: waited %2, %3, gone %4, rows of him %5"_qs.arg(r).arg(waited).arg(outcome).arg(
                gone.size()).arg(rows);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(u"%1 of %2 rounds wrong\n"_qs.arg(wrong.size()).arg(rounds) + wrong.join(u'\n')));
}

// A timekeeper changes a group through its window while others work: one adds a member the
// window does not show, another deletes an employee the timekeeper has just chosen. His save
// keeps the other's member, takes out only the one he took out, and leaves the deleted one out,
// saying so.
void TstSchedGroups::windowSavesOnlyWhatTheOperatorChanged()
{
    Office o;
    seedGroups(o);
    core::MessageScript script;
    TFCliGr w;
    QVERIFY(w.QGroup->locate(u"NAIM"_qs, u"Смена А"_qs));
    QCOMPARE(w.QStGr->recordCount(), 2);   // 10 and 11
    addMember(o, 1, 13);
    QString seen;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TFCliToGr *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        seen = dlg->windowTitle();
        for (int i = 0; i < dlg->LBName->count(); ++i)
            dlg->LBName->item(i)->setSelected(dlg->LBName->item(i)->data(Qt::UserRole).toInt() == 11);
        dlg->SpeedButton2Click();
        dlg->addChosen(14, u"Сотрудник14 Иван Петрович"_qs);
        o.exec(u"delete from PERSONNEL where USER_ID = 14"_qs);
        dlg->BBAddClick();
        if (dlg->isVisible())
            dlg->reject();
    });
    w.SBNewCliClick();
    QCOMPARE(seen, u"Добавление сотрудников в группу \"Смена А\""_qs);
    QCOMPARE(memberships(o), (QStringList{u"10:1"_qs, u"12:2"_qs, u"13:1"_qs}));
    QCOMPARE(script.texts(), QStringList{schedules::groups::goneText({u"Сотрудник14 Иван Петрович"_qs})});
    QCOMPARE(script.texts().first(), u"Сотрудник Сотрудник14 Иван Петрович удален другим пользователем и в группу не "
                                     "добавлен. Остальные изменения группы записаны."_qs);
    QCOMPARE(w.QStGr->recordCount(), 2);
}

// While the operator answers whether to move an employee of another group, another operator
// takes that employee out of his group: the save writes nothing and says why, the dialog stays
// open with its list, and "Добавить" once more saves what is stored now.
void TstSchedGroups::groupChangedWhileAsked()
{
    Office o;
    seedGroups(o);
    core::MessageScript script;
    script.setOnShow([&](const core::ShownMessage &m) {
        if (m.text.contains(u"Переместить"_qs))
            o.exec(u"delete from CLI_IN_GR where USER_ID = 12"_qs);
    });
    TFCliToGr dlg;
    dlg.CodGr = 1;
    dlg.addPresent(10, u"Сотрудник10"_qs);
    dlg.addPresent(11, u"Сотрудник11"_qs);
    dlg.LBName->item(1)->setSelected(true);
    dlg.SpeedButton2Click();
    dlg.addChosen(12, u"Сотрудник12"_qs);
    dlg.show();
    dlg.BBAddClick();
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.LBName->count(), 2);
    QCOMPARE(script.texts().size(), 2);
    QCOMPARE(script.shown().last().text, schedules::groups::ChangedMeanwhile);
    QCOMPARE(memberships(o), (QStringList{u"10:1"_qs, u"11:1"_qs}));

    script.setOnShow({});
    dlg.BBAddClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(memberships(o), (QStringList{u"10:1"_qs, u"12:1"_qs}));
}

// Another operator is moving an employee from group 1 to group 2 (his row locked and his
// membership changed, not committed yet) when the group window takes him out of group 1: the
// removal waits for the move to end and then leaves him in group 2, without an error.
void TstSchedGroups::removalWaitsForAnotherOperatorsMove()
{
    dbtest::LongLockWaits longWaits;   // no wait of this test ends before it is seen
    Office o;
    seedGroups(o);
    core::MessageScript script;
    TFCliGr w;
    QVERIFY(w.QGroup->locate(u"NAIM"_qs, u"Смена А"_qs));
    QVERIFY(w.QStGr->locate(u"USER_ID"_qs, 11));

    db::Connection other;
    other.open(o.tdb.params());
    db::Transaction b(other);
    db::Query lock(other, b, u"select USER_ID from PERSONNEL where USER_ID = 11 with lock"_qs);
    lock.exec();
    lock.next();
    lock.close();
    db::Query(other, b, u"update CLI_IN_GR set COD_GR = 2 where USER_ID = 11 and COD_GR = 1"_qs).exec();
    dbtest::CommitOnceSeenWaiting commitLater(o.tdb.params(), b, employeeLock());
    w.SBDelCliClick();
    QVERIFY(commitLater.finish());
    QCOMPARE(script.texts(), QStringList{u"Удалить сотрудника Сотрудник11 Иван Петрович из группы \"Смена А\"?"_qs});
    QCOMPARE(memberships(o), (QStringList{u"10:1"_qs, u"11:2"_qs, u"12:2"_qs}));
    QCOMPARE(w.QStGr->recordCount(), 1);
}

void TstSchedGroups::dialogAsksBeforeWriting()
{
    Office o;
    seedGroups(o);
    core::MessageScript script;
    TFCliToGr dlg;
    dlg.CodGr = 1;
    dlg.addPresent(10, u"Сотрудник10"_qs);
    dlg.addPresent(11, u"Сотрудник11"_qs);
    dlg.LBName->item(1)->setSelected(true);
    dlg.SpeedButton2Click();
    dlg.addChosen(10, u"Сотрудник10"_qs);   // already chosen: nothing happens
    dlg.addChosen(12, u"Сотрудник12"_qs);
    QCOMPARE(dlg.LBName->count(), 2);
    script.answer(true);
    dlg.BBAddClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(script.texts(), QStringList{u"Сотрудник Сотрудник12 уже принадежит группе \"Смена Б\". "
                                         "Переместить его в новую группу?"_qs});
    QCOMPARE(memberships(o), (QStringList{u"10:1"_qs, u"12:1"_qs}));
}

void TstSchedGroups::windowRemovesAndFindsMembers()
{
    Office o;
    seedGroups(o);
    core::MessageScript script;
    TFCliGr w;
    QVERIFY(w.QGroup->locate(u"NAIM"_qs, u"Смена А"_qs));
    QCOMPARE(w.PanelSt->text(), u"  Сотрудники (2 чел)"_qs);
    QCOMPARE(w.StatusBar->text(), u"  Группа: Смена А"_qs);
    QVERIFY(w.QStGr->locate(u"USER_ID"_qs, 11));
    w.SBDelCliClick();
    QCOMPARE(script.texts().last(), u"Удалить сотрудника Сотрудник11 Иван Петрович из группы \"Смена А\"?"_qs);
    QCOMPARE(w.QStGr->recordCount(), 1);
    QCOMPARE(memberships(o), (QStringList{u"10:1"_qs, u"12:2"_qs}));
    // Another operator moved the one still shown to group 2 meanwhile: removing him here takes
    // him out of nothing but this group (and a deleted group's leftover row).
    addMember(o, 99, 10);
    o.exec(u"update CLI_IN_GR set COD_GR = 2 where USER_ID = 10 and COD_GR = 1"_qs);
    QVERIFY(w.QStGr->locate(u"USER_ID"_qs, 10));
    w.SBDelCliClick();
    QCOMPARE(w.QStGr->recordCount(), 0);
    QCOMPARE(memberships(o), (QStringList{u"10:2"_qs, u"12:2"_qs}));
    o.exec(u"update CLI_IN_GR set COD_GR = 1 where USER_ID = 10"_qs);

    // Deleting a group asks and leaves its member rows.
    QVERIFY(w.QGroup->locate(u"NAIM"_qs, u"Смена Б"_qs));
    script.answer(false);
    QVERIFY(!w.QGroup->remove());
    QVERIFY(w.QGroup->remove());
    QCOMPARE(o.scalar(u"select count(*) from CLIGROUP"_qs).toInt(), 1);
    QCOMPARE(memberships(o), (QStringList{u"10:1"_qs, u"12:2"_qs}));
}

// The width the operator gave the groups panel comes back the next time the window opens.
void TstSchedGroups::groupsPanelWidthKept()
{
    Office o;
    seedGroups(o);
    core::MessageScript script;
    QList<int> sizes;
    for (int round = 0; round < 2; ++round) {
        TFCliGr w;
        w.resize(900, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *split = w.findChild<QSplitter *>();
        QVERIFY(split);
        if (round == 0) {
            split->setSizes({520, 360});
            sizes = split->sizes();
        } else {
            QCOMPARE(split->sizes(), sizes);
        }
    }
}

// The two employee lists of the membership dialog show each full name whole, so that namesakes
// can be told apart before one is chosen.
void TstSchedGroups::chooserShowsWholeNames()
{
    Office o;
    o.addDepartment(1, u"Цех"_qs);
    schedtest::addEmployee(o, 10, u"Константинопольский"_qs, u"T10"_qs);
    core::MessageScript script;
    TFCliToGr dlg;
    dlg.ComboDep->setCurrentIndex(0);
    dlg.ComboDepChange();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    for (QTableView *grid : {dlg.DBGridEh1, dlg.DBGridEh2}) {
        auto *ds = qobject_cast<db::DataSet *>(grid->model());
        QVERIFY(ds && ds->isOpen() && ds->recordCount() > 0);
        const QString fio = ds->fieldAt(0, u"FIO"_qs).toString();
        QCOMPARE(fio, u"Константинопольский Иван Петрович"_qs);
        const int needed = grid->fontMetrics().horizontalAdvance(fio) + 8;
        const int width = grid->columnWidth(ds->fieldIndex(u"FIO"_qs));
        QVERIFY2(width >= needed, qPrintable(grid->objectName() + u": ФИО is "_qs + QString::number(width)
                                             + u" wide, the name needs "_qs + QString::number(needed)));
    }
}

// Arrow keys in the chooser's department list faster than its employees are read (all of them
// waiting when the first is handled): the employees listed are those of the department shown.
void TstSchedGroups::chooserListFollowsQuickKeys()
{
    Office o;
    for (int dep = 1; dep <= 4; ++dep) {
        o.addDepartment(dep, u"Цех "_qs + QString::number(dep));
        schedtest::addEmployee(o, 10 + dep, u"Работник"_qs + QString::number(dep), QString::number(100 + dep), dep);
    }
    core::MessageScript script;
    TFCliToGr dlg;
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.ComboDep->setCurrentIndex(0);
    dlg.ComboDep->setFocus();
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::postEvent(dlg.ComboDep, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        QCoreApplication::postEvent(dlg.ComboDep, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier));
    }
    QCoreApplication::processEvents();
    QCOMPARE(dlg.ComboDep->currentText(), u"Цех 3"_qs);
    auto *listed = qobject_cast<db::DataSet *>(dlg.DBGridEh2->model());
    QVERIFY(listed && listed->isOpen());
    QCOMPARE(listed->recordCount(), 1);
    QCOMPARE(listed->field(u"TABN"_qs).toString(), u"103"_qs);
    QVERIFY(script.texts().isEmpty());
}

QTEST_MAIN(TstSchedGroups)
#include "tst_sched_groups.moc"
