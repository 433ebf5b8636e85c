// The control-program calls, black box: dosprobe performs the calls on a
// temporary machine; the tests read its answers, the journal and the files.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_machine.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace
{
// Tests that need more settings append sections to this text. It ends with a newline while the
// drives section is still open, so appended text has to begin with its own bracketed section
// header.
const char* kOneDrive = "[drives]\nC = c\n";

// googletest builds a new fixture object for each test, so each one gets its own machine folder,
// environment and journal, and handle numbers start at 3 again with each probe run. A test that
// needs other drives or faults writes the machine file again before it runs the probe.
class Dos : public ::testing::Test
{
  protected:
    DosMachine m;
    // A derived fixture that overrides this has to call it first, as Sessions does; otherwise
    // drive C has neither its folder nor its entry in the machine file.
    void SetUp() override
    {
        m.mkdir("c");
        m.machineFile(kOneDrive);
    }
};

// ---- DosOpen: actions, access, errors ------------------------------------------------

struct OpenCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // When true, f.txt holds "old" before the call, so contentAfter tells an opened file ("old")
    // from a replaced one ("").
    bool fileBefore;
    const char* command;
    // The probe's whole answer line. "untouched" means that the call failed without storing into
    // that result variable.
    const char* expect;
    const char* contentAfter; // nullptr: no file afterwards
};

class DosOpenCases : public Dos, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(DosOpenCases, ActionTakenAndResult)
{
    const OpenCase& c = GetParam();
    // Needed by the FolderIsNoFile row, which opens C:\DIR. The lower-case host name also makes
    // that row depend on the lookup ignoring case.
    m.mkdir("c/dir");
    if (c.fileBefore)
        m.write("c/f.txt", "old");
    Lines out = m.probe({c.command});
    // Stops the test before out[0] is read from a list that may be empty.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], c.expect);
    // A null pointer and an empty string mean different things here: "" demands a file of zero
    // bytes, as after CreatesNew, while null demands that a failed open left no file behind.
    if (c.contentAfter)
        EXPECT_EQ(m.read("c/f.txt"), c.contentAfter);
    else
        EXPECT_FALSE(m.exists("c/f.txt"));
}

