#include "db/Connection.h"

#include "common/QuitOnSignal.h"

#include "db/FbApi_p.h"
#include "db/Query.h"
#include "db/ServerWait.h"
#include "db/Transaction.h"

#include <QRegularExpression>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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
// Attachments being detached, by database: a cut reaches them too. Each is held by a reference
// of its own while it is listed here.
std::vector<std::pair<Firebird::IAttachment *, QString>> g_detaching;

// An attach under way. It runs on a thread of its own while the attaching thread waits for it,
// so that stopping the work (fb::cutAttachments) reaches it as it reaches the attachments
// already made: an attach has no handle to cut until the server has answered it, so the waiting
// thread leaves it instead and goes on at once, and the attachment is ended as soon as it is
// made, should it ever be.
struct PendingAttach
{
    QString database;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;        // the attach has ended, one way or the other
    bool abandoned = false;   // the work was stopped: nobody takes the attachment any more
    Firebird::IAttachment *att = nullptr;
    std::exception_ptr failure;

    // Ends an attachment that nobody takes.
    static void end(Firebird::IAttachment *a) noexcept
    {
        if (!a)
            return;
        try {
            fb::Status st;
            a->cancelOperation(&st, fb_cancel_abort);   // nothing of it is waited for
        } catch (const Firebird::FbException &) {
        }
        try {
            fb::Status st;
            a->detach(&st);
        } catch (const Firebird::FbException &) {
            a->release();
        }
    }
};
std::vector<std::shared_ptr<PendingAttach>> g_pending;   // under g_openMutex

// The threads of attaches, some of them left behind and still waiting for the server. The
// program's end waits a little for them, so that no thread is inside the client library while it
// is unloaded; the count itself is never destroyed, since a thread may end later still.
struct LeftAttaches
{
    std::mutex m;
    std::condition_variable cv;
    int running = 0;
};
LeftAttaches &leftAttaches()
{
    static LeftAttaches *const left = new LeftAttaches;
    static const struct AtExit
    {
        ~AtExit()
        {
            std::unique_lock l(left->m);
            left->cv.wait_for(l, std::chrono::seconds(5), [] { return left->running == 0; });
        }
    } atExit;
    return *left;
}

} // namespace

