#pragma once

// A TCP proxy on the loopback address for tests that cut a connection at a chosen moment:
// clients connect to port(), every connection is passed on to the target, and the test cuts
// them all at once, before a client write reaches the server, when the server answers a
// client write (the server has done the work, the client never hears of it), or refuses new
// ones. Runs on a
// thread of its own, so a client blocked in a call on the test's thread is still served.
#include <QAtomicInt>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <utility>

namespace termtest {

class TcpProxy : public QObject
{
    Q_OBJECT

public:
    explicit TcpProxy(quint16 targetPort)
        : m_targetPort(targetPort)
    {
        m_thread.start();
        moveToThread(&m_thread);
        QSemaphore ready;
        QMetaObject::invokeMethod(this, [this, &ready] {
            m_server = new QTcpServer(this);
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
            connect(m_server, &QTcpServer::newConnection, this, &TcpProxy::accept);
            ready.release();
        });
        ready.acquire();
    }
    ~TcpProxy() override
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                cutNow();
                const QObjectList kids = children();
                qDeleteAll(kids);
                m_server = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }
    // "127.0.0.1/port:path" through the proxy.
    QString database(const QString &path) const { return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(path); }

    // Closes every connection now.
    void cutAll() { QMetaObject::invokeMethod(this, [this] { cutNow(); }, Qt::BlockingQueuedConnection); }
    // Cuts every connection once the clients have written `writes` more times (0: at the next write).
    void cutAfterWrites(int writes) { m_cutAfter.storeRelease(writes + 1); }
    // Passes `writes` more client writes and the one after them on to the server, then cuts
    // every connection as soon as the server answers, dropping the answer.
    void cutAtReplyAfterWrites(int writes) { m_replyCutAfter.storeRelease(writes + 1); }
    // Passes `writes` more client writes and the one after them on to the server, then holds
    // back everything the server answers: the client waits for an answer that never comes.
    void holdRepliesAfterWrites(int writes)
    {
        m_holdAfter.storeRelease(writes + 1);
        m_holding.storeRelease(0);
    }
    // The server falls silent: from now on nothing it answers is passed on, on any connection,
    // new ones included (each client waits for an answer that never comes), until disarm().
    void holdAllReplies()
    {
        m_holdAfter.storeRelease(0);
        m_holding.storeRelease(1);
    }
    // Whether answers are being held back now (the client is stuck at that point).
    bool holding() const { return m_holding.loadAcquire() > 1; }
    // How many connections have answers held back.
    int heldConnections()
    {
        int n = 0;
        QMetaObject::invokeMethod(this, [this, &n] { n = int(m_held.size()); }, Qt::BlockingQueuedConnection);
        return n;
    }
    // How many clients are still connected through the proxy.
    int openClients()
    {
        int n = 0;
        QMetaObject::invokeMethod(
            this,
            [this, &n] {
                for (const Pair &p : std::as_const(m_pairs))
                    if (p.client && p.client->state() == QAbstractSocket::ConnectedState)
                        ++n;
            },
            Qt::BlockingQueuedConnection);
        return n;
    }
    // Stops holding and passes on, in order, every answer held back so far (the server was only
    // slow).
    void releaseHeld()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_holdAfter.storeRelease(0);
                m_holding.storeRelease(0);
                for (const auto &[client, data] : std::as_const(m_held))
                    if (client)
                        client->write(data);
                m_held.clear();
            },
            Qt::BlockingQueuedConnection);
    }
    void disarm()
    {
        m_holdAfter.storeRelease(0);
        m_holding.storeRelease(0);
        m_cutAfter.storeRelease(0);
        m_replyCutAfter.storeRelease(0);
        m_cutOnReply.storeRelease(0);
    }
    bool hasCut() const { return m_cuts.loadAcquire() > 0; }
    int cuts() const { return m_cuts.loadAcquire(); }
    // Client writes passed through so far.
    int writes() const { return m_writes.loadAcquire(); }
    // New connections are closed at once while refusing.
    void setRefusing(bool on) { m_refusing.storeRelease(on ? 1 : 0); }
    // With this on, a cut closes the clients' side only: the server's side of each connection
    // is kept open, so the server goes on holding the client's attachment and the transaction
    // it had open, as a server does that has not noticed yet that its client is gone.
    void setKeepServerSide(bool on) { m_keepServer.storeRelease(on ? 1 : 0); }
    // How many server sides are kept.
    int keptCount()
    {
        int n = 0;
        QMetaObject::invokeMethod(this, [this, &n] { n = int(m_kept.size()); }, Qt::BlockingQueuedConnection);
        return n;
    }
    // Lets the server go of the kept sides, all but the first `keepFirst`.
    void releaseKept(int keepFirst = 0)
    {
        QMetaObject::invokeMethod(
            this,
            [this, keepFirst] {
                while (m_kept.size() > keepFirst) {
                    if (QTcpSocket *s = m_kept.takeLast()) {
                        s->abort();
                        s->deleteLater();
                    }
                }
            },
            Qt::BlockingQueuedConnection);
    }

