/*
 * Passes the newest list to the writer thread through one slot, m_pending, guarded by m_mutex.
 * Each keep() raises m_given; run() copies that number into m_done once its write has ended, and
 * flush() waits for m_done to catch up.
 */
#include "terminal/WaitingCardsFile.h"

#include "common/WholeFile.h"

namespace term {

// m_thread is the last member, so the lock, conditions and counters exist before run() uses them.
WaitingCardsFile::WaitingCardsFile(QString path, CardCheck isCard)
    : m_path(std::move(path))
    , m_isCard(std::move(isCard))
    , m_thread([this] { run(); })
{
}

WaitingCardsFile::~WaitingCardsFile()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void WaitingCardsFile::keep(const QList<common::ReadLine> &cards)
{
    // The bytes are made here, from the window's own values; only they cross to the thread.
    QByteArray bytes = waitingCardsBytes(cards, m_isCard);
    {
        const std::lock_guard lock(m_mutex);
        m_pending = std::move(bytes);
        ++m_given;
    }
    m_wake.notify_all();
}

bool WaitingCardsFile::flush()
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t wanted = m_given;
    m_written.wait(lock, [&] { return m_done >= wanted; });
    return m_failure.isEmpty();
}

QString WaitingCardsFile::failure() const
{
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

void WaitingCardsFile::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_pending || m_stop; });
        if (!m_pending)
            return;   // the end, everything given written
        const QByteArray bytes = *std::exchange(m_pending, std::nullopt);
        // If three lists arrive during write 1, m_given is 4 here: only the fourth is written, and
        // m_done goes from 1 to 4.
        const std::uint64_t number = m_given;
        lock.unlock();
        QString why;
        const bool written = common::saveWholeFileOrRemove(m_path, bytes, &why);
        lock.lock();
        // flush() takes an empty m_failure for success, so a failure without a text gets a mark.
        m_failure = written ? QString() : (why.isEmpty() ? QStringLiteral("?") : why);
        m_done = number;
        m_written.notify_all();
    }
}

} // namespace term
