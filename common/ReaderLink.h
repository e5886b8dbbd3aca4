#pragma once

#include <QByteArray>
#include <QString>

namespace common {

// The serial card-reader link of both programs. There is one link per program; a window
// opens it, reads ReaderLine (common/ReaderLine.h) with a timer, and closes it again.

enum class PortOpenResult {
    Opened,
    OpenFailed,      // no such port, or another program holds it
    SettingFailed,   // the line settings could not be made; the port is closed again
};

// The message of a failed open ("Port opening error", "Port setting error"); empty for Opened.
QString portOpenMessage(PortOpenResult result);
// Why an open failed, in a sentence for the status line; empty for Opened.
QString portOpenReason(PortOpenResult result);

// What stands behind the link: the serial port and its reader thread, or a fake in tests.
// Every call comes from the window thread.
class CardReader
{
public:
    virtual ~CardReader();

    // Opens the named port (the name goes to the system as it is: "/dev/ttyUSB0", "ttyACM0",
    // "/dev/pts/3") with 9600 baud, 8 data bits, no parity, 1 stop bit, and starts the reader
    // thread, which publishes each line it receives into ReaderLine. An open link is closed
    // first.
    virtual PortOpenResult open(const QString &portName) = 0;
    // Stops the reader thread, also while it waits, and closes the port. Nothing when closed.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Queues bytes to be written `delayMs` after the previous queued write was handed to the
    // port; returns at once. A write that cannot finish within a few seconds is dropped, as is
    // what is still queued when the link closes. Nothing when closed.
    virtual void write(const QByteArray &bytes, int delayMs) = 0;
    // What went wrong with the open link since the last call (the port vanished, for
    // example when a USB reader was unplugged), or empty. The link then receives no more lines
    // but stays open until closed.
    virtual QString takeFault() = 0;
};

// The program's link: the serial port unless a test installed another.
CardReader &cardReader();

// Puts another reader in place of the program's link for its own lifetime (tests).
class ScopedCardReader
{
public:
    explicit ScopedCardReader(CardReader &reader);
    ~ScopedCardReader();
    ScopedCardReader(const ScopedCardReader &) = delete;
    ScopedCardReader &operator=(const ScopedCardReader &) = delete;

private:
    CardReader *m_previous;
};

// Opens the link (see CardReader::open); ReaderLine starts empty. The caller shows
// portOpenMessage() of a failure and goes on as if it read.
PortOpenResult OpenPort(const QString &portName);
void ClosePort();
// Writes bytes to the open link without waiting for them; a failed write is not reported.
void WritePort(const QByteArray &bytes);
// Switches a U-Prox reader to card type `mode` ("1".."7"): "bb" CR LF, then one second later
// "t" + mode + CR LF. Returns at once; the second command follows from the reader thread.
void SendReaderMode(const QString &mode);

// The bytes of the two U-Prox commands (one byte per character: its low byte).
QByteArray readerModeResetCommand();
QByteArray readerModeCommand(const QString &mode);
constexpr int ReaderModeCommandGapMs = 1000;

} // namespace common
