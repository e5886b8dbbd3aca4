// The card loop's rules without a window: sequences of cards read, refusals, dialogs,
// confirmations, cuts and endings, walked on a stepped clock in the main window's ticks: one
// each poll interval ("Тайм аут", 100 ms unless a walk sets another) and one whenever the loop
// asks to be woken between them.
#include "common/CardCode.h"
#include "common/WholeFile.h"
#include "terminal/CardLoop.h"
#include "terminal/WaitingCardsFile.h"

#include <QTemporaryDir>
#include <QtTest>

using term::CardLoop;

namespace {

const QDateTime T0(QDate(2026, 3, 10), QTime(9, 0));
constexpr int TickMs = 100;   // the dialog's own ticks
constexpr int DialogMs = 2000;
// The card text of a U-Prox reader's line, as the terminal decodes it.
QString uProx(const QString &line)
{
    return common::DecodeReaderLine(line, common::ReaderTypeUProx, false).value_or(QString()).toUpper();
}   // the guard saves a pass two seconds after it is shown

// One walk of a sequence. Cards whose names begin with "X" are refused by the window (not
// registered, lost, unreadable); those beginning with "K" belong to people entitled to confirm;
// any other opens the registration dialog. Without confirmation the guard saves two seconds
// after the dialog opened; with it, the dialog takes the lines read meanwhile one a tick as the
// dialog does: a confirmer's card confirms, another person's card is passed over, this
// person's own card again is nothing.
class Walk
{
public:
    explicit Walk(const QString &script)
    {
        for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("confirm")) {
                m_confirm = true;
                continue;
            }
            if (step.startsWith(QLatin1String("poll="))) {
                m_pollMs = step.mid(5).toInt();
                continue;
            }
            if (step.startsWith(QLatin1String("hold="))) {
                m_holdMs = step.mid(5).toInt();
                continue;
            }
            const QString what = step.section(QLatin1Char('@'), 0, 0);
            const QString when = step.section(QLatin1Char('@'), 1);
            if (what == QLatin1String("cut")) {
                m_cutFrom = when.section(QLatin1Char('-'), 0, 0).toInt();
                m_cutTo = when.section(QLatin1Char('-'), 1).toInt();
            } else if (what == QLatin1String("end")) {
                m_endAt = when.toInt();
            } else {
                m_reads << common::ReadLine{what, T0.addMSecs(when.toInt())};
            }
        }
    }

    QString run()
    {
        CardLoop loop({}, [this] { return m_now; });
        loop.setHoldMs(m_holdMs);
        const int last = m_endAt >= 0 ? m_endAt : (m_reads.isEmpty() ? 0 : int(T0.msecsTo(m_reads.last().at))) + 20000;
        int nextPoll = 0;
        for (int t = 0; t <= last; t = nextTick(loop, t, nextPoll)) {
            m_now = T0.addMSecs(t);
            if (m_endAt >= 0 && t >= m_endAt) {
                // The program ends: whatever was read and not registered is named.
                loop.take(arrived());
                QStringList names;
                if (m_dialog)
                    names << m_dialog->text;
                for (const common::ReadLine &l : m_passedOver + loop.takeAll())
                    names << l.text;
                m_out << QStringLiteral("end:") + names.join(QLatin1Char(','));
                break;
            }
            if (t >= m_cutFrom && t < m_cutTo) {
                nextPoll = t + TickMs;   // the watchdog reconnects: no tick runs, the reader's lines wait
                continue;
            }
            if (m_dialog) {
                dialogTick(loop, t);
                if (!m_dialog)
                    nextPoll = t + m_pollMs;   // the poll starts again as the dialog closes
                continue;
            }
            if (t >= nextPoll)
                nextPoll = t + m_pollMs;
            loop.take(arrived());
            if (loop.readingDue()) {
                loop.readingShown();
                m_out << QStringLiteral("~@%1").arg(t);
            }
            // Every card whose turn has come, until one opens a dialog.
            while (!m_dialog) {
                const std::optional<common::ReadLine> card = loop.next();
                if (!card)
                    break;
                loop.readingShown();   // the window says it reads while it looks the card up
                const int n = cardNumber(card->text);
                if (card->text.startsWith(QLatin1Char('X')) || loop.tooSoon(n)) {
                    loop.refused();
                    m_out << QStringLiteral("%1@%2!").arg(card->text).arg(t);
                    continue;
                }
                m_out << QStringLiteral("%1@%2").arg(card->text).arg(t);
                m_dialog = *card;
                m_openedAt = t;
                // The cards read after this one are its dialog's to look at first.
                if (m_confirm)
                    m_inDialog = loop.takeForConfirmation();
            }
        }
        return m_out.join(QLatin1Char(' '));
    }

