/*
 * Collects the timesheet type, month, scope and options in a dialog, checks them, and hands them
 * as one request to one of three workbook builders. The constructor builds the widgets, reads the
 * lists, restores the stored choice and only then connects the signals. BBNextClick does the whole
 * run: it checks the choice from cheap tests to database ones, stores it, fills the request and
 * the run setup, and calls the builder for the type. The combo of types and m_types are filled
 * together by readLists and must stay in the same order, because the chosen row of one indexes the
 * other.
 */
#include "timeacc/TFTabForm.h"

#include "timeacc/TDTab.h"
#include "timeacc/TFReportParts.h"
#include "core/TFReportRun.h"
#include "common/Clock.h"
#include "timeacc/Tabel1Book.h"
#include "timeacc/Tabel3Book.h"
#include "timeacc/TabelP5Book.h"

#include "common/IniFile.h"
#include "common/widgets/FormPlacement.h"
#include "common/widgets/Help.h"
#include "core/ReportOpen.h"
#include "core/ReportPeriod.h"
#include "core/Globals.h"
#include "core/IniKeys.h"
#include "core/MonthNames.h"
#include "common/widgets/Messages.h"
#include "core/ReportColumns.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/Query.h"
#include "db/ServerWait.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The flag is stored as a word, so the text compared here must stay the same as the one
// BBNextClick writes. Without an ini file, or with any other value, the box starts unticked.
bool yes(const core::ini::Key &k)
{
    return GIniFile && GIniFile->readString(k.section(), k.key()) == QStringLiteral("Да");
}

} // namespace

