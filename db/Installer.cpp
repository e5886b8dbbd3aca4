/*
 * Creates a working database from nothing and can later refresh its index statistics. install()
 * checks the options and the target first, then creates the database, runs the schema statements
 * in one transaction and inserts the starting rows in a second one. The order matters: a refusal
 * before the creation leaves nothing behind, while a failure after it drops the new database.
 * Engine errors are turned into InstallError on the way out, so a caller has one type to catch and
 * a kind to branch on. recomputeStatistics() is independent of this and works on a database that
 * is already attached.
 */
#include "db/Installer.h"

#include "db/DatabaseProperties.h"
#include "db/Query.h"
#include "db/SqlScript.h"
#include "db/Transaction.h"

#include "common/PasswordHash.h"
#include "common/Scrambler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace db {

namespace {

using Kind = InstallError::Kind;

const QString kSchemaDir = QStringLiteral(":/korv/db/schema");

// The bytes are decoded as UTF-8, so the scripts must be stored in that encoding or their
// non-Latin literals reach the database garbled.
QString readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw InstallError(Kind::Failed, QStringLiteral("Не найден сценарий схемы базы данных ") + path);
    return QString::fromUtf8(f.readAll());
}

// An engine error of attaching or creating, told as the person installing needs to hear it.
InstallError classify(const Error &e, const ConnectParams &p)
{
    if (e.hasCode(code::LoginFailed))
        return InstallError(Kind::LoginRefused,
                            QStringLiteral("Сервер отклонил имя пользователя «%1» и пароль.").arg(p.user) + u'\n'
                                + e.message(),
                            e.code(), e.codes());
    if (e.hasCode(code::NetworkError))
        return InstallError(Kind::ServerUnreachable,
                            QStringLiteral("Сервер базы данных недоступен: %1").arg(p.database) + u'\n' + e.message(),
                            e.code(), e.codes());
    // One I/O code stands for both an existing file and a path that cannot be created, so the
    // message text decides: "File exists" gives DatabaseExists, other texts give BadPath.
    if (e.hasCode(code::IoError)) {
        if (e.message().contains(QLatin1String("File exists")))
            return InstallError(Kind::DatabaseExists,
                                QStringLiteral("База данных %1 уже существует; установка её не трогает.")
                                    .arg(p.database),
                                e.code(), e.codes());
        return InstallError(Kind::BadPath,
                            QStringLiteral("Не удаётся создать файл базы данных %1: проверьте путь и права на папку.")
                                    .arg(p.database)
                                + u'\n' + e.message(),
                            e.code(), e.codes());
    }
    // An error with none of the codes above keeps the engine's own text and codes under the
    // general kind.
    return InstallError(Kind::Failed, e.message(), e.code(), e.codes());
}

// Runs before anything is touched, so a bad option costs nothing. The password is tested for
// emptiness without trimming, because it is also hashed untrimmed: spaces in it count.
void checkOptions(const InstallOptions &o)
{
    if (o.database.database.trimmed().isEmpty())
        throw InstallError(Kind::BadOptions, QStringLiteral("Не указана база данных."));
    if (o.adminLogin.trimmed().isEmpty())
        throw InstallError(Kind::BadOptions, QStringLiteral("Не указано имя старшего табельщика в системе."));
    // The login is measured the way insertInitialRows() stores it: 25 characters with a space on
    // both sides still pass.
    if (o.adminLogin.trimmed().size() > 25)
        throw InstallError(Kind::BadOptions,
                           QStringLiteral("Имя старшего табельщика в системе длиннее 25 символов."));
    if (o.adminPassword.isEmpty())
        throw InstallError(Kind::BadOptions, QStringLiteral("Не указан первый пароль старшего табельщика."));
    // The three names may be empty; just their length is limited. They are measured before
    // trimming, so surrounding spaces count towards the 64.
    for (const QString *name : {&o.adminSurname, &o.adminFirstName, &o.adminMiddleName}) {
        if (name->size() > 64)
            throw InstallError(Kind::BadOptions, QStringLiteral("Имя старшего табельщика длиннее 64 символов."));
    }
}

