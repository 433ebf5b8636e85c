// DosVerifyPidTid: a started program is a host process; it runs while the
// process exists and has not ended. An ended process that nobody has
// reaped yet (a zombie) has ended too.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "os2exec.h"

namespace
{
bool processEnded(PID pid)
{
    if (kill((pid_t)pid, 0) != 0 && errno != EPERM)
        return true;
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return true;
    char line[512];
    bool ended = false;
    if (std::fgets(line, sizeof line, f))
    {
        // "pid (name) state ...": the name may hold blanks and parentheses
        std::string text(line);
        size_t close = text.rfind(')');
        ended = close != std::string::npos && close + 2 < text.size() &&
                (text[close + 2] == 'Z' || text[close + 2] == 'X');
    }
    std::fclose(f);
    return ended;
}
} // namespace

OS2API APIRET DosVerifyPidTid(PID pid, TID tid)
{
    if (pid == 0 || processEnded(pid))
        return ERROR_INVALID_PROCID;
    if (tid != 1)
        return ERROR_INVALID_THREADID;
    return NO_ERROR;
}
