// The main job's run command as a user runs it: its options, its exit code,
// what it prints and what it leaves on a machine of the test's own.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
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
    // The machine's clock runs this much faster than real time. A test that
    // needs the installation to end before the launcher's first timer tick
    // (15 s on the machine's clock) slows it, so that a busy machine still
    // gets there in time.
    std::string clockScale = "10";
    void machine(const std::string& text) const { std::ofstream(root / "m.ini") << text; }
    void input(const std::string& text) const { std::ofstream(root / "input.txt") << text; }

    // Runs the command with these arguments; --out and, unless told, the
    // machine file and input script of the test come first.
    // `env` is set for the command on top of the test's own settings.
    using Env = std::vector<std::pair<std::string, std::string>>;
    Result run(std::vector<std::string> args, bool ownMachine = true, const Env& env = {}) const
    {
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
            exec(args, ownMachine, env);
        }
        close(outPipe[1]);
        close(errPipe[1]);
        return collect(pid, outPipe[0], errPipe[0]);
    }

    // The same with both outputs on a terminal of their own (r.out has them).
    Result runOnTerminal(std::vector<std::string> args) const
    {
        int terminal = -1;
        pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
        if (pid == 0)
            exec(args, true, {});
        return pid < 0 ? Result{} : collect(pid, terminal, -1);
    }

    // In the child: the command with these arguments and the test's settings.
    [[noreturn]] void exec(const std::vector<std::string>& args, bool ownMachine, const Env& env) const
    {
        std::vector<std::string> all = {RUN_COMMAND, "--out", (root / "out").string()};
        if (ownMachine)
            all.insert(all.end(), {"--machine", (root / "m.ini").string(), "--input", (root / "input.txt").string()});
        all.insert(all.end(), args.begin(), args.end());
        setenv("TEMP", "C:\\TEMP", 1);
        setenv("OS2HOST_CLOCK_SCALE", clockScale.c_str(), 1);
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

    // Both outputs read as they come (err: -1 for none), for at most
    // `limit`; a command that is still running then is killed and its code
    // is kHung.
    Result collect(pid_t pid, int out, int err) const
    {
        Result r;
        pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
        std::string* into[2] = {&r.out, &r.err};
        auto deadline = std::chrono::steady_clock::now() + limit;
        bool hung = false;
        for (int open = err >= 0 ? 2 : 1; open > 0;)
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
    std::string report() const
    {
        std::ifstream in(root / "out" / "report.html");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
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
    // How a trial run goes faster.
    EXPECT_NE(r.out.find("OS2HOST_CLOCK_SCALE=10 makes it ten times as fast"), std::string::npos) << r.out;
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
    clockScale = "2";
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
    // What the run waits for is said (in real time), with no countdown on a pipe.
    std::vector<std::string> steps = {"setup: logo shown", "setup: temporary directory chosen: C:\\TEMP\\",
                                      "setup: installation engine started", "setup: options: Begin Install",
                                      "setup: copied C:\\TARIX\\README.TXT", "setup: device registered: Vozurado",
                                      "setup: desktop object created",
                                      " s for the deleter's pause before it removes the payload\n",
                                      "setup: deleter done",
                                      "setup: installation finished; the launcher closes at its next timer tick",
                                      " s for the launcher's timer, which ticks every 15 s\n", "setup: installed"};
    size_t at = 0;
    for (const std::string& s : steps)
    {
        size_t found = r.out.find(s, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << s << "\n" << r.out;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_TRUE(r.err.empty()) << r.err;
    // Every sleep is said (the logo's too, unless its minimum time had
    // passed by the time the engine dismissed it), and the timer.
    size_t sleeps = 0;
    std::ifstream journal(root / "out" / "journal.jsonl");
    for (std::string l; std::getline(journal, l);)
        sleeps += l.find("\"event\":\"sleep\"") != std::string::npos;
    EXPECT_GE(sleeps, 1u) << "the deleter's pause";
    EXPECT_EQ(linesWith(r.out, "setup: waiting ").size(), sleeps + 1) << r.out;
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << "a countdown in a pipe";
    // The report links the journal and the snapshots, beside it.
    std::string page = report();
    EXPECT_NE(page.find("<a href=\"journal.jsonl\"><code>" + (root / "out" / "journal.jsonl").string()),
              std::string::npos);
    EXPECT_NE(page.find("<a href=\"snapshots/\"><code>" + (root / "out" / "snapshots").string()), std::string::npos);
}

// The README's example of the main job's end is what a run on the default
// machine gives (with the user's home /home/u and the project's clone in
// /home/u/quillmate).
TEST_F(RunCommand, ReadmeExampleIsWhatARunGives)
{
    std::ifstream in(README);
    std::string example;
    bool inBlock = false;
    for (std::string l; std::getline(in, l);)
    {
        if (l == "setup: installed" && example.empty())
            inBlock = true;
        if (inBlock && l == "```")
            break;
        if (inBlock)
            example += l + "\n";
    }
    ASSERT_FALSE(example.empty()) << "no example in the README";
    fs::create_directories(root / "home");
    Result r = run({}, false, {{"HOME", (root / "home").string()}, {"XDG_DATA_HOME", ""}});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    size_t at = r.out.find("setup: installed\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::string end = r.out.substr(at);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{(root / "out").string(),
                                                                        "/home/u/quillmate/build/sample_disk"},
                                    {(root / "home").string(), "/home/u"}})
        for (size_t p; (p = end.find(from)) != std::string::npos;)
            end.replace(p, from.size(), to);
    EXPECT_EQ(end, example);
}

// The cells of the README's table rows whose first cell is a number, by
// that number, from the section that starts with `heading`.
std::map<long, std::vector<std::string>> readmeTable(const std::string& heading)
{
    std::ifstream in(README);
    std::map<long, std::vector<std::string>> rows;
    bool inSection = false;
    for (std::string l; std::getline(in, l);)
    {
        if (l.rfind("## ", 0) == 0)
            inSection = l == heading;
        if (!inSection || l.rfind("| ", 0) != 0 || !std::isdigit((unsigned char)l[2]))
            continue;
        std::vector<std::string> cells;
        std::stringstream s(l.substr(1));
        for (std::string c; std::getline(s, c, '|');)
        {
            size_t a = c.find_first_not_of(' ');
            cells.push_back(a == std::string::npos ? "" : c.substr(a, c.find_last_not_of(' ') + 1 - a));
        }
        rows[std::stol(cells[0])] = cells;
    }
    return rows;
}

// Where the input script is described, every control of the options
// dialog is named with the id, kind, text and mnemonic that a run's journal
// gives it, and no other.
TEST_F(RunCommand, ReadmeNamesEveryControlOfTheOptionsDialog)
{
    input("dialog 1: press 2\n");
    ASSERT_EQ(run({}).code, 3);
    std::ifstream journal(root / "out" / "journal.jsonl");
    nlohmann::json dialog;
    for (std::string l; std::getline(journal, l);)
        if (auto e = nlohmann::json::parse(l); e["event"] == "dialog" && e["template"] == 1)
            dialog = e;
    ASSERT_TRUE(dialog.is_object()) << "no options dialog in the journal";
    auto rows = readmeTable("## The input script");
    std::set<long> ids;
    for (const auto& c : dialog["controls"])
    {
        long id = c["id"];
        ids.insert(id);
        ASSERT_TRUE(rows.count(id)) << "the README does not name control " << id;
        const std::vector<std::string>& row = rows[id];
        ASSERT_EQ(row.size(), 4u) << id;
        EXPECT_EQ(row[1], c["kind"]) << id;
        std::string text = c["text"], plain, mnemonic;
        for (size_t i = 0; i < text.size(); i++)
            if (text[i] == '~' && i + 1 < text.size())
                mnemonic = std::string(1, (char)std::toupper((unsigned char)text[i + 1]));
            else
                plain += text[i];
        if (c["kind"] == "checkbox" || c["kind"] == "button")
        {
            EXPECT_EQ(row[2].rfind(plain, 0), 0u) << id << ": " << row[2];
            EXPECT_EQ(row[3], mnemonic) << id;
        }
    }
    for (const auto& [id, row] : rows)
        EXPECT_TRUE(ids.count(id)) << "the README names control " << id << ", which the dialog lacks";
}

// On a terminal each wait is counted down on a line rewritten in place.
TEST_F(RunCommand, CountsWaitsDownOnATerminal)
{
    clockScale = "2";
    Result r = runOnTerminal({});
    ASSERT_EQ(r.code, 0) << r.out;
    size_t wait = r.out.find(" s for the launcher's timer, which ticks every 15 s\r\n");
    ASSERT_NE(wait, std::string::npos) << r.out;
    const std::string count = "\r\033[K  1 s left";
    size_t at = r.out.find(count, wait);
    ASSERT_NE(at, std::string::npos) << r.out;
    // The count is taken away before the next line.
    EXPECT_EQ(r.out.substr(at + count.size(), 4), "\r\033[K") << r.out;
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
    // The first line says what failed.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "setup: failed: QM20SET reported \"Setup Initialization Error\": Setup is unable to find a hard disk "
              "location to store temporary files.Make at least 500KB free disk space available and then try the "
              "installation again.Error 101.");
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
    EXPECT_NE(r.out.find("setup: cancelled by the input script (Cancel, line 1); nothing was installed\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(report().find("The installation was cancelled by the input script (Cancel, line 1); nothing was "
                            "installed."),
              std::string::npos);
    EXPECT_FALSE(fs::exists(root / "c" / "TARIX"));
    EXPECT_FALSE(fs::exists(root / "c" / "MMOS2" / "MMPM2.INI"));
    EXPECT_FALSE(fs::exists(root / "c" / "OS2" / "WPS" / "DESKTOP.INI"));
    // The payload is gone with the rest of the run.
    EXPECT_TRUE(untouched());
}

// Answers that the input script did not give are not the user's: with no
// line left, the message box takes its default button and the dialog Enter,
// then Esc; the output and the report say so.
TEST_F(RunCommand, AnswersTheScriptDidNotGiveAreTheDefaults)
{
    input("dialog 1: text 3001 \"Q:\\NOPE\"; press 1\n");
    Result r = run({});
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    for (const char* line :
         {"setup: message box from TXOS2INS, answered OK by default (the input script had no line left): \"Target "
          "Directory\": Target directory could not be created.",
          "setup: the input script has no line left for dialog 1 of TXOS2INS: Enter is pressed\n",
          "setup: the input script has no line left for dialog 1 of TXOS2INS: Esc is pressed\n",
          "setup: options: Cancel, by default (the input script had no line left)\n",
          "setup: cancelled by default: the input script had no line left for the options dialog (Cancel); nothing "
          "was installed\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("by the user"), std::string::npos) << r.out;
    std::string page = report();
    EXPECT_NE(page.find("<h2>Choices</h2>\n<p>Cancel</p>\n<p>Answered by default (the input script had no "
                        "line left).</p>"),
              std::string::npos);
    EXPECT_NE(page.find("The installation was cancelled by default"), std::string::npos);
    EXPECT_TRUE(untouched());
}

// A mistake in the input script is said once, in one line, and ends the run.
TEST_F(RunCommand, BadInputScriptLineStopsTheRunAndNamesIt)
{
    input("# what the user does\ndialog 1: frobnicate 2002; press 1\n");
    Result r = run({});
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    EXPECT_EQ(r.err, "setup: stopped: input script " + (root / "input.txt").string() +
                         ", line 2: unknown action 'frobnicate'\n");
    EXPECT_EQ(r.out.find("frobnicate"), std::string::npos) << r.out;
    EXPECT_TRUE(untouched()) << "nothing ran";
    // The report says why no window was shown, and names the launcher by
    // its module, as every report does.
    std::string page = report();
    EXPECT_NE(page.find("No window was shown: the mistake in the input script stopped the run before any window "
                        "opened."),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td>QM20SET</td>"), std::string::npos);
}

// A line for a control the dialog lacks is found only when the dialog takes
// it: the run ends once the installation has wound down, without the
// launcher's wait for its timer, and leaves nothing behind.
TEST_F(RunCommand, UnknownControlEndsTheRunOnceTheInstallationHasWoundDown)
{
    input("dialog 1: check 9999; press 1\n");
    clockScale = "2";
    Result r = run({});
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    EXPECT_EQ(r.err, "setup: stopped: input script " + (root / "input.txt").string() +
                         ", line 1: 'dialog 1' has no control 9999 (check 9999)\n");
    std::ifstream journal(root / "out" / "journal.jsonl");
    for (std::string l; std::getline(journal, l);)
        EXPECT_EQ(l.find("\"action\":\"tick\""), std::string::npos) << "the launcher's timer ticked: " << l;
    EXPECT_TRUE(fs::exists(root / "c" / "TEMP"));
    EXPECT_TRUE(untouched()) << "the payload is removed";
}

// A fault in the user's machine file names that file and its line (not the
// run's copy of it, which adds the sample disk), given either way.
TEST_F(RunCommand, MachineFileFaultNamesTheUsersFileAndLine)
{
    machine("[drives]\nC = c\n[drive C]\nfree = lots\n");
    std::string file = (root / "m.ini").string();
    for (bool fromEnvironment : {false, true})
    {
        Result r = fromEnvironment ? run({}, false, {{"OS2HOST_MACHINE", file}}) : run({});
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_EQ(r.err, "setup: stopped: machine file " + file + ", line 4: free needs a number of bytes, not 'lots'\n");
        EXPECT_NE(r.out.find("machine: " + file + " with the sample disk as drive A:)\n"), std::string::npos) << r.out;
    }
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