// A local file: refuse an existing one and a folder we cannot write, before the engine is asked.
void checkLocalPath(const QString &path)
{
    const QFileInfo fi(path);
    // exists() follows a link to its target and reports false for a dangling one, so isSymLink()
    // is needed to refuse a link that points nowhere.
    if (fi.exists() || fi.isSymLink())
        throw InstallError(Kind::DatabaseExists,
                           QStringLiteral("Файл %1 уже существует; установка его не трогает.").arg(path));
    // absolutePath() of a file is the folder that holds it; the file itself has just been found
    // absent.
    const QFileInfo dir(fi.absolutePath());
    if (!dir.exists() || !dir.isDir())
        throw InstallError(Kind::BadPath, QStringLiteral("Папка %1 не существует.").arg(dir.filePath()));
    if (!dir.isWritable())
        throw InstallError(Kind::BadPath, QStringLiteral("Нет права записи в папку %1.").arg(dir.filePath()));
}

// A server: attaching first tells an existing database (and a refused login, or no server)
// apart from the engine's text of a failed creation.
void probeServer(const ConnectParams &p)
{
    Connection probe;
    try {
        probe.open(p);
    } catch (const Error &e) {
        // A refused login or an unreachable server would make the creation fail too, so these two
        // end the installation now. Other errors may just mean that the database is absent.
        if (e.hasCode(code::LoginFailed) || e.hasCode(code::NetworkError))
            throw classify(e, p);
        return;   // nothing there yet (or nothing we may open): the creation decides
    }
    // Getting here means the attachment succeeded, which proves that the database exists.
    probe.close();
    throw InstallError(Kind::DatabaseExists,
                       QStringLiteral("База данных %1 уже существует; установка её не трогает.").arg(p.database));
}

// The date part is day zero of Query::dayCount(), so a stored 18:00 reads back as the plain
// fraction 0.75.
QDateTime timeOfDay(int h, int m)
{
    return QDateTime(QDate(1899, 12, 30), QTime(h, m));
}