TFTabForm::TFTabForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FTabForm"));
    setWindowTitle(QStringLiteral("Табель"));

    ComboTab = new QComboBox(this);
    ComboTab->setObjectName(QStringLiteral("ComboTab"));
    ComboMes = new QComboBox(this);
    ComboMes->setObjectName(QStringLiteral("ComboMes"));
    // Items go in from January to December, so the index plus 1 is the month number that
    // BBNextClick puts into its dates: index 2 gives March.
    for (int m = 1; m <= 12; ++m)
        ComboMes->addItem(core::RusMonth(m));
    CEPer = new QSpinBox(this);
    CEPer->setObjectName(QStringLiteral("CEPer"));
    CEPer->setRange(1980, 3000);

    RBDep = new QRadioButton(QStringLiteral("Для подразделения"), this);
    RBDep->setObjectName(QStringLiteral("RBDep"));
    ComboDep = new QComboBox(this);
    ComboDep->setObjectName(QStringLiteral("ComboDep"));
    SBStr = new QPushButton(QStringLiteral("..."), this);
    SBStr->setObjectName(QStringLiteral("SBStr"));
    SBStr->setToolTip(QStringLiteral("Выбрать подразделение"));
    ChIn = new QCheckBox(QStringLiteral("Включая дочерние подразделения"), this);
    ChIn->setObjectName(QStringLiteral("ChIn"));
    ChBrig = new QCheckBox(QStringLiteral("С сортировкой по бригадам"), this);
    ChBrig->setObjectName(QStringLiteral("ChBrig"));
    RBSotr = new QRadioButton(QStringLiteral("Для сотрудника"), this);
    RBSotr->setObjectName(QStringLiteral("RBSotr"));
    ComboSt = new QComboBox(this);
    ComboSt->setObjectName(QStringLiteral("ComboSt"));
    ComboSt->setEditable(true);
    // By default Enter on a typed name would append it as a new item without an employee code.
    // NoInsert keeps the list to what readLists put there.
    ComboSt->setInsertPolicy(QComboBox::NoInsert);
    RBBrig = new QRadioButton(QStringLiteral("Для бригады"), this);
    RBBrig->setObjectName(QStringLiteral("RBBrig"));
    ComboBrig = new QComboBox(this);
    ComboBrig->setObjectName(QStringLiteral("ComboBrig"));
    RBAll = new QRadioButton(QStringLiteral("Для всех подотчетных подразделений"), this);
    RBAll->setObjectName(QStringLiteral("RBAll"));
    // The four scope buttons have the dialog as their common parent, so Qt makes them exclusive
    // without a button group. One is checked here so that a scope is chosen from the start.
    RBDep->setChecked(true);

    GBRecv = new QGroupBox(QStringLiteral("Отображать реквизиты"), this);
    GBRecv->setObjectName(QStringLiteral("GBRecv"));
    // The three boxes are children of the group, so ComboTabChange hides them all by hiding
    // GBRecv.
    ChNum = new QCheckBox(QStringLiteral("Табельный номер"), GBRecv);
    ChNum->setObjectName(QStringLiteral("ChNum"));
    ChSmen = new QCheckBox(QStringLiteral("Смена"), GBRecv);
    ChSmen->setObjectName(QStringLiteral("ChSmen"));
    ChPrBrig = new QCheckBox(QStringLiteral("Код бригады"), GBRecv);
    ChPrBrig->setObjectName(QStringLiteral("ChPrBrig"));
    auto *recv = new QHBoxLayout(GBRecv);
    recv->addWidget(ChNum);
    recv->addWidget(ChSmen);
    recv->addWidget(ChPrBrig);

    BBNext = core::makeButton(this, QStringLiteral("BBNext"), QStringLiteral("Создать"), true);
    BBClose = core::makeButton(this, QStringLiteral("BBClose"), QStringLiteral("Выход"));
    L = timeacc::statusLabel(this, QStringLiteral("L"), false);
    PBar = timeacc::progressBar(this);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Тип табеля"), this), 0, 0);
    grid->addWidget(ComboTab, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Месяц"), this), 1, 0);
    grid->addWidget(ComboMes, 1, 1);
    grid->addWidget(CEPer, 1, 2);
    grid->addWidget(RBDep, 2, 0);
    grid->addWidget(ComboDep, 2, 1);
    grid->addWidget(SBStr, 2, 2);
    auto *depOptions = new QHBoxLayout;
    depOptions->addWidget(ChIn);
    depOptions->addWidget(ChBrig);
    depOptions->addStretch(1);
    grid->addLayout(depOptions, 3, 1, 1, 2);
    grid->addWidget(RBSotr, 4, 0);
    grid->addWidget(ComboSt, 4, 1, 1, 2);
    grid->addWidget(RBBrig, 5, 0);
    grid->addWidget(ComboBrig, 5, 1, 1, 2);
    grid->addWidget(RBAll, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(GBRecv);
    lay->addLayout(core::buttonRow({BBNext}, {BBClose}));
    lay->addWidget(L);
    lay->addWidget(PBar);

    // This comes before restoreMonthChoice, which is given ComboDep and needs its items in place.
    // A failure does not stop the dialog from opening: m_listsRead stays false and BBNextClick
    // tries again.
    readLists(true);

    // The last choice, or this month.
    timeacc::restoreMonthChoice(ComboMes, CEPer, ComboDep);
    ChNum->setChecked(yes(core::ini::ReportsShowTabN));
    ChPrBrig->setChecked(yes(core::ini::ReportsShowBrigade));
    ChSmen->setChecked(yes(core::ini::ReportsShowShift));

    // Connected after the lists are filled, so nothing above triggers ComboTabChange. The explicit
    // call below brings the group, the box text and the help topic in line with the selected type.
    connect(ComboTab, &QComboBox::currentIndexChanged, this, &TFTabForm::ComboTabChange);
    timeacc::wireScopes(this, scopes(), RBAll);
    connect(SBStr, &QPushButton::clicked, this, &TFTabForm::BBStrClick);
    connect(BBNext, &QPushButton::clicked, this, [this] { BBNextClick(); });
    connect(BBClose, &QPushButton::clicked, this, &TFTabForm::reject);
    ComboTabChange();
    // Uses the same key text as the destructor's savePlacement; a change to one without the other
    // would lose the stored placement.
    core::restorePlacement(this, GIniFile, QStringLiteral("TFTabForm"));
}

// Types, departments, employees and brigades of the operator, all of them or none: a list that
// could not be read says so, and is read again by the next "Создать". A server that stops
// answering is offered to be left.
bool TFTabForm::readLists(bool opening)
{
    try {
        // Not used by name again: it is held for its lifetime, which spans the query and the three
        // list reads up to the end of the try block.
        const std::unique_ptr<db::ServerWait> wait =
            opening ? TFReportRun::openingWait(this) : TFReportRun::serverWait(this);
        db::Connection &conn = MainDM->pFIBdbUrv;
        db::Transaction &tr = MainDM->pFIBTrUrvSel;
        QList<Type> types;
        db::Query q(conn, tr, QStringLiteral("select CODE, NAIM_K, COL_TABS from TAB_REP order by NAIM_K"));
        q.exec();
        while (q.next())
            types.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString().trimmed()});
        q.close();
        // Every read goes into a local first. If any of them throws, the combos and m_types are
        // still as they were, which is what makes the fill all or nothing.
        const timeacc::CodeNames deps = timeacc::operatorDepartments();
        const timeacc::CodeNames people = timeacc::operatorEmployees();
        const timeacc::CodeNames brigades = timeacc::operatorBrigades();
        m_types = types;
        // Items are added in the order of m_types, so row i of the combo is m_types[i]. On a
        // repeated read the signals are already connected and ComboTabChange runs while the combo
        // is being refilled; it reads only the item's data, so a half-filled list does it no harm.
        ComboTab->clear();
        for (const Type &t : std::as_const(m_types))
            ComboTab->addItem(t.name, t.code);
        timeacc::fillCombo(ComboDep, deps);
        timeacc::fillCombo(ComboSt, people);
        timeacc::fillCombo(ComboBrig, brigades);
        m_listsRead = true;
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Не удалось прочитать списки табеля"), e), this);
        return false;
    }
    // Type 1 is selected by its code because the list is ordered by name, so its row is not fixed.
    setType(1);
    return true;
}

