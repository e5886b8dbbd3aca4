/*
 * Builds the main window with its menu, tool bar, status bar and hidden department tree, and then
 * runs the start-up from the constructor through a set of callbacks. Menu items, buttons and
 * button groups are kept in hashes by object name, and these names tie the parts together: access
 * rights and available windows are both given as sets of names. After a login SetRights applies
 * what the operator may use, and applyAvailability then takes away what cannot be opened. Changing
 * the operator later takes the same path and puts the previous operator back if the rights cannot
 * be applied.
 */
#include "core/TFMain.h"

#include "common/Clock.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/FormPlacement.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "core/KorvApplication.h"
#include "core/Login.h"
#include "common/widgets/Messages.h"
#include "core/Rights.h"
#include "core/Startup.h"
#include "common/widgets/TFCParam.h"
#include "core/TMainDM.h"
#include "core/WindowRegistry.h"
#include "db/DataSet.h"
#include "db/ServerWait.h"

// Windows of other authors: each menu item opens its window when this build has it and
// stays disabled otherwise.
#if __has_include("core/TFPassw.h")
#include "core/TFPassw.h"
// Each of these macros is read twice: availableItems uses it to keep the menu item enabled, and
// the click handler uses it to open the window. A further optional window of this kind needs both
// places.
#define KORV_HAS_PASSW 1
#endif
#if __has_include("core/TFFactors.h")
#include "core/TFFactors.h"
#define KORV_HAS_FACTORS 1
#endif
#if __has_include("core/TFOper.h")
#include "core/TFOper.h"
#define KORV_HAS_OPER 1
#endif
#if __has_include("core/TFMobTerm.h")
#include "core/TFMobTerm.h"
#define KORV_HAS_MOBTERM 1
#endif

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The window lives on the stack and is destroyed when exec returns. Its result is dropped, so the
// window has to save its own changes, and nothing is refreshed here afterwards.
template<typename Window>
void openModal(QWidget *owner)
{
    Window w(owner);
    w.exec();
}

// The names of the menu items whose windows this build has.
QSet<QString> availableItems()
{
    // The menus themselves are listed too, because m_items also holds their actions; a menu
    // missing here would be disabled by applyAvailability together with everything in it. NReader
    // is not listed, since it opens through core::openWindow and counts only when core::hasWindow
    // knows it.
    QSet<QString> s{QStringLiteral("NHelp"), QStringLiteral("NExit"), QStringLiteral("NCards"),
                    QStringLiteral("NState"), QStringLiteral("NGr"), QStringLiteral("NAllRep"),
                    QStringLiteral("NNastr"), QStringLiteral("NReg")};
#ifdef KORV_HAS_PASSW
    s << QStringLiteral("NPassw");
#endif
#ifdef KORV_HAS_FACTORS
    s << QStringLiteral("NPar");
#endif
#ifdef KORV_HAS_OPER
    s << QStringLiteral("NOper");
#endif
#ifdef KORV_HAS_MOBTERM
    s << QStringLiteral("NTerm");
#endif
    return s;
}

bool startLogin(QWidget *parent)
{
    return core::runLogin(parent);
}

} // namespace

