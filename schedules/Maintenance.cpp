/*
 * Changes stored day rows and month schedules in bulk. Day times are worked on as minutes and
 * turned back into date-times when written, lengths on zeroDate() and times of day on a calendar
 * date. Shortening and deleting each run in one transaction, so the count returned covers the
 * whole job. Swapping instead reads its list first and then gives each pair a transaction of its
 * own, so one employee's failure does not undo the others.
 */
#include "schedules/Maintenance.h"

#include "core/DepTree.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

namespace schedules::maintenance {

std::optional<DayTimes> shortened(const DayTimes &t, int cut)
{
    // A day of exactly `cut` minutes is refused too, so a shortened day keeps at least one minute.
    if (t.length <= cut)
        return std::nullopt;
    DayTimes out = t;
    out.length = t.length - cut;
    // The old lunch is held against the new end: with the new end at minute 960, a lunch ending at
    // 960 goes and one ending at 959 stays. Equal lunch start and end mean there is no lunch to
    // remove.
    if (t.lunchStart != t.lunchEnd && t.placedLunchEnd() >= out.end()) {
        out.lunchStart = 0;
        out.lunchEnd = 0;
    }
    return out;
}

int workingTime(int startMinute, int endMinute)
{
    // From 22:00 to 06:00 is 360 + 1440 - 1320 = 480 minutes. Equal times give 0, not a full day.
    return endMinute < startMinute ? endMinute + kMinutesPerDay - startMinute : endMinute - startMinute;
}

int shortenDay(db::Connection &conn, const QDate &date, int cut, std::optional<int> onlyStart, int onlyLength)
{
    db::Transaction tr(conn);
    db::TransactionGuard g(tr);
    db::Query sel(conn, tr,
                  QStringLiteral("select CODE, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2 from TIMETABLE "
                                 "where DAT = :pD"));
    sel.setParam(QStringLiteral("pD"), date);
    sel.exec();
    struct Row
    {
        int code;
        DayTimes t;
    };
    // All rows are collected and the select is closed before the first update runs in the same
    // transaction.
    QList<Row> rows;
    while (sel.next()) {
        rows.append(Row{sel.value(0).toInt(),
                        DayTimes{minuteOfDay(sel.value(1)), minuteOfDay(sel.value(2)), minuteOfDay(sel.value(3)),
                                 minuteOfDay(sel.value(4))}});
    }
    sel.close();
    db::Query upd(conn, tr,
                  QStringLiteral("update TIMETABLE set TIME_ALL = :pA, TIME_DIN1 = :pD1, TIME_DIN2 = :pD2 "
                                 "where CODE = :pC"));
    int count = 0;
    for (const Row &r : rows) {
        DayTimes next;
        // Tests whether a start was given, not its value: a start of 0 (midnight) still picks rows
        // by start and length.
        if (onlyStart) {
            // When the cut would use up the whole of `onlyLength`, no row qualifies and the result
            // is 0.
            if (onlyLength <= cut || r.t.start != *onlyStart || r.t.length != onlyLength)
                continue;
            next = r.t;
            next.length = onlyLength - cut;
        } else {
            const std::optional<DayTimes> s = shortened(r.t, cut);
            if (!s)
                continue;
            next = *s;
        }
        // True only when shortened() has just removed a lunch; the other branch copies the lunch,
        // so it cannot get here with a lunch that has turned into zeros. A removed lunch is stored
        // as minute 0 of zeroDate(), not of the day.
        const bool noLunch = next.lunchStart == 0 && next.lunchEnd == 0 && r.t.lunchStart != r.t.lunchEnd;
        upd.setParam(QStringLiteral("pA"), atMinute(zeroDate(), next.length));
        upd.setParam(QStringLiteral("pD1"), noLunch ? atMinute(zeroDate(), 0) : atMinute(date, next.lunchStart));
        upd.setParam(QStringLiteral("pD2"), noLunch ? atMinute(zeroDate(), 0) : atMinute(date, next.lunchEnd));
        upd.setParam(QStringLiteral("pC"), r.code);
        upd.exec();
        ++count;
    }
    g.commit();
    return count;
}

QDate scannedDate(const QDate &d1, const QDate &d2)
{
    // Qt numbers Saturday 6 and Sunday 7. With both dates on a weekend the second is taken.
    return d1.dayOfWeek() >= 6 ? d2 : d1;
}

namespace {

struct StoredRow
{
    int code = 0;
    QDate dat;
    DayTimes t;
    int pIn = 0, rOut = 0, maxAb = 0, smen = 0;
};

// Reads by position, so a query must select kRowCols first and in its order; columns of its own
// start at index 10.
StoredRow readRow(const db::Query &q)
{
    StoredRow r;
    r.code = q.value(0).toInt();
    r.dat = q.value(1).toDateTime().date();
    r.t = {minuteOfDay(q.value(2)), minuteOfDay(q.value(3)), minuteOfDay(q.value(4)), minuteOfDay(q.value(5))};
    r.pIn = q.value(6).toInt();
    r.rOut = q.value(7).toInt();
    r.maxAb = q.value(8).toInt();
    r.smen = q.value(9).toInt();
    return r;
}

// Writes `from`'s values into the row `into` (on into's date).
void writeInto(db::Query &upd, const StoredRow &into, const StoredRow &from)
{
    // The same query is run for both rows of a pair, so the values of the previous run are cleared
    // first.
    upd.clearParams();
    // Only the date and CODE come from `into`: a start of 480 taken from another day is stored as
    // 08:00 on into's date.
    upd.setParam(QStringLiteral("pI"), atMinute(into.dat, from.t.start));
    upd.setParam(QStringLiteral("pA"), atMinute(zeroDate(), from.t.length));
    upd.setParam(QStringLiteral("pD1"), atMinute(into.dat, from.t.lunchStart));
    upd.setParam(QStringLiteral("pD2"), atMinute(into.dat, from.t.lunchEnd));
    upd.setParam(QStringLiteral("pPi"), from.pIn);
    upd.setParam(QStringLiteral("pRo"), from.rOut);
    upd.setParam(QStringLiteral("pMx"), from.maxAb);
    upd.setParam(QStringLiteral("pSm"), from.smen);
    upd.setParam(QStringLiteral("pC"), into.code);
    upd.exec();
}

// The columns carry the alias `t`, which the query must give to TIMETABLE. Adding or moving one
// means changing the indexes in readRow() and swapDays().
const QString kRowCols = QStringLiteral("t.CODE, t.DAT, t.TIME_I, t.TIME_ALL, t.TIME_DIN1, t.TIME_DIN2, t.P_IN, "
                                        "t.R_OUT, t.MAX_AB, t.COD_SMEN");

} // namespace

SwapResult swapDays(db::Connection &conn, const QDate &d1, const QDate &d2)
{
    const QDate s = scannedDate(d1, d2);
    // The date that scannedDate() did not choose.
    const QDate o = s == d1 ? d2 : d1;
    struct Pair
    {
        int user;
        QString who;
        StoredRow a;
    };
    QList<Pair> scanned;
    {
        // This transaction ends before the first swap begins, so the scan is not kept open while
        // rows are written.
        db::Transaction tr(conn, db::TransactionParams::reading());
        // The left join keeps an employee without a PERSONNEL row in the list; his name parts are
        // then empty.
        db::Query q(conn, tr,
                    QStringLiteral("select ") + kRowCols
                        + QStringLiteral(", g.USER_ID, p.TABN, p.F_NAME, p.S_NAME, p.M_NAME from TIMETABLE t "
                                         "join GRAPHS g on g.CODE = t.COD_GRAF "
                                         "left join PERSONNEL p on p.USER_ID = g.USER_ID where t.DAT = :pD"));
        q.setParam(QStringLiteral("pD"), s);
        q.exec();
        while (q.next()) {
            const QString who = q.value(11).toString().trimmed() + QStringLiteral("  ") + q.value(12).toString().trimmed()
                + u' ' + q.value(13).toString().trimmed() + u' ' + q.value(14).toString().trimmed();
            scanned.append(Pair{q.value(10).toInt(), who, readRow(q)});
        }
        q.close();
        tr.commit();
    }
    SwapResult result;
    // The partner row is looked up in the month schedule of its own date, so the two dates may lie
    // in different months.
    const QDate oMonth(o.year(), o.month(), 1);
    for (const Pair &p : scanned) {
        try {
            db::Transaction tr(conn);
            db::TransactionGuard g(tr);
            db::Query q(conn, tr,
                        QStringLiteral("select first 1 ") + kRowCols
                            + QStringLiteral(" from TIMETABLE t join GRAPHS g on g.CODE = t.COD_GRAF "
                                             "where g.USER_ID = :pU and g.MON = :pM and t.DAT = :pD"));
            q.setParam(QStringLiteral("pU"), p.user);
            q.setParam(QStringLiteral("pM"), oMonth);
            q.setParam(QStringLiteral("pD"), o);
            q.exec();
            if (!q.next())
                continue;   // no partner row: skipped, not counted
            const StoredRow b = readRow(q);
            q.close();
            db::Query upd(conn, tr,
                          QStringLiteral("update TIMETABLE set TIME_I = :pI, TIME_ALL = :pA, TIME_DIN1 = :pD1, "
                                         "TIME_DIN2 = :pD2, P_IN = :pPi, R_OUT = :pRo, MAX_AB = :pMx, "
                                         "COD_SMEN = :pSm where CODE = :pC"));
            // Both rows are already in memory, so the second write still uses the old values of
            // the first row, not those just stored.
            writeInto(upd, p.a, b);
            writeInto(upd, b, p.a);
            g.commit();
            ++result.swapped;
        } catch (const std::exception &) {
            // The loop goes on with the next employee; pairs committed earlier stay exchanged.
            result.failed.append(p.who);
        }
    }
    return result;
}

int deleteSchedules(db::Connection &conn, const DeleteScope &scope, const QDate &from, const QDate &to)
{
    db::Transaction tr(conn);
    db::TransactionGuard g(tr);
    int count = 0;
    // Binds the month range that every statement here shares, lets `bind` add the parameters of
    // its own SQL, and adds the deleted rows to `count`.
    auto run = [&](const QString &sql, const std::function<void(db::Query &)> &bind) {
        db::Query q(conn, tr, sql);
        q.setParam(QStringLiteral("pD1"), from);
        q.setParam(QStringLiteral("pD2"), to);
        if (bind)
            bind(q);
        q.exec();
        count += int(q.rowsAffected());
    };
    // A month goes when the employee's service history places him in the department during it.
    const QString inDepartment = QStringLiteral(
        "delete from GRAPHS g where g.MON >= :pD1 and g.MON <= :pD2 and exists (select 1 from PERS_HISTORY h "
        "where h.USER_ID = g.USER_ID and h.DEPARTMENT_ID = :pDep and h.DATE_START < dateadd(1 month to g.MON) "
        "and (h.DATE_END is null or h.DATE_END >= g.MON))");
    // Anything but the exact text "ALL" is read as a list of department codes.
    const bool restricted = scope.workDeps != QStringLiteral("ALL");
    switch (scope.kind) {
    case DeleteScope::Kind::All:
    case DeleteScope::Kind::Dismissed: {
        // pF is bound only for dismissed staff, since only their SQL contains it.
        const bool fired = scope.kind == DeleteScope::Kind::Dismissed;
        if (!restricted) {
            run(fired ? QStringLiteral("delete from GRAPHS g where g.MON >= :pD1 and g.MON <= :pD2 and exists "
                                       "(select 1 from PERSONNEL p where p.USER_ID = g.USER_ID and p.CLI_KIND = :pF)")
                      : QStringLiteral("delete from GRAPHS where MON >= :pD1 and MON <= :pD2"),
                [&](db::Query &q) {
                    if (fired)
                        q.setParam(QStringLiteral("pF"), scope.fireKind);
                });
            break;
        }
        const QString sql = fired ? inDepartment
                + QStringLiteral(" and exists (select 1 from PERSONNEL p where p.USER_ID = g.USER_ID and p.CLI_KIND = :pF)")
                                  : inDepartment;
        // One delete per department. A month that fits two departments is gone after the first
        // run, so it is counted once. Entries that are not numbers are skipped; if none is left,
        // nothing is deleted.
        for (const QString &c : scope.workDeps.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int dep = c.trimmed().toInt(&ok);
            if (!ok)
                continue;
            run(sql, [&](db::Query &q) {
                q.setParam(QStringLiteral("pDep"), dep);
                if (fired)
                    q.setParam(QStringLiteral("pF"), scope.fireKind);
            });
        }
        break;
    }
    case DeleteScope::Kind::Department: {
        QList<int> deps{scope.department};
        if (scope.withNested) {
            // The nested departments come as a comma list; the check against `deps` keeps each
            // code, the chosen one included, to a single run.
            for (const QString &c : core::loadStructure(conn, tr).childList(scope.department).split(QLatin1Char(','))) {
                bool ok = false;
                const int dep = c.toInt(&ok);
                if (ok && !deps.contains(dep))
                    deps.append(dep);
            }
        }
        for (int dep : deps)
            run(inDepartment, [&](db::Query &q) { q.setParam(QStringLiteral("pDep"), dep); });
        break;
    }
    case DeleteScope::Kind::Employee:
        run(QStringLiteral("delete from GRAPHS where USER_ID = :pU and MON >= :pD1 and MON <= :pD2"),
            [&](db::Query &q) { q.setParam(QStringLiteral("pU"), scope.employee); });
        break;
    }
    // Reached only after every run has succeeded, so departments are not committed one by one.
    g.commit();
    return count;
}

} // namespace schedules::maintenance
