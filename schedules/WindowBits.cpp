/*
 * Small helpers shared by dialogs: a pair of search commands, navigator hints, and a drop-down of
 * employees. The drop-down functions share the data module's list QSt, and they rely on a row of
 * the combo being the same row of QSt.
 */
#include "schedules/WindowBits.h"

#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QToolButton>

namespace schedules {

std::pair<QPushButton *, QPushButton *> addFindButtons(QDialog *dlg, const std::function<void()> &onFind,
                                                       const std::function<void()> &onStop)
{
    QPushButton *find = core::makeButton(dlg, QStringLiteral("BBFind"), QStringLiteral("Найти - Ctrl+F"), true);
    QPushButton *stop = core::makeButton(dlg, QStringLiteral("BBStop"), QStringLiteral("Отмена - Esc"));
    dlg->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *aFind = new QAction(QStringLiteral("Найти"), dlg);
    aFind->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    auto *aStop = new QAction(QStringLiteral("Отмена"), dlg);
    // An Esc shortcut on the dialog takes the key before QDialog does, so onStop runs instead of
    // the dialog simply closing.
    aStop->setShortcut(QKeySequence(Qt::Key_Escape));
    dlg->addActions({aFind, aStop});
    // Using dlg as the context ends the connections when the dialog is destroyed, so the callbacks
    // can't run after that.
    QObject::connect(find, &QPushButton::clicked, dlg, onFind);
    QObject::connect(aFind, &QAction::triggered, dlg, onFind);
    QObject::connect(stop, &QPushButton::clicked, dlg, onStop);
    QObject::connect(aStop, &QAction::triggered, dlg, onStop);
    return {find, stop};
}

void setNavigatorHints(core::DbNavigator *nav, const QString &insertHint, const QString &deleteHint)
{
    const QList<std::pair<core::DbNavigator::Button, QString>> hints = {
        {core::DbNavigator::Insert, insertHint},
        {core::DbNavigator::Delete, deleteHint},
        {core::DbNavigator::Edit, QStringLiteral("Редактировать запись")},
        {core::DbNavigator::Post, QStringLiteral("Сохранить изменения")},
        {core::DbNavigator::Cancel, QStringLiteral("Отменить изменения")}};
    // A navigator may lack some of these buttons, and those are skipped.
    for (const auto &[button, hint] : hints)
        if (QToolButton *b = nav->button(button))
            b->setToolTip(hint);
}

bool bindEmployeeCombo(QComboBox *combo)
{
    combo->setMaxVisibleItems(14);
    combo->setMinimumWidth(320);
    if (!MainDM)
        return false;
    // Stays false when the list was already open, so the caller won't close a list that others are
    // using.
    bool opened = false;
    if (!MainDM->QSt->isOpen()) {
        MainDM->QSt->open();
        opened = true;
    }
    combo->setModel(MainDM->QSt);
    // If FIO isn't found the index is -1, and the first column is shown instead.
    combo->setModelColumn(qMax(0, MainDM->QSt->fieldIndex(QStringLiteral("FIO"))));
    // setModel() picks the first row by itself, so the choice is cleared afterwards.
    combo->setCurrentIndex(-1);
    return opened;
}

int comboEmployee(const QComboBox *combo)
{
    const int row = combo->currentIndex();
    if (row < 0 || !MainDM || !MainDM->QSt->isOpen())
        return -1;
    // An employee row without a USER_ID counts as no choice.
    const QVariant v = MainDM->QSt->fieldAt(row, QStringLiteral("USER_ID"));
    return v.isNull() ? -1 : v.toInt();
}

void setComboEmployee(QComboBox *combo, int userId)
{
    int row = -1;
    if (MainDM && MainDM->QSt->isOpen())
        for (int i = 0; i < MainDM->QSt->recordCount(); ++i)
            if (MainDM->QSt->fieldAt(i, QStringLiteral("USER_ID")).toInt() == userId) {
                row = i;
                break;
            }
    // An unknown userId or a closed list leaves row at -1, which clears the choice.
    combo->setCurrentIndex(row);
}

} // namespace schedules
