// The sample installation from the OS/2 build's LX programs, through the run
// command as scripts/sample-install.sh --os2 runs it, against the Linux
// build's run of the same input script: the same outcome, the same files on
// drive C:, and for each program the same sequence of journal events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "machine_harness.h"

namespace fs = std::filesystem;

namespace
{
struct Installation
{
    fs::path root;
    int code = -1;
};

// One run of the command on a machine of its own, from `disk`.
Installation install(const fs::path& root, const fs::path& disk)
{
    Installation r{root};
    fs::create_directories(root / "c" / "TEMP");
    std::ofstream(root / "m.ini") << "[drives]\nC = c\n";
    std::ofstream(root / "input.txt") << "dialog 1: check 2002; check 2003; text 3001 \"C:\\TARIX\"; press 1\n";
    std::vector<std::string> args = {RUN_COMMAND, "--machine", (root / "m.ini").string(), "--input",
                                     (root / "input.txt").string(), "--out", (root / "out").string(),
                                     "--display", "headless", "--disk", disk.string(), "--timeout", "120"};
    pid_t pid = fork();
    if (pid == 0)
    {
        if (!freopen((root / "stdout.txt").c_str(), "w", stdout) || !freopen((root / "stderr.txt").c_str(), "w", stderr))
            _exit(126);
        setenv("TEMP", "C:\\TEMP", 1);
        setenv("OS2HOST_CLOCK_SCALE", "10", 1);
        unsetenv("OS2HOST_MACHINE");
        unsetenv("DISPLAY");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Each program's events in order, without what differs from run to run
// (times, process ids, window handles, snapshot files, and how long a sleep
// was). The logo sleeps only for what is left of its minimum time, which on
// a busy machine may be nothing: its sleeps are left out. The C runtime's own
// calls are not the program's: Open Watcom's start-up asks whether DOSCALLS
// is loaded (for the large-file calls of later OS/2 versions).
std::map<std::string, std::vector<std::string>> sequences(const fs::path& journal)
{
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(qmtest::Machine::readFile(journal));
    std::string line;
    while (std::getline(in, line))
    {
        nlohmann::json e = nlohmann::json::parse(line);
        if (e["event"] == "module" && e["action"] == "query" && e["name"] == "DOSCALLS")
            continue;
        for (const char* k : {"time", "pid", "handle", "owner", "parent"})
            e.erase(k);
        if (e["event"] == "snapshot")
            e.erase("file");
        if (e["event"] == "sleep" && e["module"] == "QM20SET")
            continue;
        if (e["event"] == "sleep")
            e.erase("msec");
        std::string module = e["module"];
        out[module].push_back(e.dump());
    }
    return out;
}

// The files under a folder: relative path -> bytes.
std::map<std::string, std::string> filesUnder(const fs::path& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            out[fs::relative(e.path(), dir).string()] = qmtest::Machine::readFile(e.path());
    return out;
}

TEST(Os2Sample, InstallsAsTheLinuxBuildDoes)
{
    QM_SKIP_UNLESS_BUILT(qmtest::Build::Os2);
    char t[] = "/tmp/os2sample-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    fs::path root = t;
    // The sample disk with the LX programs in place of the Linux ones.
    fs::path disk = root / "disk-os2";
    fs::copy(SAMPLE_DISK, disk, fs::copy_options::recursive);
    for (const char* p : {"QM20SET.EXE", "TXOS2INS.EXE"})
        fs::copy_file(qmtest::builtProgram(p, qmtest::Build::Os2), disk / p, fs::copy_options::overwrite_existing);

    Installation onLinux = install(root / "linux", SAMPLE_DISK);
    Installation onOs2 = install(root / "os2", disk);
    EXPECT_EQ(onLinux.code, 0) << qmtest::Machine::readFile(onLinux.root / "stderr.txt");
    EXPECT_EQ(onOs2.code, 0) << qmtest::Machine::readFile(onOs2.root / "stderr.txt");

    // The same files, devices (MMPM2.INI) and desktop object (DESKTOP.INI).
    auto linuxFiles = filesUnder(onLinux.root / "c"), os2Files = filesUnder(onOs2.root / "c");
    EXPECT_EQ(linuxFiles, os2Files);
    EXPECT_TRUE(linuxFiles.count("MMOS2/MMPM2.INI"));

    auto want = sequences(onLinux.root / "out" / "journal.jsonl");
    auto got = sequences(onOs2.root / "out" / "journal.jsonl");
    for (const char* module : {"QM20SET", "QM20DEL", "QM20INST", "TXOS2INS"})
    {
        SCOPED_TRACE(module);
        EXPECT_FALSE(want[module].empty());
        EXPECT_EQ(got[module], want[module]);
    }
    if (!::testing::Test::HasFailure())
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
}
} // namespace
