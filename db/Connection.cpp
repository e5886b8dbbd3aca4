#include "db/Connection.h"

#include "common/QuitOnSignal.h"

#include "db/FbApi_p.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QRegularExpression>

#include <cstring>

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

} // namespace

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
}

void Connection::drop()
{
    if (!m_att)
        return;
    fb::guarded([&] {
        fb::Status st;
        m_att->dropDatabase(&st);   // releases the attachment on success
        m_att = nullptr;
        ++m_serial;
    });
}

void Connection::close() noexcept
{
    if (!m_att)
        return;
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

bool Connection::isOpen() const noexcept
{
    return m_att != nullptr;
}

void Connection::executeImmediate(const QString &sql, Transaction &tr)
{
    if (!m_att)
        throw Error(QStringLiteral("Нет соединения с базой данных"));
    Firebird::ITransaction *t = tr.handle();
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
        fb::Status st;
        m_att->ping(&st);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace db
