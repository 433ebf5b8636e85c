// The programs on a real X server (Xvfb): the windows the server shows,
// taken as screenshots, and the user's clicks and keys sent through the
// server with xdotool. Screenshots are kept in the build's shots folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include "machine_harness.h"
#include "test_tools.h"
#include "xserver.h"

namespace fs = std::filesystem;
using qmtest::Event;
using qmtest::Machine;
using qmtest::Shot;
using qmtest::XRect;
using qmtest::XServer;

namespace
{
const char kInput[] = "A:\\\nC:\\DSPAPP\nHarborline;*Reefdeck\n5\n31\n";
const int kFrame = 4, kTitle = 20;          // dialog border and title bar, in pels
const int kTemplateCx = 280, kTemplateCy = 183; // options dialog, in dialog units

// The answer file of Begin Install: the target, the products, and the
// adapter chosen with its index in the list.
std::string answer(const std::string& target, int products, const std::string& adapter = "Reefdeck", int index = 1)
{
    return "OK\r\nA:\\\r\n" + target + "\r\n" + std::to_string(products) + "\r\n" + adapter + "\r\n" +
           std::to_string(index) + "\r\n";
}

bool waitUntil(const std::function<bool()>& ok, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ok())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

long num(const Event& e, const char* key) { return std::stol(e.at(key)); }

// Pels per dialog unit of the options dialog on the screen.
double unitX(const Event& dlg) { return double(num(dlg, "cx") - 2 * kFrame) / kTemplateCx; }
double unitY(const Event& dlg) { return double(num(dlg, "cy") - 2 * kFrame - kTitle) / kTemplateCy; }

class X11Test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QM_NEEDS(qmtest::missingPrograms({{"Xvfb", "Debian package xvfb"},
                                          {"xdotool", "Debian package xdotool"},
                                          {"xwd", "Debian package x11-apps"},
                                          {"convert", "Debian package imagemagick"}}));
        std::string error;
        ASSERT_TRUE(server.start(&error, 0xFF00FF, screenSize())) << error;
        machine = std::make_unique<Machine>();
    }

    virtual std::string screenSize() const { return "1024x768"; }

    void TearDown() override
    {
        // The programs go before their server: each started process of the
        // machine that has not ended is ended by its id.
        for (int pid : spawned)
            Machine::stop(pid);
        if (machine)
        {
            std::set<std::string> ended;
            for (const Event& e : machine->events("exit"))
                ended.insert(e.at("pid"));
            for (const Event& e : machine->events("start"))
                if (!ended.count(e.at("pid")))
                    kill((pid_t)std::stol(e.at("pid")), SIGKILL);
        }
        server.stop();
    }

    std::map<std::string, std::string> env(const std::string& clockScale = "1") const
    {
        return {{"OS2HOST_DISPLAY", "x11"},
                {"DISPLAY", server.display()},
                {"TEMP", "C:\\TEMP"},
                {"OS2HOST_CLOCK_SCALE", clockScale}};
    }

    int spawn(const fs::path& exe, const std::vector<std::string>& args, const fs::path& cwd,
              const std::map<std::string, std::string>& vars)
    {
        int pid = machine->spawn(exe, args, cwd, vars);
        spawned.push_back(pid);
        return pid;
    }

    // Where PM's window (origin bottom left) is on the X screen.
    XRect onScreen(const Event& w) const
    {
        return XRect{(int)num(w, "x"), server.height() - (int)(num(w, "y") + num(w, "cy")), (int)num(w, "cx"),
                     (int)num(w, "cy")};
    }

    Event waitForShow(const std::string& module, const std::string& key, const std::string& value)
    {
        Event found;
        machine->waitFor(
            [&](const Event& e) {
                if (e.at("event") != "window" || e.at("module") != module || e.at("action") != "show" ||
                    !e.count(key) || e.at(key) != value)
                    return false;
                found = e;
                return true;
            },
            std::chrono::seconds(15));
        return found;
    }

    bool waitForScreen(const std::function<bool(const Shot&)>& ok, Shot* last)
    {
        return waitUntil([&] {
            *last = server.shot();
            return ok(*last);
        });
    }

    void keepScreenshot(const std::string& label)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name() + "-" + label + ".png";
        for (char& c : name)
            if (c == '/')
                c = '_';
        fs::create_directories(QM_X11_SHOTS);
        EXPECT_TRUE(server.savePng(std::string(QM_X11_SHOTS) + "/" + name)) << "screenshot " << name;
    }

    // The middle of a control of the options dialog, from its place in
    // dialog units, on the X screen.
    std::pair<int, int> dialogPoint(const Event& dlg, int x, int y, int cx, int cy) const
    {
        double ux = unitX(dlg), uy = unitY(dlg);
        long px = num(dlg, "x") + kFrame + long((x + cx / 2.0) * ux);
        long py = num(dlg, "y") + kFrame + long((y + cy / 2.0) * uy);
        return {(int)px, server.height() - 1 - (int)py};
    }

    void click(std::pair<int, int> at)
    {
        ASSERT_EQ(server.xdotool({"mousemove", std::to_string(at.first), std::to_string(at.second), "click", "1"}),
                  0);
    }

    // Starts TXOS2INS GetOptions on `input` and waits until its dialog is
    // on the screen, painted where PM placed it.
    Event startOptions(const std::string& input)
    {
        machine->writeFile(machine->drive('C') / "in.txt", input);
        fs::path exe = machine->install("TXOS2INS.EXE", 'C');
        spawn(exe, {"GetOptions", "in.txt", "out.txt"}, machine->drive('C'), env());
        Event dlg = waitForShow("TXOS2INS", "template", "1");
        if (dlg.empty())
        {
            ADD_FAILURE() << "the options dialog was not shown";
            return dlg;
        }
        Shot s;
        XRect want = onScreen(dlg);
        // Painted: nothing of the root's colour is left inside it, and nothing
        // but the root outside.
        EXPECT_TRUE(waitForScreen([&](const Shot& sh) { return XServer::paintedBox(sh, server.rootColour()) == want; },
                                  &s))
            << "painted box " << XServer::paintedBox(s, server.rootColour()).x << ","
            << XServer::paintedBox(s, server.rootColour()).y << " want " << want.x << "," << want.y;
        return dlg;
    }

    bool waitForExit(const std::string& module)
    {
        return machine->waitForExit(module, std::chrono::seconds(10));
    }

    XServer server;
    std::unique_ptr<Machine> machine;
    std::vector<int> spawned;
};

