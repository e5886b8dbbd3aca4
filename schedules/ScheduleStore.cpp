/*
 * Runs the SQL that moves schedule data between the database and plain structs: templates with
 * their shifts and cycle rows, the calendar, saved months, and the day rows a session keeps in
 * BUFER. The functions work inside the transaction handed to them, except writeGeneration, which
 * opens two of its own and commits each. Day rows from BUFER and TIMETABLE pass through one reader
 * that takes columns by position, so their select lists must agree. Database errors travel up to
 * the caller; only the name cache swallows them.
 */
#include "schedules/ScheduleStore.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

namespace schedules::store {

namespace {

// After this a null column and a stored 0 can no longer be told apart.
int intOf(const QVariant &v)
{
    return v.isNull() ? 0 : v.toInt();
}

// Takes four neighbouring columns starting at first, so a select list must keep TIME_I, TIME_ALL,
// TIME_DIN1, TIME_DIN2 together and in this order. With first = 1 it reads columns 1 to 4.
DayTimes timesOf(const db::Query &q, int first)
{
    return {minuteOfDay(q.value(first)), minuteOfDay(q.value(first + 1)), minuteOfDay(q.value(first + 2)),
            minuteOfDay(q.value(first + 3))};
}

// Takes five neighbouring columns in the order R_IN, P_IN, R_OUT, P_OUT, MAX_AB. Day rows pass
// first = 5 and so use columns 5 to 9; the template row passes 3 and uses 3 to 7.
Tolerances tolOf(const db::Query &q, int first)
{
    return {intOf(q.value(first)), intOf(q.value(first + 1)), intOf(q.value(first + 2)), intOf(q.value(first + 3)),
            intOf(q.value(first + 4))};
}

// Columns: DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, P_OUT, MAX_AB, COD_SMEN
DayRows readRows(db::Query &q)
{
    // The caller must have bound the parameters already; the query is executed and closed here.
    q.exec();
    DayRows rows;
    while (q.next()) {
        DayRow r;
        r.dat = q.value(0).toDateTime().date();
        r.times = timesOf(q, 1);
        r.tol = tolOf(q, 5);
        r.codSmen = intOf(q.value(10));
        rows.append(r);
    }
    q.close();
    return rows;
}

} // namespace

TemplateInfo loadTemplate(db::Connection &conn, db::Transaction &tr, int templateCode)
{
    // The column order matters: tolOf reads five columns from position 3 on.
    db::Query q(conn, tr,
                QStringLiteral("select CODE, NAIM_K, PERIOD, R_IN, P_IN, R_OUT, P_OUT, MAX_AB from SHABL "
                               "where CODE = :pCode"));
    q.setParam(QStringLiteral("pCode"), templateCode);
    q.exec();
    TemplateInfo t;
    if (q.next()) {
        t.code = q.value(0).toInt();
        t.name = q.value(1).toString();
        t.period = intOf(q.value(2));
        t.tol = tolOf(q, 3);
    }
    q.close();
    return t;
}

QVector<GenShift> loadShifts(db::Connection &conn, db::Transaction &tr, int templateCode)
{
    QVector<GenShift> shifts;
    {
        // CODE as the second sort key gives shifts of the same name a fixed order.
        db::Query q(conn, tr, QStringLiteral("select CODE, NAIM_K from SMENA where COD_SH = :pSh order by NAIM_K, CODE"));
        q.setParam(QStringLiteral("pSh"), templateCode);
        q.exec();
        while (q.next())
            shifts.append(GenShift{q.value(0).toInt(), {}, q.value(1).toString()});
        q.close();
    }
    // One statement serves all the shifts: each turn binds another code, and the close at the end
    // of the turn releases the cursor before the next exec. A template without shifts never
    // executes it.
    db::Query f(conn, tr,
                QStringLiteral("select NPP, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2 from SH_FIELD "
                               "where COD_SMEN = :pSm order by NPP"));
    for (GenShift &s : shifts) {
        f.setParam(QStringLiteral("pSm"), s.code);
        f.exec();
        while (f.next())
            s.rows.append(CycleRow{intOf(f.value(0)), timesOf(f, 1)});
        f.close();
    }
    return shifts;
}

Calendar loadCalendar(db::Connection &conn, db::Transaction &tr, const QDate &from, const QDate &to)
{
    Calendar c;
    // Holidays carry only a month and a day, no year, so the whole table is loaded whatever the
    // range is; from and to limit just the extra days off.
    db::Query h(conn, tr, QStringLiteral("select M, D from HLDTAB"));
    h.exec();
    while (h.next())
        c.addHoliday(intOf(h.value(0)), intOf(h.value(1)));
    h.close();
    db::Query w(conn, tr, QStringLiteral("select DAT from NEWWEEKEND where DAT >= :pD1 and DAT < :pD2"));
    w.setParam(QStringLiteral("pD1"), from);
    // The upper bound is the day after to, compared with "<", so a DAT with a time of day on the
    // last date still counts. For to = 31 January the condition is DAT < 1 February.
    w.setParam(QStringLiteral("pD2"), to.addDays(1));
    w.exec();
    while (w.next())
        c.extraDaysOff.insert(w.value(0).toDateTime().date());
    w.close();
    return c;
}

int shiftFloatDin(db::Connection &conn, db::Transaction &tr, int shiftCode)
{
    db::Query q(conn, tr, QStringLiteral("select FLOAT_DIN from SMENA where CODE = :pCode"));
    q.setParam(QStringLiteral("pCode"), shiftCode);
    return intOf(q.scalar());
}

std::optional<DayTimes> standardTimes(db::Connection &conn, db::Transaction &tr, int shiftCode, const QDate &d)
{
    db::Query f(conn, tr,
                QStringLiteral("select NPP, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2 from SH_FIELD "
                               "where COD_SMEN = :pSm order by NPP"));
    f.setParam(QStringLiteral("pSm"), shiftCode);
    f.exec();
    std::optional<DayTimes> first;
    std::optional<DayTimes> match;
    // One pass finds both answers: the first row as a fallback and the row whose NPP equals the
    // weekday, Monday being 1 and Sunday 7. For a Wednesday the row with NPP 3 wins; a cycle
    // holding only rows 1 and 2 has no such row, so row 1 is returned.
    while (f.next()) {
        const DayTimes t = timesOf(f, 1);
        if (!first)
            first = t;
        if (intOf(f.value(0)) == d.dayOfWeek() && !match)
            match = t;
    }
    f.close();
    return match ? match : first;
}

QString CachedNames::name(int code)
{
    // Code 0 stands for no shift or template, so it gets an empty name without a query or a cache
    // entry.
    if (code == 0)
        return {};
    auto it = m_names.constFind(code);
    if (it != m_names.constEnd())
        return *it;
    QString name;
    try {
        db::Query q(m_conn, m_tr,
                    m_kind == Kind::Shift ? QStringLiteral("select NAIM_K from SMENA where CODE = :pCode")
                                          : QStringLiteral("select NAIM_K from SHABL where CODE = :pCode"));
        q.setParam(QStringLiteral("pCode"), code);
        name = q.scalar().toString();
    } catch (const std::exception &) {
    }
    // An empty result is stored as well, so a code that has no row or whose query failed is not
    // asked for again during the life of this object.
    m_names.insert(code, name);
    return name;
}

DayRows readScratch(db::Connection &conn, db::Transaction &tr, int session)
{
    db::Query q(conn, tr,
                QStringLiteral("select DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, P_OUT, "
                               "MAX_AB, COD_SMEN from BUFER where UID = :pUID order by DAT"));
    q.setParam(QStringLiteral("pUID"), session);
    return readRows(q);
}

QSet<QDate> scratchDates(db::Connection &conn, db::Transaction &tr, int session)
{
    db::Query q(conn, tr, QStringLiteral("select DAT from BUFER where UID = :pUID"));
    q.setParam(QStringLiteral("pUID"), session);
    q.exec();
    // Being a set, it holds a date once even if several rows share it.
    QSet<QDate> out;
    while (q.next())
        out.insert(q.value(0).toDateTime().date());
    q.close();
    return out;
}

void deleteScratch(db::Connection &conn, db::Transaction &tr, int session)
{
    db::Query q(conn, tr, QStringLiteral("delete from BUFER where UID = :pUID"));
    q.setParam(QStringLiteral("pUID"), session);
    q.exec();
}

void deleteScratchRange(db::Connection &conn, db::Transaction &tr, int session, const QDate &from, const QDate &to)
{
    db::Query q(conn, tr, QStringLiteral("delete from BUFER where UID = :pUID and DAT >= :pD1 and DAT < :pD2"));
    q.setParam(QStringLiteral("pUID"), session);
    q.setParam(QStringLiteral("pD1"), from);
    // The day after to with "<" takes in rows of the last date that carry a time of day.
    q.setParam(QStringLiteral("pD2"), to.addDays(1));
    q.exec();
}

void insertScratch(db::Connection &conn, db::Transaction &tr, int session, const DayRows &rows,
                   const std::function<void()> &step)
{
    db::Query q(conn, tr,
                QStringLiteral("insert into BUFER (DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, "
                               "P_OUT, MAX_AB, COD_SMEN, UID) values (:pdat, :pti, :pta, :ptd1, :ptd2, :pri, :ppi, "
                               ":pro, :ppo, :pmax, :psmen, :pUID)"));
    // The session is bound once for all the rows; the loop binds the other eleven parameters anew
    // for each row and relies on this one lasting between executions.
    q.setParam(QStringLiteral("pUID"), session);
    for (const DayRow &r : rows) {
        q.setParam(QStringLiteral("pdat"), r.dat);
        q.setParam(QStringLiteral("pti"), atMinute(r.dat, r.times.start));
        q.setParam(QStringLiteral("pta"), atMinute(r.dat, r.times.length));
        q.setParam(QStringLiteral("ptd1"), atMinute(r.dat, r.times.lunchStart));
        q.setParam(QStringLiteral("ptd2"), atMinute(r.dat, r.times.lunchEnd));
        q.setParam(QStringLiteral("pri"), r.tol.rIn);
        q.setParam(QStringLiteral("ppi"), r.tol.pIn);
        q.setParam(QStringLiteral("pro"), r.tol.rOut);
        q.setParam(QStringLiteral("ppo"), r.tol.pOut);
        q.setParam(QStringLiteral("pmax"), r.tol.maxAb);
        q.setParam(QStringLiteral("psmen"), r.codSmen);
        q.exec();
        // Called after each row is written, so a caller can count progress; an empty function is
        // allowed.
        if (step)
            step();
    }
}

void fillScratchFromMonth(db::Connection &conn, db::Transaction &tr, int session, int grafCode)
{
    // The copy runs inside the database as one statement. It only adds rows: what the session
    // already has in BUFER stays, so a caller who wants the month alone must clear the scratch
    // rows first.
    db::Query q(conn, tr,
                QStringLiteral("insert into BUFER (UID, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, "
                               "R_OUT, P_OUT, MAX_AB, COD_SMEN)\n"
                               "select :pUID, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, P_OUT, "
                               "MAX_AB, COD_SMEN from TIMETABLE where COD_GRAF = :pGraf"));
    q.setParam(QStringLiteral("pUID"), session);
    q.setParam(QStringLiteral("pGraf"), grafCode);
    q.exec();
}

DayRows readMonth(db::Connection &conn, db::Transaction &tr, int grafCode)
{
    db::Query q(conn, tr,
                QStringLiteral("select DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, P_OUT, "
                               "MAX_AB, COD_SMEN from TIMETABLE where COD_GRAF = :pGraf order by DAT"));
    q.setParam(QStringLiteral("pGraf"), grafCode);
    return readRows(q);
}

void writeGeneration(db::Connection &conn, int session, const Period &period, const GenerationInput &in,
                     const std::function<void()> &step)
{
    // The zero rows need a shift code too: they get that of the first shift in the order, or 0
    // when the order is empty.
    const int zeroShift = in.order.isEmpty() ? 0 : in.order.first().code;
    {
        // The inner block ends the first transaction and its guard before the second begins.
        db::Transaction tr(conn);
        db::TransactionGuard g(tr);
        deleteScratchRange(conn, tr, session, in.from, in.to);
        // Read after the delete and in the same transaction, so the dates just removed do not
        // count as present.
        const QSet<QDate> have = scratchDates(conn, tr, session);
        insertScratch(conn, tr, session, zeroFillBefore(period, in.from, have, zeroShift));
        g.commit();
    }
    // The rows are computed between the two transactions, so none is open during the calculation.
    // Only this second insert reports to step, so the progress counts generated rows and not the
    // zero rows.
    const DayRows rows = generate(in);
    db::Transaction tr(conn);
    db::TransactionGuard g(tr);
    insertScratch(conn, tr, session, rows, step);
    g.commit();
}

} // namespace schedules::store
