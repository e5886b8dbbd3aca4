// A grid over a large table of pass events: how soon the first row is there and how much memory
// the dataset takes, for 250,000 events with the holder's photo (a blob) and name (a lookup
// into a 200-row list of staff), beside the full fetch and a bare loop over the client's own
// interface that reads the same rows and blobs.
//
//   bench_db_dataset [events]      (default 250,000; an embedded database in a temporary folder)
//
// Each way runs in a process of its own (this program started again with --measure), so that
// the memory of one does not count in the next.

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/FbApi_p.h"
#include "db/Installer.h"
#include "db/Query.h"
#include "db/SampleData.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

const QString kEvents = QStringLiteral(
    "select l.N, l.DT, l.EV_N, l.CLI_N, l.USER_ID, l.EV_TEXT, l.POBJ_TEXT, l.NUM_KD, ph.PHOTO\n"
    "from LOGTAB l left join PERSONNEL_PHOTOS ph on ph.USER_ID = l.USER_ID\n"
    "order by l.DT");

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

struct Figures
{
    double firstMs = 0;   // until the first row can be shown
    double allMs = 0;     // until every row is read (-1: not read)
    double mb = 0;        // memory taken by what was read
    qint64 rows = 0;
};

// The bare client: every row and every photo read, nothing kept.
Figures bareLoop(db::Connection &conn)
{
    using namespace Firebird;
    Figures f;
    const double before = rssMb();
    QElapsedTimer t;
    t.start();
    db::fb::Status st;
    ITransaction *tra = conn.handle()->startTransaction(&st, 0, nullptr);
    const QByteArray sql = kEvents.toUtf8();
    IStatement *stmt = conn.handle()->prepare(&st, tra, 0, sql.constData(), 1, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    QByteArray buf(int(meta->getMessageLength(&st)), '\0');
    const unsigned offPhoto = meta->getOffset(&st, 8), nullPhoto = meta->getNullOffset(&st, 8);
    IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    char *b = buf.data();
    qint64 bytes = 0;
    while (rs->fetchNext(&st, b) == IStatus::RESULT_OK) {
        if (f.rows++ == 0)
            f.firstMs = double(t.nsecsElapsed()) / 1e6;
        if (!*reinterpret_cast<short *>(b + nullPhoto)) {
            ISC_QUAD id;
            std::memcpy(&id, b + offPhoto, sizeof id);
            IBlob *blob = conn.handle()->openBlob(&st, tra, &id, 0, nullptr);
            char seg[32768];
            unsigned got = 0;
            for (;;) {
                const int r = blob->getSegment(&st, sizeof seg, seg, &got);
                if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
                    break;
                bytes += got;
            }
            blob->close(&st);
        }
    }
    f.allMs = double(t.nsecsElapsed()) / 1e6;
    f.mb = rssMb() - before;
    rs->close(&st);
    meta->release();
    stmt->free(&st);
    tra->commit(&st);
    return bytes > 0 ? f : Figures{};
}

// The dataset as a grid window declares it, with the holder's name looked up in the staff list.
Figures viaDataSet(db::Connection &conn, const QString &mode)
{
    db::Transaction reading(conn, db::TransactionParams::reading());
    db::Transaction readWrite(conn, db::TransactionParams::update());
    db::DataSet staff(conn, reading);
    staff.setSelectSql(QStringLiteral("select USER_ID, F_NAME || ' ' || S_NAME as FIO from PERSONNEL"));
    staff.open();

    const double before = rssMb();
    // "full": every row at open (photos left for later); "full-blobs": every row and photo at
    // open, as the dataset read them before; "demand": the first block, the rest as the view scrolls.
    db::DataSet ds(conn, mode == QLatin1String("full-blobs") ? readWrite : reading);
    ds.setSelectSql(kEvents);
    ds.addLookup(QStringLiteral("FIO"), QStringLiteral("USER_ID"), &staff, QStringLiteral("USER_ID"),
                 QStringLiteral("FIO"));
    ds.setFetchOnDemand(mode == QLatin1String("demand"));
    Figures f;
    QElapsedTimer t;
    t.start();
    ds.open();
    (void)ds.data(ds.index(0, 9));   // the first row's holder, as the grid paints it
    f.firstMs = double(t.nsecsElapsed()) / 1e6;
    f.mb = rssMb() - before;
    f.allMs = mode == QLatin1String("demand") ? -1 : f.firstMs;
    f.rows = ds.rowCount();
    if (mode == QLatin1String("demand")) {
        // Opened again (the select stays prepared), then scrolled to the end.
        t.restart();
        ds.reopen();
        const double again = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        ds.fetchAll();
        f.allMs = double(t.nsecsElapsed()) / 1e6;
        std::fprintf(stderr, "first screen %lld rows; reopened in %.1f ms\n", static_cast<long long>(f.rows), again);
        f.rows = ds.rowCount();
    }
    return f;
}

int measure(const QString &mode, const QString &path)
{
    db::Connection conn;
    db::ConnectParams p;
    p.database = path;
    conn.open(p);
    const Figures f = mode == QLatin1String("bare") ? bareLoop(conn) : viaDataSet(conn, mode);
    std::printf("%.3f %.3f %.1f %lld\n", f.firstMs, f.allMs, f.mb, static_cast<long long>(f.rows));
    return 0;
}

Figures child(const QString &mode, const QString &path, QString *note)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), mode, path});
    p.waitForFinished(-1);
    const QStringList v = QString::fromUtf8(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    *note = QString::fromUtf8(p.readAllStandardError()).trimmed();
    Figures f;
    if (v.size() == 4) {
        f.firstMs = v[0].toDouble();
        f.allMs = v[1].toDouble();
        f.mb = v[2].toDouble();
        f.rows = v[3].toLongLong();
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args[1] == QLatin1String("--measure"))
            return measure(args[2], args[3]);

        const int events = args.size() > 1 ? args[1].toInt() : 250000;
        QTemporaryDir dir;
        db::Connection conn;
        db::InstallOptions o;
        o.database.database = dir.filePath(QStringLiteral("bench.fdb"));
        o.adminLogin = QStringLiteral("admin");
        o.adminPassword = QStringLiteral("bench");
        o.forcedWrites = false;
        std::printf("making %d pass events of 200 staff with photos...\n", events);
        std::fflush(stdout);
        db::install(conn, o);
        db::SampleOptions so;
        so.employees = 200;
        so.months = 1;
        so.firstMonth = QDate(2026, 1, 1);
        const db::SampleSummary sum = db::generateSampleData(conn, so);
        db::insertPassEvents(conn, events - sum.passEvents, 1, QDate(2026, 2, 1));
        {
            db::Transaction tr(conn);
            db::Query q(conn, tr, QStringLiteral("insert into PERSONNEL_PHOTOS (USER_ID, PHOTO) select USER_ID, :pPhoto "
                                                 "from PERSONNEL"));
            q.setParam(QStringLiteral("pPhoto"), QByteArray(20000, 'j'));   // a small JPEG's size
            q.exec();
            tr.commit();
        }
        conn.close();

        std::printf("\n%-44s %14s %14s %10s %8s\n", "way", "first row, ms", "all rows, ms", "memory, MB", "rows");
        const struct
        {
            const char *mode;
            const char *label;
        } ways[] = {
            {"bare", "bare client loop (rows and photos, kept none)"},
            {"full-blobs", "dataset, full fetch with photos (as before)"},
            {"full", "dataset, full fetch, photos when asked"},
            {"demand", "dataset, fetch as the view scrolls"},
        };
        for (const auto &w : ways) {
            QString note;
            const Figures f = child(QString::fromLatin1(w.mode), o.database.database, &note);
            std::printf("%-44s %14.1f %14.1f %10.1f %8lld\n", w.label, f.firstMs, f.allMs, f.mb,
                        static_cast<long long>(f.rows));
            if (!note.isEmpty())
                std::printf("%-44s %s\n", "", qPrintable(note));
        }
        std::printf("(rows: what the dataset holds once open; the view fetches the rest as it scrolls)\n");
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
