/*
 * Moves access cards between the stock and the employees by writing four tables in step: CLITAB
 * for the card, PERSONNEL for its holder and pass state, CLI_EXPIRE for the validity end and
 * HIST_PCARD for the history. Issue, loss, annulment, blocking and unblocking begin with
 * expectHeld, which locks the employee's row and compares it with what the caller believed, before
 * they write. Issue and replacement share issueOn; loss and annulment share takeFromHolders,
 * toStock and endHist; an extension may go through unblock. A Refused can be thrown after earlier
 * statements have run, so the caller must then roll back, not commit.
 */
#include "personnel/PassOps.h"

#include "common/CardCode.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <functional>

namespace personnel::passes {

namespace {

// Stands for "no date" in the card's date columns, which get this value instead of null; see
// dayOrZero and toStock.
const QDateTime kZeroDate(QDate(2000, 1, 1), QTime(0, 0));

// Runs one statement that returns no rows, binding parameters by name, so the map's key order does
// not matter. The number of rows changed is not looked at: where zero rows must be a refusal, as
// in recodeCard, the code uses its own query.
void run(db::Connection &conn, db::Transaction &tr, const QString &sql, const QVariantMap &params)
{
    db::Query q(conn, tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.exec();
}

// QUserByCli: whoever holds the card loses it.
void takeFromHolders(db::Connection &conn, db::Transaction &tr, int cliN)
{
    // Selects by card, not by employee, so any row naming the card is cleared. LEVEL_KD stays as
    // it was; the next issue to that employee sets it to null.
    run(conn, tr,
        QStringLiteral("update PERSONNEL set CLI_N = null, CARD_STS = 0, GETTINGDATE = null where CLI_N = :pN"),
        {{QStringLiteral("pN"), cliN}});
}

// QEndHist: the card's open history rows closed.
void endHist(db::Connection &conn, db::Transaction &tr, int cliN, const QDateTime &now, const QVariant &reason,
             const QString &oper)
{
    // The null test on DATE_END keeps rows closed earlier from getting a new date, reason or
    // operator. A card with no open row passes through without an error.
    run(conn, tr,
        QStringLiteral("update HIST_PCARD set DATE_END = :pD, REASON = :pR, FIO_OPER_END = :pO "
                       "where CLI_N = :pN and DATE_END is null"),
        {{QStringLiteral("pD"), now}, {QStringLiteral("pR"), reason}, {QStringLiteral("pO"), oper},
         {QStringLiteral("pN"), cliN}});
}

// QGetCard with every holder column emptied: the card back in the stock under `fName`.
void toStock(db::Connection &conn, db::Transaction &tr, int cliN, const QString &fName, int kind,
             const QString &kindName, const QVariant &dateKd)
{
    // CODE and NUM_KD are left alone, so the card can still be found by its code. F_NAME doubles
    // as the stock state: FreeCardName lets the card be issued again, LostCardName makes issueOn
    // refuse it until recodeCard has run. The level is taken away here too, so a card in the stock
    // opens nothing.
    run(conn, tr,
        QStringLiteral("update CLITAB set F_NAME = :pF, S_NAME = null, M_NAME = null, NUMBER_ = null, DEPAR = null, "
                       "JOB = null, CLI_KIND = :pK, OFF_KD = :pKN, DATE_BRS = :pZ, LEVEL_KD = :pL, LOST_KD = '0', "
                       "DATE_KD = :pDK, SERNO = null, ISSUED = null, ISSUEDAY = :pZ, W_PHON = null, "
                       "REGISTRATION = null, H_ADDR = null, H_PHONE = null, PURPOSE = '', BLOCK = 0 where N = :pN"),
        {{QStringLiteral("pF"), fName}, {QStringLiteral("pK"), kind}, {QStringLiteral("pKN"), kindName},
         {QStringLiteral("pZ"), kZeroDate}, {QStringLiteral("pL"), NoAccessLevel}, {QStringLiteral("pDK"), dateKd},
         {QStringLiteral("pN"), cliN}});
}

// An invalid day becomes kZeroDate, a valid one its midnight: 15.03.2024 gives 15.03.2024 00:00.
QVariant dayOrZero(const QDate &d)
{
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : kZeroDate;
}

// PERSONNEL.LEVEL_KD is where block keeps the card's working level while the card itself has none.
// unblock passes a null `level` to empty that place again.
void setStatus(db::Connection &conn, db::Transaction &tr, int userId, int sts, const QVariant &level)
{
    run(conn, tr, QStringLiteral("update PERSONNEL set CARD_STS = :pS, LEVEL_KD = :pL where USER_ID = :pU"),
        {{QStringLiteral("pS"), sts}, {QStringLiteral("pL"), level}, {QStringLiteral("pU"), userId}});
}

// The employee's row as stored now, locked until the end of the transaction, so no other
// operator's change can come between this check and the writes. Refused unless he still holds
// `cliN` (0: none) in a state `allowed` accepts.
void expectHeld(db::Connection &conn, db::Transaction &tr, int userId, int cliN,
                const std::function<bool(int sts)> &allowed = {})
{
    // A null card number or status reads as 0, so an employee without a card matches `cliN` 0.
    db::Query q(conn, tr,
                QStringLiteral("select coalesce(CLI_N, 0), coalesce(CARD_STS, 0) from PERSONNEL where USER_ID = :pU "
                               "with lock"));
    q.setParam(QStringLiteral("pU"), userId);
    q.exec();
    if (!q.next())
        throw Refused(QStringLiteral("Сотрудник удален другим пользователем! Запись не возможна."));
    const int held = q.value(0).toInt();
    const int sts = q.value(1).toInt();
    q.close();
    // An empty `allowed` accepts any status. With card 17 expected and 17 stored, a blocked pass
    // therefore gets through for unblock or annul, while block refuses it by its own condition.
    if (held != cliN || (allowed && !allowed(sts)))
        throw Refused(ChangedMeanwhile);
}

// The common part of issue and replace. Checks come first, on the employee and then on the card;
// after that the card is taken from its former holder, filled in, and named in the new holder's
// row. The history row comes last.
void issueOn(db::Connection &conn, db::Transaction &tr, const IssueArgs &a)
{
    // For a replacement heldBefore is the old card, for a first issue 0, so an employee who got
    // some other card meanwhile is refused here.
    expectHeld(conn, tr, a.userId, a.heldBefore);
    // The card as stored now, locked as well: of two operators issuing it at once the second
    // waits and then finds the first one's holder. A card marked lost comes back only through
    // re-coding.
    db::Query card(conn, tr, QStringLiteral("select F_NAME from CLITAB where N = :pN with lock"));
    card.setParam(QStringLiteral("pN"), a.cliN);
    const QVariant fName = card.scalar();
    if (!fName.isValid())
        throw Refused(QStringLiteral("Такой карты в системе нет! Используйте процедуру регистрации карт доступа."));
    if (fName.toString() == LostCardName)
        throw Refused(QStringLiteral("Карта числится как утерянная (неисправная)! Выдача карты запрещена."));
    // The card goes only from the employee the operator agreed to take it from.
    if (const auto h = cardHolder(conn, tr, a.cliN, a.userId); h && h->userId != a.takenFrom)
        throw Refused(QStringLiteral("Карта за это время выдана сотруднику ") + h->fio + QLatin1Char('.'));
    // Must precede the update of PERSONNEL below: it clears by card number, so run afterwards it
    // would also take the card from the employee who has just received it.
    takeFromHolders(conn, tr, a.cliN);
    updateCard(conn, tr, a.cliN, a.holder, a.level);
    datExpireCard(conn, tr, a.cliN, a.expiry);
    // Overwriting CLI_N is also what releases the old card in a replacement. LEVEL_KD is emptied
    // because a level kept by an earlier block belongs to the previous pass.
    db::Query emp(conn, tr,
                  QStringLiteral("update PERSONNEL set CLI_N = :pN, CARD_STS = 1, LEVEL_KD = null, GETTINGDATE = :pG, "
                                 "LOST_KD = :pL where USER_ID = :pU"));
    emp.setParam(QStringLiteral("pN"), a.cliN);
    // An invalid issue date is stored as null here, unlike in CLITAB, where toStock receives
    // kZeroDate for it.
    emp.setParam(QStringLiteral("pG"), a.holder.dateKd.isValid() ? QVariant(QDateTime(a.holder.dateKd, QTime(0, 0)))
                                                                  : QVariant());
    emp.setParam(QStringLiteral("pL"), QString::number(a.holder.lost));
    emp.setParam(QStringLiteral("pU"), a.userId);
    emp.exec();
    // expectHeld has locked this row, so this is a last guard. It throws after the card has
    // already been changed, which the caller's rollback undoes.
    if (emp.rowsAffected() == 0)
        throw Refused(QStringLiteral("Сотрудник удален другим пользователем! Запись не возможна."));
    addHistCard(conn, tr, a.userId, a.cliN, Issued, a.now, a.now, a.oper);
}

} // namespace

// Registration and re-coding use this as their test for a code already in use, so an empty result
// means the code is free. A null LEVEL_KD comes out as level 0.
std::optional<CardRow> findCard(db::Connection &conn, db::Transaction &tr, qint64 code)
{
    db::Query q(conn, tr,
                QStringLiteral("select N, CODE, NUM_KD, F_NAME, S_NAME, M_NAME, LEVEL_KD from CLITAB where CODE = :pC"));
    q.setParam(QStringLiteral("pC"), code);
    q.exec();
    if (!q.next())
        return std::nullopt;
    CardRow r;
    r.n = q.value(0).toInt();
    r.code = q.value(1).toLongLong();
    r.numKd = q.value(2).toString();
    r.fName = q.value(3).toString();
    r.sName = q.value(4).toString();
    r.mName = q.value(5).toString();
    r.level = q.value(6).toInt();
    return r;
}

// Should several employees name the card, the one with the lowest USER_ID is returned. The
// `exceptUser` condition lets issueOn ask about others without finding the employee being served.
std::optional<CardHolder> cardHolder(db::Connection &conn, db::Transaction &tr, int cliN, int exceptUser)
{
    db::Query q(conn, tr,
                QStringLiteral("select USER_ID, F_NAME, S_NAME, M_NAME from PERSONNEL where CLI_N = :pN and "
                               "USER_ID <> :pU order by USER_ID"));
    q.setParam(QStringLiteral("pN"), cliN);
    q.setParam(QStringLiteral("pU"), exceptUser);
    q.exec();
    if (!q.next())
        return std::nullopt;
    // Both separators are added even when a part is missing: a surname alone comes out followed by
    // two spaces.
    return CardHolder{q.value(0).toInt(), q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString()
                                              + QLatin1Char(' ') + q.value(3).toString()};
}

QString holderName(db::Connection &conn, db::Transaction &tr, int cliN, int exceptUser)
{
    const auto h = cardHolder(conn, tr, cliN, exceptUser);
    return h ? h->fio : QString();
}

// The result is built in local time, whatever time specification `t` had: 10.05.2023 14:30 gives
// 10.05.2024 14:30.
QDateTime yearAfter(const QDateTime &t)
{
    return QDateTime(t.date().addYears(1), t.time());
}

std::optional<qint64> codeFromHex(const QString &hex)
{
    const QString t = hex.trimmed();
    // The value is held in 32 bits and then widened with its sign, so FFFFFFFF becomes -1 and not
    // 4294967295. Comparisons with CLITAB.CODE depend on that.
    const qint32 n = common::Hex2Dec(t);
    // 0 is refused both as a code and as a failed conversion. A leading '$' is turned down here
    // whatever Hex2Dec makes of it.
    if (n == 0 || t.startsWith(QLatin1Char('$')))
        return std::nullopt;
    return n;
}

// Makes two rows, the card and its validity end. The card starts under FreeCardName with
// NoAccessLevel, so it opens nothing until an issue gives it a level.
int registerCard(db::Connection &conn, db::Transaction &tr, qint64 code, const QString &hex, const QDate &today)
{
    if (code == 0)
        throw Refused(QStringLiteral("Неверный код карты! Запись не возможна."));
    if (findCard(conn, tr, code))
        throw Refused(QStringLiteral("Ошибка! Карта с таким кодом уже зарегистрирована!"));
    // The key comes back from the insert itself, so the validity row is written on the same
    // transaction that the new card is not yet visible outside of.
    db::Query ins(conn, tr,
                  QStringLiteral("insert into CLITAB (N, CODE, NUM_KD, LEVEL_KD, BLOCK, F_NAME, DATE_BRS, DATE_KD, "
                                 "ISSUEDAY, CLI_KIND) values (0, :pC, :pH, :pL, 0, :pF, :pZ, :pZ, :pZ, 1) "
                                 "returning N"));
    ins.setParam(QStringLiteral("pC"), code);
    ins.setParam(QStringLiteral("pH"), hex);
    ins.setParam(QStringLiteral("pL"), NoAccessLevel);
    ins.setParam(QStringLiteral("pF"), FreeCardName);
    ins.setParam(QStringLiteral("pZ"), kZeroDate);
    ins.exec();
    const int n = ins.value(0).toInt();
    // extendCard only updates CLI_EXPIRE and never inserts, so the row has to be created with the
    // card. Registered on 29.02.2024, the card is valid until 28.02.2025 00:00.
    run(conn, tr, QStringLiteral("insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (:pN, :pE)"),
        {{QStringLiteral("pN"), n}, {QStringLiteral("pE"), QDateTime(today.addYears(1), QTime(0, 0))}});
    return n;
}

// Gives the card a new code in place. N does not change, so history rows written under it still
// belong to this card; the validity end is not touched here.
void recodeCard(db::Connection &conn, db::Transaction &tr, int n, qint64 code, const QString &hex)
{
    if (code == 0)
        throw Refused(QStringLiteral("Неверный код карты! Запись не возможна."));
    // The search covers the card `n` itself as well, so giving it the code it already has is
    // refused.
    if (findCard(conn, tr, code))
        throw Refused(QStringLiteral("Ошибка! Карта с таким кодом уже зарегистрирована!"));
    // Only a card still marked lost or faulty: one that another operator re-coded meanwhile may
    // be issued already, and its holder would be left with a "free" card.
    db::Query q(conn, tr,
                QStringLiteral("update CLITAB set CODE = :pC, NUM_KD = :pH, F_NAME = :pF, S_NAME = '', M_NAME = '', "
                               "NUMBER_ = '', DEPAR = '', JOB = '', CLI_KIND = 1, LEVEL_KD = :pL, LOST_KD = '0', "
                               "SERNO = '', ISSUED = '', H_ADDR = '', PURPOSE = '' where N = :pN and F_NAME = :pLost"));
    q.setParam(QStringLiteral("pC"), code);
    q.setParam(QStringLiteral("pH"), hex);
    q.setParam(QStringLiteral("pF"), FreeCardName);
    q.setParam(QStringLiteral("pL"), NoAccessLevel);
    q.setParam(QStringLiteral("pN"), n);
    q.setParam(QStringLiteral("pLost"), LostCardName);
    q.exec();
    // No row changed means the card is gone or no longer carries LostCardName; the condition in
    // the update makes test and write one step.
    if (q.rowsAffected() == 0)
        throw Refused(QStringLiteral("Карта за это время удалена или изменена другим пользователем! Запись не возможна."));
}

void issue(db::Connection &conn, db::Transaction &tr, const IssueArgs &a)
{
    issueOn(conn, tr, a);
}

void replace(db::Connection &conn, db::Transaction &tr, const IssueArgs &a, int oldCliN, const QString &reason)
{
    // A copy, because `a` is const. The card given as `oldCliN` overrides any heldBefore from the
    // caller, so the check inside issueOn is made against it.
    IssueArgs b = a;
    b.heldBefore = oldCliN;
    // Goes first, since its checks on employee and new card must pass before the old card is
    // written off, and its update of PERSONNEL detaches the old card.
    issueOn(conn, tr, b);
    // The old card's DATE_KD gets the issue date of the new pass, or kZeroDate when there is none.
    toStock(conn, tr, oldCliN, LostCardName, 1, QStringLiteral("Сотрудник"), dayOrZero(a.holder.dateKd));
    // The old card's open row: closed with the reason; the new card's own rows were closed by the issue.
    endHist(conn, tr, oldCliN, a.now, reason, a.oper);
}

void reportLost(db::Connection &conn, db::Transaction &tr, int userId, int cliN, int kind, const QString &kindName,
                const QDate &issued, const QDateTime &now, const QString &oper)
{
    // No status condition is given, so a blocked pass can be reported lost too.
    expectHeld(conn, tr, userId, cliN);
    takeFromHolders(conn, tr, cliN);
    toStock(conn, tr, cliN, LostCardName, kind, kindName, dayOrZero(issued));
    endHist(conn, tr, cliN, now, QStringLiteral("1"), oper);
}

// The same three writes as reportLost, with different values: the card is named free and can be
// issued again without re-coding, its DATE_KD is reset, and the history is closed with no reason.
void annul(db::Connection &conn, db::Transaction &tr, int userId, int cliN, int kind, const QString &kindName,
           const QDateTime &now, const QString &oper)
{
    expectHeld(conn, tr, userId, cliN);
    takeFromHolders(conn, tr, cliN);
    toStock(conn, tr, cliN, FreeCardName, kind, kindName, kZeroDate);
    endHist(conn, tr, cliN, now, QVariant(), oper);
}

// Moves the working level from the card to the employee's row. A card of level 5 leaves 5 in
// PERSONNEL.LEVEL_KD, gets NoAccessLevel itself, and 5 is returned.
int block(db::Connection &conn, db::Transaction &tr, int userId, int cliN, const QDateTime &now, const QString &oper)
{
    // A pass blocked meanwhile would keep level 32 as the one to restore.
    expectHeld(conn, tr, userId, cliN, [](int sts) { return sts == Issued || sts == BlockedDelay; });
    // Has to be read before updateLevel below, otherwise NoAccessLevel would be kept as the level
    // to restore.
    db::Query lv(conn, tr, QStringLiteral("select LEVEL_KD from CLITAB where N = :pN"));
    lv.setParam(QStringLiteral("pN"), cliN);
    const QVariant level = lv.scalar();
    if (!level.isValid())
        throw Refused(QStringLiteral("Карта удалена другим пользователем!"));
    setStatus(conn, tr, userId, Blocked, level);
    updateLevel(conn, tr, cliN, NoAccessLevel);
    addHistCard(conn, tr, userId, cliN, Blocked, now, now, oper);
    return level.toInt();
}

int unblock(db::Connection &conn, db::Transaction &tr, int userId, int cliN, const QDateTime &now, const QString &oper,
            const QString &operEnd)
{
    // Unblocked meanwhile: its working level is on the card again and stays.
    expectHeld(conn, tr, userId, cliN);
    db::Query cur(conn, tr, QStringLiteral("select LEVEL_KD from CLITAB where N = :pN with lock"));
    cur.setParam(QStringLiteral("pN"), cliN);
    // The card's own level decides whether it is blocked. A card row that no longer exists reads
    // as 0 and is refused here as well.
    if (cur.scalar().toInt() != NoAccessLevel)
        throw Refused(ChangedMeanwhile);
    // Needs no lock of its own, as expectHeld already holds the employee's row. It must come
    // before setStatus, which empties the column.
    db::Query lv(conn, tr, QStringLiteral("select LEVEL_KD from PERSONNEL where USER_ID = :pU"));
    lv.setParam(QStringLiteral("pU"), userId);
    int level = lv.scalar().toInt();
    // Without a usable kept level the card would come back opening nothing, so level 1 is used: 0
    // gives 1, while 5 stays 5.
    if (level == 0 || level == NoAccessLevel)
        level = 1;
    updateLevel(conn, tr, cliN, level);
    setStatus(conn, tr, userId, Issued, QVariant());
    // Closing comes before the insert below; in the other order the new row, still open, would be
    // closed at once.
    endHist(conn, tr, cliN, now, QVariant(), operEnd);
    // Starts a new open history row with status 1. `oper` signs the start, while `operEnd` signed
    // the closing above, and the two may differ.
    run(conn, tr,
        QStringLiteral("insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS, FIO_OPER) "
                       "values (gen_id(GEN_HIST_PCARD, 1), :pU, :pN, :pD, 1, :pO)"),
        {{QStringLiteral("pU"), userId}, {QStringLiteral("pN"), cliN}, {QStringLiteral("pD"), now},
         {QStringLiteral("pO"), oper}});
    return level;
}

bool extendCard(db::Connection &conn, db::Transaction &tr, int userId, int cliN, const QDateTime &newEnd,
                bool unblocking, int fireKind, const QDateTime &now, const QString &oper)
{
    // The join requires that the employee still names this very card, so a card returned or
    // replaced meanwhile gives no row and is refused.
    db::Query q(conn, tr,
                QStringLiteral("select p.CLI_KIND, c.LEVEL_KD from PERSONNEL p join CLITAB c on c.N = p.CLI_N "
                               "where p.USER_ID = :pU and p.CLI_N = :pN"));
    q.setParam(QStringLiteral("pU"), userId);
    q.setParam(QStringLiteral("pN"), cliN);
    q.exec();
    if (!q.next())
        throw Refused(QStringLiteral("Карта больше не числится за сотрудником."));
    const int kind = q.value(0).toInt();
    const int level = q.value(1).toInt();
    q.close();
    // Comes before any write, so false really leaves everything as it was. A `fireKind` of 0 or
    // less switches the exception off.
    if (fireKind > 0 && kind == fireKind)
        return false;
    // Without `unblocking`, a blocked card gets its new validity end and stays blocked.
    if (unblocking && level == NoAccessLevel)
        unblock(conn, tr, userId, cliN, now, oper, QStringLiteral("при продлении срока действия"));
    run(conn, tr, QStringLiteral("update CLI_EXPIRE set EXPDATETIME = :pE where CLI_N = :pN"),
        {{QStringLiteral("pE"), newEnd}, {QStringLiteral("pN"), cliN}});
    return true;
}

} // namespace personnel::passes
