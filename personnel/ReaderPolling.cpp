#include "personnel/ReaderPolling.h"

#include "common/CardCode.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "common/ReaderLink.h"
#include "common/ReaderSettings.h"
#include "common/widgets/Messages.h"
#include "core/WindowParts.h"

#include <QEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QTimer>

namespace personnel {

ReaderPolling::ReaderPolling(Window window, QLineEdit *EHex, QLineEdit *EDec, QWidget *owner)
    : QObject(owner), Timer1(new QTimer(this)), m_window(window), m_hex(EHex), m_dec(EDec), m_owner(owner)
{
    Timer1->setInterval(defaultTimeOut());
    DHold = common::HoldInterval(common::DefaultReaderHoldMs);
    connect(Timer1, &QTimer::timeout, this, &ReaderPolling::Timer1Timer);

    m_hex->installEventFilter(this);
    // What reaches the field by paste or drag and drop too: at most eight code digits, a-f
    // taken as A-F.
    core::hexCodeField(m_hex, 8);
    m_dec->setValidator(new QIntValidator(m_dec));
    if (m_window != Window::FindCard) {
        // textEdited: only what the operator types converts, not what the program sets.
        connect(m_hex, &QLineEdit::textEdited, this, &ReaderPolling::EHexChange);
        connect(m_dec, &QLineEdit::textEdited, this, &ReaderPolling::EDecChange);
    }
}

ReaderPolling::~ReaderPolling()
{
    StopReading();
}

void ReaderPolling::setCheckMutex(std::function<bool()> check)
{
    m_checkMutex = std::move(check);
}

QString ReaderPolling::noCardText()
{
    return QStringLiteral("Нет карты");
}

int ReaderPolling::defaultTimeOut() const
{
    return m_window == Window::FindCard ? 3000 : 500;
}

void ReaderPolling::ReadSettings(const common::IniFile &ini)
{
    const common::ReaderSettings s = common::readReaderSettings(ini, defaultTimeOut());
    Prt = s.port;
    RType = s.type;
    RMode = QString::number(s.mode);
    HID = s.hid;
    Timer1->setInterval(s.pollIntervalMs());
    DHold = s.holdMs;
}

ReaderPolling::Start ReaderPolling::StartReading(const common::IniFile &ini)
{
    ReadSettings(ini);
    DInp = QDateTime();
    if (Prt.isEmpty())
        return Start::NoPort;
    if (m_checkMutex && !m_checkMutex())
        return Start::TerminalRunning;
    OpenReader(true);
    return Start::Reading;
}

void ReaderPolling::OpenReader(bool sendMode)
{
    const common::PortOpenResult result = common::OpenPort(Prt);
    if (result != common::PortOpenResult::Opened)
        core::showError(common::portOpenMessage(result), m_owner);
    FStart = true;
    if (sendMode && RType == common::ReaderTypeUProx)
        common::SendReaderMode(RMode);
    Timer1->start();
}

void ReaderPolling::StopReading()
{
    Timer1->stop();
    if (FStart)
        common::ClosePort();
    FStart = false;
}

bool ReaderPolling::ChManualClick(bool manual)
{
    if (manual) {
        m_hex->clear();
        m_dec->clear();
        m_hex->setEnabled(true);
        m_dec->setEnabled(true);
        StopReading();
        return true;
    }
    if (!FStart && m_window != Window::RegCard && m_checkMutex && !m_checkMutex())
        return false;
    m_hex->setEnabled(false);
    m_dec->setEnabled(false);
    // The card registration window tries the link even without a port, and says so.
    if (!FStart && (m_window == Window::RegCard || !Prt.isEmpty()))
        OpenReader(false);
    return true;
}

bool ReaderPolling::holdPassed() const
{
    return !DInp.isValid() || DInp.msecsTo(common::now()) > DHold;
}

void ReaderPolling::forgetCode()
{
    m_hex->setText(noCardText());
    m_dec->clear();
    Q_EMIT codeForgotten();
}

void ReaderPolling::Timer1Timer()
{
    const QString fault = common::cardReader().takeFault();
    if (!fault.isEmpty()) {
        // No tick while the message waits for the operator: the box would come again and
        // again from the ticks its own event loop runs.
        const bool wasActive = Timer1->isActive();
        Timer1->stop();
        core::showError(fault, m_owner);
        if (wasActive && FStart)
            Timer1->start();
    }

    const QString line = common::ReaderLine::copy();
    const std::optional<QString> code = common::DecodeReaderLine(line, RType, HID);

    switch (m_window) {
    case Window::RegCard:
        if (code && *code != m_hex->text()) {
            m_hex->setText(*code);
            m_dec->setText(QString::number(common::Hex2Dec(*code)));
            DInp = common::now();
            Q_EMIT codeShown();
        } else if (holdPassed()) {
            forgetCode();
            common::ReaderLine::clearIf(line);
        }
        break;
    case Window::FindCard:
        if (code) {
            m_dec->setText(QString::number(common::Hex2Dec(*code)));
            DInp = common::now();
            common::ReaderLine::clearIf(line);
            Q_EMIT codeShown();
        }
        break;
    case Window::UserCard:
        if (code) {
            m_hex->setText(*code);
            m_dec->setText(QString::number(common::Hex2Dec(*code)));
            DInp = common::now();
            common::ReaderLine::clearIf(line);
            Q_EMIT codeShown();
        } else if (DInp.isValid() && holdPassed()) {
            forgetCode();
        }
        break;
    }
}

bool ReaderPolling::eventFilter(QObject *watched, QEvent *event)
{
    // EHexKeyPress: only the digits of a code text (a-f too, which the field takes as A-F) and
    // backspace; the other keys that type something are swallowed. The validator refuses what
    // else comes in.
    if (watched == m_hex && event->type() == QEvent::FocusIn && m_hex->text() == noCardText()) {
        // "Нет карты" is no code: typing replaces it whole.
        QTimer::singleShot(0, m_hex, [hex = m_hex] {
            if (hex->text() == noCardText())
                hex->selectAll();
        });
    }
    if (watched == m_hex && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (key->key() != Qt::Key_Backspace && !text.isEmpty() && text.at(0).isPrint()
            && !common::isCodeHexDigit(text.at(0).toUpper()))
            return true;
        // The field kept its focus while it was cleared (after a save, say): the first digit
        // typed still replaces "Нет карты" instead of being added to it.
        if (!text.isEmpty() && text.at(0).isPrint() && m_hex->text() == noCardText())
            m_hex->clear();
    }
    return QObject::eventFilter(watched, event);
}

void ReaderPolling::EHexChange(const QString &text)
{
    if (FStart)
        return;
    m_dec->setText(QString::number(common::Hex2Dec(text)));
}

void ReaderPolling::EDecChange(const QString &text)
{
    if (FStart)
        return;
    const std::optional<qint32> n = common::DecimalCode(text);
    m_hex->setText(n ? common::CodeToHex(*n) : QString());
}

} // namespace personnel
