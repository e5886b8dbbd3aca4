// The main window on a real embedded database: its creation runs the start-up with the login
// answered here; then the exit question, logging in again (success, cancel, a database error
// on the way), the archive item and the tool-bar groups after the rights.
#include "OfficeFixture.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/TFInitCli.h"
#include "core/TFMain.h"
#include "core/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using core::tests::Office;

class TstOfficeMain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void exitAsksFirst();
    void loginAgainAppliesTheNewRights();
    void loginAgainCancelledChangesNothing();
    void loginAgainFailingKeepsTheOperator();
    void archiveItemOnlyWithTheArchive();

private:
    std::unique_ptr<Office> m_office;
    QString m_ini;
    std::unique_ptr<TFMain> makeMain();
};

namespace {

// Answers the next login dialog: chooses the login name and types the password, or cancels.
void answerLogin(const QString &nick, const QString &password, bool cancel = false)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto *dlg = qobject_cast<TFInitCli *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        timer->stop();
        timer->deleteLater();
        if (cancel) {
            dlg->reject();
            return;
        }
        dlg->ComboSt->setCurrentIndex(dlg->ComboSt->findText(nick));
        dlg->EPass->setText(password);
        dlg->BBConnectClick();
    });
    timer->start();
}

QStringList enabledItems(const TFMain &w)
{
    QStringList out;
    for (const QString &n : w.itemNames())
        if (w.item(n)->isEnabled())
            out << n;
    out.sort();
    return out;
}

} // namespace

void TstOfficeMain::initTestCase()
{
    // Items whose windows the build has; the rest stay disabled whatever the rights.
    for (const char16_t *item : {u"NSotr", u"NTab", u"NTabInOut", u"NRep1", u"NRepATerm"})
        core::registerWindow(QString::fromUtf16(item), [](QWidget *) {});
}

void TstOfficeMain::init()
{
    m_office = std::make_unique<Office>();
    m_office->addDepartment(1, u"Цех"_qs);
    m_office->addDepartment(2, u"Склад"_qs);
    m_office->exec(u"insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (1, 0, 0)"_qs);
    m_office->exec(u"insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (2, 0, 1)"_qs);
    m_office->addOperator(u"petrov"_qs, u"pw"_qs, u"TS"_qs, u"2"_qs);
    // The main window reads its settings file beside the program.
    m_ini = QCoreApplication::applicationDirPath() + u"/Korvantis.INI"_qs;
    QFile f(m_ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[LoginU]\nDatabase=" + m_office->tdb.filePath().toUtf8() + "\nUserName=SYSDBA\n");
}

void TstOfficeMain::cleanup()
{
    m_office.reset();
    QFile::remove(m_ini);
}

std::unique_ptr<TFMain> TstOfficeMain::makeMain()
{
    answerLogin(u"admin"_qs, u"test"_qs);
    auto w = std::make_unique<TFMain>();
    w->show();
    return w;
}

void TstOfficeMain::exitAsksFirst()
{
    core::MessageScript script;
    auto w = makeMain();
    QVERIFY(w->isRunning());
    script.clear();
    script.answer(false);
    w->button(u"SBExit"_qs)->click();
    QCOMPARE(script.texts(), QStringList{u"Завершить работу программы?"_qs});
    QVERIFY(w->isVisible());
    script.answer(true);
    w->item(u"NExit"_qs)->trigger();
    QVERIFY(!w->isVisible());
}

void TstOfficeMain::loginAgainAppliesTheNewRights()
{
    core::MessageScript script;
    auto w = makeMain();
    QVERIFY(w->item(u"NOper"_qs)->isEnabled());
    QVERIFY(!w->panel(u"PanelSt"_qs)->isHidden());

    answerLogin(u"petrov"_qs, u"pw"_qs);
    w->NRegClick();
    QCOMPARE(GOperNick, u"petrov"_qs);
    QCOMPARE(GRights, u"TS"_qs);
    QCOMPARE(GWorkDeps, u"2"_qs);
    QCOMPARE(enabledItems(*w), (QStringList{u"NAllRep"_qs, u"NExit"_qs, u"NHelp"_qs, u"NPassw"_qs, u"NReg"_qs,
                                            u"NSotr"_qs, u"NState"_qs, u"NTab"_qs, u"NTabInOut"_qs}));
    // Tool-bar groups follow their buttons: employees and reports shown, schedules hidden.
    QVERIFY(!w->button(u"SBState"_qs)->isHidden());
    QVERIFY(!w->button(u"SBTab"_qs)->isHidden());
    QVERIFY(w->button(u"SBRep"_qs)->isHidden());
    QVERIFY(!w->panel(u"PanelSt"_qs)->isHidden());
    QVERIFY(!w->panel(u"PanelRep"_qs)->isHidden());
    QVERIFY(w->panel(u"PanelGr"_qs)->isHidden());
    // The department filter and tree follow him too.
    QCOMPARE(w->TreeDep->topLevelItemCount(), 1);
    QCOMPARE(w->TreeDep->topLevelItem(0)->text(0), u"Склад"_qs);
    QCOMPARE(MainDM->QDep->recordCount(), 1);
}

void TstOfficeMain::loginAgainCancelledChangesNothing()
{
    core::MessageScript script;
    auto w = makeMain();
    const QStringList before = enabledItems(*w);
    answerLogin(QString(), QString(), true);
    w->NRegClick();
    QCOMPARE(GOperNick, u"admin"_qs);
    QCOMPARE(enabledItems(*w), before);
    QCOMPARE(w->TreeDep->topLevelItemCount(), 2);
}

// A database error between the login and the new rights: the operator who was logged in
// keeps his menu, his departments and his tree, and the globals say he is still in.
void TstOfficeMain::loginAgainFailingKeepsTheOperator()
{
    core::MessageScript script;
    auto w = makeMain();
    const QStringList before = enabledItems(*w);
    // The department structure cannot be read any more.
    m_office->exec(u"alter table STRUCTURE alter POS to POS_BROKEN"_qs);
    answerLogin(u"petrov"_qs, u"pw"_qs);
    script.clear();
    w->NRegClick();
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().kind, core::MessageKind::Error);
    QCOMPARE(GOperNick, u"admin"_qs);
    QCOMPARE(GRights, u"ALL"_qs);
    QCOMPARE(GOperDeps, u"ALL"_qs);
    QCOMPARE(GWorkDeps, u"ALL"_qs);
    QCOMPARE(enabledItems(*w), before);
    QCOMPARE(w->TreeDep->topLevelItemCount(), 2);
    MainDM->QDep->close();
    MainDM->QDep->open();
    QCOMPARE(MainDM->QDep->recordCount(), 2);
}

void TstOfficeMain::archiveItemOnlyWithTheArchive()
{
    core::MessageScript script;
    auto w = makeMain();
    QAction *archive = w->item(u"NRepATerm"_qs);
    QVERIFY(!archive->isVisible());
    m_office->exec(u"create table ARC_IN_OUT (NLOG integer, PHOTO blob)"_qs);
    answerLogin(u"petrov"_qs, u"pw"_qs);   // T and S: no reports
    w->NRegClick();
    QVERIFY(archive->isVisible());
    QVERIFY(!archive->isEnabled());
    m_office->exec(u"update TIMEKEEPERS set PRIV = :pP where NICKNAME = 'petrov'"_qs,
                   {{u"pP"_qs, core::operators::encodeRights(u"R"_qs)}});
    answerLogin(u"petrov"_qs, u"pw"_qs);
    w->NRegClick();
    QVERIFY(archive->isVisible());
}

QTEST_MAIN(TstOfficeMain)
#include "tst_office_main.moc"
