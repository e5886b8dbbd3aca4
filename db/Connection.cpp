#include "db/Connection.h"

#include "common/QuitOnSignal.h"

#include "db/FbApi_p.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QRegularExpression>

#include <cstring>
#include <mutex>

namespace db {

namespace {

constexpr unsigned kDialect = 1;

Firebird::IXpbBuilder *makeDpb(fb::Status &st, const ConnectParams &p)
{
    Firebird::IXpbBuilder *dpb = fb::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertTag(&st, isc_dpb_utf8_filename);
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    if (!p.user.isEmpty())
        dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
    if (!p.password.isEmpty())
        dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
    if (!p.role.isEmpty())
        dpb->insertString(&st, isc_dpb_sql_role_name, p.role.toUtf8().constData());
    return dpb;
}

void checkIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]{0,30}$"));
    if (!re.match(name).hasMatch())
        throw Error(QStringLiteral("Недопустимое имя объекта базы данных: ") + name);
}

QString describe(const ConnectParams &p)
{
    return QStringLiteral("Нет соединения с базой данных ") + p.database;
}

// Every attachment of this program, for fb::cutAttachments.
std::mutex g_openMutex;
QSet<Connection *> g_open;

} // namespace

namespace fb {

void cutAttachments(const QString &database)
{
    std::lock_guard l(g_openMutex);   // an attachment listed here is not detached meanwhile
    for (Connection *c : std::as_const(g_open)) {
        Firebird::IAttachment *att = c->handle();
        if (!att || c->params().database != database)
            continue;
        try {
            Status st;
            att->cancelOperation(&st, fb_cancel_abort);
        } catch (const Firebird::FbException &) {
            try {
                Status st;
                att->cancelOperation(&st, fb_cancel_raise);
            } catch (const Firebird::FbException &) {
            }
        }
    }
}

} // namespace fb

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

void Connection::open(const ConnectParams &params)
{
    attach(params, 0);
}

void Connection::create(const ConnectParams &params, int pageSize)
{
    attach(params, pageSize > 0 ? pageSize : 8192);
}

void Connection::attach(const ConnectParams &params, int createPageSize)
{
    // The engine puts its own SIGINT and SIGTERM handlers in place when it first attaches, and
    // they shut it down under the program's feet; a program that handles the signals itself
    // (common/QuitOnSignal.h) takes them back after every attempt, failed ones included.
    struct RenewSignals
    {
        ~RenewSignals() { common::renewSignalHandlers(); }
    } renewSignals;
    close();
    if (params.database.trimmed().isEmpty())
        throw Error(QStringLiteral("Не указана база данных"));
    const bool creating = createPageSize > 0;
    fb::guarded(
        [&] {
            fb::Status st;
            Firebird::IXpbBuilder *dpb = makeDpb(st, params);
            try {
                const QByteArray path = params.database.toUtf8();
                if (creating) {
                    dpb->insertInt(&st, isc_dpb_sql_dialect, int(kDialect));
                    dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1251");
                    dpb->insertInt(&st, isc_dpb_page_size, createPageSize);
                    m_att = fb::provider()->createDatabase(&st, path.constData(), dpb->getBufferLength(&st),
                                                           dpb->getBuffer(&st));
                } else {
                    m_att = fb::provider()->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st),
                                                           dpb->getBuffer(&st));
                }
            } catch (...) {
                dpb->dispose();
                throw;
            }
            dpb->dispose();
        },
        creating ? QStringLiteral("Не удалось создать базу данных ") + params.database : describe(params));
    ++m_serial;
    m_params = params;
    m_attached = true;
    {
        std::lock_guard l(g_openMutex);
        g_open.insert(this);
    }
    m_lostSeen = fb::lostConnectionEvents().load(std::memory_order_relaxed);
}

void Connection::drop()
{
    if (!m_att)
        return;
    {
        std::lock_guard l(g_openMutex);
        g_open.remove(this);
    }
    fb::guarded([&] {
        fb::Status st;
        m_att->dropDatabase(&st);   // releases the attachment on success
        m_att = nullptr;
        ++m_serial;
    });
}

void Connection::close() noexcept
{
    m_attached = false;
    detach();
}

void Connection::detach() noexcept
{
    if (!m_att)
        return;
    {
        std::lock_guard l(g_openMutex);
        g_open.remove(this);
    }
    ++m_serial;
    for (Transaction *t : std::as_const(m_transactions))
        t->rollback();
    try {
        fb::Status st;
        m_att->detach(&st);
        m_att = nullptr;
    } catch (const Firebird::FbException &) {
        // The attachment is gone or broken: release our reference whatever the server says.
        m_att->release();
        m_att = nullptr;
    }
}

