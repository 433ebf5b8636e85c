// A path never leaves its drive, whatever links the drive's folder holds and
// whatever changes under a call while it runs; reserved device names, the
// folder budget and the names OS/2 file systems drop; double-byte names.
// The link cases run twice: as this kernel has openat2, and as an older
// kernel without it answers.
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "dos_machine.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace
{
// Every entry below a host folder, as paths relative to it.
std::vector<std::string> everythingIn(const std::string& dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        out.push_back(fs::relative(it->path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

// The name of a case of the two kernels: the parameter is "without openat2".
std::string kernelName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "WithoutOpenat2" : "WithOpenat2";
}

class Links : public ::testing::TestWithParam<bool>
{
  protected:
    DosMachine m;
    void SetUp() override
    {
        m.withoutOpenat2 = GetParam();
        m.machineFile("[drives]\nC = c\n");
        m.mkdir("outside/dir");
        m.write("outside/secret.txt", "secret");
        m.write("c/in/f.txt", "inside");
        m.mkdir("c/other");
        // links that stay on the drive: relative, absolute, up and over, to a file, to a name not made yet
        fs::create_directory_symlink("in", m.path("c/rel"));
        fs::create_directory_symlink(m.path("c/in"), m.path("c/abs"));
        fs::create_directory_symlink("../other", m.path("c/in/up"));
        fs::create_symlink("in/f.txt", m.path("c/lfile"));
        fs::create_symlink("in/new.txt", m.path("c/dang"));
        // links that lead out, existing or not, directly or through another link
        fs::create_directory_symlink(m.path("outside"), m.path("c/out"));
        fs::create_symlink(m.path("outside/secret.txt"), m.path("c/outfile"));
        fs::create_symlink(m.path("outside/new.txt"), m.path("c/dangout"));
        fs::create_directory_symlink(m.path("outside/dir"), m.path("c/deep"));
        fs::create_symlink("deep/newfile", m.path("c/x"));
        fs::create_symlink("deep/newdir", m.path("c/z"));
        fs::create_directory_symlink("../outside", m.path("c/dotdot"));
        fs::create_directory_symlink("../../outside/dir", m.path("c/in/up2"));
        fs::create_symlink("loop2", m.path("c/loop1"));
        fs::create_symlink("loop1", m.path("c/loop2"));
    }
};

TEST_P(Links, ThatStayOnTheDriveWorkAsTheirTargets)
{
    Lines out = m.probe({"pathinfo C:\\REL\\F.TXT", "pathinfo C:\\ABS\\F.TXT", "pathinfo C:\\LFILE",
                         "touch C:\\IN\\UP\\G.TXT", "touch C:\\DANG", "mkdir C:\\REL\\SUB", "findall C:\\REL\\* 0x30",
                         "move C:\\ABS\\SUB C:\\ABS\\SUB2", "fullname C:\\REL\\F.TXT", "cd C:\\ABS", "pwd 3",
                         "findall C:\\* 0x10", "pathinfo C:\\LOOP1"});
    Lines want = {"rc=0 size=6 attr=-a---",
                  "rc=0 size=6 attr=-a---",
                  "rc=0 size=6 attr=-a---",
                  "rc=0 write=0 close=0",
                  "rc=0 write=0 close=0",
                  "rc=0",
                  "rc=0 .:d---- ..:d---- f.txt:-a--- new.txt:-a--- SUB:d---- up:d---- end=18",
                  "rc=0",
                  "rc=0 name=\"C:\\\\rel\\\\f.txt\"",
                  "rc=0",
                  "rc=0 dir=\"abs\" cb=256",
                  "rc=0 abs:d---- dang:-a--- in:d---- lfile:-a--- other:d---- rel:d---- end=18",
                  "rc=5 size=untouched attr=untouched"};
    EXPECT_EQ(out, want);
    EXPECT_EQ(m.read("c/other/G.TXT"), "x");
    EXPECT_EQ(m.read("c/in/new.txt"), "x");
    EXPECT_TRUE(fs::is_directory(m.path("c/in/SUB2")));
    EXPECT_EQ(everythingIn(m.path("outside")), (std::vector<std::string>{"dir", "secret.txt"}));
}

TEST_P(Links, ThatLeadOutAreRefusedWhetherTheTargetExistsOrNot)
{
    Lines out = m.probe({"touch C:\\X", "mkdir C:\\Z", "touch C:\\DEEP\\NEWFILE", "pathinfo C:\\OUTFILE",
                         "open C:\\OUTFILE 0x01 0x40", "touch C:\\DANGOUT", "pathinfo C:\\DOTDOT\\SECRET.TXT",
                         "touch C:\\IN\\UP2\\F", "delete C:\\OUTFILE", "move C:\\IN\\F.TXT C:\\OUT\\F.TXT",
                         "copy C:\\IN\\F.TXT C:\\DEEP\\F.TXT 0", "findall C:\\OUT\\* 0x30", "cd C:\\OUT",
                         "rmdir C:\\DEEP", "fopen C:\\X w", "fopen C:\\OUTFILE r"});
    Lines want = {"rc=5",
                  "rc=5",
                  "rc=5",
                  "rc=5 size=untouched attr=untouched",
                  "rc=5 hfile=untouched action=untouched",
                  "rc=5",
                  "rc=5 size=untouched attr=untouched",
                  "rc=5",
                  "rc=5",
                  "rc=5",
                  "rc=5",
                  "rc=5 end=5",
                  "rc=5",
                  "rc=5",
                  "stream=null errno=13",
                  "stream=null errno=13"};
    EXPECT_EQ(out, want);
    EXPECT_EQ(everythingIn(m.path("outside")), (std::vector<std::string>{"dir", "secret.txt"}));
    EXPECT_EQ(m.read("outside/secret.txt"), "secret");
    EXPECT_EQ(m.read("c/in/f.txt"), "inside");
}

INSTANTIATE_TEST_SUITE_P(Kernel, Links, ::testing::Values(false, true), kernelName);

// A folder swapped again and again between a real folder and a link that
// leads out, while a program creates files in it: every file lands on the
// drive, and every file the program was told it made is there.
class Race : public ::testing::TestWithParam<bool>
{
};

TEST_P(Race, SwappedFolderNeverLeadsOut)
{
    DosMachine m;
    m.withoutOpenat2 = GetParam();
    m.machineFile("[drives]\nC = c\n");
    m.mkdir("outside");
    m.mkdir("c/sw");
    fs::create_directory_symlink(m.path("outside"), m.path("c/alt"));
    const int files = 3000;
    Lines commands;
    for (int i = 1; i <= files; ++i)
        commands.push_back("touch C:\\SW\\F" + std::to_string(i));

    std::atomic<bool> done{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        std::string a = m.path("c/sw"), b = m.path("c/alt");
        for (long n = 0; n < 2000000 && !done.load(); ++n) {
            if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0)
                break;
            swaps.fetch_add(1);
        }
    });
    Lines out = m.probe(commands);
    done = true;
    swapper.join();

    ASSERT_GT(swaps.load(), 0) << "the folder was never swapped";
    EXPECT_EQ(everythingIn(m.path("outside")), std::vector<std::string>{});
    ASSERT_EQ(out.size(), (size_t)files);
    size_t made = 0;
    for (const std::string& line : out) {
        EXPECT_TRUE(line == "rc=0 write=0 close=0" || line == "rc=5") << line;
        made += line == "rc=0 write=0 close=0";
    }
    // The swap renames the real folder back and forth between both names.
    fs::path real = fs::is_symlink(m.path("c/sw")) ? m.path("c/alt") : m.path("c/sw");
    EXPECT_EQ(everythingIn(real).size(), made);
}

// The drive's own folder swapped again and again with a link to a folder
// outside, once the program runs: the drive stays the folder it began
// with, so every file lands there.
TEST_P(Race, SwappedDriveFolderNeverLeadsOut)
{
    DosMachine m;
    m.withoutOpenat2 = GetParam();
    m.machineFile("[drives]\nC = c\n");
    m.mkdir("outside");
    m.mkdir("c");
    fs::create_directory_symlink(m.path("outside"), m.path("c2"));
    const int files = 2000;
    Lines commands = {"touch C:\\STARTED"};
    for (int i = 1; i <= files; ++i)
        commands.push_back("touch C:\\F" + std::to_string(i));

    std::atomic<bool> done{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        std::string a = m.path("c"), b = m.path("c2");
        // The program has read its machine once it made its first file.
        while (!done.load() && !fs::exists(m.path("c/STARTED")))
            std::this_thread::yield();
        while (!done.load() && renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
            swaps.fetch_add(1);
    });
    Lines out = m.probe(commands);
    done = true;
    swapper.join();

    ASSERT_GT(swaps.load(), 0) << "the drive folder was never swapped";
    EXPECT_EQ(everythingIn(m.path("outside")), std::vector<std::string>{});
    ASSERT_EQ(out.size(), (size_t)files + 1);
    for (const std::string& line : out)
        EXPECT_EQ(line, "rc=0 write=0 close=0");
    fs::path real = fs::is_symlink(m.path("c")) ? m.path("c2") : m.path("c");
    EXPECT_EQ(everythingIn(real).size(), (size_t)files + 1);
}

INSTANTIATE_TEST_SUITE_P(Kernel, Race, ::testing::Values(false, true), kernelName);

// ---- Devices, the folder budget, dropped dots ----------------------------------------------

class Names : public ::testing::Test
{
  protected:
    DosMachine m;
    void SetUp() override
    {
        m.mkdir("c");
        m.mkdir("c/TEMP");
        m.machineFile("[drives]\nC = c\n");
    }
};

TEST_F(Names, ReservedDeviceNamesAreNoFolders)
{
    Lines commands;
    for (const char* name : {"CON", "nul", "PRN", "LPT1", "LPT3", "COM1", "com4", "CLOCK$", "KBD$", "SCREEN$",
                             "MOUSE$", "POINTER$", "NUL."})
        commands.push_back(std::string("mkdir C:\\") + name);
    commands.push_back("mkdir C:\\NUL\\X");
    commands.push_back("mkdir C:\\TEMP\\CON");
    commands.push_back("mkdir C:\\LPT4");
    commands.push_back("mkdir C:\\COM5");
    // OS/2 drops the blanks and dots that end a name
    for (const char* name : {"CON ", "NUL .", "prn . ", "CLOCK$  "})
        commands.push_back(std::string("mkdir \"C:\\\\") + name + "\"");
    commands.push_back("mkdir \"C:\\\\CON \\\\X\"");
    Lines out = m.probe(commands);
    Lines want(15, "rc=5");
    want.insert(want.end(), 5, "rc=5");
    want.insert(want.end() - 5, 2, "rc=0");
    EXPECT_EQ(out, want);
    EXPECT_EQ(everythingIn(m.path("c")), (std::vector<std::string>{"COM5", "LPT4", "TEMP"}));
}

TEST_F(Names, NulIsADeviceAndTheOtherDevicesAreRefused)
{
    Lines out = m.probe({"open C:\\NUL 0x12 0x42", "write $ \"gone\"", "seek $ 0 0", "read $ 10", "close $",
                         "open C:\\TEMP\\nul 0x01 0x40", "read $ 10", "close $", "open C:\\NOSUCH\\NUL 0x11 0x41",
                         "open C:\\CON 0x12 0x42", "open C:\\TEMP\\PRN 0x01 0x40",
                         "open C:\\CLOCK$ 0x12 0x42", "open C:\\NUL\\X 0x12 0x42", "fopen C:\\NUL w",
                         "fputs $ \"discarded\"", "fclose $", "move C:\\TEMP C:\\CON",
                         // OS/2 drops the blanks and dots that end a name
                         "open \"C:\\\\NUL .\" 0x12 0x42", "write $ \"gone\"", "close $",
                         "open \"C:\\\\CON \" 0x12 0x42", "fopen \"C:\\\\TEMP\\\\nul \" w",
                         "fopen \"C:\\\\PRN \" w", "move C:\\TEMP \"C:\\\\COM1 .\""});
    Lines want = {"rc=0 hfile=3 action=1",
                  "rc=0 actual=4",
                  "rc=132 pos=untouched",
                  "rc=0 actual=0 data=\"\"",
                  "rc=0",
                  "rc=0 hfile=3 action=1",
                  "rc=0 actual=0 data=\"\"",
                  "rc=0",
                  "rc=3 hfile=untouched action=untouched",
                  "rc=5 hfile=untouched action=untouched",
                  "rc=5 hfile=untouched action=untouched",
                  "rc=5 hfile=untouched action=untouched",
                  "rc=3 hfile=untouched action=untouched",
                  "stream=1",
                  "rc=0",
                  "rc=0",
                  "rc=5",
                  "rc=0 hfile=3 action=1",
                  "rc=0 actual=4",
                  "rc=0",
                  "rc=5 hfile=untouched action=untouched",
                  "stream=2",
                  "stream=null errno=13",
                  "rc=5"};
    EXPECT_EQ(out, want);
    EXPECT_EQ(everythingIn(m.path("c")), std::vector<std::string>{"TEMP"});
}

TEST_F(Names, TrailingDotsAreDropped)
{
    Lines out = m.probe({"mkdir C:\\X.", "pathinfo C:\\X", "touch C:\\X\\F.TXT.", "pathinfo C:\\X.\\F.TXT",
                         "fullname C:\\x..\\f.txt.", "mkdir C:\\X"});
    Lines want = {"rc=0", "rc=0 size=0 attr=d----", "rc=0 write=0 close=0", "rc=0 size=1 attr=-a---",
                  "rc=0 name=\"C:\\\\X\\\\F.TXT\"", "rc=5"};
    EXPECT_EQ(out, want);
    EXPECT_EQ(everythingIn(m.path("c")), (std::vector<std::string>{"TEMP", "X", "X/F.TXT"}));
}

TEST_F(Names, FoldersTakeAUnitOfTheBudget)
{
    m.mkdir("d");
    m.machineFile("[drives]\nC = c\nD = d\n[drive C]\nfree = 8192\n[drive D]\nfree = 0\n");
    Lines out = m.probe({"mkdir D:\\TARIX", "mkdir C:\\A", "fsinfo 3", "mkdir C:\\A\\B", "mkdir C:\\A\\B\\C",
                         "fsinfo 3", "rmdir C:\\A\\B", "fsinfo 3", "mkdir C:\\A\\D", "mkdir C:\\A",
                         "fsinfo 3"});
    EXPECT_EQ(out[0], "rc=5");
    EXPECT_EQ(out[1], "rc=0");
    EXPECT_NE(out[2].find(" free=4096 "), std::string::npos) << out[2];
    EXPECT_EQ(out[3], "rc=0");
    EXPECT_EQ(out[4], "rc=5"); // the budget is used up
    EXPECT_NE(out[5].find(" free=0 "), std::string::npos) << out[5];
    EXPECT_EQ(out[6], "rc=0");
    EXPECT_NE(out[7].find(" free=4096 "), std::string::npos) << out[7];
    EXPECT_EQ(out[8], "rc=0");
    EXPECT_EQ(out[9], "rc=5"); // there already: the budget stays
    EXPECT_NE(out[10].find(" free=0 "), std::string::npos) << out[10];
    EXPECT_FALSE(m.exists("d/TARIX"));
    EXPECT_FALSE(m.exists("c/A/B"));
    EXPECT_TRUE(m.exists("c/A/D"));
}

// ---- Double-byte names -------------------------------------------------------------

TEST_F(Names, DoubleByteTrailByteIsNoSeparator)
{
    // 0x83 0x5C is one character of code page 932; its second byte is the backslash's.
    const std::string kanji = "\x83\x5C";
    m.write("c/" + kanji + "/F.TXT", "dbcs");
    m.env["OS2HOST_CODEPAGE"] = "932";
    Lines out = m.probe({"pathinfo C:\\" + kanji + "\\F.TXT", "touch C:\\" + kanji + "\\G.TXT",
                         "mkdir C:\\" + kanji + "\\" + kanji, "findall C:\\" + kanji + "\\* 0x30",
                         "findall C:\\" + kanji + " 0x30", "touch C:\\\x83\x7C.TXT", "cd C:\\" + kanji,
                         "pwd 3"});
    Lines want = {"rc=0 size=4 attr=-a---",
                  "rc=0 write=0 close=0",
                  "rc=0",
                  "rc=0 .:d---- ..:d---- F.TXT:-a--- G.TXT:-a--- \x83\x5C:d---- end=18",
                  "rc=0 \x83\x5C:d---- end=18",
                  "rc=0 write=0 close=0",
                  "rc=0",
                  "rc=0 dir=\"\\x83\\\\\" cb=256"};
    EXPECT_EQ(out, want);
    EXPECT_TRUE(m.exists("c/" + kanji + "/G.TXT"));
    EXPECT_TRUE(fs::is_directory(m.path("c/" + kanji + "/" + kanji)));
    // In a single-byte code page the same byte separates.
    m.env["OS2HOST_CODEPAGE"] = "437";
    EXPECT_EQ(m.probe({"pathinfo C:\\" + kanji + "\\F.TXT"})[0], "rc=3 size=untouched attr=untouched");
}
} // namespace
