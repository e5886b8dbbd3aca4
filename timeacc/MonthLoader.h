#pragma once

#include "timeacc/DayAnalysis.h"
#include "timeacc/EventRules.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace db {
class Query;
class Connection;
class Transaction;
}

namespace timeacc {

// An employee as the runs take him.
struct Employee
{
    int userId = 0;
    QString fio;
    bool vip = false;
};

// What a report asks of the month path beyond the defaults.
struct MonthOptions
{
    bool holidays = true;   // the days' holiday flags from the calendar; false: never a holiday
    // Minutes typed by the operator that replace the schedule row's allowed lateness, longest
    // absence and allowed early leaving; below 0 the row's own.
    int tolerance = -1;
    // The moment of the run (a day count; every timesheet and report passes runMoment()): a day
    // not judged at it (dayJudged) comes back NotYet, with its schedule input (for its norm and
    // the absences that cover it) and no result; it holds no truancy, no lateness, no missing
    // exit and no card error. 0: every day is judged.
    double now = 0;
};

// The options' changes to a day's input taken from its schedule row.
void applyOptions(DayInput &in, const MonthOptions &opt);

// A month of a set of employees read in a handful of set-based statements: everything the
// day analysis needs, and the event procedures' work done in memory.
struct MonthData
{
    QDate month;
    struct DayRow
    {
        qint64 mon = 0;    // GRAPHS.MON of the row's month, in ticks
        qint64 dat = 0;    // TIMETABLE.DAT, in ticks
        int code = 0;      // TIMETABLE.CODE
        ScheduleRow row;
    };
    struct Overtime
    {
        double dat = 0;
        OvertimeRow row;
    };
    struct Absence
    {
        int code = 0;
        double datN = 0;
        bool open = true;
        double datK = 0;
        AbsenceRow row;
    };
    QHash<int, QVector<DayRow>> schedule;        // by user: rows of the month and the days around it
    QHash<int, QVector<CardPeriod>> cards;       // by user
    QHash<int, QVector<LogEvent>> events;        // by card, in the order DT, N
    QHash<int, QVector<Overtime>> overtime;      // by user, in CODE order
    QHash<int, QVector<LeavePassRow>> passes;    // by user, in the order DATBEG, CODE
    QHash<int, QVector<Absence>> absences;       // by user, in CODE order
    QHash<qint64, int> clock;                    // SUMMERTIME.UPDOWN by the day's ticks, from the day before the month
    QSet<int> holidays;                          // month * 100 + day
    QSet<QDate> extraDaysOff;
    double w1 = 0, w2 = 0;                       // the window the events were read for
    int statements = 0;
};

// The statements of loadMonth, in the order it runs them. "%LIST%" stands for a list of bound
// codes of the run (USER_IDs; card numbers in Events), filled by withCodeList. A run of up to
// kMonthWideRun codes binds them kMonthSlice at a time (the last slice repeats its last code,
// so one prepared statement serves every slice): a short list keeps the engine on the index of
// each code, where a long one makes it scan the whole period and test every row against the
// list. A larger run reads the period without the list and keeps its own rows in memory (what
// the site has beyond such a run costs less than the list would). Exposed for the benchmark
// that runs the same statements through the bare client.
enum class MonthSql { Schedule, Cards, Overtime, Absences, Clock, Holidays, ExtraDaysOff, Events, Passes };
inline constexpr int kMonthSlice = 16;
inline constexpr int kMonthWideRun = 400;
// The number of codes bound at a time for a run of `codes` codes; 0: the period without a list.
int monthSliceWidth(int codes);
QString monthSql(MonthSql which);
// Runs `sql` (its list written as "%LIST%") for the run's `codes` as monthSliceWidth says:
// `bind` sets the other parameters before each statement, `read` takes each row whose column
// `key` holds one of the codes (the query positioned on it). Nothing runs for an empty set.
void forCodeSlices(db::Query &q, int &statements, const QString &sql, const QVector<int> &codes, int key,
                   const std::function<void()> &bind, const std::function<void()> &read);
// `sql` with "%LIST%" replaced by the markers ":k0, :k1, ..." of n codes; with n = 0 the list's
// condition left out.
QString withCodeList(const QString &sql, int n);

// The statements a month's reading runs on the thread that reads it (not those it hands to
// MonthReaders), each as it ran: its text and the values bound to it, in order. Kept while a
// log exists on that thread (the benchmark runs the very same statements through the bare
// client); nothing is kept otherwise. Logs nest: the innermost one keeps them.
class MonthStatementLog
{
public:
    struct Statement
    {
        QString sql;
        QList<QPair<QString, QVariant>> values;   // by name, in the order of first use
    };
    MonthStatementLog();
    ~MonthStatementLog();
    MonthStatementLog(const MonthStatementLog &) = delete;
    MonthStatementLog &operator=(const MonthStatementLog &) = delete;

