/*
 * Checks an operator's name and password against the rows of the operator data set and, on
 * success, copies the chosen row into the global operator variables. The constructor fills the
 * name list, the first show preselects the name kept in the ini file, and each click on the
 * connect button is one attempt. The destructor closes the data set, so its rows can be relied on
 * only while the dialog lives. runLogin wraps all of this into one true or false answer for the
 * callers.
 */
#include "core/TFInitCli.h"

#include "common/IniFile.h"
#include "common/widgets/FormPlacement.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "core/IniKeys.h"
#include "core/Login.h"
#include "common/widgets/Messages.h"
#include "core/Rights.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kNick = QStringLiteral("NICKNAME");
}

TFInitCli::TFInitCli(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FInitCli"));
    setWindowTitle(QStringLiteral("Подключение к базе данных"));
    core::setHelpContext(this, 101);

    ComboSt = new QComboBox(this);
    ComboSt->setObjectName(QStringLiteral("ComboSt"));
    core::limitDropDown(ComboSt, 14);
    EPass = new QLineEdit(this);
    EPass->setObjectName(QStringLiteral("EPass"));
    EPass->setEchoMode(QLineEdit::Password);
    EPass->setMaxLength(core::operators::PasswordMaxLength);
    BBConnect = core::makeButton(this, QStringLiteral("BBConnect"), QStringLiteral("Подключиться"), true);
    BBCancel = core::makeButton(this, QStringLiteral("BBCancel"), QStringLiteral("Отмена"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Имя:"), ComboSt);
    form->addRow(QStringLiteral("Пароль:"), EPass);
    QHBoxLayout *buttons = core::buttonRow({}, {BBConnect, BBCancel});
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    resize(360, 130);

    connect(BBConnect, &QPushButton::clicked, this, &TFInitCli::BBConnectClick);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the password box reaches the dialog, which clicks its default button
    // "Подключиться"; a handler of the box's own would make it a second attempt.

    if (MainDM) {
        if (!MainDM->QOperator->isOpen())
            MainDM->QOperator->open();
        // The item data is the row number in QOperator, not the operator's code. BBConnectClick
        // goes back to that row, so QOperator must not be reopened or sorted differently while the
        // dialog is up.
        for (int r = 0; r < MainDM->QOperator->recordCount(); ++r)
            ComboSt->addItem(MainDM->QOperator->fieldAt(r, kNick).toString(), r);
    }
    // A combo box selects its first item by itself when it is filled; -1 undoes that until
    // showEvent makes the real choice.
    ComboSt->setCurrentIndex(-1);
    Count = 0;
}

TFInitCli::~TFInitCli()
{
    // This closes QOperator even if it was already open before the dialog, so a caller that needs
    // its rows afterwards has to open it again.
    if (MainDM)
        MainDM->QOperator->close();
}

void TFInitCli::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can receive further show events; without the flag a later one would replace the
    // name the operator has already picked.
    if (m_shown)
        return;
    m_shown = true;
    const QString stored = GIniFile ? GIniFile->readString(core::ini::LoginTimeKeeper.section(),
                                                           core::ini::LoginTimeKeeper.key())
                                    : QString();
    if (stored.isEmpty()) {
        ComboSt->setCurrentIndex(ComboSt->count() > 0 ? 0 : -1);
    } else {
        // Exact match; a name that no operator bears any more leaves the box empty.
        ComboSt->setCurrentIndex(ComboSt->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    EPass->setFocus();
}

void TFInitCli::BBConnectClick()
{
    const int idx = ComboSt->currentIndex();
    // The index is -1 when the remembered name found no match or the list is empty. Returning here
    // does not count as an attempt.
    if (idx < 0 || !MainDM) {
        core::showInformation(QStringLiteral("Оператор не выбран!"), this);
        return;
    }
    const int row = ComboSt->itemData(idx).toInt();
    db::DataSet *q = MainDM->QOperator;
    const QString nick = q->fieldAt(row, kNick).toString();
    // Remembered before the check, so that a failed attempt also preselects the name next time.
    if (GIniFile)
        GIniFile->writeString(core::ini::LoginTimeKeeper.section(), core::ini::LoginTimeKeeper.key(), nick);

    const QString typed = EPass->text();
    const auto outcome = m_attempts.check(q->fieldAt(row, QStringLiteral("PASSW")).toString(), typed);
    // Count only mirrors the counter inside m_attempts, which belongs to this dialog, so a new
    // dialog starts with a new counter.
    Count = m_attempts.count();
    if (outcome != core::operators::LoginAttempts::Outcome::Accepted) {
        // The next attempt starts from an empty box, not after the wrong password.
        EPass->clear();
        EPass->setFocus();
        core::showInformation(QStringLiteral("Неверный пароль!"), this);
        if (outcome == core::operators::LoginAttempts::Outcome::WrongLast)
            reject();
        return;
    }
    EPass->clear();
    // All globals come from the same row and are set before accept(), because TFMain::SetRights
    // reads GOperCode, GRights and GOperDeps once runLogin has returned true.
    GOperNick = nick;
    GOperShortName = core::rights::shortName(q->fieldAt(row, QStringLiteral("F_NAME")).toString(),
                                             q->fieldAt(row, QStringLiteral("S_NAME")).toString(),
                                             q->fieldAt(row, QStringLiteral("M_NAME")).toString());
    GRights = core::operators::decodeRights(q->fieldAt(row, QStringLiteral("PRIV")).toString());
    GOperCode = q->fieldAt(row, QStringLiteral("CODE")).toInt();
    GOperDeps = q->fieldAt(row, QStringLiteral("DEP")).toString();
    accept();
}

namespace core {

// When the result is false the operator globals are unchanged, and TFMain::NRegClick relies on
// that when it simply returns.
bool runLogin(QWidget *parent)
{
    TFInitCli dlg(parent);
    // At start-up the main window is not shown yet: the dialog goes to the screen's middle.
    if (!parent || !parent->isVisible())
        centreOnScreen(&dlg);
    return dlg.exec() == QDialog::Accepted;
}

} // namespace core
