// Runs the built QM20SET.EXE on temporary machines and checks what it did
// through the journal and the drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "machine_harness.h"

namespace fs = std::filesystem;
using qmtest::Event;
using qmtest::Machine;

namespace
{
const char kTitle[] = "Setup Initialization Error";
const char kMsg101[] = "Setup is unable to find a hard disk location to store temporary files.Make at least "
                       "500KB free disk space available and then try the installation again.Error 101.";
const char kMsg104[] =
    "Setup is unable to run an intermediate file needed to proceed with the installation. Error 104.";
const char kMsg105[] =
    "Setup is unable to run an intermediate file needed to proceed with the installation. Error 105.";
const char kMsg106[] =
    "Setup is unable to run an intermediate file needed to proceed with the installation. Error 106.";

// Where the launcher is started: A:\ holding QM20SET.EXE and, unless told
// otherwise, SETUP.INS (an empty script: the engine ends at once).
struct Launch
{
    std::vector<std::string> args;
    std::map<std::string, std::string> env{{"TEMP", "C:\\TEMP"}};
    bool script = true;
    std::map<std::string, std::string> disk{}; // more files on A:, by name
    std::string program = "QM20SET.EXE";       // the build's launcher that becomes A:\QM20SET.EXE
};

class LauncherTest : public ::testing::Test
{
  protected:
    void start(const std::string& ini, const Launch& l = Launch())
    {
        machine = std::make_unique<Machine>(ini);
        exe = machine->install(l.program, 'A', "", "QM20SET.EXE");
        if (l.script)
            machine->writeFile(machine->drive('A') / "SETUP.INS", "# nothing to do\n");
        for (const auto& [name, bytes] : l.disk)
            machine->writeFile(machine->drive('A') / name, bytes);
        std::map<std::string, std::string> env = l.env;
        env.emplace("OS2HOST_CLOCK_SCALE", "200");
        exitCode = machine->run(exe, l.args, machine->drive('A'), env);
    }

    void TearDown() override
    {
        // the programs it started end by themselves; wait, so none outlives the test
        if (!machine)
            return;
        auto s = machine->events("session", "QM20SET");
        if (!s.empty() && s[0]["rc"] == "0" && s[0]["program"].find("~INS0363.~MP") != std::string::npos)
            machine->waitForExit("QM20DEL", std::chrono::seconds(40));
    }

    Event onlySession()
    {
        auto s = machine->events("session", "QM20SET");
        EXPECT_EQ(s.size(), 1u);
        return s.empty() ? Event() : s[0];
    }

    std::unique_ptr<Machine> machine;
    fs::path exe;
    int exitCode = -2;
};

// The deleter's start of the engine is made to fail, so that the run ends
// quickly; the files are kept where the deleter would remove them.
std::string keepPayload(const std::string& dir)
{
    return "[faults]\nDosStartSession " + dir + "~INS0463.~MP = 2\nDosStartSession " + dir +
           "~INS0463.EXE = 2\nDosDelete " + dir + "~INS0363.~MP = 5\nDosDelete " + dir +
           "~INS0463.~MP = 5\nDosDelete " + dir + "~INS0463.EXE = 5\n";
}
std::string quickDeleter(const std::string& dir)
{
    return "[faults]\nDosStartSession " + dir + "~INS0463.~MP = 2\nDosStartSession " + dir +
           "~INS0463.EXE = 2\n";
}
} // namespace

TEST_F(LauncherTest, NoArgumentsStartsTheDeleterFromTemp)
{
    start(keepPayload("C:\\TEMP\\"));
    EXPECT_EQ(exitCode, 0);
    Event s = onlySession();
    EXPECT_EQ(s["title"], "QMDEL");
    EXPECT_EQ(s["program"], "C:\\TEMP\\~INS0363.~MP ");
    EXPECT_EQ(s["inputs"], " -fA:\\SETUP.INS -cx -xC:\\TEMP\\");
    EXPECT_EQ(s["type"], "3");
    EXPECT_EQ(s["related"], "0");
    EXPECT_EQ(s["rc"], "0");
    auto exits = machine->events("exit", "QM20SET");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0]["code"], "0");
    EXPECT_TRUE(machine->events("msgbox", "QM20SET").empty());

    // the payload files hold exactly the programs that were packed
    ASSERT_TRUE(machine->waitForExit("QM20DEL"));
    fs::path temp = machine->drive('C') / "TEMP";
    EXPECT_EQ(Machine::filesIn(temp), (std::vector<std::string>{"~INS0363.~MP", "~INS0463.~MP"}));
    EXPECT_TRUE(Machine::readFile(temp / "~INS0363.~MP") ==
                Machine::readFile(qmtest::builtProgram("QM20DEL.EXE")));
    EXPECT_TRUE(Machine::readFile(temp / "~INS0463.~MP") ==
                Machine::readFile(qmtest::builtProgram("QM20INST.EXE")));
}

