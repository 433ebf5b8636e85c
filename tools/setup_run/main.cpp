// The main job's run command: installs from the sample disk on a machine,
// tells as it happens what the installation does, and says at the end what
// it installed, all read from the host layer's journal; writes a report to
// look at. The programs themselves print nothing.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "countdown.h"
#include "error_relay.h"
#include "machine_setup.h"
#include "report.h"
#include "run_log.h"
#include "text.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace setuprun;

namespace
{
// %C%, %INPUT% and %OUT% are marks that usage() fills in, so the text must not be printed as it
// stands. A new mark needs its own replacement there.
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
  --fresh            start from an empty drive C: of the default machine (its
                     folder is removed first); not with --machine
  --timeout SECONDS  how long to wait for every program of the run to end
                     (default 300)
  --out FOLDER       where the journal, the snapshots and the report go
                     (default %OUT%)
  --help             show this text and install nothing

Arguments after -- go to QM20SET.EXE (-s: no logo, -f FILE: another script).

The run says what it waits for (the logo's minimum time, the launcher's
15-second timer, which it keeps after the work is done) and counts it down
on a terminal. For a trial run the machine's clock, and every wait with it,
can run faster: OS2HOST_CLOCK_SCALE=10 makes it ten times as fast.

Exit codes: 0 installed, 1 failed, 2 bad usage, a bad machine file or a bad
input script, 3 cancelled (by the user, the input script, or by default when
the input script had no line left).
The run leaves journal.jsonl, the snapshots in snapshots/ and a report to
open in a browser, report.html, in its output folder.
)";

std::string usage()
{
    return replaced(replaced(replaced(kUsage, "%C%", defaultCDrive()), "%INPUT%", QM_SAMPLE_INPUT), "%OUT%",
                    QM_SAMPLE_OUT);
}

// For mistakes on the command line itself: the message is followed by the whole usage text. It
// does not return, so callers need no path after it.
[[noreturn]] void badUsage(const std::string& what)
{
    std::fprintf(stderr, "setup: %s\n\n%s", what.c_str(), usage().c_str());
    std::exit(2);
}

// For a command line that is well formed but cannot be carried out, such as an unreadable input
// script or a drive A: without the launcher. The exit code is the same 2, without the usage text.
[[noreturn]] void refuse(const std::string& what)
{
    std::fprintf(stderr, "setup: %s\n", what.c_str());
    std::exit(2);
}

// Shared by say() and the loop in main: the loop starts and ticks it, and say() clears it before
// printing, so that a message does not land on the line of a running count.
Countdown countdown(stdout);

void say(const std::string& line)
{
    countdown.clear();
    std::printf("setup: %s\n", line.c_str());
    std::fflush(stdout);
}

// The machine clock's speed, as the host layer reads it (a bad value stops
// the launcher at start).
double clockScale()
{
    // An unset or empty variable leaves `end` null and gives 1. Text after the number also gives
    // 1, and so does a scale that is not above zero: "10" gives 10, while "10x", "0" and "-2" give
    // 1. The result is therefore always positive, and main can divide by it.
    const char* v = std::getenv("OS2HOST_CLOCK_SCALE");
    char* end = nullptr;
    double scale = v && *v ? std::strtod(v, &end) : 1;
    return end && *end ? 1 : scale > 0 ? scale : 1;
}

std::string secondsText(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", ms / 1000);
    return text;
}

// The program file of A:\QM20SET.EXE, whatever the case of its name.
std::string launcherIn(const std::string& folder)
{
    // With the error code, a folder that cannot be opened gives an empty listing instead of an
    // exception. The result is then the same empty string as for a folder without the launcher,
    // which main refuses.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
    {
        std::string n = e.path().filename().string();
        for (char& c : n) c = (char)std::toupper((unsigned char)c);
        if (n == "QM20SET.EXE") return e.path().string();
    }
    return {};
}

