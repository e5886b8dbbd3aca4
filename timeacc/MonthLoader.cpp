#include "timeacc/MonthLoader.h"

#include "timeacc/MonthStatementLog.h"
#include "timeacc/ReadRows.h"

#include "db/Connection.h"
#include "db/Installer.h"
#include "db/Query.h"
#include "db/ServerWait.h"
#include "db/Transaction.h"

#include "common/DayCount.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace timeacc {

namespace {

double day(const QDate &d)
{
    return common::toDayCount(d);
}

QString text(const db::Query &q, int i)
{
    return q.text(i);
}

int integer(const db::Query &q, int i)
{
    return q.intValue(i);
}

} // namespace

bool eventOrder(const LogEvent &a, const LogEvent &b)
{
    return a.ticks != b.ticks ? a.ticks < b.ticks : a.n < b.n;
}

QString monthSql(MonthSql which)
{
    switch (which) {
    case MonthSql::Schedule:
        return QStringLiteral("select g.USER_ID, g.MON, g.FLOAT_DIN, t.CODE, t.DAT, t.TIME_I, t.TIME_ALL, t.TIME_DIN1, "
                              "t.TIME_DIN2, t.R_IN, t.P_IN, t.R_OUT, t.P_OUT, t.MAX_AB, t.COD_SMEN\n"
                              "from GRAPHS g join TIMETABLE t on t.COD_GRAF = g.CODE\n"
                              "where g.USER_ID in (%LIST%) and g.MON >= :pM1 and g.MON <= :pM2 "
                              "and t.DAT >= :pD1 and t.DAT < :pD2");
    case MonthSql::Cards:
        return QStringLiteral("select USER_ID, HIST_ID, CLI_N, DATE_START, DATE_END from HIST_PCARD\n"
                              "where USER_ID in (%LIST%) and CARD_STS = 1 and CLI_N <> 0 and DATE_START <= :pD2 "
                              "and (DATE_END >= :pD1 or DATE_END is null)");
    case MonthSql::Overtime:
        return QStringLiteral("select CODE, USER_ID, DAT, TYPEOVER, DATBEG, DATEND from OVERTIME\n"
                              "where USER_ID in (%LIST%) and DAT >= :pD1 and DAT < :pD2");
    case MonthSql::Absences:
        return QStringLiteral("select a.CODE, a.USER_ID, a.COD_ABS, t.NAIM_K, t.NAIM_D, t.WTIME, t.WDAY, t.PDAY, "
                              "t.COLT13, a.DAT_N, a.DAT_K\n"
                              "from ABSENCE a join TIPE_ABS t on t.CODE = a.COD_ABS\n"
                              "where a.USER_ID in (%LIST%) and a.DAT_N <= :pD2 and (a.DAT_K >= :pD1 or a.DAT_K is null)");
    case MonthSql::Clock:
        return QStringLiteral("select DAT, UPDOWN from SUMMERTIME where DAT >= :pD1 and DAT < :pD2");
    case MonthSql::Holidays:
        return QStringLiteral("select M, D from HLDTAB");
    case MonthSql::ExtraDaysOff:
        return QStringLiteral("select DAT from NEWWEEKEND where DAT >= :pD1 and DAT <= :pD2");
    case MonthSql::Events:
        return QStringLiteral("select N, CLI_N, DT, EV_N from LOGTAB\n"
                              "where CLI_N in (%LIST%) and DT >= :pW1 and DT <= :pW2 and EV_N in (7, 8)");
    case MonthSql::Passes:
        return QStringLiteral("select CODE, USER_ID, TYPEPASS, DATBEG, DATEND from LEAVEPASS\n"
                              "where USER_ID in (%LIST%) and DATBEG < :pW2 and DATEND > :pW1");
    }
    return {};
}

int monthSliceWidth(int codes)
{
    return codes > kMonthWideRun ? 0 : std::min(codes, kMonthSlice);
}

