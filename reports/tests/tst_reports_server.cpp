// The report windows through the Firebird server with a proxy between them that can hold the
// server's answers back: a server that stops answering while a window reads its lists is offered
// to be left, and the window opens instead of freezing.
#include "reports/TFDisturb.h"
#include "reports/TFParRep.h"
#include "reports/TFPresent.h"
#include "reports/TFRepATerm.h"
#include "reports/TFRepAbs.h"
#include "reports/TFSumZvit.h"
#include "reports/TFTabInOut.h"
#include "reports/TFTravel.h"
#include "timeacc/TFParReports.h"
#include "timeacc/TFTabForm.h"
#include "timeacc/tests/ProxiedOffice.h"

#include "common/widgets/Messages.h"
#include "core/TFWait.h"
#include "core/tests/GlobalsGuard.h"
#include "db/DataSet.h"
#include "db/Error.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

template<typename Form>
std::function<std::unique_ptr<QDialog>()> form()
{
    return [] { return std::make_unique<Form>(); };
}

using Windows = QList<QPair<const char *, std::function<std::unique_ptr<QDialog>()>>>;
Windows reportWindows()
{
    return {{"timesheet", form<TFTabForm>()},     {"totals settings", form<TFParReports>()},
            {"in/out", form<TFTabInOut>()},       {"violators", form<TFDisturb>()},
            {"absentees", form<TFRepAbs>()},      {"presence", form<TFPresent>()},
            {"summary", form<TFSumZvit>()},       {"worked time", form<TFParRep>()},
            {"entries and exits", form<TFTravel>()}, {"archive", form<TFRepATerm>()}};
}

// What a window shows in its lists: the rows of each combo box and list, by name.
QStringList listsOf(const QWidget &w)
{
    QStringList out;
    for (const QComboBox *c : w.findChildren<QComboBox *>())
        out << c->objectName() + u": "_s + QString::number(c->count());
    for (const QAbstractItemView *v : w.findChildren<QAbstractItemView *>())
        if (v->model() && !qobject_cast<const QComboBox *>(v->parentWidget()))
            out << v->objectName() + u": "_s + QString::number(v->model()->rowCount());
    return out;
}
} // namespace

class TstReportsServer : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;

