// Files: DosOpen and the calls on its handles, DosDelete, DosMove, DosCopy.
// Share modes hold across every process of the machine: each open file
// takes shared locks (open-file-description locks, released by the system
// when the file closes or the process ends) on marker bytes far beyond any
// real data, one each for "reads", "writes", "denies readers" and "denies
// writers"; an open that conflicts finds the opposite marker taken.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <strings.h>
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
    if (strcasecmp(std::string(lastName(os2)).c_str(), "NUL") != 0)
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
        // superuser, whom the host itself would let write).
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (modifies && (st.st_mode & S_IWUSR) == 0)) {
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

APIRET DosCopy(PCSZ pszSrc, PCSZ pszDst, ULONG ulOption)
{
    if (!pszSrc || !pszDst)
        return ERROR_INVALID_PARAMETER;
    long value = 0;
    if (os2host::fault("DosCopy", pszSrc, &value))
        return (APIRET)value;
    OpenFile src, dst;
    APIRET rc = openFile("DosOpen", pszSrc, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                         OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, &src, nullptr);
    if (rc == ERROR_OPEN_FAILED)
        rc = ERROR_FILE_NOT_FOUND;
    if (rc != NO_ERROR)
        return rc;
    ULONG ifExists = (ulOption & DCPY_APPEND)     ? OPEN_ACTION_OPEN_IF_EXISTS
                     : (ulOption & DCPY_EXISTING) ? OPEN_ACTION_REPLACE_IF_EXISTS
                                                  : OPEN_ACTION_FAIL_IF_EXISTS;
    ULONG action = 0;
    rc = openFile("DosOpen", pszDst, 0, FILE_NORMAL, ifExists | OPEN_ACTION_CREATE_IF_NEW,
                  OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, &dst, &action);
    if (rc == ERROR_OPEN_FAILED)
        rc = ERROR_ACCESS_DENIED;
    if (rc != NO_ERROR) {
        closeFile(&src);
        return rc;
    }
    uint64_t start = fileSize(dst);
    uint64_t pos = start;
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = read(src.fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            rc = ERROR_READ_FAULT;
            break;
        }
        if (n == 0)
            break;
        size_t written = 0;
        if ((rc = writeAt(dst, pos, buf.data(), (size_t)n, &written)) != NO_ERROR)
            break;
        pos += written;
    }
    closeFile(&src);
    // A copy that fails leaves no partial file: an appended one is cut back.
    if (rc != NO_ERROR && action == FILE_EXISTED)
        setFileSize(dst, start);
    std::string dstPath = dst.os2;
    closeFile(&dst);
    if (rc != NO_ERROR && action != FILE_EXISTED)
        DosDelete(dstPath.c_str());
    return rc;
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

APIRET os2host::replaceFile(std::string_view os2path, std::string_view bytes)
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
    // and held with the markers of a writer while it is replaced.
    int old = -1;
    struct stat was{};
    if (r.exists) {
        old = os2host::openIn(r.dirFd(), r.name, O_RDONLY);
        if (old < 0)
            return rcOfErrno(errno);
        if (fstat(old, &was) != 0 || !S_ISREG(was.st_mode) || (was.st_mode & S_IWUSR) == 0)
            rc = ERROR_ACCESS_DENIED;
        else if (!claimShare(old, false, true, false, false))
            rc = ERROR_SHARING_VIOLATION;
    }
    if (rc == NO_ERROR && faulted("DosWrite", r.os2, &rc)) {
    } else if (rc == NO_ERROR && !os2host::chargeDrive(r.drive, (int64_t)bytes.size()))
        rc = ERROR_DISK_FULL;
    if (rc != NO_ERROR) {
        if (old >= 0)
            close(old);
        return rc;
    }

    // A new file next to the old one, flushed, then renamed over it: a
    // failure on the way leaves the old file as it was.
    static std::atomic<unsigned> serial{0};
    std::string temp = r.name + ".~" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    int fd = os2host::openIn(r.dirFd(), temp, O_WRONLY | O_CREAT | O_EXCL, r.exists ? 0600 : 0666);
    if (fd < 0)
        rc = rcOfErrno(errno);
    else {
        struct stat now{};
        // The file keeps its mode and its owner.
        if (r.exists && (fchmod(fd, was.st_mode & 07777) != 0 || fstat(fd, &now) != 0 ||
                         ((now.st_uid != was.st_uid || now.st_gid != was.st_gid) &&
                          fchown(fd, was.st_uid, was.st_gid) != 0)))
            rc = ERROR_ACCESS_DENIED;
        else if (!os2host::writeFully(fd, bytes) || fsync(fd) != 0)
            rc = errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
        if (close(fd) != 0 && rc == NO_ERROR)
            rc = ERROR_WRITE_FAULT;
        if (rc == NO_ERROR && renameat(r.dirFd(), temp.c_str(), r.dirFd(), r.name.c_str()) != 0)
            rc = rcOfErrno(errno);
        if (rc != NO_ERROR)
            unlinkat(r.dirFd(), temp.c_str(), 0);
    }
    if (old >= 0)
        close(old);
    if (rc != NO_ERROR) {
        os2host::chargeDrive(r.drive, -(int64_t)bytes.size());
        return rc;
    }
    if (r.exists && was.st_nlink <= 1)
        os2host::chargeDrive(r.drive, -(int64_t)was.st_size); // the old file's bytes are free again
    if (!r.exists)
        journalFile("create", r.os2, NO_ERROR);
    journalFile("write", r.os2, NO_ERROR);
    return NO_ERROR;
}
