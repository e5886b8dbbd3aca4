/*
 * Runs the operator account functions through login, validation, add, save, password change,
 * delete and name lookup. Each test that needs stored operators creates its own TestDatabase,
 * which comes with operator 1 in place, so no test depends on rows left by another. Results are
 * read back in two ways: load gives rights as plain letters, while raw shows the column text as
 * stored, with the password hashed and the rights scrambled. A save also needs the state the
 * editor started from, which baseOf builds from the current row.
 */
#include "common/PasswordHash.h"
#include "common/Scrambler.h"
#include "core/Operators.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/testing/TestDatabase.h"

#include <QtTest>

using namespace core::operators;

namespace {
// The tests scramble text with this key themselves, to build a scrambled password value and to
// work out the PRIV text expected in the table.
const QByteArray kKey = common::officeScramblerKeyDefault();

struct RawRow
{
    QString f, s, m, nick, passw, priv, dep;
};

// Goes past load to the columns themselves. When no row has the code, every field stays empty, so
// a missing operator looks the same as a row of empty columns.
RawRow raw(db::Connection &conn, int code)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr,
                u"select F_NAME, S_NAME, M_NAME, NICKNAME, PASSW, PRIV, DEP from TIMEKEEPERS where CODE = :pC"_qs);
    q.setParam(u"pC"_qs, code);
    q.exec();
    RawRow r;
    // Values are matched to fields by position, so the select list and the field order of RawRow
    // must change together.
    if (q.next())
        r = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
             q.value(4).toString(), q.value(5).toString(), q.value(6).toString()};
    return r;
}

// The editor's base of an operator as his window would load him now.
EditBase baseOf(db::Connection &conn, int code)
{
    const Operator o = load(conn, code);
    // The password is left unset here: the row yields a hash, not a text that a window could show.
    OperatorEdit shown;
    shown.code = o.code;
    shown.fName = o.fName;
    shown.sName = o.sName;
    shown.mName = o.mName;
    shown.nick = o.nick;
    shown.rights = o.rights;
    shown.deps = o.deps;
    return {o, shown};
}

// An existing operator is saved only against what his editor read: there is no call that
// writes his whole row.
template<typename... Args>
constexpr bool savesWith = requires(Args &&...a) { core::operators::save(std::forward<Args>(a)...); };
// Checked while compiling: a two-argument overload of save, or a default for its base, would stop
// the build here.
static_assert(!savesWith<db::Connection &, const OperatorEdit &>);
static_assert(savesWith<db::Connection &, const OperatorEdit &, const EditBase &>);
} // namespace

class TstOperators : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loginAttempts();
    void checkEdit_data();
    void checkEdit();
    void installedSeniorLogsIn();
    void newOperatorIsHashedAndTrimmed();
    void emptyPasswordPairKeepsTheStoredOne();
    void seniorAlwaysGetsAll();
    void ownPasswordAndDelete();
    void nickTakenIgnoresCase();
};

// The count of failures lives in the LoginAttempts object, so each block starts a new one. The
// first two failures give Wrong and the third gives WrongLast.
void TstOperators::loginAttempts()
{
    // Twenty characters, the longest password checkEdit lets through, but 34 bytes in UTF-8
    // because of the Cyrillic letters.
    const QString hash = common::hashPassword(u"секрет-20-символов!!"_qs);
    {
        LoginAttempts a;
        QCOMPARE(a.check(hash, u"секрет-20-символов!!"_qs), LoginAttempts::Outcome::Accepted);
        // An accepted password is not counted, so the count holds failures alone.
        QCOMPARE(a.count(), 0);
    }
    {
        // Three wrong passwords: the third ends the dialog.
        LoginAttempts a;
        QCOMPARE(a.check(hash, u"Секрет-20-символов!!"_qs), LoginAttempts::Outcome::Wrong);   // case matters
        QCOMPARE(a.check(hash, u" секрет-20-символов!!"_qs), LoginAttempts::Outcome::Wrong);  // no trimming
        QCOMPARE(a.check(hash, QString()), LoginAttempts::Outcome::WrongLast);
        QCOMPARE(a.count(), 3);
    }
    {
        // A wrong one, then the right one, is accepted.
        LoginAttempts a;
        QCOMPARE(a.check(hash, u"x"_qs), LoginAttempts::Outcome::Wrong);
        QCOMPARE(a.check(hash, u"секрет-20-символов!!"_qs), LoginAttempts::Outcome::Accepted);
    }
    {
        // A stored hash that is not the password's, a scrambled value of an older version,
        // and an empty column all refuse every password, the scrambled text itself included.
        LoginAttempts a;
        QCOMPARE(a.check(common::hashPassword(u"other"_qs), u"test"_qs), LoginAttempts::Outcome::Wrong);
        const QString scrambled = common::XorEncode(u"test"_qs, kKey);
        QCOMPARE(a.check(scrambled, u"test"_qs), LoginAttempts::Outcome::Wrong);
        QCOMPARE(a.check(scrambled, scrambled), LoginAttempts::Outcome::WrongLast);
        // A new object, because the first one has already used up its three attempts.
        LoginAttempts b;
        // An empty column is not the hash of an empty password: nothing entered against nothing
        // stored is still refused.
        QCOMPARE(b.check(QString(), QString()), LoginAttempts::Outcome::Wrong);
    }
}

