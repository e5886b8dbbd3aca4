// The queue of passes whose commit was cut off, over a fresh embedded database and a stepped
// clock: each pass settled by what became of its lost transaction (another connection plays it,
// as the server holds it until it notices the old connection is gone), the pace of the retries,
// what stays on disk, a former run's file, and what the guard and the log are told.
#include "TermTestDb.h"

#include "common/tests/FixtureFile.h"
#include "common/Clock.h"
#include "db/testing/TestDatabase.h"
#include "terminal/TMainDM.h"
#include "terminal/UnsettledQueue.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace termtest;

namespace {
const QDateTime T0(QDate(2026, 3, 10), QTime(9, 0));

term::PassRecord passOf(int uid, const QString &card, int secs)
{
    term::PassRecord r;
    r.cliN = 1000 + uid % 100;
    r.evN = term::EventEntry;
    r.userId = uid;
    r.numKd = card;
    r.cliText = QStringLiteral("Иванов И.П./Цех №1/Слесарь");
    r.dt = QDateTime(QDate(2026, 3, 10), QTime(8, 0)).addSecs(secs);
    r.dtNow = r.dt;
    r.termId = 1;
    r.termName = QStringLiteral("Проходная №1");
    return r;
}

const QString WhatA = QStringLiteral("Иванов И.П., карта 00A1B2C3, вход, 10.03.2026 08:00:00");

// The lost transaction of a pass numbered `n`: its pass-event row, not committed.
struct LostTransaction
{
    db::Connection conn;
    db::Transaction tr{conn};
    LostTransaction(const db::ConnectParams &params, int n, int uid)
    {
        conn.open(params);
        tr.start();
        db::Query ins(conn, tr, QStringLiteral("insert into LOGTAB (N, DT, EV_N, USER_ID, CLI_N) "
                                               "values (:n, '10.03.2026 08:00', 7, :u, 1001)"));
        ins.setParam(QStringLiteral("n"), n);
        ins.setParam(QStringLiteral("u"), uid);
        ins.exec();
    }
};
} // namespace

class TstUnsettled : public QObject
{
    Q_OBJECT

    std::unique_ptr<dbtest::TestDatabase> m_db;
    std::unique_ptr<term::TMainDM> m_dm;
    std::unique_ptr<QTemporaryDir> m_dir;
    qint64 m_ms = 0;
    QStringList m_log;

    db::Connection &conn() { return m_db->connection(); }
    QString file() const { return m_dir->filePath(QStringLiteral("unsettled.txt")); }
    std::unique_ptr<term::UnsettledQueue> queue(const QString &path)
    {
        return std::make_unique<term::UnsettledQueue>(
            *m_dm, path, [this] { return m_ms; }, [this](const QString &line) { m_log << line; });
    }
    QList<int> onDisk() const
    {
        QList<int> out;
        for (const term::UnsettledPass &p : term::loadUnsettled(file()).passes)
            out << p.n;
        return out;
    }
    QStringList passes() { return rows(conn(), QStringLiteral("select N || '|' || USER_ID from LOGTAB order by N")); }

private Q_SLOTS:
    void init()
    {
        common::setFixedNow(T0);
        m_db = std::make_unique<dbtest::TestDatabase>();
        m_dm = std::make_unique<term::TMainDM>();
        m_dm->connect(m_db->params());
        m_dm->applySchemaFixes();
        m_dir = std::make_unique<QTemporaryDir>();
        m_ms = 0;
        m_log.clear();
    }

    void cleanup()
    {
        m_dm.reset();
        m_db.reset();
        m_dir.reset();
        common::setFixedNow({});
    }

    // What the lost transaction came to decides the pass: written in its place once it was
    // rolled back, recorded before when it committed, refused for good by the database, or
    // left waiting while it is still alive (its number is taken, but by rows that may yet be
    // undone). Right after the cut the guard gets a box; on a later retry a recorded pass goes
    // to the status line and one still waiting says nothing new.
    void settledByWhatBecameOfTheLostTransaction_data()
    {
        QTest::addColumn<QString>("lost");
        QTest::addColumn<bool>("justCut");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("before");
        QTest::addColumn<int>("note");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rowsAfter");
        QTest::addColumn<bool>("waits");
        using R = term::PassResult;
        using N = term::GuardNote;
        const QString written = QStringLiteral("Связь с БД восстановлена. Регистрация записана: ") + WhatA + u'.';
        const QString unknown = QStringLiteral("Не удалось проверить, записана ли регистрация: ") + WhatA
            + QStringLiteral(".\nТерминал допишет её сам, как только это станет возможно. Повторять регистрацию не нужно.");
        const QStringList one{u"501|101"_qs};
        QTest::newRow("rolled back, right after the cut")
            << u"rolled back"_qs << true << int(R::Recorded) << false << int(N::Information) << written << one << false;
        QTest::newRow("rolled back, on a retry") << u"rolled back"_qs << false << int(R::Recorded) << false
                                                 << int(N::Status) << u"   Регистрация записана: "_qs + WhatA << one
                                                 << false;
        QTest::newRow("committed: recorded before")
            << u"committed"_qs << true << int(R::Recorded) << true << int(N::Information) << written << one << false;
        QTest::newRow("alive, right after the cut")
            << u"alive"_qs << true << int(R::Unknown) << false << int(N::Error) << unknown << QStringList() << true;
        QTest::newRow("alive, on a retry")
            << u"alive"_qs << false << int(R::Unknown) << false << int(N::Nothing) << QString() << QStringList() << true;
        QTest::newRow("refused by the database")
            << u"refused"_qs << true << int(R::Failed) << false << int(N::Error)
            << u"Регистрация НЕ записана: "_qs + WhatA + u". Повторите регистрацию.\n"_qs << QStringList() << false;
    }