// flags: 0x10 create if new, 0x01 open if exists, 0x02 replace if exists
// mode: 0x40 deny none, 0x02 read-write
INSTANTIATE_TEST_SUITE_P(
    Table, DosOpenCases,
    ::testing::Values(
        OpenCase{"CreatesNew", false, "open C:\\f.txt 0x12 0x42", "rc=0 hfile=3 action=2", ""},
        OpenCase{"ReplacesExisting", true, "open C:\\f.txt 0x12 0x42", "rc=0 hfile=3 action=3", ""},
        OpenCase{"OpensExisting", true, "open C:\\f.txt 0x01 0x40", "rc=0 hfile=3 action=1", "old"},
        OpenCase{"FailIfNewOnMissing", false, "open C:\\f.txt 0x01 0x40", "rc=110 hfile=untouched action=untouched",
                 nullptr},
        OpenCase{"FailIfExists", true, "open C:\\f.txt 0x10 0x42", "rc=110 hfile=untouched action=untouched", "old"},
        OpenCase{"MissingFolder", false, "open C:\\NODIR\\F.TXT 0x12 0x42",
                 "rc=3 hfile=untouched action=untouched", nullptr},
        OpenCase{"FolderIsNoFile", false, "open C:\\DIR 0x01 0x40", "rc=5 hfile=untouched action=untouched", nullptr},
        OpenCase{"NoShareMode", false, "open C:\\f.txt 0x12 0x02", "rc=87 hfile=untouched action=untouched", nullptr},
        OpenCase{"WildcardName", false, "open C:\\F*.TXT 0x12 0x42", "rc=123 hfile=untouched action=untouched",
                 nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The last word of the command is the initial size. The expected content is built from a count and
// a character, because a string literal compared as a C string would end at its first zero byte.
TEST_F(Dos, InitialSizeIsZeroFilled)
{
    EXPECT_EQ(m.probe({"open C:\\F.TXT 0x12 0x42 5"})[0], "rc=0 hfile=3 action=2");
    EXPECT_EQ(m.read("c/F.TXT"), std::string(5, '\0'));
}

// `$` stands for the handle the probe opened last. After 11 bytes are written, seeking -5 from the
// end gives 11 - 5 = 6 and the read of 100 returns the 5 bytes that remain. The seek to -1 fails
// and leaves the position at 11, so 3 from the current position gives 14. That lies past the end,
// where a read succeeds with 0 bytes.
TEST_F(Dos, ReadWriteSeek)
{
    Lines out = m.probe({"open C:\\f.txt 0x12 0x42", "write $ \"hello world\"", "seek $ 0 0", "read $ 5",
                         "seek $ -5 2", "read $ 100", "seek $ -1 0", "seek $ 3 1", "read $ 2", "close $", "close $"});
    Lines want = {"rc=0 hfile=3 action=2", "rc=0 actual=11", "rc=0 pos=0", "rc=0 actual=5 data=\"hello\"",
                  "rc=0 pos=6", "rc=0 actual=5 data=\"world\"", "rc=131 pos=untouched", "rc=0 pos=14",
                  "rc=0 actual=0 data=\"\"", "rc=0", "rc=6"};
    // Comparing whole lists also checks the number of answers, and the order of the commands
    // matters because each one works on the state the earlier ones left.
    EXPECT_EQ(out, want);
}

// The low bits of the mode choose the access: 0x40 opens for reading only, 0x41 for writing only.
// The forbidden direction gives 5 and a count of 0, and the file keeps its content.
TEST_F(Dos, AccessModesAreEnforced)
{
    m.write("c/f.txt", "data");
    Lines out = m.probe({"open C:\\f.txt 0x01 0x40", "write $ \"x\"", "close $", "open C:\\f.txt 0x01 0x41",
                         "read $ 4", "close $"});
    EXPECT_EQ(out[1], "rc=5 actual=0");
    EXPECT_EQ(out[4], "rc=5 actual=0");
    EXPECT_EQ(m.read("c/f.txt"), "data");
}

// The host's missing write permission shows up as the read-only attribute. It blocks opening for
// writing, replacing and deleting, but not reading. NEW.TXT is created with attribute 1 and still
// opens read-write, since the attribute applies to later opens. It gets handle 4 because the
// reader of RO.TXT still holds 3.
TEST_F(Dos, ReadonlyFilesStayUnchanged)
{
    m.write("c/ro.txt", "keep");
    chmod(m.path("c/ro.txt").c_str(), 0444);
    Lines out = m.probe({"open C:\\RO.TXT 0x01 0x42", "open C:\\RO.TXT 0x12 0x41", "delete C:\\RO.TXT",
                         "open C:\\RO.TXT 0x01 0x40", "open C:\\NEW.TXT 0x10 0x42 0 1", "close $",
                         "pathinfo C:\\NEW.TXT"});
    Lines want = {"rc=5 hfile=untouched action=untouched", "rc=5 hfile=untouched action=untouched", "rc=5",
                  "rc=0 hfile=3 action=1",                 "rc=0 hfile=4 action=2",                 "rc=0",
                  "rc=0 size=0 attr=-ar--"};
    EXPECT_EQ(out, want);
    EXPECT_EQ(m.read("c/ro.txt"), "keep");
}

// The sharing check works both ways: a new open must respect what the earlier handles deny, and
// its own deny bits must not hit an access already granted. Once handles 3 and 4 are closed, the
// same read-write open that failed before succeeds and gets the lowest free number, 3.
TEST_F(Dos, ShareModesAndDeletingOpenFiles)
{
    m.write("c/f.txt", "data");
    // 0x20 deny write; 0x10 deny read and write
    Lines out = m.probe({"open C:\\f.txt 0x01 0x20", "open C:\\f.txt 0x01 0x42", "open C:\\f.txt 0x01 0x40",
                         "open C:\\f.txt 0x01 0x10", "delete C:\\F.TXT", "close 3", "close 4",
                         "open C:\\f.txt 0x01 0x42", "close $", "delete C:\\F.TXT"});
    EXPECT_EQ(out[0], "rc=0 hfile=3 action=1");
    EXPECT_EQ(out[1], "rc=32 hfile=untouched action=untouched"); // writer against deny-write
    EXPECT_EQ(out[2], "rc=0 hfile=4 action=1");                  // reader is fine
    EXPECT_EQ(out[3], "rc=32 hfile=untouched action=untouched"); // exclusive against readers
    EXPECT_EQ(out[4], "rc=32");                                  // open files stay
    EXPECT_EQ(out[7], "rc=0 hfile=3 action=1");
    EXPECT_EQ(out[9], "rc=0");
    EXPECT_FALSE(m.exists("c/f.txt"));
}

// Buffers are written out per handle or for every file at once; a device
// has none to write.
TEST_F(Dos, ResetBufferPerFileOrForAll)
{
    // The NUL device gets handle 4 while the file keeps 3, so the second `$` means the device.
    // 0xFFFF selects every open file at once, and 99 is not an open handle, which gives 6.
    Lines out = m.probe({"open C:\\F.TXT 0x12 0x42", "write $ \"x\"", "resetbuf $", "open C:\\NUL 0x01 0x42",
                         "resetbuf $", "resetbuf 0xFFFF", "resetbuf 99"});
    Lines want = {"rc=0 hfile=3 action=2", "rc=0 actual=1", "rc=0", "rc=0 hfile=4 action=1", "rc=0", "rc=0", "rc=6"};
    EXPECT_EQ(out, want);
    EXPECT_EQ(m.read("c/F.TXT"), "x");
}

// A process has 20 handles, the standard three among them, until it asks
// for more; a DosOpen beyond them fails before it creates anything, and a
// pipe needs room for both its ends. The limit never falls below 20 or the
// handles in use.
TEST_F(Dos, HandleLimit)
{
    // A request for 0 more handles changes nothing and just reports the current limit, here the 20
    // a process starts with.
    std::vector<std::string> commands{"relmaxfh 0"};
    // The standard handles take 0 to 2, so 17 of these 18 opens fit, as handles 3 to 19. The last
    // one, F17, must fail.
    for (int i = 0; i < 18; ++i)
        commands.push_back("open C:\\F" + std::to_string(i) + " 0x12 0x42");
    // The limit goes to 22 and G takes handle 20. That leaves one free, too few for a pipe, so one
    // more is asked for and the pipe gets 21 and 22. Now 23 handles are in use, and -100 cannot go
    // below that. After two closes 21 are in use and the limit drops to 21, although handle 22
    // stays open: the limit counts handles, not their numbers. The request for 40000 fails and
    // keeps 21.
    for (const char* c : {"pipe", "relmaxfh 2", "open C:\\G 0x12 0x42", "pipe", "relmaxfh 1", "pipe",
                          "relmaxfh -100", "close 3", "close 4", "relmaxfh -100", "relmaxfh 40000"})
        commands.push_back(c);
    Lines out = m.probe(commands);
    // The slice further down starts at begin() + 19, which is valid only if every command has
    // answered.
    ASSERT_EQ(out.size(), commands.size());
    EXPECT_EQ(out[0], "rc=0 max=20");
    // Answer i belongs to file F(i - 1), so this is F16, the seventeenth open, and it takes the
    // last free handle.
    EXPECT_EQ(out[17], "rc=0 hfile=19 action=2");
    EXPECT_EQ(out[18], "rc=4 hfile=untouched action=untouched");
    EXPECT_FALSE(m.exists("c/F17"));
    // Skips the first limit query and the 18 opens, 19 answers in all.
    Lines rest(out.begin() + 19, out.end());
    Lines want = {"rc=4 read=untouched write=untouched",
                  "rc=0 max=22",
                  "rc=0 hfile=20 action=2",
                  "rc=4 read=untouched write=untouched",
                  "rc=0 max=23",
                  "rc=0 read=21 write=22",
                  "rc=0 max=23",
                  "rc=0",
                  "rc=0",
                  "rc=0 max=21",
                  "rc=8 max=21"};
    EXPECT_EQ(rest, want);
}

// The process's code page (the machine's) with the one prepared, and the
// lead bytes of each code page the machine knows.
TEST_F(Dos, CodePagesAndLeadBytes)
{
    // The number after cp is the buffer size in bytes. Eight hold two 4-byte code page numbers,
    // the current and the prepared one; four hold just the first, which is still delivered along
    // with error 473. For dbcs the words are buffer size and code page, where 0 means the
    // process's own.
    Lines out = m.probe({"cp 8", "cp 4", "dbcs 16 0", "dbcs 16 932", "dbcs 16 949", "dbcs 3 932", "dbcs 16 1252"});
    // A table lists pairs of first and last lead byte and ends with two zero bytes: 932 has 81-9f
    // and e0-fc, 949 has 81-fe, and 437 has no pairs at all. With room for 3 bytes the table is
    // cut after 819fe0 and the call gives 399. Code page 1252 is not known to the machine, which
    // gives 398.
    Lines want = {"rc=0 bytes=8 cps=437,437",  "rc=473 bytes=4 cps=437", "rc=0 table=0000",
                  "rc=0 table=819fe0fc0000",   "rc=0 table=81fe0000",    "rc=399 table=819fe0",
                  "rc=398 table="};
    EXPECT_EQ(out, want);
    // The environment is handed to a program when it starts, so the change shows in the next probe
    // run. There the code page 0 resolves to 932 and returns the table that was asked for by
    // number before.
    m.env["OS2HOST_CODEPAGE"] = "932";
    Lines dbcs = m.probe({"cp 8", "dbcs 16 0"});
    EXPECT_EQ(dbcs, (Lines{"rc=0 bytes=8 cps=932,932", "rc=0 table=819fe0fc0000"}));
}

TEST_F(Dos, CopyAndMove)
{
    m.write("c/sub/a.txt", "hello");
    m.machineFile(std::string(kOneDrive) + "[drive C]\nfree = 8\n");
    Lines out = m.probe({"cd C:\\SUB", "copy A.TXT B.TXT 0", "copy A.TXT B.TXT 0", "copy A.TXT C.TXT 0",
                         "move b.txt C:\\Bee.TXT", "move C:\\bee.txt C:\\BEE.txt", "move C:\\NOPE C:\\X",
                         "move a.txt D:\\A.TXT", "findall C:*.* 0x20", "findall C:\\* 0x20"});
    Lines want = {"rc=0",
                  "rc=0",
                  "rc=5",   // exists, and DCPY_EXISTING not given
                  "rc=112", // 5 + 5 bytes do not fit in 8: no partial copy stays
                  "rc=0",
                  "rc=0", // a new case for the same file
                  "rc=2",
                  "rc=15",
                  "rc=0 a.txt:-a--- end=18",
                  "rc=0 BEE.txt:-a--- end=18"};
    EXPECT_EQ(out, want);
    EXPECT_EQ(m.read("c/BEE.txt"), "hello");
}

// ---- Paths: case, confinement, current directories -----------------------------------

TEST_F(Dos, LookupIgnoresCaseAndCreationKeepsIt)
{
    // The host folder is spelled Temp. The probe asks for it as TEMP, temp and tEMP, and each
    // spelling must lead to this one folder even on a host file system that tells case apart.
    m.write("c/Temp/ReadMe.TXT", "12345");
    Lines out = m.probe({"pathinfo C:\\TEMP\\README.txt", "pathinfo c:\\temp\\readme.TXT",
                         "open c:\\tEMP\\NewFile.Txt 0x12 0x42", "fullname c:\\temp\\readme.txt"});
    EXPECT_EQ(out[0], "rc=0 size=5 attr=-a---");
    EXPECT_EQ(out[1], "rc=0 size=5 attr=-a---");
    EXPECT_EQ(out[2], "rc=0 hfile=3 action=2");
    EXPECT_TRUE(m.exists("c/Temp/NewFile.Txt"));
    // Using the path as typed would have made a second folder next to Temp on a case-sensitive
    // host.
    EXPECT_FALSE(m.exists("c/tEMP"));
    // The full name comes back in the spelling found on disk, not the one asked for. Each
    // backslash is doubled once by the probe's quoting and once more for the C++ literal.
    EXPECT_EQ(out[3], "rc=0 name=\"C:\\\\Temp\\\\ReadMe.TXT\"");
}

TEST_F(Dos, PathsStayOnTheirDrive)
{
    // This file lies in the machine's folder, next to the folder that serves as drive C, so a path
    // that climbs out of the drive would find it.
    m.write("outside.txt", "secret");
    // This link leads from inside drive C to the machine's folder. The link made below points to a
    // folder of the same drive, and only that one may be followed and listed.
    fs::create_directory_symlink(m.path(""), m.path("c/link"));
    m.mkdir("c/in");
    fs::create_directory_symlink(m.path("c/in"), m.path("c/inlink"));
    Lines out = m.probe({"pathinfo C:\\..\\OUTSIDE.TXT", "pathinfo C:\\..\\..\\..\\C\\OUTSIDE.TXT",
                         "pathinfo C:\\LINK\\OUTSIDE.TXT", "open C:\\LINK\\NEW.TXT 0x12 0x42", "cd C:\\..",
                         "pwd 3", "findall C:\\* 0x10"});
    // At the root ".." stays at the root, so this looks for C:\OUTSIDE.TXT, which does not exist.
    // The answer is the plain "not found" 2, unlike the 5 for a path that goes through the outward
    // link.
    EXPECT_EQ(out[0], "rc=2 size=untouched attr=untouched");
    // Any failure will do here, so only the first four characters are compared.
    EXPECT_NE(out[1].substr(0, 4), "rc=0");
    EXPECT_EQ(out[2], "rc=5 size=untouched attr=untouched");
    EXPECT_EQ(out[3], "rc=5 hfile=untouched action=untouched");
    EXPECT_FALSE(m.exists("NEW.TXT"));
    EXPECT_EQ(out[4], "rc=0");
    EXPECT_EQ(out[5], "rc=0 dir=\"\" cb=256");
    EXPECT_EQ(out[6], "rc=0 in:d---- inlink:d---- end=18"); // the link out is no entry
}

// Each drive keeps its own current directory, and drive 0 means the current drive. With D current,
// X.TXT lands in D's directory while C:Y.TXT lands in C's. The map 0xc has bits 2 and 3 set, for C
// and D.
TEST_F(Dos, CurrentDirectoryPerDrive)
{
    m.mkdir("c/Alpha");
    m.mkdir("d/b/c");
    m.machineFile("[drives]\nC = c\nD = d\n");
    Lines out = m.probe({"setdisk 3", "cd C:\\ALPHA", "cd D:\\B\\C", "disk", "pwd 3", "pwd 4", "pwd 0",
                         "setdisk 4", "disk", "pwd 0", "open X.TXT 0x12 0x42", "open C:Y.TXT 0x12 0x42",
                         "cd \\", "pwd 4", "pwd 3", "pwd 3 3", "setdisk 26", "setdisk 0", "cd C:\\NOPE", "pwd 3"});
    // "Alpha" needs 6 bytes with its zero byte. Given a buffer of 3, the call returns 111 and the
    // needed size, and the buffer still shows "unt", the start of the probe's "untouched" filler.
    // The failed changes near the end leave C's directory as it was.
    Lines want = {"rc=0",
                  "rc=0",
                  "rc=0",
                  "rc=0 disk=3 map=0xc",
                  "rc=0 dir=\"Alpha\" cb=256",
                  "rc=0 dir=\"b\\\\c\" cb=256",
                  "rc=0 dir=\"Alpha\" cb=256",
                  "rc=0",
                  "rc=0 disk=4 map=0xc",
                  "rc=0 dir=\"b\\\\c\" cb=256",
                  "rc=0 hfile=3 action=2",
                  "rc=0 hfile=4 action=2",
                  "rc=0",
                  "rc=0 dir=\"\" cb=256",
                  "rc=0 dir=\"Alpha\" cb=256",
                  "rc=111 dir=\"unt\" cb=6",
                  "rc=15",
                  "rc=15",
                  "rc=3",
                  "rc=0 dir=\"Alpha\" cb=256"};
    EXPECT_EQ(out, want);
    EXPECT_TRUE(m.exists("d/b/c/X.TXT"));
    EXPECT_TRUE(m.exists("c/Alpha/Y.TXT"));
}

// Making a folder that exists gives 5, and making one whose parent is missing gives 3, since
// parents are not created along the way. A folder that still holds something cannot be removed, so
// NEW goes only after Sub has gone. The root cannot be removed.
TEST_F(Dos, DirectoriesAreCreatedAndRemoved)
{
    Lines out = m.probe({"mkdir C:\\NEW", "mkdir C:\\NEW", "mkdir C:\\A\\B", "mkdir C:\\NEW\\Sub", "rmdir C:\\NEW",
                         "rmdir C:\\NEW\\SUB", "rmdir C:\\NEW", "rmdir C:\\"});
    Lines want = {"rc=0", "rc=5", "rc=3", "rc=0", "rc=5", "rc=0", "rc=0", "rc=5"};
    EXPECT_EQ(out, want);
    EXPECT_FALSE(m.exists("c/NEW"));
}

// ---- Drive attributes: free, readonly, notready ---------------------------------------

TEST_F(Dos, WritesUseUpTheFreeBudget)
{
    // Only growth counts against the budget. A.BIN's first 600 bytes leave 400, so 600 more at
    // position 600 are refused as a whole, but the same 600 written from position 0 fit because
    // the file does not grow. Deleting it gives all 600 back, and then exactly 1000 fit and not
    // one byte more.
    m.machineFile("[drives]\nC = c\n[drive C]\nfree = 1000\n");
    Lines out = m.probe({"fsinfo 3", "open C:\\A.BIN 0x12 0x42", "writen $ 600", "fsinfo 3", "writen $ 600",
                         "seek $ 0 2", "seek $ 0 0", "writen $ 600", "close $", "delete C:\\A.BIN", "fsinfo 3",
                         "open C:\\B.BIN 0x12 0x42", "writen $ 1000", "writen $ 1", "close $"});
    // The spaces on both sides keep a longer number, such as 10000, from matching.
    EXPECT_NE(out[0].find(" free=1000 "), std::string::npos) << out[0];
    EXPECT_EQ(out[2], "rc=0 actual=600");
    EXPECT_NE(out[3].find(" free=400 "), std::string::npos) << out[3];
    EXPECT_EQ(out[4], "rc=112 actual=0"); // does not fit: nothing written
    EXPECT_EQ(out[5], "rc=0 pos=600");
    EXPECT_EQ(out[7], "rc=0 actual=600"); // overwriting costs nothing
    EXPECT_NE(out[10].find(" free=1000 "), std::string::npos) << out[10];
    EXPECT_EQ(out[12], "rc=0 actual=1000");
    EXPECT_EQ(out[13], "rc=112 actual=0");
    EXPECT_EQ(fs::file_size(m.path("c/B.BIN")), 1000u);
}

// The host file itself is writable, so the refusals and the read-only attribute both come from the
// drive's setting. Reading works through DosOpen and through fopen. The failed fopen uses up no
// stream number, which is why the one after it is stream 1.
TEST_F(Dos, ReadonlyDriveRefusesChanges)
{
    m.write("c/f.txt", "keep");
    m.machineFile("[drives]\nC = c\n[drive C]\nreadonly = yes\n");
    Lines out = m.probe({"open C:\\f.txt 0x01 0x40", "read $ 10", "close $", "open C:\\f.txt 0x01 0x42",
                         "open C:\\f.txt 0x12 0x42", "open C:\\NEW.TXT 0x10 0x42", "delete C:\\F.TXT",
                         "mkdir C:\\D", "pathinfo C:\\F.TXT", "fopen C:\\F.TXT w", "fopen C:\\F.TXT r"});
    Lines want = {"rc=0 hfile=3 action=1",
                  "rc=0 actual=4 data=\"keep\"",
                  "rc=0",
                  "rc=5 hfile=untouched action=untouched",
                  "rc=5 hfile=untouched action=untouched",
                  "rc=5 hfile=untouched action=untouched",
                  "rc=5",
                  "rc=5",
                  "rc=0 size=4 attr=-ar--",
                  "stream=null errno=13",
                  "stream=1"};
    EXPECT_EQ(out, want);
    EXPECT_EQ(m.read("c/f.txt"), "keep");
    EXPECT_FALSE(m.exists("c/NEW.TXT"));
}

// The command runs three times in one probe and must give the same answer each time, so it must
// not depend on state left by an earlier run.
struct NotReadyCase
{
    const char* name;
    const char* command;
    const char* expect;
};
class NotReady : public Dos, public ::testing::WithParamInterface<NotReadyCase>
{
};

// Switching the pop-ups off changes only what the user would see, not the return code. The three
// answers are therefore equal, and the journal is the one place where the middle run differs.
TEST_P(NotReady, FailsWithHardErrorUnlessDisabled)
{
    m.mkdir("d");
    m.machineFile("[drives]\nC = c\nD = d\n[drive D]\nnotready = yes\n");
    const NotReadyCase& c = GetParam();
    Lines out = m.probe({c.command, "harderr 0", c.command, "harderr 1", c.command});
    Lines want = {c.expect, "rc=0", c.expect, "rc=0", c.expect};
    EXPECT_EQ(out, want);
    // Two pop-ups: before DosError switched them off and after it switched them on.
    auto events = m.journal("harderror");
    // Two events for three calls: the middle call leaves none.
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        EXPECT_EQ(e["drive"], "D:");
        EXPECT_EQ(e["rc"], 21);
    }
}

// The rows name drive D in different ways, by path, by number (4) and as a module or program.
// PathInfo asks for a file that does not exist and still gets 21, so the state of the drive is
// checked before the name is looked up. fopen has no such code and reports errno 5.
INSTANTIATE_TEST_SUITE_P(
    Table, NotReady,
    ::testing::Values(NotReadyCase{"PathInfo", "pathinfo D:\\NOWHERE", "rc=21 size=untouched attr=untouched"},
                      NotReadyCase{"Open", "open D:\\X 0x12 0x42", "rc=21 hfile=untouched action=untouched"},
                      NotReadyCase{"FsInfo", "fsinfo 4", "rc=21 avail=untouched"},
                      NotReadyCase{"Find", "find D:\\* 0x20 1", "rc=21 count=0"},
                      NotReadyCase{"Delete", "delete D:\\X", "rc=21"},
                      NotReadyCase{"Fopen", "fopen D:\\X r", "stream=null errno=5"},
                      NotReadyCase{"Session", "start D:\\X.EXE x", "rc=21 sid=untouched pid=untouched"},
                      NotReadyCase{"LoadModule", "load D:\\X.DLL", "rc=21 hmod=untouched fail=\"D:\\\\X.DLL\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The flag in the open mode silences the pop-up for this one open, with no DosError call before
// it. The caller still receives 21.
TEST_F(Dos, FailOnErrorOpensReportWithoutPopUp)
{
    m.mkdir("d");
    m.machineFile("[drives]\nC = c\nD = d\n[drive D]\nnotready = yes\n");
    // 0x2040: fail on error, deny none
    EXPECT_EQ(m.probe({"open D:\\X 0x01 0x2040"})[0], "rc=21 hfile=untouched action=untouched");
    EXPECT_TRUE(m.journal("harderror").empty());
}

// A fault with a path hits only calls for that path, whatever the case it is typed in, so OTHER
// opens normally. A fault without one hits the call as such: DosScanEnv fails with 203 although
// the variable is set.
TEST_F(Dos, FaultsFailTheNamedCall)
{
    m.mkdir("c/temp");
    m.machineFile(std::string(kOneDrive) + "[faults]\nDosOpen C:\\TEMP\\~INS0463.~MP = 5\nDosScanEnv = 203\n");
    m.env["PATH_FOR_TEST"] = "x";
    Lines out = m.probe({"open c:\\temp\\~ins0463.~mp 0x12 0x42", "open C:\\TEMP\\OTHER 0x12 0x42",
                         "env PATH_FOR_TEST"});
    EXPECT_EQ(out[0], "rc=5 hfile=untouched action=untouched");
    EXPECT_EQ(out[1], "rc=0 hfile=3 action=2");
    EXPECT_EQ(out[2], "rc=203 value=\"untouched\"");
    // The failure is injected before the call has any effect, so no file may appear even though
    // the open asked for one to be created.
    EXPECT_FALSE(m.exists("c/temp/~ins0463.~mp"));
    auto faults = m.journal("fault");
    // One event per injected failure, in call order: the open first, then the environment lookup.
    // The open of OTHER adds none.
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0]["call"], "DosOpen");
    EXPECT_EQ(faults[0]["rc"], 5);
}

// ---- Finding files ------------------------------------------------------------------

TEST_F(Dos, FindAttributeRules)
{
    // The folder Install.INS matches the same pattern as this file, so the searches below show
    // whether the attribute argument decides between the two.
    m.write("c/Setup.INS", "s");
    m.write("c/b.txt", "bb");
    m.write("c/ro.txt", "r");
    chmod(m.path("c/ro.txt").c_str(), 0444);
    m.mkdir("c/Install.INS");
    m.mkdir("c/sub");
    m.write("c/sub/x.dat", "x");
    // Attribute 0x20 lists files only, and 0x10 adds folders to the files. 0x2010 also admits
    // folders but demands the archive attribute, which a folder here does not carry, so only files
    // come back.
    Lines out = m.probe({"findall C:\\* 0x20", "findall C:\\*.INS 0x20", "findall C:\\*.ins 0x10",
                         "findall C:\\INSTALL.INS 0x20", "findall C:\\SUB\\* 0x10", "findall C:\\?.TXT 0x20",
                         "findall C:\\*.* 0x2010", "findall C:\\NOPE\\* 0x20"});
    // "end" is the code that finished the search: 18 for no more files, 3 for a missing folder.
    // Names come sorted without regard to case, so b.txt precedes Setup.INS. The entries "." and
    // ".." appear in SUB. A single ? stands for one character, which leaves out ro.txt.
    Lines want = {"rc=0 b.txt:-a--- ro.txt:-ar-- Setup.INS:-a--- end=18",
                  "rc=0 Setup.INS:-a--- end=18",
                  "rc=0 Install.INS:d---- Setup.INS:-a--- end=18",
                  "rc=18 end=18",
                  "rc=0 .:d---- ..:d---- x.dat:-a--- end=18",
                  "rc=0 b.txt:-a--- end=18",
                  "rc=0 b.txt:-a--- ro.txt:-ar-- Setup.INS:-a--- end=18",
                  "rc=3 end=3"};
    EXPECT_EQ(out, want);
}

// With four matches and up to three per call, the second call returns the one that is left and
// succeeds; only the third reports 18 with a count of 0. A closed handle or the unknown handle 77
// gives 6, and there the count keeps the value 1 that was passed in.
TEST_F(Dos, FindHandlesAndBuffers)
{
    for (const char* n : {"a1", "a2", "a3", "a4"})
        m.write(std::string("c/") + n, "1234");
    Lines out = m.probe({"find C:\\A* 0x20 3", "findnext $ 3", "findnext $ 3", "findclose $", "findnext $ 1",
                         "find C:\\Z* 0x20 1", "find C:\\A* 0x20 1 77"});
    Lines want = {"rc=0 count=3 a1:-a---:4 a2:-a---:4 a3:-a---:4",
                  "rc=0 count=1 a4:-a---:4",
                  "rc=18 count=0",
                  "rc=0",
                  "rc=6 count=1",
                  "rc=18 count=0",
                  "rc=6 count=1"};
    EXPECT_EQ(out, want);
}

TEST_F(Dos, ShortBuffersAndBadLevels)
{
    m.write("c/a.txt", "1");
    m.write("c/b.txt", "2");
    // A find record of "a.txt" takes 35 bytes (a 4-byte offset, 24 of
    // status, the name's length byte, the name and its zero byte); the next
    // record starts on a 4-byte boundary.
    Lines out = m.probe({"find C:\\*.TXT 0x20 2 new 34", "find C:\\*.TXT 0x20 2 new 35", "find C:\\*.TXT 0x20 2 new 70",
                         "find C:\\*.TXT 0x20 2 new 71", "pathinfo C:\\A.TXT 23", "fsinfo 3 17", "fsinfo 3 18 2",
                         "find C:\\*.TXT 0x20 0"});
    // The first record takes 35 bytes, 34 is too little for even one, and 35 is just enough. The
    // second record starts at 36, the next multiple of 4, so both need 36 + 35 = 71. With 70 the
    // call still succeeds but returns one entry. The other lines are short status buffers, an
    // unsupported level (124) and a request for no entries at all (87).
    Lines want = {"rc=111 count=0",
                  "rc=0 count=1 a.txt:-a---:1",
                  "rc=0 count=1 a.txt:-a---:1",
                  "rc=0 count=2 a.txt:-a---:1 b.txt:-a---:1",
                  "rc=111 size=untouched attr=untouched",
                  "rc=111 avail=untouched",
                  "rc=124 avail=untouched",
                  "rc=87 count=0"};
    EXPECT_EQ(out, want);
}

// ---- Free space on large drives --------------------------------------------------------

struct FreeCase
{
    // Both members are text, since one goes into the machine file and the other is searched for in
    // the probe's answer. Numbers beyond 32 bits thus need no conversion.
    const char* free;
    const char* bytes;
};
class FreeSpace : public Dos, public ::testing::WithParamInterface<FreeCase>
{
};

// The free space is reported as a number of units, and that number has to fit in 32 bits. Large
// drives therefore need larger units, while the total must still come out exact to the byte.
TEST_P(FreeSpace, FiguresMultiplyToTheFreeBytes)
{
    m.machineFile(std::string(kOneDrive) + "[drive C]\nfree = " + GetParam().free + "\n");
    Lines out = m.probe({"fsinfo 3", "fsinfo 0"});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NE(out[0].find(std::string(" free=") + GetParam().bytes + " "), std::string::npos) << out[0];
    // Drive 0 means the current drive, which is C here, so both answers must agree in full.
    EXPECT_EQ(out[0], out[1]);
    // Skips the 6 characters of "avail="; stoull stops at the first character that is not a digit.
    unsigned long long units = std::stoull(out[0].substr(out[0].find("avail=") + 6));
    EXPECT_LE(units, 0xFFFFFFFFull);
}

// 4294967296 is one more than 32 bits can count in single bytes. The row of 17179869184000 would
// need exactly 4294967296 units of 4000 bytes, again one too many, but fits as 4194304000 units of
// 4096. 500001 is odd, so no fixed even unit size can give it exactly.
INSTANTIATE_TEST_SUITE_P(Table, FreeSpace,
                         ::testing::Values(FreeCase{"500001", "500001"}, FreeCase{"500000", "500000"},
                                           FreeCase{"6000000000", "6000000000"},
                                           FreeCase{"4294967296", "4294967296"},
                                           FreeCase{"17179869184000", "17179869184000"}, FreeCase{"0", "0"}));

// Drive 5 is E, which the machine file does not list. That gives 15, not the 21 of a drive that
// exists but is not ready.
TEST_F(Dos, FsInfoOfMissingDrive)
{
    EXPECT_EQ(m.probe({"fsinfo 5"})[0], "rc=15 avail=untouched");
}

// ---- Text streams -----------------------------------------------------------------------

TEST_F(Dos, TextStreamsReadCrLfAsNewline)
{
    // Only a CR directly followed by LF becomes a newline, so the CR inside "lone\rcr" must
    // survive. The last line has no line end and is still returned, and the read after it gives
    // null. fgets with size 5 returns 4 characters, because one place is for the zero byte, and
    // the next call goes on from there.
    m.write("c/in.txt", "GetOptions\r\nlone\rcr\r\nlast");
    Lines out = m.probe({"fopen C:\\IN.TXT rt", "fgets $ 100", "fgets $ 100", "fgets $ 100", "fgets $ 100",
                         "fclose $", "fopen C:\\IN.TXT r", "fgets $ 5", "fgets $ 100", "fclose $",
                         "fopen C:\\IN.TXT rb", "fread $ 100", "fclose $"});
    Lines want = {"stream=1",
                  "text=\"GetOptions\\n\"",
                  "text=\"lone\\rcr\\n\"",
                  "text=\"last\"",
                  "text=null",
                  "rc=0",
                  "stream=2",
                  "text=\"GetO\"",
                  "text=\"ptions\\n\"",
                  "rc=0",
                  "stream=3",
                  "data=\"GetOptions\\r\\nlone\\rcr\\r\\nlast\"",
                  "rc=0"};
    EXPECT_EQ(out, want);
}

// A CR LF pair that straddles the C library's buffer is still one newline,
// and a CR that ends the file stays.
TEST_F(Dos, TextStreamsJoinCrLfAcrossBuffers)
{
    // With 4095 bytes in front, the CR is the last byte of the first 4096 and the LF is the first
    // of the next block. With 4096 the pair starts a block. The other two sizes do the same around
    // 8192.
    for (size_t at : {4095u, 4096u, 8191u, 8192u}) {
        m.write("c/big.txt", std::string(at, 'a') + "\r\nb\r");
        Lines out = m.probe({"fopen C:\\BIG.TXT rt", "fread $ 20000", "fclose $"});
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[1], "data=\"" + std::string(at, 'a') + "\\nb\\r\"") << at;
    }
}

TEST_F(Dos, TextStreamsRoundTripAnyBytes)
{
    // Whatever a program writes in text mode, it reads back unchanged.
    const char* text = "\"\\r\\r\\n\\n\\n\\r\\x1a\\x00x\\r\"";
    Lines out = m.probe({"fopen C:\\T.TXT w+t", std::string("fputs $ ") + text, "fclose $", "fopen C:\\T.TXT rb",
                         "fread $ 100", "fclose $", "fopen C:\\T.TXT rt", "fread $ 100", "fclose $"});
    // The text holds a zero byte, where fputs stops, so the "x" and the CR behind it are not
    // written. Each LF gets a CR in front even if one is already there: the second CR and the
    // first LF become CR CR LF.
    EXPECT_EQ(out[4], "data=\"\\r\\r\\r\\n\\r\\n\\r\\n\\r\\x1a\"");
    // Reading removes exactly one CR per LF, so the bytes match what was written. The byte 0x1a
    // comes through as data and does not end the file.
    EXPECT_EQ(out[7], "data=\"\\r\\r\\n\\n\\n\\r\\x1a\"");
}

TEST_F(Dos, TextStreamsWriteNewlineAsCrLf)
{
    // This text is longer than what the test writes, so any part of it left over by a missing
    // truncation would show at the end of the file.
    m.write("c/out.txt", "old contents that must go");
    Lines out = m.probe({"fopen C:\\OUT.TXT w+t", "fputs $ \"OK\\n\"", "fprintf $ -12 \"C:\\\\TARIX\"",
                         "ferror $", "fclose $", "fopen C:\\BIN.DAT wb", "fputs $ \"a\\nb\"", "fclose $",
                         "fopen C:\\OUT.TXT a", "fputs $ \"more\\n\"", "fclose $"});
    EXPECT_EQ(out[0], "stream=1");
    EXPECT_EQ(out[3], "error=0");
    // Append mode without a "t" translates as well, since "more" ends in CR LF. The file opened
    // with "wb" keeps its bare LF.
    EXPECT_EQ(m.read("c/out.txt"), "OK\r\n-12 C:\\TARIX\r\nmore\r\n");
    EXPECT_EQ(m.read("c/BIN.DAT"), "a\nb");
}

// The stream buffers its 13 characters, so the lack of space on a drive with 10 free bytes shows
// when the buffer is flushed: fflush returns -1 and the error flag is set. The fault code 5
// reaches the program as errno 13, and an unknown mode letter gives errno 22.
TEST_F(Dos, StreamsObeyTheMachine)
{
    m.machineFile(std::string(kOneDrive) + "[drive C]\nfree = 10\n[faults]\nfopen C:\\BAD.TXT = 5\n");
    Lines out = m.probe({"fopen C:\\MISSING.TXT r", "fopen C:\\NODIR\\X.TXT w", "fopen c:\\bad.txt r",
                         "fopen C:\\BIG.TXT w", "fputs $ \"0123456789abc\"", "fflush $", "ferror $", "fclose $",
                         "fopen C:\\X.TXT q"});
    EXPECT_EQ(out[0], "stream=null errno=2");
    EXPECT_EQ(out[1], "stream=null errno=2");
    EXPECT_EQ(out[2], "stream=null errno=13");
    EXPECT_EQ(out[3], "stream=1");
    EXPECT_EQ(out[5], "rc=-1");
    EXPECT_EQ(out[6], "error=1");
    EXPECT_EQ(out[8], "stream=null errno=22");
    // Ten of the 13 bytes would have fitted, but a write that does not fit as a whole writes
    // nothing.
    EXPECT_EQ(fs::file_size(m.path("c/BIG.TXT")), 0u);
}

// ---- Numbers -----------------------------------------------------------------------------

TEST_F(Dos, ItoaAndAtoi)
{
    Lines out = m.probe({"itoa 0 10", "itoa -2147483648 10", "itoa 255 16", "itoa -1 16", "itoa -1 2", "itoa 35 36",
                         "itoa 12 1", "atoi \"  \\t-42abc\"", "atoi +7", "atoi x12", "atoi \"\"", "atoi 4294967295",
                         "atoi 2147483648", "atoi \"- 5\""});
    // Only base 10 shows a sign; other bases show the 32-bit pattern, so -1 is ffffffff in base 16
    // and 32 ones in base 2. Base 1 gives an empty text. atoi skips leading blanks, takes one sign
    // and stops at the first other character, so "- 5" is 0. Too large values keep their low 32
    // bits: 4294967295 becomes -1.
    Lines want = {"text=\"0\"",        "text=\"-2147483648\"", "text=\"ff\"",  "text=\"ffffffff\"",
                  "text=\"11111111111111111111111111111111\"", "text=\"z\"",   "text=\"\"",
                  "value=-42",         "value=7",              "value=0",      "value=0",
                  "value=-1",          "value=-2147483648",    "value=0"};
    EXPECT_EQ(out, want);
}

// ---- Memory, environment, sleeping ----------------------------------------------------

TEST_F(Dos, PageMemory)
{
    // The second number holds the flags: 0x10 commits the pages, 0x1 allows reading and 0x2
    // writing. A size of 0 or flags without any access give 87, and sizes the machine cannot
    // supply give 8. Freeing a block twice, or a pointer that was never allocated, gives 487.
    Lines out = m.probe({"alloc 100000 0x13", "alloc 1 0x13", "alloc 0 0x13", "alloc 4096 0x10",
                         "alloc 4294967295 0x13", "alloc 1073741824 0x13", "freemem-stray"});
    Lines want = {"rc=0 zero=1 free=0 again=487", "rc=0 zero=1 free=0 again=487", "rc=87 pointer=untouched",
                  "rc=87 pointer=untouched",      "rc=8 pointer=untouched",       "rc=8 pointer=untouched",
                  "rc=487"};
    EXPECT_EQ(out, want);
}

TEST_F(Dos, FreedPagesHandedOutAgainReadAsZeros)
{
    // "alloc" fills each block with 0xA5 before it frees it; the blocks
    // after it, of the same size, may be made of the same pages.
    Lines out = m.probe({"alloc 8192 0x13", "alloc 8192 0x13", "alloc-look 8192 0x13", "alloc 8192 0x13",
                         "alloc-look 8192 0x11", "alloc 8192 0x13", "alloc-look 8192 0x15", "alloc 4096 0x13",
                         "alloc-look 4096 0x3"});
    // The blocks allowed only reading (0x11) or reading and executing (0x15) must read as zeros
    // too, although the program could not have cleared them itself. The last block is reserved but
    // not committed, so it has no access and no content to check.
    Lines want = {"rc=0 zero=1 free=0 again=487",        "rc=0 zero=1 free=0 again=487",
                  "rc=0 zero=1 access=rw- free=0",       "rc=0 zero=1 free=0 again=487",
                  "rc=0 zero=1 access=r-- free=0",       "rc=0 zero=1 free=0 again=487",
                  "rc=0 zero=1 access=r-x free=0",       "rc=0 zero=1 free=0 again=487",
                  "rc=0 access=--- free=0"};
    EXPECT_EQ(out, want);
}

// 64K is 16 pages of 4096 bytes. After 8 and 4 pages are taken, 16385 bytes need 5 and fail, while
// 16384 need the 4 that are left. Then even 1 byte fails, as it costs a whole page. "release"
// gives back the newest block, so after the three releases 8 pages are free; 7 are taken, and 4097
// bytes would need 2.
TEST_F(Dos, PageMemoryIsBoundedByThePrivateArena)
{
    // Reserved and committed blocks alike count whole pages against
    // `privatemem`; what is freed can be had again.
    m.machineFile(std::string(kOneDrive) + "[system]\nprivatemem = 64K\n");
    Lines out = m.probe({"hold 32768 0x13", "hold 16384 0x3", "hold 16385 0x13", "hold 16384 0x13", "hold 1 0x13",
                         "release", "hold 1 0x13", "release", "release", "hold 28672 0x13", "hold 4097 0x13"});
    Lines want = {"rc=0", "rc=0", "rc=8", "rc=0", "rc=8", "rc=0", "rc=0", "rc=0", "rc=0", "rc=0", "rc=8"};
    EXPECT_EQ(out, want);
}

// A variable that is not set gives 203 and leaves the caller's pointer alone. The clock scale is
// set so that the 2000 ms of the sleep need not pass in real time.
TEST_F(Dos, EnvironmentAndSleep)
{
    m.env["TEMP"] = "C:\\Tmp dir";
    m.env["OS2HOST_CLOCK_SCALE"] = "100";
    Lines out = m.probe({"env TEMP", "env NO_SUCH_VARIABLE_HERE", "sleep 2000"});
    Lines want = {"rc=0 value=\"C:\\\\Tmp dir\"", "rc=203 value=\"untouched\"", "rc=0 slept=enough"};
    EXPECT_EQ(out, want);
}

// A posted semaphore stays posted after a wait, so two waits in a row return at once, even the one
// without a time limit (-1). Posting it again gives 299. After the close each use gives 6. The
// last word of semcreate is the initial state: 1 creates it already posted, so the endless wait
// there returns too.
TEST_F(Dos, PrivateEventSemaphores)
{
    m.env["OS2HOST_CLOCK_SCALE"] = "100";
    Lines out = m.probe({
        "semcreate - 0 0", "semwait $ 2000", "semwait $ 0", "sempost $", "sempost $", "semwait $ 2000",
        "semwait $ -1", "semclose $", "semwait $ 0", "sempost $", "semclose $",
        "semcreate - 0 1", "semwait $ -1", "semclose $",
        // none that another process could open
        "semcreate \\SEM32\\LOGO 0 0", "semcreate - 1 0", "semcreate - 4 0"});
    Lines want = {
        "rc=0", "rc=640 waited=all", "rc=640 waited=all", "rc=0", "rc=299", "rc=0 waited=less",
        "rc=0 waited=less", "rc=0", "rc=6 waited=all", "rc=6", "rc=6",
        "rc=0", "rc=0 waited=less", "rc=0",
        "rc=50", "rc=50", "rc=87"};
    EXPECT_EQ(out, want);
    // The injected 95 must come back without the wait taking place, hence "less" for a semaphore
    // that nobody posts.
    m.machineFile(std::string(kOneDrive) + "[faults]\nDosWaitEventSem = 95\n");
    EXPECT_EQ(m.probe({"semcreate - 0 0", "semwait $ 1000"}), (Lines{"rc=0", "rc=95 waited=less"}));
}

// ---- Modules -----------------------------------------------------------------------------

TEST_F(Dos, LoadModuleAlongLibpath)
{
    m.mkdir("c/os2/dll");
    // The mixed-case file name is there for the lookup to find from "testmod" and "TESTMOD", and
    // for modname to report as it is on disk.
    fs::copy_file(TESTMOD, m.path("c/os2/dll/TestMod.dll"));
    m.write("c/os2/dll/BAD.DLL", "not a library");
    // The first folder of the path does not exist. The search has to pass over it and go on to the
    // next.
    m.machineFile(std::string(kOneDrive) + "[system]\nlibpath = C:\\NOPE;C:\\OS2\\DLL\n");
    Lines out = m.probe({"load testmod", "call $ TestModAnswer", "call $ NoSuchEntry", "modhandle TESTMOD",
                         "modname $", "load C:\\OS2\\DLL\\TESTMOD.DLL", "load NOSUCH", "load \" testmod\"",
                         "load C:\\OS2\\DLL\\BAD.DLL", "load NOSUCHLIBRARY 5", "modname 12345"});
    // On failure the name buffer receives the module that could not be loaded; with 5 bytes it is
    // cut to "NOSU" and a zero byte. The leading space in " testmod" is part of the name and is
    // not trimmed. A file that is no library gives 193, unlike the 2 for a missing one, and an
    // unknown entry gives 127.
    Lines want = {"rc=0 hmod=set fail=\"untouched\"",
                  "rc=0 result=42",
                  "rc=127 pfn=untouched",
                  "rc=0 hmod=set",
                  "rc=0 name=\"C:\\\\os2\\\\dll\\\\TestMod.dll\"", // components as found
                  "rc=0 hmod=set fail=\"untouched\"",
                  "rc=2 hmod=untouched fail=\"NOSUCH\"",
                  "rc=2 hmod=untouched fail=\" testmod\"",
                  "rc=193 hmod=untouched fail=\"C:\\\\OS2\\\\DLL\\\\BAD.DLL\"",
                  "rc=2 hmod=untouched fail=\"NOSU\"",
                  "rc=6 name=\"untouched\""};
    EXPECT_EQ(out, want);
    auto loads = m.journal("module");
    // The names and codes below are read only from the first event, the load of testmod, so more
    // events than three do no harm.
    ASSERT_GE(loads.size(), 3u);
    EXPECT_EQ(loads[0]["action"], "load");
    EXPECT_EQ(loads[0]["name"], "testmod");
    EXPECT_EQ(loads[0]["rc"], 0);
}

TEST_F(Dos, LoadModuleFromTheLayersOwnLibraries)
{
    // No libpath at all: the layer's own folder still serves its libraries.
    Lines out = m.probe({"load TESTMOD", "call $ TestModAnswer"});
    Lines want = {"rc=0 hmod=set fail=\"untouched\"", "rc=0 result=42"};
    EXPECT_EQ(out, want);
}

// ---- Pipes and handle states -----------------------------------------------------------

TEST_F(Dos, PipesCarryBytesAndEndWithTheirWriters)
{
    // Using an end in the wrong direction gives 5. Closing handle 4 frees its number while 3 stays
    // open, so the second pipe gets 4 and 5. Its read end is then closed, and the probe must
    // survive two writes to it and still answer the query that follows.
    Lines out = m.probe({"pipe", "write 4 abc", "read 3 10", "read 4 10", "write 3 x", "close 4", "read 3 10",
                         "pipe", "close 4", "write 5 lost", "write 5 again", "htype 5"});
    Lines want = {"rc=0 read=3 write=4",
                  "rc=0 actual=3",
                  "rc=0 actual=3 data=\"abc\"",
                  "rc=5 actual=0",
                  "rc=5 actual=0",
                  "rc=0",
                  "rc=0 actual=0 data=\"\"", // every write end is closed: the end of the pipe
                  "rc=0 read=4 write=5",
                  "rc=0",
                  // no reader left: the write fails, and the program goes on
                  "rc=109 actual=0",
                  "rc=109 actual=0",
                  "rc=0 type=2 attr=0"};
    EXPECT_EQ(out, want);
}

TEST_F(Dos, HandleStatesAndTypes)
{
    m.write("c/f.txt", "file");
    // 0xC0: deny none, not inherited; 0x2040: deny none, fail on error.
    Lines out = m.probe({"open C:\\F.TXT 0x01 0xC0", "fhstate 3", "htype 3", "open NUL 0x01 0x2041", "fhstate 4",
                         "htype 4", "pipe", "fhstate 5", "fhstate 6", "htype 5", "setfhstate 6 0x80", "fhstate 6",
                         "setfhstate 3 0x4000", "fhstate 3", "setfhstate 3 0x42", "setfhstate 3 0x8000",
                         "fhstate 9", "htype 9", "setfhstate 9 0x80", "htype 1"});
    // The type is 0 for a file, 1 for a device and 2 for a pipe. Setting flags keeps the access
    // and sharing bits: 0x80 on the pipe's write end turns 0x41 into 0xc1, and 0x4000 on the file
    // turns 0xc0 into 0x4040. A value that itself holds access or sharing bits, such as 0x42, is
    // refused with 87.
    Lines want = {"rc=0 hfile=3 action=1",
                  "rc=0 mode=0xc0",
                  "rc=0 type=0 attr=0",
                  "rc=0 hfile=4 action=1",
                  "rc=0 mode=0x2041",
                  "rc=0 type=1 attr=0",
                  "rc=0 read=5 write=6",
                  "rc=0 mode=0x40",
                  "rc=0 mode=0x41",
                  "rc=0 type=2 attr=0",
                  "rc=0",
                  "rc=0 mode=0xc1",
                  "rc=0", // the flags are set anew: not inherited is gone, write-through came
                  "rc=0 mode=0x4040",
                  "rc=87",
                  "rc=87",
                  "rc=6 mode=untouched",
                  "rc=6 type=untouched attr=untouched",
                  "rc=6",
                  "rc=0 type=1 attr=0"};
    EXPECT_EQ(out, want);
}

// A failing call must store neither handle, so the program cannot mistake a leftover number for an
// open end.
TEST_F(Dos, PipeFaults)
{
    m.machineFile(std::string(kOneDrive) + "[faults]\nDosCreatePipe = 8\n");
    EXPECT_EQ(m.probe({"pipe"}), Lines{"rc=8 read=untouched write=untouched"});
}

// ---- Sessions and the module registry ------------------------------------------------

class Sessions : public Dos
{
  protected:
    // The base version comes first because it makes drive C and its machine file. Tests that write
    // the machine file again keep the programs copied here, since those are plain files in the
    // drive's folder.
    void SetUp() override
    {
        Dos::SetUp();
        m.mkdir("c/tools");
        // An OS/2 program needs no execute bit.
        fs::copy_file(ARGECHO, m.path("c/tools/ArgEcho.exe"));
        chmod(m.path("c/tools/ArgEcho.exe").c_str(), 0644);
    }
    // The argv and command line that argecho recorded, decoded.
    std::vector<std::string> recorded()
    {
        // The recorded file has one key=value pair per line. The arguments and the command line
        // are written as hex digits, so a line break or a high byte inside them cannot upset the
        // split into lines.
        std::vector<std::string> out;
        std::string text = m.read("c/ARGECHO.OUT");
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            size_t eq = line.find('=');
            std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            // rfind with position 0 is a prefix test. It accepts argv0, argv1 and so on but not
            // argc, whose value is a plain number and has to stay as it is.
            if (key.rfind("argv", 0) == 0 || key == "cmdline") {
                std::string bytes;
                // Two hex digits make one byte: "e9" gives 0xE9. The condition i + 1 < size leaves
                // out a single digit at the end.
                for (size_t i = 0; i + 1 < value.size(); i += 2)
                    bytes += (char)std::stoi(value.substr(i, 2), nullptr, 16);
                out.push_back(key + "=" + bytes);
            } else {
                out.push_back(line);
            }
        }
        return out;
    }
};

struct ArgCase
{
    const char* name;
    const char* inputs; // as the probe's word (escaped)
    // The bytes the program should find as its command line, after the probe has resolved its
    // escapes. They are kept in full, with leading blanks and quotes.
    std::string raw;
    // The arguments after the program name; argv0 is the same for all rows and is added in the
    // test.
    std::vector<std::string> argv;
};
class SessionArguments : public Sessions, public ::testing::WithParamInterface<ArgCase>
{
};

TEST_P(SessionArguments, ReachTheProgramUnchanged)
{
    const ArgCase& c = GetParam();
    // The program name ends in a space on purpose: the start must succeed all the same, and argv0
    // below is expected without it.
    Lines out = m.probe({std::string("start \"C:\\\\TOOLS\\\\ARGECHO.EXE \" ") + c.inputs});
    ASSERT_EQ(out[0], "rc=0 sid=set pid=set");
    // A session runs beside its starter, so the probe may have ended before the program has
    // written its file.
    ASSERT_TRUE(waitFor([&] { return m.exists("c/ARGECHO.OUT"); }));
    std::vector<std::string> got = recorded();
    // The list follows the order in which the program records its lines. argc counts the program
    // name too, hence the + 1. The directory is expected to be empty because the probe never left
    // the root of drive C.
    std::vector<std::string> want = {"argc=" + std::to_string(c.argv.size() + 1), "argv0=C:\\tools\\ArgEcho.exe"};
    for (size_t i = 0; i < c.argv.size(); ++i)
        want.push_back("argv" + std::to_string(i + 1) + "=" + c.argv[i]);
    want.push_back("cmdline=" + c.raw);
    want.push_back("path=C:\\tools\\ArgEcho.exe");
    want.push_back("envends=yes");
    want.push_back("disk=3");
    want.push_back("dir=");
    EXPECT_EQ(got, want);
}

// In the Backslashes row two backslashes before a quote give one backslash and the quote still
// opens a quoted part, so x\\"y z" becomes x\y z. Three give one backslash and a literal quote.
// Backslashes not followed by a quote stay, as at the end of C:\TEMP\. An empty pair of quotes
// counts as an argument of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionArguments,
    ::testing::Values(
        ArgCase{"Launcher", "\" -fA:\\\\SETUP.INS -cx -xC:\\\\TEMP\\\\\"", " -fA:\\SETUP.INS -cx -xC:\\TEMP\\",
                {"-fA:\\SETUP.INS", "-cx", "-xC:\\TEMP\\"}},
        ArgCase{"Quotes", "\"a \\\"b c\\\" d\"", "a \"b c\" d", {"a", "b c", "d"}},
        ArgCase{"Backslashes", "\"x\\\\\\\\\\\"y z\\\" \\\\\\\\\\\\\\\"q\"", "x\\\\\"y z\" \\\\\\\"q",
                {"x\\y z", "\\\"q"}},
        ArgCase{"Tabs", "\"a\\tb  \\t c\"", "a\tb  \t c", {"a", "b", "c"}},
        ArgCase{"EmptyQuoted", "\"a \\\"\\\" b\"", "a \"\" b", {"a", "", "b"}},
        ArgCase{"HighBytes", "\"\\xe9t\\xe9 \\x81\\x5c\"", "\xe9t\xe9 \x81\\", {"\xe9t\xe9", "\x81\\"}},
        ArgCase{"Nothing", "\"\"", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sessions, DoubleByteCharactersAreNeverSplit)
{
    // In code page 932 0x81 leads a two-byte character whose second byte
    // may be a backslash: it is no escape and is kept with its lead byte.
    m.env["OS2HOST_CODEPAGE"] = "932";
    // Taken for a plain backslash, the byte 0x5c would escape the quote behind it, and "a b" would
    // fall apart into two arguments. Kept with its lead byte 0x81 it leaves the quote free to
    // open, which gives two arguments and an argc of 3.
    Lines out = m.probe({"start C:\\TOOLS\\ARGECHO.EXE \"\\x81\\x5c\\\"a b\\\" \\x95\\x5c\""});
    ASSERT_EQ(out[0], "rc=0 sid=set pid=set");
    ASSERT_TRUE(waitFor([&] { return m.exists("c/ARGECHO.OUT"); }));
    std::vector<std::string> got = recorded();
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0], "argc=3");
    EXPECT_EQ(got[2], "argv1=\x81\\a b");
    EXPECT_EQ(got[3], "argv2=\x95\\");
}

