// The window services seen from outside: a PM program (pmprobe) runs on a
// temporary machine with a journal and an input script; the tests read what
// its window procedures saw, the journal and the snapshot files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "gpi_host.h"
#include "probe_runner.h"

namespace
{
namespace fs = std::filesystem;

class PmMachine : public TempMachine
{
  public:
    PmMachine()
    {
        mkdir("c");
        machineFile("[drives]\nC = c\n[system]\nscreen = 800x600\n");
    }
    void input(const std::string& script)
    {
        write("input.txt", script);
        env["OS2HOST_INPUT"] = path("input.txt");
    }
    std::vector<nlohmann::ordered_json> events(const std::string& name) const
    {
        std::vector<nlohmann::ordered_json> out;
        for (auto& e : journal())
            if (e["event"] == name)
                out.push_back(e);
        return out;
    }
};

std::vector<std::string> lines(const std::string& out)
{
    std::vector<std::string> v;
    std::istringstream in(out);
    std::string l;
    while (std::getline(in, l))
        v.push_back(l);
    return v;
}

unsigned long numberAfter(const std::string& line, const std::string& key)
{
    size_t at = line.find(key + "=");
    if (at == std::string::npos)
    {
        ADD_FAILURE() << "no " << key << " in [" << line << "]";
        return 0;
    }
    return std::stoul(line.substr(at + key.size() + 1));
}

// ---- message order ------------------------------------------------------------

struct OrderCase
{
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> expected;
};

const OrderCase kOrder[] = {
    {"plain",
     {"order"},
     {"client WM_CREATE", "client end WM_CREATE", "returned frame=1 client=1", "client WM_SIZE",
      "positioned", "client WM_ERASEBACKGROUND", "client WM_PAINT", "client WM_USER",
      "client WM_CLOSE", "loop ended", "client WM_DESTROY", "destroyed valid=0"}},
    // WM_CLOSE sent inside WM_CREATE: the default answer posts WM_QUIT, which
    // ends the loop before any paint.
    {"closeInCreate",
     {"order", "close"},
     {"client WM_CREATE", "client WM_CLOSE", "client end WM_CREATE", "returned frame=1 client=1",
      "client WM_SIZE", "positioned", "loop ended", "client WM_DESTROY", "destroyed valid=0"}},
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class Order : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(Order, MessagesArriveInPmOrder)
{
    PmMachine m;
    ProbeResult r = m.run(GetParam().args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out), GetParam().expected);
    // The frame is journaled with its client's class, at its final place.
    auto windows = m.events("window");
    ASSERT_GE(windows.size(), 3u);
    EXPECT_EQ(windows[0]["action"], "create");
    EXPECT_EQ(windows[0]["class"], "ProbeClient");
    EXPECT_EQ(windows[1]["action"], "show");
    EXPECT_EQ(windows[1]["cx"], 1);
    EXPECT_EQ(windows[1]["cy"], 1);
    EXPECT_EQ(windows.back()["action"], "destroy");
}

INSTANTIATE_TEST_SUITE_P(Pm, Order, ::testing::ValuesIn(kOrder),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Queue, PeekWithoutRemoveLeavesQuitForGetMsg)
{
    PmMachine m;
    ProbeResult r = m.run({"peekquit"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Both WM_USER messages around the WM_CLOSE are dispatched; the WM_QUIT
    // that WM_CLOSE posted comes after them and stays until WinGetMsg.
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"got WM_USER", "got WM_USER",
                                                      "peek found WM_QUIT",
                                                      "still there=1 msg=WM_QUIT",
                                                      "getmsg=0 msg=WM_QUIT", "then empty=1"}));
}

// ---- timers ------------------------------------------------------------------------