// ---- the options dialog and the keyboard ----

struct KeyCase
{
    const char* name;
    std::vector<std::vector<std::string>> xdotool; // one xdotool command each
    std::string answer;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class OptionsKeys : public X11Test, public ::testing::WithParamInterface<KeyCase>
{
};

std::vector<std::string> keys(std::initializer_list<const char*> k, int backspaces = 0)
{
    std::vector<std::string> v{"key"};
    v.insert(v.end(), k.begin(), k.end());
    for (int i = 0; i < backspaces; i++)
        v.push_back("BackSpace");
    return v;
}

TEST_P(OptionsKeys, AnswerFileHoldsWhatWasTyped)
{
    Event dlg = startOptions(kInput);
    ASSERT_FALSE(dlg.empty());
    Shot before = server.shot();
    keepScreenshot("shown");
    const auto& cmds = GetParam().xdotool;
    for (size_t i = 0; i < cmds.size(); i++)
    {
        if (i + 1 == cmds.size() && cmds.size() > 1)
        {
            // What the keys did is on the screen before the last one ends the dialog.
            XRect r = onScreen(dlg);
            Shot after;
            EXPECT_TRUE(waitForScreen(
                [&](const Shot& s) {
                    for (int y = r.y; y < r.y + r.cy; y++)
                        for (int x = r.x; x < r.x + r.cx; x++)
                            if (s.at(x, y) != before.at(x, y))
                                return true;
                    return false;
                },
                &after))
                << "the dialog was not repainted after the keys";
            keepScreenshot("typed");
        }
        ASSERT_EQ(server.xdotool(cmds[i]), 0);
    }
    ASSERT_TRUE(waitForExit("TXOS2INS")) << "the dialog did not end";
    EXPECT_EQ(Machine::readFile(machine->drive('C') / "out.txt"), GetParam().answer);
    // The journal says the user answered, at the screen.
    std::vector<Event> dialogs = machine->events("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]["answeredBy"], "user");
}

INSTANTIATE_TEST_SUITE_P(
    X11, OptionsKeys,
    ::testing::Values(
        // Space unchecks Runtime (its adapter list goes with it), three Tabs
        // reach the answering machine, Space checks it; three more reach the
        // target, which is emptied and typed anew; Enter is Begin Install.
        KeyCase{"CheckBoxesAndTarget",
                {keys({"space", "Tab", "Tab", "Tab", "space", "Tab", "Tab", "Tab", "End"}, 12),
                 {"type", "C:\\NEWDIR"},
                 keys({"Return"})},
                answer("C:\\NEWDIR", 12)},
        // Runtime off disables its adapter list: Down then moves past it to
        // Modem, which Space checks; Up goes back to Runtime.
        KeyCase{"ArrowsInTheGroup", {keys({"space", "Down", "space", "Up", "space"}), keys({"Return"})},
                answer("C:\\DSPAPP", 7)},
        // Shift+Tab goes backwards from the first control: Exit Install, then
        // Cancel, which Space presses.
        KeyCase{"ShiftTabToCancel", {keys({"shift+Tab", "shift+Tab"}), keys({"space"})}, "CANCEL\r\n"},
        KeyCase{"EscapeCancels", {keys({"Escape"})}, "CANCEL\r\n"},
        // Editing inside the field: Home, Right, Delete, End, Left, Backspace.
        KeyCase{"EditingKeys",
                {keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Home", "Right", "Right", "Right", "Delete",
                       "Delete", "End", "Left", "BackSpace"}),
                 keys({"Return"})},
                answer("C:\\PAP", 5)}),
    [](const auto& info) { return std::string(info.param.name); });

