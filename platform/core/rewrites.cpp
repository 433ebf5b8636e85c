// The names a rewrite's new file has for a moment before it takes the place
// of the file it replaces, and what a killed rewrite leaves under them.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "core_internal.h"

namespace os2host
{
namespace
{
// '|' is in no OS/2 file name, so no program can name such a file; a file
// system that has no '|' either gets the plain form.
constexpr std::string_view kMark = "~os2host|";
constexpr std::string_view kPlainMark = "~os2host~";

// The process that wrote a rewrite's name, or 0 when the name is none.
long writerOf(std::string_view name)
{
    if (name.substr(0, kMark.size()) != kMark && name.substr(0, kPlainMark.size()) != kPlainMark) return 0;
    name.remove_prefix(kMark.size());
    size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size() ||
        name.find_first_not_of("0123456789-") != std::string_view::npos ||
        name.find('-', dash + 1) != std::string_view::npos)
        return 0;
    return std::strtol(std::string(name.substr(0, dash)).c_str(), nullptr, 10);
}
} // namespace

std::string rewriteName(unsigned serial, bool plain)
{
    return std::string(plain ? kPlainMark : kMark) + std::to_string(::getpid()) + "-" + std::to_string(serial);
}

bool isRewriteName(std::string_view hostName)
{
    return writerOf(hostName) > 0;
}

void removeRewriteLeftovers(int dirFd)
{
    // Each folder once per process: a rewrite's name lives only between
    // the moment its file is complete and its rename, so what is left is a
    // killed writer's, and a folder seen clean stays so but for those.
    static std::mutex mu;
    static std::set<std::pair<dev_t, ino_t>>& seen = *new std::set<std::pair<dev_t, ino_t>>;
    struct stat st;
    if (::fstat(dirFd, &st) != 0) return;
    {
        std::lock_guard<std::mutex> g(mu);
        if (!seen.insert({st.st_dev, st.st_ino}).second) return;
    }
    int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!d)
    {
        if (fd >= 0) ::close(fd);
        return;
    }
    while (dirent* e = ::readdir(d))
    {
        long pid = writerOf(e->d_name);
        // Only a writer that has ended: a live one is about to rename it.
        if (pid > 0 && ::kill((pid_t)pid, 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

} // namespace os2host
