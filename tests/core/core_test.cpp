// Black-box tests of the machine layer: the probe program runs on a
// temporary machine and the tests read its output, its journal and files.
#include <cctype>
#include <csignal>
#include <ctime>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>

#include "probe_runner.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace
{
// Parameterised cases print as a short word, which also names them in ctest.
std::string label(std::string_view text)
{
    std::string out;
    // The cast matters: isalnum is undefined for a negative char, which a byte above 0x7f can be.
    for (char c : text)
        if (std::isalnum((unsigned char)c)) out += c;
    return out.substr(0, 40);
}

// The [drives] section comes last on purpose. Text appended by a test goes on inside it until the
// next header, as when DriveFlagsAreSurfaced adds E and F. The folder names are relative to the
// machine file, and SetUp creates them.
const char* basicMachine = "; a test machine\n"
                           "[drives]\n"
                           "A = disk\n"
                           "C = c\n"
                           "D = d\n";

// Fixture for tests that need a working machine with drives A, C and D. The folders are made along
// with the machine file because a drive whose folder is missing is refused, and then no probe
// would run.
class Core : public ::testing::Test
{
  protected:
    TempMachine m;
    void SetUp() override
    {
        m.mkdir("disk");
        m.mkdir("c");
        m.mkdir("d");
        m.machineFile(basicMachine);
    }
    // Reads the journal again on every call and keeps the file's order. Call it after the
    // processes of interest have ended, or their last events may not be there yet.
    std::vector<ordered_json> events(const std::string& name) const
    {
        std::vector<ordered_json> out;
        for (auto& e : m.journal())
            if (e["event"] == name) out.push_back(e);
        return out;
    }
};

// ---- machine file ---------------------------------------------------------

struct BadMachine
{
    const char* text;
    int line;
    // A fragment of the message, searched for anywhere in the error output.
    const char* what;
};

void PrintTo(const BadMachine& c, std::ostream* os)
{
    *os << label(c.what);
}

// Does not build on Core, because here the case's text is the entire machine file and c is the one
// folder that exists.
class MachineFileError : public ::testing::TestWithParam<BadMachine>
{
};

TEST_P(MachineFileError, IsRefusedNamingFileLineAndFault)
{
    TempMachine m;
    m.mkdir("c");
    m.machineFile(GetParam().text);
    // argv0 prints a line whenever the probe gets to run its commands, so empty output shows that
    // the refusal came first.
    ProbeResult r = m.run({"argv0"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "") << "the program must not run on a bad machine";
    std::string want = "machine file " + m.path("machine.ini") + ", line " +
                       std::to_string(GetParam().line) + ": ";
    EXPECT_NE(r.err.find(want), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().what), std::string::npos) << r.err;
    // Counting newlines catches a second message, which the two searches above would let pass.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
}

// When a whole section is at fault, as with settings for a drive that has no folder, the expected
// line is that of its header. Where a limit matters the case sits just past it: 513M against the
// 512M allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, MachineFileError,
    ::testing::Values(
        BadMachine{"[drives]\nC = c\nbogus line\n", 3, "expected 'name = value'"},
        BadMachine{"[drives\nC = c\n", 1, "closing ]"},
        BadMachine{"C = c\n", 1, "outside any section"},
        BadMachine{"[drives]\nCC = c\n", 2, "'CC' is not a drive letter"},
        BadMachine{"[drives]\nC = c\n\nc = c\n", 4, "drive C: is given twice"},
        BadMachine{"[drives]\nC = c\n[drive C]\nfree = lots\n", 4, "free needs a number"},
        BadMachine{"[drives]\nC = c\n[drive C]\nfree = -5\n", 4, "free needs a number"},
        BadMachine{"[drives]\nC = c\n[drive C]\nreadonly = maybe\n", 4, "readonly needs yes or no"},
        BadMachine{"[drives]\nC = c\n[drive C]\nfre = 100\n", 4, "unknown drive setting 'fre'"},
        BadMachine{"[drives]\n; C: is here\nC = nothere\n", 3, "does not exist"},
        BadMachine{"[drives]\nC = c\n[drive D]\nfree = 1\n", 3,
                   "drive D: has settings but no folder"},
        BadMachine{"[drives]\nC = c\n[system]\nscreen = big\n", 4, "screen needs WIDTHxHEIGHT"},
        BadMachine{"[drives]\nC = c\n[system]\nprivatemem = lots\n", 4, "privatemem needs a number"},
        BadMachine{"[drives]\nC = c\n[system]\nprivatemem = 513M\n", 4, "up to 512M"},
        BadMachine{"[drives]\nC = c\n[faults]\nDosOpen = five\n", 4,
                   "needs a number as its result"},
        BadMachine{"[drives]\nC = c\n[fonts]\nHelv = Nimbus Sans / 13,x\n", 4, "font heights"},
        BadMachine{"[drives]\nC =\n", 2, "drive C: needs a folder"},
        BadMachine{"[drives]\nC = c\n[drive CD]\nfree = 1\n", 3, "'CD' is not a drive letter"},
        // names another folder in every process that looks at it
        BadMachine{"[drives]\nC = /proc/self/cwd\n", 2, "is not a plain folder"},
        BadMachine{"[drives]\nC = /proc\n", 2, "is not a plain folder"}));

TEST(MachineFile, NulInsideAValueIsRefused)
{
    // The lengths are passed because a std::string built from the literal alone would end at the
    // first NUL. Read as a C string, the first line would be the valid "C = c". The NUL stands in
    // the value in one case and in the name in the other.
    for (const std::string& line : {std::string("C = c\0/../other\n", 17), std::string("C\0D = c\n", 8)})
    {
        TempMachine m;
        m.mkdir("c");
        m.machineFile("[drives]\n" + line);
        ProbeResult r = m.run({"argv0"});
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("machine file " + m.path("machine.ini") + ", line 2: "), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("holds a NUL byte"), std::string::npos) << r.err;
    }
}