void Connection::recoverIfLost()
{
    if (!m_reconnect || !m_attached)
        return;
    const quint64 lost = fb::lostConnectionEvents().load(std::memory_order_relaxed);
    if (m_att && lost == m_lostSeen)
        return;
    // Work that the person stopped is over: it does not go on on a new attachment.
    if (fb::workStopped())
        throw Error(connectionLostText(), code::LostConnection, {code::LostConnection});
    for (const Transaction *t : std::as_const(m_transactions))
        if (t->isActive() && t->holdsChanges())
            throw Error(connectionLostText(), code::LostConnection, {code::LostConnection});
    // No round trip to find out: a question to an attachment the server has ended may never be
    // answered. Our side is cut first, so that ending the old attachment waits for nothing.
    if (m_att) {
        try {
            fb::Status st;
            m_att->cancelOperation(&st, fb_cancel_abort);
        } catch (const Firebird::FbException &) {
            // an embedded attachment has no side to cut; it ends as ever
        }
    }
    ConnectParams params = m_params;
    try {
        attach(params, 0);
    } catch (const Error &e) {
        // Tried again by the next action; the attachment stays wanted.
        m_attached = true;
        throw Error(QStringLiteral("Соединение с базой данных потеряно, восстановить его не удалось. "
                                   "Запустите программу заново.\n")
                    + e.message());
    }
}

bool Connection::isOpen() const noexcept
{
    return m_att != nullptr;
}

void Connection::executeImmediate(const QString &sql, Transaction &tr)
{
    if (!m_att)
        throw Error(QStringLiteral("Нет соединения с базой данных"));
    Firebird::ITransaction *t = tr.handle();
    tr.noteChange();
    fb::guarded([&] {
        fb::Status st;
        m_att->execute(&st, t, 0, sql.toUtf8().constData(), kDialect, nullptr, nullptr, nullptr, nullptr);
    });
    if (tr.autoCommit())
        tr.commit();
}

qint64 Connection::genId(const QString &generator, int step)
{
    Transaction tr(*this, TransactionParams::update());
    const qint64 v = genId(generator, step, tr);
    tr.commit();
    return v;
}

qint64 Connection::genId(const QString &generator, int step, Transaction &tr)
{
    checkIdentifier(generator);
    Query q(*this, tr,
            QStringLiteral("select gen_id(") + generator + QStringLiteral(", ") + QString::number(step)
                + QStringLiteral(") from RDB$DATABASE"));
    return q.scalar().toLongLong();
}

bool Connection::hasRelation(const QString &relation, const QString &field)
{
    Transaction tr(*this, TransactionParams::reading());
    Query q(*this, tr);
    if (field.isEmpty()) {
        q.setSql(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :pR"));
    } else {
        q.setSql(QStringLiteral("select count(*) from RDB$RELATION_FIELDS "
                                "where RDB$RELATION_NAME = :pR and RDB$FIELD_NAME = :pF"));
        q.setParam(QStringLiteral("pF"), field.toUpper());
    }
    q.setParam(QStringLiteral("pR"), relation.toUpper());
    return q.scalar().toInt() > 0;
}

QByteArray Connection::readBlob(const BlobId &blob, Transaction &tr)
{
    if (!m_att)
        throw Error(QStringLiteral("Нет соединения с базой данных"));
    ISC_QUAD id;
    static_assert(sizeof id == sizeof blob.id);
    std::memcpy(&id, &blob.id, sizeof id);
    QByteArray out;
    Firebird::ITransaction *t = tr.handle();
    fb::guarded([&] {
        fb::Status st;
        Firebird::IBlob *b = m_att->openBlob(&st, t, &id, 0, nullptr);
        try {
            char seg[32768];
            for (;;) {
                unsigned got = 0;
                const int r = b->getSegment(&st, sizeof seg, seg, &got);
                if (r == Firebird::IStatus::RESULT_OK || r == Firebird::IStatus::RESULT_SEGMENT)
                    out.append(seg, int(got));
                else
                    break;
            }
            b->close(&st);
        } catch (...) {
            b->release();
            throw;
        }
    });
    return out;
}

bool Connection::ping() noexcept
{
    if (!m_att)
        return false;
    try {
        fb::guarded([&] {
            fb::Status st;
            m_att->ping(&st);
        });
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace db
