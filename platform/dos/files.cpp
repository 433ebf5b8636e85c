// Files: DosOpen and the calls on its handles, DosDelete, DosMove, DosCopy.
// Share modes hold across every process of the machine: each open file
// takes shared locks (open-file-description locks, released by the system
// when the file closes or the process ends) on marker bytes far beyond any
// real data, one each for "reads", "writes", "denies readers" and "denies
// writers"; an open that conflicts finds the opposite marker taken. The
// file locked alone for the while (flock, which a descriptor opened only
// for reading may take too) makes looking at the markers and taking them
// one step, so that two opens at once cannot both pass.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dos_host.h"
#include "dos_internal.h"

namespace dos
{
namespace
{
enum ShareMark { MARK_READS = 0, MARK_WRITES = 1, MARK_DENY_READ = 2, MARK_DENY_WRITE = 3 };
constexpr off_t kMarkBase = LLONG_MAX - 16;

// A file locked alone while this lives: one claim of its markers at a time.
// Each claim holds it for a moment only; where a file system makes it a
// lock of the whole file that the markers of other opens keep out (NFS),
// the claim goes on without it after a second rather than wait for them.
class ClaimTurn
{
  public:
    explicit ClaimTurn(int fd) : fd(fd)
    {
        for (int tries = 0; flock(fd, LOCK_EX | LOCK_NB) != 0; ++tries) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || tries == 10000)
                return;
            usleep(100);
        }
    }
    ~ClaimTurn() { flock(fd, LOCK_UN); }
    ClaimTurn(const ClaimTurn&) = delete;
    ClaimTurn& operator=(const ClaimTurn&) = delete;

  private:
    int fd;
};

bool markTakenByOthers(int fd, int mark)
{
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMarkBase + mark;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false; // file systems without locks cannot enforce sharing
    return fl.l_type != F_UNLCK;
}

void holdMark(int fd, int mark)
{
    struct flock fl{};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMarkBase + mark;
    fl.l_len = 1;
    (void)fcntl(fd, F_OFD_SETLK, &fl);
}

// Checks the share rules for a new open and takes its markers.
bool claimShare(int fd, bool reads, bool writes, bool denyRead, bool denyWrite)
{
    ClaimTurn turn(fd);
    if ((reads && markTakenByOthers(fd, MARK_DENY_READ)) || (writes && markTakenByOthers(fd, MARK_DENY_WRITE)) ||
        (denyRead && markTakenByOthers(fd, MARK_READS)) || (denyWrite && markTakenByOthers(fd, MARK_WRITES)))
        return false;
    if (reads)
        holdMark(fd, MARK_READS);
    if (writes)
        holdMark(fd, MARK_WRITES);
    if (denyRead)
        holdMark(fd, MARK_DENY_READ);
    if (denyWrite)
        holdMark(fd, MARK_DENY_WRITE);
    return true;
}

bool openElsewhere(int fd)
{
    for (int m = MARK_READS; m <= MARK_DENY_WRITE; ++m)
        if (markTakenByOthers(fd, m))
            return true;
    return false;
}

// ---- The process's file handles ----------------------------------------------
std::mutex handlesLock;
std::map<HFILE, OpenFile> handles;

OpenFile* standardHandle(HFILE h)
{
    static OpenFile std[3] = {
        {0, -1, true, false, false, "\\DEV\\STDIN", OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE},
        {1, -1, false, true, false, "\\DEV\\STDOUT", OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE},
        {2, -1, false, true, false, "\\DEV\\STDERR", OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE}};
    return h < 3 ? &std[h] : nullptr;
}

// The open file behind a handle; the caller holds handlesLock.
OpenFile* fileOf(HFILE h)
{
    auto it = handles.find(h);
    if (it != handles.end())
        return &it->second;
    return standardHandle(h);
}

HFILE newHandle()
{
    HFILE h = 3;
    while (handles.count(h))
        ++h;
    return h;
}

bool readonlyDrive(int drive)
{
    return drive >= 0 && drive < 26 && os2host::machine().drives[drive].readonly;
}
} // namespace