private:
    struct Pair
    {
        QPointer<QTcpSocket> client, server;
    };

    void accept()
    {
        while (QTcpSocket *c = m_server->nextPendingConnection()) {
            if (m_refusing.loadAcquire()) {
                c->abort();
                c->deleteLater();
                continue;
            }
            auto *s = new QTcpSocket(this);
            c->setParent(this);
            m_pairs.append(Pair{c, s});
            s->connectToHost(QHostAddress::LocalHost, m_targetPort);
            connect(c, &QTcpSocket::readyRead, this, [this, c, s] {
                const QByteArray data = c->readAll();
                m_writes.ref();
                const int armed = m_cutAfter.loadAcquire();
                if (armed > 0) {
                    if (armed == 1) {
                        m_cutAfter.storeRelease(0);
                        cutNow();
                        return;
                    }
                    m_cutAfter.storeRelease(armed - 1);
                }
                if (const int reply = m_replyCutAfter.loadAcquire(); reply > 0) {
                    m_replyCutAfter.storeRelease(reply - 1);
                    if (reply == 1)
                        m_cutOnReply.storeRelease(1);
                }
                if (const int hold = m_holdAfter.loadAcquire(); hold > 0) {
                    m_holdAfter.storeRelease(hold - 1);
                    if (hold == 1)
                        m_holding.storeRelease(1);
                }
                if (s->state() == QAbstractSocket::ConnectedState)
                    s->write(data);
                else
                    m_early[s] += data;
            });
            connect(s, &QTcpSocket::connected, this, [this, s] {
                s->write(m_early.take(s));
            });
            connect(s, &QTcpSocket::readyRead, this, [this, c, s] {
                const QByteArray data = s->readAll();
                if (m_holding.loadAcquire() > 0) {
                    m_holding.storeRelease(2);   // an answer has been held back
                    auto held = std::find_if(m_held.begin(), m_held.end(), [c](const auto &h) { return h.first == c; });
                    if (held != m_held.end())
                        held->second += data;
                    else
                        m_held.append({c, data});
                    return;
                }
                if (m_cutOnReply.loadAcquire()) {
                    m_cutOnReply.storeRelease(0);
                    cutNow();
                    return;
                }
                if (c)
                    c->write(data);
            });
            auto close = [c, s] {
                if (c)
                    c->abort();
                if (s)
                    s->abort();
            };
            connect(c, &QTcpSocket::disconnected, this, close);
            connect(s, &QTcpSocket::disconnected, this, close);
        }
    }

    void cutNow()
    {
        const bool keep = m_keepServer.loadAcquire();
        for (const Pair &p : std::as_const(m_pairs)) {
            if (keep && p.server) {
                // Nothing passes any more, and the client's end does not end this side.
                QObject::disconnect(p.server, nullptr, this, nullptr);
                if (p.client)
                    QObject::disconnect(p.client, nullptr, this, nullptr);
                QTcpSocket *s = p.server;
                connect(s, &QTcpSocket::readyRead, this, [s] { s->readAll(); });
                m_kept.append(s);
            } else if (p.server) {
                p.server->abort();
            }
            if (p.client)
                p.client->abort();
        }
        m_pairs.clear();
        m_held.clear();
        m_cuts.ref();
    }

    QThread m_thread;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    quint16 m_targetPort;
    QList<Pair> m_pairs;
    QList<QPointer<QTcpSocket>> m_kept;   // server sides kept after a cut, in the order of the cuts
    QHash<QTcpSocket *, QByteArray> m_early;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_held;   // answers held back, by client
    QAtomicInt m_cutAfter{0};
    QAtomicInt m_replyCutAfter{0};
    QAtomicInt m_cutOnReply{0};
    QAtomicInt m_holdAfter{0};
    QAtomicInt m_holding{0};   // 1: answers are held back from now on; 2: one has been
    QAtomicInt m_refusing{0};
    QAtomicInt m_keepServer{0};
    QAtomicInt m_cuts{0};
    QAtomicInt m_writes{0};
};

} // namespace termtest
