/*
 * Analyses employee days against their schedules, either day by day through the database's stored
 * procedures or from a whole month read at once. In the day path dayByProcedures finds the card,
 * the schedule row, the absences and the neighbouring days; analyseRead then has the procedures
 * fill TABCALC with the day's events, checks them and hands the rows to analyseDay. TABCALC is a
 * work area divided by session number and cleared before and after a day's events, and the
 * prepared statements are shared between calls, so one object handles one day at a time.
 */
#include "timeacc/TDTab.h"

#include "timeacc/MonthNorm.h"

#include "core/Globals.h"

#include "common/DayCount.h"
#include "db/Connection.h"
#include "db/FullName.h"

TDTab *DTab = nullptr;

using namespace timeacc;

namespace {

// Dates are passed to the statements as day counts, in which a day is 1: that is why readAround
// can reach the neighbouring days with `dr - 1` and `dr + 1`.
double day(const QDate &d)
{
    return common::toDayCount(d);
}

} // namespace

// Three transactions of its own keep the steps of a day apart: pFIBTrProc commits each statement
// by itself, pFIBTrPCalc is started and ended by hand around the check, and pFIBTrCalc reads the
// work rows back. The plain lookups go through the caller's `sel`, which, like the connection, is
// held by reference and must outlive this object. The session number is taken once, here.
TDTab::TDTab(db::Connection &conn, db::Transaction &sel, QObject *parent)
    : QObject(parent)
    , pFIBTrCalc(conn, db::TransactionParams::update())
    , pFIBTrProc(conn, db::TransactionParams::update())
    , pFIBTrPCalc(conn, db::TransactionParams::update())
    , m_conn(conn)
    , m_sel(sel)
    , m_session(GSessionNo)
{
    setObjectName(QStringLiteral("DTab"));
    pFIBTrProc.setAutoCommit(true);
    // Builds a read-only dataset on the caller's transaction, with this object as its parent.
    auto make = [&](const QString &name, const QString &sql) {
        auto *ds = new db::DataSet(conn, sel, this);
        ds->setObjectName(name);
        ds->setSelectSql(sql);
        ds->setReadOnly(true);
        return ds;
    };

    QCalc = new db::DataSet(conn, pFIBTrCalc, this);
    QCalc->setObjectName(QStringLiteral("QCalc"));
    QCalc->setSelectSql(QStringLiteral("select U_ID, CODE, DT, EV_N, TYPEPASS from TABCALC where U_ID = :pID\n"
                                       "order by DT, CODE"));
    QCalc->setInsertSql(QStringLiteral("insert into TABCALC (U_ID, CODE, DT, EV_N, TYPEPASS) "
                                       "values (:U_ID, :CODE, :DT, :EV_N, :TYPEPASS)"));
    // The OLD_ parameters find the row by the key it had before the edit, so CODE itself can be
    // changed.
    QCalc->setUpdateSql(QStringLiteral("update TABCALC set CODE = :CODE, DT = :DT, EV_N = :EV_N, TYPEPASS = :TYPEPASS "
                                       "where U_ID = :OLD_U_ID and CODE = :OLD_CODE"));
    QCalc->setDeleteSql(QStringLiteral("delete from TABCALC where U_ID = :OLD_U_ID and CODE = :OLD_CODE"));
    QCalc->setKeyField(QStringLiteral("CODE"));
    QCalc->setUpdateTransaction(&pFIBTrCalc, true);
    QCalc->setParam(QStringLiteral("pID"), m_session);
    // Without the session number a new row would fall outside the dataset's own select, which
    // filters by U_ID.
    QCalc->onNewRecord = [this](db::DataSet &ds) { ds.setField(QStringLiteral("U_ID"), m_session); };

    // scheduleRow reads these columns by position, from DAT at 2 to FLOAT_DIN at 13, so a change
    // to the select list has to be made there too.
    QFGraf = make(QStringLiteral("QFGraf"),
                  QStringLiteral("select t.CODE, t.COD_GRAF, t.DAT, t.TIME_I, t.TIME_ALL, t.TIME_DIN1, t.TIME_DIN2, "
                                 "t.R_IN, t.P_IN, t.R_OUT, t.P_OUT, t.MAX_AB, t.COD_SMEN, g.FLOAT_DIN\n"
                                 "from TIMETABLE t join GRAPHS g on g.CODE = t.COD_GRAF\n"
                                 "where g.USER_ID = :pID and g.MON = :pNPer and t.DAT = :pDt\n"
                                 "order by t.CODE"));
    QGraph = make(QStringLiteral("QGraph"),
                  QStringLiteral("select CODE, FLOAT_DIN from GRAPHS where USER_ID = :pcli and MON = :pmon"));
    QTimeT = make(QStringLiteral("QTimeT"), QStringLiteral("select * from TIMETABLE where COD_GRAF = :pGr\norder by DAT"));
    // Looks the shift name up for each row asked about; a code not in SMENA gives an empty name.
    // The lambda uses m_smen, which is created further down, so no field of QTimeT may be
    // calculated before the constructor gets there.
    QTimeT->addCalculated(QStringLiteral("Smena"), [this](const db::DataSet &ds, int row) -> QVariant {
        db::Query &s = *m_smen;
        s.setParam(QStringLiteral("pCode"), ds.fieldAt(row, QStringLiteral("COD_SMEN")));
        s.exec();
        const QString name = s.next() ? s.value(0).toString() : QString();
        s.close();
        return name.left(50);
    });
    QFOver = make(QStringLiteral("QFOver"),
                  QStringLiteral("select CODE, DATBEG, DATEND, TYPEOVER from OVERTIME where USER_ID = :pID and DAT = :pD1\n"
                                 "order by CODE"));
    // An absence without an end date counts as still running. dayByProcedures reads all seven
    // columns by position.
    QFAbs = make(QStringLiteral("QFAbs"),
                 QStringLiteral("select a.COD_ABS, t.NAIM_K, t.NAIM_D, t.WTIME, t.WDAY, t.PDAY, t.COLT13\n"
                                "from ABSENCE a join TIPE_ABS t on t.CODE = a.COD_ABS\n"
                                "where a.USER_ID = :UsID and a.DAT_N <= :DR and (a.DAT_K >= :DR or a.DAT_K is null)\n"
                                "order by a.CODE"));
    // The bounds are strict: a pass that ends exactly at pd1 or begins exactly at pd2 is not in
    // the interval.
    QUvZap = make(QStringLiteral("QUvZap"),
                  QStringLiteral("select * from LEAVEPASS where USER_ID = :pID and DATBEG < :pd2 and DATEND > :pd1\n"
                                 "order by DATBEG"));
    QSTime = make(QStringLiteral("QSTime"), QStringLiteral("select UPDOWN from SUMMERTIME where DAT = :pDat"));
    QNewWE = make(QStringLiteral("QNewWE"),
                  QStringLiteral("select DAT from NEWWEEKEND where DAT >= :pD1 and DAT <= :pD2\norder by DAT"));
    QHistInDep = make(QStringLiteral("QHistInDep"),
                      QStringLiteral("select CODE, DATE_START, DATE_END, PROFESSION_ID from PERS_HISTORY\n"
                                     "where USER_ID = :pN and DEPARTMENT_ID = :pDep and DATE_START <= :pDe\n"
                                     "and (DATE_END >= :pDb or DATE_END is null)\norder by DATE_START"));
    QFJobHist = make(QStringLiteral("QFJobHist"),
                     QStringLiteral("select h.PROFESSION_ID, j.NAME\n"
                                    "from PERS_HISTORY h left join PROFESSION j on j.PROFESSION_ID = h.PROFESSION_ID\n"
                                    "where h.USER_ID = :pN and h.DATE_START <= :pDe\n"
                                    "and (h.DATE_END >= :pDb or h.DATE_END is null)\norder by h.DATE_START"));
    QFRecv = make(QStringLiteral("QFRecv"),
                  QStringLiteral("select p.TABN, coalesce(j.NAME, '') as JOB, p.VIP\n"
                                 "from PERSONNEL p left join PROFESSION j on j.PROFESSION_ID = p.PROFESSION_ID\n"
                                 "where p.USER_ID = :pcli"));
    // `distinct` folds together an employee who has several membership periods in the brigade
    // within the dates asked.
    QBrig = make(QStringLiteral("QBrig"),
                 QStringLiteral("select distinct c.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME, p.TABN,\n")
                 + db::fullNameSql(QStringLiteral("p")) + QStringLiteral(" as FIO, p.VIP\n"
                                "from CLI_IN_BRIG c join PERSONNEL p on p.USER_ID = c.USER_ID\n"
                                "where c.COD_BRIG = :pBr and c.DATE_START <= :pD2\n"
                                "and (c.DATE_END >= :pD1 or c.DATE_END is null)\n"
                                "order by p.F_NAME, p.S_NAME"));
    QHistInBrig = make(QStringLiteral("QHistInBrig"),
                       QStringLiteral("select CODE, DATE_START, DATE_END from CLI_IN_BRIG\n"
                                      "where USER_ID = :pN and COD_BRIG = :pBr and DATE_START <= :pDe\n"
                                      "and (DATE_END >= :pDb or DATE_END is null)\norder by DATE_START"));
    QNoBrig = make(QStringLiteral("QNoBrig"),
                   QStringLiteral("select CODE, DATE_END from CLI_IN_BRIG\n"
                                  "where USER_ID = :pN and DATE_START <= :pD and (DATE_END >= :pD or DATE_END is null)"));
    QSumColAbs = make(QStringLiteral("QSumColAbs"),
                      QStringLiteral("select * from TAB_REP_COL where COD_TR = :pCT\norder by NUMCOL"));
    QTCol = make(QStringLiteral("QTCol"), QStringLiteral("select * from TAB_REP_COL where COD_TR = :pTR\norder by NUMCOL"));

    // Runs in the self-committing transaction, as the fetch below does, so the cleared and the
    // newly written rows can be seen by the other two transactions.
    QDelCalc = std::make_unique<db::Query>(conn, pFIBTrProc, QStringLiteral("delete from TABCALC where U_ID = :pID"));
    QDelCalc->setParam(QStringLiteral("pID"), m_session);
    pFCard = std::make_unique<db::Query>(conn, pFIBTrProc,
                                         QStringLiteral("execute procedure FINDUSERCARD(:DR1, :DR2, :USID)"));
    pInsCalc = std::make_unique<db::Query>(
        conn, pFIBTrProc, QStringLiteral("execute procedure SELMANEVENT(:DV1, :DV2, :CARD1, :CARD2, :KONT, :CURRUS)"));
    pChTCalc = std::make_unique<db::Query>(conn, pFIBTrPCalc, QStringLiteral("execute procedure CHECKTABCALC(:CURRUS)"));
    pUvZap = std::make_unique<db::Query>(
        conn, pFIBTrPCalc,
        QStringLiteral("execute procedure INSCALCLPASS(:CURRUS, :USID, :LOGB, :LOGE, :DBEG, :ENDD, :DIN1, :DIN2, :MCOD)"));

    // The analysis runs the same statements as the datasets, but through queries of its own, so it
    // does not change the parameters or the position of a dataset that is open.
    m_graf = std::make_unique<db::Query>(conn, sel, QFGraf->selectSql());
    m_over = std::make_unique<db::Query>(conn, sel, QFOver->selectSql());
    m_abs = std::make_unique<db::Query>(conn, sel, QFAbs->selectSql());
    m_stime = std::make_unique<db::Query>(conn, sel, QSTime->selectSql());
    m_smen = std::make_unique<db::Query>(conn, sel, QStringLiteral("select NAIM_K from SMENA where CODE = :pCode"));
    // Reads in pFIBTrCalc, not in the transaction that writes the rows, so analyseRead has to
    // commit the writing side before it runs this.
    m_calc = std::make_unique<db::Query>(conn, pFIBTrCalc, QCalc->selectSql());
    m_calc->setParam(QStringLiteral("pID"), m_session);

    // A site may have its own procedure bodies: the month path reads the events itself only
    // where the bodies are the ones this system installs.
    if (conn.isOpen()) {
        try {
            m_ownProcedures = eventProceduresAreOwn(conn);
        } catch (const db::Error &) {
            // When the bodies cannot be compared they count as foreign, and months then go through
            // the procedures day by day.
            m_ownProcedures = false;
        }
    }
}

