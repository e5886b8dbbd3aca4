#include "db/Transaction.h"

#include "db/Connection.h"
#include "db/FbApi_p.h"

#include <algorithm>
#include <atomic>

namespace db {

namespace {
std::atomic<int> lockTimeoutFloor{0};
}

int setLockTimeoutFloorForTests(int seconds) noexcept
{
    return lockTimeoutFloor.exchange(seconds);
}

int lockTimeoutFloorForTests() noexcept
{
    return lockTimeoutFloor.load();
}

Transaction::Transaction(Connection &conn, TransactionParams params)
    : m_conn(conn)
    , m_params(params)
{
    m_conn.m_transactions.insert(this);
}

Transaction::~Transaction()
{
    rollback();
    m_conn.m_transactions.remove(this);
}

void Transaction::start()
{
    if (m_tra)
        return;
    m_conn.recoverIfLost();
    m_changed = false;
    if (!m_conn.handle())
        throw Error(QStringLiteral("Нет соединения с базой данных"));
    fb::guarded([&] {
        fb::Status st;
        Firebird::IXpbBuilder *tpb = fb::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::TPB, nullptr, 0);
        try {
            if (m_params.isolation == TransactionParams::Snapshot) {
                tpb->insertTag(&st, isc_tpb_concurrency);
            } else {
                tpb->insertTag(&st, isc_tpb_read_committed);
                tpb->insertTag(&st, m_params.recordVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
            }
            tpb->insertTag(&st, m_params.readOnly ? isc_tpb_read : isc_tpb_write);
            if (m_params.wait) {
                tpb->insertTag(&st, isc_tpb_wait);
                if (m_params.lockTimeoutSec > 0)
                    tpb->insertInt(&st, isc_tpb_lock_timeout, std::max(m_params.lockTimeoutSec, lockTimeoutFloor.load()));
            } else {
                tpb->insertTag(&st, isc_tpb_nowait);
            }
            m_tra = m_conn.handle()->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        } catch (...) {
            tpb->dispose();
            throw;
        }
        tpb->dispose();
    });
}

void Transaction::commit()
{
    if (!m_tra)
        return;
    fb::guarded([&] {
        fb::Status st;
        m_tra->commit(&st);   // releases the interface on success
        m_tra = nullptr;
    });
}

void Transaction::commitRetaining()
{
    if (!m_tra)
        return;
    fb::guarded([&] {
        fb::Status st;
        m_tra->commitRetaining(&st);
    });
}

void Transaction::rollback() noexcept
{
    if (!m_tra)
        return;
    if (!fb::ending([&] {
            fb::Status st;
            m_tra->rollback(&st);   // releases the interface on success
        }))
        // A lost connection cannot roll back; the server does it when it notices.
        m_tra->release();
    m_tra = nullptr;
}

Firebird::ITransaction *Transaction::handle()
{
    if (m_tra)
        m_conn.recoverIfLost();
    start();
    return m_tra;
}

void Transaction::executeRaw(const QByteArray &sql)
{
    Firebird::ITransaction *t = handle();
    m_changed = true;
    fb::guarded([&] {
        fb::Status st;
        m_conn.handle()->execute(&st, t, 0, sql.constData(), 1, nullptr, nullptr, nullptr, nullptr);
    });
}

TransactionGuard::TransactionGuard(Transaction &tr)
    : m_tr(tr)
{
    if (!m_tr.isActive()) {
        m_tr.start();
        return;
    }
    // Nested guards on one transaction get savepoints of their own.
    static std::atomic<quint64> counter{0};
    m_savepoint = "KORV_GUARD_" + QByteArray::number(++counter);
    m_tr.executeRaw("SAVEPOINT " + m_savepoint);
}

TransactionGuard::~TransactionGuard()
{
    if (m_done)
        return;
    if (m_savepoint.isEmpty()) {
        m_tr.rollback();
        return;
    }
    if (!m_tr.isActive())
        return;
    try {
        m_tr.executeRaw("ROLLBACK TO SAVEPOINT " + m_savepoint);
        m_tr.executeRaw("RELEASE SAVEPOINT " + m_savepoint + " ONLY");
    } catch (const Error &) {
        // The transaction is unusable (a lost connection): its owner ends it.
    }
}

void TransactionGuard::commit()
{
    if (m_savepoint.isEmpty()) {
        m_tr.commit();
        m_done = true;
        return;
    }
    // The outer work is not the guard's to publish: its owner commits it, with the guard's
    // own work now part of it. A failed release leaves m_done unset, so the destructor undoes
    // the guard's work back to its savepoint.
    m_tr.executeRaw("RELEASE SAVEPOINT " + m_savepoint + " ONLY");
    m_done = true;
}

} // namespace db