TEST_F(Sessions, AnLxProgramRunsThroughTheLoader)
{
    fs::path program = fs::path(LX_PROGRAMS) / "ENTRY.EXE";
    // The loader and its test programs exist only in some builds, so their absence skips the test
    // and does not fail it.
    if (!fs::exists(LX_LOADER) || !fs::exists(program))
        GTEST_SKIP() << "no LX loader and test programs: build the i386 preset with an Open Watcom toolchain";
    fs::copy_file(program, m.path("c/tools/ENTRY.EXE"));
    Lines out = m.probe({"start C:\\TOOLS\\ENTRY.EXE \"a b\""});
    // The program writes to the probe's own output as it starts, so the
    // probe's line (one write) may come anywhere among the program's.
    const std::string started = "rc=0 sid=set pid=set";
    // Compares only the end of each line, because text the program wrote without a line break may
    // stand in front of the probe's answer.
    ASSERT_TRUE(std::any_of(out.begin(), out.end(), [&](const std::string& l) {
        return l.size() >= started.size() && l.compare(l.size() - started.size(), started.size(), started) == 0;
    })) << ::testing::PrintToString(out);
    // A different exit code keeps the poll going until its time is up, so it fails the test just
    // as a missing exit event does.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& e : m.journal("exit"))
            if (e["module"] == "LXENTRY")
                return e["code"] == 42;
        return false;
    }));
    auto starts = m.journal("start");
    auto entry = std::find_if(starts.begin(), starts.end(), [](auto& e) { return e["module"] == "LXENTRY"; });
    ASSERT_NE(entry, starts.end());
    EXPECT_EQ((*entry)["argv"], nlohmann::json::parse(R"(["C:\\tools\\ENTRY.EXE","a","b"])"));
}

