/*
 * Tries directories in a fixed order of preference and takes the first that has room and accepts a
 * new file. Each candidate faces the same two tests: a free-space query on the drive its first
 * letter names, then a probe file that is created and deleted. Candidates are built in the
 * caller's buffer, so after a failure it may still hold a rejected path.
 */
#define INCL_BASE
#define INCL_WIN
#include <os2.h>

#include "tempdir.h"

#include "cmdline.h"
#include "launcher_state.h"
#include "messages.h"
#include "strutil.h"

#define PROBE_NAME "~INS0563.~MP"

int HasFreeSpace(const char* path, ULONG required)
{
    if (!path)
        return 0;
    ULONG drive = (ULONG)(unsigned char)path[0] - 0x40u;
    // Upper case maps directly ('C' is 0x43, giving 3); lower case needs a second step ('c' gives
    // 35, then 3). Characters below '@' wrap to huge values and fail the range check.
    if (drive > 26)
        drive -= 0x20u;
    if (drive < 1 || drive > 26)
        return 0;
    FSALLOCATE info;
    if (DosQueryFSInfo(drive, FSIL_ALLOC, &info, sizeof info) != NO_ERROR)
        return 0;
    // 64 bits: three 32-bit factors of a large drive overflow 32
    unsigned long long freeBytes = (unsigned long long)info.cSectorUnit * info.cUnitAvail;
    freeBytes *= info.cbSector;
    return freeBytes > required;
}

int CanWriteIn(const char* dir)
{
    char name[LAUNCHER_PATH_SIZE];
    if (!JoinPath(name, dir, PROBE_NAME))
        return 0;
    HFILE file = 0;
    ULONG action = 0;
    if (DosOpen(name, &file, &action, 0, FILE_NORMAL,
                OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, 0) != NO_ERROR)
        return 0;
    DosClose(file);
    DosDelete(name);
    return 1;
}

int ScanDrives(ULONG required, char* out)
{
    ULONG current = 0;
    ULONG map = 0;
    if (DosQueryCurrentDisk(&current, &map) != NO_ERROR)
        return 0;
    // Bit 0 of the map is A:, so starting at 2 passes over A: and B:.
    for (int drive = 2; drive <= 25; drive++)
    {
        if (!(map & (1ul << drive)))
            continue;
        out[0] = (char)('a' + drive);
        out[1] = ':';
        out[2] = '\\';
        out[3] = 0;
        if (HasFreeSpace(out, required) && CanWriteIn(out))
            return 1;
    }
    return 0;
}

static int Qualifies(const char* dir, ULONG required)
{
    return HasFreeSpace(dir, required) && CanWriteIn(dir);
}

int FindTempDirectory(ULONG required, char* out)
{
    PSZ value = 0;
    if (DosScanEnv("TEMP", &value) != NO_ERROR || !value || !*value)
    {
        value = 0;
        if (DosScanEnv("TMP", &value) != NO_ERROR || !value || !*value)
            value = 0;
    }
    // a value too long for the buffer is passed over, not cut: a cut path
    // could name some other directory
    if (value && StrCopyBounded(out, LAUNCHER_PATH_SIZE, value) && Qualifies(out, required))
        return 1;

    FILESTATUS3 status;
    // Keeps a missing or unready drive from raising the system's error popup during the two
    // lookups; it must be enabled again afterwards.
    DosError(FERR_DISABLEHARDERR);
    StrCopy(out, "C:\\NOWHERE");
    APIRET rc = DosQueryPathInfo(out, FIL_STANDARD, &status, sizeof status);
    // D: is tried only when the C: directory cannot be found; one that exists but fails the tests
    // leads straight to the drive scan.
    if (rc != NO_ERROR)
    {
        StrCopy(out, "D:\\NOWHERE");
        rc = DosQueryPathInfo(out, FIL_STANDARD, &status, sizeof status);
    }
    DosError(FERR_ENABLEHARDERR);
    if (rc == NO_ERROR && Qualifies(out, required))
        return 1;

    if (ScanDrives(required, out))
        return 1;
    ShowLauncherError(MSG_NO_TEMP_DIR, 0);
    return 0;
}
