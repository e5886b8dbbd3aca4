/*
 * Finds the expired cards through one transaction and blocks the held ones through another. The
 * list is read to the end and its query closed before the first update. One guard then covers the
 * changes to holders, cards and history, so they are committed together after the last card or
 * undone together. An exception on the way ends in a message and a false result.
 */
#include "core/ExpiredCards.h"

#include "common/widgets/Messages.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QList>
#include <QPair>

namespace core {

namespace {
constexpr int NoAccessLevel = 32;
constexpr int PassBlocked = 2;
}

bool BlockExpiredCards(db::Connection &conn, db::Transaction &readTr, db::Transaction &cardTr,
                       const QDateTime &now, const QString &operShortName, const ExpiredCardsProgress &progress)
{
    try {
        // QSelFinishC: every expired card that still opens something.
        QList<QPair<int, QVariant>> cards;
        {
            // The level is read here because the loop overwrites it in CLITAB. A blocked card has
            // level 32 and is not found by the next sweep, whereas an expired card nobody holds is
            // found again. The comparison is strict, so a card ending exactly at `now` is left for
            // later, and a null level does not match.
            db::Query q(conn, readTr,
                        QStringLiteral("select e.CLI_N, c.LEVEL_KD from CLI_EXPIRE e join CLITAB c on c.N = e.CLI_N\n"
                                       "where e.EXPDATETIME < :pNow and c.LEVEL_KD <> :pNoAccess"));
            q.setParam(QStringLiteral("pNow"), now);
            q.setParam(QStringLiteral("pNoAccess"), NoAccessLevel);
            q.exec();
            while (q.next())
                cards.append({q.value(0).toInt(), q.value(1)});
            q.close();
        }
        if (progress.started)
            progress.started(int(cards.size()));

        // Leaving the block without commit undoes the updates below, for all cards and not just
        // the failing one.
        db::TransactionGuard guard(cardTr);
        db::Query qFPersByCli(conn, cardTr, QStringLiteral("select USER_ID from PERSONNEL where CLI_N = :pCLI_N"));
        db::Query qUpdSts(conn, cardTr,
                          QStringLiteral("update PERSONNEL set CARD_STS = :pSTS, LEVEL_KD = :pLEVEL "
                                         "where USER_ID = :pUSER_ID"));
        db::Query qUpdLevel(conn, cardTr, QStringLiteral("update CLITAB set LEVEL_KD = :pLEVEL where N = :pN"));
        db::Query qEndHist(conn, cardTr,
                           QStringLiteral("update HIST_PCARD set DATE_END = :pDATE_END, REASON = null, "
                                          "FIO_OPER_END = :pFIO where CLI_N = :pCLI_N and DATE_END is null"));
        db::Query qHist(conn, cardTr,
                        QStringLiteral("insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS, FIO_OPER) "
                                       "values (:pHIST_ID, :pUSER_ID, :pCLI_N, :pDATE_START, :pSTS, :pFIO)"));

        for (const auto &[cliN, level] : cards) {
            qFPersByCli.setParam(QStringLiteral("pCLI_N"), cliN);
            qFPersByCli.exec();
            // Only the first holder found is used. The id is read before the query is closed, and
            // the query is closed so that it can run again for the next card.
            const bool held = qFPersByCli.next();
            const int userId = held ? qFPersByCli.value(0).toInt() : 0;
            qFPersByCli.close();
            if (held) {
                // The old level moves to the holder before the card loses it. For a card of level
                // 5, PERSONNEL gets status 2 and level 5, and CLITAB gets 32.
                qUpdSts.setParam(QStringLiteral("pSTS"), PassBlocked);
                qUpdSts.setParam(QStringLiteral("pLEVEL"), level);
                qUpdSts.setParam(QStringLiteral("pUSER_ID"), userId);
                qUpdSts.exec();
                qUpdLevel.setParam(QStringLiteral("pLEVEL"), NoAccessLevel);
                qUpdLevel.setParam(QStringLiteral("pN"), cliN);
                qUpdLevel.exec();
                // Open rows must be closed before the new one is inserted: this update takes every
                // row of the card with a null DATE_END and would close the new row too. Both use
                // `now`, so the history has no gap.
                qEndHist.setParam(QStringLiteral("pDATE_END"), now);
                qEndHist.setParam(QStringLiteral("pFIO"), operShortName);
                qEndHist.setParam(QStringLiteral("pCLI_N"), cliN);
                qEndHist.exec();
                qHist.setParam(QStringLiteral("pHIST_ID"), conn.genId(QStringLiteral("GEN_HIST_PCARD"), 1, cardTr));
                qHist.setParam(QStringLiteral("pUSER_ID"), userId);
                qHist.setParam(QStringLiteral("pCLI_N"), cliN);
                qHist.setParam(QStringLiteral("pDATE_START"), now);
                qHist.setParam(QStringLiteral("pSTS"), PassBlocked);
                // The new row carries the reason in the operator's field; the operator's name goes
                // to the rows closed above.
                qHist.setParam(QStringLiteral("pFIO"), QStringLiteral("срок действия истёк"));
                qHist.exec();
            }
            // Called for cards without a holder too, so the steps add up to the count given to
            // `started`.
            if (progress.step)
                progress.step();
        }
        guard.commit();
        return true;
    } catch (const std::exception &e) {
        // The guard has undone the sweep's own work; nothing else of cardTr is touched.
        const auto *dbe = dynamic_cast<const db::Error *>(&e);
        showError(QStringLiteral("Ошибка при блокировке карт: ")
                  + (dbe ? dbe->userText() : QString::fromUtf8(e.what())));
        return false;
    }
}

} // namespace core
