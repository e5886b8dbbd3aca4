// The data module's card, history, brigade and group lookups and the datasets it keeps for
// other callers on a small database, each opened with its parameters.
#include "OfficeFixture.h"
#include "db/DataSet.h"

#include <QtTest>

using core::tests::Office;

namespace {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

// Opens `ds` with `params` and returns the values of `field` of every row, in order.
QVariantList column(db::DataSet *ds, const QVariantMap &params, const QString &field)
{
    // The tests open the same dataset again with other parameters, so the result of the previous
    // call is closed before the new values are set.
    ds->close();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        ds->setParam(it.key(), it.value());
    ds->open();
    QVariantList out;
    for (int row = 0; row < ds->recordCount(); ++row)
        out << ds->fieldAt(row, field);
    // The dataset stays open on return. Callers rely on this to read further fields of the same
    // rows with field() and fieldAt().
    return out;
}

// Builds the expected side of a comparison with column(). Lists compare element by element, so
// both the order and the number of rows count: ints({5, 1}) does not match rows 1, 5.
QVariantList ints(std::initializer_list<int> v)
{
    QVariantList out;
    for (int i : v)
        out << i;
    return out;
}

} // namespace

// Each test gets a newly built Office filled by seed(), so rows that one test adds, such as the
// absences, do not reach the next. The expected values below follow from the rows and dates in
// seed(); a changed date there can move a period into or out of several queries.
class TstOfficeDatasets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void cards();
    void serviceHistory();
    void brigadesAndGroups();
    void templateAndAbsence();

private:
    void seed();
    // Owns the fixture from init() to cleanup(). The `dm` pointers in the tests are borrowed from
    // it and are valid for that time.
    std::unique_ptr<Office> o;
};

void TstOfficeDatasets::init()
{
    o = std::make_unique<Office>();
    seed();
}

void TstOfficeDatasets::cleanup()
{
    o.reset();
}