TFMain::TFMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("Корвантис. Офис"));
    resize(1000, 700);   // the size without a window manager that maximises; within 1024x768
    core::setHelpContext(this, 100);

    // The menu has to be built before the tool bar, because addButton looks up its action in
    // m_items; built the other way round, the buttons would be connected to nothing. All three
    // parts must exist before runStartup, whose callbacks write to the version label and set the
    // rights.
    buildMenu();
    buildToolBar();
    buildStatusBar();

    TreeDep = new QTreeWidget(this);
    TreeDep->setObjectName(QStringLiteral("TreeDep"));
    // The tree is never shown. It holds the departments of the current operator for other windows,
    // which reach it through core::mainTreeDep, and SetRights fills it.
    TreeDep->hide();
    core::setMainTreeDep(TreeDep);
    Image1 = style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(96, 128);
    if (MainDM) {
        QFField = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
        QFField->setObjectName(QStringLiteral("QFField"));
    }

    // The start-up (FormCreate).
    auto *app = qobject_cast<core::KorvApplication *>(QCoreApplication::instance());
    // The handler captures nothing of this window and reads MainDM only at the moment help is
    // asked for.
    if (app && MainDM)
        app->setHelpHandler([](int context) { MainDM->HH(1, context); });

    core::StartupEnv env;
    // The closing slash lets a file name be appended directly: a program in /opt/korv gives
    // "/opt/korv/".
    env.progDir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    env.parent = this;
    // The dialog opens with the values that have just been tried, so the user can correct them
    // instead of typing everything again. True means the dialog was accepted, not that a
    // connection was made.
    env.connectionDialog = [this](const db::ConnectParams &tried) {
        TFCParam dlg(GIniFile, &TMainDM::EncodeIniPassword, this);
        dlg.Sect = QStringLiteral("LoginU");
        dlg.EBase->setText(tried.database);
        dlg.EUser->setText(tried.user);
        dlg.EPass->setText(tried.password);
        core::centreOnScreen(&dlg);   // this window is not shown yet
        return dlg.exec() == QDialog::Accepted;
    };
    env.login = [](QWidget *owner) { return startLogin(owner); };
    env.setRights = [this] { applyRights(); };
    env.showVersion = [this](const QString &text) { m_version->setText(text); };
    // True means only that the process was launched. It is detached, so it goes on after this
    // program has ended, and it starts in its own folder. A missing or non-executable file gives
    // false without any launch.
    env.startUpdater = [](const QString &program) {
        // By its full path from the program folder, never through a shell.
        return QFileInfo(program).isExecutable()
            && QProcess::startDetached(program, {}, QFileInfo(program).absolutePath());
    };
    // app is null when the application object is not a KorvApplication, and then there is no flag
    // to set.
    env.installExceptionHook = [app] {
        if (app)
            app->setExceptionHookInstalled(true);
    };
    // Without MainDM the start-up is not run at all and m_running stays false. The login happens
    // inside this call, while the window is still invisible, which is the case runLogin handles by
    // centring its dialog on the screen.
    m_running = MainDM && core::runStartup(*MainDM, env) == core::StartupResult::Running;
}

TFMain::~TFMain()
{
    // The registration is cleared only while it still points to this window's tree, so a tree
    // registered later by another owner is left alone.
    if (core::mainTreeDep() == TreeDep)
        core::setMainTreeDep(nullptr);
}

// Creates the action and records it under its name. Without a handler a click calls
// core::openWindow with that same name, so the name must be the one the window is registered
// under: NSDep opens the window "NSDep". Without a menu the action goes straight onto the menu
// bar, and a help number of 0 sets no help context.
QAction *TFMain::addItem(QMenu *menu, const QString &name, const QString &caption, int help, void (TFMain::*handler)())
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    if (help > 0)
        core::setHelpContext(a, help);
    if (handler)
        connect(a, &QAction::triggered, this, handler);
    else
        connect(a, &QAction::triggered, this, [this, name] { core::openWindow(name, this); });
    if (menu)
        menu->addAction(a);
    else
        menuBar()->addAction(a);
    m_items.insert(name, a);
    return a;
}

