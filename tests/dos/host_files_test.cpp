// What a drive's folder may hold that an OS/2 file system never does (FIFOs,
// sockets and devices where a file is expected, files with more than one
// name), files shared between the processes of a machine, and files given
// new contents: put in place whole, or not at all.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "dos_machine.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace
{
// A Unix socket bound at `path`, left there when the descriptor closes.
void bindSocket(const std::string& path)
{
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof a.sun_path);
    std::memcpy(a.sun_path, path.c_str(), path.size());
    ASSERT_EQ(bind(s, (sockaddr*)&a, sizeof a), 0) << path;
    close(s);
}

// Every call that opens a name gives such an entry the error of a file that
// cannot be used, at once, and leaves it as it is.
TEST(SpecialFiles, AreNeverWaitedOnAndNeverUsedAsFiles)
{
    DosMachine m;
    m.machineFile("[drives]\nC = c\n");
    m.write("c/F.TXT", "file");
    ASSERT_EQ(mkfifo(m.path("c/FIFO").c_str(), 0666), 0);
    bindSocket(m.path("c/SOCK"));
    for (const char* name : {"FIFO", "SOCK"}) {
        std::string p = std::string("C:\\") + name;
        Lines out = m.probe({"open " + p + " 0x01 0x40", "open " + p + " 0x01 0x41", "open " + p + " 0x12 0x42",
                             "delete " + p, "copy " + p + " C:\\COPY.TXT 0", "copy C:\\F.TXT " + p + " 1",
                             "fopen " + p + " r", "fopen " + p + " w", "fopen " + p + " a"});
        Lines want = {"rc=5 hfile=untouched action=untouched",
                      "rc=5 hfile=untouched action=untouched",
                      "rc=5 hfile=untouched action=untouched",
                      "rc=5",
                      "rc=5",
                      "rc=5",
                      "stream=null errno=13",
                      "stream=null errno=13",
                      "stream=null errno=13"};
        EXPECT_EQ(out, want) << name;
    }
    struct stat st;
    EXPECT_TRUE(stat(m.path("c/FIFO").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_TRUE(stat(m.path("c/SOCK").c_str(), &st) == 0 && S_ISSOCK(st.st_mode));
    EXPECT_FALSE(m.exists("c/COPY.TXT"));
    EXPECT_EQ(m.read("c/F.TXT"), "file");
}

TEST(SpecialFiles, AMachineFileThatIsAFifoStopsTheProgram)
{
    DosMachine m;
    m.mkdir("c");
    ASSERT_EQ(mkfifo(m.path("machine.ini").c_str(), 0666), 0);
    EXPECT_EQ(m.probe({"disk"}), Lines{"probe ended with status 512"});
}
// Share modes hold between processes: programs that each hold a file alone
// (deny read and write) to raise the number in it never get it at once, so
// no raise is lost.
TEST(SharedFiles, AFileHeldAloneIsHeldByOneProcessAtATime)
{
    DosMachine m;
    m.machineFile("[drives]\nC = c\n");
    m.write("c/COUNT.TXT", "0");
    const int probes = 8, bumps = 300;
    std::vector<Lines> out(probes);
    std::vector<std::thread> runs;
    for (int i = 0; i < probes; ++i)
        runs.emplace_back([&, i] { out[i] = m.probe({"bump C:\\COUNT.TXT " + std::to_string(bumps)}, "p" + std::to_string(i)); });
    for (std::thread& t : runs)
        t.join();
    for (const Lines& o : out)
        EXPECT_EQ(o, Lines{"rc=0 done=" + std::to_string(bumps)});
    EXPECT_EQ(m.read("c/COUNT.TXT"), std::to_string(probes * bumps));
}
// Every entry of a host folder, sorted.
std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A copy is a new file put in the target's place once it is whole: one that
// does not fit leaves the user's file as it was, and the budget is charged
// as copying over the old file in place would be.
TEST(Copies, AFailedCopyLeavesWhatWasThere)
{
    DosMachine m;
    m.machineFile("[drives]\nC = c\n[drive C]\nfree = 600000\n");
    std::string product(700000, 'p');
    m.write("c/SRC.DLL", product);
    m.write("c/T/OWN.DLL", "the user's own");
    m.write("c/T/BIG.DLL", std::string(200000, 'u'));
    Lines out = m.probe({"copy C:\\SRC.DLL C:\\T\\OWN.DLL 1", "copy C:\\SRC.DLL C:\\T\\OWN.DLL 2",
                         "copy C:\\SRC.DLL C:\\T\\NEW.DLL 0", "fsinfo 3",
                         // 700000 in place of 200000 needs 500000 more
                         "copy C:\\SRC.DLL C:\\T\\BIG.DLL 1", "fsinfo 3"});
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], "rc=112");
    EXPECT_EQ(out[1], "rc=112");
    EXPECT_EQ(out[2], "rc=112");
    EXPECT_NE(out[3].find(" free=600000 "), std::string::npos) << out[3];
    EXPECT_EQ(out[4], "rc=0");
    EXPECT_NE(out[5].find(" free=100000 "), std::string::npos) << out[5];
    EXPECT_EQ(m.read("c/T/OWN.DLL"), "the user's own");
    EXPECT_TRUE(m.read("c/T/BIG.DLL") == product);
    EXPECT_EQ(namesIn(m.path("c/T")), (std::vector<std::string>{"BIG.DLL", "OWN.DLL"}));
}