QString withCodeList(const QString &sql, int n)
{
    if (n == 0) {
        static const QRegularExpression condition(QStringLiteral("[\\w.]+ in \\(%LIST%\\) and "));
        return QString(sql).remove(condition);
    }
    QStringList m;
    m.reserve(n);
    for (int i = 0; i < n; ++i)
        m.append(QStringLiteral(":k%1").arg(i));
    return QString(sql).replace(QLatin1String("%LIST%"), m.join(QStringLiteral(", ")));
}

namespace {

// How far a month's reading has come, in rows: each statement weighs the rows it is expected
// to read, and a few more for its own round trip (kStatementRows), and counts the rows it has
// read so far. A statement done on any thread counts, and only the thread that reads the month
// tells the count on (MonthProgress), between its own statements, every few thousand rows of
// them, and while it waits for the readers. It tells the stage (MonthStageFn) on that thread too.
class ReadParts
{
public:
    // The bar's scale: the share read, told in these parts.
    static constexpr int kScale = 100000;

    ReadParts(const MonthProgress &progress, const MonthStageFn &stage)
        : m_progress(progress)
        , m_stage(stage)
        , m_caller(std::this_thread::get_id())
    {
    }
    // The weight of the statements expected (on the reading thread).
    void plan(qint64 total)
    {
        m_total = std::max<qint64>(total, 1);
        tell();
    }
    void stage(MonthStage s)
    {
        if (m_stage && std::this_thread::get_id() == m_caller)
            m_stage(s);
    }
    void add(qint64 weight)
    {
        m_done.fetch_add(weight, std::memory_order_relaxed);
    }
    void tell()
    {
        if (!m_progress || std::this_thread::get_id() != m_caller)
            return;
        const qint64 d = std::min(m_done.load(std::memory_order_relaxed), m_total);
        // A later plan may weigh more than the first: never tell a smaller share than before,
        // nor the same one again.
        const int share = int(d * kScale / m_total);
        if (m_told >= 0 && share <= m_told)
            return;
        m_told = share;
        m_progress(share, kScale);
    }

    // One statement's weight, moved on as its rows come (on any thread): in proportion to the
    // rows expected up to nine tenths of it, then ever closer to the whole without reaching it
    // until the statement is done.
    class Statement
    {
    public:
        Statement(ReadParts *parts, double expectedRows)
            : m_parts(parts)
            , m_expected(std::max(expectedRows, 1.0))
            , m_weight(weightOf(expectedRows))
        {
        }
        void rows(qint64 n)
        {
            if (!m_parts)
                return;
            const double x = double(n) / m_expected;
            const double share = x <= 1 ? 0.9 * x : 1 - 0.1 / x;
            move(qint64(share * double(m_weight)));
        }
        void done()
        {
            if (!m_parts)
                return;
            move(m_weight);
            m_parts->tell();
        }

    private:
        void move(qint64 to)
        {
            if (to > m_moved) {
                m_parts->add(to - m_moved);
                m_moved = to;
            }
        }
        ReadParts *m_parts;
        double m_expected;
        qint64 m_weight;
        qint64 m_moved = 0;
    };