HFILE addHandle(const OpenFile& f, HFILE at)
{
    std::lock_guard<std::mutex> g(handlesLock);
    HFILE h = at ? at : newHandle();
    handles[h] = f;
    return h;
}

APIRET withHandle(HFILE h, const std::function<APIRET(OpenFile&)>& use)
{
    std::lock_guard<std::mutex> g(handlesLock);
    OpenFile* f = fileOf(h);
    return f ? use(*f) : ERROR_INVALID_HANDLE;
}

std::vector<std::pair<HFILE, OpenFile>> openHandles()
{
    std::lock_guard<std::mutex> g(handlesLock);
    return {handles.begin(), handles.end()};
}

uint64_t fileSize(const OpenFile& f)
{
    struct stat st;
    if (fstat(f.fd, &st) != 0)
        return 0;
    return (uint64_t)st.st_size;
}

APIRET setFileSize(OpenFile& f, uint64_t size)
{
    if (!f.canWrite)
        return ERROR_ACCESS_DENIED;
    uint64_t cur = fileSize(f);
    if (size > cur && !os2host::chargeDrive(f.drive, (int64_t)(size - cur)))
        return ERROR_DISK_FULL;
    if (ftruncate(f.fd, (off_t)size) != 0) {
        if (size > cur)
            os2host::chargeDrive(f.drive, -(int64_t)(size - cur));
        return rcOfErrno(errno);
    }
    if (size < cur)
        os2host::chargeDrive(f.drive, -(int64_t)(cur - size));
    return NO_ERROR;
}

APIRET writeAt(OpenFile& f, uint64_t pos, const void* data, size_t size, size_t* written)
{
    *written = 0;
    if (!f.canWrite)
        return ERROR_ACCESS_DENIED;
    if (size == 0)
        return NO_ERROR;
    bool seekable = f.drive >= 0;
    uint64_t cur = seekable ? fileSize(f) : 0;
    uint64_t growth = seekable && pos + size > cur ? pos + size - cur : 0;
    if (growth && !os2host::chargeDrive(f.drive, (int64_t)growth))
        return ERROR_DISK_FULL;
    const char* p = (const char*)data;
    APIRET rc = NO_ERROR;
    while (*written < size) {
        ssize_t n = seekable ? pwrite(f.fd, p + *written, size - *written, (off_t)(pos + *written))
                             : write(f.fd, p + *written, size - *written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            rc = n < 0 && (errno == ENOSPC || errno == EDQUOT) ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
            break;
        }
        *written += (size_t)n;
    }
    if (*written && seekable)
        f.written = true;
    if (growth) {
        // Give back what the file did not grow by after all.
        uint64_t now = fileSize(f);
        uint64_t grown = now > cur ? now - cur : 0;
        if (grown < growth)
            os2host::chargeDrive(f.drive, -(int64_t)(growth - grown));
    }
    return rc;
}

