// The rules of the timesheet types and their totals columns against a real database: which
// COL_TABS texts a type may name, standard types, column numbers (new, duplicate, moved, under
// a second operator's lock) and deleting a type with its columns.
#include "timeacc/TotalsSettings.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/testing/TestDatabase.h"

#include <QtTest>

using namespace timeacc::totals;

namespace {

QVariant scalar(db::Connection &conn, const QString &sql, int param)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr, sql);
    q.setParam(QStringLiteral("p"), param);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

QList<int> numbers(db::Connection &conn, const QList<int> &codes)
{
    QList<int> out;
    for (int c : codes)
        out << scalar(conn, u"select NUMCOL from TAB_REP_COL where CODE = :p"_qs, c).toInt();
    return out;
}

} // namespace

class TestTotals : public QObject
{
    Q_OBJECT

    std::unique_ptr<dbtest::TestDatabase> tdb;

    // A new type on COLT13 with three columns numbered 1, 2, 3; their codes.
    QList<int> typeWithThree(int *type = nullptr)
    {
        Type t{0, u"Мой табель"_qs, u"COLT13"_qs, false};
        saveType(tdb->connection(), t);
        QList<int> codes;
        for (int i = 0; i < 3; ++i) {
            Column c;
            c.type = t.code;
            c.title = u"Колонка %1"_qs.arg(i + 1);
            saveColumn(tdb->connection(), c);
            codes << c.code;
        }
        if (type)
            *type = t.code;
        return codes;
    }

private Q_SLOTS:
    void init() { tdb = std::make_unique<dbtest::TestDatabase>(); }
    void cleanup() { tdb.reset(); }

    void typeColumn_data()
    {
        QTest::addColumn<QString>("colTabs");
        QTest::addColumn<QString>("refusal");   // start of the message; empty: saved
        QTest::newRow("lower-case column accepted") << "colt13" << "";
        QTest::newRow("another mapping column") << "COLP5" << "";
        QTest::newRow("service column WDAY") << "WDAY" << "Колонка WDAY таблицы TIPE_ABS является служебной!";
        QTest::newRow("service column in lower case") << "code" << "Колонка code таблицы TIPE_ABS является служебной!";
        QTest::newRow("no such column") << "COLX" << "Нет колонки COLX в таблице TIPE_ABS!\nОбратитесь к администратору";
        QTest::newRow("quoted text is no column") << "\"COLT13\"" << "Нет колонки";
        QTest::newRow("SQL is no column") << "COLT13 from RDB$DATABASE --" << "Нет колонки";
        QTest::newRow("empty") << "  " << "Укажите колонку в таблице TIPE_ABS";
    }
    void typeColumn()
    {
        QFETCH(QString, colTabs);
        QFETCH(QString, refusal);
        Type t{0, u"Новый"_qs, colTabs, false};
        if (refusal.isEmpty()) {
            saveType(tdb->connection(), t);
            QVERIFY(t.code > 3);   // above the standard types
            // Stored as typed.
            QCOMPARE(scalar(tdb->connection(), u"select COL_TABS from TAB_REP where CODE = :p"_qs, t.code).toString().trimmed(),
                     colTabs);
        } else {
            try {
                saveType(tdb->connection(), t);
                QFAIL("saved");
            } catch (const Refused &r) {
                QVERIFY2(r.text().startsWith(refusal), qPrintable(r.text()));
            }
            QCOMPARE(t.code, 0);
        }
    }

    // A standard type keeps its name and column and cannot be deleted, whatever the window says.
    void standardType()
    {
        Type t{1, u"Переименован"_qs, u"COLT13"_qs, false};
        QVERIFY_THROWS_EXCEPTION(Refused, saveType(tdb->connection(), t));
        try {
            deleteType(tdb->connection(), 1);
            QFAIL("deleted");
        } catch (const Refused &r) {
            QVERIFY(r.text().startsWith(u"Удаление этой формы табеля запрещено!"_qs));
        }
        QCOMPARE(scalar(tdb->connection(), u"select count(*) from TAB_REP_COL where COD_TR = :p"_qs, 1).toInt(), 6);
        QCOMPARE(scalar(tdb->connection(), u"select NAIM_K from TAB_REP where CODE = :p"_qs, 1).toString(),
                 u"Табель учета рабочего времени"_qs);
        // Its columns may still be edited.
        Column c;
        c.type = 1;
        c.title = u"Донорские"_qs;
        saveColumn(tdb->connection(), c);
        QCOMPARE(c.numCol, 7);
    }

    void numbers()
    {
        int type = 0;
        const QList<int> codes = typeWithThree(&type);
        QCOMPARE(::numbers(tdb->connection(), codes), (QList<int>{1, 2, 3}));

        // A number another column holds is refused; the row keeps its own.
        Column dup{codes[2], type, 1, 0, u"Колонка 3"_qs, {}};
        try {
            saveColumn(tdb->connection(), dup);
            QFAIL("saved");
        } catch (const Refused &r) {
            QCOMPARE(r.text(), u"В данном отчете уже есть колонка с таким номером!"_qs);
        }
        // Saving a column with its own number passes the check.
        Column same{codes[1], type, 2, 1, u"Прогулы"_qs, u"ПР"_qs};
        saveColumn(tdb->connection(), same);

        // Moving the second up gives 2, 1, 3; the first up and the last down stay.
        QVERIFY(moveColumn(tdb->connection(), codes[1], true));
        QCOMPARE(::numbers(tdb->connection(), codes), (QList<int>{2, 1, 3}));
        QVERIFY(!moveColumn(tdb->connection(), codes[1], true));
        QVERIFY(!moveColumn(tdb->connection(), codes[2], false));
        QVERIFY(moveColumn(tdb->connection(), codes[0], false));
        QCOMPARE(::numbers(tdb->connection(), codes), (QList<int>{3, 1, 2}));

        // A deleted column leaves a gap; the next new one goes after the largest.
        deleteColumn(tdb->connection(), codes[2]);
        Column next;
        next.type = type;
        saveColumn(tdb->connection(), next);
        QCOMPARE(next.numCol, 4);
    }

    // A second operator who holds the type's columns makes a save wait, then refuses it with
    // the reason; nothing is written.
    void addUnderAnotherOperatorsLock()
    {
        int type = 0;
        typeWithThree(&type);
        db::Connection other;
        other.open(tdb->params());
        db::Transaction held(other);
        db::Query lock(other, held, u"update TAB_REP set CODE = CODE where CODE = :p"_qs);
        lock.setParam(u"p"_qs, type);
        lock.exec();
        Column c;
        c.type = type;
        try {
            saveColumn(tdb->connection(), c);
            QFAIL("saved");
        } catch (const Refused &r) {
            QVERIFY2(r.text().contains(u"другой оператор"_qs), qPrintable(r.text()));
        }
        held.rollback();
        QCOMPARE(scalar(tdb->connection(), u"select count(*) from TAB_REP_COL where COD_TR = :p"_qs, type).toInt(), 3);
        saveColumn(tdb->connection(), c);
        QCOMPARE(c.numCol, 4);
    }

    void deleteWithColumns()
    {
        int type = 0;
        typeWithThree(&type);
        deleteType(tdb->connection(), type);
        QCOMPARE(scalar(tdb->connection(), u"select count(*) from TAB_REP_COL where COD_TR = :p"_qs, type).toInt(), 0);
        QCOMPARE(scalar(tdb->connection(), u"select count(*) from TAB_REP where CODE = :p"_qs, type).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTotals)
#include "tst_timeacc_totals.moc"
