// Layouts of the office windows: every column title of a grid can be read whole, and every
// window fits the smallest screen the program is used on (1024 x 768) with its buttons in sight.
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TFAttrOper.h"
#include "core/TFFindDep.h"
#include "core/TFInitCli.h"
#include "core/TFMain.h"
#include "core/TFMobTerm.h"
#include "core/TFMobTOper.h"
#include "core/TMainDM.h"
#include "core/WindowRegistry.h"
#include "db/DataSet.h"
#include "db/SampleData.h"
#include "OfficeFixture.h"
#include "personnel/TFNewLevel.h"
#include "personnel/TFPictEditor.h"
#include "personnel/TFUserCard.h"
#include "personnel/TFViewHist.h"
#include "personnel/Windows.h"
#include "reports/Windows.h"
#include "schedules/TFEdLPass.h"
#include "schedules/TFEdOver.h"
#include "schedules/TFNewGr.h"
#include "schedules/TFParNewGr.h"
#include "schedules/Windows.h"
#include "timeacc/Windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using core::tests::Office;

namespace {

// The client area of a window on a 1024 x 768 screen, less its title bar and a task bar.
const QSize kSmallScreen(1024, 740);

// What is wrong with the window at the small screen's size: it asks for more room than the
// screen has, or a button of it lies outside the window or is cut.
QStringList misfits(QWidget *w)
{
    QStringList out;
    w->setWindowState(Qt::WindowNoState);
    w->resize(kSmallScreen);
    QCoreApplication::processEvents();
    const QSize min = w->minimumSizeHint().expandedTo(w->minimumSize());
    if (min.width() > kSmallScreen.width() || min.height() > kSmallScreen.height())
        out << u"asks for %1 x %2"_qs.arg(min.width()).arg(min.height());
    if (w->width() > kSmallScreen.width() || w->height() > kSmallScreen.height())
        out << u"is %1 x %2"_qs.arg(w->width()).arg(w->height());
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(w) || b->window() != w || b->text().isEmpty())
            continue;
        const QRect r(b->mapTo(w, QPoint(0, 0)), b->size());
        if (!w->rect().contains(r))
            out << u"\"%1\" lies outside the window"_qs.arg(b->text());
        else if (b->width() < b->sizeHint().width() && qobject_cast<QPushButton *>(b))
            out << u"\"%1\" is cut (%2 of %3)"_qs.arg(b->text()).arg(b->width()).arg(b->sizeHint().width());
    }
    return out;
}

// Runs `check` on the first modal window that opens while `open` runs, then closes it; false
// when none opened.
bool whenModal(const std::function<void()> &open, const std::function<void(QWidget *)> &check)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || seen)
            return;
        seen = true;
        timer.stop();
        check(w);
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    });
    timer.start();
    open();
    return seen;
}

// The window's own help topic for each item of the main menu that opens a window (0: none).
const QHash<QString, int> kWindowTopics{
    {u"NRegCard"_qs, 110}, {u"NFCard"_qs, 107},   {u"NTermin"_qs, 128},  {u"NSDep"_qs, 119},    {u"NSJob"_qs, 119},
    {u"NStruct"_qs, 121},  {u"NSotr"_qs, 16},     {u"NGroup"_qs, 112},   {u"NBrig"_qs, 113},    {u"NShabl"_qs, 1114},
    {u"NGraf"_qs, 115},    {u"NTpAbs"_qs, 123},   {u"NHol"_qs, 124},     {u"NWEnd"_qs, 125},    {u"NMoveHol"_qs, 125},
    {u"NSDay"_qs, 126},    {u"NRTime"_qs, 127},   {u"NAbs"_qs, 129},     {u"NLPass"_qs, 130},   {u"NOver"_qs, 131},
    {u"NDelGr"_qs, 118},   {u"NTab"_qs, 1371},    {u"NTabInOut"_qs, 136}, {u"NRep1"_qs, 142},   {u"NPresent"_qs, 57},
    {u"NRepAbs"_qs, 135},  {u"NDisturb"_qs, 132}, {u"NRep2"_qs, 143},    {u"NInOut"_qs, 58},    {u"NRepATerm"_qs, 0},
    {u"NTItog"_qs, 49},    {u"NPassw"_qs, 102},   {u"NPar"_qs, 106},     {u"NOper"_qs, 11},     {u"NTerm"_qs, 180},
    {u"NReader"_qs, 105}};

} // namespace

class TstOfficeLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void terminalTitlesShownWhole();
    void everyRegisteredWindowIsOnTheMenu();
    void windowsFitSmallScreen_data();
    void windowsFitSmallScreen();
    void employeeWindowsFitSmallScreen();
    void everyHelpTopicHasAPage();

private:
    std::unique_ptr<Office> m_office;
    std::unique_ptr<TFMain> m_main;   // its menu, without the start-up

    // The items of the main menu that open a window: every item but the menus themselves,
    // the login, the help and the exit.
    QStringList windowItems() const;
    // Opens the item's window from the main menu; what is wrong with it, or why it did not open.
    QStringList openAndCheck(const QString &item, int *topic = nullptr);
};

void TstOfficeLayout::initTestCase()
{
    dbtest::TestDatabase::Options options;
    db::SampleOptions sample;
    sample.employees = 60;
    sample.months = 1;
    options.sample = sample;
    m_office = std::make_unique<Office>(options);
    // Long names, as real catalogues hold them, must not widen the windows that list them.
    m_office->exec(u"update DEPARTMENT set NAME = 'Управление материально-технического снабжения и логистики' "
                   "where CODE = (select min(CODE) from DEPARTMENT)"_qs);
    m_office->exec(u"update PROFESSION set NAME = 'Ведущий инженер по эксплуатации зданий и сооружений' "
                   "where PROFESSION_ID = (select min(PROFESSION_ID) from PROFESSION)"_qs);
    personnel::registerWindows();
    schedules::registerWindows();
    timeacc::registerWindows();
    reports::registerWindows();
    // The main window without its start-up (no data module while it is made): its menu only.
    TMainDM *dm = MainDM;
    MainDM = nullptr;
    m_main = std::make_unique<TFMain>();
    MainDM = dm;
}

void TstOfficeLayout::cleanupTestCase()
{
    m_main.reset();
}

QStringList TstOfficeLayout::windowItems() const
{
    QStringList out;
    for (const QString &name : m_main->itemNames()) {
        QAction *a = m_main->item(name);
        if (a->menu() || name == u"NReg"_qs || name == u"NHelp"_qs || name == u"NExit"_qs)
            continue;
        out << name;
    }
    out.sort();
    return out;
}

QStringList TstOfficeLayout::openAndCheck(const QString &item, int *topic)
{
    core::MessageScript script;
    script.setDefaultAnswer(false);
    QStringList wrong;
    const bool opened = whenModal([&] { m_main->item(item)->trigger(); },
                                  [&](QWidget *w) {
                                      wrong = misfits(w);
                                      if (topic)
                                          *topic = core::helpContext(w);
                                  });
    if (!opened)
        return {u"did not open: "_qs + script.texts().join(u"; "_qs)};
    return wrong;
}

void TstOfficeLayout::terminalTitlesShownWhole()
{
    TFMobTerm w;
    w.show();
    QCoreApplication::processEvents();
    QHeaderView *header = w.DBGrid->horizontalHeader();
    for (const QString &name : {u"COMP"_qs, u"NAIM"_qs, u"CONFIRM"_qs}) {
        const int c = w.QTerm->fieldIndex(name);
        QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(name));
        QVERIFY2(header->sectionViewportPosition(c) + header->sectionSize(c) <= header->viewport()->width(),
                 qPrintable(name));
    }
}

// Every window a folder registers has its item on the menu, and every item of the menu that
// the main window does not open itself has a registered window.
void TstOfficeLayout::everyRegisteredWindowIsOnTheMenu()
{
    const QStringList items = windowItems();
    for (const QString &w : core::registeredWindows())
        QVERIFY2(items.contains(w), qPrintable(w));
    const QStringList ownHandlers{u"NPassw"_qs, u"NPar"_qs, u"NOper"_qs, u"NTerm"_qs, u"NReader"_qs};
    for (const QString &item : items)
        QVERIFY2(ownHandlers.contains(item) || core::hasWindow(item), qPrintable(item + u" has no window"_qs));
    QCOMPARE(QStringList(kWindowTopics.keys()).size(), items.size());
}

void TstOfficeLayout::windowsFitSmallScreen_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("help");   // the window's help topic; 0: none
    for (const QString &item : windowItems())
        QTest::newRow(qPrintable(item)) << item << kWindowTopics.value(item, -1);
}

