/*
 * Reads and writes a serial port on a thread of its own; the window thread waits for opening and
 * closing, not for traffic. open() starts the thread and blocks on a promise until run() has tried
 * the port. Writes are then posted as queued calls to the worker, which lives on the stack of
 * run(). Received bytes pass through the framer to ReaderLine::publish(), and a lost device leaves
 * a text under m_faultLock for takeFault(). close() ends the event loop and joins the thread, so
 * nothing is published after it returns.
 */
#include "common/SerialCardReader.h"

#include "common/ReaderLine.h"

#include <QList>
#include <QPair>
#include <QSerialPort>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>

namespace common {

namespace {

// Lives in the reader thread: the port, the line framing and the queue of writes.
class PortWorker : public QObject
{
public:
    // Must be built inside run(): the timers belong to the thread that creates them and fire in
    // its event loop.
    explicit PortWorker(SerialCardReader &owner) : m_owner(owner)
    {
        m_delay.setSingleShot(true);
        m_deadline.setSingleShot(true);
        QObject::connect(&m_delay, &QTimer::timeout, this, [this] { pump(); });
        QObject::connect(&m_deadline, &QTimer::timeout, this, [this] { dropUnwritten(); });
    }

    PortOpenResult openPort(const QString &name)
    {
        if (name.isEmpty())
            return PortOpenResult::OpenFailed;
        m_port = std::make_unique<QSerialPort>();
        m_port->setPortName(name);
        if (!m_port->open(QIODevice::ReadWrite)) {
            m_port.reset();
            return PortOpenResult::OpenFailed;
        }
        if (!m_port->setBaudRate(QSerialPort::Baud9600) || !m_port->setDataBits(QSerialPort::Data8)
            || !m_port->setParity(QSerialPort::NoParity) || !m_port->setStopBits(QSerialPort::OneStop)) {
            m_port->close();
            m_port.reset();
            return PortOpenResult::SettingFailed;
        }
        // Connected only after the port is open and set, so a failure of those steps comes back as
        // the result and not as a fault.
        QObject::connect(m_port.get(), &QSerialPort::readyRead, this, [this] { readLines(); });
        QObject::connect(m_port.get(), &QSerialPort::errorOccurred, this,
                         [this](QSerialPort::SerialPortError e) { portError(e); });
        QObject::connect(m_port.get(), &QSerialPort::bytesWritten, this, [this] {
            // The deadline ends only when the port's whole output buffer is empty, not after each
            // part written.
            if (m_port && m_port->bytesToWrite() == 0)
                m_deadline.stop();
        });
        return PortOpenResult::Opened;
    }

    // Runs twice after a fault, once queued by portError() and again at the end of run(); the
    // second time there is no port left.
    void closePort()
    {
        m_delay.stop();
        m_deadline.stop();
        m_queue.clear();
        if (m_port) {
            // Keeps signals raised while the port closes from coming back into this worker.
            m_port->disconnect(this);
            m_port->close();
            m_port.reset();
        }
    }

    void enqueue(const QByteArray &bytes, int delayMs)
    {
        m_queue.append({bytes, delayMs});
        // While a delay runs, the new entry just waits behind the others; pumping now would send
        // the delayed entry too early.
        if (!m_delay.isActive())
            pump();
    }

private:
    SerialCardReader &m_owner;
    std::unique_ptr<QSerialPort> m_port;
    ReaderLineFramer m_framer;
    QList<QPair<QByteArray, int>> m_queue;   // bytes, and the wait before them
    QTimer m_delay;
    QTimer m_deadline;
    // Read errors since the last bytes arrived; readLines() sets it back to 0.
    int m_readErrors = 0;
    bool m_gone = false;   // the device vanished; the port is about to close
    static constexpr int MaxReadErrors = 16;

    void readLines()
    {
        if (!m_port || m_gone)
            return;
        const QByteArray bytes = m_port->readAll();
        if (!bytes.isEmpty())
            m_readErrors = 0;
        for (const QString &line : m_framer.feed(bytes))
            ReaderLine::publish(line);
    }