TEST_F(Sessions, SharesTheMachineAndJournal)
{
    m.mkdir("c/work");
    // The relative path is resolved against the directory set just before. The words after the
    // inputs are the session type 3, the relation 0 and the title, which the journal has to
    // repeat.
    Lines out = m.probe({"cd C:\\WORK", "start ..\\TOOLS\\ARGECHO.EXE \"-x y\" 3 0 QMDEL"});
    ASSERT_EQ(out[1], "rc=0 sid=set pid=set");
    ASSERT_TRUE(waitFor([&] { return m.exists("c/ARGECHO.OUT"); }));
    std::vector<std::string> got = recorded();
    EXPECT_EQ(got[1], "argv0=C:\\tools\\ArgEcho.exe");
    EXPECT_EQ(got.back(), "dir=work"); // started in the caller's directory
    // The output file appears before the program has ended, so the journal is read only after the
    // exit event has arrived.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& e : m.journal("exit"))
            if (e["module"] == "ARGECHO")
                return true;
        return false;
    }));
    auto sessions = m.journal("session");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]["title"], "QMDEL");
    // The journal keeps the name as the caller gave it, not the path it was resolved to.
    EXPECT_EQ(sessions[0]["program"], "..\\TOOLS\\ARGECHO.EXE");
    EXPECT_EQ(sessions[0]["inputs"], "-x y");
    EXPECT_EQ(sessions[0]["type"], 3);
    EXPECT_EQ(sessions[0]["related"], 0);
    EXPECT_EQ(sessions[0]["rc"], 0);
    // One journal for both, the session announced before the program runs.
    std::vector<std::string> order;
    // The session event is taken without looking at its module, since the starter writes it. The
    // file events of the started program are left out because they may come between its start and
    // its exit.
    for (const auto& e : m.journal())
        if (e["event"] == "session" || (e["module"] == "ARGECHO" && e["event"] != "file"))
            order.push_back(e["event"].get<std::string>());
    EXPECT_EQ(order, (std::vector<std::string>{"session", "start", "exit"}));
    for (const auto& e : m.journal("start")) {
        if (e["module"] == "ARGECHO") {
            EXPECT_EQ(e["cmdline"], "-x y");
        }
    }
}

