/*
 * Counts per thread, so one thread's marked write never marks another's opens.
 */
#include "common/writemark/WriteMark.h"

namespace {
thread_local int tDepth = 0;
}

extern "C" {

void korv_marked_write_begin(void)
{
    ++tDepth;
}

void korv_marked_write_end(void)
{
    --tDepth;
}

int korv_marked_write_depth(void)
{
    return tDepth;
}
}
