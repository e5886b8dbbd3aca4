/*
 * Builds a report of absentees for one date from a dialog's choices. The constructor fills the
 * check box and the level count from the ini file, and the destructor writes them back under the
 * same section. A click on the run button checks the input, packs it into a request, checks the
 * template, reads the department tree and passes all of it to absentees::build. What build returns
 * is kept for lastReport().
 */
#include "reports/TFRepAbs.h"

#include "reports/Absentees.h"
#include "reports/DateLoader.h"
#include "reports/DepChoice.h"
#include "reports/ReportForm.h"

#include "common/widgets/Help.h"
#include "common/Clock.h"
#include "timeacc/DayAnalysis.h"
#include "timeacc/TFReportParts.h"
#include "core/TFReportRun.h"
#include "common/IniFile.h"
#include "core/ReportOpen.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "db/Query.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace reports;

namespace {
const QString kIni = QStringLiteral("TFRepAbs");
}

TFRepAbs::TFRepAbs(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FRepAbs"));
    setWindowTitle(QStringLiteral("Суточный рапорт об отсутствующих"));
    core::setHelpContext(this, 135);
    DEDat = dateEdit(this, QStringLiteral("DEDat"), common::now().date().addDays(-1));
    Dep = new DepChoice(QStringLiteral("TFRepAbs"), this);
    // Set after DepChoice is built, so the window opens with all departments chosen, whatever
    // DepChoice had set up itself.
    Dep->RBAll->setChecked(true);
    Dep->setDepartment(-1);
    CElev = new QSpinBox(this);
    CElev->setObjectName(QStringLiteral("CElev"));
    CElev->setRange(0, 99);
    // Without an ini file the box is checked and the level count is 0. The range set above also
    // limits a stored count: 120 would come back as 99.
    Dep->ChIn->setChecked(!GIniFile || GIniFile->readBool(kIni, QStringLiteral("ChIn"), true));
    CElev->setValue(GIniFile ? GIniFile->readInteger(kIni, QStringLiteral("CElev"), 0) : 0);
    const FormFoot foot = makeFoot(this, QStringLiteral("BBNext"), QStringLiteral("BBClose"));
    BBNext = foot.run;
    BBClose = foot.close;
    LL = foot.status;
    PBar = foot.bar;

    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Укажите рассчетную дату:"), this));
    dateRow->addWidget(DEDat);
    dateRow->addStretch(1);
    auto *levels = new QHBoxLayout;
    levels->addWidget(new QLabel(QStringLiteral("Выводить итоги по подразделениям до"), this));
    levels->addWidget(CElev);
    levels->addWidget(new QLabel(QStringLiteral("уровня вложенности"), this));
    levels->addStretch(1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(dateRow);
    lay->addWidget(Dep);
    lay->addLayout(levels);
    placeFoot(lay, foot);

    connect(BBNext, &QPushButton::clicked, this, &TFRepAbs::BBNextClick);
}

// QObject deletes the child widgets after this body has run, so their values can still be read
// here.
TFRepAbs::~TFRepAbs()
{
    if (GIniFile) {
        GIniFile->writeBool(kIni, QStringLiteral("ChIn"), Dep->ChIn->isChecked());
        GIniFile->writeInteger(kIni, QStringLiteral("CElev"), CElev->value());
    }
}

void TFRepAbs::BBNextClick()
{
    if (TFReportRun::isBusy(this))
        return;   // one run at a time
    // Cleared before the checks, so a refused or failed run leaves lastReport() empty instead of
    // naming the previous workbook.
    m_last.clear();
    const QDate dr = DEDat->date();
    if (!dr.isValid()) {
        core::showError(QStringLiteral("Укажите дату!"), this);
        return;
    }
    // The comparison is strict: today passes, tomorrow is refused.
    if (dr > common::now().date()) {
        core::showWarning(QStringLiteral("Дата еще не наступила: отсутствующих можно определить только за прошедший день!"), this);
        return;
    }
    if (!Dep->allDepartments() && Dep->department() == 0) {
        core::showError(QStringLiteral("Укажите подразделение!"), this);
        return;
    }
    Dep->remember();

    absentees::Request req;
    req.date = dr;
    req.all = Dep->allDepartments();
    req.department = req.all ? QString() : Dep->departmentName();
    req.levels = CElev->value();
    req.rus = GRusLang;
    req.order = staffOrder();
    req.now = timeacc::runMoment();

    const timeacc::RunSetup setup = absentees::runSetup(GProgDir, GReportsPath);
    // Declared before run and so destroyed after it, because run works through the hooks handed
    // out here.
    TFReportRun busy(this, LL, PBar);
    timeacc::ReportRun run(setup, busy.hooks());
    if (!run.checkTemplate())
        return;
    try {
        bool singleRoot = false;
        const QVector<TreeDepartment> tree = Dep->departmentTree(&singleRoot);
        // An empty tree is reported and still reaches run.finish(), with m_last empty; an
        // exception returns before it.
        if (tree.isEmpty()) {
            core::showError(QStringLiteral("Нет подразделений для отчета!"), this);
        } else {
            req.holiday = MainDM->CheckHol(dr);
            m_last = absentees::build(run, MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, req, tree, singleRoot);
        }
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при формировании отчета: "), e), this);
        return;
    }
    run.finish();
}
