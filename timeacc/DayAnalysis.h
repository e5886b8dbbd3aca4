#pragma once

#include "timeacc/TimeMath.h"

#include <QDate>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <span>

// The day attendance analysis: one employee's day of pass events against the day's schedule
// row, as a pure function. The loaders (the per-day procedure path of TDTab and the month
// path of MonthLoader) fill the same input; nothing here reads the database.

namespace timeacc {

// One OVERTIME row of the person and date.
struct OvertimeRow
{
    int code = 0;
    double datBeg = 0;
    double datEnd = 0;
    QString typeOver;   // "0" before the shift, "1" after it, "2" on a day off
};

// One excused absence that covers the date (ABSENCE with its TIPE_ABS row). The analysis
// reads it only to know that the day needs none; timesheets read the rest.
struct AbsenceRow
{
    int codAbs = 0;
    QString naimK;
    QString naimD;
    QString wTime;
    QString wDay;
    QString pDay;
    int colT13 = 0;
};

// A neighbouring day's shift, for the joins of night shifts: its start on its own date and
// the time part of its length (0: a day off or no row).
struct NeighbourShift
{
    double start = 0;
    double length = 0;
};

// One row of the session's event table, in the order DT, CODE.
struct EventRow
{
    int code = 0;
    double dt = 0;
    int evN = 0;         // 7 entry, 8 exit
    QString typePass;    // empty for events; "0" paid, "1" unpaid leave pass
};

// A schedule day row as stored (TIMETABLE with its GRAPHS month's FLOAT_DIN).
struct ScheduleRow
{
    double dat = 0;
    double timeI = 0;
    double timeAll = 0;
    double timeDin1 = 0;
    double timeDin2 = 0;
    int rIn = 0;
    int pIn = 0;
    int rOut = 0;
    int pOut = 0;
    int maxAb = 0;
    int codSmen = 0;
    bool floatDin = false;
};

// Everything the analysis needs of one employee-day except the events.
struct DayInput
{
    int userId = 0;
    QString fio;
    int kont = 0;
    double dr = 0;        // the date
    double dBegin = 0;    // shift start on dr
    double endD = 0;      // shift end (may lie on dr + 1)
    double dn = 0;        // lunch, placed on dates by core::NormTBreak
    double dk = 0;
    int iPIn = 0;         // allowed lateness, minutes
    int iTMax = 0;        // longest absence still counted as presence
    int iROut = 0;        // allowed early leaving
    int upD = 0;          // clock change of the date: -1, 0, 1
    bool vip = false;
    bool fHol = false;
    bool fNextHol = false;
    bool flDin = false;   // floating lunch
    int codS = 0;         // the day's cards (CARD1, CARD2 of FINDUSERCARD)
    int codS1 = 0;
    QVector<OvertimeRow> overtime;   // in CODE order
    NeighbourShift prev;
    NeighbourShift next;
    QVector<AbsenceRow> absences;    // the first decides
};

// The day input of a schedule row: start, end and lunch placed on the row's date.
void applySchedule(DayInput &in, const ScheduleRow &row);
NeighbourShift neighbourOf(const ScheduleRow &row);

// What the event procedures delivered for the day.
struct DayEvents
{
    bool fetchFailed = false;    // SELMANEVENT raised an error
    QString fetchError;
    bool checkFailed = false;    // CHECKTABCALC or INSCALCLPASS (or their commit) raised an error
    QString checkError;
    bool errIn = false;          // CHECKTABCALC's outputs
    bool errOut = false;
    int nRow = 0;
    double leaveTime = 0;        // INSCALCLPASS's M (0 when it failed)
    QVector<EventRow> rows;      // the session's rows by DT, CODE
};

// The day's figures. Times are day counts: a "time" is a bare time of day (a fraction), a
// "moment" a date and time.
struct DayResult
{
    // Five "0"/"1" marks: a fault in the entries, in the exits, no first entry, no last exit;
    // the fifth is always "0".
    QString SErr = QStringLiteral("00000");
    bool FProg = false;       // truancy: a day with a norm and no usable presence
    bool FLate = false;       // came late
    bool FGo = false;         // left early
    bool FErr = false;        // the event processing failed (its message was shown)
    double PIn = 0;           // start of the counted presence (the date when nothing was counted)
    double POut = 0;          // end of the counted presence
    double PBr = 0;           // lunch break taken
    double PDur = 0;          // presence counted within the norm
    double PN = 0;            // night hours
    double PEv = 0;           // evening hours
    double POv = 0;           // overtime hours
    double PHol = 0;          // holiday hours
    double TNoWork = 0;       // long absences inside the shift, summed
    double DNorma = 0;        // the norm: shift less lunch, after the clock change, before leave passes
    double FirstIn = 0;       // the first entry used (may be moved to the shift or overtime start)
    double LastOut = 0;       // the last exit or end of the last leave pass (0: the day ends inside)
    double NOUv = 0;          // leave-pass time inside the working day

