// The launcher's scanning in a double-byte code page (this test runs with
// OS2HOST_CODEPAGE=932): the second byte of a character is never taken for
// a backslash, a blank or a quote.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>

#include <gtest/gtest.h>


#include <string>

#include "cmdline.h"
#include "launcher_state.h"
#include "messages.h"
#include "strutil.h"

// Boxes are not shown; they are counted, and the last text is kept.
static int g_boxCount;
static std::string g_lastBox;
ULONG WinMessageBox(HWND, HWND, PCSZ text, PCSZ, ULONG, ULONG)
{
    g_boxCount++;
    g_lastBox = text ? text : "";
    return 1;
}

namespace
{
// 0x83 0x5C is one character in code page 932; its second byte is 0x5C,
// the backslash of single-byte text.
const char kKanji[] = "\x83\x5C";

class DbcsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        LauncherStateReset();
        g_launcher.hab = WinInitialize(0);
        g_boxCount = 0;
    }
    void TearDown() override { WinTerminate(g_launcher.hab); }
};

TEST_F(DbcsTest, TrailByteIsNoBackslash)
{
    char out[LAUNCHER_PATH_SIZE];
    std::string path = std::string("C:\\AB\\") + kKanji;
    DirectoryOfPath(path.c_str(), out);
    EXPECT_STREQ(out, "C:\\AB\\");

    char text[LAUNCHER_PATH_SIZE];
    std::string dir = std::string("C:\\") + kKanji;
    StrCopy(text, dir.c_str());
    AppendBackslash(text);
    EXPECT_EQ(std::string(text), dir + "\\");
}

TEST_F(DbcsTest, OptionValueKeepsWholeCharacters)
{
    // the value runs over the double-byte character to the blank
    std::string line = std::string("-fA:\\") + kKanji + "X.INS -s ";
    StrCopy(g_launcher.scriptPath, "A:\\SETUP.INS");
    ParseCommandLine(line.c_str());
    EXPECT_EQ(std::string(g_launcher.scriptPath), std::string("A:\\") + kKanji + "X.INS");
    EXPECT_EQ(g_launcher.noLogo, 1);
    EXPECT_EQ(g_boxCount, 1); // the script is not there: Error 107
}

// A long insert is shortened by whole characters: no lone lead byte before
// the template's ending, which always shows.
TEST_F(DbcsTest, LongInsertIsShortenedByWholeCharacters)
{
    const std::string tail = "> which is needed to complete the installation. Error 107.";
    for (const char* lead : {"", "A"}) // the cut falls on either byte of a character
    {
        std::string path = std::string("A:\\") + lead;
        while (path.size() < 250)
            path += kKanji;
        g_launcher.scriptGiven = 1;
        ShowLauncherError(MSG_SCRIPT_NOT_FOUND, path.c_str());
        ASSERT_GT(g_lastBox.size(), tail.size());
        EXPECT_LE(g_lastBox.size(), 299u);
        EXPECT_EQ(g_lastBox.substr(g_lastBox.size() - tail.size()), tail);
        size_t start = g_lastBox.find('<') + 1;
        std::string shown = g_lastBox.substr(start, g_lastBox.size() - tail.size() - start);
        EXPECT_EQ(path.rfind(shown, 0), 0u) << "a beginning of the path";
        EXPECT_EQ((shown.size() - 3 - strlen(lead)) % 2, 0u) << "whole characters only";
        EXPECT_GE(shown.size() + 1, 299 - tail.size() - start) << "as much as fits";
    }
}

TEST_F(DbcsTest, LeadByteAtTheEndDoesNotSwallowTheTerminator)
{
    char text[8] = {'A', ':', '\x83', 0, '#', '#', '#', 0};
    EXPECT_EQ(NextChar(text + 2), text + 3);
    AppendBackslash(text);
    EXPECT_STREQ(text, "A:\x83\\");
    EXPECT_EQ(text[5], '#');
}
} // namespace
