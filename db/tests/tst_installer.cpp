// The installer against real embedded databases: the whole schema, the first rows, the keys
// the database assigns, and refusals that leave existing files alone.

#include "db/Connection.h"
#include "db/DatabaseProperties.h"
#include "db/Installer.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/testing/TestDatabase.h"

#include "common/PasswordHash.h"
#include "common/Scrambler.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace db;

namespace {

// Every table and column the programs use (the stop-frame table excepted: the terminal makes it).
const QMap<QString, QStringList> &expectedColumns()
{
    // Built once and handed out by reference. The loop in everyTableAndColumn() calls this
    // function separately for begin() and end(), and both iterators must belong to the same map.
    static const QMap<QString, QStringList> m = {
        {"PERSONNEL",
         {"USER_ID", "INDICATION", "ORG_ID", "F_NAME", "S_NAME", "M_NAME", "DEPARTMENT_ID", "PROFESSION_ID", "TABN",
          "CLI_KIND", "CLI_N", "W_PHONE", "H_PHONE", "M_PHONE", "DATE_BRS", "H_ADDR", "P_NUM", "P_ISSUED", "P_ISSUEDAY",
          "REGISTRATION", "LEVEL_KD", "CARD_STS", "GETTINGDATE", "LOST_KD", "BLACK_LIST", "VIP", "NUM", "TOPER"}},
        {"PERSONNEL_PHOTOS", {"USER_ID", "PHOTO"}},
        {"PERS_HISTORY",
         {"CODE", "USER_ID", "DATE_START", "DATE_END", "DEPARTMENT_ID", "PROFESSION_ID", "REASON", "NAKAZ"}},
        {"CLITAB",
         {"N", "CODE", "NUM_KD", "LEVEL_KD", "BLOCK", "F_NAME", "S_NAME", "M_NAME", "NUMBER_", "DEPAR", "JOB", "OFF_KD",
          "CLI_KIND", "DATE_BRS", "DATE_KD", "ISSUEDAY", "SERNO", "ISSUED", "H_ADDR", "H_PHONE", "W_PHON",
          "REGISTRATION", "PURPOSE", "LOST_KD"}},
        {"CLI_EXPIRE", {"CLI_N", "EXPDATETIME"}},
        {"HIST_PCARD",
         {"HIST_ID", "USER_ID", "CLI_N", "DATE_START", "DATE_END", "CARD_STS", "REASON", "FIO_OPER", "FIO_OPER_END"}},
        {"CLITYPES", {"CLI_KIND", "KIND_OPIS", "INDICATION"}},
        {"DEPARTMENT", {"CODE", "NAME", "FULL_NAME", "CYPHER", "DATE_START", "DATE_END", "REP"}},
        {"PROFESSION", {"PROFESSION_ID", "NAME", "FULL_NAME", "CYPHER", "DATE_START", "DATE_END"}},
        {"STRUCTURE", {"CHILD_ID", "PARENT_ID", "POS"}},
        {"TIMEKEEPERS", {"CODE", "F_NAME", "S_NAME", "M_NAME", "NICKNAME", "PASSW", "PRIV", "DEP"}},
        {"KORV_PARAMS",
         {"TFIRE", "RULANG", "NMDAY", "NMEV", "NMNIGHT", "NMOVER", "NMWEND", "NMNN", "NMNUV", "MULTIDIN", "DOUPDATE",
          "NEWVERSIONPASS", "LASTMINVERSION", "LASTRELEASE", "LASTBUILD"}},
        {"ADDWORKTIME", {"FNIGHT", "NBEG", "NALL", "FEVEN", "EBEG", "EALL", "ENAME", "FNOOUT"}},
        {"KORV_TERMINAL",
         {"CODE", "NAIM", "COMP", "CONFIRM", "SNS_N", "TPCAM", "IP_ADDR_CAM", "SNAPSHOTFILE", "C_USER", "C_PSW", "X1",
          "X2", "Y1", "Y2", "PRESSURE"}},
        {"CLIGROUP", {"CODE", "NAIM"}},
        {"CLI_IN_GR", {"USER_ID", "COD_GR"}},
        {"BRIGTAB", {"CODE", "KOD", "NAIM", "COD_DEP"}},
        {"CLI_IN_BRIG", {"CODE", "COD_BRIG", "USER_ID", "DATE_START", "DATE_END"}},
        {"SHABL", {"CODE", "NAIM_K", "PERIOD", "R_IN", "P_IN", "R_OUT", "P_OUT", "MAX_AB"}},
        {"SMENA", {"CODE", "NAIM_K", "COD_SH", "FLOAT_DIN"}},
        {"SH_FIELD", {"CODE", "COD_SMEN", "NPP", "TIME_I", "TIME_ALL", "TIME_DIN1", "TIME_DIN2"}},
        {"GRAPHS", {"CODE", "USER_ID", "MON", "COD_SHABL", "FLOAT_DIN", "COD_KONT", "NORM_H", "NORM_M"}},
        {"TIMETABLE",
         {"CODE", "COD_GRAF", "DAT", "TIME_I", "TIME_ALL", "TIME_DIN1", "TIME_DIN2", "R_IN", "P_IN", "R_OUT", "P_OUT",
          "MAX_AB", "COD_SMEN"}},
        {"BUFER",
         {"UID", "NPP", "DAT", "TIME_I", "TIME_ALL", "TIME_DIN1", "TIME_DIN2", "R_IN", "P_IN", "R_OUT", "P_OUT",
          "MAX_AB", "COD_SMEN"}},
        {"HLDTAB", {"N", "M", "D", "OPIS", "BLOCK"}},
        {"NEWWEEKEND", {"DAT"}},
        {"SUMMERTIME", {"DAT", "UPDOWN"}},
        {"TIPE_ABS", {"CODE", "NAIM_K", "NAIM_D", "WTIME", "WDAY", "PDAY", "COLT13", "COLP5", "COLT3"}},
        {"ABSENCE", {"CODE", "USER_ID", "COD_ABS", "DAT_N", "DAT_K", "COMMENT"}},
        {"LEAVEPASS", {"CODE", "USER_ID", "TYPEPASS", "NDOC", "DATBEG", "DATEND", "REASON"}},
        {"OVERTIME", {"CODE", "USER_ID", "DAT", "TYPEOVER", "DATBEG", "DATEND", "REASON"}},
        {"D_IN_KONT", {"COD_KONT", "SNS_N"}},
        {"TAB_REP", {"CODE", "NAIM_K", "COL_TABS", "FIX_REP"}},
        {"TAB_REP_COL", {"CODE", "COD_TR", "NUMCOL", "NN", "TTL_COL", "KOD_COL"}},
        {"TABCALC", {"U_ID", "CODE", "DT", "EV_N", "TYPEPASS"}},
        {"LOGTAB",
         {"N", "DT", "LOGTYPE", "EV_N", "OBJ_N", "POBJ_T", "POBJ_N", "CLI_N", "USER_ID", "EV_TEXT", "CLI_TEXT",
          "POBJ_TEXT", "NUM_KD", "NUMBER_", "DTNOW", "OBJ_TEXT"}},
        {"KORV_IN_TERMINAL", {"USER_ID", "DATA_REG", "TERM_ID"}},
    };
    return m;
}

// Names that must exist in a new database. As with the columns, more than these may be present
// without failing the test.
const QStringList kGenerators = {"GEN_PERSONNEL", "GEN_HISTORY",  "GEN_HIST_PCARD", "GEN_DEPJOB", "TKEEPERS_GEN",
                                 "TERMINAL_GEN",  "CLIGR_GEN",    "BRIG_GEN",       "CLI_GEN_BRIG", "G_CLITYPES_N",
                                 "SH_GEN",        "SMEN_GEN",     "SHF_GEN",        "GR_GEN",     "T_AB_GEN",
                                 "AB_GEN",        "GEN_LPASS",    "GEN_OVER",       "GEN_TAB_REP", "G_LOGTAB_N",
                                 "ID_GEN"};

// The digest lets a test show that a file was left byte for byte as it was. A file that cannot be
// opened gives an empty array, where a real digest has 32 bytes.
QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Opens a read transaction just for this one value, so it sees committed data only and leaves
// nothing open behind it.
QVariant scalar(Connection &conn, const QString &sql)
{
    Transaction tr(conn, TransactionParams::reading());
    Query q(conn, tr, sql);
    return q.scalar();
}

// The error of an installation that is expected to fail (none when it succeeded).
std::optional<InstallError> failedInstall(Connection &conn, const InstallOptions &o)
{
    // Only InstallError is turned into a result. An exception of another type passes through and
    // fails the test instead of being taken for a proper refusal.
    try {
        install(conn, o);
    } catch (const InstallError &e) {
        return e;
    }
    return std::nullopt;
}

// Gives options that install successfully, so that a refusal test can spoil one of them and know
// what caused the refusal.
InstallOptions optionsFor(const QString &path)
{
    InstallOptions o;
    o.database.database = path;
    o.adminLogin = QStringLiteral("boss");
    o.adminPassword = QStringLiteral("first secret");
    // Without forced writes the system may buffer the pages, which is enough for a throw-away
    // file. defaultKeyAndForcedWrites() covers the other setting.
    o.forcedWrites = false;
    return o;
}

} // namespace