private Q_SLOTS:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }

    // Every report window reads its lists as it opens. The server stops answering at the first
    // of those reads: after the patience the window offers to stop, Yes leaves the server, and
    // the window opens, having said once that the connection was lost. The first window finds
    // the connection working; each one after it finds it cut by the stop before, and the attach
    // that its first read makes again is held too: the stop reaches that attach as well.
    void openingOffersToStop()
    {
        KORV_SERVER_TEST_DATABASE(tdb);
        timeacctest::ProxiedOffice office(*tdb);
        const Windows windows = reportWindows();
        core::MessageScript script;   // answers Yes: stop
        for (const auto &[name, make] : windows) {
            const QString what = QString::fromUtf8(name);
            script.clear();
            office.dm.QDep->close();   // read again, as by a window opened first
            office.proxy.holdRepliesAfterWrites(0);
            std::unique_ptr<QDialog> w;
            const bool back = office.comesBack([&] { w = make(); });
            office.proxy.disarm();
            QVERIFY2(back, qPrintable(what + u": the window waited until the connection was cut from outside"_s));
            QVERIFY2(script.contains(u"Сервер базы данных не отвечает"_s), qPrintable(what + u": "_s + script.texts().join(u'\n')));
            for (const QString &t : script.texts())
                QVERIFY2(t.count(db::connectionLostText()) <= 1, qPrintable(what + u": "_s + t));
        }
    }

    // While a window's opening waits for the server, the wait shows from its first moment, long
    // before the offer to stop: the hourglass, and the wait window with its line. Once the
    // window has opened, both are gone.
    void openingShowsTheWaitAtOnce()
    {
        KORV_SERVER_TEST_DATABASE(tdb);
        timeacctest::ProxiedOffice office(*tdb);
        core::MessageScript script;   // answers Yes: stop
        for (const auto &[name, make] : reportWindows()) {
            const QString what = QString::fromUtf8(name);
            script.clear();
            // Runs at the first moment the waiting opening lets events through.
            bool looked = false, shown = false, hourglass = false;
            qsizetype boxesBefore = -1;
            QTimer::singleShot(0, [&] {
                looked = true;
                boxesBefore = script.shown().size();
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *wait = qobject_cast<TFWait *>(w); wait && wait->isVisible())
                        shown = shown || wait->line() == TFReportRun::waitingText();
                hourglass = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            });
            office.proxy.holdRepliesAfterWrites(0);
            std::unique_ptr<QDialog> w;
            const bool back = office.comesBack([&] { w = make(); });
            office.proxy.disarm();
            QVERIFY2(back, qPrintable(what + u": the window waited until the connection was cut from outside"_s));
            QVERIFY2(script.contains(u"Сервер базы данных не отвечает"_s), qPrintable(what));
            QVERIFY2(looked && boxesBefore == 0, qPrintable(what));
            QVERIFY2(shown, qPrintable(what + u": no wait window"_s));
            QVERIFY2(hourglass, qPrintable(what + u": no hourglass"_s));
            QVERIFY2(!QApplication::overrideCursor(), qPrintable(what));
            for (QWidget *tl : QApplication::topLevelWidgets())
                QVERIFY2(!qobject_cast<TFWait *>(tl) || !tl->isVisible(), qPrintable(what));
        }
    }

    // After Yes stopped a window's opening and the server answers again, the same window opened
    // next reads its lists afresh and shows them whole, as an opening without a stop does, and
    // says nothing. The stopped opening said that its lists could not be read.
    void openingAfterAStopIsWhole()
    {
        QString why;
        const std::unique_ptr<dbtest::TestDatabase> tdb = timeacctest::sampleServerDatabase(&why);
        QVERIFY2(tdb, qPrintable(why));
        timeacctest::ProxiedOffice office(*tdb);
        core::MessageScript script;   // answers Yes: stop
        for (const auto &[name, make] : reportWindows()) {
            const QString what = QString::fromUtf8(name);
            script.clear();
            const QStringList whole = listsOf(*make());
            QVERIFY2(script.texts().isEmpty(), qPrintable(what + u": "_s + script.texts().join(u'\n')));

            office.proxy.holdRepliesAfterWrites(0);
            std::unique_ptr<QDialog> stopped;
            const bool back = office.comesBack([&] { stopped = make(); });
            office.proxy.disarm();
            QVERIFY2(back, qPrintable(what + u": the window waited until the connection was cut from outside"_s));
            QVERIFY2(script.texts().join(u'\n').count(db::connectionLostText()) == 1,
                     qPrintable(what + u": "_s + script.texts().join(u'\n')));
            // ... and named what it could not read.
            QVERIFY2(script.texts().join(u'\n').contains(u"Не удалось прочитать"_s),
                     qPrintable(what + u": "_s + script.texts().join(u'\n')));
            stopped.reset();

            script.clear();
            std::unique_ptr<QDialog> next = make();
            QCOMPARE(listsOf(*next), whole);
            QVERIFY2(script.texts().isEmpty(), qPrintable(what + u": "_s + script.texts().join(u'\n')));
        }
    }

    // "Информация о входах/выходах": the employee list that could not be read as the window
    // opened is named, and "Выполнить" reads it again.
    void travelListIsReadAgain()
    {
        QString why;
        const std::unique_ptr<dbtest::TestDatabase> tdb = timeacctest::sampleServerDatabase(&why);
        QVERIFY2(tdb, qPrintable(why));
        timeacctest::ProxiedOffice office(*tdb);
        core::MessageScript script;   // answers Yes: stop
        std::unique_ptr<TFTravel> w;
        QVERIFY2(office.heldThrough([&] { w = std::make_unique<TFTravel>(); }),
                 "the window waited for its list until the connection was cut from outside");
        QVERIFY2(script.contains(u"Не удалось прочитать список сотрудников"_s), qPrintable(script.texts().join(u'\n')));
        QVERIFY(w->ComboSotr->count() <= 1);

        script.clear();
        w->BBDoItClick();
        QVERIFY2(w->ComboSotr->count() > 1, qPrintable(script.texts().join(u'\n')));
        QCOMPARE(script.texts(), QStringList{u"Выберите сотрудника!"_s});
    }
};

QTEST_MAIN(TstReportsServer)
#include "tst_reports_server.moc"
