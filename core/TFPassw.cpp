/*
 * Takes a new password typed twice and stores it for the operator in GOperCode. BBSaveClick() runs
 * its checks in order, and the window closes as accepted only after setPassword() has succeeded;
 * otherwise it stays open for another try.
 */
#include "core/TFPassw.h"

#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/Operators.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFPassw::TFPassw(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FPassw"));
    setWindowTitle(QStringLiteral("Смена пароля"));
    core::setHelpContext(this, 102);

    auto makePass = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setEchoMode(QLineEdit::Password);
        // QLineEdit also cuts pasted text to this length, in both fields alike.
        e->setMaxLength(core::operators::PasswordMaxLength);
        return e;
    };
    EPass = makePass(QStringLiteral("EPass"));
    EPass2 = makePass(QStringLiteral("EPass2"));
    BBSave = core::makeButton(this, QStringLiteral("BBSave"), QStringLiteral("Сохранить"), true);
    BBExit = core::makeButton(this, QStringLiteral("BBExit"), QStringLiteral("Выход"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Введите пароль:"), EPass);
    form->addRow(QStringLiteral("Подтвердите пароль:"), EPass2);
    QHBoxLayout *buttons = core::buttonRow({}, {BBSave, BBExit});
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);

    connect(BBSave, &QPushButton::clicked, this, &TFPassw::BBSaveClick);
    connect(BBExit, &QPushButton::clicked, this, &QDialog::reject);
}

TFPassw::~TFPassw() = default;

void TFPassw::BBSaveClick()
{
    // Trimming serves this test only: three spaces are refused as empty, but " ab" passes and is
    // handed on with its leading space.
    if (EPass->text().trimmed().isEmpty()) {
        core::showInformation(QStringLiteral("Пароль не может быть пустым! Сохранение невозможно."), this);
        return;
    }
    if (EPass->text() != EPass2->text()) {
        core::showInformation(QStringLiteral("Пароль не подтверждён! Сохранение невозможно."), this);
        return;
    }
    if (!MainDM)
        return;
    try {
        // A false result means that no operator has this code, which gets its own message;
        // database errors arrive as exceptions and are reported below.
        if (!core::operators::setPassword(MainDM->pFIBdbUrv, GOperCode, EPass->text())) {
            core::showError(QStringLiteral("Табельщик не найден в базе данных! Сохранение невозможно."), this);
            return;
        }
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    // Reached only after a successful save; a refusal or an error leaves both fields as typed.
    EPass->clear();
    EPass2->clear();
    accept();
}
