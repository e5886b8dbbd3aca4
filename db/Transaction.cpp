#include "db/Transaction.h"

#include "db/Connection.h"
#include "db/FbApi_p.h"

namespace db {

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
                    tpb->insertInt(&st, isc_tpb_lock_timeout, m_params.lockTimeoutSec);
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
    try {
        fb::Status st;
        m_tra->rollback(&st);
        m_tra = nullptr;
    } catch (const Firebird::FbException &) {
        // A lost connection cannot roll back; the server does it when it notices.
        m_tra->release();
        m_tra = nullptr;
    }
}

Firebird::ITransaction *Transaction::handle()
{
    start();
    return m_tra;
}

TransactionGuard::TransactionGuard(Transaction &tr)
    : m_tr(tr)
{
    m_tr.start();
}

TransactionGuard::~TransactionGuard()
{
    if (!m_done)
        m_tr.rollback();
}

void TransactionGuard::commit()
{
    m_tr.commit();
    m_done = true;
}

} // namespace db
