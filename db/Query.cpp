/*
 * Runs SQL with named parameters through Firebird's client interface. The text is rewritten with
 * positional marks, prepared when first needed, and described by the server; that description
 * drives how values are packed into the input message and unpacked from the output one. exec()
 * either opens a cursor, which next() then walks, or runs the statement at once. The reading
 * methods share one output buffer that the next fetch overwrites, and they give results just while
 * rowValid is set. On an auto-commit transaction, a statement without a cursor commits in exec(),
 * while a select commits in close().
 */
#include "db/Query.h"

#include "common/DayCount.h"
#include "db/Connection.h"
#include "db/FbApi_p.h"
#include "db/Transaction.h"

#include <QHash>
#include <QVector>

#include <cmath>
#include <cstring>
#include <limits>

namespace db {

namespace {

// parseSql() relies on this value: it skips double-quoted text as a string, which is right for
// dialect 1, where such text is not a name.
constexpr unsigned kDialect = 1;
// Firebird dates count days from 17.11.1858 (MJD 0); QDate counts Julian days.
constexpr qint64 kJulianDayOfFbEpoch = 2400001;
constexpr int kTimeUnitsPerMs = 10;   // ISC_TIME counts 1/10000 s

// One position of the rewritten statement: which named parameter goes there.
struct ParsedSql
{
    QString text;            // with every ":name" replaced by "?"
    // Positions repeat, unique does not: "A = :Id or B = :ID" gives the positions ID, ID and the
    // single unique name Id.
    QStringList positions;   // upper-case parameter name of each "?"
    QStringList unique;      // names in order of first occurrence, as written
};

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Replaces ":name" by "?" outside quotes and comments. In dialect 1 double quotes delimit
// strings, so both kinds of quote are skipped whole (a doubled quote stays inside).
ParsedSql parseSql(const QString &sql)
{
    // One pass that copies what it does not replace: "K = :id and S = ':x'" becomes "K = ? and S =
    // ':x'", because the quoted part is taken whole.
    ParsedSql out;
    out.text.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    // A doubled quote is text, so both characters are stepped over: 'it''s' ends
                    // at its last quote, not in the middle.
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Without a closing quote the rest of the statement is copied as it is, and the server
            // reports the error.
            const int end = j < n ? j + 1 : n;
            out.text += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The line break itself is left for the next round, so the comment still ends where it
            // did.
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            if (j < 0)
                j = n;
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(sql.at(i + 1))) {
            // Reached only when a letter or underscore follows the colon; a colon before a digit
            // or a space is copied as ordinary text.
            int j = i + 1;
            while (j < n && isIdentChar(sql.at(j)))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            const QString key = name.toUpper();
            out.positions.append(key);
            bool seen = false;
            // Names are compared without regard to case, and the spelling met first is the one
            // kept for paramNames().
            for (const QString &u : std::as_const(out.unique))
                seen = seen || u.compare(name, Qt::CaseInsensitive) == 0;
            if (!seen)
                out.unique.append(name);
            out.text += QLatin1Char('?');
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

// One parameter or result column as the server describes it. offset and nullOffset are byte
// positions in the message buffer, so they hold only for the metadata they were read from.
struct Column
{
    QString name;
    unsigned type = 0;   // without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned charSet = 0;
};

QVector<Column> describe(fb::Status &st, Firebird::IMessageMetadata *meta)
{
    QVector<Column> cols;
    if (!meta)
        return cols;
    const unsigned n = meta->getCount(&st);
    cols.reserve(int(n));
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        const char *alias = meta->getAlias(&st, i);
        // A column without an alias goes by its field name, so the lookup by name works for both.
        c.name = QString::fromUtf8(alias && *alias ? alias : meta->getField(&st, i));
        // The lowest bit of the type says that NULL is allowed. It is cleared so that the
        // comparisons with the SQL_ constants hold: 497 becomes 496, SQL_LONG.
        c.type = meta->getType(&st, i) & ~1u;
        c.subType = meta->getSubType(&st, i);
        c.scale = meta->getScale(&st, i);
        c.length = meta->getLength(&st, i);
        c.offset = meta->getOffset(&st, i);
        c.nullOffset = meta->getNullOffset(&st, i);
        c.charSet = meta->getCharSet(&st, i);
        cols.append(c);
    }
    return cols;
}

// The table covers the 18 decimal places a BIGINT can carry; the range test keeps a scale outside
// it from indexing past the ends.
double pow10(int scale)
{
    static const double table[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return scale >= 0 && scale <= 18 ? table[scale] : std::pow(10.0, scale);
}

// Splits a moment into days and 0.1 ms units: 30.12.1899 12:00 becomes day 15018 and 432000000
// units.
ISC_TIMESTAMP encodeTimestamp(const QDateTime &dt)
{
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - kJulianDayOfFbEpoch);
    ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * kTimeUnitsPerMs;
    return ts;
}

QDateTime decodeTimestamp(const ISC_TIMESTAMP &ts)
{
    // The integer division drops what is below a millisecond: 12345 units give 1234 ms.
    return common::wallDateTime(QDate::fromJulianDay(qint64(ts.timestamp_date) + kJulianDayOfFbEpoch),
                     QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / kTimeUnitsPerMs)));
}