TEST_F(LauncherTest, WholeChainRemovesThePayload)
{
    start("");
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(machine->waitForExit("QM20DEL", std::chrono::seconds(40)));
    // the deleter starts the engine with the launcher's arguments, joined,
    // in an independent PM session titled with the engine's path
    auto del = machine->events("session", "QM20DEL");
    ASSERT_EQ(del.size(), 1u);
    EXPECT_EQ(del[0]["program"], "C:\\TEMP\\~INS0463.~MP");
    EXPECT_EQ(del[0]["title"], "C:\\TEMP\\~INS0463.~MP");
    EXPECT_EQ(del[0]["inputs"], "-fA:\\SETUP.INS -cx -xC:\\TEMP\\ ");
    EXPECT_EQ(del[0]["type"], "3");
    EXPECT_EQ(del[0]["related"], "0");
    EXPECT_EQ(del[0]["rc"], "0");
    // the engine dismisses the logo with a sent broadcast to the frames
    auto b = machine->events("broadcast", "QM20INST");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0]["msg"], "4597");
    EXPECT_EQ(b[0]["flags"], "9");
    for (const char* m : {"QM20SET", "QM20DEL", "QM20INST"})
    {
        auto e = machine->events("exit", m);
        ASSERT_EQ(e.size(), 1u) << m;
        EXPECT_EQ(e[0]["code"], "0") << m;
    }
    EXPECT_TRUE(Machine::filesIn(machine->drive('C') / "TEMP").empty());
}

TEST_F(LauncherTest, EngineOptionWritesTheExeAndTheDeleterStartsIt)
{
    Launch l;
    l.args = {"-e"};
    start(keepPayload("C:\\TEMP\\"), l);
    Event s = onlySession();
    EXPECT_EQ(s["program"], "C:\\TEMP\\~INS0363.~MP ");
    EXPECT_EQ(s["inputs"], "-e  -fA:\\SETUP.INS -cx -xC:\\TEMP\\");
    ASSERT_TRUE(machine->waitForExit("QM20DEL"));
    EXPECT_EQ(Machine::filesIn(machine->drive('C') / "TEMP"),
              (std::vector<std::string>{"~INS0363.~MP", "~INS0463.EXE"}));
    auto del = machine->events("session", "QM20DEL");
    ASSERT_EQ(del.size(), 1u);
    EXPECT_EQ(del[0]["program"], "C:\\TEMP\\~INS0463.EXE");
    EXPECT_EQ(del[0]["inputs"], "-e -fA:\\SETUP.INS -cx -xC:\\TEMP\\ ");
    // the engine could not be started: the deleter says so
    auto box = machine->events("msgbox", "QM20DEL");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0]["text"], "Setup was unable to start up the installation program. Error 301.");
    EXPECT_EQ(box[0]["title"], kTitle);
    EXPECT_EQ(box[0]["style"], "16448");
}

TEST_F(LauncherTest, DeleterRemovesThePayloadAfterAFailedEngineStart)
{
    start(quickDeleter("C:\\TEMP\\"));
    ASSERT_TRUE(machine->waitForExit("QM20DEL"));
    EXPECT_EQ(machine->events("msgbox", "QM20DEL").size(), 1u);
    EXPECT_TRUE(Machine::filesIn(machine->drive('C') / "TEMP").empty());
}

