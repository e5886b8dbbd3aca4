#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace common {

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

private:
    static QMutex ReaderLineLock;
    static QString s_line;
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