namespace
{
// A device name: NUL discards what is written and reads as empty; the layer
// has nothing behind the other names, and they never become files.
APIRET openDevice(const std::string& os2, bool reads, bool writes, OpenFile* out, ULONG* action)
{
    if (strcasecmp(std::string(deviceStem(lastName(os2))).c_str(), "NUL") != 0)
        return ERROR_ACCESS_DENIED;
    int fd = open("/dev/null", (reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return rcOfErrno(errno);
    OpenFile f;
    f.fd = fd;
    f.drive = -1;
    f.canRead = reads;
    f.canWrite = writes;
    f.os2 = os2;
    *out = f;
    if (action)
        *action = FILE_EXISTED;
    return NO_ERROR;
}
} // namespace

APIRET openFile(std::string_view call, const char* os2path, ULONG size, ULONG attr, ULONG openFlags, ULONG openMode,
                OpenFile* out, ULONG* action)
{
    if (!os2path || !out)
        return ERROR_INVALID_PARAMETER;
    os2host::ResolvedPath r;
    // OPEN_FLAGS_FAIL_ON_ERROR: errors of the medium come back as results.
    APIRET rc = resolveForCall(call, os2path, &r, (openMode & OPEN_FLAGS_FAIL_ON_ERROR) == 0);
    if (rc != NO_ERROR)
        return rc;

    ULONG access = openMode & 0x7;
    ULONG share = openMode & 0x70;
    ULONG ifExists = openFlags & 0x0F;
    ULONG ifNew = openFlags & 0xF0;
    if (access > OPEN_ACCESS_READWRITE || share < OPEN_SHARE_DENYREADWRITE || share > OPEN_SHARE_DENYNONE ||
        (openMode & OPEN_FLAGS_DASD) || ifExists > OPEN_ACTION_REPLACE_IF_EXISTS ||
        (ifNew != OPEN_ACTION_FAIL_IF_NEW && ifNew != OPEN_ACTION_CREATE_IF_NEW) || (openFlags & ~0xFFu))
        return ERROR_INVALID_PARAMETER;
    if (badFileName(r.os2))
        return ERROR_INVALID_NAME;

    bool reads = access != OPEN_ACCESS_WRITEONLY;
    bool writes = access != OPEN_ACCESS_READONLY;
    bool denyRead = share == OPEN_SHARE_DENYREADWRITE || share == OPEN_SHARE_DENYREAD;
    bool denyWrite = share == OPEN_SHARE_DENYREADWRITE || share == OPEN_SHARE_DENYWRITE;
    if (reservedDevice(lastName(r.os2)))
        return openDevice(r.os2, reads, writes, out, action);
    bool created = false;
    bool replace = false;
    if (r.exists) {
        if (r.isDir)
            return ERROR_ACCESS_DENIED;
        if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS)
            return ERROR_OPEN_FAILED;
        replace = ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;
    } else {
        if (!r.parentExists)
            return ERROR_PATH_NOT_FOUND;
        if (ifNew == OPEN_ACTION_FAIL_IF_NEW)
            return ERROR_OPEN_FAILED;
        created = true;
    }
    bool modifies = writes || replace || created;
    if (modifies && readonlyDrive(r.drive))
        return ERROR_ACCESS_DENIED;

    // Opened through the folder the path was checked in, following no link.
    int fd = created ? os2host::openIn(r.dirFd(), r.name, O_RDWR | O_CREAT | O_EXCL, 0666)
                     : os2host::openIn(r.dirFd(), r.name, modifies ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return rcOfErrno(errno);
    if (!created) {
        // A read-only file stays so whoever runs the machine (even the host's
        // superuser, whom the host itself would let write). A file with more
        // than one name, which OS/2 file systems never have, is not written
        // through: its other name may lie outside the drive.
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            (modifies && ((st.st_mode & S_IWUSR) == 0 || st.st_nlink > 1))) {
            close(fd);
            return ERROR_ACCESS_DENIED;
        }
    }

    OpenFile f;
    f.fd = fd;
    f.drive = r.drive;
    f.canRead = reads;
    f.canWrite = writes || replace || created; // growing to `size` needs it
    f.os2 = r.os2;
    auto undo = [&](APIRET failure) {
        close(fd);
        if (created)
            unlinkat(r.dirFd(), r.name.c_str(), 0);
        journalFile("create", r.os2, failure);
        return failure;
    };
    if (!claimShare(fd, reads, writes, denyRead, denyWrite))
        return undo(ERROR_SHARING_VIOLATION);
    ULONG taken = FILE_EXISTED;
    if (replace) {
        if ((rc = setFileSize(f, 0)) != NO_ERROR)
            return undo(rc);
        taken = FILE_TRUNCATED;
    }
    if (created)
        taken = FILE_CREATED;
    if ((created || replace) && size > 0 && (rc = setFileSize(f, size)) != NO_ERROR)
        return undo(rc);
    if (created && (attr & FILE_READONLY))
        (void)fchmod(fd, 0444);
    f.canWrite = writes;
    *out = f;
    if (action)
        *action = taken;
    if (taken != FILE_EXISTED)
        journalFile("create", r.os2, NO_ERROR);
    return NO_ERROR;
}

void closeFile(OpenFile* f)
{
    if (f->fd > 2)
        close(f->fd);
    f->fd = -1;
    if (f->written)
        journalFile("write", f->os2, NO_ERROR);
    f->written = false;
}

} // namespace dos

