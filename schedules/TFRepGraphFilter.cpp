/*
 * Asks for a period and a department, or all accountable departments, and writes their work
 * schedules into a workbook made from a template. tbExcelClick does the whole run: it checks the
 * input, holds the form through TFReportRun, loads staff, day times and holidays, lays them out,
 * writes the file and opens it. m_running refuses a second run or the exit button meanwhile, and
 * m_depsRead records whether the department list was read, so that a failed read is repeated when
 * a report needs it. The last department chosen is kept in the ini file.
 */
#include "schedules/TFRepGraphFilter.h"

#include "common/widgets/QuietEnd.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/WorkbookFiles.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/ReportPeriod.h"
#include "core/TMainDM.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "schedules/Combos.h"
#include "schedules/ScheduleReport.h"
#include "common/widgets/WholeDates.h"
#include "db/ServerWait.h"
#include "core/TFReportRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

using namespace schedules;

namespace {
// The ini section shared by the constructor, which restores the department and the nested mark,
// and tbExcelClick, which stores them.
const QString kIni = QStringLiteral("DefReport");

QToolButton *tool(QWidget *parent, const QString &name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}
}

TFRepGraphFilter::TFRepGraphFilter(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FRepGraphFilter"));
    setWindowTitle(QStringLiteral("Рабочий графики в отчет"));
    if (MainDM->QDep->selectSql().isEmpty())
        MainDM->setDepFilter(GWorkDeps);
    tbClear = tool(this, QStringLiteral("tbClear"), QStringLiteral("Очистить условия"), QStringLiteral("Очистить условия"));
    tbExcel = tool(this, QStringLiteral("tbExcel"), QStringLiteral("Отчет ") + core::inSpreadsheet(), QStringLiteral("Отчет ") + core::inSpreadsheet());
    tbExit = tool(this, QStringLiteral("tbExit"), QStringLiteral("   Выход   "), QStringLiteral("Закрити вікно - Esc"));
    auto *period = new QGroupBox(QStringLiteral("Период"), this);
    DE1 = new QDateEdit(common::now().date(), period);
    DE1->setObjectName(QStringLiteral("DE1"));
    DE2 = new QDateEdit(common::now().date(), period);
    DE2->setObjectName(QStringLiteral("DE2"));
    for (QDateEdit *e : {DE1, DE2}) {
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        e->setCalendarPopup(true);
        common::typeWholeDates(e);
    }
    auto *pl = new QHBoxLayout(period);
    pl->addWidget(new QLabel(QStringLiteral("с"), period));
    pl->addWidget(DE1);
    pl->addWidget(new QLabel(QStringLiteral("по"), period));
    pl->addWidget(DE2);
    pl->addStretch(1);
    auto *cond = new QGroupBox(this);
    RBDep = new QRadioButton(QStringLiteral("По подразделению"), cond);
    RBDep->setChecked(true);
    ComboDep = new QComboBox(cond);
    ComboDep->setObjectName(QStringLiteral("ComboDep"));
    ComboDep->setMaxVisibleItems(14);
    ChIn = new QCheckBox(QStringLiteral("Включая вложенные"), cond);
    RBAll = new QRadioButton(QStringLiteral("По всем подотчетным подразделениям"), cond);
    auto *cl = new QGridLayout(cond);
    cl->addWidget(RBDep, 0, 0);
    cl->addWidget(ComboDep, 0, 1);
    cl->addWidget(ChIn, 1, 1);
    cl->addWidget(RBAll, 2, 0, 1, 2);
    cl->setColumnStretch(1, 1);
    LL = new QLabel(QStringLiteral("Подготовка отчета...."), this);
    PBar = new QProgressBar(this);
    auto *tools = new QHBoxLayout;
    tools->addWidget(tbClear);
    tools->addWidget(tbExcel);
    tools->addStretch(1);
    tools->addWidget(tbExit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(tools);
    lay->addWidget(period);
    lay->addWidget(cond);
    lay->addWidget(LL);
    lay->addWidget(PBar);
    resize(560, 300);

    // The saved department is selected only in a list that was really read. Without a saved value
    // the key is 0, which tbExcelClick treats as no department chosen.
    if (readDepartments(true) && GIniFile)
        setComboKey(ComboDep, GIniFile->readInteger(kIni, QStringLiteral("Departm"), 0));
    ChIn->setChecked(GIniFile && GIniFile->readBool(kIni, QStringLiteral("DepIn"), false));

    // The two handlers keep the period in order by moving the other end: with 01.03 to 10.03, a
    // start of 15.03 makes the end 15.03 too, and an end set before the start pulls the start back
    // to it.
    connect(DE1, &QDateEdit::editingFinished, this, [this] {
        if (DE2->date() < DE1->date())
            DE2->setDate(DE1->date());
    });
    connect(DE2, &QDateEdit::editingFinished, this, [this] {
        if (DE2->date() < DE1->date())
            DE1->setDate(DE2->date());
    });
    connect(ComboDep, &QComboBox::activated, this, [this] {
        if (comboKey(ComboDep) != 0)
            RBDep->setChecked(true);
    });
    // Going over to all departments forgets the chosen one, so on the way back to a single
    // department it has to be picked again.
    connect(RBAll, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            setComboKey(ComboDep, 0);
            ChIn->setChecked(false);
        }
    });
    connect(tbClear, &QToolButton::clicked, this, &TFRepGraphFilter::tbClearClick);
    connect(tbExcel, &QToolButton::clicked, this, &TFRepGraphFilter::tbExcelClick);
    connect(tbExit, &QToolButton::clicked, this, [this] {
        // While a report runs the click is ignored, since the run still uses this form's label and
        // progress bar.
        if (!m_running)
            accept();
    });
}

