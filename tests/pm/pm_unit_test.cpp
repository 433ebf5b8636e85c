// Window-service calls that need no window, in the test's own process:
// character stepping, string resources, system values.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>


namespace
{

// Exercises window services from inside the test process, first with calls that need no window of
// the test's own, then by watching the messages that real windows receive. Tables of cases feed
// the character-stepping and string tests, with one named test per row. The window tests share a
// fixture that opens a message queue and registers a class whose procedure, Recorder, appends what
// it is given to the global list seen. They clear seen after their setup and just before the call
// under study, so that the list holds that call's messages alone.
struct StepCase
{
    ULONG codePage;
    // Raw bytes in the code page of the row. "\x82\xa0" "a" is written as two literals because a
    // hex escape would otherwise swallow the a as one more digit.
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

// GoogleTest finds this by argument lookup, so it must stay in the namespace of StepCase; a
// failing row then shows its page rather than raw bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << "code page " << c.codePage; }

class NextChar : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(NextChar, StepsWholeCharacters)
{
    const StepCase& c = GetParam();
    const char* p = c.text;
    // p carries over between rounds, so an early wrong step spoils the later ones too. The rows
    // repeat their last offset to prove that a step at the terminator stays put: "ab" gives 1, 2,
    // 2.
    for (int want : c.steps)
    {
        p = WinNextChar(0, c.codePage, 0, p);
        EXPECT_EQ(p - c.text, want) << "code page " << c.codePage;
    }
}

// Test names must be unique and page 932 has several rows, so the row index is added: the third
// row becomes cp932_2.
INSTANTIATE_TEST_SUITE_P(Pm, NextChar, ::testing::ValuesIn(kSteps), [](const auto& i) {
    return "cp" + std::to_string(i.param.codePage) + "_" + std::to_string(i.index);
});

// A plain TEST can share the name because the table's cases run under the suite name Pm/NextChar.
TEST(NextChar, CodePageZeroIsTheQueuesSingleBytePage)
{
    // On page 932 these two bytes form one character, as in kSteps, so a step of one byte shows
    // that a single-byte page was used.
    const char* s = "\x82\xa0";
    EXPECT_EQ(WinNextChar(0, 0, 0, s), s + 1); // OS2HOST_CODEPAGE unset: 437
    EXPECT_EQ(WinNextChar(0, 0, 0, nullptr), nullptr);
}

struct StringCase
{
    ULONG id;
    // Size of the buffer including room for the terminator, whereas length is the returned count
    // without it: 12 gives 11.
    LONG cch;
    LONG length;
    const char* text;
};

// The text has 12 characters, so 13 is the smallest size that holds it whole. A new row needs a
// cch below 128, the size of the buffer in the test, and its own pair of id and cch.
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
    // The filler makes a missing terminator or a stray byte visible in the checks below.
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(WinLoadString(0, NULLHANDLE, c.id, c.cch, buf), c.length);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(buf[c.cch], '#'); // nothing written past the buffer
}

// The name is built from id and cch alone, as in id1_cch13, so a repeated pair would clash.
INSTANTIATE_TEST_SUITE_P(Pm, LoadString, ::testing::ValuesIn(kStrings), [](const auto& i) {
    return "id" + std::to_string(i.param.id) + "_cch" + std::to_string(i.param.cch);
});

// Kept out of the table because the untouched buffer has no terminator, which the string
// comparison there relies on.
TEST(LoadString, ZeroSizedBufferIsLeftAlone)
{
    char buf[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(WinLoadString(0, NULLHANDLE, 1, 0, buf), 0);
    EXPECT_EQ(buf[0], '#');
}

TEST(SysValue, ScreenComesFromTheMachine)
{
    // Exact numbers, so the test depends on a machine set to 800 by 600; the dialog frame widths
    // need only be positive.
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
    // Parent, owner and procedure are usable here, so the failure has to come from the template
    // number. The two calls report it differently: DID_ERROR from the one that runs the dialog, a
    // null handle from the one that loads it.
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

// ---- window calls, message by message ----------------------------------------------
namespace
{
struct Seen
{
    HWND hwnd;
    ULONG msg;
};
// Global because a window procedure has no access to the fixture object. It outlives each test,
// hence the clear in SetUp.
std::vector<Seen> seen;

MRESULT EXPENTRY Recorder(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Painting messages depend on what is exposed on the screen and when, which would upset the
    // exact lists the tests compare.
    if (msg != WM_PAINT && msg != WM_ERASEBACKGROUND)
        seen.push_back({hwnd, msg});
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class WindowCalls : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        // The last argument reserves 8 bytes of window data per window; PositionSizeAndWindowWords
        // tests that limit.
        ASSERT_TRUE(WinRegisterClass(hab, "Recorder", Recorder, 0, 8));
        seen.clear();
    }
    void TearDown() override
    {
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    // Keeps the order of arrival within one window but loses the order between windows, so
    // DestroyTellsChildrenFirst reads seen directly.
    std::vector<ULONG> messagesOf(HWND h) const
    {
        std::vector<ULONG> v;
        for (const Seen& s : seen)
            if (s.hwnd == h)
                v.push_back(s.msg);
        return v;
    }
    HAB hab = 0;
    HMQ hmq = 0;
};

TEST_F(WindowCalls, DestroyTellsChildrenFirst)
{
    HWND parent = WinCreateWindow(HWND_DESKTOP, "Recorder", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1,
                                  nullptr, nullptr);
    HWND child = WinCreateWindow(parent, "Recorder", "", WS_VISIBLE, 0, 0, 5, 5, parent, HWND_TOP,
                                 2, nullptr, nullptr);
    ASSERT_TRUE(parent && child);
    EXPECT_EQ(WinWindowFromID(parent, 2), child);
    EXPECT_EQ(WinQueryWindow(child, QW_PARENT), parent);
    // Drops the messages of creation, so the exact count of two below covers the destruction
    // alone.
    seen.clear();
    EXPECT_TRUE(WinDestroyWindow(parent));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, child);
    EXPECT_EQ(seen[0].msg, (ULONG)WM_DESTROY);
    EXPECT_EQ(seen[1].hwnd, parent);
    EXPECT_EQ(seen[1].msg, (ULONG)WM_DESTROY);
    EXPECT_FALSE(WinIsWindow(hab, child));
    EXPECT_FALSE(WinDestroyWindow(parent));
}

TEST_F(WindowCalls, PositionSizeAndWindowWords)
{
    HWND w = WinCreateWindow(HWND_DESKTOP, "Recorder", "title", 0, 5, 6, 7, 8, 0, HWND_TOP, 1,
                             nullptr, nullptr);
    ASSERT_TRUE(w);
    seen.clear();
    EXPECT_TRUE(WinSetWindowPos(w, HWND_TOP, 50, 60, 70, 80, SWP_MOVE | SWP_SIZE));
    // Both size and place differ from those at creation, so both messages are due, the size first.
    EXPECT_EQ(messagesOf(w), (std::vector<ULONG>{WM_SIZE, WM_MOVE}));
    // The window rectangle is in the window's own coordinates, so its right and top equal the
    // size; the place has to come from WinQueryWindowPos.
    RECTL r{};
    EXPECT_TRUE(WinQueryWindowRect(w, &r));
    EXPECT_EQ(r.xRight, 70);
    EXPECT_EQ(r.yTop, 80);
    SWP swp{};
    EXPECT_TRUE(WinQueryWindowPos(w, &swp));
    EXPECT_EQ(swp.x, 50);
    EXPECT_EQ(swp.y, 60);
    seen.clear();
    EXPECT_TRUE(WinSetWindowPos(w, HWND_TOP, 50, 60, 70, 80, SWP_MOVE | SWP_SIZE));
    EXPECT_TRUE(seen.empty()); // nothing changed, nothing said
    // Four bytes at offset 4 fill bytes 4 to 7, the last that fit; at offset 6 they would reach
    // byte 9.
    EXPECT_TRUE(WinSetWindowULong(w, 4, 0xCAFEu));
    EXPECT_EQ(WinQueryWindowULong(w, 4), 0xCAFEu);
    EXPECT_FALSE(WinSetWindowULong(w, 6, 1)); // past the 8 bytes of window data
    char text[3];
    // Three bytes hold two characters and the terminator, so "title" comes back as "ti".
    EXPECT_EQ(WinQueryWindowText(w, sizeof text, text), 2);
    EXPECT_STREQ(text, "ti");
    WinDestroyWindow(w);
}

TEST_F(WindowCalls, ActivationAndFocusMove)
{
    HWND a = WinCreateWindow(HWND_DESKTOP, "Recorder", "", WS_VISIBLE, 0, 0, 10, 10, 0, HWND_TOP,
                             1, nullptr, nullptr);
    HWND b = WinCreateWindow(HWND_DESKTOP, "Recorder", "", WS_VISIBLE, 0, 0, 10, 10, 0, HWND_TOP,
                             2, nullptr, nullptr);
    ASSERT_TRUE(a && b);
    // Makes a active first, so that the switch to b has a window to take activation from.
    EXPECT_TRUE(WinSetActiveWindow(HWND_DESKTOP, a));
    seen.clear();
    EXPECT_TRUE(WinSetActiveWindow(HWND_DESKTOP, b));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), b);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b);
    // The lists look alike because parameters are not recorded: a is losing activation and focus
    // while b gains them.
    EXPECT_EQ(messagesOf(a), (std::vector<ULONG>{WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(messagesOf(b), (std::vector<ULONG>{WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(WinQueryWindow(b, QW_NEXT), a); // b is in front now
    seen.clear();
    EXPECT_TRUE(WinEnableWindow(b, FALSE));
    EXPECT_FALSE(WinIsWindowEnabled(b));
    // Disabling the window that has the focus also takes the focus from it.
    EXPECT_EQ(messagesOf(b), (std::vector<ULONG>{WM_ENABLE, WM_SETFOCUS}));
    EXPECT_TRUE(WinSetCapture(HWND_DESKTOP, a));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), a);
    EXPECT_TRUE(WinSetCapture(HWND_DESKTOP, NULLHANDLE));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), (HWND)0);
    WinDestroyWindow(a);
    WinDestroyWindow(b);
}

TEST_F(WindowCalls, SentMessagesRunAtOncePostedOnesInOrder)
{
    // Created without WS_VISIBLE, so no WM_PAINT can turn up in the final peek, which expects an
    // empty queue.
    HWND w = WinCreateWindow(HWND_DESKTOP, "Recorder", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr,
                             nullptr);
    seen.clear();
    WinPostMsg(w, WM_USER + 1, 0, 0);
    WinPostMsg(w, WM_USER + 2, 0, 0);
    WinSendMsg(w, WM_USER + 3, 0, 0);
    // Posted messages wait for the queue to be read, so only the sent one has reached Recorder.
    EXPECT_EQ(messagesOf(w), (std::vector<ULONG>{WM_USER + 3}));
    QMSG q;
    // A range filter takes the later message first; the other stays queued.
    ASSERT_TRUE(WinPeekMsg(hab, &q, NULLHANDLE, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(q.msg, (ULONG)WM_USER + 2);
    ASSERT_TRUE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, (ULONG)WM_USER + 1);
    EXPECT_EQ(q.hwnd, w);
    EXPECT_FALSE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE));
    WinDestroyWindow(w);
}

TEST_F(WindowCalls, StoppedTimerTicksNoMore)
{
    HWND w = WinCreateWindow(HWND_DESKTOP, "Recorder", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr,
                             nullptr);
    EXPECT_EQ(WinStartTimer(hab, 0x4242, 1, 5), 0u); // no such window
    EXPECT_EQ(WinStartTimer(hab, w, 7, 5), 7u);
    QMSG q;
    ULONG start = WinGetCurrentTime(hab);
    bool ticked = false;
    // Unsigned subtraction keeps the elapsed time right even if the clock wraps. mp1 is read only
    // after a peek has filled q.
    while (!ticked && WinGetCurrentTime(hab) - start < 2000)
        ticked = WinPeekMsg(hab, &q, w, WM_TIMER, WM_TIMER, PM_REMOVE) && SHORT1FROMMP(q.mp1) == 7;
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(WinStopTimer(hab, w, 7));
    EXPECT_FALSE(WinStopTimer(hab, w, 7));
    start = WinGetCurrentTime(hab);
    // Watches for six periods of 5 ms; a tick left in the queue when the timer stopped would fail
    // here too.
    while (WinGetCurrentTime(hab) - start < 30)
        EXPECT_FALSE(WinPeekMsg(hab, &q, w, WM_TIMER, WM_TIMER, PM_REMOVE));
    WinDestroyWindow(w);
}
} // namespace