TEST(Timer, FifteenSecondTimerUnderClockScale)
{
    PmMachine m;
    m.env["OS2HOST_CLOCK_SCALE"] = "200";
    auto t0 = std::chrono::steady_clock::now();
    ProbeResult r = m.run({"timer"});
    double realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_EQ(r.status, 0) << r.err;
    auto ticks = linesOf(r.out, "tick");
    ASSERT_EQ(ticks.size(), 3u) << r.out;
    unsigned long prev = numberAfter(lineOf(r.out, "start"), "at");
    for (const std::string& t : ticks)
    {
        unsigned long at = numberAfter(t, "at");
        // Late ticks come on a loaded machine; a whole period late would not.
        EXPECT_GE(at - prev, 15000u) << t;
        EXPECT_LT(at - prev, 30000u) << t;
        EXPECT_NE(t.find("id=3000"), std::string::npos);
        prev = at;
    }
    // 45 s of machine time pass in a fraction of that in real time.
    EXPECT_LT(realMs, 10000);
    auto timer = m.events("timer");
    ASSERT_EQ(timer.size(), 4u);
    EXPECT_EQ(timer[0]["action"], "start");
    EXPECT_EQ(timer[0]["period"], 15000);
    for (int i = 1; i < 4; i++)
    {
        EXPECT_EQ(timer[i]["action"], "tick");
        EXPECT_EQ(timer[i]["id"], 3000);
    }
}

// ---- dialogs -------------------------------------------------------------------------
// pmprobe dialog CHECKS ENABLED SEL TEXT [require] [TEMPLATE]: boxes 2000..2002
// checked/enabled by bit, combo 5000 (Alpha, Beta, Gamma) at SEL, entry 3000.

struct DialogCase
{
    const char* name;
    std::vector<std::string> args;
    const char* script; // input script, or null
    const char* values; // the values line at command 1, or null when none
    unsigned long result;
};

const DialogCase kDialogs[] = {
    {"scriptedChoice", {"1", "7", "0", "old"},
     "dialog 100: check 2001; select 5000 2; text 3000 \"C:\\DSPAPP\"; press 1\n",
     "values checks=3 sel=2 text=[C:\\DSPAPP]", 1},
    {"unattendedEnter", {"0", "7", "1", "x"}, nullptr, "values checks=0 sel=1 text=[x]", 1},
    {"escape", {"0", "7", "1", "x"}, "dialog 100: key Esc\n", nullptr, 2},
    {"scriptForOtherDialogIgnored", {"0", "7", "1", "x"}, "dialog 7: key Esc\n",
     "values checks=0 sel=1 text=[x]", 1},
    {"disabledBoxTakesNoCheck", {"0", "5", "0", ""}, "dialog 100: check 2001; check 2002; press 1\n",
     "values checks=4 sel=0 text=[]", 1},
    {"disabledBoxKeepsState", {"2", "5", "0", ""}, "dialog 100: uncheck 2001; press 1\n",
     "values checks=2 sel=0 text=[]", 1},
    {"disabledComboTakesNoSelection", {"0", "7", "0", ""}, "dialog 100: select 5000 2; press 1\n",
     "values checks=0 sel=0 text=[]", 1},
    {"runtimeEnablesCombo", {"0", "7", "0", ""},
     "dialog 100: check 2000; select 5000 2; press 1\n", "values checks=1 sel=2 text=[]", 1},
    {"tabThenSpace", {"0", "7", "0", ""}, "dialog 100: key Tab; key Space; press 1\n",
     "values checks=2 sel=0 text=[]", 1},
    {"backTabWrapsToLastButton", {"0", "7", "0", ""}, "dialog 100: key Shift+Tab; key Space\n",
     nullptr, 1000},
    {"arrowsStayInGroup", {"0", "7", "0", ""}, "dialog 100: key Down; key Space; press 1\n",
     "values checks=2 sel=0 text=[]", 1},
    {"mnemonicPressesButton", {"0", "7", "0", ""}, "dialog 100: key x\n", nullptr, 1000},
    {"mnemonicTogglesBox", {"0", "7", "0", ""}, "dialog 100: key m; press 1\n",
     "values checks=2 sel=0 text=[]", 1},
    {"labelMnemonicFocusesEntry", {"0", "7", "0", ""}, "dialog 100: key s; key Z; press 1\n",
     "values checks=0 sel=0 text=[Z]", 1},
    {"typingEditsEntry", {"0", "7", "0", "abc"},
     "dialog 100: text 3000 \"C:\\A B\"; key Backspace; key Home; key Delete; press 1\n",
     "values checks=0 sel=0 text=[:\\A ]", 1},
    {"pressCancel", {"0", "7", "0", ""}, "dialog 100: press 2\n", nullptr, 2},
    {"enterPressesFocusedButton", {"0", "7", "0", ""}, "dialog 100: key Shift+Tab; key Enter\n",
     nullptr, 1000},
    {"textLimit", {"0", "7", "0", "", "limit"}, "dialog 100: text 3000 \"abcdefgh\"; press 1\n",
     "values checks=0 sel=0 text=[abcde]", 1},
    {"systemMenuClose", {"0", "7", "0", "", "sysclose"}, nullptr, nullptr, 2},
    {"missingTemplate", {"0", "7", "0", "", "", "999"}, nullptr, nullptr, 0xFFFF},
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class Dialog : public ::testing::TestWithParam<DialogCase>
{
};

TEST_P(Dialog, InputReachesTheDialogProcedure)
{
    const DialogCase& c = GetParam();
    PmMachine m;
    if (c.script)
        m.input(c.script);
    std::vector<std::string> args{"dialog"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProbeResult r = m.run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lineOf(r.out, "result"), "result " + std::to_string(c.result)) << r.out;
    if (c.values)
    {
        EXPECT_EQ(lineOf(r.out, "values"), c.values) << r.out;
    }
    else
    {
        EXPECT_TRUE(linesOf(r.out, "values").empty()) << r.out;
    }
    if (c.result != 0xFFFF)
    {
        EXPECT_EQ(lineOf(r.out, "initdlg"), "initdlg param=1");
    }
    auto d = m.events("dialog");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["template"], c.args.size() > 5 ? std::stoi(c.args[5]) : 100);
    EXPECT_EQ(d[0]["result"], c.result);
}