// Another window over the dialog goes away: what it covered is put back
// from the dialog's last picture, without a repaint by the program.
TEST_F(X11Test, UncoveredDialogIsPutBack)
{
    Event dlg = startOptions(kInput);
    ASSERT_FALSE(dlg.empty());
    Shot before = server.shot();
    XRect r = onScreen(dlg);
    XRect over{r.x - 20, r.y + 40, r.cx / 2, r.cy / 2};
    unsigned long w = server.cover(over, 0xFFFFFF);
    Shot s;
    ASSERT_TRUE(waitForScreen([&](const Shot& sh) { return sh.at(over.x + 30, over.y + 10) == 0xFFFFFF; }, &s));
    server.uncover(w);
    EXPECT_TRUE(waitForScreen(
        [&](const Shot& sh) {
            for (int y = r.y; y < r.y + r.cy; y++)
                for (int x = r.x; x < r.x + r.cx; x++)
                    if (sh.at(x, y) != before.at(x, y))
                        return false;
            return true;
        },
        &s))
        << "the covered part of the dialog was not put back";
    keepScreenshot("uncovered");
    ASSERT_EQ(server.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(waitForExit("TXOS2INS"));
}

// ---- the mouse, and a message box modal to the dialog ----

TEST_F(X11Test, ClicksReachControlsAndAMessageBoxKeepsThemFromTheDialog)
{
    // No target: Begin Install brings up the message box about it.
    Event dlg = startOptions("A:\\\n\nHarborline;*Reefdeck\n5\n31\n");
    ASSERT_FALSE(dlg.empty());
    click(dialogPoint(dlg, 21, 128, 239, 10)); // Install Tarix Modem
    click(dialogPoint(dlg, 23, 7, 70, 14));    // Begin Install
    Event box = waitForShow("TXOS2INS", "class", "msgbox");
    ASSERT_FALSE(box.empty()) << "Begin Install without a target shows a message";
    Shot s;
    XRect boxRect = onScreen(box);
    EXPECT_TRUE(waitForScreen(
        [&](const Shot& sh) {
            int cx = boxRect.x + boxRect.cx / 2, cy = boxRect.y + boxRect.cy / 2;
            return sh.at(cx, cy) != server.rootColour();
        },
        &s));
    keepScreenshot("message");
    // The box is in front of the dialog on the server too.
    std::vector<qmtest::XTopWindow> tops;
    for (const qmtest::XTopWindow& w : server.topWindows())
        if (w.resClass == "TXOS2INS" && w.viewable)
            tops.push_back(w);
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_TRUE(tops[0].rect == onScreen(dlg)) << "bottom: the dialog";
    EXPECT_TRUE(tops[1].rect == boxRect) << "top: the message box";

    // The dialog's own buttons take no click while the box is up.
    click(dialogPoint(dlg, 187, 7, 70, 14)); // Exit Install
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(machine->events("dialog", "TXOS2INS").empty()) << "Exit Install was pressed through the box";
    EXPECT_TRUE(machine->events("exit", "TXOS2INS").empty());

    // Enter dismisses the box; the focus is then in the target field.
    ASSERT_EQ(server.xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(machine->waitFor([](const Event& e) { return e.at("event") == "msgbox"; }, std::chrono::seconds(10)));
    ASSERT_EQ(server.xdotool({"type", "C:\\X"}), 0);
    click(dialogPoint(dlg, 23, 7, 70, 14)); // Begin Install
    ASSERT_TRUE(waitForExit("TXOS2INS"));
    auto ends = machine->events("dialog", "TXOS2INS");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].at("result"), "1");
    EXPECT_EQ(Machine::readFile(machine->drive('C') / "out.txt"), answer("C:\\X", 7));
}

// ---- the user's hands: type-ahead, the adapter list, selections, moving ----

const char kThreeAdapters[] = "A:\\\nC:\\DSPAPP\nHarborline;*Reefdeck;Coralwave\n5\n31\n";

bool anyPel(const Shot& s, const XRect& r, uint32_t colour)
{
    for (int y = r.y; y < r.y + r.cy; y++)
        for (int x = r.x; x < r.x + r.cx; x++)
            if (s.at(x, y) == colour)
                return true;
    return false;
}

// Keys sent with no delay at all are taken as keys typed slowly are: Alt+T
// moves the focus to the target (its text selected) before the letters
// that follow find their window.
class TypeAhead : public X11Test, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(TypeAhead, TypedTargetIsTheAnswersTarget)
{
    Event dlg = startOptions(kInput);
    ASSERT_FALSE(dlg.empty());
    // One xdotool command for all the keys: nothing between them but the delay.
    ASSERT_EQ(server.xdotool({"key", "--delay", GetParam(), "alt+t", "C", "colon", "backslash", "T", "Y", "P", "E", "D",
                              "Return"}),
              0);
    ASSERT_TRUE(waitForExit("TXOS2INS")) << "the dialog did not end";
    EXPECT_EQ(Machine::readFile(machine->drive('C') / "out.txt"), answer("C:\\TYPED", 5));
}

INSTANTIATE_TEST_SUITE_P(X11, TypeAhead, ::testing::Values("0", "150"),
                         [](const auto& info) { return std::string("delay") + info.param; });