// An empty message column means that the edit passes; otherwise the exact text of the refusal is
// expected.
void TstOperators::checkEdit_data()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    QTest::newRow("fine") << "ivanov" << "Иванов" << "pw" << "pw" << "";
    QTest::newRow("empty password accepted") << "ivanov" << "" << "" << "" << "";
    QTest::newRow("empty login name") << "" << "Иванов" << "" << "" << "Не задано имя в системе! Сохранение невозможно.";
    QTest::newRow("blank login name") << "   " << "" << "" << "" << "Не задано имя в системе! Сохранение невозможно.";
    QTest::newRow("not confirmed") << "ivanov" << "" << "pw" << "pW" << "Пароль не подтверждён! Сохранение невозможно.";
    // The limit counts characters, not bytes: 20 of these letters take 40 bytes in UTF-8 and still
    // pass, while 21 are refused.
    QTest::newRow("20 characters fit") << "ivanov" << "" << QString(20, u'ж') << QString(20, u'ж') << "";
    QTest::newRow("21 characters") << "ivanov" << "" << QString(21, u'ж') << QString(21, u'ж')
                                   << "Пароль длиннее 20 символов! Сохранение невозможно.";
    QTest::newRow("login name over 25") << QString(26, u'n') << "" << "" << ""
                                        << "Имя в системе длиннее 25 символов! Сохранение невозможно.";
    QTest::newRow("surname over 64") << "n" << QString(65, u'ф') << "" << ""
                                     << "Фамилия длиннее 64 символов! Сохранение невозможно.";
}

void TstOperators::checkEdit()
{
    QFETCH(QString, nick);
    QFETCH(QString, surname);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    OperatorEdit e;
    e.nick = nick;
    e.fName = surname;
    e.password = password;
    // The qualified name is needed because the slot of the same name hides the function inside
    // this class.
    QCOMPARE(core::operators::checkEdit(e, confirmation), message);
}

void TstOperators::installedSeniorLogsIn()
{
    dbtest::TestDatabase tdb;
    const Operator o = load(tdb.connection(), 1);
    QCOMPARE(o.code, 1);
    QCOMPARE(o.nick, u"admin"_qs);
    QCOMPARE(o.rights, u"ALL"_qs);
    QCOMPARE(o.deps, u"ALL"_qs);
    LoginAttempts a;
    QCOMPARE(a.check(o.passwHash, u"test"_qs), LoginAttempts::Outcome::Accepted);
    // An unknown code gives an operator whose code is 0, which is how callers tell that nothing
    // was found.
    QCOMPARE(load(tdb.connection(), 99).code, 0);
}

void TstOperators::newOperatorIsHashedAndTrimmed()
{
    dbtest::TestDatabase tdb;
    db::Connection &conn = tdb.connection();
    OperatorEdit e;
    e.fName = u"  Петров "_qs;
    e.sName = u"Пётр"_qs;
    e.mName = u"Петрович"_qs;
    e.nick = u" petrov "_qs;
    e.password = QString(20, u'ё');   // the longest the box takes, all non-ASCII
    e.rights = u"SJM"_qs;
    e.deps = u"3,5"_qs;
    const int code = add(conn, e);
    // Code 1 belongs to the installed operator, so a new one must come out above it.
    QVERIFY(code > 1);

    const RawRow r = raw(conn, code);
    // add strips the blanks around names: "  Петров " is stored as "Петров". save does not, as the
    // next test shows.
    QCOMPARE(r.f, u"Петров"_qs);
    QCOMPARE(r.nick, u"petrov"_qs);
    QVERIFY(!r.passw.contains(e.password));
    QVERIFY(common::verifyPassword(r.passw, e.password));
    QCOMPARE(r.priv, common::XorEncode(u"SJM"_qs, kKey));   // rights stay scrambled
    QCOMPARE(r.dep, u"3,5"_qs);

    // A new operator saved with both boxes empty logs in with an empty password.
    OperatorEdit blank;
    blank.nick = u"guest"_qs;
    const int guest = add(conn, blank);
    QVERIFY(guest != code);
    QVERIFY(common::verifyPassword(raw(conn, guest).passw, QString()));
}

