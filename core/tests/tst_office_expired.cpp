// The start-up sweep that blocks expired passes, on a real embedded database.
#include "OfficeTestDb.h"
#include "core/ExpiredCards.h"
#include "common/widgets/Messages.h"
#include "db/testing/TestDatabase.h"

#include <QtTest>

using officetest::exec;
using officetest::scalar;

// Runs core::BlockExpiredCards against a test database made anew in each test and checks what it
// leaves in the card, holder and history tables. addCard writes the rows of one card, sweep calls
// the routine with its own pair of transactions and hands back the progress counts, and the tests
// read the outcome through scalar. The last test calls the routine directly, because it needs a
// transaction that already holds other work. Card dates and sweep times come from one fixed day,
// so the expected rows do not depend on the clock.
class TstOfficeExpired : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blocksExactlyTheExpiredHeldCards();
    void notYetExpired();
    void errorLeavesEveryCardAsItWas();
    void callersPendingWorkStaysItsOwn();

private:
    QDate m_today = QDate(2024, 3, 10);
    // Counts whole days from m_today: at(9, -1) is 9 March 2024, 09:00.
    QDateTime at(int hour, int dayOffset = 0) const { return QDateTime(m_today.addDays(dayOffset), QTime(hour, 0)); }
    void addCard(db::Connection &c, int n, int level, const QDateTime &expires, int holder, int status);
    bool sweep(db::Connection &c, const QDateTime &now, int *found = nullptr, int *steps = nullptr);
};

// Holder 0 means a card nobody holds: it gets its card and expiry rows but no employee and no
// history. PERSONNEL.LEVEL_KD is left unset here, so a level found there later was put there by
// the sweep.
void TstOfficeExpired::addCard(db::Connection &c, int n, int level, const QDateTime &expires, int holder, int status)
{
    exec(c, QStringLiteral("insert into CLITAB (N, CODE, NUM_KD, LEVEL_KD) values (:n, :code, :num, :lvl)"),
         {{"n", n}, {"code", 1000 + n}, {"num", QString::number(1000 + n, 16).toUpper()}, {"lvl", level}});
    exec(c, QStringLiteral("insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (:n, :d)"), {{"n", n}, {"d", expires}});
    if (holder > 0) {
        exec(c, QStringLiteral("insert into PERSONNEL (USER_ID, INDICATION, F_NAME, S_NAME, M_NAME, CLI_N, CARD_STS) "
                               "values (:u, '1', :f, 'Иван', 'Петрович', :n, :s)"),
             {{"u", holder}, {"f", QStringLiteral("Сотрудник%1").arg(holder)}, {"n", n}, {"s", status}});
        // DATE_END stays unset, which makes this the card's open history row, the one a block has
        // to close.
        exec(c, QStringLiteral("insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS, FIO_OPER) "
                               "values (gen_id(GEN_HIST_PCARD, 1), :u, :n, :d, :s, 'Оператор')"),
             {{"u", holder}, {"n", n}, {"d", at(8, -300)}, {"s", status}});
    }
}

bool TstOfficeExpired::sweep(db::Connection &c, const QDateTime &now, int *found, int *steps)
{
    db::Transaction readTr(c, db::TransactionParams::reading());
    db::Transaction cardTr(c);
    core::ExpiredCardsProgress p;
    // -1 cannot be a real count, so a caller can tell "started was not called" from "nothing
    // found". The callbacks hold references to these locals and must not be used after this method
    // returns.
    int f = -1, s = 0;
    p.started = [&f](int n) { f = n; };
    p.step = [&s] { ++s; };
    // cardTr is not committed in this helper, yet the tests read the new levels straight after it.
    // A caller with work of its own pending has to commit for itself, as
    // callersPendingWorkStaysItsOwn does.
    const bool ok = core::BlockExpiredCards(c, readTr, cardTr, now, QStringLiteral("Петров П.П."), p);
    readTr.commit();
    if (found)
        *found = f;
    if (steps)
        *steps = s;
    return ok;
}

