// The launcher's operations called one by one: the command-line scan, the
// script look-up, the path operations and the string services. Message
// boxes are recorded instead of shown.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>


#include "cmdline.h"
#include "launcher_state.h"
#include "strutil.h"

namespace fs = std::filesystem;

namespace
{
struct Box
{
    // Both are copies of the caller's strings, so a test can compare them after the call that
    // showed the box has returned.
    std::string text, title;
    ULONG style;
};
// The boxes in the order they were shown. SetUp empties the list, so a test sees only its own.
std::vector<Box> g_boxes;
} // namespace

// The launcher's boxes come here instead of the screen.
ULONG WinMessageBox(HWND, HWND, PCSZ text, PCSZ title, ULONG, ULONG style)
{
    // A null text or title is kept as an empty string, since a std::string must not be built from
    // a null pointer.
    g_boxes.push_back({text ? text : "", title ? title : "", style});
    return 1;
}

namespace
{
const char kMsg61Head[] = "Setup is unable to locate the script file <";
const char kMsg61Tail[] = "> which is needed to complete the installation. Error 107.";

// Each test works in a folder of its own on drive C: of the unit machine.
class LauncherUnitTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The reset comes before hab is stored, so that it cannot undo the handle, and the message
        // queue in turn needs hab.
        LauncherStateReset();
        g_launcher.hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(g_launcher.hab, 0);
        g_boxes.clear();
        // one process per test: the process id tells the folders apart
        name = "T" + std::to_string(getpid());
        host = fs::path(QM_UNIT_MACHINE) / "c" / name;
        // A folder left behind under the same process id could hold a script that a test expects
        // to be missing.
        fs::remove_all(host);
        fs::create_directories(host);
        dir = "C:\\" + name + "\\";
        // start-up's default: launcher directory and SETUP.INS
        std::string def = dir + "SETUP.INS";
        // Cases without -f rely on this path: it is what the scan looks for and what is added to
        // the deleter's arguments.
        StrCopy(g_launcher.scriptPath, def.c_str());
    }
    void TearDown() override
    {
        // The queue was made with hab, so it goes before hab is terminated.
        WinDestroyMsgQueue(hmq);
        WinTerminate(g_launcher.hab);
        fs::remove_all(host);
    }
    // The stream is a temporary, so the file is closed and on disk when the statement ends. The
    // name is relative to host.
    void touch(const std::string& file) { std::ofstream(host / file) << "x"; }
    // "@" in a case's texts stands for the test's folder.
    std::string at(const std::string& text) const
    {
        std::string out;
        for (char c : text)
            out += c == '@' ? dir : std::string(1, c);
        return out;
    }

    HMQ hmq = 0;
    std::string name, dir;
    fs::path host;
};

// One command line, the files present while it is scanned, and what must be found in g_launcher
// afterwards. The cases are written as plain brace lists, so a change to the order of the fields
// must be made in each of them.
struct ScanCase
{
    const char* name;
    std::string text;               // the joined command line
    // An entry that ends in a backslash is made as a directory, any other as a file.
    std::vector<std::string> files; // in the test's folder
    // 1 when a script was found, 0 when not. An unclosed quote alone does not make it 0.
    int result;
    LONG noLogo, scriptGiven, engineExe;
    // Stays at the default SETUP.INS even where only INSTALL.INS exists and the call succeeds.
    std::string scriptPath;
    std::string deleterArgs;
    std::vector<std::string> boxes; // texts, in order
};
// GoogleTest finds this by argument-dependent lookup and prints a case by its name, so it must
// stay in the namespace of ScanCase.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// The base fixture already derives from Test, so only the parameter interface is added here;
// TestWithParam would bring in Test a second time.
class ParseCommandLineTest : public LauncherUnitTest, public ::testing::WithParamInterface<ScanCase>
{
};

