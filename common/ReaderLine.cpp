#include "common/ReaderLine.h"

#include "common/Cp1251.h"

namespace common {

QMutex ReaderLine::ReaderLineLock;
QString ReaderLine::s_line;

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
    QMutexLocker lock(&ReaderLineLock);
    s_line = line;
}

QStringList ReaderLineFramer::feed(QByteArrayView bytes)
{
    QStringList lines;
    for (const char b : bytes) {
        if (b == '\r' || b == '\n') {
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
    const qsizetype zero = m_pending.indexOf('\0');
    if (zero >= 0)
        m_pending.truncate(zero);
    if (!m_pending.isEmpty())
        lines.append(fromCp1251(m_pending));
    m_pending.clear();
}

} // namespace common
