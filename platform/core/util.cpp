// Small text and host-file helpers used across os2core.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core_internal.h"

namespace os2host::core
{

// Holds ASCII text helpers, path clean-up, whole-file reads and writes, file locking and the
// choice of the per-user state folder. hostReadFile and hostWriteAtomic open the file and leave
// the transfer to readToEnd and writeFully, which deal with interrupted and partial calls. Those
// helpers return false on failure, while runtimeBase ends the process through fatal. fatal writes
// straight to descriptor 2 and leaves by _exit with status 2, so exit handlers do not run.
void fatal(const std::string& message)
{
    std::string line = "os2host: " + message + "\n";
    (void)!::write(2, line.data(), line.size());
    ::_exit(2);
}

// Independent of the locale: bytes outside a to z, code-page letters included, pass unchanged.
char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

std::string upperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = upper(c);
    return out;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// The result is a view into the caller's text and must not outlive it. Text of blanks alone gives
// an empty view.
std::string_view trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

uint64_t hash64(std::string_view s)
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
    // Unsigned, so that a byte of 128 or more changes only the low eight bits in the xor; a
    // sign-extended one would flip the upper bits too.
    for (unsigned char c : s)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool makeDirs(const std::string& hostDir, unsigned mode)
{
    if (hostDir.empty()) return false;
    if (hostIsDir(hostDir)) return true;
    size_t slash = hostDir.find_last_of('/');
    // Parents are made first, by recursion. It stops at a folder that exists, at a name directly
    // under the root, or at a relative name without a slash.
    if (slash != std::string::npos && slash > 0 && !makeDirs(hostDir.substr(0, slash), mode))
        return false;
    // EEXIST can mean that another process made the folder meanwhile, or that a plain file has the
    // name, so the final check decides.
    if (::mkdir(hostDir.c_str(), mode) == 0 || errno == EEXIST) return hostIsDir(hostDir);
    return false;
}

bool hostIsDir(const std::string& hostPath)
{
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string hostRealPath(const std::string& hostPath)
{
    char* r = ::realpath(hostPath.c_str(), nullptr);
    if (!r) return {};
    std::string out(r);
    ::free(r);
    return out;
}

// Works on the text alone, so the path need not exist and symbolic links stay unresolved. For
// example, "/a/../b//c" becomes "/b/c", and ".." at the root is dropped.
std::string hostAbsolute(const std::string& hostPath)
{
    std::string path = hostPath;
    if (path.empty() || path[0] != '/')
    {
        char buf[PATH_MAX];
        if (::getcwd(buf, sizeof buf)) path = std::string(buf) + "/" + path;
    }
    // Lexical clean-up: no ".", no "..", no doubled slashes.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size())
    {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..")
        {
            if (!parts.empty()) parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

bool hostWriteAtomic(const std::string& hostPath, std::string_view bytes)
{
    // The temporary file sits in the same folder because rename cannot cross file systems. Readers
    // see either the old content or the new, and the process id keeps two processes' temporary
    // files apart.
    std::string tmp = hostPath + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeFully(fd, bytes);
    // close comes first in the expression so that it runs even after a failed write; its own error
    // also counts.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), hostPath.c_str()) == 0) return true;
    ::unlink(tmp.c_str());
    return false;
}

bool hostReadFile(const std::string& hostPath, std::string* bytes)
{
    // Without waiting for a FIFO's writer or a device: only a file is read.
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        // Set after close, which could change errno itself.
        errno = EINVAL;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bool ok = readToEnd(fd, bytes);
    ::close(fd);
    return ok;
}

bool withLockedFile(const std::string& hostPath, const std::function<void(int fd)>& fn)
{
    int fd = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Waits until other holders release the lock; a signal only restarts the wait.
    while (::flock(fd, LOCK_EX) != 0)
    {
        if (errno != EINTR)
        {
            ::close(fd);
            return false;
        }
    }
    // fn must leave fd open, as the unlock and close follow. The true returned afterwards means
    // that fn ran under the lock, not that its work succeeded.
    fn(fd);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return true;
}

const std::string& runtimeBase()
{
    // Chosen once, on the first call, and never freed, so the reference stays valid during process
    // exit.
    static const std::string& base = *[]
    {
        std::string dir;
        const char* xdg = ::getenv("XDG_RUNTIME_DIR");
        if (xdg && xdg[0] == '/' && hostIsDir(xdg) && ::access(xdg, W_OK) == 0)
            dir = std::string(xdg) + "/quillmate";
        else
            dir = "/tmp/quillmate-" + std::to_string(::getuid());
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            fatal("state folder " + dir + ": cannot be created (" + std::strerror(errno) + ")");
        // Another user could have made it first in a shared /tmp: refuse to use it then.
        struct stat st;
        // lstat does not follow links, so a symbolic link under this name is refused even if it
        // leads to a folder of this user.
        if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            fatal("state folder " + dir + ": not a folder of this user");
        return new std::string(dir);
    }();
    return base;
}

} // namespace os2host::core

namespace os2host
{
// Collects into a local string, so bytes is left unchanged when a read fails midway.
bool readToEnd(int fd, std::string* bytes)
{
    std::string out;
    char buf[65536];
    for (;;)
    {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        out.append(buf, (size_t)n);
    }
    *bytes = std::move(out);
    return true;
}

bool writeFully(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        // write may take only part: if 4 of 10 bytes go out, the next call starts at offset 4 with
        // 6 left.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure, since retrying without progress could loop forever.
        if (n <= 0) return false;
        done += (size_t)n;
    }
    return true;
}
} // namespace os2host