INSTANTIATE_TEST_SUITE_P(Pm, Dialog, ::testing::ValuesIn(kDialogs),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Dialog, CheckingRuntimeNotifiesAndEnablesTheAdapterList)
{
    PmMachine m;
    m.input("dialog 100: check 2000; uncheck 2000; check 2000; press 1\n");
    ProbeResult r = m.run({"dialog", "0", "7", "0", ""});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(linesOf(r.out, "control 2000"),
              (std::vector<std::string>{"control 2000 1", "control 2000 1", "control 2000 1"}));
    EXPECT_EQ(linesOf(r.out, "adapter"),
              (std::vector<std::string>{"adapter enabled=1", "adapter enabled=0", "adapter enabled=1"}));
}

TEST(Dialog, FailedCheckShowsBoxModalToDialogThenUnattendedEsc)
{
    PmMachine m;
    ProbeResult r = m.run({"dialog", "0", "7", "0", "", "require"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Enter presses the default button; the check fails with a message box that
    // takes its default button; the dialog, still open, then gets Esc.
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"initdlg param=1", "control 3000 4",
                                                      "command 1", "values checks=0 sel=0 text=[]",
                                                      "msgbox result=1", "command 2", "result 2"}));
    auto boxes = m.events("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["title"], "Source Directory");
    EXPECT_EQ(boxes[0]["parent"], 1);
    // The owner is the dialog: the handle its window events carry.
    auto windows = m.events("window");
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(boxes[0]["owner"], windows[0]["handle"]);
    EXPECT_EQ(windows[0]["template"], 100);
}

