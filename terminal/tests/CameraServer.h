/*
 * Serves a generated JPEG over HTTP from an event loop on a separate thread, so a client that
 * blocks the test's thread is still answered. accept() gathers each connection's bytes until the
 * request head is complete, then answer() replies by the current mode. The sockets and buffers are
 * used on the camera's thread alone; the test reaches it through the atomic mode and counters.
 */
#pragma once

// An IP camera of the test's own: an HTTP server on the loopback address, on a thread of its
// own, that answers every GET with its snapshot, or misbehaves as told.
#include <QAtomicInt>
#include <QBuffer>
#include <QHostAddress>
#include <QImage>
#include <QMetaObject>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace termtest {

class CameraServer : public QObject
{
    Q_OBJECT

public:
    enum Mode {
        Picture,       // 200 with the JPEG
        Silent,        // accepts and never answers
        CutPicture,    // announces the whole picture, sends half and closes
        NotJpeg,       // 200 with an HTML page
        NotFound,      // 404
        Stream,        // 200 and a video stream that never ends, as fast as it goes
        Trickle,       // 200 and a stream that never ends, a few bytes at a time
    };

    // A snapshot of w x h pixels in a colour of its own; user empty: no authentication asked.
    CameraServer(int w, int h, const QString &user = {}, const QString &password = {})
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(QColor(200, 40, 40));
        QBuffer b(&m_jpeg);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "JPEG", 95);
        // User "u" with password "p" gives "Basic dTpw", the exact value a request must carry.
        if (!user.isEmpty())
            m_expectedAuth = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
        m_thread.start();
        moveToThread(&m_thread);
        QSemaphore ready;
        // Queued to the new thread, so the server and its sockets belong to the event loop that
        // serves them. Port 0 lets the system pick a free one.
        QMetaObject::invokeMethod(this, [this, &ready] {
            m_server = new QTcpServer(this);
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
            connect(m_server, &QTcpServer::newConnection, this, &CameraServer::accept);
            ready.release();
        });
        // Holds the constructor until the port is known, so address() is right from the start, and
        // keeps `ready` alive while the queued call refers to it.
        ready.acquire();
    }
    ~CameraServer() override
    {
        // The sockets and timers must be deleted on their own thread, and before quit(): with the
        // event loop gone, this blocking call would never return.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QObjectList kids = children();
                qDeleteAll(kids);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    void setMode(Mode m) { m_mode.storeRelease(m); }
    // Counts every complete request head, those left unanswered or refused with 401 included.
    int requests() const { return m_requests.loadAcquire(); }
    // Stays 0 when no user was given, as nothing is checked then.
    int authorized() const { return m_authorized.loadAcquire(); }

private:
    void accept()
    {
        while (QTcpSocket *s = m_server->nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                // A request head may arrive in several pieces; the blank line marks its end.
                m_buffers[s] += s->readAll();
                if (!m_buffers[s].contains("\r\n\r\n"))
                    return;
                // take() also empties the buffer, so the next request on the same connection
                // starts afresh.
                const QByteArray head = m_buffers.take(s);
                answer(s, head);
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    void answer(QTcpSocket *s, const QByteArray &head)
    {
        m_requests.ref();
        // Read once per request: a later setMode() does not stop a stream already running.
        const Mode mode = Mode(m_mode.loadAcquire());
        if (mode == Silent)
            return;
        if (!m_expectedAuth.isEmpty()) {
            bool ok = false;
            for (const QByteArray &line : head.split('\n')) {
                // Header names are matched in any case, but the value must match exactly;
                // trimmed() drops the line's trailing carriage return.
                if (line.trimmed().toLower().startsWith("authorization:"))
                    ok = line.mid(line.indexOf(':') + 1).trimmed() == m_expectedAuth;
            }
            if (!ok) {
                // The challenge invites the client to ask again with its credentials: such an
                // exchange counts as two requests, one of them authorized.
                send(s, "401 Unauthorized", "text/plain", "no", true);
                return;
            }
            m_authorized.ref();
        }
        switch (mode) {
        case Picture:
            send(s, "200 OK", "image/jpeg", m_jpeg, false);
            break;
        case NotJpeg:
            send(s, "200 OK", "text/html", "<html>camera</html>", false);
            break;
        case NotFound:
            send(s, "404 Not Found", "text/plain", "none", false);
            break;
        case CutPicture: {
            // For a picture of 1000 bytes the header promises 1000 and 500 follow.
            QByteArray r = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: "
                + QByteArray::number(m_jpeg.size()) + "\r\n\r\n" + m_jpeg.left(m_jpeg.size() / 2);
            s->write(r);
            s->flush();
            // Closes only after the bytes still queued are sent, so the client does get its half;
            // abort() would drop them.
            s->disconnectFromHost();
            break;
        }
        case Stream:
        case Trickle: {
            // Without a Content-Length the body has no end but that of the connection.
            s->write("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n");
            const QByteArray part = mode == Stream
                ? "--frame\r\nContent-Type: image/jpeg\r\n\r\n" + m_jpeg + QByteArray(256 * 1024, '\0') + "\r\n"
                : QByteArray("--frame\r\n");
            auto *more = new QTimer(s);   // ends with the connection
            connect(more, &QTimer::timeout, s, [s, part] {
                // Keeps a client that reads slowly from filling memory: in Trickle a part is 9
                // bytes, so nothing is added while 36 or more are waiting.
                if (s->bytesToWrite() < 4 * part.size())
                    s->write(part);
            });
            more->start(mode == Stream ? 1 : 50);
            break;
        }
        // Already returned above; listed so that the switch names each mode.
        case Silent:
            break;
        }
    }

    void send(QTcpSocket *s, const char *status, const char *type, const QByteArray &body, bool authenticate)
    {
        // The connection stays open after the reply, so the client knows the body's end by its
        // Content-Length.
        QByteArray r = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: " + type
            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (authenticate)
            r += "WWW-Authenticate: Basic realm=\"camera\"\r\n";
        r += "\r\n" + body;
        s->write(r);
    }

    QThread m_thread;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    QByteArray m_jpeg;
    QByteArray m_expectedAuth;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QAtomicInt m_mode{Picture};
    QAtomicInt m_requests{0};
    QAtomicInt m_authorized{0};
};

} // namespace termtest