// Takes dates as they are, a plain date as midnight, and numbers as day counts. Text and times of
// day are not converted: ok becomes false and the result is invalid.
QDateTime toDateTime(const QVariant &v, bool *ok)
{
    *ok = true;
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return common::fromDayCount(v.toDouble());
    default: *ok = false; return {};
    }
}

// A bool counts as a number, so it can go into an integer column as 0 or 1.
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

bool isText(unsigned t)
{
    return t == SQL_TEXT || t == SQL_VARYING;
}

// A number as the integer a SMALLINT, INTEGER or BIGINT parameter of `scale` stores. A value
// the column cannot hold is refused: the engine would take the low bits and store another
// number without a word.
qint64 scaledInteger(const QVariant &v, const Column &c, const QString &name)
{
    // The limits are those of the raw stored integer, before the scale is applied; a type that is
    // neither SMALLINT nor INTEGER gets the BIGINT range.
    const qint64 lo = c.type == SQL_SHORT ? std::numeric_limits<qint16>::min()
        : c.type == SQL_LONG              ? std::numeric_limits<qint32>::min()
                                          : std::numeric_limits<qint64>::min();
    const qint64 hi = c.type == SQL_SHORT ? std::numeric_limits<qint16>::max()
        : c.type == SQL_LONG              ? std::numeric_limits<qint32>::max()
                                          : std::numeric_limits<qint64>::max();
    // The scale is negative for decimals: with -2 the factor is 100, so 12.34 is stored as 1234
    // and a SMALLINT takes -327.68 to 327.67.
    const double factor = c.scale < 0 ? pow10(-c.scale) : 1.0;
    // Builds the error without throwing it; the places below throw what it returns. The range is
    // shown in the user's units, divided by the factor.
    auto refuse = [&] {
        const QString range = c.scale < 0
            ? QStringLiteral("от %1 до %2").arg(double(lo) / factor, 0, 'f', -c.scale).arg(double(hi) / factor, 0, 'f', -c.scale)
            : QStringLiteral("от %1 до %2").arg(lo).arg(hi);
        return Error(QStringLiteral("Значение %1 не помещается в параметр %2: допустимо %3")
                         .arg(v.toString(), name, range));
    };
    qint64 iv = 0;
    const bool floating = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
    // Whole numbers for an unscaled column stay out of this branch, because a double holds
    // integers exactly only up to 2^53 and longer keys would lose digits.
    if (c.scale < 0 || floating) {
        // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        const double x = std::round(v.toDouble() * factor);
        // 2^63 is the first double beyond BIGINT; the lower end is exact.
        if (!std::isfinite(x) || x >= 9223372036854775808.0 || x < -9223372036854775808.0)
            throw refuse();
        iv = qint64(x);
    } else if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        // An unsigned value above the signed maximum would turn negative in the cast, so it is
        // refused first.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw refuse();
        iv = qint64(v.toULongLong());
    } else {
        iv = v.toLongLong();
    }
    // The narrower types are checked here, after rounding: 70000 for a SMALLINT is refused, while
    // 32767.4 rounds to 32767 and fits.
    if (iv < lo || iv > hi)
        throw refuse();
    return iv;
}

} // namespace

// The state behind a Query. It holds references to the statement, the cursor and the metadata and
// gives them back in unprepare(); the connection and the transaction are borrowed and must live
// longer than their use here.
struct Query::Impl
{
    Connection *conn;
    Transaction *tr;
    QString sql;
    ParsedSql parsed;
    QHash<QString, QVariant> params;   // upper-case name -> value

    Firebird::IStatement *stmt = nullptr;
    Firebird::IResultSet *rs = nullptr;
    Firebird::IMessageMetadata *inMetaServer = nullptr;
    Firebird::IMessageMetadata *inMeta = nullptr;   // what we send (may differ in text lengths)
    Firebird::IMessageMetadata *outMeta = nullptr;
    QVector<Column> ins;          // server's description of the parameters
    QVector<Column> insSent;      // the description of what we send
    QVector<unsigned> sentTypes;  // type/length signature of inMeta
    QVector<Column> cols;
    QHash<QString, int> colIndex;
    QByteArray inBuf;
    QByteArray outBuf;
    QVector<QVariant> blobs;      // blob columns of the current row, read at fetch
    unsigned stmtType = 0;
    bool hasCursor = false;
    bool rowValid = false;
    bool blobsOnDemand = false;
    bool cursorOpened = false;    // a select ran since the last close(): close() ends an auto-commit
    bool cursorAutoCommit = false; // ... when its transaction committed itself at that time
    quint64 serial = 0;           // the connection's attachment the statement was prepared on
    qint64 affected = 0;
    // The status of every fetch: each call clears it first, so one serves all the rows (a status
    // of its own for each row cost as much as decoding the row).
    fb::Status fetchStatus;

