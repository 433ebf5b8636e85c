// The layer's settings, read from the environment once at start-up.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core_internal.h"

namespace os2host
{
namespace core
{

Settings& mutableSettings()
{
    static Settings& s = *new Settings;
    return s;
}

static std::string env(const char* name)
{
    const char* v = ::getenv(name);
    return v ? std::string(v) : std::string();
}

// Paths are made absolute and exported again, so that a program started in
// another working directory still finds the same files.
static std::string absoluteSetting(const char* name)
{
    std::string v = env(name);
    if (v.empty()) return v;
    std::string abs = hostAbsolute(v);
    ::setenv(name, abs.c_str(), 1);
    return abs;
}

void readSettings()
{
    Settings& s = mutableSettings();
    s.journal = absoluteSetting("OS2HOST_JOURNAL");
    s.snapshots = absoluteSetting("OS2HOST_SNAPSHOTS");
    s.input = absoluteSetting("OS2HOST_INPUT");
    // A script that is not there would leave every dialog to its defaults unnoticed.
    if (!s.input.empty() && ::access(s.input.c_str(), R_OK) != 0)
        fatal("input script " + s.input + ": cannot be read (" + std::strerror(errno) + ")");

    std::string display = env("OS2HOST_DISPLAY");
    if (display.empty())
    {
#ifdef OS2HOST_HAVE_X11
        s.display = env("DISPLAY").empty() ? "headless" : "x11";
#else
        s.display = "headless";
#endif
    }
    else if (display == "headless" || display == "x11")
        s.display = display;
    else
        fatal("OS2HOST_DISPLAY: '" + display + "' is neither headless nor x11");

    std::string scale = env("OS2HOST_CLOCK_SCALE");
    if (!scale.empty())
    {
        char* end = nullptr;
        double v = std::strtod(scale.c_str(), &end);
        if (end == scale.c_str() || *end != '\0' || !std::isfinite(v) || v <= 0)
            fatal("OS2HOST_CLOCK_SCALE: '" + scale + "' is not a positive number");
        s.clockScale = v;
    }

    std::string cp = env("OS2HOST_CODEPAGE");
    if (!cp.empty())
    {
        int n = cp.size() <= 5 ? std::atoi(cp.c_str()) : 0;
        if (std::to_string(n) != cp || !leadByteRanges(n))
            fatal("OS2HOST_CODEPAGE: '" + cp + "' is not one of 437, 850, 932, 936, 949, 950");
        s.codePage = n;
    }
}

} // namespace core

const Settings& settings()
{
    return core::mutableSettings();
}

} // namespace os2host