TFTabForm::~TFTabForm()
{
    core::savePlacement(this, GIniFile, QStringLiteral("TFTabForm"));
}

// A code that is not in the list gives -1 from findData, and the current selection stays as it is.
void TFTabForm::setType(int code)
{
    const int i = ComboTab->findData(code);
    if (i >= 0)
        ComboTab->setCurrentIndex(i);
}

// With an empty combo the code is 0, which takes the branch of the other types: the group is
// hidden and the help topic is 137. Boxes in the hidden group keep their ticks, and BBNextClick
// stores and passes them on for every type.
void TFTabForm::ComboTabChange()
{
    const int code = ComboTab->currentData().toInt();
    GBRecv->setVisible(code == 1);
    // Layout 1 puts each brigade on a sheet of its own, the others sort by brigade.
    ChBrig->setText(code == 1 ? QStringLiteral("Побригадно на отдельных листах") : QStringLiteral("С сортировкой по бригадам"));
    core::setHelpContext(this, code == 1 ? 1371 : code == 2 ? 1373 : code == 3 ? 1372 : 137);
}

// RBAll has no list to pick from, so it is not part of this set; the constructor passes it to
// wireScopes separately.
QList<timeacc::ScopeList> TFTabForm::scopes() const
{
    return timeacc::timesheetScopes(ComboDep, RBDep, ComboSt, RBSotr, ComboBrig, RBBrig);
}

void TFTabForm::BBStrClick()
{
    timeacc::pickDepartment(this, ComboDep);
}