TEST_P(ParseCommandLineTest, ScansOptionsAndFindsTheScript)
{
    const ScanCase& c = GetParam();
    // The files must be there before the scan, because ParseCommandLine looks for the script
    // itself.
    for (const std::string& f : c.files)
    {
        // The backslash is only a mark and is cut off: "SUB\" makes the directory SUB. back()
        // needs a name that is not empty.
        if (f.back() == '\\')
            fs::create_directories(host / f.substr(0, f.size() - 1));
        else
            touch(f);
    }
    // The folder's name holds the process id, which the case table does not know, so "@" is
    // expanded only here and in the comparisons below.
    std::string text = at(c.text);
    EXPECT_EQ(ParseCommandLine(text.c_str()), c.result);
    EXPECT_EQ(g_launcher.noLogo, c.noLogo);
    EXPECT_EQ(g_launcher.scriptGiven, c.scriptGiven);
    EXPECT_EQ(g_launcher.engineExe, c.engineExe);
    EXPECT_EQ(std::string(g_launcher.scriptPath), at(c.scriptPath));
    EXPECT_EQ(std::string(g_launcher.deleterArgs), at(c.deleterArgs));
    // This must stop the test on a mismatch, because the loop indexes c.boxes by the number of
    // recorded boxes.
    ASSERT_EQ(g_boxes.size(), c.boxes.size());
    for (size_t i = 0; i < g_boxes.size(); i++)
    {
        EXPECT_EQ(g_boxes[i].text, at(c.boxes[i]));
        EXPECT_EQ(g_boxes[i].title, "Setup Initialization Error");
        EXPECT_EQ(g_boxes[i].style, (ULONG)(MB_OK | MB_ERROR | MB_MOVEABLE));
    }
    // The flag follows the boxes and not the result: UnclosedQuoteScriptFound returns 1 and still
    // has errorShown set.
    EXPECT_EQ(g_launcher.errorShown, c.boxes.empty() ? 0 : 1);
}

// The insert may still contain "@"; the test expands the whole message before it compares.
std::string msg61(const std::string& insert)
{
    return kMsg61Head + insert + kMsg61Tail;
}
// The insert starts with the opening quote and runs to the end of the line, trailing blank
// included: for "-s -e'X " it is "'X ".
std::string msg110(const std::string& insert)
{
    return "Setup was started with a command line argument that contained an incomplete parameter quote '" +
           insert + "'. Error 110.";
}

INSTANTIATE_TEST_SUITE_P(
    Options, ParseCommandLineTest,
    ::testing::Values(
        ScanCase{"SilentAndScript", "-s -f@X.INS ", {"X.INS"}, 1, 1, 1, 0, "@X.INS", "-s -f@X.INS ", {}},
        ScanCase{"SlashUpperS", "/S ", {"SETUP.INS"}, 1, 1, 0, 0, "@SETUP.INS", "/S  -f@SETUP.INS", {}},
        ScanCase{"UnknownOptionIgnored", "-x ", {"SETUP.INS"}, 1, 0, 0, 0, "@SETUP.INS", "-x  -f@SETUP.INS", {}},
        ScanCase{"DashInsideAWord", "a-s ", {"SETUP.INS"}, 1, 0, 0, 0, "@SETUP.INS", "a-s  -f@SETUP.INS", {}},
        ScanCase{"LetterAfterSIsText", "-sf ", {"SETUP.INS"}, 1, 1, 0, 0, "@SETUP.INS", "-sf  -f@SETUP.INS", {}},
        ScanCase{"SecondDashNotAtWordStart", "-s-f@X.INS ", {"X.INS", "SETUP.INS"}, 1, 1, 0, 0, "@SETUP.INS",
                 "-s-f@X.INS  -f@SETUP.INS", {}},
        ScanCase{"OnlyInstallIns", "", {"INSTALL.INS"}, 1, 0, 0, 0, "@SETUP.INS", " -f@SETUP.INS", {}},
        ScanCase{"GivenScriptMissingNoFallback", "-f@MISSING.INS ", {"INSTALL.INS"}, 0, 0, 1, 0,
                 "@MISSING.INS", "-f@MISSING.INS ", {msg61("@MISSING.INS")}},
        ScanCase{"NoScriptAtAll", "", {}, 0, 0, 0, 0, "@SETUP.INS", " -f@SETUP.INS",
                 {msg61("@SETUP.INS/INSTALL.INS")}},
        ScanCase{"DashFThenBlank", "-f ", {"SETUP.INS"}, 1, 0, 1, 0, "@SETUP.INS", "-f ", {}},
        ScanCase{"DashFAtTheEnd", "-f", {"SETUP.INS"}, 1, 0, 1, 0, "@SETUP.INS", "-f", {}},
        ScanCase{"EmptyLine", "", {"SETUP.INS"}, 1, 0, 0, 0, "@SETUP.INS", " -f@SETUP.INS", {}},
        ScanCase{"EngineOption", "-e ", {"SETUP.INS"}, 1, 0, 0, 1, "@SETUP.INS", "-e  -f@SETUP.INS", {}},
        ScanCase{"QuotedEngineValueThenSilent", "-E\"C:\\A B\\P.EXE\" -s ", {"SETUP.INS"}, 1, 1, 0, 1,
                 "@SETUP.INS", "-E\"C:\\A B\\P.EXE\" -s  -f@SETUP.INS", {}},
        ScanCase{"QuotedScriptWithBlank", "-f\"@X Y.INS\" ", {"X Y.INS"}, 1, 0, 1, 0, "@X Y.INS",
                 "-f\"@X Y.INS\" ", {}},
        ScanCase{"SingleQuotedScript", "-f'@X.INS' -s ", {"X.INS"}, 1, 1, 1, 0, "@X.INS", "-f'@X.INS' -s ", {}},
        ScanCase{"UnclosedQuoteThenMissingScript", "-f\"@NO SUCH.INS ", {}, 0, 0, 1, 0, "@NO SUCH.INS ",
                 "-f\"@NO SUCH.INS ", {msg110("\"@NO SUCH.INS "), msg61("@NO SUCH.INS ")}},
        ScanCase{"UnclosedQuoteScriptFound", "-s -e'X ", {"SETUP.INS"}, 1, 1, 0, 1, "@SETUP.INS",
                 "-s -e'X  -f@SETUP.INS", {msg110("'X ")}},
        ScanCase{"TabDoesNotSeparate", "-\t-s ", {"SETUP.INS"}, 1, 0, 0, 0, "@SETUP.INS", "-\t-s  -f@SETUP.INS",
                 {}},
        ScanCase{"DashBlankThenOption", "- -s ", {"SETUP.INS"}, 1, 1, 0, 0, "@SETUP.INS", "- -s  -f@SETUP.INS",
                 {}},
        ScanCase{"UpperF", "-F@X.INS ", {"X.INS"}, 1, 0, 1, 0, "@X.INS", "-F@X.INS ", {}},
        ScanCase{"DirectoryIsNoScript", "-f@SUB ", {"SUB\\"}, 0, 0, 1, 0, "@SUB", "-f@SUB ", {msg61("@SUB")}}),
    [](const ::testing::TestParamInfo<ScanCase>& i) { return std::string(i.param.name); });

