/*
 * Fills a fresh test database with people, brigades, department structure and templates through
 * plain SQL. People, brigades and templates take their codes from the caller, so a test can refer
 * to its rows by known numbers, and a code must not repeat within one database. The rows build on
 * one another: employment and brigade membership refer to a person, and addTemplate writes a
 * template, its shift and the shift's cycle rows together. count then reads results back.
 */
#pragma once

// Rows the schedule tests seed into a fresh database.
#include "core/tests/OfficeFixture.h"
#include "db/Transaction.h"

#include <QDate>
#include <QDateTime>

namespace schedtest {

using core::tests::Office;

// The tab number and surname follow from the id, so tests can predict them: id 3 gives 1003 and
// "Сотрудник3". An invalid `to` is stored as null, which is an employment without an end.
inline void addEmployee(Office &o, int id, int dep, const QDate &from, const QDate &to = {})
{
    o.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID, TABN, CLI_KIND) "
           u"values (:pId, :pF, 'Иван', 'Иванович', :pDep, :pTabn, 1)"_qs,
           {{u"pId"_qs, id}, {u"pF"_qs, QString(u"Сотрудник" + QString::number(id))}, {u"pDep"_qs, dep},
            {u"pTabn"_qs, QString::number(1000 + id)}});
    o.exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DATE_END, DEPARTMENT_ID) "
           u"values (gen_id(GEN_HISTORY, 1), :pId, :pD1, :pD2, :pDep)"_qs,
           {{u"pId"_qs, id}, {u"pD1"_qs, from}, {u"pD2"_qs, to.isValid() ? QVariant(to) : QVariant()}, {u"pDep"_qs, dep}});
}

// A person "<surname> Иван Петрович" of department `dep`, without a period of employment.
inline void addPerson(Office &o, int id, const QString &surname, const QString &tabn, int dep = 1)
{
    o.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, DEPARTMENT_ID, CLI_KIND) "
           "values (:id, :f, 'Иван', 'Петрович', :t, :d, 1)"_qs,
           {{u"id"_qs, id}, {u"f"_qs, surname}, {u"t"_qs, tabn}, {u"d"_qs, dep}});
}

// The same person employed in `dep` since 01.01.2020.
inline void addEmployee(Office &o, int id, const QString &surname, const QString &tabn, int dep = 1)
{
    // The person goes in first because the employment row refers to it by USER_ID.
    addPerson(o, id, surname, tabn, dep);
    o.exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DEPARTMENT_ID) "
           "values (gen_id(GEN_HISTORY, 1), :id, '01.01.2020', :d)"_qs,
           {{u"id"_qs, id}, {u"d"_qs, dep}});
}

inline void addBrigade(Office &o, int code, const QString &kod, const QString &name, int dep = 1)
{
    o.exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (:c, :k, :n, :d)"_qs,
           {{u"c"_qs, code}, {u"k"_qs, kod}, {u"n"_qs, name}, {u"d"_qs, dep}});
}

// A brigade membership from `start` to `end` (open when `end` is null). Returns its code.
inline int addMembership(Office &o, int brigade, int userId, const QDate &start, const QDate &end = {})
{
    // The code is drawn before the insert so that it can be returned to the caller.
    const int code = o.scalar(u"select gen_id(CLI_GEN_BRIG, 1) from RDB$DATABASE"_qs).toInt();
    o.exec(u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START, DATE_END) values (:c, :b, :u, :s, :e)"_qs,
           {{u"c"_qs, code}, {u"b"_qs, brigade}, {u"u"_qs, userId}, {u"s"_qs, start.startOfDay()},
            {u"e"_qs, end.isValid() ? QVariant(end.startOfDay()) : QVariant()}});
    return code;
}

// Makes the database refuse some writes: the exception E_REFUSED and `trigger`, which raises it.
inline void refuseWhen(Office &o, const QString &trigger)
{
    db::Connection &c = o.tdb.connection();
    db::Transaction tr(c);
    tr.start();
    c.executeImmediate(u"create exception E_REFUSED 'refused'"_qs, tr);
    tr.commit();
    // A second transaction: the exception is committed before the trigger that names it is
    // created. E_REFUSED can be created once, so call this once per database.
    tr.start();
    c.executeImmediate(trigger, tr);
    tr.commit();
}

inline void addStructure(Office &o, int child, int parent, int pos)
{
    o.exec(u"insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (:pC, :pP, :pPos)"_qs,
           {{u"pC"_qs, child}, {u"pP"_qs, parent}, {u"pPos"_qs, pos}});
}

// A template with one shift of `period` cycle rows: working days 08:00 for 9 hours with lunch
// 12:00..13:00, except the rows listed as days off. Returns the shift's code.
inline int addTemplate(Office &o, int code, int period, const QList<int> &daysOff = {}, int tol = 10)
{
    o.exec(u"insert into SHABL (CODE, NAIM_K, PERIOD, R_IN, P_IN, R_OUT, P_OUT, MAX_AB) "
           u"values (:pC, :pN, :pP, :pT, :pT, :pT, :pT, :pT)"_qs,
           {{u"pC"_qs, code}, {u"pN"_qs, QString(u"Шаблон " + QString::number(code))}, {u"pP"_qs, period}, {u"pT"_qs, tol}});
    // Template 1 gets shift 10 and template 2 shift 20, so shifts of different templates do not
    // collide.
    const int shift = code * 10;
    o.exec(u"insert into SMENA (CODE, NAIM_K, COD_SH, FLOAT_DIN) values (:pC, 'Дневная', :pSh, 0)"_qs,
           {{u"pC"_qs, shift}, {u"pSh"_qs, code}});
    for (int n = 1; n <= period; ++n) {
        const bool off = daysOff.contains(n);
        // Clock times and durations are both stored on the zero date 30.12.1899; a day off has
        // 00:00 in all four columns.
        const QDate z(1899, 12, 30);
        o.exec(u"insert into SH_FIELD (CODE, COD_SMEN, NPP, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2) "
               u"values (gen_id(SHF_GEN, 1), :pS, :pN, :pI, :pA, :pD1, :pD2)"_qs,
               {{u"pS"_qs, shift}, {u"pN"_qs, n}, {u"pI"_qs, QDateTime(z, off ? QTime(0, 0) : QTime(8, 0))},
                {u"pA"_qs, QDateTime(z, off ? QTime(0, 0) : QTime(9, 0))},
                {u"pD1"_qs, QDateTime(z, off ? QTime(0, 0) : QTime(12, 0))},
                {u"pD2"_qs, QDateTime(z, off ? QTime(0, 0) : QTime(13, 0))}});
    }
    return shift;
}

// Also serves for single values such as a CODE; a null result converts to 0.
inline int count(Office &o, const QString &sql, const QVariantMap &params = {})
{
    return o.scalar(sql, params).toInt();
}

} // namespace schedtest
