/*
 * Turns an archive select into a list of events and serves their pictures from a cache holding one
 * block at a time. An ArchivePictures is built over such a list, checks once which picture tables
 * hold rows and prepares a statement for each of those. picture() looks up the event's position,
 * has readBlock load a new block when that position lies outside the one held, and answers from
 * the two maps. The list is held by reference, so it must outlive the object and keep its order.
 */
#include "reports/ArchiveEvents.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QStringList>

#include <algorithm>

namespace reports::archive {

// A column the select lacks leaves its field at the default, because a negative index is checked
// for; N alone is read unchecked and must be in the select.
QList<Event> readEvents(db::Query &select)
{
    QList<Event> out;
    select.exec();
    const int iN = select.columnIndex(QStringLiteral("N"));
    const int iDt = select.columnIndex(QStringLiteral("DT"));
    const int iEv = select.columnIndex(QStringLiteral("EV_TEXT"));
    const int iCli = select.columnIndex(QStringLiteral("CLI_TEXT"));
    const int iNum = select.columnIndex(QStringLiteral("NUMBER_"));
    const int iKd = select.columnIndex(QStringLiteral("NUM_KD"));
    const int iTerm = select.columnIndex(QStringLiteral("POBJ_TEXT"));
    const int iUser = select.columnIndex(QStringLiteral("USER_ID"));
    auto text = [&select](int i) { return i < 0 ? QString() : select.value(i).toString(); };
    while (select.next()) {
        Event e;
        e.n = select.value(iN).toLongLong();
        if (iDt >= 0)
            e.dt = select.value(iDt).toDateTime();
        e.evText = text(iEv);
        e.cliText = text(iCli);
        e.number = text(iNum);
        e.numKd = text(iKd);
        e.termText = text(iTerm);
        if (iUser >= 0 && !select.isNull(iUser))
            e.userId = select.value(iUser).toInt();
        out << e;
    }
    select.close();
    return out;
}

namespace {

// "where <column> in (:p0, ..., :pN)": one text for every block, so it is prepared once; a
// short block repeats its last value.
QString inList(const QString &head, const QString &column, int size)
{
    QStringList names;
    for (int i = 0; i < size; ++i)
        names << QStringLiteral(":p%1").arg(i);
    return head + QStringLiteral(" where ") + column + QStringLiteral(" in (") + names.join(QStringLiteral(", ")) + u')';
}

bool anyRow(db::Connection &conn, db::Transaction &tr, const QString &table)
{
    db::Query q(conn, tr, QStringLiteral("select first 1 1 from ") + table);
    return q.scalar().isValid();
}

} // namespace

struct ArchivePictures::Statements
{
    std::unique_ptr<db::Query> frames;
    std::unique_ptr<db::Query> photos;
};

ArchivePictures::ArchivePictures(db::Connection &conn, db::Transaction &tr, const QList<Event> &events, int blockSize)
    : m_conn(conn)
    , m_tr(tr)
    , m_events(events)
    , m_blockSize(std::max(1, blockSize))
    , m_q(std::make_unique<Statements>())
{
    m_index.reserve(events.size());
    for (int i = 0; i < events.size(); ++i)
        m_index.insert(events[i].n, i);
    try {
        m_anyPhoto = anyRow(conn, tr, QStringLiteral("PERSONNEL_PHOTOS"));
    } catch (const db::Error &) {
        m_anyPhoto = false;
    }
    try {
        // The relation is asked for first, so the probe does not run against a missing table; an
        // error in either step counts as no frames.
        m_anyFrame = conn.hasRelation(QStringLiteral("ARC_IN_OUT"), QStringLiteral("NLOG"))
            && anyRow(conn, tr, QStringLiteral("ARC_IN_OUT"));
    } catch (const db::Error &) {
        m_anyFrame = false;
    }
    if (m_anyFrame)
        m_q->frames = std::make_unique<db::Query>(
            conn, tr, inList(QStringLiteral("select NLOG, PHOTO from ARC_IN_OUT"), QStringLiteral("NLOG"), m_blockSize));
    if (m_anyPhoto)
        m_q->photos = std::make_unique<db::Query>(
            conn, tr,
            inList(QStringLiteral("select USER_ID, PHOTO from PERSONNEL_PHOTOS"), QStringLiteral("USER_ID"), m_blockSize));
}

// Defined here, where Statements is complete, because unique_ptr needs the full type to delete it.
ArchivePictures::~ArchivePictures() = default;

QByteArray ArchivePictures::picture(const Event &e, bool stopFrame)
{
    // Leaving here spares a block read, and past this test a photo request is sure to have a
    // userId to dereference below.
    if (stopFrame ? !m_anyFrame : (!m_anyPhoto || !e.userId))
        return {};
    const int at = m_index.value(e.n, -1);
    if (at < 0)
        return {};
    // A block starts at the event asked for, not at a multiple of the size: with 250, asking for 0
    // holds 0 to 249 and asking for 250 holds 250 to 499, but going back to 249 reads again from
    // there.
    if (m_first < 0 || at < m_first || at >= m_first + m_blockSize)
        readBlock(at);
    return stopFrame ? m_frames.value(e.n) : m_photos.value(*e.userId);
}

void ArchivePictures::readBlock(int first)
{
    // Set before the statements run, so a block that fails is not read again for each of its
    // events.
    m_first = first;
    m_frames.clear();
    m_photos.clear();
    ++m_blocksRead;
    const int last = std::min<int>(int(m_events.size()), first + m_blockSize);
    // Each statement fills its own map; one that fails leaves its pictures out of the block.
    auto run = [this](db::Query &q, const QList<qint64> &keys, auto store) {
        try {
            // The statement has a fixed number of parameters: keys 4 and 9 with a block size of 4
            // bind 4, 9, 9, 9, and the repeats add no rows.
            for (int i = 0; i < m_blockSize; ++i)
                q.setParam(QStringLiteral("p%1").arg(i), keys.isEmpty() ? 0 : keys.value(i, keys.last()));
            q.exec();
            while (q.next())
                store(q.value(0).toLongLong(), q.value(1).toByteArray());
            q.close();
        } catch (const db::Error &) {
            // Closed here too, so the same prepared statement can run for the next block.
            q.close();
        }
    };
    if (m_q->frames) {
        QList<qint64> ns;
        for (int i = first; i < last; ++i)
            ns << m_events[i].n;
        run(*m_q->frames, ns, [this](qint64 n, const QByteArray &b) { m_frames.insert(n, b); });
    }
    if (m_q->photos) {
        QList<qint64> users;
        for (int i = first; i < last; ++i)
            if (m_events[i].userId && !users.contains(*m_events[i].userId))
                users << *m_events[i].userId;
        if (!users.isEmpty())
            run(*m_q->photos, users, [this](qint64 u, const QByteArray &b) {
                if (!m_photos.contains(int(u)))   // the first of several rows, as one lookup gives
                    m_photos.insert(int(u), b);
            });
    }
}

} // namespace reports::archive
