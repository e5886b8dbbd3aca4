#pragma once

#include "common/ReaderLink.h"

#include <QMutex>
#include <memory>

namespace common {

class SerialReaderThread;

// The card reader on a serial port (Qt SerialPort), read by a thread of its own that sleeps
// in its event loop until bytes arrive; it cuts them into lines (ReaderLineFramer) and
// publishes each line into ReaderLine.
class SerialCardReader final : public CardReader
{
public:
    SerialCardReader();
    ~SerialCardReader() override;

    PortOpenResult open(const QString &portName) override;
    void close() override;
    bool isOpen() const override;
    void write(const QByteArray &bytes, int delayMs) override;
    QString takeFault() override;

    // How long one write may take before what is left of it is dropped.
    static constexpr int WriteTimeoutMs = 3000;

    // The reader thread's report of a fault (see takeFault).
    void setFault(const QString &text);

private:
    std::unique_ptr<SerialReaderThread> m_thread;
    QMutex m_faultLock;
    QString m_fault;
};

} // namespace common
