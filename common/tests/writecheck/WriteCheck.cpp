// The test build's check on file opens, preloaded into a test (LD_PRELOAD) and the programs of
// this build it starts. Every call of the C library that opens a file for writing, creates,
// renames, links or truncates one is seen here before it is made; one that the whole-file writer
// did not mark (common/writemark/WriteMark.h), and that is none of the few writes allowed below,
// ends the process at once with the call, the path and the stack. A check on what is called, not
// on how the source spells it: a picture saved, a writer class, a file opened through any Qt or
// standard class all come down to these calls.
//
// Processes outside the build tree (python3, LibreOffice, a program copied elsewhere) are not
// checked: KORV_WRITE_CHECK_ROOT names the build tree.

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include "common/writemark/WriteMark.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool gChecked = false;

// The cache home of the freedesktop rules ($XDG_CACHE_HOME, else $HOME/.cache): what the
// libraries keep there (the media framework's plug-in registry, shader caches) is theirs.
char gCacheHome[4096];

void findCacheHome()
{
    const char *xdg = getenv("XDG_CACHE_HOME");
    const char *home = getenv("HOME");
    int n = -1;
    if (xdg && xdg[0] == '/')
        n = snprintf(gCacheHome, sizeof gCacheHome, "%s", xdg);
    else if (home && home[0] == '/')
        n = snprintf(gCacheHome, sizeof gCacheHome, "%s/.cache", home);
    if (n <= 0 || n >= int(sizeof gCacheHome))
        gCacheHome[0] = 0;
    for (size_t len = strlen(gCacheHome); len > 1 && gCacheHome[len - 1] == '/'; --len)
        gCacheHome[len - 1] = 0;
}

__attribute__((constructor)) void decide()
{
    const char *root = getenv("KORV_WRITE_CHECK_ROOT");
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (!root || !*root || n <= 0)
        return;
    exe[n] = 0;
    const size_t len = strlen(root);
    gChecked = strncmp(exe, root, len) == 0 && (exe[len] == '/' || exe[len] == 0);
    findCacheHome();
}

template<typename F>
F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const char *baseName(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool endsWith(const char *s, const char *tail)
{
    const size_t a = strlen(s), b = strlen(tail);
    return a >= b && strcmp(s + a - b, tail) == 0;
}

// The library the call came from: the Firebird engine's own files (databases, lock and log
// files) and fontconfig's caches are theirs, not the programs'.
bool fromAllowedLibrary(void *caller)
{
    Dl_info info;
    if (!caller || !dladdr(caller, &info) || !info.dli_fname)
        return false;
    const char *lib = baseName(info.dli_fname);
    return strstr(info.dli_fname, "/firebird/") || strncmp(lib, "libfbclient", 11) == 0
           || strncmp(lib, "libEngine", 9) == 0 || strncmp(lib, "libfontconfig", 13) == 0;
}

enum class Kind { Open, Rename, Link, Truncate };

// An absolute path inside the cache home that does not climb out of it.
bool inCacheHome(const char *path)
{
    const size_t len = strlen(gCacheHome);
    return path && len > 1 && strncmp(path, gCacheHome, len) == 0 && path[len] == '/' && !strstr(path, "/../")
           && !endsWith(path, "/..");
}

// The programs' writes that do not go through the whole-file writer, each for its reason.
bool allowedByName(Kind kind, const char *path, const char *to, int flags)
{
    if (strncmp(path, "/dev/", 5) == 0 || strncmp(path, "/proc/", 6) == 0 || strncmp(path, "/sys/", 5) == 0)
        return true;   // a device (the card reader's port, a terminal), no file
    if (inCacheHome(path) && (!to || inCacheHome(to)))
        return true;   // a library's cache, made anew on a new machine
    const char *name = baseName(path);
    if (kind == Kind::Open) {
        // the terminal's log.txt: one line appended for each event, never cut or replaced
        if (strcmp(name, "log.txt") == 0 && (flags & O_APPEND) && !(flags & O_TRUNC))
            return true;
        // a named lock (common/NamedLock): created empty and held open for its lock, never written
        if (endsWith(name, ".lock") && !(flags & O_TRUNC) && !(flags & O_APPEND))
            return true;
        // Qt SerialPort's lock of the card reader's port (/var/lock/LCK..<port>): the port's owner
        if (strncmp(name, "LCK..", 5) == 0)
            return true;
    }
    // a damaged list of unsettled passes set aside under a new name ending ".bad": nothing written
    if (kind == Kind::Rename && to && endsWith(baseName(to), ".bad"))
        return true;
    return false;
}

bool writes(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | O_APPEND)) != 0
#ifdef O_TMPFILE
           || (flags & O_TMPFILE) == O_TMPFILE
