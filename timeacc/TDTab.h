#pragma once

#include "timeacc/DayAnalysis.h"
#include "timeacc/MonthAnalysis.h"
#include "timeacc/TimeMath.h"

#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QDate>
#include <QObject>
#include <memory>

// The time-accounting data module (instance DTab): the datasets and procedure calls that the
// timesheets and the attendance reports share, the norms, and the day analysis over the
// event procedures. Created at program entry right after the main window (whose creation
// draws the session number) and alive until the program ends. It works over the office
// connection and its shared reading transaction; its own transactions do the writing.
class TDTab : public QObject
{
    Q_OBJECT

public:
    // Binds the session number (GSessionNo) to the scratch-table statements and learns
    // whether the database's event procedures are this system's own. `select` is the shared
    // reading transaction of `conn` (TMainDM::pFIBTrUrvSel at program entry): the datasets
    // and the per-day reads go through it.
    explicit TDTab(db::Connection &conn, db::Transaction &select, QObject *parent = nullptr);
    ~TDTab() override;

    int sessionNo() const { return m_session; }

    // --- transactions
    db::Transaction pFIBTrCalc;    // reads TABCALC through QCalc
    db::Transaction pFIBTrProc;    // FINDUSERCARD, SELMANEVENT and QDelCalc, each committing itself
    db::Transaction pFIBTrPCalc;   // CHECKTABCALC and INSCALCLPASS, ended by the caller

    // --- datasets (read-only unless said)
    db::DataSet *QCalc = nullptr;        // the session's TABCALC rows by DT, CODE; editable
    db::DataSet *QFGraf = nullptr;       // the day row of pID, month pNPer, date pDt, with FLOAT_DIN
    db::DataSet *QGraph = nullptr;       // CODE, FLOAT_DIN of pcli's month pmon
    db::DataSet *QTimeT = nullptr;       // the day rows of month pGr, with the shift name Smena
    db::DataSet *QFOver = nullptr;       // overtime of pID on date pD1
    db::DataSet *QFAbs = nullptr;        // excused absence of UsID covering DR
    db::DataSet *QUvZap = nullptr;       // leave passes of pID meeting pd1..pd2, by DATBEG
    db::DataSet *QSTime = nullptr;       // UPDOWN of the clock change of pDat
    db::DataSet *QNewWE = nullptr;       // extra days off in pD1..pD2
    db::DataSet *QHistInDep = nullptr;   // pN's periods in pDep meeting pDb..pDe
    db::DataSet *QFJobHist = nullptr;    // pN's jobs meeting pDb..pDe
    db::DataSet *QFRecv = nullptr;       // TABN, JOB, VIP of pcli
    db::DataSet *QBrig = nullptr;        // members of brigade pBr in pD1..pD2
    db::DataSet *QHistInBrig = nullptr;  // pN's memberships of pBr meeting pDb..pDe
    db::DataSet *QNoBrig = nullptr;      // pN's memberships covering pD
    db::DataSet *QSumColAbs = nullptr;   // totals columns of timesheet type pCT
    db::DataSet *QTCol = nullptr;        // totals columns of timesheet type pTR

    // --- statements
    std::unique_ptr<db::Query> QDelCalc;   // deletes the session's TABCALC rows (auto-commit)
    std::unique_ptr<db::Query> pFCard;     // FINDUSERCARD(DR1, DR2, USID) -> CARD1, CARD2
    std::unique_ptr<db::Query> pInsCalc;   // SELMANEVENT(DV1, DV2, CARD1, CARD2, KONT, CURRUS)
    std::unique_ptr<db::Query> pChTCalc;   // CHECKTABCALC(CURRUS) -> NROW, ERRIN, ERROUT
    std::unique_ptr<db::Query> pUvZap;     // INSCALCLPASS(...) -> M

    // Night and evening hours and the lunch rule of the program settings.
    static timeacc::TimeSettings settings();

