// No wait of the office program is without an end. Through the Firebird server with a proxy
// between them that holds the server's answers back, the sweep walks every window the main menu
// and tool bar open (those the office folders register, and the main window's own items), as the
// program runs them (every event through the program's application object): each window is
// opened with the server silent, opened and its main action used with the server silent, and
// opened and closed with the server silent. Each time the window talks to the server, the wait
// shows at once (the wait window and its line) and the offer to stop comes after it; Yes ends
// the step, and the step comes back by itself. (The program's start and end on a silent server
// are tested on the real program: tst_office_end.)
#include "core/KorvApplication.h"
#include "core/Login.h"
#include "core/ProgramWait.h"
#include "core/TFFactors.h"
#include "core/TFMobTerm.h"
#include "core/TFOper.h"
#include "core/TFPassw.h"
#include "core/TFWait.h"
#include "core/WindowRegistry.h"
#include "core/DepTree.h"
#include "db/DataSet.h"
#include "core/tests/GlobalsGuard.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "personnel/Windows.h"
#include "reports/Windows.h"
#include "schedules/TFRepGraphFilter.h"
#include "schedules/Windows.h"
#include "core/TFReportRun.h"
#include "timeacc/Windows.h"
#include "timeacc/tests/ProxiedOffice.h"

#include "common/tests/FixtureFile.h"
#include "common/widgets/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The windows of the main window's own items (its handlers open them, not the registry).
void registerMainWindowItems()
{
    core::registerWindow(u"NReg"_s, [](QWidget *owner) { core::runLogin(owner); });
    core::registerWindow(u"NPassw"_s, core::modalWindow<TFPassw>());
    core::registerWindow(u"NPar"_s, core::modalWindow<TFFactors>());
    core::registerWindow(u"NOper"_s, core::modalWindow<TFOper>());
    core::registerWindow(u"NTerm"_s, core::modalWindow<TFMobTerm>());
    // Opened from the schedules window's menu: the schedule report.
    core::registerWindow(u"NRepGraph"_s, core::modalWindow<TFRepGraphFilter>());
}

// The main action of a window: the button that does what the window is for, and asks the
// server. (The free cards' and the leave passes' spreadsheets are made from the rows on screen:
// those windows meet the server in their opening and closing, walked for every window.)
QString mainActionOf(const QString &item)
{
    static const QHash<QString, QString> actions{
        {u"NTab"_s, u"BBNext"_s},      {u"NTabInOut"_s, u"BBNext"_s}, {u"NRep1"_s, u"BBNext"_s},
        {u"NInOut"_s, u"BBDoIt"_s},    {u"NTermin"_s, u"BBFiltr"_s},   {u"NRepATerm"_s, u"BBFiltr"_s},
    {u"NTItog"_s, u"SBRefresh"_s}, {u"NStruct"_s, u"BBCheck"_s},
        {u"NPassw"_s, u"BBSave"_s},    {u"NPar"_s, u"BBSave"_s},      {u"NRepGraph"_s, u"tbExcel"_s},
        {u"NBrig"_s, u"SpeedButton1"_s}, {u"NSDep"_s, u"Delete"_s},
        {u"NSJob"_s, u"Delete"_s},
    };
    return actions.value(item);
}

// The wait window with its line, or (a report run's) the status line that says the program waits.
bool waitWindowShown()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *wait = qobject_cast<TFWait *>(w); wait && wait->isVisible() && wait->line() == core::waitingText())
            return true;
        if (w->isVisible())
            for (const QLabel *l : w->findChildren<QLabel *>())
                if (l->isVisible() && l->text() == core::waitingText())
                    return true;
    }
    return false;
}

// What one step of the sweep saw.
struct Step
{
    bool back = false;        // the step came back by itself
    bool talked = false;      // the server was asked while it was silent
    int offers = 0;           // offers to stop
    int offersWithoutWait = 0;   // ... made while no wait window showed
    int waitBesideBox = 0;       // boxes after the stop shown with the wait window or hourglass
    bool opened = false;      // the window came on screen
    bool acted = false;       // its main action was used
    QStringList texts;
};

