#pragma once

#include <QHash>
#include <QVector>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

// The row lists of a large read: the rows as they come off the statements, kept in memory of
// their own until they go into their lists.

namespace timeacc {

// Memory for read rows: a small buffer from the heap, a large one mapped from the system.
struct RowBuffer
{
    void *data = nullptr;
    std::size_t bytes = 0;   // what the buffer holds room for
    bool mapped = false;
};

// Makes room for at least `bytes` in `buf`, keeping its first `used` bytes. Throws
// std::bad_alloc.
void growRowBuffer(RowBuffer &buf, std::size_t bytes, std::size_t used);
// Gives the buffer back (to the system when it was mapped); `buf` is empty afterwards.
void freeRowBuffer(RowBuffer &buf) noexcept;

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

    T *begin() { return data(); }
    T *end() { return data() + m_size; }
    const T *begin() const { return data(); }
    const T *end() const { return data() + m_size; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_buf.bytes / sizeof(T); }
    // The memory is mapped from the system (not from the heap).
    bool mapped() const { return m_buf.mapped; }

    void reserve(std::size_t n)
    {
        if (n > capacity())
            grow(n);
    }
    void push_back(const T &row)
    {
        if (m_size == capacity())
            grow(std::max<std::size_t>(capacity() * 2, 256));
        data()[m_size++] = row;
    }
    void append(const ReadRows &more)
    {
        reserve(m_size + more.m_size);
        if (more.m_size > 0)
            std::memcpy(static_cast<void *>(data() + m_size), more.data(), more.m_size * sizeof(T));
        m_size += more.m_size;
    }
    void release() noexcept
    {
        freeRowBuffer(m_buf);
        m_size = 0;
    }

private:
    T *data() { return static_cast<T *>(m_buf.data); }
    const T *data() const { return static_cast<const T *>(m_buf.data); }
    void grow(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T) / 2)
            throw std::bad_alloc();
        growRowBuffer(m_buf, n * sizeof(T), m_size * sizeof(T));
    }

    RowBuffer m_buf;
    std::size_t m_size = 0;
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
    std::size_t size() const { return m_rows.size(); }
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

} // namespace timeacc