    ~Impl() { unprepare(); }

    void closeCursor() noexcept
    {
        // Without a cursor nothing changes, not even rowValid: a row returned by a statement run
        // without a cursor stays readable.
        if (!rs)
            return;
        // A successful close() also gives up the interface, so release() is called only when
        // fb::ending reports that the ending did not go through.
        if (!fb::ending([&] {
                fb::Status st;
                rs->close(&st);
            }))
            rs->release();
        rs = nullptr;
        rowValid = false;
    }

    static void releaseMeta(Firebird::IMessageMetadata *&m) noexcept
    {
        if (m) {
            m->release();
            m = nullptr;
        }
    }

    // Returns to the state before prepare(). The cursor goes first, since it depends on the
    // statement. The SQL text and the parameter values stay, so the same query can be prepared
    // again and run with them.
    void unprepare() noexcept
    {
        closeCursor();
        releaseMeta(inMeta);
        releaseMeta(inMetaServer);
        releaseMeta(outMeta);
        if (stmt) {
            if (!fb::ending([&] {
                    fb::Status st;
                    stmt->free(&st);
                }))
                stmt->release();
            stmt = nullptr;
        }
        ins.clear();
        insSent.clear();
        sentTypes.clear();
        cols.clear();
        colIndex.clear();
        rowValid = false;
    }

    void prepare()
    {
        // The serial ties the statement to one attachment; after a reconnect the numbers differ
        // and the statement is made anew.
        if (stmt && serial == conn->attachmentSerial())
            return;
        unprepare();   // a statement of an attachment that has ended is no use on the next one
        // Asked before it runs too (its parameters, by a dataset): a connection lost, or one
        // whose attaching again failed or was stopped, is made again here as well.
        conn->recoverIfLost();
        if (!conn->handle())
            throw Error(QStringLiteral("Нет соединения с базой данных"));
        parsed = parseSql(sql);
        // Preparing needs a transaction; one started only for it is ended again, so asking
        // for a statement's parameters or columns leaves no transaction behind.
        const bool wasActive = tr->isActive();
        Firebird::ITransaction *t = tr->handle();
        try {
            fb::guarded(
                [&] {
                    fb::Status st;
                    stmt = conn->handle()->prepare(&st, t, 0, parsed.text.toUtf8().constData(), kDialect,
                                                   Firebird::IStatement::PREPARE_PREFETCH_METADATA);
                    serial = conn->attachmentSerial();
                    stmtType = stmt->getType(&st);
                    hasCursor = (stmt->getFlags(&st) & Firebird::IStatement::FLAG_HAS_CURSOR) != 0;
                    inMetaServer = stmt->getInputMetadata(&st);
                    outMeta = stmt->getOutputMetadata(&st);
                    ins = describe(st, inMetaServer);
                    cols = describe(st, outMeta);
                    // Sized once for the whole output message; every fetch of this statement
                    // writes its row into the same bytes.
                    outBuf.fill('\0', int(outMeta->getMessageLength(&st)));
                },
                sql);
        } catch (...) {
            // Interfaces obtained before the error are released, so a half-prepared statement is
            // not taken for a ready one by the next call.
            unprepare();
            if (!wasActive)
                tr->rollback();
            throw;
        }
        if (!wasActive)
            tr->rollback();   // nothing was done in it
        // The server counts every question mark, but only named parameters are in positions. A
        // bare "?" in the caller's text makes the two differ and is refused, because no value
        // could be matched to it.
        if (ins.size() != parsed.positions.size()) {
            const int got = int(ins.size());
            unprepare();
            throw Error(QStringLiteral("Число параметров запроса не совпадает: %1 против %2").arg(got).arg(parsed.positions.size()));
        }
        for (int i = 0; i < cols.size(); ++i) {
            const QString key = cols[i].name.toUpper();
            // Of several columns with the same name the first wins: in "select A.CODE, B.CODE" the
            // name CODE means index 0, and the second is reached only by its index.
            if (!colIndex.contains(key))
                colIndex.insert(key, i);
        }
        blobs.resize(cols.size());
    }

