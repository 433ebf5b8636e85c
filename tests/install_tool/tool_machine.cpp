/*
 * Gives each test a private OS/2 machine in a fresh temporary folder and runs programs on it as
 * child processes. The constructor lays out the drives and machine.ini, and host() turns OS/2
 * paths into host paths for the file helpers. A run writes input.txt, start() forks and hands the
 * machine over through environment variables, and finish() waits and checks the exit status. Tests
 * then read the drives, the output and the journal. Each start replaces stdout.txt, while the
 * journal is kept until clearJournal().
 */
#include "tool_machine.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

ToolMachine::ToolMachine(const std::string& extraIni)
{
    std::string tmpl = (fs::temp_directory_path() / "txos2ins-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer.
    char* made = mkdtemp(tmpl.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    root = made;
    fs::create_directories(root + "/c");
    fs::create_directories(root + "/d");
    // The stream is a temporary, so the file is closed and complete when the statement ends. The
    // extra text follows the [system] keys and has to open a section of its own, or its keys would
    // land there.
    std::ofstream(root + "/machine.ini") << "[drives]\nC = c\nD = d\n[system]\nlibpath = C:\\OS2\\DLL\nscreen = "
                                            "1024x768\n"
                                         << extraIni;
}

ToolMachine::~ToolMachine()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    // The folder of a failed test stays on disk.
    std::error_code ec;
    if (!::testing::Test::HasFailure())
        fs::remove_all(root, ec);
}

std::string ToolMachine::host(const std::string& os2) const
{
    // A path without a drive letter is taken from the root of C:, whatever folder a run starts in.
    std::string drive = os2.size() >= 2 && os2[1] == ':' ? std::string(1, (char)std::tolower(os2[0])) : "c";
    std::string rest = os2.size() >= 2 && os2[1] == ':' ? os2.substr(2) : os2;
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    // Components are looked up without regard to case, as the machine does.
    fs::path p = root + "/" + drive;
    std::stringstream ss(rest);
    std::string part;
    while (std::getline(ss, part, '/')) {
        if (part.empty())
            continue;
        // An exact name wins, and the folder is searched only when there is none. A component that
        // is not found keeps its given spelling, so new files can be named too: with OS2 present,
        // "C:\\os2\\New.txt" becomes c/OS2/New.txt.
        fs::path next = p / part;
        std::error_code ec;
        if (!fs::exists(next, ec) && fs::is_directory(p, ec))
            for (const auto& de : fs::directory_iterator(p, ec))
                if (strcasecmp(de.path().filename().c_str(), part.c_str()) == 0)
                    next = de.path();
        p = next;
    }
    return p.string();
}

void ToolMachine::write(const std::string& os2, const std::string& bytes) const
{
    // Parent folders are not created and a failed open is not reported, so the folder has to exist
    // first.
    std::ofstream(host(os2), std::ios::binary) << bytes;
}

std::string ToolMachine::read(const std::string& os2) const
{
    std::ifstream in(host(os2), std::ios::binary);
    EXPECT_TRUE(in.good()) << os2 << " is missing";
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool ToolMachine::exists(const std::string& os2) const { return fs::exists(host(os2)); }
bool ToolMachine::isDir(const std::string& os2) const { return fs::is_directory(host(os2)); }
void ToolMachine::mkdir(const std::string& os2) const { fs::create_directories(host(os2)); }

int ToolMachine::run(const std::vector<std::string>& args, const std::string& scriptText,
                     const std::string& cwdOs2) const
{
    return runProgram(TXOS2INS, args, scriptText, cwdOs2);
}

std::string ToolMachine::output() const
{
    std::ifstream in(root + "/stdout.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int ToolMachine::runProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& scriptText, const std::string& cwdOs2) const
{
    // Written even when the script is empty, so that a script from an earlier run is not played
    // again.
    std::ofstream(root + "/input.txt") << scriptText;
    return finish(program, start(program, args, cwdOs2));
}

std::string ToolMachine::tool() { return TXOS2INS; }

std::vector<int> ToolMachine::runTogether(const std::vector<std::vector<std::string>>& runs) const
{
    std::vector<int> pids, codes;
    // All runs are started before the first wait, so they can overlap. The statuses come back in
    // the order of the argument lists, not in the order the runs ended.
    for (const std::vector<std::string>& args : runs)
        pids.push_back(start(TXOS2INS, args, "C:\\"));
    for (int pid : pids)
        codes.push_back(finish(TXOS2INS, pid));
    return codes;
}

int ToolMachine::start(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwdOs2) const
{
    std::string cwd = host(cwdOs2);
    // The child is always given this path, so the file has to exist. An existing one is left
    // alone, which is how the script written by runProgram() reaches the child.
    if (!fs::exists(root + "/input.txt"))
        std::ofstream(root + "/input.txt") << "";
    pid_t pid = fork();
    // The child leaves through _exit on every failure, so the test program's exit handlers do not
    // run a second time. 126 means that the setup failed and 127 that the program could not be
    // started; finish() reports both.
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        if (!freopen((root + "/stdout.txt").c_str(), "w", stdout))
            _exit(126);
        // The child sees only the variables set here, so the caller's environment cannot change a
        // result. codePage is read at each start, so a test may change it between runs.
        clearenv();
        setenv("PATH", "/usr/bin:/bin", 1);
        setenv("OS2HOST_MACHINE", (root + "/machine.ini").c_str(), 1);
        setenv("OS2HOST_JOURNAL", (root + "/journal.jsonl").c_str(), 1);
        setenv("OS2HOST_INPUT", (root + "/input.txt").c_str(), 1);
        setenv("OS2HOST_DISPLAY", "headless", 1);
        setenv("OS2HOST_CLOCK_SCALE", "100", 1);
        setenv("OS2HOST_CODEPAGE", codePage.c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
        // execv takes writable strings and a null pointer at the end. The local copies only need
        // to live until the new program replaces this process.
        std::vector<char*> argv;
        std::string prog = program;
        argv.push_back(prog.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int ToolMachine::finish(const std::string& program, int pid) const
{
    // An unattended run always ends; a hang is a failure, not a stuck suite.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child is still running, so the loop can watch the deadline
        // between short sleeps.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child still has to be collected. Its status then becomes 128 + 9 = 137,
            // which the check below reports as well.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "TXOS2INS.EXE did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The tool sets no exit status of its own; the machine's 2 stops a
    // program for a bad input script (the test checks the journal); anything
    // else is a crash or a sanitizer's report.
    EXPECT_TRUE(code == 0 || code == 2) << program << " ended abnormally";
    return code;
}

void ToolMachine::clearJournal() const { fs::remove(root + "/journal.jsonl"); }

std::vector<Json> ToolMachine::journal() const
{
    std::vector<Json> out;
    std::ifstream in(root + "/journal.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        // With exceptions switched off, a bad line gives a discarded value. It is reported and
        // still added, so the entries match the non-empty lines.
        Json j = Json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "journal line is not JSON: " << line;
        out.push_back(j);
    }
    return out;
}

std::vector<Json> ToolMachine::events(const std::string& kind) const
{
    std::vector<Json> out;
    for (const Json& j : journal())
        if (j.value("event", "") == kind)
            out.push_back(j);
    return out;
}

std::string script(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

Ini readIni(const ToolMachine& m, const std::string& os2)
{
    Ini ini;
    std::string text = m.read(os2);
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        // Only the pair CR LF ends a line. Text after the last pair is reported and left out of
        // the result.
        size_t eol = text.find("\r\n", pos);
        EXPECT_NE(eol, std::string::npos) << "line without CR LF in " << os2;
        if (eol == std::string::npos)
            break;
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 2;
        if (line.empty())
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            // Indexing alone creates the section, so one without keys is still found by
            // sectionsWith().
            ini[section];
            continue;
        }
        size_t eq = line.find('=');
        EXPECT_NE(eq, std::string::npos) << "not key=value: " << line;
        // The split is at the first equals sign, so values may contain more of them:
        // "Setup=OBJECTID=<F>;" gives the key Setup and the value "OBJECTID=<F>;". Keys ahead of
        // any section go under an empty name.
        if (eq != std::string::npos)
            ini[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
    return ini;
}

std::vector<std::string> sectionsWith(const Ini& ini, const std::string& prefix)
{
    std::vector<std::string> out;
    // The names come in string order, so "Object 10" is listed before "Object 2".
    for (const auto& [name, keys] : ini)
        if (name.rfind(prefix, 0) == 0)
            out.push_back(name);
    return out;
}

std::vector<std::string> boxes(const ToolMachine& m)
{
    std::vector<std::string> out;
    for (const Json& b : m.events("msgbox"))
        out.push_back(b["title"].get<std::string>() + ": " + b["text"].get<std::string>());
    return out;
}

std::string registrationError(const std::string& device, const std::string& error)
{
    // The blanks around the colon and after the line feed belong to the text; a comparison with a
    // box fails without them.
    return "Installation of device driver " + device +
           " was incomplete. The file MMPM2.INI was not updated correctly. This was caused by the following "
           "error :  \n " +
           error + "\n";
}