    // A statement's weight: its rows and its round trip.
    static qint64 weightOf(double expectedRows) { return kStatementRows + qint64(std::max(expectedRows, 0.0)); }
    static constexpr qint64 kStatementRows = 256;

private:
    const MonthProgress &m_progress;
    const MonthStageFn &m_stage;
    const std::thread::id m_caller;
    std::atomic<qint64> m_done = 0;
    qint64 m_total = 1;
    int m_told = -1;   // the share told last; -1: none told yet
};

// The rows a statement is expected to read for each code of its list (each person, each
// card): the day rows of the month and the days around it, a card or two, a few absences,
// overtime and leave passes, and a few passes a card and day (more than most take: a statement
// that reads fewer ends its share at once).
constexpr double kCardRows = 1, kFewRows = 0.25, kEventsADay = 3;
double dayRowsOf(const QDate &first)
{
    return first.daysInMonth() + 3;
}

// A period that a run without a list of codes reads in `count` statements of its own, each
// narrowed by `bind(i)` to a piece of it: a long read then moves the bar as it goes.
struct Pieces
{
    int count = 1;
    std::function<void(int piece)> bind;
};

// Pieces of the day rows (by people) and of the events' period for a run without a list of
// codes. The events' pieces are two, one a connection when the readers share them: where the
// events of a day lie among those of every other day (a sample's rows come person by person),
// each piece of the period reads the month's pages again, and beyond the engine's page cache
// from the system: four pieces cost a quarter more than one statement, two a tenth.
constexpr int kWidePieces = 12;
constexpr int kWideEventPieces = 2;
constexpr int kRowsBetweenTells = 4096;
std::atomic<int> g_rowsBetweenTells = kRowsBetweenTells;

// The statements forSlices runs for `codes` codes read in `pieces` pieces when without a list.
int slicesOf(qsizetype codes, int pieces = 1)
{
    if (codes == 0)
        return 0;
    const int width = monthSliceWidth(int(codes));
    return width == 0 ? pieces : int((codes + width - 1) / width);
}

// The weight in `parts` of what forSlices reads for `codes` codes in `pieces` pieces, at
// `rowsPerCode` rows a code.
qint64 weightOf(qsizetype codes, double rowsPerCode, int pieces = 1)
{
    const int n = slicesOf(codes, pieces);
    return n == 0 ? 0 : n * ReadParts::weightOf(double(codes) * rowsPerCode / n);
}

// Runs `sql` (its list written as "%LIST%") for `codes` as monthSlices says; `bind` sets the
// other parameters, `read` takes the rows whose column `key` holds one of the codes. Nothing
// runs for an empty set. Without a list the period is read in `pieces`. Each statement counts
// in `parts`, weighing the rows expected of its codes at `rowsPerCode` rows a code.
template<typename Bind, typename Read>
void forSlices(db::Query &q, int &statements, const QString &sql, const QVector<int> &codes, const QSet<int> &keep,
               int key, Bind bind, Read read, ReadParts *parts = nullptr, double rowsPerCode = kFewRows,
               const Pieces &pieces = {})
{
    if (codes.isEmpty())
        return;
    const int width = monthSliceWidth(int(codes.size()));
    q.setSql(withCodeList(sql, width));
    const int count = slicesOf(codes.size(), std::max(pieces.count, 1));
    const double expected = double(codes.size()) * rowsPerCode / count;
    const int rowsBetweenTells = g_rowsBetweenTells.load();
    auto fetch = [&] {
        ++statements;
        ReadParts::Statement counted(parts, expected);
        MonthStatementLog::note(q);
        q.exec();
        qint64 rows = 0;
        while (q.next()) {
            if (width != 0 || keep.contains(q.intValue(key)))
                read();
            if (parts && ++rows % rowsBetweenTells == 0) {
                counted.rows(rows);
                parts->tell();
            }
        }
        counted.done();
    };
    if (width == 0) {
        for (int p = 0; p < std::max(pieces.count, 1); ++p) {
            bind();
            if (pieces.bind)
                pieces.bind(p);
            fetch();
        }
    } else {
        for (qsizetype from = 0; from < codes.size(); from += width) {
            for (int i = 0; i < width; ++i)
                q.setParam(QStringLiteral("k%1").arg(i), codes[std::min(from + i, codes.size() - 1)]);
            bind();
            fetch();
        }
    }
    q.close();
}

// Piece i of n of the period from..to.
std::pair<double, double> pieceOf(double from, double to, int i, int n)
{
    const double w = (to - from) / n;
    return {from + w * i, i + 1 == n ? to : from + w * (i + 1)};
}

} // namespace

void setRowsBetweenTellsForTests(int rows)
{
    g_rowsBetweenTells = rows > 0 ? rows : kRowsBetweenTells;
}

void forCodeSlices(db::Query &q, int &statements, const QString &sql, const QVector<int> &codes, int key,
                   const std::function<void()> &bind, const std::function<void()> &read)
{
    const QSet<int> keep(codes.begin(), codes.end());
    forSlices(q, statements, sql, codes, keep, key, bind, read);
}