    // Chooses what each parameter is sent as: the server's type, except that text goes as
    // VARCHAR long enough for the value and values the server type cannot take directly
    // (text for a number column, a number where the server expects nothing in particular)
    // are sent in a form the server converts.
    void bindParams()
    {
        const int n = int(ins.size());
        // Two entries for each parameter, the type and then the length: parameter 1 uses entries 2
        // and 3. The whole list is compared with sentTypes to see whether the last message layout
        // still fits.
        QVector<unsigned> want(n * 2);
        QVector<QByteArray> texts(n);
        QVector<QVariant> values(n);
        for (int i = 0; i < n; ++i) {
            const Column &c = ins[i];
            // A parameter that was never set comes back as an invalid variant and is sent as NULL,
            // with no error.
            QVariant v = params.value(parsed.positions[i]);
            // An empty date or time is no value: it goes in as NULL.
            if ((v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid())
                || (v.typeId() == QMetaType::QDate && !v.toDate().isValid())
                || (v.typeId() == QMetaType::QTime && !v.toTime().isValid()))
                v = QVariant();
            values[i] = v;
            unsigned type = c.type;
            unsigned len = c.length;
            if (v.isValid() && !v.isNull()) {
                if (c.type == SQL_BLOB) {
                    // blob stays a blob
                } else if (isText(c.type) || v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray
                           || (!isNumeric(v) && c.type != SQL_TIMESTAMP && c.type != SQL_TYPE_DATE
                               && c.type != SQL_TYPE_TIME && c.type != SQL_BOOLEAN)) {
                    bool dateOk = false;
                    QDateTime dt;
                    // toDateTime() takes no text, so a string meant for a date column leaves
                    // dateOk false and travels as text for the server to convert.
                    if (c.type == SQL_TIMESTAMP || c.type == SQL_TYPE_DATE || c.type == SQL_TYPE_TIME)
                        dt = toDateTime(v, &dateOk);
                    if (!dateOk) {
                        texts[i] = v.typeId() == QMetaType::QByteArray ? v.toByteArray()
                            : v.typeId() == QMetaType::QDateTime
                            ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8()
                            : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate).toUtf8()
                                                              : v.toString().toUtf8();
                        type = SQL_VARYING;
                        // For a text column the length never drops below the declared one, so
                        // values of changing length keep the same layout. With 100 declared bytes
                        // a 3-byte value is sent as 100 and a 140-byte value as 140; the server
                        // then judges whether it fits.
                        len = std::max<unsigned>(isText(c.type) ? c.length : 0, unsigned(texts[i].size()));
                        // An empty value for a column that is not text would otherwise ask for a
                        // VARCHAR of length 0.
                        len = std::max(len, 1u);
                    }
                } else if (c.type == SQL_NULL) {
                    // SQL_NULL is what the server reports for a parameter without a type, as in "?
                    // is null"; a number there has to bring its own type.
                    type = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float ? SQL_DOUBLE : SQL_INT64;
                    len = 8;
                }
            }
            want[2 * i] = type;
            want[2 * i + 1] = len;
        }

        fb::guarded([&] {
            fb::Status st;
            // A repeated run with the same types and lengths skips the rebuilding and reuses both
            // the metadata and the buffer.
            if (!inMeta || want != sentTypes) {
                releaseMeta(inMeta);
                Firebird::IMetadataBuilder *b = inMetaServer->getBuilder(&st);
                try {
                    for (int i = 0; i < n; ++i) {
                        if (want[2 * i] != ins[i].type || want[2 * i + 1] != ins[i].length) {
                            // The nullable bit is set again here, because the type in want had it
                            // removed by describe().
                            b->setType(&st, unsigned(i), want[2 * i] | 1u);
                            b->setLength(&st, unsigned(i), want[2 * i + 1]);
                            if (want[2 * i] == SQL_VARYING)
                                b->setCharSet(&st, unsigned(i), isText(ins[i].type) ? ins[i].charSet : 4 /* UTF8 */);
                            if (want[2 * i] == SQL_INT64 || want[2 * i] == SQL_DOUBLE)
                                b->setScale(&st, unsigned(i), 0);
                        }
                    }
                    inMeta = b->getMetadata(&st);
                } catch (...) {
                    // The builder is a counted interface with no owner object, so it is released
                    // by hand on the failing path as well as the normal one.
                    b->release();
                    throw;
                }
                b->release();
                // Changing a length moves the fields behind it, so the offsets must be read again
                // from the new metadata; those in ins no longer match the buffer.
                insSent = describe(st, inMeta);
                sentTypes = want;
                inBuf.fill('\0', int(inMeta->getMessageLength(&st)));
            }
        });