TDTab::~TDTab()
{
    // The global may by now point to another instance, which must keep it.
    if (DTab == this)
        DTab = nullptr;
}

TimeSettings TDTab::settings()
{
    // Copied from the globals at each call, so a changed setting counts from the next day or month
    // analysed. analyseRead takes one copy and uses it for both the plan and the analysis, which
    // keeps the two consistent.
    TimeSettings st;
    st.nightOn = GNightOn;
    st.nightBeg = GNightBeg;
    st.nightLen = GNightLen;
    st.evenOn = GEvenOn;
    st.evenBeg = GEvenBeg;
    st.evenLen = GEvenLen;
    st.multiDin = GMultiDin;
    return st;
}

QString TDTab::NameCol(int num)
{
    // The letters run twice: 1 and 16 both give G, 15 and 30 both give U, and 31 alone gives V. A
    // number outside 1 to 31 gives an empty string.
    if (num >= 1 && num <= 15)
        return QString(QChar(u'G' + (num - 1)));
    if (num >= 16 && num <= 30)
        return QString(QChar(u'G' + (num - 16)));
    if (num == 31)
        return QStringLiteral("V");
    return {};
}

// A month or year that makes no valid date gives 0. The extra days off are read for this month
// only, from its first day to the day before the next month's first.
int TDTab::CalcMonthNorm(int mon, int year)
{
    const QDate first(year, mon, 1);
    if (!first.isValid())
        return 0;
    QNewWE->close();
    QNewWE->setParam(QStringLiteral("pD1"), day(first));
    QNewWE->setParam(QStringLiteral("pD2"), day(first.addMonths(1).addDays(-1)));
    QNewWE->open();
    QSet<QDate> extra;
    for (int r = 0; r < QNewWE->recordCount(); ++r)
        extra.insert(QNewWE->fieldAt(r, QStringLiteral("DAT")).toDate());
    QNewWE->close();
    const QSet<int> hol = holidays();
    // Holidays are matched as month * 100 + day, so 1 May is looked up as 501.
    return monthNorm(year, mon, [&hol](int m, int d) { return hol.contains(m * 100 + d); }, extra);
}

