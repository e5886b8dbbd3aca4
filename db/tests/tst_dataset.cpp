// The dataset model against a real embedded database: reading, posting through the
// modifying SQL, vetoes, database errors, transactions, navigation and the model signals.

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace db;

// Lets locate_data() carry the option flags in a test column and QFETCH read them back. The macro
// has to stand outside a namespace.
Q_DECLARE_METATYPE(db::DataSet::LocateOptions)

namespace {
// The line breaks matter: selectSqlLineReplacement() replaces parts of this text by line number
// and expects three lines, with the ordering last.
const QString kGrpSelect = QStringLiteral("select CODE, NAIM, KIND, DT, NOTE\nfrom GRP\norder by CODE");
}

// Each test function, and each data row of one, runs between init() and cleanup() on a database of
// its own, so keys and row counts can be written as plain numbers. Datasets read through m_read
// and write through m_upd unless a test sets others. Both transactions refer to m_conn, so they
// are declared after it and go before it.
class TstDataSet : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<Transaction> m_read;
    std::unique_ptr<Transaction> m_upd;

    // Runs one statement in a transaction of its own and commits it. Besides building the schema,
    // the tests use it to play another user who changes rows behind an open dataset.
    void exec(const QString &sql)
    {
        Transaction tr(*m_conn);
        m_conn->executeImmediate(sql, tr);
        tr.commit();
    }

    // What another transaction sees: only committed rows.
    int committedCount(const QString &where = QStringLiteral("1 = 1"))
    {
        // A new transaction for every count, apart from m_read and m_upd: a row that was posted
        // but not yet committed is not counted. That is how the tests tell a post from a commit.
        Transaction tr(*m_conn);
        Query q(*m_conn, tr, QStringLiteral("select count(*) from GRP where ") + where);
        return q.scalar().toInt();
    }

    QString committedNaim(int code)
    {
        Transaction tr(*m_conn);
        Query q(*m_conn, tr, QStringLiteral("select NAIM from GRP where CODE = :pCode"));
        q.setParam(QStringLiteral("pCode"), code);
        return q.scalar().toString();
    }

    // The editable group list as a directory window declares it.
    std::unique_ptr<DataSet> groups(bool autoCommit = true)
    {
        auto ds = std::make_unique<DataSet>(*m_conn, *m_read);
        ds->setSelectSql(kGrpSelect);
        ds->setInsertSql(QStringLiteral("insert into GRP (CODE, NAIM, KIND, DT) values (:CODE, :NAIM, :KIND, :DT)"));
        // A plain parameter takes the value in the row now, one with the OLD_ prefix the value as
        // it was read. With :OLD_CODE in the where clause the row is still found when CODE itself
        // was edited.
        ds->setUpdateSql(QStringLiteral("update GRP set CODE = :CODE, NAIM = :NAIM, KIND = :KIND, DT = :DT "
                                        "where CODE = :OLD_CODE"));
        ds->setDeleteSql(QStringLiteral("delete from GRP where CODE = :OLD_CODE"));
        ds->setRefreshSql(QStringLiteral("select CODE, NAIM, KIND, DT, NOTE from GRP where CODE = :CODE"));
        ds->setKeyField(QStringLiteral("CODE"));
        // New rows draw CODE from GRP_GEN, which init() sets to 100: the first append in a test
        // gets 101, the next one 102, clear of the keys 1 to 4 of fillGroups().
        ds->setGenerator(QStringLiteral("GRP_GEN"), QStringLiteral("CODE"));
        ds->setUpdateTransaction(m_upd.get(), autoCommit);
        return ds;
    }

    // The four rows are picked for the edge cases. Row 1 has a date without a time, row 2 one with
    // 13:45, rows 3 and 4 none. The names mix upper and lower case and the letter Ё, and KIND 3 of
    // row 4 has no entry in the table KIND. Changing a row here shifts the expected numbers of
    // many tests.
    void fillGroups()
    {
        exec(QStringLiteral("insert into GRP (CODE, NAIM, KIND, DT) values (1, 'Иванов', 1, '01.02.2024')"));
        exec(QStringLiteral("insert into GRP (CODE, NAIM, KIND, DT) values (2, 'иволгин', 2, '01.02.2024 13:45')"));
        exec(QStringLiteral("insert into GRP (CODE, NAIM, KIND) values (3, 'Петров', 1)"));
        exec(QStringLiteral("insert into GRP (CODE, NAIM, KIND) values (4, 'Ёлкин', 3)"));
    }

    // One column of the list in the order and filtering the dataset shows now. A NULL comes out as
    // an empty string, so this helper can't tell the two apart.
    QStringList column(const DataSet &ds, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.fieldAt(r, field).toString();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_conn = std::make_unique<Connection>();
        ConnectParams p;
        // The time in milliseconds makes a new file name for each run of init(), all in the one
        // folder that lasts as long as the test object.
        p.database = m_dir.filePath(QStringLiteral("ds%1.fdb").arg(QDateTime::currentMSecsSinceEpoch()));
        m_conn->create(p);
        exec(QStringLiteral("create table GRP (CODE integer not null primary key, NAIM varchar(50), "
                            "KIND integer, DT date, NOTE varchar(60))"));
        // Besides the primary key this is the second way to make a post fail in the engine: giving
        // a row a name that another row has.
        exec(QStringLiteral("create unique index GRP_NAIM on GRP (NAIM)"));
        // NOTE is the server's own: the refresh is the only way the dataset learns it.
        exec(QStringLiteral("create trigger GRP_BIU for GRP before insert or update as begin "
                            "new.NOTE = 'note ' || new.NAIM; end"));
        exec(QStringLiteral("create generator GRP_GEN"));
        exec(QStringLiteral("set generator GRP_GEN to 100"));
        // Only kinds 1 and 2 exist, so a lookup of kind 3 finds nothing.
        exec(QStringLiteral("create table KIND (CODE integer not null primary key, NAME varchar(30))"));
        exec(QStringLiteral("insert into KIND values (1, 'штатный')"));
        exec(QStringLiteral("insert into KIND values (2, 'совместитель')"));
        // Two rows on purpose: a subselect that may return one value fails on this table, which
        // failedRefreshWritesNothing() uses to break a refresh after a good insert.
        exec(QStringLiteral("create table PAIR (N integer)"));
        exec(QStringLiteral("insert into PAIR values (1)"));
        exec(QStringLiteral("insert into PAIR values (2)"));
        m_read = std::make_unique<Transaction>(*m_conn, TransactionParams::reading());
        m_upd = std::make_unique<Transaction>(*m_conn, TransactionParams::update());
    }

    void cleanup()
    {
        // The transactions go first because they belong to the connection, and the database can't
        // be dropped while they are in use. The check for null covers an init() that failed before
        // the connection was made.
        m_upd.reset();
        m_read.reset();
        if (m_conn && m_conn->isOpen())
            m_conn->drop();
        m_conn.reset();
    }

    // Opening reads the rows in one model reset, calls each hook once and stands on the first row.
    // The second half closes, changes the parameter and opens again, which must run the select
    // with the new value.
    void openReadsRowsWithParametersAndShowsDates()
    {
        fillGroups();
        auto ds = groups();
        QAbstractItemModelTester tester(ds.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        ds->setSelectSql(QStringLiteral("select CODE, NAIM, KIND, DT, NOTE\nfrom GRP where KIND = :pKind\norder by CODE"));
        ds->setParam(QStringLiteral("pKind"), 1);
        int opened = 0, scrolled = 0;
        ds->afterOpen = [&](DataSet &) { ++opened; };
        ds->afterScroll = [&](DataSet &) { ++scrolled; };
        QSignalSpy reset(ds.get(), &QAbstractItemModel::modelReset);

        ds->open();
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(opened, 1);
        QCOMPARE(scrolled, 1);
        QCOMPARE(ds->fieldNames(), (QStringList{"CODE", "NAIM", "KIND", "DT", "NOTE"}));
        QCOMPARE(column(*ds, QStringLiteral("NAIM")), (QStringList{"Иванов", "Петров"}));
        QCOMPARE(ds->currentRow(), 0);
        // Field names are found without regard to case, while an unknown name throws instead of
        // giving an empty value.
        QCOMPARE(ds->field(QStringLiteral("naim")).toString(), QStringLiteral("Иванов"));
        // A timestamp at midnight shows as the date alone; row 2, read further down, shows its
        // 13:45 as well.
        QCOMPARE(ds->data(ds->index(0, 3)).toString(), QStringLiteral("01.02.2024"));
        QVERIFY(!ds->data(ds->index(1, 3)).isValid());   // NULL date: empty cell
        QVERIFY_THROWS_EXCEPTION(db::Error, ds->field(QStringLiteral("NO_SUCH")));

        ds->close();
        ds->setParam(QStringLiteral("pKind"), 2);
        ds->open();
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->data(ds->index(0, 3)).toString(), QStringLiteral("01.02.2024 13:45"));
        // The day count is days since 30 December 1899 with the time as a fraction: 1 February
        // 2024 is 45323, and 13:45 is 825 minutes, so 825 / 1440 = 0.5729 is added.
        QCOMPARE(ds->dayCount(QStringLiteral("DT")), 45323.0 + (13 * 60 + 45) / 1440.0);
        ds->close();
        // A closed dataset has no current row, which is shown as -1, and offers no rows to a view.
        QCOMPARE(ds->currentRow(), -1);
        QCOMPARE(ds->rowCount(), 0);
    }

    // Follows a new row from append() to the stored record, then one from insert() that is
    // cancelled. The model tester watches the row signals on the way, so a wrong begin or end of
    // an insertion fails the test too.
    void appendDrawsGeneratorKeyAndPostsWithRefresh()
    {
        fillGroups();
        auto ds = groups();
        QAbstractItemModelTester tester(ds.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        ds->onNewRecord = [](DataSet &d) { d.setField(QStringLiteral("KIND"), 1); };
        int posted = 0;
        ds->afterPost = [&](DataSet &) { ++posted; };
        ds->open();
        QSignalSpy inserted(ds.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(ds.get(), &DataSet::currentRowChanged);

        ds->append();
        QCOMPARE(ds->state(), DataSet::State::Insert);
        QCOMPARE(inserted.count(), 1);
        // Four rows take the indexes 0 to 3, so the appended one is 4, and the move to it is
        // signalled once.
        QCOMPARE(ds->currentRow(), 4);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toInt(), 4);
        // The key is there before the post, so a window can use it at once. A generator doesn't go
        // back: the insert further down draws 102, and cancelling that row leaves a gap.
        QCOMPARE(ds->field(QStringLiteral("CODE")).toInt(), 101);
        QCOMPARE(ds->field(QStringLiteral("KIND")).toInt(), 1);
        ds->setField(QStringLiteral("NAIM"), QStringLiteral("Сидоров"));
        QCOMPARE(ds->data(ds->index(4, 1)).toString(), QStringLiteral("Сидоров"));
        QVERIFY(ds->post());
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(posted, 1);
        QCOMPARE(committedNaim(101), QStringLiteral("Сидоров"));
        // The trigger wrote NOTE on the server during the insert; seeing it here proves that
        // post() read the row again.
        QCOMPARE(ds->field(QStringLiteral("NOTE")).toString(), QStringLiteral("note Сидоров"));

        // insert() puts the new row before the current one; cancelling it removes the row
        // and returns to the row that was current.
        ds->setCurrentRow(1);
        QSignalSpy removed(ds.get(), &QAbstractItemModel::rowsRemoved);
        ds->insert();
        QCOMPARE(ds->currentRow(), 1);
        QCOMPARE(ds->field(QStringLiteral("CODE")).toInt(), 102);
        // The row with CODE 2 stood at index 1 and is pushed to 2 by the new row; after the cancel
        // it is current again at index 1.
        QCOMPARE(ds->fieldAt(2, QStringLiteral("CODE")).toInt(), 2);
        ds->cancel();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(ds->recordCount(), 5);
        QCOMPARE(ds->field(QStringLiteral("CODE")).toInt(), 2);
        // The four rows of fillGroups() and the posted 101; the cancelled 102 never reached the
        // database.
        QCOMPARE(committedCount(), 5);
    }

    // A beforePost that returns false makes post() return false without an exception, and the row
    // keeps its state and its typed text. The same veto has to hold when the post comes from
    // moving to another row.
    void editVetoedByBeforePostStaysInEdit()
    {
        fillGroups();
        auto ds = groups();
        bool allow = false;
        int checks = 0;
        ds->beforePost = [&](DataSet &d) {
            ++checks;
            return allow && !d.field(QStringLiteral("NAIM")).toString().isEmpty();
        };
        ds->open();
        // Writing a field while browsing starts the edit by itself, and oldField() keeps the value
        // from before it.
        ds->setField(QStringLiteral("NAIM"), QStringLiteral("Новое"));
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(ds->oldField(QStringLiteral("NAIM")).toString(), QStringLiteral("Иванов"));

        QVERIFY(!ds->post());
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(ds->field(QStringLiteral("NAIM")).toString(), QStringLiteral("Новое"));
        // Moving away posts first: the veto keeps the row.
        ds->setCurrentRow(2);
        QCOMPARE(ds->currentRow(), 0);
        // One check came from post() and one from the attempt to leave the row.
        QCOMPARE(checks, 2);
        QCOMPARE(committedNaim(1), QStringLiteral("Иванов"));

        ds->cancel();
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(ds->field(QStringLiteral("NAIM")).toString(), QStringLiteral("Иванов"));

        allow = true;
        ds->setField(QStringLiteral("NAIM"), QStringLiteral("Новое"));
        ds->setCurrentRow(2);   // posts
        QCOMPARE(ds->currentRow(), 2);
        QCOMPARE(committedNaim(1), QStringLiteral("Новое"));
    }

    // A vetoed remove() returns false and touches neither the list nor the table. An allowed one
    // deletes the record, removes the row from the model and calls afterDelete once.
    void deleteVetoedKeepsRow()
    {
        fillGroups();
        auto ds = groups();
        bool allow = false;
        int deleted = 0;
        ds->beforeDelete = [&](DataSet &) { return allow; };
        ds->afterDelete = [&](DataSet &) { ++deleted; };
        ds->open();
        ds->setCurrentRow(1);
        QVERIFY(!ds->remove());
        QCOMPARE(ds->recordCount(), 4);
        QCOMPARE(committedCount(), 4);
        QCOMPARE(deleted, 0);

        allow = true;
        QSignalSpy removed(ds.get(), &QAbstractItemModel::rowsRemoved);
        QVERIFY(ds->remove());
        QCOMPARE(removed.count(), 1);
        QCOMPARE(deleted, 1);
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(committedCount(QStringLiteral("CODE = 2")), 0);
        // The index stays and the next row moves into it: without CODE 2 the list is 1, 3, 4, so
        // index 1 is now CODE 3. Removing the last row, index 2, has no next one, so the current
        // row steps back to 1.
        QCOMPARE(ds->currentRow(), 1);
        QCOMPARE(ds->field(QStringLiteral("CODE")).toInt(), 3);
        ds->last();
        QVERIFY(ds->remove());
        QCOMPARE(ds->currentRow(), 1);   // the new last row
    }

    // Both kinds of violation, each with the dataset committing for itself and with the caller
    // committing: the typed row has to survive in the four combinations.
    void databaseErrorLeavesRowInEdit_data()
    {
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<bool>("autoCommit");
        QTest::newRow("insert of a taken key, auto-commit") << true << true;
        QTest::newRow("insert of a taken key, caller's transaction") << true << false;
        QTest::newRow("update to a taken name, auto-commit") << false << true;
        QTest::newRow("update to a taken name, caller's transaction") << false << false;
    }

    void databaseErrorLeavesRowInEdit()
    {
        QFETCH(bool, inserting);
        QFETCH(bool, autoCommit);
        fillGroups();
        auto ds = groups(autoCommit);
        ds->open();
        if (inserting) {
            ds->append();
            // Replaces the drawn key 101 by one that fillGroups() has already used.
            ds->setField(QStringLiteral("CODE"), 3);
            ds->setField(QStringLiteral("NAIM"), QStringLiteral("Дубль"));
        } else {
            // Row 1 gets the name of row 3, which the unique index GRP_NAIM forbids.
            ds->setField(QStringLiteral("NAIM"), QStringLiteral("Петров"));
        }
        try {
            ds->post();
            QFAIL("the post should have failed");
        } catch (const db::Error &e) {
            // The engine has different errors for a broken primary key and for a duplicate in a
            // plain unique index, so either code is accepted.
            QVERIFY2(e.hasCode(code::UniqueKey) || e.hasCode(code::DuplicateValue), qPrintable(e.message()));
        }
        QCOMPARE(ds->state(), inserting ? DataSet::State::Insert : DataSet::State::Edit);
        QCOMPARE(ds->field(QStringLiteral("NAIM")).toString(), inserting ? QStringLiteral("Дубль") : QStringLiteral("Петров"));

        // The typed row is kept: mend it and post again.
        if (inserting)
            ds->setField(QStringLiteral("CODE"), 50);
        else
            ds->setField(QStringLiteral("NAIM"), QStringLiteral("Другой"));
        // A second post on the same dataset must work without reopening: the failed statement may
        // leave neither the row nor the update transaction unusable.
        QVERIFY(ds->post());
        // With the caller in charge post() leaves its change uncommitted, and the counts below see
        // committed rows only.
        if (!autoCommit)
            m_upd->commit();
        // The insert adds a fifth row, the update leaves four. The row that owned the wanted key
        // or name is checked last and must be as it was.
        QCOMPARE(committedCount(), inserting ? 5 : 4);
        QCOMPARE(committedNaim(inserting ? 50 : 1), inserting ? QStringLiteral("Дубль") : QStringLiteral("Другой"));
        QCOMPARE(committedNaim(3), QStringLiteral("Петров"));
    }

    // Two separate switches, the dataset's auto-commit and the transaction's own, in their four
    // combinations. The transaction's own is the harder case, since it would commit the insert
    // before the refresh has run.
    void failedRefreshWritesNothing_data()
    {
        QTest::addColumn<bool>("autoCommit");
        QTest::addColumn<bool>("trAutoCommit");   // the transaction commits each statement itself
        QTest::newRow("auto-commit") << true << false;
        QTest::newRow("caller's transaction") << false << false;
        QTest::newRow("auto-committing transaction") << false << true;
        QTest::newRow("auto-commit on an auto-committing transaction") << true << true;
    }

    void failedRefreshWritesNothing()
    {
        // The insert succeeds, the refresh after it fails: the insert must not stay behind.
        QFETCH(bool, autoCommit);
        QFETCH(bool, trAutoCommit);
        // Set before the dataset uses m_upd, so the post meets the transaction in this mode.
        m_upd->setAutoCommit(trAutoCommit);
        auto ds = groups(autoCommit);
        // PAIR holds two rows, so the subselect in the column list fails when the refresh reads
        // the new record. The insert before it is in order, and the error comes only after the row
        // was written.
        ds->setRefreshSql(QStringLiteral("select CODE, NAIM, (select N from PAIR) as N from GRP where CODE = :CODE"));
        ds->open();
        ds->append();
        ds->setField(QStringLiteral("NAIM"), QStringLiteral("Один"));
        QVERIFY_THROWS_EXCEPTION(db::Error, ds->post());
        QCOMPARE(ds->state(), DataSet::State::Insert);
        // Committing here is the real check for the caller's transaction: an insert that was left
        // in it would now become permanent and the count would be 1.
        if (!autoCommit)
            m_upd->commit();
        QCOMPARE(committedCount(), 0);

        // Once the refresh is mended the same row goes in once.
        ds->setRefreshSql(QStringLiteral("select CODE, NAIM, NOTE from GRP where CODE = :CODE"));
        QVERIFY(ds->post());
        if (!autoCommit)
            m_upd->commit();
        // GRP started empty, so exactly one row shows that neither the first attempt nor the
        // second left an extra one.
        QCOMPARE(committedCount(), 1);
        // However post() keeps the insert and its refresh together, the transaction must come back
        // with the mode its owner gave it.
        QCOMPARE(m_upd->autoCommit(), trAutoCommit);
    }

    // An update whose where clause finds no record is no error for the engine: it just changes
    // zero rows. The dataset has to turn that into an exception, or the user would be told that
    // lost text was saved.
    void editOfARowDeletedElsewhereIsNotReportedAsSaved()
    {
        fillGroups();
        auto ds = groups();
        ds->open();
        QVERIFY(ds->locateKey(3));
        exec(QStringLiteral("delete from GRP where CODE = 3"));   // another user
        ds->setField(QStringLiteral("NAIM"), QStringLiteral("Сидоров"));
        try {
            ds->post();
            QFAIL("an update that changed nothing was reported as saved");
        } catch (const db::Error &e) {
            QVERIFY(e.message().contains(QStringLiteral("другой пользователь")));
        }
        // The row stays in edit with the typed name, so the user can still copy it; only the three
        // remaining records are in the table.
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(ds->field(QStringLiteral("NAIM")).toString(), QStringLiteral("Сидоров"));
        QCOMPARE(committedCount(), 3);
    }

    // Two users on two connections edit one row: the second post must not overwrite the first
    // user's change (nor a deletion) and say "saved".
    void secondEditOfOneRowIsRefused_data()
    {
        // Each row is a change committed by the first user, then the second user's edit of CODE 3.
        // The edit is refused when the record is gone or the edited column no longer holds what
        // was read; changes elsewhere don't matter. `stored` is a where clause that must match
        // exactly one record after an accepted post.
        QTest::addColumn<QString>("otherUser");   // what the first user saved meanwhile
        QTest::addColumn<QString>("field");       // what the second user edits
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("stored");      // holds in the database after a post
        QTest::newRow("same column changed") << "update GRP set NAIM = 'Сидоров' where CODE = 3" << "NAIM"
                                             << QVariant(QStringLiteral("Кузнецов")) << true << QString();
        // The old KIND was 1 and the record now holds NULL. A plain SQL comparison with NULL gives
        // neither true nor false, so this case and the next need a comparison that handles it.
        QTest::newRow("same column emptied") << "update GRP set KIND = null where CODE = 3" << "KIND" << QVariant(7)
                                             << true << QString();
        QTest::newRow("empty column filled") << "update GRP set DT = '01.03.2024' where CODE = 3" << "DT"
                                             << QVariant(QDate(2024, 4, 1)) << true << QString();
        QTest::newRow("row deleted") << "delete from GRP where CODE = 3" << "NAIM"
                                     << QVariant(QStringLiteral("Кузнецов")) << true << QString();
        QTest::newRow("key changed") << "update GRP set CODE = 33 where CODE = 3" << "NAIM"
                                     << QVariant(QStringLiteral("Кузнецов")) << true << QString();
        QTest::newRow("another row changed") << "update GRP set NAIM = 'Сидоров' where CODE = 1" << "NAIM"
                                             << QVariant(QStringLiteral("Кузнецов")) << false
                                             << "CODE = 1 and NAIM = 'Сидоров'";
        // The counterpart: DT was NULL when read and still is, which has to count as unchanged
        // although NULL = NULL is not true in SQL.
        QTest::newRow("empty column still empty") << "update GRP set KIND = 5 where CODE = 1" << "DT"
                                                  << QVariant(QDate(2024, 4, 1)) << false
                                                  << "CODE = 3 and DT = '01.04.2024'";
        // Both changes stay: the second user's post writes only what that user edited.
        QTest::newRow("another column of the same row") << "update GRP set KIND = 9 where CODE = 3" << "NAIM"
                                                        << QVariant(QStringLiteral("Кузнецов")) << false
                                                        << "CODE = 3 and KIND = 9 and NAIM = 'Кузнецов'";
        QTest::newRow("another column emptied") << "update GRP set KIND = null where CODE = 3" << "DT"
                                                << QVariant(QDate(2024, 4, 1)) << false
                                                << "CODE = 3 and KIND is null and DT = '01.04.2024'";
    }

    void secondEditOfOneRowIsRefused()
    {
        QFETCH(QString, otherUser);
        QFETCH(QString, field);
        QFETCH(QVariant, typed);
        QFETCH(bool, refused);
        QFETCH(QString, stored);
        fillGroups();
        auto ds = groups();
        ds->open();
        QVERIFY(ds->locateKey(3));

        // A second attachment stands for the first user, so its change is independent of the
        // transactions of the dataset under test.
        Connection other;
        other.open(m_conn->params());
        {
            Transaction tr(other);
            Query q(other, tr, otherUser);
            q.exec();
            tr.commit();
        }
        // The record as text, read in a new transaction each time. Key 33 is included for the "key
        // changed" case, and a deleted record gives an empty text, so one comparison covers the
        // refused cases.
        auto dbRow = [&] {
            Transaction tr(other, TransactionParams::reading());
            Query q(other, tr, QStringLiteral("select CODE, NAIM, KIND, DT from GRP where CODE in (3, 33)"));
            q.exec();
            QStringList cells;
            while (q.next())
                for (int i = 0; i < 4; ++i)
                    cells << q.value(i).toString();
            return cells.join(u'|');
        };
        // Taken after the first user's commit and before the second user's post: a refused post
        // has to leave exactly this.
        const QString before = dbRow();

        ds->setField(field, typed);
        if (!refused) {
            QVERIFY(ds->post());
            QCOMPARE(ds->state(), DataSet::State::Browse);
            QCOMPARE(committedCount(stored), 1);
            return;
        }
        try {
            ds->post();
            QFAIL("the second user's post overwrote the first user's change");
        } catch (const db::Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("другой пользователь")), qPrintable(e.message()));
        }
        QCOMPARE(dbRow(), before);
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(ds->field(field), typed);
        // A refused post with auto-commit must also end its transaction; left active, it could
        // keep other users waiting on locks.
        QVERIFY(!m_upd->isActive());
    }

    // The row is held in an unfinished change by another user: the post waits for the lock
    // time-out and is refused, and the held change is not lost.
    void editOfARowHeldByAnotherUserIsRefused()
    {
        fillGroups();
        auto ds = groups();
        // A time-out of 1 for the update transaction keeps the test short, because the post below
        // waits until it runs out.
        m_upd->setParams(TransactionParams::update(1));
        ds->open();
        QVERIFY(ds->locateKey(2));
        Connection other;
        other.open(m_conn->params());
        Transaction held(other, TransactionParams::update(1));
        Query q(other, held, QStringLiteral("update GRP set NAIM = 'Занято' where CODE = 2"));
        // The update is done but not committed, so `held` keeps the record locked until its commit
        // further down.
        q.exec();
        ds->setField(QStringLiteral("NAIM"), QStringLiteral("Мимо"));
        QVERIFY_THROWS_EXCEPTION(db::Error, ds->post());
        QCOMPARE(ds->state(), DataSet::State::Edit);
        // Committed only after the post has given up. The name found then is the holder's, so the
        // refused edit neither got in nor came through later.
        held.commit();
        QCOMPARE(committedNaim(2), QStringLiteral("Занято"));
    }

    // A single-row table updated without a where clause, as the parameter row is.
    void secondEditOfTheOneRowTableIsRefused()
    {
        auto ds = std::make_unique<DataSet>(*m_conn, *m_read);
        // The select picks N = 1 and the statement after it deletes the other row, so the update
        // without a where clause has one record to change.
        ds->setSelectSql(QStringLiteral("select N from PAIR where N = 1"));
        exec(QStringLiteral("delete from PAIR where N = 2"));
        ds->setUpdateSql(QStringLiteral("update PAIR set N = :N"));
        ds->setUpdateTransaction(m_upd.get(), true);
        ds->open();
        // Another user turns 1 into 5. The update text has no key that could miss, so the refusal
        // has to come from comparing the value read, 1, with the one stored now.
        exec(QStringLiteral("update PAIR set N = 5"));
        ds->setField(QStringLiteral("N"), 7);
        QVERIFY_THROWS_EXCEPTION(db::Error, ds->post());
        ds->cancel();
        // No record has N = 1 any more, so the select loses its condition. After reopening the
        // dataset knows the 5, and the same edit to 7 is accepted.
        ds->setSelectSql(QStringLiteral("select N from PAIR"));
        ds->reopen();
        ds->setField(QStringLiteral("N"), 7);
        QVERIFY(ds->post());
    }

    // Like the update that finds nothing, a delete of zero records must raise an error. The row
    // stays in the list and stays current until the user reads the list again.
    void deleteOfARowDeletedElsewhereIsRefused()
    {
        fillGroups();
        auto ds = groups();
        ds->open();
        QVERIFY(ds->locateKey(2));
        Connection other;
        other.open(m_conn->params());
        {
            Transaction tr(other);
            Query q(other, tr, QStringLiteral("delete from GRP where CODE = 2"));
            q.exec();
            tr.commit();
        }
        try {
            ds->remove();
            QFAIL("a delete that found no row was reported as done");
        } catch (const db::Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("другой пользователь")), qPrintable(e.message()));
        }
        QCOMPARE(ds->recordCount(), 4);
        QCOMPARE(ds->field(QStringLiteral("CODE")).toInt(), 2);
        QVERIFY(!m_upd->isActive());
    }

    // A dataset that reads through a read-write transaction ends it once the rows are read,
    // unless its caller had started it.
    void readWriteReadingTransactionIsNotLeftOpen()
    {
        fillGroups();
        Transaction rw(*m_conn, TransactionParams::update());
        auto ds = groups();
        ds->setReadTransaction(rw);
        ds->setFetchOnDemand(true);   // no effect here: the rows are read at once
        // If fetching on demand were in force, a block of 2 would leave two rows after open(); the
        // test expects the four at once.
        ds->setFetchBlockSize(2);
        ds->open();
        QVERIFY(!rw.isActive());
        QCOMPARE(ds->rowCount(), 4);
        QVERIFY(!ds->canFetchMore());
        QVERIFY(ds->locateKey(3));
        // Reading one row again needs the transaction once more, and it has to be ended again
        // afterwards. The same is checked after the post and after reopen().
        ds->refreshRow();
        QVERIFY(!rw.isActive());
        ds->setField(QStringLiteral("NAIM"), QStringLiteral("Сидоров"));
        QVERIFY(ds->post());
        QVERIFY(!rw.isActive());
        ds->reopen();
        QVERIFY(!rw.isActive());
        QCOMPARE(ds->field(QStringLiteral("NAIM")).toString(), QStringLiteral("Сидоров"));

        // Started by the caller this time, so the dataset reads inside it and leaves the end to
        // the caller. Ending it here would commit or undo work that isn't the dataset's.
        rw.start();
        ds->reopen();
        QVERIFY(rw.isActive());
    }

    // A large table: the first screen comes from the first block; what needs more rows
    // fetches them; blobs are read when asked for, also once their transaction has ended.
    void largeTableFetchesAsItIsRead()
    {
        // N runs from 0 to 2999 and equals the row's index in the list, and only even N have a
        // picture. So row 10 must give "pic10" and row 11 a NULL.
        exec(QStringLiteral("create table BIG (N integer not null primary key, TXT varchar(20), PIC blob sub_type 0)"));
        exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < 3000) do begin "
                            "insert into BIG values (:i, 'строка ' || :i, case when mod(:i, 2) = 0 then "
                            "'pic' || :i end); i = i + 1; end end"));
        auto ds = std::make_unique<DataSet>(*m_conn, *m_read);
        QAbstractItemModelTester tester(ds.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        ds->setSelectSql(QStringLiteral("select N, TXT, PIC from BIG\norder by N"));
        ds->setUpdateSql(QStringLiteral("update BIG set TXT = :TXT, PIC = :PIC where N = :OLD_N"));
        ds->setKeyField(QStringLiteral("N"));
        ds->setUpdateTransaction(m_upd.get(), true);
        ds->setFetchOnDemand(true);
        ds->setFetchBlockSize(100);
        ds->open();
        QVERIFY(ds->rowCount() >= 100 && ds->rowCount() <= 200);   // the model tester may ask for one more block
        QVERIFY(ds->canFetchMore());
        QVERIFY(!ds->data(ds->index(0, 2)).isValid());   // a picture shows as nothing

        // A real view is used because it asks the model for more rows when it is scrolled to its
        // end, as a grid window does.
        QTableView view;
        view.setModel(ds.get());
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int shown = ds->rowCount();
        for (int i = 0; i < 3; ++i) {
            view.scrollToBottom();
            QCoreApplication::processEvents();
        }
        QVERIFY(ds->rowCount() > shown);
        // Above 200 the rows came from scrolling and not from the model tester; below 3000 the
        // view did not pull in the whole table.
        QVERIFY(ds->rowCount() > 200 && ds->rowCount() < 3000);

        // The search goes on into rows not yet fetched and stops once the key is found, so the
        // list still isn't complete. Asking for index 2700 fetches further in the same way.
        QVERIFY(ds->locateKey(2500));
        QCOMPARE(ds->field(QStringLiteral("TXT")).toString(), QStringLiteral("строка 2500"));
        QCOMPARE(ds->field(QStringLiteral("PIC")).toByteArray(), QByteArray("pic2500"));
        QVERIFY(ds->rowCount() < 3000);
        QCOMPARE(ds->fieldAt(2700, QStringLiteral("N")).toInt(), 2700);

        // A blob of a row read long ago, after its reading transaction has ended.
        m_read->commit();
        QCOMPARE(ds->fieldAt(10, QStringLiteral("PIC")).toByteArray(), QByteArray("pic10"));
        QVERIFY(ds->fieldAt(11, QStringLiteral("PIC")).isNull());

        // Editing another column of a row whose blob was never read keeps the blob.
        ds->setCurrentRow(20);
        ds->setField(QStringLiteral("TXT"), QStringLiteral("правка"));
        // The update text also sets PIC, so the post has to hand over the stored picture even
        // though nobody has read it; binding a NULL would erase it.
        QVERIFY(ds->post());
        {
            Transaction tr(*m_conn, TransactionParams::reading());
            Query q(*m_conn, tr, QStringLiteral("select PIC from BIG where N = 20"));
            QCOMPARE(q.scalar().toByteArray(), QByteArray("pic20"));
        }

        // recordCount() means the whole result and fetches what is left, unlike rowCount(), which
        // tells what the model holds so far.
        QCOMPARE(ds->recordCount(), 3000);
        QVERIFY(!ds->canFetchMore());
        ds->reopen();   // comes back to row 20 by its key
        QCOMPARE(ds->field(QStringLiteral("N")).toInt(), 20);
        QCOMPARE(ds->field(QStringLiteral("TXT")).toString(), QStringLiteral("правка"));
        ds->last();
        QCOMPARE(ds->field(QStringLiteral("N")).toInt(), 2999);
        // Sorting needs the whole list, so index 0 must be 2999 and not the highest N of some
        // block.
        ds->sortBy(QStringLiteral("N"), Qt::DescendingOrder);
        QCOMPARE(ds->rowCount(), 3000);
        QCOMPARE(ds->fieldAt(0, QStringLiteral("N")).toInt(), 2999);

        // The prepared select survives a new attachment.
        const ConnectParams p = m_conn->params();
        ds->close();
        m_conn->close();
        m_conn->open(p);
        ds->open();
        QCOMPARE(ds->recordCount(), 3000);
    }

    // The first half posts with auto-commit, where the record is visible to others at once and
    // m_upd is idle again. The second half works in a transaction of the caller, where an insert,
    // a delete and an edit wait for its commit or rollback.
    void autoCommitVersusCallerTransaction()
    {
        auto own = groups(true);
        own->open();
        own->append();
        own->setField(QStringLiteral("NAIM"), QStringLiteral("Сразу"));
        QVERIFY(own->post());
        QCOMPARE(committedCount(), 1);
        QVERIFY(!m_upd->isActive());

        Transaction caller(*m_conn);
        auto ds = groups(false);
        // Replaces the m_upd that groups() had set: this dataset writes through `caller` and
        // leaves committing to it.
        ds->setUpdateTransaction(&caller, false);
        ds->open();
        ds->append();
        ds->setField(QStringLiteral("NAIM"), QStringLiteral("Потом"));
        QVERIFY(ds->post());
        ds->locateKey(101);
        QVERIFY(ds->remove());
        // The new row 102 and the deletion of 101 are both posted but not committed, so others
        // still see one row, and it is 101.
        QCOMPARE(committedCount(), 1);
        QCOMPARE(committedNaim(101), QStringLiteral("Сразу"));
        caller.commit();
        // Again one row, but the other one: 101 is gone and 102 has come. The name is checked
        // because the count alone could not show it.
        QCOMPARE(committedCount(), 1);
        QCOMPARE(committedNaim(102), QStringLiteral("Потом"));

        ds->locateKey(102);
        ds->setField(QStringLiteral("NAIM"), QStringLiteral("Отменено"));
        QVERIFY(ds->post());
        caller.rollback();
        // The rollback undoes the posted edit in the database, so the name committed before is
        // back.
        QCOMPARE(committedNaim(102), QStringLiteral("Потом"));
    }

    // After reopen() the dataset stands on the same key, not on the same row number. An edit that
    // was not posted is dropped, and afterScroll is called once for the whole reopening.
    void reopenKeepsCurrentKey()
    {
        fillGroups();
        auto ds = groups();
        ds->setSelectSql(QStringLiteral("select CODE, NAIM, KIND, DT, NOTE\nfrom GRP\norder by NAIM"));
        ds->open();
        QVERIFY(ds->locateKey(3));
        const int before = ds->currentRow();
        // This name sorts before the others, so the row with CODE 3 moves down by one and a
        // dataset that kept the index would stand on the wrong record.
        exec(QStringLiteral("insert into GRP (CODE, NAIM) values (9, 'Аааа')"));
        int scrolled = 0;
        ds->afterScroll = [&](DataSet &) { ++scrolled; };
        ds->setField(QStringLiteral("NAIM"), QStringLiteral("dropped"));

        ds->reopen();
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(ds->recordCount(), 5);
        QCOMPARE(ds->field(QStringLiteral("CODE")).toInt(), 3);
        QCOMPARE(ds->currentRow(), before + 1);
        QCOMPARE(ds->field(QStringLiteral("NAIM")).toString(), QStringLiteral("Петров"));
        QCOMPARE(scrolled, 1);

        exec(QStringLiteral("delete from GRP where CODE = 3"));
        ds->reopen();
        // The key no longer exists, so the first row becomes current.
        QCOMPARE(ds->currentRow(), 0);
    }

    void locate_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<DataSet::LocateOptions>("options");
        QTest::addColumn<int>("code");   // 0: not found

        using O = DataSet::LocateOptions;
        const O ci(DataSet::CaseInsensitive), pk(DataSet::PartialKey);
        // The first name begins with "Ива", so the prefix "ИВО" passes it and stops at row 2.
        // Letter case must be folded for Cyrillic too, not for Latin letters alone.
        QTest::newRow("Cyrillic prefix ignoring case finds the lower-case name")
            << "NAIM" << QVariant("ИВО") << (ci | pk) << 2;
        QTest::newRow("Cyrillic prefix with case") << "NAIM" << QVariant("Ив") << pk << 1;
        QTest::newRow("prefix with case misses other case") << "NAIM" << QVariant("ИВО") << pk << 0;
        QTest::newRow("letter Ё ignoring case") << "NAIM" << QVariant("ёл") << (ci | pk) << 4;
        QTest::newRow("whole value ignoring case") << "NAIM" << QVariant("петров") << ci << 3;
        QTest::newRow("whole value needs the whole text") << "NAIM" << QVariant("Петр") << ci << 0;
        QTest::newRow("whole value with case") << "NAIM" << QVariant("петров") << O() << 0;
        // The column is a 32-bit integer and the value a 64-bit one: they are compared as numbers,
        // not by type. The next row does the same with a number typed as text.
        QTest::newRow("number of another integer type") << "KIND" << QVariant(qlonglong(2)) << O() << 2;
        QTest::newRow("typed number text") << "CODE" << QVariant("4") << O() << 4;
        // A bare date equals a timestamp at midnight, so row 1 matches; row 2 has the same day
        // with 13:45 and would not.
        QTest::newRow("date against a timestamp column") << "DT" << QVariant(QDate(2024, 2, 1)) << O() << 1;
    }

    void locate()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(DataSet::LocateOptions, options);
        QFETCH(int, code);
        fillGroups();
        auto ds = groups();
        ds->open();
        // The start is the last row, CODE 4. The search has to find rows above it, and after a
        // miss the current row must still be this one, which the last line checks.
        ds->last();
        QCOMPARE(ds->locate(field, value, options), code != 0);
        QCOMPARE(ds->field(QStringLiteral("CODE")).toInt(), code != 0 ? code : 4);
    }

    void locateSeveralFields()
    {
        fillGroups();
        auto ds = groups();
        ds->open();
        // Both values have to match in one record: row 0 has KIND 1 as well but another name, so
        // the answer is index 2. The second search names two values that exist only in different
        // records, and its failure leaves the current row alone.
        QVERIFY(ds->locate(QStringList{"KIND", "NAIM"}, QVariantList{1, "Петров"}));
        QCOMPARE(ds->currentRow(), 2);
        QVERIFY(!ds->locate(QStringList{"KIND", "NAIM"}, QVariantList{2, "Петров"}));
        QCOMPARE(ds->currentRow(), 2);
    }

    void filterAndSort()
    {
        fillGroups();
        auto ds = groups();
        QAbstractItemModelTester tester(ds.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        ds->open();
        ds->locateKey(3);
        QSignalSpy moved(ds.get(), &DataSet::currentRowChanged);

        // Rows 1 and 3 pass, so CODE 3 moves from index 2 to 1. The current record stays the same,
        // but views follow row numbers and need the signal.
        ds->setFilter([](const DataSet &d, int row) { return d.fieldAt(row, QStringLiteral("KIND")).toInt() == 1; });
        QCOMPARE(column(*ds, QStringLiteral("CODE")), (QStringList{"1", "3"}));
        QCOMPARE(ds->field(QStringLiteral("CODE")).toInt(), 3);   // still current
        QCOMPARE(moved.count(), 1);                                 // at another row number

        ds->sortBy(QStringLiteral("NAIM"), Qt::DescendingOrder);
        QCOMPARE(column(*ds, QStringLiteral("NAIM")), (QStringList{"Петров", "Иванов"}));
        QCOMPARE(ds->field(QStringLiteral("CODE")).toInt(), 3);

        // Both stay in force across reopening.
        exec(QStringLiteral("insert into GRP (CODE, NAIM, KIND) values (7, 'Яковлев', 1)"));
        ds->reopen();
        QCOMPARE(column(*ds, QStringLiteral("NAIM")), (QStringList{"Яковлев", "Петров", "Иванов"}));

        ds->setFilter(nullptr);
        ds->sort(1, Qt::AscendingOrder);   // the view's entry: by column number
        // The sort goes by the alphabet and not by character codes: Ё comes before И, and the
        // lower-case иволгин stands between Иванов and Петров.
        QCOMPARE(column(*ds, QStringLiteral("NAIM")), (QStringList{"Ёлкин", "Иванов", "иволгин", "Петров", "Яковлев"}));
        // An empty field name ends the sorting and brings back the order of the select.
        ds->sortBy(QString());
        QCOMPARE(column(*ds, QStringLiteral("CODE")), (QStringList{"1", "2", "3", "4", "7"}));

        // A filter that lets nothing through leaves an empty, still open list.
        ds->setFilter([](const DataSet &, int) { return false; });
        QVERIFY(ds->isOpen());
        QVERIFY(ds->isEmpty());
        // No row is left to stand on, so the current row is -1, as in a closed dataset, though
        // this one is still open.
        QCOMPARE(ds->currentRow(), -1);
    }

    void calculatedAndLookupColumns()
    {
        fillGroups();
        // The lookup column below is given the address of `kinds`, so it is declared before `ds`
        // and outlives it.
        DataSet kinds(*m_conn, *m_read);
        kinds.setSelectSql(QStringLiteral("select CODE, NAME from KIND\norder by CODE"));
        kinds.setUpdateSql(QStringLiteral("update KIND set NAME = :NAME where CODE = :OLD_CODE"));
        kinds.setUpdateTransaction(m_upd.get(), true);
        kinds.setKeyField(QStringLiteral("CODE"));
        kinds.open();

        auto ds = groups();
        QAbstractItemModelTester tester(ds.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        ds->addLookup(QStringLiteral("KIND_NAME"), QStringLiteral("KIND"), &kinds, QStringLiteral("CODE"), QStringLiteral("NAME"));
        int calcs = 0;
        // The function reads KIND_NAME, which is itself a lookup column, so the lookup must
        // already have its value when this runs. The counter shows how often a row is calculated.
        ds->addCalculated(QStringLiteral("NM"), [&calcs](const DataSet &d, int row) -> QVariant {
            ++calcs;
            return QString(d.fieldAt(row, QStringLiteral("NAIM")).toString() + QStringLiteral(" (")
                           + d.fieldAt(row, QStringLiteral("KIND_NAME")).toString() + QLatin1Char(')'));
        });
        ds->setDisplayLabel(QStringLiteral("NM"), QStringLiteral("Сотрудник"));
        ds->open();
        QCOMPARE(calcs, 4);   // once per row read
        // The select gives the columns 0 to 4; the added ones follow in the order they were
        // declared, the lookup as 5 and the calculated one as 6.
        QCOMPARE(ds->fieldNames().mid(5), (QStringList{"KIND_NAME", "NM"}));
        QCOMPARE(ds->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Сотрудник"));
        // KIND 3 has no entry in the source, so its lookup is empty and the last name ends in
        // "()".
        QCOMPARE(column(*ds, QStringLiteral("NM")),
                 (QStringList{"Иванов (штатный)", "иволгин (совместитель)", "Петров (штатный)", "Ёлкин ()"}));
        QVERIFY(!(ds->flags(ds->index(0, 6)) & Qt::ItemIsEditable));
        QVERIFY(ds->flags(ds->index(0, 1)) & Qt::ItemIsEditable);
        // A calculated column has nothing to write to, so setting it is an error and is not
        // silently ignored.
        QVERIFY_THROWS_EXCEPTION(db::Error, ds->setField(QStringLiteral("NM"), QStringLiteral("x")));

        // The row in edit shows what its typed key looks up, before it is posted.
        ds->setField(QStringLiteral("KIND"), 2);
        QCOMPARE(ds->field(QStringLiteral("KIND_NAME")).toString(), QStringLiteral("совместитель"));
        QCOMPARE(ds->data(ds->index(0, 6)).toString(), QStringLiteral("Иванов (совместитель)"));
        QVERIFY(ds->post());
        QCOMPARE(ds->fieldAt(0, QStringLiteral("NM")).toString(), QStringLiteral("Иванов (совместитель)"));

        // A posted change of the source reaches the lookup column.
        QSignalSpy changed(ds.get(), &QAbstractItemModel::dataChanged);
        kinds.locateKey(2);
        kinds.setField(QStringLiteral("NAME"), QStringLiteral("по договору"));
        // The new text is only typed in `kinds` so far, and other datasets keep showing the posted
        // one. After the post, row 1 changes without `ds` being reopened, and its views are told
        // through dataChanged.
        QCOMPARE(ds->fieldAt(1, QStringLiteral("KIND_NAME")).toString(), QStringLiteral("совместитель"));
        QVERIFY(kinds.post());
        QVERIFY(changed.count() > 0);
        QCOMPARE(ds->fieldAt(1, QStringLiteral("KIND_NAME")).toString(), QStringLiteral("по договору"));
    }

    void selectSqlLineReplacement()
    {
        fillGroups();
        auto ds = groups();
        ds->open();
        QCOMPARE(ds->selectSqlLines().size(), 3);
        ds->locateKey(2);

        // (the database orders these names by their single-byte codes)
        ds->setLastSelectSqlLine(QStringLiteral("order by NAIM desc"));
        QCOMPARE(ds->selectSqlLines().at(2), QStringLiteral("order by NAIM desc"));
        QCOMPARE(ds->recordCount(), 4);   // takes effect when reopened
        ds->reopen();
        // By those codes the lower-case и stands above П and И, and Ё below them, so the
        // descending order is 2, 3, 1, 4. Sorting by the alphabet would give another result.
        QCOMPARE(column(*ds, QStringLiteral("CODE")), (QStringList{"2", "3", "1", "4"}));
        QCOMPARE(ds->field(QStringLiteral("CODE")).toInt(), 2);

        // A filter line between the others; missing lines are added empty.
        ds->close();
        ds->setSelectSqlLine(2, QStringLiteral("where KIND = 1"));
        ds->setSelectSqlLine(4, QStringLiteral("order by CODE desc"));
        QCOMPARE(ds->selectSqlLines(),
                 (QStringList{"select CODE, NAIM, KIND, DT, NOTE", "from GRP", "where KIND = 1", "", "order by CODE desc"}));
        ds->open();
        QCOMPARE(column(*ds, QStringLiteral("CODE")), (QStringList{"3", "1"}));
    }

    // A table view is tied to the dataset in both directions, and rows are edited, left, refused
    // and added through it. After each step the view and the dataset have to stand on the same
    // row.
    void viewEditsThroughTheModel()
    {
        fillGroups();
        auto ds = groups();
        QAbstractItemModelTester tester(ds.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        ds->open();
        // A grid window: the view follows the dataset's current row and the dataset the view's.
        QTableView view;
        view.setModel(ds.get());
        // The two connections call each other: a move on one side comes back from the other. The
        // dataset has to stand this echo without posting twice.
        connect(ds.get(), &DataSet::currentRowChanged, &view, [&](int row) { view.setCurrentIndex(ds->index(row, 1)); });
        connect(view.selectionModel(), &QItemSelectionModel::currentRowChanged, ds.get(),
                [&](const QModelIndex &cur) { ds->setCurrentRow(cur.row()); });
        // Moves the view as a user would, then runs pending events, so that work queued during the
        // move is done before a test looks at the rows.
        auto moveView = [&](int row) {
            view.setCurrentIndex(ds->index(row, 1));
            QCoreApplication::processEvents();
        };
        QSignalSpy changed(ds.get(), &QAbstractItemModel::dataChanged);

        // What a delegate does: setData on a cell of another row moves there and edits it.
        QVERIFY(ds->setData(ds->index(1, 1), QStringLiteral("Волгин")));
        QCOMPARE(ds->currentRow(), 1);
        QCOMPARE(view.currentIndex().row(), 1);
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QVERIFY(changed.count() > 0);
        QCOMPARE(ds->data(ds->index(1, 1)).toString(), QStringLiteral("Волгин"));
        QCOMPARE(ds->data(ds->index(1, 1), Qt::EditRole).toString(), QStringLiteral("Волгин"));
        QVERIFY(!ds->setData(ds->index(1, 5), 1));   // beyond the data columns
        // Leaving the row in the view posts it.
        moveView(3);
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(ds->currentRow(), 3);
        QCOMPARE(committedNaim(2), QStringLiteral("Волгин"));

        // A cell editor closed with Esc (the view's revert) keeps the row as it was typed.
        ds->setData(ds->index(0, 1), QStringLiteral("Забыто"));
        // Views call revert() when a cell editor is given up. Only cancel() throws the row's typed
        // values away.
        ds->revert();
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(ds->data(ds->index(0, 1)).toString(), QStringLiteral("Забыто"));
        ds->cancel();
        QCOMPARE(ds->data(ds->index(0, 1)).toString(), QStringLiteral("Иванов"));

        // A vetoed post keeps the row: the check runs once and the view comes back to it.
        int checks = 0;
        ds->beforePost = [&](DataSet &d) {
            ++checks;
            return !d.field(QStringLiteral("NAIM")).toString().isEmpty();
        };
        // The empty name is accepted into the cell; the check belongs to the post, which comes
        // when the row is left.
        QVERIFY(ds->setData(ds->index(0, 1), QString()));
        moveView(2);
        // One check for one attempt to leave, although bringing the view back to row 0 makes it
        // signal another change of row.
        QCOMPARE(checks, 1);
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(ds->currentRow(), 0);
        QCOMPARE(view.currentIndex().row(), 0);
        QVERIFY(ds->setData(ds->index(0, 1), QStringLiteral("Иванов-Петров")));
        moveView(2);
        QCOMPARE(checks, 2);
        QCOMPARE(ds->currentRow(), 2);
        QCOMPARE(committedNaim(1), QStringLiteral("Иванов-Петров"));

        // A database error on leaving the row propagates (to the program's exception hook)
        // with the view back on the row, which stays in edit.
        QVERIFY(ds->setData(ds->index(2, 1), QStringLiteral("Ёлкин")));
        QVERIFY_THROWS_EXCEPTION(db::Error, moveView(0));
        // The exception left moveView() before it could run the pending events, so they are run
        // here.
        QCoreApplication::processEvents();
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(ds->currentRow(), 2);
        QCOMPARE(view.currentIndex().row(), 2);
        ds->cancel();

        // A new row stays in insert while the view follows it to the new row...
        ds->append();
        QCOMPARE(ds->state(), DataSet::State::Insert);
        // Going to the new row is itself a change of the view's row and must not be taken for
        // leaving it, which would post the row half empty.
        QCOMPARE(view.currentIndex().row(), 4);
        ds->setData(ds->index(4, 1), QStringLiteral("Новиков"));
        // ...and is posted when the user moves the view away from it.
        moveView(0);
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(committedNaim(101), QStringLiteral("Новиков"));

        ds->setReadOnly(true);
        // Read-only shows in three ways: setData() answers false, the cells lose their editable
        // flag, and append() throws.
        QVERIFY(!ds->setData(ds->index(0, 1), QStringLiteral("x")));
        QVERIFY(!(ds->flags(ds->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY_THROWS_EXCEPTION(db::Error, ds->append());
    }
};

// The tests show a QTableView, so the main function has to create a widgets application. The moc
// output is included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstDataSet)
#include "tst_dataset.moc"
