// The office program's start-up against a real embedded database, offscreen: connection and
// the connection dialog, login, session number, version check, program-wide settings and
// the expired-pass sweep.
#include "OfficeTestDb.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "core/Globals.h"
#include "core/Login.h"
#include "common/widgets/Messages.h"
#include "core/Startup.h"
#include "core/TMainDM.h"
#include "db/testing/TestDatabase.h"
#include "core/tests/GlobalsGuard.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using officetest::exec;
using officetest::scalar;

class TstOfficeStartup : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

private Q_SLOTS:
    void init();
    void cleanup();
    void startsAndSetsTheProgramSettings();
    void sessionNumberResetsThePassedGenerator();
    void settingsFromTheDatabase();
    void newerFirstNumberIsAccepted();
    void olderProgramEnds_data();
    void olderProgramEnds();
    void missingVersionRunsTheRest();
    void connectionDialogOnceThenMessage();
    void connectionDialogCancelled();
    void defaultDatabaseBesideTheProgram();
    void loginRefusedEnds();
    void noParameterRowEnds();
    void databaseErrorInLoginOrRightsEnds_data();
    void databaseErrorInLoginOrRightsEnds();
    void expirySweepUsesTheDatabaseClock();

private:
    // Held by pointer so that init() can make a new folder for each test; resetting it deletes the
    // folder with the settings file and any database in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Ends with a slash, so the tests append file names to it directly.
    QString m_progDir;
    int m_dialogs = 0;
    int m_rights = 0;
    // Set when the start-up installs its exception hook. The tests that end early check that it is
    // still false.
    bool m_hook = false;
    QString m_status;
    // The paths handed to startUpdater, in call order, so a test can check both how often the
    // updater was asked for and which program was named.
    QStringList m_updaters;

    void writeSettings(const QString &database);
    core::StartupEnv env(bool loginOk = true);
};

// Qt Test calls this before every test function and every data row, so the counters begin at 0
// each time. The guard comes first because it has to be in place before the globals below are
// changed.
void TstOfficeStartup::init()
{
    m_globals.emplace();
    m_dir = std::make_unique<QTemporaryDir>();
    m_progDir = m_dir->path() + QLatin1Char('/');
    m_dialogs = m_rights = 0;
    m_hook = false;
    m_status.clear();
    m_updaters.clear();
    GSessionNo = 0;
    GVersionText.clear();
    GReportsPath.clear();
    // This and the next value differ from what settingsFromTheDatabase() expects (false and 4), so
    // that test passes only if the start-up really sets them.
    GRusLang = true;
    GFireKind = 0;
    GOperShortName.clear();
}

// Qt Test calls this after a failed check as well. GIniFile is cleared after the guard is
// released, so null is what remains whatever the guard put back, and before the folder with the
// settings file goes.
void TstOfficeStartup::cleanup()
{
    m_globals.reset();
    GIniFile = nullptr;
    m_dir.reset();
}

// Writes the [LoginU] keys from which the start-up builds its connection. The password goes in
// encoded because the start-up decodes it: connectionDialogOnceThenMessage() gets "masterkey" back
// in plain form.
void TstOfficeStartup::writeSettings(const QString &database)
{
    common::IniFile ini(m_progDir + QStringLiteral("Korvantis.INI"));
    ini.writeString(QStringLiteral("LoginU"), QStringLiteral("Database"), database);
    ini.writeString(QStringLiteral("LoginU"), QStringLiteral("UserName"), QStringLiteral("SYSDBA"));
    ini.writeString(QStringLiteral("LoginU"), QStringLiteral("Password"), TMainDM::EncodeIniPassword(QStringLiteral("masterkey")));
}

