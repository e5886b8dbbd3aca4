#pragma once

#include "common/ReaderLine.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The rules of the terminal's card loop, without a widget: which card read is shown next, how
// long a refusal stands, which reads are one pass, the one-minute rule, and what waits when the
// program ends. The main window feeds it the reader's lines and tells it what it showed; the
// clock is the terminal's one clock unless a test steps its own.
namespace term {

class CardLoop
{
public:
    // The longest a card that waited behind a refused one waits for the refusal to be read.
    static constexpr qint64 RefusalInSightMs = 3000;
    // The same card is no new pass within this time of its registration.
    static constexpr qint64 DMin = 60000;

    // `decode` gives the card text of a reader line (empty when the line holds none); `clock`
    // is "now" (common::now() when empty).
    explicit CardLoop(std::function<QString(const QString &)> decode = {}, std::function<QDateTime()> clock = {});

    // The hold interval: how long a status message (a refusal, a note) stays before the
    // reading text returns.
    void setHoldMs(qint64 ms) { m_holdMs = ms; }
    qint64 holdMs() const { return m_holdMs; }
    // Called with the cards waiting at every change of them (to keep them beyond a crash).
    void setKeeper(std::function<void(const QList<common::ReadLine> &)> keep) { m_keep = std::move(keep); }

    // The reader's lines, oldest first: a reader's own reply is no card; a card read again right
    // after itself is one pass; the card that has just confirmed a pass, read again right after,
    // is part of that confirmation.
    void take(const QList<common::ReadLine> &lines);
    const QList<common::ReadLine> &waiting() const { return m_waiting; }
    // The cards waiting followed by lines read and not taken yet, as take() would hold them (a
    // reply dropped, a card read again right after itself one): what is kept of them before
    // they are taken, so that a card is kept once, as soon as it is read.
    QList<common::ReadLine> waitingWith(const QList<common::ReadLine> &lines) const;
    qsizetype waitingCount() const { return m_waiting.size(); }

    // The next card whose turn has come, taken off the queue; nothing while the refusal the
    // first card waited behind must still stand (each card waits so at most once). A card
    // refused is done with at once: the caller takes the next one in the same turn, so that the
    // cards behind a run of refusals wait one hold in all, whatever the poll interval.
    std::optional<common::ReadLine> next();
    // How long until the loop has something to do without a new line: the first card's turn
    // comes, or the reading text is due again; -1 when nothing waits for a moment ahead. The
    // window looks again then rather than at its next poll, which may come seconds later.
    qint64 wakeInMs() const;

    // A refusal is on the status line now: the cards waiting behind it let it stand first.
    void refused();
    // A status message (a refusal or a note) is on screen now: it stands for the hold interval.
    void messageShown();
    // Whether a message has stood its hold interval and the reading text is due again; once
    // the reading text is back, readingShown().
    bool readingDue() const;
    void readingShown() { m_dInp = QDateTime(); }
    // Whether a message is on screen and has not yet stood its hold interval.
    bool messageStands() const { return m_dInp.isValid() && !readingDue(); }

    // The one-minute rule: the pass of card `cardN` is in the database, known now (or, read
    // back from the database at the start, since `at`).
    void recorded(int cardN, const QDateTime &at = {});
    // Whether card `cardN` read now is the same card within a minute of its registration.
    bool tooSoon(int cardN) const;
    void forgetRecorded();

    // The card just taken waits for a confirming card: the cards read after it are handed to
    // its dialog, in their order, to be looked at as confirmations first (a confirmer's card
    // confirms this person; the others come back through dialogClosed as passed over).
    QList<common::ReadLine> takeForConfirmation() { return takeAll(); }

    // The dialog of the card `cardText` closed. The other people's cards it passed over come
    // first, in their order, then the lines the reader delivered meanwhile (`lines`); this
    // person's card read again while he was shown is no new pass; `confirmedBy`, the card that
    // confirmed the pass, read again right after is part of that confirmation.
    void dialogClosed(const QString &cardText, const QList<common::ReadLine> &passedOver,
                      const QList<common::ReadLine> &lines, const std::optional<common::ReadLine> &confirmedBy);

    // Every card waiting, taken off the queue (the program ends, or they were named).
    QList<common::ReadLine> takeAll();

    // A card read and not registered, as the guard and the log are told.
    QString describe(const common::ReadLine &card) const;
    // Whether a reader line carries a card code (a line of blanks or of noise does not).
    bool holdsCard(const QString &line) const;

private:
    struct Waiting
    {
        common::ReadLine line;
        QString text;   // decoded
        int heldBy = 0;   // the refusal it waited behind (0: none yet)
    };
    QDateTime now() const;
    QString decode(const QString &line) const;
    qint64 refusalStandsMs() const;
    void append(const common::ReadLine &line);
    void changed();

    std::function<QString(const QString &)> m_decode;
    std::function<QDateTime()> m_clock;
    std::function<void(const QList<common::ReadLine> &)> m_keep;
    qint64 m_holdMs = 10000;
    QList<Waiting> m_entries;
    QList<common::ReadLine> m_waiting;   // the lines of m_entries, for the callers
    int m_refusal = 0;                   // the number of the last refusal shown
    QDateTime m_refusedAt;
    QDateTime m_dInp;                    // when the message on the status line was shown
    QString m_foldText;                  // the confirming card, while its repeats are folded
    QDateTime m_foldUntil;
    int m_cliPrev = 0;                   // the card of the last registration, and when
    QDateTime m_dtPrev;
};

// Whether a reader line carries a card code.
using CardCheck = std::function<bool(const QString &line)>;

// The cards read and not registered, kept in a file while they wait (a line each: the moment
// read, a tab, the line as the reader gave it), so that a run that ends without a word leaves
// them for the next one to name; the file's content for these cards (WaitingCardsFile writes
// it). A line that carries no card code (`isCard`) is no card and is not kept. No card to keep
// gives nothing, and the file is removed.
QByteArray waitingCardsBytes(const QList<common::ReadLine> &cards, const CardCheck &isCard);
// The cards in the file. A line that is not a moment, a tab and a card (by `isCard` when given,
// else any line not blank) is damage, not a card read: it is skipped.
QList<common::ReadLine> loadWaitingCards(const QString &path, const CardCheck &isCard = {});

} // namespace term