DayNorm TDTab::CalcNormTime(double tDat, double dBegin, double endD, double dn, double dk, int upD, bool fHol,
                            bool fNextHol) const
{
    return timeacc::CalcNormTime(settings(), tDat, dBegin, endD, dn, dk, upD, fHol, fNextHol);
}

std::optional<ScheduleRow> TDTab::scheduleRow(int userId, double d)
{
    const QDate date = common::dateOfDayCount(d);
    db::Query &q = *m_graf;
    q.setParam(QStringLiteral("pID"), userId);
    // The schedule is filed under the first day of its month. For the day before 1 March this
    // therefore asks for the February schedule, which is how readAround crosses a month's edge.
    q.setParam(QStringLiteral("pNPer"), day(QDate(date.year(), date.month(), 1)));
    q.setParam(QStringLiteral("pDt"), d);
    q.exec();
    std::optional<ScheduleRow> row;
    // Should the day have several rows, the one with the lowest TIMETABLE code is taken, by the
    // order of the select.
    if (q.next()) {
        ScheduleRow r;
        r.dat = q.dayCount(2);
        r.timeI = q.dayCount(3);
        r.timeAll = q.dayCount(4);
        r.timeDin1 = q.dayCount(5);
        r.timeDin2 = q.dayCount(6);
        r.rIn = q.value(7).toInt();
        r.pIn = q.value(8).toInt();
        r.rOut = q.value(9).toInt();
        r.pOut = q.value(10).toInt();
        r.maxAb = q.value(11).toInt();
        r.codSmen = q.value(12).toInt();
        r.floatDin = q.value(13).toInt() == 1;
        row = r;
    }
    q.close();
    return row;
}