        char *buf = inBuf.data();
        for (int i = 0; i < n; ++i) {
            const Column &c = insSent[i];
            const QVariant &v = values[i];
            // The flag is -1 for NULL and 0 for a value. For NULL the data bytes may still hold
            // the previous run's value; the server ignores them.
            short *nullFlag = reinterpret_cast<short *>(buf + c.nullOffset);
            char *p = buf + c.offset;
            if (!v.isValid() || v.isNull()) {
                *nullFlag = -1;
                continue;
            }
            *nullFlag = 0;
            switch (c.type) {
            // A VARCHAR is a two-byte count followed by the bytes: "Я" is written as 2 and its two
            // UTF-8 bytes. The count is in bytes, not characters.
            case SQL_VARYING: {
                const QByteArray &t = texts[i];
                const quint16 l = quint16(t.size());
                std::memcpy(p, &l, 2);
                std::memcpy(p + 2, t.constData(), size_t(t.size()));
                break;
            }
            case SQL_TEXT: {
                const QByteArray t = v.toString().toUtf8();
                std::memset(p, ' ', c.length);
                std::memcpy(p, t.constData(), std::min<size_t>(size_t(t.size()), c.length));
                break;
            }
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64: {
                // The value has been checked against the column's range, so the narrowing casts
                // below lose nothing.
                const qint64 iv = scaledInteger(v, c, parsed.positions[i]);
                if (c.type == SQL_SHORT) {
                    const qint16 x = qint16(iv);
                    std::memcpy(p, &x, 2);
                } else if (c.type == SQL_LONG) {
                    const qint32 x = qint32(iv);
                    std::memcpy(p, &x, 4);
                } else {
                    std::memcpy(p, &iv, 8);
                }
                break;
            }
            case SQL_FLOAT: {
                const float x = v.toFloat();
                std::memcpy(p, &x, 4);
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                const double x = v.toDouble();
                std::memcpy(p, &x, 8);
                break;
            }
            case SQL_TIMESTAMP: {
                bool ok = false;
                const ISC_TIMESTAMP ts = encodeTimestamp(toDateTime(v, &ok));
                std::memcpy(p, &ts, sizeof ts);
                break;
            }
            case SQL_TYPE_DATE: {
                bool ok = false;
                const ISC_DATE d = ISC_DATE(toDateTime(v, &ok).date().toJulianDay() - kJulianDayOfFbEpoch);
                std::memcpy(p, &d, sizeof d);
                break;
            }
            case SQL_TYPE_TIME: {
                // A number does not convert to a QDateTime, so it is handled apart and replaces
                // the result as a day count.
                QTime t = v.typeId() == QMetaType::QTime ? v.toTime() : v.toDateTime().time();
                if (isNumeric(v))
                    t = common::timeOfDayCount(v.toDouble());
                const ISC_TIME x = ISC_TIME(t.msecsSinceStartOfDay()) * kTimeUnitsPerMs;
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case SQL_BOOLEAN: {
                const FB_BOOLEAN x = v.toBool() ? FB_TRUE : FB_FALSE;
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case SQL_BLOB: {
                const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
                // The content goes to the server now and the message carries just its 8-byte id.
                // The blob is created in the query's transaction, the same one the statement will
                // run in.
                ISC_QUAD id = writeBlob(bytes);
                std::memcpy(p, &id, sizeof id);
                break;
            }
            default:
                // Throwing here keeps a type this code cannot encode from being sent as leftover
                // bytes.
                throw Error(QStringLiteral("Неподдерживаемый тип параметра %1").arg(parsed.positions[i]));
            }
        }
    }

    // Stores the bytes as a new blob and returns its id. Empty input writes no segment and gives
    // an empty blob, which is not the same as NULL.
    ISC_QUAD writeBlob(const QByteArray &bytes)
    {
        ISC_QUAD id{};
        Firebird::ITransaction *t = tr->handle();
        fb::guarded([&] {
            fb::Status st;
            Firebird::IBlob *blob = conn->handle()->createBlob(&st, t, &id, 0, nullptr);
            try {
                // A segment's length is limited to 16 bits, so long content is cut up: 70000 bytes
                // go as 32768, 32768 and 4464.
                constexpr int kSegment = 32768;
                for (int off = 0; off < bytes.size(); off += kSegment) {
                    const int len = std::min<int>(kSegment, int(bytes.size()) - off);
                    blob->putSegment(&st, unsigned(len), bytes.constData() + off);
                }
                blob->close(&st);
            } catch (...) {
                blob->release();
                throw;
            }
        });
        return id;
    }

    QByteArray readBlob(ISC_QUAD id)
    {
        BlobId b;
        std::memcpy(&b.id, &id, sizeof id);
        return conn->readBlob(b, *tr);
    }

    // Makes the row in outBuf readable. Blobs are fetched here, because the buffer holds only
    // their ids and the transaction needed to read them may have ended by the time value() is
    // called.
    void afterFetch()
    {
        rowValid = true;
        for (int i = 0; i < cols.size(); ++i) {
            const Column &c = cols[i];
            if (c.type != SQL_BLOB)
                continue;
            const char *buf = outBuf.constData();
            if (*reinterpret_cast<const short *>(buf + c.nullOffset)) {
                blobs[i] = QVariant();
                continue;
            }
            ISC_QUAD id;
            std::memcpy(&id, buf + c.offset, sizeof id);
            // Reading on demand applies to binary blobs alone: the value is then a BlobId for the
            // caller to read later. Subtype 1 is text and is loaded in any case.
            if (blobsOnDemand && c.subType != 1) {
                BlobId b;
                std::memcpy(&b.id, &id, sizeof id);
                blobs[i] = QVariant::fromValue(b);
                continue;
            }
            const QByteArray bytes = readBlob(id);
            blobs[i] = c.subType == 1 ? QVariant(QString::fromUtf8(bytes)) : QVariant(bytes);
        }
    }

    // Decodes a cell from the buffer by its type at the moment it is asked for. NULL, a bad index
    // and the absence of a row all give an invalid variant.
    QVariant value(int i) const
    {
        if (!rowValid || i < 0 || i >= cols.size())
            return {};
        const Column &c = cols[i];
        const char *buf = outBuf.constData();
        if (*reinterpret_cast<const short *>(buf + c.nullOffset))
            return {};
        const char *p = buf + c.offset;
        switch (c.type) {
        case SQL_VARYING: {
            quint16 l;
            std::memcpy(&l, p, 2);
            // Bytes of the OCTETS set are not text, and decoding them as UTF-8 would damage them.
            if (c.charSet == 1 /* OCTETS */)
                return QByteArray(p + 2, l);
            return QString::fromUtf8(p + 2, l);
        }
        case SQL_TEXT: {
            if (c.charSet == 1)
                return QByteArray(p, int(c.length));
            // CHAR values come padded to their full length. Trailing spaces are cut, so spaces
            // that were stored on purpose at the end go too.
            int l = int(c.length);
            while (l > 0 && p[l - 1] == ' ')
                --l;
            return QString::fromUtf8(p, l);
        }
        case SQL_SHORT: {
            qint16 x;
            std::memcpy(&x, p, 2);
            // Scaled numbers become doubles: a raw 1234 with scale -2 reads as 12.34. Without a
            // scale the value stays an integer.
            return c.scale < 0 ? QVariant(double(x) / pow10(-c.scale)) : QVariant(int(x));
        }
        case SQL_LONG: {
            qint32 x;
            std::memcpy(&x, p, 4);
            return c.scale < 0 ? QVariant(double(x) / pow10(-c.scale)) : QVariant(int(x));
        }
        case SQL_INT64: {
            qint64 x;
            std::memcpy(&x, p, 8);
            return c.scale < 0 ? QVariant(double(x) / pow10(-c.scale)) : QVariant(qlonglong(x));
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, p, 4);
            return double(x);
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, p, 8);
            return x;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            return decodeTimestamp(ts);
        }
        case SQL_TYPE_DATE: {
            ISC_DATE d;
            std::memcpy(&d, p, sizeof d);
            return common::wallDateTime(QDate::fromJulianDay(qint64(d) + kJulianDayOfFbEpoch), QTime(0, 0));
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, p, sizeof t);
            return QTime::fromMSecsSinceStartOfDay(int(t / kTimeUnitsPerMs));
        }
        case SQL_BOOLEAN: return *reinterpret_cast<const FB_BOOLEAN *>(p) != 0;
        // Already loaded by afterFetch(); the buffer itself has only the id.
        case SQL_BLOB: return blobs.value(i);
        default: return {};
        }
    }

    // The column's bytes in the current row; nullptr when NULL or out of range.
    const char *cell(int i) const
    {
        if (!rowValid || i < 0 || i >= cols.size())
            return nullptr;
        const Column &c = cols[i];
        const char *buf = outBuf.constData();
        if (*reinterpret_cast<const short *>(buf + c.nullOffset))
            return nullptr;
        return buf + c.offset;
    }

    int intValue(int i) const
    {
        const char *p = cell(i);
        if (!p)
            return 0;
        const Column &c = cols[i];
        // The plain integer types are read straight from the buffer, which avoids building a
        // variant for each cell. Scaled numbers and other types go through value().
        if (c.scale == 0) {
            switch (c.type) {
            case SQL_SHORT: {
                qint16 x;
                std::memcpy(&x, p, 2);
                return x;
            }
            case SQL_LONG: {
                qint32 x;
                std::memcpy(&x, p, 4);
                return x;
            }
            case SQL_INT64: {
                qint64 x;
                std::memcpy(&x, p, 8);
                return int(x);
            }
            default: break;
            }
        }
        return value(i).toInt();
    }

    QString text(int i) const
    {
        const char *p = cell(i);
        // NULL gives a null string here, where value() gives an invalid variant.
        if (!p)
            return {};
        const Column &c = cols[i];
        if (c.charSet != 1) {
            if (c.type == SQL_VARYING) {
                quint16 l;
                std::memcpy(&l, p, 2);
                return QString::fromUtf8(p + 2, l);
            }
            if (c.type == SQL_TEXT) {
                int l = int(c.length);
                // The same trimming as in value(); the two must stay alike, or a column would read
                // differently depending on the method used.
                while (l > 0 && p[l - 1] == ' ')
                    --l;
                return QString::fromUtf8(p, l);
            }
        }
        return value(i).toString();
    }

    // The cell as days since 30.12.1899 with the time as a fraction. NULL, a bad index and no row
    // give 0, which cannot be told from day zero itself; isNull() tells them apart.
    double dayCount(int i) const
    {
        if (!rowValid || i < 0 || i >= cols.size())
            return 0;
        const Column &c = cols[i];
        const char *buf = outBuf.constData();
        if (*reinterpret_cast<const short *>(buf + c.nullOffset))
            return 0;
        if (c.type == SQL_TIMESTAMP) {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, buf + c.offset, sizeof ts);
            const double days = double(qint64(ts.timestamp_date) - 15018);   // 30.12.1899 is MJD 15018
            // A day has 24 * 3600 * 10000 = 864000000 units, so 18:00 gives 0.75.
            const double frac = double(ts.timestamp_time) / 864000000.0;
            // Before day zero the whole part is negative and the time is added to its size:
            // 29.12.1899 18:00 is -1.75, not -0.25.
            return days >= 0 ? days + frac : days - frac;
        }
        const QVariant v = value(i);
        if (v.typeId() == QMetaType::QDateTime)
            return common::toDayCount(v.toDateTime());
        // A time of day has no date and is just the fraction: 06:00 gives 0.25.
        if (v.typeId() == QMetaType::QTime)
            return double(v.toTime().msecsSinceStartOfDay()) / 86400000.0;
        return v.toDouble();
    }
};

