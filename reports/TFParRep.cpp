/*
 * Runs a dialog that collects a period, a scope and a deviation tolerance, checks them and builds
 * the worked-time workbook. The constructor fills the department and employee lists from the
 * database, lays the saved settings over the defaults and connects the signals last. BBNextClick
 * turns the widgets into a reports::worktime::Request, has the departments walked unless one
 * employee is asked for, and hands both to reports::worktime::build. Starting, closing and
 * rejecting each give way while TFReportRun::isBusy holds for the window. The path of the finished
 * workbook stays in m_last until the next start.
 */
#include "reports/TFParRep.h"

#include "reports/ReportForm.h"
#include "reports/TreeWalk.h"
#include "reports/WorkTimeBook.h"

#include "timeacc/TDTab.h"
#include "timeacc/TFReportParts.h"
#include "core/TFReportRun.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/widgets/FormPlacement.h"
#include "core/ReportOpen.h"
#include "core/ReportPeriod.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "core/IniKeys.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/ServerWait.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One ini section holds the saved settings, the remembered department and the window placement, so
// renaming it would lose what users have stored.
const QString kSection = QStringLiteral("TFParRep");
// What the window keeps of itself between sessions besides the department.
const QString kDeltaKey = QStringLiteral("RGDelta.ItemIndex");
const QString kDE1Key = QStringLiteral("DE1.Text");
const QString kDE2Key = QStringLiteral("DE2.Text");
// Serves both writing and reading of the two dates. If the two sides differed, fromString would
// give an invalid date and the saved period would be ignored.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

} // namespace