// `in` is taken by value because readAround writes the overtime and the neighbours into it; the
// caller's copy stays as it was. The rest of the input, absences included, has to be filled in
// beforehand.
DayResult TDTab::Analysis(DayInput in, ErrorSink &sink)
{
    readAround(in);
    return analyseRead(in, sink);
}

// Needs userId and dr set. What it fills is cleared first, so an input used for a second day
// carries nothing over from the first, and a neighbour without a schedule row stays at its
// default.
void TDTab::readAround(DayInput &in)
{
    db::Query &over = *m_over;
    over.setParam(QStringLiteral("pID"), in.userId);
    over.setParam(QStringLiteral("pD1"), in.dr);
    over.exec();
    in.overtime.clear();
    while (over.next())
        in.overtime.append({over.value(0).toInt(), over.dayCount(1), over.dayCount(2), over.value(3).toString()});
    over.close();
    in.prev = in.next = {};
    if (const auto r = scheduleRow(in.userId, in.dr - 1))
        in.prev = neighbourOf(*r);
    if (const auto r = scheduleRow(in.userId, in.dr + 1))
        in.next = neighbourOf(*r);
}

// A database error in the fetch or in the check is recorded in the events and passed on to
// analyseDay, so one bad day does not stop the run. Errors from clearing the work area or reading
// it back are not caught here and reach the caller.
DayResult TDTab::analyseRead(const DayInput &in, ErrorSink &sink)
{
    const TimeSettings st = settings();
    const DayPlan p = planDay(in, st);
    DayEvents ev;
    // These days are decided from the plan alone, so no events are fetched and TABCALC is left
    // untouched.
    if (p.absence || p.badTolerance || p.stop)
        return analyseDay(in, ev, st, sink);

    // QCalc shows the same session's rows, which the next statement deletes. They have to go
    // before the fetch, or rows left from an earlier day would be counted with this one.
    QCalc->close();
    QDelCalc->exec();
    try {
        // The fetch covers the window the plan worked out, w1 to w2, which is not taken from the
        // calendar day directly.
        pInsCalc->setParam(QStringLiteral("DV1"), p.w1);
        pInsCalc->setParam(QStringLiteral("DV2"), p.w2);
        pInsCalc->setParam(QStringLiteral("CARD1"), in.codS);
        pInsCalc->setParam(QStringLiteral("CARD2"), in.codS1);
        pInsCalc->setParam(QStringLiteral("KONT"), in.kont);
        pInsCalc->setParam(QStringLiteral("CURRUS"), m_session);
        pInsCalc->exec();
    } catch (const db::Error &e) {
        ev.fetchFailed = true;
        ev.fetchError = e.userText();
    }
    if (!ev.fetchFailed) {
        try {
            // Its own transaction, ended below on every path: nothing of another routine's to keep.
            pFIBTrPCalc.rollback();
            pFIBTrPCalc.start();
            pChTCalc->setParam(QStringLiteral("CURRUS"), m_session);
            pChTCalc->exec();
            ev.nRow = pChTCalc->value(QStringLiteral("NROW")).toInt();
            ev.errIn = pChTCalc->value(QStringLiteral("ERRIN")).toInt() == 1;
            ev.errOut = pChTCalc->value(QStringLiteral("ERROUT")).toInt() == 1;
            pChTCalc->close();
            double m = 0;
            // Leave passes are counted only for a day with a norm; otherwise the leave time is 0.
            // The call takes the row number the check has just returned, so it cannot be moved
            // ahead of it.
            if (p.hasNorm) {
                pUvZap->setParam(QStringLiteral("CURRUS"), m_session);
                pUvZap->setParam(QStringLiteral("USID"), in.userId);
                pUvZap->setParam(QStringLiteral("LOGB"), p.w1);
                pUvZap->setParam(QStringLiteral("LOGE"), p.w2);
                pUvZap->setParam(QStringLiteral("DBEG"), p.dBegin);
                pUvZap->setParam(QStringLiteral("ENDD"), p.endD);
                pUvZap->setParam(QStringLiteral("DIN1"), in.dn);
                pUvZap->setParam(QStringLiteral("DIN2"), in.dk);
                pUvZap->setParam(QStringLiteral("MCOD"), ev.nRow);
                pUvZap->exec();
                m = pUvZap->value(QStringLiteral("M")).toDouble();
                pUvZap->close();
            }
            // Committed before the rows are read back below, which happens in another transaction.
            // The leave time is stored only after this succeeds, so a failed commit leaves it at
            // its default.
            pFIBTrPCalc.commit();
            ev.leaveTime = m;
        } catch (const db::Error &e) {
            pFIBTrPCalc.rollback();
            ev.checkFailed = true;
            ev.checkError = e.userText();
        }
        // Runs after a failed check too: the rows are then those the fetch committed, with
        // whatever the check had done rolled back.
        db::Query &calc = *m_calc;
        calc.exec();
        while (calc.next())
            ev.rows.append({calc.value(1).toInt(), calc.dayCount(2), calc.value(3).toInt(), calc.value(4).toString()});
        calc.close();
        // Ending the read lets the next day begin a new transaction; one kept open could,
        // depending on its isolation, go on seeing this day's rows.
        if (pFIBTrCalc.isActive())
            pFIBTrCalc.commit();
    }
    // The rows are in `ev` by now, so the session's part of the table can be cleared, also when
    // the fetch failed.
    QDelCalc->exec();
    return analyseDay(in, ev, st, sink);
}

