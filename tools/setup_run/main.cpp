// The main job's run command: installs from the sample disk on a machine,
// tells as it happens what the installation does, and says at the end what
// it installed, all read from the host layer's journal; writes a report to
// look at. The programs themselves print nothing.
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <pwd.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "lx_signature.h"
#include "report.h"
#include "run_log.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace setuprun;

namespace
{
const char kUsage[] = R"(usage: run [options] [-- launcher arguments]

Installs the Tarix software from the sample disk: starts A:\QM20SET.EXE on a
simulated OS/2 machine, tells what the installation does as it happens, and
ends with what it installed.

  --machine FILE     install on the machine of this file (OS2HOST_MACHINE does
                     the same); the sample disk becomes its drive A: unless the
                     file maps A: itself. Default: the default machine, whose
                     drive C: is %C%
  --display MODE     headless (the input script answers the dialogs and every
                     window is saved as a picture) or x11 (windows on the X
                     display; you answer). Default: x11 when DISPLAY is set.
  --input FILE       the input script of a headless run (default %INPUT%)
  --disk FOLDER      install from this folder as drive A: instead of the
                     sample disk (scripts/sample-install.sh --os2 gives it the
                     OS/2 build's programs, which run through the LX loader)
  --fresh            start from an empty drive C: of the default machine (its
                     folder is removed first); not with --machine
  --timeout SECONDS  how long to wait for every program of the run to end
                     (default 300)
  --out FOLDER       where the journal, the snapshots and the report go
                     (default %OUT%)
  --help             show this text and install nothing

Arguments after -- go to QM20SET.EXE (-s: no logo, -f FILE: another script).

Exit codes: 0 installed, 1 failed, 2 bad usage or a bad input script,
3 cancelled by the user.
The run leaves journal.jsonl, the snapshots in snapshots/ and a report to
open in a browser, report.html, in its output folder.
)";

// Every WHAT in TEXT replaced by WITH; the search goes on after each
// replacement, so WITH may hold WHAT.
std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
    return text;
}

// Drive C: of the default machine, found as the host layer finds it: an
// XDG_DATA_HOME that is not absolute is ignored, and without HOME the
// user's home folder comes from the password database.
std::string defaultCDrive()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quillmate/C";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    else
        home = "/tmp";
    return home + "/.local/share/quillmate/C";
}

std::string usage()
{
    return replaced(replaced(replaced(kUsage, "%C%", defaultCDrive()), "%INPUT%", QM_SAMPLE_INPUT), "%OUT%",
                    QM_SAMPLE_OUT);
}

[[noreturn]] void badUsage(const std::string& what)
{
    std::fprintf(stderr, "setup: %s\n\n%s", what.c_str(), usage().c_str());
    std::exit(2);
}

[[noreturn]] void refuse(const std::string& what)
{
    std::fprintf(stderr, "setup: %s\n", what.c_str());
    std::exit(2);
}

void say(const std::string& line)
{
    std::printf("setup: %s\n", line.c_str());
    std::fflush(stdout);
}

std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A line of a machine file without its comment, as the host layer reads it:
// '#' starts a comment line, ';' a comment at the start or after a blank
// (so that a list such as "C:\OS2\DLL;C:\MMOS2\DLL" keeps its separators).
std::string withoutComment(const std::string& line)
{
    std::string t = trim(line);
    if (!t.empty() && t[0] == '#') return {};
    for (size_t i = 0; i < line.size(); i++)
        if (line[i] == ';' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return trim(line.substr(0, i));
    return t;
}

// The drive of a [drives] key ("C" or "C:"), 0 for A:, or -1.
int driveOf(std::string key)
{
    if (key.size() == 2 && key[1] == ':') key.resize(1);
    if (key.size() != 1 || !std::isalpha((unsigned char)key[0])) return -1;
    return std::toupper((unsigned char)key[0]) - 'A';
}

// A machine file's drives, and the file the run uses: the user's own, or a
// copy that adds the sample disk as A: (its relative folders made absolute,
// since the copy lies elsewhere).
struct MachineSetup
{
    DriveMap drives;
    std::string file; // empty: the default machine
};

MachineSetup machineFrom(const std::string& path, const std::string& disk, const std::string& outDir)
{
    std::ifstream in(path);
    if (!in) refuse("machine file " + path + ": cannot be read");
    fs::path base = fs::absolute(path).parent_path();
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    MachineSetup m;
    std::string section;
    int drivesLine = -1;
    for (size_t i = 0; i < lines.size(); i++)
    {
        std::string l = withoutComment(lines[i]);
        if (l.size() > 1 && l.front() == '[' && l.back() == ']')
        {
            section = trim(l.substr(1, l.size() - 2));
            for (char& c : section) c = (char)std::tolower((unsigned char)c);
            if (section == "drives") drivesLine = (int)i;
            continue;
        }
        size_t eq = l.find('=');
        if (section != "drives" || eq == std::string::npos) continue;
        std::string key = trim(l.substr(0, eq)), value = trim(l.substr(eq + 1));
        int drive = driveOf(key);
        if (drive < 0) continue;
        fs::path folder = fs::path(value).is_absolute() ? fs::path(value) : base / value;
        m.drives.folder[drive] = folder.lexically_normal().string();
        lines[i] = key + " = " + folder.lexically_normal().string();
    }
    if (!m.drives.folder[0].empty())
    {
        m.file = fs::absolute(path).string();
        return m;
    }
    m.drives.folder[0] = disk;
    std::string aLine = "A = " + disk;
    if (drivesLine >= 0)
        lines.insert(lines.begin() + drivesLine + 1, aLine);
    else
        lines.insert(lines.begin(), {"[drives]", aLine});
    m.file = outDir + "/machine.ini";
    std::ofstream out(m.file, std::ios::trunc);
    out << "; " << path << " with the sample disk as drive A:, written by the run command\n";
    for (const std::string& l : lines) out << l << "\n";
    if (!out) refuse("cannot write " + m.file);
    return m;
}

// The program file of A:\QM20SET.EXE, whatever the case of its name.
std::string launcherIn(const std::string& folder)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
    {
        std::string n = e.path().filename().string();
        for (char& c : n) c = (char)std::toupper((unsigned char)c);
        if (n == "QM20SET.EXE") return e.path().string();
    }
    return {};
}

