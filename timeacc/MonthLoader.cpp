#include "timeacc/MonthLoader.h"

#include "db/Connection.h"
#include "db/Installer.h"
#include "db/Query.h"
#include "db/ServerWait.h"
#include "db/Transaction.h"

#include "common/DayCount.h"

#include <QRegularExpression>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <stdexcept>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace timeacc {

namespace {

double day(const QDate &d)
{
    return common::toDayCount(d);
}

bool eventOrder(const LogEvent &a, const LogEvent &b)
{
    return a.ticks != b.ticks ? a.ticks < b.ticks : a.n < b.n;
}

int holidayKey(const QDate &d)
{
    return d.month() * 100 + d.day();
}

// The day row of a person and date as the day-row dataset finds it: the month row of the
// date's month, the day row of that very date, the first by its key.
const ScheduleRow *findRow(const QVector<MonthData::DayRow> &rows, const QDate &date)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    const double dc = day(date);
    const qint64 mon = paramTicks(dc - (d - 1));
    const qint64 dt = paramTicks(dc);
    const MonthData::DayRow *best = nullptr;
    for (const MonthData::DayRow &r : rows) {
        if (r.mon == mon && r.dat == dt && (!best || r.code < best->code))
            best = &r;
    }
    return best ? &best->row : nullptr;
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
thread_local MonthStatementLog *t_statementLog = nullptr;
} // namespace

MonthStatementLog::MonthStatementLog()
    : m_outer(std::exchange(t_statementLog, this))
{
}

MonthStatementLog::~MonthStatementLog()
{
    t_statementLog = m_outer;
}

void MonthStatementLog::note(db::Query &q)
{
    if (!t_statementLog)
        return;
    Statement st;
    st.sql = q.sql();
    for (const QString &name : q.paramNames())
        st.values.append({name, q.param(name)});
    t_statementLog->m_statements.append(std::move(st));
}

