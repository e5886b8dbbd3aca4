// The employee lists of the schedule windows build full names from the parts an employee has:
// one without a patronymic (NULL in the database) still shows his surname and name.
#include "common/widgets/Messages.h"
#include "core/tests/OfficeFixture.h"
#include "db/DataSet.h"
#include "db/FullName.h"
#include "schedules/TFBrigade.h"
#include "schedules/TFCliGr.h"
#include "schedules/TFCliToBr.h"
#include "schedules/TFGraf.h"

#include <QtTest>

using core::tests::Office;

// Checks the SQL name expression from db::fullNameSql in two ways: directly over a PERSONNEL row
// with missing parts, then through the SELECT statements of four schedule windows. Each test
// builds its own Office fixture and reads back the rows it inserted there. The window test takes
// just the SQL text from a window's data set and runs it on the fixture's connection, so it
// depends on the statement and its parameter names, not on how the window behaves.
class TstSchedFullNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helperCoalescesEachPart_data();
    void helperCoalescesEachPart();
    void windowListsShowPartialNames();
};

void TstSchedFullNames::helperCoalescesEachPart_data()
{
    QTest::addColumn<QVariant>("surname");
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("patronymic");
    QTest::addColumn<QString>("shown");
    QTest::newRow("every part") << QVariant(u"Иванов"_qs) << QVariant(u"Иван"_qs) << QVariant(u"Петрович"_qs)
                                << u"Иванов Иван Петрович"_qs;
    // A missing part turns into an empty string while both separators stay: one trailing space
    // here, two after the surname in the next row.
    QTest::newRow("no patronymic") << QVariant(u"Иванов"_qs) << QVariant(u"Иван"_qs) << QVariant() << u"Иванов Иван "_qs;
    QTest::newRow("surname only") << QVariant(u"Иванов"_qs) << QVariant() << QVariant() << u"Иванов  "_qs;
}

void TstSchedFullNames::helperCoalescesEachPart()
{
    QFETCH(QVariant, surname);
    QFETCH(QVariant, name);
    QFETCH(QVariant, patronymic);
    QFETCH(QString, shown);
    Office o;
    o.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN) values (7, :f, :s, :m, 'T7')"_qs,
           {{u"f"_qs, surname}, {u"s"_qs, name}, {u"m"_qs, patronymic}});
    // The expression has to work both with a table alias and with bare column names, so the same
    // row is read each way.
    QCOMPARE(o.scalar(u"select "_qs + db::fullNameSql(u"p"_qs) + u" from PERSONNEL p where p.USER_ID = 7"_qs).toString(),
             shown);
    QCOMPARE(o.scalar(u"select "_qs + db::fullNameSql() + u" from PERSONNEL where USER_ID = 7"_qs).toString(), shown);
}

// Each window's statement as it declares it, run with the employee's department, group and
// brigade: the name column holds "Иванов Иван ".
void TstSchedFullNames::windowListsShowPartialNames()
{
    Office o;
    o.addDepartment(1, u"Цех"_qs);
    o.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, DEPARTMENT_ID, CLI_KIND) "
           "values (10, 'Иванов', 'Иван', null, 'T10', 1, 1)"_qs);
    // The history starts in 2020, before the 2024 dates bound below, so a statement that filters
    // by date can still find the employee.
    o.exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DEPARTMENT_ID) values (1, 10, '01.01.2020', 1)"_qs);
    o.exec(u"insert into CLIGROUP (CODE, NAIM) values (1, 'Смена А')"_qs);
    o.exec(u"insert into CLI_IN_GR (COD_GR, USER_ID) values (1, 10)"_qs);
    o.exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (1, 'Б1', 'Бригада', 1)"_qs);
    o.exec(u"insert into CLI_IN_BRIG (CODE, USER_ID, COD_BRIG, DATE_START) values (1, 10, 1, '01.01.2020')"_qs);
    core::MessageScript script;

    // Keys are upper case because fioOf upper-cases a statement's parameter names before the
    // lookup.
    const QHash<QString, QVariant> values{
        {u"PGR"_qs, 1}, {u"PBR"_qs, 1}, {u"PDEP"_qs, 1}, {u"PD1"_qs, QDateTime(QDate(2024, 1, 1), QTime(0, 0))},
        {u"PDT"_qs, QDateTime(QDate(2024, 1, 1), QTime(0, 0))}, {u"PD2"_qs, QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        {u"PDB"_qs, QDateTime(QDate(2024, 1, 1), QTime(0, 0))}, {u"PDE"_qs, QDateTime(QDate(2024, 12, 31), QTime(0, 0))}};
    auto fioOf = [&](const db::DataSet *ds) -> QString {
        db::Transaction tr(o.tdb.connection(), db::TransactionParams::reading());
        db::Query q(o.tdb.connection(), tr, ds->selectSql());
        for (const QString &p : q.paramNames()) {
            // Returning this text makes the comparison fail with the parameter's name in its
            // output, instead of running the statement with a value unset.
            if (!values.contains(p.toUpper()))
                return u"unknown parameter "_qs + p;
            q.setParam(p, values.value(p.toUpper()));
        }
        q.exec();
        QStringList names;
        while (q.next())
            names << q.value(u"FIO"_qs).toString();
        // No row gives an empty string and two rows give a text with "|", so equality with one
        // name also proves that exactly one row came back.
        return names.join(u'|');
    };

    const QString shown = u"Иванов Иван "_qs;
    TFCliGr groups;
    QCOMPARE(fioOf(groups.QStGr), shown);
    TFBrigade brigades;
    QCOMPARE(fioOf(brigades.QStBrig), shown);
    TFCliToBr members;
    // This window has two lists, and the employee must come out of both.
    QCOMPARE(fioOf(members.QStDep), shown);
    QCOMPARE(fioOf(members.QBrig), shown);
    TFGraf browser;
    QCOMPARE(fioOf(browser.QSotr), shown);
}

QTEST_MAIN(TstSchedFullNames)
#include "tst_sched_fullnames.moc"