// Only remembers its arguments; the server is first asked in prepare(). The connection and
// transaction are kept by address, so both must outlive their use by the query.
Query::Query(Connection &conn, Transaction &tr, const QString &sql)
    : d(std::make_unique<Impl>())
{
    d->conn = &conn;
    d->tr = &tr;
    d->sql = sql;
}

Query::~Query()
{
    // An open select on an auto-commit transaction ends it here as close() would.
    close();
}

QString Query::engineText(const QString &sql)
{
    return parseSql(sql).text;
}

// Parameter values survive the change of text; those whose names the new statement lacks are
// ignored when it is run.
void Query::setSql(const QString &sql)
{
    d->unprepare();
    d->sql = sql;
}

const QString &Query::sql() const noexcept
{
    return d->sql;
}

void Query::prepare()
{
    d->prepare();
}

bool Query::isPrepared() const noexcept
{
    return d->stmt != nullptr;
}

void Query::setTransaction(Transaction &tr)
{
    if (&tr == d->tr)
        return;
    // An open cursor belongs to the old transaction and cannot go on in another. The prepared
    // statement is kept, since it belongs to the attachment.
    d->closeCursor();
    d->tr = &tr;
}

Transaction &Query::transaction() const noexcept
{
    return *d->tr;
}

Connection &Query::connection() const noexcept
{
    return *d->conn;
}