// Tests of the installer fall into two groups. Those about the contents of a new database either
// take a ready one from TestDatabase or call install() with their own options, then read the
// catalogue and the first rows back. Those about refusals go through failedInstall() and check the
// kind of error, that the connection is closed and that the disk is unchanged. No state is kept
// between the slots: each makes its own directory or database.
class TstInstaller : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reads the engine's catalogue once into a map and compares it in one direction only: every
    // expected name must be there, and additional ones are ignored.
    void everyTableAndColumn()
    {
        dbtest::TestDatabase tdb;
        Connection &conn = tdb.connection();
        Transaction tr(conn, TransactionParams::reading());
        // Names in the RDB$ tables are padded with blanks, so they are trimmed before comparing.
        // The system flag may be NULL for user tables, hence the coalesce.
        Query q(conn, tr,
                QStringLiteral("select trim(f.RDB$RELATION_NAME), trim(f.RDB$FIELD_NAME) from RDB$RELATION_FIELDS f "
                               "join RDB$RELATIONS r on r.RDB$RELATION_NAME = f.RDB$RELATION_NAME "
                               "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0"));
        q.exec();
        QMap<QString, QStringList> actual;
        while (q.next())
            actual[q.value(0).toString()].append(q.value(1).toString());
        for (auto it = expectedColumns().begin(); it != expectedColumns().end(); ++it) {
            // Checked before the lookup below, because operator[] on the map would quietly add an
            // empty entry for a missing table and blame a column instead.
            QVERIFY2(actual.contains(it.key()), qPrintable(QStringLiteral("no table ") + it.key()));
            const QStringList &have = actual[it.key()];
            for (const QString &column : it.value())
                QVERIFY2(have.contains(column), qPrintable(QStringLiteral("no column ") + it.key() + u'.' + column));
        }
        // The stop-frame table is left to the terminal.
        QVERIFY(!conn.hasRelation(QStringLiteral("ARC_IN_OUT")));

        Query g(conn, tr,
                QStringLiteral("select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
        g.exec();
        QStringList gens;
        while (g.next())
            gens.append(g.value(0).toString());
        // Generators matter as much as tables, since keys are drawn from them; a missing one would
        // show only at the first insert.
        for (const QString &name : kGenerators)
            QVERIFY2(gens.contains(name), qPrintable(QStringLiteral("no generator ") + name));
    }

    void dialectCharsetAndDateColumns()
    {
        dbtest::TestDatabase tdb;
        Connection &conn = tdb.connection();
        // The dialect is fixed in the file when the database is created and decides what a DATE
        // column can hold, which the next checks depend on.
        QCOMPARE(scalar(conn, QStringLiteral("select MON$SQL_DIALECT from MON$DATABASE")).toInt(), 1);
        QCOMPARE(scalar(conn, QStringLiteral("select trim(RDB$CHARACTER_SET_NAME) from RDB$DATABASE")).toString(),
                 QStringLiteral("WIN1251"));
        // A date column keeps the time of day, and Cyrillic text survives the code page.
        Transaction tr(conn);
        // Written and read in the same transaction, which is never committed, so the row vanishes
        // with it.
        Query ins(conn, tr, QStringLiteral("insert into NEWWEEKEND (DAT) values (:pD)"));
        ins.setParam(QStringLiteral("pD"), QDateTime(QDate(2024, 5, 10), QTime(13, 45, 30)));
        ins.exec();
        Query sel(conn, tr, QStringLiteral("select DAT from NEWWEEKEND"));
        // In dialect 3 a DATE has no time and this would come back as midnight.
        QCOMPARE(sel.scalar().toDateTime(), QDateTime(QDate(2024, 5, 10), QTime(13, 45, 30)));
        // This row was put there by the installer, so it checks the code page for text written
        // during installation.
        Query kind(conn, tr, QStringLiteral("select KIND_OPIS from CLITYPES where CLI_KIND = 4"));
        QCOMPARE(kind.scalar().toString(), QStringLiteral("Уволенный"));
    }

    // Installs with full administrator names and then reads each table the installer fills,
    // checking the values and, for the single-row tables, that there is no second row.
    void initialRows()
    {
        QTemporaryDir dir;
        Connection conn;
        InstallOptions o = optionsFor(dir.filePath(QStringLiteral("a.fdb")));
        o.adminSurname = QStringLiteral("Петренко");
        o.adminFirstName = QStringLiteral("Анна");
        o.adminMiddleName = QStringLiteral("Ивановна");
        QVector<qint64> steps;
        // The callback receives the step done, the total and a text. It only collects the first of
        // these, so that the end of the progress can be compared below.
        install(conn, o, [&](qint64 done, qint64 total, const QString &) {
            QVERIFY(done <= total);
            steps.append(done);
        });
        QVERIFY(steps.size() > 10);
        // Progress must finish at its full count: one step for every schema statement and two
        // more.
        QCOMPARE(steps.last(), qint64(schemaStatements().size() + 2));

        Transaction tr(conn, TransactionParams::reading());
        Query p(conn, tr, QStringLiteral("select * from KORV_PARAMS"));
        p.exec();
        QVERIFY(p.next());
        QCOMPARE(p.value(QStringLiteral("TFIRE")).toInt(), 4);
        QCOMPARE(p.value(QStringLiteral("RULANG")).toString(), QStringLiteral("1"));
        QCOMPARE(p.value(QStringLiteral("MULTIDIN")).toString(), QStringLiteral("0"));
        QCOMPARE(p.value(QStringLiteral("DOUPDATE")).toString(), QStringLiteral("0"));
        // These seven short marks have to be filled in, whatever their text. Only NMDAY is also
        // compared by value, in the line after the loop.
        for (const char *col : {"NMDAY", "NMEV", "NMNIGHT", "NMOVER", "NMWEND", "NMNN", "NMNUV"})
            QVERIFY2(!p.value(QLatin1String(col)).toString().isEmpty(), col);
        QCOMPARE(p.value(QStringLiteral("NMDAY")).toString(), QStringLiteral("Я"));
        QVERIFY(!p.next());   // exactly one row
        p.close();

        Query a(conn, tr, QStringLiteral("select * from ADDWORKTIME"));
        a.exec();
        QVERIFY(a.next());
        QCOMPARE(a.value(QStringLiteral("FNIGHT")).toString(), QStringLiteral("0"));
        // The column holds a date as well as a time. Only the time is compared here and in the
        // three similar checks, so the date part is left open.
        QCOMPARE(a.value(QStringLiteral("NBEG")).toDateTime().time(), QTime(22, 0));
        QCOMPARE(a.value(QStringLiteral("NALL")).toDateTime().time(), QTime(8, 0));
        QCOMPARE(a.value(QStringLiteral("FEVEN")).toString(), QStringLiteral("0"));
        QCOMPARE(a.value(QStringLiteral("EBEG")).toDateTime().time(), QTime(18, 0));
        QCOMPARE(a.value(QStringLiteral("EALL")).toDateTime().time(), QTime(4, 0));
        QCOMPARE(a.value(QStringLiteral("ENAME")).toString(), QStringLiteral("Вечерние"));
        QVERIFY(!a.next());
        a.close();

        // Sorted by key so that positions in the list are fixed. Each row becomes one string of
        // key, name and indication, for example "2 Посетитель 4".
        Query k(conn, tr, QStringLiteral("select CLI_KIND, KIND_OPIS, INDICATION from CLITYPES order by CLI_KIND"));
        k.exec();
        QStringList kinds;
        while (k.next())
            kinds.append(k.value(0).toString() + u' ' + k.value(1).toString() + u' ' + k.value(2).toString());
        QCOMPARE(kinds.size(), 4);
        QCOMPARE(kinds.at(0), QStringLiteral("1 Сотрудник 1"));
        QCOMPARE(kinds.at(1), QStringLiteral("2 Посетитель 4"));
        QCOMPARE(kinds.at(3), QStringLiteral("4 Уволенный 1"));

        Query op(conn, tr, QStringLiteral("select * from TIMEKEEPERS"));
        op.exec();
        QVERIFY(op.next());
        QCOMPARE(op.value(QStringLiteral("CODE")).toInt(), 1);
        QCOMPARE(op.value(QStringLiteral("NICKNAME")).toString(), QStringLiteral("boss"));
        // The columns do not follow their English names: F_NAME takes the surname and S_NAME the
        // first name. Swapping them would put the administrator's names in the wrong order.
        QCOMPARE(op.value(QStringLiteral("F_NAME")).toString(), QStringLiteral("Петренко"));
        QCOMPARE(op.value(QStringLiteral("S_NAME")).toString(), QStringLiteral("Анна"));
        QCOMPARE(op.value(QStringLiteral("M_NAME")).toString(), QStringLiteral("Ивановна"));
        // The password is kept only as a hash. The plain text must not occur in it, the right
        // password must verify and a wrong one must not.
        const QString hash = op.value(QStringLiteral("PASSW")).toString();
        QVERIFY(!hash.contains(QStringLiteral("first secret")));
        QVERIFY(common::verifyPassword(hash, QStringLiteral("first secret")));
        QVERIFY(!common::verifyPassword(hash, QStringLiteral("wrong")));
        // PRIV is stored encoded and has to be decoded before comparing, while DEP in the check
        // after it holds the same word as plain text.
        QCOMPARE(common::XorDecode(op.value(QStringLiteral("PRIV")).toString(), common::sharedDataKey()),
                 QStringLiteral("ALL"));
        QCOMPARE(op.value(QStringLiteral("DEP")).toString(), QStringLiteral("ALL"));
        QVERIFY(!op.next());
        op.close();

        // Generators continue after the keys written by hand.
        QCOMPARE(conn.genId(QStringLiteral("TKEEPERS_GEN"), 1), qint64(2));
        // optionsFor() asked for no forced writes, and this is how the engine reports that choice.
        QCOMPARE(scalar(conn, QStringLiteral("select MON$FORCED_WRITES from MON$DATABASE")).toInt(), 0);
        // Drops the database while it is still attached, so the file is gone before the temporary
        // directory is removed.
        conn.drop();
    }

    // The business trip is there from the start under the code the types window guards, and
    // a type made afterwards draws a code past it.
    void businessTripFromTheStart()
    {
        dbtest::TestDatabase tdb;
        Connection &conn = tdb.connection();
        // Joins the whole row into one string. NULL joined with anything gives NULL, so the last
        // three columns are replaced by a dash when empty. A second row would add a comma and fail
        // the comparison.
        QCOMPARE(scalar(conn, QStringLiteral("select list(CODE || ' ' || NAIM_K || ' ' || NAIM_D || ' ' || WTIME || WDAY || PDAY "
                                             "|| ' ' || coalesce(COLT13, '-') || coalesce(COLP5, '-') || coalesce(COLT3, '-')) "
                                             "from TIPE_ABS")).toString(),
                 QStringLiteral("3 К Командировка 100 ---"));
        // The constant in the program and the key in the database are written separately and must
        // stay equal.
        QCOMPARE(kBusinessTripType, 3);
        // The installer wrote key 3 by hand, so the generator has to stand at 3 already; otherwise
        // a later type could draw a key in use.
        QCOMPARE(conn.genId(QStringLiteral("T_AB_GEN"), 1), qint64(4));
    }

    // Checks the setting in both directions: switched on by the installer, then off by
    // setForcedWrites() on the finished database.
    void defaultKeyAndForcedWrites()
    {
        QTemporaryDir dir;
        Connection conn;
        InstallOptions o = optionsFor(dir.filePath(QStringLiteral("b.fdb")));
        o.forcedWrites = true;
        install(conn, o);
        // The default key must open PRIV here, with no key named in the options.
        QCOMPARE(common::XorDecode(scalar(conn, QStringLiteral("select PRIV from TIMEKEEPERS")).toString(),
                                   common::officeScramblerKeyDefault()),
                 QStringLiteral("ALL"));
        QCOMPARE(scalar(conn, QStringLiteral("select MON$FORCED_WRITES from MON$DATABASE")).toInt(), 1);
        // Works from the connection parameters and not from conn. Closing and opening conn
        // afterwards makes the check read the setting through a new attachment.
        setForcedWrites(conn.params(), false);
        conn.close();
        conn.open(o.database);
        QCOMPARE(scalar(conn, QStringLiteral("select MON$FORCED_WRITES from MON$DATABASE")).toInt(), 0);
        conn.drop();
    }

    void assignedKeys_data()
    {
        QTest::addColumn<QString>("insert");   // :pK is the key passed
        QTest::addColumn<QString>("key");      // key column
        QTest::addColumn<QString>("table");
        // Each row names a table whose key the database fills in. The statements give just enough
        // columns for an insert, and :pK is where the test passes the key.
        QTest::newRow("CLITAB.N") << QStringLiteral("insert into CLITAB (N, CODE) values (:pK, 1)")
                                  << QStringLiteral("N") << QStringLiteral("CLITAB");
        QTest::newRow("CLITYPES.CLI_KIND")
            << QStringLiteral("insert into CLITYPES (CLI_KIND, KIND_OPIS) values (:pK, 'x')")
            << QStringLiteral("CLI_KIND") << QStringLiteral("CLITYPES");
        QTest::newRow("TIMETABLE.CODE") << QStringLiteral("insert into TIMETABLE (CODE, COD_GRAF) values (:pK, 1)")
                                        << QStringLiteral("CODE") << QStringLiteral("TIMETABLE");
        QTest::newRow("HLDTAB.N") << QStringLiteral("insert into HLDTAB (N, M, D) values (:pK, 1, 1)")
                                  << QStringLiteral("N") << QStringLiteral("HLDTAB");
    }

    // Each data row builds its own database, so keys drawn for one table cannot affect another
    // row.
    void assignedKeys()
    {
        QFETCH(QString, insert);
        QFETCH(QString, key);
        QFETCH(QString, table);
        dbtest::TestDatabase tdb;
        Connection &conn = tdb.connection();
        // Some tables are not empty after installation: CLITYPES already has four rows, which have
        // to be counted in below.
        const int before = scalar(conn, QStringLiteral("select count(*) from ") + table).toInt();
        {
            Transaction tr(conn);
            Query q(conn, tr, insert);
            // Both 0 and NULL ask the database for a key. The second 0 shows that a new one is
            // drawn each time, since a repeated key would be refused or be found as a duplicate
            // below.
            for (const QVariant &k : {QVariant(0), QVariant(), QVariant(0)}) {
                q.setParam(QStringLiteral("pK"), k);
                q.exec();
            }
            q.setParam(QStringLiteral("pK"), 5000);   // a key given by the writer stays
            q.exec();
            // Needed because the keys are read back in another transaction, which sees only
            // committed rows.
            tr.commit();
        }
        Transaction tr(conn, TransactionParams::reading());
        Query q(conn, tr, QStringLiteral("select ") + key + QStringLiteral(" from ") + table + QStringLiteral(" order by 1"));
        q.exec();
        QList<int> keys;
        while (q.next())
            keys.append(q.value(0).toInt());
        // Three assigned keys and the given 5000 come on top of the earlier rows, so for CLITYPES
        // 4 + 4 = 8.
        QCOMPARE(keys.size(), before + 4);
        // A NULL key would also read as 0 through toInt(), so this catches both a zero that was
        // kept and a key left empty.
        QVERIFY(!keys.contains(0));
        QVERIFY(keys.contains(5000));
        // A set drops duplicates, so equal sizes mean that all keys differ, those of the
        // installer's rows included.
        QCOMPARE(QSet<int>(keys.begin(), keys.end()).size(), keys.size());
    }

    void cardCodeAboveSignedRangeIsNegative()
    {
        dbtest::TestDatabase tdb;
        Connection &conn = tdb.connection();
        Transaction tr(conn);
        Query q(conn, tr, QStringLiteral("insert into CLITAB (N, CODE, NUM_KD) values (0, :pCode, :pHex)"));
        // CODE is a signed 32-bit column. 0x80000001 is 2147483649, and less 4294967296 that is
        // -2147483647, the value expected below. Passing the unsigned number itself would be
        // refused as out of range.
        q.setParam(QStringLiteral("pCode"), qint32(quint32(0x80000001u)));
        q.setParam(QStringLiteral("pHex"), QStringLiteral("80000001"));
        q.exec();
        // The row is found by its hexadecimal text, because N was passed as 0 and the database
        // chose the key.
        Query r(conn, tr, QStringLiteral("select CODE from CLITAB where NUM_KD = '80000001'"));
        QCOMPARE(r.scalar().toInt(), -2147483647);
    }

    void refusesExistingFile_data()
    {
        QTest::addColumn<bool>("database");
        QTest::newRow("an existing database") << true;
        QTest::newRow("some other file") << false;
    }

    // The installer has to refuse both kinds of file alike and leave them as they were, which the
    // digests before and after show.
    void refusesExistingFile()
    {
        QFETCH(bool, database);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("urv.fdb"));
        if (database) {
            // The connection lives only in this block, so it is closed before the digest is taken
            // and cannot change the file later.
            Connection c;
            install(c, optionsFor(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file object is destroyed at the end of the block, which writes out its buffer
            // before the digest is taken.
            f.write("not a database, but somebody's file");
        }
        const QByteArray digest = fileDigest(path);
        Connection conn;
        const auto e = failedInstall(conn, optionsFor(path));
        QVERIFY(e);
        QCOMPARE(e->kind(), InstallError::Kind::DatabaseExists);
        // The path in the message lets the person see which file is in the way.
        QVERIFY(e->message().contains(path));
        QVERIFY(!conn.isOpen());
        QCOMPARE(fileDigest(path), digest);
    }

    void refusesBadPlaceAndOptions_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("kind");
        // The kinds are passed as plain integers, so the enum need not be registered as a type for
        // the test data.
        const int badPath = int(InstallError::Kind::BadPath);
        const int badOptions = int(InstallError::Kind::BadOptions);
        QTest::newRow("missing folder") << QStringLiteral("no/such/folder/urv.fdb") << QStringLiteral("admin")
                                        << QStringLiteral("pw") << badPath;
        QTest::newRow("no database") << QString() << QStringLiteral("admin") << QStringLiteral("pw") << badOptions;
        // A login of blanks counts as no login at all.
        QTest::newRow("no login") << QStringLiteral("urv.fdb") << QStringLiteral("  ") << QStringLiteral("pw")
                                  << badOptions;
        // 26 characters are one more than the longest login accepted.
        QTest::newRow("login longer than 25") << QStringLiteral("urv.fdb") << QString(26, u'x')
                                              << QStringLiteral("pw") << badOptions;
        QTest::newRow("no first password") << QStringLiteral("urv.fdb") << QStringLiteral("admin") << QString()
                                           << badOptions;
    }

    void refusesBadPlaceAndOptions()
    {
        QFETCH(QString, database);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(int, kind);
        QTemporaryDir dir;
        // An empty name is passed on as empty. Joined with the directory it would become the
        // directory's own path and test something else.
        InstallOptions o = optionsFor(database.isEmpty() ? QString() : dir.filePath(database));
        o.adminLogin = login;
        o.adminPassword = password;
        Connection conn;
        const auto e = failedInstall(conn, o);
        QVERIFY(e);
        QCOMPARE(int(e->kind()), kind);
        QVERIFY(!conn.isOpen());
        // Nothing may be left behind by a refusal, neither a half-made database nor the missing
        // folder.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void serverDatabaseStrings_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("server");
        QTest::newRow("plain path") << QStringLiteral("/srv/db/urv.fdb") << false;
        QTest::newRow("relative path") << QStringLiteral("DB/urv.fdb") << false;
        // The colon follows a leading slash, so it belongs to the path and does not end a host
        // name.
        QTest::newRow("path with a colon") << QStringLiteral("/srv/a:b/urv.fdb") << false;
        // One letter before the colon is a drive and not a host.
        QTest::newRow("drive letter") << QStringLiteral("C:\\Korv\\urv.fdb") << false;
        QTest::newRow("host") << QStringLiteral("localhost:/srv/db/urv.fdb") << true;
        // A slash may also stand before the colon in a server string, where it separates the port.
        // Unlike the path with a colon, this one does not begin with a slash.
        QTest::newRow("host and port") << QStringLiteral("db.example/3051:/srv/urv.fdb") << true;
        // Two colons: the first ends the host and the second belongs to the drive, so the first
        // one decides.
        QTest::newRow("host and drive") << QStringLiteral("server:C:\\Korv\\urv.fdb") << true;
    }

    void serverDatabaseStrings()
    {
        QFETCH(QString, database);
        QFETCH(bool, server);
        // Only the text is judged; none of these databases exists or is opened.
        QCOMPARE(isServerDatabase(database), server);
    }
};

// The tests need no window system, so the generated main() creates a core application only.
QTEST_GUILESS_MAIN(TstInstaller)
#include "tst_installer.moc"
