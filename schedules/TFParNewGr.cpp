/*
 * Asks for whom a schedule is built and for which period, and leaves the answers in its widgets
 * for the caller to read after acceptance. The target is a department, an employee or a group;
 * RGParClick keeps them exclusive by emptying the boxes of the others, and the handlers of the
 * boxes move the radio button to match what was picked. Brigades depend on the department and are
 * read again with each choice. BBNextClick checks the whole set and is the only way to accept. The
 * lists come from datasets shared through MainDM.
 */
#include "schedules/TFParNewGr.h"

#include "common/Clock.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TFFindDep.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "schedules/Combos.h"
#include "schedules/DayGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace schedules;

TFParNewGr::TFParNewGr(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FParNewGr"));
    setWindowTitle(QStringLiteral("Построение нового графика"));
    core::setHelpContext(this, 117);
    // The lists filled below read these shared datasets, so a select that has no text yet is given
    // the department filter first.
    if (MainDM->QDep->selectSql().isEmpty() || MainDM->QSt->selectSql().isEmpty())
        MainDM->setDepFilter(GWorkDeps);

    auto *target = new QGroupBox(this);
    auto *rDep = new QRadioButton(QStringLiteral("Для подразделения"), target);
    auto *rSt = new QRadioButton(QStringLiteral("Для сотрудника"), target);
    auto *rGr = new QRadioButton(QStringLiteral("Для группы"), target);
    // The ids are what checkedId() returns and what RGParClick and BBNextClick compare with. No
    // button is checked here, so the dialog starts with id -1 and BBNextClick refuses to go on
    // until a target is chosen.
    RGPar = new QButtonGroup(this);
    RGPar->setObjectName(QStringLiteral("RGPar"));
    RGPar->addButton(rDep, 0);
    RGPar->addButton(rSt, 1);
    RGPar->addButton(rGr, 2);
    ComboDep = new QComboBox(target);
    ComboDep->setObjectName(QStringLiteral("ComboDep"));
    BBFDep = core::makeButton(target, QStringLiteral("BBFDep"), QStringLiteral("..."));
    BBFDep->setToolTip(QStringLiteral("Выбрать подразделение в структуре предприятия"));
    GBDet = new QGroupBox(target);
    GBDet->setObjectName(QStringLiteral("GBDet"));
    RAll = new QRadioButton(QStringLiteral("Для всех сотрудников подразделения"), GBDet);
    RAll->setChecked(true);
    RBrig = new QRadioButton(QStringLiteral("Для бригады"), GBDet);
    ComboBrig = new QComboBox(GBDet);
    ComboBrig->setObjectName(QStringLiteral("ComboBrig"));
    ChIn = new QCheckBox(QStringLiteral("Включая вложенные"), GBDet);
    ChIn->setObjectName(QStringLiteral("ChIn"));
    auto *det = new QGridLayout(GBDet);
    det->addWidget(RAll, 0, 0, 1, 2);
    det->addWidget(RBrig, 1, 0);
    det->addWidget(ComboBrig, 1, 1);
    det->addWidget(ChIn, 2, 0, 1, 2);
    ComboSt = new QComboBox(target);
    ComboSt->setObjectName(QStringLiteral("ComboSt"));
    ComboGr = new QComboBox(target);
    ComboGr->setObjectName(QStringLiteral("ComboGr"));
    auto *tg = new QGridLayout(target);
    tg->addWidget(rDep, 0, 0);
    tg->addWidget(ComboDep, 0, 1);
    tg->addWidget(BBFDep, 0, 2);
    tg->addWidget(GBDet, 1, 1, 1, 2);
    tg->addWidget(rSt, 2, 0);
    tg->addWidget(ComboSt, 2, 1, 1, 2);
    tg->addWidget(rGr, 3, 0);
    tg->addWidget(ComboGr, 3, 1, 1, 2);
    tg->setColumnStretch(1, 1);

    GBPer = new QGroupBox(QStringLiteral("Период"), this);
    GBPer->setObjectName(QStringLiteral("GBPer"));
    ChMonth = new QRadioButton(QStringLiteral("На месяц"), GBPer);
    ChMonth->setObjectName(QStringLiteral("ChMonth"));
    ComboMes = new QComboBox(GBPer);
    ComboMes->setObjectName(QStringLiteral("ComboMes"));
    ComboMes->addItems(monthNames());
    SEPer = new QSpinBox(GBPer);
    SEPer->setObjectName(QStringLiteral("SEPer"));
    SEPer->setRange(2000, 3000);
    ChYear = new QRadioButton(QStringLiteral("На год"), GBPer);
    ChYear->setObjectName(QStringLiteral("ChYear"));
    SEGod = new QSpinBox(GBPer);
    SEGod->setObjectName(QStringLiteral("SEGod"));
    SEGod->setRange(2000, 3000);
    ComboStart = new QComboBox(GBPer);
    ComboStart->setObjectName(QStringLiteral("ComboStart"));
    ComboStart->addItems(monthNamesGenitive());
    auto *pg = new QGridLayout(GBPer);
    pg->addWidget(ChMonth, 0, 0);
    pg->addWidget(ComboMes, 0, 1);
    pg->addWidget(SEPer, 0, 2);
    pg->addWidget(ChYear, 1, 0);
    pg->addWidget(SEGod, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("начиная с"), GBPer), 1, 2);
    pg->addWidget(ComboStart, 1, 3);

    BBNext = core::makeButton(this, QStringLiteral("BBNext"), QStringLiteral("Далее"), true);
    BBCancel = core::makeButton(this, QStringLiteral("BBCancel"), QStringLiteral("Отмена"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(target);
    lay->addWidget(GBPer);
    lay->addLayout(core::buttonRow({}, {BBNext, BBCancel}));
    resize(620, 380);

    // Lists and defaults.
    fillCombo(ComboDep, MainDM->QDep, QStringLiteral("CODE"), QStringLiteral("NAME"));
    fillCombo(ComboSt, MainDM->QSt, QStringLiteral("USER_ID"), QStringLiteral("FIO"));
    // Closed first so that a result left open by an earlier use is not shown as the current list.
    MainDM->QCliGr->close();
    fillCombo(ComboGr, MainDM->QCliGr, QStringLiteral("CODE"), QStringLiteral("NAIM"));
    ComboBrig->setEditable(false);
    const QDate today = common::now().date();
    // Index 0 is January, so the month number is lowered by one: March, month 3, gives index 2.
    ComboMes->setCurrentIndex(today.month() - 1);
    SEPer->setValue(today.year());
    SEGod->setValue(today.year());
    ComboStart->setCurrentIndex(0);
    ChMonth->setChecked(true);

    // Connected only after the lists are filled, so filling them does not choose a target.
    // idClicked is emitted for the user's clicks but not for setChecked(), which is why the
    // handlers that move the button themselves also call RGParClick.
    connect(RGPar, &QButtonGroup::idClicked, this, &TFParNewGr::RGParClick);
    connect(ComboDep, &QComboBox::currentIndexChanged, this, &TFParNewGr::ComboDepChange);
    connect(ComboSt, &QComboBox::activated, this, [this] {
        if (comboKey(ComboSt) != 0) {
            RGPar->button(1)->setChecked(true);
            RGParClick(1);
        }
    });
    connect(ComboGr, &QComboBox::activated, this, [this] {
        if (comboKey(ComboGr) != 0) {
            RGPar->button(2)->setChecked(true);
            RGParClick(2);
        }
    });
    // Typing in the employee or group box chooses that target at once, so the dialog confirmed
    // by Enter (whose text may not yet match a list row) never falls back to the department.
    auto followTyping = [this](QComboBox *combo, int id) {
        // lineEdit() is null on a combo box that is not editable, so this must run after fillCombo
        // and needs both boxes editable by then. textEdited reports typing only, so the clearing
        // done by RGParClick does not come back here and switch the target again.
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, id](const QString &text) {
            // Emptying the box is no choice, and once the target is already this one there is
            // nothing left to switch.
            if (text.trimmed().isEmpty() || RGPar->checkedId() == id)
                return;
            RGPar->button(id)->setChecked(true);
            RGParClick(id);
        });
    };
    followTyping(ComboSt, 1);
    followTyping(ComboGr, 2);
    connect(ComboBrig, &QComboBox::activated, this, [this] { RBrig->setChecked(true); });
    connect(ComboStart, &QComboBox::activated, this, [this] { ChYear->setChecked(true); });
    connect(BBFDep, &QPushButton::clicked, this, &TFParNewGr::BBFDepClick);
    connect(BBNext, &QPushButton::clicked, this, &TFParNewGr::BBNextClick);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFParNewGr::~TFParNewGr()
{
    // The data module may already be gone when the dialog is destroyed. Only the brigade and group
    // datasets are closed; the department and employee ones stay as they are for other users of
    // MainDM.
    if (MainDM) {
        MainDM->QBrigDep->close();
        MainDM->QCliGr->close();
    }
}

