/*
 * Lets the operator narrow the employee list by at most one criterion (department, group or user
 * type) plus a blocking or pass status. The radio buttons in RGFiltr hold the criterion and the
 * combo box beside each one holds its value; choose() keeps the two in step when a value is
 * picked. BBSetClick accepts only if the chosen criterion has a value, and the getters then read
 * the widgets directly. Since the widgets are the only storage, the input stays for as long as the
 * dialog object does.
 */
#include "personnel/TFFiltrSt.h"

#include "common/widgets/Messages.h"
#include "core/TFFindDep.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Loads one combo box from a dataset, with the name as text and the key as item data. An already
// open dataset is used as it stands, without a new query.
void fill(QComboBox *box, db::DataSet *ds, const QString &key, const QString &name)
{
    box->clear();
    if (!ds->isOpen())
        ds->open();
    for (int r = 0; r < ds->recordCount(); ++r)
        box->addItem(ds->fieldAt(r, name).toString(), ds->fieldAt(r, key));
    // QComboBox selects its first item by itself when items are added to an empty box; without
    // this line a value would seem chosen from the start.
    box->setCurrentIndex(-1);
}

} // namespace

TFFiltrSt::TFFiltrSt(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FFiltrSt"));
    setWindowTitle(QStringLiteral("Фильтр в справочнике сотрудников"));
    RGFiltr = new QButtonGroup(this);
    RGFiltr->setExclusive(false);   // nothing chosen at first
    auto *grid = new QGridLayout;
    const QStringList items{QStringLiteral("По подразделению"), QStringLiteral("По группе"),
                            QStringLiteral("По типу пользователя")};
    for (int i = 0; i < items.size(); ++i) {
        auto *rb = new QRadioButton(items[i], this);
        // Both kinds of exclusivity have to be off, the group's and the button's own; otherwise a
        // chosen button could not be unchecked again.
        rb->setAutoExclusive(false);
        // The id is the position in items, so the order of the texts has to follow the Criterion
        // enum, as the order of stsItems follows Status.
        RGFiltr->addButton(rb, i);
        grid->addWidget(rb, i, 0);
    }
    ComboDep = new QComboBox(this);
    ComboDep->setObjectName(QStringLiteral("ComboDep"));
    ComboDep->setMaxVisibleItems(14);
    ComboGr = new QComboBox(this);
    ComboGr->setObjectName(QStringLiteral("ComboGr"));
    ComboKind = new QComboBox(this);
    ComboKind->setObjectName(QStringLiteral("ComboKind"));
    SBDep = new QToolButton(this);
    SBDep->setText(QStringLiteral("..."));
    SBDep->setToolTip(QStringLiteral("Поиск в структуре предприятия"));
    grid->addWidget(ComboDep, 0, 1);
    grid->addWidget(SBDep, 0, 2);
    grid->addWidget(ComboGr, 1, 1, 1, 2);
    grid->addWidget(ComboKind, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *sts = new QGroupBox(QStringLiteral("Выбирать пользователей"), this);
    auto *sl = new QVBoxLayout(sts);
    RGSts = new QButtonGroup(this);
    const QStringList stsItems{QStringLiteral("Всех"), QStringLiteral("Заблокированных"),
                               QStringLiteral("Заблокированных с отсрочкой"), QStringLiteral("С пропусками"),
                               QStringLiteral("Без пропусков")};
    for (int i = 0; i < stsItems.size(); ++i) {
        auto *rb = new QRadioButton(stsItems[i], sts);
        RGSts->addButton(rb, i);
        sl->addWidget(rb);
    }
    RGSts->button(All)->setChecked(true);

    BBSet = core::makeButton(this, QStringLiteral("BBSet"), QStringLiteral("Установить - F9"), true);
    BBCancel = core::makeButton(this, QStringLiteral("BBCancel"), QStringLiteral("Отмена - Esc"));
    BBClear = core::makeButton(this, QStringLiteral("BBClear"), QStringLiteral("Очистить"));
    auto *set = new QAction(this);
    set->setShortcut(QKeySequence(Qt::Key_F9));
    // The shortcut works only once the action belongs to the dialog. Esc needs no action, since
    // QDialog rejects on it.
    addAction(set);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(sts);
    lay->addLayout(core::buttonRow({BBClear}, {BBSet, BBCancel}));
    resize(520, 320);

    connect(RGFiltr, &QButtonGroup::idClicked, this, [this](int id) {
        // One criterion at a time; a second click on it clears the choice.
        for (QAbstractButton *b : RGFiltr->buttons())
            if (RGFiltr->id(b) != id)
                b->setChecked(false);
    });
    // activated comes only from the operator, so the index changes made in choose() do not call it
    // again.
    connect(ComboDep, &QComboBox::activated, this, [this] { choose(ByDep); });
    connect(ComboGr, &QComboBox::activated, this, [this] { choose(ByGroup); });
    connect(ComboKind, &QComboBox::activated, this, [this] { choose(ByKind); });
    connect(SBDep, &QToolButton::clicked, this, &TFFiltrSt::SBDepClick);
    connect(BBSet, &QPushButton::clicked, this, &TFFiltrSt::BBSetClick);
    connect(set, &QAction::triggered, this, &TFFiltrSt::BBSetClick);
    connect(BBClear, &QPushButton::clicked, this, &TFFiltrSt::BBClearClick);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    reloadLists();
}

void TFFiltrSt::reloadLists()
{
    fill(ComboDep, MainDM->QDep, QStringLiteral("CODE"), QStringLiteral("NAME"));
    fill(ComboGr, MainDM->QCliGr, QStringLiteral("CODE"), QStringLiteral("NAIM"));
    fill(ComboKind, MainDM->QCliTp, QStringLiteral("CLI_KIND"), QStringLiteral("KIND_OPIS"));
}

// Gives None (-1) when no button is checked, which is what checkedId() returns then.
int TFFiltrSt::criterion() const
{
    return RGFiltr->checkedId();
}

// Has a meaning only when criterion() is not None: without a criterion the expression ends at
// ComboKind. Returns 0 when the box has no selection.
int TFFiltrSt::key() const
{
    const QComboBox *box = criterion() == ByDep ? ComboDep : criterion() == ByGroup ? ComboGr : ComboKind;
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

int TFFiltrSt::status() const
{
    return RGSts->checkedId() < 0 ? All : RGSts->checkedId();
}

// Checks the button of c and empties the boxes of the other criteria. None matches no button id
// and no box, so it clears everything.
void TFFiltrSt::choose(int c)
{
    for (QAbstractButton *b : RGFiltr->buttons())
        b->setChecked(RGFiltr->id(b) == c);
    if (c != ByDep)
        ComboDep->setCurrentIndex(-1);
    if (c != ByGroup)
        ComboGr->setCurrentIndex(-1);
    if (c != ByKind)
        ComboKind->setCurrentIndex(-1);
}

void TFFiltrSt::SBDepClick()
{
    TFFindDep dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // A department missing from the list gives -1, and the earlier choice stays.
    const int i = ComboDep->findData(dlg.CdDep);
    if (i >= 0) {
        ComboDep->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, so the criterion has to be switched by hand.
        choose(ByDep);
    }
}

void TFFiltrSt::BBClearClick()
{
    // The dialog stays open; the cleared filter takes effect for the caller only after BBSetClick
    // accepts.
    choose(None);
    RGSts->button(All)->setChecked(true);
}

void TFFiltrSt::BBSetClick()
{
    static const char16_t *const missing[] = {u"Выберите подразделение!", u"Выберите группу!",
                                              u"Выберите тип пользователя!"};
    // No criterion is a valid answer and leaves just the status. With ByGroup (1) and no group
    // selected, key() is 0 and missing[1] is shown. A key of 0 counts as not chosen.
    if (criterion() >= 0 && key() == 0) {
        core::showInformation(QString::fromUtf16(missing[criterion()]), this);
        return;
    }
    accept();
}