// Fills the tables through one Query that is given a new text for each table. setSql() keeps the
// parameter values, and names reused by a later statement, such as pC, are simply overwritten
// before its exec(). The caller owns the transaction and commits it.
void insertInitialRows(Connection &conn, Transaction &tr, const InstallOptions &o)
{
    Query q(conn, tr);
    q.setSql(QStringLiteral(
        "insert into KORV_PARAMS (TFIRE, RULANG, NMDAY, NMEV, NMNIGHT, NMOVER, NMWEND, NMNN, NMNUV, "
        "MULTIDIN, DOUPDATE, NEWVERSIONPASS) values (:pTFIRE, :pRULANG, :pNMDAY, :pNMEV, :pNMNIGHT, "
        ":pNMOVER, :pNMWEND, :pNMNN, :pNMNUV, :pMULTIDIN, :pDOUPDATE, :pNEWVERSIONPASS)"));
    // TFIRE has to name a kind that exists: the same constant is the code of the "Уволенный" row
    // inserted into CLITYPES below.
    q.setParam(QStringLiteral("pTFIRE"), kInitialFireKind);
    q.setParam(QStringLiteral("pRULANG"), QStringLiteral("1"));
    q.setParam(QStringLiteral("pNMDAY"), QStringLiteral("Я"));
    q.setParam(QStringLiteral("pNMEV"), QStringLiteral("ВЧ"));
    q.setParam(QStringLiteral("pNMNIGHT"), QStringLiteral("Н"));
    q.setParam(QStringLiteral("pNMOVER"), QStringLiteral("С"));
    q.setParam(QStringLiteral("pNMWEND"), QStringLiteral("В"));
    q.setParam(QStringLiteral("pNMNN"), QStringLiteral("НН"));
    q.setParam(QStringLiteral("pNMNUV"), QStringLiteral("ДО"));
    q.setParam(QStringLiteral("pMULTIDIN"), QStringLiteral("0"));
    q.setParam(QStringLiteral("pDOUPDATE"), QStringLiteral("0"));
    q.setParam(QStringLiteral("pNEWVERSIONPASS"), QString());
    q.exec();

    q.setSql(QStringLiteral(
        "insert into ADDWORKTIME (FNIGHT, NBEG, NALL, FEVEN, EBEG, EALL, ENAME, FNOOUT) "
        "values (:pFNIGHT, :pNBEG, :pNALL, :pFEVEN, :pEBEG, :pEALL, :pENAME, :pFNOOUT)"));
    q.setParam(QStringLiteral("pFNIGHT"), QStringLiteral("0"));
    q.setParam(QStringLiteral("pNBEG"), timeOfDay(22, 0));
    q.setParam(QStringLiteral("pNALL"), timeOfDay(8, 0));
    q.setParam(QStringLiteral("pFEVEN"), QStringLiteral("0"));
    q.setParam(QStringLiteral("pEBEG"), timeOfDay(18, 0));
    q.setParam(QStringLiteral("pEALL"), timeOfDay(4, 0));
    q.setParam(QStringLiteral("pENAME"), QStringLiteral("Вечерние"));
    q.setParam(QStringLiteral("pFNOOUT"), QStringLiteral("0"));
    q.exec();

    // Inside this function the struct hides the file's alias Kind for InstallError::Kind.
    struct Kind
    {
        int code;
        const char16_t *name;
        const char16_t *indication;
    };
    static const Kind kinds[] = {
        {1, u"Сотрудник", u"1"},
        {2, u"Посетитель", u"4"},
        {3, u"Временный сотрудник", u"1"},
        {kInitialFireKind, u"Уволенный", u"1"},
    };
    q.setSql(QStringLiteral("insert into CLITYPES (CLI_KIND, KIND_OPIS, INDICATION) values (:pKIND, :pOPIS, :pIND)"));
    // Collects the highest code so that the generator can be set from it; taking the maximum makes
    // the order of the table irrelevant. With codes 1 to 4 it ends at 4.
    int lastKind = 0;
    for (const Kind &k : kinds) {
        q.setParam(QStringLiteral("pKIND"), k.code);
        q.setParam(QStringLiteral("pOPIS"), QString::fromUtf16(k.name));
        q.setParam(QStringLiteral("pIND"), QString::fromUtf16(k.indication));
        q.exec();
        lastKind = std::max(lastKind, k.code);
    }

    // The literal code 1 belongs together with the TKEEPERS_GEN setting at the end of the
    // function; changing one means changing the other.
    q.setSql(QStringLiteral(
        "insert into TIMEKEEPERS (CODE, F_NAME, S_NAME, M_NAME, NICKNAME, PASSW, PRIV, DEP) "
        "values (1, :pF, :pS, :pM, :pNICK, :pPASSW, :pPRIV, :pDEP)"));
    q.setParam(QStringLiteral("pF"), o.adminSurname.trimmed());
    q.setParam(QStringLiteral("pS"), o.adminFirstName.trimmed());
    q.setParam(QStringLiteral("pM"), o.adminMiddleName.trimmed());
    q.setParam(QStringLiteral("pNICK"), o.adminLogin.trimmed());
    // Just the hash is stored, made from the password exactly as it was typed.
    q.setParam(QStringLiteral("pPASSW"), common::hashPassword(o.adminPassword));
    // The rights live in the shared database: scrambled with the one key every computer reads.
    q.setParam(QStringLiteral("pPRIV"), common::XorEncode(QStringLiteral("ALL"), common::sharedDataKey()));
    q.setParam(QStringLiteral("pDEP"), QStringLiteral("ALL"));
    q.exec();

    // The standard timesheet types and their totals columns; the generator starts above them.
    struct TabType
    {
        int code;
        const char16_t *name;
        const char16_t *column;
    };
    static const TabType types[] = {
        {1, u"Табель учета рабочего времени", u"COLT13"},
        {2, u"Табель П-5", u"COLP5"},
        {3, u"Табель использования рабочего времени", u"COLT3"},
    };
    q.setSql(QStringLiteral("insert into TAB_REP (CODE, NAIM_K, COL_TABS, FIX_REP) values (:pC, :pN, :pCol, '1')"));
    for (const TabType &t : types) {
        q.setParam(QStringLiteral("pC"), t.code);
        q.setParam(QStringLiteral("pN"), QString::fromUtf16(t.name));
        q.setParam(QStringLiteral("pCol"), QString::fromUtf16(t.column));
        q.exec();
    }
    struct TabColumn
    {
        // type holds the code of one of the TabType rows above, and numCol starts again at 1 for
        // each type.
        int type, numCol, nn;
        const char16_t *title, *kod;
    };
    static const TabColumn columns[] = {
        {1, 1, 0, u"Отпуск", u"ОТ"},
        {1, 2, 0, u"Болезнь", u"Б"},
        {1, 3, 0, u"Командировка", u"К"},
        {1, 4, 1, u"Неявки по невыясненным причинам", u"НН"},
        {1, 5, 2, u"Неоплачиваемые увольнительные", u"ДО"},
        {1, 6, 3, u"Потери рабочего времени", u"ПР"},
        {2, 1, 0, u"Отпуск", u"ОТ"},
        {2, 2, 0, u"Болезнь", u"Б"},
        {2, 3, 1, u"Прогулы", u"ПР"},
        {2, 4, 2, u"Неоплачиваемые увольнительные", u"ДО"},
        {3, 1, 0, u"Отпуск", u"ОТ"},
        {3, 2, 0, u"Болезнь", u"Б"},
        {3, 3, 0, u"Командировка", u"К"},
        {3, 4, 1, u"Неявки по невыясненным причинам", u"НН"},
        {3, 5, 2, u"Неоплачиваемые увольнительные", u"ДО"},
        {3, 6, 3, u"Потери рабочего времени", u"ПР"},
    };
    q.setSql(QStringLiteral("insert into TAB_REP_COL (CODE, COD_TR, NUMCOL, NN, TTL_COL, KOD_COL) "
                            "values (:pC, :pT, :pNum, :pNN, :pTtl, :pKod)"));
    // Types and columns are numbered in one series under one generator. It must start at the
    // highest type code, 3; the 16 columns then get 4 to 19.
    int lastTab = 3;
    for (const TabColumn &c : columns) {
        q.setParam(QStringLiteral("pC"), ++lastTab);
        q.setParam(QStringLiteral("pT"), c.type);
        q.setParam(QStringLiteral("pNum"), c.numCol);
        q.setParam(QStringLiteral("pNN"), c.nn);
        q.setParam(QStringLiteral("pTtl"), QString::fromUtf16(c.title));
        q.setParam(QStringLiteral("pKod"), QString::fromUtf16(c.kod));
        q.exec();
    }

    // The business trip: the absence type the types window keeps and the timesheets count as
    // worked time. It holds its code from the start, so no type made later is taken for it.
    q.setSql(QStringLiteral("insert into TIPE_ABS (CODE, NAIM_K, NAIM_D, WTIME, WDAY, PDAY) "
                            "values (:pC, :pK, :pD, '1', '0', '0')"));
    q.setParam(QStringLiteral("pC"), kBusinessTripType);
    q.setParam(QStringLiteral("pK"), QStringLiteral("К"));
    q.setParam(QStringLiteral("pD"), QStringLiteral("Командировка"));
    q.exec();

    // The keys written here by hand must not come round again from the generators.
    conn.executeImmediate(QStringLiteral("SET GENERATOR T_AB_GEN TO ") + QString::number(kBusinessTripType), tr);
    // lastTab is 19 here, so the next step of one gives 20. Rows added to the tables above move
    // this value by themselves.
    conn.executeImmediate(QStringLiteral("SET GENERATOR GEN_TAB_REP TO ") + QString::number(lastTab), tr);
    conn.executeImmediate(QStringLiteral("SET GENERATOR G_CLITYPES_N TO ") + QString::number(lastKind), tr);
    conn.executeImmediate(QStringLiteral("SET GENERATOR TKEEPERS_GEN TO 1"), tr);
}

} // namespace

