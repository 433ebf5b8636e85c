// Handle states and inheritance: DosQueryFHState, DosSetFHState and
// DosQueryHType, and the handles a started program inherits. A program
// started with DosExecPgm, or with DosStartSession and
// SSF_INHERTOPT_PARENT, gets every open handle of its starter that is not
// marked OPEN_FLAGS_NOINHERIT, under the same number: the host descriptor
// stays open across the exec, and OS2HOST_HANDLES tells the new process
// which handle each descriptor is. The process takes that variable out of
// its environment when it starts.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>

#include "dos_internal.h"

namespace
{
// What DosSetFHState may change: every OPEN_FLAGS_* bit but DASD, and the
// reserved bit 3 as DosQueryFHState gave it.
constexpr ULONG kSettableState = 0x7F88;
constexpr const char* kHandlesVar = "OS2HOST_HANDLES";

// "handle fd drive mode pipe length:path" per handle, one after the other.
void takeInheritedHandles()
{
    const char* value = std::getenv(kHandlesVar);
    std::string text = value ? value : "";
    ::unsetenv(kHandlesVar);
    for (size_t at = 0; at < text.size();) {
        unsigned long h = 0, mode = 0;
        int fd = -1, drive = -1, pipe = 0, used = 0;
        size_t length = 0;
        if (std::sscanf(text.c_str() + at, "%lu %d %d %lu %d %zu:%n", &h, &fd, &drive, &mode, &pipe, &length,
                        &used) != 6 ||
            used == 0 || at + (size_t)used + length > text.size())
            return;
        std::string os2 = text.substr(at + (size_t)used, length);
        at += (size_t)used + length;
        // Only what really came along, and it goes no further unless handed on again.
        if (h < 3 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
            continue;
        dos::OpenFile f;
        f.fd = fd;
        f.drive = drive;
        f.mode = (ULONG)mode;
        f.canRead = (mode & 0x7) != OPEN_ACCESS_WRITEONLY;
        f.canWrite = (mode & 0x7) != OPEN_ACCESS_READONLY;
        f.pipe = pipe != 0;
        f.os2 = os2;
        dos::addHandle(f, (HFILE)h);
    }
}

// Before main, as the process's other start-up (the core's runs first).
__attribute__((constructor)) void inheritAtStart() { takeInheritedHandles(); }
} // namespace

std::string dos::inheritedHandles(std::vector<int>* fds)
{
    std::string list;
    for (const auto& [h, f] : openHandles()) {
        if (f.mode & OPEN_FLAGS_NOINHERIT)
            continue;
        list += std::to_string(h) + " " + std::to_string(f.fd) + " " + std::to_string(f.drive) + " " +
                std::to_string(f.mode) + " " + (f.pipe ? "1" : "0") + " " + std::to_string(f.os2.size()) + ":" +
                f.os2;
        fds->push_back(f.fd);
    }
    return list;
}

namespace
{
// A call on a handle's state: its [faults] on the handle's file, then `use`
// under the handle table's lock.
APIRET onHandle(std::string_view call, HFILE h, const std::function<void(dos::OpenFile&)>& use)
{
    return dos::withHandle(h, [&](dos::OpenFile& f) {
        APIRET rc = NO_ERROR;
        if (!dos::faulted(call, f.os2, &rc))
            use(f);
        return rc;
    });
}
} // namespace

APIRET DosQueryFHState(HFILE hFile, PULONG pMode)
{
    if (!pMode)
        return ERROR_INVALID_PARAMETER;
    return onHandle("DosQueryFHState", hFile, [&](dos::OpenFile& f) { *pMode = f.mode; });
}

APIRET DosSetFHState(HFILE hFile, ULONG mode)
{
    if (mode & ~kSettableState)
        return ERROR_INVALID_PARAMETER;
    return onHandle("DosSetFHState", hFile,
                    [&](dos::OpenFile& f) { f.mode = (f.mode & ~kSettableState) | mode; });
}

APIRET DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr)
{
    if (!pType || !pAttr)
        return ERROR_INVALID_PARAMETER;
    return onHandle("DosQueryHType", hFile, [&](dos::OpenFile& f) {
        *pType = f.pipe ? HANDTYPE_PIPE : f.drive < 0 ? HANDTYPE_DEVICE : HANDTYPE_FILE;
        *pAttr = 0;
    });
}
