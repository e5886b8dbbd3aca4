#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class QTimer;

// The registration-terminal directory: the checks a row passes before it is stored, and the
// list of computers that the local network announces.
namespace core::terminals {

constexpr int CompMaxLength = 50;   // KORV_TERMINAL.COMP
constexpr int NaimMaxLength = 50;   // KORV_TERMINAL.NAIM

struct TerminalName
{
    int code = 0;
    QString comp;
    QString naim;
};

// Checks a row about to be stored against the other rows of the directory. Returns the
// message to show (empty when the row may be stored): an empty computer name, a computer
// name that another row (other CODE) holds in any letter case, an over-long name.
QString checkRow(int code, const QString &comp, const QString &naim, const QList<TerminalName> &rows);
// The display name stored for a row: the computer name when it is left empty.
QString naimToStore(const QString &comp, const QString &naim);

// Host names from the parsable output of "avahi-browse --all --resolve --parsable
// --terminate": the host of every resolved service without its domain, each once (compared
// without regard to case), in the order announced.
QStringList parseAvahiBrowse(const QByteArray &output);

// Lists the computers of the local network in the background with avahi-browse, when the
// program is installed; finished() comes once, with the names found (none when the program is
// missing, fails or does not end within the time-out, which stops it).
class NetworkComputers : public QObject
{
    Q_OBJECT

public:
    explicit NetworkComputers(QObject *parent = nullptr);
    ~NetworkComputers() override;

    // program: the browser to run (default: avahi-browse found on PATH); arguments are its
    // arguments (default: the ones parseAvahiBrowse reads). Never runs a shell.
    void start(int timeoutMs = 8000, const QString &program = {}, const QStringList &arguments = {});
    bool isRunning() const;
    const QStringList &names() const noexcept { return m_names; }

Q_SIGNALS:
    void finished(const QStringList &names);

private:
    void finish();
    QProcess *m_proc = nullptr;
    QTimer *m_timer = nullptr;
    QStringList m_names;
    bool m_done = false;
};

} // namespace core::terminals