    void portError(QSerialPort::SerialPortError e)
    {
        if (!m_port || m_gone)
            return;
        // A device that is gone either fails at once or reports end of data on every wake-up;
        // a single failed read on a live port passes.
        if (e == QSerialPort::ReadError && ++m_readErrors < MaxReadErrors)
            return;
        // Read errors 1 to 15 in a row have returned above and the 16th gets here; a ResourceError
        // gets here the first time. Other errors are ignored.
        if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError)
            return;
        m_owner.setFault(QStringLiteral("Ошибка чтения порта: считыватель больше не подключён"));
        // Not closed here: the port is still inside its own signal.
        m_gone = true;
        // Queued, so it runs from the event loop after the signal has returned; until then m_gone
        // keeps further reads and errors out.
        QMetaObject::invokeMethod(this, [this] { closePort(); }, Qt::QueuedConnection);
    }

    // Sends entries in order until one has a wait. For a reset with 0 ms and a mode command with
    // 1000 ms, the first is written at once, the timer starts, and the timeout calls this again to
    // write the second.
    void pump()
    {
        while (!m_queue.isEmpty()) {
            auto &next = m_queue.first();
            if (next.second > 0) {
                m_delay.start(next.second);
                // The wait is spent once; left in place, it would start the timer again on each
                // timeout and the entry would never go out.
                next.second = 0;
                return;
            }
            const QByteArray bytes = m_queue.takeFirst().first;
            if (m_port) {
                m_port->write(bytes);
                // Starting it again gives bytes still unwritten from an earlier entry the full
                // time too.
                m_deadline.start(SerialCardReader::WriteTimeoutMs);
            }
        }
    }

    void dropUnwritten()
    {
        if (m_port && m_port->bytesToWrite() > 0)
            m_port->clear(QSerialPort::Output);
    }
};

} // namespace

class SerialReaderThread : public QThread
{
public:
    SerialReaderThread(SerialCardReader &owner, const QString &portName)
        : m_owner(owner), m_portName(portName)
    {
    }

    // May be called once per thread object, since a promise gives out its future only once.
    PortOpenResult waitOpened() { return m_opened.get_future().get(); }

    void write(const QByteArray &bytes, int delayMs)
    {
        if (PortWorker *w = m_worker.load())
            QMetaObject::invokeMethod(w, [w, bytes, delayMs] { w->enqueue(bytes, delayMs); }, Qt::QueuedConnection);
    }

protected:
    void run() override
    {
        PortWorker worker(m_owner);
        const PortOpenResult result = worker.openPort(m_portName);
        // Stored before the promise is fulfilled, so a write made right after open() finds the
        // worker.
        if (result == PortOpenResult::Opened)
            m_worker = &worker;
        m_opened.set_value(result);
        if (result != PortOpenResult::Opened)
            return;
        exec();
        // The worker dies with this function, so the pointer must not outlast the event loop.
        m_worker = nullptr;
        worker.closePort();
    }

private:
    SerialCardReader &m_owner;
    QString m_portName;
    std::promise<PortOpenResult> m_opened;
    // Set before m_opened is fulfilled and used only by the window thread while the thread runs.
    std::atomic<PortWorker *> m_worker = nullptr;
};

SerialCardReader::SerialCardReader() = default;

SerialCardReader::~SerialCardReader()
{
    close();
}

PortOpenResult SerialCardReader::open(const QString &portName)
{
    close();
    // After close() the old thread can set no more faults, so this discards the last of the
    // earlier link.
    takeFault();
    auto thread = std::make_unique<SerialReaderThread>(*this, portName);
    thread->start();
    const PortOpenResult result = thread->waitOpened();
    if (result == PortOpenResult::Opened)
        m_thread = std::move(thread);
    else
        thread->wait();
    return result;
}

void SerialCardReader::close()
{
    if (!m_thread)
        return;
    m_thread->quit();
    // The worker refers to this object and the thread must have finished before it is destroyed,
    // so the join comes before the reset.
    m_thread->wait();
    m_thread.reset();
}

bool SerialCardReader::isOpen() const
{
    // Stays true after a fault, until close() is called.
    return m_thread != nullptr;
}

void SerialCardReader::write(const QByteArray &bytes, int delayMs)
{
    if (m_thread)
        m_thread->write(bytes, delayMs);
}

QString SerialCardReader::takeFault()
{
    QMutexLocker lock(&m_faultLock);
    QString fault;
    fault.swap(m_fault);
    return fault;
}

void SerialCardReader::setFault(const QString &text)
{
    // Called from the reader thread, while takeFault() runs in the window thread.
    QMutexLocker lock(&m_faultLock);
    m_fault = text;
}

} // namespace common
