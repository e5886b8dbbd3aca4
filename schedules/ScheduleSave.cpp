/*
 * Stores schedules as month rows in GRAPHS with their day rows in TIMETABLE. saveSchedules takes
 * the days from a session's scratch rows in BUFER, copyMonth from an existing month; both find
 * their employees through targetEmployees and write through Writer. normaliseScratch puts the
 * scratch rows in order in a transaction of its own, and saveSchedules copies them as they stand,
 * so the repair has to come first. A save or a copy commits once, after its last employee, and a
 * Refused thrown earlier skips that commit.
 */
#include "schedules/ScheduleSave.h"

#include "core/DepTree.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "schedules/ScheduleStore.h"

#include <QSet>

namespace schedules::save {

namespace {

// Takes the first value of a query on :pKey; an invalid one means no row. Callers select the key
// column itself, so a row that is found has a value to return.
bool exists(db::Connection &conn, db::Transaction &tr, const QString &sql, int key)
{
    db::Query q(conn, tr, sql);
    q.setParam(QStringLiteral("pKey"), key);
    return q.scalar().isValid();
}

// The list keeps the order of first appearance and the set makes the duplicate test quick. An id
// of 0, which a null also converts to, is dropped.
void appendOnce(QList<int> &out, QSet<int> &seen, int id)
{
    if (id != 0 && !seen.contains(id)) {
        seen.insert(id);
        out.append(id);
    }
}

// Adds everyone whose service in the department overlaps the period, an open end included. `seen`
// is shared between calls, so a person who moved from one chosen department to another is added
// only once.
void departmentStaff(db::Connection &conn, db::Transaction &tr, int dep, const Period &period, QList<int> &out,
                     QSet<int> &seen)
{
    db::Query q(conn, tr,
                QStringLiteral("select distinct USER_ID from PERS_HISTORY\n"
                               "where DEPARTMENT_ID = :pDep and DATE_START <= :pD2\n"
                               "and (DATE_END >= :pD1 or DATE_END is null)"));
    q.setParam(QStringLiteral("pDep"), dep);
    q.setParam(QStringLiteral("pD1"), period.first);
    q.setParam(QStringLiteral("pD2"), period.last);
    q.exec();
    while (q.next())
        appendOnce(out, seen, q.value(0).toInt());
    q.close();
}

// Writes one employee's month(s) from the session's scratch rows.
class Writer
{
public:
    // The statements are built once and run again with new parameters for each employee and month.
    // m_fill and m_copy repeat the same column list, so a new day column has to be added to both
    // or it gets lost in one of the ways to save.
    Writer(db::Connection &conn, db::Transaction &tr)
        : m_seq(conn, tr, QStringLiteral("select gen_id(GR_GEN, 1) from RDB$DATABASE"))
        , m_delG(conn, tr, QStringLiteral("delete from GRAPHS where USER_ID = :pUser and MON >= :pM1 and MON <= :pM2"))
        , m_insG(conn, tr,
                 QStringLiteral("insert into GRAPHS (CODE, USER_ID, MON, FLOAT_DIN, COD_SHABL) "
                                "values (:pCode, :pUser, :pMon, :pFloat, :pShabl)"))
        , m_fill(conn, tr,
                 QStringLiteral("insert into TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, "
                                "P_IN, R_OUT, P_OUT, MAX_AB, COD_SMEN)\n"
                                "select :pGraf, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, "
                                "P_OUT, MAX_AB, COD_SMEN from BUFER\n"
                                "where UID = :pUID and DAT >= :pD1 and DAT < :pD2"))
        , m_copy(conn, tr,
                 QStringLiteral("insert into TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, "
                                "P_IN, R_OUT, P_OUT, MAX_AB, COD_SMEN)\n"
                                "select :pGraf, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, "
                                "P_OUT, MAX_AB, COD_SMEN from TIMETABLE where COD_GRAF = :pSrc"))
    {
    }

    // Replaces the employee's months first..last (1st of each) by new rows; returns the last code.
    int newMonth(int user, const QDate &mon, int floatDin, int templateCode)
    {
        // Both bounds are the same date, so exactly one month is replaced. Deleting before the
        // insert keeps the employee from having two rows for it.
        m_delG.setParam(QStringLiteral("pUser"), user);
        m_delG.setParam(QStringLiteral("pM1"), mon);
        m_delG.setParam(QStringLiteral("pM2"), mon);
        m_delG.exec();
        // The code is drawn before the insert because the day rows written next need it as their
        // COD_GRAF.
        const int code = m_seq.scalar().toInt();
        m_insG.setParam(QStringLiteral("pCode"), code);
        m_insG.setParam(QStringLiteral("pUser"), user);
        m_insG.setParam(QStringLiteral("pMon"), mon);
        m_insG.setParam(QStringLiteral("pFloat"), floatDin);
        // Template code 0 stands for no template and is stored as null.
        m_insG.setParam(QStringLiteral("pShabl"), templateCode == 0 ? QVariant() : QVariant(templateCode));
        m_insG.exec();
        return code;
    }