// True when the file is an LX executable (the OS/2 build's), which the LX
// loader runs.
bool isLxFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return lx::isLxFile([&in](long at, uint8_t* buf, size_t n) {
        in.clear();
        in.seekg(at);
        in.read((char*)buf, (std::streamsize)n);
        return in.gcount();
    });
}

pid_t startLauncher(const std::string& program, const std::vector<std::string>& args)
{
    std::string exe = program;
    std::vector<std::string> copy = {"./" + fs::path(program).filename().string()};
    if (isLxFile(program))
    {
        const char* set = std::getenv("OS2HOST_LX_LOADER");
        exe = set && *set ? set : QM_LX_LOADER;
        copy.insert(copy.begin(), exe);
    }
    copy.insert(copy.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0)
    {
        // A group of its own, so that the run can be ended whole.
        setpgid(0, 0);
        if (chdir(fs::path(program).parent_path().c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        std::fprintf(stderr, "setup: cannot start %s: %s\n", exe.c_str(), std::strerror(errno));
        _exit(127);
    }
    return pid;
}

// A process that has ended but not been reaped (a zombie, when the
// system's first process does not reap) counts as ended.
bool alive(int pid)
{
    if (kill(pid, 0) != 0 && errno != EPERM) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

// Ends every process of a run: the launcher's group, and each program the
// journal shows running with the group its session leads (a program just
// started by one of them joins that group before it can write its start).
void endProcesses(pid_t launcher, const std::vector<int>& running)
{
    kill(-launcher, SIGKILL);
    for (int pid : running)
    {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
}

std::string indent(const std::string& text, const std::string& by)
{
    return by + replaced(text, "\n", "\n" + by);
}
} // namespace

int main(int argc, char** argv)
{
    std::string machineArg, display, input, disk = QM_SAMPLE_DISK, outDir = QM_SAMPLE_OUT;
    bool fresh = false;
    double timeout = 300;
    std::vector<std::string> launcherArgs;
    for (int i = 1; i < argc; i++)
    {
        std::string a = argv[i];
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) badUsage(std::string(name) + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h")
        {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        else if (a == "--machine")
            machineArg = value("--machine");
        else if (a == "--display")
            display = value("--display");
        else if (a == "--input")
            input = value("--input");
        else if (a == "--disk")
            disk = fs::absolute(value("--disk")).string();
        else if (a == "--fresh")
            fresh = true;
        else if (a == "--out")
            outDir = fs::absolute(value("--out")).string();
        else if (a == "--timeout")
        {
            std::string v = value("--timeout");
            char* end = nullptr;
            timeout = std::strtod(v.c_str(), &end);
            if (!end || *end || !(timeout > 0)) badUsage("--timeout needs a number of seconds, not '" + v + "'");
        }
        else if (a == "--")
        {
            launcherArgs.assign(argv + i + 1, argv + argc);
            break;
        }
        else
            badUsage("unknown option '" + a + "'");
    }

    const char* envMachine = std::getenv("OS2HOST_MACHINE");
    std::string machinePath = !machineArg.empty() ? machineArg : envMachine ? envMachine : "";
    if (fresh && !machinePath.empty())
        badUsage("--fresh empties the default machine's drive C:; it does not go with a machine file (" +
                 machinePath + ")");
    if (display.empty())
    {
        const char* d = std::getenv("OS2HOST_DISPLAY");
        const char* x = std::getenv("DISPLAY");
        display = d && *d ? d : x && *x ? "x11" : "headless";
    }
    if (display != "headless" && display != "x11")
        badUsage("--display is headless or x11, not '" + display + "'");
    if (display == "x11" && !std::getenv("DISPLAY"))
        refuse("the x11 display needs an X server (DISPLAY is not set); --display headless runs without one");
    if (display == "headless" && input.empty())
    {
        const char* e = std::getenv("OS2HOST_INPUT");
        input = e && *e ? e : QM_SAMPLE_INPUT;
    }
    if (!input.empty())
    {
        if (access(input.c_str(), R_OK) != 0) refuse("input script " + input + ": cannot be read");
        input = fs::absolute(input).string();
    }

    fs::create_directories(outDir);
    MachineSetup machine;
    if (machinePath.empty())
    {
        machine.drives.folder[0] = disk;
        machine.drives.folder[2] = defaultCDrive();
        if (fresh)
        {
            say("--fresh: removing " + machine.drives.folder[2] + " (drive C: of the default machine)");
            std::error_code ec;
            fs::remove_all(machine.drives.folder[2], ec);
            if (ec) refuse("cannot remove " + machine.drives.folder[2] + ": " + ec.message());
        }
    }
    else
        machine = machineFrom(machinePath, disk, outDir);
    std::string launcher = launcherIn(machine.drives.folder[0]);
    if (launcher.empty()) refuse("drive A: (" + machine.drives.folder[0] + ") has no QM20SET.EXE");

    std::string journal = outDir + "/journal.jsonl", snapshots = outDir + "/snapshots",
                report = outDir + "/report.html";
    std::error_code ec;
    fs::remove(journal, ec);
    fs::remove(report, ec);
    fs::remove_all(snapshots, ec);
    fs::create_directories(snapshots);
    unsetenv("OS2HOST_EPOCH");
    if (machine.file.empty())
        unsetenv("OS2HOST_MACHINE");
    else
        setenv("OS2HOST_MACHINE", machine.file.c_str(), 1);
    setenv("OS2HOST_JOURNAL", journal.c_str(), 1);
    setenv("OS2HOST_SNAPSHOTS", snapshots.c_str(), 1);
    setenv("OS2HOST_DISPLAY", display.c_str(), 1);
    if (!input.empty())
        setenv("OS2HOST_INPUT", input.c_str(), 1);
    else
        unsetenv("OS2HOST_INPUT");

    say("starting A:\\QM20SET.EXE from " + machine.drives.folder[0] + " (display: " + display +
        (input.empty() ? "" : ", input script " + input) + ", machine: " +
        (machine.file.empty() ? "the default machine" : machine.file) + ")");
    pid_t child = startLauncher(launcher, launcherArgs);
    if (child < 0) refuse(std::string("cannot start the launcher: ") + std::strerror(errno));

    // Follow the journal until every program of the run has ended.
    RunLog log;
    std::ifstream in;
    std::string partial;
    int launcherStatus = -1;
    std::set<int> vanished;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds((int64_t)(timeout * 1000));
    auto readNew = [&] {
        if (!in.is_open()) in.open(journal, std::ios::binary);
        if (!in.is_open()) return;
        in.clear();
        std::string chunk;
        char buf[65536];
        while (in.read(buf, sizeof buf) || in.gcount() > 0) chunk.append(buf, (size_t)in.gcount());
        partial += chunk;
        size_t nl;
        while ((nl = partial.find('\n')) != std::string::npos)
        {
            for (const std::string& p : log.add(partial.substr(0, nl))) say(p);
            partial.erase(0, nl + 1);
        }
    };
    bool timedOut = false;
    for (;;)
    {
        readNew();
        if (launcherStatus < 0)
        {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                launcherStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        bool waiting = launcherStatus < 0;
        for (const Process* p : log.running())
        {
            if (vanished.count(p->pid)) continue;
            if (p->pid != child && !alive(p->pid))
            {
                // Its exit event may be the line just written: look once more.
                readNew();
                if (!p->ended)
                {
                    vanished.insert(p->pid);
                    say(p->module + " (process " + std::to_string(p->pid) + ") ended without its exit event");
                }
                continue;
            }
            waiting = true;
        }
        if (!waiting) break;
        if (std::chrono::steady_clock::now() > deadline)
        {
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    readNew();
    std::vector<std::string> stillRunning;
    if (timedOut)
    {
        for (const Process* p : log.running()) stillRunning.push_back(p->module);
        if (launcherStatus < 0) stillRunning.push_back("QM20SET");
        // A program may start another while the first ones go: end what the
        // journal shows until it shows nothing more alive.
        for (int round = 0; round < 20; round++)
        {
            std::vector<int> pids;
            for (const Process* p : log.running())
                if (alive(p->pid)) pids.push_back(p->pid);
            endProcesses(child, pids);
            if (launcherStatus < 0 && waitpid(child, nullptr, 0) == child) launcherStatus = 128 + SIGKILL;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            readNew();
            bool any = false;
            for (const Process* p : log.running()) any = any || alive(p->pid);
            if (!any) break;
        }
    }

    ReportFacts facts;
    facts.title = "Tarix sample installation";
    facts.journal = journal;
    facts.snapshots = snapshots;
    facts.drives = machine.drives;

    Outcome outcome = log.outcome();
    int code = 1;
    std::string sentence;
    if (timedOut)
    {
        std::string still;
        for (const std::string& m : stillRunning) still += " " + m;
        sentence = "failed: the run did not end within " + std::to_string((int)timeout) + " s (still running:" +
                   still + "; ended)";
    }
    else if (log.processes().empty() && launcherStatus != 0)
    {
        sentence = "failed: QM20SET.EXE stopped at start (status " + std::to_string(launcherStatus) + ")";
        code = launcherStatus == 2 ? 2 : 1;
    }
    else if (outcome == Outcome::BadInput)
    {
        sentence = "stopped: the input script has a mistake (" + log.inputErrors().front() + ")";
        code = 2;
    }
    else if (outcome == Outcome::Installed)
    {
        sentence = "installed";
        code = 0;
    }
    else if (outcome == Outcome::Cancelled)
    {
        sentence = "cancelled by the user (" + log.choices() + "); nothing was installed";
        code = 3;
    }
    else
        sentence = !vanished.empty() ? "failed: a program of the installation ended abnormally"
                                     : "failed: the installation did not complete";
    facts.outcome = "The installation " + (code == 0 ? std::string("completed.") : sentence + ".");
    bool reported = writeReport(log, facts, report);

    std::printf("\n");
    if (code == 0)
    {
        say("installed");
        std::map<std::string, std::vector<std::string>> byFolder;
        std::vector<std::string> order;
        for (const std::string& f : log.installedFiles())
        {
            std::string dir = f.substr(0, f.find_last_of('\\'));
            if (!byFolder.count(dir)) order.push_back(dir);
            byFolder[dir].push_back(f.substr(f.find_last_of('\\') + 1));
        }
        for (const std::string& dir : order)
        {
            std::string names;
            for (const std::string& n : byFolder[dir]) names += (names.empty() ? "" : ", ") + n;
            std::printf("  files       %s (%s): %s\n", dir.c_str(), machine.drives.hostOf(dir).c_str(),
                        names.c_str());
        }
        if (order.empty()) std::printf("  files       none\n");
        std::string devices;
        for (const Device& d : log.devices())
            devices += (devices.empty() ? "" : ", ") + d.name + " (" + d.product + ")";
        std::printf("  devices     %s\n", devices.empty() ? "none" : devices.c_str());
        for (const DesktopObject& o : log.objects())
            std::printf("  object      \"%s\" in %s (handle %lld)\n", o.title.c_str(), o.location.c_str(),
                        (long long)o.handle);
        if (log.objects().empty()) std::printf("  object      none\n");
    }
    else
    {
        std::fprintf(code == 3 ? stdout : stderr, "setup: %s\n", sentence.c_str());
        if (code != 3)
        {
            auto boxes = log.messageBoxes();
            if (!boxes.empty()) std::fprintf(stderr, "  message boxes of the run:\n");
            for (const Seen* b : boxes)
                std::fprintf(stderr, "    %s, \"%s\":\n%s\n", b->module.c_str(), b->title.c_str(),
                             indent(b->text, "      ").c_str());
            auto left = log.leftFiles();
            std::fprintf(stderr, "  left on the drives by this run:%s\n", left.empty() ? " nothing" : "");
            for (const std::string& f : left)
                std::fprintf(stderr, "    %s (%s)\n", f.c_str(), machine.drives.hostOf(f).c_str());
        }
    }
    if (machine.file.empty())
        std::printf("  drive C:    %s (the default machine's; --fresh starts from an empty one)\n",
                    machine.drives.folder[2].c_str());
    std::printf("  journal     %s\n  snapshots   %s (%zu files)\n", journal.c_str(), snapshots.c_str(),
                log.snapshotCount());
    if (reported) std::printf("  report      %s\n", report.c_str());
    return code;
}