// The defaults describe a person who cancels the connection dialog and signs in at once, and an
// updater that cannot be started. Tests replace single callbacks in the returned copy. The lambdas
// keep a pointer to this object, so the result must not outlive the test object.
core::StartupEnv TstOfficeStartup::env(bool loginOk)
{
    core::StartupEnv e;
    e.progDir = m_progDir;
    // No version file: the start-up reads the stamp linked into this test program, 5.0.0.1.
    e.connectionDialog = [this](const db::ConnectParams &) {
        // Returning false means cancelled, so a failed connection ends the start-up; true makes it
        // try again with the settings as they then stand.
        ++m_dialogs;
        return false;
    };
    // loginOk is captured by value because the lambda is called after env() has returned, when the
    // parameter no longer exists.
    e.login = [loginOk](QWidget *) {
        if (!loginOk)
            return false;
        // No dialog runs here, so the operator's globals are filled in directly for the steps that
        // follow the login.
        GOperCode = 1;
        GOperNick = QStringLiteral("admin");
        GOperShortName = QStringLiteral("Петров П.П.");
        GRights = QStringLiteral("ALL");
        GOperDeps = QStringLiteral("ALL");
        return true;
    };
    e.setRights = [this] { ++m_rights; };
    e.showVersion = [this](const QString &t) { m_status = t; };
    e.startUpdater = [this](const QString &p) {
        m_updaters << p;
        return false;
    };
    e.installExceptionHook = [this] { m_hook = true; };
    return e;
}

void TstOfficeStartup::startsAndSetsTheProgramSettings()
{
    dbtest::TestDatabase tdb;
    writeSettings(tdb.filePath());
    // A scratch row under a number other than this session's. It must outlive the QDelB call
    // below, so a delete that ignored the session number would fail the test.
    exec(tdb.connection(), QStringLiteral("insert into BUFER (UID, DAT) values (:u, :d)"), {{"u", 777}, {"d", QDate(2024, 1, 1)}});
    core::MessageScript script;
    TMainDM dm;
    QCOMPARE(core::runStartup(dm, env()), core::StartupResult::Running);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(QLatin1Char('|'))));
    QVERIFY(dm.pFIBdbUrv.isOpen());
    QCOMPARE(GProgDir, m_progDir);
    QCOMPARE(GIniPath, m_progDir + QStringLiteral("Korvantis.INI"));
    QCOMPARE(m_dialogs, 0);
    QCOMPARE(m_rights, 1);
    QVERIFY(m_hook);
    // init() set the number to 0, so a positive value shows that the start-up assigned one.
    QVERIFY(GSessionNo > 0);
    QCOMPARE(GVersionText, QStringLiteral("Версия 5.0.0.1"));
    QCOMPARE(m_status, QStringLiteral(" Версия 5.0.0.1"));
    // The settings file names no report folder, and the program's own folder is then used.
    QCOMPARE(GReportsPath, m_progDir);
    QCOMPARE(GExcelProgID, QStringLiteral("Excel.Application"));
    // Nothing read at start-up keeps a write transaction open for the program's life.
    QCOMPARE(dbtest::activeWriteTransactions(dm.pFIBdbUrv), 0);

    // The version that ran is recorded, all four numbers.
    db::Connection &c = tdb.connection();
    QCOMPARE(scalar(c, QStringLiteral("select LASTMAJVERSION from KORV_PARAMS")).toInt(), 5);
    QCOMPARE(scalar(c, QStringLiteral("select LASTMINVERSION from KORV_PARAMS")).toInt(), 0);
    QCOMPARE(scalar(c, QStringLiteral("select LASTRELEASE from KORV_PARAMS")).toInt(), 0);
    QCOMPARE(scalar(c, QStringLiteral("select LASTBUILD from KORV_PARAMS")).toInt(), 1);

    // The scratch-row delete is bound to this session's number.
    exec(c, QStringLiteral("insert into BUFER (UID, DAT) values (:u, :d)"), {{"u", GSessionNo}, {"d", QDate(2024, 1, 2)}});
    // No parameter is set here: the statement must already carry the session number from
    // runStartup(), or the row just inserted would stay.
    dm.QDelB->exec();
    QCOMPARE(scalar(c, QStringLiteral("select count(*) from BUFER where UID = :u"), {{"u", GSessionNo}}).toInt(), 0);
    QCOMPARE(scalar(c, QStringLiteral("select count(*) from BUFER where UID = 777")).toInt(), 1);

    // A second start with the same version changes nothing and shows nothing.
    TMainDM dm2;
    QCOMPARE(core::runStartup(dm2, env()), core::StartupResult::Running);
    QVERIFY(script.shown().isEmpty());
}

