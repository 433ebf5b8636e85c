// The machine file and the default machine.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core_internal.h"

namespace os2host
{
namespace
{
// One setting as readIni() found it, with key and value trimmed. The line number is kept so that
// interpret() can still point at the right line after the text itself is gone.
struct IniEntry
{
    std::string key, value;
    int line = 0;
};
// Sections stay in file order, and a name that occurs twice gives two entries here rather than one
// merged section.
struct IniSection
{
    std::string name;
    int line = 0;
    std::vector<IniEntry> entries;
};

// What loadMachine() learns about this process's machine: the interpreted settings, the raw
// sections that machineValue() searches, the fault entries and the folder of the current run.
struct MachineState
{
    Machine machine;
    std::vector<IniSection> ini;
    std::vector<core::FaultEntry> faults;
    std::string runDir;
};

// Created on first use and deliberately never deleted, so the references handed out by machine(),
// runStateDir() and faultEntries() stay valid until the process ends, even while static objects
// are being destroyed.
MachineState& state()
{
    static MachineState& s = *new MachineState;
    return s;
}

// A `;` starts a comment at the start of a line or after a blank, so that
// `libpath = C:\OS2\DLL;C:\MMOS2\DLL` keeps its separators.
std::string_view stripComment(std::string_view line)
{
    std::string_view t = core::trim(line);
    if (!t.empty() && t[0] == '#') return {};
    // The scan runs over the untrimmed line because the character before the `;` decides: `A = /x
    // ; note` loses the note, while `a;b` stays whole. A `#` counts only as the first character of
    // the trimmed line.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == ';' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return core::trim(line.substr(0, i));
    return t;
}

struct Parser
{
    std::string file;
    std::string error; // "line N: what"
    int errorLine = 0;

