/*
 * Asks for the database, user and password and stores them in the settings file under the section
 * held in Sect, which has to be set before the guard confirms. The edits start empty and are
 * public, so their first values are the caller's business. BBOKClick ends the dialog as accepted
 * once the writes have gone through; a failed write leaves it open with the typed values still in
 * place.
 */
#include "terminal/TFCParam.h"

#include "common/Scrambler.h"
#include "common/widgets/Messages.h"
#include "terminal/TermGlobals.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace term {

TFCParam::TFCParam(QWidget *parent)
    : QDialog(parent)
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
    // An empty text hides the label again, so the dialog shows no blank line when there is no
    // reason to give.
    m_reason->setText(text);
    m_reason->setVisible(!text.isEmpty());
}

void TFCParam::BBOKClick()
{
    // Without an open settings file there is nothing to write to, and the dialog is accepted
    // straight away.
    if (GIniFile) {
        // The chain stops at the first write that fails, so the keys after it are not attempted.
        // Pressing the button again writes all three from the start.
        const bool ok = GIniFile->writeString(Sect, ini::Database, EBase->text())
            && GIniFile->writeString(Sect, ini::UserName, EUser->text())
            && GIniFile->writeString(Sect, ini::Password, common::XorEncode(EPass->text(), terminalKey()));
        if (!ok) {
            core::showError(QStringLiteral("Не удалось записать файл настроек ") + GIniFile->path(), this);
            return;
        }
    }
    accept();
}

} // namespace term
