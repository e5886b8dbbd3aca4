// The timesheet types and their totals columns against a real database, through the datasets
// the settings window edits them with: which COL_TABS texts a type may name, names and texts,
// standard types, column numbers (new, duplicate, out of range, moved), deleting a type with
// its columns, and two operators at once on two connections (the same row changed, a row
// deleted, a type locked by the other's save).
#include "timeacc/TotalsSettings.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/testing/TestDatabase.h"

#include <QtTest>

using namespace timeacc::totals;

namespace {

QVariant scalar(db::Connection &conn, const QString &sql, int param = 0)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr, sql);
    if (sql.contains(u":p"_qs))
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

// One operator: a connection with the window's two datasets; what they told and asked is kept,
// questions are answered Yes.
struct Operator
{
    db::Transaction read, updTypes, updCols;
    QObject owner;
    QStringList told;
    QStringList asked;
    db::DataSet *types = nullptr;
    db::DataSet *cols = nullptr;

    explicit Operator(db::Connection &conn, int lockTimeoutSec = 10)
        : read(conn, db::TransactionParams::reading())
        , updTypes(conn, db::TransactionParams::update(lockTimeoutSec))
        , updCols(conn, db::TransactionParams::update(lockTimeoutSec))
    {
        Talk talk;
        talk.tell = [this](const QString &text, bool) { told << text; };
        talk.ask = [this](const QString &q) {
            asked << q;
            return true;
        };
        types = typesDataSet(conn, read, updTypes, talk, &owner);
        cols = columnsDataSet(conn, read, updCols, talk, &owner);
        types->open();
    }
    void openColumns(int type)
    {
        cols->close();
        cols->setParam(u"pCD"_qs, type);
        cols->open();
    }
    // A new type; its code (0 when refused).
    int addType(const QString &name, const QString &colTabs)
    {
        types->append();
        types->setField(u"NAIM_K"_qs, name);
        types->setField(u"COL_TABS"_qs, colTabs);
        return types->post() ? types->field(u"CODE"_qs).toInt() : 0;
    }
    // A new column of the open type; its code (0 when refused).
    int addColumn(const QString &title)
    {
        cols->append();
        cols->setField(u"TTL_COL"_qs, title);
        return cols->post() ? cols->field(u"CODE"_qs).toInt() : 0;
    }
};

} // namespace

class TestTotals : public QObject
{
    Q_OBJECT

    std::unique_ptr<dbtest::TestDatabase> tdb;

    db::Connection &conn() { return tdb->connection(); }

    // A new type on COLT13 with three columns numbered 1, 2, 3; their codes.
    QList<int> typeWithThree(Operator &op, int *type = nullptr)
    {
        const int t = op.addType(u"Мой табель"_qs, u"COLT13"_qs);
        op.openColumns(t);
        QList<int> codes;
        for (int i = 0; i < 3; ++i)
            codes << op.addColumn(u"Колонка %1"_qs.arg(i + 1));
        if (type)
            *type = t;
        return codes;
    }

private Q_SLOTS:
    void init() { tdb = std::make_unique<dbtest::TestDatabase>(); }
    void cleanup() { tdb.reset(); }

