// What a drive's folder may hold that an OS/2 file system never does (FIFOs,
// sockets and devices where a file is expected), and files shared between
// the processes of a machine.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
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
} // namespace