// Alt+Down drops the adapter list below its field, as far down as the
// template's extent; Down and Enter choose the next adapter and close it.
TEST_F(X11Test, AdapterListOpensBelowItsFieldAndTakesTheKeys)
{
    Event dlg = startOptions(kThreeAdapters);
    ASSERT_FALSE(dlg.empty());
    auto inList = dialogPoint(dlg, 108, 98, 82, 30);  // the lower part of the list's extent
    auto lastRow = dialogPoint(dlg, 108, 99, 82, 2);  // just inside its bottom edge
    auto below = dialogPoint(dlg, 108, 94, 82, 2);    // below the extent
    Shot before = server.shot();
    ASSERT_NE(before.at(inList.first, inList.second), 0xFFFFFFu) << "closed, the controls below show";
    ASSERT_EQ(server.xdotool({"key", "--delay", "0", "alt+u", "alt+Down"}), 0);
    Shot open;
    ASSERT_TRUE(waitForScreen([&](const Shot& sh) { return sh.at(inList.first, inList.second) == 0xFFFFFF; }, &open))
        << "the list did not open";
    keepScreenshot("list-open");
    EXPECT_EQ(open.at(lastRow.first, lastRow.second), 0xFFFFFFu) << "the list reaches the template's extent";
    EXPECT_EQ(open.at(below.first, below.second), before.at(below.first, below.second)) << "and no further";
    // The selected adapter, light on dark, in the list.
    XRect list{dialogPoint(dlg, 108, 98, 0, 0).first, dialogPoint(dlg, 0, 150, 0, 0).second,
               int(82 * unitX(dlg)), int(44 * unitY(dlg))};
    EXPECT_TRUE(anyPel(open, list, 0x000080)) << "the selected entry is highlighted";
    ASSERT_EQ(server.xdotool({"key", "--delay", "0", "Down", "Return"}), 0);
    Shot closed;
    EXPECT_TRUE(waitForScreen(
        [&](const Shot& sh) { return sh.at(inList.first, inList.second) == before.at(inList.first, inList.second); },
        &closed))
        << "the list did not close";
    click(dialogPoint(dlg, 23, 7, 70, 14)); // Begin Install
    ASSERT_TRUE(waitForExit("TXOS2INS"));
    EXPECT_EQ(Machine::readFile(machine->drive('C') / "out.txt"), answer("C:\\DSPAPP", 5, "Coralwave", 2));
}

// Esc closes only the list: the Enter after it is Begin Install, and the
// adapter is the one proposed.
TEST_F(X11Test, EscClosesOnlyTheAdapterList)
{
    Event dlg = startOptions(kThreeAdapters);
    ASSERT_FALSE(dlg.empty());
    ASSERT_EQ(server.xdotool({"key", "--delay", "0", "alt+u", "alt+Down", "Escape", "Return"}), 0);
    ASSERT_TRUE(waitForExit("TXOS2INS"));
    EXPECT_EQ(Machine::readFile(machine->drive('C') / "out.txt"), answer("C:\\DSPAPP", 5, "Reefdeck", 1));
}

// A click on the list's button opens it; a click on an entry chooses it.
TEST_F(X11Test, AdapterChosenWithTheMouse)
{
    Event dlg = startOptions(kThreeAdapters);
    ASSERT_FALSE(dlg.empty());
    double uy = unitY(dlg);
    // The field is a line (8 units) and 6 pels high at the top of the
    // 56-unit extent; its button is as wide as the field is high.
    int lineH = int(8 * uy + 0.5), fieldH = lineH + 6;
    auto top = dialogPoint(dlg, 190, 154, 0, 0);
    std::pair<int, int> button{top.first - fieldH / 2, top.second + fieldH / 2};
    click(button);
    auto firstRow = std::make_pair(top.first - int(60 * unitX(dlg)), top.second + fieldH + 1 + lineH / 2);
    Shot open;
    ASSERT_TRUE(waitForScreen([&](const Shot& sh) { return sh.at(firstRow.first, firstRow.second + lineH) != 0xCCCCCC; },
                              &open))
        << "the list did not open";
    click(firstRow); // Harborline
    click(dialogPoint(dlg, 23, 7, 70, 14)); // Begin Install
    ASSERT_TRUE(waitForExit("TXOS2INS"));
    EXPECT_EQ(Machine::readFile(machine->drive('C') / "out.txt"), answer("C:\\DSPAPP", 5, "Harborline", 0));
}

