#include "reports/TFPresent.h"

#include "reports/DateLoader.h"
#include "reports/DepChoice.h"
#include "reports/Presence.h"
#include "reports/PresentBook.h"

#include "common/Clock.h"
#include "timeacc/TFReportParts.h"
#include "timeacc/TFReportRun.h"
#include "common/DayCount.h"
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
    const QDateTime now = common::now();
    DE1 = new QDateEdit(now.date(), this);
    DE1->setObjectName(QStringLiteral("DE1"));
    DE1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DE1->setCalendarPopup(true);
    MEn = new QLineEdit(this);
    MEn->setObjectName(QStringLiteral("MEn"));
    MEn->setInputMask(QStringLiteral("99:99"));
    MEn->setText(now.time().toString(QStringLiteral("hh:mm")));
    MEn->setMaximumWidth(60);
    Dep = new DepChoice(QStringLiteral("TFPresent"), this);
    BBCreate = new QPushButton(QStringLiteral("Создать"), this);
    BBCreate->setObjectName(QStringLiteral("BBCreate"));
    BBCreate->setAutoDefault(false);
    BBClose = new QPushButton(QStringLiteral("Выход"), this);
    BBClose->setObjectName(QStringLiteral("BBClose"));
    BBClose->setAutoDefault(false);
    LL = timeacc::statusLabel(this);
    PBar = timeacc::progressBar(this);

    auto *moment = new QHBoxLayout;
    moment->addWidget(new QLabel(QStringLiteral("Дата:"), this));
    moment->addWidget(DE1);
    moment->addWidget(new QLabel(QStringLiteral("Время:"), this));
    moment->addWidget(MEn);
    moment->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBCreate);
    buttons->addWidget(BBClose);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(moment);
    lay->addWidget(Dep);
    lay->addLayout(buttons);
    lay->addWidget(LL);
    lay->addWidget(PBar);

    connect(BBCreate, &QPushButton::clicked, this, &TFPresent::BBCreateClick);
    connect(BBClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFPresent::~TFPresent() = default;

void TFPresent::BBCreateClick()
{
    if (TFReportRun::isBusy(this))
        return;   // one run at a time
    m_last.clear();
    m_errors.clear();
    Dep->remember();
    const QDate d = DE1->date();
    double t = 0;
    if (!presence::momentOf(d, MEn->text(), &t)) {
        core::showInformation(QStringLiteral("Некорректные дата-время!"), this);
        return;
    }
    if (!Dep->allDepartments() && Dep->department() == 0) {
        core::showInformation(QStringLiteral("Укажите подразделение!"), this);
        return;
    }
    const QDateTime when = common::fromDayCount(t);

    timeacc::RunSetup setup;
    setup.progDir = GProgDir;
    setup.reportsPath = GReportsPath;
    setup.templateName = QStringLiteral("Template_Present.xlsx");
    setup.templateMissing = QStringLiteral("Шаблон отчёта не найден!");
    setup.wrongTemplate = QStringLiteral("Шаблон неверного формата! Обратитесь к администратору.");
    setup.sheets = {QStringLiteral("Rep"), QStringLiteral("Absent"), QStringLiteral("Shedul"), QStringLiteral("Present"),
                    QStringLiteral("Ill")};
    setup.openFailed = QStringLiteral("Не удается вызвать MS Excel!");
    TFReportRun busy(this, LL, PBar, setup.openFailed);
    timeacc::ReportRun run(setup, busy.hooks());
    if (!run.checkTemplate())
        return;
    try {
        run.status(QStringLiteral("Идет построение отчета ..."));
        const QList<timeacc::Department> deps = Dep->departments();
        if (deps.isEmpty()) {
            core::showInformation(QStringLiteral("Нет подразделений для отчета!"), this);
            return;
        }
        db::Connection &conn = MainDM->pFIBdbUrv;
        db::Transaction &tr = MainDM->pFIBTrUrvSel;
        QList<int> codes;
        for (const timeacc::Department &dep : deps)
            codes.append(dep.code);
        const auto staff = timeacc::loadDepartmentStaff(conn, tr, codes, d, d, staffOrder());
        QVector<int> users;
        for (const auto &list : staff) {
            for (const timeacc::StaffMember &m : list)
                users.append(m.userId);
        }
        const DateData data = loadDate(conn, tr, users, d);
        QStringList errors;
        QVector<present::Department> rows;
        for (int k = 0; k < int(deps.size()); ++k) {
            const timeacc::Department &dep = deps[k];
            run.status(dep.name);
            run.progress(k, int(deps.size()));
            const QVector<timeacc::StaffMember> people = staff.value(dep.code);
            present::Department row;
            row.name = dep.name;
            row.counts.staff = int(people.size());
            QStringList depErrors;
            for (const timeacc::StaffMember &m : people) {
                const Person who{dep.name, m.tabn, m.fio, data.jobOnDate.value(m.userId), m.vip};
                presence::judge(who, data.days.value(m.userId), t, GRusLang, row.counts, row.lists, depErrors);
            }
            if (!depErrors.isEmpty())
                errors << QString() << dep.name << depErrors;
            rows.append(row);
        }
        present::Titles titles;
        titles.moment = when.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        titles.department = Dep->allDepartments() ? QString() : Dep->departmentName();
        titles.rus = GRusLang;
        run.status(QStringLiteral("Запись отчета ..."));
        m_last = run.makeWorkbook(present::fileName(when, titles.department), QString(), [&](common::Workbook &wb) {
            present::fill(wb, titles, rows);
            if (!errors.isEmpty()) {
                run.addError(QStringLiteral("Список ошибок при составлении отчета \"Наличие сотрудников на рабочих местах\" ")
                             + d.toString(QStringLiteral("dd.MM.yyyy")));
                for (const QString &e : std::as_const(errors))
                    run.addError(e);
            }
        });
        if (!m_last.isEmpty() && !errors.isEmpty())
            m_errors = QStringList{QString()} + errors;
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при формировании отчета: "), e), this);
        return;
    }
    run.finish();
}