void TstOfficeLayout::windowsFitSmallScreen()
{
    QFETCH(QString, item);
    QFETCH(int, help);
    QVERIFY2(help >= 0, qPrintable(item + u" is missing from the table of window topics"_qs));
    int topic = -1;
    const QStringList wrong = openAndCheck(item, &topic);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_qs)));
    QCOMPARE(topic, help);
}

// The employee's own windows, opened from the register: his card, its pass history and the
// photo editor.
void TstOfficeLayout::employeeWindowsFitSmallScreen()
{
    core::MessageScript script;
    script.setDefaultAnswer(false);
    const int uid = m_office->scalar(u"select min(USER_ID) from PERSONNEL where CLI_N > 0"_qs).toInt();
    m_office->exec(u"update PERSONNEL set DEPARTMENT_ID = (select min(CODE) from DEPARTMENT), PROFESSION_ID = "
                   "(select min(PROFESSION_ID) from PROFESSION) where USER_ID = :pU"_qs,
                   {{u"pU"_qs, uid}});
    {
        TFUserCard card;
        QVERIFY(card.loadEmployee(uid));
        card.ManualCreate();
        card.show();
        const QStringList wrong = misfits(&card);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"employee card: "_qs + wrong.join(u"; "_qs)));
    }
    {
        TFViewHist hist;
        hist.show();
        const QStringList wrong = misfits(&hist);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"card history: "_qs + wrong.join(u"; "_qs)));
    }
    {
        TFPictEditor editor;
        editor.show();
        const QStringList wrong = misfits(&editor);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"image editor: "_qs + wrong.join(u"; "_qs)));
    }
}

// Every help topic that the office program gives a window, a page or a menu item has its page
// in the help folder, listed in the contents. The topics are those given while every window of
// the menu and the dialogs they open are made, the menu's own, and every topic number that a
// source file gives as a number. (The photo dialogs, which look for scanners and cameras as
// they open, are not made here.)
void TstOfficeLayout::everyHelpTopicHasAPage()
{
    {
        core::MessageScript script;
        script.setDefaultAnswer(false);
        for (const QString &item : windowItems())
            openAndCheck(item);
        TFAttrOper attr;
        TFMobTOper confirming;
        TFFindDep picker;
        TFInitCli login;
        TFNewLevel level;
        TFViewHist hist;
        TFParNewGr target;
        TFNewGr builder;
        TFEdOver overtime;
        TFEdLPass leavePass;
    }
    const QList<int> given = core::helpContextsGiven();
    QSet<int> topics(given.cbegin(), given.cend());
    for (const QString &name : m_main->itemNames())
        if (const int t = core::helpContext(m_main->item(name)); t > 0)
            topics.insert(t);
    topics.insert(core::helpContext(m_main.get()));
    static const QRegularExpression literal(u"setHelpContext\\([^,;]+,\\s*(\\d+)\\s*\\)"_qs);
    for (const char *folder : {"core", "personnel", "schedules", "timeacc", "reports"}) {
        QDirIterator it(QStringLiteral(KORV_SOURCE_DIR "/") + QLatin1String(folder), {u"*.cpp"_qs}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            for (auto m = literal.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();)
                topics.insert(m.next().captured(1).toInt());
        }
    }
    QVERIFY(topics.size() > 50);
    QFile contents(QStringLiteral(KORV_HELP_DIR "/index.html"));
    QVERIFY(contents.open(QIODevice::ReadOnly));
    const QString index = QString::fromUtf8(contents.readAll());
    QStringList missing, unlisted;
    QList<int> sorted(topics.cbegin(), topics.cend());
    std::sort(sorted.begin(), sorted.end());
    for (int t : sorted) {
        const QString page = QString::number(t) + u".html"_qs;
        if (!QFile::exists(QStringLiteral(KORV_HELP_DIR "/") + page))
            missing << QString::number(t);
        else if (!index.contains(u"href=\""_qs + page + u'"'))
            unlisted << QString::number(t);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(u"no page for topics "_qs + missing.join(u", "_qs)));
    QVERIFY2(unlisted.isEmpty(), qPrintable(u"not in the contents: "_qs + unlisted.join(u", "_qs)));
}

QTEST_MAIN(TstOfficeLayout)
#include "tst_office_layout.moc"