void finishProgram(int exitCode)
{
    LeftAttaches &left = leftAttaches();
    {
        std::unique_lock l(left.m);
        if (left.cv.wait_for(l, std::chrono::seconds(2), [&left] { return left.running == 0; }))
            return;
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

namespace fb {

void cutAttachments(const QString &database)
{
    std::lock_guard l(g_openMutex);   // an attachment listed here is not detached meanwhile
    for (const std::shared_ptr<PendingAttach> &p : g_pending) {
        if (p->database != database)
            continue;
        {
            std::lock_guard pl(p->m);
            p->abandoned = true;
        }
        p->cv.notify_all();
    }
    std::vector<Firebird::IAttachment *> cut;
    for (Connection *c : std::as_const(g_open))
        if (c->handle() && c->params().database == database)
            cut.push_back(c->handle());
    for (const auto &[att, db] : g_detaching)
        if (db == database)
            cut.push_back(att);
    for (Firebird::IAttachment *att : cut) {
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
    // Named before the attach begins: a wait stopped meanwhile finds the attach by its database.
    m_params = params;
    *m_databaseNamed = params.database;
    if (params.database.trimmed().isEmpty())
        throw Error(QStringLiteral("Не указана база данных"));
    const bool creating = createPageSize > 0;
    const QString context = creating ? QStringLiteral("Не удалось создать базу данных ") + params.database
                                     : describe(params);
    QByteArray dpbBytes;
    fb::guarded(
        [&] {
            fb::Status st;
            Firebird::IXpbBuilder *dpb = makeDpb(st, params);
            try {
                if (creating) {
                    dpb->insertInt(&st, isc_dpb_sql_dialect, int(kDialect));
                    dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1251");
                    dpb->insertInt(&st, isc_dpb_page_size, createPageSize);
                }
                dpbBytes = QByteArray(reinterpret_cast<const char *>(dpb->getBuffer(&st)),
                                      int(dpb->getBufferLength(&st)));
            } catch (...) {
                dpb->dispose();
                throw;
            }
            dpb->dispose();
        },
        context);

    auto job = std::make_shared<PendingAttach>();
    job->database = params.database;
    {
        std::lock_guard l(g_openMutex);
        g_pending.push_back(job);
    }
    LeftAttaches &left = leftAttaches();
    {
        std::lock_guard l(left.m);
        ++left.running;
    }
    std::thread([job, &left, path = params.database.toUtf8(), dpbBytes, creating, context] {
        Firebird::IAttachment *att = nullptr;
        std::exception_ptr failure;
        try {
            fb::Status st;
            const auto *dpb = reinterpret_cast<const unsigned char *>(dpbBytes.constData());
            att = creating ? fb::provider()->createDatabase(&st, path.constData(), unsigned(dpbBytes.size()), dpb)
                           : fb::provider()->attachDatabase(&st, path.constData(), unsigned(dpbBytes.size()), dpb);
        } catch (const Firebird::FbException &e) {
            failure = std::make_exception_ptr(fb::toError(e, context));
        } catch (...) {
            failure = std::current_exception();
        }
        common::renewSignalHandlers();
        bool nobody;
        {
            std::lock_guard l(job->m);
            job->done = true;
            nobody = job->abandoned;
            if (!nobody) {
                job->att = att;
                job->failure = failure;
            }
        }
        job->cv.notify_all();
        if (nobody)
            PendingAttach::end(att);
        {
            std::lock_guard l(left.m);
            --left.running;
        }
        left.cv.notify_all();
    }).detach();

    // Waited for as any call of the thread is (a ServerWait here repaints and offers to stop).
    ServerWait::waitFor([&job](int ms) {
        std::unique_lock l(job->m);
        return job->cv.wait_for(l, std::chrono::milliseconds(ms), [&job] { return job->done || job->abandoned; });
    });
    Firebird::IAttachment *made = nullptr;
    std::exception_ptr failure;
    bool stopped = false;
    {
        // Taken, and listed among the attachments to cut, in one step with the look at the stop.
        std::lock_guard l(g_openMutex);
        std::erase(g_pending, job);
        std::lock_guard jl(job->m);
        stopped = job->abandoned;
        job->abandoned = true;   // a thread still attaching ends what it makes
        made = std::exchange(job->att, nullptr);
        failure = job->failure;
        if (!stopped && !failure) {
            m_att = made;
            g_open.insert(this);
        }
    }
    if (stopped) {
        PendingAttach::end(made);
        fb::lostConnectionEvents().fetch_add(1, std::memory_order_relaxed);
        throw Error(connectionLostText(), code::LostConnection, {code::LostConnection});
    }
    if (failure)
        std::rethrow_exception(failure);
    ++m_serial;
    m_params = params;
    *m_databaseNamed = params.database;
    m_attached = true;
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
    ++m_serial;
    // Rolled back while the attachment is listed, so that a cut reaches them.
    for (Transaction *t : std::as_const(m_transactions))
        t->rollback();
    // The detach too waits for the server: a cut ends it as well.
    Firebird::IAttachment *att = std::exchange(m_att, nullptr);
    att->addRef();
    {
        std::lock_guard l(g_openMutex);
        g_open.remove(this);
        g_detaching.emplace_back(att, m_params.database);
    }
    const bool detached = fb::ending([&] {
        fb::Status st;
        att->detach(&st);   // releases the interface on success
    });
    {
        std::lock_guard l(g_openMutex);
        std::erase_if(g_detaching, [att](const auto &d) { return d.first == att; });
    }
    // The attachment is gone or broken: release our reference whatever the server says.
    if (!detached)
        att->release();
    att->release();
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
        if (fb::workStopped())
            throw;   // the person stopped the attach: the work ends, the program goes on
        throw Error(reconnectFailedText() + QLatin1Char('\n') + e.message());
    }
}

QString reconnectFailedText()
{
    return QStringLiteral("Соединение с базой данных потеряно, восстановить его не удалось. "
                          "Следующее действие попробует подключиться снова.");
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