namespace {

using ScheduleByUser = QHash<int, QVector<MonthData::DayRow>>;

// Day rows of the month and of the days just before and after it. Without a list of codes the
// run's people are read in pieces of consecutive USER_IDs rather than of the period: a
// person's day rows lie together, so each piece reads pages no other piece reads (pieces of the
// period read every page of the month's rows again for each piece).
void readSchedule(db::Query &q, int &statements, const QVector<int> &userList, const QSet<int> &users,
                  const QDate &first, ScheduleByUser &out, ReadParts *parts)
{
    const double d1 = day(first), d2 = day(first.addMonths(1).addDays(-1));
    QVector<int> sorted = userList;
    std::sort(sorted.begin(), sorted.end());
    const Pieces pieces{kWidePieces, [&](int i) {
                            const qsizetype n = sorted.size();
                            const qsizetype from = n * i / kWidePieces, to = n * (i + 1) / kWidePieces;
                            // An empty piece (fewer people than pieces) reads nobody.
                            q.setParam(QStringLiteral("pU1"), from < to ? sorted[from] : 1);
                            q.setParam(QStringLiteral("pU2"), from < to ? sorted[to - 1] : 0);
                        }};
    QString sql = monthSql(MonthSql::Schedule);
    if (monthSliceWidth(int(userList.size())) == 0) {
        const QLatin1String list("g.USER_ID in (%LIST%)");
        // Without its list the statement would read everybody in every piece: say so at once.
        if (!sql.contains(list))
            throw std::logic_error("the schedule statement lost its list of people");
        sql.replace(list, QLatin1String("g.USER_ID >= :pU1 and g.USER_ID <= :pU2"));
    }
    RowsByCode<MonthData::DayRow> rows;
    // A row a person and day, and the days around the month: the rows are taken once.
    rows.reserve(userList.size() * (first.daysInMonth() + 2));
    forSlices(
        q, statements, sql, userList, users, 0,
        [&] {
            q.setParam(QStringLiteral("pM1"), day(first.addMonths(-1)));
            q.setParam(QStringLiteral("pM2"), day(first.addMonths(1)));
            q.setParam(QStringLiteral("pD1"), d1 - 1);
            q.setParam(QStringLiteral("pD2"), d2 + 2);
        },
        [&] {
            MonthData::DayRow r;
            r.mon = storedTicks(q.dayCount(1));
            r.row.floatDin = integer(q, 2) == 1;
            r.code = integer(q, 3);
            r.row.dat = q.dayCount(4);
            r.dat = storedTicks(r.row.dat);
            r.row.timeI = q.dayCount(5);
            r.row.timeAll = q.dayCount(6);
            r.row.timeDin1 = q.dayCount(7);
            r.row.timeDin2 = q.dayCount(8);
            r.row.rIn = integer(q, 9);
            r.row.pIn = integer(q, 10);
            r.row.rOut = integer(q, 11);
            r.row.pOut = integer(q, 12);
            r.row.maxAb = integer(q, 13);
            r.row.codSmen = integer(q, 14);
            rows.add(integer(q, 0), r);
        },
        parts, dayRowsOf(first), pieces);
    rows.moveInto(out);
}

using EventRows = RowsByCode<LogEvent>;

// The events of the staff's cards from w1 to w2, both included (an index range of each card;
// without a list, `pieces` ranges of the period whose ends are read twice, and kept once).
void readEvents(db::Query &q, int &statements, const QVector<int> &cardList, const QSet<int> &cards, double w1,
                double w2, EventRows &out, ReadParts *parts, int pieces)
{
    // Room for a few passes a card and day: a large read's rows are mapped, and the room no
    // row takes is never touched.
    out.reserve(qsizetype(cardList.size()) * qsizetype(std::ceil(w2 - w1) + 1) * 4);
    forSlices(
        q, statements, monthSql(MonthSql::Events), cardList, cards, 1,
        [&] {
            q.setParam(QStringLiteral("pW1"), w1);
            q.setParam(QStringLiteral("pW2"), w2);
        },
        [&] {
            const int cli = integer(q, 1);
            const double dt = q.dayCount(2);
            out.add(cli, {integer(q, 0), cli, dt, integer(q, 3), storedTicks(dt)});
        },
        parts, kEventsADay * (w2 - w1), Pieces{pieces, [&](int i) {
                          const auto [a, b] = pieceOf(w1, w2, i, pieces);
                          q.setParam(QStringLiteral("pW1"), a);
                          q.setParam(QStringLiteral("pW2"), b);
                      }});
}

} // namespace