TEST(Dialog, FocusReturnsToItsControlAfterAMessageBox)
{
    PmMachine m;
    // Enter on box 2001 presses the default button; the check fails and shows
    // a box; afterwards Space must reach 2001 again.
    m.input("dialog 100: key Tab; key Enter\n"
            "dialog 100: key Space; text 3000 \"x\"; press 1\n");
    ProbeResult r = m.run({"dialog", "0", "7", "0", "", "require"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(linesOf(r.out, "values"), (std::vector<std::string>{"values checks=0 sel=0 text=[]",
                                                                   "values checks=2 sel=0 text=[x]"}));
    EXPECT_EQ(lineOf(r.out, "result"), "result 1");
}

// ---- message boxes ------------------------------------------------------------------------

TEST(MessageBox, JournaledWithItsExactText)
{
    for (const char* script : {(const char*)nullptr, "msgbox: press 1\n", "msgbox: key Enter\n"})
    {
        PmMachine m;
        if (script)
            m.input(script);
        ProbeResult r = m.run({"msgbox"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lineOf(r.out, "result"), "result 1");
        auto boxes = m.events("msgbox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]["title"], "Installation Error");
        EXPECT_EQ(boxes[0]["text"],
                  "Target directory could not be created.\n\nPress OK to cancel the installation.");
        EXPECT_EQ(boxes[0]["style"], 0x4040);
        EXPECT_EQ(boxes[0]["id"], 0);
        EXPECT_EQ(boxes[0]["parent"], 1);
        EXPECT_EQ(boxes[0]["owner"], 1);
        EXPECT_EQ(boxes[0]["result"], 1);
    }
}

struct BoxCase
{
    const char* script;
    const char* result;
};

// The default button is the second (MB_DEFBUTTON2): Cancel.
const BoxCase kBoxes[] = {
    {nullptr, "result 2"},
    {"msgbox: press 1\n", "result 1"},
    {"msgbox: key Esc\n", "result 2"},
    {"msgbox: key Tab; key Enter\n", "result 1"}, // Tab wraps to OK
};

TEST(MessageBox, ModalLoopLeavesAPendingQuitAlone)
{
    for (const BoxCase& c : kBoxes)
    {
        PmMachine m;
        if (c.script)
            m.input(c.script);
        ProbeResult r = m.run({"quitbox"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lines(r.out), (std::vector<std::string>{c.result, "queued=1 msg=WM_QUIT"}))
            << (c.script ? c.script : "no script");
        auto boxes = m.events("msgbox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]["style"], 0x0101);
    }
}

// ---- modeless dialogs and the logo target -------------------------------------------------

TEST(Modeless, CloseOnlyHidesAndPostsNoQuit)
{
    PmMachine m;
    ProbeResult r = m.run({"modeless", "close"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"loaded=1 visible=0", "command 2",
                                                      "timer visible=0", "loop ended valid=1"}));
}

TEST(Modeless, LogoLinesGoToTheVisibleModelessDialog)
{
    PmMachine m;
    m.input("dialog 200: key Esc\nlogo: click\n");
    ProbeResult r = m.run({"modeless"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"loaded=1 visible=0", "clicked",
                                                      "timer visible=1", "loop ended valid=1"}));
}

// ---- snapshots ------------------------------------------------------------------------------

TEST(Snapshot, EachPaintedTopLevelWindowIsWrittenAndJournaled)
{
    PmMachine m;
    m.mkdir("snaps");
    m.env["OS2HOST_SNAPSHOTS"] = m.path("snaps");
    m.input("dialog 100: check 2001; press 1\n");
    ProbeResult r = m.run({"dialog", "0", "7", "0", "", "require"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto snaps = m.events("snapshot");
    ASSERT_GE(snaps.size(), 2u); // the dialog and the message box at least
    std::vector<std::string> names;
    for (const auto& s : fs::directory_iterator(m.path("snaps")))
        names.push_back(s.path().filename().string());
    ASSERT_EQ(names.size(), snaps.size());
    std::vector<std::string> journaled;
    for (const auto& s : snaps)
        journaled.push_back(fs::path(s["file"].get<std::string>()).filename().string());
    // Names sort in the order they were taken and say what they show.
    std::vector<std::string> sorted = journaled;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(journaled, sorted);
    EXPECT_NE(journaled[0].find("PMPROBE"), std::string::npos);
    EXPECT_NE(journaled[0].find("dialog100"), std::string::npos);
    bool box = false;
    for (const auto& n : journaled)
        box = box || n.find("msgbox") != std::string::npos;
    EXPECT_TRUE(box);
    // The PNG has the window's size.
    auto windows = m.events("window");
    long cx = 0, cy = 0;
    for (const auto& w : windows)
        if (w["handle"] == snaps[0]["handle"] && w["action"] == "show")
        {
            cx = w["cx"];
            cy = w["cy"];
        }
    std::string png = m.read("snaps/" + journaled[0]);
    ASSERT_GT(png.size(), 24u);
    auto be32 = [&](size_t at) {
        return ((unsigned char)png[at] << 24) | ((unsigned char)png[at + 1] << 16) |
               ((unsigned char)png[at + 2] << 8) | (unsigned char)png[at + 3];
    };
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(be32(16), cx);
    EXPECT_EQ(be32(20), cy);
    EXPECT_GT(cx, 0);
}

// A window's surface and snapshot hold its part on the screen (800 x 600
// here): a window of 100000 x 100000 pels costs no more than the screen, and
// a move that brings more of a window into view paints it anew.
TEST(Snapshot, OnlyThePartOnTheScreenIsKeptAndShown)
{
    PmMachine m;
    m.mkdir("snaps");
    m.env["OS2HOST_SNAPSHOTS"] = m.path("snaps");
    ProbeResult r = m.run({"offscreen"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"paint 1 100000x100000", "paint 2 300x200", "paint 3 300x200"}));
    auto snaps = m.events("snapshot");
    ASSERT_EQ(snaps.size(), 3u);
    struct Want
    {
        LONG cx, cy, red; // size, and the red corner's size at the bottom left
    };
    const Want want[] = {{800, 600, 0}, {290, 190, 10}, {300, 200, 20}};
    for (size_t i = 0; i < 3; ++i)
    {
        os2host::Surface s;
        ASSERT_TRUE(os2host::readPng(snaps[i]["file"].get<std::string>(), &s)) << i;
        EXPECT_EQ(s.cx, want[i].cx) << i;
        EXPECT_EQ(s.cy, want[i].cy) << i;
        if (s.cx != want[i].cx || s.cy != want[i].cy)
            continue;
        auto at = [&](LONG x, LONG y) { return s.pels[(size_t)y * (size_t)s.cx + (size_t)x]; };
        EXPECT_EQ(at(0, 0), want[i].red ? 0xFF0000u : 0xFFFFFFu) << i;
        if (want[i].red)
        {
            EXPECT_EQ(at(want[i].red - 1, want[i].red - 1), 0xFF0000u) << i;
            EXPECT_EQ(at(want[i].red, want[i].red), 0xFFFFFFu) << i;
        }
        EXPECT_EQ(at(s.cx - 1, s.cy - 1), 0xFFFFFFu) << i;
    }
}

TEST(Snapshot, ActiveDialogHasADarkBlueTitleBarOnPaleGrey)
{
    PmMachine m;
    m.mkdir("snaps");
    m.env["OS2HOST_SNAPSHOTS"] = m.path("snaps");
    m.input("dialog 100: key Esc\n");
    ProbeResult r = m.run({"dialog", "0", "7", "0", ""});
    ASSERT_EQ(r.status, 0) << r.err;
    auto snaps = m.events("snapshot");
    ASSERT_FALSE(snaps.empty());
    os2host::Surface s;
    ASSERT_TRUE(os2host::readPng(snaps[0]["file"].get<std::string>(), &s));
    ASSERT_GT(s.cx, 100);
    ASSERT_GT(s.cy, 100);
    auto pel = [&](LONG x, LONG y) { return s.pels[(size_t)y * s.cx + x]; };
    // Just right of the system-menu box, in the middle of the title bar.
    EXPECT_EQ(pel(34, s.cy - 14), 0x000080u);
    // The dialog's own background, between the group box and the buttons.
    EXPECT_EQ(pel(s.cx - 8, s.cy / 2), 0xCCCCCCu);
}

// ---- the shared desktop -----------------------------------------------------------------------

// Starts a receiver (a logo-like dialog that waits busyMs of machine time on
// LOGOM_DISMISS) and returns once it is on the desktop; 0 on failure.
int startReceiver(const PmMachine& m, const char* busyMs, int* fds, const char* mode = "recv")
{
    int pid = m.start({mode, busyMs, "C:\\READY"}, fds);
    if (pid <= 0)
        return 0;
    for (int i = 0; i < 500; i++)
    {
        if (m.exists("c/READY"))
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    TempMachine::finish(pid, fds);
    return 0;
}

// The receiver waits in WinGetMsg, or only peeks between pieces of work.
class Broadcast : public ::testing::TestWithParam<const char*>
{
};

TEST_P(Broadcast, SenderWaitsUntilTheReceiverProcedureReturns)
{
    PmMachine m;
    m.env["OS2HOST_CLOCK_SCALE"] = "10";
    int fds[2];
    int pid = startReceiver(m, "3000", fds, GetParam());
    ASSERT_GT(pid, 0);
    ProbeResult s = m.run({"send"});
    ProbeResult rcv = TempMachine::finish(pid, fds);
    ASSERT_EQ(s.status, 0) << s.err;
    ASSERT_EQ(rcv.status, 0) << rcv.err;
    std::string sent = lineOf(s.out, "sent");
    unsigned long before = numberAfter(sent, "before"), after = numberAfter(sent, "after");
    unsigned long done = numberAfter(lineOf(rcv.out, "done"), "at");
    unsigned long got = numberAfter(lineOf(rcv.out, "dismiss"), "at");
    EXPECT_GE(got, before);
    EXPECT_GE(after, done); // held until the receiver's procedure returned
    EXPECT_GE(after - before, 3000u);
    EXPECT_EQ(lineOf(rcv.out, "receiver"), "receiver ended");
    auto b = m.events("broadcast");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0]["msg"], 0x11F5);
    EXPECT_EQ(b[0]["flags"], 9); // BMSG_SEND | BMSG_FRAMEONLY
    EXPECT_EQ(b[0]["receivers"], 2); // the sender's own frame and the receiver's
}

INSTANTIATE_TEST_SUITE_P(Pm, Broadcast, ::testing::Values("recv", "recvpeek"));

TEST(Broadcast, DeadReceiverDoesNotHoldTheSender)
{
    PmMachine m;
    int fds[2];
    int pid = startReceiver(m, "60000", fds);
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    TempMachine::finish(pid, fds);
    ProbeResult s = m.run({"send"});
    ASSERT_EQ(s.status, 0) << s.err;
    std::string sent = lineOf(s.out, "sent");
    EXPECT_LT(numberAfter(sent, "after") - numberAfter(sent, "before"), 1000u);
    auto b = m.events("broadcast");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0]["receivers"], 1);
}

// A receiver that lives and has windows but never takes the message (here
// stopped) is skipped after a few seconds: the sender is never held for good.
TEST(Broadcast, ReceiverThatDoesNotAnswerIsSkipped)
{
    PmMachine m;
    int fds[2];
    int pid = startReceiver(m, "60000", fds);
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGSTOP);
    auto t0 = std::chrono::steady_clock::now();
    ProbeResult s = m.run({"send"});
    double realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ::kill(pid, SIGKILL);
    TempMachine::finish(pid, fds);
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_LT(realMs, 20000) << "skipped, not waited for";
    auto b = m.events("broadcast");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0]["receivers"], 1) << "only the sender's own frame took it";
}

