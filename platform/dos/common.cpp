// Machine rules shared by every call of the family.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <sys/stat.h>

#include "dos_internal.h"

namespace dos
{
namespace
{
// Hard-error pop-ups are on until the program switches them off (DosError).
std::atomic<bool> hardErrors{true};
} // namespace

bool hardErrorsEnabled() { return hardErrors.load(); }
void setHardErrors(bool on) { hardErrors.store(on); }

// Gives a zero-based index (A: is 0), the current drive when the path names none, and -1 when the
// character before the colon is no letter.
int driveOfPath(std::string_view p)
{
    if (p.size() >= 2 && p[1] == ':') {
        char c = p[0];
        if (c >= 'a' && c <= 'z')
            return c - 'a';
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        return -1;
    }
    return os2host::currentDrive();
}

// Takes the -1 of driveOfPath as well; an index outside 0..25 gives a placeholder and not a stray
// character.
std::string driveName(int drive)
{
    if (drive < 0 || drive >= 26)
        return "?:";
    return std::string(1, (char)('A' + drive)) + ":";
}

// Hands rc back unchanged, so callers can return the result directly. Only a drive that is not
// ready is journalled, and only while pop-ups are on for both the call and the program.
APIRET driveFailure(int drive, APIRET rc, bool popUp)
{
    if (rc == ERROR_NOT_READY && popUp && hardErrors.load())
        os2host::journal("harderror", os2host::JsonFields().add("drive", driveName(drive)).add("rc", rc));
    return rc;
}

// Resolves a path on behalf of the named call. The fault lookup comes after resolving because it
// needs the resolved name, but it is made even when resolving failed, and its value then replaces
// that error.
APIRET resolveForCall(std::string_view call, const char* os2path, os2host::ResolvedPath* out, bool popUp)
{
    if (!os2path)
        return ERROR_INVALID_PARAMETER;
    APIRET rc = os2host::resolvePath(os2path, out);
    long value = 0;
    // A fault names the file as the machine knows it, whatever case or
    // relative form the program used.
    std::string_view target = rc == NO_ERROR ? std::string_view(out->os2) : std::string_view(os2path);
    if (os2host::fault(call, target, &value))
        return (APIRET)value;
    return rc == NO_ERROR ? NO_ERROR : driveFailure(driveOfPath(os2path), rc, popUp);
}

// Writes *rc only when it returns true. Callers leave rc uninitialised and may read it only in
// that case.
bool faulted(std::string_view call, std::string_view target, APIRET* rc)
{
    long value = 0;
    if (!os2host::fault(call, target, &value))
        return false;
    *rc = (APIRET)value;
    return true;
}

// Looks at the last component only; an empty one, as after a trailing separator, counts as bad.
// Lead bytes are tested first so that a second byte such as 0x7C is not taken for a bar.
bool badFileName(std::string_view p)
{
    std::string_view name = p.substr(os2host::nameStart(p));
    if (name.empty())
        return true;
    int cp = os2host::settings().codePage;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = (unsigned char)name[i];
        if (os2host::isLeadByte(cp, c) && i + 1 < name.size())
            ++i; // the second byte of a character is no character of its own
        else if (c < 0x20 || std::strchr("<>|\"*?", c))
            return true;
    }
    return false;
}

// Drops trailing blanks and dots, so "NUL. " is compared as "NUL" while "NUL.TXT" stays whole. The
// result is a view into the caller's text and lives no longer than that.
std::string_view deviceStem(std::string_view name)
{
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.remove_suffix(1);
    return name;
}

bool reservedDevice(std::string_view name)
{
    static const char* const devices[] = {"CON",  "NUL",  "PRN",    "LPT1", "LPT2",    "LPT3",   "COM1",
                                          "COM2", "COM3", "COM4",   "CLOCK$", "KBD$", "SCREEN$", "MOUSE$",
                                          "POINTER$"};
    std::string stem(deviceStem(name));
    for (const char* d : devices)
        if (strcasecmp(stem.c_str(), d) == 0)
            return true;
    return false;
}

// Tests each component and not just the last, so a path that passes through a device name is
// caught too.
bool reservedInPath(std::string_view os2path)
{
    for (const std::string& c : os2host::pathComponents(os2host::fullName(os2path)))
        if (reservedDevice(c))
            return true;
    return false;
}

