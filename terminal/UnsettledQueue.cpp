/*
 * Holds passes whose commit has an unknown outcome, in memory and in a file, until the database
 * gives a final answer. Those left by a former run come in through takeOver and new ones through
 * add; retry then walks the list and settle asks the data module about one pass, dropping it
 * unless the answer is still Unknown. Changes to the list are followed by keep, which brings the
 * file up to date. At the program's end farewell or close logs what is left, and noteOf words an
 * outcome for the guard.
 */
#include "terminal/UnsettledQueue.h"

#include "common/Clock.h"
#include "terminal/PassTrace.h"

#include <QStringList>

#include <algorithm>

namespace term {

namespace {
// The terminal's one clock, which tests set.
qint64 nowMs()
{
    return common::now().toMSecsSinceEpoch();
}

QString stamp()
{
    return common::now().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}
} // namespace

// Without a clock of its own the queue takes nowMs, which is wall time and can jump; retryDue
// allows for that.
UnsettledQueue::UnsettledQueue(TMainDM &dm, QString filePath, std::function<qint64()> clockMs,
                               std::function<void(const QString &)> log)
    : m_dm(dm)
    , m_path(std::move(filePath))
    , m_clock(clockMs ? std::move(clockMs) : std::function<qint64()>(nowMs))
    , m_log(std::move(log))
{
}

// The name is the part of cliText before the first '/', so department and job are left out.
QString UnsettledQueue::describe(const PassRecord &rec)
{
    return rec.cliText.section(QLatin1Char('/'), 0, 0) + QStringLiteral(", карта ") + rec.numKd
        + (rec.evN == EventEntry ? QStringLiteral(", вход, ") : QStringLiteral(", выход, "))
        + rec.dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

void UnsettledQueue::log(const QString &text) const
{
    if (m_log)
        m_log(stamp() + QLatin1Char(' ') + text);
}

QList<UnsettledPass>::iterator UnsettledQueue::find(int n)
{
    return std::find_if(m_passes.begin(), m_passes.end(), [n](const UnsettledPass &p) { return p.n == n; });
}

bool UnsettledQueue::contains(int n) const
{
    return std::any_of(m_passes.cbegin(), m_passes.cend(), [n](const UnsettledPass &p) { return p.n == n; });
}

// While m_fileBlocked is set, a damaged file still sits under this path and saving would overwrite
// it. m_kept remembers whether the last save worked, which decides what farewell promises.
void UnsettledQueue::keep()
{
    if (m_fileBlocked)
        return;
    QString why;
    m_kept = saveUnsettled(m_path, m_passes, &why);
    if (!m_kept)
        log(QStringLiteral("не удалось записать файл ") + m_path + QStringLiteral(": ") + why);
}

// A number already listed is not added twice, but the file is written even then, which gives an
// earlier failed save another chance.
void UnsettledQueue::add(const PassRecord &rec, int n)
{
    // Kept on disk at once: a crash or power cut while it waits loses nothing.
    if (!contains(n))
        m_passes.append(UnsettledPass{rec, n});
    keep();
}

// The result starts as Unknown with an empty pass, and the pass is filled in only when the
// database is really asked. A caller therefore tells "not tried" from "tried, still unknown" by
// s.pass.n being 0.
Settled UnsettledQueue::settle(int n, int lockTimeoutSec, const std::function<bool()> &connected)
{
    Settled s;
    s.result.kind = PassResult::Unknown;
    s.result.n = n;
    if (!contains(n))
        return s;
    // Noted before the connection check, so an attempt that finds no connection also starts the
    // waiting time of retryDue.
    m_lastTry = m_clock();
    m_tried = true;
    // The connection is checked (and restored) first; whoever checks it may have settled or
    // dropped passes meanwhile.
    if (connected && !connected())
        return s;
    const auto it = find(n);
    if (it == m_passes.end())
        return s;
    // A copy, because the list may change while the database call waits and the window's timers
    // run; for the same reason the entry is looked up again before it is erased.
    s.pass = *it;
    s.result = m_dm.settlePass(s.pass.rec, s.pass.n, lockTimeoutSec);
    qCInfo(lcPass, "settle: card %s, pass %d %s", qPrintable(s.pass.rec.numKd), s.pass.n,
           s.result.kind == PassResult::Recorded ? (s.result.recordedBefore ? "was committed" : "written now")
           : s.result.kind == PassResult::Unknown ? "still unknown"
                                                  : "not written");
    // Failed is as final as Recorded: nothing of the pass is in the database and the guard is told
    // to repeat it, so keeping it here could record it a second time.
    if (s.result.kind != PassResult::Unknown) {
        if (const auto done = find(n); done != m_passes.end())
            m_passes.erase(done);
        keep();
    }
    return s;
}

bool UnsettledQueue::retryDue() const
{
    // A clock put back counts as time gone by.
    const qint64 since = m_clock() - m_lastTry;
    return !m_passes.isEmpty() && (!m_tried || since < 0 || since >= RetryEveryMs);
}

QList<Settled> UnsettledQueue::retry(const std::function<bool()> &connected)
{
    // The numbers are copied first because settle erases from m_passes, which would upset a loop
    // over the list itself. The lock timeout of 0 keeps one transaction still alive on the server
    // from holding up the others.
    QList<int> numbers;
    for (const UnsettledPass &pass : std::as_const(m_passes))
        numbers << pass.n;
    QList<Settled> out;
    for (const int n : numbers) {
        if (!contains(n))
            continue;
        const Settled s = settle(n, 0, connected);
        if (s.pass.n == 0)
            break;   // the connection is not there
        // The pass during which the connection broke is still reported; those after it stay in the
        // queue for the next retry.
        out << s;
        if (s.result.connectionLost)
            break;
    }
    return out;
}

// The order matters: the damaged file is moved away before keep writes a new one under the same
// path. If the move fails, m_fileBlocked stops all saving and the old file stays untouched.
// Returns the text for a person, empty when the file was sound or absent.
QString UnsettledQueue::takeOver()
{
    const UnsettledFile stored = loadUnsettled(m_path);
    QString told;
    if (!stored.error.isEmpty() || !stored.badLines.isEmpty()) {
        // Nothing in a damaged file is dropped: it is kept under a name of its own for a
        // person to look at, and the lines that could be read are settled all the same.
        const QString aside = setAsideUnsettled(m_path);
        m_fileBlocked = aside.isEmpty();
        QStringList lines;
        for (const int line : stored.badLines)
            lines << QString::number(line);
        const QString what = QStringLiteral("Файл ") + m_path
            + QStringLiteral(" с регистрациями, запись которых не подтверждена, повреждён")
            + (stored.error.isEmpty() ? QStringLiteral(" (не прочитаны строки ") + lines.join(QStringLiteral(", "))
                                            + QLatin1Char(')')
                                      : QStringLiteral(" (") + stored.error + QLatin1Char(')'))
            + (aside.isEmpty() ? QStringLiteral(" и оставлен как есть") : QStringLiteral(" и сохранён как ") + aside);
        log(what);
        told = what + QStringLiteral(".\nПроверьте эти регистрации по базе данных.");
    }
    // A number found twice is taken once, the first line winning.
    for (const UnsettledPass &pass : stored.passes)
        if (!contains(pass.n))
            m_passes.append(pass);
    if (!m_passes.isEmpty()) {
        keep();
        for (const UnsettledPass &pass : std::as_const(m_passes))
            qCInfo(lcPass, "unsettled pass %d of card %s taken over from the former run", pass.n,
                   qPrintable(pass.rec.numKd));
    }
    return told;
}

QString UnsettledQueue::farewell()
{
    // The guard must know which passes to check once the database is back.
    QStringList what;
    for (const UnsettledPass &pass : std::as_const(m_passes)) {
        what << describe(pass.rec);
        log(QStringLiteral("неизвестно, записана ли регистрация: ") + what.last());
    }
    // Saved before the text is put together, because m_kept chooses its ending: the terminal
    // finishes the passes itself at the next start, or a person has to check them.
    keep();
    return QStringLiteral("Связь с БД не восстановлена, программа будет закрыта.\n"
                          "Неизвестно, записана ли регистрация: ")
        + what.join(QStringLiteral("; "))
        + (m_kept ? QStringLiteral(".\nТерминал допишет её сам при следующем запуске, когда связь появится. "
                                   "Повторять регистрацию не нужно.")
                  : QStringLiteral(".\nПроверьте её, когда связь появится."));
}

void UnsettledQueue::close(bool logThem)
{
    if (logThem)
        for (const UnsettledPass &pass : std::as_const(m_passes))
            log(QStringLiteral("неизвестно, записана ли регистрация: ") + describe(pass.rec));
    // An empty list is not saved here, so the file is left as it is.
    if (!m_passes.isEmpty())
        keep();
}

// With justCut the guard gets a full message even for an unknown outcome; a later retry gives only
// a status line for success and an empty note for Unknown, so repeated tries do not disturb him.
// Failed is an error either way, since he has to act. A pass number of 0 means nothing was tried
// and there is no pass to describe.
GuardNote UnsettledQueue::noteOf(const Settled &s, bool justCut)
{
    const QString what = describe(s.pass.rec);
    switch (s.result.kind) {
    case PassResult::Recorded:
        if (justCut)
            return {GuardNote::Information, QStringLiteral("Связь с БД восстановлена. Регистрация записана: ") + what + u'.'};
        return {GuardNote::Status, QStringLiteral("   Регистрация записана: ") + what};
    case PassResult::Failed:
        return {GuardNote::Error, QStringLiteral("Регистрация НЕ записана: ") + what
                                      + QStringLiteral(". Повторите регистрацию.\n") + s.result.error};
    case PassResult::Unknown:
        if (justCut && s.pass.n != 0)
            return {GuardNote::Error, QStringLiteral("Не удалось проверить, записана ли регистрация: ") + what
                                          + QStringLiteral(".\nТерминал допишет её сам, как только это станет возможно. "
                                                           "Повторять регистрацию не нужно.")};
        return {};
    }
    return {};
}

} // namespace term