void TstOperators::emptyPasswordPairKeepsTheStoredOne()
{
    dbtest::TestDatabase tdb;
    db::Connection &conn = tdb.connection();
    OperatorEdit e;
    e.nick = u"sidorov"_qs;
    e.password = u"first"_qs;
    e.rights = u"T"_qs;
    // save finds its row by this code, so it must be set before the edits below.
    e.code = add(conn, e);
    const QString firstHash = raw(conn, e.code).passw;

    // Edited without a password: the hash stays; names as typed.
    e.password.clear();
    e.fName = u" Сидоров"_qs;
    e.rights = u"TR"_qs;
    // The base is read before save runs, so it describes the row as it stood just before this
    // edit.
    QCOMPARE(save(conn, e, baseOf(conn, e.code)), e.code);
    RawRow r = raw(conn, e.code);
    QCOMPARE(r.passw, firstHash);
    QCOMPARE(r.f, u" Сидоров"_qs);
    QCOMPARE(load(conn, e.code).rights, u"TR"_qs);

    // A new password replaces it.
    e.password = u"second"_qs;
    // The base is read again because the first save changed the name and rights in the row.
    QCOMPARE(save(conn, e, baseOf(conn, e.code)), e.code);
    r = raw(conn, e.code);
    QVERIFY(!common::verifyPassword(r.passw, u"first"_qs));
    QVERIFY(common::verifyPassword(r.passw, u"second"_qs));
}

// The edit asks for one letter and one department, yet both read back as ALL. The check goes
// through load, so it does not tell whether the columns themselves hold ALL.
void TstOperators::seniorAlwaysGetsAll()
{
    dbtest::TestDatabase tdb;
    OperatorEdit e;
    e.code = 1;
    e.nick = u"admin"_qs;
    e.rights = u"S"_qs;
    e.deps = u"4"_qs;
    QCOMPARE(save(tdb.connection(), e, baseOf(tdb.connection(), 1)), 1);
    const Operator o = load(tdb.connection(), 1);
    QCOMPARE(o.rights, u"ALL"_qs);
    QCOMPARE(o.deps, u"ALL"_qs);
    QVERIFY(common::verifyPassword(o.passwHash, u"test"_qs));
}

void TstOperators::ownPasswordAndDelete()
{
    dbtest::TestDatabase tdb;
    db::Connection &conn = tdb.connection();
    QVERIFY(setPassword(conn, 1, u"new one"_qs));
    QVERIFY(common::verifyPassword(raw(conn, 1).passw, u"new one"_qs));
    QVERIFY(!setPassword(conn, 77, u"x"_qs));   // no such operator: not reported as done

    // Operator 1 cannot be removed; the load that follows confirms that his row is still there.
    QVERIFY(!remove(conn, 1));
    QCOMPARE(load(conn, 1).code, 1);
    OperatorEdit e;
    e.nick = u"temp"_qs;
    const int code = add(conn, e);
    // Taken before the removal, since afterwards load would find no row to build a base from.
    const EditBase base = baseOf(conn, code);
    QVERIFY(remove(conn, code));
    QCOMPARE(load(conn, code).code, 0);
    e.code = code;   // edited by someone else while it was being deleted
    // With the row gone, save returns 0 instead of the operator's code.
    QCOMPARE(save(conn, e, base), 0);
}

// The last argument is the code of the operator to leave out of the search, so that he may keep
// his own name.
void TstOperators::nickTakenIgnoresCase()
{
    dbtest::TestDatabase tdb;
    db::Connection &conn = tdb.connection();
    // Both the upper case and the trailing blank are ignored in the comparison.
    QVERIFY(nickTaken(conn, u"ADMIN "_qs, 0));
    QVERIFY(!nickTaken(conn, u"admin"_qs, 1));   // his own name
    // The whole name must match; the beginning of a taken name is still free.
    QVERIFY(!nickTaken(conn, u"adm"_qs, 0));
}

QTEST_GUILESS_MAIN(TstOperators)
#include "tst_operators.moc"