// OS/2's file systems give a file one name: a file that has more than one
// here (a hard link to a file outside the drive) is never written through,
// so nothing outside changes. A copy or a rewrite puts a new file in its
// place; an open for writing is refused.
TEST(HardLinks, AFileWithMoreThanOneNameIsNeverWrittenThrough)
{
    DosMachine m;
    m.machineFile("[drives]\nC = c\n");
    m.write("outside/victim.txt", "victim");
    m.write("c/NEW.TXT", "new contents");
    m.mkdir("c/TARIX");
    for (const char* name : {"README.TXT", "NOTES.TXT"})
        fs::create_hard_link(m.path("outside/victim.txt"), m.path(std::string("c/TARIX/") + name));
    Lines out = m.probe({"open C:\\TARIX\\NOTES.TXT 0x01 0x41", "open C:\\TARIX\\NOTES.TXT 0x01 0x42",
                         "open C:\\TARIX\\NOTES.TXT 0x12 0x42", "open C:\\TARIX\\NOTES.TXT 0x11 0x12",
                         "fopen C:\\TARIX\\NOTES.TXT w", "fopen C:\\TARIX\\NOTES.TXT a",
                         "fopen C:\\TARIX\\NOTES.TXT r+", "open C:\\TARIX\\NOTES.TXT 0x01 0x40",
                         "read $ 20", "close $", "copy C:\\NEW.TXT C:\\TARIX\\README.TXT 1"});
    Lines want = {"rc=5 hfile=untouched action=untouched",
                  "rc=5 hfile=untouched action=untouched",
                  "rc=5 hfile=untouched action=untouched",
                  "rc=5 hfile=untouched action=untouched",
                  "stream=null errno=13",
                  "stream=null errno=13",
                  "stream=null errno=13",
                  "rc=0 hfile=3 action=1",
                  "rc=0 actual=6 data=\"victim\"",
                  "rc=0",
                  "rc=0"};
    EXPECT_EQ(out, want);
    EXPECT_EQ(m.read("outside/victim.txt"), "victim");
    EXPECT_EQ(m.read("c/TARIX/README.TXT"), "new contents");
    EXPECT_EQ(fs::hard_link_count(m.path("outside/victim.txt")), 2u);
}

// A rewrite's new file has a name of its own only for the moment before it
// takes the old one's place. What a killed rewrite leaves under such a name
// is never seen by a program, and the next process to look into the folder
// removes it; a live writer's stays.
TEST(Rewrites, WhatAKilledRewriteLeftIsNeverSeenAndIsRemoved)
{
    DosMachine m;
    m.machineFile("[drives]\nC = c\n");
    m.write("c/TEMP/F.TXT", "file");
    pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    std::string gone = "~os2host|" + std::to_string(dead) + "-0";
    std::string plain = "~os2host~" + std::to_string(dead) + "-1";
    std::string live = "~os2host|" + std::to_string(getpid()) + "-0";
    for (const std::string& n : {gone, plain, live})
        m.write("c/TEMP/" + n, "half a file");
    Lines out = m.probe({"findall C:\\TEMP\\* 0x37", "open C:\\TEMP\\" + plain + " 0x01 0x40",
                         "pathinfo C:\\TEMP\\" + plain, "delete C:\\TEMP\\" + plain,
                         "open \"C:\\\\TEMP\\\\" + live + "\" 0x01 0x40"});
    Lines want = {"rc=0 .:d---- ..:d---- F.TXT:-a--- end=18", "rc=110 hfile=untouched action=untouched",
                  "rc=2 size=untouched attr=untouched", "rc=2", "rc=123 hfile=untouched action=untouched"};
    EXPECT_EQ(out, want);
    EXPECT_EQ(namesIn(m.path("c/TEMP")), (std::vector<std::string>{"F.TXT", live}));
}
} // namespace