namespace
{
TEST_F(WindowCalls, FocusIntoAnotherWindowMovesActivation)
{
    HWND a = WinCreateWindow(HWND_DESKTOP, "Recorder", "", WS_VISIBLE, 0, 0, 10, 10, 0, HWND_TOP,
                             1, nullptr, nullptr);
    HWND b = WinCreateWindow(HWND_DESKTOP, "Recorder", "", WS_VISIBLE, 0, 0, 10, 10, 0, HWND_TOP,
                             2, nullptr, nullptr);
    HWND bChild = WinCreateWindow(b, "Recorder", "", WS_VISIBLE, 0, 0, 5, 5, b, HWND_TOP, 3,
                                  nullptr, nullptr);
    ASSERT_TRUE(a && b && bChild);
    EXPECT_TRUE(WinSetActiveWindow(HWND_DESKTOP, a));
    seen.clear();
    // Setting the focus to a child activates its top-level window b. Here a hears of the focus
    // before the activation, the reverse of the WinSetActiveWindow case.
    EXPECT_TRUE(WinSetFocus(HWND_DESKTOP, bChild));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), b);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), bChild);
    // a loses focus and activation; b is activated; its child gains the focus.
    EXPECT_EQ(messagesOf(a), (std::vector<ULONG>{WM_SETFOCUS, WM_ACTIVATE}));
    EXPECT_EQ(messagesOf(b), (std::vector<ULONG>{WM_ACTIVATE}));
    EXPECT_EQ(messagesOf(bChild), (std::vector<ULONG>{WM_SETFOCUS}));
    WinDestroyWindow(a);
    WinDestroyWindow(b);
}
} // namespace