QStringList Query::paramNames()
{
    // The names come from parsing done in prepare(), so even this question needs a working
    // connection.
    d->prepare();
    return d->parsed.unique;
}

bool Query::hasParam(const QString &name)
{
    d->prepare();
    return d->parsed.positions.contains(name.toUpper());
}

void Query::setParam(const QString &name, const QVariant &value)
{
    // Works before the statement is prepared, and a name the statement does not have is stored
    // without complaint. Storing in upper case makes the names independent of case.
    d->params.insert(name.toUpper(), value);
}

QVariant Query::param(const QString &name) const
{
    return d->params.value(name.toUpper());
}

void Query::clearParams()
{
    d->params.clear();
}

// Prepares if needed, binds the values and runs the statement. A select leaves an open cursor
// standing before its first row, so next() must come before reading; other statements are finished
// on return, and a row they returned can be read at once.
void Query::exec()
{
    d->closeCursor();
    d->conn->recoverIfLost();
    // Noted before preparing and binding, to tell a transaction the caller had open from one this
    // run may start.
    const bool wasActive = d->tr->isActive();
    try {
        d->prepare();
        d->bindParams();   // may write blobs, and so start the transaction, before it refuses a value
    } catch (...) {
        // Undoes just what this call began: a transaction the caller had already started stays
        // open after a refused value.
        if (!wasActive && d->tr->autoCommit())
            d->tr->rollback();
        throw;
    }
    Firebird::ITransaction *t = d->tr->handle();
    if (!d->hasCursor)
        d->tr->noteChange();
    d->affected = 0;
    try {
        fb::guarded([&] {
            fb::Status st;
            if (d->hasCursor) {
                d->rs = d->stmt->openCursor(&st, t, d->inMeta, d->inBuf.data(), d->outMeta, 0);
                d->cursorOpened = true;
                // Remembered now, because close() must act on the mode that held when the cursor
                // was opened.
                d->cursorAutoCommit = d->tr->autoCommit();
            } else {
                // The output buffer is passed only when the statement returns columns, as a
                // procedure or a RETURNING clause does.
                d->stmt->execute(&st, t, d->inMeta, d->inBuf.data(), d->outMeta,
                                 d->cols.isEmpty() ? nullptr : d->outBuf.data());
                d->affected = qint64(d->stmt->getAffectedRecords(&st));
            }
        });
        // Must come before the commit below, since blobs of the returned row are read within this
        // transaction.
        if (!d->hasCursor && !d->cols.isEmpty())
            d->afterFetch();
    } catch (...) {
        if (d->tr->autoCommit())
            d->tr->rollback();
        throw;
    }
    // A select is left out: committing now would end the cursor before its rows are read, so
    // close() does it.
    if (!d->hasCursor && d->tr->autoCommit())
        d->tr->commit();
}