// Each holiday becomes month * 100 + day, 31 December being 1231. No year is kept, so one set
// serves any year and also the step from December into January.
QSet<int> TDTab::holidays()
{
    db::Query q(m_conn, m_sel, monthSql(MonthSql::Holidays));
    q.exec();
    QSet<int> out;
    while (q.next())
        out.insert(q.value(0).toInt() * 100 + q.value(1).toInt());
    return out;
}

// Reads the holidays for this one day; analyseMonthByProcedures reads them once and passes the
// same set for every day.
DayOutcome TDTab::analyseDayByProcedures(const Employee &e, const QDate &date, ErrorSink &sink, const MonthOptions &opt)
{
    return dayByProcedures(e, date, sink, opt, opt.holidays ? holidays() : QSet<int>());
}

// The order of the steps decides what a day is reported as: the card is looked up first, then the
// schedule row, then whether the day can be judged yet, and only then is a missing card reported.
// `hol` holds month * 100 + day and is consulted only when the options ask for holidays.
DayOutcome TDTab::dayByProcedures(const Employee &e, const QDate &date, ErrorSink &sink, const MonthOptions &opt,
                                  const QSet<int> &hol)
{
    DayOutcome o;
    o.userId = e.userId;
    o.date = date;
    const double d = day(date);
    pFCard->setParam(QStringLiteral("DR1"), d);
    pFCard->setParam(QStringLiteral("DR2"), d + GDayEnd);
    pFCard->setParam(QStringLiteral("USID"), e.userId);
    pFCard->exec();
    const int card1 = pFCard->value(QStringLiteral("CARD1")).toInt();
    const int card2 = pFCard->value(QStringLiteral("CARD2")).toInt();
    pFCard->close();
    const std::optional<ScheduleRow> row = scheduleRow(e.userId, d);
    if (!row) {
        // Without a row only the date can tell whether the day is due. A day not yet due is marked
        // NotYet, a due day without a card goes to noCard, and one with a card just has noRow set.
        // A `now` of 0 turns the test off.
        if (opt.now != 0 && !dayJudged(d, opt.now)) {
            o.status = DayOutcome::NotYet;
            o.noRow = true;
        } else if (card1 == 0) {
            // The card is asked before the schedule row: a day without either is the card's.
            noCard(e, date, o, sink);
            o.noRow = true;
        }
        return o;
    }
    DayInput &in = o.input;
    in.userId = e.userId;
    in.fio = e.fio;
    in.vip = e.vip;
    // The schedule goes in before readAround, which looks for overtime and neighbours by the
    // input's `dr`.
    applySchedule(in, *row);
    in.codS = card1;
    in.codS1 = card2;

    db::Query &st = *m_stime;
    st.setParam(QStringLiteral("pDat"), d);
    st.exec();
    // A date that is not in SUMMERTIME means no clock change: 0.
    in.upD = st.next() ? st.value(0).toInt() : 0;
    st.close();
    const QDate next = date.addDays(1);
    in.fHol = opt.holidays && hol.contains(date.month() * 100 + date.day());
    // The following day may lie in another month or year: for 31 December this looks up 101.
    in.fNextHol = opt.holidays && hol.contains(next.month() * 100 + next.day());
    applyOptions(in, opt);
    readAround(in);

    db::Query &ab = *m_abs;
    ab.setParam(QStringLiteral("UsID"), e.userId);
    ab.setParam(QStringLiteral("DR"), d);
    ab.exec();
    while (ab.next()) {
        in.absences.append({ab.value(0).toInt(), ab.value(1).toString(), ab.value(2).toString(), ab.value(3).toString(),
                            ab.value(4).toString(), ab.value(5).toString(), ab.value(6).toInt()});
    }
    ab.close();

    // Asked before the card, so a day still to come is not reported as having none. With the row
    // known, the test gets the whole input and not just the date.
    if (opt.now != 0 && !dayJudged(in, opt.now)) {
        o.status = DayOutcome::NotYet;
        return o;
    }
    if (in.codS == 0) {
        noCard(e, date, o, sink);
        return o;
    }
    o.status = DayOutcome::Analysed;
    o.result = analyseRead(in, sink);
    return o;
}