void TFMain::buildMenu()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    // What goes into m_items is the menu's action, not the menu. SetRights and applyAvailability
    // can therefore enable or disable a whole menu with the same call as for a single item.
    auto menu = [this](const QString &name, const QString &caption, int help) {
        auto *m = menuBar()->addMenu(caption);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        if (help > 0) {
            core::setHelpContext(m, help);
            core::setHelpContext(m->menuAction(), help);
        }
        m_items.insert(name, m->menuAction());
        return m;
    };

    addItem(nullptr, QStringLiteral("NReg"), QStringLiteral(" Регистрация "), 1, &TFMain::NRegClick);

    QMenu *cards = menu(QStringLiteral("NCards"), QStringLiteral(" Пропуска "), 0);
    addItem(cards, QStringLiteral("NRegCard"), QStringLiteral("Регистрация карт"), 0, nullptr);
    addItem(cards, QStringLiteral("NFCard"), QStringLiteral("Свободные карты"), 0, nullptr);
    addItem(cards, QStringLiteral("NTermin"), QStringLiteral("Проверка срока действия карт"), 0, nullptr);

    QMenu *state = menu(QStringLiteral("NState"), QStringLiteral(" Штатное расписание "), 15);
    addItem(state, QStringLiteral("NSDep"), QStringLiteral("Справочник подразделений"), 15, nullptr);
    addItem(state, QStringLiteral("NSJob"), QStringLiteral("Справочник должностей"), 15, nullptr);
    addItem(state, QStringLiteral("NStruct"), QStringLiteral("Структура предприятия"), 6, nullptr);
    state->addSeparator();
    addItem(state, QStringLiteral("NSotr"), QStringLiteral("Справочник сотрудников"), 16, nullptr);
    addItem(state, QStringLiteral("NGroup"), QStringLiteral("Группы сотрудников с одинаковыми графиками"), 26, nullptr);
    addItem(state, QStringLiteral("NBrig"), QStringLiteral("Бригады"), 28, nullptr);

    QMenu *gr = menu(QStringLiteral("NGr"), QStringLiteral(" Рабочие графики "), 31);
    addItem(gr, QStringLiteral("NShabl"), QStringLiteral("Шаблоны графиков"), 31, nullptr);
    addItem(gr, QStringLiteral("NGraf"), QStringLiteral("Рабочие графики сотрудников"), 33, nullptr);
    gr->addSeparator();
    addItem(gr, QStringLiteral("NTpAbs"), QStringLiteral("Типы исключений из рабочих графиков"), 42, nullptr);
    addItem(gr, QStringLiteral("NHol"), QStringLiteral("Праздники"), 44, nullptr);
    addItem(gr, QStringLiteral("NWEnd"), QStringLiteral("Дополнительные выходные"), 59, nullptr);
    addItem(gr, QStringLiteral("NMoveHol"), QStringLiteral("Перенос выходных"), 0, nullptr);
    addItem(gr, QStringLiteral("NSDay"), QStringLiteral("Сокращение графиков в предпраздничные дни"), 40, nullptr);
    addItem(gr, QStringLiteral("NRTime"), QStringLiteral("Переход на летнее/зимнее время"), 61, nullptr);
    gr->addSeparator();
    addItem(gr, QStringLiteral("NAbs"), QStringLiteral("Отсутствие по уважительным причинам"), 43, nullptr);
    addItem(gr, QStringLiteral("NLPass"), QStringLiteral("Увольнительные записки"), 45, nullptr);
    addItem(gr, QStringLiteral("NOver"), QStringLiteral("Оформление сверхурочных"), 46, nullptr);
    gr->addSeparator();
    addItem(gr, QStringLiteral("NDelGr"), QStringLiteral("Удаление старых графиков"), 37, nullptr);

    QMenu *rep = menu(QStringLiteral("NAllRep"), QStringLiteral(" Отчеты "), 48);
    addItem(rep, QStringLiteral("NTab"), QStringLiteral("Табель"), 50, nullptr);
    addItem(rep, QStringLiteral("NTabInOut"), QStringLiteral("Отчет \"табель приход-уход\""), 51, nullptr);
    rep->addSeparator();
    addItem(rep, QStringLiteral("NRep1"), QStringLiteral("Отчет об отработанном времени за период"), 52, nullptr);
    addItem(rep, QStringLiteral("NPresent"), QStringLiteral("Наличие сотрудников на рабочих местах"), 57, nullptr);
    addItem(rep, QStringLiteral("NRepAbs"), QStringLiteral("Суточный рапорт об отсутствующих"), 0, nullptr);
    addItem(rep, QStringLiteral("NDisturb"), QStringLiteral("Списки нарушителей трудовой дисциплины"), 54, nullptr);
    addItem(rep, QStringLiteral("NRep2"), QStringLiteral("Итоговый отчет по нарушителям за период"), 56, nullptr);
    addItem(rep, QStringLiteral("NInOut"), QStringLiteral("Информация о входах/выходах сотрудника"), 58, nullptr);
    addItem(rep, QStringLiteral("NRepATerm"), QStringLiteral("Архив терминала регистрации"), 0, nullptr);

    addItem(nullptr, QStringLiteral("NPassw"), QStringLiteral(" Пароль "), 4, &TFMain::NPasswClick);

    QMenu *nastr = menu(QStringLiteral("NNastr"), QStringLiteral(" Настройки "), 5);
    addItem(nastr, QStringLiteral("NPar"), QStringLiteral("Параметры"), 5, &TFMain::NParClick);
    addItem(nastr, QStringLiteral("NOper"), QStringLiteral("Табельщики"), 11, &TFMain::NOperClick);
    addItem(nastr, QStringLiteral("NTerm"), QStringLiteral("Справочник терминалов регистрации"), 0, &TFMain::NTermClick);
    addItem(nastr, QStringLiteral("NReader"), QStringLiteral("Настройки считывателя"), 0, &TFMain::NReaderClick);
    addItem(nastr, QStringLiteral("NTItog"), QStringLiteral("Настройка итоговой части табелей"), 49, nullptr);

    addItem(nullptr, QStringLiteral("NHelp"), QStringLiteral(" Справка "), 0, &TFMain::NHelpClick);
    addItem(nullptr, QStringLiteral("NExit"), QStringLiteral(" Выход "), 0, &TFMain::SBExitClick);
}

