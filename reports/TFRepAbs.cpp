#include "reports/TFRepAbs.h"

#include "reports/Absentees.h"
#include "reports/DateLoader.h"
#include "reports/DepChoice.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ReportOpen.h"
#include "core/TMainDM.h"
#include "db/Query.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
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
const QString kIni = QStringLiteral("TFRepAbs");
}

TFRepAbs::TFRepAbs(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FRepAbs"));
    setWindowTitle(QStringLiteral("Суточный рапорт об отсутствующих"));
    DEDat = new QDateEdit(common::now().date().addDays(-1), this);
    DEDat->setObjectName(QStringLiteral("DEDat"));
    DEDat->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DEDat->setCalendarPopup(true);
    Dep = new DepChoice(QStringLiteral("TFRepAbs"), this);
    Dep->RBAll->setChecked(true);
    Dep->setDepartment(-1);
    CElev = new QSpinBox(this);
    CElev->setObjectName(QStringLiteral("CElev"));
    CElev->setRange(0, 99);
    Dep->ChIn->setChecked(!GIniFile || GIniFile->readBool(kIni, QStringLiteral("ChIn"), true));
    CElev->setValue(GIniFile ? GIniFile->readInteger(kIni, QStringLiteral("CElev"), 0) : 0);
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
    dateRow->addWidget(new QLabel(QStringLiteral("Укажите рассчетную дату:"), this));
    dateRow->addWidget(DEDat);
    dateRow->addStretch(1);
    auto *levels = new QHBoxLayout;
    levels->addWidget(new QLabel(QStringLiteral("Выводить итоги по подразделениям до"), this));
    levels->addWidget(CElev);
    levels->addWidget(new QLabel(QStringLiteral("уровня вложенности"), this));
    levels->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBNext);
    buttons->addWidget(BBClose);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(dateRow);
    lay->addWidget(Dep);
    lay->addLayout(levels);
    lay->addLayout(buttons);
    lay->addWidget(LL);
    lay->addWidget(PBar);

    connect(BBNext, &QPushButton::clicked, this, &TFRepAbs::BBNextClick);
    connect(BBClose, &QPushButton::clicked, this, [this] {
        if (!m_running)
            reject();
    });
}

TFRepAbs::~TFRepAbs()
{
    if (GIniFile) {
        GIniFile->writeBool(kIni, QStringLiteral("ChIn"), Dep->ChIn->isChecked());
        GIniFile->writeInteger(kIni, QStringLiteral("CElev"), CElev->value());
    }
}

void TFRepAbs::BBNextClick()
{
    if (m_running)
        return;   // one run at a time
    m_last.clear();
    const QDate dr = DEDat->date();
    if (!dr.isValid()) {
        core::showError(QStringLiteral("Укажите дату!"), this);
        return;
    }
    if (!Dep->allDepartments() && Dep->department() == 0) {
        core::showError(QStringLiteral("Укажите подразделение!"), this);
        return;
    }
    const QString templatePath = GProgDir + QStringLiteral("Template_Absent.xlsx");
    if (!QFileInfo::exists(templatePath)) {
        core::showError(QStringLiteral("Шаблон отчёта не найден!"), this);
        return;
    }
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

    QString output;
    try {
        bool singleRoot = false;
        const QVector<TreeDepartment> tree = Dep->departmentTree(&singleRoot);
        if (tree.isEmpty()) {
            core::showError(QStringLiteral("Нет подразделений для отчета!"), this);
            return;
        }
        db::Connection &conn = MainDM->pFIBdbUrv;
        db::Transaction &tr = MainDM->pFIBTrUrvSel;
        QVector<absentees::Type> types;
        {
            db::Query q(conn, tr, QStringLiteral("select CODE, NAIM_D from TIPE_ABS order by NAIM_D"));
            q.exec();
            while (q.next())
                types.append({q.value(0).toInt(), q.value(1).toString()});
        }
        const bool holiday = MainDM->CheckHol(dr);
        const bool byName = staffByName();
        QVector<QVector<StaffMember>> staff;
        QVector<int> users;
        PBar->setMaximum(int(tree.size()));
        for (const TreeDepartment &d : tree) {
            LL->setText(d.dep.name + QStringLiteral(" ..."));
            staff.append(staffOf(conn, tr, d.dep.code, dr, byName));
            for (const StaffMember &m : staff.last())
                users.append(m.userId);
            PBar->setValue(PBar->value() + 1);
            serve();
        }
        const DateData data = loadDate(conn, tr, users, dr);
        QVector<absentees::Node> nodes;
        for (int i = 0; i < int(tree.size()); ++i) {
            absentees::Node n;
            n.level = tree[i].level;
            n.hasChildren = tree[i].hasChildren;
            n.name = tree[i].dep.name;
            n.path = tree[i].path;
            n.data.counts.staff = int(staff[i].size());
            for (const StaffMember &m : staff[i])
                absentees::judge(m.fio, m.tabn, data.days.value(m.userId), types, holiday, GRusLang, n.data);
            n.data.counts.byType.resize(types.size());
            nodes.append(n);
        }
        const bool grand = Dep->allDepartments() && !singleRoot;
        const QVector<absentees::TableRow> rows = absentees::table(nodes, int(types.size()) + 7, CElev->value(), grand);
        const QString dir = GReportsPath.isEmpty() ? GProgDir : GReportsPath;
        output = m_names.claim(dir + absentees::fileName(dr, Dep->allDepartments() ? QString() : Dep->departmentName()));
        LL->setText(QStringLiteral("Запись отчета ..."));
        serve();
        absentees::write(templatePath, output, dr, GRusLang, types, nodes, rows);
    } catch (const common::WorkbookError &e) {
        switch (e.kind()) {
        case common::WorkbookError::Kind::FileNotFound:
            core::showError(QStringLiteral("Шаблон отчёта не найден!"), this);
            break;
        case common::WorkbookError::Kind::Damaged:
        case common::WorkbookError::Kind::NoSheet:
            core::showError(QStringLiteral("Шаблон неверного формата! Обратитесь к администратору."), this);
            break;
        default:
            core::showError(QStringLiteral("Не удается создать файл ") + output + QStringLiteral("! Ошибка:\n") + e.message(), this);
            break;
        }
        return;
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при формировании отчета: "), e), this);
        return;
    }
    m_last = output;
    core::openReport(output, QStringLiteral("Нет связи с MS Excel!"), core::MessageKind::Error, this);
}