TFParRep::TFParRep(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FParRep"));
    setWindowTitle(QStringLiteral("Отчет об отработанном времени за период"));
    core::setHelpContext(this, 142);

    // One reading of the clock serves both defaults, so they stay one day apart even around
    // midnight: the day before yesterday to yesterday. Saved dates replace them further down.
    const QDate today = common::now().date();
    DE1 = reports::dateEdit(this, QStringLiteral("DE1"), today.addDays(-2));
    DE2 = reports::dateEdit(this, QStringLiteral("DE2"), today.addDays(-1));
    GBPeriod = new QGroupBox(this);
    GBPeriod->setObjectName(QStringLiteral("GBPeriod"));
    auto *pl = new QHBoxLayout(GBPeriod);
    pl->addWidget(new QLabel(QStringLiteral("Отчетный период:"), GBPeriod));
    pl->addWidget(new QLabel(QStringLiteral("с"), GBPeriod));
    pl->addWidget(DE1);
    pl->addWidget(new QLabel(QStringLiteral("по"), GBPeriod));
    pl->addWidget(DE2);
    pl->addStretch(1);

    RBDep = new QRadioButton(QStringLiteral("Для подразделения"), this);
    RBDep->setObjectName(QStringLiteral("RBDep"));
    RBSotr = new QRadioButton(QStringLiteral("Для сотрудника"), this);
    RBSotr->setObjectName(QStringLiteral("RBSotr"));
    RBAll = new QRadioButton(QStringLiteral("Для всех подотчетных подразделений"), this);
    RBAll->setObjectName(QStringLiteral("RBAll"));
    RGPar = new QButtonGroup(this);
    RGPar->setObjectName(QStringLiteral("RGPar"));
    // RGParClick and BBNextClick compare against these ids, so a renumbering here has to be
    // carried into both.
    RGPar->addButton(RBDep, 0);
    RGPar->addButton(RBSotr, 1);
    RGPar->addButton(RBAll, 2);
    // The scope is not among the saved settings, so the window opens on the department choice.
    RBDep->setChecked(true);
    ComboDep = timeacc::lookupCombo(this, QStringLiteral("ComboDep"));
    core::limitDropDown(ComboDep, 14);
    BBStr = new QToolButton(this);
    BBStr->setObjectName(QStringLiteral("BBStr"));
    BBStr->setText(QStringLiteral("..."));
    BBStr->setToolTip(QStringLiteral("Поиск подразделения в структуре предприятия"));
    ChIn = new QCheckBox(QStringLiteral("Включая дочерние подразделения"), this);
    ChIn->setObjectName(QStringLiteral("ChIn"));
    ComboSt = timeacc::lookupCombo(this, QStringLiteral("ComboSt"));
    core::limitDropDown(ComboSt, 14);

    auto *scope = new QGroupBox(this);
    scope->setObjectName(QStringLiteral("GBPar"));
    auto *grid = new QGridLayout(scope);
    grid->addWidget(RBDep, 0, 0);
    grid->addWidget(ComboDep, 0, 1);
    grid->addWidget(BBStr, 0, 2);
    grid->addWidget(ChIn, 1, 1, 1, 2);
    grid->addWidget(RBSotr, 2, 0);
    grid->addWidget(ComboSt, 2, 1, 1, 2);
    grid->addWidget(RBAll, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    RBDelta0 = new QRadioButton(QStringLiteral("учитывать отклонения больше допустимых по графику"), this);
    RBDelta0->setObjectName(QStringLiteral("RBDelta0"));
    RBDelta1 = new QRadioButton(QStringLiteral("учитывать отклонения больше чем на"), this);
    RBDelta1->setObjectName(QStringLiteral("RBDelta1"));
    RGDelta = new QButtonGroup(this);
    RGDelta->setObjectName(QStringLiteral("RGDelta"));
    // These ids are also the values stored under kDeltaKey, so swapping them would turn round the
    // meaning of settings already saved.
    RGDelta->addButton(RBDelta0, 0);
    RGDelta->addButton(RBDelta1, 1);
    RBDelta0->setChecked(true);
    CEPIn = new QSpinBox(this);
    CEPIn->setObjectName(QStringLiteral("CEPIn"));
    // The lower bound of 1 keeps typed minutes apart from the -1 that BBNextClick sends for the
    // schedule's own tolerances.
    CEPIn->setRange(1, 280);
    CEPIn->setValue(1);
    auto *delta = new QGroupBox(this);
    delta->setObjectName(QStringLiteral("GBDelta"));
    auto *dl = new QGridLayout(delta);
    dl->addWidget(RBDelta0, 0, 0, 1, 3);
    dl->addWidget(RBDelta1, 1, 0);
    dl->addWidget(CEPIn, 1, 1);
    dl->addWidget(new QLabel(QStringLiteral("мин."), delta), 1, 2);
    dl->setColumnStretch(3, 1);

    BBNext = core::makeButton(this, QStringLiteral("BBNext"), QStringLiteral("Создать"), true);
    BBClose = core::makeButton(this, QStringLiteral("BBClose"), QStringLiteral("Выход"));
    LL = timeacc::statusLabel(this);
    PBar = timeacc::progressBar(this);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(GBPeriod);
    lay->addWidget(scope);
    lay->addWidget(delta);
    lay->addLayout(core::buttonRow({BBNext}, {BBClose}));
    lay->addWidget(LL);
    lay->addWidget(PBar);

    // The operator's departments and employees, and the overtime mark of the parameters.
    try {
        // Held until the end of the try block, so it spans both list reads and the KORV_PARAMS
        // query.
        const std::unique_ptr<db::ServerWait> wait = TFReportRun::openingWait(this);
        timeacc::fillCombo(ComboDep, timeacc::operatorDepartments());
        timeacc::fillCombo(ComboSt, timeacc::operatorEmployees());
        db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, QStringLiteral("select NMOVER from KORV_PARAMS"));
        q.exec();
        // Only the first row counts. With no row the mark stays empty and goes into the request
        // that way.
        if (q.next())
            m_overtimeMark = q.value(0).toString().trimmed();
        q.close();
    } catch (const std::exception &e) {
        // The window still opens after a failure. What was read before it is kept, and the later
        // reads are skipped: if the employee list fails, the departments remain but the overtime
        // mark is empty.
        core::showError(core::withReason(QStringLiteral("Не удалось прочитать списки отчета"), e), this);
    }
    // Without an ini file the defaults set above stand.
    if (GIniFile) {
        const int dep = GIniFile->readInteger(kSection, QString::fromUtf16(core::ini::ReportDepartmentKey), 0);
        if (dep > 0) {
            // The department is looked up by its code, not by its position in the list. A saved
            // code that is no longer among the operator's departments gives -1, and the selection
            // is left as it was.
            const int i = ComboDep->findData(dep);
            if (i >= 0)
                ComboDep->setCurrentIndex(i);
        }
        // Any stored value other than 1 falls back to the schedule's tolerances.
        const int d = GIniFile->readInteger(kSection, kDeltaKey, 0);
        (d == 1 ? RBDelta1 : RBDelta0)->setChecked(true);
        // A missing or malformed text parses to an invalid date. The two dates are tested
        // separately, so one can be restored while the other keeps its default.
        const QDate d1 = QDate::fromString(GIniFile->readString(kSection, kDE1Key, QString()), kDateFormat);
        const QDate d2 = QDate::fromString(GIniFile->readString(kSection, kDE2Key, QString()), kDateFormat);
        if (d1.isValid())
            DE1->setDate(d1);
        if (d2.isValid())
            DE2->setDate(d2);
    }

    // Connected after the lists are filled and the saved department is selected, so neither step
    // runs these handlers during construction.
    connect(ComboDep, &QComboBox::currentIndexChanged, this, &TFParRep::ComboDepChange);
    connect(ComboSt, &QComboBox::currentIndexChanged, this, &TFParRep::ComboStChange);
    // idClicked answers clicks, not setChecked, so checking RBDep in BBNextClick does not come
    // back through RGParClick.
    connect(RGPar, &QButtonGroup::idClicked, this, &TFParRep::RGParClick);
    connect(BBStr, &QToolButton::clicked, this, &TFParRep::BBStrClick);
    connect(BBNext, &QPushButton::clicked, this, &TFParRep::BBNextClick);
    connect(BBClose, &QPushButton::clicked, this, &TFParRep::reject);
    core::restorePlacement(this, GIniFile, kSection);
}

