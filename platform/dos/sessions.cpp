// Sessions and child processes: DosStartSession starts a program as a real,
// independent process (its own session, not waited for, never left a
// zombie); DosExecPgm starts one as the caller's child, whose end
// DosWaitChild waits for. Both share the machine, its clock and its
// journal, and hand the starter's inheritable handles on (a session only
// with SSF_INHERTOPT_PARENT). The file is run by its contents, so an OS/2
// program needs no execute bit: it is copied into an anonymous memory file
// and executed from there.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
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
constexpr USHORT kThroughInheritOpt = 30;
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
int programImage(const os2host::ResolvedPath& r, std::string_view name, APIRET* rc)
{
    int in = os2host::openIn(r.dirFd(), r.name, O_RDONLY);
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
        if (!os2host::writeFully(mem, std::string_view(buf.data(), (size_t)r))) {
            close(in);
            close(mem);
            *rc = ERROR_NOT_ENOUGH_MEMORY;
            return -1;
        }
    }
    close(in);
    return mem;
}

// Starts the image; its pid goes to *pid. Detached, it runs as a grandchild
// in a session of its own: the intermediate child ends at once and is
// reaped here, so the program belongs to no one and leaves no zombie
// behind. Otherwise it is the caller's own child, for waitpid.
// `keep` are the descriptors of the handles the program inherits.
APIRET launch(int image, const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& cwd, const std::vector<int>& keep, const std::function<void()>& announce,
              bool detach, int* pid)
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
        if (detach)
            setsid();
        pid_t child = detach ? fork() : 0;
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
            // Nothing of the starter's but the standard handles and the
            // inherited ones goes along.
            syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
            for (int fd : keep)
                fcntl(fd, F_SETFD, 0);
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
    int child = -1, err = 0;
    ssize_t got = 0;
    if (detach) {
        int status = 0;
        while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        while ((got = read(report[0], &child, sizeof child)) < 0 && errno == EINTR) {
        }
    } else {
        child = (int)middle;
        got = sizeof child;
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

// What a started program gets: its image, argv, environment and folder.
struct Start
{
    int image = -1;
    std::string os2; // the program as the machine knows it
    std::vector<std::string> argv, env;
    std::string cwd;
    std::vector<int> keep; // descriptors of the inherited handles
    ~Start()
    {
        if (image >= 0)
            close(image);
    }
};

// Finds the program and prepares its start: `inputs` is its argument
// string, split into argv as the OS/2 C runtime splits it; `envBlock` an
// OS/2 environment block ("NAME=value" strings, an empty one ends it) whose
// entries are added to the caller's, or null; `inherit`: the program gets
// the caller's inheritable handles.
APIRET prepareStart(const std::string& program, const std::string& inputs, const char* envBlock, bool inherit,
                    Start* st)
{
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
    st->image = programImage(r, lastName(r.os2), &rc);
    if (st->image < 0)
        return rc;
    st->os2 = r.os2;

    st->argv = splitArguments(inputs, os2host::settings().codePage);
    st->argv.insert(st->argv.begin(), r.os2);

    std::vector<std::string>& env = st->env;
    for (char** e = environ; e && *e; ++e)
        env.push_back(*e);
    for (const char* p = envBlock; p && *p; p += std::strlen(p) + 1) {
        std::string_view kv(p);
        size_t eq = kv.find('=');
        if (eq != std::string_view::npos && eq > 0)
            setVar(&env, kv.substr(0, eq), kv.substr(eq + 1));
    }
    setVar(&env, "OS2HOST_MACHINE", os2host::settings().machineFile);
    if (const char* epoch = getenv("OS2HOST_EPOCH"))
        setVar(&env, "OS2HOST_EPOCH", epoch);
    setVar(&env, "OS2HOST_ARGV0", r.os2);
    setVar(&env, "OS2HOST_CMDLINE", inputs);
    setVar(&env, "OS2HOST_HANDLES", inherit ? inheritedHandles(&st->keep) : std::string());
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

    int drive = os2host::currentDrive();
    os2host::ResolvedPath here;
    if (os2host::resolvePath(driveName(drive) + "\\" + os2host::currentDirOf(drive), &here) == NO_ERROR &&
        here.exists)
        st->cwd = here.host;
    return NO_ERROR;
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
    ULONG inheritOpt = length >= kThroughInheritOpt ? sd.InheritOpt : SSF_INHERTOPT_SHELL;
    if (inheritOpt > SSF_INHERTOPT_PARENT)
        return ERROR_SMG_INVALID_INHERIT_OPT;
    Start st;
    const char* envBlock = length >= kThroughEnvironment ? (const char*)sd.Environment : nullptr;
    APIRET rc = prepareStart(program, textOf(sd.PgmInputs), envBlock, inheritOpt == SSF_INHERTOPT_PARENT, &st);
    if (rc != NO_ERROR)
        return rc;
    int pid = 0;
    rc = launch(st.image, st.argv, st.env, st.cwd, st.keep, announce, true, &pid);
    if (rc != NO_ERROR)
        return rc;
    if (sid)
        *sid = (ULONG)pid;
    if (pidOut)
        *pidOut = (PID)pid;
    return NO_ERROR;
}

// The OS/2 argument string of DosExecPgm: the program name, a NUL, the
// argument text, a NUL (and a second NUL). Only the argument text goes to
// the program's command line; a block without a second string has none.
std::string execArguments(PCSZ pArg)
{
    if (!pArg)
        return {};
    const char* tail = pArg + std::strlen(pArg) + 1;
    return tail;
}

// Ended child processes that DosWaitChild has not reported yet are the
// host's zombies; waitpid reports and reaps them.
void resultOf(int status, RESULTCODES* res)
{
    if (WIFEXITED(status)) {
        res->codeTerminate = TC_EXIT;
        res->codeResult = (ULONG)WEXITSTATUS(status);
    } else {
        int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        res->codeTerminate = sig == SIGKILL || sig == SIGTERM ? TC_KILLPROCESS
                             : sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE ? TC_TRAP
                                                                                                 : TC_EXCEPTION;
        res->codeResult = 0;
    }
}
} // namespace
} // namespace dos

APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid)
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

APIRET DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv, PRESULTCODES pRes,
                  PCSZ pName)
{
    if (pObjname && cbObjname > 0)
        pObjname[0] = 0;
    if (!pName || !pRes)
        return ERROR_INVALID_PARAMETER;
    if (execFlag != EXEC_SYNC && execFlag != EXEC_ASYNC && execFlag != EXEC_ASYNCRESULT)
        return ERROR_INVALID_FUNCTION;
    std::string program = pName;
    std::string inputs = dos::execArguments(pArg);
    os2host::ResolvedPath r;
    std::string target = os2host::resolvePath(program, &r) == NO_ERROR ? r.os2 : program;
    auto journalExec = [&](APIRET rc) {
        os2host::JsonFields f;
        f.add("program", pName).add("inputs", inputs).add("mode", (int)execFlag).add("rc", rc);
        os2host::journal("exec", f);
    };
    bool announced = false;
    APIRET rc;
    int pid = 0;
    if (!dos::faulted("DosExecPgm", target, &rc)) {
        dos::Start st;
        // A child inherits every handle not marked OPEN_FLAGS_NOINHERIT.
        rc = dos::prepareStart(program, inputs, pEnv, true, &st);
        if (rc == NO_ERROR)
            rc = dos::launch(st.image, st.argv, st.env, st.cwd, st.keep,
                             [&] { journalExec(NO_ERROR); announced = true; }, execFlag == EXEC_ASYNC, &pid);
        if (rc != NO_ERROR && pid > 0 && execFlag != EXEC_ASYNC)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
    if (!announced || rc != NO_ERROR) {
        journalExec(rc);
        if (rc != NO_ERROR && pObjname && cbObjname > 0) {
            // The object that failed: the program itself.
            size_t n = std::min<size_t>(program.size(), (size_t)cbObjname - 1);
            std::memcpy(pObjname, program.data(), n);
            pObjname[n] = 0;
        }
        return rc;
    }
    if (execFlag == EXEC_SYNC) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        dos::resultOf(status, pRes);
        return NO_ERROR;
    }
    // Started: codeTerminate holds the child's process id.
    pRes->codeTerminate = (ULONG)pid;
    pRes->codeResult = 0;
    return NO_ERROR;
}

APIRET DosWaitChild(ULONG action, ULONG option, PRESULTCODES pres, PPID ppid, PID pid)
{
    if (action > DCWA_PROCESSTREE || option > DCWW_NOWAIT || !pres)
        return ERROR_INVALID_PARAMETER;
    APIRET rc;
    if (dos::faulted("DosWaitChild", "", &rc))
        return rc;
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(pid ? (pid_t)pid : (pid_t)-1, &status, option == DCWW_NOWAIT ? WNOHANG : 0)) < 0 &&
           errno == EINTR) {
    }
    if (ended < 0)
        return pid ? ERROR_INVALID_PROCID : ERROR_WAIT_NO_CHILDREN;
    if (ended == 0)
        return ERROR_CHILD_NOT_COMPLETE;
    dos::resultOf(status, pres);
    if (ppid)
        *ppid = (PID)ended;
    return NO_ERROR;
}
