#pragma once

// What the terminal's tests through the Firebird server share: the test database on the server
// with the terminal's schema fixes, the settings of a terminal that reaches it through the test
// proxy, the real program started in a folder of its own, and the rescue of a test whose
// terminal would wait for a silent server without an end.
#include "TcpProxy.h"

#include "common/IniFile.h"
#include "common/Scrambler.h"
#include "common/tests/PrivateLockFolder.h"
#include "db/testing/TestDatabase.h"
#include "terminal/TMainDM.h"
#include "terminal/TermGlobals.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace termtest {

// A fresh database on the server, the terminal's schema fixes applied (null, and `why`, without
// a server).
inline std::unique_ptr<dbtest::TestDatabase> serverDatabase(QString *why)
{
    std::unique_ptr<dbtest::TestDatabase> db = dbtest::TestDatabase::onServer(why);
    if (db) {
        term::TMainDM dm;
        dm.connect(db->params());
        dm.applySchemaFixes();
    }
    return db;
}

// The settings of a terminal that reaches `database` as SYSDBA with `password` and reads the
// reader at `port` every 100 ms.
inline void writeTerminalSettings(common::IniFile &ini, const QString &database, const QString &password,
                                  const QString &port)
{
    ini.writeString(QStringLiteral("LoginU"), QStringLiteral("Database"), database);
    ini.writeString(QStringLiteral("LoginU"), QStringLiteral("Password"), common::XorEncode(password, term::terminalKey()));
    ini.writeString(QStringLiteral("Считыватель"), QStringLiteral("Порт"), port);
    ini.writeInteger(QStringLiteral("Считыватель"), QStringLiteral("Тайм аут"), 100);
}

// Starts a copy of the real program in `folder` (whose Vantrodel.INI the test has written),
// offscreen, tracing its passes on its error output; `env` adds variables.
inline void startTerminalProgram(QProcess &p, const QString &folder, const QProcessEnvironment &env = {})
{
    const QString exe = folder + QStringLiteral("/Vantrodel");
    if (!QFile::exists(exe))
        QFile::copy(QStringLiteral(VANTRODEL_EXE), exe);
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    all.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("korv.terminal.pass.info=true"));
    for (const QString &key : env.keys())
        all.insert(key, env.value(key));
    p.setProcessEnvironment(all);
    common::testing::startWithPrivateLocks(p, exe);
}

// Cuts every connection of the proxy from outside once the server's answers have been held
// back for `limitMs`: a terminal without an end of its own to that wait makes the test fail
// (rescued() > 0) instead of hang.
class SilenceRescue
{
public:
    SilenceRescue(TcpProxy &proxy, qint64 limitMs)
        : m_proxy(proxy)
    {
        m_thread = std::thread([this, limitMs] {
            QElapsedTimer held;
            while (!m_over) {
                if (!m_proxy.holding())
                    held.invalidate();
                else if (!held.isValid())
                    held.start();
                else if (held.hasExpired(limitMs)) {
                    ++m_rescued;
                    m_proxy.disarm();
                    m_proxy.cutAll();
                    held.invalidate();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~SilenceRescue()
    {
        m_over = true;
        m_thread.join();
    }
    SilenceRescue(const SilenceRescue &) = delete;
    SilenceRescue &operator=(const SilenceRescue &) = delete;

    int rescued() const { return m_rescued; }

private:
    TcpProxy &m_proxy;
    std::atomic<bool> m_over{false};
    std::atomic<int> m_rescued{0};
    std::thread m_thread;
};

} // namespace termtest