// A close during a run is ignored, because BBNextClick is still on the stack and works with this
// dialog's widgets.
void TFTabForm::closeEvent(QCloseEvent *e)
{
    if (TFReportRun::isBusy(this)) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Esc and the exit button arrive here without a close event, so the check in closeEvent does not
// cover them and is repeated.
void TFTabForm::reject()
{
    if (!TFReportRun::isBusy(this))
        QDialog::reject();
}

// Returns the text of the refusal that stopped it. An empty string does not prove that a workbook
// was made: a failed template check and an exception from a builder return it as well.
QString TFTabForm::BBNextClick()
{
    auto refuse = [this](const QString &text) {
        core::showInformation(text, this);
        return text;
    };
    // Lists that could not be read at the opening are read now; the choice is then the person's.
    if (!m_listsRead) {
        if (!readLists(false))
            return QStringLiteral("Не удалось прочитать списки табеля");
    }
    // Has to come before the dates are built: index -1 would give month 0 and an invalid QDate.
    if (ComboMes->currentIndex() < 0)
        return refuse(QStringLiteral("Выберите месяц!"));
    if (const QString missing = timeacc::scopeRefusal(scopes()); !missing.isEmpty())
        return refuse(missing);
    {
        // The last day is found as the day before the next month's first, so month lengths need no
        // table: for February 2024 it goes from 01.02 to 01.03 and back to 29.02.
        const QDate first(CEPer->value(), ComboMes->currentIndex() + 1, 1);
        if (const QString far = core::periodRefusal(first, first.addMonths(1).addDays(-1), common::now().date());
            !far.isEmpty()) {
            core::showWarning(far, this);
            return far;
        }
    }
    // An empty type table gives index -1, so the row is checked before it is used on m_types.
    const int ti = ComboTab->currentIndex();
    if (ti < 0 || ti >= m_types.size())
        return refuse(QStringLiteral("Укажите тип табеля."));
    const Type type = m_types[ti];
    // From the first statement on, the dialog is held as a run holds it: a server that stops
    // answering is offered to be left, whichever statement it stops at.
    TFReportRun busy(this, L, PBar);
    const timeacc::RunHooks hooks = busy.hooks();
    // Once the run object exists, refusals go through its hooks instead of the plain message used
    // by refuse above.
    auto refuseBusy = [&hooks](const QString &text) {
        hooks.information(text);
        return text;
    };
    const QString settingsMissing =
        QStringLiteral("В режиме \"Настройка итоговой части табелей\" не выполнены настройки для этого табеля!");
    try {
        // Any verdict but Ok ends the run here, before the month choice or the ticks are stored.
        if (core::reportcolumns::check(type.colTabs, core::reportcolumns::tipeAbsColumns(MainDM->pFIBdbUrv))
            != core::reportcolumns::Verdict::Ok)
            return refuseBusy(settingsMissing);
    } catch (const std::exception &e) {
        // The settings could not be read: that is no sign that they are missing.
        const QString text = core::withReason(QStringLiteral("Не удалось прочитать настройки табеля."), e);
        hooks.error(text);
        return text;
    }
    const QDate month(CEPer->value(), ComboMes->currentIndex() + 1, 1);
    timeacc::rememberMonthChoice(ComboMes, CEPer, ComboDep);
    // TAB_REP can list types that have no builder below. At this point the month choice is already
    // remembered, but the ticks are not.
    if (type.code != 1 && type.code != 2 && type.code != 3)
        return refuseBusy(QStringLiteral("Табели этого типа программа не формирует. Выберите другой тип табеля."));

    // Without an ini file the run goes on with the ticks as they are; they are just not kept for
    // the next opening.
    if (GIniFile) {
        auto put = [](const core::ini::Key &k, bool on) {
            GIniFile->writeString(k.section(), k.key(), on ? QStringLiteral("Да") : QStringLiteral("Нет"));
        };
        put(core::ini::ReportsShowTabN, ChNum->isChecked());
        put(core::ini::ReportsShowBrigade, ChPrBrig->isChecked());
        put(core::ini::ReportsShowShift, ChSmen->isChecked());
    }
    // The same request type serves all three builders, so it is filled in one way whatever the
    // type, and the type code travels inside it.
    timeacc::tabel1::Request req;
    req.month = month;
    if (RBSotr->isChecked()) {
        req.scope = timeacc::tabel1::Request::Scope::Employee;
        req.userId = ComboSt->currentData().toInt();
        req.employeeName = ComboSt->currentText();
    } else if (RBBrig->isChecked()) {
        req.scope = timeacc::tabel1::Request::Scope::Brigade;
        req.brigade = ComboBrig->currentData().toInt();
        req.brigadeName = ComboBrig->currentText();
    } else if (RBAll->isChecked()) {
        req.scope = timeacc::tabel1::Request::Scope::All;
        req.operDeps = GWorkDeps;
    } else {
        // This is the branch of RBDep. It does not set req.scope, so the default of Request has to
        // remain the department scope.
        req.department = ComboDep->currentData().toInt();
        req.withDescendants = ChIn->isChecked();
    }
    // One box has two meanings. Ticked for a department, it gives type 1 brigadeSheets true and
    // sortByBrigade false, and types 2 and 3 the opposite. With an employee or a single brigade
    // chosen, type 1 gets neither.
    req.brigadeSheets = type.code == 1 && ChBrig->isChecked() && (RBDep->isChecked() || RBAll->isChecked());
    req.showNumber = ChNum->isChecked();
    req.showBrigade = ChPrBrig->isChecked();
    req.showShift = ChSmen->isChecked();
    req.sortByBrigade = (type.code == 2 || type.code == 3) && ChBrig->isChecked();
    req.sortSetting = GIniFile ? GIniFile->readString(core::ini::ReportsSort.section(), core::ini::ReportsSort.key(), QStringLiteral("FIO"))
                               : QStringLiteral("FIO");
    req.colTabs = type.colTabs;
    req.type = type.code;
    req.russian = GRusLang;
    req.settings = TDTab::settings();
    req.evenName = GEvenName;
    req.versionText = GVersionText;

    timeacc::RunSetup setup;
    setup.progDir = GProgDir;
    setup.reportsPath = GReportsPath;
    setup.wrongTemplate = QStringLiteral("Шаблон не верного формата!");
    if (type.code == 2) {
        setup.templateName = QStringLiteral("Template_P5.xlsx");
        setup.sheets = {QStringLiteral("L2"), QStringLiteral("L1"), QStringLiteral("Signature"), QStringLiteral("Err")};
        setup.errorSheet = QStringLiteral("Err");
        setup.errorTitle = GRusLang ? QStringLiteral("Список ошибок при формировании табеля")
                                    : QStringLiteral("Перелік помилок, що виникли при формуванні табеля");
    } else {
        // Types 1 and 3 share the sheet names and differ only in the template file. The errorSheet
        // name must be one of the listed sheets, here and in the branch above.
        setup.templateName = type.code == 3 ? QStringLiteral("Template_Tab1.xlsx") : QStringLiteral("Template_Tabel.xlsx");
        setup.sheets = {QStringLiteral("Tab"), QStringLiteral("Error"), QStringLiteral("Form")};
        setup.errorSheet = QStringLiteral("Error");
        setup.errorTitle = GRusLang ? QStringLiteral("Список ошибок при составлении табеля")
                                    : QStringLiteral("Перелік помилок, що виникли при формуванні табеля");
    }
    // Built after the branches because the message quotes the template name they set.
    setup.templateMissing = QStringLiteral("Шаблон табеля \"") + setup.templateName + QStringLiteral("\" не найден!");
    setup.doneTitle = QStringLiteral("Табели сохранены в папке");
    timeacc::ReportRun run(setup, busy.hooks());
    // On a failed check nothing is built and finish is not called.
    if (!run.checkTemplate())
        return QString();
    try {
        if (type.code == 2)
            timeacc::tabelp5::build(run, *DTab, MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, req);
        else if (type.code == 3)
            timeacc::tabel3::build(run, *DTab, MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, req);
        else
            timeacc::tabel1::build(run, *DTab, MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, req);
    } catch (const std::exception &e) {
        // The exception stops here, so the run still goes on to finish below, as it does after a
        // success.
        core::showError(core::withReason(QStringLiteral("Табель не сформирован!"), e), this);
    }
    run.finish();
    return QString();
}
