#include "common/ReaderLine.h"
#include "common/ReaderLink.h"
#include "common/SerialCardReader.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace common;

namespace {

// A pseudo-terminal pair: the test plays the reader on the master side, the link opens the
// slave side by its name.
class PtyPair
{
public:
    PtyPair()
    {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0)
            m_name = QString::fromLocal8Bit(name);
        // The link sets raw mode itself; until it has, keep the slave from echoing.
        termios t{};
        if (m_slave >= 0 && tcgetattr(m_slave, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(m_slave, TCSANOW, &t);
        }
    }
    ~PtyPair()
    {
        closeMaster();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    bool ok() const { return m_master >= 0 && !m_name.isEmpty(); }
    const QString &name() const { return m_name; }

    void send(const QByteArray &bytes) const
    {
        QCOMPARE(::write(m_master, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    }

    // What the link wrote, read until `count` bytes came or `ms` passed.
    QByteArray receive(qsizetype count, int ms) const
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < count && t.elapsed() < ms) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
                char buf[64];
                const ssize_t n = ::read(m_master, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, n);
            }
        }
        return got;
    }

    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_name;
};

} // namespace

class TstReaderLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void linesReachReaderLine();
    void splitAndJoinedLines();
    void nothingToReadKeepsTheLine();
    void modeCommands();
    void closeWhileWaiting();
    void stuckWriteIsDropped();
    void badPorts_data();
    void badPorts();
    void portHeldElsewhere();
    void portVanishes();
};

void TstReaderLink::init()
{
    ReaderLine::clear();
}

void TstReaderLink::cleanup()
{
    ClosePort();
    cardReader().takeFault();
}

void TstReaderLink::linesReachReaderLine()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    ReaderLine::publish(QStringLiteral("stale"));
    QCOMPARE(OpenPort(pty.name()), PortOpenResult::Opened);
    QVERIFY(cardReader().isOpen());
    QCOMPARE(ReaderLine::copy(), QString());   // a new link starts with no line

    pty.send("0011AABB\r\n");
    QTRY_COMPARE(ReaderLine::copy(), QStringLiteral("0011AABB"));
    pty.send("12345678\r\n");
    QTRY_COMPARE(ReaderLine::copy(), QStringLiteral("12345678"));
}

void TstReaderLink::splitAndJoinedLines()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    QCOMPARE(OpenPort(pty.name()), PortOpenResult::Opened);

    // Two lines in one read: each is a line of its own and the last one is kept.
    pty.send("11111111\r\n22222222\r\n");
    QTRY_COMPARE(ReaderLine::copy(), QStringLiteral("22222222"));

    // A line in pieces is published only once it is whole.
    ReaderLine::clear();
    pty.send("3333");
    QTest::qWait(200);
    QCOMPARE(ReaderLine::copy(), QString());
    pty.send("4444\r\n");
    QTRY_COMPARE(ReaderLine::copy(), QStringLiteral("33334444"));
}

void TstReaderLink::nothingToReadKeepsTheLine()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    QCOMPARE(OpenPort(pty.name()), PortOpenResult::Opened);
    pty.send("0011AABB\r");
    QTRY_COMPARE(ReaderLine::copy(), QStringLiteral("0011AABB"));
    pty.send("\n\r\n\r");
    pty.send("ABCD1234\r\n");
    QTRY_COMPARE(ReaderLine::copy(), QStringLiteral("ABCD1234"));
    pty.send("\r\n");
    QTest::qWait(200);
    QCOMPARE(ReaderLine::copy(), QStringLiteral("ABCD1234"));
}

void TstReaderLink::modeCommands()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    QCOMPARE(OpenPort(pty.name()), PortOpenResult::Opened);

    QElapsedTimer t;
    t.start();
    SendReaderMode(QStringLiteral("7"));
    QVERIFY2(t.elapsed() < 300, "switching the mode must not hold up the window");

    QCOMPARE(pty.receive(4, 2000), QByteArray("bb\r\n"));
    const qint64 first = t.elapsed();
    QCOMPARE(pty.receive(4, 3000), QByteArray::fromHex("74370d0a"));
    const qint64 gap = t.elapsed() - first;
    QVERIFY2(gap >= 800, qPrintable(QStringLiteral("gap %1 ms").arg(gap)));

    WritePort(QByteArray("\x01\x02", 2));
    QCOMPARE(pty.receive(2, 2000), QByteArray("\x01\x02", 2));

    // Lines still arrive while commands are written.
    pty.send("0A0B0C0D\r\n");
    QTRY_COMPARE(ReaderLine::copy(), QStringLiteral("0A0B0C0D"));
}

