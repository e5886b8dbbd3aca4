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

// What a month's reading or analysis is busy with, for the window to name it: the schedules
// (the day rows, cards, absences and the calendar), the pass events, or the analysis of the
// days. Told on the same thread as MonthProgress, each time the work passes to another stage.
enum class MonthStage { Schedules, Events, Analysis };
using MonthStageFn = std::function<void(MonthStage)>;

// The rows a statement of a month reads between two looks at the bar (4096). A test sets fewer
// (0: back to 4096), so that a small month's statements move the bar as they read too.
void setRowsBetweenTellsForTests(int rows);

// Reads the month of the employees of `staff` (each USER_ID once, whatever its repeats) and
// nothing of anybody else: the rows of their codes, bound as lists of parameters, and the
// events of their cards. The cost follows the staff, not the site. With `readers`, a large run
// read through a read-only read-committed `tr` reads the day rows and the later half of the
// events through them while `conn` reads the rest; the result is the same. `progress` counts
// the rows read against those expected: each statement weighs the rows it is expected to read
// and moves the bar by the rows it has read so far, so that a long statement (the events of a
// large run, half the period each) moves it as it reads; one that reads more than expected
// creeps on toward its end. `stage` names the stage the reading is in. Without `dayRows` the
// schedule's day rows are left unread (`schedule` stays empty), for a run that shows the raw
// events and needs none. Throws db::Error.
MonthData loadMonth(db::Connection &conn, db::Transaction &tr, const QVector<Employee> &staff, const QDate &month,
                    MonthReaders *readers = nullptr, const MonthProgress &progress = {}, bool dayRows = true,
                    const MonthStageFn &stage = {});

// The order of a card's events in a loaded month: by DT, then N.
bool eventOrder(const LogEvent &a, const LogEvent &b);

// True when the four event procedures in the database have the bodies this system installs.
bool eventProceduresAreOwn(db::Connection &conn);

} // namespace timeacc
