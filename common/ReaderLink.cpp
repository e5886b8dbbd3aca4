/*
 * Routes the program's port calls to one current reader: the one a ScopedCardReader installed,
 * else a serial reader built on first use. The free functions look it up on each call, so a swap
 * takes effect at once, but it neither opens nor closes a link on either reader.
 */
#include "common/ReaderLink.h"

#include "common/ReaderLine.h"
#include "common/SerialCardReader.h"

namespace common {

namespace {
CardReader *g_installed = nullptr;

CardReader &serialReader()
{
    static SerialCardReader reader;
    return reader;
}
} // namespace

CardReader::~CardReader() = default;

QString portOpenMessage(PortOpenResult result)
{
    switch (result) {
    case PortOpenResult::Opened: return {};
    case PortOpenResult::OpenFailed: return QStringLiteral("Port opening error");
    case PortOpenResult::SettingFailed: return QStringLiteral("Port setting error");
    }
    return {};
}

QString portOpenReason(PortOpenResult result)
{
    switch (result) {
    case PortOpenResult::Opened: return {};
    case PortOpenResult::OpenFailed: return QStringLiteral("порт не найден или занят другой программой");
    case PortOpenResult::SettingFailed: return QStringLiteral("не удалось задать параметры порта");
    }
    return {};
}

CardReader &cardReader()
{
    return g_installed ? *g_installed : serialReader();
}

// Keeps the reader it replaces, so scopes can nest; they must end in reverse order, and the reader
// must outlive its scope.
ScopedCardReader::ScopedCardReader(CardReader &reader) : m_previous(g_installed)
{
    g_installed = &reader;
}

ScopedCardReader::~ScopedCardReader()
{
    g_installed = m_previous;
}

PortOpenResult OpenPort(const QString &portName)
{
    // Cleared before the reader thread starts, so that it loses no line; also when the open
    // fails, so that no line of an earlier link is taken for a new one.
    ReaderLine::clear();
    return cardReader().open(portName);
}

void ClosePort()
{
    cardReader().close();
}

void WritePort(const QByteArray &bytes)
{
    cardReader().write(bytes, 0);
}

QByteArray readerModeResetCommand()
{
    return QByteArrayLiteral("bb\r\n");
}

// Mode "7" gives four bytes: t, 7, CR, LF.
QByteArray readerModeCommand(const QString &mode)
{
    QByteArray bytes("t");
    for (const QChar c : mode)
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append("\r\n");
    return bytes;
}

void SendReaderMode(const QString &mode)
{
    // Looked up once, so both commands go to the same reader. The gap belongs to the second write,
    // which the reader holds back while this call returns.
    CardReader &reader = cardReader();
    reader.write(readerModeResetCommand(), 0);
    reader.write(readerModeCommand(mode), ReaderModeCommandGapMs);
}

} // namespace common