namespace {

// How far a month's reading has come, in statements: a statement done on any thread counts
// one, and only the thread that reads the month tells the count on (MonthProgress), between
// its own statements, every few thousand rows of them, and while it waits for the readers.
class ReadParts
{
public:
    explicit ReadParts(const MonthProgress &progress)
        : m_progress(progress)
        , m_caller(std::this_thread::get_id())
    {
    }
    // The statements expected (on the reading thread).
    void plan(int total)
    {
        m_total = std::max(total, 1);
        tell();
    }
    void done()
    {
        m_done.fetch_add(1, std::memory_order_relaxed);
        tell();
    }
    void tell()
    {
        if (!m_progress || std::this_thread::get_id() != m_caller)
            return;
        const int d = std::min(m_done.load(std::memory_order_relaxed), m_total);
        // A later plan may count more statements than the first: never tell a smaller share
        // than before, nor the same one again.
        if (m_toldTotal > 0 && qint64(d) * m_toldTotal <= qint64(m_told) * m_total)
            return;
        m_told = d;
        m_toldTotal = m_total;
        m_progress(d, m_total);
    }

private:
    const MonthProgress &m_progress;
    const std::thread::id m_caller;
    std::atomic<int> m_done = 0;
    int m_total = 1;
    int m_told = 0;
    int m_toldTotal = 0;   // the total of the last share told; 0: none told yet
};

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

// Runs `sql` (its list written as "%LIST%") for `codes` as monthSlices says; `bind` sets the
// other parameters, `read` takes the rows whose column `key` holds one of the codes. Nothing
// runs for an empty set. Without a list the period is read in `pieces`. Each statement counts
// in `parts`.
template<typename Bind, typename Read>
void forSlices(db::Query &q, int &statements, const QString &sql, const QVector<int> &codes, const QSet<int> &keep,
               int key, Bind bind, Read read, ReadParts *parts = nullptr, const Pieces &pieces = {})
{
    if (codes.isEmpty())
        return;
    const int width = monthSliceWidth(int(codes.size()));
    q.setSql(withCodeList(sql, width));
    auto fetch = [&] {
        ++statements;
        MonthStatementLog::note(q);
        q.exec();
        int rows = 0;
        while (q.next()) {
            if (width != 0 || keep.contains(q.intValue(key)))
                read();
            if (parts && ++rows % kRowsBetweenTells == 0)
                parts->tell();
        }
        if (parts)
            parts->done();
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

// The statements forSlices runs for `codes` codes read in `pieces` pieces when without a list.
int slicesOf(qsizetype codes, int pieces = 1)
{
    if (codes == 0)
        return 0;
    const int width = monthSliceWidth(int(codes));
    return width == 0 ? pieces : int((codes + width - 1) / width);
}

// Piece i of n of the period from..to.
std::pair<double, double> pieceOf(double from, double to, int i, int n)
{
    const double w = (to - from) / n;
    return {from + w * i, i + 1 == n ? to : from + w * (i + 1)};
}

// The rows of a large read while they come: tens of megabytes that live only until the rows
// are in their lists. Such a buffer is mapped from the system on its own, grows where it lies
// (the system moves its pages, nothing is copied) and goes back to the system when freed. From
// the allocator's heap the freed buffers (and the copies the growth of the event rows left, whose
// count is not known beforehand) stayed with the process as free heap that the analysis after
// the read never used: a fifth of the peak of a large run. A small buffer lives in the heap.
template<typename T>
class ReadRows
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    ReadRows() = default;
    ~ReadRows() { release(); }
    ReadRows(const ReadRows &) = delete;
    ReadRows &operator=(const ReadRows &) = delete;

    T *begin() { return m_data; }
    T *end() { return m_data + m_size; }
    const T *begin() const { return m_data; }
    const T *end() const { return m_data + m_size; }
    std::size_t size() const { return m_size; }

    void reserve(std::size_t n)
    {
        if (n > m_capacity)
            grow(n);
    }
    void push_back(const T &row)
    {
        if (m_size == m_capacity)
            grow(std::max<std::size_t>(m_capacity * 2, 256));
        m_data[m_size++] = row;
    }
    void append(const ReadRows &more)
    {
        reserve(m_size + more.m_size);
        if (more.m_size > 0)
            std::memcpy(static_cast<void *>(m_data + m_size), more.m_data, more.m_size * sizeof(T));
        m_size += more.m_size;
    }
    void release() noexcept
    {
        if (m_mapped)
            ::munmap(m_data, m_capacity * sizeof(T));
        else
            std::free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
        m_mapped = false;
    }

private:
    // From this size on a buffer is mapped; from kLarge on it asks for the system's large pages
    // (a fault for two megabytes instead of one for every four kilobytes).
    static constexpr std::size_t kMapped = 256 * 1024, kLarge = 4 * 1024 * 1024;

    void grow(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T) / 2)
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        void *p = nullptr;
#ifdef Q_OS_LINUX
        if (bytes >= kMapped) {
            const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
            const std::size_t mapped = (bytes + page - 1) / page * page;
            if (m_mapped)
                p = ::mremap(m_data, m_capacity * sizeof(T), mapped, MREMAP_MAYMOVE);
            else
                p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
            if (mapped >= kLarge)
                ::madvise(p, mapped, MADV_HUGEPAGE);
#endif
            if (!m_mapped && m_size > 0)
                std::memcpy(p, m_data, m_size * sizeof(T));
            if (!m_mapped)
                std::free(m_data);
            m_data = static_cast<T *>(p);
            m_capacity = mapped / sizeof(T);
            m_mapped = true;
            return;
        }
#endif
        p = std::realloc(m_data, bytes);
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<T *>(p);
        m_capacity = n;
    }

    T *m_data = nullptr;
    std::size_t m_size = 0, m_capacity = 0;
    bool m_mapped = false;
};

// Rows of a large read as they come, with the code they belong to, put into their lists at the
// end: each code's list is then allocated once at its size, where growing tens of thousands of
// lists row by row spent more in the allocator than the rows cost to decode.
template<typename Row>
class RowsByCode
{
public:
    void reserve(qsizetype rows) { m_rows.reserve(std::size_t(rows)); }
    void add(int code, const Row &row) { m_rows.push_back({code, row}); }
    // Appends the rows of `more` after these (each code's rows keep their order).
    void take(RowsByCode &more)
    {
        m_rows.append(more.m_rows);
        more.m_rows.release();
    }
    void clear() { m_rows.release(); }
    // Appends every row to the list of its code in `out`, in the order they came.
    void moveInto(QHash<int, QVector<Row>> &out)
    {
        QHash<int, qsizetype> counts;
        for (const auto &r : m_rows)
            ++counts[r.code];
        out.reserve(out.size() + counts.size());
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            out[it.key()];
        // Every code is in `out` now and none is added: the lists stay where they are.
        QHash<int, QVector<Row> *> lists;
        lists.reserve(counts.size());
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            QVector<Row> &list = out[it.key()];
            list.reserve(list.size() + it.value());
            lists.insert(it.key(), &list);
        }
        QVector<Row> *list = nullptr;
        int code = 0;
        for (const auto &r : m_rows) {
            if (!list || r.code != code) {
                code = r.code;
                list = lists.value(code);
            }
            list->append(r.row);
        }
        m_rows.release();
    }

