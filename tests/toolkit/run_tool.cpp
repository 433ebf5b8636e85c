/*
 * Starts a program with its output and errors sent to two scratch files, waits for it to end, then
 * reads both back into a ToolRun. If the files or the process cannot be created, exitCode stays -1
 * and `err` holds the reason.
 */
#include "run_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

std::string drain(int fd)
{
    std::string text;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    return text;
}

// Both streams go to unlinked temporary files, so that a compiler that
// prints megabytes to one of them never blocks on a full pipe.
int scratchFile()
{
    char name[] = "/tmp/qm-toolkit-XXXXXX";
    int fd = ::mkstemp(name);
    // The file has no name from here on, but its data lasts until the last descriptor is closed,
    // so nothing is left to delete.
    if (fd >= 0) ::unlink(name);
    return fd;
}

} // namespace

ToolRun runTool(const std::vector<std::string>& argv)
{
    ToolRun run;
    int outFd = scratchFile();
    int errFd = scratchFile();
    if (outFd < 0 || errFd < 0)
    {
        if (outFd >= 0) ::close(outFd);
        if (errFd >= 0) ::close(errFd);
        run.err = "cannot create a scratch file";
        return run;
    }
    std::vector<char*> args;
    // The pointers refer to the caller's strings, which must outlive the spawn; the list ends with
    // a null.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid;
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0)
    {
        int status = 0;
        // A signal can interrupt the wait, which is then repeated.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        // The child's writes moved the file offset shared through dup2, so both files are rewound
        // before reading.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ::lseek(outFd, 0, SEEK_SET);
        ::lseek(errFd, 0, SEEK_SET);
        run.out = drain(outFd);
        run.err = drain(errFd);
    }
    else
    {
        run.err = "cannot start " + argv[0];
    }
    ::close(outFd);
    ::close(errFd);
    return run;
}
