// Sessions: DosStartSession starts a program as a real, independent process
// (its own session, not waited for, never left a zombie) that shares the
// machine, its clock and its journal. The file is run by its contents, so
// an OS/2 program needs no execute bit: it is copied into an anonymous
// memory file and executed from there.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <vector>

#include "argsplit.h"
#include "dos_internal.h"

extern char** environ;

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace dos
{
namespace
{
// The OS/2 record's layout: which fields the caller's Length covers.
constexpr USHORT kThroughTermQ = 24;
constexpr USHORT kThroughEnvironment = 28;
constexpr USHORT kThroughSessionType = 32;

std::string textOf(const void* p) { return p ? std::string((const char*)p) : std::string(); }

bool setVar(std::vector<std::string>* env, std::string_view key, std::string_view value)
{
    std::string prefix = std::string(key) + "=";
    for (std::string& e : *env)
        if (e.compare(0, prefix.size(), prefix) == 0) {
            e = prefix + std::string(value);
            return true;
        }
    env->push_back(prefix + std::string(value));
    return false;
}

APIRET rcOfExecErrno(int err)
{
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case E2BIG:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_BAD_EXE_FORMAT;
    }
}

// Copies the program into a memory file; -1 on failure with *rc set.
int programImage(const std::string& host, std::string_view name, APIRET* rc)
{
    int in = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *rc = rcOfErrno(errno);
        return -1;
    }
    char magic[4] = {};
    if (pread(in, magic, 4, 0) != 4 || std::memcmp(magic, "\x7f" "ELF", 4) != 0) {
        close(in);
        *rc = ERROR_BAD_EXE_FORMAT;
        return -1;
    }
    int mem = memfd_create(std::string(name).c_str(), MFD_CLOEXEC);
    if (mem < 0) {
        close(in);
        *rc = ERROR_NOT_ENOUGH_MEMORY;
        return -1;
    }
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t r = read(in, buf.data(), buf.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            if (r < 0) {
                close(in);
                close(mem);
                *rc = ERROR_READ_FAULT;
                return -1;
            }
            break;
        }
        for (ssize_t done = 0; done < r;) {
            ssize_t w = write(mem, buf.data() + done, (size_t)(r - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                close(in);
                close(mem);
                *rc = ERROR_NOT_ENOUGH_MEMORY;
                return -1;
            }
            done += w;
        }
    }
    close(in);
    return mem;
}