TEST_F(Sessions, StartedProgramsShareBudgetAndShareModes)
{
    m.machineFile(std::string(kOneDrive) + "[drive C]\nfree = 2000\n");
    fs::copy_file(DOSPROBE, m.path("c/tools/PROBE.EXE"));
    chmod(m.path("c/tools/PROBE.EXE").c_str(), 0644);
    // A second probe reads these commands from the file named by its first argument and writes its
    // answers to the second. Its handles are its own, so its first successful open gets 3 although
    // the starter holds a 3 as well.
    m.write("c/child.in", "open C:\\SHARED.TXT 0x01 0x42\r\nopen C:\\SHARED.TXT 0x01 0x40\r\n"
                          "open C:\\OTHER.BIN 0x12 0x42\r\nwriten $ 1700\r\nwriten $ 100\r\nclose $\r\n");
    // 0x22: read-write, deny writers. The drive's budget is shared: what the
    // starter wrote is gone for the started program too.
    Lines out = m.probe({"open C:\\SHARED.TXT 0x12 0x22", "writen $ 400",
                         "start C:\\TOOLS\\PROBE.EXE \"C:\\\\CHILD.IN C:\\\\CHILD.OUT\"", "waitfile C:\\CHILD.OUT",
                         "close 3"});
    Lines want = {"rc=0 hfile=3 action=2", "rc=0 actual=400", "rc=0 sid=set pid=set", "rc=0", "rc=0"};
    EXPECT_EQ(out, want);
    std::string child = m.read("c/CHILD.OUT");
    // The starter denies writers, so the read-write open fails with 32 and the reading one
    // succeeds. Of the 2000 free bytes the starter has used 400, so 1700 are too many while 100
    // still fit.
    EXPECT_EQ(child, "rc=32 hfile=untouched action=untouched\r\n"
                     "rc=0 hfile=3 action=1\r\n"
                     "rc=0 hfile=4 action=2\r\n"
                     "rc=112 actual=0\r\n"
                     "rc=0 actual=100\r\n"
                     "rc=0\r\n");
}