// The engine's code and code list go to the base class, so a handler that catches Error still gets
// them.
InstallError::InstallError(Kind kind, const QString &message, int code, QVector<int> codes)
    : Error(message, code, std::move(codes))
    , m_kind(kind)
{
}

// Decides by what stands before the first colon. "srv/3050:korv" has the host "srv/3050" and is a
// server; "C:/data/korv.fdb" has the host "C" and is a local file; a string without a colon is
// local.
bool isServerDatabase(const QString &database)
{
    const QString d = database.trimmed();
    const int colon = d.indexOf(u':');
    if (colon < 0)
        return false;
    const QString host = d.left(colon);
    // An empty host, as in ":korv", is also shorter than two characters and counts as local.
    if (host.size() < 2)   // a drive letter
        return false;
    if (host.startsWith(u'/') || host.startsWith(u'.') || host.startsWith(u'\\'))
        return false;   // a local path that happens to hold a colon
    return true;
}

// Scripts run in the order of their file names, so a script that needs objects of another must
// have a name that sorts after it.
QStringList schemaScripts()
{
    QStringList out;
    const QStringList names = QDir(kSchemaDir).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &n : names)
        out.append(kSchemaDir + u'/' + n);
    return out;
}

QStringList schemaStatements()
{
    const QStringList scripts = schemaScripts();
    // An empty list is an error here, since the installation would otherwise finish its schema
    // step with no tables made.
    if (scripts.isEmpty())
        throw InstallError(Kind::Failed, QStringLiteral("В программу не встроены сценарии схемы базы данных."));
    QStringList out;
    // Each script is split by itself, so a statement cannot begin in one script and end in the
    // next.
    for (const QString &s : scripts)
        out += splitSqlScript(readResource(s));
    return out;
}

