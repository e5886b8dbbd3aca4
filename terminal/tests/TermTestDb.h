/*
 * Writes catalogue, terminal and person rows into a test database and reads query results back as
 * text, so that a test can compare a whole result set in one assertion. The people added by
 * addPerson point to the department and job that seedCatalogues inserts, so the two share the
 * codes 10 and 20. Each call of rows opens and commits a transaction of its own on the connection
 * it is given.
 */
#pragma once

// Small helpers of the terminal tests: statements on a test database and a few people with
// cards, a department, a job and terminal rows.
#include "common/CardCode.h"
#include "core/tests/OfficeTestDb.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <utility>

namespace termtest {

using Params = std::initializer_list<std::pair<const char *, QVariant>>;
using officetest::ddl;
using officetest::exec;
using officetest::scalar;

// The rows of a select as "a|b|c" lines (date-times as dd.MM.yyyy HH:mm:ss, NULL as "-").
inline QStringList rows(db::Connection &conn, const QString &sql, Params params = {})
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr, sql);
    for (const auto &[name, value] : params)
        q.setParam(QString::fromLatin1(name), value);
    q.exec();
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i) {
            const QVariant v = q.value(i);
            // NULL becomes "-" while an empty string stays an empty cell: the values 702, NULL and
            // '' read as "702|-|".
            if (!v.isValid() || v.isNull())
                cells << QStringLiteral("-");
            else if (v.metaType().id() == QMetaType::QDateTime)
                cells << v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            else
                cells << v.toString();
        }
        out << cells.join(QLatin1Char('|'));
    }
    tr.commit();
    return out;
}

// The SQL below spells 10 and 20 out, so a changed constant needs the same change in
// seedCatalogues and addPerson.
constexpr int DepCode = 10;
constexpr int JobCode = 20;

inline void seedCatalogues(db::Connection &conn)
{
    exec(conn, QStringLiteral("insert into DEPARTMENT (CODE, NAME, FULL_NAME) values (10, 'Цех №1', 'Механический цех №1')"));
    exec(conn, QStringLiteral("insert into PROFESSION (PROFESSION_ID, NAME, FULL_NAME) values (20, 'Слесарь', 'Слесарь-ремонтник')"));
}

// The terminal finds its own row by comparing comp with the computer's host name, whatever the
// letter case.
inline void addTerminal(db::Connection &conn, int code, const QString &naim, const QString &comp, int confirm = 0,
                        QVariant tpcam = 0)
{
    exec(conn,
         QStringLiteral("insert into KORV_TERMINAL (CODE, NAIM, COMP, CONFIRM, SNS_N, TPCAM, PRESSURE) "
                        "values (:c, :n, :comp, :conf, 0, :cam, 85)"),
         {{"c", code}, {"n", naim}, {"comp", comp}, {"conf", confirm}, {"cam", tpcam}});
}

// Tests fill this by position, as in {104, 1004, "0000DEAD", three names, 32}, where 32 lands in
// level; a field moved or inserted in between shifts their values.
struct Person
{
    int userId;
    int cardN;
    QString hex;
    QString fName, sName, mName;
    int level = 1;
    int toper = 0;
    int kind = 1;
    QString indication = QStringLiteral("1");
    QString cardName = {};   // CLITAB.F_NAME; the surname when empty
};

// Writes the card, then its holder, joined by cardN as CLITAB.N and PERSONNEL.CLI_N. CODE is the
// hex text as a number: 0000BEEF gives 48879.
inline void addPerson(db::Connection &conn, const Person &p)
{
    exec(conn,
         QStringLiteral("insert into CLITAB (N, CODE, NUM_KD, LEVEL_KD, F_NAME, CLI_KIND) values (:n, :code, :hex, :lvl, "
                        ":fn, :kind)"),
         {{"n", p.cardN},
          {"code", qlonglong(common::Hex2Dec(p.hex))},
          {"hex", p.hex},
          {"lvl", p.level},
          {"fn", p.cardName.isEmpty() ? p.fName : p.cardName},
          {"kind", p.kind}});
    exec(conn,
         QStringLiteral("insert into PERSONNEL (USER_ID, INDICATION, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID, PROFESSION_ID, "
                        "TABN, CLI_KIND, CLI_N, TOPER) values (:u, :ind, :f, :s, :m, 10, 20, :tabn, :kind, :n, :toper)"),
         {{"u", p.userId},
          {"ind", p.indication},
          {"f", p.fName},
          {"s", p.sName},
          {"m", p.mName},
          {"tabn", QStringLiteral("T%1").arg(p.userId)},
          {"kind", p.kind},
          {"n", p.cardN},
          {"toper", p.toper}});
}

} // namespace termtest