private:
    static int cardNumber(const QString &text) { return int(qHash(text) & 0x7fffffff) + 1; }

    // The next tick after `t`: the dialog's own, or the poll's, or the one the loop asks for
    // when it comes sooner; the program's end and the end of a cut are ticks too.
    int nextTick(const CardLoop &loop, int t, int nextPoll) const
    {
        int next = m_dialog ? t + TickMs : std::max(nextPoll, t + 1);
        if (const qint64 wake = loop.wakeInMs(); !m_dialog && wake > 0)
            next = std::min<qint64>(next, t + wake);
        if (m_endAt > t)
            next = std::min(next, m_endAt);
        if (m_cutTo > t)
            next = std::min(next, m_cutTo);
        return next;
    }

    // The lines the reader has delivered by now, taken.
    QList<common::ReadLine> arrived()
    {
        QList<common::ReadLine> out;
        while (m_next < m_reads.size() && m_reads[m_next].at <= m_now)
            out << m_reads[m_next++];
        return out;
    }

    void dialogTick(CardLoop &loop, int t)
    {
        std::optional<common::ReadLine> confirmedBy;
        if (m_confirm) {
            m_inDialog += arrived();
            if (m_inDialog.isEmpty())
                return;
            const common::ReadLine line = m_inDialog.takeFirst();   // one card a tick
            if (line.text.startsWith(QLatin1Char('K')))
                confirmedBy = line;
            else if (line.text != m_dialog->text)
                m_passedOver << line;
            if (!confirmedBy)
                return;
            m_out << QStringLiteral("=%1@%2").arg(line.text).arg(t);
        } else if (t - m_openedAt < DialogMs) {
            return;
        }
        const QList<common::ReadLine> meanwhile = m_inDialog + arrived();
        m_inDialog.clear();
        loop.dialogClosed(m_dialog->text, m_passedOver, meanwhile, confirmedBy);
        loop.recorded(cardNumber(m_dialog->text));
        m_passedOver.clear();
        m_dialog.reset();
    }

    QList<common::ReadLine> m_reads;
    qsizetype m_next = 0;
    QDateTime m_now;
    QStringList m_out;
    bool m_confirm = false;
    int m_pollMs = 100;
    int m_holdMs = 10000;
    int m_cutFrom = -1, m_cutTo = -1, m_endAt = -1;
    std::optional<common::ReadLine> m_dialog;
    int m_openedAt = 0;
    QList<common::ReadLine> m_inDialog, m_passedOver;
};

} // namespace