    void settledByWhatBecameOfTheLostTransaction()
    {
        QFETCH(QString, lost);
        QFETCH(bool, justCut);
        QFETCH(int, kind);
        QFETCH(bool, before);
        QFETCH(int, note);
        QFETCH(QString, text);
        QFETCH(QStringList, rowsAfter);
        QFETCH(bool, waits);
        if (lost == QLatin1String("refused"))
            exec(conn(), u"alter table LOGTAB add constraint CHK_NOT_101 check (USER_ID <> 101)"_qs);
        const term::PassRecord rec = passOf(101, u"00A1B2C3"_qs, 0);
        auto q = queue(file());
        std::optional<LostTransaction> old;
        if (lost != QLatin1String("refused"))
            old.emplace(m_db->params(), 501, 101);
        if (lost == QLatin1String("rolled back"))
            old->tr.rollback();
        else if (lost == QLatin1String("committed"))
            old->tr.commit();

        q->add(rec, 501);
        QCOMPARE(onDisk(), QList<int>{501});   // on disk before anything is tried
        const term::Settled s = q->settle(501, justCut ? 1 : 0);
        QCOMPARE(int(s.result.kind), kind);
        QCOMPARE(s.result.recordedBefore, before);
        QCOMPARE(s.pass.n, 501);
        const term::GuardNote told = term::UnsettledQueue::noteOf(s, justCut);
        QCOMPARE(int(told.kind), note);
        QVERIFY2(told.text.startsWith(text) && (text.isEmpty() == told.text.isEmpty()), qPrintable(told.text));
        if (old)
            old->tr.rollback();
        QCOMPARE(passes(), rowsAfter);
        QCOMPARE(q->isEmpty(), !waits);
        QCOMPARE(QFile::exists(file()), waits);
        QVERIFY(m_log.isEmpty());
    }

    // A pass still waiting is tried again at its pace, without waiting for locks; a second
    // one does not push the first out; each leaves the list and the file once it is written;
    // a connection that is not there stops the round before a word goes to the database; a
    // clock put back makes the passes due at once.
    void retriedAtItsPaceUntilTheServerLetsGo()
    {
        auto q = queue(file());
        LostTransaction a(m_db->params(), 501, 101), b(m_db->params(), 502, 102);
        q->add(passOf(101, u"00A1B2C3"_qs, 0), 501);
        QCOMPARE(q->settle(501, 0).result.kind, term::PassResult::Unknown);
        QVERIFY(!q->retryDue());
        m_ms += 1000;
        q->add(passOf(102, u"00D4E5F6"_qs, 60), 502);
        QCOMPARE(q->settle(502, 0).result.kind, term::PassResult::Unknown);
        QCOMPARE(onDisk(), (QList<int>{501, 502}));
        m_ms += term::UnsettledQueue::RetryEveryMs - 1;
        QVERIFY(!q->retryDue());
        m_ms += 1;
        QVERIFY(q->retryDue());

        // Nothing is tried while the connection is not there.
        int asked = 0;
        QVERIFY(q->retry([&] { return ++asked, false; }).isEmpty());
        QCOMPARE(asked, 1);
        QCOMPARE(q->passes().size(), 2);

        m_ms += term::UnsettledQueue::RetryEveryMs;
        a.tr.rollback();
        const QList<term::Settled> round = q->retry([] { return true; });
        QCOMPARE(round.size(), 2);
        QCOMPARE(round[0].result.kind, term::PassResult::Recorded);
        QCOMPARE(round[1].result.kind, term::PassResult::Unknown);
        QVERIFY(!q->retryDue());
        QCOMPARE(onDisk(), QList<int>{502});
        QCOMPARE(passes(), QStringList{u"501|101"_qs});

        b.tr.rollback();
        m_ms += term::UnsettledQueue::RetryEveryMs;
        QCOMPARE(q->retry().size(), 1);
        QVERIFY(q->isEmpty());
        QVERIFY(!QFile::exists(file()));
        QVERIFY(!q->retryDue());
        QCOMPARE(passes(), (QStringList{u"501|101"_qs, u"502|102"_qs}));

        // A clock put back does not hold a pass back until it has caught up again.
        q->add(passOf(103, u"00A1B2C4"_qs, 120), 503);
        LostTransaction c(m_db->params(), 503, 103);
        QCOMPARE(q->settle(503, 0).result.kind, term::PassResult::Unknown);
        m_ms -= 3600 * 1000;
        QVERIFY(q->retryDue());
        QCOMPARE(rows(conn(), u"select USER_ID from KORV_IN_TERMINAL order by USER_ID"_qs),
                 (QStringList{u"101"_qs, u"102"_qs}));
    }

