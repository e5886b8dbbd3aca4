#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace db {
class Query;
class Connection;
class Transaction;
}

// The passes of the terminal event archive as its exports read them, and their pictures: the
// employee's photo and the terminal's stop frame. Read set-based: the exports of hundreds of
// thousands of passes neither keep a dataset of them nor run a statement per pass.
namespace reports::archive {

struct Event
{
    qint64 n = 0;
    QDateTime dt;
    QString evText, cliText, number, numKd, termText;
    std::optional<int> userId;   // the employee whose photo the pass shows (none: unknown card)
};

// Photo or stop frame of an event (JPEG bytes, empty when none).
using PictureSource = std::function<QByteArray(const Event &, bool stopFrame)>;

// Runs the archive's select (its parameters set) and reads every row in its order.
QList<Event> readEvents(db::Query &select);

// The pictures of a list of events, read for a block of events at a time with one statement
// for the stop frames and one for the photos (both prepared once). A table that holds no
// picture at all, or a database without the stop-frame table, is not asked again. A block
// whose pictures cannot be read shows none: an export goes on without them.
class ArchivePictures
{
public:
    ArchivePictures(db::Connection &conn, db::Transaction &tr, const QList<Event> &events, int blockSize = 250);
    ~ArchivePictures();
    ArchivePictures(const ArchivePictures &) = delete;
    ArchivePictures &operator=(const ArchivePictures &) = delete;

    // The event's picture; asked in the order of the list, each block is read once.
    QByteArray picture(const Event &e, bool stopFrame);
    // How many blocks were read so far (for the benchmark).
    int blocksRead() const { return m_blocksRead; }

private:
    void readBlock(int first);

    db::Connection &m_conn;
    db::Transaction &m_tr;
    const QList<Event> &m_events;
    int m_blockSize;
    QHash<qint64, int> m_index;   // event number -> position in the list
    bool m_anyPhoto = false;
    bool m_anyFrame = false;
    int m_first = -1;             // the block held: [m_first, m_first + m_blockSize)
    QHash<int, QByteArray> m_photos;     // by employee
    QHash<qint64, QByteArray> m_frames;  // by event number
    struct Statements;
    std::unique_ptr<Statements> m_q;
    int m_blocksRead = 0;
};

} // namespace reports::archive
