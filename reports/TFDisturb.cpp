/*
 * Dialog that gathers a date, a department choice and the rules for lateness and early leaving,
 * then runs the violators report. The constructor builds the controls and wires them; BBNextClick
 * checks the input, packs it into a request and hands it to disturb::build together with the run
 * object. The path and error lines of the result are kept for lastReport and lastErrors, and both
 * are emptied at the start of each accepted click.
 */
#include "reports/TFDisturb.h"

#include "reports/DepChoice.h"
#include "reports/DisturbBook.h"
#include "reports/ReportForm.h"

#include "common/widgets/Help.h"
#include "common/Clock.h"
#include "timeacc/DayAnalysis.h"
#include "timeacc/TFReportParts.h"
#include "core/TFReportRun.h"
#include "core/ReportOpen.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace reports;

namespace {

// A radio group whose first item carries a minutes field in its text's blank.
QGroupBox *minutesGroup(QWidget *parent, const QString &title, const QString &before, const QString &after,
                        const QString &second, QButtonGroup **group, QSpinBox **minutes, const QString &name)
{
    auto *box = new QGroupBox(title, parent);
    auto *first = new QRadioButton(before, box);
    auto *other = new QRadioButton(second, box);
    *group = new QButtonGroup(box);
    (*group)->setObjectName(name);
    (*group)->addButton(first, 0);
    (*group)->addButton(other, 1);
    // The schedule's own allowance is the default. The button ids, 0 for typed minutes and 1 for
    // the schedule, are what BBNextClick reads back.
    other->setChecked(true);
    *minutes = new QSpinBox(box);
    (*minutes)->setRange(-120, 280);
    (*minutes)->setValue(1);
    auto *l = new QGridLayout(box);
    auto *row = new QHBoxLayout;
    row->addWidget(first);
    row->addWidget(*minutes);
    row->addWidget(new QLabel(after, box));
    row->addStretch(1);
    l->addLayout(row, 0, 0);
    l->addWidget(other, 1, 0);
    return box;
}

} // namespace

TFDisturb::TFDisturb(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FDisturb"));
    setWindowTitle(QStringLiteral("Списки нарушителей трудовой дисциплины"));
    core::setHelpContext(this, 132);
    auto *label1 = new QLabel(QStringLiteral("Укажите рассчетную дату:"), this);
    // Starts on yesterday, the latest day that is already over.
    DEDat = dateEdit(this, QStringLiteral("DEDat"), common::now().date().addDays(-1));
    Dep = new DepChoice(QStringLiteral("TFDisturb"), this);
    QGroupBox *late = minutesGroup(this, QStringLiteral("Учитывать опоздание"), QStringLiteral("больше чем на"),
                                   QStringLiteral("мин."), QStringLiteral("больше допустимого по графику"), &RGLate, &CEPIn,
                                   QStringLiteral("RGLate"));
    CEPIn->setObjectName(QStringLiteral("CEPIn"));
    QGroupBox *early = minutesGroup(this, QStringLiteral("Считать нарушением уход"), QStringLiteral("раньше более чем на"),
                                    QStringLiteral("мин."), QStringLiteral("раньше допустимого по графику"), &RGGoHome,
                                    &CEROut, QStringLiteral("RGGoHome"));
    CEROut->setObjectName(QStringLiteral("CEROut"));
    // Made after the input fields so that the buttons come last in the tab order.
    const FormFoot foot = makeFoot(this, QStringLiteral("BBNext"), QStringLiteral("BBClose"));
    BBNext = foot.run;
    BBClose = foot.close;
    LL = foot.status;
    PBar = foot.bar;

    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(label1);
    dateRow->addWidget(DEDat);
    dateRow->addStretch(1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(dateRow);
    lay->addWidget(Dep);
    lay->addWidget(late);
    lay->addWidget(early);
    placeFoot(lay, foot);

    // Changing the minutes selects the option they belong to, so a typed number is not ignored.
    // The starting value was set in minutesGroup before this connection, so it leaves the default
    // option checked.
    connect(CEPIn, &QSpinBox::valueChanged, this, [this] { RGLate->button(0)->setChecked(true); });
    connect(CEROut, &QSpinBox::valueChanged, this, [this] { RGGoHome->button(0)->setChecked(true); });
    connect(BBNext, &QPushButton::clicked, this, &TFDisturb::BBNextClick);
}

TFDisturb::~TFDisturb() = default;

void TFDisturb::BBNextClick()
{
    // Tested before anything is cleared, so a click during a run leaves the stored results alone.
    if (TFReportRun::isBusy(this))
        return;   // one run at a time
    // Cleared before the input checks: after a refused or failed run, lastReport is empty and does
    // not name an older workbook.
    m_last.clear();
    m_errors.clear();
    Dep->remember();
    const QDate dr = DEDat->date();
    if (!dr.isValid()) {
        core::showInformation(QStringLiteral("Укажите дату!"), this);
        return;
    }
    // Only later dates are refused; today passes.
    if (dr > common::now().date()) {
        core::showWarning(QStringLiteral("Дата еще не наступила: нарушения можно определить только за прошедший день!"), this);
        return;
    }
    if (!Dep->allDepartments() && Dep->department() == 0) {
        core::showInformation(QStringLiteral("Укажите подразделение!"), this);
        return;
    }
    disturb::Request req;
    req.date = dr;
    // An empty name stands for all departments.
    req.department = Dep->allDepartments() ? QString() : Dep->departmentName();
    // Id 1, the schedule's allowance, gives true and id 0 gives false. The minutes are passed
    // along in both cases, so this flag tells which rule was chosen.
    req.rules.lateFromSchedule = RGLate->checkedId() != 0;
    req.rules.lateMinutes = CEPIn->value();
    req.rules.earlyFromSchedule = RGGoHome->checkedId() != 0;
    req.rules.earlyMinutes = CEROut->value();
    req.rules.rus = GRusLang;
    req.order = staffOrder();
    req.now = timeacc::runMoment();

    const timeacc::RunSetup setup = disturb::runSetup(GProgDir, GReportsPath);
    // Declared before run, which works through its hooks, so it is destroyed after run.
    TFReportRun busy(this, LL, PBar);
    timeacc::ReportRun run(setup, busy.hooks());
    // Checked first, so no department list or event data is read when the template check fails.
    if (!run.checkTemplate())
        return;
    try {
        const QList<timeacc::Department> deps = Dep->departments();
        if (deps.isEmpty()) {
            core::showInformation(QStringLiteral("Нет подразделений для отчета!"), this);
        } else {
            const disturb::Result made = disturb::build(run, MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, req, deps);
            // Reached only when build returns; an exception leaves both fields empty as cleared
            // above.
            m_last = made.path;
            m_errors = made.errors;
        }
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при формировании отчета: "), e), this);
        // Leaves without calling finish, which is for runs that ended without an exception.
        return;
    }
    run.finish();
}