void install(Connection &conn, const InstallOptions &options, const ProgressFn &progress)
{
    // The checks, the probe and the reading of the scripts come before conn is closed and the
    // database created: when one of them throws, conn still has its old attachment and no file was
    // made.
    checkOptions(options);
    InstallOptions o = options;
    o.database.database = o.database.database.trimmed();
    const bool server = isServerDatabase(o.database.database);
    if (!server) {
        // The path is made absolute once, so the check, the creation and the later attachments all
        // name the same file whatever the current directory is.
        o.database.database = QFileInfo(o.database.database).absoluteFilePath();
        checkLocalPath(o.database.database);
    } else {
        probeServer(o.database);
    }

    const QStringList statements = schemaStatements();
    // The two extra steps are the starting rows and the end. With 100 statements the total is 102:
    // 0 for the creation, 1 to 100 for the schema, 101 for the rows, 102 when done.
    const qint64 total = statements.size() + 2;
    // The test is needed because calling an empty std::function throws.
    auto report = [&](qint64 done, const QString &step) {
        if (progress)
            progress(done, total, step);
    };

    report(0, QStringLiteral("Создание базы данных"));
    conn.close();
    try {
        conn.create(o.database, o.pageSize);
    } catch (const InstallError &) {
        // InstallError derives from Error, so this clause must stand first; otherwise classify()
        // would replace its kind.
        throw;
    } catch (const Error &e) {
        throw classify(e, o.database);
    }

    // The creation stays outside this block on purpose of the cleanup below: a database that could
    // not be created, perhaps because it already existed, must not reach drop().
    try {
        // Page by page through to the disk is the slow part of a new database; the finished
        // one gets the mode asked for at the end.
        // An attachment keeps the mode it opened with, so it attaches again after each change.
        bool async = false;
        try {
            setForcedWrites(o.database, false);
            // Set as soon as the mode has changed and before attaching again, so the mode is
            // restored at the end even if the first attempt to attach again fails.
            async = true;
            conn.close();
            conn.open(o.database);
        } catch (const Error &) {
            // Not allowed here: the installation is only slower.
            if (!conn.isOpen())
                conn.open(o.database);
        }

        Transaction tr(conn, TransactionParams::update());
        tr.start();
        for (int i = 0; i < statements.size(); ++i) {
            report(1 + i, QStringLiteral("Создание схемы"));
            try {
                conn.executeImmediate(statements.at(i), tr);
            } catch (const Error &e) {
                // The first 200 characters of the statement are quoted, enough to find it in the
                // scripts.
                throw InstallError(Kind::Failed,
                                   QStringLiteral("Ошибка в схеме базы данных:\n") + statements.at(i).left(200)
                                       + QStringLiteral("\n") + e.message(),
                                   e.code(), e.codes());
            }
        }
        // The schema must be committed before the rows are inserted: Firebird completes table
        // definitions at commit.
        tr.commit();

        report(total - 1, QStringLiteral("Начальные данные"));
        Transaction data(conn, TransactionParams::update());
        data.start();
        insertInitialRows(conn, data, o);
        data.commit();
        // Restores the mode only if it was really switched off above. If the switch was refused,
        // the database keeps the mode it was created with.
        if (async && o.forcedWrites) {
            setForcedWrites(o.database, true);
            conn.close();
            conn.open(o.database);
        }
        report(total, QStringLiteral("Готово"));
    } catch (const std::exception &e) {
        // Leave nothing half-made behind: the next attempt must find the place free.
        try {
            // The transactions are local to the try block, so they have been destroyed before the
            // database is dropped.
            conn.drop();
        } catch (...) {
            // If the drop fails, conn is at least detached, and the caller still hears of the
            // first error rather than this one.
            conn.close();
        }
        // The most derived type is tested first, which keeps the kind chosen where the error
        // arose; anything else becomes Failed.
        if (const auto *ie = dynamic_cast<const InstallError *>(&e))
            throw *ie;
        if (const auto *de = dynamic_cast<const Error *>(&e))
            throw InstallError(Kind::Failed, de->message(), de->code(), de->codes());
        throw InstallError(Kind::Failed, QString::fromUtf8(e.what()));
    }
}

