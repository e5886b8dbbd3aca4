#pragma once

// A card reader for tests of the windows that read cards: installed in place of the serial
// port for its lifetime. Lines "arrive" with receive(), as the reader thread would publish
// them; opens and writes are recorded.

#include "common/ReaderLine.h"
#include "common/ReaderLink.h"

#include <QList>
#include <QStringList>

namespace common::testing {

class FakeCardReader final : public CardReader
{
public:
    struct Write
    {
        QByteArray bytes;
        int delayMs;
    };

    FakeCardReader() : m_install(*this) {}

    PortOpenResult open(const QString &portName) override
    {
        close();
        opened.append(portName);
        if (openResult == PortOpenResult::Opened)
            m_open = true;
        return openResult;
    }
    void close() override
    {
        if (m_open)
            ++closes;
        m_open = false;
        m_framer.reset();
    }
    bool isOpen() const override { return m_open; }
    void write(const QByteArray &bytes, int delayMs) override
    {
        if (m_open)
            writes.append({bytes, delayMs});
    }
    QString takeFault() override
    {
        QString f;
        f.swap(fault);
        return f;
    }

    // Bytes from the reader, framed and published as the reader thread does (only while open).
    void receive(const QByteArray &bytes)
    {
        if (!m_open)
            return;
        for (const QString &line : m_framer.feed(bytes))
            ReaderLine::publish(line);
    }

    PortOpenResult openResult = PortOpenResult::Opened;
    QStringList opened;      // every port name passed to open, in order
    int closes = 0;          // closes of an open link
    QList<Write> writes;
    QString fault;           // handed out once by takeFault

private:
    ScopedCardReader m_install;
    ReaderLineFramer m_framer;
    bool m_open = false;
};

} // namespace common::testing