// A started program inherits its starter's handles under the same numbers
// when it is a child (DosExecPgm) or a session started with
// SSF_INHERTOPT_PARENT; a handle marked OPEN_FLAGS_NOINHERIT stays home.
// The pipe ends when the last holder of its write end has ended.
TEST_F(Sessions, InheritedHandlesKeepTheirNumbers)
{
    fs::copy_file(DOSPROBE, m.path("c/tools/PROBE.EXE"));
    m.write("c/kept.txt", "kept");
    m.write("c/child.in", "htype 4\r\nfhstate 4\r\nhtype 3\r\nhtype 5\r\nwrite 4 \"from the child\"\r\n"
                          "open C:\\KEPT.TXT 0x01 0x40\r\n");
    // The pipe takes 3 and 4 and the file 5. Handle 3 is marked as not inherited here, and 5 was
    // opened that way, so the child should hold only 4. The starter closes its own handle 4 before
    // it reads: while it kept that write end open, the second read could not see the end of the
    // pipe.
    Lines out = m.probe({"pipe", "open C:\\KEPT.TXT 0x01 0xC0", "setfhstate 3 0x80",
                         "start C:\\TOOLS\\PROBE.EXE \"C:\\\\CHILD.IN C:\\\\CHILD.OUT\" 3 0 PROBE 60 1", "close 4",
                         "read 3 100", "read 3 100", "waitfile C:\\CHILD.OUT"});
    Lines want = {"rc=0 read=3 write=4",
                  "rc=0 hfile=5 action=1",
                  "rc=0",
                  "rc=0 sid=set pid=set",
                  "rc=0",
                  "rc=0 actual=14 data=\"from the child\"",
                  "rc=0 actual=0 data=\"\"",
                  "rc=0"};
    EXPECT_EQ(out, want);
    // Handle 4 arrives with its mode, 0x41, and the 14 bytes go through it. Handles 3 and 5 are
    // unknown to the child, and for that reason its own open gets the lowest free number, 3.
    EXPECT_EQ(m.read("c/CHILD.OUT"), "rc=0 type=2 attr=0\r\n"
                                     "rc=0 mode=0x41\r\n"
                                     "rc=6 type=untouched attr=untouched\r\n"
                                     "rc=6 type=untouched attr=untouched\r\n"
                                     "rc=0 actual=14\r\n"
                                     "rc=0 hfile=3 action=1\r\n");
}

