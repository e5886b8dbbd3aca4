/*
 * Fills the choice lists of the report windows and keeps their scopes consistent. Rows travel as
 * code and name pairs and become combo box items with the code as item data, which is how a
 * selection is found again after refilling or read from the settings. wireScopes installs the
 * rules between lists and radio buttons; scopeRefusal then checks the selected scope and gives the
 * text to show if it has no row. Both lean on chosen(), which compares the visible text with the
 * current row.
 */
#include "timeacc/TFReportParts.h"

#include "timeacc/ReportRun.h"

#include "common/IniFile.h"
#include "core/Globals.h"
#include "core/IniKeys.h"
#include "core/TFFindDep.h"
#include "core/TMainDM.h"
#include "db/DataSet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace timeacc {

namespace {

CodeNames rowsOf(db::DataSet *q, const QString &code, const QString &name)
{
    CodeNames out;
    // Closing first makes the open read the rows anew even if the dataset was already open. It is
    // left open on return.
    q->close();
    q->open();
    for (int r = 0; r < q->recordCount(); ++r)
        out.append({q->fieldAt(r, code).toInt(), q->fieldAt(r, name).toString()});
    return out;
}

} // namespace

CodeNames operatorDepartments()
{
    CodeNames out;
    for (const Department &d : departmentList(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, GWorkDeps))
        out.append({d.code, d.name});
    return out;
}

CodeNames operatorEmployees()
{
    return rowsOf(MainDM->QSt, QStringLiteral("USER_ID"), QStringLiteral("FIO"));
}

CodeNames operatorBrigades()
{
    CodeNames out = rowsOf(MainDM->QAllBrig, QStringLiteral("CODE"), QStringLiteral("DNM"));
    // The pairs are already copied, so the dataset is not needed further; QSt, by contrast, stays
    // open after operatorEmployees.
    MainDM->QAllBrig->close();
    return out;
}

QComboBox *lookupCombo(QWidget *parent, const QString &name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    // Without this, Enter in the edit field would add the typed text as a row that has no code.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

void fillCombo(QComboBox *combo, const CodeNames &rows)
{
    // What the list shows stays: the row chosen, when the new rows hold it, or the text typed.
    const bool had = chosen(combo);
    // The code is kept, not the index, because rows may shift: with 8 chosen in 5, 8, refilling
    // with 3, 5, 8 moves it from index 1 to 2.
    const QVariant code = had ? combo->currentData() : QVariant();
    const QString typed = !had && combo->isEditable() ? combo->currentText() : QString();
    // Clearing and refilling change the current index, which would otherwise run scopeChosen and
    // switch the radio button.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const auto &[c, text] : rows)
        combo->addItem(text, c);
    // Set in either case, since adding to an empty list can make its first row current. findData
    // gives -1 for a code that is gone.
    combo->setCurrentIndex(had ? combo->findData(code) : -1);
    // `typed` is empty if a row had been chosen, so a row that vanished leaves an empty field.
    if (combo->currentIndex() < 0 && combo->isEditable())
        combo->setEditText(typed);
}

// The index alone is not enough: after "Склад" is chosen and cut to "Скл" by typing, the index
// still points to the old row but the texts differ, so the answer is false.
bool chosen(const QComboBox *c)
{
    return c->currentIndex() >= 0 && c->currentText() == c->itemText(c->currentIndex());
}

void scopeChosen(QComboBox *self, const QList<ScopeList> &scopes)
{
    // An emptied list also signals a change, with index -1; it must not claim the scope.
    if (self->currentIndex() < 0)
        return;
    for (const ScopeList &s : scopes) {
        if (s.combo == self) {
            if (s.button)
                s.button->setChecked(true);
            continue;
        }
        // Blocked so that emptying the other lists does not set off their own change handlers.
        const QSignalBlocker b(s.combo);
        s.combo->setCurrentIndex(-1);
    }
}

void clearScopes(const QList<ScopeList> &scopes)
{
    for (const ScopeList &s : scopes) {
        const QSignalBlocker b(s.combo);
        s.combo->setCurrentIndex(-1);
    }
}

void pickDepartment(QWidget *parent, QComboBox *departments)
{
    TFFindDep f(parent);
    if (f.exec() == QDialog::Accepted && f.CdDep > 0) {
        const int i = departments->findData(f.CdDep);
        // Signals stay on here: in a wired list the change checks the department button and
        // empties the other scopes.
        if (i >= 0)
            departments->setCurrentIndex(i);
    }
}

// The handlers hold copies of the list, so the caller's may be temporary, but the widgets in it
// must live as long as `form`, whose destruction ends the connections.
void wireScopes(QWidget *form, const QList<ScopeList> &scopes, QRadioButton *all)
{
    for (const ScopeList &s : scopes) {
        QComboBox *combo = s.combo;
        QObject::connect(combo, &QComboBox::currentIndexChanged, form, [combo, scopes] { scopeChosen(combo, scopes); });
        if (combo->lineEdit() && s.button) {
            QRadioButton *button = s.button;
            // textEdited comes from the user's typing only, not from text set by code, so
            // refilling or clearing a list does not switch the scope. Erasing the text does not
            // either.
            QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, form, [button](const QString &text) {
                if (!text.trimmed().isEmpty() && !button->isChecked())
                    button->setChecked(true);
            });
        }
    }
    QObject::connect(all, &QRadioButton::toggled, form, [scopes](bool on) {
        // The signal also comes when `all` is unchecked because another scope was taken; the lists
        // must then keep their contents.
        if (on)
            clearScopes(scopes);
    });
}

