/*
 * Runs a probe program in its own temporary folder with an environment built from nothing, and
 * captures its output, exit status and journal. start forks the probe with two pipes and finish
 * drains them and collects the process; run does both in turn. The public env and cwd are read at
 * each start, so changes to them affect the next probe, not one already running.
 */
#include "probe_runner.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TempMachine::TempMachine()
{
    char tmpl[] = "/tmp/coretest-XXXXXX";
    char* d = ::mkdtemp(tmpl);
    if (!d) throw std::runtime_error("mkdtemp failed");
    // Resolves symbolic links, so these paths agree with what getcwd reports in the probe.
    root = fs::canonical(d).string();
    mkdir("run");
    mkdir("home");
    env["PATH"] = "/usr/bin:/bin";
    env["HOME"] = path("home");
    env["XDG_RUNTIME_DIR"] = path("run");
    env["XDG_DATA_HOME"] = path("data");
    env["OS2HOST_MACHINE"] = path("machine.ini");
    env["OS2HOST_JOURNAL"] = path("journal.jsonl");
    newRun();
    cwd = root;
}

TempMachine::~TempMachine()
{
    std::error_code ec;
    fs::remove_all(root, ec);
}

void TempMachine::newRun()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Nanoseconds on the monotonic clock: 12 s and 5 ns give 12000000005.
    env["OS2HOST_EPOCH"] =
        std::to_string((unsigned long long)ts.tv_sec * 1000000000ull + ts.tv_nsec);
}

void TempMachine::mkdir(const std::string& rel) const
{
    fs::create_directories(path(rel));
}

void TempMachine::write(const std::string& rel, const std::string& text) const
{
    fs::path p = path(rel);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string TempMachine::read(const std::string& rel) const
{
    std::ifstream in(path(rel), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool TempMachine::exists(const std::string& rel) const
{
    // Looks at the link itself, so a dangling symbolic link counts as existing.
    return fs::exists(fs::symlink_status(path(rel)));
}

int TempMachine::start(const std::vector<std::string>& args, int* fds) const
{
    int out[2], err[2];
    // Close-on-exec keeps these ends out of other probes started meanwhile, which could hold a
    // pipe open. The dup2 copies on 1 and 2 do not carry the flag and survive execve.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return -1;
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env)
        envStrings.push_back(k + "=" + v);
    std::vector<char*> envp, argv;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    // A PROBE entry in env selects another program to run.
    std::string prog = env.count("PROBE") ? env.at("PROBE") : COREPROBE;
    std::vector<std::string> argStrings{prog};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        ::close(out[1]);
        ::close(err[1]);
        // Status 120 means the folder could not be entered, 121 that the program could not be
        // started.
        if (::chdir(cwd.c_str()) != 0) ::_exit(120);
        ::execve(prog.c_str(), argv.data(), envp.data());
        ::_exit(121);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent has closed its write ends, without which the reads would never reach end of file.
    // finish closes these read ends, so call it once per start.
    fds[0] = out[0];
    fds[1] = err[0];
    return pid;
}

static std::string drain(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    // An interrupted read is retried; 0 means the last writer has closed the pipe.
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) s.append(buf, (size_t)n);
    ::close(fd);
    return s;
}

ProbeResult TempMachine::finish(int pid, int* fds)
{
    // Output is drained before waiting, because a probe facing a full pipe would block and never
    // exit.
    ProbeResult r;
    // The probe writes little to stderr, so reading stdout first cannot block it.
    r.out = drain(fds[0]);
    r.err = drain(fds[1]);
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR)
    {
    }
    // A probe killed by signal 9 gives 137.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

ProbeResult TempMachine::run(const std::vector<std::string>& args) const
{
    int fds[2];
    int pid = start(args, fds);
    // The default result has status -1, which no exited or killed probe yields.
    if (pid < 0) return {};
    return finish(pid, fds);
}

std::vector<nlohmann::ordered_json> TempMachine::journal() const
{
    std::vector<nlohmann::ordered_json> out;
    std::istringstream in(read("journal.jsonl"));
    std::string line;
    int n = 0;
    while (std::getline(in, line))
    {
        // Counts rejected lines as well, so the number matches the file even though the result
        // omits them.
        ++n;
        try
        {
            out.push_back(nlohmann::ordered_json::parse(line));
        }
        catch (const std::exception& e)
        {
            ADD_FAILURE() << "journal line " << n << " is not JSON: " << e.what();
        }
    }
    return out;
}

std::vector<std::string> linesOf(const std::string& out, const std::string& word)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    // The space keeps "exit" from matching "exitcode 3", while a line of just the word still
    // counts.
    while (std::getline(in, line))
        if (line.rfind(word + " ", 0) == 0 || line == word) lines.push_back(line);
    return lines;
}

std::string lineOf(const std::string& out, const std::string& word)
{
    auto l = linesOf(out, word);
    // The placeholder makes a failed comparison show which line was absent.
    return l.empty() ? std::string("<no " + word + " line>") : l.front();
}
