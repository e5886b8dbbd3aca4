// Rows per second of a large select of (integer, date-time, text) through the database layer,
// beside a bare loop over the Firebird client's own interface in the same run. Both loops turn
// every value into the same Qt types, so the difference is what the layer costs.
//
//   bench_db_select [rows]        (default 1,000,000; an embedded database in a temporary folder)

#include "db/Connection.h"
#include "db/FbApi_p.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

// Fills a scratch table in a throwaway database, then times whole passes that read it back through
// db::Query and through the client's cursor. Each pass starts its own transaction and prepares the
// select again, so its time holds that cost as well as the fetching. Both loops address the
// columns by position, 0 to 2, so a change to this select has to be followed in both. A pass boils
// its rows down to a Totals, and main prints rates only when the last pair of Totals agrees.
const char *kSelect = "select ID, DT, NAME from B";

struct Totals
{
    qint64 rows = 0;
    // Needs 64 bits: the IDs 0 to 999,999 add up to 499,999,500,000.
    qint64 idSum = 0;
    // Counted in UTF-16 units after decoding, not in bytes: the name in row 0 counts 11, though it
    // takes 20 bytes in UTF-8.
    qint64 textLen = 0;
    qint64 lastDay = 0;
};

Totals viaWrapper(db::Connection &conn)
{
    Totals t;
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr, QString::fromLatin1(kSelect));
    q.exec();
    while (q.next()) {
        t.idSum += q.value(0).toInt();
        t.lastDay = q.value(1).toDateTime().date().toJulianDay();
        t.textLen += q.value(2).toString().size();
        ++t.rows;
    }
    return t;
}

Totals bareLoop(db::Connection &conn)
{
    using namespace Firebird;
    Totals t;
    db::fb::Status st;
    ITransaction *tra = conn.handle()->startTransaction(&st, 0, nullptr);
    // Length 0 means the text ends at its null byte. The 1 is the SQL dialect, in which DATE
    // carries a time of day, and the loop relies on that when it copies an ISC_TIMESTAMP.
    IStatement *stmt = conn.handle()->prepare(&st, tra, 0, kSelect, 1, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    // One buffer serves the whole cursor: a fetch overwrites the row before it, so values are
    // taken out before the next one.
    QByteArray buf(int(meta->getMessageLength(&st)), '\0');
    const unsigned offId = meta->getOffset(&st, 0), nullId = meta->getNullOffset(&st, 0);
    const unsigned offDt = meta->getOffset(&st, 1), nullDt = meta->getNullOffset(&st, 1);
    const unsigned offName = meta->getOffset(&st, 2), nullName = meta->getNullOffset(&st, 2);
    IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    char *b = buf.data();
    while (rs->fetchNext(&st, b) == IStatus::RESULT_OK) {
        if (!*reinterpret_cast<short *>(b + nullId)) {
            qint32 id;
            std::memcpy(&id, b + offId, 4);
            t.idSum += id;
        }
        if (!*reinterpret_cast<short *>(b + nullDt)) {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, b + offDt, sizeof ts);
            // The client counts days from 17 November 1858, Julian day 2400001, and time in
            // ten-thousandths of a second. Day 61041 becomes 2461042, 1 January 2026, and
            // 383,400,000 units become 38,340,000 ms, or 10:39.
            const QDateTime dt(QDate::fromJulianDay(qint64(ts.timestamp_date) + 2400001),
                               QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)));
            t.lastDay = dt.date().toJulianDay();
        }
        if (!*reinterpret_cast<short *>(b + nullName)) {
            // A VARCHAR arrives as a two-byte length followed by the bytes, so the text is cut by
            // that length and not by a terminator.
            quint16 len;
            std::memcpy(&len, b + offName, 2);
            t.textLen += QString::fromUtf8(b + offName + 2, len).size();
        }
        ++t.rows;
    }
    rs->close(&st);
    meta->release();
    stmt->free(&st);
    tra->commit(&st);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    // Declared before the connection, so the folder is removed after the connection object is
    // gone.
    QTemporaryDir dir;
    db::Connection conn;
    db::ConnectParams p;
    p.database = dir.filePath(QStringLiteral("bench.fdb"));
    try {
        conn.create(p);
        db::Transaction tr(conn);
        conn.executeImmediate(QStringLiteral("create table B (ID integer, DT date, NAME varchar(64))"), tr);
        // Firebird lets other statements use a new table only once its creation is committed, so
        // this comes before the fill.
        tr.commit();
        std::printf("filling %d rows...\n", rows);
        std::fflush(stdout);
        // The loop runs inside the engine, which spares a client call per row. Rows lie one minute
        // apart, 1440 to a day: ID 999,999 falls on 26 November 2027 at 10:39.
        conn.executeImmediate(QStringLiteral("execute block as declare i integer = 0; begin "
                                             "while (i < %1) do begin "
                                             "insert into B values (:i, cast('2026-01-01' as date) + :i / 1440.0, "
                                             "'Сотрудник ' || :i); i = i + 1; end end")
                                  .arg(rows),
                              tr);
        tr.commit();

        // One warm-up pass each, then alternate three timed passes and keep the best.
        viaWrapper(conn);
        bareLoop(conn);
        qint64 bestWrap = -1, bestBare = -1;
        Totals a, b;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            a = viaWrapper(conn);
            const qint64 w = t.nsecsElapsed();
            t.restart();
            b = bareLoop(conn);
            const qint64 r = t.nsecsElapsed();
            bestWrap = bestWrap < 0 ? w : std::min(bestWrap, w);
            bestBare = bestBare < 0 ? r : std::min(bestBare, r);
        }
        // A loop that skipped or misread rows would look fast, so differing totals end the run
        // with code 2 before a rate is printed.
        if (a.rows != b.rows || a.idSum != b.idSum || a.textLen != b.textLen || a.lastDay != b.lastDay) {
            std::fprintf(stderr, "the two loops read different data\n");
            return 2;
        }
        const double wrapRate = double(a.rows) / (double(bestWrap) / 1e9);
        const double bareRate = double(b.rows) / (double(bestBare) / 1e9);
        std::printf("%-28s %12s %14s\n", "loop", "seconds", "rows/second");
        std::printf("%-28s %12.3f %14.0f\n", "database layer (db::Query)", double(bestWrap) / 1e9, wrapRate);
        std::printf("%-28s %12.3f %14.0f\n", "bare client API", double(bestBare) / 1e9, bareRate);
        std::printf("layer / bare time: %.2fx (goal: within 1.30x)\n", double(bestWrap) / double(bestBare));
        conn.drop();
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