// The generator stands at 1000000000, so the first start draws 1000000001 and keeps it as its
// session number. The generator is set back during that start, and the next one gets 2 instead of
// 1000000002.
void TstOfficeStartup::sessionNumberResetsThePassedGenerator()
{
    dbtest::TestDatabase tdb;
    writeSettings(tdb.filePath());
    officetest::ddl(tdb.connection(), QStringLiteral("SET GENERATOR ID_GEN TO 1000000000"));
    core::MessageScript script;
    {
        // The inner block destroys the first data module before the second start, so the two
        // starts follow each other as two runs of the program would.
        TMainDM dm;
        QCOMPARE(core::runStartup(dm, env()), core::StartupResult::Running);
        QCOMPARE(GSessionNo, 1000000001);
    }
    TMainDM dm;
    QCOMPARE(core::runStartup(dm, env()), core::StartupResult::Running);
    QCOMPARE(GSessionNo, 2);
}

void TstOfficeStartup::settingsFromTheDatabase()
{
    dbtest::TestDatabase tdb;
    writeSettings(tdb.filePath());
    db::Connection &c = tdb.connection();
    exec(c, QStringLiteral("update KORV_PARAMS set RULANG = '0', TFIRE = null, MULTIDIN = '1', NMWEND = 'В'"));
    // The night's start and length are times of day stored on 30.12.1899, day zero of the Delphi
    // and OLE date count, so only the time part carries a value.
    exec(c, QStringLiteral("update ADDWORKTIME set FNIGHT = '1', NBEG = :b, NALL = :l, FEVEN = '0', FNOOUT = '1'"),
         {{"b", QDateTime(QDate(1899, 12, 30), QTime(22, 0))}, {"l", QDateTime(QDate(1899, 12, 30), QTime(8, 0))}});
    common::IniFile ini(m_progDir + QStringLiteral("Korvantis.INI"));
    ini.writeString(QStringLiteral("Отчеты"), QStringLiteral("Путь к отчетам"), QStringLiteral("/srv/reports"));
    ini.writeBool(QStringLiteral("Params"), QStringLiteral("Ручной ввод"), true);
    ini.writeInteger(QStringLiteral("Params"), QStringLiteral("Photo"), 2);

    core::MessageScript script;
    TMainDM dm;
    QCOMPARE(core::runStartup(dm, env()), core::StartupResult::Running);
    QVERIFY(!GRusLang);
    QCOMPARE(GVersionText, QStringLiteral("Версія 5.0.0.1"));   // report footers
    QCOMPARE(m_status, QStringLiteral(" Версия 5.0.0.1"));      // the status bar stays Russian
    // TFIRE is null in the row and init() set the global to 0, so 4 is the value the start-up
    // chooses for null.
    QCOMPARE(GFireKind, 4);
    QVERIFY(GMultiDin);
    QCOMPARE(GNmWEnd, QStringLiteral("В"));
    QVERIFY(GNightOn);
    QVERIFY(!GEvenOn);
    QVERIFY(GNoOutTruancy);
    // The times are held as fractions of a day: 22:00 is 22/24, about 0.9167, and eight hours are
    // 8/24, about 0.3333. Multiplying by 24 gives hours, and rounding absorbs the floating-point
    // remainder.
    QCOMPARE(qRound(GNightBeg * 24), 22);
    QCOMPARE(qRound(GNightLen * 24), 8);
    // The setting was written without a final slash and the start-up adds it. A path that already
    // has one stays as it is, as missingVersionRunsTheRest() shows with "/srv/out/".
    QCOMPARE(GReportsPath, QStringLiteral("/srv/reports/"));
    QVERIFY(GManualEntry);
    QCOMPARE(GPhotoMode, 2);
}