// The button triggers the menu action instead of having a handler of its own, so both open the
// same window. If itemName is not in m_items the button is still created, but a click does
// nothing. The pair of names is kept in m_buttonItem, where applyAvailability looks up whether the
// button's window can be opened. The panel must already have a layout when this is called.
QToolButton *TFMain::addButton(QWidget *panel, const QString &name, const QString &itemName, const QString &hint)
{
    auto *b = new QToolButton(panel);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIconSize(QSize(32, 32));
    b->setToolTip(hint);
    if (QAction *a = m_items.value(itemName)) {
        // The button does what its menu item does.
        connect(b, &QToolButton::clicked, a, &QAction::trigger);
    }
    panel->layout()->addWidget(b);
    m_buttons.insert(name, b);
    m_buttonItem.insert(name, itemName);
    return b;
}

void TFMain::buildToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, bar);

    auto *panel4 = new QWidget(bar);
    panel4->setObjectName(QStringLiteral("Panel4"));
    auto *row = new QHBoxLayout(panel4);
    row->setContentsMargins(2, 2, 2, 2);
    // Makes one framed group and records it in m_panels under the name by which the rights show or
    // hide it.
    auto group = [this, panel4, row](const QString &name) {
        auto *g = new QFrame(panel4);
        g->setObjectName(name);
        g->setFrameShape(QFrame::StyledPanel);
        auto *l = new QHBoxLayout(g);
        l->setContentsMargins(2, 2, 2, 2);
        l->setSpacing(2);
        row->addWidget(g);
        m_panels.insert(name, g);
        return g;
    };
    auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };

    QWidget *st = group(QStringLiteral("PanelSt"));
    addButton(st, QStringLiteral("SBState"), QStringLiteral("NSotr"), QStringLiteral("Справочник сотрудников"))
        ->setIcon(icon(QStyle::SP_DirHomeIcon));

    QWidget *gr = group(QStringLiteral("PanelGr"));
    addButton(gr, QStringLiteral("SBShablon"), QStringLiteral("NShabl"), QStringLiteral("Настройка шаблонов рабочих графиков"))
        ->setIcon(icon(QStyle::SP_FileDialogDetailedView));
    addButton(gr, QStringLiteral("SBGraf"), QStringLiteral("NGraf"), QStringLiteral("Рабочие графики сотрудников"))
        ->setIcon(icon(QStyle::SP_FileDialogListView));
    addButton(gr, QStringLiteral("SBAbsent"), QStringLiteral("NAbs"), QStringLiteral("Отсутствие по уважительным причинам"))
        ->setIcon(icon(QStyle::SP_MessageBoxInformation));
    addButton(gr, QStringLiteral("SBLPass"), QStringLiteral("NLPass"), QStringLiteral("Увольнительные записки"))
        ->setIcon(icon(QStyle::SP_FileIcon));
    addButton(gr, QStringLiteral("SBOver"), QStringLiteral("NOver"), QStringLiteral("Оформление сверхурочных"))
        ->setIcon(icon(QStyle::SP_BrowserReload));

    QWidget *rep = group(QStringLiteral("PanelRep"));
    addButton(rep, QStringLiteral("SBTab"), QStringLiteral("NTab"), QStringLiteral("Табель"))
        ->setIcon(icon(QStyle::SP_FileDialogContentsView));
    addButton(rep, QStringLiteral("SBInOut"), QStringLiteral("NTabInOut"), QStringLiteral("Табель приход-уход"))
        ->setIcon(icon(QStyle::SP_ArrowRight));
    addButton(rep, QStringLiteral("SBRep"), QStringLiteral("NRep1"), QStringLiteral("Отчет об отработанном времени за период"))
        ->setIcon(icon(QStyle::SP_FileDialogInfoView));
    addButton(rep, QStringLiteral("SBDisturb"), QStringLiteral("NDisturb"), QStringLiteral("Списки нарушителей трудовой дисциплины"))
        ->setIcon(icon(QStyle::SP_MessageBoxWarning));
    addButton(rep, QStringLiteral("SBPresent"), QStringLiteral("NPresent"), QStringLiteral("Наличие сотрудников на рабочих местах"))
        ->setIcon(icon(QStyle::SP_DialogYesButton));

    // The stretch takes the spare width and pushes the exit button to the right edge. It has width
    // to take because panel4 is given an expanding size policy below.
    row->addStretch(1);
    auto *exitHolder = new QWidget(panel4);
    // addButton inserts into the panel's layout, so the holder needs one first. The holder is not
    // entered in m_panels, so it is not shown or hidden with the button groups.
    exitHolder->setLayout(new QHBoxLayout);
    exitHolder->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(exitHolder);
    addButton(exitHolder, QStringLiteral("SBExit"), QStringLiteral("NExit"), QStringLiteral("Выход "))
        ->setIcon(icon(QStyle::SP_DialogCloseButton));

    bar->addWidget(panel4);
    panel4->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TFMain::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("Panel3"));
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("LVersion"));
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("LClock"));
    statusBar()->addWidget(m_version, 1);
    // A permanent widget stays visible while a temporary status message covers the version text on
    // the left.
    statusBar()->addPermanentWidget(m_clock);
    auto *timer = new QTimer(this);
    auto tick = [this] { m_clock->setText(common::now().toString(QStringLiteral("dd.MM.yyyy  hh:mm:ss"))); };
    connect(timer, &QTimer::timeout, this, tick);
    // The first call fills the clock at once; otherwise the label would stay blank until the timer
    // fires after a second.
    tick();
    timer->start(1000);
}

