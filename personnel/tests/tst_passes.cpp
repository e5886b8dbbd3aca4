// The pass operations on a real database: registration, issue, replacement, lost card,
// annulment, block and unblock, each one transaction.
#include "PersonnelFixture.h"

#include "db/Query.h"
#include "db/Transaction.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "common/tests/FakeCardReader.h"
#include "personnel/ReaderPolling.h"
#include "core/DbNavigator.h"
#include "personnel/TFFreeCard.h"
#include "personnel/TFRegCard.h"
#include "personnel/TFTermin.h"
#include "core/DateEdit.h"
#include "db/DataSet.h"

#include <QTableView>
#include <QPushButton>
#include <QRadioButton>
#include "core/Globals.h"
#include "personnel/PassOps.h"
#include "personnel/TFGetCard.h"
#include "personnel/TFUserCard.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <optional>
#include "core/ReportOpen.h"
#include "core/tests/GlobalsGuard.h"

using namespace personneltest;
namespace ps = personnel::passes;

namespace {

// A leap day with seconds that are not zero: one year on there is no 29 February, so validity ends
// have to land on 28 February 2025, and an expiry built from this moment shows whether the seconds
// were left off.
const QDateTime kNow(QDate(2024, 2, 29), QTime(14, 37, 50));
// Lifecycle looks for this text again as the last field of each closed history row, the operator
// who ended it.
const QString kOper = u"Оператор А.А."_qs;

// The cells of each saved workbook read back by openpyxl: per file the merged ranges, then one
// line a row that holds a value, "row: value/type|..." (type s text, n number, d date), bold
// cells marked with "*".
QStringList readBack(const QStringList &files)
{
    // openpyxl reports a stored type for each cell, so a code kept as text ("007/s") can be told
    // from one turned into a number. Dates are printed without their time, and rows without a
    // value print nothing, which is why the expected row numbers have gaps.
    const QString script = uR"(
import sys, openpyxl
for f in sys.argv[1:]:
    ws = openpyxl.load_workbook(f).active
    print('merged', ' '.join(sorted(str(m) for m in ws.merged_cells.ranges)))
    for row in ws.iter_rows():
        cells = [c for c in row if c.value is not None]
        if cells:
            print(str(row[0].row) + ': ' + '|'.join(
                (c.value.strftime('%d.%m.%Y') if c.data_type == 'd' else str(c.value)) + '/' + c.data_type
                + ('*' if c.font.b else '') for c in row if c.value is not None))
)"_qs;
    QProcess py;
    // Python puts what follows the -c script into sys.argv[1:], so the files are read and printed
    // in the order given.
    py.start(u"/usr/bin/python3"_qs, QStringList{u"-c"_qs, script} + files);
    // A start failure, a timeout of one minute or a non-zero exit code returns the error output as
    // a single element. The caller's QCOMPARE then fails and shows Python's own message next to
    // the expected rows.
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        return {QString::fromUtf8(py.readAllStandardError())};
    // Without SkipEmptyParts the newline after the last printed line would add an empty element
    // and break the comparison.
    return QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Runs one operation in its own transaction, committed only when it succeeds.
template<typename F>
void inTransaction(Db &d, F f)
{
    // The guard is declared after the transaction and so is destroyed before it. When f throws,
    // commit() is skipped and the exception goes on to the caller; the tests for refused and
    // failed operations rely on exactly this path.
    db::Transaction tr(d.dm->pFIBdbUrv);
    db::TransactionGuard g(tr);
    // The operation gets the connection and the open transaction from here and does not commit by
    // itself, so all its statements stand or fall together.
    f(d.dm->pFIBdbUrv, tr);
    g.commit();
}

// Arguments for a plain issue to the same named holder; a test changes just the fields it is
// about, such as takenFrom or holder.lost, before passing them on.
ps::IssueArgs issueArgs(int uid, int cliN, int level)
{
    ps::IssueArgs a;
    a.userId = uid;
    a.cliN = cliN;
    a.holder.fName = u"Сидоров"_qs;
    a.holder.sName = u"Иван"_qs;
    a.holder.mName = u"Петрович"_qs;
    a.holder.kind = 1;
    a.holder.kindName = u"Сотрудник"_qs;
    a.holder.dateKd = kNow.date();
    a.level = level;
    // For kNow this gives 28.02.2025 14:37: the day comes from yearAfter, the time is written to
    // the minute. Lifecycle reads the same value back from CLI_EXPIRE.
    a.expiry = QDateTime(ps::yearAfter(kNow).date(), QTime(14, 37));
    a.now = kNow;
    a.oper = kOper;
    return a;
}

} // namespace