// Runs on each change of the department. The old brigades go first, so that an emptied department
// leaves none behind; a real one resets the detail to all employees, loads its own brigades and
// makes the department the target.
void TFParNewGr::ComboDepChange()
{
    ComboBrig->clear();
    if (comboKey(ComboDep) == 0)
        return;
    RAll->setChecked(true);
    reopenBrigades();
    // Covers both another target and none at all (-1). RGParClick(0) then empties the employee and
    // group boxes and enables the detail group.
    if (RGPar->checkedId() != 0) {
        RGPar->button(0)->setChecked(true);
        RGParClick(0);
    }
}

void TFParNewGr::reopenBrigades()
{
    db::DataSet *q = MainDM->QBrigDep;
    q->close();
    // The parameter is set while the dataset is closed, so that open() runs the select for the new
    // department.
    q->setParam(QStringLiteral("pDep"), comboKey(ComboDep));
    try {
        q->open();
        ComboBrig->clear();
        for (int r = 0; r < q->recordCount(); ++r)
            ComboBrig->addItem(q->fieldAt(r, QStringLiteral("NM")).toString(), q->fieldAt(r, QStringLiteral("CODE")));
        // A combo box selects the first item added to an empty list. Going back to -1 makes the
        // user pick a brigade, and BBNextClick relies on it to notice that none was picked.
        ComboBrig->setCurrentIndex(-1);
    } catch (const std::exception &e) {
        // Said, and read again by the next choice of the department.
        ComboBrig->clear();
        core::showError(core::withReason(QStringLiteral("Не удалось прочитать список бригад"), e), this);
    }
}

