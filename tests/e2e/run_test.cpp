// The main job's run command as a user runs it: its options, its exit code,
// what it prints and what it leaves on a machine of the test's own.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct Result
{
    int code = -1;
    std::string out, err;
};

// A temporary folder with a machine file (C: of its own, and its TEMP) and
// an output folder for the run.
class RunCommand : public ::testing::Test
{
  protected:
    fs::path root;
    void SetUp() override
    {
        char t[] = "/tmp/runtest-XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        root = t;
        fs::create_directories(root / "c" / "TEMP");
        machine("[drives]\nC = c\n");
        input("dialog 1: check 2002; check 2003; text 3001 \"C:\\TARIX\"; press 1\n");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(root / "c", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    void machine(const std::string& text) const { std::ofstream(root / "m.ini") << text; }
    void input(const std::string& text) const { std::ofstream(root / "input.txt") << text; }

    // Runs the command with these arguments; --out and, unless told, the
    // machine file and input script of the test come first.
    // `env` is set for the command on top of the test's own settings.
    Result run(std::vector<std::string> args, bool ownMachine = true,
               const std::vector<std::pair<std::string, std::string>>& env = {}) const
    {
        std::vector<std::string> all = {RUN_COMMAND, "--out", (root / "out").string()};
        if (ownMachine)
            all.insert(all.end(), {"--machine", (root / "m.ini").string(), "--input", (root / "input.txt").string()});
        all.insert(all.end(), args.begin(), args.end());
        int outPipe[2], errPipe[2];
        if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
            return {};
        pid_t pid = fork();
        if (pid == 0)
        {
            dup2(outPipe[1], 1);
            dup2(errPipe[1], 2);
            close(outPipe[0]);
            close(errPipe[0]);
            setenv("TEMP", "C:\\TEMP", 1);
            setenv("OS2HOST_CLOCK_SCALE", "10", 1);
            setenv("OS2HOST_DISPLAY", "headless", 1);
            unsetenv("OS2HOST_MACHINE");
            unsetenv("OS2HOST_INPUT");
            unsetenv("DISPLAY");
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            for (std::string& a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(outPipe[1]);
        close(errPipe[1]);
        // Both outputs are read as they come, for at most `limit`; a command
        // that is still running then is killed and its code is kHung.
        Result r;
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        std::string* into[2] = {&r.out, &r.err};
        auto deadline = std::chrono::steady_clock::now() + limit;
        bool hung = false;
        for (int open = 2; open > 0;)
        {
            int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now())
                           .count();
            if (left <= 0)
            {
                hung = true;
                kill(pid, SIGKILL);
                break;
            }
            if (poll(fds, 2, left) <= 0)
                continue;
            for (int i = 0; i < 2; i++)
                if (fds[i].fd >= 0 && fds[i].revents)
                {
                    char buf[4096];
                    ssize_t n = read(fds[i].fd, buf, sizeof buf);
                    if (n > 0)
                        into[i]->append(buf, (size_t)n);
                    else
                    {
                        close(fds[i].fd);
                        fds[i].fd = -1;
                        open--;
                    }
                }
        }
        for (pollfd& f : fds)
            if (f.fd >= 0)
                close(f.fd);
        int status = 0;
        waitpid(pid, &status, 0);
        r.code = hung ? kHung : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return r;
    }
    static constexpr int kHung = -2;
    std::chrono::seconds limit{150};
    // Nothing is on C: but its empty TEMP folder.
    bool untouched() const
    {
        for (const auto& e : fs::recursive_directory_iterator(root / "c"))
            if (e.path() != root / "c" / "TEMP")
                return false;
        return true;
    }
    // The lines of a text that start with `prefix`.
    static std::vector<std::string> linesWith(const std::string& text, const std::string& prefix)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
};

TEST_F(RunCommand, HelpInstallsNothing)
{
    Result r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("usage: run [options]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Exit codes: 0 installed, 1 failed"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "out" / "journal.jsonl"));
    EXPECT_TRUE(untouched());
}

// The default machine's drive C: that the command names (and --fresh
// empties) is the one the host layer uses.
TEST_F(RunCommand, NamesTheHostLayersDefaultDriveC)
{
    std::string home = (root / "home").string(), xdg = (root / "xdg").string();
    struct
    {
        std::string xdg, expected;
    } cases[] = {{xdg, xdg + "/quillmate/C"}, {"relative/xdg", home + "/.local/share/quillmate/C"}};
    for (const auto& c : cases)
    {
        Result r = run({"--help"}, false, {{"HOME", home}, {"XDG_DATA_HOME", c.xdg}});
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find("drive C: is " + c.expected + "\n"), std::string::npos) << c.xdg << "\n" << r.out;
    }
}

struct UsageCase
{
    const char* name;
    std::vector<std::string> args;
    bool ownMachine;
    const char* message;
};
class RunUsage : public RunCommand, public ::testing::WithParamInterface<UsageCase>
{
};

TEST_P(RunUsage, RefusedWithoutInstalling)
{
    const UsageCase& c = GetParam();
    Result r = run(c.args, c.ownMachine);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(untouched());
    EXPECT_FALSE(fs::exists(root / "out" / "journal.jsonl"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, RunUsage,
    ::testing::Values(UsageCase{"UnknownOption", {"--frobnicate"}, true, "setup: unknown option '--frobnicate'"},
                      UsageCase{"FreshWithMachine", {"--fresh"}, true, "--fresh empties the default machine's drive C:"},
                      UsageCase{"BadDisplay", {"--display", "vga"}, true, "--display is headless or x11"},
                      UsageCase{"MissingInput", {"--input", "/nonexistent/input.txt"}, true, "cannot be read"},
                      UsageCase{"ValueMissing", {"--machine"}, false, "--machine needs a value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunCommand, InstallsOnTheMachineFileAndNamesWhatThisRunDid)
{
    // Something of the user's is already there: the summary must not list it.
    fs::create_directories(root / "c" / "TARIX");
    std::ofstream(root / "c" / "TARIX" / "NOTES.TXT") << "mine\n";
    Result r = run({});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    fs::path target = root / "c" / "TARIX";
    for (const char* f : {"README.TXT", "TXMWPS.DLL", "TXRUN.DLL", "TXMODEM.SYS", "TXFAX.EXE", "TXTAM.EXE"})
        EXPECT_TRUE(fs::exists(target / f)) << f;
    EXPECT_TRUE(fs::exists(root / "c" / "MMOS2" / "MMPM2.INI"));
    auto files = linesWith(r.out, "  files ");
    ASSERT_EQ(files.size(), 1u) << r.out;
    EXPECT_EQ(files[0], "  files       C:\\TARIX (" + target.string() +
                            "): README.TXT, TXMWPS.DLL, TXRUN.DLL, TXMODEM.SYS, TXFAX.EXE, TXTAM.EXE");
    EXPECT_EQ(linesWith(r.out, "  devices "),
              std::vector<std::string>{"  devices     Vozurado (Orvex Tarix FAX support), Vidororu (Orvex Tarix "
                                       "Telephone Answering System), Redidadu (Orvex Tarix Telephone Line Message)"});
    auto objects = linesWith(r.out, "  object ");
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].rfind("  object      \"Tarix Modem\" in <WP_DESKTOP> (handle ", 0), 0u) << objects[0];
    // Progress came as it happened, in order.
    std::vector<std::string> steps = {"setup: logo shown", "setup: temporary directory chosen: C:\\TEMP\\",
                                      "setup: installation engine started", "setup: options: Begin Install",
                                      "setup: copied C:\\TARIX\\README.TXT", "setup: device registered: Vozurado",
                                      "setup: desktop object created", "setup: deleter done",
                                      "setup: installation finished; the launcher closes at its next timer tick",
                                      "setup: installed"};
    size_t at = 0;
    for (const std::string& s : steps)
    {
        size_t found = r.out.find(s, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << s << "\n" << r.out;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_TRUE(fs::exists(root / "out" / "report.html"));
}

// The machine file is read as the host layer reads it: a drive key may
// carry its colon, and a ';' after a blank starts a comment.
TEST_F(RunCommand, DriveKeysWithAColonAreTheMachinesOwn)
{
    machine("[drives]\nC: = c ; the test's drive\n");
    Result r = run({});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    fs::path target = root / "c" / "TARIX";
    EXPECT_TRUE(fs::exists(target / "README.TXT"));
    auto files = linesWith(r.out, "  files ");
    ASSERT_EQ(files.size(), 1u) << r.out;
    EXPECT_EQ(files[0].rfind("  files       C:\\TARIX (" + target.string() + "): README.TXT", 0), 0u) << files[0];
}

TEST_F(RunCommand, ReadOnlyDriveFailsWithTheLaunchersMessage)
{
    machine("[drives]\nC = c\n[drive C]\nreadonly = yes\n");
    Result r = run({});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("setup: failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("QM20SET, \"Setup Initialization Error\":"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Make at least 500KB free disk space available and then try the installation "
                         "again.Error 101."),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(linesWith(r.out, "setup: installed").empty());
}

TEST_F(RunCommand, CancelledDialogInstallsNothing)
{
    input("dialog 1: press 2\n");
    Result r = run({});
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    EXPECT_NE(r.out.find("setup: cancelled by the user (Cancel); nothing was installed"), std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(root / "c" / "TARIX"));
    EXPECT_FALSE(fs::exists(root / "c" / "MMOS2" / "MMPM2.INI"));
    EXPECT_FALSE(fs::exists(root / "c" / "OS2" / "WPS" / "DESKTOP.INI"));
    // The payload is gone with the rest of the run.
    EXPECT_TRUE(untouched());
}

TEST_F(RunCommand, BadInputScriptLineStopsTheRunAndNamesIt)
{
    input("# what the user does\ndialog 1: frobnicate 2002; press 1\n");
    Result r = run({});
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    std::string where = (root / "input.txt").string() + ", line 2: unknown action 'frobnicate'";
    EXPECT_NE(r.err.find("os2host: input script " + where), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("setup: stopped: the input script has a mistake (input script " + where + ")"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(untouched()) << "nothing ran";
}

// A zombie (an ended process nobody reaped) has ended.
bool alive(int pid)
{
    if (kill(pid, 0) != 0 && errno != EPERM)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

// The pids of the journal's start events.
std::vector<int> startedPids(const fs::path& journal)
{
    std::vector<int> pids;
    std::ifstream in(journal);
    for (std::string l; std::getline(in, l);)
    {
        if (l.find("\"event\":\"start\"") == std::string::npos)
            continue;
        size_t at = l.find("\"pid\":");
        if (at != std::string::npos)
            pids.push_back(std::atoi(l.c_str() + at + 6));
    }
    return pids;
}

// A failure whose message has a line break (every script error of the
// engine) ends the run with its message, instead of keeping it busy.
TEST_F(RunCommand, EngineScriptErrorEndsTheRunWithItsMessage)
{
    fs::copy(SAMPLE_DISK, root / "disk", fs::copy_options::recursive);
    std::ofstream(root / "disk" / "SETUP.INS") << "END\n";
    machine("[drives]\nA = disk\nC = c\n");
    limit = std::chrono::seconds(60);
    Result r = run({});
    ASSERT_NE(r.code, kHung) << "the run command did not return\n" << r.out << r.err;
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("setup: failed"), std::string::npos) << r.err;
    // Each line of the box's text is indented under its heading.
    EXPECT_NE(r.err.find("\n    "), std::string::npos) << r.err;
}

// When --timeout runs out, no program of the run is left running.
TEST_F(RunCommand, AnLxLauncherOnTheDiskStartsThroughTheLoader)
{
    fs::path program = fs::path(LX_PROGRAMS) / "ENTRY.EXE";
    if (!fs::exists(LX_LOADER) || !fs::exists(program))
        GTEST_SKIP() << "no LX loader and test programs: build the i386 preset with an Open Watcom toolchain";
    // An LX program that only returns 42 stands in for the launcher.
    fs::create_directories(root / "disk");
    fs::copy_file(program, root / "disk" / "QM20SET.EXE");
    Result r = run({"--disk", (root / "disk").string(), "--timeout", "20"});
    EXPECT_NE(r.code, kHung) << r.out << r.err;
    std::ifstream journal(root / "out" / "journal.jsonl");
    std::string line, start, exit;
    while (std::getline(journal, line))
        if (line.find("\"module\":\"LXENTRY\"") != std::string::npos)
            (line.find("\"event\":\"start\"") != std::string::npos ? start : exit) += line;
    EXPECT_NE(start.find(R"("argv":["A:\\QM20SET.EXE"])"), std::string::npos) << start;
    EXPECT_NE(exit.find(R"("event":"exit")"), std::string::npos) << exit;
    EXPECT_NE(exit.find(R"("code":42)"), std::string::npos) << exit;
}

TEST_F(RunCommand, TimeoutEndsEveryProgramOfTheRun)
{
    // A slow clock keeps the logo's minimum time, and the engine's broadcast
    // that waits for it, far beyond the timeout.
    Result r = run({"--timeout", "3"}, true, {{"OS2HOST_CLOCK_SCALE", "0.001"}});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("failed: the run did not end within 3 s"), std::string::npos) << r.err;
    std::vector<int> pids = startedPids(root / "out" / "journal.jsonl");
    EXPECT_GE(pids.size(), 3u) << "QM20SET, QM20DEL and QM20INST had started";
    for (int pid : pids)
        EXPECT_FALSE(alive(pid)) << "process " << pid << " still runs";
}

} // namespace
