#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

namespace common {

// A line as the reader delivered it, with the moment it came.
struct ReadLine
{
    QString text;
    QDateTime at;
};

// ReaderLine: the last line that the reader thread received, program-wide. The reader thread
// publishes into it; the window thread copies, takes or clears it. Every access holds
// ReaderLineLock, and only for the copy or the assignment.
class ReaderLine
{
public:
    static QString copy();
    // A copy, and the line cleared, under one hold of the lock.
    static QString take();
    static void clear();
    // Clears the line only while it still holds `seen`, so that a line published after the
    // caller looked survives; returns whether it cleared.
    static bool clearIf(const QString &seen);
    // The reader thread's side. An empty text never replaces a line that is waiting.
    static void publish(const QString &line);

    // Besides the last line, every line is kept in the order received until taken, so that a
    // window that is busy with one card loses none that come meanwhile. At most MaxQueued wait:
    // beyond that the oldest gives way and is counted. A reader's own reply (a line beginning
    // with "T") is no card and is not queued. clear() empties the queue too.
    static constexpr qsizetype MaxQueued = 64;
    // The lines waiting, oldest first; the queue is empty afterwards.
    static QList<ReadLine> takeQueued();
    // A copy of the lines waiting, oldest first; the queue stays as it is.
    static QList<ReadLine> queued();
    // The oldest line waiting, taken; nothing when none waits.
    static std::optional<ReadLine> takeFirstQueued();
    static qsizetype queuedCount();
    // Lines taken but not used go back in front of those that came meanwhile (a link reopened
    // in between starts empty and would lose them).
    static void putBack(const QList<ReadLine> &lines);
    // How many lines gave way to newer ones since the last call.
    static int takeOverflow();

private:
    static QMutex ReaderLineLock;
    static QString s_line;
    static QList<ReadLine> s_queue;
    static int s_overflow;
};

// Cuts the byte stream of a reader into lines. A line ends at CR or LF (readers end theirs
// with CR, often followed by LF); empty lines are dropped. A line is cut at its first zero
// byte, and a run of MaxLine bytes without an end is delivered as a line of its own, so the
// buffer never grows beyond that. Bytes are read as Windows-1251 text.
class ReaderLineFramer
{
public:
    static constexpr qsizetype MaxLine = 256;

    // The lines that these bytes complete, oldest first.
    QStringList feed(QByteArrayView bytes);
    // What waits for its line end.
    const QByteArray &pending() const noexcept { return m_pending; }
    void reset() { m_pending.clear(); }

private:
    QByteArray m_pending;
    void finish(QStringList &lines);
};

} // namespace common