#endif
        ;
}

int fopenFlags(const char *mode)
{
    if (!mode)
        return O_RDONLY;
    int flags = mode[0] == 'w' ? O_WRONLY | O_CREAT | O_TRUNC : mode[0] == 'a' ? O_WRONLY | O_CREAT | O_APPEND : O_RDONLY;
    if (strchr(mode, '+'))
        flags = (flags & ~O_ACCMODE) | O_RDWR;
    return flags;
}

void say(const char *s)
{
    const ssize_t ignored = ::write(2, s, strlen(s));
    (void)ignored;
}

// Ends the process unless the write is marked or allowed.
void check(const char *call, Kind kind, const char *path, const char *to, int flags, void *caller)
{
    if (!gChecked || !path || korv_marked_write_depth() > 0 || fromAllowedLibrary(caller)
        || allowedByName(kind, path, to, flags))
        return;
    say("\nKORV WRITE CHECK: a file written past the whole-file writer (common::saveWholeFile): ");
    say(call);
    say("(\"");
    say(path);
    if (to) {
        say("\", \"");
        say(to);
    }
    say("\")\n");
    void *frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
    if (!getenv("KORV_WRITE_CHECK_GO_ON"))   // going on: to list every such write of a test at once
        _exit(86);
}

mode_t modeOf(int flags, va_list ap)
{
    bool needs = (flags & O_CREAT) != 0;
#ifdef O_TMPFILE
    needs = needs || (flags & O_TMPFILE) == O_TMPFILE;
#endif
    return needs ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

} // namespace

#define KORV_CALLER __builtin_return_address(0)

