/*
 * Collects which schedules to delete and for which period, then carries the deletion out. run() is
 * the driver: it shows the dialog, turns the checked radio button and the two combos into a
 * DeleteScope, asks for confirmation and passes the scope to maintenance::deleteSchedules. The
 * dialog itself deletes nothing; BBDoItClick only validates the input, remembers the period in the
 * ini file and accepts. Picking a department clears the employee and the other way round, and the
 * matching radio button follows the pick.
 */
#include "schedules/TFDelGraf.h"

#include "common/widgets/QuietEnd.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TFFindDep.h"
#include "core/TFWait.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "schedules/Combos.h"
#include "schedules/Maintenance.h"
#include "schedules/PeriodBar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace schedules;

namespace {
// Ini section shared by the constructor, which reads the last period, and BBDoItClick, which
// writes it.
const QString kIni = QStringLiteral("Удаление");
}

TFDelGraf::TFDelGraf(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FDelGraf"));
    setWindowTitle(QStringLiteral("Удаление старых графиков"));
    core::setHelpContext(this, 118);
    // The combos below are filled from these two queries, so the SQL has to be there first; when
    // either has none yet, setDepFilter is called with GWorkDeps.
    if (MainDM->QDep->selectSql().isEmpty() || MainDM->QSt->selectSql().isEmpty())
        MainDM->setDepFilter(GWorkDeps);
    auto *box = new QGroupBox(QStringLiteral("Выбирать графики"), this);
    RGch = new QButtonGroup(this);
    const QStringList names{QStringLiteral("Всех"), QStringLiteral("Всех уволенных"), QStringLiteral("По подразделению"),
                            QStringLiteral("По сотруднику")};
    auto *g = new QGridLayout(box);
    for (int i = 0; i < names.size(); ++i) {
        auto *r = new QRadioButton(names[i], box);
        // The index becomes the button id. BBDoItClick tests it as 2 and 3 and run() casts it to
        // DeleteScope::Kind, so the order of the names must agree with that enum.
        RGch->addButton(r, i);
        g->addWidget(r, i, 0);
    }
    RGch->button(0)->setChecked(true);
    ComboDep = new QComboBox(box);
    ComboDep->setObjectName(QStringLiteral("ComboDep"));
    BBFind = core::makeButton(box, QStringLiteral("BBFind"), QStringLiteral("..."));
    ChChild = new QCheckBox(QStringLiteral("Включая вложенные"), box);
    ChChild->setChecked(true);
    ComboSt = new QComboBox(box);
    ComboSt->setObjectName(QStringLiteral("ComboSt"));
    g->addWidget(ComboDep, 2, 1);
    g->addWidget(BBFind, 2, 2);
    g->addWidget(ChChild, 2, 3);
    g->addWidget(ComboSt, 3, 1, 1, 3);
    g->setColumnStretch(1, 1);
    fillCombo(ComboDep, MainDM->QDep, QStringLiteral("CODE"), QStringLiteral("NAME"));
    fillCombo(ComboSt, MainDM->QSt, QStringLiteral("USER_ID"), QStringLiteral("FIO"));
    Period = new PeriodBar(QStringLiteral("За период  с"), this);
    const int year = common::now().date().year();
    // Months are stored from zero: March is written as 2 and read back as 2 + 1. Without an ini
    // file or stored values the proposal goes from January of last year to January of this year.
    const int m1 = GIniFile ? GIniFile->readInteger(kIni, QStringLiteral("Месяц1"), 0) : 0;
    const int y1 = GIniFile ? GIniFile->readInteger(kIni, QStringLiteral("Год1"), year - 1) : year - 1;
    const int m2 = GIniFile ? GIniFile->readInteger(kIni, QStringLiteral("Месяц2"), 0) : 0;
    const int y2 = GIniFile ? GIniFile->readInteger(kIni, QStringLiteral("Год2"), year) : year;
    // A stored value out of range is clamped, so QDate gets a real month: 15 becomes 11 and gives
    // December, -1 becomes 0 and gives January.
    Period->setPeriod(QDate(qBound(2000, y1, 3000), qBound(0, m1, 11) + 1, 1), QDate(qBound(2000, y2, 3000), qBound(0, m2, 11) + 1, 1));
    BBDoIt = core::makeButton(this, QStringLiteral("BBDoIt"), QStringLiteral("Удалить графики"), true);
    BBStop = core::makeButton(this, QStringLiteral("BBStop"), QStringLiteral("Отмена"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addWidget(Period);
    lay->addLayout(core::buttonRow({}, {BBDoIt, BBStop}));
    resize(640, 260);

    // activated comes from the user's choice, not from a change made in code, so this handler and
    // the next can reset each other's combo without setting each other off. A zero key means no
    // choice and leaves the radio button alone.
    connect(ComboDep, &QComboBox::activated, this, [this] {
        if (comboKey(ComboDep) != 0) {
            RGch->button(2)->setChecked(true);
            setComboKey(ComboSt, 0);
        }
    });
    connect(ComboSt, &QComboBox::activated, this, [this] {
        if (comboKey(ComboSt) != 0) {
            RGch->button(3)->setChecked(true);
            setComboKey(ComboDep, 0);
        }
    });
    connect(RGch, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == 0) {
            setComboKey(ComboDep, 0);
            setComboKey(ComboSt, 0);
        }
    });
    connect(BBFind, &QPushButton::clicked, this, &TFDelGraf::BBFindClick);
    connect(BBDoIt, &QPushButton::clicked, this, &TFDelGraf::BBDoItClick);
    connect(BBStop, &QPushButton::clicked, this, &QDialog::reject);
}