// One reading connection used by a thread of its own, for the parts of a month that
// loadMonth hands it. It attaches with the parameters of the connection it serves on its first
// job and stays attached until destroyed.
class MonthReaders::Reader
{
public:
    Reader(const db::ConnectParams &params, const db::Connection *serves)
        : m_params(params)
        , m_serves(serves)
        , m_serial(serves->attachmentSerial())
        , m_thread([this] { loop(); })
    {
    }
    ~Reader()
    {
        {
            std::lock_guard l(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        // Its roll-back and detach at the end are waited for as a call of this thread is: a
        // server that stops answering (at the program's end, say) holds them no longer than
        // this thread's wait lets it, whose stop cuts this reader's attachment too.
        db::ServerWait::waitFor([this](int ms) {
            std::unique_lock l(m_mutex);
            return m_wake.wait_for(l, std::chrono::milliseconds(ms), [this] { return m_ended; });
        });
        m_thread.join();
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool serves(const db::Connection &conn) const
    {
        return !m_broken && m_serves == &conn && m_serial == conn.attachmentSerial();
    }

    void post(std::function<void(db::Query &)> job)
    {
        {
            std::lock_guard l(m_mutex);
            m_job = std::move(job);
            m_done = false;
            m_failed = false;
        }
        m_wake.notify_all();
    }
    // The job posted last has ended.
    bool finished()
    {
        std::lock_guard l(m_mutex);
        return m_done;
    }
    // Waits for the job posted last; false when it failed (the reader is then left broken and
    // replaced at the next run).
    // `meanwhile` runs on the waiting thread every little while.
    bool wait(const std::function<void()> &meanwhile = {})
    {
        // Waited for as a call of the run is: the run's window may offer to stop it, and the
        // stop cuts this reader's attachment too.
        const bool going = db::ServerWait::waitFor([this, &meanwhile](int ms) {
            if (meanwhile)
                meanwhile();
            std::unique_lock l(m_mutex);
            return m_wake.wait_for(l, std::chrono::milliseconds(std::min(ms, 100)), [this] { return m_done; });
        });
        std::unique_lock l(m_mutex);
        return going && !m_failed;
    }

private:
    void loop()
    {
        std::unique_ptr<db::Connection> conn;
        std::unique_ptr<db::Transaction> tr;
        for (;;) {
            std::function<void(db::Query &)> job;
            {
                std::unique_lock l(m_mutex);
                m_wake.wait(l, [this] { return m_stop || m_job; });
                if (m_stop)
                    break;
                job = std::exchange(m_job, nullptr);
            }
            bool failed = false;
            try {
                if (!conn) {
                    conn = std::make_unique<db::Connection>();
                    conn->open(m_params);
                    tr = std::make_unique<db::Transaction>(*conn, db::TransactionParams::reading());
                }
                db::Query q(*conn, *tr);
                job(q);
                q.close();
                tr->commit();
            } catch (...) {
                failed = true;
            }
            {
                std::lock_guard l(m_mutex);
                m_failed = failed;
                m_broken = m_broken || failed;
                m_done = true;
            }
            m_wake.notify_all();
        }
        tr.reset();
        if (conn)
            conn->close();
        {
            std::lock_guard l(m_mutex);
            m_ended = true;
        }
        m_wake.notify_all();
    }

    const db::ConnectParams m_params;
    const db::Connection *const m_serves;
    const quint64 m_serial;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void(db::Query &)> m_job;
    bool m_done = true;
    bool m_failed = false;
    std::atomic<bool> m_broken = false;
    bool m_stop = false;
    bool m_ended = false;   // the thread has let its attachment go
    std::thread m_thread;   // last: it starts once the rest is there
};

MonthReaders::MonthReaders(int spreadFrom)
    : m_spreadFrom(spreadFrom)
{
}

MonthReaders::~MonthReaders() = default;

MonthReaders::Reader &MonthReaders::reader(int k, const db::Connection &conn)
{
    std::unique_ptr<Reader> &r = m_readers[k];
    if (!r || !r->serves(conn)) {
        r.reset();
        r = std::make_unique<Reader>(conn.params(), &conn);
    }
    return *r;
}

namespace {

// A part of the month handed to a reader: waits for it on every way out of the scope, since the
// part writes to what the scope holds. finish() says whether it worked; when it did not, the
// caller reads that part itself.
class ReadBeside
{
public:
    ReadBeside(MonthReaders::Reader &r, ReadParts &parts, std::function<void(db::Query &)> job)
        : m_reader(r)
        , m_parts(parts)
    {
        m_reader.post(std::move(job));
    }
    ~ReadBeside()
    {
        if (!m_finished)
            m_reader.wait();
    }
    ReadBeside(const ReadBeside &) = delete;
    ReadBeside &operator=(const ReadBeside &) = delete;

    // The part is still being read.
    bool pending() { return !m_reader.finished(); }
    bool finish()
    {
        m_finished = true;
        return m_reader.wait([this] { m_parts.tell(); });
    }

private:
    MonthReaders::Reader &m_reader;
    ReadParts &m_parts;
    bool m_finished = false;
};

} // namespace

MonthData loadMonth(db::Connection &conn, db::Transaction &tr, const QVector<Employee> &staff, const QDate &month,
                    MonthReaders *readers, const MonthProgress &progress, bool dayRows, const MonthStageFn &stage)
{
    MonthData data;
    const QDate first(month.year(), month.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    data.month = first;
    const double d1 = day(first), d2 = day(last);
    QSet<int> users;
    QVector<int> userList;
    for (const Employee &e : staff) {
        if (!users.contains(e.userId)) {
            users.insert(e.userId);
            userList.append(e.userId);
        }
    }

    db::Query q(conn, tr);
    auto run = [&](const QString &sql) {
        q.setSql(sql);
        ++data.statements;
    };

    // A large run reads its two large sets (the day rows, and half of the events) through the
    // readers while this connection reads the rest. Only through a read-only read-committed
    // transaction: the readers then see just what it would. A part whose reader fails is read
    // here after all.
    const db::TransactionParams &tp = tr.params();
    const bool spread = readers && readers->spreadFrom() > 0 && userList.size() >= readers->spreadFrom() &&
                        tp.readOnly && tp.isolation == db::TransactionParams::ReadCommitted && conn.isOpen();
    // The statements to come: those of the people's codes, the three calendar ones, and the
    // events' (by the cards, which are taken one a person until they are read).
    ReadParts parts(progress, stage);
    // The weights of the statements to come: those of the people's codes, the three calendar
    // ones, and the events' (by the cards, which are taken one a person until they are read,
    // over the window of the events, which is taken at its least until the overtime is read).
    auto plan = [&](qsizetype cards, double window) {
        const qsizetype people = userList.size();
        const int halves = spread ? 2 : 1;
        parts.plan((dayRows ? weightOf(people, dayRowsOf(first), kWidePieces) : 0) + weightOf(people, kCardRows)
                   + 3 * weightOf(people, kFewRows) + 3 * ReadParts::weightOf(0)
                   + halves * weightOf(cards, kEventsADay * window / halves, kWideEventPieces / halves));
    };
    plan(userList.size(), d2 + 2 - d1 + 2 * GHour4);
    parts.stage(MonthStage::Schedules);
    std::atomic<int> besideStatements = 0;
    std::optional<ReadBeside> scheduleBeside;
    if (dayRows && spread) {
        scheduleBeside.emplace(readers->reader(0, conn), parts, [&](db::Query &bq) {
            int n = 0;
            readSchedule(bq, n, userList, users, first, data.schedule, &parts);
            besideStatements += n;
        });
    } else if (dayRows) {
        readSchedule(q, data.statements, userList, users, first, data.schedule, &parts);
    }

    // Issued cards held at some time of the month.
    QSet<int> cardsOfStaff;
    forSlices(
        q, data.statements,
        monthSql(MonthSql::Cards),
        userList, users, 0,
        [&] {
            q.setParam(QStringLiteral("pD1"), d1);
            q.setParam(QStringLiteral("pD2"), d2 + GDayEnd);
        },
        [&] {
            CardPeriod p;
            p.histId = integer(q, 1);
            p.cliN = integer(q, 2);
            p.dateStart = q.dayCount(3);
            p.open = q.isNull(4);
            p.dateEnd = q.dayCount(4);
            data.cards[integer(q, 0)].append(p);
            cardsOfStaff.insert(p.cliN);
        },
        &parts, kCardRows);

    forSlices(
        q, data.statements,
        monthSql(MonthSql::Overtime),
        userList, users, 1,
        [&] {
            q.setParam(QStringLiteral("pD1"), d1);
            q.setParam(QStringLiteral("pD2"), d2 + 1);
        },
        [&] {
            MonthData::Overtime o;
            o.row.code = integer(q, 0);
            o.dat = q.dayCount(2);
            o.row.typeOver = text(q, 3);
            o.row.datBeg = q.dayCount(4);
            o.row.datEnd = q.dayCount(5);
            data.overtime[integer(q, 1)].append(o);
        },
        &parts);

    forSlices(
        q, data.statements,
        monthSql(MonthSql::Absences),
        userList, users, 1,
        [&] {
            q.setParam(QStringLiteral("pD1"), d1);
            q.setParam(QStringLiteral("pD2"), d2);
        },
        [&] {
            MonthData::Absence a;
            a.code = integer(q, 0);
            a.row = {integer(q, 2), text(q, 3), text(q, 4), text(q, 5), text(q, 6), text(q, 7), integer(q, 8)};
            a.datN = q.dayCount(9);
            a.open = q.isNull(10);
            a.datK = q.dayCount(10);
            data.absences[integer(q, 1)].append(a);
        },
        &parts);

    // From the day before the month: a day judged from raw events looks at the night before it.
    run(monthSql(MonthSql::Clock));
    q.setParam(QStringLiteral("pD1"), d1 - 1);
    q.setParam(QStringLiteral("pD2"), d2 + 1);
    MonthStatementLog::note(q);
    q.exec();
    while (q.next())
        data.clock.insert(storedTicks(q.dayCount(0)), integer(q, 1));
    ReadParts::Statement(&parts, 0).done();

    run(monthSql(MonthSql::Holidays));
    MonthStatementLog::note(q);
    q.exec();
    while (q.next())
        data.holidays.insert(integer(q, 0) * 100 + integer(q, 1));
    ReadParts::Statement(&parts, 0).done();

    run(monthSql(MonthSql::ExtraDaysOff));
    q.setParam(QStringLiteral("pD1"), d1);
    q.setParam(QStringLiteral("pD2"), d2);
    MonthStatementLog::note(q);
    q.exec();
    while (q.next())
        data.extraDaysOff.insert(common::dateOfDayCount(q.dayCount(0)));
    q.close();
    ReadParts::Statement(&parts, 0).done();

    // A window that holds every day's event window: the shifts of the month's days lie within
    // them and the next day; overtime (that may replace a shift) widens it.
    double w1 = d1 - GHour4, w2 = d2 + 2 + GHour4;
    for (const QVector<MonthData::Overtime> &list : std::as_const(data.overtime)) {
        for (const MonthData::Overtime &o : list) {
            w1 = std::min(w1, o.row.datBeg - GHour4);
            w2 = std::max(w2, o.row.datEnd + GHour4);
        }
    }

    // The events of the staff's cards.
    QVector<int> cardList(cardsOfStaff.begin(), cardsOfStaff.end());
    std::sort(cardList.begin(), cardList.end());
    plan(cardList.size(), w2 - w1);
    parts.stage(MonthStage::Events);
    if (spread) {
        // The later half of the window through a reader; an event at the very middle is read by
        // both halves and kept once.
        const double mid = (w1 + w2) / 2;
        constexpr int half = kWideEventPieces / 2;
        EventRows earlier, later;
        ReadBeside eventsBeside(readers->reader(1, conn), parts, [&](db::Query &bq) {
            int n = 0;
            readEvents(bq, n, cardList, cardsOfStaff, mid, w2, later, &parts, half);
            besideStatements += n;
        });
        readEvents(q, data.statements, cardList, cardsOfStaff, w1, mid, earlier, &parts, half);
        if (!eventsBeside.finish()) {
            later.clear();
            readEvents(q, data.statements, cardList, cardsOfStaff, mid, w2, later, &parts, half);
        }
        earlier.take(later);
        earlier.moveInto(data.events);
    } else {
        EventRows rows;
        readEvents(q, data.statements, cardList, cardsOfStaff, w1, w2, rows, &parts, kWideEventPieces);
        rows.moveInto(data.events);
    }
    for (QVector<LogEvent> &list : data.events) {
        std::sort(list.begin(), list.end(), eventOrder);
        list.erase(std::unique(list.begin(), list.end(),
                               [](const LogEvent &a, const LogEvent &b) { return a.n == b.n && a.ticks == b.ticks; }),
                   list.end());
    }
    data.w1 = w1;
    data.w2 = w2;

    forSlices(
        q, data.statements,
        monthSql(MonthSql::Passes),
        userList, users, 1,
        [&] {
            q.setParam(QStringLiteral("pW1"), w1);
            q.setParam(QStringLiteral("pW2"), w2);
        },
        [&] { data.passes[integer(q, 1)].append({integer(q, 0), text(q, 2), q.dayCount(3), q.dayCount(4)}); },
        &parts);
    // Each list in the order the procedures read it.
    for (QVector<MonthData::Overtime> &list : data.overtime)
        std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.row.code < b.row.code; });
    for (QVector<MonthData::Absence> &list : data.absences)
        std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.code < b.code; });
    for (QVector<LeavePassRow> &list : data.passes) {
        std::sort(list.begin(), list.end(), [](const LeavePassRow &a, const LeavePassRow &b) {
            const qint64 x = storedTicks(a.datBeg), y = storedTicks(b.datBeg);
            return x != y ? x < y : a.code < b.code;
        });
    }
    if (scheduleBeside && scheduleBeside->pending())
        parts.stage(MonthStage::Schedules);
    if (scheduleBeside && !scheduleBeside->finish()) {
        data.schedule.clear();
        readSchedule(q, data.statements, userList, users, first, data.schedule, &parts);
    }
    data.statements += besideStatements;
    return data;
}

