#pragma once

// The disk syncs (fsync, fdatasync) a test or bench program asks for, counted on one thread of
// its choice (the window's) and on all threads. Linked into the program (SyncCount.cpp), it
// stands in for the C library's two calls and passes each on, so the syncs of Qt's own file
// classes count as well as ours. The database engine's own are left out (they are the server's,
// even where a test runs the engine in-process).

#include <cstdint>

namespace common::testing {

// From now on the calling thread is the one counted on its own; both counts start again at 0.
void countSyncsOfThisThread();
std::uint64_t syncsOfCountedThread();
std::uint64_t syncsOfAllThreads();

} // namespace common::testing
