// Brigade memberships, absence types and absences, leave passes and overtime over a real database.
#include "core/Memberships.h"
#include "core/Messages.h"
#include "core/tests/OfficeFixture.h"
#include "schedules/Brigades.h"
#include "schedules/TFCliToBr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

using core::tests::Office;

namespace {

QDate d(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), u"dd.MM.yyyy"_qs);
}

void addEmployee(Office &o, int id, const QString &surname, const QString &tabn, int dep = 1)
{
    o.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, DEPARTMENT_ID, CLI_KIND) "
           "values (:id, :f, 'Иван', 'Петрович', :t, :d, 1)"_qs,
           {{u"id"_qs, id}, {u"f"_qs, surname}, {u"t"_qs, tabn}, {u"d"_qs, dep}});
    o.exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DEPARTMENT_ID) "
           "values (gen_id(GEN_HISTORY, 1), :id, '01.01.2020', :d)"_qs,
           {{u"id"_qs, id}, {u"d"_qs, dep}});
}

void addBrigade(Office &o, int code, const QString &kod, const QString &name, int dep = 1)
{
    o.exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (:c, :k, :n, :d)"_qs,
           {{u"c"_qs, code}, {u"k"_qs, kod}, {u"n"_qs, name}, {u"d"_qs, dep}});
}

int addMembership(Office &o, int brigade, int userId, const QDate &start, const QDate &end = {})
{
    const int code = o.scalar(u"select gen_id(CLI_GEN_BRIG, 1) from RDB$DATABASE"_qs).toInt();
    o.exec(u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START, DATE_END) values (:c, :b, :u, :s, :e)"_qs,
           {{u"c"_qs, code}, {u"b"_qs, brigade}, {u"u"_qs, userId}, {u"s"_qs, start.startOfDay()},
            {u"e"_qs, end.isValid() ? QVariant(end.startOfDay()) : QVariant()}});
    return code;
}

// "brigade:dd.MM.yyyy-dd.MM.yyyy" rows of one employee by start ("*" for an open end).
QStringList rowsOf(Office &o, int userId)
{
    QStringList out;
    for (const auto &p : schedules::brigades::memberships(o.tdb.connection(), userId))
        out << QStringLiteral("%1:%2-%3").arg(p.brigade).arg(p.start.toString(u"dd.MM.yyyy"_qs),
                                                              p.isOpen() ? u"*"_qs : p.end.toString(u"dd.MM.yyyy"_qs));
    return out;
}

} // namespace

class TstSchedDeviations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void brigadeAdd_data();
    void brigadeAdd();
    void brigadeAddIsOneTransaction();
    void brigadeAddToDeletedBrigade();
    void brigadeEdit();
    void brigadeWindowEditRefusedChangesNothing();
};

void TstSchedDeviations::brigadeAdd_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QStringList>("expected");
    // Seed: brigade 1 from 01.03.2026 to 31.08.2026, brigade 2 from 01.09.2026 open.
    QTest::newRow("inside the first one") << d("01.06.2026")
                                          << QStringList{u"1:01.03.2026-31.05.2026"_qs, u"3:01.06.2026-31.08.2026"_qs,
                                                         u"2:01.09.2026-*"_qs};
    QTest::newRow("same day as the first one")
        << d("01.03.2026") << QStringList{u"3:01.03.2026-31.08.2026"_qs, u"2:01.09.2026-*"_qs};
    QTest::newRow("before every membership")
        << d("01.01.2026")
        << QStringList{u"3:01.01.2026-28.02.2026"_qs, u"1:01.03.2026-31.08.2026"_qs, u"2:01.09.2026-*"_qs};
    QTest::newRow("after the start of the open one")
        << d("15.09.2026")
        << QStringList{u"1:01.03.2026-31.08.2026"_qs, u"2:01.09.2026-14.09.2026"_qs, u"3:15.09.2026-*"_qs};
}

void TstSchedDeviations::brigadeAdd()
{
    QFETCH(QDate, from);
    QFETCH(QStringList, expected);
    Office o;
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    addEmployee(o, 11, u"Борисов"_qs, u"2"_qs);
    for (int b = 1; b <= 3; ++b)
        addBrigade(o, b, QString::number(b), u"Бригада "_qs + QString::number(b));
    addMembership(o, 1, 10, d("01.03.2026"), d("31.08.2026"));
    addMembership(o, 2, 10, d("01.09.2026"));
    addMembership(o, 1, 11, d("01.01.2026"));

    int code = 0;
    QCOMPARE(schedules::brigades::addMember(o.tdb.connection(), 3, 10, from, &code),
             schedules::brigades::AddOutcome::Added);
    QVERIFY(code > 0);
    QCOMPARE(rowsOf(o, 10), expected);
    QCOMPARE(core::memberships::firstOverlap(schedules::brigades::memberships(o.tdb.connection(), 10)),
             std::make_pair(-1, -1));
    QCOMPARE(rowsOf(o, 11), QStringList{u"1:01.01.2026-*"_qs});   // nobody else changes
}

void TstSchedDeviations::brigadeAddIsOneTransaction()
{
    Office o;
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    addBrigade(o, 1, u"1"_qs, u"Первая"_qs);
    addBrigade(o, 2, u"2"_qs, u"Вторая"_qs);
    addMembership(o, 1, 10, d("01.03.2026"));
    o.exec(u"create exception E_REFUSED 'refused'"_qs);
    o.exec(u"create trigger T_REFUSE for CLI_IN_BRIG before insert as begin "
           "if (new.COD_BRIG = 2) then exception E_REFUSED; end"_qs);
    QVERIFY_THROWS_EXCEPTION(db::Error, schedules::brigades::addMember(o.tdb.connection(), 2, 10, d("01.06.2026")));
    QCOMPARE(rowsOf(o, 10), QStringList{u"1:01.03.2026-*"_qs});   // not half moved
}