    // A former run's file: its passes are taken over (none twice), a damaged file is set aside
    // under a name of its own and named to the guard and in the log, and the readable lines
    // are kept in a new file until they are settled.
    void formerRunsFileIsTakenOver()
    {
        QVERIFY(term::saveUnsettled(file(), {term::UnsettledPass{passOf(101, u"00A1B2C3"_qs, 0), 501},
                                             term::UnsettledPass{passOf(102, u"00D4E5F6"_qs, 60), 502}}));
        QFile f(file());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        f.close();
        QVERIFY(common::testing::writeFixture(file(), lines[0] + "\n{not a pass\n" + lines[1] + "\n" + lines[0] + "\n"));   // 501 twice

        auto q = queue(file());
        const QString told = q->takeOver();
        const QString aside = file() + u".20260310-090000.bad"_qs;
        QVERIFY2(told.contains(u"повреждён (не прочитаны строки 2) и сохранён как "_qs + aside)
                     && told.endsWith(u".\nПроверьте эти регистрации по базе данных."_qs),
                 qPrintable(told));
        QVERIFY(QFile::exists(aside));
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(m_log[0].startsWith(u"10.03.2026 09:00 Файл "_qs) && m_log[0].contains(u"строки 2"_qs),
                 qPrintable(m_log[0]));
        QCOMPARE(q->passes().size(), 2);
        QCOMPARE(onDisk(), (QList<int>{501, 502}));

        // A sound file says nothing.
        auto again = queue(file());
        QCOMPARE(again->takeOver(), QString());
        QCOMPARE(again->passes().size(), 2);
    }

    // The program ends with passes open: each is named in the log and the guard is told which
    // to check; where the file could not be written, that they must be checked by hand.
    void farewellNamesEveryOpenPass_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("ending");
        QTest::newRow("kept in the file") << true
                                          << u".\nТерминал допишет её сам при следующем запуске, когда связь появится. "
                                             u"Повторять регистрацию не нужно."_qs;
        QTest::newRow("the file could not be written") << false << u".\nПроверьте её, когда связь появится."_qs;
    }

    void farewellNamesEveryOpenPass()
    {
        QFETCH(bool, writable);
        QFETCH(QString, ending);
        const QString path = writable ? file() : m_dir->filePath(u"no-such-folder/unsettled.txt"_qs);
        auto q = queue(path);
        q->add(passOf(101, u"00A1B2C3"_qs, 0), 501);
        q->add(passOf(102, u"00D4E5F6"_qs, 60), 502);
        QCOMPARE(q->isKept(), writable);
        QCOMPARE(m_log.size(), writable ? 0 : 2);
        if (!writable)
            QVERIFY2(m_log[0].startsWith(u"10.03.2026 09:00 не удалось записать файл "_qs + path), qPrintable(m_log[0]));
        m_log.clear();
        const QString whatB = u"Иванов И.П., карта 00D4E5F6, вход, 10.03.2026 08:01:00"_qs;
        QCOMPARE(q->farewell(), u"Связь с БД не восстановлена, программа будет закрыта.\n"
                                u"Неизвестно, записана ли регистрация: "_qs
                                    + WhatA + u"; "_qs + whatB + ending);
        QCOMPARE(m_log.mid(0, 2), (QStringList{u"10.03.2026 09:00 неизвестно, записана ли регистрация: "_qs + WhatA,
                                               u"10.03.2026 09:00 неизвестно, записана ли регистрация: "_qs + whatB}));
        QCOMPARE(m_log.size(), writable ? 2 : 3);   // and once more that the file could not be written
        QCOMPARE(QFile::exists(path), writable);
    }
};

QTEST_GUILESS_MAIN(TstUnsettled)
#include "tst_unsettled.moc"
