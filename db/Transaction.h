#pragma once

#include "db/Error.h"

#include <QByteArray>

namespace Firebird {
class ITransaction;
}

namespace db {

class Connection;

struct TransactionParams
{
    enum Isolation { ReadCommitted, Snapshot };
    Isolation isolation = ReadCommitted;
    bool recordVersion = true;   // read committed: read the last committed version
    bool readOnly = false;
    bool wait = true;
    int lockTimeoutSec = 10;     // with wait: never wait forever

    // The long-lived reading transaction.
    static TransactionParams reading() { return {ReadCommitted, true, true, false, 0}; }
    // Updates: read committed, wait with a lock time-out.
    static TransactionParams update(int lockTimeoutSec = 10) { return {ReadCommitted, true, false, true, lockTimeoutSec}; }
};

// Tests that order two connections by what they see: while above zero, every waiting
// transaction of this process that starts with a lock time-out shorter than this many
// seconds waits this long instead, so a test's observer is never outwaited by the waiting
// side (dbtest::LongLockWaits sets it). The programs never set it. Returns the former value.
int setLockTimeoutFloorForTests(int seconds) noexcept;
int lockTimeoutFloorForTests() noexcept;

// A transaction of a connection; several can be alive on one connection at once.
// A Transaction not committed when destroyed is rolled back.
class Transaction
{
public:
    explicit Transaction(Connection &conn, TransactionParams params = TransactionParams::update());
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void start();              // no-op when already active
    void commit();             // no-op when not active
    void commitRetaining();
    void rollback() noexcept;  // no-op when not active
    bool isActive() const noexcept { return m_tra != nullptr; }
    // A statement that may have changed data ran in it since it started.
    bool holdsChanges() const noexcept { return m_tra != nullptr && m_changed; }
    void noteChange() noexcept { m_changed = true; }

    // Auto-commit: statements run through Query commit this transaction after each
    // execution (and start it when needed).
    void setAutoCommit(bool on) noexcept { m_autoCommit = on; }
    bool autoCommit() const noexcept { return m_autoCommit; }

    Connection &connection() const noexcept { return m_conn; }
    const TransactionParams &params() const noexcept { return m_params; }
    void setParams(const TransactionParams &p) noexcept { m_params = p; }

    // Started on demand by statements; the caller of start() is expected to end it.
    Firebird::ITransaction *handle();

    // Runs one statement without parameters and without auto-commit (savepoints).
    void executeRaw(const QByteArray &sql);

private:
    Connection &m_conn;
    TransactionParams m_params;
    Firebird::ITransaction *m_tra = nullptr;
    bool m_autoCommit = false;
    bool m_changed = false;
};

// The form of every bulk change: rolls back on scope exit unless commit() was called.
//
// When the transaction is idle the guard starts it, and its commit() or roll-back ends it.
// When the transaction is already active (a shared transaction with work of others pending)
// the guard marks a savepoint: leaving the scope without commit() undoes only the guard's
// own work back to that savepoint, and commit() only releases the savepoint, so the guard's
// work joins the outer transaction and is published when its owner commits it (a failed
// release is undone back to the savepoint as well).
class TransactionGuard
{
public:
    explicit TransactionGuard(Transaction &tr);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;
    void commit();

private:
    Transaction &m_tr;
    QByteArray m_savepoint;   // empty when the guard started the transaction
    bool m_done = false;
};

} // namespace db
