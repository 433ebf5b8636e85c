// New files put in place whole: a file given new contents (a whole-file
// rewrite, a copy onto it) is written as a new file in its folder, nameless
// where the file system can make one (O_TMPFILE), takes the old file's
// owner, mode bits, ACLs and extended attributes, and replaces it by a
// rename once it is complete and flushed. Until then the old file is as it
// was; a failure or a kill on the way leaves it so.
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "dos_internal.h"

namespace dos
{
namespace
{
std::atomic<unsigned> serial{0};

// Every extended attribute of `from` (ACLs are among them) given to `to`;
// false when one cannot be given.
bool copyAttributes(int from, int to)
{
    ssize_t n = flistxattr(from, nullptr, 0);
    if (n < 0)
        return errno == ENOTSUP; // a file system without them
    std::string names((size_t)n, '\0');
    if ((n = flistxattr(from, names.data(), names.size())) < 0)
        return false;
    names.resize((size_t)n);
    for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        ssize_t size = fgetxattr(from, name, nullptr, 0);
        std::string value(size > 0 ? (size_t)size : 0, '\0');
        if (size < 0 || (size = fgetxattr(from, name, value.data(), value.size())) < 0)
            return false;
        value.resize((size_t)size);
        if (fsetxattr(to, name, value.data(), value.size(), 0) == 0)
            continue;
        // One the system gave the new file itself (a security label) may
        // be refused as long as the file has it already.
        std::string now(value.size() + 1, '\0');
        if (fgetxattr(to, name, now.data(), now.size()) != (ssize_t)value.size() ||
            now.compare(0, value.size(), value) != 0)
            return false;
    }
    return true;
}

// The new file gets what the old one has: owner first (a change of owner
// clears the set-id bits), its attributes, then every mode bit.
bool keepWhatTheOldHas(int old, int fd)
{
    struct stat was, now;
    if (fstat(old, &was) != 0 || fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != was.st_uid || now.st_gid != was.st_gid) && fchown(fd, was.st_uid, was.st_gid) != 0)
        return false;
    if (!copyAttributes(old, fd) || fchmod(fd, was.st_mode & 07777) != 0 || fstat(fd, &now) != 0)
        return false;
    return (now.st_mode & 07777) == (was.st_mode & 07777) && now.st_uid == was.st_uid && now.st_gid == was.st_gid;
}

// Gives the nameless file a name in its folder: false with errno set.
bool nameIt(int fd, int dirFd, const std::string& name)
{
    if (linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // Without the right to link a descriptor, its name under /proc does.
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}
} // namespace

APIRET startNewFile(const os2host::ResolvedPath& r, int old, NewFile* out)
{
    NewFile f;
    f.dir = r.dir;
    f.name = r.name;
    f.drive = r.drive;
    f.replaces = old >= 0;
    struct stat was{};
    if (f.replaces) {
        if (fstat(old, &was) != 0)
            return ERROR_ACCESS_DENIED;
        // What the old file holds is given back when the new one takes its
        // place, as an overwrite in place would reuse it; bytes that another
        // name still holds are not the drive's to give.
        f.credit = was.st_nlink <= 1 ? (uint64_t)was.st_size : 0;
    }
    unsigned mode = f.replaces ? 0600 : 0666;
    f.fd = os2host::openIn(r.dirFd(), ".", O_TMPFILE | O_RDWR, mode);
    if (f.fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
        // A file system without nameless files: the new file has its
        // temporary name from the start.
        for (int tries = 0; tries < 100 && f.fd < 0; ++tries) {
            f.temp = os2host::rewriteName(serial++);
            f.fd = os2host::openIn(r.dirFd(), f.temp, O_RDWR | O_CREAT | O_EXCL, mode);
            if (f.fd < 0 && errno == EINVAL) {
                f.temp = os2host::rewriteName(serial++, true);
                f.fd = os2host::openIn(r.dirFd(), f.temp, O_RDWR | O_CREAT | O_EXCL, mode);
            }
            if (f.fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (f.fd < 0)
        return rcOfErrno(errno);
    if (f.replaces && !keepWhatTheOldHas(old, f.fd)) {
        dropNewFile(f);
        return ERROR_ACCESS_DENIED;
    }
    *out = std::move(f);
    return NO_ERROR;
}

APIRET writeNewFile(NewFile& f, const void* data, size_t size)
{
    uint64_t end = f.size + size;
    uint64_t charge = end > f.credit ? end - (f.size > f.credit ? f.size : f.credit) : 0;
    if (charge && !os2host::chargeDrive(f.drive, (int64_t)charge))
        return ERROR_DISK_FULL;
    f.charged += charge; // given back by dropNewFile should the copy fail
    if (!os2host::writeFully(f.fd, std::string_view((const char*)data, size)))
        return errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
    f.size = end;
    return NO_ERROR;
}

namespace
{
// Renames the temporary name to a name no file has; false with errno set.
bool renameToFreeName(int dirFd, const std::string& from, const std::string& to)
{
    if (renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system that cannot promise it: the name is looked at first.
    if (faccessat(dirFd, to.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0;
}

// Names the nameless file with a temporary name; false with errno set.
bool nameForTheMoment(NewFile& f)
{
    for (int tries = 0; tries < 100; ++tries) {
        std::string temp = os2host::rewriteName(serial++);
        bool named = nameIt(f.fd, f.dir->fd, temp);
        if (!named && errno == EINVAL) // a file system without '|' in its names
            named = nameIt(f.fd, f.dir->fd, temp = os2host::rewriteName(serial++, true));
        if (named) {
            f.temp = temp;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}
} // namespace

APIRET finishNewFile(NewFile& f)
{
    int dirFd = f.dir->fd;
    bool placed;
    if (fsync(f.fd) != 0) {
        APIRET rc = errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
        dropNewFile(f);
        return rc;
    }
    if (!f.replaces) // a new name only while it is free: a file made meanwhile stays
        placed = f.temp.empty() ? nameIt(f.fd, dirFd, f.name) : renameToFreeName(dirFd, f.temp, f.name);
    else
        placed = (!f.temp.empty() || nameForTheMoment(f)) &&
                 renameat(dirFd, f.temp.c_str(), dirFd, f.name.c_str()) == 0;
    if (!placed) {
        APIRET rc = rcOfErrno(errno);
        dropNewFile(f);
        return rc;
    }
    f.temp.clear();
    close(f.fd);
    f.fd = -1;
    // The old file's bytes the new one did not take are free again.
    if (f.credit > f.size)
        os2host::chargeDrive(f.drive, -(int64_t)(f.credit - f.size));
    f.charged = 0;
    return NO_ERROR;
}

void dropNewFile(NewFile& f)
{
    if (!f.temp.empty() && f.dir)
        unlinkat(f.dir->fd, f.temp.c_str(), 0);
    f.temp.clear();
    if (f.fd >= 0)
        close(f.fd);
    f.fd = -1;
    if (f.charged)
        os2host::chargeDrive(f.drive, -(int64_t)f.charged);
    f.charged = 0;
}

} // namespace dos
