#include "timeacc/MonthAnalysis.h"

#include "common/DayCount.h"

#include <QSet>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace timeacc {

namespace {

double day(const QDate &d)
{
    return common::toDayCount(d);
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
} // namespace timeacc