TEST(MachineFile, MissingFileIsRefused)
{
    // No machine file is written here, yet the message must still give its path. There is no line
    // number, as nothing was read.
    TempMachine m;
    ProbeResult r = m.run({"argv0"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("machine file " + m.path("machine.ini") + ": cannot be read"),
              std::string::npos)
        << r.err;
}

TEST_F(Core, MachineFileFoldersAreRelativeToItsOwnFolder)
{
    // The file lies in sub, so "e" has to mean sub/e, and "../c" the c folder that SetUp made
    // beside it. Resolving against the working directory would give other folders.
    m.mkdir("sub/e");
    m.write(
        "sub/other.ini",
        "[drives]\nE = e\nC = ../c\n[system]\nlibpath = C:\\OS2\\DLL;C:\\MMOS2\\DLL ; two folders\n"
        "custom = a=b\n");
    m.env["OS2HOST_MACHINE"] = "sub/other.ini"; // relative to the working directory
    // Section and key are asked for in another case the second time, "SYSTEM" and "Custom" for
    // what the file calls system and custom.
    ProbeResult r = m.run({"drives", "value", "system", "libpath", "value", "SYSTEM", "Custom",
                           "value", "system", "none", "env", "OS2HOST_MACHINE"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("drive C: " + m.path("c") + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("drive E: " + m.path("sub/e") + "\n"), std::string::npos) << r.out;
    auto values = linesOf(r.out, "value");
    ASSERT_EQ(values.size(), 3u);
    // The semicolon between the two folders is part of the value, while the one after a space
    // starts a comment and is cut off with the space before it.
    EXPECT_EQ(values[0], "value [C:\\OS2\\DLL;C:\\MMOS2\\DLL]");
    // The line is split at its first '=', and the second one stays in the value.
    EXPECT_EQ(values[1], "value [a=b]");
    EXPECT_EQ(values[2], "value [<none>]");
    // Exported as an absolute path, so that a program started elsewhere shares it.
    EXPECT_EQ(lineOf(r.out, "env"), "env [" + m.path("sub/other.ini") + "]");
}

TEST_F(Core, SystemAndFontSettingsAreRead)
{
    ProbeResult r = m.run({"system"});
    EXPECT_EQ(lineOf(r.out, "screen"), "screen 1024x768") << "the default screen";
    // 448 x 1024 x 1024 = 469762048.
    EXPECT_EQ(lineOf(r.out, "privatemem"), "privatemem 469762048") << "448 MB by default";
    EXPECT_TRUE(linesOf(r.out, "libpath").empty());
    // The libpath has an empty entry, a space before a folder and a closing semicolon; none of
    // them may show up as a folder of its own. The screen size is written with spaces around the
    // x, and 64K must come out as 65536.
    m.machineFile(std::string(basicMachine) +
                  "[system]\nlibpath = C:\\OS2\\DLL;; C:\\MMOS2\\DLL;\nscreen = 640 x 480\n"
                  "privatemem = 64K\n"
                  "[fonts]\nHelv = Nimbus Sans:bold / 13, 16,20\n"
                  "Tms Rmn = Nimbus Roman:style=Regular\n"
                  "Courier = :file=/usr/share/fonts/c.ttf\n");
    r = m.run({"system"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lineOf(r.out, "screen"), "screen 640x480");
    EXPECT_EQ(lineOf(r.out, "privatemem"), "privatemem 65536");
    EXPECT_EQ(linesOf(r.out, "libpath"),
              (std::vector<std::string>{"libpath [C:\\OS2\\DLL]", "libpath [C:\\MMOS2\\DLL]"}));
    // Heights are printed when the line gives some, so the last two fonts end after their pattern.
    // The slashes in Courier's file path are not taken for the start of a height list.
    EXPECT_EQ(linesOf(r.out, "font"),
              (std::vector<std::string>{"font [Helv] [Nimbus Sans:bold] 13 16 20",
                                        "font [Tms Rmn] [Nimbus Roman:style=Regular]",
                                        "font [Courier] [:file=/usr/share/fonts/c.ttf]"}));
}

TEST_F(Core, MachineFileFromAnotherEditorIsRead)
{
    // The three leading bytes are the UTF-8 byte-order mark. If it were left in place the first
    // line would not start with ';', and a CR left at a line's end would become part of the folder
    // name or of the number 77.
    m.machineFile("\xEF\xBB\xBF; saved with a byte-order mark and CR LF\r\n[drives]\r\nC = c\r\n"
                  "[drive C]\r\nfree = 77\r\n");
    ProbeResult r = m.run({"free", "C"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lineOf(r.out, "free"), "free 77");
}

struct BadSetting
{
    const char* name;
    const char* value;
};
void PrintTo(const BadSetting& c, std::ostream* os)
{
    *os << label(std::string(c.name) + c.value);
}
class SettingError : public ::testing::TestWithParam<BadSetting>
{
};

TEST_P(SettingError, IsRefusedNamingTheVariable)
{
    TempMachine m;
    m.mkdir("c");
    m.machineFile("[drives]\nC = c\n");
    // Set in the environment the probe is started with; the machine file itself is valid, so the
    // setting is the one thing to refuse.
    m.env[GetParam().name] = GetParam().value;
    ProbeResult r = m.run({"argv0"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    // The message must quote the value as well as the variable.
    EXPECT_NE(r.err.find(std::string(GetParam().name) + ": '" + GetParam().value + "'"),
              std::string::npos)
        << r.err;
}

// "-2" and "inf" are well-formed floating-point numbers, so a scale needs a range check after
// parsing: it has to be finite and above 0.
INSTANTIATE_TEST_SUITE_P(Cases, SettingError,
                         ::testing::Values(BadSetting{"OS2HOST_CLOCK_SCALE", "0"},
                                           BadSetting{"OS2HOST_CLOCK_SCALE", "-2"},
                                           BadSetting{"OS2HOST_CLOCK_SCALE", "fast"},
                                           BadSetting{"OS2HOST_CLOCK_SCALE", "inf"},
                                           BadSetting{"OS2HOST_CODEPAGE", "1252"},
                                           BadSetting{"OS2HOST_DISPLAY", "vga"}));

TEST_F(Core, DisplayDefaultsToHeadlessWithoutAScreen)
{
    // The first run sets none of the three variables and shows the defaults. The second sets all
    // three on the same machine; 2.5 shows that a scale need not be whole.
    ProbeResult r = m.run({"settings"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lineOf(r.out, "settings"),
              "settings display=headless scale=1 cp=437 machine=" + m.path("machine.ini"));
    m.env["OS2HOST_DISPLAY"] = "x11";
    m.env["OS2HOST_CODEPAGE"] = "850";
    m.env["OS2HOST_CLOCK_SCALE"] = "2.5";
    r = m.run({"settings"});
    EXPECT_EQ(lineOf(r.out, "settings"),
              "settings display=x11 scale=2.5 cp=850 machine=" + m.path("machine.ini"));
}

// ---- the default machine ------------------------------------------------------

TEST(DefaultMachine, ProgramFolderIsAAndUserFolderIsC)
{
    TempMachine m;
    // With neither a machine file nor an epoch in the environment, the probe is the first program
    // of a run and has to make up its own machine.
    m.env.erase("OS2HOST_MACHINE");
    m.env.erase("OS2HOST_EPOCH");
    m.mkdir("disk");
    // The program's folder becomes drive A, so the probe is copied to a folder the test knows. It
    // is then made executable and named in PROBE.
    fs::copy_file(COREPROBE, m.path("disk/SETUP"));
    fs::permissions(m.path("disk/SETUP"), fs::perms::owner_all);
    m.env["PROBE"] = m.path("disk/SETUP");
    // Makes sure that the run itself creates the C folder, which is checked further down.
    ASSERT_FALSE(m.exists("data/quillmate/C"));
    ProbeResult r =
        m.run({"drives", "argv0", "drive", "env", "OS2HOST_MACHINE", "env", "OS2HOST_EPOCH"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The word "drive" picks up the output of two commands: two lines from "drives" and, last, the
    // current drive from "drive".
    EXPECT_EQ(linesOf(r.out, "drive"),
              (std::vector<std::string>{"drive A: " + m.path("disk"),
                                        "drive C: " + m.path("data/quillmate/C"), "drive A"}));
    EXPECT_TRUE(fs::is_directory(m.path("data/quillmate/C")));
    EXPECT_EQ(lineOf(r.out, "argv0"), "argv0 A:\\SETUP");
    // The effective machine is exported for the programs this one starts.
    auto envs = linesOf(r.out, "env");
    ASSERT_EQ(envs.size(), 2u);
    // Cuts the path out of "env [path]". The first 5 characters go, and the length less 6 leaves
    // out the closing bracket too: "env [/x]" has 8 characters, and 2 are taken from position 5.
    std::string file = envs[0].substr(5, envs[0].size() - 6);
    ASSERT_TRUE(fs::exists(file)) << envs[0];
    // The program must export a start time as well, or a program it starts could not join the same
    // run.
    EXPECT_NE(envs[1], "env [<unset>]");

    // A program started with that machine sees the same drives.
    TempMachine child;
    // Replaces the child's own machine file, which was not written, by the exported one.
    child.env["OS2HOST_MACHINE"] = file;
    ProbeResult c = child.run({"drives"});
    EXPECT_EQ(linesOf(c.out, "drive"),
              (std::vector<std::string>{"drive A: " + m.path("disk"),
                                        "drive C: " + m.path("data/quillmate/C")}));
}

// ---- paths --------------------------------------------------------------------

TEST_F(Core, LookupIgnoresCaseAndNewNamesKeepTheirCase)
{
    m.write("c/Temp/ReadMe.TXT", "hello");
    // The paths cover an existing file, a new name in an existing folder, the root, a missing
    // folder and a file used as a folder. The write and read that follow show that what is created
    // under one spelling is found under another.
    ProbeResult r =
        m.run({"resolve", "c:\\TEMP\\readme.txt", "resolve", "C:/temp/NewFile.Dat", "resolve",
               "c:\\", "resolve", "C:\\NOPE\\X", "resolve", "C:\\Temp\\ReadMe.TXT\\X", "write",
               "C:\\TEMP\\New.Txt", "made", "read", "c:\\temp\\NEW.TXT"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto res = linesOf(r.out, "resolve");
    ASSERT_EQ(res.size(), 5u);
    // Names that exist come back in the disk's spelling, whatever was typed. Drives are numbered
    // from 0, so C is 2.
    EXPECT_EQ(res[0], "resolve rc=0 drive=2 os2=C:\\Temp\\ReadMe.TXT host=" +
                          m.path("c/Temp/ReadMe.TXT") + " exists=1 dir=0 ro=0");
    // Temp takes the disk's spelling, but the last name does not exist and keeps the case it was
    // typed in. A missing last name is no error; exists=0 reports it.
    EXPECT_EQ(res[1], "resolve rc=0 drive=2 os2=C:\\Temp\\NewFile.Dat host=" +
                          m.path("c/Temp/NewFile.Dat") + " exists=0 dir=0 ro=0");
    EXPECT_EQ(res[2], "resolve rc=0 drive=2 os2=C:\\ host=" + m.path("c") + " exists=1 dir=1 ro=0");
    // A missing folder before the last name is an error, 3 being path not found.
    EXPECT_EQ(res[3], "resolve rc=3");
    EXPECT_EQ(res[4], "resolve rc=3") << "a file is no folder";
    EXPECT_EQ(lineOf(r.out, "write"), "write rc=0");
    // The file was written through TEMP and must land in the existing Temp, not in a second folder
    // beside it.
    EXPECT_EQ(m.read("c/Temp/New.Txt"), "made");
    EXPECT_EQ(lineOf(r.out, "read"), "read 1 [made]");
}

TEST_F(Core, ExactSpellingWinsWhenNamesDifferOnlyInCase)
{
    // Needs a host file system that tells case apart, as a and A are two folders. X has no exact
    // match in either and falls back to x, so the text read shows which folder was chosen.
    m.write("c/a/x", "lower");
    m.write("c/A/x", "upper");
    ProbeResult r = m.run({"read", "C:\\A\\X", "read", "C:\\a\\X"});
    EXPECT_EQ(linesOf(r.out, "read"),
              (std::vector<std::string>{"read 1 [upper]", "read 1 [lower]"}));
}

struct Confined
{
    const char* path;
    // An '@' stands for the host folder of drive C, which is known once the machine exists. The
    // test replaces the first one, so a result can hold one at most.
    const char* result; // the resolve line after "resolve "
};
void PrintTo(const Confined& c, std::ostream* os)
{
    *os << label(c.path);
}
class Confinement : public Core, public ::testing::WithParamInterface<Confined>
{
};

TEST_P(Confinement, PathsNeverLeaveTheDrive)
{
    // There is a real file outside the drive, so a path that got out would find something.
    m.write("outside/secret", "x");
    m.write("c/Temp/f", "y");
    // Five links: to an outside folder, to an outside file by a relative path, to an outside name
    // that does not exist, to a folder on the drive, and to a name on the drive that does not
    // exist yet.
    fs::create_symlink(m.path("outside"), m.path("c/out"));
    fs::create_symlink("../outside/secret", m.path("c/up"));
    fs::create_symlink(m.path("outside/nothing"), m.path("c/dangling"));
    fs::create_symlink(m.path("c/Temp"), m.path("c/in"));
    fs::create_symlink("Temp/gone", m.path("c/later"));
    ProbeResult r = m.run({"resolve", GetParam().path});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want = GetParam().result;
    size_t at = want.find('@');
    // For C:\later the wanted host path "@/Temp/gone" becomes the full path of c, followed by
    // /Temp/gone.
    if (at != std::string::npos) want.replace(at, 1, m.path("c"));
    EXPECT_EQ(lineOf(r.out, "resolve"), "resolve " + want);
}

// ".." stops at the root: C:\..\..\outside means C:\outside, a free name on the drive, and with
// \secret after it the folder is missing, hence 3. A link that leaves the drive gives 5, access
// denied, even when its target does not exist. A link within the drive works: the OS/2 path keeps
// the link's name and the host path shows the target.
INSTANTIATE_TEST_SUITE_P(
    Cases, Confinement,
    ::testing::Values(
        Confined{"C:\\..\\..\\outside\\secret", "rc=3"},
        Confined{"C:\\..\\..\\outside",
                 "rc=0 drive=2 os2=C:\\outside host=@/outside exists=0 dir=0 ro=0"},
        Confined{"C:\\Temp\\..\\..\\f", "rc=0 drive=2 os2=C:\\f host=@/f exists=0 dir=0 ro=0"},
        Confined{"C:\\out", "rc=5"}, Confined{"C:\\OUT\\secret", "rc=5"},
        Confined{"C:\\up", "rc=5"}, Confined{"C:\\dangling", "rc=5"},
        Confined{"C:\\in\\F", "rc=0 drive=2 os2=C:\\in\\f host=@/Temp/f exists=1 dir=0 ro=0"},
        Confined{"C:\\later", "rc=0 drive=2 os2=C:\\later host=@/Temp/gone exists=0 dir=0 ro=0"}));

TEST_F(Core, CurrentDirectoryIsKeptPerDrive)
{
    m.mkdir("c/Temp/Sub");
    m.mkdir("d/Work");
    m.cwd = m.path("c/Temp"); // the shell's working directory lies on C:
    // One process runs all the commands in order, so each result depends on the ones before it.
    // setcwd D changes the directory of D while C is still the current drive, and setdrive moves
    // there later.
    ProbeResult r = m.run(
        {"drive",    "cwd", "C",     "cwd",      "D", "resolve", "x",   "setcwd",  "D",   "Work",
         "setdrive", "d",   "drive", "resolve",  "y", "resolve", "C:z", "resolve", "\\w", "resolve",
         "..\\v",    "cwd", "C",     "setdrive", "Q", "drive"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The last answer is still D: setdrive Q failed and must leave the current drive alone.
    EXPECT_EQ(linesOf(r.out, "drive"), (std::vector<std::string>{"drive C", "drive D", "drive D"}));
    // A current directory is reported without drive or leading backslash, so the root is empty.
    // The last one shows that C kept Temp while D was the current drive.
    EXPECT_EQ(linesOf(r.out, "cwd"),
              (std::vector<std::string>{"cwd [Temp]", "cwd []", "cwd [Temp]"}));
    EXPECT_EQ(linesOf(r.out, "setdrive"), (std::vector<std::string>{"setdrive 1", "setdrive 0"}));
    auto res = linesOf(r.out, "resolve");
    ASSERT_EQ(res.size(), 5u);
    // Resolved before setdrive, so it is still relative to C.
    EXPECT_NE(res[0].find(" os2=C:\\Temp\\x "), std::string::npos) << res[0];
    EXPECT_NE(res[1].find(" os2=D:\\Work\\y "), std::string::npos) << res[1];
    // "C:z" uses C's own current directory although D is the current drive by now.
    EXPECT_NE(res[2].find(" os2=C:\\Temp\\z "), std::string::npos) << res[2];
    EXPECT_NE(res[3].find(" os2=D:\\w "), std::string::npos) << res[3];
    // D stands in Work, so ".." leads to its root.
    EXPECT_NE(res[4].find(" os2=D:\\v "), std::string::npos) << res[4];
}

TEST_F(Core, OutsideEveryDriveTheProgramStartsAtItsOwnDriveRoot)
{
    // The probe has to lie on a drive of the machine, here A, for its own drive to be known when
    // the working directory gives none.
    fs::copy_file(COREPROBE, m.path("disk/SETUP.EXE"));
    fs::permissions(m.path("disk/SETUP.EXE"), fs::perms::owner_all);
    m.env["PROBE"] = m.path("disk/SETUP.EXE");
    // The host's root is above the drive folders and inside none of them, which is also why os2of
    // gives an empty path for it.
    m.cwd = "/";
    ProbeResult r =
        m.run({"argv0", "drive", "cwd", "A", "os2of", m.path("disk/SETUP.EXE"), "os2of", "/"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lineOf(r.out, "argv0"), "argv0 A:\\SETUP.EXE");
    EXPECT_EQ(lineOf(r.out, "drive"), "drive A");
    EXPECT_EQ(lineOf(r.out, "cwd"), "cwd []");
    EXPECT_EQ(linesOf(r.out, "os2of"),
              (std::vector<std::string>{"os2of [A:\\SETUP.EXE]", "os2of []"}));
}

TEST_F(Core, DriveFlagsAreSurfaced)
{
    m.mkdir("e");
    // E and F continue the [drives] section that basicMachine ends with. F's folder does not
    // exist; the machine is accepted all the same because the drive is marked as not ready.
    m.machineFile(std::string(basicMachine) +
                  "E = e\nF = nowhere\n[drive D]\nreadonly = yes\n[drive F]\nnotready = yes\n");
    m.write("d/f", "old");
    ProbeResult r = m.run({"resolve", "D:\\f",   "write", "D:\\f",   "new",      "write",   "D:\\g",
                           "new",     "resolve", "F:\\x", "resolve", "G:\\x",    "resolve", "1:\\x",
                           "resolve", "E:\\x",   "free",  "F",       "setdrive", "G"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto res = linesOf(r.out, "resolve");
    ASSERT_EQ(res.size(), 5u);
    EXPECT_NE(res[0].find(" ro=1"), std::string::npos) << res[0];
    // 21 is drive not ready. The two after it are 15, invalid drive: one letter that is not
    // configured, and one character that is no letter.
    EXPECT_EQ(res[1], "resolve rc=21");
    EXPECT_EQ(res[2], "resolve rc=15");
    EXPECT_EQ(res[3], "resolve rc=15");
    EXPECT_NE(res[4].find(" ro=0"), std::string::npos) << res[4];
    // Changing an existing file and creating a new one must both fail on a read-only drive. The
    // checks below make sure that the disk did not change either.
    EXPECT_EQ(linesOf(r.out, "write"), (std::vector<std::string>{"write rc=5", "write rc=5"}));
    EXPECT_EQ(m.read("d/f"), "old");
    EXPECT_FALSE(m.exists("d/g"));
    EXPECT_EQ(lineOf(r.out, "free"), "free 0");
    EXPECT_EQ(lineOf(r.out, "setdrive"), "setdrive 0");
}

TEST_F(Core, OverlongNamesAreRefused)
{
    std::string longName(256, 'N');
    // Two characters for "C:" and 9 for each part: the loop stops after 29 parts, at 263
    // characters, although every single name is short.
    std::string longPath = "C:";
    while (longPath.size() < 260)
        longPath += "\\abcdefgh";
    // The last path drops one N and has a name of 255 characters, the longest accepted here
    // against the 256 of the first.
    ProbeResult r = m.run({"resolve", "C:\\" + longName, "resolve", longPath, "resolve",
                           "C:\\" + longName.substr(1)});
    auto res = linesOf(r.out, "resolve");
    ASSERT_EQ(res.size(), 3u);
    EXPECT_EQ(res[0], "resolve rc=206");
    // None of these folders exists, so 206 rather than 3 also shows that the length is checked
    // before the folders are looked up.
    EXPECT_EQ(res[1], "resolve rc=206");
    EXPECT_NE(res[2].find("rc=0"), std::string::npos);
}

// ---- drive budgets --------------------------------------------------------------

TEST_F(Core, BudgetIsSharedByTheProcessesOfOneRun)
{
    // The first process takes 600 of 1000 and ends, and the second must go on from 400.
    m.machineFile(std::string(basicMachine) + "[drive C]\nfree = 1000\n");
    ProbeResult a = m.run({"free", "C", "charge", "C", "600", "free", "C"});
    EXPECT_EQ(linesOf(a.out, "free"), (std::vector<std::string>{"free 1000", "free 400"}));
    ProbeResult b = m.run({"free", "C", "charge", "C", "401", "charge", "C", "400", "free", "C",
                           "charge", "C", "-700", "free", "C"});
    // The charge of 401 is refused whole and leaves 400; the charge of 400 then fits exactly and
    // leaves 0. A negative charge gives space back, so -700 makes it 700.
    EXPECT_EQ(linesOf(b.out, "free"), (std::vector<std::string>{"free 400", "free 0", "free 700"}));
    EXPECT_EQ(linesOf(b.out, "charge"),
              (std::vector<std::string>{"charge 0", "charge 1", "charge 1"}));
    m.newRun();
    ProbeResult c = m.run({"free", "C"});
    EXPECT_EQ(lineOf(c.out, "free"), "free 1000") << "a new run starts with the machine's figure";
}

TEST_F(Core, ConcurrentChargesNeverOverspend)
{
    // Four processes ask for 400 each, 1600 in all against a budget of 1000. A check and a
    // deduction that were not one step would let the total go past 1000.
    m.machineFile(std::string(basicMachine) + "[drive C]\nfree = 1000\n");
    std::vector<std::pair<int, std::array<int, 2>>> procs;
    // All four are started before the first is waited for, so that their charges can overlap.
    for (int i = 0; i < 4; ++i)
    {
        std::array<int, 2> fds;
        int pid = m.start({"chargen", "C", "1", "400"}, fds.data());
        ASSERT_GT(pid, 0);
        procs.push_back({pid, fds});
    }
    int total = 0;
    for (auto& [pid, fds] : procs)
    {
        ProbeResult r = TempMachine::finish(pid, fds.data());
        // Skips "chargen " and adds up what each process was granted.
        total += std::atoi(lineOf(r.out, "chargen").substr(8).c_str());
    }
    // Equality checks both ways: nothing was spent twice, and no process was refused while space
    // was left.
    EXPECT_EQ(total, 1000);
    EXPECT_EQ(lineOf(m.run({"free", "C"}).out, "free"), "free 0");
}

TEST_F(Core, WholeFileWritesAreCharged)
{
    m.machineFile(std::string(basicMachine) + "[drive C]\nfree = 1000\n");
    std::string big(700, 'b');
    // 300 bytes leave 700. C:\F is the same file, and replacing 300 bytes by 100 gives 200 back,
    // so 900 are free. The last write needs 1400 and fails with 112, disk full, without changing
    // the figure.
    ProbeResult r =
        m.run({"write", "C:\\f", std::string(300, 'a'), "free", "C", "write", "C:\\F",
               std::string(100, 'a'), "free", "C", "write", "C:\\g", big + big, "free", "C"});
    EXPECT_EQ(linesOf(r.out, "write"),
              (std::vector<std::string>{"write rc=0", "write rc=0", "write rc=112"}));
    EXPECT_EQ(linesOf(r.out, "free"),
              (std::vector<std::string>{"free 700", "free 900", "free 900"}));
    EXPECT_FALSE(m.exists("c/g")) << "a write that does not fit leaves nothing";
    EXPECT_EQ(fs::file_size(m.path("c/f")), 100u);
}

TEST_F(Core, UnlimitedDriveReportsTheHostFigureWithoutWrapping)
{
    // No free setting is given, so the host's own figure counts. The charge is larger than 32 bits
    // can hold, 5000000000 against 4294967295, and must still be accepted.
    ProbeResult r = m.run({"free", "C", "charge", "C", "5000000000"});
    unsigned long long free = std::stoull(lineOf(r.out, "free").substr(5));
    EXPECT_GT(free, 0u);
    EXPECT_EQ(free % 512, 0u) << "a whole number of host blocks";
    EXPECT_EQ(lineOf(r.out, "charge"), "charge 1");
}

// ---- faults ---------------------------------------------------------------------

struct FaultCase
{
    const char* call;
    const char* target;
    // "1 N" when a fault applies, with N as the result it forces, or "0 -12345" when none does.
    // The test uses the leading "1 " to decide whether a journal event is expected.
    const char* result;
};
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << label(std::string(c.call) + c.target);
}
class Faults : public Core, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(Faults, MatchCallAndTarget)
{
    m.mkdir("c/TEMP");
    // DosOpen stands twice, for any target and for one file. The two rules together show that the
    // one naming the file wins there, while other files get the general result 2.
    m.machineFile(std::string(basicMachine) +
                  "[faults]\nDosStartSession = 1041\nDosOpen = 2\n"
                  "DosOpen C:\\TEMP\\~INS0463.~MP = 5   ; only this file\n"
                  "mciSendCommand MCI_SYSINFO_SET_ALIAS = 5005\nWinCreateObject = 0\n"
                  "DosCreateDir C:\\TEMP\\NEW\\SUB = 82\n");
    // Lets the cases name files relative to C:\TEMP.
    m.cwd = m.path("c/TEMP");
    ProbeResult r = m.run({"fault", GetParam().call, GetParam().target});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lineOf(r.out, "fault"), std::string("fault ") + GetParam().result);
    auto f = events("fault");
    if (std::string(GetParam().result).rfind("1 ", 0) == 0)
    {
        // An applied fault leaves exactly one event, which carries the target as the caller
        // spelled it, not as the rule does.
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0]["call"], GetParam().call);
        EXPECT_EQ(f[0]["target"], GetParam().target);
        // Skips the "1 " in front of the number.
        EXPECT_EQ(f[0]["rc"].get<long>(), std::atol(GetParam().result + 2));
    }
    else
        EXPECT_TRUE(f.empty());
}

// File targets are compared as full paths without regard to case, so "new\sub" and a path with "."
// and ".." in it both reach the rule for C:\TEMP\NEW\SUB. The name of the call must match exactly:
// "dosopen" finds nothing. A rule for a folder does not cover its parent.
INSTANTIATE_TEST_SUITE_P(
    Cases, Faults,
    ::testing::Values(FaultCase{"DosStartSession", "", "1 1041"},
                      FaultCase{"DosOpen", "c:\\temp\\~ins0463.~mp", "1 5"},
                      FaultCase{"DosOpen", "~INS0463.~MP", "1 5"},
                      FaultCase{"DosOpen", "C:\\TEMP\\other", "1 2"},
                      FaultCase{"mciSendCommand", "MCI_SYSINFO_SET_ALIAS", "1 5005"},
                      FaultCase{"mciSendCommand", "MCI_SYSINFO_INSTALL_DRIVER", "0 -12345"},
                      FaultCase{"WinCreateObject", "x", "1 0"},
                      FaultCase{"dosopen", "C:\\x", "0 -12345"},
                      FaultCase{"DosDelete", "C:\\TEMP\\~INS0463.~MP", "0 -12345"},
                      FaultCase{"DosCreateDir", "new\\sub", "1 82"},
                      FaultCase{"DosCreateDir", "C:\\TEMP\\.\\x\\..\\New\\Sub\\", "1 82"},
                      FaultCase{"DosCreateDir", "C:\\TEMP\\NEW", "0 -12345"}));

// ---- the journal ------------------------------------------------------------------

TEST_F(Core, StartAndExitCarryArgvCommandLineAndCode)
{
    // The commands after "exit 3" are there to fill the command line. argv has 6 entries, the
    // program and five words, while cmdline leaves the program out.
    ProbeResult r = m.run({"exit", "3", "cmdline", "env", "OS2HOST_CMDLINE"});
    EXPECT_EQ(r.status, 3);
    auto j = m.journal();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["event"], "start");
    EXPECT_EQ(j[0]["cmdline"], "exit 3 cmdline env OS2HOST_CMDLINE");
    ASSERT_TRUE(j[0]["argv"].is_array());
    EXPECT_EQ(j[0]["argv"].size(), 6u);
    EXPECT_EQ(j[0]["argv"][1], "exit");
    EXPECT_EQ(j[1]["event"], "exit");
    EXPECT_EQ(j[1]["code"], 3);
    for (auto& e : j)
    {
        // The keys are read in the order they were written, which ordered_json keeps. The first
        // four are the same for every event, and their order is checked along with their names.
        std::vector<std::string> keys;
        for (auto it = e.begin(); it != e.end(); ++it)
            keys.push_back(it.key());
        ASSERT_GE(keys.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 4),
                  (std::vector<std::string>{"event", "time", "pid", "module"}));
        EXPECT_EQ(e["module"], fs::path(COREPROBE).filename().string());
    }
}

TEST_F(Core, LayerLibrariesAreFoundNextToTheLibrary)
{
    // The expected folder is made canonical, since the path of the probe given by the build may
    // pass through links.
    ProbeResult r = m.run({"libdir"});
    // The build puts programs and the layer's libraries in one folder.
    EXPECT_EQ(lineOf(r.out, "libdir"),
              "libdir [" + fs::canonical(COREPROBE).parent_path().string() + "]");
    EXPECT_TRUE(fs::exists(fs::canonical(COREPROBE).parent_path() / "libos2core.so"));
}

TEST_F(Core, StartedProgramGetsItsOs2PathAndRawCommandLine)
{
    m.env["OS2HOST_ARGV0"] = "C:\\TEMP\\~INS0363.~MP";
    // Quotes, doubled spaces, a tab and a byte above 0x7f: splitting the line into arguments and
    // joining it again would lose some of these, so they must arrive unchanged.
    m.env["OS2HOST_CMDLINE"] = " -f \"A:\\SETUP.INS\"  -x\t\xe4";
    // declare comes last, yet the journal's first event must already bear the declared name.
    ProbeResult r = m.run({"argv0", "cmdline", "env", "OS2HOST_ARGV0", "env", "OS2HOST_CMDLINE",
                           "declare", "QM20DEL"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lineOf(r.out, "argv0"), "argv0 C:\\TEMP\\~INS0363.~MP");
    EXPECT_EQ(lineOf(r.out, "cmdline"), "cmdline [ -f \"A:\\SETUP.INS\"  -x\t\xe4]");
    EXPECT_EQ(linesOf(r.out, "env"), (std::vector<std::string>{"env [<unset>]", "env [<unset>]"}))
        << "meant for this program only";
    auto j = m.journal();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["event"], "start");
    EXPECT_EQ(j[0]["module"], "QM20DEL") << "start waits for the declared name";
    EXPECT_EQ(j[0]["argv"][0], "C:\\TEMP\\~INS0363.~MP");
    // The journal is UTF-8, so the single byte e4 appears there as the character U+00E4, although
    // the program itself received the raw byte.
    EXPECT_EQ(j[0]["cmdline"], " -f \"A:\\SETUP.INS\"  -x\t\u00e4");
    EXPECT_EQ(j[1]["module"], "QM20DEL");
}

struct Escape
{
    // Given in hex because a program argument cannot carry a NUL byte, which one of the cases
    // needs.
    const char* hexIn;
    const char* utf8Out; // hex of the decoded JSON string
};
void PrintTo(const Escape& c, std::ostream* os)
{
    *os << c.hexIn;
}
class JournalEscaping : public Core, public ::testing::WithParamInterface<Escape>
{
};

TEST_P(JournalEscaping, AnyBytesBecomeValidJson)
{
    ProbeResult r = m.run({"journal", "probe", GetParam().hexIn});
    ASSERT_EQ(r.status, 0) << r.err;
    auto e = events("probe");
    ASSERT_EQ(e.size(), 1u);
    // The parsed string is turned back into lower-case hex, so the expected values must be lower
    // case too.
    std::string got = e[0]["bytes"].get<std::string>(), hex;
    for (unsigned char c : got)
    {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
    }
    EXPECT_EQ(hex, GetParam().utf8Out);
}

// Valid UTF-8 passes through unchanged. Where it is not valid, each byte becomes the character
// with that number: c0 af turns into U+00C0 and U+00AF, which are c3 80 and c2 af in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, JournalEscaping,
    ::testing::Values(Escape{"22", "22"}, Escape{"5c", "5c"}, Escape{"0a0d09", "0a0d09"},
                      Escape{"0001071f7f", "0001071f7f"}, Escape{"41c3a942", "41c3a942"},
                      Escape{"e282ac", "e282ac"}, Escape{"f09f9880", "f09f9880"},
                      Escape{"81", "c281"}, Escape{"ff", "c3bf"},
                      Escape{"c0af", "c380c2af"},             // overlong '/'
                      Escape{"eda080", "c3adc2a0c280"},       // a lone surrogate
                      Escape{"e282", "c3a2c282"},             // cut short
                      Escape{"f4908080", "c3b4c290c280c280"}, // past U+10FFFF
                      Escape{"c3", "c383"}, Escape{"e9e0", "c3a9c3a0"}));

TEST_F(Core, ConcurrentAppendsKeepEveryLineWhole)
{
    // Each process adds a start and an exit line to its 150, so 4 x 152 = 608 lines are expected.
    const int procs = 4, each = 150;
    std::vector<std::pair<int, std::array<int, 2>>> running;
    for (int i = 0; i < procs; ++i)
    {
        std::array<int, 2> fds;
        int pid = m.start({"journaln", std::to_string(each)}, fds.data());
        ASSERT_GT(pid, 0);
        running.push_back({pid, fds});
    }
    for (auto& [pid, fds] : running)
        EXPECT_EQ(TempMachine::finish(pid, fds.data()).status, 0);
    auto j = m.journal(); // fails on any line that is not JSON
    EXPECT_EQ(j.size(), (size_t)procs * (each + 2));
    std::map<int, int> perPid;
    for (auto& e : j)
        if (e["event"] == "burst")
        {
            // The long padding makes a line that was written in several pieces likely to be broken
            // up by another process.
            EXPECT_EQ(e["pad"].get<std::string>().size(), 3000u);
            // A new map entry starts at 0 and goes up by one with every event, so each process
            // must show 0, 1, 2 and so on without a gap, whatever the others write in between.
            EXPECT_EQ(e["n"].get<int>(), perPid[e["pid"].get<int>()]++)
                << "in order within a process";
        }
    EXPECT_EQ(perPid.size(), (size_t)procs);
}

TEST_F(Core, JournalThatCannotBeOpenedIsRefused)
{
    // The folders are missing as well as the file, so creating the file alone would not help.
    m.env["OS2HOST_JOURNAL"] = m.path("no/such/folder/j.jsonl");
    ProbeResult r = m.run({"argv0"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("journal " + m.path("no/such/folder/j.jsonl")), std::string::npos)
        << r.err;
}

// ---- the clock ----------------------------------------------------------------------

TEST_F(Core, ClockRunsFromTheMachineOriginAtItsScale)
{
    m.env["OS2HOST_CLOCK_SCALE"] = "50";
    // The machine started 100 ms (real) ago: 5000 machine ms have passed.
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // The epoch is a reading of the monotonic clock in nanoseconds, so taking off 100000000 puts
    // it 100 ms back.
    unsigned long long now = (unsigned long long)ts.tv_sec * 1000000000ull + ts.tv_nsec;
    m.env["OS2HOST_EPOCH"] = std::to_string(now - 100000000ull);
    // The 1000 ms are machine time, which is 20 ms of real time at this scale.
    ProbeResult r = m.run({"clock", "sleep", "1000", "clock"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto c = linesOf(r.out, "clock");
    ASSERT_EQ(c.size(), 2u);
    unsigned long long t0 = std::stoull(c[0].substr(6)), t1 = std::stoull(c[1].substr(6));
    // Lower bounds only: a busy host can make the times longer, but not shorter.
    EXPECT_GE(t0, 5000u);
    EXPECT_GE(t1 - t0, 1000u);
    auto j = m.journal();
    ASSERT_FALSE(j.empty());
    // The last event is written when the probe exits, after its second clock reading.
    EXPECT_GE(j.back()["time"].get<unsigned long long>(), t1) << "the journal keeps machine time";
}

// The system clock is a 32-bit millisecond count: after 49.7 days of
// machine time it starts again from 0.
TEST_F(Core, ThirtyTwoBitClockWraps)
{
    // One real millisecond is 1000000 machine ms here, so the 4294967296 ms at which the count
    // wraps pass in about 4.3 real seconds. The epoch 5 s back is already beyond that.
    m.env["OS2HOST_CLOCK_SCALE"] = "1000000";
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    unsigned long long now = (unsigned long long)ts.tv_sec * 1000000000ull + ts.tv_nsec;
    m.env["OS2HOST_EPOCH"] = std::to_string(now - 5000000000ull); // 5 s real: 5e9 machine ms
    ProbeResult r = m.run({"clock32"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(lineOf(r.out, "clock32").substr(8));
    unsigned long long low = 0, full = 0;
    in >> low >> full;
    EXPECT_GT(full, 0xFFFFFFFFull);
    // The check after this one allows 1000000 machine ms between the two readings, or 1 ms of real
    // time. Masking the difference to 32 bits keeps it right even if the short clock wraps between
    // them.
    EXPECT_LT(low, 0x100000000ull);
    // The 32-bit one is read just after: its low bits, a moment later.
    EXPECT_LT((low - (full & 0xFFFFFFFFull)) & 0xFFFFFFFFull, 1000000ull);
}

TEST_F(Core, EpochFromTheFutureStartsANewClock)
{
    // The largest 64-bit number lies ahead of any reading of the host's clock. Subtracting it
    // would wrap to a huge time, so a small first reading and a newly exported epoch show that it
    // was dropped.
    m.env["OS2HOST_EPOCH"] = "18446744073709551615";
    ProbeResult r = m.run({"clock", "env", "OS2HOST_EPOCH"});
    EXPECT_LT(std::stoull(lineOf(r.out, "clock").substr(6)), 60000u);
    EXPECT_NE(lineOf(r.out, "env"), "env [18446744073709551615]");
}

// ---- the module registry ------------------------------------------------------------

TEST_F(Core, RegistrySeesARunningProgramAndForgetsAnEndedOne)
{
    m.env["OS2HOST_ARGV0"] = "C:\\TEMP\\~INS0463.~MP";
    std::array<int, 2> fds;
    // The file "ready" is touched after declare, so once it exists the name is registered. The
    // wait then keeps the program alive until the test writes "go".
    int pid = m.start({"declare", "QM20INST", "touch", m.path("ready"), "wait", m.path("go")},
                      fds.data());
    // Otherwise the probes that do the looking up would also take this name for their own.
    m.env.erase("OS2HOST_ARGV0");
    // Polls every 2 ms with no limit of its own, so a probe that ends before touching the file
    // leaves the test hanging here.
    while (!m.exists("ready"))
        ::usleep(2000);
    // Names are matched without regard to case and reported as declared. A name not found prints
    // as empty fields with 0 as the process id.
    ProbeResult seen = m.run({"find", "qm20inst", "find", "QM20DEL"});
    EXPECT_EQ(linesOf(seen.out, "find"),
              (std::vector<std::string>{
                  "find 1 QM20INST C:\\TEMP\\~INS0463.~MP " + std::to_string(pid), "find 0   0"}));
    m.write("go", "");
    EXPECT_EQ(TempMachine::finish(pid, fds.data()).status, 0);
    ProbeResult gone = m.run({"find", "QM20INST"});
    EXPECT_EQ(lineOf(gone.out, "find"), "find 0   0");
}

TEST_F(Core, AForkedChildThatEndsIsNotTheProgramEnding)
{
    std::array<int, 2> fds;
    int pid =
        m.start({"declare", "QM20SET", "forkexit", "touch", m.path("ready"), "wait", m.path("go")},
                fds.data());
    while (!m.exists("ready"))
        ::usleep(2000);
    // The 14 characters are "find 1 QM20SET"; the path and process id after them are left out of
    // the comparison.
    EXPECT_EQ(lineOf(m.run({"find", "QM20SET"}).out, "find").substr(0, 14), "find 1 QM20SET");
    m.write("go", "");
    ProbeResult r = TempMachine::finish(pid, fds.data());
    EXPECT_EQ(lineOf(r.out, "forkexit"), "forkexit 7");
    // Read after finish, so the probe's own exit event has been written. A child that inherited
    // the exit handling and wrote one too would make three.
    auto exits = events("exit");
    ASSERT_EQ(exits.size(), 2u); // the probe and the finder, no child
    for (auto& e : exits)
        EXPECT_EQ(e["code"], 0);
}

TEST_F(Core, RegistryForgetsAKilledProgramEvenBeforeItIsReaped)
{
    std::array<int, 2> fds;
    // The file "never" is not created, so the program can end by the signal alone. SIGKILL gives
    // it no chance to remove its own entry, and the lookup has to notice that it is gone.
    int pid = m.start({"declare", "QM20INST", "touch", m.path("ready"), "wait", m.path("never")},
                      fds.data());
    while (!m.exists("ready"))
        ::usleep(2000);
    ::kill(pid, SIGKILL);
    // Not reaped yet: the process is a zombie that still holds its number.
    siginfo_t info;
    ::waitid(P_PID, pid, &info, WEXITED | WNOWAIT);
    // A test that the process number exists would still succeed for a zombie, so this lookup must
    // tell a zombie from a running program.
    EXPECT_EQ(lineOf(m.run({"find", "QM20INST"}).out, "find"), "find 0   0");
    // Reaps the process and collects its output, which must come after the lookup for the zombie
    // to be there.
    TempMachine::finish(pid, fds.data());
}

TEST_F(Core, RegistryIsMachineWideAcrossRuns)
{
    std::array<int, 2> fds;
    int pid =
        m.start({"declare", "QM20SET", "touch", m.path("ready"), "wait", m.path("go")}, fds.data());
    while (!m.exists("ready"))
        ::usleep(2000);
    // A new run gets a fresh budget and input script, but the registry belongs to the machine: the
    // program started in the earlier run is still running and must be found.
    m.newRun();
    EXPECT_EQ(lineOf(m.run({"find", "QM20SET"}).out, "find").substr(0, 14), "find 1 QM20SET");
    m.write("go", "");
    TempMachine::finish(pid, fds.data());
}

TEST_F(Core, ANewRunRemovesTheStateOfRunsThatAreOver)
{
    std::string line = lineOf(m.run({"statedir"}).out, "statedir");
    // Takes the path out of "statedir [path]", whose first 10 characters are the word, the space
    // and the bracket.
    std::string stateDir = line.substr(10, line.find(']') - 10);
    auto makeRun = [&](const std::string& name, bool stale)
    {
        fs::create_directories(stateDir + "/" + name);
        std::ofstream(stateDir + "/" + name + "/budget") << "x";
        // The times are set after both entries exist, since creating the file would renew the
        // folder's time. Both are dated back 8 days, so neither makes the run look recent.
        if (stale)
            for (const std::string& p : {stateDir + "/" + name + "/budget", stateDir + "/" + name})
                fs::last_write_time(p,
                                    fs::file_time_type::clock::now() - std::chrono::hours(24 * 8));
    };
    makeRun("run-1", true);                    // unused for over a week
    makeRun("run-9999999999999999999", false); // from before the host restarted
    makeRun("run-2", false);                   // may still be going on
    m.run({"argv0"});                          // joins the fixture's run: prunes nothing
    // Even the oldest folder stays, because a process that joins a run does not clean up.
    EXPECT_TRUE(fs::exists(stateDir + "/run-1"));
    // Without an epoch to join, the next process begins a new run, and that is when old state is
    // removed.
    m.env.erase("OS2HOST_EPOCH");
    m.run({"argv0"});
    EXPECT_FALSE(fs::exists(stateDir + "/run-1"));
    EXPECT_FALSE(fs::exists(stateDir + "/run-9999999999999999999"));
    EXPECT_TRUE(fs::exists(stateDir + "/run-2/budget"));
}

TEST_F(Core, ANewRunRemovesTheStateOfMachinesWhoseFileIsGone)
{
    TempMachine other;
    // Both machines now keep their state under one folder, so a run of the first can come across
    // the state of the second.
    other.env["XDG_RUNTIME_DIR"] = m.path("run"); // the same user's state
    other.mkdir("c");
    other.machineFile("[drives]\nC = c\n");
    std::string line = lineOf(other.run({"statedir"}).out, "statedir");
    std::string otherState = line.substr(10, line.find(']') - 10);
    // This file has to be there for the clean-up to tell whose state it is. The folder made below
    // has none and must be left alone.
    ASSERT_TRUE(fs::exists(otherState + "/machine"));
    fs::create_directories(m.path("run/quillmate/0123456789abcdef")); // not one of ours
    m.run({"argv0"});
    EXPECT_TRUE(fs::exists(otherState)) << "its machine file is still there";
    // From here on the other machine no longer exists, but its state goes at the start of the next
    // new run, not before.
    fs::remove(other.path("machine.ini"));
    m.run({"argv0"}); // the same run: no clean-up
    EXPECT_TRUE(fs::exists(otherState));
    m.env.erase("OS2HOST_EPOCH"); // a first process: a new run
    m.run({"argv0"});
    EXPECT_FALSE(fs::exists(otherState));
    EXPECT_TRUE(fs::exists(m.path("run/quillmate/0123456789abcdef")));
}

// ---- the input script -----------------------------------------------------------------

TEST_F(Core, InputLinesAreUsedOnceAcrossProcesses)
{
    // The script mixes a comment, an empty line, a CR LF ending and a header in other case and
    // spacing. The two "dialog 1" lines must be used in the order they stand.
    m.write("input.txt", "# what the user does\n"
                         "\n"
                         "dialog 1: press 1\r\n"
                         "msgbox: press 2\n"
                         "Dialog  1 :  check 2002; text 3001 \"C:\\DSPAPP\"; press 1  \n"
                         "logo: click\n");
    m.env["OS2HOST_INPUT"] = "input.txt";
    ProbeResult a = m.run({"input", "dialog 1", "input", "logo"});
    ProbeResult b = m.run({"input", "dialog 1", "input", "msgbox", "input", "dialog 1", "input",
                           "msgbox", "input", "logo", "input", "dialog 2"});
    EXPECT_EQ(linesOf(a.out, "input"),
              (std::vector<std::string>{"input 1 [press 1]", "input 1 [click]"}));
    // The second process starts where the first left off: it gets the later dialog line and the
    // msgbox line. The remaining four requests find their lines used up or, for dialog 2, not
    // there. Blanks around the actions are gone, those between them are kept.
    EXPECT_EQ(linesOf(b.out, "input"),
              (std::vector<std::string>{"input 1 [check 2002; text 3001 \"C:\\DSPAPP\"; press 1]",
                                        "input 1 [press 2]", "input 0 []", "input 0 []",
                                        "input 0 []", "input 0 []"}));
    // Which lines are used is remembered per run, so the first line is available again.
    m.newRun();
    EXPECT_EQ(lineOf(m.run({"input", "dialog 1"}).out, "input"), "input 1 [press 1]")
        << "a new run starts over";
}

TEST_F(Core, ConcurrentProcessesNeverTakeTheSameLine)
{
    std::string script;
    // Each line has its own number, so two equal answers can only be one line given out twice.
    for (int k = 0; k < 40; ++k)
        script += "msgbox: press " + std::to_string(k) + "\n";
    m.write("input.txt", script);
    m.env["OS2HOST_INPUT"] = m.path("input.txt");
    std::vector<std::string> args;
    // Four processes ask 15 times each, 60 requests for 40 lines, so exactly 20 must come back
    // empty.
    for (int k = 0; k < 15; ++k)
        args.insert(args.end(), {"input", "msgbox"});
    std::vector<std::pair<int, std::array<int, 2>>> procs;
    for (int i = 0; i < 4; ++i)
    {
        std::array<int, 2> fds;
        procs.push_back({m.start(args, fds.data()), fds});
    }
    // A multiset keeps repeats, so its size counts all lines handed out; the set built from it
    // below counts different ones. Both must be 40: none lost and none repeated.
    std::multiset<std::string> taken;
    int empty = 0;
    for (auto& [pid, fds] : procs)
        for (const std::string& line : linesOf(TempMachine::finish(pid, fds.data()).out, "input"))
            line == "input 0 []" ? (void)++empty : (void)taken.insert(line);
    EXPECT_EQ(taken.size(), 40u);
    EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()).size(), 40u)
        << "a line was used twice";
    EXPECT_EQ(empty, 20);
}

TEST_F(Core, MissingInputScriptIsRefused)
{
    // Unlike a run without a script, a script that is named but cannot be read stops the program
    // before it prints anything.
    m.env["OS2HOST_INPUT"] = m.path("nothere.txt");
    ProbeResult r = m.run({"input", "msgbox"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("input script " + m.path("nothere.txt") + ": cannot be read"),
              std::string::npos)
        << r.err;
}

// A line that does not follow the grammar stops the run's first process
// before anything else, naming the file and the line; no line is used.
struct BadScriptCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* line;
    const char* error;
};
class BadInputScript : public Core, public ::testing::WithParamInterface<BadScriptCase>
{
};

TEST_P(BadInputScript, StopsTheRunNamingTheLine)
{
    const BadScriptCase& c = GetParam();
    // The bad line is always the third. The second is valid and answers the very window the probe
    // asks for, so output would show that lines are used before the whole script has been checked.
    m.write("input.txt", std::string("# first a good line\ndialog 1: press 1\n") + c.line + "\n");
    m.env["OS2HOST_INPUT"] = m.path("input.txt");
    ProbeResult r = m.run({"input", "dialog 1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "") << "nothing ran";
    // Compares all of the error output, so an extra message fails the test as well.
    EXPECT_EQ(r.err, "os2host: input script " + m.path("input.txt") + ", line 3: " + c.error + "\n");
    auto errors = events("input");
    // The error is also recorded in the journal, with file position and reason, and an exit event
    // with the same code follows even though no command ran.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["action"], "error");
    EXPECT_EQ(errors[0]["line"], 3);
    EXPECT_EQ(errors[0]["error"], c.error);
    auto exits = events("exit");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0]["code"], 2);
}

// Errors about one argument quote it and add the form of the action; a wrong number of arguments
// gives the form alone. With several keys the faulty one is named, as 'Hyper+X' among Alt+T, C and
// Enter. The function at the end names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadInputScript,
    ::testing::Values(BadScriptCase{"NoColon", "this is not a line", "not an input line (WINDOW: ACTION; ACTION ...)"},
                      BadScriptCase{"UnknownAction", "dialog 1: frobnicate 2002; press 1", "unknown action 'frobnicate'"},
                      BadScriptCase{"UnknownWindow", "window 3: press 1", "unknown window kind 'window 3'"},
                      BadScriptCase{"DialogWithoutId", "dialog: press 1", "'dialog' needs a template id (dialog ID)"},
                      BadScriptCase{"MissingId", "msgbox: press", "expected press ID"},
                      BadScriptCase{"TextWithoutQuotes", "dialog 1: text 3001 C:\\TARIX", "expected text ID \"TEXT\""},
                      BadScriptCase{"OpenQuote", "dialog 1: text 3001 \"C:\\TARIX", "a text without its closing quote"},
                      BadScriptCase{"NotAnId", "dialog 1: check two", "'two' is not a control id (check ID)"},
                      BadScriptCase{"UnknownKey", "dialog 1: key Hyper", "unknown key 'Hyper'"},
                      BadScriptCase{"EmptyAction", "dialog 1: press 1;; press 2", "an empty action"},
                      BadScriptCase{"ClickWithOneCoordinate", "dialog 1: click 3001 4 5 6", "expected click [ID] [X Y]"},
                      BadScriptCase{"DragWithoutItsEnd", "msgbox: drag 10 20", "expected drag [ID] X Y X2 Y2"},
                      BadScriptCase{"NotACoordinate", "dialog 1: click 3001 x 5",
                                    "'x' is not a coordinate (click [ID] [X Y])"},
                      BadScriptCase{"CoordinateOutOfRange", "msgbox: drag 0 0 40000 0",
                                    "'40000' is not a coordinate (drag [ID] X Y X2 Y2)"},
                      BadScriptCase{"UnknownKeyAmongSeveral", "dialog 1: key Alt+T C Hyper+X Enter",
                                    "unknown key 'Hyper+X'"},
                      BadScriptCase{"ModifierWithoutKey", "dialog 1: key Shift+", "unknown key 'Shift+'"},
                      BadScriptCase{"TypeWithAnId", "dialog 1: type 3001 \"x\"", "expected type \"TEXT\""},
                      BadScriptCase{"OpenWithoutId", "dialog 1: open", "expected open ID"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Core, NoInputScriptGivesNoLines)
{
    // With no OS2HOST_INPUT set, a request is answered as if all lines were used up; it is not an
    // error.
    EXPECT_EQ(lineOf(m.run({"input", "msgbox"}).out, "input"), "input 0 []");
}

} // namespace
