/*
 * Hands reader lines from the publishing thread to the code that uses them, through two stores
 * under one mutex: the newest line and a bounded queue of timed lines. Taking from one leaves the
 * other alone, so a line read with take() still waits in the queue; clear() empties both. The
 * framer shares no state and cuts raw bytes into the lines to publish.
 */
#include "common/ReaderLine.h"

#include "common/Clock.h"
#include "common/Cp1251.h"

#include <algorithm>
#include <utility>

namespace common {

QMutex ReaderLine::ReaderLineLock;
QString ReaderLine::s_line;
QList<ReadLine> ReaderLine::s_queue;
int ReaderLine::s_overflow = 0;

namespace {
// A program that never takes the queue (the office's) counts no further.
constexpr int MaxOverflow = 1 << 20;
}

QString ReaderLine::copy()
{
    QMutexLocker lock(&ReaderLineLock);
    return s_line;
}

QString ReaderLine::take()
{
    QMutexLocker lock(&ReaderLineLock);
    QString line;
    line.swap(s_line);
    return line;
}

void ReaderLine::clear()
{
    QMutexLocker lock(&ReaderLineLock);
    s_line.clear();
    s_queue.clear();
    s_overflow = 0;
}

bool ReaderLine::clearIf(const QString &seen)
{
    QMutexLocker lock(&ReaderLineLock);
    if (s_line != seen)
        return false;
    s_line.clear();
    return true;
}

void ReaderLine::publish(const QString &line)
{
    if (line.isEmpty())
        return;
    // Taken before the lock, so that waiting for it does not shift the time of receipt.
    const QDateTime at = now();
    QMutexLocker lock(&ReaderLineLock);
    s_line = line;
    // A reader's own reply ("T…") is no card: it waits in no queue and never pushes a card
    // out of it.
    if (line.startsWith(QLatin1Char('T')))
        return;
    if (s_queue.size() >= MaxQueued) {
        s_queue.removeFirst();
        s_overflow = std::min(s_overflow + 1, MaxOverflow);
    }
    s_queue.append({line, at});
}

QList<ReadLine> ReaderLine::takeQueued()
{
    QMutexLocker lock(&ReaderLineLock);
    QList<ReadLine> lines;
    lines.swap(s_queue);
    return lines;
}

QList<ReadLine> ReaderLine::queued()
{
    QMutexLocker lock(&ReaderLineLock);
    return s_queue;
}

std::optional<ReadLine> ReaderLine::takeFirstQueued()
{
    QMutexLocker lock(&ReaderLineLock);
    if (s_queue.isEmpty())
        return std::nullopt;
    return s_queue.takeFirst();
}

qsizetype ReaderLine::queuedCount()
{
    QMutexLocker lock(&ReaderLineLock);
    return s_queue.size();
}

void ReaderLine::putBack(const QList<ReadLine> &lines)
{
    if (lines.isEmpty())
        return;
    QMutexLocker lock(&ReaderLineLock);
    // With 60 lines put back before 10 newer ones, 70 exceed the limit of 64, so the six oldest of
    // those put back go and are counted.
    s_queue = lines + s_queue;
    while (s_queue.size() > MaxQueued) {
        s_queue.removeFirst();
        s_overflow = std::min(s_overflow + 1, MaxOverflow);
    }
}

int ReaderLine::takeOverflow()
{
    QMutexLocker lock(&ReaderLineLock);
    return std::exchange(s_overflow, 0);
}

QStringList ReaderLineFramer::feed(QByteArrayView bytes)
{
    QStringList lines;
    for (const char b : bytes) {
        if (b == '\r' || b == '\n') {
            // CR LF comes here twice; the second call finds nothing pending and adds no line.
            finish(lines);
            continue;
        }
        m_pending.append(b);
        if (m_pending.size() >= MaxLine)
            finish(lines);
    }
    return lines;
}

void ReaderLineFramer::finish(QStringList &lines)
{
    // A line that begins with a zero byte becomes empty here and is dropped whole.
    const qsizetype zero = m_pending.indexOf('\0');
    if (zero >= 0)
        m_pending.truncate(zero);
    if (!m_pending.isEmpty())
        lines.append(fromCp1251(m_pending));
    m_pending.clear();
}

} // namespace common
