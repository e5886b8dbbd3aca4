#pragma once

#include "db/Connection.h"
#include "db/Installer.h"
#include "db/SampleData.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace dbtest {

// A fresh database for one test: made by the installer (schema and first rows, optionally
// sample data) in a temporary folder, attached, and removed again when the object goes.
//
//     dbtest::TestDatabase tdb;                 // embedded file
//     db::Connection &conn = tdb.connection();
//
// The server variant creates the file through the Firebird server named by the environment
// (KORV_TEST_SERVER, e.g. "localhost", and KORV_TEST_SERVER_PASSWORD, set by
// scripts/run-tests.sh); use it through the macro, which fails the test when those are missing:
//
//     KORV_SERVER_TEST_DATABASE(tdb);           // declares std::unique_ptr<TestDatabase> tdb
//
// Construction throws db::Error when the database cannot be made.
class TestDatabase
{
public:
    struct Options
    {
        // The senior operator the installer makes.
        QString adminLogin = QStringLiteral("admin");
        QString adminPassword = QStringLiteral("test");
        // Sample data to add after the installation; none when empty.
        std::optional<db::SampleOptions> sample;
    };

    TestDatabase();
    explicit TestDatabase(const Options &options);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // The server variant; null (and *why set) when the environment names no server.
    static std::unique_ptr<TestDatabase> onServer(const Options &options, QString *why);
    static std::unique_ptr<TestDatabase> onServer(QString *why) { return onServer(Options(), why); }

    // How to attach to it (another Connection may open it too).
    const db::ConnectParams &params() const { return m_params; }
    // The attached connection.
    db::Connection &connection() { return m_conn; }
    // The database file (the part after "host:" for the server variant).
    QString filePath() const { return m_file; }
    // The temporary folder that holds it, for files a test wants beside the database.
    QString folder() const { return m_dir.path(); }
    // What the sample generator made (empty when no sample was asked for).
    const db::SampleSummary &sample() const { return m_sample; }
    const Options &options() const { return m_options; }

private:
    struct ServerTag
    {
    };
    TestDatabase(const Options &options, const QString &server, const QString &password, ServerTag);
    void make();

    Options m_options;
    QTemporaryDir m_dir;
    QString m_file;
    db::ConnectParams m_params;
    db::Connection m_conn;
    db::SampleSummary m_sample;
};

// The read-write transactions of this connection active now, as the engine's monitoring
// tables show them (the monitoring read itself is read-only): one left open behind a closed
// window holds back garbage collection for the whole database.
int activeWriteTransactions(db::Connection &conn);

} // namespace dbtest

// Declares `var` as std::unique_ptr<dbtest::TestDatabase> on the test server, or fails the
// current test function (QFAIL) when the server environment is missing.
#define KORV_SERVER_TEST_DATABASE(var)                                                              \
    QString var##Why;                                                                              \
    std::unique_ptr<dbtest::TestDatabase> var = dbtest::TestDatabase::onServer(&var##Why);          \
    if (!var)                                                                                      \
    QFAIL(qPrintable(var##Why))