    // Copies the session's days from `from` up to but not including `toExcl` inside the database.
    // A date that has no scratch row gets no day row either, and no error is raised.
    void fillFromScratch(int graf, int session, const QDate &from, const QDate &toExcl)
    {
        m_fill.setParam(QStringLiteral("pGraf"), graf);
        m_fill.setParam(QStringLiteral("pUID"), session);
        m_fill.setParam(QStringLiteral("pD1"), from);
        m_fill.setParam(QStringLiteral("pD2"), toExcl);
        m_fill.exec();
    }

    // Dates are copied unchanged, so `graf` must belong to the same calendar month as `source`.
    void fillFromMonth(int graf, int source)
    {
        m_copy.setParam(QStringLiteral("pGraf"), graf);
        m_copy.setParam(QStringLiteral("pSrc"), source);
        m_copy.exec();
    }

private:
    db::Query m_seq;
    db::Query m_delG;
    db::Query m_insG;
    db::Query m_fill;
    db::Query m_copy;
};

} // namespace

// The first non-zero field of the target decides: employee, then department, then group. Each is
// checked to exist, so a deleted one is refused with its own message instead of looking like an
// empty selection. The ids come back without duplicates, in the order in which they will be saved;
// an empty result is refused.
QList<int> targetEmployees(db::Connection &conn, db::Transaction &tr, const Target &target, const Period &period)
{
    QList<int> out;
    QSet<int> seen;
    if (target.cli != 0) {
        if (!exists(conn, tr, QStringLiteral("select USER_ID from PERSONNEL where USER_ID = :pKey"), target.cli))
            throw Refused(QStringLiteral("Сотрудник не найден: возможно, он удалён."));
        out.append(target.cli);
    } else if (target.dep != 0) {
        if (!exists(conn, tr, QStringLiteral("select CODE from DEPARTMENT where CODE = :pKey"), target.dep))
            throw Refused(QStringLiteral("Подразделение не найдено: возможно, оно удалено."));
        // A brigade counts only together with a department, and then replaces its staff: members
        // are taken by brigade and period, without a test of their department.
        if (target.brig != 0) {
            if (!exists(conn, tr, QStringLiteral("select CODE from BRIGTAB where CODE = :pKey"), target.brig))
                throw Refused(QStringLiteral("Бригада не найдена: возможно, она удалена."));
            db::Query q(conn, tr,
                        QStringLiteral("select USER_ID from CLI_IN_BRIG\n"
                                       "where COD_BRIG = :pBrig and DATE_START <= :pD2\n"
                                       "and (DATE_END >= :pD1 or DATE_END is null)\n"
                                       "order by DATE_START"));
            q.setParam(QStringLiteral("pBrig"), target.brig);
            q.setParam(QStringLiteral("pD1"), period.first);
            q.setParam(QStringLiteral("pD2"), period.last);
            q.exec();
            while (q.next())
                appendOnce(out, seen, q.value(0).toInt());
            q.close();
        } else {
            QList<int> deps{target.dep};
            if (target.withSubDeps) {
                // childList is read as comma-separated codes. Parts that are not numbers are
                // skipped, as is the empty part that splitting an empty string yields, and a code
                // already in the list is not added again.
                const QStringList codes = core::loadStructure(conn, tr).childList(target.dep).split(QLatin1Char(','));
                for (const QString &c : codes) {
                    bool ok = false;
                    const int code = c.toInt(&ok);
                    if (ok && !deps.contains(code))
                        deps.append(code);
                }
            }
            for (int dep : deps)
                departmentStaff(conn, tr, dep, period, out, seen);
        }
    } else if (target.grp != 0) {
        if (!exists(conn, tr, QStringLiteral("select CODE from CLIGROUP where CODE = :pKey"), target.grp))
            throw Refused(QStringLiteral("Группа не найдена: возможно, она удалена."));
        // Group membership is read without dates, so the period plays no part here.
        db::Query q(conn, tr,
                    QStringLiteral("select g.USER_ID from CLI_IN_GR g join PERSONNEL p on p.USER_ID = g.USER_ID\n"
                                   "where g.COD_GR = :pGr order by p.F_NAME, p.S_NAME"));
        q.setParam(QStringLiteral("pGr"), target.grp);
        q.exec();
        while (q.next())
            appendOnce(out, seen, q.value(0).toInt());
        q.close();
    } else {
        throw Refused(QStringLiteral("Не указано, для кого сохранять график!"));
    }
    if (out.isEmpty())
        throw Refused(QStringLiteral("Не найдено ни одного сотрудника, для которого можно сохранить график!"));
    return out;
}

// Puts the times of the session's scratch rows on their proper dates and returns the dates of the
// period that have no row. Repairs are committed even when dates are missing; what to do about
// those is up to the caller.
QList<QDate> normaliseScratch(db::Connection &conn, int session, const Period &period)
{
    db::Transaction tr(conn);
    db::TransactionGuard g(tr);
    db::Query sel(conn, tr,
                  QStringLiteral("select DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2 from BUFER "
                                 "where UID = :pUID and DAT >= :pD1 and DAT < :pD2 order by DAT"));
    sel.setParam(QStringLiteral("pUID"), session);
    sel.setParam(QStringLiteral("pD1"), period.first);
    sel.setParam(QStringLiteral("pD2"), period.last.addDays(1));
    sel.exec();
    struct Fix
    {
        QDate dat;
        DayTimes t;
    };
    // Repairs are gathered first and applied after the select is closed, so BUFER is not updated
    // while it is being read.
    QList<Fix> fixes;
    QSet<QDate> have;
    while (sel.next()) {
        const QDate d = sel.value(0).toDateTime().date();
        have.insert(d);
        const DayTimes t{minuteOfDay(sel.value(1)), minuteOfDay(sel.value(2)), minuteOfDay(sel.value(3)),
                         minuteOfDay(sel.value(4))};
        // Start and lunch must lie on the row's own date and the length on zeroDate. Only the date
        // part is in question: a start of 04.03.2024 08:00 in the row of 05.03.2024 is rewritten
        // as 05.03.2024 08:00.
        const bool onDate = sel.value(1).toDateTime() == atMinute(d, t.start)
            && sel.value(2).toDateTime() == atMinute(zeroDate(), t.length)
            && sel.value(3).toDateTime() == atMinute(d, t.lunchStart)
            && sel.value(4).toDateTime() == atMinute(d, t.lunchEnd);
        if (!onDate)
            fixes.append({d, t});
    }
    sel.close();

    QList<QDate> missing;
    QString text;
    // `text` only measures how long a message would get. Each date adds 12 characters, so the
    // search stops after 17 missing dates (204 characters), and the returned list may be
    // incomplete.
    for (QDate d = period.first; d <= period.last && text.size() <= 200; d = d.addDays(1)) {
        if (!have.contains(d)) {
            missing.append(d);
            text += QLatin1Char(' ') + d.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(',');
        }
    }

    db::Query upd(conn, tr,
                  QStringLiteral("update BUFER set TIME_I = :pti, TIME_ALL = :pta, TIME_DIN1 = :ptd1, "
                                 "TIME_DIN2 = :ptd2 where UID = :pUID and DAT = :pdat"));
    // The session stays bound for all the updates; only the date and the times change from row to
    // row.
    upd.setParam(QStringLiteral("pUID"), session);
    for (const Fix &f : fixes) {
        upd.setParam(QStringLiteral("pdat"), f.dat);
        upd.setParam(QStringLiteral("pti"), atMinute(f.dat, f.t.start));
        upd.setParam(QStringLiteral("pta"), atMinute(zeroDate(), f.t.length));
        upd.setParam(QStringLiteral("ptd1"), atMinute(f.dat, f.t.lunchStart));
        upd.setParam(QStringLiteral("ptd2"), atMinute(f.dat, f.t.lunchEnd));
        upd.exec();
    }
    g.commit();
    return missing;
}

// Gives each date a blank before and a comma after, then drops the last comma: two dates give "
// 01.03.2024, 02.03.2024". The leading blank lets the text follow a message directly; an empty
// list gives an empty text.
QString missingDatesText(const QList<QDate> &missing)
{
    QString text;
    for (const QDate &d : missing)
        text += QLatin1Char(' ') + d.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(',');
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text;
}

// A non-zero nMes saves one month, zero saves every month of the period. With editGr set as well,
// the existing month is refilled in place, and neither the target nor `progress` is used. The code
// of the new month is returned only for one employee and one month, otherwise 0.
int saveSchedules(db::Connection &conn, const Request &req, const std::function<void(int, int)> &progress)
{
    const Period period = schedulePeriod(req.nMes, req.year, req.startMon);
    db::Transaction tr(conn);
    db::TransactionGuard g(tr);
    Writer w(conn, tr);
    const int floatDin = req.floatDin ? 1 : 0;

    if (req.nMes != 0 && req.editGr != 0) {
        // The month being edited keeps its code; it must still be there.
        db::Query upd(conn, tr,
                      QStringLiteral("update GRAPHS set FLOAT_DIN = :pFloat, COD_SHABL = :pShabl where CODE = :pCode"));
        upd.setParam(QStringLiteral("pFloat"), floatDin);
        upd.setParam(QStringLiteral("pShabl"), req.templateCode == 0 ? QVariant() : QVariant(req.templateCode));
        upd.setParam(QStringLiteral("pCode"), req.editGr);
        upd.exec();
        // No affected row means the month is gone. Going on would write day rows under a code that
        // no longer exists.
        if (upd.rowsAffected() == 0)
            throw Refused(QStringLiteral("График за этот месяц удалён другим пользователем! Сохраните его заново "
                                         "как новый график."));
        // The old days go before the refill, otherwise each date would be there twice.
        db::Query del(conn, tr, QStringLiteral("delete from TIMETABLE where COD_GRAF = :pCode"));
        del.setParam(QStringLiteral("pCode"), req.editGr);
        del.exec();
        w.fillFromScratch(req.editGr, req.session, period.first, period.last.addDays(1));
        g.commit();
        return 0;
    }

    const QList<int> users = targetEmployees(conn, tr, req.target, period);
    int codGraf = 0;
    int done = 0;
    for (int user : users) {
        if (req.nMes != 0) {
            codGraf = w.newMonth(user, period.first, floatDin, req.templateCode);
            w.fillFromScratch(codGraf, req.session, period.first, period.last.addDays(1));
        } else {
            // Each month takes its own slice of the scratch rows: March gets 01.03 up to but not
            // including 01.04. This needs period.first to be the first of a month.
            for (QDate mon = period.first; mon <= period.last; mon = mon.addMonths(1)) {
                const int code = w.newMonth(user, mon, floatDin, req.templateCode);
                w.fillFromScratch(code, req.session, mon, mon.addMonths(1));
            }
        }
        ++done;
        if (progress)
            progress(done, int(users.size()));
    }
    g.commit();
    // For several employees codGraf holds merely the last one's code, which would mislead the
    // caller, so 0 is returned.
    const bool single = req.target.cli != 0 && req.nMes != 0;
    return single ? codGraf : 0;
}

// Gives every target employee a new month filled from the source month's day rows, along with its
// float flag and template code. Months the targets already have for that date are replaced.
int copyMonth(db::Connection &conn, const SourceMonth &source, const Target &target,
              const std::function<void(int, int)> &progress)
{
    if (target.cli != 0 && target.cli == source.userId)
        throw Refused(QStringLiteral("Нельзя копировать график сотрудника на его же месяц!"));
    // Any day of the month will do as input: 17.02.2024 gives a period from 01.02.2024 to
    // 29.02.2024.
    const QDate mon(source.mon.year(), source.mon.month(), 1);
    const Period period{mon, mon.addMonths(1).addDays(-1)};
    db::Transaction tr(conn);
    db::TransactionGuard g(tr);
    // Without this check a deleted source would copy no days and still replace the targets' months
    // with empty ones.
    if (!exists(conn, tr, QStringLiteral("select CODE from GRAPHS where CODE = :pKey"), source.code))
        throw Refused(QStringLiteral("Копируемый график удалён другим пользователем!"));
    const QList<int> users = targetEmployees(conn, tr, target, period);
    Writer w(conn, tr);
    int done = 0;
    for (int user : users) {
        // The source employee, when among the targets, keeps his month's rows where they are.
        const int code = user == source.userId ? 0 : w.newMonth(user, mon, source.floatDin, source.codShabl);
        // Code 0 marks the source employee, for whom newMonth would have deleted the very month
        // being copied. He still counts in `done`, and so in the progress and the result.
        if (code != 0)
            w.fillFromMonth(code, source.code);
        ++done;
        if (progress)
            progress(done, int(users.size()));
    }
    g.commit();
    return done;
}

} // namespace schedules::save
