/*
 * Collects one search criterion for the employee list: name, personnel number, department or
 * group. Entering a value in a field goes through choose(), which selects the matching radio
 * button and empties the other fields, so one value at most is left. Both search buttons and their
 * shortcuts run check() first, then record in NextUsed which of them was used and accept. The
 * caller reads the result from the dialog, whose widgets keep it until the next change or
 * reloadLists().
 */
#include "personnel/TFFindSt.h"

#include "core/DialogFocus.h"
#include "common/widgets/Messages.h"
#include "core/TFFindDep.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Puts the dataset's rows into the box with the key as item data, opening the dataset only if it
// is closed.
void fill(QComboBox *box, db::DataSet *ds, const QString &key, const QString &name)
{
    box->clear();
    if (!ds->isOpen())
        ds->open();
    for (int r = 0; r < ds->recordCount(); ++r)
        box->addItem(ds->fieldAt(r, name).toString(), ds->fieldAt(r, key));
    // Undoes the automatic selection of the first item, so that depCode() and groupCode() give 0
    // until the operator picks something.
    box->setCurrentIndex(-1);
}

} // namespace

TFFindSt::TFFindSt(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FFindSt"));
    setWindowTitle(QStringLiteral("Поиск в справочнике сотрудников"));
    RGFind = new QButtonGroup(this);
    auto *grid = new QGridLayout;
    const QStringList items{QStringLiteral("По ФИО"), QStringLiteral("По табельному №"), QStringLiteral("По подразделению"),
                            QStringLiteral("По группе")};
    for (int i = 0; i < items.size(); ++i) {
        auto *rb = new QRadioButton(items[i], this);
        // The position serves as button id and grid row at once, so the texts have to follow the
        // Criterion enum: "По подразделению" is item 2, ByDep, and its combo box is placed in row
        // 2.
        RGFind->addButton(rb, i);
        grid->addWidget(rb, i, 0);
    }
    RGFind->button(ByName)->setChecked(true);
    EFio = new QLineEdit(this);
    EFio->setObjectName(QStringLiteral("EFio"));
    ETabN = new QLineEdit(this);
    ETabN->setObjectName(QStringLiteral("ETabN"));
    ComboDep = new QComboBox(this);
    ComboDep->setObjectName(QStringLiteral("ComboDep"));
    ComboDep->setMaxVisibleItems(14);
    ComboGr = new QComboBox(this);
    ComboGr->setObjectName(QStringLiteral("ComboGr"));
    SBDep = new QToolButton(this);
    SBDep->setObjectName(QStringLiteral("SBDep"));
    SBDep->setText(QStringLiteral("..."));
    SBDep->setToolTip(QStringLiteral("Поиск в структуре предприятия"));
    grid->addWidget(EFio, 0, 1, 1, 2);
    grid->addWidget(ETabN, 1, 1, 1, 2);
    grid->addWidget(ComboDep, 2, 1);
    grid->addWidget(SBDep, 2, 2);
    grid->addWidget(ComboGr, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    BBFind = core::makeButton(this, QStringLiteral("BBFind"), QStringLiteral("Найти - Ctrl+F"), true);
    BBNext = core::makeButton(this, QStringLiteral("BBNext"), QStringLiteral("Найти далее - F3"));
    BBCancel = core::makeButton(this, QStringLiteral("BBCancel"), QStringLiteral("Отмена - Esc"));
    auto *find = new QAction(this);
    find->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    auto *next = new QAction(this);
    next->setShortcut(QKeySequence(Qt::Key_F3));
    // An action's shortcut is live only after the action is added to a widget. Esc is handled by
    // QDialog itself.
    addAction(find);
    addAction(next);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(core::buttonRow({}, {BBFind, BBNext, BBCancel}));
    resize(520, 200);

    // textEdited and activated come from the operator alone, so the clearing done in choose()
    // cannot start another choose().
    connect(EFio, &QLineEdit::textEdited, this, [this] { choose(ByName); });
    connect(ETabN, &QLineEdit::textEdited, this, [this] { choose(ByTabN); });
    connect(ComboDep, &QComboBox::activated, this, [this] { choose(ByDep); });
    connect(ComboGr, &QComboBox::activated, this, [this] { choose(ByGroup); });
    connect(SBDep, &QToolButton::clicked, this, &TFFindSt::SBDepClick);
    connect(BBFind, &QPushButton::clicked, this, &TFFindSt::BBFindClick);
    connect(find, &QAction::triggered, this, &TFFindSt::BBFindClick);
    connect(BBNext, &QPushButton::clicked, this, &TFFindSt::BBNextClick);
    connect(next, &QAction::triggered, this, &TFFindSt::BBNextClick);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Evaluated at the moment of focusing, so a dialog shown again starts in the field of its last
    // criterion.
    core::focusOnShow(this, [this]() -> QWidget * {
        switch (criterion()) {
        case ByTabN:
            return ETabN;
        case ByDep:
            return ComboDep;
        case ByGroup:
            return ComboGr;
        default:
            return EFio;
        }
    });
    reloadLists();
}

// Both boxes lose their selection here while the radio button stays; a search by department then
// needs a new choice before check() lets it through.
void TFFindSt::reloadLists()
{
    fill(ComboDep, MainDM->QDep, QStringLiteral("CODE"), QStringLiteral("NAME"));
    fill(ComboGr, MainDM->QCliGr, QStringLiteral("CODE"), QStringLiteral("NAIM"));
}

int TFFindSt::criterion() const
{
    return RGFind->checkedId() < 0 ? ByName : RGFind->checkedId();
}

int TFFindSt::depCode() const
{
    return ComboDep->currentIndex() < 0 ? 0 : ComboDep->currentData().toInt();
}

int TFFindSt::groupCode() const
{
    return ComboGr->currentIndex() < 0 ? 0 : ComboGr->currentData().toInt();
}

// c has to be a valid Criterion, because button(c) is used without a null check. The field of c
// itself is not touched, so the text being typed survives.
void TFFindSt::choose(int c)
{
    RGFind->button(c)->setChecked(true);
    if (c != ByName)
        EFio->clear();
    if (c != ByTabN)
        ETabN->clear();
    if (c != ByDep)
        ComboDep->setCurrentIndex(-1);
    if (c != ByGroup)
        ComboGr->setCurrentIndex(-1);
}

void TFFindSt::SBDepClick()
{
    TFFindDep dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const int i = ComboDep->findData(dlg.CdDep);
    // An unknown department leaves the current criterion and its value unchanged.
    if (i >= 0) {
        ComboDep->setCurrentIndex(i);
        // Needed because a selection made by code emits no activated signal.
        choose(ByDep);
    }
}

// Looks only at the field of the current criterion and asks for it if it is empty. For the
// personnel number, spaces alone count as empty; for the lists, a code of 0 counts as no choice.
bool TFFindSt::check()
{
    QString missing;
    switch (criterion()) {
    case ByName:
        if (EFio->text().isEmpty())
            missing = QStringLiteral("Укажите фамилию!");
        break;
    case ByTabN:
        if (ETabN->text().trimmed().isEmpty())
            missing = QStringLiteral("Укажите табельный номер!");
        break;
    case ByDep:
        if (depCode() == 0)
            missing = QStringLiteral("Выберите подразделение!");
        break;
    default:
        if (groupCode() == 0)
            missing = QStringLiteral("Выберите группу!");
        break;
    }
    if (missing.isEmpty())
        return true;
    core::showInformation(missing, this);
    return false;
}

void TFFindSt::BBFindClick()
{
    if (!check())
        return;
    // Set before accept(), after which the caller may read it. Each button writes its own value,
    // since the one from the previous search is still there when the dialog is used again.
    NextUsed = false;
    accept();
}

void TFFindSt::BBNextClick()
{
    if (!check())
        return;
    NextUsed = true;
    accept();
}