    // The marks of SErr, read here and nowhere else.
    bool mark(int pos) const { return pos >= 1 && pos <= SErr.size() && SErr.at(pos - 1) == u'1'; }
    bool entryFault() const { return mark(1); }
    bool exitFault() const { return mark(2); }
    bool noFirstEntry() const { return mark(3); }
    bool noLastExit() const { return mark(4); }
};

// The error lines of a day's missing first entry and missing last exit, as every timesheet and
// report lists them: "<fio> - не найден первый вход <date>" (Ukrainian " - не знайдено перший
// вхід "), "<fio> - не найден последний выход <date>" (" - не знайдено останній вихід ").
void missingEventLines(bool noFirstEntry, bool noLastExit, const QString &fio, const QString &date, bool russian,
                       QStringList &errors);

// Errors of a run (a failed event procedure, a missing card, a bad schedule row), kept for
// the caller to show as one list at the end.
struct RunError
{
    // What the line says of its day. Only the kinds that failsDay() names leave a day unjudged;
    // a day without a card is judged by the callers, each in its own words.
    enum class Kind { NoCard, EventsFailed, BadTolerance };
    Kind kind = Kind::EventsFailed;
    int userId = 0;
    QString fio;
    double date = 0;
    QString text;

    // The day could not be judged: its events could not be read or checked, or its schedule
    // row's tolerances are no times of day.
    bool failsDay() const { return kind == Kind::EventsFailed || kind == Kind::BadTolerance; }
};

// The texts of the lines that leave a day unjudged, by employee and day (several of a day
// joined).
using DayFailures = QHash<QPair<int, QDate>, QString>;

class ErrorSink
{
public:
    void add(const RunError &e) { m_errors.append(e); }
    const QVector<RunError> &errors() const { return m_errors; }
    bool isEmpty() const { return m_errors.isEmpty(); }
    void clear() { m_errors.clear(); }
    // "Ошибка при обработке событий сотрудника <ФИО>:" + line break + the text, one per error.
    QStringList lines() const;
    DayFailures failures() const;

private:
    QVector<RunError> m_errors;
};

// What the preparation of a day decides before any event is fetched.
struct DayPlan
{
    // An excused absence that counts decides the day and nothing is analysed: on a day with a
    // norm always, on a day off only where its type allows it (PDAY on a holiday, WDAY on
    // another day).
    bool absence = false;
    bool badTolerance = false;   // a tolerance that is no time of day: the day is not analysed
    bool stop = false;           // no norm and no overtime: nothing to fetch
    bool hasNorm = false;
    double lunch = 0;
    DayNorm norm;                // the full norm and its parts (0 parts without a norm)
    double dBegin = 0;           // the shift, or the overtime that replaces it on a day off
    double endD = 0;
    bool overtime = false;
    bool hasBefore = false;
    double b1 = 0, b2 = 0;
    bool hasAfter = false;
    double a1 = 0, a2 = 0;
    bool prevJoin = false;
    bool nextJoin = false;
    double w1 = 0, w2 = 0;       // the event window
};

DayPlan planDay(const DayInput &in, const TimeSettings &st);

// Which days are judged, one rule for every timesheet and report: a day is judged only once the
// moment `now` (a day count) is past the last moment at which its events still count, the end
// of its event window (the shift's end, or the end of the overtime after it or of the overtime
// that replaces a day off, plus the window's margin). A day that reads no events (a day off
// without overtime, or a date without a schedule row) closes with its date. Until then the day
// shows nothing and counts nowhere: no truancy, no lateness, no missing exit, no missing card or
// schedule row. An excused absence needs no events and counts on such a day all the same.
double dayCloses(const DayInput &in);
bool dayJudged(const DayInput &in, double now);
// A date without a schedule row.
bool dayJudged(double date, double now);

// The clock's now as a day count, the moment a run judges its days at.
double runMoment();

// What became of one employee-day.
struct DayOutcome
{
    enum Status { NoSchedule, NoCard, Analysed, NotYet };
    int userId = 0;
    QDate date;
    Status status = NoSchedule;
    // The card is asked before the schedule row, and a day is judged before either: a NotYet or
    // NoCard day may have no schedule row as well.
    bool noRow = false;   // NotYet, NoCard: the date has no schedule row either
    DayInput input;
    DayResult result;
};

// The month has no schedule row on any day (NoSchedule, or NotYet without a row).
bool monthWithoutSchedule(std::span<const DayOutcome> days);

// The excused absence that shows and counts on a day not yet judged (an absence needs no
// events): the first one covering the day, when the day has a norm or the absence's type counts
// on such a day off (PDAY on a holiday, WDAY on another day off); else none.
const AbsenceRow *absenceAhead(const DayOutcome &o);

// The analysis of one employee-day. Errors of the day go to `sink`.
DayResult analyseDay(const DayInput &in, const DayEvents &events, const TimeSettings &st, ErrorSink &sink);

} // namespace timeacc
