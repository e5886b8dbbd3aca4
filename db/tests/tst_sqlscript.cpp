// Splitting schema scripts into statements.

#include "db/Error.h"
#include "db/SqlScript.h"

#include <QTest>

// Runs db::splitSqlScript over tables of small scripts. The split rows pair a script with the
// exact list of statements expected, in order, trimmed and without terminators; the refusal rows
// hold text that breaks off midway and must raise db::Error. Qt Test feeds each _data function's
// rows to the test of the same name.
class TstSqlScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");

        QTest::newRow("two statements, blanks and last one without terminator")
            << QStringLiteral("create table A (X integer);\n\n  create generator G;\ncreate index I on A (X)")
            << QStringList{QStringLiteral("create table A (X integer)"), QStringLiteral("create generator G"),
                           QStringLiteral("create index I on A (X)")};
        // A doubled quote stays inside the string, so the semicolon in 'it''s;' does not end the
        // statement.
        QTest::newRow("semicolons inside single and double quotes")
            << QStringLiteral("insert into T values ('a;b', \"c;d\");insert into T values ('it''s;');")
            << QStringList{QStringLiteral("insert into T values ('a;b', \"c;d\")"),
                           QStringLiteral("insert into T values ('it''s;')")};
        // Comments next to SQL stay in the statement text; only the blanks around the piece go.
        QTest::newRow("semicolons inside comments")
            << QStringLiteral("/* a; b */ select 1 from RDB$DATABASE -- c; d\n;select 2 from RDB$DATABASE;")
            << QStringList{QStringLiteral("/* a; b */ select 1 from RDB$DATABASE -- c; d"),
                           QStringLiteral("select 2 from RDB$DATABASE")};
        QTest::newRow("pieces of comments and blanks only are dropped")
            << QStringLiteral("/* header */\n;\n -- note\n; create generator G; /* trailer */\n-- end")
            << QStringList{QStringLiteral("create generator G")};
        // SET TERM itself ends with the terminator in force before it, hence "SET TERM ^ ;" and
        // later "SET TERM ; ^". Neither line appears in the result, and the semicolons between
        // them belong to the trigger bodies.
        QTest::newRow("SET TERM around a trigger body")
            << QStringLiteral("create generator G;\n"
                              "SET TERM ^ ;\n"
                              "CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT AS\n"
                              "BEGIN\n  IF (NEW.N IS NULL) THEN NEW.N = GEN_ID(G, 1);\nEND^\n"
                              "CREATE TRIGGER T_BU FOR T ACTIVE BEFORE UPDATE AS BEGIN NEW.S = ';'; END^\n"
                              "SET TERM ; ^\n"
                              "create index I on T (N);")
            << QStringList{QStringLiteral("create generator G"),
                           QStringLiteral("CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT AS\n"
                                          "BEGIN\n  IF (NEW.N IS NULL) THEN NEW.N = GEN_ID(G, 1);\nEND"),
                           QStringLiteral("CREATE TRIGGER T_BU FOR T ACTIVE BEFORE UPDATE AS BEGIN NEW.S = ';'; END"),
                           QStringLiteral("create index I on T (N)")};
        // A leading comment must not hide SET TERM, and "!!" has to be matched as a whole.
        QTest::newRow("set term in lower case, preceded by a comment, multi-character terminator")
            << QStringLiteral("/* bodies */ set term !! ;\nexecute block as begin end!!\nset term ; !!\nselect 1 from X;")
            << QStringList{QStringLiteral("execute block as begin end"), QStringLiteral("select 1 from X")};
        // The quoting rule applies to whichever terminator is in force, not only to the semicolon.
        QTest::newRow("terminator character inside a string of a trigger body")
            << QStringLiteral("SET TERM ^ ;\nCREATE TRIGGER X FOR T AS BEGIN NEW.S = '^'; END^\nSET TERM ; ^")
            << QStringList{QStringLiteral("CREATE TRIGGER X FOR T AS BEGIN NEW.S = '^'; END")};
        // Nothing to split is an empty list, not an error.
        QTest::newRow("empty script") << QString() << QStringList();
    }

    void split()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(db::splitSqlScript(script), statements);
    }

    void refusesUnfinishedText_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("open string") << QStringLiteral("select 'abc from X;");
        QTest::newRow("open comment") << QStringLiteral("select 1 from X; /* never closed");
        // The new terminator is named, but the old one that should close the command is missing.
        QTest::newRow("SET TERM without terminator") << QStringLiteral("select 1 from X;\nSET TERM ^");
    }

    void refusesUnfinishedText()
    {
        QFETCH(QString, script);
        // Throwing matters because returning the pieces found so far would let a cut-off script
        // run in part.
        QVERIFY_THROWS_EXCEPTION(db::Error, db::splitSqlScript(script));
    }
};

QTEST_GUILESS_MAIN(TstSqlScript)
#include "tst_sqlscript.moc"
