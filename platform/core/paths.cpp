// OS/2 paths on the machine's drives: current drive and directories, lookup
// without regard to case, confinement to the drive's folder.
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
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

std::vector<std::string> splitOs2(std::string_view s)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= s.size())
    {
        size_t j = s.find_first_of("\\/", i);
        if (j == std::string_view::npos) j = s.size();
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

bool insideRoot(const std::string& path, const std::string& root)
{
    if (root == "/") return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// The name of the entry of folder `dir` that matches `name` without regard to
// case: the exact spelling when it is there, else the first in byte order.
bool findEntry(const std::string& dir, const std::string& name, std::string* found)
{
    struct stat st;
    if (::lstat((dir + "/" + name).c_str(), &st) == 0)
    {
        *found = name;
        return true;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = ::readdir(d))
    {
        std::string_view n = e->d_name;
        if (n == "." || n == ".." || !core::equalNoCase(n, name)) continue;
        if (!any || n < *found) *found = std::string(n);
        any = true;
    }
    ::closedir(d);
    return any;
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

// Where a symbolic link leads, as an absolute host path (lexically, when its
// target does not exist).
std::string linkTarget(const std::string& link)
{
    std::string real = core::hostRealPath(link);
    if (!real.empty()) return real;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n < 0) return {};
    std::string t(buf, (size_t)n);
    if (t.empty() || t[0] != '/') t = link.substr(0, link.find_last_of('/')) + "/" + t;
    return core::hostAbsolute(t);
}
} // namespace

namespace core
{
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
        if (c.size() > maxComponent) return ERROR_FILENAME_EXCED_RANGE;
        comps.push_back(std::move(c));
    }
    if (joinOs2(drive, comps).size() > maxPath) return ERROR_FILENAME_EXCED_RANGE;
    *driveOut = drive;
    *compsOut = std::move(comps);
    return NO_ERROR;
}
} // namespace

namespace core
{
std::string fullOs2Name(std::string_view os2path)
{
    int drive;
    std::vector<std::string> comps;
    return fullNames(os2path, &drive, &comps) == NO_ERROR ? joinOs2(drive, comps) : std::string();
}
} // namespace core

APIRET resolvePath(std::string_view os2path, ResolvedPath* out)
{
    int drive;
    std::vector<std::string> comps;
    APIRET rc = fullNames(os2path, &drive, &comps);
    if (rc != NO_ERROR) return rc;
    const Drive& dr = machine().drives[drive];
    if (!dr.present) return ERROR_INVALID_DRIVE;
    if (dr.notready) return ERROR_NOT_READY;
    if (!core::hostIsDir(dr.hostDir)) return ERROR_NOT_READY;

    ResolvedPath r;
    r.drive = drive;
    r.readonly = dr.readonly;
    std::string host = dr.hostDir;
    bool exists = true, isDir = true;
    for (size_t i = 0; i < comps.size(); ++i)
    {
        bool last = i + 1 == comps.size();
        if (!exists || !isDir) return ERROR_PATH_NOT_FOUND;
        std::string name;
        if (!findEntry(host, comps[i], &name))
        {
            if (!last) return ERROR_PATH_NOT_FOUND;
            host += "/" + comps[i]; // a new name keeps the case it was given
            exists = isDir = false;
            break;
        }
        comps[i] = name;
        std::string next = host + "/" + name;
        struct stat st;
        if (::lstat(next.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        {
            std::string target = linkTarget(next);
            if (target.empty() || !insideRoot(target, dr.hostDir)) return ERROR_ACCESS_DENIED;
            next = target;
        }
        host = next;
        if (::stat(host.c_str(), &st) == 0)
            isDir = S_ISDIR(st.st_mode);
        else
        {
            if (!last) return ERROR_PATH_NOT_FOUND;
            exists = isDir = false; // a link to a name not yet made
        }
    }
    r.os2 = joinOs2(drive, comps);
    r.host = host;
    r.exists = exists;
    r.isDir = exists && isDir;
    r.parentExists = true;
    *out = std::move(r);
    return NO_ERROR;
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

APIRET writeWholeFile(std::string_view os2path, std::string_view bytes)
{
    ResolvedPath r;
    APIRET rc = resolvePath(os2path, &r);
    if (rc != NO_ERROR) return rc;
    if (r.readonly || r.isDir) return ERROR_ACCESS_DENIED;
    struct stat st;
    int64_t old = (r.exists && ::stat(r.host.c_str(), &st) == 0) ? (int64_t)st.st_size : 0;
    int64_t delta = (int64_t)bytes.size() - old;
    if (!chargeDrive(r.drive, delta)) return ERROR_DISK_FULL;
    if (!core::hostWriteAtomic(r.host, bytes))
    {
        int err = errno;
        chargeDrive(r.drive, -delta);
        return err == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
    }
    return NO_ERROR;
}

bool readWholeFile(std::string_view os2path, std::string* bytes)
{
    ResolvedPath r;
    if (resolvePath(os2path, &r) != NO_ERROR || !r.exists || r.isDir) return false;
    return core::hostReadFile(r.host, bytes);
}

} // namespace os2host
