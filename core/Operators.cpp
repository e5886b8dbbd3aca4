/*
 * Reads and writes the operators' rows in TIMEKEEPERS, counts failed logins and checks what was
 * typed in the editor. An edit is saved by columns: save() locks the row, compares the typed
 * values with those shown and the locked row with the one first loaded, and writes only what this
 * editor changed. Rights are kept encoded in PRIV and decoded on every read, so the comparisons
 * work on plain text. add() and save() call neither checkEdit() nor nickTaken(); the caller has to
 * run these first.
 */
#include "core/Operators.h"

#include "common/PasswordHash.h"
#include "common/Scrambler.h"
#include "core/Rights.h"
#include "common/Refused.h"
#include "db/Conflict.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QVariant>
#include <functional>

namespace core::operators {

// Only failures are counted, and a success leaves the count as it is. Starting from 0, the first
// and second wrong passwords give Wrong and the third gives WrongLast.
LoginAttempts::Outcome LoginAttempts::check(const QString &storedHash, const QString &typed)
{
    if (common::verifyPassword(storedHash, typed))
        return Outcome::Accepted;
    ++m_count;
    return m_count > 2 ? Outcome::WrongLast : Outcome::Wrong;
}

// Returns the text of the first rule that fails, or an empty string when the edit may be stored.
// The order of the tests therefore decides which message the operator sees when several things are
// wrong.
QString checkEdit(const OperatorEdit &e, const QString &passwordConfirmation)
{
    const QString refused = QStringLiteral(" Сохранение невозможно.");
    if (e.nick.trimmed().isEmpty())
        return QStringLiteral("Не задано имя в системе! Сохранение невозможно.");
    if (e.password != passwordConfirmation)
        return QStringLiteral("Пароль не подтверждён! Сохранение невозможно.");
    auto tooLong = [&refused](const QString &what, int max) -> QString {
        return what + QStringLiteral(" длиннее ") + QString::number(max) + QStringLiteral(" символов!") + refused;
    };
    if (e.fName.size() > NameMaxLength)
        return tooLong(QStringLiteral("Фамилия"), NameMaxLength);
    if (e.sName.size() > NameMaxLength)
        return tooLong(QStringLiteral("Имя"), NameMaxLength);
    if (e.mName.size() > NameMaxLength)
        return tooLong(QStringLiteral("Отчество"), NameMaxLength);
    if (e.nick.size() > NickMaxLength)
        return tooLong(QStringLiteral("Имя в системе"), NickMaxLength);
    if (e.password.size() > PasswordMaxLength)
        return tooLong(QStringLiteral("Пароль"), PasswordMaxLength);
    return {};
}

// The inverse of encodeRights(): both must use the same key, or stored rights no longer read back.
// The decoded text also goes through validRights(), which encodeRights() does not do before
// writing.
QString decodeRights(const QString &priv)
{
    return rights::validRights(common::XorDecode(priv, common::sharedDataKey()));
}

QString encodeRights(const QString &rightsText)
{
    return common::XorEncode(rightsText, common::sharedDataKey());
}

namespace {

// Reads by position, so the order here must match the column list of kSelect: 0 is CODE, 6 is
// PRIV, 7 is DEP.
Operator fromRow(db::Query &q)
{
    Operator o;
    o.code = q.value(0).toInt();
    o.fName = q.value(1).toString();
    o.sName = q.value(2).toString();
    o.mName = q.value(3).toString();
    o.nick = q.value(4).toString();
    o.passwHash = q.value(5).toString();
    o.rights = decodeRights(q.value(6).toString());
    o.deps = q.value(7).toString();
    return o;
}

// The condition has to stay last, because lockedRow() appends its lock clause to this text.
const QString kSelect = QStringLiteral("select CODE, F_NAME, S_NAME, M_NAME, NICKNAME, PASSW, PRIV, DEP "
                                       "from TIMEKEEPERS where CODE = :pCODE");

// The operator's row as stored, locked until `tr` ends; none when it is gone.
std::optional<Operator> lockedRow(db::Connection &conn, db::Transaction &tr, int code)
{
    db::Query q(conn, tr, kSelect + QStringLiteral(" with lock"));
    q.setParam(QStringLiteral("pCODE"), code);
    q.exec();
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

// One column of TIMEKEEPERS the editor writes: whether the editor changed it (typed against
// shown), whether the stored row's value differs from another, and the value to write.
struct Column
{
    QString column;
    QString title;
    std::function<bool(const OperatorEdit &typed, const OperatorEdit &shown)> changed;
    std::function<bool(const Operator &a, const Operator &b)> differs;
    // True when the stored row already holds what was typed; two operators who made the same
    // change then do not conflict.
    std::function<bool(const Operator &stored, const OperatorEdit &typed)> sameAs;
    std::function<QVariant(const OperatorEdit &typed)> value;
};

// The member pointers are template arguments, so one set of lambdas without captures serves every
// plain text column. Values are compared and written exactly as typed, so a changed blank or
// letter case counts as a change.
template<QString OperatorEdit::*Typed, QString Operator::*Stored>
Column textColumn(const QString &column, const QString &title)
{
    return {column, title,
            [](const OperatorEdit &t, const OperatorEdit &s) { return t.*Typed != s.*Typed; },
            [](const Operator &a, const Operator &b) { return a.*Stored != b.*Stored; },
            [](const Operator &o, const OperatorEdit &t) { return o.*Stored == t.*Typed; },
            [](const OperatorEdit &t) { return QVariant(t.*Typed); }};
}

// Built once, at the first call. The column name also forms the parameter name in save(), and the
// title is what the operator reads when that column conflicts. A column missing from this list is
// never written by save().
const QList<Column> &columns()
{
    static const QList<Column> list{
        textColumn<&OperatorEdit::fName, &Operator::fName>(QStringLiteral("F_NAME"), QStringLiteral("Фамилия")),
        textColumn<&OperatorEdit::sName, &Operator::sName>(QStringLiteral("S_NAME"), QStringLiteral("Имя")),
        textColumn<&OperatorEdit::mName, &Operator::mName>(QStringLiteral("M_NAME"), QStringLiteral("Отчество")),
        textColumn<&OperatorEdit::nick, &Operator::nick>(QStringLiteral("NICKNAME"), QStringLiteral("Имя в системе")),
        // A password typed is always a change; another one stored meanwhile is never the same.
        {QStringLiteral("PASSW"), QStringLiteral("Пароль"),
         [](const OperatorEdit &t, const OperatorEdit &) { return !t.password.isEmpty(); },
         [](const Operator &a, const Operator &b) { return a.passwHash != b.passwHash; },
         [](const Operator &, const OperatorEdit &) { return false; },
         [](const OperatorEdit &t) { return QVariant(common::hashPassword(t.password)); }},
        {QStringLiteral("PRIV"), QStringLiteral("Возможности"),
         [](const OperatorEdit &t, const OperatorEdit &s) { return t.rights != s.rights; },
         [](const Operator &a, const Operator &b) { return a.rights != b.rights; },
         [](const Operator &o, const OperatorEdit &t) { return o.rights == t.rights; },
         [](const OperatorEdit &t) { return QVariant(encodeRights(t.rights)); }},
        textColumn<&OperatorEdit::deps, &Operator::deps>(QStringLiteral("DEP"), QStringLiteral("Подразделения")),
    };
    return list;
}

// What operator 1 is always given: every right and every department.
OperatorEdit withSeniorRights(OperatorEdit e)
{
    if (e.code == 1)
        e.rights = e.deps = rights::allRightsText();
    return e;
}

} // namespace

// Pressing the button again succeeds only if the caller has meanwhile taken the newly stored row
// as base.stored; with the old base, save() finds the same conflict again.
QString changedMeanwhileText(const QStringList &what)
{
    return QStringLiteral("Данные табельщика за это время изменены другим пользователем: ") + what.join(QStringLiteral(", "))
           + QStringLiteral(". Сохранение невозможно.\nВведённые вами данные остались в окне; чтобы сохранить их, "
                            "нажмите \"Сохранить\" ещё раз.");
}

// A missing row is no error: the caller gets a default Operator and has to recognise it.
Operator load(db::Connection &conn, int code)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr, kSelect);
    q.setParam(QStringLiteral("pCODE"), code);
    q.exec();
    if (!q.next())
        return Operator{};
    return fromRow(q);
}

