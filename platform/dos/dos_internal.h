// Shared by the doscalls sources: the machine rules every call applies
// (faults, hard errors, drive budgets) and the open-file record that both
// DosOpen handles and C runtime streams use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host.h"

namespace dos
{

// The drive a path names (0 = A:), the current drive when it names none.
int driveOfPath(std::string_view os2path);
// "C:" for drive 2.
std::string driveName(int drive);

// Reports a failing result of a call that touched `drive`: a drive that is
// not ready journals the pop-up a real system would show, unless the
// process has switched hard-error pop-ups off. Returns rc.
APIRET driveFailure(int drive, APIRET rc, bool popUp = true);
bool hardErrorsEnabled();
void setHardErrors(bool on);

// The start of every call on a path: a null path is a bad parameter, a
// `[faults]` entry for `call` on the path fails the call with its value,
// and a path that cannot be resolved fails with the resolution's result
// (journaling the hard error of a drive that is not ready, unless the call
// asked for plain results: popUp false).
APIRET resolveForCall(std::string_view call, const char* os2path, os2host::ResolvedPath* out, bool popUp = true);

// A `[faults]` entry for `call` (on `target`): true with *rc set to its value.
bool faulted(std::string_view call, std::string_view target, APIRET* rc);

// True when the last component of a path holds a character that OS/2 file
// names cannot hold (read character by character in the process's code page).
bool badFileName(std::string_view os2path);
// The names OS/2 keeps for its devices (CON, NUL, PRN, LPT1-LPT3, COM1-COM4,
// CLOCK$, KBD$, SCREEN$, MOUSE$, POINTER$), in any case and with any blanks
// and dots after them, which OS/2 drops ("NUL ." is NUL); no file or folder
// can have one. reservedInPath: any component of the path's full name.
bool reservedDevice(std::string_view name);
// A name without the blanks and dots that end it.
std::string_view deviceStem(std::string_view name);
bool reservedInPath(std::string_view os2path);
// The last component of a path.
inline std::string_view lastName(std::string_view os2path) { return os2path.substr(os2host::nameStart(os2path)); }

// One open file of the machine.
struct OpenFile
{
    int fd = -1;
    int drive = -1; // -1: a device or a pipe (not seekable, no budget)
    bool canRead = false;
    bool canWrite = false;
    bool written = false; // something was written (journaled when it is closed)
    std::string os2;      // full OS/2 path
    ULONG mode = 0;       // the open mode word (DosQueryFHState); OPEN_FLAGS_NOINHERIT keeps it home
    bool pipe = false;    // one end of an unnamed pipe
};

// The process's file handles (files.cpp). addHandle puts `f` at handle `at`
// (a handle the program inherited) or at the lowest free number from 3;
// withHandle runs `use` on a handle's file under the table's lock
// (ERROR_INVALID_HANDLE when there is none); openHandles is a copy of the
// table.
HFILE addHandle(const OpenFile& f, HFILE at = 0);
APIRET withHandle(HFILE h, const std::function<APIRET(OpenFile&)>& use);
std::vector<std::pair<HFILE, OpenFile>> openHandles();

// The ends of a pipe, used without the table's lock, for a pipe may wait
// (pipes.cpp). Each takes a descriptor of its own and closes it.
APIRET readPipe(int fd, void* buffer, ULONG size, ULONG* got);
APIRET writePipe(int fd, const void* data, ULONG size, ULONG* written);

// The handles a started program inherits (inherit.cpp): every open one not
// marked OPEN_FLAGS_NOINHERIT, as the text of its OS2HOST_HANDLES variable;
// their descriptors go to *fds, to be kept open across the program's exec.
std::string inheritedHandles(std::vector<int>* fds);

// Journals a change to the drives as a `file` event: `action` is create,
// write, delete, mkdir or rename (`to`: the new name), `path` the OS/2 path
// (made full where it resolves), `rc` the call's result.
void journalFile(const char* action, std::string_view path, APIRET rc, std::string_view to = {});

// Opens or creates a file the way DosOpen does (flags and mode as DosOpen
// takes them), with share modes enforced across the machine. `call` names
// the call for faults. *action receives FILE_EXISTED/CREATED/TRUNCATED.
APIRET openFile(std::string_view call, const char* os2path, ULONG size, ULONG attr, ULONG openFlags,
                ULONG openMode, OpenFile* out, ULONG* action);
void closeFile(OpenFile* f);
// Writes at `pos`, charging the drive for the growth of the file first; a
// write that does not fit writes nothing and fails with ERROR_DISK_FULL.
APIRET writeAt(OpenFile& f, uint64_t pos, const void* data, size_t size, size_t* written);
// The host file's current size.
uint64_t fileSize(const OpenFile& f);
// Sets the file's size, charging growth or refunding what is cut off.
APIRET setFileSize(OpenFile& f, uint64_t size);

// ---- New files put in place whole (newfile.cpp) --------------------------------
// A file's new contents go into a new file in its folder (nameless where the
// file system can), which takes the old file's place only when complete.
struct NewFile
{
    int fd = -1;
    std::shared_ptr<const os2host::HostFd> dir; // the folder, held as the look-up left it
    std::string name;                           // the name it takes there
    std::string temp;                           // its temporary name, while it has one
    int drive = -1;
    bool replaces = false;
    uint64_t credit = 0;  // the old file's bytes it takes over uncharged, as an overwrite in place would
    uint64_t size = 0;    // bytes written
    uint64_t charged = 0; // charged to the drive so far
};
// Starts the new file for the name `r` ends in. `old`, the file there now
// (open; -1 for a new name), gives it its owner, mode bits, ACLs and
// extended attributes; ERROR_ACCESS_DENIED where they cannot be given (an
// owner other than the process's own, to a program that may not give it).
APIRET startNewFile(const os2host::ResolvedPath& r, int old, NewFile* out);
// Appends, charging the drive first for what goes past the old file's size;
// ERROR_DISK_FULL when that does not fit.
APIRET writeNewFile(NewFile& f, const void* data, size_t size);
// Flushes it and puts it in place: over the old file, or under a new name
// only while no file has it (ERROR_ACCESS_DENIED otherwise). On failure, as
// dropNewFile.
APIRET finishNewFile(NewFile& f);
// Gives up the new file and its charge; the old one is as it was.
void dropNewFile(NewFile& f);

// An OS/2 result as an errno value, for the C runtime.
int errnoOf(APIRET rc);
// A host errno as an OS/2 result.
APIRET rcOfErrno(int err);

// Copies a text with its NUL into a caller's buffer of `cb` bytes.
bool copyOut(std::string_view text, char* buf, ULONG cb);

} // namespace dos

struct stat;
namespace dos
{
// Fills FILESTATUS3 fields from a host file's status (OS/2 attributes:
// FILE_DIRECTORY for folders, FILE_ARCHIVED for files, FILE_READONLY for
// files that cannot be written).
void fillStatus(const struct stat& st, bool readonlyDrive, FILESTATUS3* out);
} // namespace dos
