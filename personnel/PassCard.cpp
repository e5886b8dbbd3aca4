/*
 * Writes an employee's pass data to the card row, the card's validity end and its history. Every
 * writer runs its statements on the transaction it is given and none commits, so the caller
 * decides which of them take effect together. Existing rows are found by card number; when none
 * matches, the update or delete simply changes nothing and no error is raised here.
 */
#include "personnel/PassCard.h"

#include "db/Query.h"
#include "db/Transaction.h"

namespace personnel::passes {

namespace {

// An unset date is stored as NULL, a valid one as midnight of that day.
QVariant dateOrNull(const QDate &d)
{
    return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
}

} // namespace

void updateCard(db::Connection &conn, db::Transaction &tr, int cliN, const Holder &h, std::optional<int> level)
{
    QString sql = QStringLiteral(
        "update CLITAB set F_NAME = :pF_NAME, S_NAME = :pS_NAME, M_NAME = :pM_NAME, NUMBER_ = :pNUMBER, "
        "DEPAR = :pDEPAR, JOB = :pJOB, CLI_KIND = :pCLI_KIND, OFF_KD = :pOFF_KD, DATE_BRS = :pDATE_BRS, "
        "LOST_KD = :pLOST_KD, DATE_KD = :pDATE_KD, SERNO = :pSERNO, ISSUED = :pISSUED, ISSUEDAY = :pISSUEDAY, "
        "W_PHON = :pW_PHON, REGISTRATION = :pREGISTRATION, H_ADDR = :pH_ADDR, H_PHONE = :pH_PHONE, "
        "PURPOSE = '', BLOCK = 0");
    // The level's placeholder is in the statement only when a level is given, so the setParam()
    // further down stands under the same condition; the two must change together. PURPOSE and
    // BLOCK are reset either way.
    if (level)
        sql += QStringLiteral(", LEVEL_KD = :pLEVEL_KD");
    sql += QStringLiteral(" where N = :pN");
    db::Query q(conn, tr, sql);
    q.setParam(QStringLiteral("pF_NAME"), h.fName);
    q.setParam(QStringLiteral("pS_NAME"), h.sName);
    q.setParam(QStringLiteral("pM_NAME"), h.mName);
    q.setParam(QStringLiteral("pNUMBER"), h.tabn);
    q.setParam(QStringLiteral("pDEPAR"), h.depName);
    q.setParam(QStringLiteral("pJOB"), h.jobName);
    q.setParam(QStringLiteral("pCLI_KIND"), h.kind);
    q.setParam(QStringLiteral("pOFF_KD"), h.kindName);
    q.setParam(QStringLiteral("pDATE_BRS"), dateOrNull(h.birth));
    // The number is bound as text, in the form '0' that freeing a card also writes to this column.
    q.setParam(QStringLiteral("pLOST_KD"), QString::number(h.lost));
    q.setParam(QStringLiteral("pDATE_KD"), dateOrNull(h.dateKd));
    q.setParam(QStringLiteral("pSERNO"), h.serNo);
    q.setParam(QStringLiteral("pISSUED"), h.issued.left(50));
    q.setParam(QStringLiteral("pISSUEDAY"), dateOrNull(h.issueDay));
    q.setParam(QStringLiteral("pW_PHON"), h.wPhone);
    q.setParam(QStringLiteral("pREGISTRATION"), h.registration);
    q.setParam(QStringLiteral("pH_ADDR"), h.hAddr);
    q.setParam(QStringLiteral("pH_PHONE"), h.hPhone);
    if (level)
        q.setParam(QStringLiteral("pLEVEL_KD"), *level);
    q.setParam(QStringLiteral("pN"), cliN);
    q.exec();
}

// Deleting first makes this work alike for a card with and without a validity end, and no second
// row piles up. A failure between the two steps is undone only by the caller's rollback.
void datExpireCard(db::Connection &conn, db::Transaction &tr, int cliN, const QDateTime &expiry)
{
    db::Query del(conn, tr, QStringLiteral("delete from CLI_EXPIRE where CLI_N = :pN"));
    del.setParam(QStringLiteral("pN"), cliN);
    del.exec();
    db::Query ins(conn, tr, QStringLiteral("insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (:pN, :pExp)"));
    ins.setParam(QStringLiteral("pN"), cliN);
    ins.setParam(QStringLiteral("pExp"), expiry);
    ins.exec();
}

// Hours are read from characters 0 and 1, minutes from 3 and 4, and each part falls back to 0 on
// its own: "25:40" gives 00:40, "08:7x" gives 08:00, an empty text midnight. The hour needs two
// digits, as "8:" is no number. An invalid date gives an invalid result.
QDateTime expiryMoment(const QDate &date, const QString &timeText)
{
    bool okH = false, okM = false;
    int h = timeText.mid(0, 2).toInt(&okH);
    int m = timeText.mid(3, 2).toInt(&okM);
    if (!okH || h < 0 || h > 23)
        h = 0;
    if (!okM || m < 0 || m > 59)
        m = 0;
    return QDateTime(date, QTime(h, m, 0));
}

void addHistCard(db::Connection &conn, db::Transaction &tr, int userId, int cliN, int sts, const QDateTime &dEnd,
                 const QDateTime &dBeg, const QString &oper)
{
    // Closing must come before the insert, or the new row, still without an end, would be closed
    // at once. The rows are chosen by card and not by employee, so an open row of an earlier
    // holder is ended too.
    db::Query end(conn, tr,
                  QStringLiteral("update HIST_PCARD set DATE_END = :pD, REASON = null, FIO_OPER_END = :pOper "
                                 "where CLI_N = :pN and DATE_END is null"));
    end.setParam(QStringLiteral("pD"), dEnd);
    end.setParam(QStringLiteral("pOper"), oper);
    end.setParam(QStringLiteral("pN"), cliN);
    end.exec();
    db::Query ins(conn, tr,
                  QStringLiteral("insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS, FIO_OPER) "
                                 "values (gen_id(GEN_HIST_PCARD, 1), :pU, :pN, :pD, :pSts, :pOper)"));
    ins.setParam(QStringLiteral("pU"), userId);
    ins.setParam(QStringLiteral("pN"), cliN);
    ins.setParam(QStringLiteral("pD"), dBeg);
    ins.setParam(QStringLiteral("pSts"), sts);
    ins.setParam(QStringLiteral("pOper"), oper);
    ins.exec();
}

// Leaves the holder's copy in the card row untouched, unlike updateCard(), which can write the
// same column.
void updateLevel(db::Connection &conn, db::Transaction &tr, int cliN, int level)
{
    db::Query q(conn, tr, QStringLiteral("update CLITAB set LEVEL_KD = :pL where N = :pN"));
    q.setParam(QStringLiteral("pL"), level);
    q.setParam(QStringLiteral("pN"), cliN);
    q.exec();
}

} // namespace personnel::passes
