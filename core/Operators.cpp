#include "core/Operators.h"

#include "common/PasswordHash.h"
#include "common/Scrambler.h"
#include "core/Rights.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

namespace core::operators {

LoginAttempts::Outcome LoginAttempts::check(const QString &storedHash, const QString &typed)
{
    if (common::verifyPassword(storedHash, typed))
        return Outcome::Accepted;
    ++m_count;
    return m_count > 2 ? Outcome::WrongLast : Outcome::Wrong;
}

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

QString decodeRights(const QString &priv)
{
    return rights::validRights(common::XorDecode(priv, common::sharedDataKey()));
}

QString encodeRights(const QString &rightsText)
{
    return common::XorEncode(rightsText, common::sharedDataKey());
}

Operator load(db::Connection &conn, int code)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr,
                QStringLiteral("select CODE, F_NAME, S_NAME, M_NAME, NICKNAME, PASSW, PRIV, DEP "
                               "from TIMEKEEPERS where CODE = :pCODE"));
    q.setParam(QStringLiteral("pCODE"), code);
    q.exec();
    Operator o;
    if (!q.next())
        return o;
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

int save(db::Connection &conn, const OperatorEdit &e)
{
    const bool senior = e.code == 1;
    const QString rights = senior ? rights::allRightsText() : e.rights;
    const QString deps = senior ? rights::allRightsText() : e.deps;

    db::Transaction tr(conn);
    db::TransactionGuard guard(tr);
    int code = e.code;
    if (code == 0) {
        code = int(conn.genId(QStringLiteral("TKeepers_GEN"), 1, tr));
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
        q.setParam(QStringLiteral("pPRIV"), encodeRights(rights));
        q.setParam(QStringLiteral("pDEP"), deps);
        q.exec();
    } else {
        const bool newPassword = !e.password.isEmpty();
        db::Query q(conn, tr,
                    QStringLiteral("update TIMEKEEPERS set F_NAME = :pF_NAME, S_NAME = :pS_NAME, M_NAME = :pM_NAME, "
                                   "NICKNAME = :pNICK, PRIV = :pPRIV, DEP = :pDEP")
                        + (newPassword ? QStringLiteral(", PASSW = :pPASSW") : QString())
                        + QStringLiteral(" where CODE = :pCODE"));
        q.setParam(QStringLiteral("pCODE"), code);
        q.setParam(QStringLiteral("pF_NAME"), e.fName);
        q.setParam(QStringLiteral("pS_NAME"), e.sName);
        q.setParam(QStringLiteral("pM_NAME"), e.mName);
        q.setParam(QStringLiteral("pNICK"), e.nick);
        if (newPassword)
            q.setParam(QStringLiteral("pPASSW"), common::hashPassword(e.password));
        q.setParam(QStringLiteral("pPRIV"), encodeRights(rights));
        q.setParam(QStringLiteral("pDEP"), deps);
        q.exec();
        if (q.rowsAffected() == 0)
            return 0;
    }
    guard.commit();
    return code;
}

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
