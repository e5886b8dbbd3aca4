/*
 * Collects a month, a scope and a few options in a dialog and builds the arrival and departure
 * timesheet from them. The scope is one department, employee or brigade picked from a list, or all
 * the operator's departments. The constructor fills the lists, restores the last choice and then
 * connects the handlers. BBNextClick validates the choices, copies them with the global settings
 * into a request and hands it to reports::inout::build. While a run is in progress both ways of
 * closing the window are refused.
 */
#include "reports/TFTabInOut.h"

#include "reports/InOutBook.h"

#include "timeacc/TDTab.h"
#include "timeacc/TFReportParts.h"
#include "core/TFReportRun.h"
#include "common/Clock.h"

#include "common/widgets/Help.h"
#include "common/IniFile.h"
#include "core/ReportOpen.h"
#include "core/ReportPeriod.h"
#include "core/Globals.h"
#include "core/IniKeys.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/Query.h"
#include "db/ServerWait.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The order must stay that of the calendar, because BBNextClick takes the list index plus one as
// the month: "март" has index 2 and gives month 3.
const char *const Months[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                              "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};

using timeacc::lookupCombo;

} // namespace

TFTabInOut::TFTabInOut(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FTabInOut"));
    setWindowTitle(QStringLiteral("Отчет \"табель приход-уход\""));
    core::setHelpContext(this, 136);

    ComboMes = new QComboBox(this);
    ComboMes->setObjectName(QStringLiteral("ComboMes"));
    for (const char *m : Months)
        ComboMes->addItem(QString::fromUtf8(m));
    SEGod = new QSpinBox(this);
    SEGod->setObjectName(QStringLiteral("SEGod"));
    SEGod->setRange(2000, 3000);

    RBDep = new QRadioButton(QStringLiteral("Для подразделения"), this);
    RBDep->setObjectName(QStringLiteral("RBDep"));
    ComboDep = lookupCombo(this, QStringLiteral("ComboDep"));
    SBStr = new QPushButton(QStringLiteral("..."), this);
    SBStr->setObjectName(QStringLiteral("SBStr"));
    SBStr->setToolTip(QStringLiteral("Выбрать подразделение"));
    ChBrig = new QCheckBox(QStringLiteral("С сортировкой по бригадам"), this);
    ChBrig->setObjectName(QStringLiteral("ChBrig"));
    ChIn = new QCheckBox(QStringLiteral("Включая дочерние подразделения"), this);
    ChIn->setObjectName(QStringLiteral("ChIn"));
    RBSotr = new QRadioButton(QStringLiteral("Для сотрудника"), this);
    RBSotr->setObjectName(QStringLiteral("RBSotr"));
    ComboSt = lookupCombo(this, QStringLiteral("ComboSt"));
    RBBrig = new QRadioButton(QStringLiteral("Для бригады"), this);
    RBBrig->setObjectName(QStringLiteral("RBBrig"));
    ComboBrig = lookupCombo(this, QStringLiteral("ComboBrig"));
    RBAll = new QRadioButton(QStringLiteral("Для всех подотчетных подразделений"), this);
    RBAll->setObjectName(QStringLiteral("RBAll"));
    RBDep->setChecked(true);

    // Radio buttons exclude one another within their parent. The two in this box therefore form a
    // set of their own, apart from the four scope buttons that belong to the dialog.
    RGGraf = new QGroupBox(this);
    RGGraf->setObjectName(QStringLiteral("RGGraf"));
    RBGraf = new QRadioButton(QStringLiteral("с учетом рабочего графика"), RGGraf);
    RBGraf->setObjectName(QStringLiteral("RBGraf"));
    RBNoGraf = new QRadioButton(QStringLiteral("без учета рабочего графика"), RGGraf);
    RBNoGraf->setObjectName(QStringLiteral("RBNoGraf"));
    RBGraf->setChecked(true);
    auto *graf = new QVBoxLayout(RGGraf);
    graf->addWidget(RBGraf);
    graf->addWidget(RBNoGraf);

    BBNext = core::makeButton(this, QStringLiteral("BBNext"), QStringLiteral("Создать"), true);
    BBClose = core::makeButton(this, QStringLiteral("BBClose"), QStringLiteral("Выход"));
    LL = timeacc::statusLabel(this, QStringLiteral("LL"), false);
    PBar = timeacc::progressBar(this);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Месяц"), this), 0, 0);
    grid->addWidget(ComboMes, 0, 1);
    grid->addWidget(SEGod, 0, 2);
    grid->addWidget(RBDep, 1, 0);
    grid->addWidget(ComboDep, 1, 1);
    grid->addWidget(SBStr, 1, 2);
    grid->addWidget(ChBrig, 2, 1, 1, 2);
    grid->addWidget(ChIn, 3, 1, 1, 2);
    grid->addWidget(RBSotr, 4, 0);
    grid->addWidget(ComboSt, 4, 1, 1, 2);
    grid->addWidget(RBBrig, 5, 0);
    grid->addWidget(ComboBrig, 5, 1, 1, 2);
    grid->addWidget(RBAll, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(RGGraf);
    lay->addLayout(core::buttonRow({BBNext}, {BBClose}));
    lay->addWidget(LL);
    lay->addWidget(PBar);

    // The operator's departments, employees and brigades.
    try {
        // Lives to the end of the try block and so covers all three readings. If one of them
        // throws, the lists after it stay empty and the window still opens.
        const std::unique_ptr<db::ServerWait> wait = TFReportRun::openingWait(this);
        timeacc::fillCombo(ComboDep, timeacc::operatorDepartments());
        timeacc::fillCombo(ComboSt, timeacc::operatorEmployees());
        timeacc::fillCombo(ComboBrig, timeacc::operatorBrigades());
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Не удалось прочитать списки отчета"), e), this);
    }

    // The last choice (shared with the timesheet), or this month.
    timeacc::restoreMonthChoice(ComboMes, SEGod, ComboDep);
    if (GIniFile)
        ChBrig->setChecked(GIniFile->readBool(core::ini::InOutGroupByBrigade.section(), core::ini::InOutGroupByBrigade.key(), false));

    // Connected after the lists are filled and the last choice is restored, so those changes made
    // by the code do not set off the scope handlers.
    timeacc::wireScopes(this, scopes(), RBAll);
    // A month chosen while a department is shown checks the department scope.
    connect(ComboMes, &QComboBox::currentIndexChanged, this, [this] { timeacc::scopeChosen(ComboDep, scopes()); });
    connect(SBStr, &QPushButton::clicked, this, &TFTabInOut::SBFindClick);
    // The returned text is meant for callers in code. The button can drop it, since a refusal has
    // already been shown.
    connect(BBNext, &QPushButton::clicked, this, [this] { BBNextClick(); });
    connect(BBClose, &QPushButton::clicked, this, &TFTabInOut::reject);
}

TFTabInOut::~TFTabInOut() = default;

// Built from the live widgets at each call. RBAll has no list to pick from and is not part of the
// result, so BBNextClick tests it separately.
QList<timeacc::ScopeList> TFTabInOut::scopes() const
{
    return timeacc::timesheetScopes(ComboDep, RBDep, ComboSt, RBSotr, ComboBrig, RBBrig);
}

void TFTabInOut::SBFindClick()
{
    timeacc::pickDepartment(this, ComboDep);
}

// Ignoring the event during a run keeps the window open, along with the label and the progress bar
// that the run reports to.
void TFTabInOut::closeEvent(QCloseEvent *e)
{
    if (TFReportRun::isBusy(this)) {
        e->ignore();
        return;
    }
    if (GIniFile)
        GIniFile->writeBool(core::ini::InOutGroupByBrigade.section(), core::ini::InOutGroupByBrigade.key(), ChBrig->isChecked());
    QDialog::closeEvent(e);
}

// Esc and the exit button come here without a close event, so the busy test and the saving of the
// check box are needed here as well as in closeEvent.
void TFTabInOut::reject()
{
    if (TFReportRun::isBusy(this))
        return;
    if (GIniFile)
        GIniFile->writeBool(core::ini::InOutGroupByBrigade.section(), core::ini::InOutGroupByBrigade.key(), ChBrig->isChecked());
    QDialog::reject();
}

// The result only tells a refused choice from everything later: a failed template check and a
// build that throws also give an empty text.
QString TFTabInOut::BBNextClick()
{
    auto refuse = [this](const QString &text) {
        core::showInformation(text, this);
        return text;
    };
    if (ComboMes->currentIndex() < 0)
        return refuse(QStringLiteral("Выберите месяц!"));
    if (const QString missing = timeacc::scopeRefusal(scopes()); !missing.isEmpty())
        return refuse(missing);
    // With no scope button checked the request would fall into the last branch of the chain below,
    // which takes a department for granted.
    if (!RBDep->isChecked() && !RBSotr->isChecked() && !RBBrig->isChecked() && !RBAll->isChecked())
        return refuse(QStringLiteral("Выберите подразделение!"));

    reports::inout::Request req;
    // The month is represented by its first day: index 1 with the year 2024 gives 01.02.2024.
    req.month = QDate(SEGod->value(), ComboMes->currentIndex() + 1, 1);
    // One month forward and one day back finds the last day whatever the month's length:
    // 01.02.2024 goes to 01.03.2024 and then to 29.02.2024.
    if (const QString far = core::periodRefusal(req.month, req.month.addMonths(1).addDays(-1), common::now().date());
        !far.isEmpty()) {
        core::showWarning(far, this);
        return far;
    }
    req.withSchedules = !RBNoGraf->isChecked();
    // Just the fields of the chosen scope are filled. The department branch leaves req.scope at
    // its default value.
    if (RBSotr->isChecked()) {
        req.scope = reports::inout::Request::Scope::Employee;
        req.userId = ComboSt->currentData().toInt();
        req.employeeName = ComboSt->currentText();
    } else if (RBBrig->isChecked()) {
        req.scope = reports::inout::Request::Scope::Brigade;
        req.brigade = ComboBrig->currentData().toInt();
        req.brigadeName = ComboBrig->currentText();
    } else if (RBAll->isChecked()) {
        req.scope = reports::inout::Request::Scope::All;
        req.operDeps = GWorkDeps;
    } else {
        req.department = ComboDep->currentData().toInt();
        req.departmentName = ComboDep->currentText();
        req.withDescendants = ChIn->isChecked();
    }
    req.groupByBrigade = ChBrig->isChecked();
    // Reached once the choice has passed the checks, so a refused one does not replace the
    // remembered month and department. A later failure of the template or the build does not undo
    // it.
    timeacc::rememberMonthChoice(ComboMes, SEGod, ComboDep);
    if (GIniFile)
        GIniFile->writeBool(core::ini::InOutGroupByBrigade.section(), core::ini::InOutGroupByBrigade.key(), ChBrig->isChecked());
    req.sortSetting = GIniFile ? GIniFile->readString(core::ini::ReportsSort.section(), core::ini::ReportsSort.key(), QStringLiteral("FIO"))
                               : QStringLiteral("FIO");
    req.russian = GRusLang;
    // The settings and the globals are copied into the request before the build starts, and the
    // moment is taken once for the whole run.
    req.settings = TDTab::settings();
    req.evenName = GEvenName;
    req.versionText = GVersionText;
    req.now = QDateTime::currentDateTime();

    // Declared before run so that it is destroyed after it; run keeps working through its hooks.
    TFReportRun busy(this, LL, PBar);
    timeacc::RunSetup setup = reports::inout::runSetup(GProgDir, GReportsPath, GRusLang);
    timeacc::ReportRun run(setup, busy.hooks());
    if (!run.checkTemplate())
        return QString();
    try {
        // Read ahead of the build, which receives the value through the request. Just the first
        // row counts, and without a row dayOff keeps its default. The query is closed before the
        // build uses the same transaction.
        db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, QStringLiteral("select NMWEND from KORV_PARAMS"));
        q.exec();
        if (q.next())
            req.dayOff = q.value(0).toString();
        q.close();
        reports::inout::build(run, *DTab, MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, req);
    } catch (const std::exception &e) {
        // The failure is shown but does not leave the method, so run.finish() is called in this
        // case too.
        core::showError(core::withReason(QStringLiteral("Отчет не сформирован!"), e), this);
    }
    run.finish();
    return QString();
}