// Starts the image as a grandchild in a session of its own; its pid goes to
// *pid. The intermediate child ends at once and is reaped here, so the
// program belongs to no one and leaves no zombie behind.
APIRET launch(int image, const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& cwd, const std::function<void()>& announce, int* pid)
{
    std::vector<char*> av, ev;
    for (const std::string& a : argv)
        av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    for (const std::string& e : env)
        ev.push_back(const_cast<char*>(e.c_str()));
    ev.push_back(nullptr);
    // `report` brings back the program's pid and an exec failure; `go`
    // holds the program back until the starter has announced it, so that
    // the journal shows the session before anything the program does.
    int report[2], go[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return ERROR_TOO_MANY_OPEN_FILES;
    if (pipe2(go, O_CLOEXEC) != 0) {
        close(report[0]);
        close(report[1]);
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    pid_t middle = fork();
    if (middle < 0) {
        for (int fd : {report[0], report[1], go[0], go[1]})
            close(fd);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (middle == 0) {
        setsid();
        pid_t child = fork();
        if (child == 0) {
            close(go[1]);
            char signal = 0;
            while (read(go[0], &signal, 1) < 0 && errno == EINTR) {
            }
            if (signal != 'g')
                _exit(0); // the starter gave up
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            int devnull = open("/dev/null", O_RDONLY);
            if (devnull >= 0) {
                dup2(devnull, 0);
                if (devnull > 2)
                    close(devnull);
            }
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
                // The program starts where it can; its drives are unaffected.
            }
            // Nothing of the starter's but the standard handles goes along.
            syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
            fexecve(image, av.data(), ev.data());
            int err = errno;
            (void)!write(report[1], &err, sizeof err);
            _exit(127);
        }
        int value = child > 0 ? (int)child : -1;
        (void)!write(report[1], &value, sizeof value);
        _exit(0);
    }
    close(report[1]);
    close(go[0]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int child = -1, err = 0;
    ssize_t got;
    while ((got = read(report[0], &child, sizeof child)) < 0 && errno == EINTR) {
    }
    APIRET rc = NO_ERROR;
    if (got != (ssize_t)sizeof child || child <= 0)
        rc = ERROR_NOT_ENOUGH_MEMORY;
    else {
        announce();
        (void)!write(go[1], "g", 1);
        close(go[1]);
        go[1] = -1;
        // The report pipe closes on exec; anything written means exec failed.
        while ((got = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
        }
        if (got == (ssize_t)sizeof err)
            rc = rcOfExecErrno(err);
    }
    if (go[1] >= 0)
        close(go[1]);
    close(report[0]);
    *pid = child;
    return rc;
}

APIRET startSession(const STARTDATA& sd, USHORT length, const std::string& program,
                    const std::function<void()>& announce, ULONG* sid, PID* pidOut)
{
    if (length < kThroughTermQ)
        return ERROR_SMG_INVALID_DATA_LENGTH;
    if (sd.Related > SSF_RELATED_CHILD)
        return ERROR_SMG_INVALID_RELATED_OPT;
    ULONG type = length >= kThroughSessionType ? sd.SessionType : SSF_TYPE_DEFAULT;
    if (type > SSF_TYPE_WINDOWEDVDM)
        return ERROR_SMG_INVALID_PROGRAM_TYPE;
    if (program.empty())
        return ERROR_INVALID_PARAMETER;
    os2host::ResolvedPath r;
    APIRET rc = os2host::resolvePath(program, &r);
    if (rc != NO_ERROR)
        return driveFailure(driveOfPath(program), rc);
    if (!r.exists)
        return ERROR_FILE_NOT_FOUND;
    if (r.isDir)
        return ERROR_ACCESS_DENIED;
    std::string name = r.os2.substr(r.os2.find_last_of('\\') + 1);
    int image = programImage(r.host, name, &rc);
    if (image < 0)
        return rc;

    std::string inputs = textOf(sd.PgmInputs);
    std::vector<std::string> argv = splitArguments(inputs, os2host::settings().codePage);
    argv.insert(argv.begin(), r.os2);

    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        env.push_back(*e);
    if (length >= kThroughEnvironment && sd.Environment) {
        // An OS/2 environment block: "NAME=value" strings, an empty one ends it.
        for (const char* p = (const char*)sd.Environment; *p; p += std::strlen(p) + 1) {
            std::string_view kv(p);
            size_t eq = kv.find('=');
            if (eq != std::string_view::npos && eq > 0)
                setVar(&env, kv.substr(0, eq), kv.substr(eq + 1));
        }
    }
    setVar(&env, "OS2HOST_MACHINE", os2host::settings().machineFile);
    if (const char* epoch = getenv("OS2HOST_EPOCH"))
        setVar(&env, "OS2HOST_EPOCH", epoch);
    setVar(&env, "OS2HOST_ARGV0", r.os2);
    setVar(&env, "OS2HOST_CMDLINE", inputs);
    std::string libs = os2host::layerLibDir();
    // The layer's folder first, once, however long the chain of programs.
    if (const char* old = getenv("LD_LIBRARY_PATH"); old && *old) {
        std::string_view rest(old);
        if (rest == libs || rest.substr(0, libs.size() + 1) == libs + ":")
            libs = rest;
        else
            libs += ":" + std::string(rest);
    }
    setVar(&env, "LD_LIBRARY_PATH", libs);

    std::string cwd;
    int drive = os2host::currentDrive();
    os2host::ResolvedPath here;
    if (os2host::resolvePath(driveName(drive) + "\\" + os2host::currentDirOf(drive), &here) == NO_ERROR &&
        here.exists)
        cwd = here.host;

    int pid = 0;
    rc = launch(image, argv, env, cwd, announce, &pid);
    close(image);
    if (rc != NO_ERROR)
        return rc;
    if (sid)
        *sid = (ULONG)pid;
    if (pidOut)
        *pidOut = (PID)pid;
    return NO_ERROR;
}
} // namespace
} // namespace dos

OS2API APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid)
{
    if (!psd)
        return ERROR_INVALID_PARAMETER;
    USHORT length = psd->Length;
    std::string program = dos::textOf(psd->PgmName);
    // The name may come with trailing blanks; they are not part of it.
    while (!program.empty() && program.back() == ' ')
        program.pop_back();
    // A fault names the program as the machine knows it.
    os2host::ResolvedPath r;
    std::string target = os2host::resolvePath(program, &r) == NO_ERROR ? r.os2 : program;
    auto journalSession = [&](APIRET rc) {
        os2host::JsonFields f;
        f.add("title", (const char*)psd->PgmTitle)
            .add("program", (const char*)psd->PgmName)
            .add("inputs", (const char*)psd->PgmInputs)
            .add("type", length >= 32 ? (int)psd->SessionType : 0)
            .add("related", (int)psd->Related)
            .add("rc", rc);
        os2host::journal("session", f);
    };
    // A started program is journaled before it runs; should its start fail
    // after all (the host refusing to run it), a second event tells so.
    bool announced = false;
    APIRET rc;
    if (!dos::faulted("DosStartSession", target, &rc))
        rc = dos::startSession(*psd, length, program, [&] { journalSession(NO_ERROR); announced = true; },
                               pidSession, ppid);
    if (!announced || rc != NO_ERROR)
        journalSession(rc);
    return rc;
}