// Blanks at either end and letter case do not make a name different: a stored "Ivan " is taken for
// a typed "ivan". The row `exceptCode` is left out, so an operator can keep his own name.
bool nickTaken(db::Connection &conn, const QString &nick, int exceptCode)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr,
                QStringLiteral("select count(*) from TIMEKEEPERS where CODE <> :pCODE "
                               "and upper(trim(NICKNAME)) = upper(:pNICK)"));
    q.setParam(QStringLiteral("pCODE"), exceptCode);
    q.setParam(QStringLiteral("pNICK"), nick.trimmed());
    return q.scalar().toInt() > 0;
}

// Ignores e.code and returns the code drawn from the generator. A generator does not roll back
// with the transaction, so a failed insert leaves a gap in the codes.
int add(db::Connection &conn, const OperatorEdit &e)
{
    db::Transaction tr(conn);
    db::TransactionGuard guard(tr);
    const int code = int(conn.genId(QStringLiteral("TKeepers_GEN"), 1, tr));
    db::Query q(conn, tr,
                QStringLiteral("insert into TIMEKEEPERS (CODE, F_NAME, S_NAME, M_NAME, NICKNAME, PASSW, PRIV, DEP) "
                               "values (:pCODE, :pF_NAME, :pS_NAME, :pM_NAME, :pNICK, :pPASSW, :pPRIV, :pDEP)"));
    q.setParam(QStringLiteral("pCODE"), code);
    q.setParam(QStringLiteral("pF_NAME"), e.fName.trimmed());
    q.setParam(QStringLiteral("pS_NAME"), e.sName.trimmed());
    q.setParam(QStringLiteral("pM_NAME"), e.mName.trimmed());
    q.setParam(QStringLiteral("pNICK"), e.nick.trimmed());
    // A new operator saved with both boxes empty logs in with an empty password.
    q.setParam(QStringLiteral("pPASSW"), common::hashPassword(e.password));
    q.setParam(QStringLiteral("pPRIV"), encodeRights(e.rights));
    q.setParam(QStringLiteral("pDEP"), e.deps);
    q.exec();
    guard.commit();
    return code;
}

