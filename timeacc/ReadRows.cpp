#include "timeacc/ReadRows.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <cstdlib>
#include <new>

namespace timeacc {

namespace {
// From this size on a buffer is mapped; from kLarge on it asks for the system's large pages
// (a fault for two megabytes instead of one for every four kilobytes).
constexpr std::size_t kMapped = 256 * 1024, kLarge = 4 * 1024 * 1024;
} // namespace

void growRowBuffer(RowBuffer &buf, std::size_t bytes, std::size_t used)
{
    void *p = nullptr;
#ifdef Q_OS_LINUX
    if (bytes >= kMapped) {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        const std::size_t mapped = (bytes + page - 1) / page * page;
        if (buf.mapped)
            p = ::mremap(buf.data, buf.bytes, mapped, MREMAP_MAYMOVE);
        else
            p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        if (mapped >= kLarge)
            ::madvise(p, mapped, MADV_HUGEPAGE);
#endif
        if (!buf.mapped && used > 0)
            std::memcpy(p, buf.data, used);
        if (!buf.mapped)
            std::free(buf.data);
        buf.data = p;
        buf.bytes = mapped;
        buf.mapped = true;
        return;
    }
#endif
    p = std::realloc(buf.data, bytes);
    if (!p)
        throw std::bad_alloc();
    buf.data = p;
    buf.bytes = bytes;
}

void freeRowBuffer(RowBuffer &buf) noexcept
{
#ifdef Q_OS_LINUX
    if (buf.mapped)
        ::munmap(buf.data, buf.bytes);
    else
#endif
        std::free(buf.data);
    buf = RowBuffer();
}

} // namespace timeacc
