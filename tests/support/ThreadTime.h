#pragma once

#include <malloc.h>
#include <time.h>

namespace testTime
{
// This thread's processor time in milliseconds, which other work on the machine hardly changes.
inline double threadCpuMs()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

// Maps every large block afresh, as a process does until it frees its first one: glibc then raises its threshold
// and hands freed memory out again, which hides what copying a growing string costs a host the first time. Stays
// for the rest of the process (ctest runs each test in one of its own); a sanitizer's allocator ignores it.
inline void allocateAsAFreshProcessDoes()
{
    ::mallopt (M_MMAP_THRESHOLD, 128 * 1024);
}
} // namespace testTime