using namespace dos;

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
                      ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2)
{
    if (!phf)
        return ERROR_INVALID_PARAMETER;
    OpenFile f;
    ULONG action = 0;
    APIRET rc = openFile("DosOpen", pszFileName, cbFile, ulAttribute, fsOpenFlags, fsOpenMode, &f, &action);
    if (rc != NO_ERROR)
        return rc;
    f.mode = fsOpenMode;
    *phf = addHandle(f);
    if (pulAction)
        *pulAction = action;
    return NO_ERROR;
}

APIRET DosClose(HFILE hFile)
{
    std::lock_guard<std::mutex> g(handlesLock);
    auto it = handles.find(hFile);
    APIRET rc;
    if (faulted("DosClose", it == handles.end() ? "" : it->second.os2, &rc))
        return rc;
    if (it == handles.end())
        return ERROR_INVALID_HANDLE;
    closeFile(&it->second);
    handles.erase(it);
    return NO_ERROR;
}

APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    if (!pcbActual || (!pBuffer && cbRead))
        return ERROR_INVALID_PARAMETER;
    std::unique_lock<std::mutex> g(handlesLock);
    OpenFile* f = fileOf(hFile);
    APIRET faultRc;
    if (faulted("DosRead", f ? std::string_view(f->os2) : std::string_view(), &faultRc))
        return faultRc;
    if (!f)
        return ERROR_INVALID_HANDLE;
    if (!f->canRead) {
        *pcbActual = 0;
        return ERROR_ACCESS_DENIED;
    }
    if (f->pipe) {
        // A pipe may wait for its writer: it is read on a descriptor of its own, unlocked.
        int fd = fcntl(f->fd, F_DUPFD_CLOEXEC, 3);
        g.unlock();
        return readPipe(fd, pBuffer, cbRead, pcbActual);
    }
    ULONG got = 0;
    while (got < cbRead) {
        ssize_t n = read(f->fd, (char*)pBuffer + got, cbRead - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *pcbActual = got;
            return ERROR_READ_FAULT;
        }
        if (n == 0)
            break;
        got += (ULONG)n;
        if (f->drive < 0)
            break; // a device delivers what it has
    }
    *pcbActual = got;
    return NO_ERROR;
}

APIRET DosWrite(HFILE hFile, PVOID pBuffer, ULONG cbWrite, PULONG pcbActual)
{
    if (!pcbActual || (!pBuffer && cbWrite))
        return ERROR_INVALID_PARAMETER;
    std::unique_lock<std::mutex> g(handlesLock);
    OpenFile* f = fileOf(hFile);
    APIRET faultRc;
    if (faulted("DosWrite", f ? std::string_view(f->os2) : std::string_view(), &faultRc))
        return faultRc;
    if (!f)
        return ERROR_INVALID_HANDLE;
    if (f->pipe && f->canWrite) {
        // ... and for its reader.
        int fd = fcntl(f->fd, F_DUPFD_CLOEXEC, 3);
        g.unlock();
        return writePipe(fd, pBuffer, cbWrite, pcbActual);
    }
    uint64_t pos = 0;
    if (f->drive >= 0) {
        off_t p = lseek(f->fd, 0, SEEK_CUR);
        pos = p < 0 ? 0 : (uint64_t)p;
    }
    size_t written = 0;
    APIRET rc = writeAt(*f, pos, pBuffer, cbWrite, &written);
    if (f->drive >= 0)
        lseek(f->fd, (off_t)(pos + written), SEEK_SET);
    *pcbActual = (ULONG)written;
    return rc;
}

APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual)
{
    std::lock_guard<std::mutex> g(handlesLock);
    OpenFile* f = fileOf(hFile);
    APIRET faultRc;
    if (faulted("DosSetFilePtr", f ? std::string_view(f->os2) : std::string_view(), &faultRc))
        return faultRc;
    if (!f)
        return ERROR_INVALID_HANDLE;
    if (method > FILE_END)
        return ERROR_INVALID_FUNCTION;
    if (f->drive < 0)
        return ERROR_SEEK_ON_DEVICE;
    int64_t base = 0;
    if (method == FILE_CURRENT)
        base = lseek(f->fd, 0, SEEK_CUR);
    else if (method == FILE_END)
        base = (int64_t)fileSize(*f);
    int64_t target = base + ib;
    if (target < 0)
        return ERROR_NEGATIVE_SEEK;
    if (target > 0xFFFFFFFFll)
        return ERROR_SEEK;
    if (lseek(f->fd, (off_t)target, SEEK_SET) < 0)
        return ERROR_SEEK;
    if (ibActual)
        *ibActual = (ULONG)target;
    return NO_ERROR;
}

APIRET DosSetFileSize(HFILE hFile, ULONG cbSize)
{
    std::lock_guard<std::mutex> g(handlesLock);
    OpenFile* f = fileOf(hFile);
    APIRET faultRc;
    if (faulted("DosSetFileSize", f ? std::string_view(f->os2) : std::string_view(), &faultRc))
        return faultRc;
    if (!f)
        return ERROR_INVALID_HANDLE;
    if (f->drive < 0)
        return ERROR_INVALID_HANDLE;
    return setFileSize(*f, cbSize);
}

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf)
{
    std::lock_guard<std::mutex> g(handlesLock);
    OpenFile* f = fileOf(hf);
    APIRET faultRc;
    if (faulted("DosQueryFileInfo", f ? std::string_view(f->os2) : std::string_view(), &faultRc))
        return faultRc;
    if (!f)
        return ERROR_INVALID_HANDLE;
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    if (!pInfo || cbInfoBuf < sizeof(FILESTATUS3))
        return ERROR_BUFFER_OVERFLOW;
    struct stat st;
    if (fstat(f->fd, &st) != 0)
        return ERROR_INVALID_HANDLE;
    FILESTATUS3 fs;
    fillStatus(st, readonlyDrive(f->drive), &fs);
    std::memcpy(pInfo, &fs, sizeof fs);
    return NO_ERROR;
}

static APIRET deleteFile(PCSZ pszFile)
{
    os2host::ResolvedPath r;
    APIRET rc = resolveForCall("DosDelete", pszFile, &r);
    if (rc != NO_ERROR)
        return rc;
    if (!r.exists)
        return ERROR_FILE_NOT_FOUND;
    if (r.isDir || readonlyDrive(r.drive))
        return ERROR_ACCESS_DENIED;
    int fd = os2host::openIn(r.dirFd(), r.name, O_RDONLY);
    if (fd < 0)
        return rcOfErrno(errno);
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // An open file stays, as on OS/2; so does a read-only one.
    bool busy = openElsewhere(fd);
    close(fd);
    if (!ok)
        return ERROR_ACCESS_DENIED;
    if (busy)
        return ERROR_SHARING_VIOLATION;
    if ((st.st_mode & S_IWUSR) == 0)
        return ERROR_ACCESS_DENIED;
    if (unlinkat(r.dirFd(), r.name.c_str(), 0) != 0)
        return rcOfErrno(errno);
    if (st.st_nlink <= 1)
        os2host::chargeDrive(r.drive, -(int64_t)st.st_size);
    return NO_ERROR;
}

APIRET DosDelete(PCSZ pszFile)
{
    APIRET rc = deleteFile(pszFile);
    if (pszFile)
        journalFile("delete", pszFile, rc);
    return rc;
}