TEST_F(LauncherUnitTest, OverlongScriptValueIsRefusedNotCut)
{
    // a file under the first 263 characters must not be taken for the script
    std::string longName(300, 'A');
    std::string text = "-f" + dir + longName + " ";
    std::string cut = (dir + longName).substr(0, LAUNCHER_PATH_SIZE - 1);
    // touch takes a name within the folder, so the leading dir is taken off again.
    touch(cut.substr(dir.size())); // a real file under the cut name
    EXPECT_EQ(ParseCommandLine(text.c_str()), 0);
    EXPECT_EQ(std::string(g_launcher.scriptPath), cut);
    ASSERT_EQ(g_boxes.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks the head of the message and
    // leaves the shown length of the path open.
    EXPECT_EQ(g_boxes[0].text.rfind(kMsg61Head, 0), 0u);
}

TEST_F(LauncherUnitTest, DefaultPathTakesTheRoomOfTheLastArguments)
{
    // Arguments of 140 and 150 characters with their blanks: the second
    // gives way so that " -f" and the whole default path fit.
    std::string text = std::string(140, 'x') + " " + std::string(150, 'y') + " ";
    EXPECT_EQ(ParseCommandLine(text.c_str()), 0); // no script at that path
    // The first of the two blanks belongs to the first argument, the second begins " -f". Not one
    // y remains: an argument gives way whole.
    EXPECT_EQ(std::string(g_launcher.deleterArgs),
              std::string(140, 'x') + "  -f" + std::string(g_launcher.scriptPath));
}

// Where the default path takes the room of the last arguments, -e is that
// of the text passed on (the deleter sees only that text, and must look for
// the engine under the name it was written as), and a quoted option value is
// never split; -s concerns the launcher alone and is the user's, whatever is
// cut.
TEST_F(LauncherUnitTest, EngineOptionIsThatOfTheTextPassedOn)
{
    // Taken once before the calls. It holds for all the cuts because none of them gives a script,
    // so scriptPath stays the default.
    const ULONG need = 3 + (ULONG)strlen(g_launcher.scriptPath); // " -f" and the path
    // One byte of the buffer is kept for the terminator.
    const ULONG room = LAUNCHER_ARGS_SIZE - 1;
    struct Cut
    {
        const char* name;
        std::string text, passedOn; // passedOn: before " -f" and the path
        LONG noLogo, engineExe;
    };
    // With its blank this fills room - need - 1 characters, so one is left and "-e " needs three.
    const std::string x1(room - need - 2, 'x'); // with its blank, one short of the room
    // "-e ", this text and its blank come to exactly room - need, which leaves nothing for "-s ".
    const std::string x2(room - need - 4, 'x'); // "-e " and it fit
    // With its blank this leaves 13 characters. The quoted option up to its inner blank takes 9
    // and would fit, but the whole of it with its last blank takes 19.
    const std::string x3(room - need - 14, 'x'); // would fit up to the blank inside the quotes
    const Cut cuts[] = {
        {"EngineOptionThatGivesWay", x1 + " -e ", x1 + " ", 0, 0},
        {"LaterOptionGivesWay", "-e " + x2 + " -s ", "-e " + x2 + " ", 1, 1},
        {"QuotedValueGoesWhole", x3 + " -e\"C:\\MY PROG.EXE\" ", x3 + " ", 0, 0},
        {"EverythingFits", "-s -e ", "-s -e ", 1, 1},
    };
    // The state is not reset between the cuts, so each call must set the flags afresh: the third
    // cut expects 0 where the second left 1.
    for (const Cut& c : cuts)
    {
        SCOPED_TRACE(c.name);
        // Checks the lengths worked out above, so that a slip in a case is not taken for a fault
        // of the scan.
        ASSERT_LE(c.passedOn.size() + need, room);
        ParseCommandLine(c.text.c_str());
        EXPECT_EQ(std::string(g_launcher.deleterArgs), c.passedOn + " -f" + g_launcher.scriptPath);
        EXPECT_EQ(g_launcher.noLogo, c.noLogo);
        EXPECT_EQ(g_launcher.engineExe, c.engineExe);
        EXPECT_EQ(g_launcher.scriptGiven, 0);
    }
}

struct PathCase
{
    const char* path;
    const char* directory;
    const char* withBackslash;
};

TEST_F(LauncherUnitTest, DirectoryOfPathAndAppendBackslash)
{
    // A drive's colon ends the directory only when no backslash is there to do so: "A:SETUP.EXE"
    // gives "A:", but "C:\A\B:C" gives "C:\A\". An empty path stays empty, since a lone backslash
    // would name the root.
    const PathCase cases[] = {
        {"A:\\DIR\\SETUP.EXE", "A:\\DIR\\", "A:\\DIR\\SETUP.EXE\\"},
        {"A:\\DIR\\", "A:\\DIR\\", "A:\\DIR\\"},
        {"A:SETUP.EXE", "A:", "A:SETUP.EXE\\"},
        {"A:", "A:", "A:\\"},
        {"SETUP.EXE", "", "SETUP.EXE\\"},
        {"", "", ""},
        {"\\SETUP.EXE", "\\", "\\SETUP.EXE\\"},
        {"A:\\", "A:\\", "A:\\"},
        {"C:\\A\\B:C", "C:\\A\\", "C:\\A\\B:C\\"},
    };
    for (const PathCase& c : cases)
    {
        char out[LAUNCHER_PATH_SIZE];
        // The filler makes a missing terminator or an untouched buffer show up, which leftover
        // zeros could hide.
        memset(out, '#', sizeof out);
        DirectoryOfPath(c.path, out);
        EXPECT_STREQ(out, c.directory) << c.path;
        char text[LAUNCHER_PATH_SIZE];
        // AppendBackslash changes its argument in place, so it gets a copy and not the literal.
        StrCopy(text, c.path);
        AppendBackslash(text);
        EXPECT_STREQ(text, c.withBackslash) << c.path;
    }
}

TEST_F(LauncherUnitTest, PathTooLongForItsBufferHasNoDirectory)
{
    // Cut, it would name A:\ instead of its own folder.
    std::string path = "A:\\" + std::string(300, 'D') + "\\QM20SET.EXE";
    char out[LAUNCHER_PATH_SIZE];
    memset(out, '#', sizeof out);
    DirectoryOfPath(path.c_str(), out);
    EXPECT_STREQ(out, "");
}

TEST_F(LauncherUnitTest, AppendBackslashNeverOverrunsItsBuffer)
{
    // Eight bytes beyond the size that AppendBackslash assumes, so a write past the end lands in
    // the filler and can be checked.
    char text[LAUNCHER_PATH_SIZE + 8];
    memset(text, '#', sizeof text);
    memset(text, 'a', LAUNCHER_PATH_SIZE - 1);
    text[LAUNCHER_PATH_SIZE - 1] = 0;
    AppendBackslash(text);
    // The text already fills the buffer, so the backslash is left out and the length stays the
    // same.
    EXPECT_EQ(StrLength(text), (ULONG)LAUNCHER_PATH_SIZE - 1);
    // A backslash put over the terminator would push the new terminator to this byte.
    EXPECT_EQ(text[LAUNCHER_PATH_SIZE], '#');
}

TEST(StringServices, NullArgumentsDoNothing)
{
    char buf[8] = "abc";
    EXPECT_EQ(StrCopy(nullptr, "x"), nullptr);
    EXPECT_EQ(StrCopy(buf, nullptr), nullptr);
    EXPECT_EQ(StrAppend(buf, nullptr), nullptr);
    EXPECT_EQ(StrAppend(nullptr, "x"), nullptr);
    // None of the calls above may have touched the buffer, even where it was the valid one of the
    // two arguments.
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(StrCompare(nullptr, "a"), 0);
    EXPECT_EQ(StrCompareNoCase("a", nullptr), 0);
    EXPECT_EQ(StrLength(nullptr), 0u);
    EXPECT_EQ(ParseDecimal(nullptr), 0);
}

TEST(StringServices, BehaveLikeTheStandardOnes)
{
    char buf[16];
    EXPECT_EQ(StrCopy(buf, "ab"), buf);
    EXPECT_EQ(StrAppend(buf, "cd"), buf);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(StrLength(buf), 4u);
    EXPECT_LT(StrCompare("abc", "abd"), 0);
    EXPECT_GT(StrCompare("b", "abc"), 0);
    EXPECT_EQ(StrCompare("abc", "abc"), 0);
    EXPECT_LT(StrCompare("ab", "abc"), 0);
    EXPECT_EQ(StrCompareNoCase("Setup.INS", "SETUP.ins"), 0);
    EXPECT_NE(StrCompareNoCase("a", "b"), 0);
    // As a signed char 0x80 would be -128 and sort before "a".
    EXPECT_GT(StrCompare("\x80", "a"), 0); // bytes compare unsigned
}

// Six bytes hold five characters and the terminator. The result is 1 when everything fitted and 0
// when the text was cut; the buffer is terminated either way.
TEST(StringServices, BoundedCopiesCutAndSayWhen)
{
    char buf[6];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(StrCopyBounded(buf, sizeof buf, "12345"), 1);
    EXPECT_STREQ(buf, "12345");
    EXPECT_EQ(StrCopyBounded(buf, sizeof buf, "123456"), 0);
    EXPECT_STREQ(buf, "12345");
    StrCopy(buf, "ab");
    // "ab" leaves room for three more characters, so "cde" goes in and "f" is dropped.
    EXPECT_EQ(StrAppendBounded(buf, sizeof buf, "cdef"), 0);
    EXPECT_STREQ(buf, "abcde");
    // The buffer is full, but adding nothing cuts nothing.
    EXPECT_EQ(StrAppendBounded(buf, sizeof buf, ""), 1);
}

TEST(StringServices, ParseDecimalReadsLikeTheRuntime)
{
    // Leading white space and one sign are accepted, and reading stops at the first character that
    // is no digit, so "- 3" is 0. A leading zero does not mean octal. 4294967295 wraps to -1 in
    // the 32-bit result.
    const struct
    {
        const char* text;
        LONG value;
    } cases[] = {{"12", 12},         {"  42x", 42},       {"\t\n 7", 7},        {"-5", -5},
                 {"+9", 9},          {"abc", 0},          {"", 0},              {"- 3", 0},
                 {"2000", 2000},     {"007", 7},          {"2147483647", 2147483647},
                 {"4294967295", -1}, {"40000", 40000},    {"12 34", 12}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}
} // namespace
