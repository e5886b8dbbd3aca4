/*
 * Takes a card code from the reader or from manual entry and registers the card, gives it to a
 * holder, or tells whose it is. ReaderPolling fills the two code fields and its signals switch the
 * save button. Saving checks that both fields agree and then, depending on FReg, registers a new
 * card or recodes the one of NCli. The settings window and the reader take turns: reading stops
 * before the settings open and resumes afterwards unless manual entry is on.
 */
#include "personnel/TFRegCard.h"

#include "common/CardCode.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "personnel/PassOps.h"
#include "personnel/ReaderPolling.h"
#include "personnel/TFRParam.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace personnel;

TFRegCard::TFRegCard(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FRegCard"));
    setWindowTitle(QStringLiteral("Регистрация карт в системе"));
    core::setHelpContext(this, 110);
    EHex = new QLineEdit(ReaderPolling::noCardText(), this);
    EHex->setObjectName(QStringLiteral("EHex"));
    EHex->setEnabled(false);
    EDec = new QLineEdit(this);
    EDec->setObjectName(QStringLiteral("EDec"));
    EDec->setEnabled(false);
    ChManual = new QCheckBox(QStringLiteral("Ручной ввод"), this);
    ChManual->setObjectName(QStringLiteral("ChManual"));
    BBNastr = core::makeButton(this, QStringLiteral("BBNastr"), QStringLiteral("Настройка"));
    BBSave = core::makeButton(this, QStringLiteral("BBSave"), QStringLiteral("Записать - F9"));
    BBSave->setEnabled(false);
    BBClear = core::makeButton(this, QStringLiteral("BBClear"), QStringLiteral("Очистить - F12"));
    BBTest = core::makeButton(this, QStringLiteral("BBTest"), QStringLiteral("Тест - F5"));
    BBExit = core::makeButton(this, QStringLiteral("BBExit"), QStringLiteral("Выход"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Код карты, hex:"), EHex);
    form->addRow(QStringLiteral("Код карты, dec:"), EDec);
    form->addRow(ChManual);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(core::buttonRow({BBNastr}, {}));
    lay->addLayout(core::buttonRow({BBSave, BBClear, BBTest}, {BBExit}));

    // Each action gives the window a shortcut and, through the context menu policy set below, an
    // entry in its context menu as well.
    auto addKey = [this](const QString &text, Qt::Key key, void (TFRegCard::*slot)()) {
        auto *a = new QAction(text, this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, slot);
    };
    addKey(QStringLiteral("Записать"), Qt::Key_F9, &TFRegCard::BBSaveClick);
    addKey(QStringLiteral("Тест"), Qt::Key_F5, &TFRegCard::BBTestClick);
    addKey(QStringLiteral("Очистить"), Qt::Key_F12, &TFRegCard::BBClearClick);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(BBSave, &QPushButton::clicked, this, &TFRegCard::BBSaveClick);
    connect(BBClear, &QPushButton::clicked, this, &TFRegCard::BBClearClick);
    connect(BBTest, &QPushButton::clicked, this, &TFRegCard::BBTestClick);
    connect(BBNastr, &QPushButton::clicked, this, &TFRegCard::BBNastrClick);
    connect(BBExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ChManual, &QCheckBox::clicked, this, &TFRegCard::ChManualClick);

    Reader = new ReaderPolling(ReaderPolling::Window::RegCard, EHex, EDec, this);
    connect(Reader, &ReaderPolling::codeShown, this, [this] { BBSave->setEnabled(true); });
    connect(Reader, &ReaderPolling::codeForgotten, this, [this] { BBSave->setEnabled(false); });
    // textEdited is sent only for typing, not for setText, so clearing the fields in code doesn't
    // enable the save button again.
    connect(EHex, &QLineEdit::textEdited, this, [this] { BBSave->setEnabled(true); });
    connect(EDec, &QLineEdit::textEdited, this, [this] { BBSave->setEnabled(true); });
    resize(380, 200);

    // The terminal program holds the reader while it runs on this computer: then only manual
    // entry is possible.
    if (!GIniFile || (MainDM && !MainDM->CheckMutex(this)))
        return;
    // Without a port the window stays open, since codes can still be typed by hand.
    if (Reader->StartReading(*GIniFile) == ReaderPolling::Start::NoPort)
        core::showError(QStringLiteral("Порт считывателя не определен! Выполните настройки или воспользуйтесь "
                                       "ручным вводом."),
                        this);
}

void TFRegCard::ChManualClick()
{
    // The box has already changed when clicked arrives, so a refusal by the reader has to put it
    // back. setChecked doesn't send clicked, so this handler isn't run again.
    if (!Reader->ChManualClick(ChManual->isChecked()))
        ChManual->setChecked(!ChManual->isChecked());
}

void TFRegCard::BBNastrClick()
{
    if (!GIniFile)
        return;
    // Reading stops before the settings can change underneath it.
    Reader->StopReading();
    {
        TFRParam dlg(*GIniFile, this);
        dlg.exec();
    }
    // The settings are read again however the window was closed; after a cancel this simply
    // reloads the stored ones.
    Reader->ReadSettings(*GIniFile);
    // In manual mode the reader stays stopped, and a missing port is no reason for a message.
    if (ChManual->isChecked())
        return;
    if (Reader->Prt.isEmpty()) {
        core::showError(QStringLiteral("Порт считывателя не определен!"), this);
        return;
    }
    Reader->OpenReader(true);
}

void TFRegCard::BBClearClick()
{
    // The hex field gets the no-card text while the decimal one becomes empty; that empty field is
    // what makes saving and testing return at once.
    EHex->setText(ReaderPolling::noCardText());
    EDec->clear();
    common::ReaderLine::clear();
    BBSave->setEnabled(false);
}

void TFRegCard::BBSaveClick()
{
    // F9 calls this method directly, even while the button is disabled, so the fields are checked
    // here again.
    if (EHex->text().isEmpty() || EDec->text().isEmpty())
        return;
    const QString hex = EHex->text().trimmed();
    common::ReaderLine::clear();
    BBSave->setEnabled(false);
    // Only a real code is registered: one to eight hexadecimal digits, not 0, and the decimal
    // field saying the same number.
    const std::optional<qint64> code = passes::codeFromHex(hex);
    const std::optional<qint32> dec = common::DecimalCode(EDec->text());
    // For example, hex 1F with decimal 31 goes on, while 1F with 32 is rejected and both fields
    // are cleared.
    if (!code || !dec || *dec != *code) {
        core::showError(QStringLiteral("Неверный код карты! Запись не возможна."), this);
        BBClearClick();
        return;
    }
    db::Connection &conn = MainDM->pFIBdbUrv;
    db::Transaction tr(conn);
    // After registering, the window stays open for the next card; recoding concerns a single
    // holder, so the window closes when it is done.
    bool closeAfter = !FReg;
    try {
        db::TransactionGuard guard(tr);
        if (FReg)
            passes::registerCard(conn, tr, *code, hex, common::now().date());
        else
            passes::recodeCard(conn, tr, NCli, *code, hex);
        // Reached only when the operation above didn't throw.
        guard.commit();
    } catch (const passes::Refused &r) {
        core::showWarning(r.text(), this);
    } catch (const std::exception &e) {
        // A database error carries a text meant for the user; other exceptions offer only what().
        const auto *dbe = dynamic_cast<const db::Error *>(&e);
        core::showError(QStringLiteral("Ошибка при регистрации карты! ")
                            + (dbe ? dbe->userText() : QString::fromUtf8(e.what())),
                        this);
        closeAfter = false;
    }
    // Runs after a failure too, so the same code must be read or typed again before another
    // attempt.
    BBClearClick();
    if (closeAfter)
        accept();
}

// Only looks the card up and changes nothing in the database. The search uses the decimal field
// alone; if that isn't a valid code, the answer is the same as for an unknown card.
void TFRegCard::BBTestClick()
{
    if (EHex->text().isEmpty() || EDec->text().isEmpty())
        return;
    common::ReaderLine::clear();
    const std::optional<qint32> dec = common::DecimalCode(EDec->text());
    try {
        const std::optional<passes::CardRow> card =
            dec ? passes::findCard(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, *dec) : std::nullopt;
        if (!card) {
            // Lost and free cards have rows of their own, marked by a special value in fName, so
            // both must be ruled out before the row is read as a person's.
            core::showInformation(QStringLiteral("Карта не зарегистрирована в системе."), this);
        } else if (card->fName == passes::LostCardName) {
            core::showInformation(QStringLiteral("Эта карта числится как утерянная (неисправная)."), this);
        } else if (card->fName == passes::FreeCardName) {
            core::showInformation(QStringLiteral("Это свободная карта."), this);
        } else {
            // The holder's name is looked up first; if none is found, the name parts kept in the
            // card's row are shown instead.
            QString fio = passes::holderName(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, card->n);
            if (fio.isEmpty())
                fio = card->fName + QLatin1Char(' ') + card->sName + QLatin1Char(' ') + card->mName;
            core::showInformation(QStringLiteral("Владелец карты ") + fio, this);
        }
    } catch (const std::exception &e) {
        const auto *dbe = dynamic_cast<const db::Error *>(&e);
        core::showError(dbe ? dbe->userText() : QString::fromUtf8(e.what()), this);
    }
}