private:
    struct Coded
    {
        int code;
        Row row;
    };
    ReadRows<Coded> m_rows;
};

} // namespace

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
        parts, pieces);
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
        parts, Pieces{pieces, [&](int i) {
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

void noCard(const Employee &e, const QDate &date, DayOutcome &o, ErrorSink &sink)
{
    o.status = DayOutcome::NoCard;
    sink.add({RunError::Kind::NoCard, e.userId, e.fio, day(date),
              QStringLiteral("на %1 у сотрудника нет пропуска").arg(date.toString(QStringLiteral("dd.MM.yyyy")))});
}

std::optional<DayInput> monthDayInput(const MonthData &data, const Employee &e, const QDate &date, int *card1,
                                      int *card2)
{
    static const QVector<MonthData::DayRow> none;
    const double d = day(date);
    const auto found = data.schedule.constFind(e.userId);
    const QVector<MonthData::DayRow> &rows = found != data.schedule.cend() ? *found : none;
    const ScheduleRow *row = findRow(rows, date);
    *card1 = *card2 = 0;
    findUserCards(data.cards.value(e.userId), d, d + GDayEnd, card1, card2);
    if (!row)
        return std::nullopt;
    DayInput in;
    in.userId = e.userId;
    in.fio = e.fio;
    in.vip = e.vip;
    applySchedule(in, *row);
    in.codS = *card1;
    in.codS1 = *card2;
    const qint64 dt = paramTicks(d);
    in.upD = data.clock.value(dt, 0);
    in.fHol = data.holidays.contains(holidayKey(date));
    in.fNextHol = data.holidays.contains(holidayKey(date.addDays(1)));
    for (const MonthData::Overtime &o : data.overtime.value(e.userId)) {
        if (storedTicks(o.dat) == dt)
            in.overtime.append(o.row);
    }
    if (const ScheduleRow *p = findRow(rows, date.addDays(-1)))
        in.prev = neighbourOf(*p);
    if (const ScheduleRow *n = findRow(rows, date.addDays(1)))
        in.next = neighbourOf(*n);
    for (const MonthData::Absence &a : data.absences.value(e.userId)) {
        if (storedTicks(a.datN) <= dt && (a.open || storedTicks(a.datK) >= dt))
            in.absences.append(a.row);
    }
    return in;
}

MonthData loadMonth(db::Connection &conn, db::Transaction &tr, const QVector<Employee> &staff, const QDate &month,
                    MonthReaders *readers, const MonthProgress &progress, bool dayRows)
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
    ReadParts parts(progress);
    const int byUsers = slicesOf(userList.size());
    auto plan = [&](qsizetype cards) {
        const int events = monthSliceWidth(int(cards)) == 0 ? kWideEventPieces : slicesOf(cards) * (spread ? 2 : 1);
        parts.plan((dayRows ? slicesOf(userList.size(), kWidePieces) : 0) + 4 * byUsers + 3 + events);
    };
    plan(userList.size());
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
        &parts);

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
    parts.done();

    run(monthSql(MonthSql::Holidays));
    MonthStatementLog::note(q);
    q.exec();
    while (q.next())
        data.holidays.insert(integer(q, 0) * 100 + integer(q, 1));
    parts.done();

    run(monthSql(MonthSql::ExtraDaysOff));
    q.setParam(QStringLiteral("pD1"), d1);
    q.setParam(QStringLiteral("pD2"), d2);
    MonthStatementLog::note(q);
    q.exec();
    while (q.next())
        data.extraDaysOff.insert(common::dateOfDayCount(q.dayCount(0)));
    q.close();
    parts.done();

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
    plan(cardList.size());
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
    if (scheduleBeside && !scheduleBeside->finish()) {
        data.schedule.clear();
        readSchedule(q, data.statements, userList, users, first, data.schedule, &parts);
    }
    data.statements += besideStatements;
    return data;
}

void applyOptions(DayInput &in, const MonthOptions &opt)
{
    if (!opt.holidays)
        in.fHol = in.fNextHol = false;
    if (opt.tolerance >= 0)
        in.iPIn = in.iTMax = in.iROut = opt.tolerance;
}

