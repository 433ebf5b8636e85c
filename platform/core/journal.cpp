// The journal: one JSON object per line, appended by every process of the
// machine. Each line goes out in one write on an O_APPEND descriptor, so
// lines of different processes never interleave.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core_internal.h"

namespace os2host
{
namespace
{
int journalFd = -1;
} // namespace

namespace core
{
void openJournal()
{
    const std::string& path = settings().journal;
    if (path.empty()) return;
    journalFd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (journalFd < 0)
        fatal("journal " + path + ": cannot be opened (" + std::strerror(errno) + ")");
}
} // namespace core

bool journalOn()
{
    return journalFd >= 0;
}

void journal(std::string_view event, const JsonFields& fields)
{
    if (journalFd < 0) return;
    if (event != "start") core::journalStartOnce();
    std::string line = "{\"event\":" + jsonString(event) +
                       ",\"time\":" + std::to_string(clockMs64()) +
                       ",\"pid\":" + std::to_string(::getpid()) +
                       ",\"module\":" + jsonString(moduleName()) + fields.text() + "}\n";
    size_t done = 0;
    while (done < line.size())
    {
        ssize_t n = ::write(journalFd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // a full disk loses the event; the program goes on
        done += (size_t)n;
    }
}

} // namespace os2host