    // Keeps the first error only. It always returns false, so that a caller can report and give up
    // in one `return p.fail(...)`.
    bool fail(int line, const std::string& what)
    {
        if (error.empty())
        {
            errorLine = line;
            error = "line " + std::to_string(line) + ": " + what;
        }
        return false;
    }
};

// Leaves *out untouched when the word is none of the eight accepted ones; the caller must then not
// use it.
bool parseBool(std::string_view v, bool* out)
{
    static const char* yes[] = {"yes", "true", "on", "1"};
    static const char* no[] = {"no", "false", "off", "0"};
    for (const char* y : yes)
        if (core::equalNoCase(v, y)) return *out = true, true;
    for (const char* n : no)
        if (core::equalNoCase(v, n)) return *out = false, true;
    return false;
}

// Accepts decimal digits only: no sign, no blanks, no empty text. *out is written only on success.
bool parseUnsigned(std::string_view v, uint64_t* out)
{
    // The largest 64-bit value has 20 digits, so anything longer is refused, even if it is only
    // padded with zeros.
    if (v.empty() || v.size() > 20) return false;
    uint64_t r = 0;
    for (char c : v)
    {
        if (c < '0' || c > '9') return false;
        uint64_t d = (uint64_t)(c - '0');
        // Tests before multiplying, so r never wraps. With r = 1844674407370955161 a last digit of
        // 5 still fits exactly, while 6 is refused.
        if (r > (UINT64_MAX - d) / 10) return false;
        r = r * 10 + d;
    }
    *out = r;
    return true;
}

// Bytes, or kilobytes and megabytes with a K or M after the number.
bool parseByteCount(std::string_view v, uint64_t* out)
{
    uint64_t unit = 1;
    if (!v.empty() && (v.back() == 'K' || v.back() == 'k' || v.back() == 'M' || v.back() == 'm'))
    {
        unit = (v.back() == 'K' || v.back() == 'k') ? 1024 : 1024 * 1024;
        // The unit letter is cut off and blanks before it are dropped, so `64 K` gives 64 * 1024 =
        // 65536. A lone `K` leaves an empty number, which parseUnsigned() refuses.
        v = core::trim(v.substr(0, v.size() - 1));
    }
    uint64_t n;
    if (!parseUnsigned(v, &n) || n > UINT64_MAX / unit) return false;
    *out = n * unit;
    return true;
}

// Takes one optional sign and then digits; `--5` fails because parseUnsigned() sees the second
// sign. The magnitude may not pass INT64_MAX, which also excludes the lowest negative 64-bit
// value.
bool parseSigned(std::string_view v, long* out)
{
    bool neg = !v.empty() && (v[0] == '-' || v[0] == '+');
    bool minus = neg && v[0] == '-';
    uint64_t mag;
    if (!parseUnsigned(neg ? v.substr(1) : v, &mag) || mag > (uint64_t)INT64_MAX) return false;
    *out = minus ? -(long)mag : (long)mag;
    return true;
}

// Gives 0 to 25 for a letter in either case, with or without a colon (`c:` gives 2), and -1 for
// anything else. The result indexes the 26-element drive arrays, so callers must test for -1
// first.
int driveIndex(std::string_view letter)
{
    if (letter.size() == 2 && letter[1] == ':') letter = letter.substr(0, 1);
    if (letter.size() != 1) return -1;
    char c = core::upper(letter[0]);
    return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

// Splits the text into sections and settings without judging their names; that is left to
// interpret(). It stops at the first malformed line, and *ini then holds whatever was read before
// it.
bool readIni(Parser& p, std::string_view text, std::vector<IniSection>* ini)
{
    int lineNo = 0;
    size_t pos = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") // a byte-order mark from an editor
        pos = 3;
    while (pos < text.size())
    {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        // Counted before blank and comment lines are skipped, so that reported numbers match the
        // file as an editor shows it. Numbering starts at 1, which lets interpret() use 0 for "not
        // seen".
        ++lineNo;
        std::string_view line = stripComment(raw);
        if (line.empty()) continue;
        if (line[0] == '[')
        {
            if (line.back() != ']') return p.fail(lineNo, "a section header needs a closing ]");
            std::string_view name = core::trim(line.substr(1, line.size() - 2));
            if (name.empty()) return p.fail(lineNo, "empty section name");
            if (name.find('\0') != std::string_view::npos)
                return p.fail(lineNo, "a section name holds a NUL byte");
            ini->push_back({std::string(name), lineNo, {}});
            continue;
        }
        if (ini->empty()) return p.fail(lineNo, "setting outside any section");
        // With rfind, `Call a=b.txt = 5` splits into the key `Call a=b.txt` and the value `5`;
        // elsewhere the first `=` divides, so that values may contain further ones.
        bool faults = core::equalNoCase(ini->back().name, "faults");
        // Fault targets may hold '=' (a file name); their values never do.
        size_t eq = faults ? line.rfind('=') : line.find('=');
        if (eq == std::string_view::npos) return p.fail(lineNo, "expected 'name = value'");
        std::string_view key = core::trim(line.substr(0, eq));
        std::string_view value = core::trim(line.substr(eq + 1));
        if (key.empty()) return p.fail(lineNo, "a setting without a name");
        // A NUL would cut the text short wherever it is used as a C string.
        if (key.find('\0') != std::string_view::npos)
            return p.fail(lineNo, "a setting's name holds a NUL byte");
        if (value.find('\0') != std::string_view::npos)
            return p.fail(lineNo, "the value of '" + std::string(key) + "' holds a NUL byte");
        ini->back().entries.push_back({std::string(key), std::string(value), lineNo});
    }
    return true;
}

// Works on the text alone: `/a/b` gives `/a`, `/b` gives `/`, and a name without a slash gives
// `.`.
std::string folderOf(const std::string& file)
{
    size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string(".")
                                      : (slash == 0 ? "/" : file.substr(0, slash));
}

// Turns the raw sections into a Machine and a list of faults. Sections may come in any order, so
// drive folders are opened only after all of them have been seen. On failure the outputs may be
// partly filled and the caller must discard them.
bool interpret(Parser& p, const std::string& file, const std::vector<IniSection>& ini, Machine* m,
               std::vector<core::FaultEntry>* faults)
{
    std::string base = folderOf(file);
    // Line numbers indexed by drive, 0 meaning not mentioned. They serve to detect a drive given
    // twice and to place errors that only come up in the final pass.
    int driveLine[26] = {};
    int driveSectionLine[26] = {};
    for (const IniSection& sec : ini)
    {
        std::string_view name = sec.name;
        if (core::equalNoCase(name, "drives"))
        {
            for (const IniEntry& e : sec.entries)
            {
                int d = driveIndex(e.key);
                if (d < 0) return p.fail(e.line, "'" + e.key + "' is not a drive letter A to Z");
                if (driveLine[d])
                    return p.fail(e.line,
                                  std::string("drive ") + (char)('A' + d) + ": is given twice");
                if (e.value.empty())
                    return p.fail(e.line,
                                  std::string("drive ") + (char)('A' + d) + ": needs a folder");
                driveLine[d] = e.line;
                Drive& dr = m->drives[d];
                dr.present = true;
                // A relative folder is taken from the machine file's folder, not from the current
                // directory, so the same file means the same drives wherever the program is
                // started.
                dr.hostDir = core::hostAbsolute(e.value[0] == '/' ? e.value : base + "/" + e.value);
            }
        }
        else if (name.size() > 6 && core::equalNoCase(name.substr(0, 6), "drive "))
        {
            int d = driveIndex(core::trim(name.substr(6)));
            if (d < 0)
                return p.fail(sec.line, "'" + std::string(core::trim(name.substr(6))) +
                                            "' is not a drive letter A to Z");
            // Only remembered here, because [drives] may still follow; the final pass checks that
            // the drive has a folder.
            driveSectionLine[d] = sec.line;
            Drive& dr = m->drives[d];
            for (const IniEntry& e : sec.entries)
            {
                if (core::equalNoCase(e.key, "free"))
                {
                    if (!parseUnsigned(e.value, &dr.freeAtStart))
                        return p.fail(e.line,
                                      "free needs a number of bytes, not '" + e.value + "'");
                    // Set separately from the number, so that `free = 0` is a real limit and
                    // differs from having no limit at all.
                    dr.limitedFree = true;
                }
                else if (core::equalNoCase(e.key, "readonly") ||
                         core::equalNoCase(e.key, "notready"))
                {
                    bool v;
                    if (!parseBool(e.value, &v))
                        return p.fail(e.line, e.key + " needs yes or no, not '" + e.value + "'");
                    (core::equalNoCase(e.key, "readonly") ? dr.readonly : dr.notready) = v;
                }
                else
                    return p.fail(e.line, "unknown drive setting '" + e.key +
                                              "' (free, readonly, notready)");
            }
        }
        else if (core::equalNoCase(name, "system"))
        {
            for (const IniEntry& e : sec.entries)
            {
                if (core::equalNoCase(e.key, "libpath"))
                {
                    // A later libpath replaces an earlier one instead of adding to it. Empty parts
                    // are dropped, so `C:\A;;C:\B;` yields two folders.
                    m->libpath.clear();
                    std::string_view v = e.value;
                    while (!v.empty())
                    {
                        size_t semi = v.find(';');
                        std::string_view part = core::trim(v.substr(0, semi));
                        if (!part.empty()) m->libpath.emplace_back(part);
                        v = semi == std::string_view::npos ? std::string_view()
                                                           : v.substr(semi + 1);
                    }
                }
                else if (core::equalNoCase(e.key, "screen"))
                {
                    size_t x = e.value.find_first_of("xX");
                    uint64_t cx, cy;
                    // `640x480` splits at index 3 into 640 and 480. The upper bound is checked
                    // while the values are still 64 bits wide, so the casts to int below cannot
                    // lose anything.
                    if (x == std::string::npos ||
                        !parseUnsigned(core::trim(std::string_view(e.value).substr(0, x)), &cx) ||
                        !parseUnsigned(core::trim(std::string_view(e.value).substr(x + 1)), &cy) ||
                        cx == 0 || cy == 0 || cx > 32767 || cy > 32767)
                        return p.fail(e.line,
                                      "screen needs WIDTHxHEIGHT in pels, not '" + e.value + "'");
                    m->screenCx = (int)cx;
                    m->screenCy = (int)cy;
                }
                else if (core::equalNoCase(e.key, "privatemem"))
                {
                    // The limit is inclusive: `512M` gives 536870912, exactly 512 << 20, and is
                    // accepted. Unlike a drive section, [system] lets unknown names pass, and
                    // machineValue() can still find them.
                    if (!parseByteCount(e.value, &m->privateMem) || m->privateMem > (512ull << 20))
                        return p.fail(e.line, "privatemem needs a number of bytes up to 512M, not '" +
                                                  e.value + "'");
                }
            }
        }
        else if (core::equalNoCase(name, "fonts"))
        {
            for (const IniEntry& e : sec.entries)
            {
                FontEntry f;
                f.face = e.key;
                std::string_view v = e.value;
                // Heights follow the last '/' when it stands after a blank or
                // before nothing but numbers; other slashes belong to the
                // pattern (a file name).
                size_t slash = v.rfind('/');
                // `Sans/8,10` and `Sans / 8` keep the slash as the divider. In `/fonts/a.ttf` the
                // last slash follows a letter and precedes `a.ttf`, so it belongs to the name and
                // no heights are read.
                if (slash != std::string_view::npos &&
                    !(slash > 0 && (v[slash - 1] == ' ' || v[slash - 1] == '\t')) &&
                    v.find_first_not_of("0123456789, \t", slash + 1) != std::string_view::npos)
                    slash = std::string_view::npos;
                f.hostFont = std::string(core::trim(v.substr(0, slash)));
                if (slash != std::string_view::npos)
                {
                    std::string_view list = v.substr(slash + 1);
                    while (!list.empty())
                    {
                        size_t comma = list.find(',');
                        uint64_t h;
                        std::string_view item = core::trim(list.substr(0, comma));
                        // An empty item, as in `8,,10`, fails here as well; a single trailing
                        // comma passes, since the loop ends once the rest of the list is empty.
                        if (!parseUnsigned(item, &h) || h == 0 || h > 1000)
                            return p.fail(e.line, "font heights are pel counts, not '" +
                                                      std::string(item) + "'");
                        f.heights.push_back((int)h);
                        list = comma == std::string_view::npos ? std::string_view()
                                                               : list.substr(comma + 1);
                    }
                }
                if (f.hostFont.empty())
                    return p.fail(e.line, "font '" + e.key + "' needs a host font");
                m->fonts.push_back(std::move(f));
            }
        }
        else if (core::equalNoCase(name, "faults"))
        {
            for (const IniEntry& e : sec.entries)
            {
                core::FaultEntry f;
                std::string_view key = e.key;
                // The first blank ends the call's name and the trimmed rest is the target, which
                // may contain blanks itself. Without a blank the target stays empty, and fault()
                // applies the entry to any target.
                size_t blank = key.find_first_of(" \t");
                f.call = std::string(key.substr(0, blank));
                if (blank != std::string_view::npos)
                    f.target = std::string(core::trim(key.substr(blank)));
                if (!parseSigned(e.value, &f.value))
                    return p.fail(e.line,
                                  "a fault needs a number as its result, not '" + e.value + "'");
                faults->push_back(std::move(f));
            }
        }
        // Other sections are kept for machineValue().
    }
    // Runs after all sections are read, when both the folder and the notready flag of a drive are
    // final.
    for (int d = 0; d < 26; ++d)
    {
        Drive& dr = m->drives[d];
        std::string letter = std::string(1, (char)('A' + d)) + ":";
        if (driveSectionLine[d] && !dr.present)
            return p.fail(driveSectionLine[d],
                          "drive " + letter + " has settings but no folder in [drives]");
        if (!dr.present) continue;
        std::string real, why;
        // The folder is tried for drives marked notready too, to get its real path if there is
        // one. Their failure to open is tolerated, whereas for other drives it is an error
        // reported at the line in [drives].
        int root = core::openDriveFolder(dr.hostDir, &real, &why);
        if (root >= 0 && !dr.notready)
        {
            dr.hostDir = real;
            // The open descriptor passes to a shared HostFd, so copies of the Drive refer to the
            // same one. A notready drive gets no root, and its descriptor is closed again below.
            dr.root = std::make_shared<const HostFd>(root);
        }
        else if (root >= 0)
        {
            dr.hostDir = real;
            ::close(root);
        }
        else if (!dr.notready)
            return p.fail(driveLine[d], "folder " + dr.hostDir + " of drive " + letter + " " + why);
    }
    return true;
}

// An empty HOME counts as unset; the user database comes next, and /tmp is the last resort.
std::string homeDir()
{
    const char* h = ::getenv("HOME");
    if (h && *h) return h;
    struct passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "/tmp";
}

// The default machine: A: is the program's folder, C: a folder of the user's.
std::string writeDefaultMachine(const char* hostArgv0)
{
    // The program's own path is preferred; hostArgv0 stands in when that is empty, and the current
    // directory when there is no argument either.
    std::string prog = core::hostProgramPath();
    std::string a = folderOf(prog.empty() ? core::hostAbsolute(hostArgv0 ? hostArgv0 : ".") : prog);
    const char* xdg = ::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, because the folder would otherwise move with the
    // current directory.
    std::string data = (xdg && xdg[0] == '/') ? std::string(xdg) : homeDir() + "/.local/share";
    std::string c = data + "/quillmate/C";
    if (!core::makeDirs(c, 0755))
        core::fatal("default machine: drive C: folder " + c + " cannot be created (" +
                    std::strerror(errno) + ")");
    std::string text = "; the default machine\n[drives]\nA = " + a + "\nC = " + c + "\n";
    char name[64];
    // The name comes from a hash of the contents, so programs in different folders get separate
    // default machines, while those in one folder share a file.
    std::snprintf(name, sizeof name, "/machine-%016llx.ini",
                  (unsigned long long)core::hash64(text));
    std::string file = core::runtimeBase() + name;
    std::string existing;
    // A file that already holds this exact text is left alone; only a missing or differing one is
    // written.
    if (!(core::hostReadFile(file, &existing) && existing == text) &&
        !core::hostWriteAtomic(file, text))
        core::fatal("default machine: " + file + " cannot be written (" + std::strerror(errno) +
                    ")");
    return file;
}
// Newest change to a run's folder or to a file in it.
time_t lastUse(const std::string& dir)
{
    struct stat st;
    // A folder that cannot be examined counts as last used at time 0, which makes it old for
    // pruneOldRuns().
    time_t newest = ::stat(dir.c_str(), &st) == 0 ? st.st_mtime : 0;
    if (DIR* d = ::opendir(dir.c_str()))
    {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.' && ::stat((dir + "/" + e->d_name).c_str(), &st) == 0 &&
                st.st_mtime > newest)
                newest = st.st_mtime;
        ::closedir(d);
    }
    return newest;
}

// Removes the state of runs that are over: begun before the clock's origin
// (the host has restarted since) or unused for a week.
void pruneOldRuns(const std::string& stateDir)
{
    DIR* d = ::opendir(stateDir.c_str());
    if (!d) return;
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Run folders carry their start as nanoseconds of this same monotonic clock, so both sides
    // must stay in that unit.
    unsigned long long nowNs =
        (unsigned long long)now.tv_sec * 1000000000ull + (unsigned long long)now.tv_nsec;
    time_t weekAgo = ::time(nullptr) - 7 * 24 * 3600;
    // Folders are collected first and removed after the listing is closed, so that the directory
    // does not change while it is being read.
    std::vector<std::string> old;
    while (dirent* e = ::readdir(d))
    {
        std::string_view n = e->d_name;
        if (n.substr(0, 4) != "run-") continue;
        char* end = nullptr;
        errno = 0;
        unsigned long long epoch = std::strtoull(e->d_name + 4, &end, 10);
        // Skips names whose rest is out of range or not purely a number, so only folders of the
        // form run-<number> are ever removed.
        if (errno || !end || *end) continue;
        std::string dir = stateDir + "/" + e->d_name;
        // On a host up for one hour nowNs is about 3600000000000, so a larger epoch must come from
        // before the restart. Smaller ones may also be that old, and the week's limit catches
        // them.
        if (epoch > nowNs || lastUse(dir) < weekAgo) old.push_back(dir);
    }
    ::closedir(d);
    std::error_code ec;
    for (const std::string& dir : old)
        std::filesystem::remove_all(dir, ec);
}

// Removes the state of machines whose machine file is gone (a test's
// temporary machine, most often). Each state folder names its file in
// `machine`; folders without that name are not ours and stay.
void pruneGoneMachines(const std::string& base, const std::string& keep)
{
    DIR* d = ::opendir(base.c_str());
    if (!d) return;
    std::vector<std::string> gone;
    while (dirent* e = ::readdir(d))
    {
        std::string_view n = e->d_name;
        // This is the shape loadMachine() gives state folders, 16 lowercase hex digits; change
        // both together, or old state is no longer found.
        if (n.size() != 16 || n.find_first_not_of("0123456789abcdef") != std::string_view::npos)
            continue;
        std::string dir = base + "/" + e->d_name, file;
        // The caller's own folder is spared whatever its file says. An unreadable or empty
        // `machine` also means the folder stays.
        if (dir == keep || !core::hostReadFile(dir + "/machine", &file) || file.empty()) continue;
        struct stat st;
        // Only a definite "does not exist" leads to removal; a file that is merely unreachable,
        // for instance for lack of permission, keeps its state.
        if (::stat(file.c_str(), &st) != 0 && errno == ENOENT) gone.push_back(dir);
    }
    ::closedir(d);
    std::error_code ec;
    for (const std::string& dir : gone)
        std::filesystem::remove_all(dir, ec);
}
} // namespace

namespace core
{
// Must run before machine(), runStateDir() or machineValue() can give real answers; until then
// they see an empty default state. Failures in reading the file or creating the folders are fatal.
void loadMachine(const char* hostArgv0, bool newRun)
{
    MachineState& st = state();
    const char* env = ::getenv("OS2HOST_MACHINE");
    std::string file = (env && *env) ? hostAbsolute(env) : writeDefaultMachine(hostArgv0);
    // The real path is what gets hashed below, so a symbolic link and its target lead to one state
    // folder. If it cannot be resolved, the path stays as it was.
    std::string real = hostRealPath(file);
    if (!real.empty()) file = real;
    std::string text;
    if (!hostReadFile(file, &text))
        fatal("machine file " + file + ": " +
              (errno == EINVAL ? std::string("is not a file")
                               : "cannot be read (" + std::string(std::strerror(errno)) + ")"));
    Parser p;
    // interpret() runs only when readIni() succeeded, and p.error holds the first problem of
    // whichever failed.
    if (!readIni(p, text, &st.ini) || !interpret(p, file, st.ini, &st.machine, &st.faults))
        fatal("machine file " + file + ", " + p.error);
    st.machine.file = file;
    ::setenv("OS2HOST_MACHINE", file.c_str(), 1);
    mutableSettings().machineFile = file;

    char key[32];
    std::snprintf(key, sizeof key, "/%016llx", (unsigned long long)hash64(file));
    st.machine.stateDir = runtimeBase() + key;
    const char* epoch = ::getenv("OS2HOST_EPOCH");
    // Processes with the same OS2HOST_EPOCH and machine file share this folder, which is how they
    // share a run's state. Without the variable the folder is `run-0`.
    st.runDir = st.machine.stateDir + "/run-" + (epoch ? epoch : "0");
    if (!makeDirs(st.machine.stateDir, 0700))
        fatal("state folder " + st.machine.stateDir + ": cannot be created (" +
              std::strerror(errno) + ")");
    // Names the machine file inside its state folder; pruneGoneMachines() depends on this to tell
    // whether the machine still exists. It is rewritten only when it differs.
    std::string named;
    if (!(hostReadFile(st.machine.stateDir + "/machine", &named) && named == file))
        hostWriteAtomic(st.machine.stateDir + "/machine", file);
    // Pruning is left to the process that begins a run, and it comes before the run's own folder
    // is created below.
    if (newRun)
    {
        pruneGoneMachines(runtimeBase(), st.machine.stateDir);
        pruneOldRuns(st.machine.stateDir);
    }
    if (!makeDirs(st.runDir, 0700))
        fatal("state folder " + st.runDir + ": cannot be created (" + std::strerror(errno) + ")");
}

const std::vector<FaultEntry>& faultEntries()
{
    return state().faults;
}
} // namespace core

const Machine& machine()
{
    return state().machine;
}
// Replaces the size from the machine file in this process's memory only; the file is not changed.
void setScreenSize(int cx, int cy)
{
    state().machine.screenCx = cx;
    state().machine.screenCy = cy;
}
const std::string& runStateDir()
{
    return state().runDir;
}

// Checks and interprets text without touching the process's own machine. Relative drive folders
// are resolved against the folder of file, and they are really opened, so they must exist unless
// marked notready. *out is written only on success, *error only on failure.
bool readMachineText(std::string_view text, const std::string& file, Machine* out, std::string* error)
{
    Parser p;
    std::vector<IniSection> ini;
    std::vector<core::FaultEntry> faults;
    Machine m;
    if (!readIni(p, text, &ini) || !interpret(p, file, ini, &m, &faults))
    {
        if (error) *error = p.error;
        return false;
    }
    m.file = file;
    if (out) *out = std::move(m);
    return true;
}

// Section and key ignore case, and the first match in file order wins, also across sections of the
// same name. A key present with an empty value returns that empty value, not the fallback.
std::string machineValue(std::string_view section, std::string_view key, std::string_view fallback)
{
    for (const IniSection& s : state().ini)
        if (core::equalNoCase(s.name, section))
            for (const IniEntry& e : s.entries)
                if (core::equalNoCase(e.key, key)) return e.value;
    return std::string(fallback);
}

// Returns true when the machine file sets a result for this call; value may be null if only that
// fact matters. The call's name must match in case, the target need not.
bool fault(std::string_view call, std::string_view target, long* value)
{
    const core::FaultEntry* hit = nullptr;
    std::string wanted;
    for (const core::FaultEntry& f : core::faultEntries())
    {
        if (f.call != call) continue;
        if (f.target.empty())
        {
            // The first entry without a target is only provisional: the search goes on, since a
            // later entry naming this target replaces it.
            if (!hit) hit = &f;
            continue;
        }
        // A named target wins over an entry for every call of that name.
        bool same = core::equalNoCase(f.target, target);
        if (!same && !target.empty())
        {
            // The same file by another spelling; it need not exist yet.
            std::string a = fullName(f.target);
            // An empty full name must not count as a match, or two names that both fail to resolve
            // would be taken for the same file.
            same = !a.empty() && core::equalNoCase(a, fullName(target));
        }
        if (same)
        {
            hit = &f;
            break;
        }
    }
    if (!hit) return false;
    // Only a hit is journalled, with the result that was set, so the journal shows which failures
    // were injected.
    journal("fault",
            JsonFields().add("call", call).add("target", target).add("rc", (int64_t)hit->value));
    if (value) *value = hit->value;
    return true;
}

} // namespace os2host
