#include "terminal/CardLoop.h"

#include "common/Clock.h"
#include "terminal/TMainDM.h"

#include <QFile>

#include <algorithm>

namespace term {

CardLoop::CardLoop(std::function<QString(const QString &)> decode, std::function<QDateTime()> clock)
    : m_decode(std::move(decode))
    , m_clock(std::move(clock))
{
}

QDateTime CardLoop::now() const
{
    return m_clock ? m_clock() : common::now();
}

QString CardLoop::decode(const QString &line) const
{
    return m_decode ? m_decode(line) : line.toUpper();
}

QString CardLoop::describe(const common::ReadLine &card) const
{
    const QString text = decode(card.text);
    return QStringLiteral("карта ") + (text.isEmpty() ? card.text : text)
        + (card.at.isValid() ? QStringLiteral(", приложена ") + card.at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                             : QString());
}

bool CardLoop::holdsCard(const QString &line) const
{
    return isCardText(decode(line));
}

void CardLoop::changed()
{
    m_waiting.clear();
    m_waiting.reserve(m_entries.size());
    for (const Waiting &w : std::as_const(m_entries))
        m_waiting << w.line;
    if (m_keep)
        m_keep(m_waiting);
}

void CardLoop::append(const common::ReadLine &line)
{
    // A reader's reply is no card.
    if (line.text.startsWith(QLatin1Char('T')))
        return;
    const QString text = decode(line.text);
    const QString key = text.isEmpty() ? line.text : text;
    // The card that has just confirmed a pass, read again right after it (the reader repeats
    // a line while the card is held to it), is part of that confirmation; any other card ends
    // the fold.
    if (!m_foldText.isEmpty()) {
        if (key == m_foldText && line.at <= m_foldUntil) {
            m_foldUntil = line.at.addMSecs(m_holdMs);
            return;
        }
        m_foldText.clear();
    }
    // A card held on the reader and read again is one pass.
    if (!m_entries.isEmpty() && m_entries.last().text == key)
        return;
    m_entries.append({line, key, 0});
}

void CardLoop::take(const QList<common::ReadLine> &lines)
{
    if (lines.isEmpty())
        return;
    const qsizetype before = m_entries.size();
    for (const common::ReadLine &l : lines)
        append(l);
    if (m_entries.size() != before)
        changed();
}

QList<common::ReadLine> CardLoop::waitingWith(const QList<common::ReadLine> &lines) const
{
    if (lines.isEmpty())
        return m_waiting;
    // The same rules on a copy that keeps nothing itself.
    CardLoop copy = *this;
    copy.m_keep = nullptr;
    copy.take(lines);
    return copy.m_waiting;
}

qint64 CardLoop::refusalStandsMs() const
{
    return std::min<qint64>(m_holdMs, RefusalInSightMs);
}

std::optional<common::ReadLine> CardLoop::next()
{
    if (m_entries.isEmpty())
        return std::nullopt;
    // A card that waited while the one before it was refused lets that refusal stand for its
    // hold interval first (a few seconds at most: long enough to be read, short for the person
    // waiting), so the guard sees it. It waits so only once: behind a run of refused cards a
    // valid card waits one hold, not one for each; a card read afterwards is taken at once.
    const Waiting &first = m_entries.first();
    if (first.heldBy != 0 && first.heldBy == m_refusal && m_refusedAt.msecsTo(now()) < refusalStandsMs())
        return std::nullopt;
    const common::ReadLine line = m_entries.takeFirst().line;
    changed();
    return line;
}

qint64 CardLoop::wakeInMs() const
{
    // Only moments ahead: what is due now is taken at once.
    qint64 wake = -1;
    const auto sooner = [&](qint64 ms) {
        if (ms > 0 && (wake < 0 || ms < wake))
            wake = ms;
    };
    if (!m_entries.isEmpty() && m_entries.first().heldBy != 0 && m_entries.first().heldBy == m_refusal)
        sooner(refusalStandsMs() - m_refusedAt.msecsTo(now()));
    if (m_dInp.isValid())
        sooner(m_holdMs + 1 - m_dInp.msecsTo(now()));
    return wake;
}

void CardLoop::refused()
{
    ++m_refusal;
    m_refusedAt = now();
    for (Waiting &w : m_entries)
        if (w.heldBy == 0)
            w.heldBy = m_refusal;
    messageShown();
}

void CardLoop::messageShown()
{
    m_dInp = now();
}

bool CardLoop::readingDue() const
{
    return m_dInp.isValid() && m_dInp.msecsTo(now()) > m_holdMs;
}

void CardLoop::recorded(int cardN, const QDateTime &at)
{
    m_cliPrev = cardN;
    m_dtPrev = at.isValid() ? at : now();
}

bool CardLoop::tooSoon(int cardN) const
{
    return cardN == m_cliPrev && m_dtPrev.isValid() && now() <= m_dtPrev.addMSecs(DMin);
}

void CardLoop::forgetRecorded()
{
    m_cliPrev = 0;
    m_dtPrev = QDateTime();
}

void CardLoop::dialogClosed(const QString &cardText, const QList<common::ReadLine> &passedOver,
                            const QList<common::ReadLine> &lines, const std::optional<common::ReadLine> &confirmedBy)
{
    // The cards read meanwhile are shown in turn, in the order they came.
    for (const common::ReadLine &l : passedOver)
        append(l);
    if (confirmedBy) {
        const QString text = decode(confirmedBy->text);
        m_foldText = text.isEmpty() ? confirmedBy->text : text;
        m_foldUntil = confirmedBy->at.addMSecs(m_holdMs);
    }
    for (const common::ReadLine &l : lines)
        append(l);
    // This person's card read again while he was shown is no new pass.
    m_entries.removeIf([&](const Waiting &w) { return w.text == cardText; });
    changed();
}

QList<common::ReadLine> CardLoop::takeAll()
{
    const QList<common::ReadLine> all = m_waiting;
    m_entries.clear();
    changed();
    return all;
}

namespace {
const QString StampFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
}

QByteArray waitingCardsBytes(const QList<common::ReadLine> &cards, const CardCheck &isCard)
{
    QByteArray bytes;
    for (const common::ReadLine &c : cards)
        if (c.at.isValid() && isCard(c.text))
            bytes += c.at.toString(StampFormat).toUtf8() + '\t' + c.text.toUtf8() + '\n';
    return bytes;
}

QList<common::ReadLine> loadWaitingCards(const QString &path, const CardCheck &isCard)
{
    QList<common::ReadLine> cards;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return cards;
    for (QByteArray raw : f.readAll().split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const qsizetype tab = raw.indexOf('\t');
        if (tab <= 0)
            continue;
        const QDateTime at = QDateTime::fromString(QString::fromUtf8(raw.left(tab)), StampFormat);
        const QString text = QString::fromUtf8(raw.mid(tab + 1));
        if (!at.isValid() || text.trimmed().isEmpty() || (isCard && !isCard(text)))
            continue;
        cards << common::ReadLine{text, at};
    }
    return cards;
}

} // namespace term