TEST(Broadcast, ProcessWithoutWindowsIsNotAsked)
{
    PmMachine m;
    int fds[2];
    int pid = startReceiver(m, "20000", fds, "mute");
    ASSERT_GT(pid, 0);
    ProbeResult s = m.run({"send"});
    ::kill(pid, SIGKILL);
    TempMachine::finish(pid, fds);
    ASSERT_EQ(s.status, 0) << s.err;
    std::string sent = lineOf(s.out, "sent");
    EXPECT_LT(numberAfter(sent, "after") - numberAfter(sent, "before"), 1000u);
    auto b = m.events("broadcast");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0]["receivers"], 1);
}

TEST(Broadcast, PostedBroadcastDoesNotWait)
{
    PmMachine m;
    m.env["OS2HOST_CLOCK_SCALE"] = "10";
    int fds[2];
    int pid = startReceiver(m, "3000", fds);
    ASSERT_GT(pid, 0);
    ProbeResult s = m.run({"post"});
    ProbeResult rcv = TempMachine::finish(pid, fds);
    ASSERT_EQ(s.status, 0) << s.err;
    std::string sent = lineOf(s.out, "sent");
    EXPECT_LT(numberAfter(sent, "after") - numberAfter(sent, "before"), 2000u);
    EXPECT_GE(numberAfter(lineOf(rcv.out, "done"), "at"), numberAfter(sent, "after"));
}

} // namespace
