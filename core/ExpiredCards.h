#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace db {
class Connection;
class Transaction;
}

namespace core {

// The start-up sweep that blocks every held card whose validity end lies before `now` and
// whose level is not the no-access level: the holder gets status 2 and keeps the card's
// level, the card gets level 32, its open history rows are closed by `operShortName` and a
// row "срок действия истёк" of status 2 is opened. Cards nobody holds are left as they are.
// All of it runs in `cardTr` as one unit: on an error nothing stays changed, the message
// "Ошибка при блокировке карт: " + the error's text is shown and false is returned.
// `started` gets the number of cards found, `step` is called once per card.
struct ExpiredCardsProgress
{
    std::function<void(int count)> started;
    std::function<void()> step;
};
bool BlockExpiredCards(db::Connection &conn, db::Transaction &readTr, db::Transaction &cardTr,
                       const QDateTime &now, const QString &operShortName,
                       const ExpiredCardsProgress &progress = {});

} // namespace core