TEST_F(LauncherTest, SilentRunEndsAtTheFirstTick)
{
    Launch l;
    l.args = {"-s"};
    start(quickDeleter("C:\\TEMP\\"), l);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(onlySession()["inputs"], "-s  -fA:\\SETUP.INS -c -xC:\\TEMP\\");
    auto timers = machine->events("timer", "QM20SET");
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[0]["action"], "start");
    EXPECT_EQ(timers[0]["id"], "3000");
    EXPECT_EQ(timers[0]["period"], "15000");
    EXPECT_EQ(timers[1]["action"], "tick");
    auto exits = machine->events("exit", "QM20SET");
    ASSERT_EQ(exits.size(), 1u);
    long started = std::stol(timers[0]["time"]);
    long ended = std::stol(exits[0]["time"]);
    // The count above says it ended at the first tick; a loaded machine
    // may be slow to end after it, so only the lower bound is timed.
    EXPECT_GE(ended - started, 15000);
}

TEST_F(LauncherTest, LogoNeverDismissedEndsAtTheTwelfthTick)
{
    start(quickDeleter("C:\\TEMP\\"));
    EXPECT_EQ(exitCode, 0);
    auto timers = machine->events("timer", "QM20SET");
    ASSERT_EQ(timers.size(), 13u);
    EXPECT_EQ(timers[0]["action"], "start");
    for (size_t i = 1; i < timers.size(); i++)
        EXPECT_EQ(timers[i]["action"], "tick");
    auto exits = machine->events("exit", "QM20SET");
    ASSERT_EQ(exits.size(), 1u);
    long elapsed = std::stol(exits[0]["time"]) - std::stol(timers[0]["time"]);
    EXPECT_GE(elapsed, 180000); // the count above says which tick
}

// A message with its insert shortened so that the whole fits the 299
// characters of the message buffer, the template's ending included.
std::string Shortened(const std::string& head, const std::string& insert, const std::string& tail)
{
    return head + insert.substr(0, std::min(insert.size(), 299 - head.size() - tail.size())) + tail;
}

struct ErrorCase
{
    const char* name;
    std::string ini;
    std::vector<std::string> args;
    bool script;
    std::vector<std::string> texts; // the boxes, in order
    std::vector<std::string> leftInTemp;
    bool windowMade;
    const char* program = "QM20SET.EXE"; // of the build
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class LauncherErrorTest : public LauncherTest, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(LauncherErrorTest, ShowsItsMessageAndEnds)
{
    const ErrorCase& c = GetParam();
    Launch l;
    l.args = c.args;
    l.script = c.script;
    l.program = c.program;
    start(c.ini, l);
    EXPECT_EQ(exitCode, 0);
    auto exits = machine->events("exit", "QM20SET");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0]["code"], "0");
    auto boxes = machine->events("msgbox", "QM20SET");
    ASSERT_EQ(boxes.size(), c.texts.size());
    for (size_t i = 0; i < boxes.size(); i++)
    {
        EXPECT_EQ(boxes[i]["text"], c.texts[i]);
        EXPECT_EQ(boxes[i]["title"], kTitle);
        EXPECT_EQ(boxes[i]["style"], "16448");
        EXPECT_EQ(boxes[i]["id"], "0");
        EXPECT_EQ(boxes[i]["parent"], "1");
        EXPECT_EQ(boxes[i]["owner"], "1");
    }
    EXPECT_EQ(Machine::filesIn(machine->drive('C') / "TEMP"), c.leftInTemp);
    EXPECT_EQ(Machine::filesIn(machine->drive('C')), (std::vector<std::string>{"TEMP"}));
    if (c.leftInTemp == std::vector<std::string>{"~INS0363.~MP"})
    {
        EXPECT_TRUE(Machine::readFile(machine->drive('C') / "TEMP" / "~INS0363.~MP") ==
                    Machine::readFile(qmtest::builtProgram("QM20DEL.EXE")))
            << "the deleter file that stays is the whole deleter";
    }
    for (Event& s : machine->events("session", "QM20SET"))
        EXPECT_NE(s["rc"], "0") << "nothing was started";
    // message boxes are windows too: only other windows count
    std::set<std::string> boxHandles;
    auto windows = machine->events("window", "QM20SET");
    for (Event& w : windows)
        if (w["class"] == "msgbox")
            boxHandles.insert(w["handle"]);
    bool window = false;
    for (Event& w : windows)
        window = window || !boxHandles.count(w["handle"]);
    EXPECT_EQ(window, c.windowMade);
    // no timer is left running: the launcher ended at once
    for (Event& t : machine->events("timer", "QM20SET"))
        EXPECT_NE(t["action"], "tick");
}

