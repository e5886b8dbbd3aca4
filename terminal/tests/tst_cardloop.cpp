// The card loop's rules without a window: sequences of cards read, refusals, dialogs,
// confirmations, cuts and endings, walked on a stepped clock in ticks of 100 ms as the main
// window's timer would.
#include "terminal/CardLoop.h"

#include <QTemporaryDir>
#include <QtTest>

using term::CardLoop;

namespace {

const QDateTime T0(QDate(2026, 3, 10), QTime(9, 0));
constexpr int TickMs = 100;
constexpr int DialogMs = 2000;   // the guard saves a pass two seconds after it is shown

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
        loop.setHoldMs(10000);
        const int last = m_endAt >= 0 ? m_endAt : (m_reads.isEmpty() ? 0 : int(T0.msecsTo(m_reads.last().at))) + 20000;
        for (int t = 0; t <= last; t += TickMs) {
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
            if (t >= m_cutFrom && t < m_cutTo)
                continue;   // the watchdog reconnects: no tick runs, the reader's lines wait
            if (m_dialog) {
                dialogTick(loop, t);
                continue;
            }
            loop.take(arrived());
            if (loop.readingDue()) {
                loop.readingShown();
                m_out << QStringLiteral("~@%1").arg(t);
            }
            const std::optional<common::ReadLine> card = loop.next();
            if (!card)
                continue;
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
        return m_out.join(QLatin1Char(' '));
    }

private:
    static int cardNumber(const QString &text) { return int(qHash(text) & 0x7fffffff) + 1; }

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
            << u"X@0 A@0"_qs << u"X@0! A@3100"_qs;
        QTest::newRow("a card read after a refusal is taken at once") << u"X@0 A@500"_qs << u"X@0! A@500"_qs;
        QTest::newRow("five refused ahead of a valid card: one hold")
            << u"X1@0 X2@0 X3@0 X4@0 X5@0 A@0"_qs << u"X1@0! X2@3100! X3@3200! X4@3300! X5@3400! A@3500"_qs;
        QTest::newRow("refused cards read during a dialog: one hold")
            << u"A@0 X1@500 X2@600 B@700"_qs << u"A@0 X1@2100! X2@5200! B@5300"_qs;
        QTest::newRow("the same card within a minute, then after it")
            << u"A@0 A@30000 A@70000"_qs << u"A@0 A@30000! ~@40100 A@70000"_qs;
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
            << u"confirm A@0 X@0 K@0"_qs << u"A@0 =K@200 X@300! ~@10400"_qs;
        QTest::newRow("a refusal stands for the hold interval, then the reading text returns")
            << u"X@0"_qs << u"X@0! ~@10100"_qs;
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

    // The cards waiting are kept in a file at every change and read back as they were; an
    // empty queue leaves no file.
    void waitingCardsAreKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"cards-waiting.txt"_qs);
        QList<QList<common::ReadLine>> kept;
        CardLoop loop;
        loop.setKeeper([&](const QList<common::ReadLine> &cards) {
            kept << cards;
            QVERIFY(term::saveWaitingCards(path, cards));
        });
        const QList<common::ReadLine> read = {{u"00A1B2C3"_qs, T0.addMSecs(250)},
                                              {u"#12:;<=>?X\tхвост"_qs, T0.addSecs(1)},
                                              {u"T123"_qs, T0.addSecs(2)}};
        loop.take(read);
        QCOMPARE(kept.size(), 1);
        const QList<common::ReadLine> back = term::loadWaitingCards(path);
        QCOMPARE(back.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(back[i].text, read[i].text);
            QCOMPARE(back[i].at, read[i].at);
        }
        QVERIFY(loop.next());
        QCOMPARE(term::loadWaitingCards(path).size(), 1);
        QCOMPARE(loop.takeAll().size(), 1);
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TstCardLoop)
#include "tst_cardloop.moc"
