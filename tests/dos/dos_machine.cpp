/*
 * Runs a probe program against a throwaway folder that stands for a machine, and hands its output
 * back as lines. The constructor makes the folder, and the file helpers fill and inspect it.
 * probe() writes the commands to a file, starts the program on it in a child process and collects
 * what it printed; journal() then reads the events recorded in the same folder. The environment
 * additions and the openat2 switch must be set before probe(), and results read before the
 * destructor deletes the folder.
 */
#include "dos_machine.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/filter.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace
{
// Makes openat2 fail with ENOSYS in this process and every program it
// starts, as an older kernel answers; false when the filter did not take.
bool refuseOpenat2()
{
    // Loads the system call number; on a match the next line returns the error, otherwise the jump
    // skips one instruction to the one that allows the call.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {(unsigned short)(sizeof filter / sizeof filter[0]), filter};
    // Without the no-new-privileges flag the kernel refuses a filter from an unprivileged process.
    // Both settings survive execve, so they reach the probe.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0)
        return false;
    // A harmless call that should work where openat2 exists, so ENOSYS shows that it is really
    // refused.
    struct open_how how{};
    how.flags = O_PATH;
    how.resolve = RESOLVE_BENEATH;
    return syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how) < 0 && errno == ENOSYS;
}
} // namespace

DosMachine::DosMachine()
{
    std::string base = fs::temp_directory_path().string() + "/dostest.XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer that ends
    // in a zero byte.
    std::vector<char> t(base.begin(), base.end());
    t.push_back(0);
    if (!mkdtemp(t.data()))
        throw std::runtime_error("mkdtemp failed");
    root = t.data();
}

DosMachine::~DosMachine()
{
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
}

void DosMachine::mkdir(const std::string& rel) const { fs::create_directories(path(rel)); }

void DosMachine::write(const std::string& rel, const std::string& bytes) const
{
    fs::create_directories(fs::path(path(rel)).parent_path());
    std::ofstream(path(rel), std::ios::binary) << bytes;
}

std::string DosMachine::read(const std::string& rel) const
{
    // A missing file reads as an empty string; use exists() to tell the two apart.
    std::ifstream in(path(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool DosMachine::exists(const std::string& rel) const { return fs::exists(path(rel)); }

std::vector<std::string> DosMachine::probe(const std::vector<std::string>& commands, const std::string& tag) const
{
    std::string in = path(tag + ".in"), out = path(tag + ".out");
    {
        // The block closes the file, which flushes the commands before the child opens it.
        std::ofstream f(in, std::ios::binary);
        for (const std::string& c : commands)
            f << c << "\n";
    }
    std::vector<std::string> envStrings;
    // Drops inherited OS2HOST_ settings so that the caller's shell cannot change a test's result.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "OS2HOST_", 8) != 0)
            envStrings.push_back(*e);
    std::map<std::string, std::string> all = {{"OS2HOST_MACHINE", path("machine.ini")},
                                              {"OS2HOST_JOURNAL", path("journal.jsonl")},
                                              {"OS2HOST_DISPLAY", "headless"}};
    // Entries of env replace the defaults above.
    for (const auto& [k, v] : env)
        all[k] = v;
    for (const auto& [k, v] : all)
        envStrings.push_back(k + "=" + v);
    // These pointers refer into envStrings, which must not change from here on. Everything is
    // built before the fork because the child of a threaded test should not allocate memory before
    // execve.
    std::vector<char*> ev;
    for (std::string& s : envStrings)
        ev.push_back(s.data());
    ev.push_back(nullptr);
    std::string program = DOSPROBE;
    char* argv[] = {program.data(), nullptr};

    pid_t pid = fork();
    if (pid == 0) {
        int i = open(in.c_str(), O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(i, 0);
        dup2(o, 1);
        if (chdir(root.c_str()) != 0)
            _exit(126);
        if (withoutOpenat2 && !refuseOpenat2())
            _exit(125);
        execve(program.c_str(), argv, ev.data());
        _exit(127);
    }
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs, so a hung probe is given up after 30
    // seconds.
    bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    std::vector<std::string> lines;
    std::ifstream f(out);
    for (std::string line; std::getline(f, line);)
        lines.push_back(line);
    // The output so far is kept and a line added, so a comparison with the expected lines fails
    // visibly. The number is the raw wait status: exit code 127, a failed execve, shows as 127 *
    // 256 = 32512, and a kill after the timeout as 9.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        lines.push_back("probe ended with status " + std::to_string(status));
    return lines;
}

std::vector<nlohmann::json> DosMachine::journal(const std::string& event) const
{
    std::vector<nlohmann::json> out;
    std::ifstream f(path("journal.jsonl"));
    for (std::string line; std::getline(f, line);) {
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        // A broken line becomes an event of its own instead of throwing, so a test can ask for
        // "unparsable". An empty event name selects every record.
        if (j.is_discarded())
            j = nlohmann::json{{"event", "unparsable"}, {"line", line}};
        if (event.empty() || j.value("event", "") == event)
            out.push_back(j);
    }
    return out;
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the clock, so it is checked at least once even with ms = 0,
    // and again after the last sleep.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
