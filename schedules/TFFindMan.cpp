/*
 * Collects an employee and a month for a schedule search, starting from the month and year of the
 * last accepted search. The constructor fills the controls from the settings and BBFindClick()
 * writes them back, so both must use the same keys and the same zero-based month. Results are read
 * from CodS and chosenMonth() after the dialog is accepted.
 */
#include "schedules/TFFindMan.h"

#include "common/IniFile.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "schedules/WindowBits.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("Поиск");
const QString kMonth = QStringLiteral("Месяц");
const QString kYear = QStringLiteral("Год");
}

TFFindMan::TFFindMan(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FFindMan"));
    setWindowTitle(QStringLiteral("Поиск графика сотрудника"));

    GroupBox1 = new QGroupBox(QStringLiteral("Найти график"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ComboSt = new QComboBox(GroupBox1);
    ComboSt->setObjectName(QStringLiteral("ComboSt"));
    FQ = schedules::bindEmployeeCombo(ComboSt);
    ComboMonth = new QComboBox(GroupBox1);
    ComboMonth->setObjectName(QStringLiteral("ComboMonth"));
    for (int m = 1; m <= 12; ++m)
        ComboMonth->addItem(TMainDM::RusMonth(m).toLower());
    SEYear = new QSpinBox(GroupBox1);
    SEYear->setObjectName(QStringLiteral("SEYear"));
    SEYear->setRange(2000, 3000);

    int month = 0;
    int year = 2003;
    // Without a settings file the dialog starts at January 2003. The stored month is a combo
    // index, so 0 is January and 11 December; a stored 12 falls back to 0.
    if (GIniFile) {
        month = GIniFile->readInteger(kSection, kMonth, 0);
        year = GIniFile->readInteger(kSection, kYear, 2003);
    }
    ComboMonth->setCurrentIndex(month >= 0 && month < 12 ? month : 0);
    // The spin box clamps to the range set above, so a stored 1999 shows as 2000.
    SEYear->setValue(year);

    auto *grid = new QGridLayout(GroupBox1);
    grid->addWidget(new QLabel(QStringLiteral("сотрудника"), GroupBox1), 0, 0);
    grid->addWidget(ComboSt, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("за"), GroupBox1), 1, 0);
    grid->addWidget(ComboMonth, 1, 1);
    grid->addWidget(SEYear, 1, 2);
    grid->setColumnStretch(3, 1);

    std::tie(BBFind, BBStop) = schedules::addFindButtons(this, [this] { BBFindClick(); }, [this] { N3Click(); });

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(GroupBox1);
    lay->addLayout(core::buttonRow({}, {BBFind, BBStop}));

}

TFFindMan::~TFFindMan()
{
    if (FQ && MainDM)
        MainDM->QSt->close();
}

QDate TFFindMan::chosenMonth() const
{
    const int m = ComboMonth->currentIndex();
    // The combo index is zero-based while QDate counts from 1: index 4 with year 2024 gives 1 May
    // 2024. Index -1 gives an invalid date, which callers have to test.
    if (m < 0)
        return {};
    return QDate(SEYear->value(), m + 1, 1);
}

void TFFindMan::setEmployee(int userId)
{
    schedules::setComboEmployee(ComboSt, userId);
}

void TFFindMan::BBFindClick()
{
    const int userId = schedules::comboEmployee(ComboSt);
    if (userId < 0) {
        core::showError(QStringLiteral("Выберите сотрудника!"), this);
        return;
    }
    if (ComboMonth->currentIndex() < 0) {
        core::showError(QStringLiteral("Выберите месяц!"), this);
        return;
    }
    // Settings are written only after both checks have passed, so a refused or cancelled search
    // does not change the remembered month.
    if (GIniFile) {
        GIniFile->writeInteger(kSection, kMonth, ComboMonth->currentIndex());
        GIniFile->writeInteger(kSection, kYear, SEYear->value());
    }
    // Set before accept(), because the opener reads it as soon as exec() returns. A cancelled
    // dialog leaves CodS as it was.
    CodS = userId;
    accept();
}

void TFFindMan::N3Click()
{
    reject();
}