void TstSchedDeviations::brigadeAddToDeletedBrigade()
{
    Office o;
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    addMembership(o, 1, 10, d("01.03.2026"));
    QCOMPARE(schedules::brigades::addMember(o.tdb.connection(), 7, 10, d("01.06.2026")),
             schedules::brigades::AddOutcome::BrigadeGone);
    QCOMPARE(rowsOf(o, 10), QStringList{u"1:01.03.2026-*"_qs});
}

void TstSchedDeviations::brigadeEdit()
{
    Office o;
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    addBrigade(o, 1, u"01"_qs, u"Первая"_qs);
    addBrigade(o, 2, u"02"_qs, u"Вторая"_qs);
    addBrigade(o, 3, u"03"_qs, u"Третья"_qs);
    addMembership(o, 1, 10, d("01.01.2026"));                        // open
    const int closed = addMembership(o, 2, 10, d("01.03.2026"), d("31.03.2026"));
    const int future = addMembership(o, 3, 10, d("01.09.2026"), d("30.09.2026"));
    // (The open row overlaps the others in this seed; only the edited row's own days count.)
    QList<schedules::brigades::Conflict> conflicts;
    using schedules::brigades::EditOutcome;
    const QStringList before = rowsOf(o, 10);

    // Start moved into the closed membership: refused, and the open one is not closed either.
    QCOMPARE(schedules::brigades::editMember(o.tdb.connection(), future, d("15.03.2026"), d("30.09.2026"), &conflicts),
             EditOutcome::Refused);
    QCOMPARE(conflicts.size(), 1);
    QCOMPARE(schedules::brigades::conflictMessage(u"Абрамов Иван Петрович"_qs, conflicts.first()),
             u"Сотрудник Абрамов Иван Петрович c 01.03.2026 по 31.03.2026 записан в бригаду \"02 Вторая\". "
             "Человек не может находиться одновременно в 2-х бригадах. Изменения не принимаются!"_qs);
    QCOMPARE(rowsOf(o, 10), before);

    // End before start: refused.
    QCOMPARE(schedules::brigades::editMember(o.tdb.connection(), closed, d("01.03.2026"), d("28.02.2026")),
             EditOutcome::EndBeforeStart);
    QCOMPARE(rowsOf(o, 10), before);

    // Gone meanwhile.
    QCOMPARE(schedules::brigades::editMember(o.tdb.connection(), 9999, d("01.03.2026"), {}), EditOutcome::RowGone);

    // A start after the open one's start closes it the day before, in the same transaction.
    o.exec(u"delete from CLI_IN_BRIG where CODE = :c"_qs, {{u"c"_qs, closed}});
    QCOMPARE(schedules::brigades::editMember(o.tdb.connection(), future, d("01.08.2026"), {}), EditOutcome::Saved);
    QCOMPARE(rowsOf(o, 10), (QStringList{u"1:01.01.2026-31.07.2026"_qs, u"3:01.08.2026-*"_qs}));
}

void TstSchedDeviations::brigadeWindowEditRefusedChangesNothing()
{
    Office o;
    o.addDepartment(1, u"Цех"_qs);
    addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    addBrigade(o, 1, u"01"_qs, u"Первая"_qs);
    addBrigade(o, 2, u"02"_qs, u"Вторая"_qs);
    addMembership(o, 1, 10, d("01.01.2020"), d("31.12.2020"));
    addMembership(o, 2, 10, d("01.01.2021"));
    core::MessageScript script;
    TFCliToBr w;
    w.setDepartment(1);
    w.setBrigade(2);
    w.ChNow->setChecked(false);
    w.ComboBrigChange();
    QCOMPARE(w.QBrig->recordCount(), 1);
    // The end typed before the start is refused and stays in edit.
    w.QBrig->setField(u"DATE_END"_qs, QDateTime(d("01.01.2020").startOfDay()));
    QVERIFY(!w.QBrig->post());
    QCOMPARE(script.shown().size(), 1);
    w.QBrig->cancel();
    // A start inside the other brigade's days: messages, dates back, nothing written.
    w.QBrig->setField(u"DATE_START"_qs, QDateTime(d("01.06.2020").startOfDay()));
    QVERIFY(!w.QBrig->post());
    QVERIFY(script.texts().last().contains(u"записан в бригаду \"01 Первая\""_qs));
    QCOMPARE(w.QBrig->field(u"DATE_START"_qs).toDateTime().date(), d("01.01.2021"));
    QCOMPARE(rowsOf(o, 10), (QStringList{u"1:01.01.2020-31.12.2020"_qs, u"2:01.01.2021-*"_qs}));
    // A good edit is stored.
    w.QBrig->setField(u"DATE_START"_qs, QDateTime(d("01.02.2021").startOfDay()));
    QVERIFY(w.QBrig->post());
    QCOMPARE(rowsOf(o, 10), (QStringList{u"1:01.01.2020-31.12.2020"_qs, u"2:01.02.2021-*"_qs}));
}

QTEST_MAIN(TstSchedDeviations)
#include "tst_sched_deviations.moc"