// Makes the target with this id the only one filled in. Key 0 means nothing chosen, so after
// RGParClick(1) the group and department are empty and the employee stays, including text still
// being typed.
void TFParNewGr::RGParClick(int id)
{
    GBDet->setEnabled(id == 0);
    if (id != 1)
        setComboKey(ComboSt, 0);
    if (id != 2)
        setComboKey(ComboGr, 0);
    if (id != 0) {
        // The blocker keeps ComboDepChange from running on this clearing, so the brigades have to
        // be emptied here as well.
        const QSignalBlocker b(ComboDep);
        setComboKey(ComboDep, 0);
        ComboBrig->clear();
    }
}

void TFParNewGr::BBFDepClick()
{
    TFFindDep dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    setComboKey(ComboDep, dlg.CdDep);
    // Called directly because the index signal stays silent when the department found is the one
    // already shown. If the index did change, this can read the brigades a second time, with the
    // same result.
    ComboDepChange();
}

int TFParNewGr::chosenBrigade() const
{
    // "Для бригады" without a chosen row also gives 0, the same value as for the whole department.
    // BBNextClick refuses that case, so after acceptance 0 can be read as no brigade.
    if (!GBDet->isEnabled() || !RBrig->isChecked() || ComboBrig->currentIndex() < 0)
        return 0;
    return ComboBrig->currentData().toInt();
}

void TFParNewGr::BBNextClick()
{
    const int kind = RGPar->checkedId();
    if (kind < 0) {
        core::showError(QStringLiteral("Для кого будем строить график?"), this);
        return;
    }
    if (!ChMonth->isChecked() && !ChYear->isChecked())
        ChMonth->setChecked(true);
    // The checks do not stop at the first failure; each shows its own warning. With the department
    // target, no department and "Для бригады" checked without a brigade, two warnings appear in
    // turn and the dialog stays open.
    bool failed = false;
    auto check = [&](bool bad, const QString &text) {
        if (bad) {
            core::showWarning(text, this);
            failed = true;
        }
    };
    check(ChMonth->isChecked() && ComboMes->currentIndex() < 0, QStringLiteral("Выберите месяц!"));
    check(kind == 0 && comboKey(ComboDep) == 0, QStringLiteral("Выберите подразделение!"));
    // Text typed without matching a row may leave the key at 0 although the box looks filled, so
    // the key is tested and not the text.
    check(kind == 1 && comboKey(ComboSt) == 0, QStringLiteral("Выберите сотрудника!"));
    check(kind == 2 && comboKey(ComboGr) == 0, QStringLiteral("Выберите группу!"));
    check(GBDet->isEnabled() && RBrig->isChecked() && ComboBrig->currentIndex() < 0, QStringLiteral("Выберите бригаду!"));
    // Nested departments make sense only for a whole department, so the mark is dropped for a
    // brigade, an employee or a group. This happens even when a check has failed and the dialog
    // stays open.
    if (!(kind == 0 && chosenBrigade() == 0))
        ChIn->setChecked(false);
    if (!failed)
        accept();
}