// The department list, read afresh (what an earlier window read, or an opening that was stopped
// left half read, is not taken for it). One that could not be read says so, and is read again by
// the next report for a department. Its read offers to stop when the server stops answering.
bool TFRepGraphFilter::readDepartments(bool opening)
{
    try {
        // Held in a variable so that the wait lasts through the close and the fill. When either
        // throws, it is destroyed before the handler below shows the error.
        const std::unique_ptr<db::ServerWait> wait =
            opening ? TFReportRun::openingWait(this) : TFReportRun::serverWait(this);
        MainDM->QDep->close();
        fillCombo(ComboDep, MainDM->QDep, QStringLiteral("CODE"), QStringLiteral("NAME"));
        m_depsRead = true;
        return true;
    } catch (const std::exception &e) {
        // A list that broke off halfway is emptied, so that it cannot pass for the full one.
        ComboDep->clear();
        core::showError(core::withReason(QStringLiteral("Не удалось прочитать список подразделений"), e), this);
        return false;
    }
}

void TFRepGraphFilter::tbClearClick()
{
    // Clearing sets both dates to yesterday, while the dialog opens on today. The choice between
    // one department and all is left as it is.
    const QDate y = common::now().date().addDays(-1);
    DE1->setDate(y);
    DE2->setDate(y);
    setComboKey(ComboDep, 0);
    ChIn->setChecked(false);
}