bool eventProceduresAreOwn(db::Connection &conn)
{
    static const QStringList names = {QStringLiteral("FINDUSERCARD"), QStringLiteral("SELMANEVENT"),
                                      QStringLiteral("CHECKTABCALC"), QStringLiteral("INSCALCLPASS")};
    static const QRegularExpression create(QStringLiteral("CREATE\\s+PROCEDURE\\s+(\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression asLine(QStringLiteral("\\n\\s*AS\\s*\\n"), QRegularExpression::CaseInsensitiveOption);
    QHash<QString, QString> ours;
    for (const QString &st : db::schemaStatements()) {
        const QRegularExpressionMatch m = create.match(st);
        if (!m.hasMatch() || !names.contains(m.captured(1).toUpper()))
            continue;
        const QRegularExpressionMatch body = asLine.match(st, m.capturedEnd());
        if (body.hasMatch())
            ours.insert(m.captured(1).toUpper(), st.mid(body.capturedEnd()).simplified());
    }
    if (ours.size() != names.size())
        return false;
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr,
                QStringLiteral("select RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE from RDB$PROCEDURES\n"
                               "where RDB$PROCEDURE_NAME in ('FINDUSERCARD', 'SELMANEVENT', 'CHECKTABCALC', 'INSCALCLPASS')"));
    q.exec();
    int same = 0;
    while (q.next()) {
        const QString name = q.value(0).toString().trimmed();
        if (q.value(1).toString().simplified() == ours.value(name))
            ++same;
    }
    q.close();
    tr.commit();
    return same == int(names.size());
}

} // namespace timeacc