// Works from GOperCode, GRights and GOperDeps, which must be set before the call. Database errors
// are passed on to the caller, and NRegClick needs them to know that the previous operator has to
// be put back.
void TFMain::SetRights(const QString &s)
{
    Q_UNUSED(s);
    // First everything that reads the database: when any of it fails, the menu, the tool bar,
    // the department filter and the tree stay as they were.
    const bool archive = MainDM->pFIBdbUrv.hasRelation(QStringLiteral("ARC_IN_OUT"), QStringLiteral("NLOG"));
    const core::rights::MenuAccess access = core::rights::menuAccess(GOperCode, GRights, archive);
    const core::deps::DepFilter f =
        core::deps::departmentFilter(GOperDeps, [](int code) { return MainDM->FindDepChild(code); });
    // The new tree is built in a local widget, so a failure in BuildTree cannot leave TreeDep half
    // filled. For Tree::Empty it simply stays without nodes. The tree takes GOperDeps as it
    // stands, while the data sets below are filtered by f.workDeps.
    QTreeWidget tree;
    switch (f.tree) {
    case core::deps::DepFilter::Tree::All:
        MainDM->BuildTree(&tree, true, QString());
        break;
    case core::deps::DepFilter::Tree::List:
        MainDM->BuildTree(&tree, false, GOperDeps);
        break;
    case core::deps::DepFilter::Tree::Empty:
        break;
    }
    // GWorkDeps still holds the filter in force until now, because it is assigned only after both
    // data sets have opened. The catch block uses this copy to go back.
    const QString previousDeps = GWorkDeps;
    try {
        MainDM->setDepFilter(f.workDeps);
        MainDM->QDep->open();
        MainDM->QSt->open();
    } catch (...) {
        try {
            MainDM->setDepFilter(previousDeps);
            MainDM->QDep->open();
            MainDM->QSt->open();
        } catch (...) {
            // the first error is the one to report
        }
        // The inner handler has finished by now, so the bare throw passes on the outer exception,
        // the one raised under the new filter, even if going back failed as well.
        throw;
    }

    // Then all of it at once.
    GWorkDeps = f.workDeps;
    // Only the contents are copied, and the TreeDep object stays the same, so the pointer
    // registered with core::setMainTreeDep remains valid.
    core::copyDepTree(&tree, TreeDep);
    // The state is set both ways, not just switched off. If NOper was disabled for one operator,
    // it comes back when the next one's set contains it. Buttons and groups are shown or hidden
    // instead of being enabled or disabled.
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.value()->setEnabled(access.enabled.contains(it.key()));
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        it.value()->setVisible(access.shownButtons.contains(it.key()));
    for (auto it = m_panels.cbegin(); it != m_panels.cend(); ++it)
        it.value()->setVisible(access.shownPanels.contains(it.key()));
    // The item is looked up by its exact name and used without a test, so renaming NRepATerm in
    // buildMenu means renaming it here too.
    m_items.value(QStringLiteral("NRepATerm"))->setVisible(access.archiveItemVisible);
}