// Any date within the month will do. An employee listed twice is analysed once, so the result can
// be shorter than the space reserved. The days of one employee lie together in date order, which
// byEmployee's spans rely on.
QVector<DayOutcome> TDTab::analyseMonthByProcedures(const QVector<Employee> &staff, const QDate &month,
                                                    ErrorSink &sink, const MonthOptions &opt)
{
    const QDate first(month.year(), month.month(), 1);
    QVector<DayOutcome> out;
    out.reserve(int(staff.size()) * first.daysInMonth());
    const QSet<int> hol = opt.holidays ? holidays() : QSet<int>();
    QSet<int> done;
    for (const Employee &e : staff) {
        if (done.contains(e.userId))
            continue;
        done.insert(e.userId);
        // Stops when the month changes: after 30 April comes 1 May, and 5 is not 4.
        for (QDate d = first; d.month() == first.month(); d = d.addDays(1))
            out.append(dayByProcedures(e, d, sink, opt, hol));
    }
    return out;
}

QVector<DayOutcome> TDTab::analyseMonth(const QVector<Employee> &staff, const QDate &month, ErrorSink &sink,
                                        const MonthOptions &opt, const MonthProgress &progress,
                                        const MonthStageFn &stage)
{
    // On this path neither `progress` nor `stage` is called; a caller that wants the bar to move
    // goes employee by employee, as forEachMonth does.
    if (!m_ownProcedures)
        return analyseMonthByProcedures(staff, month, sink, opt);
    constexpr int parts = kMonthBarParts, reading = kMonthBarReading;
    MonthProgress read, analysed;
    if (progress) {
        // Reading fills the bar from 0 to `reading` and the analysis the rest up to `parts`. If
        // reading had 60 parts of 100, 5 of 10 analysed would give 60 + 5 * 40 / 10 = 80. The
        // products are taken in 64 bits so that large counts do not overflow.
        read = [&](int done, int total) { progress(int(qint64(done) * reading / total), parts); };
        analysed = [&](int done, int total) {
            progress(reading + int(qint64(done) * (parts - reading) / total), parts);
        };
    }
    // m_readers belongs to this object and is handed to every load, so it carries over from one
    // month to the next.
    const MonthData data = loadMonth(m_conn, m_sel, staff, month, &m_readers, read, true, stage);
    if (stage)
        stage(MonthStage::Analysis);
    return analyseMonthData(data, staff, settings(), sink, opt, 0, analysed);
}