TEST_F(Sessions, WhoInheritsHandles)
{
    fs::copy_file(DOSPROBE, m.path("c/tools/PROBE.EXE"));
    m.write("c/child.in", "htype 4\r\n");
    // The last two words of start are the length of the start data and the inherit option. With
    // length 28 the data ends before that option, so its value 1 is not read and nothing is
    // inherited. An option of 2 is refused with 493. exec waits for its child, so EXEC.OUT needs
    // no waitfile.
    Lines out = m.probe({"pipe", "exec C:\\TOOLS\\PROBE.EXE \"C:\\\\CHILD.IN C:\\\\EXEC.OUT\"",
                         "start C:\\TOOLS\\PROBE.EXE \"C:\\\\CHILD.IN C:\\\\SHELL.OUT\" 3 0 PROBE 60 0",
                         "waitfile C:\\SHELL.OUT",
                         "start C:\\TOOLS\\PROBE.EXE \"C:\\\\CHILD.IN C:\\\\SHORT.OUT\" 3 0 PROBE 28 1",
                         "waitfile C:\\SHORT.OUT", "start C:\\TOOLS\\PROBE.EXE x 3 0 PROBE 60 2"});
    Lines want = {"rc=0 read=3 write=4",          "rc=0 how=0 code=0", "rc=0 sid=set pid=set", "rc=0",
                  "rc=0 sid=set pid=set",         "rc=0",
                  "rc=493 sid=untouched pid=untouched"};
    EXPECT_EQ(out, want);
    EXPECT_EQ(m.read("c/EXEC.OUT"), "rc=0 type=2 attr=0\r\n") << "a child inherits";
    EXPECT_EQ(m.read("c/SHELL.OUT"), "rc=6 type=untouched attr=untouched\r\n") << "the shell's handles";
    EXPECT_EQ(m.read("c/SHORT.OUT"), "rc=6 type=untouched attr=untouched\r\n") << "Length without InheritOpt";
}