void TstOfficeStartup::newerFirstNumberIsAccepted()
{
    // 5.0.0.1 after 4.9.9.9: the first number decides.
    dbtest::TestDatabase tdb;
    writeSettings(tdb.filePath());
    db::Connection &c = tdb.connection();
    // All three later numbers are higher here than the program's own (9, 9, 9 against 0, 0, 1), so
    // a check that compared each number by itself would wrongly call the program older.
    exec(c, QStringLiteral("update KORV_PARAMS set LASTMAJVERSION = 4, LASTMINVERSION = 9, LASTRELEASE = 9, LASTBUILD = 9"));
    core::MessageScript script;
    TMainDM dm;
    QCOMPARE(core::runStartup(dm, env()), core::StartupResult::Running);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(scalar(c, QStringLiteral("select LASTMAJVERSION from KORV_PARAMS")).toInt(), 5);
    // The whole version is replaced, so 9 becomes 0 here even though the new number is smaller.
    QCOMPARE(scalar(c, QStringLiteral("select LASTMINVERSION from KORV_PARAMS")).toInt(), 0);
    QCOMPARE(scalar(c, QStringLiteral("select LASTBUILD from KORV_PARAMS")).toInt(), 1);
}

// DOUPDATE decides what an outdated program does: "1" tries the updater, while "0" and "2" only
// show the message. The column names and types must match the QFETCH lines of olderProgramEnds().
void TstOfficeStartup::olderProgramEnds_data()
{
    QTest::addColumn<QString>("doUpdate");
    QTest::addColumn<bool>("updaterStarts");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("updaterCalls");
    QTest::newRow("updater missing")
        << "1" << false << "Не удалось запустить программу обновления версии. Файл RenewKorv.exe не найден!" << 1;
    // An empty message stands for no message box at all: once the updater has started, the program
    // ends silently.
    QTest::newRow("updater started") << "1" << true << "" << 1;
    QTest::newRow("no automatic update")
        << "0" << false << "У Вас установлена устаревшая версия программы! Обратитесь к администратору за обновлением." << 0;
    QTest::newRow("network folder")
        << "2" << false << "У Вас установлена устаревшая версия программы! Обратитесь к администратору за обновлением." << 0;
}

