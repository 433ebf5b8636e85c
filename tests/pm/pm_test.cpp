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
    // The windows' snapshots go to the folder "snaps".
    void keepSnapshots()
    {
        mkdir("snaps");
        env["OS2HOST_SNAPSHOTS"] = path("snaps");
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
    // Into an entry field by the keyboard: its whole text is selected, and
    // what is typed replaces it.
    {"mnemonicSelectsTheText", {"0", "7", "0", "old"}, "dialog 100: key s; type \"new\"; press 1\n",
     "values checks=0 sel=0 text=[new]", 1},
    {"tabSelectsTheText", {"0", "7", "0", "old"}, "dialog 100: key Tab Tab Tab; type \"new\"; press 1\n",
     "values checks=0 sel=0 text=[new]", 1},
    {"backTabSelectsTheText", {"0", "7", "0", "old"},
     "dialog 100: key Shift+Tab Shift+Tab Shift+Tab Shift+Tab; type \"new\"; press 1\n",
     "values checks=0 sel=0 text=[new]", 1},
    // Keys given all at once each find their window in turn: the letters
    // after the mnemonic reach the field it moved the focus to.
    {"typeAheadInOrder", {"0", "7", "0", "old"}, "dialog 100: key s n e w Enter\n",
     "values checks=0 sel=0 text=[new]", 1},
    // Letters are mnemonics only with Alt, or while a button has the focus.
    {"lettersInAFieldAreText", {"0", "7", "0", ""}, "dialog 100: key s; type \"cx\"; key Alt+B\n",
     "values checks=0 sel=0 text=[cx]", 1},
    {"lettersOnAListAreNoMnemonics", {"1", "7", "0", ""}, "dialog 100: key Alt+U c x; key Alt+B\n",
     "values checks=1 sel=0 text=[]", 1},
    {"ctrlLetterIsNoMnemonic", {"0", "7", "0", ""}, "dialog 100: key Ctrl+x; press 1\n",
     "values checks=0 sel=0 text=[]", 1},
    // Selecting with Shift, typing over it, Insert, cut, copy and paste.
    {"shiftEndSelectsToTheEnd", {"0", "7", "0", "abcdef"},
     "dialog 100: key s Home Right Right Shift+End; type \"Z\"; press 1\n", "values checks=0 sel=0 text=[abZ]", 1},
    {"shiftLeftExtends", {"0", "7", "0", "abcdef"}, "dialog 100: key s End Shift+Left Shift+Left Backspace; press 1\n",
     "values checks=0 sel=0 text=[abcd]", 1},
    {"shiftHomeThenDelete", {"0", "7", "0", "abcdef"},
     "dialog 100: key s End Left Shift+Home Delete; press 1\n", "values checks=0 sel=0 text=[f]", 1},
    {"ctrlArrowsByWords", {"0", "7", "0", "one two three"},
     "dialog 100: key s End Ctrl+Left Ctrl+Left Shift+Ctrl+Right Delete; press 1\n",
     "values checks=0 sel=0 text=[one three]", 1},
    {"insertTogglesOverwrite", {"0", "7", "0", "abcd"},
     "dialog 100: key s Home Insert; type \"XY\"; key Insert; type \"Q\"; press 1\n",
     "values checks=0 sel=0 text=[XYQcd]", 1},
    {"cutThenPaste", {"0", "7", "0", "abcdef"},
     "dialog 100: key s Home Shift+Right Shift+Right Shift+Delete End Shift+Insert; press 1\n",
     "values checks=0 sel=0 text=[cdefab]", 1},
    {"copyThenPaste", {"0", "7", "0", "abc"}, "dialog 100: key s Ctrl+Insert End Shift+Insert; press 1\n",
     "values checks=0 sel=0 text=[abcabc]", 1},
    // The text limit holds for pasting as for typing.
    {"pasteHoldsToTheLimit", {"0", "7", "0", "", "limit"},
     "dialog 100: text 3000 \"ab\"; key Home Shift+End Ctrl+Insert End Shift+Insert Shift+Insert Shift+Insert; "
     "press 1\n",
     "values checks=0 sel=0 text=[ababa]", 1},
    {"typingOverASelectionAtTheLimit", {"0", "7", "0", "", "limit"},
     "dialog 100: text 3000 \"abcde\"; key Home Shift+Right; type \"XY\"; press 1\n",
     "values checks=0 sel=0 text=[Xbcde]", 1},
    // The mouse in a field: a double click takes the word, a drag selects.
    {"doubleClickSelectsAWord", {"0", "7", "0", "C:\\DSPAPP one"},
     "dialog 100: dblclick 3000 10 5; type \"Z\"; press 1\n", "values checks=0 sel=0 text=[Z one]", 1},
    {"dragSelects", {"0", "7", "0", "abc def"}, "dialog 100: drag 3000 200 5 0 5; type \"Z\"; press 1\n",
     "values checks=0 sel=0 text=[Z]", 1},
    // The drop-down list: Alt+Down opens it; Enter, Esc and Alt+Up close
    // only the list; a closed list still takes Up and Down.
    {"listAltDownDownEnter", {"1", "7", "0", ""}, "dialog 100: key Alt+U Alt+Down Down Enter Down; press 1\n",
     "values checks=1 sel=2 text=[]", 1},
    {"listEscClosesOnlyTheList", {"1", "7", "0", ""}, "dialog 100: key Alt+U Alt+Down Esc Enter\n",
     "values checks=1 sel=0 text=[]", 1},
    {"listAltUpCloses", {"1", "7", "1", ""}, "dialog 100: key Alt+U Alt+Down Alt+Up Esc\n", nullptr, 2},
    {"listOpenDropsIt", {"1", "7", "0", ""}, "dialog 100: open 5000; key End Enter Up; press 1\n",
     "values checks=1 sel=1 text=[]", 1},
    {"listClickOnTheFieldDropsIt", {"1", "7", "0", ""}, "dialog 100: click 5000; key Down Enter Down; press 1\n",
     "values checks=1 sel=2 text=[]", 1},
    // The open list lies over box 2001: a click there chooses the entry
    // under it and closes the list.
    {"listClickChooses", {"1", "7", "0", ""}, "dialog 100: open 5000; click 2001; press 1\n",
     "values checks=1 sel=1 text=[]", 1},
    {"listClickCloses", {"1", "7", "0", ""}, "dialog 100: open 5000; click 2001; key Esc\n", nullptr, 2},
    // A click outside it only closes the open list.
    {"listClickAwayCloses", {"1", "7", "0", ""}, "dialog 100: open 5000; click 2; key Esc\n", nullptr, 2},
    {"listClickAwayGoesNoFurther", {"1", "7", "0", ""}, "dialog 100: open 5000; click 2; press 1\n",
     "values checks=1 sel=0 text=[]", 1},
    {"disabledListDoesNotOpen", {"0", "7", "0", ""}, "dialog 100: open 5000; key Esc\n", nullptr, 2},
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

// The journal tells who answered: the input script (its line), or the
// unattended default when the script has no line left, each default given
// an input event of its own.
TEST(Dialog, JournalSaysWhoAnsweredEachWindow)
{
    struct
    {
        const char* script;
        const char* dialogBy;
        int dialogLine;
        std::vector<std::string> defaults; // "target: given", in order
    } cases[] = {
        {nullptr, "default", 0, {"dialog 100: Enter", "msgbox: default button", "dialog 100: Esc"}},
        {"# the user\ndialog 100: press 2\n", "script", 2, {}},
        {"dialog 100: key Enter\n", "default", 0, {"msgbox: default button", "dialog 100: Enter",
                                                    "msgbox: default button", "dialog 100: Esc"}},
    };
    for (const auto& c : cases)
    {
        PmMachine m;
        if (c.script)
            m.input(c.script);
        ProbeResult r = m.run({"dialog", "0", "7", "0", "", "require"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto dialogs = m.events("dialog");
        ASSERT_EQ(dialogs.size(), 1u) << c.dialogBy;
        EXPECT_EQ(dialogs[0]["answeredBy"], c.dialogBy) << dialogs[0];
        EXPECT_EQ(dialogs[0].value("inputLine", 0), c.dialogLine) << dialogs[0];
        for (const auto& box : m.events("msgbox"))
            EXPECT_EQ(box["answeredBy"], "default") << box;
        std::vector<std::string> defaults;
        for (const auto& e : m.events("input"))
            if (e["action"] == "default")
                defaults.push_back(e["target"].get<std::string>() + ": " + e["given"].get<std::string>());
        EXPECT_EQ(defaults, c.defaults) << (c.script ? c.script : "no script");
    }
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

// A click in a field puts the cursor between two characters there; Shift+End
// then selects the rest, which typing replaces.
TEST(Dialog, ClickPlacesTheCursorAndShiftEndSelectsTheRest)
{
    PmMachine m;
    m.input("dialog 100: click 3000 40 5; key Shift+End; type \"Z\"; press 1\n");
    ProbeResult r = m.run({"dialog", "0", "7", "0", "C:\\DSPAPP"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string values = lineOf(r.out, "values");
    const std::string head = "values checks=0 sel=0 text=[";
    ASSERT_EQ(values.rfind(head, 0), 0u) << values;
    std::string text = values.substr(head.size(), values.size() - head.size() - 1);
    ASSERT_GE(text.size(), 2u) << text;
    std::string kept = text.substr(0, text.size() - 1);
    EXPECT_EQ(text.back(), 'Z');
    EXPECT_FALSE(kept.empty()) << "40 pels in is past the first character";
    EXPECT_LT(kept.size(), std::string("C:\\DSPAPP").size()) << "and before the end";
    EXPECT_EQ(std::string("C:\\DSPAPP").rfind(kept, 0), 0u) << text;
}

// One clipboard for every program of a machine run: what one copies, the
// next pastes; a new run starts with an empty one.
TEST(Dialog, ClipboardIsSharedByTheProgramsOfARun)
{
    PmMachine m;
    m.input("dialog 100: key s Ctrl+Insert; press 2\n"
            "dialog 100: key s Shift+Insert; press 1\n");
    ProbeResult copier = m.run({"dialog", "0", "7", "0", "C:\\COPIED"});
    ASSERT_EQ(copier.status, 0) << copier.err;
    ProbeResult paster = m.run({"dialog", "0", "7", "0", "x"});
    ASSERT_EQ(paster.status, 0) << paster.err;
    EXPECT_EQ(lineOf(paster.out, "values"), "values checks=0 sel=0 text=[C:\\COPIED]");
    m.newRun(); // which starts the script over
    m.input("dialog 100: key s Shift+Insert; press 1\n");
    ProbeResult later = m.run({"dialog", "0", "7", "0", "x"});
    ASSERT_EQ(later.status, 0) << later.err;
    EXPECT_EQ(lineOf(later.out, "values"), "values checks=0 sel=0 text=[x]") << "nothing to paste";
}

// An opened list comes to the front of the controls, but the tab order and
// the journal's list of controls keep the template's order.
TEST(Dialog, OpenedListKeepsTheTemplateOrder)
{
    PmMachine m;
    m.input("dialog 100: open 5000; key Esc; key Tab Space; press 1\n");
    ProbeResult r = m.run({"dialog", "1", "7", "0", ""});
    ASSERT_EQ(r.status, 0) << r.err;
    // Tab from the list goes on to box 2001, as in the template.
    EXPECT_EQ(lineOf(r.out, "values"), "values checks=3 sel=0 text=[]");
    auto d = m.events("dialog");
    ASSERT_EQ(d.size(), 1u);
    std::vector<int> ids;
    for (const auto& c : d[0]["controls"])
        ids.push_back(c["id"]);
    EXPECT_EQ(ids, (std::vector<int>{2000, 5000, 2001, 2002, 3000, 1, 2, 1000}));
}

// ---- the entry field's text limit ---------------------------------------------------

// The text of control 3000 as the journal's dialog event has it.
std::string fieldText(const PmMachine& m)
{
    auto d = m.events("dialog");
    if (d.size() != 1)
        return "<" + std::to_string(d.size()) + " dialog events>";
    for (const auto& c : d[0]["controls"])
        if (c["id"] == 3000)
            return c["text"];
    return "<no control 3000>";
}

// A field holds 32 bytes unless told otherwise: what is typed past that is
// refused with the alarm, one for each character; a text set is cut
// silently; a raised limit holds more.
TEST(EntryLimit, TypingPastItSoundsTheAlarmAndIsRefused)
{
    const std::string typed = "C:\\" + std::string(37, 'A'); // 40 bytes
    struct Case
    {
        const char* name;
        std::string initial, limit, script, held;
        size_t alarms;
    } cases[] = {
        {"typed", "", "", "dialog 100: text 3000 \"" + typed + "\"; press 1\n", typed.substr(0, 32), 8},
        {"set", typed, "", "dialog 100: press 1\n", typed.substr(0, 32), 0},
        {"raised", "", "limit40", "dialog 100: text 3000 \"" + typed + "X\"; press 1\n", typed, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PmMachine m;
        m.input(c.script);
        ProbeResult r = m.run({"dialog", "0", "7", "0", c.initial, c.limit});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lineOf(r.out, "values"), "values checks=0 sel=0 text=[" + c.held + "]");
        EXPECT_EQ(fieldText(m), c.held);
        auto alarms = m.events("alarm");
        EXPECT_EQ(alarms.size(), c.alarms);
        for (const auto& a : alarms)
            EXPECT_EQ(a["type"], 0) << "WA_WARNING";
        // The owner is told as often (EN_OVERFLOW).
        EXPECT_EQ(lineOf(r.out, "overflows"), c.alarms ? "overflows " + std::to_string(c.alarms) + " length=" +
                                                             std::to_string(c.held.size())
                                                       : "<no overflows line>");
    }
}

// A megabyte typed into a field whose limit is raised as far as it goes:
// the field takes what fits, refuses the rest, is painted, and the dialog
// goes on. (No journal: a million alarms would only fill it.)
TEST(EntryLimit, AMegabyteTypedIntoARaisedLimitDoesNotHang)
{
    PmMachine m;
    m.env.erase("OS2HOST_JOURNAL");
    const size_t typed = 1 << 20, limit = 65535;
    m.input("dialog 100: text 3000 \"" + std::string(typed, 'x') + "\"; key Home Delete; press 1\n");
    ProbeResult r = m.run({"dialog", "0", "7", "0", "", "limit" + std::to_string(limit)});
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 500);
    EXPECT_EQ(lineOf(r.out, "result"), "result 1");
    EXPECT_EQ(lineOf(r.out, "overflows"),
              "overflows " + std::to_string(typed - limit) + " length=" + std::to_string(limit - 1));
}

// The control data of WinCreateWindow sets the limit and the selection;
// data too short to hold the limit leaves the default.
TEST(EntryLimit, ControlDataSetsTheLimitAndTheSelection)
{
    const std::string text = std::string(36, 'a') + "bcdef"; // 41 bytes
    const std::string whole = "16";                            // sizeof(ENTRYFDATA) on the host
    struct Case
    {
        std::string cb, limit, min, max;
        std::string held, sel;
    } cases[] = {
        {"none", "0", "0", "0", text.substr(0, 32), "0,0"},
        {whole, "40", "2", "5", text.substr(0, 40), "2,5"},
        {whole, "60", "39", "99", text, "39,41"},
        {whole, "4", "0", "3", "aaaa", "0,3"},
        {"4", "4", "2", "3", "aaaa", "0,0"}, // the limit, not the selection
        {"2", "4", "0", "0", text.substr(0, 32), "0,0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("cb " + c.cb + " limit " + c.limit);
        PmMachine m;
        ProbeResult r = m.run({"entry", c.cb, c.limit, c.min, c.max, text});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lineOf(r.out, "entry"), "entry text=[" + c.held + "] sel=" + c.sel);
        EXPECT_EQ(lineOf(r.out, "set"), "set text=[" + c.held + "]");
    }
}

// A text cut to the limit never keeps half of a double-byte character.
TEST(EntryLimit, CutKeepsWholeDoubleByteCharacters)
{
    PmMachine m;
    m.env["OS2HOST_CODEPAGE"] = "932";
    const std::string a31(31, 'A');
    ProbeResult r = m.run({"entry", "none", "0", "0", "0", a31 + "\x82\xa0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lineOf(r.out, "entry"), "entry text=[" + a31 + "] sel=0,0");
}

os2host::Surface snapshot(const nlohmann::ordered_json& e)
{
    os2host::Surface s;
    EXPECT_TRUE(os2host::readPng(e["file"].get<std::string>(), &s));
    return s;
}

// The open list is drawn over the controls below the field; once closed,
// only the field is painted again and those controls show as before.
TEST(Snapshot, ClosedListLeavesTheControlsBelowItAsTheyWere)
{
    PmMachine m;
    m.keepSnapshots();
    m.input("dialog 100: key Alt+U; key Alt+Down; key Esc; press 2\n");
    ProbeResult r = m.run({"dialog", "1", "7", "0", ""});
    ASSERT_EQ(r.status, 0) << r.err;
    auto snaps = m.events("snapshot");
    // The dialog as it came up, with the focus on the list, open, closed.
    ASSERT_GE(snaps.size(), 4u);
    os2host::Surface focused = snapshot(snaps[1]), open = snapshot(snaps[2]), closed = snapshot(snaps[3]);
    ASSERT_EQ(focused.pels.size(), closed.pels.size());
    EXPECT_TRUE(focused.pels == closed.pels) << "the dialog looks as it did before the list opened";
    size_t differ = 0;
    for (size_t i = 0; i < open.pels.size() && i < focused.pels.size(); i++)
        differ += open.pels[i] != focused.pels[i];
    EXPECT_GT(differ, 1000u) << "the open list covers a good part of the dialog";
}

// ---- message boxes ------------------------------------------------------------------------

// The leftmost dark pel of a row between x0 and x1, or -1.
LONG leftmostDark(const os2host::Surface& s, LONG y, LONG x0, LONG x1)
{
    for (LONG x = x0; x < x1; x++)
        if (((s.pels[(size_t)y * s.cx + x] >> 16) & 0xFF) < 0x60)
            return x;
    return -1;
}

// The first snapshot of a message box (MB_MOVEABLE) with this text and title.
os2host::Surface boxSnapshot(const std::string& text, const std::string& title)
{
    PmMachine m;
    m.keepSnapshots();
    ProbeResult r = m.run({"box", text, title, std::to_string(0x4000)});
    EXPECT_EQ(r.status, 0) << r.err;
    auto snaps = m.events("snapshot");
    EXPECT_FALSE(snaps.empty());
    return snaps.empty() ? os2host::Surface{} : snapshot(snaps[0]);
}

// A line that starts with blanks keeps them: the path below the first line
// is drawn further right, and the first line where it was.
TEST(MessageBox, LeadingBlanksOfALineAreKept)
{
    os2host::Surface plain =
        boxSnapshot("Unable to create a product file:\nC:\\TARIX\\README.TXT", "Installation Error");
    os2host::Surface indented =
        boxSnapshot("Unable to create a product file:\n    C:\\TARIX\\README.TXT", "Installation Error");
    ASSERT_EQ(plain.cx, indented.cx);
    ASSERT_EQ(plain.cy, indented.cy);
    // Row by row below the title bar, inside the border: the same where the
    // first line is, further right by four blanks where the second is.
    int same = 0, movedRight = 0;
    for (LONG y = plain.cy - 25; y >= 0; y--)
    {
        LONG a = leftmostDark(plain, y, 8, plain.cx - 8), b = leftmostDark(indented, y, 8, plain.cx - 8);
        if (a < 0 || b < 0)
            continue;
        if (a == b)
            same++;
        else
        {
            EXPECT_GE(b - a, 8) << "row " << y;
            movedRight++;
        }
    }
    EXPECT_GT(same, 5) << "the first line and the button";
    EXPECT_GT(movedRight, 5) << "the indented path";
}

// A title longer than the box is cut at the bar's right end; it does not
// make the box wider.
TEST(MessageBox, LongTitleIsCutNotWidened)
{
    os2host::Surface shortBox = boxSnapshot("Short text.", "Error");
    os2host::Surface longBox =
        boxSnapshot("Short text.", std::string(60, 'W') + " Installation Error Of A Very Long Title");
    EXPECT_EQ(longBox.cx, shortBox.cx);
    EXPECT_EQ(longBox.cy, shortBox.cy);
    // Light title pels on the dark bar: right after the system-menu box
    // with the long title (it starts at the left), none there with the
    // short one.
    auto whiteNear = [](const os2host::Surface& s, LONG x0, LONG x1) {
        int n = 0;
        for (LONG y = s.cy - 22; y < s.cy - 6; y++)
            for (LONG x = x0; x < x1; x++)
                n += ((s.pels[(size_t)y * s.cx + x] >> 16) & 0xFF) > 0x80;
        return n;
    };
    EXPECT_GT(whiteNear(longBox, 26, 40), 5);
    EXPECT_EQ(whiteNear(shortBox, 26, 40), 0);
    EXPECT_GT(whiteNear(longBox, longBox.cx - 20, longBox.cx - 6), 5) << "the title runs to the bar's end";
}

// A box with MB_MOVEABLE goes where its title bar is dragged; journal
// `window` `move` tells where it ended. One without it stays.
TEST(MessageBox, DraggedByItsTitleBar)
{
    for (ULONG style : {0x4000ul, 0x0000ul})
    {
        SCOPED_TRACE(style);
        std::vector<std::string> args{"box", "Drag me.", "Moving", std::to_string(style)};
        PmMachine first;
        ASSERT_EQ(first.run(args).status, 0);
        auto shown = first.events("window");
        ASSERT_GE(shown.size(), 2u);
        long x = shown[1]["x"], y = shown[1]["y"], cx = shown[1]["cx"], cy = shown[1]["cy"];
        // The same box again, its title bar dragged 120 pels right and 80 down.
        PmMachine m;
        m.input("msgbox: drag " + std::to_string(cx / 2) + " " + std::to_string(cy - 12) + " " +
                std::to_string(cx / 2 + 120) + " " + std::to_string(cy - 12 - 80) + "; press 1\n");
        ProbeResult r = m.run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lineOf(r.out, "result"), "result 1");
        std::vector<nlohmann::ordered_json> moves;
        for (const auto& e : m.events("window"))
            if (e["action"] == "move")
                moves.push_back(e);
        if (style & 0x4000)
        {
            ASSERT_EQ(moves.size(), 1u) << "one move, when the button is let go";
            EXPECT_EQ(moves[0]["x"], x + 120);
            EXPECT_EQ(moves[0]["y"], y - 80);
            EXPECT_EQ(moves[0]["cx"], cx);
            EXPECT_EQ(moves[0]["cy"], cy);
        }
        else
            EXPECT_TRUE(moves.empty());
    }
}

// Dragged anywhere but the title bar, a box stays where it is.
TEST(MessageBox, DragBelowTheTitleBarDoesNotMoveIt)
{
    PmMachine m;
    m.input("msgbox: drag 6 6 200 200; press 1\n");
    ProbeResult r = m.run({"box", "Stay.", "Still", std::to_string(0x4000)});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& e : m.events("window"))
        EXPECT_NE(e["action"], "move");
}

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
    m.keepSnapshots();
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
    m.keepSnapshots();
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
    m.keepSnapshots();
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
