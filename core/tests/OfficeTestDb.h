#pragma once

// Small helpers of the office tests that work on a fresh database.
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QVariant>
#include <initializer_list>
#include <utility>

namespace officetest {

// Runs one statement with named parameters and commits it.
inline void exec(db::Connection &conn, const QString &sql,
                 std::initializer_list<std::pair<const char *, QVariant>> params = {})
{
    db::Transaction tr(conn);
    tr.start();
    db::Query q(conn, tr, sql);
    for (const auto &[name, value] : params)
        q.setParam(QString::fromLatin1(name), value);
    q.exec();
    tr.commit();
}

// Runs DDL (or a statement without parameters) and commits it.
inline void ddl(db::Connection &conn, const QString &sql)
{
    db::Transaction tr(conn);
    tr.start();
    conn.executeImmediate(sql, tr);
    tr.commit();
}

// The first column of the first row of a select (invalid when there is none).
inline QVariant scalar(db::Connection &conn, const QString &sql,
                       std::initializer_list<std::pair<const char *, QVariant>> params = {})
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr, sql);
    for (const auto &[name, value] : params)
        q.setParam(QString::fromLatin1(name), value);
    const QVariant v = q.scalar();
    tr.commit();
    return v;
}

} // namespace officetest
