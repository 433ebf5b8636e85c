// OS/2 paths on the machine's drives: current drive and directories, lookup
// without regard to case, confinement to the drive's folder.
//
// Confinement is built in, not checked afterwards: a path is walked one
// component at a time from a descriptor of the drive's root folder, each
// step opening one name in the folder held open before it and following no
// link. A link is read and its text walked the same way, from the drive's
// root or from the link's own folder, and refused as soon as it would leave
// the drive. Calls then act on the last component through the descriptor of
// its folder, so a folder swapped for a link between the look-up and the
// use changes nothing: what is held open is the folder that was checked.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <deque>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "core_internal.h"

namespace os2host
{
namespace
{
constexpr size_t maxPath = 259;      // CCHMAXPATH less its NUL
constexpr size_t maxComponent = 255; // longest file name

struct CurrentDirs
{
    std::mutex mu;
    int drive = 2;
    std::vector<std::string> dir[26]; // components below the root
};

CurrentDirs& cwd()
{
    static CurrentDirs& c = *new CurrentDirs;
    return c;
}

// The components of a path, split at `\` and `/` character by character in
// the process's code page: the second byte of a double-byte character is
// never a separator, whatever its value.
std::vector<std::string> splitOs2(std::string_view s)
{
    std::vector<std::string> out;
    int cp = settings().codePage;
    std::string part;
    for (size_t i = 0; i < s.size(); ++i)
    {
        unsigned char c = (unsigned char)s[i];
        if (isLeadByte(cp, c) && i + 1 < s.size())
        {
            part += s.substr(i, 2);
            ++i;
        }
        else if (c == '\\' || c == '/')
        {
            if (!part.empty()) out.push_back(std::move(part));
            part.clear();
        }
        else
            part += (char)c;
    }
    if (!part.empty()) out.push_back(std::move(part));
    return out;
}

bool insideRoot(const std::string& path, const std::string& root)
{
    if (root == "/") return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// The components of a host path.
std::vector<std::string> splitHost(std::string_view s)
{
    std::vector<std::string> out;
    for (size_t i = 0; i <= s.size();)
    {
        size_t j = s.find('/', i);
        if (j == std::string_view::npos) j = s.size();
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// ---- The walk ------------------------------------------------------------------

// Whether openat2 is there: asked once, of a folder that opens for sure. A
// kernel without it (or a filter that hides it) answers ENOSYS or EPERM.
bool haveOpenat2(int goodDir)
{
    static std::atomic<int> known{-1};
    int k = known.load();
    if (k >= 0) return k == 1;
    struct open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH;
    long fd = ::syscall(SYS_openat2, goodDir, ".", &how, sizeof how);
    bool have = fd >= 0 || (errno != ENOSYS && errno != EPERM);
    if (fd >= 0) ::close((int)fd);
    known.store(have ? 1 : 0);
    return have;
}

// Opens one name of a folder held open, following no link (a link opens as
// itself with O_PATH, and fails with ELOOP otherwise): with openat2, the
// kernel also refuses anything that would resolve outside the folder.
int openOne(int dirFd, const std::string& name, int flags, unsigned mode)
{
    flags |= O_NOFOLLOW | O_CLOEXEC;
    if (haveOpenat2(dirFd))
    {
        struct open_how how{};
        how.flags = (uint64_t)flags;
        how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        // EAGAIN: the kernel met a rename it could not rule out; ask again a few times.
        long fd = -1;
        for (int tries = 0; tries < 8; ++tries)
            if ((fd = ::syscall(SYS_openat2, dirFd, name.c_str(), &how, sizeof how)) >= 0 || errno != EAGAIN)
                break;
        return (int)fd;
    }
    return ::openat(dirFd, name.c_str(), flags, (mode_t)mode);
}

using Fd = std::shared_ptr<const HostFd>;
Fd hold(int fd) { return std::make_shared<const HostFd>(fd); }

// The name of the entry of the folder that matches `name` without regard to
// case: the exact spelling when it is there, else the first in byte order.
bool findEntry(int dirFd, const std::string& name, std::string* found)
{
    struct stat st;
    if (isRewriteName(name)) return false;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    {
        *found = name;
        return true;
    }
    int fd = openOne(dirFd, ".", O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return false;
    DIR* d = ::fdopendir(fd);
    if (!d)
    {
        ::close(fd);
        return false;
    }
    bool any = false;
    while (dirent* e = ::readdir(d))
    {
        std::string_view n = e->d_name;
        if (n == "." || n == ".." || !core::equalNoCase(n, name) || isRewriteName(n)) continue;
        if (!any || n < *found) *found = std::string(n);
        any = true;
    }
    ::closedir(d);
    return any;
}

constexpr int maxLinks = 40; // as the host's own limit on links in one look-up

// A walk down one drive: the folders from its root to where the walk is,
// each held open, with its host name.
struct Walk
{
    struct Folder
    {
        Fd fd;
        std::string name;
    };
    std::vector<std::string> rootParts; // the drive folder's host path, by component
    std::vector<Folder> folders;
    int links = 0;
    // Where the walk ended: the last component in its folder.
    Fd dir;
    std::string name;
    bool exists = false, isDir = false;

    int top() const { return folders.back().fd->fd; }
    // The folder on top of the stack is itself the last component: the walk
    // ends at its name in the folder below it ("." for the root).
    void endAtTop()
    {
        if (folders.size() == 1)
        {
            dir = folders[0].fd;
            name = ".";
        }
        else
        {
            dir = folders[folders.size() - 2].fd;
            name = folders.back().name;
            folders.pop_back();
        }
        exists = isDir = true;
    }
    std::string hostPath(const std::string& rootDir) const
    {
        std::string h = rootDir == "/" ? std::string() : rootDir;
        for (size_t i = 1; i < folders.size(); ++i)
            h += "/" + folders[i].name;
        if (name != ".") h += "/" + name;
        return h.empty() ? "/" : h;
    }
};

APIRET step(Walk& w, const std::string& name, bool last);

// Follows a link's text: an absolute one from the drive's root (it must name
// the drive's folder first), a relative one from the link's folder. ".."
// above the root leaves the drive.
APIRET follow(Walk& w, const std::string& text, bool last)
{
    std::vector<std::string> parts;
    for (std::string& p : splitHost(text))
        if (p != ".") parts.push_back(std::move(p));
    if (text.empty()) return ERROR_ACCESS_DENIED;
    if (text[0] == '/')
    {
        if (parts.size() < w.rootParts.size()) return ERROR_ACCESS_DENIED;
        for (size_t i = 0; i < w.rootParts.size(); ++i)
            if (parts[i] != w.rootParts[i]) return ERROR_ACCESS_DENIED;
        parts.erase(parts.begin(), parts.begin() + (long)w.rootParts.size());
        w.folders.resize(1);
    }
    for (size_t i = 0; i < parts.size(); ++i)
    {
        bool end = last && i + 1 == parts.size();
        if (parts[i] == "..")
        {
            if (w.folders.size() == 1) return ERROR_ACCESS_DENIED;
            w.folders.pop_back();
            if (end) w.endAtTop();
            continue;
        }
        APIRET rc = step(w, parts[i], end);
        if (rc != NO_ERROR) return rc;
    }
    if (parts.empty() && last) w.endAtTop();
    return NO_ERROR;
}

// Takes one step: the entry `name` of the folder on top. A folder on the way
// is pushed; the last component is where the walk ends. Links are followed.
APIRET step(Walk& w, const std::string& name, bool last)
{
    // A rewrite's new file is not there for anyone but its writer.
    int fd = isRewriteName(name) ? (errno = ENOENT, -1) : openOne(w.top(), name, O_PATH, 0);
    if (fd < 0)
    {
        if (errno == ENOENT && last)
        {
            w.dir = w.folders.back().fd;
            w.name = name;
            w.exists = w.isDir = false;
            return NO_ERROR;
        }
        return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    }
    Fd held = hold(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) return ERROR_ACCESS_DENIED;
    if (S_ISLNK(st.st_mode))
    {
        if (++w.links > maxLinks) return ERROR_ACCESS_DENIED;
        char buf[PATH_MAX];
        ssize_t n = ::readlinkat(fd, "", buf, sizeof buf);
        if (n < 0 || n >= (ssize_t)sizeof buf) return ERROR_ACCESS_DENIED;
        return follow(w, std::string(buf, (size_t)n), last);
    }
    if (!S_ISDIR(st.st_mode))
    {
        if (!last) return ERROR_PATH_NOT_FOUND;
        w.dir = w.folders.back().fd;
        w.name = name;
        w.exists = true;
        w.isDir = false;
        return NO_ERROR;
    }
    w.folders.push_back({held, name});
    if (last) w.endAtTop();
    return NO_ERROR;
}

std::string joinOs2(int drive, const std::vector<std::string>& comps)
{
    std::string s(1, (char)('A' + drive));
    s += ":";
    if (comps.empty()) return s + "\\";
    for (const auto& c : comps)
        s += "\\" + c;
    return s;
}

} // namespace

namespace core
{
int openDriveFolder(const std::string& hostPath, std::string* real, std::string* why)
{
    auto onProc = [](int fd)
    {
        struct statfs fs;
        return ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
    };
    std::vector<Walk::Folder> stack;
    stack.push_back({hold(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), ""});
    if (stack[0].fd->fd < 0) return *why = "does not exist", -1;
    std::deque<std::string> todo;
    for (std::string& p : splitHost(hostPath))
        todo.push_back(std::move(p));
    int links = 0;
    while (!todo.empty())
    {
        std::string name = std::move(todo.front());
        todo.pop_front();
        if (name == ".") continue;
        if (name == "..")
        {
            if (stack.size() > 1) stack.pop_back();
            continue;
        }
        Fd fd = hold(::openat(stack.back().fd->fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (fd->fd < 0 || ::fstat(fd->fd, &st) != 0) return *why = "does not exist", -1;
        if (S_ISLNK(st.st_mode))
        {
            // The process file system's links name whatever the process
            // looking at them has: another folder in every program.
            if (onProc(fd->fd)) return *why = "is not a plain folder", -1;
            char buf[PATH_MAX];
            ssize_t n = ::readlinkat(fd->fd, "", buf, sizeof buf);
            if (n <= 0 || n >= (ssize_t)sizeof buf || ++links > maxLinks)
                return *why = "does not exist", -1;
            std::vector<std::string> parts = splitHost(std::string_view(buf, (size_t)n));
            todo.insert(todo.begin(), parts.begin(), parts.end());
            if (buf[0] == '/') stack.resize(1);
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            return *why = todo.empty() ? "is not a folder" : "does not exist", -1;
        stack.push_back({fd, std::move(name)});
    }
    if (onProc(stack.back().fd->fd)) return *why = "is not a plain folder", -1;
    // Opened for reading where the folder allows it, so that it can also be
    // listed and locked; the walk itself needs no more than a path.
    int fd = ::openat(stack.back().fd->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fd = ::fcntl(stack.back().fd->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return *why = "cannot be opened", -1;
    real->clear();
    for (size_t i = 1; i < stack.size(); ++i)
        *real += "/" + stack[i].name;
    if (real->empty()) *real = "/";
    return fd;
}

void initCurrentDirs()
{
    CurrentDirs& c = cwd();
    char buf[PATH_MAX];
    std::string here = ::getcwd(buf, sizeof buf) ? os2PathOfHost(buf) : std::string();
    if (!here.empty())
    {
        c.drive = here[0] - 'A';
        c.dir[c.drive] = splitOs2(here.substr(2));
        return;
    }
    const std::string& prog = programPathOs2();
    int d = (prog.size() >= 2 && prog[1] == ':') ? upper(prog[0]) - 'A' : -1;
    if (d < 0 || d >= 26 || !machine().drives[d].present)
    {
        d = machine().drives[2].present ? 2 : -1;
        for (int i = 0; d < 0 && i < 26; ++i)
            if (machine().drives[i].present) d = i;
    }
    c.drive = d < 0 ? 2 : d;
}
} // namespace core

int currentDrive()
{
    std::lock_guard<std::mutex> lock(cwd().mu);
    return cwd().drive;
}

bool setCurrentDrive(int drive)
{
    if (drive < 0 || drive >= 26 || !machine().drives[drive].present) return false;
    std::lock_guard<std::mutex> lock(cwd().mu);
    cwd().drive = drive;
    return true;
}

std::string currentDirOf(int drive)
{
    if (drive < 0 || drive >= 26) return {};
    std::lock_guard<std::mutex> lock(cwd().mu);
    std::string s;
    for (const auto& c : cwd().dir[drive])
        s += (s.empty() ? "" : "\\") + c;
    return s;
}

void setCurrentDirOf(int drive, std::string_view dir)
{
    if (drive < 0 || drive >= 26) return;
    std::vector<std::string> comps;
    for (std::string& c : splitOs2(dir))
        if (c != ".") comps.push_back(std::move(c));
    std::lock_guard<std::mutex> lock(cwd().mu);
    cwd().dir[drive] = std::move(comps);
}

namespace
{
// The full names of a path, from the names alone: its drive and its
// components below the root, "." and ".." applied (".." stops at the root).
APIRET fullNames(std::string_view os2path, int* driveOut, std::vector<std::string>* compsOut)
{
    if (os2path.size() > maxPath) return ERROR_FILENAME_EXCED_RANGE;
    if (os2path.empty()) return ERROR_PATH_NOT_FOUND;
    int drive;
    std::string_view rest = os2path;
    std::vector<std::string> comps;
    {
        std::lock_guard<std::mutex> lock(cwd().mu);
        drive = cwd().drive;
        if (rest.size() >= 2 && rest[1] == ':')
        {
            char c = core::upper(rest[0]);
            if (c < 'A' || c > 'Z') return ERROR_INVALID_DRIVE;
            drive = c - 'A';
            rest = rest.substr(2);
        }
        if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) comps = cwd().dir[drive];
    }
    for (std::string& c : splitOs2(rest))
    {
        if (c == ".") continue;
        if (c == "..")
        {
            if (!comps.empty()) comps.pop_back();
            continue;
        }
        // OS/2's file systems drop the dots that end a name: X. is X.
        size_t keep = c.find_last_not_of('.');
        if (keep != std::string::npos) c.resize(keep + 1);
        if (c.size() > maxComponent) return ERROR_FILENAME_EXCED_RANGE;
        comps.push_back(std::move(c));
    }
    if (joinOs2(drive, comps).size() > maxPath) return ERROR_FILENAME_EXCED_RANGE;
    *driveOut = drive;
    *compsOut = std::move(comps);
    return NO_ERROR;
}
} // namespace

std::string fullName(std::string_view os2path)
{
    int drive;
    std::vector<std::string> comps;
    return fullNames(os2path, &drive, &comps) == NO_ERROR ? joinOs2(drive, comps) : std::string();
}

std::vector<std::string> pathComponents(std::string_view os2path)
{
    if (os2path.size() >= 2 && os2path[1] == ':') os2path.remove_prefix(2);
    return splitOs2(os2path);
}

size_t nameStart(std::string_view os2path)
{
    int cp = settings().codePage;
    size_t start = 0;
    for (size_t i = 0; i < os2path.size(); ++i)
    {
        unsigned char c = (unsigned char)os2path[i];
        if (isLeadByte(cp, c) && i + 1 < os2path.size())
            ++i;
        else if (c == '\\' || c == '/' || c == ':')
            start = i + 1;
    }
    return start;
}

bool isLeadByte(int codePage, unsigned char c)
{
    switch (codePage)
    {
    case 932: return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950: return c >= 0x81 && c <= 0xFE;
    default: return false;
    }
}

APIRET resolvePath(std::string_view os2path, ResolvedPath* out)
{
    int drive;
    std::vector<std::string> comps;
    APIRET rc = fullNames(os2path, &drive, &comps);
    if (rc != NO_ERROR) return rc;
    const Drive& dr = machine().drives[drive];
    if (!dr.present) return ERROR_INVALID_DRIVE;
    if (dr.notready || !dr.root) return ERROR_NOT_READY;

    Walk w;
    w.folders.push_back({dr.root, ""});
    for (const std::string& p : splitHost(dr.hostDir))
        w.rootParts.push_back(p);
    if (comps.empty()) w.endAtTop();
    for (size_t i = 0; i < comps.size(); ++i)
    {
        bool last = i + 1 == comps.size();
        std::string name;
        if (!findEntry(w.top(), comps[i], &name))
        {
            if (!last) return ERROR_PATH_NOT_FOUND;
            name = comps[i]; // a new name keeps the case it was given
        }
        comps[i] = name;
        if ((rc = step(w, name, last)) != NO_ERROR) return rc;
    }
    removeRewriteLeftovers(w.dir->fd);
    ResolvedPath r;
    r.drive = drive;
    r.readonly = dr.readonly;
    r.os2 = joinOs2(drive, comps);
    r.host = w.hostPath(dr.hostDir);
    r.exists = w.exists;
    r.isDir = w.exists && w.isDir;
    r.parentExists = true;
    r.dir = w.dir;
    r.name = w.name;
    *out = std::move(r);
    return NO_ERROR;
}

int openIn(int dirFd, const std::string& name, int flags, unsigned mode)
{
    if (flags & O_PATH) return openOne(dirFd, name, flags, mode);
    // A FIFO or a device would make the open wait, for a writer or for the
    // device: opened without waiting, and refused unless it is a file or a
    // folder, as OS/2 file systems hold nothing else.
    int fd = openOne(dirFd, name, flags | O_NONBLOCK, mode);
    if (fd < 0) return fd;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
    {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

HostFd::~HostFd()
{
    if (fd >= 0) ::close(fd);
}

std::string os2PathOfHost(std::string_view hostPath)
{
    std::string abs = core::hostAbsolute(std::string(hostPath));
    std::string real = core::hostRealPath(abs);
    if (real.empty())
    {
        size_t slash = abs.find_last_of('/');
        std::string parent = core::hostRealPath(slash == 0 ? "/" : abs.substr(0, slash));
        if (!parent.empty())
            real = (parent == "/" ? "" : parent) + abs.substr(slash);
        else
            real = abs;
    }
    int best = -1;
    for (int d = 0; d < 26; ++d)
    {
        const Drive& dr = machine().drives[d];
        if (dr.present && insideRoot(real, dr.hostDir) &&
            (best < 0 || dr.hostDir.size() > machine().drives[best].hostDir.size()))
            best = d;
    }
    if (best < 0) return {};
    const std::string& root = machine().drives[best].hostDir;
    std::string rest = real.substr(root == "/" ? 0 : root.size());
    return joinOs2(best, splitOs2(rest));
}

} // namespace os2host
