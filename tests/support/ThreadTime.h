#pragma once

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
} // namespace testTime