void TstOfficeExpired::blocksExactlyTheExpiredHeldCards()
{
    dbtest::TestDatabase tdb;
    db::Connection &c = tdb.connection();
    addCard(c, 501, 5, at(9), 1, 1);        // expired this morning: blocked
    addCard(c, 502, 7, at(11), 2, 1);       // expires later today: stays
    addCard(c, 503, 32, at(9, -1), 3, 2);   // already opens nothing: not looked at
    addCard(c, 504, 3, at(9, -1), 0, 0);    // nobody holds it: stays, found again next time
    addCard(c, 505, 4, at(9, -1), 5, 3);    // blocked with delay: blocked all the same

    core::MessageScript script;
    int found = 0, steps = 0;
    QVERIFY(sweep(c, at(10), &found, &steps));
    QVERIFY(script.shown().isEmpty());
    // 501, 504 and 505 are counted: 502 is still valid at 10:00 and 503 already has level 32. A
    // step is reported for 504 too, although it is not blocked.
    QCOMPARE(found, 3);
    QCOMPARE(steps, 3);

    for (const auto &[n, user, level] : {std::tuple{501, 1, 5}, std::tuple{505, 5, 4}}) {
        QCOMPARE(scalar(c, QStringLiteral("select LEVEL_KD from CLITAB where N = :n"), {{"n", n}}).toInt(), 32);
        QCOMPARE(scalar(c, QStringLiteral("select CARD_STS from PERSONNEL where USER_ID = :u"), {{"u", user}}).toInt(), 2);
        // The card's own level is overwritten with 32, so the level it had, 5 or 4 here, survives
        // only in the holder's row.
        QCOMPARE(scalar(c, QStringLiteral("select LEVEL_KD from PERSONNEL where USER_ID = :u"), {{"u", user}}).toInt(), level);
        // The old row ends at the time passed to the sweep and names the operator passed with it.
        QCOMPARE(scalar(c, QStringLiteral("select count(*) from HIST_PCARD where CLI_N = :n and DATE_END = :d "
                                          "and FIO_OPER_END = 'Петров П.П.' and REASON is null"),
                        {{"n", n}, {"d", at(10)}}).toInt(), 1);
        // The new row starts at the very moment the old one ends, so the history has no gap. Its
        // FIO_OPER carries the cause of the block instead of an operator's name.
        QCOMPARE(scalar(c, QStringLiteral("select count(*) from HIST_PCARD where CLI_N = :n and USER_ID = :u "
                                          "and DATE_END is null and DATE_START = :d and CARD_STS = 2 "
                                          "and FIO_OPER = 'срок действия истёк'"),
                        {{"n", n}, {"u", user}, {"d", at(10)}}).toInt(), 1);
    }
    QCOMPARE(scalar(c, QStringLiteral("select LEVEL_KD from CLITAB where N = 502")).toInt(), 7);
    QCOMPARE(scalar(c, QStringLiteral("select CARD_STS from PERSONNEL where USER_ID = 2")).toInt(), 1);
    QCOMPARE(scalar(c, QStringLiteral("select LEVEL_KD from CLITAB where N = 504")).toInt(), 3);
    // One row each from addCard; a third would mean the sweep had touched a card it should pass
    // over.
    QCOMPARE(scalar(c, QStringLiteral("select count(*) from HIST_PCARD where CLI_N in (502, 503)")).toInt(), 2);
    QCOMPARE(scalar(c, QStringLiteral("select count(*) from HIST_PCARD where DATE_END is not null and CLI_N in (502, 503)")).toInt(), 0);

    // The next start finds only the card nobody holds.
    QVERIFY(sweep(c, at(11, 1), &found));
    // 501 and 505 now have level 32 and drop out of the search, just as 503 did the first time.
    QCOMPARE(found, 2);   // 504 again, and 502 whose end has passed by then
    QCOMPARE(scalar(c, QStringLiteral("select LEVEL_KD from CLITAB where N = 504")).toInt(), 3);
}

void TstOfficeExpired::notYetExpired()
{
    dbtest::TestDatabase tdb;
    db::Connection &c = tdb.connection();
    addCard(c, 501, 5, at(9), 1, 1);
    core::MessageScript script;
    int found = -1;
    QVERIFY(sweep(c, at(8), &found));
    // 0 and not -1: started is called even when there is nothing to block.
    QCOMPARE(found, 0);
    QCOMPARE(scalar(c, QStringLiteral("select LEVEL_KD from CLITAB where N = 501")).toInt(), 5);
}