void TstReaderLink::closeWhileWaiting()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    QCOMPARE(OpenPort(pty.name()), PortOpenResult::Opened);
    pty.send("0011");   // the thread waits for the rest of a line
    SendReaderMode(QStringLiteral("3"));   // holds a command for one second
    WritePort(QByteArray(1 << 20, 'x'));   // and has more to write than the other side takes
    QTest::qWait(100);

    QElapsedTimer t;
    t.start();
    ClosePort();
    QVERIFY2(t.elapsed() < 500, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
    QVERIFY(!cardReader().isOpen());

    // Nothing is read after the close, the delayed command is dropped, and the port is free.
    pty.receive(1 << 21, 300);   // what went out before the close
    pty.send("AABB\r\n");
    QTest::qWait(1200);
    QCOMPARE(ReaderLine::copy(), QString());
    QCOMPARE(pty.receive(4, 100), QByteArray());
    ClosePort();   // closing a closed link does nothing
    QCOMPARE(OpenPort(pty.name()), PortOpenResult::Opened);
}

void TstReaderLink::stuckWriteIsDropped()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    QCOMPARE(OpenPort(pty.name()), PortOpenResult::Opened);
    const qsizetype big = 1 << 20;   // far more than the pseudo-terminal buffers
    WritePort(QByteArray(big, 'x'));
    QTest::qWait(SerialCardReader::WriteTimeoutMs + 700);

    // What the other side did not take in time is gone; the link goes on.
    const QByteArray drained = pty.receive(big, 1000);
    QVERIFY2(drained.size() < big, qPrintable(QString::number(drained.size())));
    WritePort("ok\r\n");
    QCOMPARE(pty.receive(4, 2000), QByteArray("ok\r\n"));
    pty.send("0011AABB\r\n");
    QTRY_COMPARE(ReaderLine::copy(), QStringLiteral("0011AABB"));
}

void TstReaderLink::badPorts_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no port configured") << QString();
    QTest::newRow("no such device") << QStringLiteral("/dev/korv-no-such-reader");
    QTest::newRow("not a serial port") << QStringLiteral("/dev/null");
}

void TstReaderLink::badPorts()
{
    QFETCH(QString, name);
    ReaderLine::publish(QStringLiteral("0011AABB"));
    const PortOpenResult r = OpenPort(name);
    QVERIFY(r != PortOpenResult::Opened);
    QVERIFY(!portOpenMessage(r).isEmpty());
    QVERIFY(!cardReader().isOpen());
    QCOMPARE(ReaderLine::copy(), QString());   // no old line is taken for a new one
    ClosePort();
    QVERIFY(!cardReader().isOpen());
}

void TstReaderLink::portHeldElsewhere()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    QSerialPort other;
    other.setPortName(pty.name());
    QVERIFY(other.open(QIODevice::ReadWrite));
    QCOMPARE(OpenPort(pty.name()), PortOpenResult::OpenFailed);
    QCOMPARE(portOpenMessage(PortOpenResult::OpenFailed), QStringLiteral("Port opening error"));
    // The terminal's status line says why in the program's language.
    QCOMPARE(portOpenReason(PortOpenResult::OpenFailed), QStringLiteral("порт не найден или занят другой программой"));
    other.close();
    QCOMPARE(OpenPort(pty.name()), PortOpenResult::Opened);
}

void TstReaderLink::portVanishes()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    QCOMPARE(OpenPort(pty.name()), PortOpenResult::Opened);
    pty.send("0011AABB\r\n");
    QTRY_COMPARE(ReaderLine::copy(), QStringLiteral("0011AABB"));

    pty.closeMaster();   // the reader is unplugged
    QString fault;
    QTRY_VERIFY(!(fault += cardReader().takeFault()).isEmpty());
    QCOMPARE(fault, QStringLiteral("Ошибка чтения порта: считыватель больше не подключён"));
    QCOMPARE(ReaderLine::copy(), QStringLiteral("0011AABB"));   // the last line stays

    QElapsedTimer t;
    t.start();
    ClosePort();
    QVERIFY(t.elapsed() < 500);
    QVERIFY(!cardReader().isOpen());
}

QTEST_GUILESS_MAIN(TstReaderLink)
#include "tst_ReaderLink.moc"
