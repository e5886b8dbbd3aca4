/*
 * Builds a report on violators over a period from two dates and a department choice. The click
 * handler validates the choices, fills a request for the data and a setup for the template, and
 * lets sumzvit::build do the work through a run object. The first result of the run is kept for
 * lastReport(). The window's placement is restored at the end of construction and saved on
 * destruction, in the ini section that the department choice also uses.
 */
#include "reports/TFSumZvit.h"

#include "reports/DepChoice.h"
#include "reports/ReportForm.h"
#include "reports/SumZvit.h"

#include "common/widgets/Help.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/widgets/FormPlacement.h"
#include "core/ReportOpen.h"
#include "core/ReportPeriod.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "timeacc/TDTab.h"
#include "timeacc/TFReportParts.h"
#include "core/TFReportRun.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace reports;

namespace {
const QString kSection = QStringLiteral("TFSumZvit");
}

TFSumZvit::TFSumZvit(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FSumZvit"));
    setWindowTitle(QStringLiteral("Итоговый отчет по нарушителям"));
    core::setHelpContext(this, 143);
    setMinimumSize(488, 289);
    // Both dates start from this one value, so the default period is a single day.
    const QDate yesterday = common::now().date().addDays(-1);
    DE1 = dateEdit(this, QStringLiteral("DE1"), yesterday);
    DE2 = dateEdit(this, QStringLiteral("DE2"), yesterday);
    auto *period = new QGroupBox(QStringLiteral("Укажите отчетный период:"), this);
    period->setObjectName(QStringLiteral("GroupBox1"));
    auto *pl = new QHBoxLayout(period);
    pl->addWidget(new QLabel(QStringLiteral("с"), period));
    pl->addWidget(DE1);
    pl->addWidget(new QLabel(QStringLiteral("по"), period));
    pl->addWidget(DE2);
    pl->addStretch(1);
    // The department choice reads "Отдел" and "Вложенные" of the window's section.
    Dep = new DepChoice(kSection, this);
    const FormFoot foot = makeFoot(this, QStringLiteral("BBCreate"), QStringLiteral("BitBtn2"));
    BBCreate = foot.run;
    BitBtn2 = foot.close;
    LL = foot.status;
    PBar = foot.bar;

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(period);
    lay->addWidget(Dep);
    placeFoot(lay, foot);

    connect(BBCreate, &QPushButton::clicked, this, &TFSumZvit::BBCreateClick);
    // Comes last, when the minimum size and the layout are already in place.
    core::restorePlacement(this, GIniFile, kSection);
}

TFSumZvit::~TFSumZvit()
{
    core::savePlacement(this, GIniFile, kSection);
}

void TFSumZvit::BBCreateClick()
{
    if (TFReportRun::isBusy(this))
        return;   // one run at a time
    m_last.clear();
    // Done before the period is checked, so the department is remembered even if the dates are
    // then refused. A department of 0 means none is chosen, and nothing is remembered when all
    // departments are selected.
    if (!Dep->allDepartments() && Dep->department() != 0)
        Dep->remember();
    if (!Dep->allDepartments() && Dep->department() == 0) {
        core::showInformation(QStringLiteral("Укажите подразделение!"), this);
        return;
    }
    sumzvit::Request req;
    req.from = DE1->date();
    req.to = DE2->date();
    // Equal dates are accepted as a one-day period: 05.03 to 05.03 passes, 05.03 to 04.03 does
    // not.
    if (!req.from.isValid() || !req.to.isValid() || req.to < req.from) {
        core::showInformation(QStringLiteral("Некорректно определён период!"), this);
        return;
    }
    // An empty text means there is no objection to the period. The dates are known to be valid and
    // in order by now.
    if (const QString far = core::periodRefusal(req.from, req.to, common::now().date()); !far.isEmpty()) {
        core::showWarning(far, this);
        return;
    }
    req.all = Dep->allDepartments();
    req.departmentName = req.all ? QString() : Dep->departmentName();
    req.russian = GRusLang;
    req.sortSetting = GIniFile ? GIniFile->readString(QStringLiteral("Отчеты"), QStringLiteral("Сортировка"), QStringLiteral("FIO"))
                               : QStringLiteral("FIO");

    // The texts for a missing and a wrong template travel with the setup, so the failed check
    // below simply returns.
    timeacc::RunSetup setup;
    setup.progDir = GProgDir;
    setup.reportsPath = GReportsPath;
    setup.templateName = QStringLiteral("Template_SumZvit.xlsx");
    setup.russian = req.russian;
    setup.templateMissing = QStringLiteral("Шаблон отчёта Template_SumZvit не найден!");
    setup.wrongTemplate = QStringLiteral("Шаблон не верного формата! Обратитесь к администратору.");
    setup.sheets = {QStringLiteral("Rep"), QStringLiteral("Late"), QStringLiteral("Go"), QStringLiteral("Abs")};
    // Must outlive run, which uses its hooks; the order of declaration ensures that.
    TFReportRun busy(this, LL, PBar);
    timeacc::ReportRun run(setup, busy.hooks());
    run.status(QStringLiteral("Идет построение отчета ..."));
    if (!run.checkTemplate())
        return;
    try {
        const QList<timeacc::Department> deps = Dep->departments();
        if (deps.isEmpty()) {
            core::showInformation(QStringLiteral("Нет подразделений для отчета!"), this);
            return;
        }
        sumzvit::build(run, *DTab, MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, req, deps);
        // value(0) gives an empty string when there are no results, where at(0) would need a check
        // first.
        m_last = run.results().value(0);
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при формировании отчета: "), e), this);
        return;
    }
    run.finish();
}
