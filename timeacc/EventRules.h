#pragma once

#include "timeacc/DayAnalysis.h"

#include <QVector>
#include <QtGlobal>

// What the four event procedures this system installs (db/schema/40_timeacc.sql) compute,
// done in memory for the month path. Every comparison is made on the database's own
// date-time values (ticks of 100 microseconds), so the month path selects exactly the rows
// the procedures would.

namespace timeacc {

// A day count bound as a statement parameter, in ticks (db::Query binds to the millisecond).
qint64 paramTicks(double x);
// A stored date-time that was read as a day count, back in ticks.
qint64 storedTicks(double x);
// Ticks as db::Query reads a stored date-time.
double dayCountOfTicks(qint64 ticks);

// A pass event of LOGTAB (entries and exits only).
struct LogEvent
{
    int n = 0;
    int cliN = 0;
    double dt = 0;
    int evN = 0;
    qint64 ticks = 0;   // storedTicks(dt)
};

// An issued card's period of HIST_PCARD (CARD_STS = 1).
struct CardPeriod
{
    int histId = 0;
    int cliN = 0;
    double dateStart = 0;
    bool open = true;       // DATE_END is empty
    double dateEnd = 0;
};

// A LEAVEPASS row.
struct LeavePassRow
{
    int code = 0;
    QString typePass;
    double datBeg = 0;
    double datEnd = 0;
};

// FINDUSERCARD: the person's latest card of the period, and the one before it.
void findUserCards(const QVector<CardPeriod> &periods, double dr1, double dr2, int *card1, int *card2);
// SELMANEVENT: the events of either card in [dv1, dv2], numbered 1.. in the order DT, N.
// `events` holds the person's events sorted by DT, N, with their ticks.
QVector<EventRow> selectEvents(const QVector<LogEvent> &events, int card1, int card2, double dv1, double dv2);
// CHECKTABCALC: the number of event rows and whether two entries or two exits follow each other.
void checkEventRows(const QVector<EventRow> &rows, int *nRow, bool *errIn, bool *errOut);
// INSCALCLPASS: a start and an end row for each leave pass that meets the window [logB, logE]
// (cut to it), numbered after `mcod`, and the rows put back in the order DT, CODE. `passes`
// holds the person's passes sorted by DATBEG, CODE.
void appendLeavePassRows(QVector<EventRow> &rows, const QVector<LeavePassRow> &passes, double logB, double logE,
                         int mcod);
// INSCALCLPASS's M: the unpaid passes' time inside the shift [dBeg, endD], lunch [din1, din2]
// left out, each moment counted once (a paid pass is working time and takes nothing off).
double leavePassTime(const QVector<LeavePassRow> &passes, double logB, double logE, double dBeg, double endD,
                     double din1, double din2);

} // namespace timeacc
