/*
 * Checks a terminal row against its directory and collects the computer names announced on the
 * local network. The row functions work on their arguments alone. For the network list, start()
 * runs a browser process beside a single-shot timer; the process's end, a failure to start and a
 * missing program all lead to finish(), which emits the names. A time-out only kills the process,
 * so its result comes by the process-end path too. Everything after start() needs a running event
 * loop.
 */
#include "core/Terminals.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace core::terminals {

QString checkRow(int code, const QString &comp, const QString &naim, const QList<TerminalName> &rows)
{
    const QString c = comp.trimmed();
    if (c.isEmpty())
        return QStringLiteral("Не указано имя компьютера!");
    if (c.size() > CompMaxLength)
        return QStringLiteral("Имя компьютера длиннее %1 символов!").arg(CompMaxLength);
    if (naim.size() > NaimMaxLength)
        return QStringLiteral("Наименование терминала длиннее %1 символов!").arg(NaimMaxLength);
    // Both sides are trimmed and upper-cased, so "pc-1" with code 5 clashes with a stored "PC-1 "
    // of code 3, while row 3 itself may be saved again.
    const QString upper = c.toUpper();
    for (const TerminalName &r : rows) {
        if (r.code != code && r.comp.trimmed().toUpper() == upper)
            return QStringLiteral("Этот компьютер уже закреплен за терминалом ") + r.naim + QStringLiteral(" !");
    }
    return {};
}

QString naimToStore(const QString &comp, const QString &naim)
{
    return naim.isEmpty() ? comp.trimmed() : naim;
}

QStringList parseAvahiBrowse(const QByteArray &output)
{
    QStringList names;
    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray &line : lines) {
        // =;interface;protocol;service name;type;domain;host;address;port;txt
        if (!line.startsWith("=;"))
            continue;
        const QList<QByteArray> f = line.split(';');
        // Field 6 is the highest index read below, so a line needs at least 7 fields.
        if (f.size() < 7)
            continue;
        QString host = QString::fromUtf8(f.at(6)).trimmed();
        const QString domain = QString::fromUtf8(f.at(5)).trimmed();
        // The dot is part of the match: with domain "local", "pc1.local" loses 5 + 1 characters
        // and becomes "pc1".
        if (!domain.isEmpty() && host.endsWith(u'.' + domain, Qt::CaseInsensitive))
            host.chop(domain.size() + 1);
        if (host.isEmpty())
            continue;
        bool seen = false;
        for (const QString &n : std::as_const(names))
            seen = seen || n.compare(host, Qt::CaseInsensitive) == 0;
        if (!seen)
            names.append(host);
    }
    return names;
}

NetworkComputers::NetworkComputers(QObject *parent)
    : QObject(parent)
{
}

NetworkComputers::~NetworkComputers()
{
    if (m_proc && m_proc->state() != QProcess::NotRunning) {
        // Disconnected first, because waitForFinished() can emit finished() and would run the
        // handlers on an object being destroyed.
        m_proc->disconnect(this);
        m_proc->kill();
        m_proc->waitForFinished(1000);
    }
}

void NetworkComputers::start(int timeoutMs, const QString &program, const QStringList &arguments)
{
    const QString exe = program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("avahi-browse")) : program;
    m_names.clear();
    m_done = false;
    if (exe.isEmpty()) {
        // Reported after the caller has connected to finished().
        QTimer::singleShot(0, this, &NetworkComputers::finish);
        return;
    }
    m_proc = new QProcess(this);
    m_proc->setProcessChannelMode(QProcess::SeparateChannels);
    m_proc->setStandardInputFile(QProcess::nullDevice());
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_proc->state() != QProcess::NotRunning)
            m_proc->kill();   // finished() follows
    });
    connect(m_proc, &QProcess::finished, this, [this] {
        m_names = parseAvahiBrowse(m_proc->readAllStandardOutput());
        finish();
    });
    // A process that never started emits no finished(); other errors, such as the crash reported
    // after kill(), are left to that signal.
    connect(m_proc, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finish();
    });
    const QStringList args = arguments.isEmpty()
        ? QStringList{QStringLiteral("--all"), QStringLiteral("--resolve"), QStringLiteral("--parsable"),
                      QStringLiteral("--terminate"), QStringLiteral("--no-db-lookup")}
        : arguments;
    // Started before the process, so that a failure reported from within start() finds the timer
    // running and finish() stops it.
    m_timer->start(timeoutMs);
    m_proc->start(exe, args);
}

bool NetworkComputers::isRunning() const
{
    return m_proc && m_proc->state() != QProcess::NotRunning;
}

void NetworkComputers::finish()
{
    if (m_done)
        return;
    m_done = true;
    if (m_timer)
        m_timer->stop();
    Q_EMIT finished(m_names);
}

} // namespace core::terminals