INSTANTIATE_TEST_SUITE_P(
    Errors, LauncherErrorTest,
    ::testing::Values(
        ErrorCase{"E101_NoDriveHasRoom", "[drive C]\nfree = 500000\n", {}, true, {kMsg101}, {}, true},
        ErrorCase{"E104_EngineFileCannotBeCreated",
                  "[faults]\nDosOpen C:\\TEMP\\~INS0463.~MP = 5\n",
                  {},
                  true,
                  {kMsg104},
                  {"~INS0363.~MP"},
                  true},
        ErrorCase{"E105_SessionDoesNotStart", "[faults]\nDosStartSession = 1041\n", {}, true, {kMsg105}, {},
                  true},
        ErrorCase{"E106_DeleterFileCannotBeCreated",
                  "[faults]\nDosOpen C:\\TEMP\\~INS0363.~MP = 5\n",
                  {},
                  true,
                  {kMsg106},
                  {},
                  true},
        ErrorCase{"E106_ChunkWriteFails", "[faults]\nDosWrite = 112\n", {}, true, {kMsg106}, {}, true},
        // A disk whose payload has a bit flipped where the decoder cannot
        // see it: the file written does not have its group's check value.
        ErrorCase{"E106_DeleterDamagedUnseen", "", {}, true, {kMsg106}, {}, true, "QM20SETD.EXE"},
        ErrorCase{"E104_EngineDamagedUnseen", "", {}, true, {kMsg104}, {"~INS0363.~MP"}, true, "QM20SETE.EXE"},
        ErrorCase{"E107_NoScript",
                  "",
                  {},
                  false,
                  {"Setup is unable to locate the script file <A:\\SETUP.INS/INSTALL.INS> which is needed "
                   "to complete the installation. Error 107."},
                  {},
                  false},
        ErrorCase{"E107_GivenScriptMissing",
                  "",
                  {"-fA:\\OTHER.INS"},
                  true,
                  {"Setup is unable to locate the script file <A:\\OTHER.INS> which is needed to complete "
                   "the installation. Error 107."},
                  {},
                  false},
        ErrorCase{"E110_ThenE107",
                  "",
                  {"-f\"A:\\NO", "SUCH.INS"},
                  true,
                  {"Setup was started with a command line argument that contained an incomplete parameter "
                   "quote '\"A:\\NO SUCH.INS '. Error 110.",
                   "Setup is unable to locate the script file <A:\\NO SUCH.INS > which is needed to complete "
                   "the installation. Error 107."},
                  {},
                  false},
        // An unclosed quote before 250 characters: both inserts are too long
        // for the message, and both boxes still end with their error number.
        ErrorCase{"E110_ThenE107_LongTextsKeepTheirEnding",
                  "",
                  {"-f\"A:\\" + std::string(250, 'Z')},
                  true,
                  {Shortened("Setup was started with a command line argument that contained an incomplete "
                             "parameter quote '",
                             "\"A:\\" + std::string(250, 'Z') + " ", "'. Error 110."),
                   Shortened("Setup is unable to locate the script file <", "A:\\" + std::string(250, 'Z') + " ",
                             "> which is needed to complete the installation. Error 107.")},
                  {},
                  false}),
    [](const ::testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// ---- Choice of the temporary directory ---------------------------------------

struct TempCase
{
    const char* name;
    std::string ini;                        // drives and their settings
    std::map<std::string, std::string> env; // TEMP, TMP
    std::vector<std::string> dirs;          // host folders to create, relative to the machine
    std::string chosen;                     // the working directory, as the session names it
};
void PrintTo(const TempCase& c, std::ostream* os) { *os << c.name; }

class TempDirTest : public LauncherTest, public ::testing::WithParamInterface<TempCase>
{
};

TEST_P(TempDirTest, ChoosesTheFirstQualifyingCandidate)
{
    const TempCase& c = GetParam();
    machine = std::make_unique<Machine>(c.ini + quickDeleter(c.chosen));
    for (const std::string& d : c.dirs)
        fs::create_directories(machine->root() / d);
    exe = machine->install("QM20SET.EXE", 'A');
    machine->writeFile(machine->drive('A') / "SETUP.INS", "# nothing\n");
    std::map<std::string, std::string> env = c.env;
    env["OS2HOST_CLOCK_SCALE"] = "200";
    EXPECT_EQ(machine->run(exe, {}, machine->drive('A'), env), 0);
    EXPECT_TRUE(machine->events("msgbox", "QM20SET").empty());
    Event s = onlySession();
    EXPECT_EQ(s["program"], c.chosen + "~INS0363.~MP ");
    EXPECT_EQ(s["inputs"], " -fA:\\SETUP.INS -cx -x" + c.chosen);
    // the probe file is gone again wherever it was tried
    for (const auto& e : fs::recursive_directory_iterator(machine->root()))
        EXPECT_NE(e.path().filename().string(), "~INS0563.~MP");
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, TempDirTest,
    ::testing::Values(
        TempCase{"TempWithOneByteMore", "[drive C]\nfree = 500001\n", {{"TEMP", "C:\\TEMP"}}, {}, "C:\\TEMP\\"},
        TempCase{"TempValueKeptAsWritten", "", {{"TEMP", "c:\\temp"}}, {}, "c:\\temp\\"},
        TempCase{"TempWithExactly500000", "[drives]\nD = d\n[drive C]\nfree = 500000\n",
                 {{"TEMP", "C:\\TEMP"}}, {"d"}, "d:\\"},
        TempCase{"ReadOnlyTemp", "[drives]\nE = e\n[drive E]\nreadonly = yes\n", {{"TEMP", "E:\\"}}, {"e"},
                 "c:\\"},
        TempCase{"MissingTempDoesNotTryTmp", "", {{"TEMP", "C:\\MISSING"}, {"TMP", "C:\\TMPDIR"}},
                 {"c/TMPDIR"}, "c:\\"},
        TempCase{"TmpWhenNoTemp", "", {{"TMP", "C:\\TMPDIR"}}, {"c/TMPDIR"}, "C:\\TMPDIR\\"},
        TempCase{"CNowhere", "", {}, {"c/NOWHERE"}, "C:\\NOWHERE\\"},
        TempCase{"DNowhereWhenNoCNowhere", "[drives]\nD = d\n", {}, {"d/NOWHERE"}, "D:\\NOWHERE\\"},
        TempCase{"FullCNowhereSkipsDNowhere", "[drives]\nD = d\n[drive C]\nfree = 1000\n", {},
                 {"c/NOWHERE", "d/NOWHERE"}, "d:\\"},
        TempCase{"DriveScanLowerCaseRoot", "", {}, {}, "c:\\"}),
    [](const ::testing::TestParamInfo<TempCase>& i) { return std::string(i.param.name); });

// TEMP names a folder whose one double-byte character ends in the byte of a
// backslash (code page 932): the folder is used as it is named.
TEST_F(LauncherTest, DoubleByteTempIsUsedAsNamed)
{
    const std::string kanji = "\x83\x5C";
    machine = std::make_unique<Machine>(keepPayload("C:\\" + kanji + "\\"));
    fs::create_directories(machine->drive('C') / kanji);
    exe = machine->install("QM20SET.EXE", 'A');
    machine->writeFile(machine->drive('A') / "SETUP.INS", "# nothing\n");
    EXPECT_EQ(machine->run(exe, {}, machine->drive('A'),
                           {{"TEMP", "C:\\" + kanji}, {"OS2HOST_CODEPAGE", "932"}, {"OS2HOST_CLOCK_SCALE", "200"}}),
              0);
    EXPECT_TRUE(machine->events("msgbox", "QM20SET").empty());
    // The journal writes the lead byte 0x83 as the character U+0083.
    Event s = onlySession();
    EXPECT_EQ(s["program"], "C:\\\xC2\x83\\\\~INS0363.~MP ");
    EXPECT_TRUE(machine->waitForExit("QM20DEL", std::chrono::seconds(40)));
    EXPECT_EQ(Machine::filesIn(machine->drive('C') / kanji),
              (std::vector<std::string>{"~INS0363.~MP", "~INS0463.~MP"}));
    EXPECT_EQ(Machine::filesIn(machine->drive('C')), (std::vector<std::string>{"TEMP", kanji}));
}

// ---- An engine that is already running -----------------------------------------

TEST_F(LauncherTest, LoadedEngineIsStartedFromItsDirectory)
{
    machine = std::make_unique<Machine>();
    fs::path fake = machine->install("qm_fake_engine", 'C', "ENGINE", "QMENGINE.EXE");
    machine->install("qm_fake_engine", 'C', "ENGINE", "~INS0463.~MP");
    int pid = machine->spawn(fake, {}, fake.parent_path(), {});
    ASSERT_TRUE(machine->waitFor([](const Event& e) {
        return e.at("event") == "start" && e.at("module") == "QM20INST";
    }));
    exe = machine->install("QM20SET.EXE", 'A');
    machine->writeFile(machine->drive('A') / "SETUP.INS", "# nothing\n");
    int code = machine->run(exe, {}, machine->drive('A'), {{"TEMP", "C:\\TEMP"}, {"OS2HOST_CLOCK_SCALE", "200"}});
    machine->writeFile(fake.parent_path() / "STOP", "");
    EXPECT_EQ(code, 0);
    Event s = onlySession();
    EXPECT_EQ(s["program"], "C:\\ENGINE\\~INS0463.~MP ");
    EXPECT_EQ(s["inputs"], " -fA:\\SETUP.INS -cx -xC:\\ENGINE\\");
    EXPECT_EQ(s["rc"], "0");
    EXPECT_TRUE(Machine::filesIn(machine->drive('C') / "TEMP").empty());
    EXPECT_EQ(Machine::filesIn(fake.parent_path()),
              (std::vector<std::string>{"QMENGINE.EXE", "STOP", "~INS0463.~MP"}));
    Machine::stop(pid);
}

// A loaded engine whose file cannot be named is no place to start from:
// the payload is written and started as if none were loaded.
TEST_F(LauncherTest, LoadedEngineWithoutAFileNameIsPassedOver)
{
    machine = std::make_unique<Machine>("[faults]\nDosQueryModuleName = 6\n");
    fs::path fake = machine->install("qm_fake_engine", 'C', "ENGINE", "QMENGINE.EXE");
    int pid = machine->spawn(fake, {}, fake.parent_path(), {});
    ASSERT_TRUE(machine->waitFor([](const Event& e) {
        return e.at("event") == "start" && e.at("module") == "QM20INST";
    }));
    exe = machine->install("QM20SET.EXE", 'A');
    machine->writeFile(machine->drive('A') / "SETUP.INS", "# nothing\n");
    int code = machine->run(exe, {"-s"}, machine->drive('A'), {{"TEMP", "C:\\TEMP"}, {"OS2HOST_CLOCK_SCALE", "200"}});
    machine->writeFile(fake.parent_path() / "STOP", "");
    EXPECT_EQ(code, 0);
    Event s = onlySession();
    EXPECT_EQ(s["program"], "C:\\TEMP\\~INS0363.~MP ");
    EXPECT_EQ(s["inputs"], "-s  -fA:\\SETUP.INS -c -xC:\\TEMP\\");
    machine->waitForExit("QM20DEL", std::chrono::seconds(40));
    Machine::stop(pid);
}

TEST_F(LauncherTest, StartedInTheBackgroundIsStarted)
{
    // 457: the session was started, though not in the foreground
    start("[faults]\nDosStartSession = 457\n", Launch{{"-s"}});
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(onlySession()["rc"], "457");
    EXPECT_TRUE(machine->events("msgbox", "QM20SET").empty());
    auto timers = machine->events("timer", "QM20SET");
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[1]["action"], "tick");
    // the files stay for the started program
    EXPECT_EQ(Machine::filesIn(machine->drive('C') / "TEMP"),
              (std::vector<std::string>{"~INS0363.~MP", "~INS0463.~MP"}));
}

TEST_F(LauncherTest, NoTimerClosesAtOnceAfterTheHandOff)
{
    start(quickDeleter("C:\\TEMP\\") + "WinStartTimer = 0\n", Launch{{"-s"}});
    EXPECT_EQ(exitCode, 0);
    Event s = onlySession();
    EXPECT_EQ(s["rc"], "0"); // the deleter runs all the same
    EXPECT_TRUE(machine->events("msgbox", "QM20SET").empty());
    for (Event& t : machine->events("timer", "QM20SET"))
        EXPECT_NE(t["action"], "tick");
    // No timer ran, so no tick ended it: it closed at once.
    EXPECT_TRUE(machine->events("timer", "QM20SET").empty());
    EXPECT_EQ(machine->events("exit", "QM20SET").size(), 1u);
}

TEST_F(LauncherTest, ArgumentsBeyondTheLineBufferAreLeftOut)
{
    // 282 characters, "-s" and their blanks fit the 299 of the joined text,
    // but the passed-on text gives "-s" up for the default script path. It is
    // the user's all the same: no logo is shown.
    std::string big(282, 'Q');
    start(quickDeleter("C:\\TEMP\\"), Launch{{big, "-s"}});
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(onlySession()["inputs"], big + "  -fA:\\SETUP.INS -c -xC:\\TEMP\\");
    for (const Event& w : machine->events("window", "QM20SET"))
        EXPECT_FALSE(w.at("action") == "show" && w.count("template")) << "a logo window was shown";
    // An argument that does not fit the joined text is not read at all.
    start(quickDeleter("C:\\TEMP\\"), Launch{{big, std::string(20, 'R'), "-s"}});
    EXPECT_EQ(onlySession()["inputs"], big + "  -fA:\\SETUP.INS -cx -xC:\\TEMP\\");
}

TEST_F(LauncherTest, EngineOptionThatGivesWayIsNotActedOn)
{
    // "-e" cannot follow 282 characters on the passed-on text: the engine is
    // written under the name the deleter, without "-e", looks for.
    std::string big(282, 'Q');
    start("", Launch{{big, "-e"}});
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(onlySession()["inputs"], big + "  -fA:\\SETUP.INS -cx -xC:\\TEMP\\");
    ASSERT_TRUE(machine->waitForExit("QM20DEL", std::chrono::seconds(40)));
    auto del = machine->events("session", "QM20DEL");
    ASSERT_EQ(del.size(), 1u);
    EXPECT_EQ(del[0]["program"], "C:\\TEMP\\~INS0463.~MP");
    EXPECT_EQ(del[0]["rc"], "0");
    EXPECT_TRUE(machine->events("msgbox").empty());
    EXPECT_EQ(machine->events("exit", "QM20INST").size(), 1u);
}

TEST_F(LauncherTest, FailingSleepsNeverTurnAWaitIntoABusyLoop)
{
    // The logo waits out its minimum time and the deleter its second after
    // the engine: each means of waiting that fails is called once, then
    // the wait goes on another way or ends.
    for (const char* faults : {"DosSleep = 5\n", "DosSleep = 5\nDosWaitEventSem = 6\n"})
    {
        SCOPED_TRACE(faults);
        Launch l;
        l.disk["setup.lgo"] = "Tarix\n";
        l.env["OS2HOST_CLOCK_SCALE"] = "20"; // the engine's request comes within the logo's time
        start(std::string("[faults]\n") + faults, l);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(onlySession()["rc"], "0");
        ASSERT_TRUE(machine->waitForExit("QM20DEL", std::chrono::seconds(40)));
        std::map<std::string, int> failed; // by module and call
        for (Event& f : machine->events("fault"))
            failed[f["module"] + " " + f["call"]]++;
        for (const auto& [call, count] : failed)
        {
            EXPECT_LE(count, 1) << call;
            EXPECT_TRUE(call.rfind("QM20SET ", 0) == 0 || call.rfind("QM20DEL ", 0) == 0) << call;
        }
        for (const char* m : {"QM20SET", "QM20DEL", "QM20INST"})
            EXPECT_EQ(machine->events("exit", m).size(), 1u) << m;
        TearDown();
    }
}

TEST_F(LauncherTest, TempTooLongForItsBufferIsPassedOver)
{
    Launch l;
    l.args = {"-s"};
    l.env = {{"TEMP", "C:\\" + std::string(280, 'T')}};
    start(quickDeleter("c:\\"), l);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(onlySession()["program"], "c:\\~INS0363.~MP ");
}
