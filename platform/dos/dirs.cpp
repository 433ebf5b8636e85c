// Directories, the current drive and directory, and free space.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_internal.h"

namespace dos
{
namespace
{
constexpr int64_t kFolderBytes = 4096;

bool present(int drive) { return drive >= 0 && drive < 26 && os2host::machine().drives[drive].present; }

// Drive number of the calls' convention (0 = current, 1 = A:) as an index.
int driveIndex(ULONG disknum) { return disknum == 0 ? os2host::currentDrive() : (int)disknum - 1; }

// An existing folder, and its path below the drive's root ("" at the root,
// "TEMP\\SUB" below it).
APIRET resolveFolder(std::string_view call, const char* path, os2host::ResolvedPath* r, std::string* rel)
{
    APIRET rc = resolveForCall(call, path, r);
    if (rc != NO_ERROR)
        return rc;
    if (!r->exists || !r->isDir)
        return ERROR_PATH_NOT_FOUND;
    *rel = r->os2.size() > 3 ? r->os2.substr(3) : std::string();
    return NO_ERROR;
}

} // namespace

// Splits the free byte count into sectors per unit, units and bytes per
// sector so that their product gives it exactly where that is possible (a
// space test against a fixed figure must not lose a byte), and the unit
// count stays within 32 bits however large the drive is: the unit grows
// instead. Never more than the count. The drive's size is given in the same
// units, as far as 32 bits reach.
static void allocationOf(uint64_t freeBytes, uint64_t totalBytes, FSALLOCATE* out)
{
    ULONG sector = 512;
    while (sector > 1 && freeBytes % sector != 0)
        sector /= 2;
    uint64_t unit = sector;
    ULONG perUnit = 1;
    while (freeBytes / unit > 0xFFFFFFFFull) {
        perUnit *= 2;
        unit *= 2;
    }
    uint64_t units = totalBytes / unit;
    out->idFileSystem = 0;
    out->cSectorUnit = perUnit;
    out->cbSector = (USHORT)sector;
    out->cUnitAvail = (ULONG)(freeBytes / unit);
    out->cUnit = units > 0xFFFFFFFFull ? 0xFFFFFFFFu : (ULONG)units;
}

} // namespace dos

using namespace dos;

static APIRET createDir(PCSZ pszDirName)
{
    // No folder can be named as a device, nor lie below such a name.
    if (pszDirName && reservedInPath(pszDirName))
        return ERROR_ACCESS_DENIED;
    os2host::ResolvedPath r;
    APIRET rc = resolveForCall("DosCreateDir", pszDirName, &r);
    if (rc != NO_ERROR)
        return rc;
    if (badFileName(r.os2))
        return ERROR_INVALID_NAME;
    if (r.exists || os2host::machine().drives[r.drive].readonly)
        return ERROR_ACCESS_DENIED;
    if (!r.parentExists)
        return ERROR_PATH_NOT_FOUND;
    // A folder takes one allocation unit of the drive.
    if (!os2host::chargeDrive(r.drive, kFolderBytes))
        return ERROR_ACCESS_DENIED;
    if (mkdirat(r.dirFd(), r.name.c_str(), 0777) != 0) {
        int err = errno;
        os2host::chargeDrive(r.drive, -kFolderBytes);
        return rcOfErrno(err);
    }
    return NO_ERROR;
}

APIRET DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2)
{
    APIRET rc = createDir(pszDirName);
    if (pszDirName)
        journalFile("mkdir", pszDirName, rc);
    return rc;
}

APIRET DosDeleteDir(PCSZ pszDir)
{
    os2host::ResolvedPath r;
    std::string rel;
    APIRET rc = resolveFolder("DosDeleteDir", pszDir, &r, &rel);
    if (rc != NO_ERROR)
        return rc;
    // Neither a root nor any drive's current directory can go.
    if (rel.empty() || os2host::machine().drives[r.drive].readonly)
        return ERROR_ACCESS_DENIED;
    if (strcasecmp(os2host::currentDirOf(r.drive).c_str(), rel.c_str()) == 0)
        return ERROR_CURRENT_DIRECTORY;
    if (unlinkat(r.dirFd(), r.name.c_str(), AT_REMOVEDIR) != 0)
        return errno == ENOTEMPTY || errno == EEXIST ? ERROR_ACCESS_DENIED : rcOfErrno(errno);
    os2host::chargeDrive(r.drive, -kFolderBytes);
    return NO_ERROR;
}

APIRET DosSetCurrentDir(PCSZ pszDir)
{
    os2host::ResolvedPath r;
    std::string rel;
    APIRET rc = resolveFolder("DosSetCurrentDir", pszDir, &r, &rel);
    if (rc != NO_ERROR)
        return rc;
    os2host::setCurrentDirOf(r.drive, rel);
    return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf)
{
    if (!pcbBuf)
        return ERROR_INVALID_PARAMETER;
    int drive = driveIndex(disknum);
    APIRET rc;
    if (faulted("DosQueryCurrentDir", driveName(drive), &rc))
        return rc;
    if (!present(drive))
        return ERROR_INVALID_DRIVE;
    std::string dir = os2host::currentDirOf(drive);
    if (!pBuf || *pcbBuf < dir.size() + 1) {
        *pcbBuf = (ULONG)dir.size() + 1;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(pBuf, dir.c_str(), dir.size() + 1);
    return NO_ERROR;
}

APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical)
{
    if (!pdisknum || !plogical)
        return ERROR_INVALID_PARAMETER;
    APIRET rc;
    if (faulted("DosQueryCurrentDisk", "", &rc))
        return rc;
    ULONG map = 0;
    for (int d = 0; d < 26; ++d)
        if (present(d))
            map |= 1u << d;
    *pdisknum = (ULONG)os2host::currentDrive() + 1;
    *plogical = map;
    return NO_ERROR;
}

APIRET DosSetDefaultDisk(ULONG disknum)
{
    long value = 0;
    if (os2host::fault("DosSetDefaultDisk", driveName((int)disknum - 1), &value))
        return (APIRET)value;
    if (disknum < 1 || disknum > 26 || !present((int)disknum - 1))
        return ERROR_INVALID_DRIVE;
    return os2host::setCurrentDrive((int)disknum - 1) ? NO_ERROR : ERROR_INVALID_DRIVE;
}

APIRET DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf)
{
    int drive = driveIndex(disknum);
    long value = 0;
    if (os2host::fault("DosQueryFSInfo", driveName(drive), &value))
        return (APIRET)value;
    if (!present(drive))
        return ERROR_INVALID_DRIVE;
    const os2host::Drive& d = os2host::machine().drives[drive];
    if (d.notready)
        return driveFailure(drive, ERROR_NOT_READY);
    if (infolevel != FSIL_ALLOC)
        return ERROR_INVALID_LEVEL;
    if (!pBuf || cbBuf < sizeof(FSALLOCATE))
        return ERROR_BUFFER_OVERFLOW;
    uint64_t freeBytes = os2host::driveFreeBytes(drive);
    uint64_t total = os2host::driveTotalBytes(drive);
    if (total < freeBytes)
        total = freeBytes;
    FSALLOCATE a;
    allocationOf(freeBytes, total, &a);
    std::memcpy(pBuf, &a, sizeof a);
    return NO_ERROR;
}
