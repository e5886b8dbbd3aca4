#pragma once

#include "db/Connection.h"

#include <QString>
#include <functional>

class QWidget;
class TMainDM;

namespace core {

// What the office program's start-up needs from its surroundings. The main window fills it
// with its own dialogs and widgets; tests with a program folder, a settings file and stand-ins.
struct StartupEnv
{
    QString progDir;       // the program folder, with a trailing "/"
    QString versionFile;   // the file whose version is checked; empty: the running program's own
    QWidget *parent = nullptr;

    // The connection dialog: shown once with the parameters just tried; true when the user
    // confirmed new ones (written to the settings file), false when he gave up.
    std::function<bool(const db::ConnectParams &tried)> connectionDialog;
    // The operator's login: true when an operator has logged in.
    std::function<bool(QWidget *parent)> login;
    // Applies the logged-in operator's rights to the main window.
    std::function<void()> setRights;
    // Shows the status bar's version text.
    std::function<void(const QString &text)> showVersion;
    // Starts the updater program by its full path; false when it cannot be started.
    std::function<bool(const QString &program)> startUpdater;
    // Installs the program-wide exception hook.
    std::function<void()> installExceptionHook;
    // Shows the expired-pass sweep's progress window (default: true).
    bool showProgress = true;
};

enum class StartupResult {
    Running,   // the main window opens
    Ended      // the program ends (no database, no login, outdated program, no parameters)
};

// The connection parameters that the settings file names (section "LoginU"); the default
// database is "DB/urv.fdb" in the program folder, opened with the embedded engine.
db::ConnectParams connectParamsFromSettings(const QString &progDir);

// The main window's creation sequence: settings file, connection (with the connection dialog
// once), login and rights, session number, version check, program-wide settings, exception
// hook and the expired-pass sweep. Sets the office globals (Globals.h).
StartupResult runStartup(TMainDM &dm, const StartupEnv &env);

// The updater's file name beside the program.
QString updaterPath(const QString &progDir);

} // namespace core
