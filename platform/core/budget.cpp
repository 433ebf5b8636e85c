// Drive budgets: the `free` bytes of a drive, used up by writes and given
// back by deletes, shared by every process of a run through one locked file.
#include <cstring>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core_internal.h"

namespace os2host
{
namespace
{
// The file holds the bytes charged so far per drive: 26 signed 64-bit counts.
std::string budgetFile()
{
    return runStateDir() + "/budget";
}

// A new or short file reads as zeros past its end, so drives without a count have nothing charged.
void readCharged(int fd, int64_t charged[26])
{
    std::memset(charged, 0, 26 * sizeof(int64_t));
    (void)!::pread(fd, charged, 26 * sizeof(int64_t), 0);
}

// Turns a net charge into free bytes, held within 0 and UINT64_MAX. With `freeAtStart` 1000, a
// charge of 300 leaves 700, one of 1200 leaves 0, and -50 (more refunded than written) gives 1050.
uint64_t freeOf(const Drive& dr, int64_t charged)
{
    if (charged <= 0)
    {
        uint64_t back = (uint64_t)(-(charged + 1)) + 1; // no overflow at INT64_MIN
        return dr.freeAtStart > UINT64_MAX - back ? UINT64_MAX : dr.freeAtStart + back;
    }
    return (uint64_t)charged >= dr.freeAtStart ? 0 : dr.freeAtStart - (uint64_t)charged;
}

// Callers index `drives` and dereference `root` only after this check.
bool usable(int drive)
{
    return drive >= 0 && drive < 26 && machine().drives[drive].present &&
           !machine().drives[drive].notready && machine().drives[drive].root;
}
} // namespace

uint64_t driveFreeBytes(int drive)
{
    if (!usable(drive)) return 0;
    const Drive& dr = machine().drives[drive];
    if (!dr.limitedFree)
    {
        struct statvfs vfs;
        if (::fstatvfs(dr.root->fd, &vfs) != 0) return 0;
        return (uint64_t)vfs.f_bavail * (uint64_t)vfs.f_frsize;
    }
    // Stays 0 when the budget file cannot be locked, so the drive then looks full.
    uint64_t free = 0;
    core::withLockedFile(budgetFile(),
                         [&](int fd)
                         {
                             int64_t charged[26];
                             readCharged(fd, charged);
                             free = freeOf(dr, charged[drive]);
                         });
    return free;
}

uint64_t driveTotalBytes(int drive)
{
    if (!usable(drive)) return 0;
    const Drive& dr = machine().drives[drive];
    struct statvfs vfs;
    uint64_t host = ::fstatvfs(dr.root->fd, &vfs) == 0
                        ? (uint64_t)vfs.f_blocks * (uint64_t)vfs.f_frsize
                        : 0;
    if (!dr.limitedFree) return host;
    uint64_t free = driveFreeBytes(drive);
    // A `free` setting may exceed the host disk; the larger figure keeps the size from falling
    // below the free bytes.
    return host > free ? host : free;
}

bool chargeDrive(int drive, int64_t bytes)
{
    if (!usable(drive)) return false;
    const Drive& dr = machine().drives[drive];
    // Without a `free` setting nothing is recorded, and the charge succeeds.
    if (!dr.limitedFree || bytes == 0) return true;
    bool ok = false;
    bool locked = core::withLockedFile(
        budgetFile(),
        [&](int fd)
        {
            int64_t charged[26];
            readCharged(fd, charged);
            // Check and update share one lock, so two processes cannot both claim the same last
            // bytes. Refunds skip this check; an early return leaves `ok` false and the file
            // untouched.
            if (bytes > 0 && (uint64_t)bytes > freeOf(dr, charged[drive])) return;
            int64_t next;
            if (__builtin_add_overflow(charged[drive], bytes, &next)) return;
            charged[drive] = next;
            ok = ::pwrite(fd, charged, sizeof charged, 0) == (ssize_t)sizeof charged;
        });
    return locked && ok;
}

} // namespace os2host