// A click puts the cursor in the target's text; Shift+End selects from
// there to the end (shown light on dark), and what is typed replaces it.
TEST_F(X11Test, ShiftEndAfterAClickSelectsToTheEndAndTypingReplacesIt)
{
    Event dlg = startOptions(kInput);
    ASSERT_FALSE(dlg.empty());
    auto field = dialogPoint(dlg, 17, 28, 245, 9);
    int left = (int)num(dlg, "x") + kFrame + int(17 * unitX(dlg));
    click({left + 30, field.second});
    Shot before = server.shot();
    XRect fieldRect{left, field.second - 8, int(245 * unitX(dlg)), 16};
    ASSERT_FALSE(anyPel(before, fieldRect, 0x000080)) << "nothing selected yet";
    ASSERT_EQ(server.xdotool({"key", "shift+End"}), 0);
    Shot selected;
    ASSERT_TRUE(waitForScreen([&](const Shot& sh) { return anyPel(sh, fieldRect, 0x000080); }, &selected))
        << "no selection shown";
    keepScreenshot("selection");
    ASSERT_EQ(server.xdotool({"type", "NEW"}), 0);
    ASSERT_EQ(server.xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(waitForExit("TXOS2INS"));
    std::string out = Machine::readFile(machine->drive('C') / "out.txt");
    ASSERT_EQ(out.rfind("OK\r\nA:\\\r\n", 0), 0u) << "[" << out << "]";
    std::string target = out.substr(9, out.find("\r\n", 9) - 9); // after "OK" and "A:\"
    ASSERT_GT(target.size(), 3u) << out;
    std::string kept = target.substr(0, target.size() - 3);
    EXPECT_EQ(target.substr(kept.size()), "NEW") << target;
    EXPECT_FALSE(kept.empty()) << "the click was past the first character";
    EXPECT_LT(kept.size(), std::string("C:\\DSPAPP").size()) << target;
    EXPECT_EQ(std::string("C:\\DSPAPP").rfind(kept, 0), 0u) << target;
}

// A message box dragged by its title bar ends where it was let go: on the
// screen and in the journal (window move).
TEST_F(X11Test, MessageBoxDraggedByItsTitleBarEndsWhereItWasDragged)
{
    Event dlg = startOptions("A:\\\n\nHarborline;*Reefdeck\n5\n31\n"); // no target
    ASSERT_FALSE(dlg.empty());
    click(dialogPoint(dlg, 23, 7, 70, 14)); // Begin Install: the target message
    Event box = waitForShow("TXOS2INS", "class", "msgbox");
    ASSERT_FALSE(box.empty());
    XRect r = onScreen(box);
    Shot s;
    // Near the title bar's right end, where no title text is.
    ASSERT_TRUE(waitForScreen([&](const Shot& sh) { return sh.at(r.x + r.cx - 10, r.y + 12) == 0x000080; }, &s))
        << "the box's title bar is not shown";
    const int dx = -150, dy = 120; // left and down on the screen
    int gx = r.x + r.cx / 2, gy = r.y + 12;
    std::vector<std::string> drag{"mousemove", std::to_string(gx), std::to_string(gy), "mousedown", "1"};
    for (int i = 1; i <= 6; i++)
        drag.insert(drag.end(), {"mousemove", std::to_string(gx + dx * i / 6), std::to_string(gy + dy * i / 6)});
    drag.insert(drag.end(), {"mouseup", "1"});
    ASSERT_EQ(server.xdotool(drag), 0);
    Event moved;
    ASSERT_TRUE(machine->waitFor(
        [&](const Event& e) {
            if (e.at("event") != "window" || e.at("action") != "move" || e.at("handle") != box.at("handle"))
                return false;
            moved = e;
            return true;
        },
        std::chrono::seconds(10)))
        << "no move in the journal";
    EXPECT_EQ(num(moved, "x"), num(box, "x") + dx);
    EXPECT_EQ(num(moved, "y"), num(box, "y") - dy);
    XRect there{r.x + dx, r.y + dy, r.cx, r.cy};
    EXPECT_TRUE(waitUntil([&] {
        for (const qmtest::XTopWindow& w : server.topWindows())
            if (w.resClass == "TXOS2INS" && w.viewable && w.rect == there)
                return true;
        return false;
    })) << "the X window is not where the box was dragged";
    EXPECT_TRUE(waitForScreen([&](const Shot& sh) { return sh.at(there.x + there.cx - 10, there.y + 12) == 0x000080; },
                              &s))
        << "the box is not painted where it went";
    keepScreenshot("moved-box");
    ASSERT_EQ(server.xdotool({"key", "Return"}), 0); // OK on the box
    ASSERT_TRUE(machine->waitFor([](const Event& e) { return e.at("event") == "msgbox"; }, std::chrono::seconds(10)));
    ASSERT_EQ(server.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(waitForExit("TXOS2INS"));
}

// Ctrl+Insert puts the selection on the screen's CLIPBOARD; Shift+Insert
// takes what another program put there.
TEST_F(X11Test, ClipboardIsTheScreensClipboard)
{
    Event dlg = startOptions(kInput);
    ASSERT_FALSE(dlg.empty());
    ASSERT_EQ(server.xdotool({"key", "--delay", "0", "alt+s", "ctrl+Insert"}), 0);
    EXPECT_TRUE(waitUntil([&] { return server.clipboardText() == "A:\\"; }))
        << "the copied source is not on the clipboard: [" << server.clipboardText() << "]";
    {
        qmtest::ClipboardOwner other(server.display(), "C:\\PASTED");
        ASSERT_TRUE(other.owning());
        ASSERT_EQ(server.xdotool({"key", "--delay", "0", "alt+t", "shift+Insert", "Return"}), 0);
        ASSERT_TRUE(waitForExit("TXOS2INS"));
    }
    EXPECT_EQ(Machine::readFile(machine->drive('C') / "out.txt"), answer("C:\\PASTED", 5));
}

// Over the program's windows the pointer is PM's arrow.
TEST_F(X11Test, PointerIsTheArrow)
{
    std::vector<uint32_t> arrow = server.fontCursorImage(XC_left_ptr, XRect{0, 0, 40, 40});
    if (arrow.empty())
        GTEST_SKIP() << "no XFixes: the pointer's image cannot be read";
    Event dlg = startOptions(kInput);
    ASSERT_FALSE(dlg.empty());
    XRect r = onScreen(dlg);
    ASSERT_EQ(server.xdotool({"mousemove", std::to_string(r.x + r.cx / 2), std::to_string(r.y + r.cy / 2)}), 0);
    EXPECT_TRUE(waitUntil([&] { return server.pointerImage() == arrow; }));
    ASSERT_EQ(server.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(waitForExit("TXOS2INS"));
}

// ---- the launcher's windows ----

// The screen PM programs see is the X screen, whatever its size.
class LogoOnScreen : public X11Test, public ::testing::WithParamInterface<const char*>
{
  protected:
    std::string screenSize() const override { return GetParam(); }
};

TEST_P(LogoOnScreen, CentredAndClicksActivateTheWindows)
{
    // The deleter cannot start the engine, so nothing dismisses the logo;
    // the deleter's own message box is answered by the input script.
    machine = std::make_unique<Machine>(
        "[faults]\nDosStartSession C:\\TEMP\\~INS0463.~MP = 2\nDosStartSession C:\\TEMP\\~INS0463.EXE = 2\n");
    fs::path exe = machine->install("QM20SET.EXE", 'A');
    machine->writeFile(machine->drive('A') / "SETUP.INS", "# nothing to do\n");
    machine->writeFile(machine->drive('A') / "setup.lgo", "#background=0,0,128\r\n#text=255,255,0\r\n"
                                                          "<Helv,28>Tarix\r\nModem\r\n#raised\r\n");
    machine->writeFile(machine->root() / "input.txt", "msgbox: press 1\n");
    auto vars = env();
    vars["OS2HOST_INPUT"] = (machine->root() / "input.txt").string();
    spawn(exe, {}, machine->drive('A'), vars);
    Event logo = waitForShow("QM20SET", "template", "7501");
    ASSERT_FALSE(logo.empty());
    Event main = waitForShow("QM20SET", "class", "QuillmateSetup");
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(machine->waitForExit("QM20DEL", std::chrono::seconds(15)));

    // The logo in the middle of the X screen, all of it navy and yellow text;
    // the launcher's 1 x 1 window in the bottom left corner.
    XRect r = onScreen(logo);
    EXPECT_EQ(r.x, (server.width() - r.cx) / 2);
    EXPECT_NEAR(r.y, (server.height() - r.cy) / 2, 1);
    Shot s;
    ASSERT_TRUE(waitForScreen(
        [&](const Shot& sh) {
            return XServer::paintedBox(sh, server.rootColour()) ==
                   XRect{0, r.y, r.x + r.cx, server.height() - r.y};
        },
        &s))
        << "only the logo and the 1 x 1 window are on the screen";
    keepScreenshot("logo");
    std::map<uint32_t, int> count;
    for (int y = r.y; y < r.y + r.cy; y++)
        for (int x = r.x; x < r.x + r.cx; x++)
            count[s.at(x, y)]++;
    EXPECT_GT(count[0x000080], r.cx * r.cy / 2) << "background";
    EXPECT_GT(count[0xFFFF00], 20) << "text";
    EXPECT_NE(s.at(0, server.height() - 1), server.rootColour()) << "the 1 x 1 window";
    EXPECT_EQ(s.at(1, server.height() - 1), server.rootColour());
    EXPECT_EQ(s.at(0, server.height() - 2), server.rootColour());

    int launcherWindows = 0;
    for (const qmtest::XTopWindow& w : server.topWindows())
        if (w.resClass == "QM20SET" && w.viewable)
        {
            launcherWindows++;
            EXPECT_TRUE(w.overrideRedirect) << "no window-manager decoration";
            EXPECT_TRUE(w.rect == r || w.rect == (XRect{0, server.height() - 1, 1, 1}))
                << w.rect.x << "," << w.rect.y << " " << w.rect.cx << "x" << w.rect.cy;
        }
    EXPECT_EQ(launcherWindows, 2);

    // A click on the 1 x 1 window activates it, one on the logo the logo.
    auto activated = [&](const Event& w) {
        return [&, handle = w.at("handle")](const Event& e) {
            return e.at("event") == "window" && e.at("action") == "activate" && e.at("handle") == handle &&
                   num(e, "time") > num(main, "time");
        };
    };
    click({0, server.height() - 1});
    EXPECT_TRUE(machine->waitFor(activated(main), std::chrono::seconds(5)));
    click({r.x + r.cx / 2, r.y + r.cy / 2});
    EXPECT_TRUE(machine->waitFor(activated(logo), std::chrono::seconds(5)));
}

INSTANTIATE_TEST_SUITE_P(X11, LogoOnScreen, ::testing::Values("1024x768", "800x600"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(X11Test, BroadcastEndsTheLogoWhileItIsOnTheScreen)
{
    // The whole chain: the engine dismisses the logo with a sent broadcast,
    // which the launcher takes while it waits on the X connection too.
    fs::path exe = machine->install("QM20SET.EXE", 'A');
    machine->writeFile(machine->drive('A') / "SETUP.INS", "# nothing to do\n");
    machine->writeFile(machine->drive('A') / "setup.lgo", "#background=0,128,0\r\nTarix\r\n");
    spawn(exe, {}, machine->drive('A'), env("20"));
    Event logo = waitForShow("QM20SET", "template", "7501");
    ASSERT_FALSE(logo.empty());
    ASSERT_TRUE(machine->waitForExit("QM20SET", std::chrono::seconds(20)));
    auto b = machine->events("broadcast", "QM20INST");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(b[0].at("receivers"), "0");
    bool destroyed = false;
    for (const Event& e : machine->events("window", "QM20SET"))
        destroyed |= e.at("action") == "destroy" && e.at("handle") == logo.at("handle");
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(machine->events("exit", "QM20SET").at(0).at("code"), "0");
    ASSERT_TRUE(waitUntil([&] {
        for (const qmtest::XTopWindow& w : server.topWindows())
            if (w.resClass == "QM20SET")
                return false;
        return true;
    })) << "the launcher's windows are gone from the server";
}

// While the logo works on the engine's sent broadcast (it waits out its
// minimum time) the pointer over it is the hourglass; afterwards the arrow.
TEST_F(X11Test, PointerIsTheHourglassWhileTheLogoWorksOnASentMessage)
{
    std::vector<uint32_t> arrow = server.fontCursorImage(XC_left_ptr, XRect{0, 0, 40, 40});
    std::vector<uint32_t> hourglass = server.fontCursorImage(XC_watch, XRect{0, 0, 40, 40});
    if (arrow.empty())
        GTEST_SKIP() << "no XFixes: the pointer's image cannot be read";
    ASSERT_NE(arrow, hourglass);
    ASSERT_EQ(server.xdotool({"mousemove", std::to_string(server.width() / 2), std::to_string(server.height() / 2)}),
              0);
    fs::path exe = machine->install("QM20SET.EXE", 'A');
    machine->writeFile(machine->drive('A') / "SETUP.INS", "# nothing to do\n");
    machine->writeFile(machine->drive('A') / "setup.lgo", "#background=0,128,0\r\nTarix\r\n");
    // A clock at a quarter of real speed makes the logo's minimum time 8 real
    // seconds, so the engine's broadcast comes while it lasts even on a
    // loaded machine, where starting the deleter and the engine on the X
    // server can take seconds.
    spawn(exe, {}, machine->drive('A'), env("0.25"));
    Event logo = waitForShow("QM20SET", "template", "7501");
    ASSERT_FALSE(logo.empty());
    EXPECT_TRUE(waitUntil([&] { return server.pointerImage() == hourglass; }, std::chrono::seconds(15)))
        << "the hourglass while the logo waits in the sent message";
    // The logo is gone with its wait; the launcher's own 1 x 1 window has the arrow.
    ASSERT_TRUE(machine->waitFor(
        [&](const Event& e) {
            return e.at("event") == "window" && e.at("action") == "destroy" && e.at("handle") == logo.at("handle");
        },
        std::chrono::seconds(15)));
    ASSERT_EQ(server.xdotool({"mousemove", "0", std::to_string(server.height() - 1)}), 0);
    EXPECT_TRUE(waitUntil([&] { return server.pointerImage() == arrow; }, std::chrono::seconds(5)));
    // The launcher would end at its first timer tick (60 s at this clock);
    // the test's end stops it.
}

} // namespace

// ---- no X server ----

TEST(X11Fallback, UnreachableDisplayIsSaidOnceAndTheRunIsHeadless)
{
    // A display number that nothing serves.
    int n = 3900;
    while (n < 4000 && fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        n++;
    Machine m;
    m.writeFile(m.drive('C') / "in.txt", kInput);
    m.writeFile(m.root() / "input.txt", "dialog 1: check 2001; press 1\n");
    fs::path exe = m.install("TXOS2INS.EXE", 'C');
    fs::path err = m.root() / "stderr.txt";
    int rc = m.run("/bin/sh", {"-c", "exec \"$0\" \"$@\" 2>\"$ERR\"", exe.string(), "GetOptions", "in.txt", "out.txt"},
                   m.drive('C'),
                   {{"OS2HOST_DISPLAY", "x11"},
                    {"DISPLAY", ":" + std::to_string(n)},
                    {"ERR", err.string()},
                    {"OS2HOST_INPUT", (m.root() / "input.txt").string()}},
                   std::chrono::seconds(20));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Machine::readFile(m.drive('C') / "out.txt"), answer("C:\\DSPAPP", 7));
    std::string said = Machine::readFile(err);
    size_t first = said.find("cannot open the X display");
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("cannot open the X display", first + 1), std::string::npos) << said;
    EXPECT_NE(said.find(":" + std::to_string(n)), std::string::npos) << said;
}

// ---- what one window receives, call by call ----

namespace
{
class ProbeWindow : public X11Test
{
  protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        fs::path exe = machine->install("X11PROBE.EXE", 'C');
        out = machine->root() / "probe.txt";
        auto vars = env();
        vars["OUT"] = out.string();
        vars["OS2HOST_CODEPAGE"] = codePage();
        spawn("/bin/sh", {"-c", "exec \"$0\" >\"$OUT\"", exe.string()}, machine->drive('C'), vars);
        ASSERT_TRUE(waitUntil([&] { return !lines().empty(); })) << "the probe did not paint";
        ASSERT_EQ(lines()[0], "ready");
        Shot s;
        // Its frame is at (100, 200) in PM's coordinates, 300 x 150.
        ASSERT_TRUE(waitForScreen(
            [&](const Shot& sh) {
                return XServer::paintedBox(sh, server.rootColour()) == XRect{100, server.height() - 350, 300, 150};
            },
            &s));
        seen = 1;
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> v;
        std::ifstream f(out);
        std::string l;
        while (std::getline(f, l))
            v.push_back(l);
        return v;
    }

    // The next `n` lines the probe prints.
    std::vector<std::string> next(size_t n)
    {
        std::vector<std::string> all;
        waitUntil([&] { return (all = lines()).size() >= seen + n; }, std::chrono::seconds(5));
        std::vector<std::string> v(all.begin() + (long)std::min(seen, all.size()), all.end());
        seen = all.size();
        return v;
    }

    virtual std::string codePage() const { return "437"; }

    XRect probeOnScreen() const
    {
        for (const qmtest::XTopWindow& w : server.topWindows())
            if (w.resClass == "X11PROBE" && w.viewable)
                return w.rect;
        return XRect{};
    }

    fs::path out;
    size_t seen = 0;
};

class ProbeWindow850 : public ProbeWindow
{
  protected:
    std::string codePage() const override { return "850"; }
};

TEST_F(ProbeWindow, ClicksArriveInTheClientsCoordinates)
{
    // The client lies inside a one-pel border: client (10, 20) is screen
    // (111, 221) in PM's coordinates, which X counts from the top.
    int h = server.height();
    click({111, h - 1 - 221});
    EXPECT_EQ(next(2), (std::vector<std::string>{"down 10 20", "up 10 20"}));
    click({100, h - 1 - 200}); // the frame's border: not the client's
    click({100 + 1 + 297, h - 1 - (200 + 1 + 147)}); // the client's top right pel
    EXPECT_EQ(next(2), (std::vector<std::string>{"down 297 147", "up 297 147"}));
}

TEST_F(ProbeWindow, KeysBecomeCharactersAndVirtualKeys)
{
    // Flags: C character, V virtual key, S shift, T ctrl, U key up, P was down.
    struct Case
    {
        const char* keys;
        std::vector<std::string> messages;
    } cases[] = {
        {"a", {"char C 97 0", "char CUP 97 0"}},
        {"Return", {"char CV 13 8", "char CVUP 13 8"}},
        {"Escape", {"char CV 27 15", "char CVUP 27 15"}},
        {"space", {"char CV 32 16", "char CVUP 32 16"}},
        {"Tab", {"char CV 9 6", "char CVUP 9 6"}},
        {"BackSpace", {"char CV 8 5", "char CVUP 8 5"}},
        {"Delete", {"char V 0 27", "char VUP 0 27"}},
        {"Home", {"char V 0 20", "char VUP 0 20"}},
        {"End", {"char V 0 19", "char VUP 0 19"}},
        {"Left", {"char V 0 21", "char VUP 0 21"}},
        {"Up", {"char V 0 22", "char VUP 0 22"}},
        {"Right", {"char V 0 23", "char VUP 0 23"}},
        {"Down", {"char V 0 24", "char VUP 0 24"}},
        // xdotool lets go of the modifier first: the key then comes up
        // as it is without it.
        {"shift+Tab", {"char V 0 9", "char VS 0 7", "char VSUP 0 9", "char CVUP 9 6"}},
        {"shift+x", {"char V 0 9", "char CS 88 0", "char VSUP 0 9", "char CUP 120 0"}},
        {"ctrl+a", {"char V 0 10", "char CT 97 0", "char VTUP 0 10", "char CUP 97 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys);
        ASSERT_EQ(server.xdotool({"key", c.keys}), 0);
        EXPECT_EQ(next(c.messages.size()), c.messages);
    }
}
// The keyboard's characters in the process's code page: e acute is 130 in
// 437 and 850; o slash only 850 has (155), so in 437 it gives no message.
TEST_F(ProbeWindow, CharactersInCodePage437)
{
    ASSERT_EQ(server.xdotool({"key", "eacute"}), 0);
    EXPECT_EQ(next(2), (std::vector<std::string>{"char C 130 0", "char CUP 130 0"}));
    ASSERT_EQ(server.xdotool({"key", "oslash", "b"}), 0);
    EXPECT_EQ(next(2), (std::vector<std::string>{"char C 98 0", "char CUP 98 0"}));
}

// xdotool types a character no key has on a key code it lends for a moment;
// the release may be read after the code means nothing again.
TEST_F(ProbeWindow, KeyComesUpAsItWentDownOnALentCode)
{
    unsigned code = server.lendKeyCode(XK_eacute);
    if (!code)
        GTEST_SKIP() << "no free key code or no XTest";
    server.fakeKey(code, true);
    EXPECT_EQ(next(1), (std::vector<std::string>{"char C 130 0"}));
    server.returnKeyCode(code);
    server.fakeKey(code, false);
    EXPECT_EQ(next(1), (std::vector<std::string>{"char CUP 130 0"}));
}

TEST_F(ProbeWindow850, CharactersInCodePage850)
{
    // One key at a time: xdotool lends both the same spare key code, so a
    // release read after the next remapping would name the next character.
    ASSERT_EQ(server.xdotool({"key", "eacute"}), 0);
    EXPECT_EQ(next(2), (std::vector<std::string>{"char C 130 0", "char CUP 130 0"}));
    ASSERT_EQ(server.xdotool({"key", "oslash"}), 0);
    EXPECT_EQ(next(2), (std::vector<std::string>{"char C 155 0", "char CUP 155 0"}));
}

// PM moves, sizes, hides and shows the window: so does the X server.
TEST_F(ProbeWindow, MovedSizedHiddenAndShownAgain)
{
    int h = server.height();
    EXPECT_EQ(probeOnScreen(), (XRect{100, h - 350, 300, 150}));
    ASSERT_EQ(server.xdotool({"key", "alt+m"}), 0);
    Shot s;
    XRect moved{150, h - 350, 200, 100}; // PM y 250 + 100 = 350 from the bottom
    EXPECT_TRUE(waitUntil([&] { return probeOnScreen() == moved; }));
    EXPECT_TRUE(waitForScreen([&](const Shot& sh) { return XServer::paintedBox(sh, server.rootColour()) == moved; },
                              &s))
        << "painted at " << XServer::paintedBox(s, server.rootColour()).x << ","
        << XServer::paintedBox(s, server.rootColour()).y;
    keepScreenshot("moved");
    ASSERT_EQ(server.xdotool({"key", "alt+h"}), 0);
    EXPECT_TRUE(waitUntil([&] { return probeOnScreen() == XRect{}; }, std::chrono::seconds(1)))
        << "hidden: not viewable";
    EXPECT_TRUE(waitUntil([&] { return probeOnScreen() == moved; }, std::chrono::seconds(5))) << "shown again";
    EXPECT_TRUE(waitForScreen([&](const Shot& sh) { return XServer::paintedBox(sh, server.rootColour()) == moved; },
                              &s));
}
} // namespace
