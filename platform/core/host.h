// What the host layer's own libraries share: settings, the simulated machine,
// paths, the journal, the clock, the process and its start-up. Product code
// never includes this; it sees only the OS/2 API.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os2api.h"

#define OS2HOST_API __attribute__((visibility("default")))
// Plain C entry points of the layer that are not OS/2 API: what the build's
// generated code in every program calls (module name, resources) and the C
// runtime's static part.
#define OS2HOST_C_API extern "C" __attribute__((visibility("default")))

// The module name of a program, from its module-definition file: the
// machine's desktop knows the program by it while it runs.
OS2HOST_C_API void Os2DeclareModule(const char* name);

namespace os2host
{

// ---- Settings: the environment variables of the layer's contract ----------
struct Settings
{
    std::string machineFile; // effective machine file (always set once started)
    std::string journal;     // OS2HOST_JOURNAL; empty = no journal
    std::string display;     // "headless" or "x11", resolved from OS2HOST_DISPLAY/DISPLAY
    std::string snapshots;   // OS2HOST_SNAPSHOTS; empty = none
    std::string input;       // OS2HOST_INPUT; empty = none
    double clockScale = 1;   // OS2HOST_CLOCK_SCALE (> 0)
    int codePage = 437;      // OS2HOST_CODEPAGE
};
OS2HOST_API const Settings& settings();

// ---- The machine --------------------------------------------------------------
// A host descriptor, closed when the last holder lets go of it.
struct OS2HOST_API HostFd
{
    explicit HostFd(int f) : fd(f) {}
    ~HostFd();
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;
    int fd;
};

struct Drive
{
    bool present = false;
    std::string hostDir; // absolute host folder of the drive's root
    // The drive's root folder, opened once when the machine is read: every
    // path of the drive is walked from it, so that whatever the host does to
    // the folder's own name afterwards (renamed, swapped for a link) leaves
    // the drive where it was. Null for a drive that is not ready.
    std::shared_ptr<const HostFd> root;
    bool readonly = false;
    bool notready = false;
    bool limitedFree = false; // a `free` setting applies
    uint64_t freeAtStart = 0; // the `free` setting
};
struct FontEntry
{
    std::string face;         // PM face name, e.g. "Helv"
    std::string hostFont;     // fontconfig pattern, e.g. "Nimbus Sans:bold"
    std::vector<int> heights; // pel heights offered (maximum baseline extents)
};
struct Machine
{
    Drive drives[26];                 // A: .. Z:
    std::vector<std::string> libpath; // OS/2 folders, in order
    int screenCx = 1024, screenCy = 768;
    // Bytes a process may hold in page memory (DosAllocMem), reserved and
    // committed alike: OS/2 2.x's private arena inside its 512 MB address
    // space bounds it.
    uint64_t privateMem = 448ull << 20;
    std::vector<FontEntry> fonts;
    std::string file;     // host path of the machine file
    std::string stateDir; // host folder for the machine's cross-process state
};
OS2HOST_API const Machine& machine();
// The screen of a display back end that has one of its own replaces the
// machine file's `screen` for this process.
OS2HOST_API void setScreenSize(int cx, int cy);

// Reads the text of a machine file as a program's start does (for tests and
// fuzzing): false, with *error ("line N: what"), when it would be refused.
// Relative folders count from the folder of `file`, a host path.
OS2HOST_API bool readMachineText(std::string_view text, const std::string& file, Machine* out,
                                 std::string* error);

// The value of `key` in `[section]` of the machine file, or `fallback`.
OS2HOST_API std::string machineValue(std::string_view section, std::string_view key,
                                     std::string_view fallback = {});

// A `[faults]` entry for this call (and target, when the entry names one).
// When one matches, it is journaled as a `fault` event, *value receives its
// number and the result is true: the caller fails at once with that value.
// Target matching: OS/2 paths compare without regard to case.
OS2HOST_API bool fault(std::string_view call, std::string_view target, long* value);

// Free bytes of a drive now: the `free` budget less what has been written,
// shared by every process of the machine; the host file system's own figure
// when the drive has no `free` setting.
OS2HOST_API uint64_t driveFreeBytes(int drive);
// Charges (positive) or refunds (negative) bytes against a drive's budget.
// Returns false, changing nothing, when a charge does not fit.
OS2HOST_API bool chargeDrive(int drive, int64_t bytes);

// ---- Paths ------------------------------------------------------------------
struct ResolvedPath
{
    int drive = -1;        // 0 = A:
    std::string os2;       // full OS/2 path, e.g. "C:\TEMP\X" (case as found/given)
    std::string host;      // host path of what the path leads to (links followed)
    bool exists = false;   // the whole path exists
    bool isDir = false;    // ... and is a directory
    bool parentExists = false;
    bool readonly = false; // the drive is read-only: creating or writing files fails
    // Where the path ends: the folder that holds its last component, held
    // open, and that component's host name in it ("." for a drive's root).
    // The folder was reached by a walk that never left the drive; calls act
    // on the path through it (openIn, and the host's *at calls with the
    // name, never following a link), so whatever changes on the host after
    // the look-up cannot lead them off the drive.
    std::shared_ptr<const HostFd> dir;
    std::string name;
    int dirFd() const { return dir ? dir->fd : -1; }
};
// Resolves an OS/2 path (absolute, drive-relative or relative) against the
// process's current drive and directories. Fails with an OS/2 error code:
// ERROR_INVALID_DRIVE, ERROR_NOT_READY, ERROR_PATH_NOT_FOUND (a missing
// folder before the last component), ERROR_ACCESS_DENIED (a link that leaves
// the drive, whether its target exists or not, or that cannot be followed),
// ERROR_FILENAME_EXCED_RANGE.
OS2HOST_API APIRET resolvePath(std::string_view os2path, ResolvedPath* out);
// Opens `name` in the folder `dirFd` (open(2) flags and mode), following no
// link: a link there fails with ELOOP. With openat2 the kernel also keeps
// the open inside the folder. Short of O_PATH, it never waits: anything but
// a file or a folder (a FIFO, a socket, a device) fails with EACCES. -1 with
// errno set on failure.
OS2HOST_API int openIn(int dirFd, const std::string& name, int flags, unsigned mode = 0);
// What is left of a host descriptor, read to its end (interrupted reads
// taken up again); false, with errno set, on a read error.
OS2HOST_API bool readToEnd(int fd, std::string* bytes);
// All of `bytes` written to a host descriptor; false on a write error
// (errno set) or when nothing more can be written.
OS2HOST_API bool writeFully(int fd, std::string_view bytes);
// The OS/2 path of a host path that lies on a drive, or empty.
OS2HOST_API std::string os2PathOfHost(std::string_view hostPath);
// The full OS/2 name of a path from its names alone ("." and ".." applied,
// the dots that end a name dropped; no look-up, case as given), or empty
// when it is not a valid path.
OS2HOST_API std::string fullName(std::string_view os2path);
// The components of a path after its drive, split character by character in
// the process's code page.
OS2HOST_API std::vector<std::string> pathComponents(std::string_view os2path);
// Where the last component of a path begins: after its last `\`, `/` or
// `:`, found character by character in the process's code page.
OS2HOST_API size_t nameStart(std::string_view os2path);
// True when `c` begins a double-byte character in the code page (932, 936,
// 949, 950); the byte after it belongs to the character, whatever its value.
OS2HOST_API bool isLeadByte(int codePage, unsigned char c);

// ---- Rewrites ---------------------------------------------------------------
// A file given new contents is written as a new file beside it, which takes
// its place only when complete. For the moment between, the new file has a
// name of its own: one that no OS/2 name can spell (the plain form, for a
// file system that refuses the other, none that a program would choose),
// that no look-up finds and no search lists. `serial` tells a process's
// names apart.
OS2HOST_API std::string rewriteName(unsigned serial, bool plain = false);
OS2HOST_API bool isRewriteName(std::string_view hostName);
// Removes what rewrites of processes that have ended (killed on the way)
// left in the folder; a process looks into each folder once.
OS2HOST_API void removeRewriteLeftovers(int dirFd);

// ---- The journal ------------------------------------------------------------
// Fields of one event, in the order added; values are escaped into JSON.
class OS2HOST_API JsonFields
{
  public:
    JsonFields& add(std::string_view key, std::string_view value);
    JsonFields& add(std::string_view key, const char* value); // null -> JSON null
    JsonFields& add(std::string_view key, int64_t value);
    JsonFields& add(std::string_view key, int value) { return add(key, (int64_t)value); }
    JsonFields& add(std::string_view key, uint32_t value) { return add(key, (int64_t)value); }
    JsonFields& add(std::string_view key, bool value);
    JsonFields& addStrings(std::string_view key, const std::vector<std::string>& values);
    JsonFields& addRaw(std::string_view key, std::string_view json); // already JSON
    const std::string& text() const { return body; }