    const QVector<Statement> &statements() const { return m_statements; }
    // Notes the statement `q` is about to run, when a log exists on this thread.
    static void note(db::Query &q);

private:
    MonthStatementLog *m_outer;
    QVector<Statement> m_statements;
};

// Two reading connections of their own, each used by a thread of its own, through which a run
// of at least `spreadFrom` employees reads part of its month beside the caller's connection
// (see loadMonth). Each attaches on its first use with the parameters of the connection it
// serves and stays attached until the readers are destroyed; a reader that fails is replaced at
// the next run, and one that serves another connection (or an earlier attachment of it) too.
// A MonthReaders is used by one thread at a time.
class MonthReaders
{
public:
    static constexpr int kSpreadRun = 200;
    explicit MonthReaders(int spreadFrom = kSpreadRun);
    ~MonthReaders();
    MonthReaders(const MonthReaders &) = delete;
    MonthReaders &operator=(const MonthReaders &) = delete;

    int spreadFrom() const { return m_spreadFrom; }

    class Reader;
    Reader &reader(int k, const db::Connection &conn);   // k: 0 or 1

private:
    int m_spreadFrom;
    std::unique_ptr<Reader> m_readers[2];
};

// How far the reading or the analysis of a month has come: `done` of `total` parts. Told only
// on the thread that called the reading or the analysis, never on a reader or worker thread:
// what those finish is counted and told on at that thread's next look (every statement, every
// few thousand rows, and every little while as it waits for them). So a window's bar may
// repaint here, and no part of a month longer than a moment leaves it still.
using MonthProgress = std::function<void(int done, int total)>;

// Reads the month of the employees of `staff` (each USER_ID once, whatever its repeats) and
// nothing of anybody else: the rows of their codes, bound as lists of parameters, and the
// events of their cards. The cost follows the staff, not the site. With `readers`, a large run
// read through a read-only read-committed `tr` reads the day rows and the later half of the
// events through them while `conn` reads the rest; the result is the same. `progress` counts
// the statements (a run too large for lists of codes reads the day rows in pieces of its
// people and the events in pieces of the period, so that they count too). Without `dayRows`
// the schedule's day rows are left unread (`schedule` stays empty), for a run that shows the
// raw events and needs none. Throws db::Error.
MonthData loadMonth(db::Connection &conn, db::Transaction &tr, const QVector<Employee> &staff, const QDate &month,
                    MonthReaders *readers = nullptr, const MonthProgress &progress = {}, bool dayRows = true);

// Analyses every employee-day of the month in memory, in the order employee, date: each
// employee of `staff` once (a repeated USER_ID is skipped), every day of the month. `staff`
// may be any part of the staff the data was loaded for, so a run over several departments
// loads its whole staff once and analyses (or splits) department by department. The staff is
// shared among `threads` threads (0: one for a small staff, else as many as the machine has
// cores, at most four); the outcomes and the errors come in the same order whatever the number.
// `progress` counts the employees analysed: each hundredth of the staff (each employee of a
// smaller one) told once, in order, as it is done.
QVector<DayOutcome> analyseMonthData(const MonthData &data, const QVector<Employee> &staff, const TimeSettings &st,
                                     ErrorSink &sink, const MonthOptions &opt = {}, int threads = 0,
                                     const MonthProgress &progress = {});

// The days of each employee of a month run's outcomes (they lie together, in date order), by
// USER_ID. The views point into `run`, which must outlive them.
QHash<int, std::span<const DayOutcome>> byEmployee(const QVector<DayOutcome> &run);

// The day input of an employee-day of a loaded month (no schedule row: nullopt); the day's
// cards in either case.
std::optional<DayInput> monthDayInput(const MonthData &data, const Employee &e, const QDate &date, int *card1,
                                      int *card2);

// A day without a card: its outcome's status, and its line in the run's errors.
void noCard(const Employee &e, const QDate &date, DayOutcome &o, ErrorSink &sink);

// True when the four event procedures in the database have the bodies this system installs.
bool eventProceduresAreOwn(db::Connection &conn);

} // namespace timeacc
