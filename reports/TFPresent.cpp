#include "reports/TFPresent.h"

#include "reports/DateLoader.h"
#include "reports/DepChoice.h"
#include "reports/Presence.h"
#include "reports/PresentBook.h"

#include "common/Clock.h"
#include "common/DayCount.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ReportOpen.h"
#include "core/TFErrList.h"
#include "core/TMainDM.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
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
    LL = new QLabel(this);
    LL->setObjectName(QStringLiteral("LL"));
    LL->setStyleSheet(QStringLiteral("color: navy; font-weight: bold"));
    PBar = new QProgressBar(this);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setValue(0);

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
    connect(BBClose, &QPushButton::clicked, this, [this] {
        if (!m_running)
            reject();
    });
}

TFPresent::~TFPresent() = default;

void TFPresent::BBCreateClick()
{
    if (m_running)
        return;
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
    const QString templatePath = GProgDir + QStringLiteral("Template_Present.xlsx");
    if (!QFileInfo::exists(templatePath)) {
        core::showInformation(QStringLiteral("Шаблон отчёта не найден!"), this);
        return;
    }
    const QDateTime when = common::fromDayCount(t);

    m_running = true;
    BBCreate->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto done = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        m_running = false;
        BBCreate->setEnabled(true);
        LL->clear();
        PBar->setValue(0);
    });
    auto serve = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };

    QStringList errors{QStringLiteral("Список ошибок при составлении отчета \"Наличие сотрудников на рабочих местах\" ")
                           + d.toString(QStringLiteral("dd.MM.yyyy")),
                       QString()};
    QString output;
    try {
        LL->setText(QStringLiteral("Идет построение отчета ..."));
        serve();
        const QVector<Department> deps = Dep->departments();
        if (deps.isEmpty()) {
            core::showInformation(QStringLiteral("Нет подразделений для отчета!"), this);
            return;
        }
        db::Connection &conn = MainDM->pFIBdbUrv;
        db::Transaction &tr = MainDM->pFIBTrUrvSel;
        const bool byName = staffByName();
        QVector<QVector<StaffMember>> staff;
        QVector<int> users;
        PBar->setMaximum(int(deps.size()));
        for (const Department &dep : deps) {
            LL->setText(dep.name);
            staff.append(staffOf(conn, tr, dep.code, d, byName));
            for (const StaffMember &m : staff.last())
                users.append(m.userId);
            PBar->setValue(PBar->value() + 1);
            serve();
        }
        const DateData data = loadDate(conn, tr, users, d);
        QVector<present::Department> rows;
        for (int i = 0; i < int(deps.size()); ++i) {
            LL->setText(deps[i].name);
            present::Department row;
            row.name = deps[i].name;
            row.counts.staff = int(staff[i].size());
            QStringList depErrors;
            for (const StaffMember &m : staff[i]) {
                const Person who{deps[i].name, m.tabn, m.fio, data.jobOnDate.value(m.userId), m.vip};
                presence::judge(who, data.days.value(m.userId), t, GRusLang, row.counts, row.lists, depErrors);
            }
            if (!depErrors.isEmpty())
                errors << QString() << deps[i].name << depErrors;
            rows.append(row);
            serve();
        }
        present::Titles titles;
        titles.moment = when.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        titles.department = Dep->allDepartments() ? QString() : Dep->departmentName();
        titles.rus = GRusLang;
        const QString dir = GReportsPath.isEmpty() ? GProgDir : GReportsPath;
        output = m_names.claim(dir + present::fileName(when, titles.department));
        LL->setText(QStringLiteral("Запись отчета ..."));
        serve();
        present::write(templatePath, output, titles, rows);
    } catch (const common::WorkbookError &e) {
        switch (e.kind()) {
        case common::WorkbookError::Kind::FileNotFound:
            core::showInformation(QStringLiteral("Шаблон отчёта не найден!"), this);
            break;
        case common::WorkbookError::Kind::Damaged:
        case common::WorkbookError::Kind::NoSheet:
            core::showInformation(QStringLiteral("Шаблон неверного формата! Обратитесь к администратору."), this);
            break;
        default:
            core::showWarning(QStringLiteral("Не удалось создать файл \"") + output + QStringLiteral("\"!\n") + e.message(), this);
            break;
        }
        return;
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при формировании отчета: "), e), this);
        return;
    }
    m_last = output;
    m_errors = errors;
    if (errors.size() > 2) {
        TFErrList err(this);
        for (const QString &l : std::as_const(errors))
            err.addLine(l);
        err.exec();
    }
    core::openReport(output, QStringLiteral("Не удается вызвать MS Excel!"), core::MessageKind::Information, this);
}
