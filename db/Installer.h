#pragma once

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Progress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace db {

// What a new database is made with. Nothing here has a built-in password: the person who
// installs gives the senior operator's first password.
struct InstallOptions
{
    // Where and as whom: a plain path creates the file with the embedded engine,
    // "host:path" (or "host/port:path") asks that server to create it.
    ConnectParams database;

    // The senior operator (code 1): login name and first password (both required), names.
    QString adminLogin;
    QString adminPassword;
    QString adminSurname = QStringLiteral("Администратор");
    QString adminFirstName = QStringLiteral("Старший");
    QString adminMiddleName = QStringLiteral("Табельщик");

    int pageSize = 8192;

    // Forced writes of the finished database (the safe setting). The installation itself
    // always runs without them; a caller that loads much data afterwards (or a test) may leave
    // them off and switch them on later with setForcedWrites().
    bool forcedWrites = true;
};

// A failed installation. kind() tells the cause apart so a caller can word its own message
// or choose an exit code; message() already explains it.
class InstallError : public Error
{
public:
    enum class Kind {
        BadOptions,          // something required is missing or too long
        DatabaseExists,      // the file is already there: it is left alone
        BadPath,             // the folder does not exist or cannot be written
        ServerUnreachable,   // no server answers at that address
        LoginRefused,        // the server does not accept the user name and password
        Failed               // anything else (the engine's text is in message())
    };

    InstallError(Kind kind, const QString &message, int code = 0, QVector<int> codes = {});
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// True when the database string names a server ("host:path") rather than a local file.
bool isServerDatabase(const QString &database);

// The schema as statements, in the order they are applied (from the scripts built into the
// program as resources).
QStringList schemaStatements();
// The names of those scripts, in order (resource paths).
QStringList schemaScripts();

// Creates the database, applies the schema and inserts the rows the programs need at their
// first start: the parameter row, the night and evening hours, the employee kinds, the
// standard timesheet types, the business trip and the senior operator. Leaves `conn` attached to the new database. Refuses to touch a database
// that already exists. When a step after the creation fails, the half-made database is
// dropped again. Throws InstallError.
void install(Connection &conn, const InstallOptions &options, const ProgressFn &progress = {});

// Recomputes the selectivity the planner keeps for every index of the schema (SET STATISTICS
// INDEX). Indexes are made on empty tables, and the engine computes their selectivity only
// when an index is built: after a bulk load, or when a working database has grown, the
// planner otherwise walks a poor index or reads whole tables. Returns the number of indexes.
// Throws db::Error.
int recomputeStatistics(Connection &conn, const ProgressFn &progress = {});

// The employee kind that marks dismissed persons in a new database.
constexpr int kInitialFireKind = 4;

// The absence type that is the business trip ("Командировка"). A new database holds it under
// this code, with the generator past it; it is never deleted, and its days never go into a
// totals column of the timesheet whose column is COLT13.
constexpr int kBusinessTripType = 3;

} // namespace db