static APIRET moveFile(PCSZ pszOld, PCSZ pszNew)
{
    if (!pszOld || !pszNew)
        return ERROR_INVALID_PARAMETER;
    os2host::ResolvedPath from, to;
    APIRET rc = resolveForCall("DosMove", pszOld, &from);
    if (rc != NO_ERROR || (rc = resolveForCall("DosMove", pszNew, &to)) != NO_ERROR)
        return rc;
    if (!from.exists)
        return ERROR_FILE_NOT_FOUND;
    if (from.drive != to.drive)
        return ERROR_NOT_SAME_DEVICE;
    if (!to.parentExists)
        return ERROR_PATH_NOT_FOUND;
    if (badFileName(to.os2))
        return ERROR_INVALID_NAME;
    if (reservedDevice(lastName(to.os2)))
        return ERROR_ACCESS_DENIED;
    // A new name that differs only in case renames the file itself.
    bool sameFile = to.exists && to.host == from.host;
    if ((to.exists && !sameFile) || readonlyDrive(from.drive))
        return ERROR_ACCESS_DENIED;
    std::string target = to.name;
    if (sameFile) {
        // The found name has the old case; the new one is as the caller wrote it.
        target = std::string(lastName(os2host::fullName(pszNew)));
        if (target == from.name)
            return NO_ERROR;
    }
    if (renameat2(from.dirFd(), from.name.c_str(), to.dirFd(), target.c_str(), RENAME_NOREPLACE) != 0) {
        // A file system that cannot promise it: the new name was free when it was looked up.
        struct stat st;
        if (errno != EINVAL || fstatat(to.dirFd(), target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
            renameat(from.dirFd(), from.name.c_str(), to.dirFd(), target.c_str()) != 0)
            return rcOfErrno(errno);
    }
    return NO_ERROR;
}

APIRET DosMove(PCSZ pszOld, PCSZ pszNew)
{
    // The new name is resolved before the move, while it does not exist.
    os2host::ResolvedPath to;
    std::string newName = pszNew && os2host::resolvePath(pszNew, &to) == NO_ERROR ? to.os2 : std::string();
    APIRET rc = moveFile(pszOld, pszNew);
    if (pszOld && pszNew)
        journalFile("rename", pszOld, rc, newName.empty() ? std::string_view(pszNew) : std::string_view(newName));
    return rc;
}

namespace
{
// What is left of a host descriptor, piece by piece to `put`.
APIRET copyBytes(int from, const std::function<APIRET(const char*, size_t)>& put)
{
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = read(from, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ERROR_READ_FAULT;
        if (n == 0)
            return NO_ERROR;
        if (APIRET rc = put(buf.data(), (size_t)n))
            return rc;
    }
}

// A copy onto a device: what NUL takes is gone.
APIRET copyToDevice(OpenFile& src, PCSZ pszDst)
{
    OpenFile dst;
    APIRET rc = openFile("DosOpen", pszDst, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                         OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, &dst, nullptr);
    if (rc == NO_ERROR) {
        rc = copyBytes(src.fd, [&](const char* p, size_t n) {
            size_t written = 0;
            return writeAt(dst, 0, p, n, &written);
        });
        closeFile(&dst);
    }
    return rc;
}
} // namespace

// The copy is a new file beside the target, put in its place when it is
// whole: what was there stays until then, and stays for good when the copy
// fails. It is charged as copying over the old file in place would be.
APIRET DosCopy(PCSZ pszSrc, PCSZ pszDst, ULONG ulOption)
{
    if (!pszSrc || !pszDst)
        return ERROR_INVALID_PARAMETER;
    long value = 0;
    if (os2host::fault("DosCopy", pszSrc, &value))
        return (APIRET)value;
    OpenFile src;
    APIRET rc = openFile("DosOpen", pszSrc, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                         OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, &src, nullptr);
    if (rc == ERROR_OPEN_FAILED)
        rc = ERROR_FILE_NOT_FOUND;
    if (rc != NO_ERROR)
        return rc;
    os2host::ResolvedPath to;
    rc = resolveForCall("DosOpen", pszDst, &to);
    if (rc == NO_ERROR && reservedDevice(lastName(to.os2))) {
        rc = copyToDevice(src, pszDst);
        closeFile(&src);
        return rc;
    }
    bool append = (ulOption & DCPY_APPEND) && to.exists;
    // The target is checked as DosOpen checks a file opened for writing
    // that denies writers, and held so until the copy is in its place.
    int old = -1;
    if (rc == NO_ERROR && badFileName(to.os2))
        rc = ERROR_INVALID_NAME;
    else if (rc == NO_ERROR && to.exists && (to.isDir || !(ulOption & (DCPY_EXISTING | DCPY_APPEND))))
        rc = ERROR_ACCESS_DENIED;
    else if (rc == NO_ERROR && !to.exists && !to.parentExists)
        rc = ERROR_PATH_NOT_FOUND;
    else if (rc == NO_ERROR && readonlyDrive(to.drive))
        rc = ERROR_ACCESS_DENIED;
    else if (rc == NO_ERROR && to.exists) {
        struct stat st;
        if ((old = os2host::openIn(to.dirFd(), to.name, O_RDONLY)) < 0)
            rc = rcOfErrno(errno);
        else if (fstat(old, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0)
            rc = ERROR_ACCESS_DENIED;
        else if (!claimShare(old, false, true, false, true))
            rc = ERROR_SHARING_VIOLATION;
    }
    NewFile f;
    auto put = [&](const char* p, size_t n) { return writeNewFile(f, p, n); };
    if (rc == NO_ERROR && (rc = startNewFile(to, old, &f)) == NO_ERROR &&
        (!append || (rc = copyBytes(old, put)) == NO_ERROR) && (rc = copyBytes(src.fd, put)) == NO_ERROR)
        rc = finishNewFile(f);
    else
        dropNewFile(f);
    if (old >= 0)
        close(old);
    closeFile(&src);
    if (rc != NO_ERROR)
        return rc;
    if (!append)
        journalFile("create", to.os2, NO_ERROR);
    journalFile("write", to.os2, NO_ERROR);
    return NO_ERROR;
}

// ---- Whole files for the layer's own stand-ins ----------------------------------------

APIRET os2host::readFile(std::string_view os2path, std::string* bytes)
{
    std::string path(os2path);
    os2host::ResolvedPath r;
    APIRET rc = resolveForCall("DosOpen", path.c_str(), &r, false);
    if (rc != NO_ERROR)
        return rc;
    if (reservedDevice(lastName(r.os2)) || r.isDir)
        return ERROR_ACCESS_DENIED;
    if (!r.exists)
        return ERROR_FILE_NOT_FOUND;
    int fd = os2host::openIn(r.dirFd(), r.name, O_RDONLY);
    if (fd < 0)
        return rcOfErrno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        rc = ERROR_ACCESS_DENIED;
    else if (!claimShare(fd, true, false, false, false))
        rc = ERROR_SHARING_VIOLATION;
    else if (!faulted("DosRead", r.os2, &rc) && !os2host::readToEnd(fd, bytes))
        rc = ERROR_READ_FAULT;
    close(fd);
    return rc;
}

struct os2host::FileHold
{
    int fd = -1;        // the file held: a writer's markers that deny writers
    int driveLock = -1; // or the drive's root folder, locked while the file is made
    dev_t dev = 0;
    ino_t ino = 0;
    FileHold() = default;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;
    ~FileHold()
    {
        if (fd >= 0)
            close(fd);
        if (driveLock >= 0)
            close(driveLock);
    }
};

namespace
{
// Whether `name` in the folder is still the file `st` describes.
bool stillNamed(int dirFd, const std::string& name, dev_t dev, ino_t ino)
{
    struct stat now;
    return fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == dev && now.st_ino == ino;
}
} // namespace

APIRET os2host::readFileForUpdate(std::string_view os2path, std::string* bytes, std::shared_ptr<FileHold>* hold)
{
    std::string path(os2path);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Another writer has the file: try again a little later, for a while.
    auto later = [&] {
        if (std::chrono::steady_clock::now() > until)
            return false;
        usleep(2000);
        return true;
    };
    for (;;) {
        os2host::ResolvedPath r;
        APIRET rc = resolveForCall("DosOpen", path.c_str(), &r, false);
        if (rc != NO_ERROR && rc != ERROR_PATH_NOT_FOUND)
            return rc;
        if (rc == NO_ERROR && (reservedDevice(lastName(r.os2)) || r.isDir))
            return ERROR_ACCESS_DENIED;
        auto h = std::make_shared<FileHold>();
        if (rc == NO_ERROR && r.exists) {
            if ((h->fd = os2host::openIn(r.dirFd(), r.name, O_RDONLY)) < 0)
                return rcOfErrno(errno);
            struct stat st;
            if (fstat(h->fd, &st) != 0 || !S_ISREG(st.st_mode))
                return ERROR_ACCESS_DENIED;
            // A file that cannot be written is only read; its rewrite is refused.
            bool writable = (st.st_mode & S_IWUSR) && !readonlyDrive(r.drive);
            if (!claimShare(h->fd, true, writable, false, writable)) {
                if (later())
                    continue;
                return ERROR_SHARING_VIOLATION;
            }
            if (!stillNamed(r.dirFd(), r.name, st.st_dev, st.st_ino))
                continue; // replaced before it was held: the new file is the one to read
            if (faulted("DosRead", r.os2, &rc))
                return rc;
            if (!os2host::readToEnd(h->fd, bytes))
                return ERROR_READ_FAULT;
            h->dev = st.st_dev;
            h->ino = st.st_ino;
            *hold = h;
            return NO_ERROR;
        }
        // Nothing to hold yet: whoever makes it keeps the drive's root locked
        // for the while, and looks again once it has the lock.
        int drive = rc == NO_ERROR ? r.drive : driveOfPath(path);
        if (drive < 0 || drive >= 26)
            return rc;
        const os2host::Drive& dr = os2host::machine().drives[drive];
        if (!dr.root)
            return ERROR_NOT_READY;
        if ((h->driveLock = os2host::openIn(dr.root->fd, ".", O_RDONLY | O_DIRECTORY)) < 0)
            return rcOfErrno(errno);
        while (flock(h->driveLock, LOCK_EX | LOCK_NB) != 0)
            if (errno != EINTR && !later())
                return ERROR_SHARING_VIOLATION;
        os2host::ResolvedPath again;
        APIRET now = os2host::resolvePath(path, &again);
        if ((now == NO_ERROR && again.exists) || (now != NO_ERROR && now != ERROR_PATH_NOT_FOUND))
            continue;
        bytes->clear();
        *hold = h;
        return now == NO_ERROR ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
}

APIRET os2host::replaceFile(std::string_view os2path, std::string_view bytes, FileHold* hold)
{
    std::string path(os2path);
    os2host::ResolvedPath r;
    APIRET rc = resolveForCall("DosOpen", path.c_str(), &r, false);
    if (rc != NO_ERROR)
        return rc;
    if (badFileName(r.os2))
        return ERROR_INVALID_NAME;
    if (reservedDevice(lastName(r.os2)) || r.isDir || readonlyDrive(r.drive))
        return ERROR_ACCESS_DENIED;
    // The old file is checked as DosOpen checks a file opened for writing,
    // and held with the markers of a writer while it is replaced (or it is
    // the file held since it was read).
    int old = -1;
    bool ownOld = false;
    struct stat was{};
    if (hold && (hold->fd >= 0 ? !r.exists || !stillNamed(r.dirFd(), r.name, hold->dev, hold->ino) : r.exists))
        return ERROR_SHARING_VIOLATION;
    if (r.exists) {
        old = hold ? hold->fd : os2host::openIn(r.dirFd(), r.name, O_RDONLY);
        ownOld = !hold;
        if (old < 0)
            return rcOfErrno(errno);
        if (fstat(old, &was) != 0 || !S_ISREG(was.st_mode) || (was.st_mode & S_IWUSR) == 0)
            rc = ERROR_ACCESS_DENIED;
        else if (!hold && !claimShare(old, false, true, false, false))
            rc = ERROR_SHARING_VIOLATION;
    }
    NewFile f;
    if (rc == NO_ERROR && !faulted("DosWrite", r.os2, &rc) && (rc = startNewFile(r, old, &f)) == NO_ERROR &&
        (rc = writeNewFile(f, bytes.data(), bytes.size())) == NO_ERROR)
        rc = finishNewFile(f);
    else
        dropNewFile(f);
    if (ownOld)
        close(old);
    if (rc != NO_ERROR)
        return rc;
    if (!r.exists)
        journalFile("create", r.os2, NO_ERROR);
    journalFile("write", r.os2, NO_ERROR);
    return NO_ERROR;
}