void TstOfficeStartup::olderProgramEnds()
{
    QFETCH(QString, doUpdate);
    QFETCH(bool, updaterStarts);
    QFETCH(QString, message);
    QFETCH(int, updaterCalls);
    dbtest::TestDatabase tdb;
    writeSettings(tdb.filePath());
    db::Connection &c = tdb.connection();
    exec(c, QStringLiteral("update KORV_PARAMS set LASTMAJVERSION = 5, LASTMINVERSION = 0, LASTRELEASE = 0, "
                           "LASTBUILD = 2, DOUPDATE = :u"),
         {{"u", doUpdate}});
    core::MessageScript script;
    TMainDM dm;
    core::StartupEnv e = env();
    // Capturing by reference is sound because the callback is used only inside this function,
    // while updaterStarts is still alive.
    e.startUpdater = [&](const QString &p) {
        m_updaters << p;
        return updaterStarts;
    };
    QCOMPARE(core::runStartup(dm, e), core::StartupResult::Ended);
    QCOMPARE(script.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(m_updaters.size(), updaterCalls);
    // Taking the first element of an empty list is not allowed in Qt, so the path is compared only
    // in the rows that expect a call.
    if (updaterCalls)
        QCOMPARE(m_updaters.first(), m_progDir + QStringLiteral("RenewKorv"));
    // The start-up has to stop before the hook is installed, and it must also close the connection
    // it opened to read the version.
    QVERIFY(!m_hook);
    QVERIFY(!dm.pFIBdbUrv.isOpen());
    // The newer record stays.
    QCOMPARE(scalar(c, QStringLiteral("select LASTBUILD from KORV_PARAMS")).toInt(), 2);
}

void TstOfficeStartup::missingVersionRunsTheRest()
{
    dbtest::TestDatabase tdb;
    writeSettings(tdb.filePath());
    db::Connection &c = tdb.connection();
    // An expired held card: the sweep must still run.
    exec(c, QStringLiteral("insert into CLITAB (N, CODE, NUM_KD, LEVEL_KD) values (601, 601, '259', 5)"));
    exec(c, QStringLiteral("insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (601, :d)"), {{"d", QDate(2000, 1, 1)}});
    exec(c, QStringLiteral("insert into PERSONNEL (USER_ID, F_NAME, CLI_N, CARD_STS) values (61, 'Сидоров', 601, 1)"));
    common::IniFile ini(m_progDir + QStringLiteral("Korvantis.INI"));
    ini.writeString(QStringLiteral("Отчеты"), QStringLiteral("Путь к отчетам"), QStringLiteral("/srv/out/"));

    core::MessageScript script;
    TMainDM dm;
    core::StartupEnv e = env();
    // With a file named here the start-up reads the version from that file and not from the linked
    // stamp; as the file is missing, it shows an error but carries on.
    e.versionFile = m_progDir + QStringLiteral("Korvantis");   // no such file
    QCOMPARE(core::runStartup(dm, e), core::StartupResult::Running);
    QCOMPARE(script.texts(), QStringList{QStringLiteral("Can't get file version information for ") + m_progDir
                                         + QStringLiteral("Korvantis")});
    QCOMPARE(int(script.shown().first().kind), int(core::MessageKind::Error));
    QVERIFY(GVersionText.isEmpty());
    QVERIFY(m_hook);
    QCOMPARE(GReportsPath, QStringLiteral("/srv/out/"));
    QCOMPARE(GFireKind, 4);
    // The sweep blocks a card by raising its level to 32; it was inserted with 5.
    QCOMPARE(scalar(c, QStringLiteral("select LEVEL_KD from CLITAB where N = 601")).toInt(), 32);
    // Nothing is recorded about a version that is not known.
    QVERIFY(scalar(c, QStringLiteral("select LASTBUILD from KORV_PARAMS")).isNull()
            || scalar(c, QStringLiteral("select LASTBUILD from KORV_PARAMS")).toInt() == 0);
}

void TstOfficeStartup::connectionDialogOnceThenMessage()
{
    dbtest::TestDatabase tdb;
    // The folder "nowhere" is never created, so no database can be opened at this path.
    const QString bad = m_progDir + QStringLiteral("nowhere/urv.fdb");
    writeSettings(bad);
    {
        // The dialog names a database that still cannot be reached: one message, the end.
        core::MessageScript script;
        TMainDM dm;
        core::StartupEnv e = env();
        QString tried;
        e.connectionDialog = [&](const db::ConnectParams &p) {
            ++m_dialogs;
            tried = p.database;
            // Plays the person's new choice by writing it to the settings. GIniFile must therefore
            // be set before the dialog is called, and the start-up must read the settings again
            // after true is returned.
            GIniFile->writeString(QStringLiteral("LoginU"), QStringLiteral("Database"), bad + QStringLiteral(".2"));
            return true;
        };
        QCOMPARE(core::runStartup(dm, e), core::StartupResult::Ended);
        // The second path fails too, yet the count stays at 1: the dialog is offered once, and the
        // next failure gives the message.
        QCOMPARE(m_dialogs, 1);
        QCOMPARE(tried, bad);
        QCOMPARE(script.texts(), QStringList{QStringLiteral("Нет соединения с базой данных!")});
        QCOMPARE(int(script.shown().first().kind), int(core::MessageKind::Error));
        QCOMPARE(m_rights, 0);
    }
    {
        // The dialog names the right one: the program starts with it.
        m_dialogs = 0;
        core::MessageScript script;
        TMainDM dm;
        core::StartupEnv e = env();
        QString password;
        // The settings file still names the unreachable ".2" database from the first block, so the
        // first attempt fails again and this dialog is reached.
        e.connectionDialog = [&](const db::ConnectParams &p) {
            ++m_dialogs;
            password = p.password;
            GIniFile->writeString(QStringLiteral("LoginU"), QStringLiteral("Database"), tdb.filePath());
            return true;
        };
        QCOMPARE(core::runStartup(dm, e), core::StartupResult::Running);
        QCOMPARE(m_dialogs, 1);
        QCOMPARE(password, QStringLiteral("masterkey"));   // decoded for the dialog
        QVERIFY(script.shown().isEmpty());
    }
}

// Cancelling is the person's own decision, so the program ends without the "no connection" message
// that follows a failed second attempt.
void TstOfficeStartup::connectionDialogCancelled()
{
    writeSettings(m_progDir + QStringLiteral("nowhere/urv.fdb"));
    core::MessageScript script;
    TMainDM dm;
    QCOMPARE(core::runStartup(dm, env()), core::StartupResult::Ended);
    QCOMPARE(m_dialogs, 1);
    QVERIFY(script.shown().isEmpty());
}

void TstOfficeStartup::defaultDatabaseBesideTheProgram()
{
    // No settings file at all: the database "DB/urv.fdb" beside the program is tried.
    core::MessageScript script;
    TMainDM dm;
    core::StartupEnv e = env();
    db::ConnectParams tried;
    e.connectionDialog = [&](const db::ConnectParams &p) {
        // The parameters are copied because the reference is only sure to be valid during the
        // call, and the checks come after runStartup() has returned.
        tried = p;
        return false;
    };
    QCOMPARE(core::runStartup(dm, e), core::StartupResult::Ended);
    QCOMPARE(tried.database, m_progDir + QStringLiteral("DB/urv.fdb"));
    // Without a settings file the user name falls back to SYSDBA and the password stays empty.
    QCOMPARE(tried.user, QStringLiteral("SYSDBA"));
    QVERIFY(tried.password.isEmpty());
    QVERIFY(script.shown().isEmpty());
}

void TstOfficeStartup::loginRefusedEnds()
{
    dbtest::TestDatabase tdb;
    writeSettings(tdb.filePath());
    core::MessageScript script;
    TMainDM dm;
    QCOMPARE(core::runStartup(dm, env(false)), core::StartupResult::Ended);
    QVERIFY(!dm.pFIBdbUrv.isOpen());
    QCOMPARE(m_rights, 0);
    // The number is still 0, so a refused login uses up no session number; the connection opened
    // for the login is closed again.
    QCOMPARE(GSessionNo, 0);
    QVERIFY(script.shown().isEmpty());
}

void TstOfficeStartup::noParameterRowEnds()
{
    dbtest::TestDatabase tdb;
    writeSettings(tdb.filePath());
    // The start-up cannot go on without its parameter row. It must end with one message that names
    // the table, and with the connection closed.
    exec(tdb.connection(), QStringLiteral("delete from KORV_PARAMS"));
    core::MessageScript script;
    TMainDM dm;
    QCOMPARE(core::runStartup(dm, env()), core::StartupResult::Ended);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.texts().first().contains(QStringLiteral("KORV_PARAMS")));
    QVERIFY(!dm.pFIBdbUrv.isOpen());
}

