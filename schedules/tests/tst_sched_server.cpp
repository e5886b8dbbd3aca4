// The schedule report's window through the Firebird server with a proxy between them that can
// hold the server's answers back: as every report window, it offers to stop when the server
// stops answering while it reads its list or makes its report, and comes back instead of freezing.
#include "schedules/TFRepGraphFilter.h"
#include "timeacc/tests/ProxiedOffice.h"

#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/tests/GlobalsGuard.h"
#include "db/DataSet.h"
#include "db/Error.h"

#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

class TstSchedServer : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;

private Q_SLOTS:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }

    // The server stops answering at the window's first read, then again at the report's: each
    // time the window offers to stop after the patience, Yes leaves the server, and the window
    // is there again with no report made, having said once that the connection was lost.
    void reportOffersToStop()
    {
        KORV_SERVER_TEST_DATABASE(tdb);
        timeacctest::ProxiedOffice office(*tdb);
        QTemporaryDir dir;
        GProgDir = dir.path() + u'/';
        GReportsPath = dir.path() + u"/reports/"_s;
        QVERIFY(QFile::copy(QStringLiteral(KORV_TEMPLATE_DIR "/Template_Graph.xlsx"), GProgDir + u"Template_Graph.xlsx"_s));
        core::MessageScript script;   // answers Yes: stop
        core::ReportOpenScript opened;
        office.dm.setDepFilter(u"ALL"_s);
        office.dm.QDep->close();

        office.proxy.holdRepliesAfterWrites(0);
        std::unique_ptr<TFRepGraphFilter> w;
        bool back = office.comesBack([&] { w = std::make_unique<TFRepGraphFilter>(); });
        office.proxy.disarm();
        QVERIFY2(back, "the window waited for its list until the connection was cut from outside");
        QVERIFY2(script.contains(u"Сервер базы данных не отвечает уже 1 с. Прервать открытие окна?"_s),
                 qPrintable(script.texts().join(u'\n')));

        script.clear();
        w->RBAll->setChecked(true);
        office.proxy.holdRepliesAfterWrites(0);
        back = office.comesBack([&] { w->tbExcelClick(); });
        office.proxy.disarm();
        QVERIFY2(back, "the report waited until the connection was cut from outside");
        QVERIFY2(script.contains(u"Сервер базы данных не отвечает уже 1 с. Прервать формирование отчета?"_s),
                 qPrintable(script.texts().join(u'\n')));
        for (const QString &t : script.texts())
            QVERIFY2(t.count(db::connectionLostText()) <= 1, qPrintable(t));
        QVERIFY(opened.opened().isEmpty());
        QVERIFY(w->tbExcel->isEnabled());

        // The server answers again: the next report is made.
        script.clear();
        w->tbExcelClick();
        QCOMPARE(opened.opened().size(), 1);
    }

    // The department list that could not be read as the window opened says so, as every report
    // window's does, and the next report for a department reads it again.
    void listNotReadSaysSoAndIsReadAgain()
    {
        QString why;
        const std::unique_ptr<dbtest::TestDatabase> tdb = timeacctest::sampleServerDatabase(&why);
        QVERIFY2(tdb, qPrintable(why));
        timeacctest::ProxiedOffice office(*tdb);
        core::MessageScript script;   // answers Yes: stop
        office.dm.setDepFilter(u"ALL"_s);
        office.dm.QDep->close();

        std::unique_ptr<TFRepGraphFilter> w;
        QVERIFY2(office.heldThrough([&] { w = std::make_unique<TFRepGraphFilter>(); }),
                 "the window waited for its list until the connection was cut from outside");
        QVERIFY2(script.contains(u"Не удалось прочитать список подразделений"_s), qPrintable(script.texts().join(u'\n')));
        QCOMPARE(w->ComboDep->count(), 0);

        script.clear();
        w->RBDep->setChecked(true);
        w->tbExcelClick();
        QVERIFY2(w->ComboDep->count() > 0, qPrintable(script.texts().join(u'\n')));
        QCOMPARE(script.texts(), QStringList{u"Не выбрано подразделение!"_s});
    }
};

QTEST_MAIN(TstSchedServer)
#include "tst_sched_server.moc"
