#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

// Operators (Timekeepers): the login check and the reads and writes of the operator windows.
// PASSW holds a salted slow hash of the password; PRIV the rights text scrambled with the key
// of shared data (common::sharedDataKey), the same on every computer.
namespace core::operators {

// One row of Timekeepers with its rights decoded.
struct Operator
{
    int code = 0;
    QString fName, sName, mName;   // surname, first name, middle name
    QString nick;                  // login name
    QString passwHash;
    QString rights;                // "ALL" or letters
    QString deps;                  // "ALL", department codes joined by commas, or empty
};

// Counts the wrong passwords typed in one login dialog: the third closes it.
class LoginAttempts
{
public:
    enum class Outcome { Accepted, Wrong, WrongLast };
    Outcome check(const QString &storedHash, const QString &typed);
    int count() const noexcept { return m_count; }

private:
    int m_count = 0;
};

// What the operator editor saves.
struct OperatorEdit
{
    int code = 0;                  // 0 for a new operator
    QString fName, sName, mName, nick;
    QString password;              // as typed; empty keeps the stored one of an existing operator
    QString rights;
    QString deps;
};

// The operator as the editor loaded him: `stored` as his row held it (rights decoded), `shown`
// as the editor's boxes gave him back then (what a save of the untouched editor would write).
struct EditBase
{
    Operator stored;
    OperatorEdit shown;
};

// What the editor says when a save is refused because another administrator changed, since the
// editor loaded the operator, a column this one changed too (their names, as `what`).
QString changedMeanwhileText(const QStringList &what);
// What it says when another administrator is saving the same operator at this moment.
inline const QString BusyText = QStringLiteral(
    "Данные табельщика в эту минуту изменяет другой пользователь. Сохраните их ещё раз.");

// Longest texts of the editor's boxes (the columns hold them).
constexpr int NameMaxLength = 64;
constexpr int NickMaxLength = 25;
constexpr int PasswordMaxLength = 20;

// Why a save is refused before anything is written; the text is the message to show.
QString checkEdit(const OperatorEdit &e, const QString &passwordConfirmation);

// PRIV as stored to the rights text it grants: a text that does not decode to "ALL" or to
// rights letters (garbled, or scrambled with another key) grants nothing.
QString decodeRights(const QString &priv);
QString encodeRights(const QString &rightsText);

// All statements run in a transaction of their own that commits on success and leaves nothing
// behind on failure (db::Error propagates).
Operator load(db::Connection &conn, int code);   // code 0 when missing
// Another operator (other CODE) whose login name equals nick, trimmed, without regard to case.
bool nickTaken(db::Connection &conn, const QString &nick, int exceptCode);
// Inserts a new operator (CODE from TKeepers_GEN; names and login name trimmed) and returns
// his CODE.
int add(db::Connection &conn, const OperatorEdit &e);
// Updates the existing operator e.code over his row locked and read again, writing only the
// columns the editor changed (a column whose value differs from `base.shown`; the password when
// one was typed), so another administrator's change of any other column stays. When that
// administrator changed one of the same columns since `base.stored` (to another value), nothing
// is written and common::Refused says which (changedMeanwhileText); BusyText when he holds the
// row too long. Operator 1 always keeps "ALL" rights and departments. Returns e.code, or 0 when
// the operator is no longer there.
int save(db::Connection &conn, const OperatorEdit &e, const EditBase &base);
// False when there is no such operator.
bool setPassword(db::Connection &conn, int code, const QString &password);
// Operator 1 is never deleted: false.
bool remove(db::Connection &conn, int code);

} // namespace core::operators