// Several codes share one errno, so the way back through rcOfErrno is lossy: a sharing violation
// becomes EACCES, and that becomes ERROR_ACCESS_DENIED. Codes not listed give EIO.
int errnoOf(APIRET rc)
{
    switch (rc) {
    case NO_ERROR:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_OPEN_FAILED:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

// EEXIST maps to access denied, the same code createDir returns when it finds the name taken
// before calling mkdirat.
APIRET rcOfErrno(int err)
{
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// cb counts the closing zero: eight characters need cb of at least 9. When the text does not fit,
// buf is left untouched and nothing is cut short.
bool copyOut(std::string_view text, char* buf, ULONG cb)
{
    if (!buf || cb == 0 || text.size() + 1 > cb)
        return false;
    std::memcpy(buf, text.data(), text.size());
    buf[text.size()] = 0;
    return true;
}

namespace
{
// Converts to local time in the packed date form, whose year counts from 1980: 2024 is stored as
// 44.
void stamp(time_t t, FDATE* d, FTIME* tm)
{
    struct tm lt;
    localtime_r(&t, &lt);
    int year = lt.tm_year + 1900 - 1980;
    if (year < 0) {
        // Before 1980 the file system has no date: 1-1-1980, midnight.
        *d = FDATE{1, 1, 0};
        *tm = FTIME{0, 0, 0};
        return;
    }
    // The year field has seven bits, so 2107 is the last year it holds; a later year would wrap
    // without this limit.
    if (year > 127)
        year = 127;
    d->day = (USHORT)lt.tm_mday;
    d->month = (USHORT)(lt.tm_mon + 1);
    d->year = (USHORT)year;
    // Seconds are kept in steps of two: 59 is stored as 29 and reads back as 58.
    tm->twosecs = (USHORT)(lt.tm_sec / 2);
    tm->minutes = (USHORT)lt.tm_min;
    tm->hours = (USHORT)lt.tm_hour;
}
} // namespace

// Creation takes the modification time as well, so the two are always equal here.
void fillStatus(const struct stat& st, bool readonlyDrive, FILESTATUS3* out)
{
    FDATE d;
    FTIME t;
    stamp(st.st_mtime, &d, &t);
    out->fdateCreation = d;
    out->ftimeCreation = t;
    out->fdateLastWrite = d;
    out->ftimeLastWrite = t;
    stamp(st.st_atime, &d, &t);
    out->fdateLastAccess = d;
    out->ftimeLastAccess = t;
    bool dir = S_ISDIR(st.st_mode);
    uint64_t size = dir ? 0 : (uint64_t)st.st_size;
    // Capped and not cast, since a 5 GB file would otherwise wrap round and look small.
    out->cbFile = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : (ULONG)size;
    // Rounds up to whole 4096-byte units: 1 byte gives 4096, 4097 give 8192, and 0 stays 0.
    uint64_t alloc = (size + 4095) / 4096 * 4096;
    out->cbFileAlloc = alloc > 0xFFFFFFFFu ? 0xFFFFFFFFu : (ULONG)alloc;
    ULONG attr = dir ? FILE_DIRECTORY : FILE_ARCHIVED;
    // Only the owner's write bit counts. A directory is not marked read-only, even on a read-only
    // drive.
    if (!dir && (readonlyDrive || (st.st_mode & S_IWUSR) == 0))
        attr |= FILE_READONLY;
    out->attrFile = attr;
}

void journalFile(const char* action, std::string_view path, APIRET rc, std::string_view to)
{
    if (!os2host::journalOn())
        return;
    // Uses resolvePath and not resolveForCall, so that writing the journal triggers no fault and
    // no hard-error entry. A path that does not resolve is journalled as given.
    auto full = [](std::string_view p) {
        os2host::ResolvedPath r;
        return os2host::resolvePath(p, &r) == NO_ERROR ? r.os2 : std::string(p);
    };
    os2host::JsonFields f;
    f.add("action", action).add("path", full(path));
    if (!to.empty())
        f.add("to", full(to));
    f.add("rc", (uint32_t)rc);
    os2host::journal("file", f);
}

} // namespace dos