void TstOfficeExpired::errorLeavesEveryCardAsItWas()
{
    dbtest::TestDatabase tdb;
    db::Connection &c = tdb.connection();
    addCard(c, 501, 5, at(9, -2), 1, 1);
    addCard(c, 502, 6, at(9, -1), 2, 1);
    // The second card's new history row is refused.
    officetest::ddl(c, QStringLiteral("CREATE EXCEPTION E_REFUSED 'refused by the test'"));
    // Created after both addCard calls, because it would also refuse the history row that addCard
    // itself inserts for 502.
    officetest::ddl(c, QStringLiteral("CREATE TRIGGER HIST_REFUSE FOR HIST_PCARD ACTIVE BEFORE INSERT POSITION 0 AS "
                                      "BEGIN IF (NEW.CLI_N = 502) THEN EXCEPTION E_REFUSED; END"));
    core::MessageScript script;
    QVERIFY(!sweep(c, at(10)));
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(int(script.shown().at(0).kind), int(core::MessageKind::Error));
    QVERIFY2(script.texts().at(0).startsWith(QStringLiteral("Ошибка при блокировке карт: ")), qPrintable(script.texts().at(0)));
    QVERIFY(script.texts().at(0).contains(QStringLiteral("refused by the test")));
    // 501 has nothing wrong with it, but it must keep level 5 and status 1: one refused card
    // undoes the whole sweep, not just its own part.
    QCOMPARE(scalar(c, QStringLiteral("select LEVEL_KD from CLITAB where N = 501")).toInt(), 5);
    QCOMPARE(scalar(c, QStringLiteral("select CARD_STS from PERSONNEL where USER_ID = 1")).toInt(), 1);
    QCOMPARE(scalar(c, QStringLiteral("select count(*) from HIST_PCARD where DATE_END is not null")).toInt(), 0);
}

// Given a transaction with another routine's work pending, the sweep neither publishes that
// work nor its own: both wait for the transaction's owner, and a failed sweep undoes only itself.
void TstOfficeExpired::callersPendingWorkStaysItsOwn()
{
    dbtest::TestDatabase tdb;
    db::Connection &c = tdb.connection();
    addCard(c, 501, 5, at(9), 1, 1);
    core::MessageScript script;
    db::Transaction readTr(c, db::TransactionParams::reading());
    db::Transaction cardTr(c);
    // Stands for the other routine's unfinished work; card 900 has no expiry row, so it serves
    // only to show whether cardTr was committed.
    db::Query pending(c, cardTr, QStringLiteral("insert into CLITAB (N, CODE, NUM_KD, LEVEL_KD) values (900, 1900, 'X', 1)"));
    pending.exec();
    // Called without a progress argument, so the routine must also work with no callbacks given.
    QVERIFY(core::BlockExpiredCards(c, readTr, cardTr, at(10), QStringLiteral("Петров П.П.")));
    QVERIFY(cardTr.isActive());
    // scalar reads outside cardTr, so 0 here and level 5 below show that neither piece of work has
    // been committed yet.
    QCOMPARE(scalar(c, QStringLiteral("select count(*) from CLITAB where N = 900")).toInt(), 0);
    QCOMPARE(scalar(c, QStringLiteral("select LEVEL_KD from CLITAB where N = 501")).toInt(), 5);
    // One commit by the owner publishes both the pending row and the block.
    cardTr.commit();
    QCOMPARE(scalar(c, QStringLiteral("select count(*) from CLITAB where N = 900")).toInt(), 1);
    QCOMPARE(scalar(c, QStringLiteral("select LEVEL_KD from CLITAB where N = 501")).toInt(), 32);
    QVERIFY(script.shown().isEmpty());
}

// Starts a QCoreApplication, under which no widget can be created, so messages have to end up in a
// MessageScript and not in a real box.
QTEST_GUILESS_MAIN(TstOfficeExpired)
#include "tst_office_expired.moc"