void TFRepGraphFilter::tbExcelClick()
{
    if (m_running)
        return;   // one report at a time
    const QDate from = DE1->date();
    const QDate to = DE2->date();
    if (!from.isValid() || !to.isValid() || to < from) {
        core::showError(QStringLiteral("Некорректно указан период!"), this);
        return;
    }
    // An empty text means the period is accepted; otherwise the text itself is the warning to
    // show.
    if (const QString far = core::periodRefusal(from, to, common::now().date()); !far.isEmpty()) {
        core::showWarning(far, this);
        return;
    }
    // Only a report for one department needs the combo filled; the one for all departments opens
    // the dataset itself further down.
    if (RBDep->isChecked() && !m_depsRead && !readDepartments(false))
        return;
    // 0 stands for all departments from here on, which is why an unchosen department has to be
    // refused below.
    int dep = 0;
    if (RBDep->isChecked()) {
        dep = comboKey(ComboDep);
        if (dep == 0) {
            core::showWarning(QStringLiteral("Не выбрано подразделение!"), this);
            return;
        }
        // Stored before the run, so the choice is remembered even if the report then fails.
        if (GIniFile) {
            GIniFile->writeInteger(kIni, QStringLiteral("Departm"), dep);
            GIniFile->writeBool(kIni, QStringLiteral("DepIn"), ChIn->isChecked());
        }
    }
    const QString templatePath = GProgDir + QStringLiteral("Template_Graph.xlsx");
    if (!QFileInfo::exists(templatePath)) {
        core::showInformation(QStringLiteral("Шаблон отчета не найден"), this);
        return;
    }
    m_running = true;
    // Clears the flag on every way out, the early returns and handlers included. It stays set
    // after busy.reset(), so no second report can start while a closing message is shown or the
    // file is being opened.
    const auto done = qScopeGuard([this] { m_running = false; });
    // Held as every report run holds its form: the controls disabled, the close refused with a
    // word on why, and the statements offering to stop when the server stops answering.
    // Its boxes show once the form is let go.
    std::optional<TFReportRun> busy(std::in_place, this, LL, PBar);
    const core::RunHooks hooks = busy->hooks();
    db::Connection &conn = MainDM->pFIBdbUrv;
    db::Transaction &tr = MainDM->pFIBTrUrvSel;
    try {
        db::Query lang(conn, tr, QStringLiteral("select RULANG from KORV_PARAMS"));
        // The language code is read as text and then as a number, so a value that is not a number
        // counts as 0.
        const report::Texts t = report::texts(lang.scalar().toString().toInt(), from, to);
        QList<QPair<int, QString>> deps;
        QString title = t.fileTitle;
        if (dep > 0) {
            deps = report::departmentsOf(conn, tr, dep, ChIn->isChecked());
            // The department name becomes part of the file name, so characters are filtered out of
            // it first.
            title += u'_' + TMainDM::DelForbidSimbol(ComboDep->currentText());
        } else {
            db::DataSet *q = MainDM->QDep;
            // The list may be closed here if its reading failed earlier. An error on opening goes
            // to the handlers below like any other failure of the run.
            if (!q->isOpen())
                q->open();
            for (int r = 0; r < q->recordCount(); ++r)
                deps.append({q->fieldAt(r, QStringLiteral("CODE")).toInt(), q->fieldAt(r, QStringLiteral("NAME")).toString()});
        }
        hooks.status(QStringLiteral("Подготовка отчета...."));
        QList<report::Department> staff;
        // Staff is loaded one department at a time so that the label can name it and the bar can
        // move: after the second of four departments it shows 2 of 4.
        for (int i = 0; i < deps.size(); ++i) {
            hooks.status(deps[i].second);
            staff += report::loadStaff(conn, tr, {deps[i]}, from, to);
            hooks.progress(i + 1, int(deps.size()));
        }
        // Asked as soon as the staff is known, before the day rows are read, so a report that
        // cannot fit costs no further loading.
        if (const QString tooLong = report::sheetRefusal(staff, from, to); !tooLong.isEmpty()) {
            busy.reset();
            core::showWarning(tooLong, this);
            return;
        }
        // The employees of all departments go into one list, so their days are read by a single
        // call and not once per department.
        QList<int> users;
        for (const report::Department &d : staff) {
            for (const report::Employee &e : d.staff)
                users.append(e.userId);
        }
        const auto days = report::loadDays(conn, tr, users, from, to);
        QSet<int> holidays;
        db::Query h(conn, tr, QStringLiteral("select M, D from HLDTAB"));
        h.exec();
        // Month and day are packed into one number without the year, so 8 March is 308 and matches
        // in each year of the period. A day never reaches 100, so two dates cannot share a number.
        // The lookup passed to the layout must pack them the same way.
        while (h.next())
            holidays.insert(h.value(0).toInt() * 100 + h.value(1).toInt());
        h.close();
        const report::Layout l = report::layout(
            from, to, staff,
            [&days](int user, const QDate &d) -> std::optional<DayTimes> {
                // Days are found by employee and date together; a pair with no entry is passed on
                // as an empty optional, not as zero times.
                auto it = days.constFind({user, d});
                return it == days.constEnd() ? std::nullopt : std::optional<DayTimes>(*it);
            },
            [&holidays](const QDate &d) { return holidays.contains(d.month() * 100 + d.day()); }, t.dayNames);
        // The name holds only the title and the two dates, so the same department and period lead
        // to the same path each time.
        const QString output = GReportsPath + title + u'_' + from.toString(QStringLiteral("dd.MM.yyyy")) + u'_'
            + to.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(".xlsx");
        hooks.status(QStringLiteral("Запись отчета..."));
        const QStringList leftOut = report::write(templatePath, output, t, l);
        // Set only after the write has succeeded; a failed run leaves the path of the previous
        // report here.
        m_last = output;
        // Named as the timesheets name them, before the report opens.
        if (!leftOut.isEmpty() && hooks.showErrors)
            hooks.showErrors(leftOut);
    } catch (const common::WorkbookError &e) {
        // Released before the message. The kinds then separate a template that cannot be used from
        // one that is gone, which can still happen after the check above, and from other failures
        // in making the file.
        busy.reset();
        switch (e.kind()) {
        case common::WorkbookError::Kind::Damaged:
        case common::WorkbookError::Kind::NoSheet:
            core::showError(QStringLiteral("Шаблон отчета не верного формата!\n") + e.message(), this);
            break;
        case common::WorkbookError::Kind::FileNotFound:
            core::showInformation(QStringLiteral("Шаблон отчета не найден"), this);
            break;
        default:
            core::showError(QStringLiteral("Ошибка при создании файла\n") + e.message(), this);
            break;
        }
        return;
    } catch (const std::exception &e) {
        busy.reset();
        core::reportException(e);
        return;
    }
    // The form is let go before the report opens, so opening it is no longer part of the held run.
    busy.reset();
    core::openReport(m_last, core::cannotCallSpreadsheet(), core::MessageKind::Information, this);
}

TFRepGraphFilter::~TFRepGraphFilter()
{
    common::quietEnd(this);
}