// Starts the launcher with its standard error (and that of every program it
// starts) on `errFd`.
pid_t startLauncher(const std::string& program, const std::vector<std::string>& args, int errFd)
{
    // In the parent this returns at once with the child's pid, or -1 when no process could be
    // made, which main checks. The branch below runs in the child and leaves it only through execv
    // or _exit.
    pid_t pid = fork();
    if (pid == 0)
    {
        // A group of its own, so that the run can be ended whole.
        setpgid(0, 0);
        // The copy on descriptor 2 does not inherit the close-on-exec flag of the pipe, so it
        // survives execv and passes to the programs that the launcher starts.
        dup2(errFd, 2);
        close(errFd);
        // The launcher runs in its own folder, with "./" and its file name as its first argument.
        // `program` must be an absolute path, since execv below uses it after the folder has
        // changed.
        if (chdir(fs::path(program).parent_path().c_str()) != 0) _exit(127);
        std::vector<std::string> copy = {"./" + fs::path(program).filename().string()};
        copy.insert(copy.end(), args.begin(), args.end());
        // These pointers lead into the strings of `copy`, which must not change or go away before
        // execv. The closing null pointer marks the end of the list for execv.
        std::vector<char*> argv;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. Descriptor 2 is the pipe by now, so the message arrives
        // at the parent's relay like any other line. _exit then skips the parent's exit handlers
        // and unflushed output, both of which fork has duplicated.
        std::fprintf(stderr, "setup: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
        _exit(127);
    }
    return pid;
}

// A process that has ended but not been reaped (a zombie, when the
// system's first process does not reap) counts as ended.
bool alive(int pid)
{
    // Signal 0 sends nothing and only asks whether the pid exists. EPERM means that it exists but
    // belongs to somebody else, so it still counts as alive.
    if (kill(pid, 0) != 0 && errno != EPERM) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The state letter stands two characters after the parenthesis that closes the program name.
    // The name may contain parentheses itself, so the last one is taken: in "41 (a) b) Z 1" the
    // letter is Z. Where the line cannot be read or is too short, the answer from kill stands.
    size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

// Ends every process of a run: the launcher's group, and each program the
// journal shows running with the group its session leads (a program just
// started by one of them joins that group before it can write its start).
void endProcesses(pid_t launcher, const std::vector<int>& running)
{
    // A negative pid addresses a whole process group. The launcher leads its group because the
    // child called setpgid before execv. For the others both forms are sent, since a program that
    // leads no group is reached only by its own pid. A kill that finds nothing fails without
    // effect.
    kill(-launcher, SIGKILL);
    for (int pid : running)
    {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
}

std::string indent(const std::string& text, const std::string& by)
{
    // The replacement indents what follows a newline, so the first line needs its own prefix.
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
        // Takes the next argument as the option's value and moves `i` past it, so that the loop
        // does not read the value as an option. It must be called at most once for an option.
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
        else if (a == "--fresh")
            fresh = true;
        else if (a == "--out")
            outDir = fs::absolute(value("--out")).string();
        else if (a == "--timeout")
        {
            std::string v = value("--timeout");
            char* end = nullptr;
            timeout = std::strtod(v.c_str(), &end);
            // The whole value must be a number: "30s" stops at the s and is refused. An empty
            // value parses as 0 and falls to the last test, which is written as a negation so that
            // "nan" is refused too.
            if (!end || *end || !(timeout > 0)) badUsage("--timeout needs a number of seconds, not '" + v + "'");
        }
        else if (a == "--")
        {
            // What follows is passed on unread, even words that are also options of this command:
            // in "--fresh -- -s --out" the launcher gets "-s" and "--out".
            launcherArgs.assign(argv + i + 1, argv + argc);
            break;
        }
        else
            badUsage("unknown option '" + a + "'");
    }

    const char* envMachine = std::getenv("OS2HOST_MACHINE");
    // The option wins over the environment. An empty path, also from a variable that is set but
    // empty, means the default machine from here on.
    std::string machinePath = !machineArg.empty() ? machineArg : envMachine ? envMachine : "";
    if (fresh && !machinePath.empty())
        badUsage("--fresh empties the default machine's drive C:; it does not go with a machine file (" +
                 machinePath + ")");
    if (display.empty())
    {
        const char* d = std::getenv("OS2HOST_DISPLAY");
        const char* x = std::getenv("DISPLAY");
        // The order is --display, then OS2HOST_DISPLAY, then x11 if DISPLAY is set and not empty,
        // else headless. A value from the environment passes the same check below as one from the
        // command line.
        display = d && *d ? d : x && *x ? "x11" : "headless";
    }
    if (display != "headless" && display != "x11")
        badUsage("--display is headless or x11, not '" + display + "'");
    if (display == "x11" && !std::getenv("DISPLAY"))
        refuse("the x11 display needs an X server (DISPLAY is not set); --display headless runs without one");
    // Only a headless run falls back on a script. With x11 an input script is used only when
    // --input names it, and OS2HOST_INPUT is removed from the environment below otherwise.
    if (display == "headless" && input.empty())
    {
        const char* e = std::getenv("OS2HOST_INPUT");
        input = e && *e ? e : QM_SAMPLE_INPUT;
    }
    if (!input.empty())
    {
        if (access(input.c_str(), R_OK) != 0) refuse("input script " + input + ": cannot be read");
        // Made absolute because the launcher changes to its own folder before it starts, where a
        // relative path would lead elsewhere.
        input = fs::absolute(input).string();
    }

    // The folder must exist before machineFrom runs, which may write its copy of the machine file
    // there.
    fs::create_directories(outDir);
    MachineSetup machine;
    if (machinePath.empty())
    {
        // Drives are indexed by letter: 0 is A: and 2 is C:.
        machine.drives.folder[0] = disk;
        machine.drives.folder[2] = defaultCDrive();
        if (fresh)
        {
            say("--fresh: removing " + machine.drives.folder[2] + " (drive C: of the default machine)");
            std::error_code ec;
            fs::remove_all(machine.drives.folder[2], ec);
            // A folder that does not exist is no error for remove_all, so --fresh also works on a
            // first run. Anything else stops here, before the launcher could install on a
            // half-emptied drive.
            if (ec) refuse("cannot remove " + machine.drives.folder[2] + ": " + ec.message());
        }
    }
    else if (std::string error; !machineFrom(machinePath, disk, outDir, &machine, &error))
        refuse(error);
    // Looked up through the drive map rather than `disk`, since a machine file may map A: to a
    // folder of its own.
    std::string launcher = launcherIn(machine.drives.folder[0]);
    if (launcher.empty()) refuse("drive A: (" + machine.drives.folder[0] + ") has no QM20SET.EXE");

    std::string journal = outDir + "/journal.jsonl", snapshots = outDir + "/snapshots",
                report = outDir + "/report.html";
    std::error_code ec;
    // The results of an earlier run must go before the launcher starts: the loop below opens the
    // journal as soon as it exists and would take old events for this run's. Errors are ignored
    // here, as the files need not exist.
    fs::remove(journal, ec);
    fs::remove(report, ec);
    fs::remove_all(snapshots, ec);
    fs::create_directories(snapshots);
    unsetenv("OS2HOST_EPOCH");
    // The launcher inherits this environment, so it must be complete before the fork. A setting
    // that this run does not use is removed rather than left, or a value from the caller's shell
    // would reach the launcher although the messages say otherwise.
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
        (machine.file.empty()  ? "the default machine"
         : machine.copied() ? machine.userFile + " with the sample disk as drive A:"
                            : machine.userFile) +
        ")");
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) refuse(std::string("cannot make a pipe: ") + std::strerror(errno));
    std::vector<std::pair<std::string, std::string>> renames;
    if (machine.copied())
    {
        // The host layer names the machine file by its real path.
        std::error_code ec;
        fs::path real = fs::canonical(machine.file, ec);
        if (!ec && real != machine.file) renames.push_back({"machine file " + real.string(), "machine file " + machine.userFile});
        // The path as given is added as well, after the real one if that differs. With an output
        // folder /tmp/out that is a link to /data/out, lines that name either
        // /data/out/machine.ini or /tmp/out/machine.ini come out with the user's file.
        renames.push_back({"machine file " + machine.file, "machine file " + machine.userFile});
    }
    ErrorRelay relay(errPipe[0], renames);
    pid_t child = startLauncher(launcher, launcherArgs, errPipe[1]);
    // The child has its own copy. While this one stayed open, the pipe could not reach its end
    // even after every program had finished.
    close(errPipe[1]);
    if (child < 0) refuse(std::string("cannot start the launcher: ") + std::strerror(errno));

    // Follow the journal until every program of the run has ended.
    RunLog log;
    const double scale = clockScale();
    std::ifstream in;
    std::string partial;
    // Stays -1 until the launcher has been reaped; real statuses are 0 or more. The tests for a
    // negative value below all ask whether it still has to be waited for.
    int launcherStatus = -1;
    std::set<int> vanished;
    // The limit counts real seconds: the machine's clock scale shortens the waits but not this.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds((int64_t)(timeout * 1000));
    // Takes in whatever has arrived on both channels, the error pipe and the journal, without
    // blocking. It is called again wherever a decision depends on the latest events, and it may
    // add processes to the log, so pointers into the log should not be held across it.
    auto readNew = [&] {
        relay.poll();
        // The journal appears only when a program first writes to it, so opening is tried again on
        // each call until it succeeds.
        if (!in.is_open()) in.open(journal, std::ios::binary);
        if (!in.is_open()) return;
        // The previous call stopped at the end of the file and left the stream in a failed state.
        // Clearing that lets reading go on from the same place with what has been appended since.
        in.clear();
        std::string chunk;
        char buf[65536];
        while (in.read(buf, sizeof buf) || in.gcount() > 0) chunk.append(buf, (size_t)in.gcount());
        // The last line may be only half written. It waits here until its newline arrives, so that
        // the log gets whole events.
        partial += chunk;
        size_t nl;
        while ((nl = partial.find('\n')) != std::string::npos)
        {
            for (const std::string& p : log.add(partial.substr(0, nl))) say(p);
            partial.erase(0, nl + 1);
            // What the run waits for now, in real time, counted down on a terminal.
            if (Wait w; log.takeWait(&w) && w.until > w.from)
            {
                // The wait is in milliseconds of the machine's clock: 15000 at a scale of 10
                // becomes 1500, announced as "1.5 s".
                double ms = (double)(w.until - w.from) / scale;
                say("waiting " + secondsText(ms) + " for " + w.what);
                countdown.start(std::chrono::steady_clock::now() + std::chrono::milliseconds((int64_t)ms));
            }
        }
    };
    bool timedOut = false;
    for (;;)
    {
        readNew();
        if (launcherStatus < 0)
        {
            int status = 0;
            // Does not block: 0 means that the launcher still runs. A death by signal is stored as
            // 128 plus the signal number, so SIGKILL gives 137, apart from small exit codes.
            if (waitpid(child, &status, WNOHANG) == child)
                launcherStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        bool waiting = launcherStatus < 0, othersRun = false;
        // By pid: reading the journal again adds processes to the log.
        std::vector<int> pids;
        for (const Process* p : log.running()) pids.push_back(p->pid);
        for (int pid : pids)
        {
            // A program already reported as vanished stays in the log's running list, as its exit
            // event never came. Skipping it keeps it from holding up the end of the run and from
            // being reported twice.
            if (vanished.count(pid)) continue;
            if (pid != child && !alive(pid))
            {
                // Its exit event may be the line just written: look once more.
                readNew();
                // Looked up afresh by pid because readNew may have changed the log. If the exit
                // event has arrived in the meantime, nothing is reported; in both cases the
                // program no longer keeps the loop waiting.
                if (const Process* p = log.find(pid); p && !p->ended)
                {
                    vanished.insert(pid);
                    say(p->module + " (process " + std::to_string(pid) + ") ended without its exit event");
                }
                continue;
            }
            waiting = true;
            othersRun = othersRun || pid != child;
        }
        // After a mistake in the input script the run ends as soon as the
        // installation has wound down (the deleter has removed the payload),
        // without the launcher's wait for its timer.
        if (waiting && !othersRun && launcherStatus < 0 && !log.inputErrors().empty())
        {
            // The group goes first, then the blocking waitpid is sure to return soon. The journal
            // is read once more before the launcher is marked as ended by the run, so that its
            // last events are in the log by then.
            kill(-child, SIGKILL);
            if (waitpid(child, nullptr, 0) == child) launcherStatus = 128 + SIGKILL;
            readNew();
            log.endedByRun(child);
            break;
        }
        if (!waiting) break;
        countdown.tick();
        // Tested after the checks for the end, so a run that finishes in the very round in which
        // the time runs out still counts as finished.
        if (std::chrono::steady_clock::now() > deadline)
        {
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Events may have been written after the last reading in the loop. They have to be in the log
    // before the outcome is worked out.
    readNew();
    relay.finish();
    countdown.clear();
    std::vector<std::string> stillRunning;
    if (timedOut)
    {
        // The names are collected before anything is killed, for the sentence that reports the
        // timeout.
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
    std::vector<std::string> said; // the host layer's lines that the sentence says
    // The order matters: a timeout comes before anything the log says, since the run was cut
    // short. Then comes a launcher that failed before the journal showed a process, and only then
    // the outcome read from the log. `code` stays 1 unless a branch changes it.
    if (timedOut)
    {
        std::string still;
        for (const std::string& m : stillRunning) still += " " + m;
        sentence = "failed: the run did not end within " + std::to_string((int)timeout) + " s (still running:" +
                   still + "; ended)";
    }
    else if (log.processes().empty() && launcherStatus != 0)
    {
        // The host layer refused it (a setting, the machine file): its one
        // line says why.
        sentence = relay.hostLines().empty()
                       ? "failed: QM20SET.EXE stopped at start (status " + std::to_string(launcherStatus) + ")"
                       : "stopped: " + relay.hostLines().front();
        said.push_back(relay.hostLines().empty() ? "" : relay.hostLines().front());
        // Status 2 is passed on as this command's own 2. Others become 1, for example the 127 of a
        // launcher that could not be executed.
        code = launcherStatus == 2 ? 2 : 1;
    }
    else if (outcome == Outcome::BadInput)
    {
        sentence = "stopped: " + log.inputErrors().front();
        said = log.inputErrors();
        code = 2;
    }
    else if (outcome == Outcome::Installed)
    {
        sentence = "installed";
        code = 0;
    }
    else if (outcome == Outcome::Cancelled)
    {
        // The options dialog's answer says who cancelled.
        const Seen* d = log.optionsDialog();
        // Without an options dialog `by` is empty and the last form is chosen, so `d` is read only
        // where it is known to be set.
        std::string by = d ? d->by : "", choices = log.choices();
        sentence = by == "default" ? "cancelled by default: the input script had no line left for the options "
                                     "dialog (" + choices + ")"
                   : by == "script" ? "cancelled by the input script (" + choices + ", line " +
                                          std::to_string(d->inputLine) + ")"
                   : by == "user"   ? "cancelled by the user (" + choices + ")"
                                    : "cancelled (" + choices + ")";
        sentence += "; nothing was installed";
        code = 3;
    }
    else
        sentence = "failed: " + log.failureReason(std::vector<int>(vanished.begin(), vanished.end()));
    // Turns the sentence into prose for the report: "failed: x" becomes "The installation failed:
    // x.", while "cancelled by the user (...)" becomes "The installation was cancelled by the user
    // (...).".
    facts.outcome = code == 0                               ? "The installation completed."
                    : sentence.rfind("failed: ", 0) == 0 ? "The installation " + sentence + "."
                                                         : "The installation was " + sentence + ".";
    // A report that cannot be written does not change the exit code; its line is just missing from
    // the list at the end.
    bool reported = writeReport(log, facts, report);

    std::printf("\n");
    if (code == 0)
    {
        say("installed");
        std::map<std::string, std::vector<std::string>> byFolder;
        std::vector<std::string> order;
        for (const std::string& f : log.installedFiles())
        {
            // Splits at the last backslash: C:\APP\A.DLL goes under C:\APP as A.DLL. `order`
            // remembers the folders as they first appear, since the map would sort them by name.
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
        // Prints the held lines that the closing sentence does not already contain, with the
        // prefix that the relay took off put back.
        for (const std::string& l : relay.hostLines())
            if (std::find(said.begin(), said.end(), l) == said.end()) std::fprintf(stderr, "os2host: %s\n", l.c_str());
        // A cancelled run is a regular result and goes to standard output; failures and bad input
        // go to standard error.
        std::fprintf(code == 3 ? stdout : stderr, "setup: %s\n", sentence.c_str());
        if (code != 3)
        {
            auto boxes = log.messageBoxes();
            if (!boxes.empty()) std::fprintf(stderr, "  message boxes of the run:\n");
            for (const Seen* b : boxes)
                std::fprintf(stderr, "    %s, \"%s\":\n%s\n", b->module.c_str(), b->title.c_str(),
                             indent(b->text, "      ").c_str());
            auto left = log.leftFiles();
            // After a failure the heading appears even with no files, to say "nothing" outright.
            // After bad input it appears only if something was left.
            if (code == 1 || !left.empty())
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
