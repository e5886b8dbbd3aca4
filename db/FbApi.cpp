#include "db/FbApi_p.h"

#include "common/WholeFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>

#include <cstdio>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace db::fb {

namespace {

Q_LOGGING_CATEGORY(lcConnection, "korv.db.connection")

void setUpConfigRoot()
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return;
#ifndef Q_OS_WIN
    // Debian keeps the engine's files here; our root links to them and carries its own
    // firebird.conf.
    const QStringList candidates = {QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0"),
                                    QStringLiteral("/usr/lib/aarch64-linux-gnu/firebird/3.0"),
                                    QStringLiteral("/usr/lib/firebird/3.0"),
                                    QStringLiteral("/opt/firebird")};
    QString system;
    for (const QString &c : candidates) {
        if (QFileInfo::exists(c + QStringLiteral("/plugins"))) {
            system = c;
            break;
        }
    }
    if (system.isEmpty())
        return;
    const QString root = QDir::tempPath() + QStringLiteral("/korvantis-firebird-") + QString::number(getuid());
    // The engine loads its plugins from this folder, and the temporary folder is open to every
    // user: only a folder of our own that nobody else may write is used.
    const QByteArray rootName = QFile::encodeName(root);
    ::mkdir(rootName.constData(), 0700);
    struct stat rootStat {};
    if (::lstat(rootName.constData(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode) || rootStat.st_uid != getuid()
        || (rootStat.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        qWarning("The Firebird client configuration folder %s is not a private folder of this user: "
                 "it is not used.", rootName.constData());
        return;
    }
    for (const char *name : {"plugins", "UDF", "firebird.msg", "plugins.conf", "security3.fdb"}) {
        const QString target = system + QLatin1Char('/') + QLatin1String(name);
        const QString link = root + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(target) && !QFileInfo(link).isSymLink())
            QFile::link(target, link);
    }
    // The character sets module is refused when it lies outside the root through a link,
    // so the intl folder gets real copies.
    if (QFileInfo(root + QStringLiteral("/intl")).isSymLink())
        QFile::remove(root + QStringLiteral("/intl"));
    QDir().mkpath(root + QStringLiteral("/intl"));
    for (const char *name : {"intl/libfbintl.so", "intl/fbintl.conf"}) {
        const QFileInfo from(system + QLatin1Char('/') + QLatin1String(name));
        const QString to = root + QLatin1Char('/') + QLatin1String(name);
        const QFileInfo have(to);
        if (!from.exists() || (have.exists() && have.size() == from.size()))
            continue;
        // Whole or not at all: a program starting at the same moment never finds half a file.
        QFile in(from.canonicalFilePath());
        QString why = QStringLiteral("cannot read it");
        const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        if (bytes.size() != from.size() || !common::saveWholeFile(to, bytes, &why))
            qWarning("Could not copy %s into the Firebird client configuration folder: %s", name, qPrintable(why));
    }
    const QByteArray conf = "# Written by the Korvantis database layer.\n"
                            "# SuperClassic lets several programs of this computer share an embedded database.\n"
                            "ServerMode = SuperClassic\n";
    QFile f(root + QStringLiteral("/firebird.conf"));
    bool same = false;
    if (f.open(QIODevice::ReadOnly)) {
        same = f.readAll() == conf;
        f.close();
    }
    // Written whole beside and renamed, so that a program starting at the same moment never
    // reads half a file. A folder whose configuration could not be written (a full disk) is not
    // used: the engine would take the default server mode, which locks other programs out.
    QString why;
    if (!same && !common::saveWholeFile(f.fileName(), conf, &why)) {
        qWarning("The Firebird client configuration %s could not be written (%s): it is not used.",
                 qPrintable(f.fileName()), qPrintable(why));
        return;
    }
    qputenv("FIREBIRD", QFile::encodeName(root));
#endif
}

} // namespace

void prepareClientEnvironment()
{
    static QMutex m;
    static bool done = false;
    QMutexLocker lock(&m);
    if (done)
        return;
    setUpConfigRoot();
    done = true;
}

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = [] {
        prepareClientEnvironment();
        return Firebird::fb_get_master_interface();
    }();
    return m;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *u = master()->getUtilInterface();
    return u;
}

Firebird::IProvider *provider()
{
    static Firebird::IProvider *p = master()->getDispatcher();
    return p;
}

Status::Status()
    : Firebird::ThrowStatusWrapper(master()->getStatus())
{
}

Status::~Status()
{
    dispose();
}

std::atomic<quint64> &lostConnectionEvents()
{
    static std::atomic<quint64> events{0};
    return events;
}

db::Error toError(const Firebird::IStatus *status, const QString &context)
{
    QVector<int> codes;
    const ISC_STATUS *v = status->getErrors();
    for (int i = 0; v && v[i] != isc_arg_end && i < 200;) {
        const ISC_STATUS arg = v[i];
        if (arg == isc_arg_gds) {
            codes.append(int(v[i + 1]));
            i += 2;
        } else if (arg == isc_arg_cstring) {
            i += 3;
        } else {
            i += 2;
        }
    }
    char buf[4096];
    util()->formatStatus(buf, sizeof(buf), const_cast<Firebird::IStatus *>(status));
    QString text = QString::fromUtf8(buf).trimmed();
    if (!context.isEmpty())
        text = context + QLatin1Char('\n') + text;
    db::Error err(text, codes.isEmpty() ? 0 : codes.first(), codes);
    if (err.isConnectionLost()) {
        lostConnectionEvents().fetch_add(1, std::memory_order_relaxed);
        // A person is told the program's sentence only (Error::userText); the client's words and
        // the statement it was at are kept here for whoever looks into the loss.
        qCWarning(lcConnection).noquote() << "connection to the database lost:" << text;
    }
    return err;
}

db::Error toError(const Firebird::FbException &e, const QString &context)
{
    return toError(e.getStatus(), context);
}

} // namespace db::fb