// Each row makes a different step run the first failing query. The table name is looked for in the
// error text, which shows that the intended step failed.
void TstOfficeStartup::databaseErrorInLoginOrRightsEnds_data()
{
    QTest::addColumn<bool>("realLogin");
    QTest::addColumn<QString>("missingTable");
    QTest::newRow("the login dialog reads the operators") << true << "TIMEKEEPERS";
    QTest::newRow("the rights read the structure") << false << "STRUCTURE";
}

void TstOfficeStartup::databaseErrorInLoginOrRightsEnds()
{
    // The settings name a database that opens but is not this program's (no tables at all):
    // the error is shown and the program ends cleanly, without a signed-in operator.
    QFETCH(bool, realLogin);
    QFETCH(QString, missingTable);
    const QString path = m_progDir + QStringLiteral("other.fdb");
    {
        db::Connection other;
        // The user and password are those writeSettings() stores, so the connection itself
        // succeeds and the error comes from the first query on a missing table.
        other.create({path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"), QString()});
    }
    writeSettings(path);
    core::MessageScript script;
    TMainDM dm;
    core::StartupEnv e = env();
    if (realLogin)
        e.login = [](QWidget *parent) { return core::runLogin(parent); };
    else
        e.setRights = [&dm] { dm.FindDepChild(1); };
    QCOMPARE(core::runStartup(dm, e), core::StartupResult::Ended);
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(int(script.shown().first().kind), int(core::MessageKind::Error));
    QVERIFY2(script.texts().first().contains(missingTable), qPrintable(script.texts().first()));
    QVERIFY(!dm.pFIBdbUrv.isOpen());
    QCOMPARE(GSessionNo, 0);
    QVERIFY(!m_hook);
}

// The workstation's clock may be wrong; a card's validity ends by the database's clock, which
// every workstation shares.
void TstOfficeStartup::expirySweepUsesTheDatabaseClock()
{
    dbtest::TestDatabase tdb;
    writeSettings(tdb.filePath());
    db::Connection &c = tdb.connection();
    // RDB$DATABASE has exactly one row, so this returns the database's current time once. Both
    // expiry times are derived from it, not from the workstation's clock.
    const QDateTime dbNow = scalar(c, QStringLiteral("select cast('NOW' as date) from RDB$DATABASE")).toDateTime();
    QVERIFY(dbNow.isValid());
    // Card 1 ended a minute ago by the database, card 2 ends in an hour.
    for (const auto &[n, expires] : {std::pair{1, dbNow.addSecs(-60)}, std::pair{2, dbNow.addSecs(3600)}}) {
        // The same number serves as card number, code and person's id, which ties the three rows
        // of each case together.
        exec(c, QStringLiteral("insert into CLITAB (N, CODE, NUM_KD, LEVEL_KD) values (:n, :n, :num, 5)"),
             {{"n", n}, {"num", QString::number(n)}});
        exec(c, QStringLiteral("insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (:n, :d)"), {{"n", n}, {"d", expires}});
        exec(c, QStringLiteral("insert into PERSONNEL (USER_ID, INDICATION, F_NAME, CLI_N, CARD_STS) "
                               "values (:n, '1', 'Сотрудник', :n, 1)"),
             {{"n", n}});
    }
    const auto level = [&c](int n) {
        return scalar(c, QStringLiteral("select LEVEL_KD from CLITAB where N = :n"), {{"n", n}}).toInt();
    };
    {
        // A workstation clock years behind still blocks the card that has ended.
        common::setFixedNow(QDateTime(QDate(2001, 1, 1), QTime(12, 0)));
        core::MessageScript script;
        TMainDM dm;
        core::StartupEnv e = env();
        e.showProgress = false;
        QCOMPARE(core::runStartup(dm, e), core::StartupResult::Running);
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(QLatin1Char('|'))));
    }
    // By the workstation's clock of 2001 neither card would have ended, so level 32 on card 1 can
    // come only from the database's time. Card 2 has an hour left, ample for the run, and keeps
    // level 5.
    QCOMPARE(level(1), 32);
    QCOMPARE(level(2), 5);
    {
        // One years ahead does not block the card that is still valid.
        common::setFixedNow(dbNow.addYears(5));
        core::MessageScript script;
        TMainDM dm;
        core::StartupEnv e = env();
        e.showProgress = false;
        // Five years ahead, a sweep by the workstation's clock would find card 2 expired and raise
        // it to 32; the last check expects 5.
        QCOMPARE(core::runStartup(dm, e), core::StartupResult::Running);
    }
    common::setFixedNow(QDateTime());
    QCOMPARE(level(2), 5);
}

// The real login dialog needs an application object with widget support, which QTEST_MAIN creates
// when Qt Widgets is in use; the guiless variant would not do.
QTEST_MAIN(TstOfficeStartup)
#include "tst_office_startup.moc"