namespace {

// Where one employee's days go: the next slots of the run's outcomes, whose memory was taken
// once for the whole run and is not yet written. Each outcome is built in its slot by the
// thread that analyses it, so that the pages of a share are first touched by that share's
// thread and not by the caller beforehand. `fill` gives the slots left unbuilt (by a failure
// midway) empty outcomes, so that every slot of the run holds an outcome in the end.
struct OutcomeSlots
{
    DayOutcome *next;
    DayOutcome *end;
    void append(DayOutcome &&o)
    {
        if (next == end)
            throw std::logic_error("more outcomes than days in the month");
        new (next++) DayOutcome(std::move(o));
    }
    void checkFull() const
    {
        if (next != end)
            throw std::logic_error("fewer outcomes than days in the month");
    }
    void fill() noexcept   // an empty outcome takes no memory of its own
    {
        for (; next != end; ++next)
            new (next) DayOutcome();
    }
};

// Every day of the month of one employee (one outcome a day), written to `out`.
void analyseEmployeeMonth(const MonthData &data, const Employee &e, const TimeSettings &st, ErrorSink &sink,
                          const MonthOptions &opt, OutcomeSlots &out)
{
    const QDate first = data.month;
    const QDate last = first.addMonths(1).addDays(-1);
    QVector<LogEvent> merged;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        DayOutcome o;
        o.userId = e.userId;
        o.date = d;
        int c1 = 0, c2 = 0;
        std::optional<DayInput> in = monthDayInput(data, e, d, &c1, &c2);
        if (!in) {
            if (opt.now != 0 && !dayJudged(day(d), opt.now)) {
                o.status = DayOutcome::NotYet;
                o.noRow = true;
            } else if (c1 == 0) {
                // The card is asked before the schedule row: a day without either is the card's.
                noCard(e, d, o, sink);
                o.noRow = true;
            }
            out.append(std::move(o));
            continue;
        }
        o.input = std::move(*in);
        applyOptions(o.input, opt);
        if (opt.now != 0 && !dayJudged(o.input, opt.now)) {
            o.status = DayOutcome::NotYet;
            out.append(std::move(o));
            continue;
        }
        if (c1 == 0) {
            noCard(e, d, o, sink);
            out.append(std::move(o));
            continue;
        }
        o.status = DayOutcome::Analysed;
        const DayPlan p = planDay(o.input, st);
        DayEvents ev;
        if (!p.absence && !p.badTolerance && !p.stop) {
            merged = data.events.value(c1);
            if (c2 != 0) {
                merged += data.events.value(c2);
                std::sort(merged.begin(), merged.end(), eventOrder);
            }
            ev.rows = selectEvents(merged, c1, c2, p.w1, p.w2);
            checkEventRows(ev.rows, &ev.nRow, &ev.errIn, &ev.errOut);
            if (p.hasNorm) {
                const QVector<LeavePassRow> passes = data.passes.value(e.userId);
                appendLeavePassRows(ev.rows, passes, p.w1, p.w2, ev.nRow);
                ev.leaveTime = leavePassTime(passes, p.w1, p.w2, p.dBegin, p.endD, o.input.dn, o.input.dk);
            }
        }
        o.result = analyseDay(o.input, ev, st, sink);
        out.append(std::move(o));
    }
}

// Asks for the large pages of the system for the fresh memory of a large run's outcomes (tens
// of megabytes): a thread's first write then takes one fault for two megabytes instead of one
// for every four kilobytes, and those faults were a third of the analysis. Only advice: where
// the system has no such pages, or refuses, the memory is what it was.
void preferLargePages(void *p, std::size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = 2 * 1024 * 1024;
    if (bytes < 2 * kLarge)
        return;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(page - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(p);
    Q_UNUSED(bytes);
#endif
}

// Below this many employees one thread does the whole run unless the caller asks for more.
constexpr qsizetype kThreadedAnalysis = 64;

} // namespace