// Two departments, two jobs; employees 100 (staff, holds card 500 and before it card 501),
// 101 (kind 0) and 102 (in department 1 long ago only).
void TstOfficeDatasets::seed()
{
    o->addDepartment(1, u"Цех 1"_qs);
    o->addDepartment(2, u"Цех 2"_qs);
    o->exec(u"insert into PROFESSION (PROFESSION_ID, NAME, FULL_NAME) values (10, 'Токарь', 'Токарь 5 разряда')"_qs);
    o->exec(u"insert into PROFESSION (PROFESSION_ID, NAME, FULL_NAME) values (11, 'Слесарь', 'Слесарь-ремонтник')"_qs);
    const QString person = u"insert into PERSONNEL (USER_ID, INDICATION, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID, "
                           "PROFESSION_ID, TABN, CLI_KIND, CLI_N, CARD_STS, NUM, VIP) "
                           "values (:id, '1', :f, :s, :m, :dep, :job, :tabn, :kind, :cli, :sts, :num, '0')"_qs;
    // Department 2 and job 11 agree with the open history row (code 2). Department 1 is found for
    // 100 in the older history rows alone.
    o->exec(person, {{u"id"_qs, 100}, {u"f"_qs, u"Иванов"_qs}, {u"s"_qs, u"Пётр"_qs}, {u"m"_qs, u"Ильич"_qs},
                     {u"dep"_qs, 2}, {u"job"_qs, 11}, {u"tabn"_qs, u"T100"_qs}, {u"kind"_qs, 1},
                     {u"cli"_qs, 500}, {u"sts"_qs, 1}, {u"num"_qs, u"N100"_qs}});
    o->exec(person, {{u"id"_qs, 101}, {u"f"_qs, u"Абрамов"_qs}, {u"s"_qs, u"Олег"_qs}, {u"m"_qs, u"Петрович"_qs},
                     {u"dep"_qs, 1}, {u"job"_qs, 10}, {u"tabn"_qs, u"T101"_qs}, {u"kind"_qs, 0},
                     {u"cli"_qs, QVariant()}, {u"sts"_qs, 0}, {u"num"_qs, QVariant()}});
    // Of kind 1 like 100, so in the staff query by department it is the dates of 102 that leave
    // him out, not the kind.
    o->exec(person, {{u"id"_qs, 102}, {u"f"_qs, u"Сидоров"_qs}, {u"s"_qs, u"Иван"_qs}, {u"m"_qs, u"Ильич"_qs},
                     {u"dep"_qs, 1}, {u"job"_qs, 10}, {u"tabn"_qs, u"T102"_qs}, {u"kind"_qs, 1},
                     {u"cli"_qs, QVariant()}, {u"sts"_qs, 0}, {u"num"_qs, QVariant()}});

    const QString card = u"insert into CLITAB (N, CODE, NUM_KD, LEVEL_KD, NUMBER_, F_NAME, JOB, CLI_KIND) "
                         "values (:n, :code, :hex, :lvl, :num, :f, :job, 1)"_qs;
    // NUM_KD holds CODE as eight hexadecimal digits: 123456 is 0001E240, and 999 on the next card
    // is 000003E7.
    o->exec(card, {{u"n"_qs, 500}, {u"code"_qs, 123456}, {u"hex"_qs, u"0001E240"_qs}, {u"lvl"_qs, 5},
                   {u"num"_qs, u"77"_qs}, {u"f"_qs, u"Иванов"_qs}, {u"job"_qs, u"Слесарь"_qs}});
    o->exec(card, {{u"n"_qs, 501}, {u"code"_qs, 999}, {u"hex"_qs, u"000003E7"_qs}, {u"lvl"_qs, 32},
                   {u"num"_qs, u"78"_qs}, {u"f"_qs, u"Свободная карта"_qs}, {u"job"_qs, QString()}});
    o->exec(u"insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (500, :t)"_qs,
            {{u"t"_qs, QDateTime(d(2025, 12, 31), QTime(23, 59, 59))}});
    const QString hist = u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, DATE_END, CARD_STS) "
                         "values (:id, 100, :cli, :d1, :d2, :sts)"_qs;
    o->exec(hist, {{u"id"_qs, 1}, {u"cli"_qs, 501}, {u"d1"_qs, d(2024, 1, 1)}, {u"d2"_qs, d(2024, 3, 31)}, {u"sts"_qs, 1}});
    // A null DATE_END is a period that still runs.
    o->exec(hist, {{u"id"_qs, 2}, {u"cli"_qs, 500}, {u"d1"_qs, d(2024, 4, 1)}, {u"d2"_qs, QVariant()}, {u"sts"_qs, 1}});
    // A blocked period is not a period of holding an issued pass.
    o->exec(hist, {{u"id"_qs, 3}, {u"cli"_qs, 501}, {u"d1"_qs, d(2024, 4, 1)}, {u"d2"_qs, d(2024, 4, 10)}, {u"sts"_qs, 2}});
    // The length is given, so exactly these 7 bytes are stored: the two escaped ones and the five
    // letters. The escape \xD8 ends before "p", which is not a hexadecimal digit.
    o->exec(u"insert into PERSONNEL_PHOTOS (USER_ID, PHOTO) values (100, :p)"_qs,
            {{u"p"_qs, QByteArray("\xFF\xD8photo", 7)}});

    const QString ph = u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DATE_END, DEPARTMENT_ID, PROFESSION_ID) "
                       "values (:c, :u, :d1, :d2, :dep, :job)"_qs;
    // The periods of 100 adjoin without a gap: this one ends on 29 February 2024 and the next
    // starts on 1 March. Queries around that date show whether the ends are counted.
    o->exec(ph, {{u"c"_qs, 1}, {u"u"_qs, 100}, {u"d1"_qs, d(2023, 1, 1)}, {u"d2"_qs, d(2024, 2, 29)}, {u"dep"_qs, 1}, {u"job"_qs, 10}});
    o->exec(ph, {{u"c"_qs, 2}, {u"u"_qs, 100}, {u"d1"_qs, d(2024, 3, 1)}, {u"d2"_qs, QVariant()}, {u"dep"_qs, 2}, {u"job"_qs, 11}});
    // The highest code of 100 has the earliest dates, so a result sorted by code (1, 2, 5) can be
    // told from one sorted by start date (5, 1, 2).
    o->exec(ph, {{u"c"_qs, 5}, {u"u"_qs, 100}, {u"d1"_qs, d(2022, 1, 1)}, {u"d2"_qs, d(2022, 12, 31)}, {u"dep"_qs, 1}, {u"job"_qs, 10}});
    o->exec(ph, {{u"c"_qs, 3}, {u"u"_qs, 101}, {u"d1"_qs, d(2024, 1, 1)}, {u"d2"_qs, QVariant()}, {u"dep"_qs, 1}, {u"job"_qs, 10}});
    o->exec(u"set generator GEN_HISTORY to 100"_qs);   // past the codes given here
    o->exec(ph, {{u"c"_qs, 4}, {u"u"_qs, 102}, {u"d1"_qs, d(2020, 1, 1)}, {u"d2"_qs, d(2020, 12, 31)}, {u"dep"_qs, 1}, {u"job"_qs, 10}});

    o->exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (7, 'Б1', 'Первая', 1)"_qs);
    o->exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (8, 'Б2', 'Вторая', 2)"_qs);
    const QString memb = u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START, DATE_END) "
                         "values (:c, :b, :u, :d1, :d2)"_qs;
    // The move from brigade 7 to brigade 8 falls on the same dates as the change of department in
    // the history.
    o->exec(memb, {{u"c"_qs, 1}, {u"b"_qs, 7}, {u"u"_qs, 100}, {u"d1"_qs, d(2023, 1, 1)}, {u"d2"_qs, d(2024, 2, 29)}});
    o->exec(memb, {{u"c"_qs, 2}, {u"b"_qs, 8}, {u"u"_qs, 100}, {u"d1"_qs, d(2024, 3, 1)}, {u"d2"_qs, QVariant()}});
    o->exec(memb, {{u"c"_qs, 3}, {u"b"_qs, 7}, {u"u"_qs, 101}, {u"d1"_qs, d(2024, 6, 1)}, {u"d2"_qs, QVariant()}});

    o->exec(u"insert into CLIGROUP (CODE, NAIM) values (3, 'Смена А')"_qs);
    o->exec(u"insert into CLI_IN_GR (USER_ID, COD_GR) values (100, 3)"_qs);
    o->exec(u"insert into CLI_IN_GR (USER_ID, COD_GR) values (101, 3)"_qs);
    // Another group, so that the list of group 3 has someone to leave out.
    o->exec(u"insert into CLI_IN_GR (USER_ID, COD_GR) values (102, 4)"_qs);
}

