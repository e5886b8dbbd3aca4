/*
 * Edits one operator in a two-page dialog: names, nick, password and departments on the first
 * page, a check box for each right on the second. loadOperator fills the widgets and then keeps a
 * base, the stored row together with the edit the untouched widgets give. typed() turns the
 * widgets back into an edit, which BBSaveClick checks and hands to add or save. Rights and
 * departments are also kept as stored, because the widgets cannot show each stored letter or
 * department. The caller sets InsMod or calls loadOperator before showing the dialog.
 */
#include "core/TFAttrOper.h"

#include "common/IniFile.h"
#include "common/Refused.h"
#include "common/Scrambler.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/Operators.h"
#include "core/Rights.h"
#include "core/TFFindDep.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The length limit sits in the box itself, so it holds for typed text and for setText() alike: a
// longer stored value is shown cut to maxLength, and typed() returns the cut text.
QLineEdit *makeEdit(QWidget *parent, const QString &name, int maxLength, bool masked = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

TFAttrOper::TFAttrOper(QWidget *parent)
    : QDialog(parent)
{
    using namespace core::operators;
    setObjectName(QStringLiteral("FAttrOper"));
    setWindowTitle(QStringLiteral("Свойства табельщика"));
    core::setHelpContext(this, 109);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // First page: the operator and his departments.
    auto *attrs = new QWidget;
    attrs->setObjectName(QStringLiteral("TSAttr"));
    core::setHelpContext(attrs, 12);
    EF_Name = makeEdit(attrs, QStringLiteral("EF_Name"), NameMaxLength);
    ES_Name = makeEdit(attrs, QStringLiteral("ES_Name"), NameMaxLength);
    EM_Name = makeEdit(attrs, QStringLiteral("EM_Name"), NameMaxLength);
    ENick = makeEdit(attrs, QStringLiteral("ENick"), NickMaxLength);
    // eventFilter() sees the events of the nick box only because of this call; it proposes a nick
    // from the surname there.
    ENick->installEventFilter(this);
    EPass = makeEdit(attrs, QStringLiteral("EPass"), PasswordMaxLength, true);
    EPass2 = makeEdit(attrs, QStringLiteral("EPass2"), PasswordMaxLength, true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Фамилия:"), EF_Name);
    form->addRow(QStringLiteral("Имя:"), ES_Name);
    form->addRow(QStringLiteral("Отчество:"), EM_Name);
    form->addRow(QStringLiteral("Имя в системе:"), ENick);
    form->addRow(QStringLiteral("Введите пароль:"), EPass);
    form->addRow(QStringLiteral("Подтвердите пароль:"), EPass2);

    ChAllDep = new QCheckBox(QStringLiteral("Разрешить работу со всеми подразделениями"), attrs);
    ChAllDep->setObjectName(QStringLiteral("ChAllDep"));
    auto *depBox = new QGroupBox(QStringLiteral(" Список подотчетных подразделений "), attrs);
    LDep = new QListWidget(depBox);
    LDep->setObjectName(QStringLiteral("LDep"));
    SBAddDep = new QPushButton(QStringLiteral("Добавить"), depBox);
    SBAddDep->setObjectName(QStringLiteral("SBAddDep"));
    SBDelDep = new QPushButton(QStringLiteral("Удалить"), depBox);
    SBDelDep->setObjectName(QStringLiteral("SBDelDep"));
    auto *depButtons = new QVBoxLayout;
    depButtons->addWidget(SBAddDep);
    depButtons->addWidget(SBDelDep);
    depButtons->addStretch(1);
    auto *depLay = new QHBoxLayout(depBox);
    depLay->addWidget(LDep, 1);
    depLay->addLayout(depButtons);

    auto *attrLay = new QVBoxLayout(attrs);
    attrLay->addLayout(form);
    attrLay->addWidget(ChAllDep);
    attrLay->addWidget(depBox, 1);
    PageControl->addTab(attrs, QStringLiteral("Атрибуты"));

    // Second page: the rights check boxes in their groups.
    auto *rightsPage = new QWidget;
    rightsPage->setObjectName(QStringLiteral("TSRights"));
    core::setHelpContext(rightsPage, 13);
    auto *grid = new QGridLayout(rightsPage);
    const QStringList groups = core::rights::groups();
    for (int g = 0; g < groups.size(); ++g) {
        auto *box = new QGroupBox(groups.at(g), rightsPage);
        auto *lay = new QVBoxLayout(box);
        // All boxes are walked once for each group, so the boxes of a group keep the order of
        // boxes(). The letter becomes part of the object name and the key in m_boxes, through
        // which loading and typed() reach the check box.
        for (const auto &rb : core::rights::boxes()) {
            if (rb.group != groups.at(g))
                continue;
            auto *ch = new QCheckBox(rb.caption, box);
            ch->setObjectName(QStringLiteral("Ch") + rb.letter);
            lay->addWidget(ch);
            m_boxes.insert(rb.letter, ch);
        }
        lay->addStretch(1);
        // Groups fill two columns row by row: group 0 goes to (0,0), group 1 to (0,1), group 2 to
        // (1,0).
        grid->addWidget(box, g / 2, g % 2);
    }
    PageControl->addTab(rightsPage, QStringLiteral("Возможности"));

    BBSave = core::makeButton(this, QStringLiteral("BBSave"), QStringLiteral("Сохранить"), true);
    BBExit = core::makeButton(this, QStringLiteral("BBExit"), QStringLiteral("Выход"));
    QHBoxLayout *buttons = core::buttonRow({}, {BBSave, BBExit});
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(PageControl, 1);
    lay->addLayout(buttons);
    resize(560, 520);

    // toggled comes only when the state really changes, also when the code changes it;
    // loadOperator therefore calls the slot itself as well.
    connect(ChAllDep, &QCheckBox::toggled, this, &TFAttrOper::ChAllDepClick);
    connect(SBAddDep, &QPushButton::clicked, this, &TFAttrOper::SBAddDepClick);
    connect(SBDelDep, &QPushButton::clicked, this, &TFAttrOper::SBDelDepClick);
    connect(BBSave, &QPushButton::clicked, this, &TFAttrOper::BBSaveClick);
    connect(BBExit, &QPushButton::clicked, this, &QDialog::reject);

    // The departments the editing operator sees.
    if (MainDM) {
        // These codes go to composeDeps along with the listed ones. They tell a department that
        // was taken off the list from one that was never shown to the editing operator.
        db::DataSet *qdep = MainDM->QDep;
        if (!qdep->isOpen())
            qdep->open();
        for (int r = 0; r < qdep->recordCount(); ++r)
            m_visibleDeps.insert(qdep->fieldAt(r, QStringLiteral("CODE")).toInt());
    }
    PageControl->setCurrentIndex(0);
}

TFAttrOper::~TFAttrOper() = default;

// Both failing exits come before the first assignment, so on false the dialog keeps what it held.
// Code 0 in the loaded operator means that no row was found.
bool TFAttrOper::loadOperator(int code)
{
    if (!MainDM)
        return false;
    const core::operators::Operator o = core::operators::load(MainDM->pFIBdbUrv, code);
    if (o.code == 0)
        return false;
    CdOper = o.code;
    InsMod = false;
    EF_Name->setText(o.fName);
    ES_Name->setText(o.sName);
    EM_Name->setText(o.mName);
    ENick->setText(o.nick);
    EPass->clear();
    EPass2->clear();

    // The whole stored text is kept beside the check boxes, since a letter without a box would
    // otherwise be lost when typed() composes the rights again.
    m_storedRights = o.rights;
    const QSet<QChar> checked = core::rights::checkedLetters(o.rights);
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setChecked(checked.contains(it.key()));

    m_storedDeps = o.deps;
    LDep->clear();
    // One special text stands for all departments. It sets the check box and leaves the list empty
    // instead of listing each department.
    if (o.deps == core::rights::allRightsText()) {
        ChAllDep->setChecked(true);
    } else {
        ChAllDep->setChecked(false);
        db::DataSet *qdep = MainDM->QDep;
        // A stored code that QDep does not hold gets no line in the list, but it stays in
        // m_storedDeps, from which composeDeps can take it again. locate() moves the current row
        // of the shared QDep, and the name is then read from that row.
        for (int c : core::deps::numericElements(o.deps)) {
            if (qdep->locate(QStringLiteral("CODE"), c))
                addDepartment(c, qdep->field(QStringLiteral("NAME")).toString());
        }
    }
    // Needed when the check box already had the loaded state: no toggled signal comes then, and
    // the list and its buttons would keep their former enabled state.
    ChAllDepClick();
    // Must stay the last step: typed() reads CdOper, InsMod, the widgets and both stored texts.
    // Taken earlier, the base would differ from the untouched dialog and loaded values would look
    // like changes by the user.
    m_base = core::operators::EditBase{o, typed()};
    return true;
}

core::operators::OperatorEdit TFAttrOper::typed() const
{
    core::operators::OperatorEdit e;
    // A new operator goes out with code 0, the value that means "no such operator", whatever
    // CdOper holds at that moment.
    e.code = InsMod ? 0 : CdOper;
    e.fName = EF_Name->text();
    e.sName = ES_Name->text();
    e.mName = EM_Name->text();
    e.nick = ENick->text();
    e.password = EPass->text();
    QSet<QChar> checked;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        if (it.value()->isChecked())
            checked.insert(it.key());
    // Rights and departments are composed from what is shown plus what was stored; the check boxes
    // and the list alone would drop the parts the dialog cannot show.
    e.rights = core::rights::composeRights(checked, m_storedRights);
    e.deps = core::deps::composeDeps(ChAllDep->isChecked(), listedCodes(), m_storedDeps, m_visibleDeps);
    return e;
}

QList<int> TFAttrOper::listedCodes() const
{
    QList<int> out;
    for (int i = 0; i < LDep->count(); ++i)
        out.append(LDep->item(i)->data(Qt::UserRole).toInt());
    return out;
}

void TFAttrOper::addDepartment(int code, const QString &name)
{
    // Giving LDep as the parent appends the item and makes the list its owner. The code travels in
    // the item's user data, so lines and codes cannot get out of step.
    auto *item = new QListWidgetItem(name, LDep);
    item->setData(Qt::UserRole, code);
}

void TFAttrOper::ChAllDepClick()
{
    const bool list = !ChAllDep->isChecked();
    LDep->setEnabled(list);
    SBAddDep->setEnabled(list);
    SBDelDep->setEnabled(list);
}

bool TFAttrOper::eventFilter(QObject *watched, QEvent *event)
{
    // Entering an empty nick box proposes the surname, cut to the nick's length. A nick already
    // present is left alone, and the event goes on to the base class so that focus works as usual.
    if (watched == ENick && event->type() == QEvent::FocusIn && ENick->text().isEmpty()
        && !EF_Name->text().isEmpty())
        ENick->setText(EF_Name->text().left(core::operators::NickMaxLength));
    return QDialog::eventFilter(watched, event);
}

void TFAttrOper::SBAddDepClick()
{
    TFFindDep dlg(this);
    if (dlg.exec() != QDialog::Accepted || !MainDM)
        return;
    const QString parents = MainDM->FindDepParents(dlg.CdDep);
    // One listed code among the parents is enough to refuse, since that department already covers
    // the chosen one. Only this direction is tested: adding a parent leaves its listed
    // subdepartments in place.
    for (int code : listedCodes()) {
        if (TMainDM::FindInStr(parents, QString::number(code))) {
            core::showInformation(QStringLiteral("Нет необходимости добавлять подразделение \"") + dlg.NDep
                                      + QStringLiteral("\" в список, т.к. в него уже включено вышестоящее подразделение."),
                                  this);
            return;
        }
    }
    addDepartment(dlg.CdDep, dlg.NDep);
}

void TFAttrOper::SBDelDepClick()
{
    const QList<QListWidgetItem *> selected = LDep->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem *item = selected.first();
    if (!core::askYesNo(QStringLiteral("Удалить подразделение \"") + item->text() + QStringLiteral("\"из списка?"), this))
        return;
    // Deleting the item also takes it out of the list widget. The database learns of it only
    // through "Сохранить".
    delete item;
}

void TFAttrOper::BBSaveClick()
{
    // The edit is taken once, so the check, the nick test and the write all work on the same
    // values.
    const core::operators::OperatorEdit e = typed();
    const QString refused = core::operators::checkEdit(e, EPass2->text());
    if (!refused.isEmpty()) {
        core::showInformation(refused, this);
        return;
    }
    if (!MainDM)
        return;
    try {
        // The operator's own code goes along with the nick; for a new operator it is 0.
        if (core::operators::nickTaken(MainDM->pFIBdbUrv, e.nick, e.code)) {
            core::showInformation(QStringLiteral("Имя в системе \"") + e.nick.trimmed()
                                      + QStringLiteral("\" уже есть у другого табельщика! Сохранение невозможно."),
                                  this);
            return;
        }
        // An operator being edited was loaded, and his base with him; none: he is not there.
        const int code = InsMod   ? core::operators::add(MainDM->pFIBdbUrv, e)
                         : m_base ? core::operators::save(MainDM->pFIBdbUrv, e, *m_base)
                                  : 0;
        if (code == 0) {
            core::showError(QStringLiteral("Табельщик не найден в базе данных! Сохранение невозможно."), this);
            return;
        }
        // From here CdOper names the stored row, for a new operator too, and the caller reads it
        // after Accepted.
        CdOper = code;
    } catch (const common::Refused &r) {
        core::showWarning(r.text(), this);
        // What the other administrator stored is now known: the next "Сохранить" writes what
        // is typed here over it.
        try {
            // Only the stored half of the base is renewed. The half with the edit as loaded stays,
            // so what the user changed still counts as changed. The dialog stays open with his
            // input.
            const core::operators::Operator now = core::operators::load(MainDM->pFIBdbUrv, CdOper);
            if (m_base && now.code != 0)
                m_base->stored = now;
        } catch (const std::exception &) {
            // The next save reads the row again and says what it finds.
        }
        return;
    } catch (const std::exception &ex) {
        core::reportException(ex);
        return;
    }
    // The typed password does not stay in the boxes of a closed dialog that the caller may still
    // hold.
    EPass->clear();
    EPass2->clear();
    accept();
}