QVector<DayOutcome> analyseMonthData(const MonthData &data, const QVector<Employee> &staff, const TimeSettings &st,
                                     ErrorSink &sink, const MonthOptions &opt, int threads, const MonthProgress &progress)
{
    QVector<const Employee *> once;
    once.reserve(staff.size());
    QSet<int> done;
    for (const Employee &e : staff) {
        if (!done.contains(e.userId)) {
            done.insert(e.userId);
            once.append(&e);
        }
    }
    const int days = data.month.daysInMonth();
    if (threads <= 0)
        threads = once.size() < kThreadedAnalysis ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    threads = int(std::min<qsizetype>(threads, once.size()));

    // One outcome an employee-day: the run's memory is taken once, unwritten, and each share
    // of the staff builds its own consecutive range of it (see OutcomeSlots). Every slot holds
    // an outcome before the run's vector takes them over, whatever failed on the way.
    const qsizetype total = once.size() * days;
    QArrayDataPointer<DayOutcome> storage(QTypedArrayData<DayOutcome>::allocate(total));
    DayOutcome *const base = storage.data();
    preferLargePages(base, std::size_t(total) * sizeof(DayOutcome));
    // Told in steps of a hundredth of the staff (each employee of a smaller one), every step
    // once and in order, on this thread only: the workers count the employees they have done
    // and wake this thread at each step, which tells every step reached since its last look.
    // So the bar follows the work done, however fast or slow the machine.
    const int people = int(once.size());
    const int steps = std::min(people, 100);
    const bool alone = threads <= 1;
    std::atomic<int> analysed = 0;
    auto stepOf = [&](int n) { return people == 0 ? 0 : int(qint64(n) * steps / people); };
    int told = -1;
    auto tell = [&](int n) {
        if (!progress || people == 0)
            return;
        for (int k = told + 1; k <= stepOf(n); ++k) {
            // The employees done at step k (the least count that reaches it).
            const int at = int((qint64(k) * people + steps - 1) / steps);
            progress(std::min(at, n), people);
        }
        told = std::max(told, stepOf(n));
    };
    tell(0);
    std::mutex m;
    std::condition_variable woken;
    // The employees [from, to) into their slots; the first failure is kept in `error` and the
    // rest of the range is left empty.
    auto analyseRange = [&](qsizetype from, qsizetype to, ErrorSink &rangeSink, std::exception_ptr &error) {
        DayOutcome *built = base + from * days;   // the slots before it hold outcomes
        try {
            for (qsizetype i = from; i < to; ++i) {
                OutcomeSlots slots{built, built + days};
                try {
                    analyseEmployeeMonth(data, *once[i], st, rangeSink, opt, slots);
                    slots.checkFull();
                } catch (...) {
                    built = slots.next;
                    throw;
                }
                built = slots.next;
                const int n = analysed.fetch_add(1, std::memory_order_relaxed) + 1;
                if (alone) {
                    tell(n);
                } else if (progress && stepOf(n) != stepOf(n - 1)) {
                    std::lock_guard l(m);
                    woken.notify_one();
                }
            }
        } catch (...) {
            error = std::current_exception();
        }
        OutcomeSlots{built, base + to * days}.fill();
    };

    // Consecutive shares of the staff, each with errors of its own, joined in order.
    struct Share
    {
        ErrorSink sink;
        std::exception_ptr error;
    };
    std::vector<Share> shares(static_cast<std::size_t>(std::max(threads, 1)));
    if (alone) {
        analyseRange(0, once.size(), sink, shares[0].error);
    } else {
        int running = threads;
        std::vector<std::thread> workers;
        workers.reserve(shares.size());
        for (int t = 0; t < threads; ++t) {
            const qsizetype from = once.size() * t / threads, to = once.size() * (t + 1) / threads;
            Share &sh = shares[std::size_t(t)];
            workers.emplace_back([&analyseRange, &sh, &m, &woken, &running, from, to] {
                analyseRange(from, to, sh.sink, sh.error);
                {
                    std::lock_guard l(m);
                    --running;
                }
                woken.notify_one();
            });
        }
        if (progress) {
            std::unique_lock l(m);
            for (;;) {
                woken.wait(l, [&] {
                    return running == 0 || stepOf(analysed.load(std::memory_order_relaxed)) > told;
                });
                if (running == 0)
                    break;
                l.unlock();
                tell(analysed.load(std::memory_order_relaxed));
                l.lock();
            }
        }
        for (std::thread &w : workers)
            w.join();
    }
    tell(people);
    storage.size = total;
    QVector<DayOutcome> out(std::move(storage));
    for (Share &sh : shares) {
        if (sh.error)
            std::rethrow_exception(sh.error);
        for (const RunError &e : sh.sink.errors())
            sink.add(e);
    }
    return out;
}

QHash<int, std::span<const DayOutcome>> byEmployee(const QVector<DayOutcome> &run)
{
    QHash<int, std::span<const DayOutcome>> out;
    qsizetype i = 0;
    while (i < run.size()) {
        qsizetype j = i + 1;
        while (j < run.size() && run[j].userId == run[i].userId)
            ++j;
        out.insert(run[i].userId, std::span<const DayOutcome>(run.constData() + i, std::size_t(j - i)));
        i = j;
    }
    return out;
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