void TstOfficeDatasets::cards()
{
    TMainDM *dm = o->dm.get();
    QCOMPARE(column(dm->QExpire, {{u"pCLI_N"_qs, 500}}, u"EXPDATETIME"_qs),
             QVariantList{QDateTime(d(2025, 12, 31), QTime(23, 59, 59))});
    QCOMPARE(column(dm->QPPhoto, {{u"pID"_qs, 100}}, u"PHOTO"_qs), QVariantList{QByteArray("\xFF\xD8photo", 7)});
    // An employee without a photo gives no row at all, not a row with a null value.
    QVERIFY(column(dm->QPPhoto, {{u"pID"_qs, 101}}, u"PHOTO"_qs).isEmpty());

    // The issued passes an employee held in a period: status 1 only, open ends included,
    // both ends of the period counted.
    auto held = [dm](QDate from, QDate to) {
        return column(dm->QFCard, {{u"puser"_qs, 100}, {u"pd1"_qs, from}, {u"pd2"_qs, to}}, u"CLI_N"_qs);
    };
    // Card 501 was held until 31 March and card 500 began on 1 April, so February finds 501 alone.
    QCOMPARE(held(d(2024, 2, 1), d(2024, 2, 28)), ints({501}));
    // The period touches the last day of 501 and the first day of 500, and both count. The older
    // pass comes first although its number is higher.
    QCOMPARE(held(d(2024, 3, 31), d(2024, 4, 1)), ints({501, 500}));
    // The status 2 row of card 501 covers 1 to 10 April, so 501 would show up here if the status
    // were ignored.
    QCOMPARE(held(d(2024, 4, 2), d(2024, 4, 9)), ints({500}));
    QVERIFY(held(d(2023, 1, 1), d(2023, 12, 31)).isEmpty());
}

void TstOfficeDatasets::serviceHistory()
{
    TMainDM *dm = o->dm.get();
    auto periods = [dm](QDate from, QDate to) {
        return column(dm->QFindStPos, {{u"pID"_qs, 100}, {u"pD1"_qs, from}, {u"pD2"_qs, to}}, u"CODE"_qs);
    };
    // Code 1 ends on 29 February and code 2 starts on 1 March, so both overlap the period; code 5
    // ended in 2022.
    QCOMPARE(periods(d(2024, 2, 1), d(2024, 3, 31)), ints({1, 2}));
    // Row 1 is the second period, code 2, with the department and job of that time.
    QCOMPARE(dm->QFindStPos->fieldAt(1, u"DEPARTMENT_ID"_qs).toInt(), 2);
    QCOMPARE(dm->QFindStPos->fieldAt(1, u"PROFESSION_ID"_qs).toInt(), 11);
    // One day after the end of code 1, which therefore drops out.
    QCOMPARE(periods(d(2024, 3, 1), d(2030, 1, 1)), ints({2}));
    // Code 1 starts on the last day asked for and is still found. Code 5 goes before it by its
    // start date.
    QCOMPARE(periods(d(2021, 1, 1), d(2023, 1, 1)), ints({5, 1}));

    // Staff only (101 is of kind 0), one row a person.
    QCOMPARE(column(dm->QStFromDep, {{u"pDep"_qs, 1}, {u"pDb"_qs, d(2022, 6, 1)}, {u"pDe"_qs, d(2024, 12, 31)}},
                    u"USER_ID"_qs),
             ints({100}));
    QCOMPARE(dm->QStFromDep->field(u"FIO"_qs).toString(), u"Иванов Пётр Ильич"_qs);

    QCOMPARE(column(dm->QHistUser, {{u"pID"_qs, 100}}, u"CODE"_qs), ints({5, 1, 2}));
    QCOMPARE(column(dm->QFCliKind, {{u"pID"_qs, 101}}, u"CLI_KIND"_qs), ints({0}));
}