// Saves only the placement; the period and the tolerance choice are written by saveState while the
// window is still in use.
TFParRep::~TFParRep()
{
    core::savePlacement(this, GIniFile, kSection);
}

// Called on closing, on rejecting and at a start that passed its checks. The department is not
// written here: BBNextClick stores it, so a department merely looked at is not remembered.
void TFParRep::saveState() const
{
    if (!GIniFile)
        return;
    GIniFile->writeInteger(kSection, kDeltaKey, RGDelta->checkedId() == 1 ? 1 : 0);
    GIniFile->writeString(kSection, kDE1Key, DE1->date().toString(kDateFormat));
    GIniFile->writeString(kSection, kDE2Key, DE2->date().toString(kDateFormat));
}

// The run writes to this window's status label and progress bar, so the window has to stay while
// it lasts. For a visible dialog QDialog::closeEvent goes on to reject(), which writes the same
// settings once more.
void TFParRep::closeEvent(QCloseEvent *e)
{
    if (TFReportRun::isBusy(this)) {
        e->ignore();
        return;
    }
    saveState();
    QDialog::closeEvent(e);
}

// Escape and the exit button arrive here without a close event, hence the same busy test and the
// same saving as in closeEvent.
void TFParRep::reject()
{
    if (TFReportRun::isBusy(this))
        return;
    saveState();
    QDialog::reject();
}

// Names the combo that changed and the two combo-and-radio pairs. The same pairs appear in
// ComboStChange and RGParClick and must stay alike; RBAll has no combo and so no pair.
void TFParRep::ComboDepChange()
{
    timeacc::scopeChosen(ComboDep, {{ComboDep, RBDep}, {ComboSt, RBSotr}});
}

void TFParRep::ComboStChange()
{
    timeacc::scopeChosen(ComboSt, {{ComboDep, RBDep}, {ComboSt, RBSotr}});
}

// Only the choice of all departments needs work, as it uses neither list. A click on the other two
// radios changes nothing else.
void TFParRep::RGParClick(int item)
{
    if (item == 2)
        timeacc::clearScopes({{ComboDep, RBDep}, {ComboSt, RBSotr}});
}

// If the picker changes the combo's index, ComboDepChange follows just as for a choice made by
// hand.
void TFParRep::BBStrClick()
{
    timeacc::pickDepartment(this, ComboDep);
}

