/*
 * Counts the disk syncs by defining fsync and fdatasync in the program itself. Each takes its
 * return address, from which dladdr finds the calling library, counts the call unless that library
 * is the database engine's, then hands it to the next definition of the same name. The counters
 * and the chosen thread are atomics because syncs may come from several threads at once.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include "common/tests/SyncCount.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <thread>

namespace {

std::atomic<std::uint64_t> gCounted{0}, gAll{0};
std::atomic<std::thread::id> gThread{};

// The database engine's own syncs are the server's, even where a test runs it in-process.
bool fromDatabaseEngine(void *caller)
{
    Dl_info info;
    if (!caller || !dladdr(caller, &info) || !info.dli_fname)
        return false;
    const char *slash = strrchr(info.dli_fname, '/');
    const char *lib = slash ? slash + 1 : info.dli_fname;
    // Only the start of the name is compared (11 and 9 characters), so a version suffix, as in
    // libfbclient.so.2, still matches.
    return strstr(info.dli_fname, "/firebird/") || strncmp(lib, "libfbclient", 11) == 0 || strncmp(lib, "libEngine", 9) == 0;
}

void count(void *caller)
{
    if (fromDatabaseEngine(caller))
        return;
    ++gAll;
    if (std::this_thread::get_id() == gThread.load())
        ++gCounted;
}

template<typename F>
F real(const char *name)
{
    // RTLD_NEXT searches past this object; an ordinary lookup could find the wrapper again and
    // recurse without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

namespace common::testing {

void countSyncsOfThisThread()
{
    gThread = std::this_thread::get_id();
    gCounted = 0;
    gAll = 0;
}

std::uint64_t syncsOfCountedThread()
{
    return gCounted;
}

std::uint64_t syncsOfAllThreads()
{
    return gAll;
}

} // namespace common::testing

extern "C" {

__attribute__((visibility("default"))) int fsync(int fd)
{
    count(__builtin_return_address(0));
    static const auto next = real<int (*)(int)>("fsync");
    return next(fd);
}

__attribute__((visibility("default"))) int fdatasync(int fd)
{
    count(__builtin_return_address(0));
    static const auto next = real<int (*)(int)>("fdatasync");
    return next(fd);
}
}
