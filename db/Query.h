#pragma once

#include "db/Error.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace db {

class Connection;
class Transaction;

// A prepared statement with named parameters (":pName", or ":NAME" and ":OLD_NAME" in a
// dataset's modifying SQL). Parameter names are matched without regard to case; a name may
// occur several times. Text inside quotes (single or double: in dialect 1 both quote
// strings) and comments is never taken for a parameter.
//
// Values are QVariant: integers as int (qlonglong for BIGINT), floating and dialect-1
// NUMERIC columns as double, texts as QString (CHAR right-trimmed), date-time as QDateTime
// (local wall time, no zone conversion), TIME as QTime, binary blobs as QByteArray, text
// blobs as QString; NULL as an invalid QVariant. A date-time parameter also takes a QDate
// or a double day count (days since 30.12.1899, time as the fraction). An integer parameter
// (SMALLINT, INTEGER, BIGINT, also scaled) refuses a value out of its column's range with a
// db::Error instead of storing its low bits.
//
// Speed: reading a date-time as QDateTime costs about 6 µs a value (the time-zone lookup of
// QDateTime); integers and day counts cost tens of nanoseconds. Loaders of large data (pass
// events, schedule rows of a month) read date-times with dayCount() and work in day counts.
class Query
{
public:
    Query(Connection &conn, Transaction &tr, const QString &sql = {});
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void setSql(const QString &sql);   // unprepares; parameter values are kept by name
    const QString &sql() const noexcept;
    // The text the engine is given for `sql` (each ":name" outside texts and comments becomes
    // "?"), as its monitoring tables show the statement.
    static QString engineText(const QString &sql);
    void prepare();                    // done on demand by exec()
    bool isPrepared() const noexcept;

    void setTransaction(Transaction &tr);
    Transaction &transaction() const noexcept;
    Connection &connection() const noexcept;

    // Parameters, by name without the colon.
    QStringList paramNames();          // prepares; in order of first occurrence
    bool hasParam(const QString &name);
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    void clearParams();

    // Runs the statement. A select opens its cursor before the first row: call next().
    // A statement with one row of output (EXECUTE PROCEDURE, RETURNING) has that row
    // current at once. With an auto-commit transaction a non-select commits after running.
    void exec();
    bool next();                       // fetches the next row; false at the end
    void close() noexcept;             // closes an open cursor (auto-commit: commits)
    bool isActive() const noexcept;    // a cursor is open
    bool hasRow() const noexcept;      // a fetched row is current
    bool isSelect();                   // prepares

    int columnCount();
    QString columnName(int i);         // alias as the statement names it
    int columnIndex(const QString &name);   // -1 when there is none; case-insensitive
    QVariant value(int i) const;
    QVariant value(const QString &name) const;   // throws when there is no such column
    bool isNull(int i) const;
    // An integer column (SMALLINT, INTEGER, BIGINT without scale) as an int, 0 when NULL, and
    // a text column as a QString, empty when NULL: read from the row's buffer without a
    // QVariant (loaders of large data call them for every cell). Other types go through value().
    int intValue(int i) const;
    QString text(int i) const;
    // A date-time column as a day count (0 when NULL), without building a QDateTime.
    double dayCount(int i) const;
    double dayCount(const QString &name) const;   // throws when there is no such column

    // Binary blob columns give a db::BlobId instead of their bytes; Connection::readBlob
    // reads one when it is needed. Text blobs are read at once all the same.
    void setBlobsOnDemand(bool on) noexcept;

    // The engine's plan of the statement (prepares); detailed: the explained form.
    QString plan(bool detailed = false);

    qint64 rowsAffected();             // of the last exec() of a non-select

    // Runs a select and returns the first column of its first row (invalid when none).
    QVariant scalar();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace db