void TFParRep::BBNextClick()
{
    if (TFReportRun::isBusy(this))
        return;   // one run at a time
    // Emptied before the checks, so after a refused or failed start lastReport() does not return
    // the previous workbook.
    m_last.clear();
    // checkedId() is -1 when no radio is checked. Falling back to the department keeps scope
    // within 0 to 2 below.
    if (RGPar->checkedId() < 0)
        RBDep->setChecked(true);
    const int scope = RGPar->checkedId();
    const QString period = QStringLiteral("Некорректно определён период!");

    reports::worktime::Request req;
    req.from = DE1->date();
    req.to = DE2->date();
    req.russian = GRusLang;
    // Made ahead of the checks because the template test needs its folder, its file name and its
    // message.
    timeacc::RunSetup setup = reports::worktime::runSetup(GProgDir, GReportsPath, GRusLang);

    // Every check is made; each failing one shows its box, then the run stops.
    QStringList refusals;
    QString far;   // the period no report may cover: its box is the refusal's of every window
    if (scope == 0 && !timeacc::chosen(ComboDep))
        refusals << QStringLiteral("Выберите подразделение!");
    if (scope == 1 && !timeacc::chosen(ComboSt))
        refusals << QStringLiteral("Выберите сотрудника!");
    // Spaces and letter case are ignored, so " all " counts as "ALL". Such an operator can still
    // report on one department or one employee.
    if (scope == 2 && GWorkDeps.trimmed().compare(QStringLiteral("ALL"), Qt::CaseInsensitive) == 0)
        refusals << QStringLiteral("Выбор опции \"По подотчетным\" запрещен для табельщика, которому разрешено работать со "
                                   "всеми подразделениями! Укажите конкретное подразделение!");
    // Equal dates pass and give a one-day period. The limits in periodRefusal are consulted only
    // for a valid, ordered pair, and the assignment inside the condition keeps its text for the
    // loop below.
    if (!req.from.isValid() || !req.to.isValid() || req.to < req.from)
        refusals << period;
    else if (far = core::periodRefusal(req.from, req.to, common::now().date()); !far.isEmpty())
        refusals << far;
    if (!QFile::exists(QDir(setup.progDir).filePath(setup.templateName)))
        refusals << setup.templateMissing;
    if (!refusals.isEmpty()) {
        for (const QString &r : refusals)
            r == far ? core::showWarning(r, this) : core::showInformation(r, this);
        return;
    }

    // -1 stands for the schedule's tolerances; otherwise the typed minutes go through, so 15 in
    // the box gives 15.
    req.tolerance = RGDelta->checkedId() == 1 ? CEPIn->value() : -1;
    // Written only once the checks have passed, and whatever the scope, as long as a department is
    // chosen.
    if (timeacc::chosen(ComboDep) && GIniFile)
        GIniFile->writeInteger(kSection, QString::fromUtf16(core::ini::ReportDepartmentKey), ComboDep->currentData().toInt());
    saveState();
    req.evenName = GEvenName;
    req.overtimeMark = m_overtimeMark;
    req.sortSetting = GIniFile ? GIniFile->readString(core::ini::ReportsSort.section(), core::ini::ReportsSort.key(),
                                                      QStringLiteral("FIO"))
                               : QStringLiteral("FIO");
    // An employee is passed by id and name. For a department only the name goes into the request;
    // its code goes to departmentWalk below.
    if (scope == 1) {
        req.scope = reports::worktime::Request::Scope::Employee;
        req.userId = ComboSt->currentData().toInt();
        req.employeeName = ComboSt->currentText();
    } else if (scope == 2) {
        req.scope = reports::worktime::Request::Scope::All;
    } else {
        req.scope = reports::worktime::Request::Scope::Department;
        req.departmentName = ComboDep->currentText();
    }

    // Declared before run, which works through its hooks: locals are destroyed in reverse order,
    // so busy outlives run on every return below.
    TFReportRun busy(this, LL, PBar);
    timeacc::ReportRun run(setup, busy.hooks());
    run.status(QStringLiteral("Идет построение отчета ..."));
    if (!run.checkTemplate())
        return;
    try {
        // Stays empty for one employee, and build receives it so. An empty walk is a reason to
        // stop only in the other two scopes.
        QVector<reports::TreeDepartment> walk;
        if (scope != 1) {
            bool singleRoot = false;
            walk = reports::departmentWalk(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, scope == 2, GOperDeps,
                                           scope == 0 ? ComboDep->currentData().toInt() : 0, req.departmentName,
                                           ChIn->isChecked(), &singleRoot);
            if (walk.isEmpty()) {
                core::showInformation(QStringLiteral("Нет подразделений для отчета!"), this);
                return;
            }
        }
        reports::worktime::build(run, *DTab, MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, req, walk);
        // value(0) yields an empty string when the run produced no result, which lastReport() then
        // returns.
        m_last = run.results().value(0);
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при формировании отчета: "), e), this);
        return;
    }
    // Reached only when the build did not throw; the early returns above leave it out.
    run.finish();
}