void takeTypedRow(QComboBox *combo)
{
    if (!combo->isEditable() || chosen(combo))
        return;
    const QString typed = combo->currentText().trimmed();
    if (typed.isEmpty())
        return;
    // The whole text has to match: " склад " finds "Склад", "скл" finds nothing. Of equal names
    // the first row wins.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).trimmed().compare(typed, Qt::CaseInsensitive) == 0) {
            combo->setCurrentIndex(i);
            // Puts the row's exact spelling in the field, which chosen() requires, even if this
            // row was already current.
            combo->setEditText(combo->itemText(i));
            return;
        }
}

// May change a list as well as test it, since typed text is first turned into a row. Scopes whose
// button is unchecked are passed over, so a run for everyone is not refused.
QString scopeRefusal(const QList<ScopeList> &scopes)
{
    for (const ScopeList &s : scopes) {
        if (s.button && s.button->isChecked())
            takeTypedRow(s.combo);
        if (s.button && s.button->isChecked() && !chosen(s.combo))
            return s.missing;
    }
    return QString();
}

QList<ScopeList> timesheetScopes(QComboBox *departments, QRadioButton *departmentButton, QComboBox *employees,
                                 QRadioButton *employeeButton, QComboBox *brigades, QRadioButton *brigadeButton)
{
    return {{departments, departmentButton, QStringLiteral("Выберите подразделение!")},
            {employees, employeeButton, QStringLiteral("Выберите сотрудника!")},
            {brigades, brigadeButton, QStringLiteral("Выберите бригаду!")}};
}

void restoreMonthChoice(QComboBox *months, QSpinBox *year, QComboBox *departments)
{
    using core::ini::TimesheetDepartment;
    using core::ini::TimesheetMonth;
    using core::ini::TimesheetYear;
    const QDate today = QDate::currentDate();
    const int m = GIniFile ? GIniFile->readInteger(TimesheetMonth.section(), TimesheetMonth.key(), -1) : -1;
    const int y = GIniFile ? GIniFile->readInteger(TimesheetYear.section(), TimesheetYear.key(), 0) : 0;
    // The list index counts from 0 and QDate months from 1, so March is index 2. Month and year
    // fall back separately: a saved month of 12 with a valid year gives the current month in that
    // saved year.
    months->setCurrentIndex(m >= 0 && m <= 11 ? m : today.month() - 1);
    year->setValue(y >= year->minimum() && y <= year->maximum() ? y : today.year());
    // The list must already be filled; a code it lacks leaves it without a row.
    if (GIniFile)
        departments->setCurrentIndex(departments->findData(GIniFile->readInteger(TimesheetDepartment.section(), TimesheetDepartment.key(), 0)));
}

void rememberMonthChoice(const QComboBox *months, const QSpinBox *year, const QComboBox *departments)
{
    using core::ini::TimesheetDepartment;
    using core::ini::TimesheetMonth;
    using core::ini::TimesheetYear;
    if (!GIniFile)
        return;
    GIniFile->writeInteger(TimesheetMonth.section(), TimesheetMonth.key(), months->currentIndex());
    GIniFile->writeInteger(TimesheetYear.section(), TimesheetYear.key(), year->value());
    // Text that names no row leaves the department saved earlier as it was.
    if (chosen(departments))
        GIniFile->writeInteger(TimesheetDepartment.section(), TimesheetDepartment.key(), departments->currentData().toInt());
}

QLabel *statusLabel(QWidget *form, const QString &name, bool emphasised)
{
    auto *l = new QLabel(form);
    l->setObjectName(name);
    if (emphasised)
        l->setStyleSheet(QStringLiteral("color: navy; font-weight: bold"));
    return l;
}

QProgressBar *progressBar(QWidget *form)
{
    auto *b = new QProgressBar(form);
    b->setObjectName(QStringLiteral("PBar"));
    // The same value to which TFReportRun returns the bar when a run ends.
    b->setValue(0);
    return b;
}

} // namespace timeacc