void TstOfficeDatasets::brigadesAndGroups()
{
    TMainDM *dm = o->dm.get();
    // Brigade 7 was left on 29 February and brigade 8 joined on 1 March, so the period meets both
    // memberships, in order of their start.
    QCOMPARE(column(dm->QCliBrigNow, {{u"pID"_qs, 100}, {u"pD1"_qs, d(2024, 2, 1)}, {u"pD2"_qs, d(2024, 3, 31)}},
                    u"COD_BRIG"_qs),
             ints({7, 8}));
    // field() reads the current row, so the cursor goes to the membership in brigade 8 before the
    // checks below.
    dm->QCliBrigNow->last();
    QCOMPARE(dm->QCliBrigNow->field(u"KOD"_qs).toString(), u"Б2"_qs);
    QCOMPARE(dm->QCliBrigNow->field(u"NAIM"_qs).toString(), u"Вторая"_qs);
    QCOMPARE(dm->QCliBrigNow->field(u"COD_DEP"_qs).toInt(), 2);
    QVERIFY(dm->QCliBrigNow->field(u"DATE_END"_qs).isNull());

    // Brigade 7 in the first half of 2024: 100 until February; 101 only from June.
    QCOMPARE(column(dm->QCliBrig, {{u"pBrig"_qs, 7}, {u"pD1"_qs, d(2024, 1, 1)}, {u"pD2"_qs, d(2024, 5, 31)}},
                    u"USER_ID"_qs),
             ints({100}));
    // One day more than above takes in 1 June, the first day of 101 in the brigade.
    QCOMPARE(column(dm->QCliBrig, {{u"pBrig"_qs, 7}, {u"pD1"_qs, d(2024, 1, 1)}, {u"pD2"_qs, d(2024, 6, 1)}},
                    u"USER_ID"_qs),
             ints({100, 101}));

    // Sorted by name and not by number, so 101 stands before 100. Unlike the staff query by
    // department, this list keeps people of kind 0.
    QCOMPARE(column(dm->QCliInGr, {{u"pGr"_qs, 3}}, u"FIO"_qs),
             (QVariantList{u"Абрамов Олег Петрович"_qs, u"Иванов Пётр Ильич"_qs}));
    QCOMPARE(dm->QCliInGr->fieldAt(0, u"CLI_KIND"_qs).toInt(), 0);
    QCOMPARE(dm->QCliInGr->fieldAt(0, u"COD_GR"_qs).toInt(), 3);
}

void TstOfficeDatasets::templateAndAbsence()
{
    TMainDM *dm = o->dm.get();
    o->exec(u"insert into SHABL (CODE, NAIM_K, PERIOD) values (40, 'Пятидневка', 7)"_qs);
    QCOMPARE(column(dm->QShabl, {{u"pCode"_qs, 40}}, u"NAIM_K"_qs), QVariantList{u"Пятидневка"_qs});
    QCOMPARE(dm->QShabl->field(u"PERIOD"_qs).toInt(), 7);

    o->exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D) values (901, 'Отп', 'Отпуск')"_qs);
    o->exec(u"insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N, DAT_K) values (1, 100, 901, :a, :b)"_qs,
            {{u"a"_qs, d(2024, 7, 1)}, {u"b"_qs, d(2024, 7, 14)}});
    // DAT_K is left out, which makes this absence open-ended.
    o->exec(u"insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N) values (2, 101, 901, :a)"_qs,
            {{u"a"_qs, d(2024, 7, 1)}});
    auto absent = [dm](int id, QDate on) {
        return column(dm->QAb, {{u"pID"_qs, id}, {u"pD"_qs, on}}, u"COD_ABS"_qs);
    };
    // The last day of the absence, 14 July, still counts; the 15th, checked below, does not.
    QCOMPARE(absent(100, d(2024, 7, 14)), ints({901}));
    // The short name comes from the TIPE_ABS row with code 901, as the ABSENCE row holds just the
    // code.
    QCOMPARE(dm->QAb->field(u"NAIM_K"_qs).toString(), u"Отп"_qs);
    QVERIFY(absent(100, d(2024, 7, 15)).isEmpty());
    QCOMPARE(absent(101, d(2030, 1, 1)), ints({901}));   // no end: still absent
}

QTEST_MAIN(TstOfficeDatasets)
#include "tst_office_datasets.moc"
