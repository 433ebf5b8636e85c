// Window-service calls that need no window, in the test's own process:
// character stepping, string resources, system values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "os2.h"

namespace
{

struct StepCase
{
    ULONG codePage;
    const char* text;
    std::vector<int> steps; // offsets WinNextChar reaches from the start
};

// Double-byte pages step over a lead byte and its trail byte; a lead byte
// right before the terminator is one character; the terminator is never passed.
const StepCase kSteps[] = {
    {437, "ab", {1, 2, 2}},
    {850, "\x82\xa0", {1, 2, 2}},
    {932, "\x82\xa0" "a", {2, 3, 3}},
    {932, "\x9f\x40\xe0\x40\xfc\x40", {2, 4, 6, 6}},
    {932, "\xa0\xdf", {1, 2, 2}},     // half-width katakana: single bytes
    {932, "a\x82", {1, 2, 2}},        // lead byte without a trail byte
    {936, "\x81\x40\xfe\xfe", {2, 4, 4}},
    {949, "\xb0\xa1" "x", {2, 3, 3}},
    {950, "\xa4\x40\x80", {2, 3, 3}}, // 0x80 is no lead byte
    {950, "", {0, 0}},
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << "code page " << c.codePage; }

class NextChar : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(NextChar, StepsWholeCharacters)
{
    const StepCase& c = GetParam();
    const char* p = c.text;
    for (int want : c.steps)
    {
        p = WinNextChar(0, c.codePage, 0, p);
        EXPECT_EQ(p - c.text, want) << "code page " << c.codePage;
    }
}

INSTANTIATE_TEST_SUITE_P(Pm, NextChar, ::testing::ValuesIn(kSteps), [](const auto& i) {
    return "cp" + std::to_string(i.param.codePage) + "_" + std::to_string(i.index);
});

TEST(NextChar, CodePageZeroIsTheQueuesSingleBytePage)
{
    const char* s = "\x82\xa0";
    EXPECT_EQ(WinNextChar(0, 0, 0, s), s + 1); // OS2HOST_CODEPAGE unset: 437
    EXPECT_EQ(WinNextChar(0, 0, 0, nullptr), nullptr);
}

struct StringCase
{
    ULONG id;
    LONG cch;
    LONG length;
    const char* text;
};

const StringCase kStrings[] = {
    {1, 100, 12, "Hello, world"},
    {1, 13, 12, "Hello, world"},
    {1, 12, 11, "Hello, worl"}, // cut to the buffer, with its terminator
    {1, 2, 1, "H"},
    {1, 1, 0, ""},
    {2, 10, 0, ""},  // an empty string
    {99, 10, 0, ""}, // no such string
};

void PrintTo(const StringCase& c, std::ostream* os) { *os << "id " << c.id << " cch " << c.cch; }

class LoadString : public ::testing::TestWithParam<StringCase>
{
};

TEST_P(LoadString, TruncatesWithATerminator)
{
    const StringCase& c = GetParam();
    char buf[128];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(WinLoadString(0, NULLHANDLE, c.id, c.cch, buf), c.length);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(buf[c.cch], '#'); // nothing written past the buffer
}

INSTANTIATE_TEST_SUITE_P(Pm, LoadString, ::testing::ValuesIn(kStrings), [](const auto& i) {
    return "id" + std::to_string(i.param.id) + "_cch" + std::to_string(i.param.cch);
});

TEST(LoadString, ZeroSizedBufferIsLeftAlone)
{
    char buf[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(WinLoadString(0, NULLHANDLE, 1, 0, buf), 0);
    EXPECT_EQ(buf[0], '#');
}

TEST(SysValue, ScreenComesFromTheMachine)
{
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 800);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 600);
    EXPECT_GT(WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME), 0);
    EXPECT_GT(WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME), 0);
}

TEST(Windows, CallsOnWindowsThatDoNotExistFail)
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    RECTL r{1, 2, 3, 4};
    EXPECT_FALSE(WinIsWindow(hab, 0x12345));
    EXPECT_FALSE(WinQueryWindowRect(0x12345, &r));
    EXPECT_EQ(r.xLeft, 1); // untouched
    EXPECT_FALSE(WinPostMsg(0x12345, WM_USER, 0, 0));
    EXPECT_EQ(WinSendMsg(0x12345, WM_USER, 0, 0), nullptr);
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, 4242, nullptr),
              (ULONG)DID_ERROR);
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, 4242, nullptr),
              (HWND)0);
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1,
                              nullptr, nullptr),
              (HWND)0);
    EXPECT_TRUE(WinDestroyMsgQueue(hmq));
    EXPECT_TRUE(WinTerminate(hab));
}

} // namespace