// Returns the operator's code, or 0 when the row is gone. A busy row or a conflict is thrown as
// common::Refused, and nothing is written in any of these cases.
int save(db::Connection &conn, const OperatorEdit &edit, const EditBase &base)
{
    // Done before the columns are compared, so that operator 1's full rights count as a change
    // whenever the shown ones were fewer.
    const OperatorEdit typed = withSeniorRights(edit);
    const int code = typed.code;
    db::Transaction tr(conn);
    db::TransactionGuard guard(tr);
    std::optional<Operator> now;
    try {
        // The lock holds from this read to the commit, so the row cannot change between the
        // comparison and the update. A write conflict here becomes a refusal the operator can
        // read; other database errors pass on unchanged.
        now = lockedRow(conn, tr, code);
    } catch (const db::Error &err) {
        if (db::isWriteConflict(err))
            throw common::Refused(BusyText);
        throw;
    }
    if (!now)
        return 0;
    QStringList sets, conflicts;
    QVariantMap params;
    for (const Column &c : columns()) {
        if (!c.changed(typed, base.shown))
            continue;   // not this editor's change: what is stored stays
        // Say the surname was loaded as "A" and is now stored as "B". Typing "C" is a conflict;
        // typing "B" is not, as the row already holds it. If the editor left "A" alone, the test
        // above has skipped the column and "B" stays.
        if (c.differs(*now, base.stored) && !c.sameAs(*now, typed))
            conflicts << c.title;
        // For F_NAME this adds "F_NAME = :pF_NAME". The name pCODE is kept for the where clause.
        sets << c.column + QStringLiteral(" = :p") + c.column;
        params.insert(QStringLiteral("p") + c.column, c.value(typed));
    }
    // Thrown only after the loop, so the message names all conflicting columns at once.
    if (!conflicts.isEmpty())
        throw common::Refused(changedMeanwhileText(conflicts));
    // With no changed column there is nothing to put after "set", and the statement would not be
    // valid SQL.
    if (!sets.isEmpty()) {
        db::Query q(conn, tr,
                    QStringLiteral("update TIMEKEEPERS set ") + sets.join(QStringLiteral(", "))
                        + QStringLiteral(" where CODE = :pCODE"));
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.setParam(it.key(), it.value());
        q.setParam(QStringLiteral("pCODE"), code);
        q.exec();
    }
    guard.commit();
    return code;
}

// Overwrites whatever password is stored, without the comparison save() makes. False means that no
// row has this code.
bool setPassword(db::Connection &conn, int code, const QString &password)
{
    const QString hash = common::hashPassword(password);
    db::Transaction tr(conn);
    db::TransactionGuard guard(tr);
    db::Query q(conn, tr, QStringLiteral("update TIMEKEEPERS set PASSW = :pPASSW where CODE = :pCODE"));
    q.setParam(QStringLiteral("pPASSW"), hash);
    q.setParam(QStringLiteral("pCODE"), code);
    q.exec();
    if (q.rowsAffected() == 0)
        return false;
    guard.commit();
    return true;
}

// False means operator 1, who cannot be deleted. A delete that matches no row still returns true.
bool remove(db::Connection &conn, int code)
{
    if (code == 1)
        return false;
    db::Transaction tr(conn);
    db::TransactionGuard guard(tr);
    db::Query q(conn, tr, QStringLiteral("delete from TIMEKEEPERS where CODE = :pCODE"));
    q.setParam(QStringLiteral("pCODE"), code);
    q.exec();
    guard.commit();
    return true;
}

} // namespace core::operators
