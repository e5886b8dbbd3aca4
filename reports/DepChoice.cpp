/*
 * Lets the user pick one department, with or without its descendants, or all the operator's
 * departments, and turns that choice into the departments a report runs over. The constructor
 * fills the list from the shared QDep dataset and then restores the stored choice, which needs the
 * list in place. Afterwards the widgets hold the whole state: department() works out the code from
 * the combo's text, and the saving and listing methods build on it.
 */
#include "reports/DepChoice.h"

#include "common/IniFile.h"
#include "common/widgets/Messages.h"
#include "core/DepTree.h"
#include "core/Globals.h"
#include "core/TFFindDep.h"
#include "core/TMainDM.h"
#include "db/DataSet.h"
#include "db/ServerWait.h"
#include "core/TFReportRun.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QRadioButton>
#include <QToolButton>

namespace reports {

DepChoice::DepChoice(const QString &iniSection, QWidget *parent)
    : QGroupBox(parent), m_section(iniSection)
{
    setObjectName(QStringLiteral("GBDep"));
    RBDep = new QRadioButton(QStringLiteral("По подразделению"), this);
    RBAll = new QRadioButton(QStringLiteral("По всем подотчетным подразделениям"), this);
    RGAll = new QButtonGroup(this);
    RGAll->setObjectName(QStringLiteral("RGAll"));
    // allDepartments() and RGAllClick() test for id 1, so these ids must stay in step with them.
    RGAll->addButton(RBDep, 0);
    RGAll->addButton(RBAll, 1);
    RBDep->setChecked(true);
    ComboDep = new QComboBox(this);
    ComboDep->setObjectName(QStringLiteral("ComboDep"));
    ComboDep->setMaxVisibleItems(14);
    ComboDep->setEditable(true);
    // Typed text must not become an item: it would carry no code, and department() would read it
    // as 0.
    ComboDep->setInsertPolicy(QComboBox::NoInsert);
    BBStr = new QToolButton(this);
    BBStr->setObjectName(QStringLiteral("BBStr"));
    BBStr->setText(QStringLiteral("..."));
    BBStr->setToolTip(QStringLiteral("Поиск подразделения в структуре предприятия"));
    ChIn = new QCheckBox(QStringLiteral("Включая дочерние подразделения"), this);
    ChIn->setObjectName(QStringLiteral("ChIn"));
    auto *l = new QGridLayout(this);
    l->addWidget(RBDep, 0, 0);
    l->addWidget(ComboDep, 0, 1);
    l->addWidget(BBStr, 0, 2);
    l->addWidget(ChIn, 1, 1, 1, 2);
    l->addWidget(RBAll, 2, 0, 1, 3);
    l->setColumnStretch(1, 1);

    try {
        // Read as the form's other opening reads are: a server that stops answering is offered
        // to be left.
        const std::unique_ptr<db::ServerWait> wait = TFReportRun::openingWait(parent);
        // The filter is set only while QDep has no select statement; one already there is used as
        // it is.
        if (MainDM->QDep->selectSql().isEmpty())
            MainDM->setDepFilter(GWorkDeps);
        // Read afresh: what an earlier window read (or an opening that was stopped left half
        // read) is not taken for the list.
        db::DataSet *q = MainDM->QDep;
        q->close();
        q->open();
        // The code goes in as item data, where setDepartment() and department() look it up.
        for (int r = 0; r < q->recordCount(); ++r)
            ComboDep->addItem(q->fieldAt(r, QStringLiteral("NAME")).toString(), q->fieldAt(r, QStringLiteral("CODE")).toInt());
    } catch (const std::exception &e) {
        // The list stays as far as it was read, and says so; the report then asks for a
        // department.
        core::showError(core::withReason(QStringLiteral("Не удалось прочитать список подразделений"), e), parent);
    }
    // Qt makes the first item added to an empty combo current, so the selection is dropped here;
    // without a settings file no department is preselected.
    ComboDep->setCurrentIndex(-1);
    if (GIniFile) {
        setDepartment(GIniFile->readInteger(m_section, QStringLiteral("Отдел"), 0));
        ChIn->setChecked(GIniFile->readBool(m_section, QStringLiteral("Вложенные"), false));
    }

    // The combo's activated and the group's idClicked come from the user's actions, not from
    // setCurrentIndex() or setChecked(), so changes made in code do not run these handlers.
    connect(BBStr, &QToolButton::clicked, this, &DepChoice::BBStrClick);
    connect(RGAll, &QButtonGroup::idClicked, this, &DepChoice::RGAllClick);
    connect(ComboDep, &QComboBox::activated, this, &DepChoice::ComboDepChange);
}

int DepChoice::department() const
{
    // Matches the whole text without regard to case, so a name typed by hand counts as a choice,
    // while a partial or unknown name gives 0.
    const int i = ComboDep->findText(ComboDep->currentText(), Qt::MatchFixedString);
    return i >= 0 && !ComboDep->currentText().isEmpty() ? ComboDep->itemData(i).toInt() : 0;
}

QString DepChoice::departmentName() const
{
    return department() != 0 ? ComboDep->currentText() : QString();
}

void DepChoice::setDepartment(int code)
{
    // A code of 0 or less, or one not in the list, clears the choice. The text is emptied along
    // with the index because department() reads the text.
    const int i = code > 0 ? ComboDep->findData(code) : -1;
    ComboDep->setCurrentIndex(i);
    if (i < 0)
        ComboDep->setEditText(QString());
}

bool DepChoice::allDepartments() const
{
    return RGAll->checkedId() == 1;
}

void DepChoice::remember() const
{
    // With no department shown nothing is written, so after RGAllClick() has emptied the combo the
    // stored department and box keep their earlier values.
    if (!GIniFile || department() == 0)
        return;
    GIniFile->writeInteger(m_section, QStringLiteral("Отдел"), department());
    GIniFile->writeBool(m_section, QStringLiteral("Вложенные"), ChIn->isChecked());
}

QList<timeacc::Department> DepChoice::departments() const
{
    db::Connection &conn = MainDM->pFIBdbUrv;
    db::Transaction &tr = MainDM->pFIBTrUrvSel;
    // All departments takes precedence over whatever the combo shows; otherwise no department
    // gives an empty list.
    if (allDepartments())
        return timeacc::operatorTree(conn, tr, GOperDeps);
    if (department() == 0)
        return {};
    if (ChIn->isChecked())
        return timeacc::withDescendants(conn, tr, department());
    return {{department(), departmentName()}};
}

QVector<TreeDepartment> DepChoice::departmentTree(bool *singleRoot) const
{
    return departmentWalk(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, allDepartments(), GOperDeps, department(),
                          departmentName(), ChIn->isChecked(), singleRoot);
}

void DepChoice::BBStrClick()
{
    TFFindDep f(window());
    if (f.exec() == QDialog::Accepted) {
        // Setting the department from code does not emit activated, so ComboDepChange() is called
        // by hand to move the radio button.
        setDepartment(f.CdDep);
        ComboDepChange();
    }
}

void DepChoice::RGAllClick(int item)
{
    if (item == 1) {
        setDepartment(-1);
        ChIn->setChecked(false);
    }
}

void DepChoice::ComboDepChange()
{
    // Choosing a department switches back from all departments; the exclusive group unchecks
    // RBAll. Unrecognised text leaves the buttons alone.
    if (department() != 0)
        RBDep->setChecked(true);
}

timeacc::StaffOrder staffOrder()
{
    // "FIO" stands in both when there is no settings file and when the key is absent.
    const QString sort = GIniFile ? GIniFile->readString(QStringLiteral("Отчеты"), QStringLiteral("Сортировка"),
                                                         QStringLiteral("FIO"))
                                  : QStringLiteral("FIO");
    return timeacc::StaffOrder::fromSetting(sort, timeacc::NameOrder::FullName);
}

} // namespace reports
