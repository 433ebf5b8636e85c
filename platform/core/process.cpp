// The process: start-up of every program on the machine (the library's
// constructor), its OS/2 argv[0] and raw command line, the `start` and
// `exit` events, and the machine's registry of running modules.
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include "core_internal.h"

namespace os2host
{
namespace
{
struct ProcessState
{
    bool started = false;
    std::atomic<bool> startJournaled{false};
    bool declared = false;
    std::string module;
    std::string programOs2;
    std::string cmdline;
    std::string libDir;
    std::string hostProgram;
    std::vector<std::string> argv;
    std::string registryFile;
    int pid = 0; // the process that started; a forked child is not it
};

ProcessState& proc()
{
    static ProcessState& p = *new ProcessState;
    return p;
}

std::string takeEnv(const char* name, bool* had)
{
    const char* v = ::getenv(name);
    *had = v != nullptr;
    std::string s = v ? v : "";
    // Meant for this program only: a program it starts gets its own.
    ::unsetenv(name);
    return s;
}

std::string fileNameOf(const std::string& path)
{
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Start time of a process in clock ticks since boot, from /proc; 0 when gone
// or a zombie (it has ended; only its parent has not yet collected it).
unsigned long long processStartTime(int pid)
{
    std::string stat;
    if (!core::hostReadFile("/proc/" + std::to_string(pid) + "/stat", &stat)) return 0;
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return 0;
    if (stat[close + 2] == 'Z' || stat[close + 2] == 'X') return 0;
    // Fields after the name: state is field 3, starttime field 22.
    size_t pos = close + 2;
    for (int field = 3; field < 22; ++field)
    {
        pos = stat.find(' ', pos);
        if (pos == std::string::npos) return 0;
        ++pos;
    }
    return std::strtoull(stat.c_str() + pos, nullptr, 10);
}

std::string registryDir()
{
    return machine().stateDir + "/modules";
}

void registerModule()
{
    ProcessState& p = proc();
    if (!core::makeDirs(registryDir(), 0700)) return;
    int pid = ::getpid();
    p.registryFile = registryDir() + "/" + std::to_string(pid);
    std::string text = std::to_string(pid) + " " + std::to_string(processStartTime(pid)) + "\n" +
                       p.module + "\n" + p.programOs2 + "\n";
    core::hostWriteAtomic(p.registryFile, text);
}

void atExit(int status, void*)
{
    ProcessState& p = proc();
    // A child forked to start another program and ending before exec is not
    // this program ending: it neither journals nor touches the registry.
    if (::getpid() != p.pid) return;
    if (!p.registryFile.empty()) ::unlink(p.registryFile.c_str());
    journal("exit", JsonFields().add("code", (int64_t)status));
}

const std::string& findHostProgram(const char* argv0)
{
    ProcessState& p = proc();
    if (!p.hostProgram.empty()) return p.hostProgram;
    std::string exe = core::hostRealPath("/proc/self/exe");
    std::string name = fileNameOf(exe);
    // Started through the dynamic loader or from memory: argv[0] names the file.
    bool loader = name.rfind("ld-", 0) == 0 || name.rfind("memfd:", 0) == 0 || exe.empty();
    if (loader && argv0 && *argv0)
    {
        std::string r = core::hostRealPath(argv0);
        p.hostProgram = r.empty() ? core::hostAbsolute(argv0) : r;
    }
    else
        p.hostProgram = exe;
    return p.hostProgram;
}
} // namespace

namespace core
{
const std::string& hostProgramPath()
{
    return proc().hostProgram;
}

void startProcess(int argc, char** argv)
{
    ProcessState& p = proc();
    bool hadArgv0, hadCmdline;
    std::string os2Argv0 = takeEnv("OS2HOST_ARGV0", &hadArgv0);
    std::string cmdline = takeEnv("OS2HOST_CMDLINE", &hadCmdline);

    if (hadArgv0 && !os2Argv0.empty())
        p.programOs2 = os2Argv0;
    else
    {
        p.programOs2 = os2PathOfHost(p.hostProgram);
        if (p.programOs2.empty()) // outside every drive: the host path is all there is
            p.programOs2 = p.hostProgram.empty() && argc > 0 ? std::string(argv[0]) : p.hostProgram;
    }
    if (hadCmdline)
        p.cmdline = cmdline;
    else
        for (int i = 1; i < argc; ++i)
            p.cmdline += (i > 1 ? " " : "") + std::string(argv[i]);
    p.argv.push_back(p.programOs2);
    for (int i = 1; i < argc; ++i)
        p.argv.emplace_back(argv[i]);
    if (argc > 0 && argv) argv[0] = ::strdup(p.programOs2.c_str()); // lives as long as the process
    p.module = fileNameOf(p.programOs2);
    // A program built with a module name has it from the start: the
    // build's code that declares it runs only after this library's start.
    if (const char* name = (const char*)::dlsym(RTLD_DEFAULT, "Os2ProgramModuleName"); name && *name)
        p.module = name;

    Dl_info info;
    if (::dladdr((void*)&startProcess, &info) && info.dli_fname)
    {
        std::string lib = hostRealPath(info.dli_fname);
        size_t slash = lib.find_last_of('/');
        p.libDir = slash == std::string::npos ? std::string() : lib.substr(0, slash);
    }
    p.pid = ::getpid();
    p.started = true;
}

bool startJournaled()
{
    return proc().startJournaled;
}

void journalStartOnce()
{
    ProcessState& p = proc();
    if (!p.started || ::getpid() != p.pid || p.startJournaled.exchange(true)) return;
    journal("start", JsonFields().addStrings("argv", p.argv).add("cmdline", p.cmdline));
}
} // namespace core

const std::string& moduleName()
{
    return proc().module;
}
const std::string& programPathOs2()
{
    return proc().programOs2;
}
const std::string& rawCommandLine()
{
    return proc().cmdline;
}
const std::string& layerLibDir()
{
    return proc().libDir;
}

void declareModule(const char* name)
{
    ProcessState& p = proc();
    if (!name || !*name) return;
    p.module = name;
    p.declared = true;
    registerModule();
    core::journalStartOnce();
}

bool findRunningModule(std::string_view name, RunningModule* out)
{
    DIR* d = ::opendir(registryDir().c_str());
    if (!d) return false;
    bool found = false;
    unsigned long long bestStart = 0;
    while (dirent* e = ::readdir(d))
    {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::string file = registryDir() + "/" + e->d_name;
        std::string text;
        if (!core::hostReadFile(file, &text)) continue;
        int pid = 0;
        unsigned long long start = 0;
        size_t nl1 = text.find('\n'),
               nl2 = nl1 == std::string::npos ? nl1 : text.find('\n', nl1 + 1);
        if (std::sscanf(text.c_str(), "%d %llu", &pid, &start) != 2 || nl2 == std::string::npos)
            continue;
        std::string mod = text.substr(nl1 + 1, nl2 - nl1 - 1);
        size_t nl3 = text.find('\n', nl2 + 1);
        std::string path =
            text.substr(nl2 + 1, nl3 == std::string::npos ? std::string::npos : nl3 - nl2 - 1);
        // A process that has ended (or whose number now belongs to another) drops out.
        bool alive =
            (::kill(pid, 0) == 0 || errno == EPERM) && processStartTime(pid) == start && start != 0;
        if (!alive)
        {
            ::unlink(file.c_str());
            continue;
        }
        if (!core::equalNoCase(mod, name)) continue;
        if (!found || start < bestStart)
        {
            found = true;
            bestStart = start;
            if (out)
            {
                out->name = mod;
                out->os2Path = path;
                out->pid = pid;
            }
        }
    }
    ::closedir(d);
    return found;
}

} // namespace os2host

void Os2DeclareModule(const char* name)
{
    os2host::declareModule(name);
}

// Runs before any program code: the machine, the settings and this
// process's OS/2 identity are in place before main and before the other
// libraries of the layer start. glibc passes the program's arguments to
// constructors of shared objects.
__attribute__((constructor(101))) static void os2coreStart(int argc, char** argv, char** /*envp*/)
{
    using namespace os2host::core;
    using namespace os2host;
    readSettings();
    bool newRun = startClock();
    findHostProgram(argc > 0 && argv ? argv[0] : nullptr);
    loadMachine(argc > 0 && argv ? argv[0] : nullptr, newRun);
    openJournal();
    startProcess(argc, argv);
    initCurrentDirs();
    ::on_exit(atExit, nullptr);
    // Every process checks (the first of a run is the one that matters):
    // a few lines, and a bad one stops the run before any window opens.
    checkInputScript();
}