  private:
    std::string body;
};
OS2HOST_API std::string jsonString(std::string_view bytes); // a quoted JSON string
OS2HOST_API bool journalOn();
// Appends {"event":..,"time":..,"pid":..,"module":.., fields...} in one write.
OS2HOST_API void journal(std::string_view event, const JsonFields& fields = {});

// ---- The clock --------------------------------------------------------------
// Milliseconds since the machine's first process started, sped up by the clock
// scale; the same in every process of the machine. clockMs wraps at 32 bits.
OS2HOST_API uint64_t clockMs64();
inline ULONG clockMs() { return (ULONG)clockMs64(); }
// Sleeps for `ms` machine milliseconds (ms / scale of real time).
OS2HOST_API void sleepMachineMs(uint64_t ms);
// Real milliseconds that `ms` machine milliseconds take.
OS2HOST_API double realMsOf(uint64_t machineMs);

// ---- The process --------------------------------------------------------------
OS2HOST_API const std::string& moduleName();     // the program's module name, or its file name
OS2HOST_API const std::string& programPathOs2(); // argv[0] as an OS/2 path
OS2HOST_API const std::string& rawCommandLine(); // arguments as one string, as started
OS2HOST_API const std::string& layerLibDir();    // host folder of the layer's libraries

// Programs declare their module name before main runs (the build's code
// from their module definition calls Os2DeclareModule); the machine's
// desktop knows it while the process lives.
OS2HOST_API void declareModule(const char* name);
struct RunningModule
{
    std::string name;
    std::string os2Path; // the program file
    int pid = 0;
};
// Every running program of the machine that declared `name` (case-insensitive).
OS2HOST_API bool findRunningModule(std::string_view name, RunningModule* out);

// ---- The user's input script (headless) -------------------------------------
// One action of a line: its verb and its words; the text of `text` is the
// quoted string without its quotes.
struct OS2HOST_API InputAction
{
    std::string verb; // lower case
    std::vector<std::string> args;
    std::string text;
    bool hasControl = false; // the first argument is a control id
    // The control the action is aimed at, or 0 (key, a click on the window).
    ULONG control() const;
    // The arguments after the control, as numbers (coordinates, an index).
    std::vector<LONG> numbers() const;
};
struct InputLine
{
    int number = 0;     // 1-based line of the script
    std::string target; // lower case, single blanks: "dialog 1", "msgbox", "logo"
    std::string text;   // the actions as written
    std::vector<InputAction> actions;
};
// Parses a whole input script. False, with the first bad line's number and
// what is wrong with it, when a line does not follow the grammar (README).
OS2HOST_API bool parseInputScript(std::string_view text, std::vector<InputLine>* lines, int* badLine,
                                  std::string* error);
// Takes the next unused line addressed to `target` ("dialog 1", "msgbox",
// "logo"). A line is used once across every process of the machine.
OS2HOST_API bool takeInputLine(std::string_view target, InputLine* line);
// A script line this program cannot carry out: journals an `input` error
// event, prints one line on stderr naming the script's file and line, and
// ends the program with status 2.
[[noreturn]] OS2HOST_API void inputScriptError(int line, std::string_view what);
// The key an input script names ("Enter", "Esc", "Tab", a single
// character..., with Shift+, Ctrl+ or Alt+ in front) as WM_CHAR gives it:
// virtual key, character and shift flags.
OS2HOST_API bool inputKey(std::string_view name, USHORT* vk, USHORT* ch, ULONG* flags);

// ---- Current drive and directories (per process; used by doscalls) ----------
// The process's current drive, 0 = A:.
OS2HOST_API int currentDrive();
// Selects the current drive; false when the drive is not present.
OS2HOST_API bool setCurrentDrive(int drive);
// The current directory of a drive without drive and leading backslash:
// "" at the root, "TEMP\\SUB" below it (components in their real case).
OS2HOST_API std::string currentDirOf(int drive);
// Sets it (same form); the caller has checked that the folder exists.
OS2HOST_API void setCurrentDirOf(int drive, std::string_view dir);

// ---- Drive size and run state ----------------------------------------------
// Size of a drive: the host file system's figure, at least its free bytes.
OS2HOST_API uint64_t driveTotalBytes(int drive);

// Host folder for the state of this run of the machine (the machine file and
// the first process's clock origin): a new run starts with an empty one.
// machine().stateDir holds what outlives a run (the module registry).
OS2HOST_API const std::string& runStateDir();

} // namespace os2host