class TstCardLoop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row: the cards read ("A@300": card A read 300 ms after the start; "cut@a-b": no
    // tick runs from a to b while the connection is restored; "end@t": the program ends), and
    // what the loop does: "A@t" the dialog of A opens at t, "X@t!" a refusal, "=K@t" card K
    // confirms the pass shown, "~@t" the reading text returns, "end:" the cards named.
    void sequences_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one card") << u"A@0"_qs << u"A@0"_qs;
        QTest::newRow("a burst, the first card read twice") << u"A@0 A@0 B@0"_qs << u"A@0 B@2100"_qs;
        QTest::newRow("a card read twice with another between is two passes")
            << u"A@0 B@0 A@0"_qs << u"A@0 B@2100"_qs;
        QTest::newRow("the same person's card read again during his dialog")
            << u"A@0 A@1000 B@1500 A@1800"_qs << u"A@0 B@2100"_qs;
        QTest::newRow("cards 0.3 s apart") << u"A@0 B@300"_qs << u"A@0 B@2100"_qs;
        QTest::newRow("a refusal stands before a card that waited behind it")
            << u"X@0 A@0"_qs << u"X@0! A@3000"_qs;
        QTest::newRow("a card read after a refusal is taken at once") << u"X@0 A@500"_qs << u"X@0! A@500"_qs;
        QTest::newRow("five refused ahead of a valid card: one hold")
            << u"X1@0 X2@0 X3@0 X4@0 X5@0 A@0"_qs << u"X1@0! X2@3000! X3@3000! X4@3000! X5@3000! A@3000"_qs;
        QTest::newRow("refused cards read during a dialog: one hold")
            << u"A@0 X1@500 X2@600 B@700"_qs << u"A@0 X1@2100! X2@5100! B@5100"_qs;
        QTest::newRow("the same card within a minute, then after it")
            << u"A@0 A@30000 A@70000"_qs << u"A@0 A@30000! ~@40001 A@70000"_qs;
        QTest::newRow("a confirmation") << u"confirm A@0 K@1000"_qs << u"A@0 =K@1000"_qs;
        QTest::newRow("the confirming card read twice is one confirmation")
            << u"confirm A@0 K@1000 K@1200 K@1400"_qs << u"A@0 =K@1000"_qs;
        QTest::newRow("the confirming card read twice in one tick")
            << u"confirm A@0 K@1000 K@1000"_qs << u"A@0 =K@1000"_qs;
        QTest::newRow("a confirmer passes: his card opens his dialog, again confirms it")
            << u"confirm K@0 K@5000"_qs << u"K@0 =K@5000"_qs;
        QTest::newRow("a confirmer passes later, after confirming")
            << u"confirm A@0 K@1000 K@20000 K@25000"_qs << u"A@0 =K@1000 K@20000 =K@25000"_qs;
        QTest::newRow("another card between the confirmer's reads")
            << u"confirm A@0 K@1000 B@1100 K@1300"_qs << u"A@0 =K@1000 B@1100 =K@1300"_qs;
        QTest::newRow("cards passed over while a confirmation is awaited come next")
            << u"confirm A@0 B@300 A@400 K@1000 C@1000 K@5000"_qs << u"A@0 =K@1000 B@1100 =K@5000 C@5100"_qs;
        // A confirmer's card read while another person waits for his dialog confirms him (the
        // confirmer, another person, the confirmer again: no dialog of the confirmer's own).
        QTest::newRow("the confirmer, another person, the confirmer again")
            << u"confirm A@0 K@1000 B@1050 K@1080"_qs << u"A@0 =K@1000 B@1100 =K@1200"_qs;
        QTest::newRow("the confirmer's card behind two people confirms the first")
            << u"confirm A@0 K@1000 B@1000 C@1000 K@1000 K@6000"_qs << u"A@0 =K@1000 B@1100 =K@1300 C@1400 =K@6000"_qs;
        QTest::newRow("a confirming card read with the person's own, in one tick")
            << u"confirm A@0 K@0"_qs << u"A@0 =K@100"_qs;
        QTest::newRow("a refused card behind the person waits for his dialog's end")
            << u"confirm A@0 X@0 K@0"_qs << u"A@0 =K@200 X@300! ~@10301"_qs;
        QTest::newRow("a refusal stands for the hold interval, then the reading text returns")
            << u"X@0"_qs << u"X@0! ~@10001"_qs;
        QTest::newRow("cards read through a reconnection are shown after it in their order")
            << u"cut@0-3000 A@1000 B@2000"_qs << u"A@3000 B@5100"_qs;
        QTest::newRow("the end names the card shown and those waiting")
            << u"A@0 B@500 C@600 C@700 end@1000"_qs << u"A@0 end:A,B,C"_qs;
        QTest::newRow("the end names the cards a confirmation passed over")
            << u"confirm A@0 B@300 C@400 end@1000"_qs << u"A@0 end:A,B,C"_qs;
        QTest::newRow("the end with nothing waiting") << u"A@0 end@5000"_qs << u"A@0 end:"_qs;
    }

    void sequences()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QCOMPARE(Walk(script).run(), expected);
    }

    // Refused cards ahead of a valid one cost it one hold in all (the refusal stands that long
    // so the guard reads it; three seconds at most), at every poll interval and however many
    // there are: the cards behind a refusal are taken as soon as their turn comes, not at the
    // next poll, and each refused card is done with at once.
    void refusedCardsAheadCostOneHold_data()
    {
        QTest::addColumn<int>("poll");
        QTest::addColumn<int>("hold");
        QTest::addColumn<int>("refused");
        QTest::addColumn<int>("readAt");
        for (const int poll : {100, 1000, 3000, 10000})
            for (const int refused : {1, 5, 20})
                for (const int hold : {10000, 1000}) {
                    const int readAt = poll / 2;   // between two polls
                    QTest::addRow("poll %d ms, hold %d ms, %d refused ahead", poll, hold, refused)
                        << poll << hold << refused << readAt;
                }
    }

    void refusedCardsAheadCostOneHold()
    {
        QFETCH(int, poll);
        QFETCH(int, hold);
        QFETCH(int, refused);
        QFETCH(int, readAt);
        const QString head = QStringLiteral("poll=%1 hold=%2 ").arg(poll).arg(hold);
        const QString valid = QStringLiteral("A@%1").arg(readAt);
        QString ahead;
        for (int i = 1; i <= refused; ++i)
            ahead += QStringLiteral("X%1@%2 ").arg(i).arg(readAt);
        const auto shownAt = [](const QString &out) {
            for (const QString &step : out.split(u' '))
                if (step.startsWith(u"A@"_qs))
                    return step.mid(2).toInt();
            return -1;
        };
        const int alone = shownAt(Walk(head + valid).run());
        const QString out = Walk(head + ahead + valid).run();
        const int behind = shownAt(out);
        QVERIFY2(alone >= 0 && behind >= 0, qPrintable(out));
        QCOMPARE(behind - alone, std::min<int>(hold, CardLoop::RefusalInSightMs));
    }

    // A message stands for the hold interval whatever put it there, then the reading text is due.
    void messagesStandForTheHold()
    {
        QDateTime now = T0;
        CardLoop loop({}, [&] { return now; });
        loop.setHoldMs(1500);
        QVERIFY(!loop.readingDue());
        QVERIFY(!loop.messageStands());
        loop.messageShown();
        now = now.addMSecs(1500);
        QVERIFY(!loop.readingDue());
        QVERIFY(loop.messageStands());
        now = now.addMSecs(1);
        QVERIFY(loop.readingDue());
        QVERIFY(!loop.messageStands());
        loop.readingShown();
        QVERIFY(!loop.readingDue());
        QVERIFY(!loop.messageStands());
    }

    // What is kept of lines read and not taken yet is what the loop holds once it takes them
    // (a reply dropped, a card held to the reader one, the confirming card's repeat part of its
    // confirmation), worked out without touching the loop or keeping anything.
    void linesNotTakenAreKeptAsTheyWillWait_data()
    {
        QTest::addColumn<QString>("before");   // taken before; "K=" confirmed the pass just closed
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing read") << u"A"_qs << u""_qs << u"A"_qs;
        QTest::newRow("cards in turn") << u""_qs << u"A B C"_qs << u"A B C"_qs;
        QTest::newRow("a card held to the reader") << u"A"_qs << u"A A B B"_qs << u"A B"_qs;
        QTest::newRow("the reader's replies") << u""_qs << u"T1 A T2"_qs << u"A"_qs;
        QTest::newRow("the confirming card read again") << u"K="_qs << u"K K B"_qs << u"B"_qs;
        QTest::newRow("another card ends the fold") << u"K="_qs << u"B K"_qs << u"B K"_qs;
    }

    void linesNotTakenAreKeptAsTheyWillWait()
    {
        QFETCH(QString, before);
        QFETCH(QString, lines);
        QFETCH(QString, expected);
        const auto read = [](const QString &names) {
            QList<common::ReadLine> out;
            int ms = 0;
            for (const QString &n : names.split(u' ', Qt::SkipEmptyParts))
                out << common::ReadLine{n, T0.addMSecs(ms += 100)};
            return out;
        };
        const auto names = [](const QList<common::ReadLine> &cards) {
            QStringList out;
            for (const common::ReadLine &c : cards)
                out << c.text;
            return out.join(u' ');
        };
        QDateTime now = T0;
        CardLoop loop({}, [&] { return now; });
        if (before == u"K="_qs)
            loop.dialogClosed(u"A"_qs, {}, {}, common::ReadLine{u"K"_qs, T0});
        else
            loop.take(read(before));
        int kept = 0;
        loop.setKeeper([&](const QList<common::ReadLine> &) { ++kept; });
        const QList<common::ReadLine> read2 = read(lines);
        QCOMPARE(names(loop.waitingWith(read2)), expected);
        QCOMPARE(kept, 0);
        QCOMPARE(names(loop.waiting()), before == u"K="_qs ? QString() : before);
        loop.take(read2);
        QCOMPARE(names(loop.waiting()), expected);
    }

    // The cards waiting are kept in a file at every change, off the caller's thread, and read
    // back as they were; an empty queue leaves no file. A reader line that carries no card code
    // (a line of blanks, noise) is no card: it is never kept.
    void waitingCardsAreKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"cards-waiting.txt"_qs);
        CardLoop loop(uProx);
        const term::CardCheck isCard = [&](const QString &line) { return loop.holdsCard(line); };
        term::WaitingCardsFile file(path, isCard);
        int kept = 0;
        loop.setKeeper([&](const QList<common::ReadLine> &cards) {
            ++kept;
            file.keep(cards);
        });
        const QList<common::ReadLine> read = {{u"#1200A1B2C3X"_qs, T0.addMSecs(250)},
                                              {u"        "_qs, T0.addMSecs(500)},
                                              {u"#12:;<=>?X"_qs, T0.addSecs(1)},
                                              {u"#12:;<=>?X\tхвост"_qs, T0.addSecs(1)},
                                              {u"T123"_qs, T0.addSecs(2)}};
        loop.take(read);
        QCOMPARE(kept, 1);
        QVERIFY(file.flush());
        const QList<common::ReadLine> back = term::loadWaitingCards(path, isCard);
        QCOMPARE(back.size(), 2);
        for (const int i : {0, 1}) {
            QCOMPARE(back[i].text, read[i * 2].text);
            QCOMPARE(back[i].at, read[i * 2].at);
        }
        QCOMPARE(term::loadWaitingCards(path).size(), 2);   // no check given: the same
        QVERIFY(loop.next());
        QVERIFY(file.flush());
        QCOMPARE(term::loadWaitingCards(path, isCard).size(), 1);
        loop.takeAll();
        QVERIFY(file.flush());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(file.failure(), QString());
    }

    // The file read back: each line is a moment, a tab and a card; any other line (a line of
    // blanks kept by an earlier writer, a line cut off, noise) is skipped, and never named as a
    // card of its own.
    void waitingCardsFileLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("card");   // empty: skipped
        const QByteArray at = "2026-03-10T09:00:00.250\t";
        QTest::newRow("a card") << at + "00A1B2C3" << u"00A1B2C3"_qs;
        QTest::newRow("a card, the line ended by CR LF") << at + "00A1B2C3\r" << u"00A1B2C3"_qs;
        QTest::newRow("a U-Prox line") << at + "#12:;<=>?X" << u"#12:;<=>?X"_qs;
        QTest::newRow("a reader line of blanks") << at + "        " << QString();
        QTest::newRow("a reader line of one blank") << at + " " << QString();
        QTest::newRow("a reader line of a tab") << at + "\t" << QString();
        QTest::newRow("nothing after the moment") << at << QString();
        QTest::newRow("the moment alone, no tab") << QByteArray("2026-03-10T09:00:00.250") << QString();
        QTest::newRow("no moment") << QByteArray("00A1B2C3") << QString();
        QTest::newRow("no moment before the tab") << QByteArray("\t00A1B2C3") << QString();
        QTest::newRow("a moment that is none") << QByteArray("2026-13-40T99:00:00.250\t00A1B2C3") << QString();
        QTest::newRow("a line of noise") << at + "zz\x01?" << QString();
        QTest::newRow("a card code too long") << at + "00A1B2C3D" << QString();
        QTest::newRow("blanks only") << QByteArray("      ") << QString();
    }

    void waitingCardsFileLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, card);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"cards-waiting.txt"_qs);
        // The line between two cards: nothing of it runs into them.
        QVERIFY(common::saveWholeFile(
            path, "2026-03-10T08:59:59.000\t0000BEEF\n" + line + "\n2026-03-10T09:00:01.000\t0000DEAD\n"));
        CardLoop loop(uProx);
        const QList<common::ReadLine> back = term::loadWaitingCards(path, [&](const QString &l) { return loop.holdsCard(l); });
        QStringList texts;
        for (const common::ReadLine &c : back) {
            QVERIFY(c.at.isValid());
            texts << c.text;
        }
        QStringList expected{u"0000BEEF"_qs};
        if (!card.isEmpty())
            expected << card;
        expected << u"0000DEAD"_qs;
        QCOMPARE(texts, expected);
    }

    // A failed write is told, and the next one made whole.
    void waitingCardsFileFailureIsTold()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"missing/cards-waiting.txt"_qs);
        term::WaitingCardsFile file(path, [](const QString &) { return true; });
        file.keep({{u"00A1B2C3"_qs, T0}});
        QVERIFY(!file.flush());
        QVERIFY(!file.failure().isEmpty());
        QVERIFY(QDir(dir.path()).mkdir(u"missing"_qs));
        file.keep({{u"00A1B2C3"_qs, T0}});
        QVERIFY(file.flush());
        QCOMPARE(file.failure(), QString());
        QCOMPARE(term::loadWaitingCards(path).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstCardLoop)
#include "tst_cardloop.moc"
