// Finding files (DosFindFirst/Next/Close) and DosQueryPathInfo.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dos_internal.h"

namespace dos
{
namespace
{
// Answers OS/2 file searches and path queries from host directories. DosFindFirst has collect take
// a complete, sorted snapshot of the matching entries, and fillBuffer packs as many as fit into
// the caller's buffer. The rest waits under a search handle, from which DosFindNext continues
// until DosFindClose drops it. One lock guards the table of searches and the handle counter.
// DosQueryPathInfo uses neither; it looks up a single path and reports its status or full name.
unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? (unsigned char)(c - 32) : c; }

// '*' any run, '?' any one character; letters compare without case.
bool glob(std::string_view pat, std::string_view name)
{
    // Only the latest '*' is remembered. On a mismatch it swallows one more character and matching
    // resumes behind it. With "*.C" and "A.B.C" the first '.' matches, 'C' fails against 'B', and
    // the star grows until it covers "A.B".
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && (pat[p] == '?' || upper(pat[p]) == upper(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which may match nothing, can remain in the pattern.
    while (p < pat.size() && pat[p] == '*')
        ++p;
    return p == pat.size();
}

// As on OS/2, "NAME.*" also finds "NAME" without an extension.
bool nameMatches(std::string_view pat, std::string_view name)
{
    if (glob(pat, name))
        return true;
    // "*.*" finds "MAKEFILE" this way, by the retry with "*". The name must have no dot at all, or
    // "A.B.*" would find "A.B".
    return pat.size() >= 2 && pat.substr(pat.size() - 2) == ".*" && name.find('.') == std::string_view::npos &&
           glob(pat.substr(0, pat.size() - 2), name);
}

// Hidden, system and directory entries are found only when asked for;
// "must have" bits (attribute << 8) must all be present.
bool attributesMatch(ULONG wanted, ULONG attr)
{
    const ULONG special = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
    // Any special bit the entry has and the caller did not ask for rules it out.
    if ((attr & special) & ~(wanted & special))
        return false;
    // With wanted 0x1010, must is 0x10 and only directories pass. With 0x1000 nothing does:
    // directories fail the test above, and other entries lack the required bit.
    ULONG must = (wanted >> 8) & 0x37;
    return (attr & must) == must;
}

struct Entry
{
    std::string name;
    FILESTATUS3 status;
};
// A snapshot taken by collect; files created or deleted later do not change what the search
// returns.
struct Search
{
    std::vector<Entry> entries;
    // Index of the first entry not yet handed out; fillBuffer advances it.
    size_t next = 0;
};

std::mutex searchesLock;
std::map<HDIR, Search> searches;
// Advanced only when a search is stored, so this number is never in the table.
HDIR nextHdir = 2;

constexpr size_t kNameOffset = offsetof(FILEFINDBUF3, achName);

// Copies as many entries as fit and were asked for; the count goes to *count.
APIRET fillBuffer(Search& s, PVOID buf, ULONG cb, PULONG count)
{
    // *count is the most entries wanted on entry and the number delivered on return.
    ULONG wanted = *count;
    ULONG done = 0;
    size_t used = 0;
    FILEFINDBUF3* prev = nullptr;
    while (done < wanted && s.next < s.entries.size()) {
        const Entry& e = s.entries[s.next];
        size_t size = kNameOffset + e.name.size() + 1;
        // Records start at multiples of 4 from the start of the buffer: if the last one ended at
        // 37, the next starts at 40.
        size_t start = (used + 3) & ~(size_t)3;
        // An entry that does not fit is not consumed, so the next call begins with it.
        if (start + size > cb)
            break;
        // Built locally and copied by its used size only, since a whole FILEFINDBUF3 could reach
        // past the end of the caller's buffer.
        FILEFINDBUF3 rec{};
        rec.oNextEntryOffset = 0;
        rec.fdateCreation = e.status.fdateCreation;
        rec.ftimeCreation = e.status.ftimeCreation;
        rec.fdateLastAccess = e.status.fdateLastAccess;
        rec.ftimeLastAccess = e.status.ftimeLastAccess;
        rec.fdateLastWrite = e.status.fdateLastWrite;
        rec.ftimeLastWrite = e.status.ftimeLastWrite;
        rec.cbFile = e.status.cbFile;
        rec.cbFileAlloc = e.status.cbFileAlloc;
        rec.attrFile = e.status.attrFile;
        rec.cchName = (UCHAR)e.name.size();
        std::memcpy(rec.achName, e.name.c_str(), e.name.size() + 1);
        char* at = (char*)buf + start;
        std::memcpy(at, &rec, size);
        // The offset counts from the start of the previous record, not of the buffer. The last
        // record keeps 0, which ends the chain.
        if (prev) {
            ULONG off = (ULONG)(at - (char*)prev);
            std::memcpy(&prev->oNextEntryOffset, &off, sizeof off);
        }
        prev = (FILEFINDBUF3*)at;
        used = start + size;
        ++done;
        ++s.next;
    }
    *count = done;
    // Nothing delivered means either that the very next entry is too large for the buffer or that
    // the search is at its end. A partly filled request is a success with a smaller count.
    if (done == 0)
        return s.next < s.entries.size() ? ERROR_BUFFER_OVERFLOW : ERROR_NO_MORE_FILES;
    return NO_ERROR;
}

// Success with no entries means that nothing matched; DosFindFirst turns that into
// ERROR_NO_MORE_FILES.
APIRET collect(const char* wanted, ULONG attr, Search* out)
{
    std::string_view text(wanted);
    size_t cut = os2host::nameStart(text);
    std::string dir;
    std::string_view pattern = text.substr(cut);
    if (cut > 0) {
        dir = std::string(text.substr(0, cut));
        // "C:*.TXT" leaves "C:" as the folder, which becomes "C:.", the current directory of that
        // drive.
        if (text[cut - 1] == ':')
            dir += ".";
    } else {
        dir = ".";
    }
    if (pattern.empty())
        return ERROR_FILE_NOT_FOUND;
    os2host::ResolvedPath r;
    APIRET rc = os2host::resolvePath(dir, &r);
    if (rc != NO_ERROR)
        return driveFailure(driveOfPath(wanted), rc);
    if (!r.exists || !r.isDir)
        return ERROR_PATH_NOT_FOUND;
    // A root such as "C:\" has three characters. It already ends in a backslash, and it lists no
    // "." or "..".
    bool atRoot = r.os2.size() <= 3;
    bool readonly = os2host::machine().drives[r.drive].readonly;
    std::string prefix = r.os2 + (r.os2.back() == '\\' && atRoot ? "" : "\\");
    out->entries.clear();
    out->next = 0;
    // What a name of the folder is, looked up as a path: a link counts as
    // what it leads to, and only while that lies on the drive (one leading
    // out is no entry at all). *found, when asked for: the name as the drive
    // spells it.
    auto status = [&](std::string_view name, struct stat* st, std::string* found = nullptr) {
        os2host::ResolvedPath one;
        if (os2host::resolvePath(prefix + std::string(name), &one) != NO_ERROR || !one.exists ||
            fstatat(one.dirFd(), one.name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0 ||
            (!S_ISDIR(st->st_mode) && !S_ISREG(st->st_mode)))
            return false;
        if (found)
            *found = std::string(lastName(one.os2));
        return true;
    };
    // The dot names go through the folder scan below, where readdir lists them under those names.
    if (pattern.find_first_of("*?") == std::string_view::npos && pattern != "." && pattern != "..") {
        // One name: looked up as a path, without reading the whole folder.
        Entry e;
        struct stat st;
        if (!status(pattern, &st, &e.name))
            return NO_ERROR;
        fillStatus(st, readonly, &e.status);
        if (e.name.size() < CCHMAXPATHCOMP && attributesMatch(attr, e.status.attrFile))
            out->entries.push_back(std::move(e));
        return NO_ERROR;
    }
    int fd = os2host::openIn(r.dirFd(), r.name, O_RDONLY | O_DIRECTORY);
    // On success the stream owns fd and closedir closes it; on failure fd is still ours to close.
    DIR* d = fd < 0 ? nullptr : fdopendir(fd);
    if (!d) {
        if (fd >= 0)
            close(fd);
        return ERROR_PATH_NOT_FOUND;
    }
    os2host::removeRewriteLeftovers(dirfd(d));
    std::vector<Entry> found;
    while (dirent* de = readdir(d)) {
        std::string_view name = de->d_name;
        bool dots = name == "." || name == "..";
        if ((dots && atRoot) || name.size() >= CCHMAXPATHCOMP || !nameMatches(pattern, name) ||
            os2host::isRewriteName(name))
            continue;
        struct stat st;
        // An entry that vanished since readdir is left out without failing the search.
        if (fstatat(dirfd(d), de->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // For a link, st is overwritten with the status of its target, while the entry keeps the
        // link's own name.
        if (S_ISLNK(st.st_mode) && !status(name, &st))
            continue;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            continue;
        Entry e;
        e.name = std::string(name);
        fillStatus(st, readonly, &e.status);
        if (attributesMatch(attr, e.status.attrFile))
            found.push_back(std::move(e));
    }
    closedir(d);
    // readdir promises no order. Dot entries come first, then names without regard to case; names
    // differing only in case are ordered by their exact bytes.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        bool ad = a.name == "." || a.name == "..", bd = b.name == "." || b.name == "..";
        if (ad != bd)
            return ad;
        std::string ua = a.name, ub = b.name;
        for (char& c : ua)
            c = (char)upper((unsigned char)c);
        for (char& c : ub)
            c = (char)upper((unsigned char)c);
        return ua != ub ? ua < ub : a.name < b.name;
    });
    out->entries = std::move(found);
    out->next = 0;
    return NO_ERROR;
}
} // namespace
} // namespace dos

using namespace dos;

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                           PULONG pcFileNames, ULONG ulInfoLevel)
{
    if (!pszFileSpec || !phdir || !pfindbuf || !pcFileNames || *pcFileNames == 0)
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    long value = 0;
    if (os2host::fault("DosFindFirst", pszFileSpec, &value))
        return (APIRET)value;
    // Held while the folder is read too, so other searches wait meanwhile.
    std::lock_guard<std::mutex> g(searchesLock);
    HDIR h = *phdir;
    if (h == (HDIR)HDIR_CREATE) {
        h = nextHdir;
    } else if (h != HDIR_SYSTEM && !searches.count(h)) {
        return ERROR_INVALID_HANDLE;
    }
    // A handle given again starts a new search; the old one ends.
    searches.erase(h);
    // Stored only after the first buffer was filled. If a search restarted on an existing handle
    // fails, that handle is gone, as its old search was erased above.
    Search s;
    APIRET rc = collect(pszFileSpec, flAttribute, &s);
    if (rc == NO_ERROR && s.entries.empty())
        rc = ERROR_NO_MORE_FILES;
    if (rc == NO_ERROR)
        rc = fillBuffer(s, pfindbuf, cbBuf, pcFileNames);
    if (rc != NO_ERROR) {
        *pcFileNames = 0;
        return rc;
    }
    // True only for a newly created handle; a failed create uses up no number.
    if (h == nextHdir)
        ++nextHdir;
    searches[h] = std::move(s);
    *phdir = h;
    return NO_ERROR;
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames)
{
    if (!pfindbuf || !pcFilenames || *pcFilenames == 0)
        return ERROR_INVALID_PARAMETER;
    APIRET rc;
    if (faulted("DosFindNext", "", &rc))
        return rc;
    std::lock_guard<std::mutex> g(searchesLock);
    auto it = searches.find(hDir);
    if (it == searches.end())
        return ERROR_INVALID_HANDLE;
    // After ERROR_BUFFER_OVERFLOW the position is unchanged, so the caller can repeat the call
    // with a larger buffer.
    rc = fillBuffer(it->second, pfindbuf, cbfindbuf, pcFilenames);
    if (rc != NO_ERROR)
        *pcFilenames = 0;
    return rc;
}

APIRET DosFindClose(HDIR hDir)
{
    APIRET rc;
    if (faulted("DosFindClose", "", &rc))
        return rc;
    std::lock_guard<std::mutex> g(searchesLock);
    // No host directory stays open between calls, so dropping the snapshot is all there is to
    // close.
    return searches.erase(hDir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf)
{
    if (!pszPathName || !pInfoBuf)
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_QUERYFULLNAME)
        return ERROR_INVALID_LEVEL;
    os2host::ResolvedPath r;
    APIRET rc = resolveForCall("DosQueryPathInfo", pszPathName, &r);
    if (rc != NO_ERROR)
        return rc;
    // Answered before the existence check, so a path that resolves gets its full name even if no
    // such file exists.
    if (ulInfoLevel == FIL_QUERYFULLNAME)
        return copyOut(r.os2, (char*)pInfoBuf, cbInfoBuf) ? NO_ERROR : ERROR_BUFFER_OVERFLOW;
    if (cbInfoBuf < sizeof(FILESTATUS3))
        return ERROR_BUFFER_OVERFLOW;
    if (!r.exists)
        return ERROR_FILE_NOT_FOUND;
    struct stat st;
    if (fstatat(r.dirFd(), r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ERROR_FILE_NOT_FOUND;
    if (S_ISLNK(st.st_mode))
        return ERROR_ACCESS_DENIED; // made a link since it was looked up
    FILESTATUS3 fs;
    fillStatus(st, os2host::machine().drives[r.drive].readonly, &fs);
    // Copied bytewise, so the caller's buffer needs no particular alignment.
    std::memcpy(pInfoBuf, &fs, sizeof fs);
    return NO_ERROR;
}