int recomputeStatistics(Connection &conn, const ProgressFn &progress)
{
    QStringList names;
    {
        Transaction tr(conn, TransactionParams::reading());
        // The two flags may be NULL, hence coalesce: system indexes and inactive ones are left
        // out.
        Query q(conn, tr,
                QStringLiteral("select RDB$INDEX_NAME from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                               "and coalesce(RDB$INDEX_INACTIVE, 0) = 0 order by RDB$RELATION_NAME, RDB$INDEX_NAME"));
        q.exec();
        // Dialect 1 has no quoted names: an index whose name needs quotes is left alone.
        static const QRegularExpression plainName(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
        while (q.next()) {
            const QString name = q.value(0).toString().trimmed();
            // RDB$PRIMARY1 matches and is recomputed; a name with a space or a small letter does
            // not match, and it is also missing from the returned number.
            if (plainName.match(name).hasMatch())
                names.append(name);
        }
        // The cursor is closed before its transaction is committed; the names are already copied,
        // so the updates can run in a transaction of their own.
        q.close();
        tr.commit();
    }
    Transaction tr(conn, TransactionParams::update());
    tr.start();
    for (int i = 0; i < names.size(); ++i) {
        // Reports the number finished so far, so the first call says 0 and the call after the
        // commit says all of them.
        if (progress)
            progress(i, names.size(), QStringLiteral("Статистика индексов"));
        conn.executeImmediate(QStringLiteral("SET STATISTICS INDEX ") + names[i], tr);
    }
    tr.commit();
    if (progress)
        progress(names.size(), names.size(), QStringLiteral("Статистика индексов"));
    return int(names.size());
}

} // namespace db