enum class When { Opening, MainAction, Closing };

} // namespace

class TstOfficeWaits : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;

    // Opens the item's window as the main menu does (in an event of the program), holding the
    // server's answers back from the moment `when` says, and closes it once it is on screen.
    Step walk(timeacctest::ProxiedOffice &office, core::MessageScript &script, const QString &item, When when)
    {
        Step s;
        script.clear();
        int offers = 0, bare = 0, besideBox = 0;
        script.setOnShow([&](const core::ShownMessage &m) {
            if (!m.text.contains(u"не отвечает"_s)) {
                // After "Да" to the offer nothing waits any more: the box that says what became
                // of the work shows without the wait window and the hourglass beside it.
                const QCursor *cursor = QApplication::overrideCursor();
                if (offers > 0 && (waitWindowShown() || (cursor && cursor->shape() == Qt::WaitCursor)))
                    ++besideBox;
                return;
            }
            ++offers;
            if (!waitWindowShown())
                ++bare;
        });
        QWidget owner;
        owner.show();
        bool done = false, handled = false;
        QPointer<QDialog> seen;
        // Acts on the window once it is on screen: uses its main action, then closes it.
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || qobject_cast<TFWait *>(d))
                return;
            if (handled) {
                // A window the action opened in its turn (a search, a list of errors) is closed.
                if (d != seen)
                    d->reject();
                return;
            }
            handled = true;
            seen = d;
            s.opened = true;
            // In an event of its own, as a click of the person is: the main action, and once it is
            // over the window's close.
            QPointer<QAbstractButton> action;
            if (when == When::MainAction) {
                // Choices that take the action to the server: a department where the window asks
                // for one (the whole scope where it offers only that), the first person where it
                // asks for one, a new password typed twice.
                if (auto *dep = d->findChild<QComboBox *>(u"ComboDep"_s); dep && dep->count() > 0) {
                    dep->setCurrentIndex(dep->count() - 1);
                } else if (auto *all = d->findChild<QRadioButton *>(u"RBAll"_s); all && all->isEnabled()) {
                    all->setChecked(true);
                }
                if (auto *person = d->findChild<QComboBox *>(u"ComboSotr"_s); person && person->count() > 1)
                    person->setCurrentIndex(1);
                // A department that has a brigade, where the window lists brigades: its members
                // are what "Обновить выборку" reads again.
                if (auto *brigades = d->findChild<db::DataSet *>(u"QBrigDep"_s))
                    if (auto *tree = d->findChild<QTreeWidget *>(u"TreeDep"_s))
                        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                            tree->setCurrentItem(*it);
                            if (brigades->isOpen() && brigades->recordCount() > 0)
                                break;
                        }
                for (const char *name : {"EPass", "EPass2"})
                    if (auto *pass = d->findChild<QLineEdit *>(QString::fromLatin1(name)))
                        pass->setText(u"new1"_s);
        if (auto *b = d->findChild<QAbstractButton *>(mainActionOf(item)); b && b->isEnabled())
                    action = b;
                s.acted = !action.isNull();
            }
            if (when != When::Opening)
                office.proxy.holdRepliesAfterWrites(0);
            QMetaObject::invokeMethod(
                d,
                [d, action] {
                    if (action)
                        action->click();
                    d->reject();
                },
                Qt::QueuedConnection);
        });
        closer.start();
        if (when == When::Opening)
            office.proxy.holdRepliesAfterWrites(0);
        s.back = office.comesBack([&] {
            QTimer::singleShot(0, &owner, [&] {
                // A window that cannot open throws; the program's application object shows it.
                const auto ended = qScopeGuard([&] { done = true; });
                core::openWindow(item, &owner);
            });
            while (!done)
                QTest::qWait(10);
        });
        closer.stop();
        s.talked = office.proxy.holding();
        office.proxy.disarm();
        s.offers = offers;
        s.offersWithoutWait = bare;
        s.waitBesideBox = besideBox;
        s.texts = script.texts();
        script.setOnShow({});
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        personnel::registerWindows();
        schedules::registerWindows();
        timeacc::registerWindows();
        reports::registerWindows();
        registerMainWindowItems();
    }
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }

    void sweep_data()
    {
        QTest::addColumn<int>("when");
        QTest::newRow("opening with the server silent") << int(When::Opening);
        QTest::newRow("main action with the server silent") << int(When::MainAction);
        QTest::newRow("closing with the server silent") << int(When::Closing);
    }
    void sweep()
    {
        QFETCH(int, when);
        QString why;
        const std::unique_ptr<dbtest::TestDatabase> tdb = timeacctest::sampleServerDatabase(&why);
        QVERIFY2(tdb, qPrintable(why));
        // A brigade in the first department that has people (the small sample has none).
        tdb->connection().open(tdb->params());
        {
            db::Transaction tr(tdb->connection());
            db::Query brig(tdb->connection(), tr,
                           u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) select gen_id(BRIG_GEN, 1), '99', "
                           u"'Бригада обхода', min(DEPARTMENT_ID) from PERSONNEL"_s);
            brig.exec();
            tr.commit();
        }
        timeacctest::ProxiedOffice office(*tdb);
        // The department tree the main window builds at the start, which the windows copy.
        QTreeWidget departments;
        office.dm.BuildTree(&departments, true, QString());
        core::setMainTreeDep(&departments);
        const auto noTree = qScopeGuard([] { core::setMainTreeDep(nullptr); });
        QTemporaryDir reports;
        GReportsPath = reports.path() + u'/';
        // The program's folder, with the report templates beside the program as it has them.
        QTemporaryDir prog;
        GProgDir = prog.path() + u'/';
        for (const QFileInfo &t : QDir(QStringLiteral(KORV_TEMPLATE_DIR)).entryInfoList({u"Template_*"_s}, QDir::Files))
            QVERIFY(common::testing::copyFixture(t.filePath(), GProgDir + t.fileName()));
        core::MessageScript script;   // answers Yes: stop
        ErrorListScript errorLists;
        QStringList walked, talked, faults;
        for (const QString &item : core::registeredWindows()) {
            if (When(when) == When::MainAction && mainActionOf(item).isEmpty())
                continue;
            QElapsedTimer took;
            took.start();
            const Step s = walk(office, script, item, When(when));
            qInfo().noquote() << item << (s.talked ? "met the silent server," : "did not ask the server,") << took.elapsed() << "ms";
            walked << item;
            const QString what = item + u": "_s + s.texts.join(u" | "_s);
            auto fault = [&](bool ok, const QString &text) {
                if (!ok)
                    faults << what + u" — "_s + text;
            };
            fault(s.back, u"waited until the connection was cut from outside"_s);
            if (When(when) == When::MainAction) {
                fault(s.acted, u"its main action was not used"_s);
                // A main action that never asked the server proves nothing about its wait.
                fault(s.talked, u"its main action did not reach the server"_s);
            }
            if (!s.talked)
                continue;
            talked << item;
            // The server was silent when the window asked it: the wait showed, and the offer
            // to stop came after it, never before.
            fault(s.offers > 0, u"no offer to stop"_s);
            fault(s.offersWithoutWait == 0, u"an offer to stop without the wait shown"_s);
            fault(s.waitBesideBox == 0, u"a box after the stop with the wait window or the hourglass beside it"_s);
            fault(!waitWindowShown(), u"the wait window stayed"_s);
            fault(!QApplication::overrideCursor(), u"the hourglass stayed"_s);
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
        }
        qInfo().noquote() << "walked:" << walked.join(u' ');
        qInfo().noquote() << "met the silent server:" << talked.join(u' ');
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(!talked.isEmpty());
    }
};

int main(int argc, char **argv)
{
    core::KorvApplication app(argc, argv);
    TstOfficeWaits t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_office_waits.moc"
