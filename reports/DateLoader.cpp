/*
 * Gathers the facts about a set of employees around one date, one kind of fact per statement, so
 * the number of statements does not follow the number of departments. loadDateRun reads the staff
 * of the departments first and hands their ids to loadDate, which creates a PersonDay for each and
 * then fills it from the tables in turn. Cards must come before events, since events are stored by
 * card and are handed back to employees through card1 and card2. One query object serves nearly
 * all the reads, so each must be finished with it before the next begins.
 */
#include "reports/DateLoader.h"

#include "timeacc/EventRules.h"
#include "timeacc/MonthLoader.h"
#include "timeacc/RunMonths.h"
#include "timeacc/TimeMath.h"

#include "db/Error.h"
#include "db/Query.h"

#include "common/DayCount.h"

#include <QSet>
#include <algorithm>

namespace reports {

namespace {

// The event number breaks ties between equal ticks; std::sort is not stable, so without it
// simultaneous events could come out in a different order.
bool eventOrder(const timeacc::LogEvent &a, const timeacc::LogEvent &b)
{
    return a.ticks != b.ticks ? a.ticks < b.ticks : a.n < b.n;
}

} // namespace

DateData loadDate(db::Connection &conn, db::Transaction &tr, const QVector<int> &asked, const QDate &date)
{
    DateData data;
    const double d = common::toDayCount(date);
    // Each employee once, however many departments of the run hold him.
    QVector<int> users;
    {
        // An id left in twice could fall into two slices and have its overtime, absences and
        // passes appended twice. Sorting undoes the arbitrary order of the set.
        const QSet<int> once(asked.begin(), asked.end());
        users = QVector<int>(once.begin(), once.end());
        std::sort(users.begin(), users.end());
    }
    // Every employee gets an entry now, even one no statement returns a row for, because the card
    // and event steps below walk data.days and not the list of users.
    for (int u : users) {
        PersonDay &p = data.days[u];
        p.userId = u;
        p.date = date;
    }
    db::Query q(conn, tr);
    // The run's employees only, their codes bound as the month path binds them.
    auto forUsers = [&](const QString &sql, int key, const std::function<void()> &bind,
                        const std::function<void()> &read) {
        // The slices run on the shared q, so bind and read work on that same object; the
        // statements used are added up in data.statements.
        timeacc::forCodeSlices(q, data.statements, sql, users, key, bind, read);
    };

    // Schedule rows of the day before and of the date, each from its own month's row (the
    // first by its key, as the day-row dataset takes it).
    {
        const QDate prev = date.addDays(-1);
        // The key packs the employee and the day into one number: user 15 has 30 for the day
        // before and 31 for the date.
        QHash<int, int> codeOf;   // (user * 2 + which) -> the chosen row's CODE
        forUsers(QStringLiteral("select g.USER_ID, g.MON, g.FLOAT_DIN, t.CODE, t.DAT, t.TIME_I, t.TIME_ALL, t.TIME_DIN1, "
                                "t.TIME_DIN2, t.R_IN, t.P_IN, t.R_OUT, t.P_OUT, t.MAX_AB, t.COD_SMEN\n"
                                "from GRAPHS g join TIMETABLE t on t.COD_GRAF = g.CODE\n"
                                "where g.USER_ID in (%LIST%) and g.MON >= :pM1 and g.MON <= :pM2 and t.DAT >= :pD1 "
                                "and t.DAT < :pD2"),
                 0,
                 [&] {
                     // The two days may lie in different months. For 1 March the day before is in
                     // February, so pM1 is 1 February and pM2 is 1 March; on other dates both are
                     // the same month.
                     q.setParam(QStringLiteral("pM1"), common::toDayCount(QDate(prev.year(), prev.month(), 1)));
                     q.setParam(QStringLiteral("pM2"), common::toDayCount(QDate(date.year(), date.month(), 1)));
                     q.setParam(QStringLiteral("pD1"), d - 1);
                     q.setParam(QStringLiteral("pD2"), d + 1);
                 },
                 [&] {
                     const int uid = q.value(0).toInt();
                     const QDate rowDate = common::dateOfDayCount(q.dayCount(4));
                     const QDate mon = common::dateOfDayCount(q.dayCount(1));
                     // The join pairs each schedule of either month with rows of both days. For 1
                     // March, a row dated 1 March that hangs on the February schedule is dropped
                     // here, so a day is taken from its own month's schedule only.
                     if (mon != QDate(rowDate.year(), rowDate.month(), 1) || (rowDate != date && rowDate != prev))
                         return;
                     const int code = q.value(3).toInt();
                     const int key = uid * 2 + (rowDate == date ? 1 : 0);
                     // The statement has no order, so the lowest CODE is found by comparison: a
                     // row arriving later replaces the stored one unless its code is higher. With
                     // codes 12, 7, 9 the row of 7 stays.
                     if (codeOf.contains(key) && codeOf.value(key) < code)
                         return;
                     codeOf.insert(key, code);
                     timeacc::ScheduleRow r;
                     r.floatDin = q.value(2).toInt() == 1;
                     r.dat = q.dayCount(4);
                     r.timeI = q.dayCount(5);
                     r.timeAll = q.dayCount(6);
                     r.timeDin1 = q.dayCount(7);
                     r.timeDin2 = q.dayCount(8);
                     r.rIn = q.value(9).toInt();
                     r.pIn = q.value(10).toInt();
                     r.rOut = q.value(11).toInt();
                     r.pOut = q.value(12).toInt();
                     r.maxAb = q.value(13).toInt();
                     r.codSmen = q.value(14).toInt();
                     if (rowDate == date)
                         data.days[uid].row = r;
                     else
                         data.days[uid].prevRow = r;
                 });
    }

    // The cards held on the date.
    QHash<int, QVector<timeacc::CardPeriod>> periods;
    // A period counts when it touches the date at all: begun by the day's end and not ended before
    // the day's start. A period without an end is marked open, so the value read for its missing
    // end need not be relied on.
    forUsers(QStringLiteral("select USER_ID, HIST_ID, CLI_N, DATE_START, DATE_END from HIST_PCARD\n"
                            "where USER_ID in (%LIST%) and CARD_STS = 1 and CLI_N <> 0 and DATE_START <= :pD2 "
                            "and (DATE_END >= :pD1 or DATE_END is null)"),
             0,
             [&] {
                 q.setParam(QStringLiteral("pD1"), d);
                 q.setParam(QStringLiteral("pD2"), d + timeacc::GDayEnd);
             },
             [&] {
                 const int uid = q.value(0).toInt();
                 timeacc::CardPeriod p;
                 p.histId = q.value(1).toInt();
                 p.cliN = q.value(2).toInt();
                 p.dateStart = q.dayCount(3);
                 p.open = q.isNull(4);
                 p.dateEnd = q.dayCount(4);
                 periods[uid].append(p);
             });
    QHash<int, QVector<int>> usersOfCard;
    for (PersonDay &p : data.days) {
        // An employee without periods passes an empty list. Zero in card1 or card2 stands for no
        // card, here and in the event step.
        timeacc::findUserCards(periods.value(p.userId), d, d + timeacc::GDayEnd, &p.card1, &p.card2);
        if (p.card1 != 0)
            usersOfCard[p.card1].append(p.userId);
        if (p.card2 != 0)
            usersOfCard[p.card2].append(p.userId);
    }

    // Entries and exits of those cards from four hours before the day before to four hours
    // after the next day: every window the reports look at lies within.
    const double w1 = d - 1 - timeacc::GHour4, w2 = d + 2 + timeacc::GHour4;
    try {
        QHash<int, QVector<timeacc::LogEvent>> byCard;
        // The keys hold each card once, so a card found for two employees is still read once and
        // its events go to both.
        QVector<int> cards = usersOfCard.keys().toVector();
        std::sort(cards.begin(), cards.end());
        timeacc::forCodeSlices(q, data.statements,
                               QStringLiteral("select N, CLI_N, DT, EV_N from LOGTAB\n"
                                              "where CLI_N in (%LIST%) and DT >= :pW1 and DT <= :pW2 and EV_N in (7, 8)"),
                               cards, 1,
                               [&] {
                                   q.setParam(QStringLiteral("pW1"), w1);
                                   q.setParam(QStringLiteral("pW2"), w2);
                               },
                               [&] {
                                   const int cli = q.value(1).toInt();
                                   const double dt = q.dayCount(2);
                                   byCard[cli].append(
                                       {q.value(0).toInt(), cli, dt, q.value(3).toInt(), timeacc::storedTicks(dt)});
                               });
        for (PersonDay &p : data.days) {
            if (p.card1 == 0)
                continue;
            QVector<timeacc::LogEvent> merged = byCard.value(p.card1);
            if (p.card2 != 0)
                merged += byCard.value(p.card2);
            // Each card's events were collected in the order the rows came, and a second card's
            // are merely added at the end, so the merged list has to be put in time order before
            // selectEvents goes through it.
            std::sort(merged.begin(), merged.end(), eventOrder);
            p.events = timeacc::selectEvents(merged, p.card1, p.card2, w1, w2);
        }
    } catch (const db::Error &e) {
        // The later statements reuse q, so it is closed before going on. One failed slice voids
        // the events of all employees, including those already assigned, so nobody is judged on a
        // partial set.
        q.close();
        for (PersonDay &p : data.days) {
            p.events.clear();
            p.fetchError = e.userText();
        }
    }

    // Ordered by CODE, so that each employee's rows are appended in a fixed order.
    forUsers(QStringLiteral("select USER_ID, TYPEOVER, DATBEG, DATEND, CODE from OVERTIME\n"
                            "where USER_ID in (%LIST%) and DAT = :pD\norder by CODE"),
             0, [&] { q.setParam(QStringLiteral("pD"), d); },
             [&] {
                 const int uid = q.value(0).toInt();
                 timeacc::OvertimeRow o;
                 o.typeOver = q.value(1).toString();
                 o.datBeg = q.dayCount(2);
                 o.datEnd = q.dayCount(3);
                 o.code = q.value(4).toInt();
                 data.days[uid].overtime.append(o);
             });

    // One statement serves both days: it takes absences that touch the date or the day before, and
    // the reader sorts them out.
    forUsers(QStringLiteral("select a.USER_ID, a.COD_ABS, t.NAIM_K, t.NAIM_D, a.DAT_N, a.DAT_K, t.WDAY, t.PDAY\n"
                            "from ABSENCE a join TIPE_ABS t on t.CODE = a.COD_ABS\n"
                            "where a.USER_ID in (%LIST%) and a.DAT_N <= :pD and (a.DAT_K >= :pD1 or a.DAT_K is null)\n"
                            "order by a.CODE"),
             0,
             [&] {
                 q.setParam(QStringLiteral("pD"), d);
                 q.setParam(QStringLiteral("pD1"), d - 1);
             },
             [&] {
                 const int uid = q.value(0).toInt();
                 const Excuse x{q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                                q.value(6).toString().left(1), q.value(7).toString().left(1)};
                 const double from = q.dayCount(4);
                 const bool open = q.isNull(5);
                 const double to = q.dayCount(5);
                 PersonDay &p = data.days[uid];
                 // Each day is tested on its own, with both ends included. An absence that ended
                 // the day before goes to prevExcuses only, one that begins on the date goes to
                 // excuses only, and one covering both days goes to both.
                 if (from <= d && (open || to >= d))
                     p.excuses.append(x);
                 if (from <= d - 1 && (open || to >= d - 1))
                     p.prevExcuses.append(x);
             });

    // Passes are taken by overlap with the window, both bounds strict: one that ends exactly at w1
    // is left out, while one that began before w1 and ends after it is kept whole.
    forUsers(QStringLiteral("select USER_ID, TYPEPASS, DATBEG, DATEND from LEAVEPASS\n"
                            "where USER_ID in (%LIST%) and DATBEG < :pW2 and DATEND > :pW1\norder by DATBEG, CODE"),
             0,
             [&] {
                 q.setParam(QStringLiteral("pW1"), w1);
                 q.setParam(QStringLiteral("pW2"), w2);
             },
             [&] {
                 // Text that is empty or not a number also converts to 0, so such a pass gets the
                 // same flag as one of type 0.
                 data.days[q.value(0).toInt()].passes.append(
                     {q.dayCount(2), q.dayCount(3), q.value(1).toString().trimmed().toInt() == 0});
             });

    data.jobNames = timeacc::jobNames(conn, tr);
    // Counted by hand, since this read does not go through forCodeSlices.
    ++data.statements;

    forUsers(QStringLiteral("select h.USER_ID, j.NAME\n"
                            "from PERS_HISTORY h join PROFESSION j on j.PROFESSION_ID = h.PROFESSION_ID\n"
                            "where h.USER_ID in (%LIST%) and h.DATE_START <= :pD and (h.DATE_END >= :pD or h.DATE_END is null)\n"
                            "order by h.DATE_START desc"),
             0, [&] { q.setParam(QStringLiteral("pD"), d); },
             [&] {
                 const int uid = q.value(0).toInt();
                 // Rows come with the latest start first and the first one is kept, so where two
                 // history rows cover the date, the one begun later gives the job.
                 if (!data.jobOnDate.contains(uid))
                     data.jobOnDate.insert(uid, q.value(1).toString());
             });
    q.close();
    return data;
}

DateRun loadDateRun(db::Connection &conn, db::Transaction &tr, const QList<int> &codes, const QDate &date,
                    const timeacc::StaffOrder &order)
{
    DateRun out;
    // The date is passed as both ends of the period, so the staff is that of a single day.
    out.staff = timeacc::loadDepartmentStaff(conn, tr, codes, date, date, order);
    QVector<int> users;
    // An employee listed in two departments is added twice here; loadDate reduces the list to
    // single ids.
    for (const auto &list : std::as_const(out.staff)) {
        for (const timeacc::StaffMember &m : list)
            users.append(m.userId);
    }
    out.data = loadDate(conn, tr, users, date);
    return out;
}

// Only the codes are used; the result is keyed by them, so the caller finds a department's staff
// by its code.
DateRun loadDateRun(db::Connection &conn, db::Transaction &tr, const QList<timeacc::Department> &deps,
                    const QDate &date, const timeacc::StaffOrder &order)
{
    QList<int> codes;
    for (const timeacc::Department &d : deps)
        codes.append(d.code);
    return loadDateRun(conn, tr, codes, date, order);
}

} // namespace reports
