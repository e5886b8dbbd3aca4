// The card history window with its editing by the senior operator, and pass operations that
// meet another operator's change of the same card or employee (two connections).
#include "PersonnelFixture.h"

#include "common/Clock.h"
#include "core/DbNavigator.h"
#include "core/Globals.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/testing/LockWaits.h"
#include "core/MembershipStore.h"
#include "personnel/Employees.h"
#include "common/widgets/GridKit.h"
#include "common/TypedDate.h"
#include "personnel/PassOps.h"
#include "personnel/ServiceHistory.h"
#include "personnel/TFGetCard.h"
#include "personnel/TFRegCard.h"
#include "personnel/TFUserCard.h"
#include "personnel/TFViewHist.h"
#include "core/tests/GlobalsGuard.h"

#include <QPushButton>
#include <QCheckBox>
#include <QPushButton>
#include <QComboBox>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <atomic>
#include <optional>
#include <thread>

using namespace personneltest;
namespace ps = personnel::passes;

namespace {

// The statement in which an operator waits for another's lock on an employee.
dbtest::LockStatement employeeLock()
{
    return dbtest::LockStatement::text(core::memberships::EmployeeLockSql);
}

const QDateTime kNow(QDate(2024, 5, 14), QTime(10, 20));
const QString kOper = u"Оператор А.А."_qs;

QDateTime at(int d, int h, int m = 0)
{
    return QDateTime(QDate(2024, 5, d), QTime(h, m));
}

ps::IssueArgs issueArgs(int uid, int cliN)
{
    ps::IssueArgs a;
    a.userId = uid;
    a.cliN = cliN;
    a.holder.fName = u"Сидоров"_qs;
    a.holder.kind = 1;
    a.holder.dateKd = kNow.date();
    a.level = 5;
    a.expiry = ps::yearAfter(kNow);
    a.now = kNow;
    a.oper = kOper;
    return a;
}

// One operation on `conn`, committed when it succeeds.
template<typename F>
void inTransaction(db::Connection &conn, F f, db::TransactionParams p = db::TransactionParams::update())
{
    db::Transaction tr(conn, p);
    db::TransactionGuard g(tr);
    f(conn, tr);
    g.commit();
}

QString refusal(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ps::Refused &r) {
        return r.text();
    }
    return {};
}

} // namespace

class TstCardHist : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

