#pragma once

#include "common/ReaderLine.h"
#include "terminal/CardLoop.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace term {

// The file of the cards read and not registered, written off the window's thread: keep()
// hands the list over and returns at once, and a thread of its own writes it through the
// whole-file writer (the file on disk is always a whole list, the last one written). Lists
// given while a write runs are written after it, only the newest of them: each is the whole
// list. The window's thread never waits for the disk, except in flush().
class WaitingCardsFile
{
public:
    WaitingCardsFile(QString path, CardCheck isCard);
    // Writes the list given last, then ends the thread.
    ~WaitingCardsFile();
    WaitingCardsFile(const WaitingCardsFile &) = delete;
    WaitingCardsFile &operator=(const WaitingCardsFile &) = delete;

    const QString &path() const { return m_path; }
    // The cards now waiting, to be written as the file's whole content.
    void keep(const QList<common::ReadLine> &cards);
    // Waits until the list given last is written (or failed); whether it was.
    bool flush();
    // Why the last write that ended failed (empty when it succeeded, or none ended yet).
    QString failure() const;

private:
    void run();

    const QString m_path;
    const CardCheck m_isCard;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;      // a list given, or the end
    std::condition_variable m_written;   // a write ended
    std::optional<QByteArray> m_pending;
    std::uint64_t m_given = 0;           // lists given, and the number of the last one written
    std::uint64_t m_done = 0;
    QString m_failure;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace term