TEST_F(Sessions, StartFailures)
{
    m.write("c/tools/readme.txt", "not a program");
    // The fault names the path without a blank, and the call below gives it with one at the end.
    // It must match anyway, while the journal keeps the caller's spelling.
    m.machineFile(std::string(kOneDrive) + "[faults]\nDosStartSession C:\\TOOLS\\BLOCKED.EXE = 1041\n");
    fs::copy_file(ARGECHO, m.path("c/tools/BLOCKED.EXE"));
    Lines out = m.probe({"start C:\\TOOLS\\MISSING.EXE x", "start C:\\NODIR\\A.EXE x", "start C:\\TOOLS\\README.TXT x",
                         "start C:\\TOOLS x", "start \"C:\\\\TOOLS\\\\BLOCKED.EXE \" x",
                         "start C:\\TOOLS\\ARGECHO.EXE x 3 0 T 10", "start C:\\TOOLS\\ARGECHO.EXE x 9"});
    // The cases differ in how far the start gets: no such file (2), no such folder (3), a file
    // that is no program (193), a folder (5), the injected code (1041), a bad length of the start
    // data (461) and an unknown session type (491).
    Lines want = {"rc=2 sid=untouched pid=untouched",    "rc=3 sid=untouched pid=untouched",
                  "rc=193 sid=untouched pid=untouched",  "rc=5 sid=untouched pid=untouched",
                  "rc=1041 sid=untouched pid=untouched", "rc=461 sid=untouched pid=untouched",
                  "rc=491 sid=untouched pid=untouched"};
    EXPECT_EQ(out, want);
    auto sessions = m.journal("session");
    // A refused start is recorded as well, so there is one session event per command, and the
    // index below picks the fifth.
    ASSERT_EQ(sessions.size(), want.size());
    EXPECT_EQ(sessions[4]["rc"], 1041);
    EXPECT_EQ(sessions[4]["program"], "C:\\TOOLS\\BLOCKED.EXE ");
    EXPECT_TRUE(m.journal("start").size() == 1u); // only the probe itself ran
}

TEST_F(Sessions, RegistrySeesRunningProgramsOnly)
{
    // Keeps the started program running after it has written its file, so that the second probe
    // can find it in the registry.
    m.env["ARGECHO_LINGER"] = "1";
    Lines out = m.probe({"modhandle ARGECHO", "start C:\\TOOLS\\ARGECHO.EXE x"});
    EXPECT_EQ(out[0], "rc=126 hmod=untouched");
    ASSERT_EQ(out[1], "rc=0 sid=set pid=set");
    ASSERT_TRUE(waitFor([&] { return m.exists("c/ARGECHO.OUT"); }));
    // This is a new process, so a hit for ARGECHO shows that the registry covers the whole machine
    // and not just the programs a process started itself. The path has 20 characters and does not
    // fit in 10 bytes, which gives 24 and leaves the buffer alone.
    out = m.probe({"modhandle argecho", "modname $", "modname $ 10", "modhandle DOSPROBE", "modname 0"});
    EXPECT_EQ(out[0], "rc=0 hmod=set");
    EXPECT_EQ(out[1], "rc=0 name=\"C:\\\\tools\\\\ArgEcho.exe\"");
    EXPECT_EQ(out[2], "rc=24 name=\"untouched\"");
    EXPECT_EQ(out[3], "rc=0 hmod=set");
    // The lingering program ends once this file exists.
    m.write("c/ARGECHO.STP", "");
    ASSERT_TRUE(waitFor([&] {
        for (const auto& e : m.journal("exit"))
            if (e["module"] == "ARGECHO")
                return true;
        return false;
    }));
    // The exit event can come slightly before the registry entry is gone, so the query is
    // repeated. Each try starts a new probe.
    ASSERT_TRUE(waitFor([&] { return m.probe({"modhandle ARGECHO"})[0] == "rc=126 hmod=untouched"; }, 5000));
    auto queries = m.journal("module");
    ASSERT_FALSE(queries.empty());
    // The first event is the query of the first probe, made before the program was started, hence
    // the code 126.
    EXPECT_EQ(queries[0]["action"], "query");
    EXPECT_EQ(queries[0]["name"], "ARGECHO");
    EXPECT_EQ(queries[0]["rc"], 126);
}

} // namespace

namespace
{
// ---- Resources of the program -------------------------------------------------------

TEST_F(Dos, ResourcesOfTheProgram)
{
    // The first resource holds a zero byte in the middle, so its 9 bytes have to be counted by the
    // reported size: five letters, CR, LF, 0x00 and 0xff. A wrong first or second number alone is
    // enough to give 87, with size and pointer left as they were. Freeing a resource a second time
    // also gives 87.
    Lines out = m.probe({"res 3000 600", "res 5 600", "res 3000 601", "res 3001 600"});
    Lines want = {"rc=0 sizerc=0 size=9 data=\"chunk\\r\\n\\x00\\xff\" free=0 again=87",
                  "rc=0 sizerc=0 size=2 data=\"12\" free=0 again=87",
                  "rc=87 sizerc=87 size=untouched pointer=untouched",
                  "rc=87 sizerc=87 size=untouched pointer=untouched"};
    EXPECT_EQ(out, want);
}
} // namespace