private Q_SLOTS:
    void init() { m_globals.emplace(); }
    void cleanup()
    {
        m_globals.reset();
        GOperCode = 1;
        GOperNick.clear();
        GManualEntry = false;
        common::setFixedNow(QDateTime());
    }

    void typedDateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");   // invalid: refused
        QTest::addColumn<bool>("empty");
        QTest::newRow("date and time") << u"14.05.2024 09:05"_qs << at(14, 9, 5) << false;
        QTest::newRow("time left blank by the mask") << u"14.05.2024 __:__"_qs << at(14, 0) << false;
        QTest::newRow("untouched mask") << u"__.__.____ __:__"_qs << QDateTime() << true;
        QTest::newRow("no such day") << u"31.02.2024 10:00"_qs << QDateTime() << false;
        QTest::newRow("hour 25") << u"14.05.2024 25:00"_qs << QDateTime() << false;
        QTest::newRow("half a time") << u"14.05.2024 10:__"_qs << QDateTime() << false;
    }
    void typedDateTime()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QFETCH(bool, empty);
        bool isEmpty = false;
        QCOMPARE(common::parseTypedDateTime(text, &isEmpty), expected);
        QCOMPARE(isEmpty, empty);
    }

    // The senior operator adds, changes and deletes history rows; each change is in HIST_PCARD
    // at once, with the defaults and checks of the window.
    void seniorOperatorEditsHistory()
    {
        Db d;
        d.addEmployee(1, u"Сидоров"_qs, 1, 0, 10);
        d.addCard(10, 0x1000, 5);
        d.addCard(11, 0x1100, 5);
        d.exec(u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS, FIO_OPER) "
               "values (gen_id(GEN_HIST_PCARD, 1), 1, 10, '2024-05-01 08:00', 1, 'Петров П.П.')"_qs);
        GOperCode = 1;
        GOperNick = u"admin"_qs;
        core::MessageScript script;
        TFViewHist w;
        w.openFor(1);
        db::DataSet &h = *w.QViewHist;
        QCOMPARE(h.recordCount(), 1);
        QCOMPARE(h.field(u"CODE"_qs).toInt(), 0x1000);
        QCOMPARE(h.field(u"NUM_KD"_qs).toString(), u"1000"_qs);
        QVERIFY(w.DBNavigator1->button(core::DbNavigator::Insert)->isEnabled());

        w.DBNavigator1->button(core::DbNavigator::Insert)->click();
        QCOMPARE(h.state(), db::DataSet::State::Insert);
        QCOMPARE(h.field(u"USER_ID"_qs).toInt(), 1);
        QCOMPARE(h.field(u"FIO_OPER"_qs).toString(), u"admin"_qs);
        QVERIFY(h.field(u"HIST_ID"_qs).toInt() > 0);
        // What the checks refuse, one after the other, nothing stored meanwhile.
        auto refused = [&](const QString &message) {
            script.clear();
            QVERIFY(!w.DBNavigator1->doPost());
            QCOMPARE(script.texts(), QStringList{message});
        };
        refused(u"Укажите ID карты!"_qs);
        h.setField(u"CLI_N"_qs, 99);
        refused(u"Карта с ID 99 в системе не зарегистрирована!"_qs);
        h.setField(u"CLI_N"_qs, 11);
        refused(u"Укажите состояние!"_qs);
        h.setField(u"CARD_STS"_qs, 2);
        refused(u"Укажите дату начала!"_qs);
        h.setField(u"DATE_START"_qs, at(10, 8));
        h.setField(u"DATE_END"_qs, at(9, 8));
        refused(u"Дата окончания не может быть раньше даты начала!"_qs);
        QCOMPARE(d.count(u"select count(*) from HIST_PCARD"_qs), 1);
        // A date typed badly in the grid is named with its column, changes nothing and keeps the
        // row from being saved until it is corrected.
        const QModelIndex endCell = h.index(h.currentRow(), h.fieldIndex(u"DATE_END"_qs));
        auto *delegate = w.DBGrid1->itemDelegateForColumn(endCell.column());
        QWidget *editor = delegate->createEditor(w.DBGrid1->viewport(), {}, endCell);
        static_cast<QLineEdit *>(editor)->setText(u"31.02.2024 10:00"_qs);
        script.clear();
        delegate->setModelData(editor, &h, endCell);
        const QStringList named{u"Некорректная дата \"31.02.2024 10:00\" в поле \"по\"."_qs};
        QTRY_COMPARE(script.texts(), named);
        QCOMPARE(h.field(u"DATE_END"_qs).toDateTime(), at(9, 8));
        script.clear();
        QVERIFY(!w.DBNavigator1->doPost());
        QCOMPARE(script.texts(), named);
        static_cast<QLineEdit *>(editor)->setText(u"20.05.2024 17:30"_qs);
        delegate->setModelData(editor, &h, endCell);
        delete editor;
        QVERIFY(w.DBNavigator1->doPost());
        QCOMPARE(d.scalar(u"select USER_ID||'/'||CLI_N||'/'||CARD_STS||'/'||FIO_OPER||'/'||FIO_OPER_END from HIST_PCARD "
                          "where DATE_END = '2024-05-20 17:30'"_qs)
                     .toString(),
                 u"1/11/2/admin/admin"_qs);   // an empty closing operator is the one who set the end
        QCOMPARE(h.field(u"CODE"_qs).toInt(), 0x1100);   // the codes of the card now named

        // A change of the first row: stored at once; another card's codes shown after it.
        h.first();
        h.setField(u"CLI_N"_qs, 11);
        h.setField(u"REASON"_qs, u"1"_qs);
        QVERIFY(w.DBNavigator1->doPost());
        QCOMPARE(d.scalar(u"select CLI_N||'/'||REASON||'/'||coalesce(FIO_OPER_END, '-') from HIST_PCARD "
                          "where FIO_OPER = 'Петров П.П.'"_qs)
                     .toString(),
                 u"11/1/-"_qs);
        QCOMPARE(h.field(u"NUM_KD"_qs).toString(), u"1100"_qs);

        // Another operator changes the row meanwhile: this window's change is refused, his stays.
        d.exec(u"update HIST_PCARD set DATE_END = '2024-05-02 00:00' where FIO_OPER = 'Петров П.П.'"_qs);
        h.setField(u"DATE_END"_qs, at(3, 0));
        script.clear();
        QVERIFY(!w.DBNavigator1->doPost());
        QCOMPARE(script.texts().size(), 1);
        QVERIFY(script.texts().first().contains(u"другой пользователь"_qs));
        QCOMPARE(d.scalar(u"select DATE_END from HIST_PCARD where FIO_OPER = 'Петров П.П.'"_qs).toDateTime(), at(2, 0));
        h.cancel();

        // Deleting asks; No keeps the row, Yes removes it.
        script.clear();
        script.answer(false);
        w.DBNavigator1->doDelete();
        QCOMPARE(script.texts(), QStringList{u"Удалить запись"_qs});
        QCOMPARE(d.count(u"select count(*) from HIST_PCARD"_qs), 2);
        script.answer(true);
        w.DBNavigator1->doDelete();
        QCOMPARE(d.count(u"select count(*) from HIST_PCARD"_qs), 1);
        QCOMPARE(dbtest::activeWriteTransactions(d.dm->pFIBdbUrv), 0);   // every change committed
    }

    // Typed in the grid: Enter in a cell's editor takes the cell (not a post of the row without
    // it); Enter in the grid then posts the row with what was typed. Start dates at midnight
    // show their time as well.
    void typedInTheGrid()
    {
        Db d;
        d.addEmployee(1, u"Сидоров"_qs, 1, 0);
        d.addCard(10, 0x1000, 5);
        d.exec(u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS) "
               "values (gen_id(GEN_HIST_PCARD, 1), 1, 10, '2024-05-01 00:00', 1)"_qs);
        GOperCode = 1;
        core::MessageScript script;
        TFViewHist w;
        w.openFor(1);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        db::DataSet &h = *w.QViewHist;
        const QModelIndex start = h.index(0, h.fieldIndex(u"DATE_START"_qs));
        struct Shown : gridkit::DateDelegate
        {
            using DateDelegate::DateDelegate;
            using DateDelegate::initStyleOption;
        };
        QVERIFY(dynamic_cast<gridkit::DateDelegate *>(w.DBGrid1->itemDelegateForIndex(start)));
        QStyleOptionViewItem shown;
        Shown(gridkit::DateDelegate::Format::DateTime).initStyleOption(&shown, start);
        QCOMPARE(shown.text, u"01.05.2024 00:00"_qs);

        auto typeInto = [&](const QString &field, const QString &text) {
            const QModelIndex cell = h.index(h.currentRow(), h.fieldIndex(field));
            w.DBGrid1->setCurrentIndex(cell);
            w.DBGrid1->edit(cell);
            QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(editor);
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(editor.isNull());
        };
        w.DBNavigator1->doInsert();
        typeInto(u"CLI_N"_qs, u"10"_qs);
        QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(u'|')));
        QCOMPARE(h.state(), db::DataSet::State::Insert);
        QCOMPARE(h.field(u"CLI_N"_qs).toInt(), 10);
        QTest::keyClick(w.DBGrid1, Qt::Key_Return);
        QCOMPARE(script.texts(), QStringList{u"Укажите состояние!"_qs});
        h.setField(u"CARD_STS"_qs, 2);
        typeInto(u"DATE_START"_qs, u"0206202408:15"_qs);   // the mask puts in the dots and colon
        QTest::keyClick(w.DBGrid1, Qt::Key_Return);
        QCOMPARE(h.state(), db::DataSet::State::Browse);
        QCOMPARE(d.scalar(u"select DATE_START from HIST_PCARD where CARD_STS = 2"_qs).toDateTime(),
                 QDateTime(QDate(2024, 6, 2), QTime(8, 15)));
        QVERIFY(w.isVisible());

        // Closing over a row begun and not finished asks; "Да" keeps the window open and says what
        // is missing. Over a row added and left untouched it closes and stores nothing.
        w.DBNavigator1->doInsert();
        h.setField(u"CLI_N"_qs, 10);
        script.clear();
        w.reject();
        QVERIFY(w.isVisible());
        QCOMPARE(script.texts(), (QStringList{u"Сохранить изменения?"_qs, u"Укажите состояние!"_qs}));
        h.cancel();
        w.DBNavigator1->doInsert();
        w.reject();
        QVERIFY(!w.isVisible());
        QCOMPARE(d.count(u"select count(*) from HIST_PCARD"_qs), 2);
    }

    // Another operator sees the history and changes nothing.
    void otherOperatorOnlyReads()
    {
        Db d;
        d.addEmployee(1, u"Сидоров"_qs, 1, 0);
        d.addCard(10, 0x1000, 5);
        d.exec(u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS) "
               "values (gen_id(GEN_HIST_PCARD, 1), 1, 10, '2024-05-01 08:00', 1)"_qs);
        GOperCode = 2;
        TFViewHist w;
        w.openFor(1);
        QCOMPARE(w.QViewHist->recordCount(), 1);
        QVERIFY(w.QViewHist->isReadOnly());
        for (auto b : {core::DbNavigator::Insert, core::DbNavigator::Delete, core::DbNavigator::Edit})
            QVERIFY(!w.DBNavigator1->button(b)->isEnabled());
        QVERIFY(!(w.QViewHist->flags(w.QViewHist->index(0, w.QViewHist->fieldIndex(u"DATE_END"_qs)))
                  & Qt::ItemIsEditable));
        QVERIFY_THROWS_EXCEPTION(db::Error, w.QViewHist->setField(u"CARD_STS"_qs, 2));
        QCOMPARE(d.count(u"select CARD_STS from HIST_PCARD"_qs), 1);
    }

    // Between the operator's choice and the write another operator (another connection) changed
    // the card or the employee: the operation is refused with a message and writes nothing, so
    // no card is held by two employees and nobody loses a card without being asked.
    void changedMeanwhileIsRefused()
    {
        Db d;
        d.addEmployee(1, u"Первый"_qs, 1, 0);
        d.addEmployee(2, u"Второй"_qs, 1, 0);
        d.addEmployee(3, u"Третий"_qs, 1, 0);
        d.addCard(10, 0x1000, 32);
        d.addCard(11, 0x1100, 32);
        db::Connection &a = d.dm->pFIBdbUrv;   // this operator
        db::Connection &b = d.tdb.connection();  // another one
        auto holders = [&] {
            return d.scalar(u"select list(USER_ID||':'||CLI_N||':'||CARD_STS, ' ') from "
                            "(select USER_ID, CLI_N, CARD_STS from PERSONNEL where CLI_N is not null order by USER_ID)"_qs)
                .toString();
        };

        // Card 10 chosen for employee 1 while free; employee 2 got it meanwhile.
        inTransaction(b, [](auto &c, auto &tr) { ps::issue(c, tr, issueArgs(2, 10)); });
        QCOMPARE(refusal([&] { inTransaction(a, [](auto &c, auto &tr) { ps::issue(c, tr, issueArgs(1, 10)); }); }),
                 u"Карта за это время выдана сотруднику Второй Иван Петрович."_qs);
        QCOMPARE(holders(), u"2:10:1"_qs);
        // Agreed to take it from employee 2: it moves.
        auto fromTwo = issueArgs(1, 10);
        fromTwo.takenFrom = 2;
        inTransaction(a, [&](auto &c, auto &tr) { ps::issue(c, tr, fromTwo); });
        QCOMPARE(holders(), u"1:10:1"_qs);

        // Employee 3 shown without a pass, given card 11 meanwhile: card 10 is not issued to
        // him on top (which would leave card 11 with nobody).
        inTransaction(b, [](auto &c, auto &tr) { ps::issue(c, tr, issueArgs(3, 11)); });
        auto toThree = issueArgs(3, 10);
        toThree.takenFrom = 1;
        QCOMPARE(refusal([&] { inTransaction(a, [&](auto &c, auto &tr) { ps::issue(c, tr, toThree); }); }),
                 ps::ChangedMeanwhile);
        QCOMPARE(holders(), u"1:10:1 3:11:1"_qs);

        // Employee 1 shown holding card 10 issued; another operator blocked it meanwhile: a second
        // block would keep level 32 as the one to restore; an unblock after his unblock would
        // drop the restored level.
        inTransaction(b, [](auto &c, auto &tr) { ps::block(c, tr, 1, 10, kNow, kOper); });
        QCOMPARE(refusal([&] { inTransaction(a, [](auto &c, auto &tr) { ps::block(c, tr, 1, 10, kNow, kOper); }); }),
                 ps::ChangedMeanwhile);
        QCOMPARE(d.count(u"select LEVEL_KD from PERSONNEL where USER_ID = 1"_qs), 5);
        inTransaction(b, [](auto &c, auto &tr) { ps::unblock(c, tr, 1, 10, kNow, kOper, kOper); });
        QCOMPARE(refusal([&] {
                     inTransaction(a, [](auto &c, auto &tr) { ps::unblock(c, tr, 1, 10, kNow, kOper, kOper); });
                 }),
                 ps::ChangedMeanwhile);
        QCOMPARE(d.count(u"select LEVEL_KD from CLITAB where N = 10"_qs), 5);

        // Card 10 annulled meanwhile and issued to employee 2: this operator's annulment, loss
        // report or block of employee 1's card touches neither employee 2 nor the card.
        inTransaction(b, [](auto &c, auto &tr) { ps::annul(c, tr, 1, 10, 1, u"Сотрудник"_qs, kNow, kOper); });
        inTransaction(b, [](auto &c, auto &tr) { ps::issue(c, tr, issueArgs(2, 10)); });
        const int histRows = d.count(u"select count(*) from HIST_PCARD"_qs);
        for (const auto &op : std::initializer_list<std::function<void(db::Connection &, db::Transaction &)>>{
                 [](auto &c, auto &tr) { ps::annul(c, tr, 1, 10, 1, u"Сотрудник"_qs, kNow, kOper); },
                 [](auto &c, auto &tr) { ps::reportLost(c, tr, 1, 10, 1, u"Сотрудник"_qs, kNow.date(), kNow, kOper); },
                 [](auto &c, auto &tr) { ps::block(c, tr, 1, 10, kNow, kOper); },
                 [](auto &c, auto &tr) {
                     auto r = issueArgs(1, 11);
                     r.takenFrom = 3;
                     ps::replace(c, tr, r, 10, u"1"_qs);
                 }}) {
            QCOMPARE(refusal([&] { inTransaction(a, op); }), ps::ChangedMeanwhile);
        }
        QCOMPARE(holders(), u"2:10:1 3:11:1"_qs);
        QCOMPARE(d.scalar(u"select F_NAME||'/'||LEVEL_KD from CLITAB where N = 10"_qs).toString(), u"Сидоров/5"_qs);
        QCOMPARE(d.count(u"select count(*) from HIST_PCARD"_qs), histRows);

        // The stock: a lost card re-coded by another operator (and so free, perhaps issued
        // already) is not re-coded a second time.
        d.exec(u"update CLITAB set F_NAME = 'Карта утеряна (неисправна)' where N = 11"_qs);
        inTransaction(b, [](auto &c, auto &tr) { ps::recodeCard(c, tr, 11, 0x2200, u"2200"_qs); });
        QVERIFY(refusal([&] {
                    inTransaction(a, [](auto &c, auto &tr) { ps::recodeCard(c, tr, 11, 0x3300, u"3300"_qs); });
                }).startsWith(u"Карта за это время удалена или изменена"_qs));
        QCOMPARE(d.count(u"select CODE from CLITAB where N = 11"_qs), 0x2200);
    }

    // Two operators issuing one card at the same moment: the second waits for the first (here it
    // does not wait and is told at once), and once the first is stored he is refused.
    void simultaneousIssueKeptApart()
    {
        Db d;
        d.addEmployee(1, u"Первый"_qs, 1, 0);
        d.addEmployee(2, u"Второй"_qs, 1, 0);
        d.addCard(10, 0x1000, 32);
        db::Connection &a = d.dm->pFIBdbUrv;
        db::Connection &b = d.tdb.connection();
        db::TransactionParams noWait = db::TransactionParams::update();
        noWait.wait = false;
        db::Transaction first(a);
        ps::issue(a, first, issueArgs(1, 10));   // not committed yet
        try {
            inTransaction(b, [](auto &c, auto &tr) { ps::issue(c, tr, issueArgs(2, 10)); }, noWait);
            QFAIL("the same card issued twice at once");
        } catch (const db::Error &e) {
            QVERIFY(e.hasCode(db::code::LockConflict) || e.hasCode(db::code::Deadlock));
        }
        first.commit();
        QCOMPARE(refusal([&] { inTransaction(b, [](auto &c, auto &tr) { ps::issue(c, tr, issueArgs(2, 10)); }); }),
                 u"Карта за это время выдана сотруднику Первый Иван Петрович."_qs);
        QCOMPARE(d.count(u"select count(*) from PERSONNEL where CLI_N = 10"_qs), 1);
    }

    // From the employee card: while the operator is asked whether to take the card from its
    // holder, another operator gives it to a third employee. "Да" then takes it from nobody:
    // the message says so, nothing is written, the form shows what is stored.
    void cardWindowCardTakenWhileAsking()
    {
        Db d;
        d.addDepartment(10, u"Цех"_qs);
        d.addEmployee(1, u"Первый"_qs, 10, 0);
        d.addEmployee(2, u"Второй"_qs, 10, 0, 10);
        d.addEmployee(3, u"Третий"_qs, 10, 0);
        d.addCard(10, 0x1000, 5);
        common::setFixedNow(kNow);
        GManualEntry = true;
        core::MessageScript script;
        script.setOnShow([&](const core::ShownMessage &m) {
            if (!m.text.startsWith(u"Эта карта числится выданной сотруднику Второй"_qs))
                return;
            auto to3 = issueArgs(3, 10);
            to3.takenFrom = 2;
            inTransaction(d.tdb.connection(), [&](auto &c, auto &tr) { ps::issue(c, tr, to3); });
        });
        TFUserCard c;
        QVERIFY(c.loadEmployee(1));
        c.ManualCreate();
        c.ChManual->click();
        c.EHex->setText(u"1000"_qs);
        c.EDec->setText(u"4096"_qs);
        answerNext<TFGetCard>([](TFGetCard *g) { g->BitBtn1Click(); });
        c.BBGetClick();
        QCOMPARE(script.texts().size(), 2);   // the question, the refusal
        QCOMPARE(script.texts().last(), u"Ошибка: Карта за это время выдана сотруднику Третий Иван Петрович.\n"
                                        "Операция не выполнена!"_qs);
        QCOMPARE(d.scalar(u"select list(USER_ID) from PERSONNEL where CLI_N = 10"_qs).toString(), u"3"_qs);
        QCOMPARE(d.count(u"select count(*) from PERSONNEL where USER_ID = 1 and CLI_N is null and CARD_STS = 0"_qs), 1);
        QCOMPARE(c.CliN, 0);
        QCOMPARE(c.ECHex->text(), QString());
    }

    // "Записать" on an employee card opened before another operator annulled its pass and gave
    // the card to someone else: the person is not saved over the pass (which would make him
    // the card's second holder); the form shows the stored pass, and the next save stores what
    // was typed.
    void cardWindowSaveAfterPassChangedMeanwhile()
    {
        Db d;
        d.addDepartment(10, u"Цех"_qs);
        d.addEmployee(1, u"Первый"_qs, 10, 0, 10, u"101"_qs);
        d.addEmployee(2, u"Второй"_qs, 10, 0, {}, u"102"_qs);
        d.addCard(10, 0x1000, 5);
        core::MessageScript script;
        TFUserCard c;
        QVERIFY(c.loadEmployee(1));
        c.ManualCreate();
        QCOMPARE(c.CliN, 10);
        inTransaction(d.tdb.connection(), [](auto &cn, auto &tr) {
            ps::annul(cn, tr, 1, 10, 1, u"Сотрудник"_qs, kNow, kOper);
            ps::issue(cn, tr, issueArgs(2, 10));
        });
        c.ERt->setText(u"2-22-22"_qs);
        QVERIFY(!c.BBSaveClick());
        QCOMPARE(script.texts(), QStringList{ps::ChangedMeanwhile + u" Запись не возможна."_qs});
        QCOMPARE(d.scalar(u"select list(USER_ID) from PERSONNEL where CLI_N = 10"_qs).toString(), u"2"_qs);
        QCOMPARE(d.scalar(u"select F_NAME from CLITAB where N = 10"_qs).toString(), u"Сидоров"_qs);
        QCOMPARE(c.CliN, 0);
        QCOMPARE(c.ERt->text(), u"2-22-22"_qs);
        script.clear();
        QVERIFY(c.BBSaveClick());
        QCOMPARE(d.scalar(u"select coalesce(CLI_N, 0)||'/'||W_PHONE from PERSONNEL where USER_ID = 1"_qs).toString(),
                 u"0/2-22-22"_qs);
        QCOMPARE(d.scalar(u"select list(USER_ID) from PERSONNEL where CLI_N = 10"_qs).toString(), u"2"_qs);
    }

    // A dismissal (and a move) from a window that still shows card 10, which meanwhile went to
    // another employee while this one got card 11: the other employee's card keeps its kind,
    // validity and department; the card this one holds is the one limited.
    void dismissalTakesTheCardHeldNow()
    {
        Db d;
        d.addDepartment(10, u"Цех"_qs);
        d.addDepartment(11, u"Склад"_qs);
        d.addEmployee(1, u"Первый"_qs, 10, 0, 11, u"101"_qs);
        d.addEmployee(2, u"Второй"_qs, 10, 0, 10, u"102"_qs);
        d.addCard(10, 0x1000, 5);
        d.addCard(11, 0x1100, 5);
        d.exec(u"update CLITAB set DEPAR = 'Цех'"_qs);
        d.exec(u"insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (10, '2025-05-01 00:00')"_qs);
        d.exec(u"insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (11, '2025-05-01 00:00')"_qs);
        personnel::history::followLastPeriod(d.dm->pFIBdbUrv, 1, 10, 11, 0);
        personnel::history::dismiss(d.dm->pFIBdbUrv, {1, 10, QDate(2024, 5, 20), 4, u"Уволенный"_qs, u"admin"_qs});
        auto card = [&](int n) {
            return d.scalar(u"select c.CLI_KIND||'/'||c.DEPAR||'/'||e.EXPDATETIME from CLITAB c "
                            "join CLI_EXPIRE e on e.CLI_N = c.N where c.N = :n"_qs,
                            {{u"n"_qs, n}})
                .toString();
        };
        QCOMPARE(card(10), u"1/Цех/01-MAY-2025"_qs);
        QVERIFY(card(11).startsWith(u"4/Цех/20-MAY-2024"_qs));
        QCOMPARE(d.count(u"select CARD_STS from PERSONNEL where USER_ID = 1"_qs), 3);
        QCOMPARE(d.count(u"select CARD_STS from PERSONNEL where USER_ID = 2"_qs), 1);
    }

    // Deleting an employee whose list row still shows card 10, which went to another employee
    // meanwhile while he got card 11: card 11 goes back to the stock, card 10 stays with its holder.
    void deletionFreesTheCardHeldNow()
    {
        Db d;
        d.addEmployee(1, u"Первый"_qs, 10, 0, 11, u"101"_qs);
        d.addEmployee(2, u"Второй"_qs, 10, 0, 10, u"102"_qs);
        d.addCard(10, 0x1000, 5);
        d.addCard(11, 0x1100, 5);
        d.exec(u"update CLITAB set F_NAME = 'Держатель'"_qs);
        personnel::employees::remove(d.dm->pFIBdbUrv, 1, 10);
        QCOMPARE(d.scalar(u"select F_NAME||'/'||LEVEL_KD from CLITAB where N = 10"_qs).toString(), u"Держатель/5"_qs);
        QCOMPARE(d.scalar(u"select F_NAME||'/'||LEVEL_KD from CLITAB where N = 11"_qs).toString(), ps::FreeCardName + u"/32"_qs);
        QCOMPARE(d.count(u"select count(*) from PERSONNEL"_qs), 1);
    }

    // Another operator is adding the employee to a group (his row locked, the membership
    // written, not committed yet) when he is deleted: the deletion waits for that save and then
    // takes its membership with him, instead of failing or leaving it behind.
    void deletionWaitsForAGroupSave()
    {
        dbtest::LongLockWaits longWaits;   // no wait of this test ends before it is seen
        Db d;
        d.addEmployee(1, u"Первый"_qs, 10, 0);
        d.exec(u"insert into CLIGROUP (CODE, NAIM) values (1, 'Смена А')"_qs);
        db::Connection other;
        other.open(d.tdb.params());
        db::Transaction b(other);
        db::Query lock(other, b, u"select USER_ID from PERSONNEL where USER_ID = 1 with lock"_qs);
        lock.exec();
        lock.next();
        lock.close();
        db::Query(other, b, u"insert into CLI_IN_GR (COD_GR, USER_ID) values (1, 1)"_qs).exec();
        dbtest::CommitOnceSeenWaiting commitLater(d.tdb.params(), b, employeeLock());
        QString error;
        try {
            personnel::employees::remove(d.dm->pFIBdbUrv, 1, 0);
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        QVERIFY(commitLater.finish());
        QCOMPARE(error, QString());
        QCOMPARE(d.count(u"select count(*) from PERSONNEL where USER_ID = 1"_qs), 0);
        QCOMPARE(d.count(u"select count(*) from CLI_IN_GR"_qs), 0);
    }

    // A dismissed employee's pass (blocked with delay): before its validity end the button
    // blocks it; after it the button reads "Разблокировать" and says why it changes nothing.
    void delayedBlockButton()
    {
        Db d;
        d.addDepartment(10, u"Цех"_qs);
        d.addEmployee(1, u"Первый"_qs, 10, 0, 10, u"101"_qs);
        d.addCard(10, 0x1000, 5);
        d.exec(u"update PERSONNEL set CARD_STS = 3 where USER_ID = 1"_qs);
        d.exec(u"insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (10, '2024-05-14 12:00')"_qs);
        core::MessageScript script;
        for (const auto &[now, caption, stored] : {std::tuple{at(14, 13), u"Разблокировать"_qs, u"3/5"_qs},
                                                   std::tuple{at(14, 11), u"Заблокировать"_qs, u"2/32"_qs}}) {
            common::setFixedNow(now);
            script.clear();
            TFUserCard c;
            QVERIFY(c.loadEmployee(1));
            c.ManualCreate();
            QCOMPARE(c.BBBlock->text(), caption);
            c.BBBlockClick();
            QCOMPARE(script.texts().size(), 1);
            QCOMPARE(d.scalar(u"select p.CARD_STS||'/'||c.LEVEL_KD from PERSONNEL p join CLITAB c on c.N = p.CLI_N"_qs)
                         .toString(),
                     stored);
        }
        QVERIFY(script.texts().first().startsWith(u"Заблокировать пропуск?"_qs));
    }

    // Registration: a code shown in the window and registered by another operator before it is
    // saved here is refused with the duplicate message; only one card row has the code.
    void regCardRegisteredMeanwhile()
    {
        Db d;
        core::MessageScript script;
        TFRegCard w;
        w.ChManual->click();
        w.EHex->setText(u"ABCD"_qs);
        w.EDec->setText(u"43981"_qs);
        inTransaction(d.tdb.connection(),
                      [](auto &c, auto &tr) { ps::registerCard(c, tr, 0xABCD, u"ABCD"_qs, kNow.date()); });
        w.BBSaveClick();
        QCOMPARE(script.texts().last(), u"Ошибка! Карта с таким кодом уже зарегистрирована!"_qs);
        QCOMPARE(d.count(u"select count(*) from CLITAB where CODE = 43981"_qs), 1);
    }
};

int runCardHistTests(int argc, char **argv)
{
    TstCardHist t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_cardhist.moc"
