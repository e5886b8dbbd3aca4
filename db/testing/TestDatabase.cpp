/*
 * Gives a test its own throwaway database, attached through m_conn. With the default operator and
 * no server, the file is a copy of a template that is installed at first use and shared through
 * one mutex-guarded static; otherwise the installer runs on the new file itself. Both constructors
 * fill m_params before they touch m_conn and finish with make(), which adds the sample rows when
 * they are wanted. The destructor drops the database through the same connection, so the
 * parameters have to stay valid until then.
 */
#include "db/testing/TestDatabase.h"

#include "common/tests/FixtureFile.h"

#include "db/Query.h"
#include "db/Transaction.h"

#include <QFile>
#include <QFileDevice>
#include <QMutex>

namespace dbtest {

namespace {

// Installing runs the whole schema; tests make many databases, so each process installs one
// embedded template once and copies its file for every further embedded database that uses
// the default operator.
struct Template
{
    QMutex mutex;
    std::unique_ptr<QTemporaryDir> dir;
    QString file;
};

Template &templ()
{
    // Built at the first call, which C++ makes thread-safe, and destroyed at process exit, when
    // its QTemporaryDir takes the template folder away.
    static Template t;
    return t;
}

bool sameOperator(const TestDatabase::Options &o)
{
    // Compared with a default-made Options, so new defaults in the header need no change here.
    // `sample` is left out on purpose: make() adds it after the copy.
    const TestDatabase::Options d;
    return o.adminLogin == d.adminLogin && o.adminPassword == d.adminPassword;
}

db::InstallOptions installOptions(const TestDatabase::Options &o, const db::ConnectParams &p)
{
    db::InstallOptions io;
    io.database = p;
    io.adminLogin = o.adminLogin;
    io.adminPassword = o.adminPassword;
    io.forcedWrites = false;   // a test database needs no protection against power loss
    return io;
}

// The template file, made on first use.
QString templateFile()
{
    Template &t = templ();
    QMutexLocker lock(&t.mutex);
    // The lock is held through the whole installation, so a second thread waits and then finds
    // t.file set instead of installing again.
    if (t.file.isEmpty()) {
        auto dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            throw db::Error(QStringLiteral("Не удалось создать временную папку: ") + dir->errorString());
        const QString file = dir->filePath(QStringLiteral("template.fdb"));
        db::ConnectParams p;
        p.database = file;
        db::Connection conn;
        db::install(conn, installOptions(TestDatabase::Options(), p));
        // The template is copied as a plain file, so the attachment has to be gone before the path
        // is handed out.
        conn.close();
        // Stored only after the installation succeeded. If it throws, t.file stays empty, the
        // local `dir` removes its folder, and the next call starts over.
        t.dir = std::move(dir);
        t.file = file;
    }
    return t.file;
}

} // namespace

TestDatabase::TestDatabase()
    : TestDatabase(Options())
{
}

TestDatabase::TestDatabase(const Options &options)
    : m_options(options)
{
    if (!m_dir.isValid())
        throw db::Error(QStringLiteral("Не удалось создать временную папку: ") + m_dir.errorString());
    m_file = m_dir.filePath(QStringLiteral("test.fdb"));
    m_params.database = m_file;
    if (sameOperator(options)) {
        if (!common::testing::copyFixture(templateFile(), m_file))
            throw db::Error(QStringLiteral("Не удалось скопировать базу данных в ") + m_file);
        QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_conn.open(m_params);
    } else {
        db::install(m_conn, installOptions(options, m_params));
    }
    make();
}

TestDatabase::TestDatabase(const Options &options, const QString &server, const QString &password, ServerTag)
    : m_options(options)
{
    if (!m_dir.isValid())
        throw db::Error(QStringLiteral("Не удалось создать временную папку: ") + m_dir.errorString());
    // The server runs as its own user: it must be able to write here.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    m_file = m_dir.filePath(QStringLiteral("test.fdb"));
    // The engine gets "host:path", for example "localhost:/tmp/x/test.fdb", while m_file keeps the
    // bare path for filePath().
    m_params.database = server + u':' + m_file;
    m_params.user = QStringLiteral("SYSDBA");
    m_params.password = password;
    db::install(m_conn, installOptions(options, m_params));
    make();
}

void TestDatabase::make()
{
    if (m_options.sample)
        m_sample = db::generateSampleData(m_conn, *m_options.sample);
}

std::unique_ptr<TestDatabase> TestDatabase::onServer(const Options &options, QString *why)
{
    const QString server = qEnvironmentVariable("KORV_TEST_SERVER");
    const QString password = qEnvironmentVariable("KORV_TEST_SERVER_PASSWORD");
    if (server.isEmpty() || password.isEmpty()) {
        if (why)
            *why = QStringLiteral("The server test needs KORV_TEST_SERVER and KORV_TEST_SERVER_PASSWORD "
                                  "(scripts/run-tests.sh sets them after starting the Firebird server)");
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<TestDatabase>(new TestDatabase(options, server, password, ServerTag()));
}

TestDatabase::~TestDatabase()
{
    try {
        // A test may have closed the connection itself, and drop() works through an attachment.
        // Exceptions end here, since one leaving a destructor would end the program.
        if (!m_conn.isOpen())
            m_conn.open(m_params);
        m_conn.drop();
    } catch (...) {
        // Another attachment still holds it: the folder goes anyway.
        m_conn.close();
    }
}

int activeWriteTransactions(db::Connection &conn)
{
    // The engine keeps one monitoring snapshot per transaction, so a new transaction is needed for
    // the counts to be current.
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr,
                QStringLiteral("select count(*) from MON$TRANSACTIONS where MON$ATTACHMENT_ID = CURRENT_CONNECTION "
                               "and MON$READ_ONLY = 0 and MON$STATE = 1"));
    const int n = q.scalar().toInt();
    tr.commit();
    return n;
}

} // namespace dbtest
