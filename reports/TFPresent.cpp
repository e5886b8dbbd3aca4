/*
 * Takes a date, a time and a department choice and builds the workbook of who is at the workplace
 * at that moment. BBCreateClick joins date and time into one number, refuses a moment that is
 * unreadable or still ahead, and passes a present::Request with the department list to
 * present::build. The path and the error lines of the result are kept in m_last and m_errors for
 * the caller to read.
 */
#include "reports/TFPresent.h"

#include "common/widgets/WholeDates.h"
#include "reports/DepChoice.h"
#include "reports/Presence.h"
#include "reports/PresentBook.h"
#include "reports/ReportForm.h"

#include "common/widgets/Help.h"
#include "common/Clock.h"
#include "timeacc/DayAnalysis.h"
#include "timeacc/TimeMath.h"
#include "timeacc/TFReportParts.h"
#include "core/TFReportRun.h"
#include "common/DayCount.h"
#include "core/ReportOpen.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace reports;

TFPresent::TFPresent(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FPresent"));
    setWindowTitle(QStringLiteral("Наличие сотрудников на рабочих местах"));
    core::setHelpContext(this, 57);
    // Date and time come from one reading of the clock, so the proposed moment cannot mix two days
    // around midnight.
    const QDateTime now = common::now();
    DE1 = dateEdit(this, QStringLiteral("DE1"), now.date());
    MEn = new QLineEdit(this);
    MEn->setObjectName(QStringLiteral("MEn"));
    MEn->setInputMask(QStringLiteral("99:99"));
    common::typeWholeTimes(MEn);
    MEn->setText(now.time().toString(QStringLiteral("hh:mm")));
    MEn->setMaximumWidth(60);
    Dep = new DepChoice(QStringLiteral("TFPresent"), this);
    const FormFoot foot = makeFoot(this, QStringLiteral("BBCreate"), QStringLiteral("BBClose"));
    BBCreate = foot.run;
    BBClose = foot.close;
    LL = foot.status;
    PBar = foot.bar;

    auto *moment = new QHBoxLayout;
    moment->addWidget(new QLabel(QStringLiteral("Дата:"), this));
    moment->addWidget(DE1);
    moment->addWidget(new QLabel(QStringLiteral("Время:"), this));
    moment->addWidget(MEn);
    moment->addStretch(1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(moment);
    lay->addWidget(Dep);
    placeFoot(lay, foot);

    connect(BBCreate, &QPushButton::clicked, this, &TFPresent::BBCreateClick);
}

TFPresent::~TFPresent() = default;

void TFPresent::BBCreateClick()
{
    if (TFReportRun::isBusy(this))
        return;   // one run at a time
    // Both results are emptied before the checks, so a refused run leaves nothing of the previous
    // one behind.
    m_last.clear();
    m_errors.clear();
    // The department choice is remembered even if a check below stops the run.
    Dep->remember();
    const QDate d = DE1->date();
    double t = 0;
    // As shown, blanks included: hours typed in part are no time.
    if (!presence::momentOf(d, MEn->displayText(), &t)) {
        core::showInformation(QStringLiteral("Некорректные дата-время!"), this);
        return;
    }
    // The same value serves the check and req.now, so the report works with the very moment the
    // input was tested against.
    const double now = timeacc::runMoment();
    // Compared as milliseconds rather than as raw doubles, so a tiny rounding difference does not
    // decide. A moment equal to now is accepted.
    if (timeacc::toMsec(t) > timeacc::toMsec(now)) {
        core::showWarning(QStringLiteral("Указанный момент еще не наступил: наличие можно определить только на прошедший момент!"), this);
        return;
    }
    // Code 0 means that no department is chosen, which matters only when the choice is not all
    // departments.
    if (!Dep->allDepartments() && Dep->department() == 0) {
        core::showInformation(QStringLiteral("Укажите подразделение!"), this);
        return;
    }
    present::Request req;
    req.date = d;
    req.moment = t;
    // An empty name tells the request that all departments are meant.
    req.department = Dep->allDepartments() ? QString() : Dep->departmentName();
    req.rus = GRusLang;
    req.order = staffOrder();
    req.now = now;

    const timeacc::RunSetup setup = present::runSetup(GProgDir, GReportsPath);
    TFReportRun busy(this, LL, PBar);
    timeacc::ReportRun run(setup, busy.hooks());
    if (!run.checkTemplate())
        return;
    try {
        const QList<timeacc::Department> deps = Dep->departments();
        if (deps.isEmpty()) {
            core::showInformation(QStringLiteral("Нет подразделений для отчета!"), this);
        } else {
            const present::Result made = present::build(run, MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, req, deps);
            // Assigned after build has returned, so an exception leaves both the path and the
            // error lines empty.
            m_last = made.path;
            m_errors = made.errors;
        }
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при формировании отчета: "), e), this);
        return;
    }
    run.finish();
}