void TFDelGraf::BBFindClick()
{
    TFFindDep dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    setComboKey(ComboDep, dlg.CdDep);
    RGch->button(2)->setChecked(true);
    setComboKey(ComboSt, 0);
}

void TFDelGraf::BBDoItClick()
{
    // The checks don't stop at the first mistake: a missing department and an invalid period give
    // two messages in one go. The two dates are compared only when everything before has passed.
    bool failed = false;
    if (RGch->checkedId() == 2 && comboKey(ComboDep) == 0) {
        core::showError(QStringLiteral("Выберите подразделение!"), this);
        failed = true;
    }
    if (RGch->checkedId() == 3 && comboKey(ComboSt) == 0) {
        core::showError(QStringLiteral("Выберите сотрудника!"), this);
        failed = true;
    }
    if (!Period->first().isValid() || !Period->last().isValid()) {
        core::showError(QStringLiteral("Задайте период!"), this);
        failed = true;
    }
    if (!failed && Period->first() > Period->last()) {
        core::showError(QStringLiteral("Начало периода позже его конца!"), this);
        failed = true;
    }
    if (failed)
        return;
    // The period is stored before run() asks its questions, so it is remembered even when the
    // operator then answers no.
    if (GIniFile) {
        GIniFile->writeInteger(kIni, QStringLiteral("Месяц1"), Period->first().month() - 1);
        GIniFile->writeInteger(kIni, QStringLiteral("Год1"), Period->first().year());
        GIniFile->writeInteger(kIni, QStringLiteral("Месяц2"), Period->last().month() - 1);
        GIniFile->writeInteger(kIni, QStringLiteral("Год2"), Period->last().year());
    }
    accept();
}

void TFDelGraf::run(QWidget *owner)
{
    TFDelGraf dlg(owner);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QDate d1 = dlg.Period->first();
    const QDate d2 = dlg.Period->last();
    const QDate today = common::now().date();
    // An extra question when today lies inside the chosen period, both ends included; a no ends
    // the run before a scope is built.
    if (today >= d1 && today <= d2
        && !core::askYesNo(QStringLiteral("Период удаляемых графиков захватывает текущий месяц. Продолжить удаление?"),
                           owner))
        return;
    maintenance::DeleteScope scope;
    scope.kind = maintenance::DeleteScope::Kind(dlg.RGch->checkedId());
    scope.workDeps = GWorkDeps;
    scope.fireKind = GFireKind;
    QString question;
    // Added only for the first two kinds, whose text would otherwise promise more than GWorkDeps
    // covers; the other two name their target.
    const QString part = GWorkDeps != QStringLiteral("ALL") ? QStringLiteral(" подотчетных подразделений") : QString();
    switch (scope.kind) {
    case maintenance::DeleteScope::Kind::All:
        question = QStringLiteral("Удалить все графики") + part;
        break;
    case maintenance::DeleteScope::Kind::Dismissed:
        question = QStringLiteral("Удалить все графики уволенных сотрудников") + part;
        break;
    case maintenance::DeleteScope::Kind::Department:
        scope.department = comboKey(dlg.ComboDep);
        scope.withNested = dlg.ChChild->isChecked();
        question = QStringLiteral("Удалить графики подразделения \"") + dlg.ComboDep->currentText() + u'"'
            + (scope.withNested ? QStringLiteral(", включая вложенные,") : QString());
        break;
    case maintenance::DeleteScope::Kind::Employee:
        scope.employee = comboKey(dlg.ComboSt);
        question = QStringLiteral("Удалить графики сотрудника ") + dlg.ComboSt->currentText();
        break;
    }
    const QLocale ru(QLocale::Russian);
    question += QStringLiteral(" за период с ") + d1.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" по ")
        + d2.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" ?");
    if (!core::askYesNo(question, owner))
        return;
    int n = 0;
    {
        // The inner block ends the wait window's life before the closing message is shown.
        TFWait wait(owner);
        wait.setWindowTitle(QStringLiteral("Ждите! Идет удаление графиков ..."));
        wait.show();
        try {
            // The start is moved back to the first of its month, so 15.03 becomes 01.03, while the
            // end goes in as chosen.
            n = maintenance::deleteSchedules(MainDM->pFIBdbUrv, scope, QDate(d1.year(), d1.month(), 1), d2);
        } catch (const std::exception &e) {
            wait.close();
            core::reportException(e);
            return;
        }
    }
    core::showInformation(QStringLiteral("Удаление графиков завершено. Удалено ") + QString::number(n)
                              + QStringLiteral(" графиков."),
                          owner);
}

TFDelGraf::~TFDelGraf()
{
    common::quietEnd(this);
}