// This step only disables items and buttons. SetRights does not touch the enabled state of
// buttons, so a button disabled here stays so for the life of the window; windows must therefore
// be registered before the first call, which can come as early as the start-up.
void TFMain::applyAvailability()
{
    QSet<QString> available = availableItems();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (core::hasWindow(it.key()))
            available.insert(it.key());
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (!available.contains(it.key()))
            it.value()->setEnabled(false);
    // A button whose window this build lacks stays in its place, disabled.
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        if (!available.contains(m_buttonItem.value(it.key())))
            it.value()->setEnabled(false);
    // The visibility of the groups is worked out again from their buttons and replaces what
    // SetRights chose: PanelSt holds only SBState, so it goes when that button is hidden. The test
    // uses isHidden because isVisible is also false while the main window itself is not shown, as
    // during start-up, and would hide every group.
    for (auto it = m_panels.cbegin(); it != m_panels.cend(); ++it) {
        bool any = false;
        for (QToolButton *b : it.value()->findChildren<QToolButton *>())
            any = any || !b->isHidden();
        it.value()->setVisible(any);
    }
}

// The order matters: SetRights enables items without asking whether their window exists, so in the
// reverse order it would undo the work of applyAvailability.
void TFMain::applyRights()
{
    SetRights(GRights);
    applyAvailability();
}

// Only the list entries are turned to upper case, so fName must be passed in upper case already:
// with "code" in ListF, "CODE" is found but "code" is not. An empty list gives false.
bool TFMain::FindField(const QString &fName) const
{
    for (const QString &s : ListF)
        if (s.toUpper() == fName)
            return true;
    return false;
}

// Changes the operator while the program runs. The five globals are copied first, because a
// successful login overwrites them before the new rights have been tried. A cancelled or refused
// login changes none of them, so there is nothing to restore in that case.
void TFMain::NRegClick()
{
    // The operator who was logged in stays so until the new one's rights are in force.
    const int operCode = GOperCode;
    const QString nick = GOperNick, shortName = GOperShortName, rights = GRights, deps = GOperDeps;
    if (!startLogin(this))
        return;
    try {
        applyRights();
    } catch (const std::exception &e) {
        // GWorkDeps is not among the restored values, because SetRights changes it only after its
        // database steps have succeeded. With these five back, the globals match the menu, tree
        // and filter that SetRights left in place.
        GOperCode = operCode;
        GOperNick = nick;
        GOperShortName = shortName;
        GRights = rights;
        GOperDeps = deps;
        core::reportException(e);
    }
}

// Without TFPassw in the build the body is empty, and the same macro then keeps NPassw out of
// availableItems. The next three handlers follow the same pattern.
void TFMain::NPasswClick()
{
#ifdef KORV_HAS_PASSW
    openModal<TFPassw>(this);
#endif
}

void TFMain::NParClick()
{
#ifdef KORV_HAS_FACTORS
    openModal<TFFactors>(this);
#endif
}

void TFMain::NOperClick()
{
#ifdef KORV_HAS_OPER
    openModal<TFOper>(this);
#endif
}

void TFMain::NTermClick()
{
#ifdef KORV_HAS_MOBTERM
    openModal<TFMobTerm>(this);
#endif
}

void TFMain::NReaderClick()
{
    // The reader settings belong to the personnel windows, which register them.
    core::openWindow(QStringLiteral("NReader"), this);
}

void TFMain::NHelpClick()
{
    // MainDM is used without a test because without it the constructor leaves m_running false and
    // the window is not shown.
    MainDM->HH(0, 0);
}

void TFMain::SBExitClick()
{
    // Pending server waits are stopped only after a yes, so a no leaves them running, and they are
    // stopped before close() so that closing does not have to wait for them. The question belongs
    // to this handler: the class overrides no close event that would ask it when the window is
    // closed by its frame.
    if (core::askYesNo(QStringLiteral("Завершить работу программы?"), this)) {
        // Whatever still waits for the server is not waited for any more.
        db::ServerWait::stopForEnd();
        close();
    }
}