// Each test builds its own Db, so rows do not carry over from one test to the next. What the tests
// do share is process-wide state: the G... globals and the fixed clock, which a test sets before
// making its window and puts back at the end.
class TstPasses : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and each data row, also when a
    // check has failed. The optional lets the guard be created and destroyed that often inside an
    // object that lives for the whole run.
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void codeFromHex_data()
    {
        // The data function runs first and fills the table; codeFromHex then runs once a row.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("code");   // 0 = refused
        QTest::newRow("short") << u"1A"_qs << qint64(26);
        // Eight hexadecimal digits fill 32 bits and are read as a signed number, so all bits set
        // give -1. A negative code is therefore a valid one, and a test for "greater than 0" would
        // turn such cards away.
        QTest::newRow("eight digits, negative") << u"FFFFFFFF"_qs << qint64(-1);
        // Well-formed digits, but 0 is no card code, so the result is the same as for unreadable
        // text.
        QTest::newRow("zero") << u"00000000"_qs << qint64(0);
        // One digit more than 32 bits can hold: refused rather than cut to its last eight digits.
        QTest::newRow("nine digits") << u"123456789"_qs << qint64(0);
        QTest::newRow("garbage") << u"#ZZ"_qs << qint64(0);
        QTest::newRow("empty") << QString() << qint64(0);
        // This is the text the registration window puts into its code field when no card has been
        // read, so it can reach the parser as if it were input.
        QTest::newRow("no card text") << u"Нет карты"_qs << qint64(0);
    }
    void codeFromHex()
    {
        QFETCH(QString, text);
        QFETCH(qint64, code);
        // The result is an optional; value_or(0) turns a refusal into the 0 the table uses for it.
        const auto got = ps::codeFromHex(text);
        QCOMPARE(got.value_or(0), code);
    }

    // A registered card is free, opens nothing and is valid one year; the key of the new row is
    // taken in the same transaction, so its validity row is written with it.
    void registerWritesCardAndValidity()
    {
        // The lambda carries the new card's number out through n, because inTransaction returns
        // nothing.
        Db d;
        int n = 0;
        inTransaction(d, [&](auto &c, auto &tr) { n = ps::registerCard(c, tr, 0x1A2B, u"1A2B"_qs, QDate(2024, 2, 29)); });
        QVERIFY(n > 0);
        QCOMPARE(d.scalar(u"select F_NAME from CLITAB where N = :n"_qs, {{u"n"_qs, n}}).toString(), ps::FreeCardName);
        // count() hands back the number the query selects, here a level and not a number of rows.
        // Level 32 is the one that opens nothing.
        QCOMPARE(d.count(u"select LEVEL_KD from CLITAB where N = :n"_qs, {{u"n"_qs, n}}), 32);
        // 29.02.2024 plus one year is 28.02.2025. Registration is given a day without a time, so
        // the end is at midnight, unlike an issue, whose expiry carries its own time.
        QCOMPARE(d.scalar(u"select EXPDATETIME from CLI_EXPIRE where CLI_N = :n"_qs, {{u"n"_qs, n}}).toDateTime(),
                 QDateTime(QDate(2025, 2, 28), QTime(0, 0)));

        // The same code again, and code 0: refused, nothing added.
        for (qint64 code : {qint64(0x1A2B), qint64(0)}) {
            try {
                // The text and the date differ from the first registration, so the code alone can
                // be the cause of the refusal.
                inTransaction(d, [&](auto &c, auto &tr) { ps::registerCard(c, tr, code, u"X"_qs, QDate(2024, 3, 1)); });
                // Reached only if registerCard returned normally; QFAIL marks the test as failed
                // and leaves the function.
                QFAIL("registered");
            } catch (const ps::Refused &r) {
                QVERIFY(!r.text().isEmpty());
                // The wording is fixed for the duplicate, since the operator reads it; for code 0
                // it is enough that there is some text.
                if (code != 0)
                    QCOMPARE(r.text(), u"Ошибка! Карта с таким кодом уже зарегистрирована!"_qs);
            }
        }
        // Both tables are counted, because a refusal that came after the card insert could
        // otherwise leave a card without its validity row, or the reverse.
        QCOMPARE(d.count(u"select count(*) from CLITAB"_qs), 1);
        QCOMPARE(d.count(u"select count(*) from CLI_EXPIRE"_qs), 1);
    }

    // Re-coding is the way back for a card marked lost: it gets a new code and is free again with
    // LOST_KD reset to 0.
    void recodeTurnsLostCardFree()
    {
        Db d;
        d.addCard(7, 100, 32);
        // The lost state is written straight into the table, so this test does not depend on
        // reportLost or replace.
        d.exec(u"update CLITAB set F_NAME = 'Карта утеряна (неисправна)', LOST_KD = '2' where N = 7"_qs);
        // Card 8 holds code 200 and is the one the second re-coding runs into.
        d.addCard(8, 200, 32);
        inTransaction(d, [&](auto &c, auto &tr) { ps::recodeCard(c, tr, 7, 300, u"12C"_qs); });
        // Four columns are joined into one text, so one comparison covers them. 12C is 300 in
        // hexadecimal: both forms of the code have to change together.
        QCOMPARE(d.scalar(u"select F_NAME||'/'||CODE||'/'||NUM_KD||'/'||LOST_KD from CLITAB where N = 7"_qs).toString(),
                 u"Свободная карта/300/12C/0"_qs);
        // C8 is 200, the code of card 8. Uniqueness is kept on re-coding just as on registration,
        // and the refusal is an exception, so nothing is committed.
        QVERIFY_THROWS_EXCEPTION(ps::Refused, inTransaction(d, [&](auto &c, auto &tr) {
                                     ps::recodeCard(c, tr, 7, 200, u"C8"_qs);
                                 }));
    }

    // Issue, block, unblock, replace, annul, lost: after each step the card rows, the
    // employee's pass columns and the history as a table.
    void lifecycle()
    {
        Db d;
        // Employee 1 starts without a card and goes through the whole cycle; every step below
        // builds on the rows the step before it has committed, so the order cannot be changed.
        d.addEmployee(1, u"Сидоров"_qs, 1, 0);
        d.addEmployee(2, u"Другой"_qs, 1, 0, 10);   // holds card 10 before the issue
        d.addCard(10, 1000, 32);
        d.addCard(11, 1100, 32);
        // Holder's name and level in one text: "Сидоров/5" is an issued card, "Сидоров/32" a
        // blocked one, and a free or lost card has its own wording in place of the name.
        auto card = [&](int n) {
            return d.scalar(u"select F_NAME||'/'||LEVEL_KD from CLITAB where N = :n"_qs, {{u"n"_qs, n}}).toString();
        };
        // Card number, status, kept level and LOST_KD. Status is 0 without a card, 1 with a
        // working one and 2 when blocked. In SQL a NULL makes the whole joined text NULL, hence
        // the coalesce around the columns that may be empty.
        auto emp = [&](int u) {
            return d.scalar(u"select coalesce(CLI_N, 0)||'/'||CARD_STS||'/'||coalesce(LEVEL_KD, '-')||'/'||"
                            "coalesce(LOST_KD, '-') from PERSONNEL where USER_ID = :u"_qs,
                            {{u"u"_qs, u}})
                .toString();
        };
        // One history row is employee/card/status/open or closed/reason/operator who closed it,
        // with "-" for NULL. The rows come in HIST_ID order, so a new row is the last one, and
        // they are read in a transaction of their own, after the operation has committed.
        auto hist = [&] {
            db::Transaction tr(d.tdb.connection());
            db::Query q(d.tdb.connection(), tr,
                        u"select USER_ID, CLI_N, CARD_STS, iif(DATE_END is null, 'open', 'closed'), "
                        "coalesce(REASON, '-'), coalesce(FIO_OPER_END, '-') from HIST_PCARD order by HIST_ID"_qs);
            q.exec();
            QStringList rows;
            while (q.next())
                rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                    q.value(3).toString(), q.value(4).toString(), q.value(5).toString()}
                            .join(u'/');
            return rows.join(u' ');
        };

        auto first = issueArgs(1, 10, 5);
        first.takenFrom = 2;   // the operator agreed to take it from him
        inTransaction(d, [&](auto &c, auto &tr) { ps::issue(c, tr, first); });
        QCOMPARE(card(10), u"Сидоров/5"_qs);
        // Card 10, working, no kept level: LEVEL_KD of the employee is filled just while the card
        // is blocked, the level in force stands on the card.
        QCOMPARE(emp(1), u"10/1/-/0"_qs);
        QCOMPARE(emp(2), u"0/0/-/-"_qs);   // the former holder lost it
        QCOMPARE(d.scalar(u"select EXPDATETIME from CLI_EXPIRE where CLI_N = 10"_qs).toDateTime(),
                 QDateTime(QDate(2025, 2, 28), QTime(14, 37)));
        // Taking the card from employee 2 leaves no row for him here: his part of the history was
        // never opened in this test, and the issue writes the new holder's row alone.
        QCOMPARE(hist(), u"1/10/1/open/-/-"_qs);

        // Blocking moves the level: 5 goes from the card to the employee's LEVEL_KD and is
        // returned, and the card drops to 32. The holder's name and card number stay, which is
        // what lets unblocking undo it.
        inTransaction(d, [&](auto &c, auto &tr) { QCOMPARE(ps::block(c, tr, 1, 10, kNow, kOper), 5); });
        QCOMPARE(card(10), u"Сидоров/32"_qs);
        QCOMPARE(emp(1), u"10/2/5/0"_qs);
        // The reverse move: 5 goes back to the card and the kept level is emptied.
        inTransaction(d, [&](auto &c, auto &tr) { QCOMPARE(ps::unblock(c, tr, 1, 10, kNow, kOper, kOper), 5); });
        QCOMPARE(card(10), u"Сидоров/5"_qs);
        QCOMPARE(emp(1), u"10/1/-/0"_qs);
        // Each change of status closes the open row and opens another: issued (1), blocked (2),
        // issued again (1). That leaves one open row, the one for the current state.
        QCOMPARE(hist(), u"1/10/1/closed/-/Оператор А.А. 1/10/2/closed/-/Оператор А.А. 1/10/1/open/-/-"_qs);

        // Card 11 takes the place of card 10, at another level, so that 5 and 7 show which card a
        // value came from. The lost value set here is the one the employee's row must hold
        // afterwards.
        auto rep = issueArgs(1, 11, 7);
        rep.holder.lost = 1;
        inTransaction(d, [&](auto &c, auto &tr) { ps::replace(c, tr, rep, 10, u"0"_qs); });
        // The replaced card does not become free: it is marked lost at level 32 and has to be
        // re-coded before it can be used again.
        QCOMPARE(card(10), u"Карта утеряна (неисправна)/32"_qs);
        QCOMPARE(card(11), u"Сидоров/7"_qs);
        QCOMPARE(emp(1), u"11/1/-/1"_qs);
        // Only the tail is compared, as the earlier rows stay. The reason "0" passed to replace
        // stands on the row it closes; the row it opens has none yet.
        QVERIFY(hist().endsWith(u"1/10/1/closed/0/Оператор А.А. 1/11/1/open/-/-"_qs));

        // A card marked lost is not issued again until it is re-coded.
        d.addEmployee(3, u"Третий"_qs, 1, 0);
        // Card 10 still carries the lost mark from the replacement, so this issue must be refused
        // before anything is written for employee 3.
        QVERIFY_THROWS_EXCEPTION(ps::Refused,
                                 inTransaction(d, [&](auto &c, auto &tr) { ps::issue(c, tr, issueArgs(3, 10, 5)); }));
        QCOMPARE(emp(3), u"0/0/-/-"_qs);

        // Annulment is the other way to give up a card: the card itself is in order, so it goes
        // straight back to the free ones.
        inTransaction(d, [&](auto &c, auto &tr) { ps::annul(c, tr, 1, 11, 1, u"Сотрудник"_qs, kNow, kOper); });
        QCOMPARE(card(11), u"Свободная карта/32"_qs);
        // The card and the status are cleared, but LOST_KD keeps its 1 from the replacement.
        QCOMPARE(emp(1), u"0/0/-/1"_qs);
        QVERIFY(hist().endsWith(u"1/11/1/closed/-/Оператор А.А."_qs));

        // An annulled card can be issued again at once, without re-coding, in contrast to card 10
        // above.
        inTransaction(d, [&](auto &c, auto &tr) { ps::issue(c, tr, issueArgs(1, 11, 3)); });
        inTransaction(d, [&](auto &c, auto &tr) {
            ps::reportLost(c, tr, 1, 11, 1, u"Сотрудник"_qs, kNow.date(), kNow, kOper);
        });
        QCOMPARE(card(11), u"Карта утеряна (неисправна)/32"_qs);
        // The first two fields say that he holds no card; the kept level and LOST_KD are left out
        // of this check.
        QCOMPARE(emp(1).left(4), u"0/0/"_qs);
        // The reason tells the endings apart: "1" for a card reported lost, "-" for an annulment,
        // and for a replacement whatever the caller passed.
        QVERIFY(hist().endsWith(u"1/11/1/closed/1/Оператор А.А."_qs));
    }

    // The history row is the issue's last statement: when it fails, neither the card, the
    // employee, the former holder nor the validity has changed.
    void failedIssueChangesNothing()
    {
        Db d;
        d.addEmployee(1, u"Сидоров"_qs, 1, 0);
        d.addEmployee(2, u"Другой"_qs, 1, 0, 10);
        d.addCard(10, 1000, 32);
        // From here an insert into HIST_PCARD raises a database error. The other statements of the
        // issue go through first, so there is something to roll back.
        d.failOn(u"HIST_PCARD"_qs, u"insert"_qs);
        auto a = issueArgs(1, 10, 5);
        // With a former holder the issue touches two employees, and both have to be unchanged
        // afterwards.
        a.takenFrom = 2;
        // db::Error and not ps::Refused: the database failed, no rule of the operation was broken.
        QVERIFY_THROWS_EXCEPTION(db::Error, inTransaction(d, [&](auto &c, auto &tr) { ps::issue(c, tr, a); }));
        QCOMPARE(d.scalar(u"select F_NAME||'/'||LEVEL_KD from CLITAB where N = 10"_qs).toString(),
                 u"Свободная карта/32"_qs);
        // The whole expected state is in the condition, so the count is 1 when the row is
        // untouched and 0 otherwise.
        QCOMPARE(d.count(u"select count(*) from PERSONNEL where USER_ID = 1 and CLI_N is null and CARD_STS = 0"_qs), 1);
        QCOMPARE(d.count(u"select count(*) from PERSONNEL where USER_ID = 2 and CLI_N = 10"_qs), 1);
        QCOMPARE(d.count(u"select count(*) from CLI_EXPIRE"_qs), 0);
    }

    // An empty, 0 or 32 kept level gives level 1 on unblocking.
    void unblockDefaultLevel()
    {
        // A bare QVariant is bound as NULL. 32 is the level of a blocked card: giving it back
        // would leave the card "unblocked" but opening nothing, so it is treated like a missing
        // level. Each value gets a new database.
        for (const QVariant &kept : {QVariant(), QVariant(0), QVariant(32)}) {
            Db d;
            d.addEmployee(1, u"Сидоров"_qs, 1, 0, 10);
            d.addCard(10, 1000, 32);
            // The blocked state is written directly, since ps::block would store the card's real
            // level here.
            d.exec(u"update PERSONNEL set CARD_STS = 2, LEVEL_KD = :l where USER_ID = 1"_qs, {{u"l"_qs, kept}});
            // The returned level is checked here and the level on the card below: the caller must
            // be told the same value as the one stored.
            inTransaction(d, [&](auto &c, auto &tr) { QCOMPARE(ps::unblock(c, tr, 1, 10, kNow, kOper, kOper), 1); });
            QCOMPARE(d.count(u"select LEVEL_KD from CLITAB where N = 10"_qs), 1);
        }
    }

    // From the employee card with a typed code: the issue is stored and said; a replacement
    // whose last statement fails says so, stores nothing and the form shows the stored pass.
    void cardWindowIssueThenFailedReplacement()
    {
        Db d;
        d.addDepartment(10, u"Цех"_qs);
        d.addEmployee(1, u"Сидоров"_qs, 10, 0);
        // The codes are written in hexadecimal to match the typed texts: 0x1000 is 4096 and 0x1100
        // is 4352.
        d.addCard(10, 0x1000, 32);
        d.addCard(11, 0x1100, 32);
        common::setFixedNow(kNow);
        GManualEntry = true;
        // Messages are gathered here instead of waiting for a click, and the test asks for them
        // afterwards.
        core::MessageScript script;
        {
            // The inner block ends the window's life before the globals and the clock are put
            // back.
            TFUserCard c;
            QVERIFY(c.loadEmployee(1));
            c.ManualCreate();
            c.ChManual->click();
            // Fills both code fields and prepares the answer to the TFGetCard dialog: level 6,
            // then confirm. It has to run before the click, because the click does not return
            // until the dialog is closed.
            auto typeAndConfirm = [&](const QString &hex, const QString &dec) {
                c.EHex->setText(hex);
                c.EDec->setText(dec);
                answerNext<TFGetCard>([](TFGetCard *g) {
                    g->SpinLevel->setValue(6);
                    g->BitBtn1Click();
                });
            };
            // A typed decimal code that does not match the hexadecimal one is no card.
            c.EHex->setText(u"1000"_qs);
            // 1000 in hexadecimal is 4096, not 12. No dialog answer is prepared, as the mismatch
            // has to stop the issue before TFGetCard opens.
            c.EDec->setText(u"12"_qs);
            c.BBGetClick();
            QVERIFY(script.contains(u"Нет карты!"_qs));

            typeAndConfirm(u"1000"_qs, u"4096"_qs);
            c.BBGetClick();
            QVERIFY(script.contains(u"Карта выдана."_qs));
            QCOMPARE(d.scalar(u"select CLI_N||'/'||CARD_STS from PERSONNEL where USER_ID = 1"_qs).toString(), u"10/1"_qs);
            // The 6 chosen in the dialog, not a default of the window or of the card.
            QCOMPARE(d.count(u"select LEVEL_KD from CLITAB where N = 10"_qs), 6);
            // Dates nobody typed stay empty, on the employee and on his card.
            QVERIFY(c.DEIsDat->isBlank());
            QVERIFY(c.DEBrs->isBlank());
            QVERIFY(d.scalar(u"select P_ISSUEDAY from PERSONNEL where USER_ID = 1"_qs).isNull());
            QVERIFY(d.scalar(u"select DATE_BRS from PERSONNEL where USER_ID = 1"_qs).isNull());
            QVERIFY(d.scalar(u"select ISSUEDAY from CLITAB where N = 10"_qs).isNull());
            QVERIFY(d.scalar(u"select DATE_BRS from CLITAB where N = 10"_qs).isNull());

            // Set after the first issue has been stored, so just the replacement meets the error.
            d.failOn(u"HIST_PCARD"_qs, u"insert"_qs);
            // Emptied so that the check below cannot be met by a message from the issue.
            script.clear();
            typeAndConfirm(u"1100"_qs, u"4352"_qs);
            c.BBChangeClick();
            QVERIFY(script.contains(u"Операция не выполнена!"_qs));
            // The window must not keep the new code it was typing towards: it goes back to card
            // 10, the one the database still has for him.
            QCOMPARE(c.ECHex->text(), u"1000"_qs);
            QCOMPARE(c.CliN, 10);
            // LOST_KD is still 0: whatever the replacement had already written to the employee
            // went back with the rest.
            QCOMPARE(d.scalar(u"select CLI_N||'/'||LOST_KD from PERSONNEL where USER_ID = 1"_qs).toString(), u"10/0"_qs);
            QCOMPARE(d.scalar(u"select F_NAME from CLITAB where N = 10"_qs).toString(), u"Сидоров"_qs);
            QCOMPARE(d.scalar(u"select F_NAME from CLITAB where N = 11"_qs).toString(), ps::FreeCardName);
        }
        GManualEntry = false;
        common::setFixedNow(QDateTime());
    }

    // Registration window: a code read through the reader is saved with its validity row; the
    // same card read again is refused with its message; a zero or disagreeing typed code is
    // never written.
    void regCardThroughReader()
    {
        Db d;
        // The settings are written before TFRegCard is made, because the window starts its reader
        // while it is being built; FStart is checked right after.
        d.ini->writeString(u"Считыватель"_qs, u"Порт"_qs, u"/dev/ttyUSB0"_qs);
        d.ini->writeString(u"Считыватель"_qs, u"Тип"_qs, u"U-Prox"_qs);
        d.ini->writeString(u"Считыватель"_qs, u"Режим"_qs, u"3"_qs);
        common::ReaderLine::clear();
        common::testing::FakeCardReader reader;
        core::MessageScript script;
        TFRegCard w;
        QVERIFY(w.Reader->FStart);
        auto readAndSave = [&] {
            // The characters from ':' to '?' are ASCII 0x3A to 0x3F. Their low four bits are A to
            // F, which gives the ABCDEF expected in the window.
            reader.receive("#01:;<=>?5\r\n");
            // The timer's handler is called directly, so the test does not have to wait for the
            // polling interval.
            w.Reader->Timer1Timer();
            QCOMPARE(w.EHex->text(), u"ABCDEF"_qs);
            QVERIFY(w.BBSave->isEnabled());
            w.BBSaveClick();
        };
        readAndSave();
        // 11259375 is ABCDEF in decimal. The join gives a row only if the card has its validity
        // row as well, so a count of 1 proves both.
        QCOMPARE(d.count(u"select count(*) from CLITAB c join CLI_EXPIRE e on e.CLI_N = c.N "
                         "where c.CODE = 11259375 and c.NUM_KD = 'ABCDEF' and c.LEVEL_KD = 32"_qs),
                 1);
        // After saving, the field returns to its "no card" text, so a second click cannot save the
        // same code again, and the next card can be read.
        QCOMPARE(w.EHex->text(), u"Нет карты"_qs);
        QVERIFY(script.texts().isEmpty());

        readAndSave();
        // The whole list is compared: exactly one message, and it comes from the operation's
        // refusal, not from the window.
        QCOMPARE(script.texts(), QStringList{u"Ошибка! Карта с таким кодом уже зарегистрирована!"_qs});
        QCOMPARE(d.count(u"select count(*) from CLITAB"_qs), 1);

        w.ChManual->click();
        // Three ways to be wrong: a zero code whose two forms agree, 1A (26) against 999, and a
        // decimal field that is no number. All end in the same message, given before the database
        // is asked.
        for (const auto &[hex, dec] : {std::pair{u"00000000"_qs, u"0"_qs}, std::pair{u"1A"_qs, u"999"_qs},
                                       std::pair{u"1A"_qs, u"abc"_qs}}) {
            script.clear();
            w.EHex->setText(hex);
            w.EDec->setText(dec);
            w.BBSaveClick();
            QCOMPARE(script.texts(), QStringList{u"Неверный код карты! Запись не возможна."_qs});
        }
        QCOMPARE(d.count(u"select count(*) from CLITAB"_qs), 1);
    }

    // The stock: read through the reading transaction, the filter to lost cards, a re-coding
    // through the registration window, and the search dialog whose two fields do not empty each
    // other.
    void stockFilterRecodeAndSearch()
    {
        Db d;
        d.addCard(6, 100, 32);
        d.addCard(7, 200, 32);
        d.exec(u"update CLITAB set F_NAME = 'Карта утеряна (неисправна)' where N = 7"_qs);
        core::MessageScript script;
        TFFreeCard w;
        // The list is already open when the constructor returns.
        QCOMPARE(w.QFreeCard->recordCount(), 2);
        QCOMPARE(d.writeTransactionsOfDataModule(), 0);   // a list to read holds no write transaction
        // Filter kind 2 shows the lost cards and 0, used further down, shows all of them.
        w.setFilterKind(2);
        QCOMPARE(w.QFreeCard->recordCount(), 1);
        QCOMPARE(w.QFreeCard->field(u"N"_qs).toInt(), 7);
        // The answer for the registration window is prepared before the menu action opens it. 12C
        // and 300 are the same code, so the check of the two fields lets it pass.
        answerNext<TFRegCard>([](TFRegCard *r) {
            r->ChManual->click();
            r->EHex->setText(u"12C"_qs);
            r->EDec->setText(u"300"_qs);
            r->BBSaveClick();
        });
        // "Заменить исправной" from the grid's pop-up menu.
        QVERIFY(w.DBGrid1->actions().contains(w.NChange));
        // The action works on the grid's current row; with the filter on, card 7 is the one row
        // there.
        w.NChange->trigger();
        QCOMPARE(d.scalar(u"select F_NAME||'/'||CODE from CLITAB where N = 7"_qs).toString(), u"Свободная карта/300"_qs);
        w.setFilterKind(0);
        QCOMPARE(w.QFreeCard->recordCount(), 2);
        w.DBNavigator1->button(core::DbNavigator::Last)->click();
        // Rows count from 0, so the last of two is row 1.
        QCOMPARE(w.QFreeCard->currentRow(), 1);
        w.DBNavigator1->button(core::DbNavigator::First)->click();
        QCOMPARE(w.QFreeCard->currentRow(), 0);

        TFFindCard f;
        // Real key presses are used because QLineEdit sends textEdited for them and not for
        // setText. The dialog has to tell what the user types from what it writes or clears
        // itself.
        QTest::keyClicks(f.EDec, u"5"_qs);
        QTest::keyClicks(f.EHex, u"1A"_qs);
        QCOMPARE(f.EHex->text(), u"1A"_qs);
        QVERIFY(f.RBHex->isChecked());
        // Typing in one field empties the other and selects its radio button. If that clearing
        // counted as typing, it would come back and empty the field in use, so both directions are
        // tried.
        QCOMPARE(f.EDec->text(), QString());
        QTest::keyClicks(f.EDec, u"26"_qs);
        QCOMPARE(f.EDec->text(), u"26"_qs);
        QVERIFY(f.RBDec->isChecked());
        QCOMPARE(f.EHex->text(), QString());
    }

    // The stock's workbook list: only while the list is open; the shown rows in their shown
    // order, with the filter in force; codes stay texts; a title click sorts by its own column.
    void stockWorkbookList()
    {
        Db d;
        common::setFixedNow(kNow);
        d.addCard(6, 300, 32);
        d.addCard(7, 200, 32);
        d.addCard(8, 100, 32);
        // These texts look like numbers: as numbers 007 would lose its zeros and 12E45 would
        // become a power of ten. They also sort differently from the codes: 6, 8, 7 by NUM_KD, but
        // 8, 7, 6 by CODE.
        d.exec(u"update CLITAB set NUM_KD = '007' where N = 6"_qs);
        d.exec(u"update CLITAB set NUM_KD = '12E45' where N = 7"_qs);
        d.exec(u"update CLITAB set NUM_KD = '0A' where N = 8"_qs);
        d.exec(u"update CLITAB set F_NAME = 'Карта утеряна (неисправна)' where N in (7, 8)"_qs);
        QTemporaryDir dir;
        GReportsPath = dir.path() + u'/';
        core::MessageScript script;
        core::ReportOpenScript opener;
        TFFreeCard w;
        // The grid is made before the list is read: only the list's own columns show.
        QVERIFY(w.DBGrid1->isColumnHidden(w.QFreeCard->fieldIndex(u"N"_qs)));
        QVERIFY(!w.DBGrid1->isColumnHidden(w.QFreeCard->fieldIndex(u"CODE"_qs)));
        w.DBGrid1TitleClick(w.QFreeCard->fieldIndex(u"NUM_KD"_qs));
        // '007' comes first as text, so card 6 leads; by CODE it would be last with 300.
        QCOMPARE(w.QFreeCard->fieldAt(0, u"N"_qs).toInt(), 6);
        const QString all = w.SBPrintClick();
        w.setFilterKind(2);
        w.DBGrid1TitleClick(w.QFreeCard->fieldIndex(u"CODE"_qs));
        const QString lost = w.SBPrintClick();
        // Both lists have the same name. The second gets a number instead of overwriting the
        // first, which may still be open.
        QCOMPARE(lost, dir.filePath(u"Список свободных карт (2).xlsx"_qs));
        QCOMPARE(opener.opened(), (QStringList{all, lost}));
        QVERIFY(script.texts().isEmpty());
        const QString header = u"3: Код карты (dec)/s*|Код карты (hex)/s*|Тип карты/s*"_qs;
        // The title is in row 1, the header in row 3, the cards from row 4. The date follows after
        // one empty row, so it moves with the number of cards: row 8 after three, row 7 after two.
        QCOMPARE(readBack({all, lost}),
                 (QStringList{u"merged A1:C1"_qs, u"1: Список свободных карт/s*"_qs, header,
                              u"4: 300/s|007/s|Свободная карта/s"_qs,
                              u"5: 100/s|0A/s|Карта утеряна (неисправна)/s"_qs,
                              u"6: 200/s|12E45/s|Карта утеряна (неисправна)/s"_qs, u"8: 29.02.2024/d"_qs,
                              u"merged A1:C1"_qs, u"1: Список свободных карт/s*"_qs, header,
                              u"4: 100/s|0A/s|Карта утеряна (неисправна)/s"_qs,
                              u"5: 200/s|12E45/s|Карта утеряна (неисправна)/s"_qs, u"7: 29.02.2024/d"_qs}));

        // A reports folder that cannot be written: said so, nothing handed on.
        QFile blocker(dir.filePath(u"file"_qs));
        // A plain file stands where the folder should be, so creating anything below it fails
        // whatever rights the test runs with.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        GReportsPath = blocker.fileName() + u'/';
        QCOMPARE(w.SBPrintClick(), QString());
        QCOMPARE(script.texts().size(), 1);
        QVERIFY(script.texts().first().startsWith(u"Не удалось сохранить отчет"_qs));
        // Still the two files from before: a report that was not saved is not opened.
        QCOMPARE(opener.opened().size(), 2);
        GReportsPath.clear();
        common::setFixedNow(QDateTime());
    }

    // The validity list as a workbook: refused before a list is chosen; the chosen list in the
    // order of the clicked title, its texts kept as typed, the title saying which list it is.
    void expiryWorkbookList()
    {
        Db d;
        common::setFixedNow(QDateTime(QDate(2024, 3, 10), QTime(15, 0)));
        d.addEmployee(1, u"Яковлев"_qs, 1, 0, 10, u"007"_qs);
        d.addEmployee(2, u"Андреев"_qs, 1, 0, 11, u"12E45"_qs);
        d.addEmployee(3, u"Борисов"_qs, 1, 0, 12, u"100"_qs);
        d.addCard(10, 1000, 5);
        d.addCard(11, 1100, 5);
        // Level 32 does not keep a card out of the list: Борисов is expected among the expired
        // ones.
        d.addCard(12, 1200, 32);
        // Card 10 alone has a department, so the expected rows of the other two employees end
        // after the personnel number.
        d.exec(u"update CLITAB set DEPAR = 'Цех 1' where N = 10"_qs);
        d.exec(u"insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (10, '2024-03-01 08:30')"_qs);
        d.exec(u"insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (11, '2024-03-12 00:00')"_qs);
        d.exec(u"insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (12, '2024-03-02 00:00')"_qs);
        QTemporaryDir dir;
        GReportsPath = dir.path() + u'/';
        core::MessageScript script;
        core::ReportOpenScript opener;
        TFTermin w;
        // Choosing the kind of list is not enough: until BBFiltrClick has read it, the export
        // refuses and returns an empty path.
        w.RBEnd->click();
        QCOMPARE(w.BBExcelClick(), QString());
        QCOMPARE(script.texts(), QStringList{u"Сначала выберите данные!"_qs});
        w.BBFiltrClick();
        const QString byName = w.BBExcelClick();
        // Sorted as text, 007 comes before 100, so Яковлев moves ahead of Борисов, who leads by
        // name.
        w.DBGridUTitleBtnClick(w.QTerm->fieldIndex(u"TABN"_qs));
        const QString byTabn = w.BBExcelClick();
        w.RBDay->click();
        // Five days from 10.03.2024 take in the card ending on 12.03 and leave out the two that
        // have already run out.
        w.SE->setValue(5);
        w.BBFiltrClick();
        const QString soon = w.BBExcelClick();
        QVERIFY(w.DBGridU->isColumnHidden(w.QTerm->fieldIndex(u"USER_ID"_qs)));
        QCOMPARE(QFileInfo(soon).fileName(),
                 u"Список сотрудников, у которых срок действия карты истекает в течение 5 дней.xlsx"_qs);
        QCOMPARE(opener.opened(), (QStringList{byName, byTabn, soon}));
        // Still just the refusal from the start: the three exports gave no message.
        QCOMPARE(script.texts().size(), 1);
        QCOMPARE(w.PBar1->value(), 0);
        const QString title = u"merged A1:E1 A2:E2"_qs;
        const QString a1 = u"1: Список сотрудников, у которых срок действия/s*"_qs;
        const QString header = u"4: № п/п/s*|ФИО/s*|Действительна до/s*|Таб.№/s*|Подразделение/s*"_qs;
        const QString yak = u"|Яковлев Иван Петрович/s|01.03.2024 08:30/s|007/s|Цех 1/s"_qs;
        const QString bor = u"|Борисов Иван Петрович/s|02.03.2024 00:00/s|100/s"_qs;
        const QString andr = u"|Андреев Иван Петрович/s|12.03.2024 00:00/s|12E45/s"_qs;
        // The number in the first column is the one real number in a row. It counts from 1 in the
        // order shown, so it does not travel with the employee when the sorting changes. The two
        // title lines take rows 1 and 2, the header row 4.
        QCOMPARE(readBack({byName, byTabn, soon}),
                 (QStringList{title, a1, u"2: карт уже истек/s*"_qs, header, u"5: 1/n"_qs + bor, u"6: 2/n"_qs + yak,
                              title, a1, u"2: карт уже истек/s*"_qs, header, u"5: 1/n"_qs + yak, u"6: 2/n"_qs + bor,
                              title, a1, u"2: карты истекает в течение 5 дней/s*"_qs, header,
                              u"5: 1/n"_qs + andr}));
        GReportsPath.clear();
        common::setFixedNow(QDateTime());
    }

    // "Продлить всем" with unblocking over the expired list: a blocked card gets its level back
    // and the new end; a dismissed employee is listed, but his card is neither extended nor
    // unblocked, by the window or when asked directly.
    void extensionSkipsDismissed()
    {
        Db d;
        common::setFixedNow(QDateTime(QDate(2024, 3, 10), QTime(15, 0)));
        // An employee whose CLI_KIND equals this value counts as dismissed; employee 2 gets it
        // below.
        GFireKind = 9;
        d.addEmployee(1, u"Активный"_qs, 1, 0, 10);
        d.addEmployee(2, u"Уволенный"_qs, 1, 0, 11);
        // Both are blocked with the same kept level, so the one difference between them is the
        // dismissal.
        d.exec(u"update PERSONNEL set CARD_STS = 2, LEVEL_KD = 7 where USER_ID in (1, 2)"_qs);
        d.exec(u"update PERSONNEL set CLI_KIND = 9 where USER_ID = 2"_qs);
        d.addCard(10, 1000, 32);
        d.addCard(11, 1100, 32);
        d.exec(u"insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (10, '2024-03-01 00:00')"_qs);
        d.exec(u"insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (11, '2024-03-01 00:00')"_qs);
        core::MessageScript script;
        {
            TFTermin w;
            w.RBEnd->setChecked(true);
            w.BBFiltrClick();
            QCOMPARE(w.QTerm->recordCount(), 2);
            // The dialog for the new end date is answered from here; the answer must be waiting
            // before BBAllClick opens it.
            answerNext<TFParTermin>([](TFParTermin *p) {
                p->DE1->setDate(QDate(2024, 6, 1));
                p->BBDoItClick();
            });
            w.BBAllClick(true);
        }
        // Level, status and end date in one text. The first 15 characters reach to the end of the
        // date; the time after it is cut off.
        QCOMPARE(d.scalar(u"select c.LEVEL_KD||'/'||p.CARD_STS||'/'||e.EXPDATETIME from PERSONNEL p "
                          "join CLITAB c on c.N = p.CLI_N join CLI_EXPIRE e on e.CLI_N = c.N where p.USER_ID = 1"_qs)
                     .toString()
                     .left(15),
                 u"7/1/01-JUN-2024"_qs);
        // Unblocking during the extension leaves the same kind of history row as ps::unblock does
        // on its own.
        QCOMPARE(d.count(u"select count(*) from HIST_PCARD where CLI_N = 10 and CARD_STS = 1"_qs), 1);
        // The direct call asks for unblocking too and passes 9 as the dismissed kind. It returns
        // false instead of throwing, so a run over many cards can pass over him and go on.
        inTransaction(d, [&](auto &c, auto &tr) {
            QVERIFY(!ps::extendCard(c, tr, 2, 11, QDateTime(QDate(2024, 6, 1), QTime(0, 0)), true, 9, kNow, kOper));
        });
        QCOMPARE(d.scalar(u"select c.LEVEL_KD||'/'||p.CARD_STS from PERSONNEL p join CLITAB c on c.N = p.CLI_N "
                          "where p.USER_ID = 2"_qs)
                     .toString(),
                 u"32/2"_qs);
        QCOMPARE(d.scalar(u"select EXPDATETIME from CLI_EXPIRE where CLI_N = 11"_qs).toDateTime().date(), QDate(2024, 3, 1));
        GFireKind = 0;
        common::setFixedNow(QDateTime());
    }
};

// Declared by hand here; both sets of tests are linked into one program.
int runCardHistTests(int argc, char **argv);   // tst_cardhist.cpp

int main(int argc, char **argv)
{
    // The tests open real windows, so a QApplication has to exist before the first of them.
    QApplication app(argc, argv);
    TstPasses passes;
    const int failed = QTest::qExec(&passes, argc, argv);
    // qExec returns its number of failures. The second set runs whatever the first gave, and the
    // sum is zero when both passed.
    return failed + runCardHistTests(argc, argv);
}

#include "tst_passes.moc"
