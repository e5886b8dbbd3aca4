#include "core/Startup.h"

#include "common/DayCount.h"
#include "common/IniFile.h"
#include "core/ExpiredCards.h"
#include "common/FileVersion.h"
#include "core/Globals.h"
#include "core/IniKeys.h"
#include "core/ProgramWait.h"
#include "common/widgets/Messages.h"
#include "core/TFProgress.h"
#include "core/TMainDM.h"
#include "db/Error.h"
#include "db/ServerWait.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <cmath>
#include <memory>
#include <optional>

namespace core {

namespace {

std::unique_ptr<common::IniFile> g_ini;

bool isOne(const QVariant &v)
{
    return v.toString() == QStringLiteral("1");
}

QString errorText(const std::exception &e)
{
    const auto *dbe = dynamic_cast<const db::Error *>(&e);
    return dbe ? dbe->userText() : QString::fromUtf8(e.what());
}

double timeOfDay(double dayCount)
{
    return dayCount - std::floor(dayCount);
}

// The version the database last recorded against the program's own. The first number is kept in
// LASTMAJVERSION where the database has that column; without it only b, c, d are compared.
enum class VersionCheck { Continue, End };

VersionCheck checkVersion(TMainDM &dm, const StartupEnv &env, const FileVersion &file)
{
    const bool hasMajor = dm.pFIBdbUrv.hasRelation(QStringLiteral("KORV_PARAMS"), QStringLiteral("LASTMAJVERSION"));
    db::DataSet &p = *dm.QParam;
    std::array<int, 4> stored{hasMajor ? p.field(QStringLiteral("LASTMAJVERSION")).toInt() : file.major1,
                              p.field(QStringLiteral("LASTMINVERSION")).toInt(),
                              p.field(QStringLiteral("LASTRELEASE")).toInt(),
                              p.field(QStringLiteral("LASTBUILD")).toInt()};
    const int cmp = compareVersions(stored, file.numbers());
    if (cmp < 0) {
        db::Query upd(dm.pFIBdbUrv, dm.pTrParam,
                      hasMajor ? QStringLiteral("update KORV_PARAMS set LASTMAJVERSION = :pA, LASTMINVERSION = :pB, "
                                                "LASTRELEASE = :pC, LASTBUILD = :pD")
                               : QStringLiteral("update KORV_PARAMS set LASTMINVERSION = :pB, LASTRELEASE = :pC, "
                                                "LASTBUILD = :pD"));
        if (hasMajor)
            upd.setParam(QStringLiteral("pA"), file.major1);
        upd.setParam(QStringLiteral("pB"), file.major2);
        upd.setParam(QStringLiteral("pC"), file.minor1);
        upd.setParam(QStringLiteral("pD"), file.minor2);
        db::TransactionGuard guard(dm.pTrParam);
        upd.exec();
        guard.commit();
        p.close();
        return VersionCheck::Continue;
    }
    if (cmp == 0) {
        p.close();
        return VersionCheck::Continue;
    }
    const QString doUpdate = p.field(QStringLiteral("DOUPDATE")).toString();
    p.close();
    if (doUpdate == QStringLiteral("1")) {
        const bool started = env.startUpdater && env.startUpdater(updaterPath(env.progDir));
        if (!started)
            showInformation(QStringLiteral("Не удалось запустить программу обновления версии. Файл RenewKorv.exe не найден!"),
                            env.parent);
    } else {
        showInformation(QStringLiteral("У Вас установлена устаревшая версия программы! Обратитесь к администратору за обновлением."),
                        env.parent);
    }
    return VersionCheck::End;
}

void runSweep(TMainDM &dm, const StartupEnv &env)
{
    std::unique_ptr<TFProgress> progress;
    if (env.showProgress) {
        progress = std::make_unique<TFProgress>(env.parent);
        progress->setWindowTitle(QStringLiteral("Идёт проверка срока действия карт..."));
    }
    db::Transaction pFIBTrCard(dm.pFIBdbUrv, db::TransactionParams::update());
    ExpiredCardsProgress hooks;
    hooks.started = [&](int count) {
        if (!progress)
            return;
        progress->PBar->setMaximum(qMax(count, 1));
        progress->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    hooks.step = [&] {
        if (progress)
            progress->StepIt();
    };
    // Validity ends are compared with the database's clock, the one every workstation shares,
    // not with this computer's.
    QDateTime now;
    {
        db::Query q(dm.pFIBdbUrv, dm.pFIBTrUrvSel, QStringLiteral("select cast('NOW' as date) from RDB$DATABASE"));
        now = q.scalar().toDateTime();
    }
    BlockExpiredCards(dm.pFIBdbUrv, dm.pFIBTrUrvSel, pFIBTrCard, now, GOperShortName, hooks);
}

} // namespace

QString updaterPath(const QString &progDir)
{
    return progDir + QStringLiteral("RenewKorv");
}

db::ConnectParams connectParamsFromSettings(const QString &progDir)
{
    db::ConnectParams p;
    p.database = GIniFile->readString(ini::LoginDatabase.section(), ini::LoginDatabase.key(),
                                      progDir + QStringLiteral("DB/urv.fdb"));
    p.user = GIniFile->readString(ini::LoginUserName.section(), ini::LoginUserName.key(), QStringLiteral("SYSDBA"));
    p.password = TMainDM::DecodeIniPassword(GIniFile->readString(ini::LoginPassword.section(), ini::LoginPassword.key()));
    return p;
}

StartupResult runStartup(TMainDM &dm, const StartupEnv &env)
{
    // Program folder and settings file.
    GProgDir = env.progDir;
    GIniPath = GProgDir + QStringLiteral("Korvantis.INI");
    g_ini = std::make_unique<common::IniFile>(GIniPath);
    GIniFile = g_ini.get();
    GHelpFile = GProgDir + QStringLiteral("help/");

    // The connection, with the connection dialog once. Each attempt waits for the server as
    // every call of the program does: the wait shows, and after the patience the person may stop
    // it, which is an attempt that failed.
    dm.pFIBdbUrv.close();
    db::ConnectParams params = connectParamsFromSettings(GProgDir);
    const auto attach = [&dm, &params] {
        const std::unique_ptr<db::ServerWait> wait = actionWait();
        dm.pFIBdbUrv.open(params);
    };
    try {
        attach();
    } catch (const db::Error &) {
        if (!env.connectionDialog || !env.connectionDialog(params))
            return StartupResult::Ended;
        GIniFile->reload();
        params = connectParamsFromSettings(GProgDir);
        try {
            attach();
        } catch (const db::Error &) {
            showError(QStringLiteral("Нет соединения с базой данных!"), env.parent);
            return StartupResult::Ended;
        }
    }

    // Login and rights. Without them the program cannot go on: a database error in
    // either (a database that is not this program's, a connection lost) is shown and ends it.
    // What the start-up asks the server outside the person's events waits as those do.
    try {
        const std::unique_ptr<db::ServerWait> wait = actionWait();
        if (!env.login || !env.login(env.parent)) {
            dm.pFIBdbUrv.close();
            return StartupResult::Ended;
        }
        if (env.setRights)
            env.setRights();
    } catch (const std::exception &e) {
        showError(errorText(e), env.parent);
        dm.pFIBdbUrv.close();
        return StartupResult::Ended;
    }

    // An error from here on ends the sequence; the program goes on with what was done.
    try {
        const std::unique_ptr<db::ServerWait> wait = actionWait();
        // The session number, and this session's scratch rows.
        {
            db::Query qGenID(dm.pFIBdbUrv, dm.pFIBTrUrvQ, QStringLiteral("select GEN_ID(ID_GEN, 1) NV from RDB$DATABASE"));
            const qint64 nv = qGenID.scalar().toLongLong();
            GSessionNo = int(nv);
            if (nv > 1000000000) {
                db::Query qUpdGen(dm.pFIBdbUrv, dm.pFIBTrUrvQ, QStringLiteral("SET GENERATOR ID_GEN TO 1"));
                qUpdGen.exec();
            }
        }
        dm.QDelB->setParam(QStringLiteral("pUID"), GSessionNo);

        // The program file's version. Without one the error is shown and the steps that
        // do not need it still run.
        std::optional<FileVersion> version;
        try {
            version = env.versionFile.isEmpty() ? programVersion() : GetFileVersion(env.versionFile);
            GVersionText = QStringLiteral("Версия %1.%2.%3.%4")
                               .arg(version->major1).arg(version->major2).arg(version->minor1).arg(version->minor2);
            if (env.showVersion)
                env.showVersion(QLatin1Char(' ') + GVersionText);
        } catch (const std::runtime_error &e) {
            GVersionText.clear();
            showError(QString::fromUtf8(e.what()), env.parent);
        }

        // The program parameters of the database (KORV_PARAMS): without the row nothing can go on.
        dm.QParam->close();
        dm.QParam->open();
        if (dm.QParam->isEmpty()) {
            dm.QParam->close();
            showError(QStringLiteral("В базе данных нет строки параметров программы (таблица KORV_PARAMS)! "
                                     "Обратитесь к администратору."),
                      env.parent);
            dm.pFIBdbUrv.close();
            return StartupResult::Ended;
        }
        GRusLang = isOne(dm.QParam->field(QStringLiteral("RULANG")));
        if (!GRusLang && GVersionText.size() > 4)
            GVersionText[4] = QChar(0x0456);   // "Версія" in Ukrainian report footers
        GNmWEnd = dm.QParam->field(QStringLiteral("NMWEND")).toString();
        const QVariant tfire = dm.QParam->field(QStringLiteral("TFIRE"));
        GFireKind = tfire.isNull() || !tfire.isValid() ? 4 : tfire.toInt();
        GMultiDin = isOne(dm.QParam->field(QStringLiteral("MULTIDIN")));

        // The program's version against the one the database last recorded.
        if (version) {
            if (checkVersion(dm, env, *version) == VersionCheck::End) {
                dm.pFIBdbUrv.close();
                return StartupResult::Ended;
            }
        } else {
            dm.QParam->close();
        }

        // The dismissal kind's name.
        dm.QNTip->close();
        dm.QNTip->setParam(QStringLiteral("pK"), GFireKind);
        dm.QNTip->open();
        GFireKindName = dm.QNTip->isEmpty() ? QString() : dm.QNTip->field(QStringLiteral("KIND_OPIS")).toString();
        dm.QNTip->close();

        // Night and evening hours (a database without the row keeps them off).
        dm.QBound->close();
        dm.QBound->open();
        if (!dm.QBound->isEmpty()) {
            GNightOn = isOne(dm.QBound->field(QStringLiteral("FNIGHT")));
            GEvenOn = isOne(dm.QBound->field(QStringLiteral("FEVEN")));
            GNoOutTruancy = isOne(dm.QBound->field(QStringLiteral("FNOOUT")));
            GNightBeg = dm.QBound->dayCount(QStringLiteral("NBEG"));
            GNightLen = timeOfDay(dm.QBound->dayCount(QStringLiteral("NALL")));
            GEvenBeg = dm.QBound->dayCount(QStringLiteral("EBEG"));
            GEvenLen = timeOfDay(dm.QBound->dayCount(QStringLiteral("EALL")));
            GEvenName = dm.QBound->field(QStringLiteral("ENAME")).toString();
        }
        dm.QBound->close();

        // Settings of this computer.
        GManualEntry = GIniFile->readBool(ini::ParamsManual.section(), ini::ParamsManual.key(), false);
        GPhotoMode = GIniFile->readInteger(ini::ParamsPhoto.section(), ini::ParamsPhoto.key(), 0);
        const QString reports = GIniFile->readString(ini::ReportsPath.section(), ini::ReportsPath.key());
        if (reports.isEmpty())
            GReportsPath = GProgDir;
        else
            GReportsPath = reports.endsWith(QLatin1Char('/')) ? reports : reports + QLatin1Char('/');

        // The spreadsheet program's name (the desktop's program opens the workbooks).
        GExcelProgID = QStringLiteral("Excel.Application");

        // The exception hook.
        if (env.installExceptionHook)
            env.installExceptionHook();

        // Block the passes whose validity has expired (reports its own failure).
        runSweep(dm, env);
    } catch (const std::exception &e) {
        showError(errorText(e), env.parent);
    }
    return StartupResult::Running;
}

} // namespace core