    // Excel column of a day in a block of two rows per person: 1..15 and 16..30 give G..U,
    // 31 gives V, anything else nothing.
    static QString NameCol(int num);
    // Working-hour norm of a month (calendar of the database).
    int CalcMonthNorm(int mon, int year);
    timeacc::DayNorm CalcNormTime(double tDat, double dBegin, double endD, double dn, double dk, int upD, bool fHol,
                                  bool fNextHol) const;

    // The day analysis through the event procedures: reads the day's overtime and its
    // neighbours' schedule rows, fetches the events into TABCALC, checks them, adds the leave
    // passes, and analyses. Errors of the procedures go to `sink`; other database errors
    // are thrown.
    timeacc::DayResult Analysis(timeacc::DayInput in, timeacc::ErrorSink &sink);

    // One employee-day read by its own statements (schedule row, cards, clock change,
    // holidays, absences) and analysed through the procedures.
    timeacc::DayOutcome analyseDayByProcedures(const timeacc::Employee &e, const QDate &date, timeacc::ErrorSink &sink,
                                               const timeacc::MonthOptions &opt = {});

    // The month of a run's staff, every employee-day analysed: `staff` is the set of employees
    // of the run (each once in the result, in the order of their first appearance; every day of
    // the month for each). Only their rows are read, so one employee costs one employee. A run
    // over several departments passes the staff of all of them at once and splits the result
    // with timeacc::byEmployee. Through a few set-based statements where the database's event
    // procedures are this system's own, else day by day through them. Errors of days go to
    // `sink`; database errors are thrown. `progress` tells how far the month path is, reading and
    // analysis together (on this thread; see timeacc::MonthProgress): of kMonthBarParts, the
    // reading the first kMonthBarReading (it waits on the server), the analysis the rest.
    // `stage` names each stage of the month path as it comes (timeacc::MonthStage).
    static constexpr int kMonthBarParts = 100000, kMonthBarReading = 70000;
    QVector<timeacc::DayOutcome> analyseMonth(const QVector<timeacc::Employee> &staff, const QDate &month,
                                              timeacc::ErrorSink &sink, const timeacc::MonthOptions &opt = {},
                                              const timeacc::MonthProgress &progress = {},
                                              const timeacc::MonthStageFn &stage = {});
    // The same day by day through the event procedures.
    QVector<timeacc::DayOutcome> analyseMonthByProcedures(const QVector<timeacc::Employee> &staff,
                                                          const QDate &month, timeacc::ErrorSink &sink,
                                                          const timeacc::MonthOptions &opt = {});
    bool monthPathAllowed() const { return m_ownProcedures; }
    // The month path's reading connections, for a run that reads a month of its own through
    // timeacc::loadMonth.
    timeacc::MonthReaders &monthReaders() { return m_readers; }

private:
    std::optional<timeacc::ScheduleRow> scheduleRow(int userId, double day);
    // The day's overtime and its neighbours' shifts into `in`, as the analysis reads them.
    void readAround(timeacc::DayInput &in);
    // The analysis of a day whose overtime and neighbours are read.
    timeacc::DayResult analyseRead(const timeacc::DayInput &in, timeacc::ErrorSink &sink);
    // The holidays of the calendar (HLDTAB) as month * 100 + day, read afresh: the calendar
    // may be edited while the program runs.
    QSet<int> holidays();
    timeacc::DayOutcome dayByProcedures(const timeacc::Employee &e, const QDate &date, timeacc::ErrorSink &sink,
                                        const timeacc::MonthOptions &opt, const QSet<int> &hol);

    db::Connection &m_conn;
    db::Transaction &m_sel;
    int m_session = 0;
    bool m_ownProcedures = false;
    // The per-day reads, prepared once from the datasets' statements.
    std::unique_ptr<db::Query> m_graf, m_over, m_calc, m_abs, m_stime, m_smen;
    // The month path's extra reading connections, attached by the first large run.
    timeacc::MonthReaders m_readers;
};

// The instance, created at program entry (and by tests).
extern TDTab *DTab;
