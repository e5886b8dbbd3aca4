#pragma once

// The mark a write puts on its own opens of files: the whole-file writer marks the temporary
// file and the rename that puts it in place, so that the test build's check on file opens
// (common/tests/writecheck) knows them from any other write. A library of its own, shared, so
// that the program and the check read the same mark; it costs the programs a counter.

#if defined(__GNUC__)
#define KORV_WRITEMARK_EXPORT __attribute__((visibility("default")))
#else
#define KORV_WRITEMARK_EXPORT
#endif

extern "C" {
KORV_WRITEMARK_EXPORT void korv_marked_write_begin(void);
KORV_WRITEMARK_EXPORT void korv_marked_write_end(void);
// How many marked writes the calling thread is inside.
KORV_WRITEMARK_EXPORT int korv_marked_write_depth(void);
}

namespace common {

// Marks the calling thread's file opens while it lives.
class MarkedWrite
{
public:
    MarkedWrite() { korv_marked_write_begin(); }
    ~MarkedWrite() { korv_marked_write_end(); }
    MarkedWrite(const MarkedWrite &) = delete;
    MarkedWrite &operator=(const MarkedWrite &) = delete;
};

} // namespace common
