#include "reports/TFDisturb.h"

#include "reports/DateLoader.h"
#include "reports/DepChoice.h"
#include "reports/DisturbBook.h"

#include "common/Clock.h"
#include "core/ErrorReport.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ReportOpen.h"
#include "core/TFErrList.h"
#include "core/TMainDM.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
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
    auto *label1 = new QLabel(QStringLiteral("Укажите рассчетную дату:"), this);
    DEDat = new QDateEdit(common::now().date().addDays(-1), this);
    DEDat->setObjectName(QStringLiteral("DEDat"));
    DEDat->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DEDat->setCalendarPopup(true);
    Dep = new DepChoice(QStringLiteral("TFDisturb"), this);
    QGroupBox *late = minutesGroup(this, QStringLiteral("Учитывать опоздание"), QStringLiteral("больше чем на"),
                                   QStringLiteral("мин."), QStringLiteral("больше допустимого по графику"), &RGLate, &CEPIn,
                                   QStringLiteral("RGLate"));
    CEPIn->setObjectName(QStringLiteral("CEPIn"));
    QGroupBox *early = minutesGroup(this, QStringLiteral("Считать нарушением уход"), QStringLiteral("раньше более чем на"),
                                    QStringLiteral("мин."), QStringLiteral("раньше допустимого по графику"), &RGGoHome,
                                    &CEROut, QStringLiteral("RGGoHome"));
    CEROut->setObjectName(QStringLiteral("CEROut"));
    BBNext = new QPushButton(QStringLiteral("Создать"), this);
    BBNext->setObjectName(QStringLiteral("BBNext"));
    BBNext->setAutoDefault(false);
    BBClose = new QPushButton(QStringLiteral("Выход"), this);
    BBClose->setObjectName(QStringLiteral("BBClose"));
    BBClose->setAutoDefault(false);
    LL = new QLabel(this);
    LL->setObjectName(QStringLiteral("LL"));
    LL->setStyleSheet(QStringLiteral("color: navy; font-weight: bold"));
    PBar = new QProgressBar(this);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setValue(0);

    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(label1);
    dateRow->addWidget(DEDat);
    dateRow->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBNext);
    buttons->addWidget(BBClose);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(dateRow);
    lay->addWidget(Dep);
    lay->addWidget(late);
    lay->addWidget(early);
    lay->addLayout(buttons);
    lay->addWidget(LL);
    lay->addWidget(PBar);

    connect(CEPIn, &QSpinBox::valueChanged, this, [this] { RGLate->button(0)->setChecked(true); });
    connect(CEROut, &QSpinBox::valueChanged, this, [this] { RGGoHome->button(0)->setChecked(true); });
    connect(BBNext, &QPushButton::clicked, this, &TFDisturb::BBNextClick);
    connect(BBClose, &QPushButton::clicked, this, [this] {
        if (!m_running)
            reject();
    });
}

TFDisturb::~TFDisturb() = default;

void TFDisturb::BBNextClick()
{
    if (m_running)
        return;   // one run at a time
    m_last.clear();
    m_errors.clear();
    Dep->remember();
    const QDate dr = DEDat->date();
    if (!dr.isValid()) {
        core::showInformation(QStringLiteral("Укажите дату!"), this);
        return;
    }
    if (!Dep->allDepartments() && Dep->department() == 0) {
        core::showInformation(QStringLiteral("Укажите подразделение!"), this);
        return;
    }
    const QString templatePath = GProgDir + QStringLiteral("Template_Late.xlsx");
    if (!QFileInfo::exists(templatePath)) {
        core::showInformation(QStringLiteral("Шаблон отчета 'Template_Late.xlsx' не найден!"), this);
        return;
    }
    discipline::Rules rules;
    rules.lateFromSchedule = RGLate->checkedId() != 0;
    rules.lateMinutes = CEPIn->value();
    rules.earlyFromSchedule = RGGoHome->checkedId() != 0;
    rules.earlyMinutes = CEROut->value();
    rules.rus = GRusLang;

    m_running = true;
    BBNext->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto done = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        m_running = false;
        BBNext->setEnabled(true);
        LL->clear();
        PBar->setValue(0);
    });
    auto serve = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };

    discipline::Lists lists;
    QString output;
    try {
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
        for (const Department &d : deps) {
            LL->setText(d.name);
            staff.append(staffOf(conn, tr, d.code, dr, byName));
            for (const StaffMember &m : staff.last())
                users.append(m.userId);
            PBar->setValue(PBar->value() + 1);
            serve();
        }
        LL->setText(QStringLiteral("Чтение событий ..."));
        serve();
        const DateData data = loadDate(conn, tr, users, dr);
        for (int i = 0; i < int(deps.size()); ++i) {
            LL->setText(deps[i].name);
            PBar->setMaximum(std::max(1, int(staff[i].size())));
            PBar->setValue(0);
            for (const StaffMember &m : staff[i]) {
                const Person who{deps[i].name, m.tabn, m.fio, data.jobNames.value(m.professionId), m.vip};
                discipline::check(who, data.days.value(m.userId), rules, lists);
                PBar->setValue(PBar->value() + 1);
            }
            serve();
        }
        disturb::Titles titles;
        titles.date = dr;
        titles.department = Dep->allDepartments() ? QString() : Dep->departmentName();
        titles.rus = GRusLang;
        titles.roomIn = !rules.lateFromSchedule && rules.lateMinutes < 0 ? rules.lateMinutes : 0;
        titles.roomOut = !rules.earlyFromSchedule && rules.earlyMinutes < 0 ? rules.earlyMinutes : 0;
        const QString dir = GReportsPath.isEmpty() ? GProgDir : GReportsPath;
        output = m_names.claim(dir + disturb::fileName(titles.department, dr));
        LL->setText(QStringLiteral("Запись отчета ..."));
        serve();
        disturb::write(templatePath, output, titles, lists);
    } catch (const common::WorkbookError &e) {
        switch (e.kind()) {
        case common::WorkbookError::Kind::FileNotFound:
            core::showInformation(QStringLiteral("Шаблон отчета 'Template_Late.xlsx' не найден!"), this);
            break;
        case common::WorkbookError::Kind::Damaged:
        case common::WorkbookError::Kind::NoSheet:
            core::showInformation(QStringLiteral("Шаблон не верного формата! Обратитесь к администратору."), this);
            break;
        default:
            core::showError(QStringLiteral("Не удалось создать файл \"") + output + QStringLiteral("\"!\n") + e.message(), this);
            break;
        }
        return;
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при формировании отчета: "), e), this);
        return;
    }
    m_last = output;
    m_errors = lists.errors;
    if (!lists.errors.isEmpty()) {
        TFErrList err(this);
        for (const QString &l : std::as_const(lists.errors))
            err.addLine(l);
        err.exec();
    }
    core::openReport(output, QStringLiteral("Не удается вызвать MS Excel!"), core::MessageKind::Information, this);
}
