#pragma once

#include "db/Error.h"

#include <QByteArray>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <memory>

namespace Firebird {
class IAttachment;
}

namespace db {

class Transaction;

// A blob left in the database until it is asked for (Query::setBlobsOnDemand): its id,
// readable through any transaction of the connection while its row lives.
struct BlobId
{
    quint64 id = 0;
};

// Where and as whom to attach. A plain path opens the file with the embedded engine;
// "host:path" or "host/port:path" goes to a server.
struct ConnectParams
{
    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString role;
};

// One attachment to a database. Every statement runs in SQL dialect 1 and the client
// character set is UTF8, so Qt strings go in and out unchanged whatever the column's set.
//
// A connection belongs to one thread: it, its transactions, statements and datasets are used
// only by the thread that opened it (nothing here is locked). A worker thread that needs the
// database opens a connection of its own.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void open(const ConnectParams &params);   // throws db::Error
    void close() noexcept;   // ends the attachment for good: it is not made again by itself
    bool isOpen() const noexcept;
    const ConnectParams &params() const noexcept { return m_params; }
    // The database this connection names now (the one an attach under way is reaching), in a
    // cell that outlives the connection: a wait made before the attach stops the right one.
    std::shared_ptr<const QString> databaseNamed() const { return m_databaseNamed; }

    // Creates a new database (dialect 1, default character set WIN1251) and leaves this
    // connection attached to it. Fails when the file already exists.
    void create(const ConnectParams &params, int pageSize = 8192);
    // Drops the attached database (tests only use it to clean up after themselves).
    void drop();

    // Runs one statement without parameters, outside the named-parameter parser: DDL,
    // triggers and procedures (their bodies use ":NEW.X" and ":var" freely).
    void executeImmediate(const QString &sql, Transaction &tr);

    // Draws the next value of a generator in its own auto-committed step.
    qint64 genId(const QString &generator, int step = 1);
    // The same inside the caller's transaction.
    qint64 genId(const QString &generator, int step, Transaction &tr);

    // True when the relation (and, if given, its field) exists.
    bool hasRelation(const QString &relation, const QString &field = {});

    // The bytes of a blob by its id.
    QByteArray readBlob(const BlobId &blob, Transaction &tr);

    // Cheap round trip that tells whether the attachment still answers.
    bool ping() noexcept;

    // With this set, a connection that was lost is made again by the next action instead of
    // failing every action until the program restarts: when some statement has failed for a
    // lost connection since the last look, the next transaction or statement cuts this
    // attachment, rolls back what it held and attaches again with the same parameters. Not while a transaction of it holds written work: the action that owns that
    // work fails first (its owner rolls it back), so no change is cut in two. An attachment
    // that cannot be made again throws reconnectFailedText(); the next action tries again.
    void setReconnectWhenLost(bool on) noexcept { m_reconnect = on; }
    // Done by transactions and statements before they use the attachment.
    void recoverIfLost();

    Firebird::IAttachment *handle() const noexcept { return m_att; }
    // Changes whenever an attachment begins or ends, so a statement prepared on an earlier
    // attachment can tell that it must be prepared again.
    quint64 attachmentSerial() const noexcept { return m_serial; }

private:
    friend class Transaction;
    void attach(const ConnectParams &params, int createPageSize);   // 0: open an existing one
    void detach() noexcept;
    Firebird::IAttachment *m_att = nullptr;
    bool m_reconnect = false;
    bool m_attached = false;      // open() succeeded and close() has not been asked for since
    quint64 m_lostSeen = 0;       // fb::lostConnectionEvents() when last looked at
    quint64 m_serial = 0;
    ConnectParams m_params;
    std::shared_ptr<QString> m_databaseNamed = std::make_shared<QString>();
    QSet<Transaction *> m_transactions;   // rolled back when the connection closes
};

// What an action says when the connection was lost and attaching again failed: the connection
// stays wanted, and the next action tries again (Connection::setReconnectWhenLost).
QString reconnectFailedText();

// The last step of a program, after its windows and connections are freed. An attach that a
// stopped wait left behind (ServerWait) may still wait for a server that does not answer, for
// minutes; the client library's own shutdown at the process's end would wait for it. When such
// an attach has not ended after a moment, the process ends here with `exitCode`, without that
// shutdown (output is flushed first). Otherwise it returns, and the program ends as usual.
void finishProgram(int exitCode);

} // namespace db

Q_DECLARE_METATYPE(db::BlobId)
