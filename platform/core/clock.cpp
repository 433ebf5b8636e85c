// The machine clock: one origin for every process of the machine, sped up
// by the clock scale.
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core_internal.h"

namespace os2host
{
namespace
{
uint64_t epochNs = 0;

uint64_t monotonicNs()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}
} // namespace

namespace core
{
bool startClock()
{
    const char* e = ::getenv("OS2HOST_EPOCH");
    uint64_t now = monotonicNs();
    if (e && *e)
    {
        char* end = nullptr;
        errno = 0;
        unsigned long long v = std::strtoull(e, &end, 10);
        // An origin in the future cannot come from a parent; start afresh then.
        if (errno == 0 && end && *end == '\0' && v <= now)
        {
            epochNs = v;
            return false;
        }
    }
    epochNs = now;
    ::setenv("OS2HOST_EPOCH", std::to_string(epochNs).c_str(), 1);
    return true;
}
} // namespace core

uint64_t clockMs64()
{
    uint64_t ns = monotonicNs() - epochNs;
    return (uint64_t)((long double)ns * settings().clockScale / 1e6L);
}

double realMsOf(uint64_t machineMs)
{
    return (double)machineMs / settings().clockScale;
}

void sleepMachineMs(uint64_t ms)
{
    long double ns = (long double)ms * 1e6L / settings().clockScale;
    timespec ts;
    ts.tv_sec = (time_t)(ns / 1e9L);
    ts.tv_nsec = (long)(ns - (long double)ts.tv_sec * 1e9L);
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}

} // namespace os2host