// Moves to the next row, overwriting the one before it. After the last row the cursor closes
// itself and the reading methods find no row, but the auto-commit still waits for close().
bool Query::next()
{
    if (!d->rs)
        return false;
    int r = 0;
    fb::guarded([&] { r = d->rs->fetchNext(&d->fetchStatus, d->outBuf.data()); });
    if (r != Firebird::IStatus::RESULT_OK) {
        d->closeCursor();
        return false;
    }
    d->afterFetch();
    return true;
}

void Query::close() noexcept
{
    // The cursor may have closed itself at its last row: the auto-commit is due all the same.
    // The transaction is touched only then: a statement may outlive a transaction it never
    // opened a cursor in.
    const bool commitDue = (d->rs != nullptr || d->cursorOpened) && d->cursorAutoCommit;
    d->closeCursor();
    d->rowValid = false;
    d->cursorOpened = false;
    d->cursorAutoCommit = false;
    // The caller may have ended the transaction already, in which case there is nothing left to
    // commit.
    if (commitDue && d->tr->isActive()) {
        try {
            d->tr->commit();
        } catch (...) {
            // Nothing may leave a noexcept method, so a failed commit ends in a rollback instead
            // of an error.
            d->tr->rollback();
        }
    }
}

bool Query::isActive() const noexcept
{
    return d->rs != nullptr;
}

bool Query::hasRow() const noexcept
{
    return d->rowValid;
}

bool Query::isSelect()
{
    d->prepare();
    return d->hasCursor;
}

int Query::columnCount()
{
    d->prepare();
    return int(d->cols.size());
}

QString Query::columnName(int i)
{
    d->prepare();
    return i >= 0 && i < d->cols.size() ? d->cols[i].name : QString();
}

int Query::columnIndex(const QString &name)
{
    d->prepare();
    return d->colIndex.value(name.toUpper(), -1);
}

QVariant Query::value(int i) const
{
    return d->value(i);
}

QVariant Query::value(const QString &name) const
{
    const int i = d->colIndex.value(name.toUpper(), -1);
    // An unknown name throws, while a bad index quietly gives an invalid variant. The names are
    // known only once the statement has been prepared.
    if (i < 0)
        throw Error(QStringLiteral("Нет поля ") + name);
    return d->value(i);
}

bool Query::isNull(int i) const
{
    // With no current row or a bad index the answer is true, in line with value() giving nothing
    // there.
    if (!d->rowValid || i < 0 || i >= d->cols.size())
        return true;
    return d->cell(i) == nullptr;
}

int Query::intValue(int i) const
{
    return d->intValue(i);
}

QString Query::text(int i) const
{
    return d->text(i);
}

double Query::dayCount(int i) const
{
    return d->dayCount(i);
}

double Query::dayCount(const QString &name) const
{
    const int i = d->colIndex.value(name.toUpper(), -1);
    if (i < 0)
        throw Error(QStringLiteral("Нет поля ") + name);
    return d->dayCount(i);
}

void Query::setBlobsOnDemand(bool on) noexcept
{
    // Takes effect from the next fetch; blobs of the current row have already been read in the
    // former way.
    d->blobsOnDemand = on;
}

QString Query::plan(bool detailed)
{
    d->prepare();
    QString text;
    fb::guarded([&] {
        fb::Status st;
        const char *p = d->stmt->getPlan(&st, detailed);
        // The text is copied into a QString at once, so nothing depends on how long the engine
        // keeps its own.
        text = QString::fromUtf8(p ? p : "").trimmed();
    });
    return text;
}

qint64 Query::rowsAffected()
{
    // The count of the last exec(). It is reset there and filled only for statements without a
    // cursor, so after a select it is 0.
    return d->affected;
}

// Returns the first column of the first row, or an invalid variant if there is no row.
QVariant Query::scalar()
{
    exec();
    QVariant v;
    if (d->hasCursor) {
        if (next())
            v = value(0);
        // The value is taken before this call, which discards the row and, on an auto-commit
        // transaction, commits.
        close();
    } else if (!d->cols.isEmpty()) {
        v = value(0);
    }
    return v;
}

} // namespace db
