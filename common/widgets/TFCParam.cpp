/*
 * Builds a form of three text fields and stores what was typed when the operator confirms. The
 * constructor only lays out the widgets and leaves the fields empty, so the caller fills in any
 * starting values. Confirming runs BBOKClick, which ends in accept(); the exit button goes
 * straight to reject() and writes nothing.
 */
#include "common/widgets/TFCParam.h"

#include "common/IniFile.h"
#include "common/widgets/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The settings file is kept as a plain pointer and not deleted here, so it must outlive the
// dialog.
TFCParam::TFCParam(common::IniFile *ini, Scrambler scramble, QWidget *parent)
    : QDialog(parent)
    , m_ini(ini)
    , m_scramble(std::move(scramble))
{
    setObjectName(QStringLiteral("FCParam"));
    setWindowTitle(QStringLiteral("Параметры соединения с БД"));
    auto *text = new QLabel(QStringLiteral("Нет соединения с БД Корвантис!  Укажите параметры подключения:"), this);
    m_reason = new QLabel(this);
    m_reason->setWordWrap(true);
    m_reason->setStyleSheet(QStringLiteral("color: maroon;"));
    m_reason->hide();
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
    // Enter pressed in one of the fields acts as a click on this button.
    bOk->setDefault(true);
    auto *bExit = new QPushButton(QStringLiteral("Выход"), this);
    bExit->setObjectName(QStringLiteral("BBExit"));
    connect(bOk, &QPushButton::clicked, this, &TFCParam::BBOKClick);
    connect(bExit, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bOk);
    buttons->addWidget(bExit);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(text);
    lay->addWidget(m_reason);
    lay->addLayout(form);
    lay->addLayout(buttons);
    resize(560, 200);
}

void TFCParam::setReason(const QString &text)
{
    m_reason->setText(text);
    // A hidden label takes no room in the layout, so an empty reason leaves no gap above the
    // fields.
    m_reason->setVisible(!text.isEmpty());
}

void TFCParam::BBOKClick()
{
    // With no settings file nothing is stored and the dialog is simply accepted.
    if (m_ini) {
        // Sect is read only now, so it must be set before the click. The && chain stops at the
        // first write that fails: if the user name fails, the password is neither scrambled nor
        // written.
        const bool ok = m_ini->writeString(Sect, QStringLiteral("Database"), EBase->text())
            && m_ini->writeString(Sect, QStringLiteral("UserName"), EUser->text())
            && m_ini->writeString(Sect, QStringLiteral("Password"), m_scramble(EPass->text()));
        if (!ok) {
            // Connecting again with the old settings would only bring the dialog back.
            core::showError(QStringLiteral("Не удалось записать файл настроек ") + m_ini->path(), this);
            return;
        }
    }
    accept();
}
