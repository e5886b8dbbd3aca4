/*
 * Asks for the database, user and password and writes them to the settings file when confirmed.
 * The caller sets Sect before showing the dialog, because the click handler writes under that
 * section, and puts any starting values into the boxes himself.
 */
#include "core/TFCParam.h"

#include "common/IniFile.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFCParam::TFCParam(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FCParam"));
    setWindowTitle(QStringLiteral("Параметры соединения с БД"));
    auto *text = new QLabel(QStringLiteral("Нет соединения с БД Корвантис!  Укажите параметры подключения:"), this);
    EBase = new QLineEdit(this);
    EBase->setObjectName(QStringLiteral("EBase"));
    EUser = new QLineEdit(this);
    EUser->setObjectName(QStringLiteral("EUser"));
    EPass = new QLineEdit(this);
    EPass->setObjectName(QStringLiteral("EPass"));
    EPass->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("База данных"), EBase);
    form->addRow(QStringLiteral("Пользователь"), EUser);
    form->addRow(QStringLiteral("Пароль"), EPass);

    auto *bOk = new QPushButton(QStringLiteral("Выполнить"), this);
    bOk->setObjectName(QStringLiteral("BBOK"));
    // Enter in one of the boxes confirms the dialog through this button.
    bOk->setDefault(true);
    auto *bExit = new QPushButton(QStringLiteral("Выход"), this);
    bExit->setObjectName(QStringLiteral("BBExit"));
    connect(bOk, &QPushButton::clicked, this, &TFCParam::BBOKClick);
    connect(bExit, &QPushButton::clicked, this, &QDialog::reject);

    QHBoxLayout *buttons = core::buttonRow({}, {bOk, bExit});
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(text);
    lay->addLayout(form);
    lay->addLayout(buttons);
    resize(520, 180);
}

void TFCParam::BBOKClick()
{
    if (GIniFile) {
        // The writes are joined by &&, so the first one that fails stops the rest: when "UserName"
        // fails, "Database" is already written and "Password" keeps its former value. The password
        // passes through EncodeIniPassword first, so the file does not get it as typed.
        const bool ok = GIniFile->writeString(Sect, QStringLiteral("Database"), EBase->text())
            && GIniFile->writeString(Sect, QStringLiteral("UserName"), EUser->text())
            && GIniFile->writeString(Sect, QStringLiteral("Password"), TMainDM::EncodeIniPassword(EPass->text()));
        if (!ok)
            core::showError(QStringLiteral("Не удалось записать файл настроек ") + GIniFile->path(), this);
    }
    accept();
}