    void typeRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("colTabs");
        QTest::addColumn<QString>("refusal");   // start of the message; empty: saved
        const QString name = u"Новый"_qs;
        QTest::newRow("lower-case column accepted") << name << "colt13" << "";
        QTest::newRow("another mapping column") << name << "COLP5" << "";
        QTest::newRow("service column WDAY") << name << "WDAY" << "Колонка WDAY таблицы TIPE_ABS является служебной!";
        QTest::newRow("service column in lower case") << name << "code" << "Колонка code таблицы TIPE_ABS является служебной!";
        QTest::newRow("no such column") << name << "COLX" << "Нет колонки COLX в таблице TIPE_ABS!\nОбратитесь к администратору";
        QTest::newRow("quoted text is no column") << name << "\"COLT13\"" << "Нет колонки";
        QTest::newRow("SQL is no column") << name << "COLT13 from RDB$DATABASE --" << "Нет колонки";
        QTest::newRow("empty column") << name << "  " << "Укажите колонку в таблице TIPE_ABS";
        QTest::newRow("no name") << "  " << "COLT13" << "Не заполнено поле \"Наименование отчета\".";
        QTest::newRow("name of 51 letters") << QString(51, u'Т') << "COLT13"
                                            << "В поле \"Наименование отчета\" помещается не больше 50 знаков (введено 51).";
        QTest::newRow("name of 50 letters") << QString(50, u'Т') << "COLT13" << "";
        QTest::newRow("name outside WIN1251") << u"Табель ✓ 中"_qs << "COLT13"
                                              << "В поле \"Наименование отчета\" есть знаки, которые база данных не хранит: ✓中";
    }
    void typeRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, colTabs);
        QFETCH(QString, refusal);
        Operator op(conn());
        const int code = op.addType(name, colTabs);
        if (refusal.isEmpty()) {
            QVERIFY(code > 3);   // above the standard types
            QVERIFY(op.told.isEmpty());
            // Stored as typed.
            QCOMPARE(scalar(conn(), u"select COL_TABS from TAB_REP where CODE = :p"_qs, code).toString().trimmed(),
                     colTabs);
            QCOMPARE(scalar(conn(), u"select NAIM_K from TAB_REP where CODE = :p"_qs, code).toString(), name);
        } else {
            QCOMPARE(code, 0);
            QCOMPARE(op.told.size(), 1);
            QVERIFY2(op.told[0].startsWith(refusal), qPrintable(op.told[0]));
            QCOMPARE(op.types->state(), db::DataSet::State::Insert);   // kept as typed
            QCOMPARE(scalar(conn(), u"select count(*) from TAB_REP"_qs).toInt(), 3);
        }
    }

    // A standard type keeps its name and column and cannot be deleted; its columns can be edited.
    void standardType()
    {
        Operator op(conn());
        QVERIFY(op.types->locateKey(1));
        op.types->setField(u"NAIM_K"_qs, u"Переименован"_qs);
        QVERIFY(!op.types->post());
        QVERIFY(op.told.value(0).startsWith(u"Это стандартный отчет"_qs));
        op.types->cancel();
        QVERIFY(!op.types->remove());
        QVERIFY(op.told.value(1).startsWith(u"Удаление этой формы табеля запрещено!"_qs));
        QVERIFY(op.asked.isEmpty());   // refused before any question
        QCOMPARE(scalar(conn(), u"select count(*) from TAB_REP_COL where COD_TR = 1"_qs).toInt(), 6);
        QCOMPARE(scalar(conn(), u"select NAIM_K from TAB_REP where CODE = 1"_qs).toString(),
                 u"Табель учета рабочего времени"_qs);

        op.openColumns(1);
        const int added = op.addColumn(u"Донорские"_qs);
        QVERIFY(added > 0);
        QCOMPARE(op.cols->field(u"NUMCOL"_qs).toInt(), 7);
    }

    void numbers()
    {
        Operator op(conn());
        int type = 0;
        const QList<int> codes = typeWithThree(op, &type);
        QCOMPARE(::numbers(conn(), codes), (QList<int>{1, 2, 3}));

        // A number another column holds is refused; the row keeps its own.
        QVERIFY(op.cols->locateKey(codes[2]));
        op.cols->setField(u"NUMCOL"_qs, 1);
        QVERIFY(!op.cols->post());
        QCOMPARE(op.told, QStringList{u"В данном отчете уже есть колонка с таким номером!"_qs});
        op.cols->cancel();
        // Saving a column with its own number passes the check.
        QVERIFY(op.cols->locateKey(codes[1]));
        op.cols->setField(u"TTL_COL"_qs, u"Прогулы"_qs);
        op.cols->setField(u"NN"_qs, 1);
        QVERIFY(op.cols->post());

        // Moving the second up gives 2, 1, 3; the first up and the last down stay.
        QVERIFY(moveColumn(conn(), codes[1], true));
        QCOMPARE(::numbers(conn(), codes), (QList<int>{2, 1, 3}));
        QVERIFY(!moveColumn(conn(), codes[1], true));
        QVERIFY(!moveColumn(conn(), codes[2], false));
        QVERIFY(moveColumn(conn(), codes[0], false));
        QCOMPARE(::numbers(conn(), codes), (QList<int>{3, 1, 2}));

        // A deleted column leaves a gap; the next new one goes after the largest.
        op.cols->reopen();
        QVERIFY(op.cols->locateKey(codes[2]));
        QVERIFY(op.cols->remove());
        QCOMPARE(op.asked, QStringList{u"Удалить запись"_qs});
        op.addColumn(u"Новая"_qs);
        QCOMPARE(op.cols->field(u"NUMCOL"_qs).toInt(), 4);
    }

    // Numbers and texts are checked before any statement: out of range is refused with the
    // range (never turned into the next number), and the largest number allowed leaves the
    // next new column to be numbered by hand instead of refusing every later one.
    void columnValues_data()
    {
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("refusal");   // empty: saved
        const QString range = u"Номер колонки должен быть от 1 до 16342!"_qs;
        QTest::newRow("zero") << QVariant(0) << "Отгулы" << range;
        QTest::newRow("negative") << QVariant(-4) << "Отгулы" << range;
        QTest::newRow("past the sheet") << QVariant(16343) << "Отгулы" << range;
        QTest::newRow("largest integer") << QVariant(2147483647) << "Отгулы" << range;
        QTest::newRow("no number") << QVariant() << "Отгулы" << "Не заполнено поле \"№ колонки\".";
        QTest::newRow("title of 256 letters") << QVariant(4) << QString(256, u'з')
                                              << "В поле \"Заголовок колонки\" помещается не больше 255 знаков (введено 256).";
        QTest::newRow("title outside WIN1251") << QVariant(4) << u"Отгулы ½"_qs
                                               << "В поле \"Заголовок колонки\" есть знаки, которые база данных не хранит: ½";
        QTest::newRow("largest number") << QVariant(16342) << "Отгулы" << "";
    }
    void columnValues()
    {
        QFETCH(QVariant, number);
        QFETCH(QString, title);
        QFETCH(QString, refusal);
        Operator op(conn());
        int type = 0;
        typeWithThree(op, &type);
        op.cols->append();
        op.cols->setField(u"NUMCOL"_qs, number);
        op.cols->setField(u"TTL_COL"_qs, title);
        if (!refusal.isEmpty()) {
            QVERIFY(!op.cols->post());
            QCOMPARE(op.told, QStringList{refusal});
            QCOMPARE(scalar(conn(), u"select count(*) from TAB_REP_COL where COD_TR = :p"_qs, type).toInt(), 3);
            return;
        }
        QVERIFY(op.cols->post());
        op.cols->append();
        QVERIFY(op.cols->field(u"NUMCOL"_qs).isNull());
        op.cols->setField(u"NUMCOL"_qs, 5);
        QVERIFY(op.cols->post());
        QCOMPARE(scalar(conn(), u"select list(NUMCOL) from (select NUMCOL from TAB_REP_COL where COD_TR = :p order by NUMCOL)"_qs,
                        type).toString(),
                 u"1,2,3,5,16342"_qs);
    }

    void deleteWithColumns()
    {
        Operator op(conn());
        int type = 0;
        typeWithThree(op, &type);
        QVERIFY(op.types->locateKey(type));
        QVERIFY(op.types->remove());
        QCOMPARE(op.asked, QStringList{u"Удалить запись"_qs});
        QCOMPARE(scalar(conn(), u"select count(*) from TAB_REP_COL where COD_TR = :p"_qs, type).toInt(), 0);
        QCOMPARE(scalar(conn(), u"select count(*) from TAB_REP where CODE = :p"_qs, type).toInt(), 0);
    }

    // Two windows on one type: the second save of a value the first changed meanwhile is
    // refused and the first one's value stays; a value the first did not touch is still saved.
    void twoOperatorsOnOneRow()
    {
        Operator a(conn());
        int type = 0;
        const QList<int> cols = typeWithThree(a, &type);
        db::Connection other;
        other.open(tdb->params());
        Operator b(other);
        b.openColumns(type);
        a.types->reopen();

        QVERIFY(a.types->locateKey(type) && b.types->locateKey(type));
        a.types->setField(u"NAIM_K"_qs, u"Табель А"_qs);
        QVERIFY(a.types->post());
        b.types->setField(u"NAIM_K"_qs, u"Табель Б"_qs);
        QVERIFY_THROWS_EXCEPTION(db::Error, b.types->post());
        QCOMPARE(b.types->state(), db::DataSet::State::Edit);   // what B typed stays
        b.types->cancel();
        b.types->setField(u"COL_TABS"_qs, u"COLP5"_qs);
        QVERIFY(b.types->post());
        QCOMPARE(scalar(conn(), u"select NAIM_K || '/' || COL_TABS from TAB_REP where CODE = :p"_qs, type).toString(),
                 u"Табель А/COLP5"_qs);

        QVERIFY(a.cols->locateKey(cols[0]) && b.cols->locateKey(cols[0]));
        a.cols->setField(u"TTL_COL"_qs, u"Отпуск А"_qs);
        QVERIFY(a.cols->post());
        b.cols->setField(u"TTL_COL"_qs, u"Отпуск Б"_qs);
        try {
            b.cols->post();
            QFAIL("saved over the other operator's title");
        } catch (const db::Error &e) {
            QVERIFY2(e.message().startsWith(u"Запись не сохранена: её изменил или удалил другой пользователь."_qs),
                     qPrintable(e.message()));
        }
        QCOMPARE(scalar(conn(), u"select TTL_COL from TAB_REP_COL where CODE = :p"_qs, cols[0]).toString(), u"Отпуск А"_qs);

        // Both add a column at once: both were offered number 4; the second is refused.
        a.cols->append();
        b.cols->cancel();
        b.cols->append();
        QCOMPARE(a.cols->field(u"NUMCOL"_qs), b.cols->field(u"NUMCOL"_qs));
        a.cols->setField(u"TTL_COL"_qs, u"Донорские"_qs);
        b.cols->setField(u"TTL_COL"_qs, u"Учеба"_qs);
        QVERIFY(a.cols->post());
        QVERIFY(!b.cols->post());
        QCOMPARE(b.told, QStringList{u"В данном отчете уже есть колонка с таким номером!"_qs});
    }

    // A type another operator deleted: a save of the type or of a new column is refused, and
    // nothing comes back.
    void typeDeletedMeanwhile()
    {
        Operator a(conn());
        int type = 0;
        typeWithThree(a, &type);
        db::Connection other;
        other.open(tdb->params());
        Operator b(other);
        b.openColumns(type);
        QVERIFY(b.types->locateKey(type));

        QVERIFY(a.types->locateKey(type));
        QVERIFY(a.types->remove());
        b.types->setField(u"NAIM_K"_qs, u"Переименован"_qs);
        QVERIFY_THROWS_EXCEPTION(db::Error, b.types->post());
        b.types->cancel();
        b.cols->append();
        b.cols->setField(u"TTL_COL"_qs, u"Сиротская"_qs);
        QVERIFY(!b.cols->post());
        QCOMPARE(b.told, QStringList{u"Этот табель удален другим оператором."_qs});
        QCOMPARE(scalar(conn(), u"select count(*) from TAB_REP_COL where COD_TR = :p"_qs, type).toInt(), 0);
        QCOMPARE(scalar(conn(), u"select count(*) from TAB_REP where CODE = :p"_qs, type).toInt(), 0);
    }

    // A save that meets the other operator's unfinished one waits, then is refused with the
    // reason instead of the engine's conflict; nothing is written, and once the other is done
    // the same save goes through.
    void saveMeetsAnUnfinishedOne()
    {
        Operator a(conn(), 1);
        int type = 0;
        typeWithThree(a, &type);
        db::Connection other;
        other.open(tdb->params());
        db::Transaction held(other);
        db::Query lock(other, held, u"update TAB_REP set NAIM_K = 'Чужое' where CODE = :p"_qs);
        lock.setParam(u"p"_qs, type);
        lock.exec();

        a.cols->append();
        a.cols->setField(u"TTL_COL"_qs, u"Донорские"_qs);
        QVERIFY(!a.cols->post());
        QCOMPARE(a.told, QStringList{u"Колонки этого табеля сейчас меняет другой оператор. Повторите сохранение позже."_qs});
        QVERIFY(a.types->locateKey(type));
        a.types->setField(u"NAIM_K"_qs, u"Своё"_qs);
        try {
            a.types->post();
            QFAIL("saved under the other operator's change");
        } catch (const db::Error &e) {
            QVERIFY2(e.message().startsWith(u"Запись не сохранена"_qs), qPrintable(e.message()));
        }
        held.rollback();
        QCOMPARE(scalar(conn(), u"select count(*) from TAB_REP_COL where COD_TR = :p"_qs, type).toInt(), 3);

        QVERIFY(a.cols->post());
        QCOMPARE(a.cols->field(u"NUMCOL"_qs).toInt(), 4);
        QVERIFY(a.types->post());
        QCOMPARE(scalar(conn(), u"select NAIM_K from TAB_REP where CODE = :p"_qs, type).toString(), u"Своё"_qs);
    }
};

QTEST_GUILESS_MAIN(TestTotals)
#include "tst_timeacc_totals.moc"