extern "C" {

__attribute__((visibility("default"))) int open(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (writes(flags))
        check("open", Kind::Open, path, nullptr, flags, KORV_CALLER);
    static auto real = next<int (*)(const char *, int, ...)>("open");
    return real(path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (writes(flags))
        check("open64", Kind::Open, path, nullptr, flags, KORV_CALLER);
    static auto real = next<int (*)(const char *, int, ...)>("open64");
    return real(path, flags, mode);
}

__attribute__((visibility("default"))) int __open_2(const char *path, int flags)
{
    if (writes(flags))
        check("__open_2", Kind::Open, path, nullptr, flags, KORV_CALLER);
    static auto real = next<int (*)(const char *, int)>("__open_2");
    return real(path, flags);
}

__attribute__((visibility("default"))) int __open64_2(const char *path, int flags)
{
    if (writes(flags))
        check("__open64_2", Kind::Open, path, nullptr, flags, KORV_CALLER);
    static auto real = next<int (*)(const char *, int)>("__open64_2");
    return real(path, flags);
}

__attribute__((visibility("default"))) int openat(int dir, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (writes(flags))
        check("openat", Kind::Open, path, nullptr, flags, KORV_CALLER);
    static auto real = next<int (*)(int, const char *, int, ...)>("openat");
    return real(dir, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int dir, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (writes(flags))
        check("openat64", Kind::Open, path, nullptr, flags, KORV_CALLER);
    static auto real = next<int (*)(int, const char *, int, ...)>("openat64");
    return real(dir, path, flags, mode);
}

__attribute__((visibility("default"))) int creat(const char *path, mode_t mode)
{
    check("creat", Kind::Open, path, nullptr, O_WRONLY | O_CREAT | O_TRUNC, KORV_CALLER);
    static auto real = next<int (*)(const char *, mode_t)>("creat");
    return real(path, mode);
}

__attribute__((visibility("default"))) int creat64(const char *path, mode_t mode)
{
    check("creat64", Kind::Open, path, nullptr, O_WRONLY | O_CREAT | O_TRUNC, KORV_CALLER);
    static auto real = next<int (*)(const char *, mode_t)>("creat64");
    return real(path, mode);
}

__attribute__((visibility("default"))) FILE *fopen(const char *path, const char *mode)
{
    if (writes(fopenFlags(mode)))
        check("fopen", Kind::Open, path, nullptr, fopenFlags(mode), KORV_CALLER);
    static auto real = next<FILE *(*)(const char *, const char *)>("fopen");
    return real(path, mode);
}

__attribute__((visibility("default"))) FILE *fopen64(const char *path, const char *mode)
{
    if (writes(fopenFlags(mode)))
        check("fopen64", Kind::Open, path, nullptr, fopenFlags(mode), KORV_CALLER);
    static auto real = next<FILE *(*)(const char *, const char *)>("fopen64");
    return real(path, mode);
}

__attribute__((visibility("default"))) FILE *freopen(const char *path, const char *mode, FILE *stream)
{
    if (writes(fopenFlags(mode)))
        check("freopen", Kind::Open, path, nullptr, fopenFlags(mode), KORV_CALLER);
    static auto real = next<FILE *(*)(const char *, const char *, FILE *)>("freopen");
    return real(path, mode, stream);
}

__attribute__((visibility("default"))) FILE *freopen64(const char *path, const char *mode, FILE *stream)
{
    if (writes(fopenFlags(mode)))
        check("freopen64", Kind::Open, path, nullptr, fopenFlags(mode), KORV_CALLER);
    static auto real = next<FILE *(*)(const char *, const char *, FILE *)>("freopen64");
    return real(path, mode, stream);
}

__attribute__((visibility("default"))) int rename(const char *from, const char *to)
{
    check("rename", Kind::Rename, from, to, 0, KORV_CALLER);
    static auto real = next<int (*)(const char *, const char *)>("rename");
    return real(from, to);
}

__attribute__((visibility("default"))) int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    check("renameat", Kind::Rename, from, to, 0, KORV_CALLER);
    static auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
    return real(fromDir, from, toDir, to);
}

__attribute__((visibility("default"))) int renameat2(int fromDir, const char *from, int toDir, const char *to,
                                                     unsigned int flags)
{
    check("renameat2", Kind::Rename, from, to, 0, KORV_CALLER);
    static auto real = next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    return real(fromDir, from, toDir, to, flags);
}

__attribute__((visibility("default"))) int link(const char *from, const char *to)
{
    check("link", Kind::Link, to, nullptr, 0, KORV_CALLER);
    static auto real = next<int (*)(const char *, const char *)>("link");
    return real(from, to);
}

__attribute__((visibility("default"))) int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    check("linkat", Kind::Link, to, nullptr, 0, KORV_CALLER);
    static auto real = next<int (*)(int, const char *, int, const char *, int)>("linkat");
    return real(fromDir, from, toDir, to, flags);
}

__attribute__((visibility("default"))) int truncate(const char *path, off_t length)
{
    check("truncate", Kind::Truncate, path, nullptr, 0, KORV_CALLER);
    static auto real = next<int (*)(const char *, off_t)>("truncate");
    return real(path, length);
}

__attribute__((visibility("default"))) int truncate64(const char *path, off64_t length)
{
    check("truncate64", Kind::Truncate, path, nullptr, 0, KORV_CALLER);
    static auto real = next<int (*)(const char *, off64_t)>("truncate64");
    return real(path, length);
}
}
