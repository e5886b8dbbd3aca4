/*
 * Lets the guard pick one employee by name. The constructor reads PERSONNEL into the combo box,
 * with the name as the text and USER_ID as the item's data; bbFindClick then looks the typed text
 * up in that list, without another query, and leaves the id in UID. UID stays 0 until a choice has
 * been confirmed.
 */
#include "terminal/TFFind.h"

#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "db/FullName.h"
#include "db/Query.h"
#include "terminal/OnScreenKeyboard.h"
#include "terminal/ServerWaitNote.h"
#include "terminal/TMainDM.h"

#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace term {

TFFind::TFFind(TMainDM &dm, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FFind"));
    setWindowTitle(QStringLiteral("Поиск"));
    core::setHelpContext(this, 107);
    auto *group = new QGroupBox(QStringLiteral("Выберите ФИО"), this);
    ComboSt = new QComboBox(group);
    ComboSt->setObjectName(QStringLiteral("ComboSt"));
    ComboSt->setEditable(true);
    // Typed text serves as a filter; without this policy Enter would add it to the list as a new
    // entry with no USER_ID.
    ComboSt->setInsertPolicy(QComboBox::NoInsert);
    ComboSt->setMaxVisibleItems(12);
    // The completer exists once the box is editable, so setEditable has to come first. Matching
    // anywhere in the name lets a first name find the person too, and that needs the popup, since
    // inline completion can only continue the text from its start.
    ComboSt->completer()->setFilterMode(Qt::MatchContains);
    ComboSt->completer()->setCompletionMode(QCompleter::PopupCompletion);
    ComboSt->setMinimumWidth(420);
    SBKeyB = new QToolButton(group);
    SBKeyB->setObjectName(QStringLiteral("SBKeyB"));
    SBKeyB->setText(QStringLiteral("⌨"));
    SBKeyB->setToolTip(QStringLiteral("Вызвать экранную клавиатуру"));
    auto *g = new QHBoxLayout(group);
    g->addWidget(ComboSt, 1);
    g->addWidget(SBKeyB);

    bbFind = new QPushButton(QStringLiteral("Найти"), this);
    bbFind->setObjectName(QStringLiteral("bbFind"));
    bbFind->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbFind);
    buttons->addWidget(cancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(group);
    lay->addLayout(buttons);

    connect(bbFind, &QPushButton::clicked, this, &TFFind::bbFindClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SBKeyB, &QToolButton::clicked, this, [this] { startOnScreenKeyboard(this); });

    // QSt: every employee by name. The guard waits for it: he may stop a wait for a server
    // that does not answer.
    try {
        // It lives as long as the try block, so it has ended before the error box below opens.
        const TMainDM::Patience patience(dm, askStopIn(this));
        // A person without a surname (or any other part) is listed by the parts he has.
        db::Query q(dm.pFIBdbUrv, dm.pFIBTrUrvSel,
                    QStringLiteral("select ") + db::fullNameSql()
                        + QStringLiteral(" FIO, USER_ID from PERSONNEL order by F_NAME, S_NAME"));
        q.exec();
        while (q.next())
            ComboSt->addItem(q.value(0).toString().trimmed(), q.value(1));
    } catch (const db::Error &e) {
        // The error stays inside the constructor: the dialog still opens, with the rows read
        // before the failure.
        core::showError(core::withReason(QStringLiteral("Не удалось прочитать список сотрудников!"), e), this);
    }
    // The first row becomes current as soon as the list is filled. Clearing it keeps an immediate
    // Enter from picking that person.
    ComboSt->setCurrentIndex(-1);
    ComboSt->clearEditText();
}

void TFFind::bbFindClick()
{
    // MatchFixedString compares the whole text without regard to case. The entries were trimmed
    // when loaded, so the typed text is trimmed to match.
    const int idx = ComboSt->findText(ComboSt->currentText().trimmed(), Qt::MatchFixedString);
    // The test for empty text is needed besides the index: an entry whose name came out blank
    // would match an empty field.
    if (ComboSt->currentText().trimmed().isEmpty() || idx < 0) {
        core::showInformation(QStringLiteral("Выберите сотрудника!"), this);
        return;
    }
    UID = ComboSt->itemData(idx).toInt();
    accept();
}

} // namespace term
