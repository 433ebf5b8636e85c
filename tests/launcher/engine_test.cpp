// The engine QM20INST run on its own against a stand-in install tool: what
// it broadcasts, which steps of its script it runs, what it keeps from the
// answers, what it copies, and where it stops.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>

#include "machine_harness.h"

namespace fs = std::filesystem;
using qmtest::Event;
using qmtest::Machine;

namespace
{
class EngineTest : public ::testing::Test
{
  protected:
    // Runs the engine from C:\TEMP with A:\SETUP.INS holding `script`, in
    // code page `codePage`; -f names A:\`scriptName`.
    int runScript(const std::string& script, const std::string& scriptName = "SETUP.INS",
                  const std::string& codePage = "437")
    {
        machine.writeFile(machine.drive('A') / "SETUP.INS", script);
        machine.install("qm_fake_tool", 'A', "", "TXOS2INS.EXE");
        fs::path engine = machine.install("QM20INST.EXE", 'C', "TEMP", "~INS0463.~MP");
        return machine.run(engine, {"-fA:\\" + scriptName, "-c", "-xC:\\TEMP\\"}, engine.parent_path(),
                           {{"OS2HOST_CLOCK_SCALE", "20"}, {"OS2HOST_CODEPAGE", codePage}});
    }
    std::string toolLog() { return Machine::readFile(machine.drive('C') / "TOOLLOG.TXT"); }
    std::vector<std::string> boxes()
    {
        std::vector<std::string> texts;
        for (Event& e : machine.events("msgbox", "QM20INST"))
            texts.push_back(e["title"] + ": " + e["text"]);
        return texts;
    }
    std::vector<std::string> tempFiles()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(machine.drive('C') / "TEMP"))
            names.push_back(e.path().filename().string());
        return names;
    }

    Machine machine;
};

const char kInstall[] = "# the products the user picks decide the steps\r\n"
                        "RUN GetOptions KEEP SOURCE TARGET PRODUCTS ADAPTER\r\n"
                        "    %SCRIPTDIR%\r\n"
                        "    ANSWER\r\n"
                        "    OK\r\n"
                        "    A:\\\r\n"
                        "    C:\\TARIX\r\n"
                        "    5\r\n"
                        "    Reef deck\r\n"
                        "END\r\n"
                        "MKDIR %TARGET%\r\n"
                        "RUN InstallFaxDD WHEN PRODUCTS HAS 4\r\n"
                        "    fax on %ADAPTER% in %TARGET% (100%%)\r\n"
                        "END\r\n"
                        "RUN InstallTamDD WHEN PRODUCTS HAS 8\r\n"
                        "    tam\r\n"
                        "END\r\n"
                        "COPY %SOURCE% %TARGET% PROD1.DLL PROD2.HLP WHEN PRODUCTS HAS 1\r\n"
                        "COPY %SOURCE% %TARGET% WINAPP.EXE WHEN PRODUCTS HAS 16\r\n"
                        "RUN CreateObjects KEEP NOTHING\r\n"
                        "    \"%TARGET%\"\r\n"
                        "END\r\n";

TEST_F(EngineTest, RunsTheStepsThatTheAnswersAskFor)
{
    machine.writeFile(machine.drive('A') / "PROD1.DLL", std::string("\x7f" "ELF\0\1\2", 7));
    machine.writeFile(machine.drive('A') / "PROD2.HLP", "help text\r\n");
    machine.writeFile(machine.drive('A') / "WINAPP.EXE", "not wanted");
    EXPECT_EQ(runScript(kInstall), 0);
    EXPECT_EQ(toolLog(), "GetOptions A:\\|ANSWER|OK|A:\\|C:\\TARIX|5|Reef deck\r\n"
                         "InstallFaxDD fax on Reef deck in C:\\TARIX (100%)\r\n"
                         "CreateObjects \"C:\\TARIX\"\r\n");
    fs::path target = machine.drive('C') / "TARIX";
    EXPECT_EQ(Machine::readFile(target / "PROD1.DLL"), std::string("\x7f" "ELF\0\1\2", 7));
    EXPECT_EQ(Machine::readFile(target / "PROD2.HLP"), "help text\r\n");
    EXPECT_FALSE(fs::exists(target / "WINAPP.EXE"));
    EXPECT_TRUE(boxes().empty());
    // each step ran the tool from the script's directory with its two files
    auto sessions = machine.events("exec", "QM20INST");
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0]["program"], "A:\\TXOS2INS.EXE");
    EXPECT_EQ(sessions[0]["inputs"], "GetOptions C:\\TEMP\\~INS0263.~MP C:\\TEMP\\~INS0264.~MP");
    EXPECT_EQ(sessions[1]["inputs"], "InstallFaxDD C:\\TEMP\\~INS0263.~MP C:\\TEMP\\~INS0264.~MP");
    // the logo is sent away first, once
    auto b = machine.events("broadcast", "QM20INST");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0]["msg"], "4597");
    EXPECT_EQ(b[0]["flags"], "9");
    EXPECT_LT(std::stol(b[0]["time"]), std::stol(sessions[0]["time"]));
    // nothing of the steps is left in the working directory
    EXPECT_EQ(tempFiles(), std::vector<std::string>{"~INS0463.~MP"});
}

struct StopCase
{
    const char* name;
    std::string answer; // what the stand-in answers GetOptions
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class EngineStopTest : public EngineTest, public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(EngineStopTest, LaterStepsDoNotRun)
{
    machine.writeFile(machine.drive('A') / "PROD1.DLL", "x");
    std::string script = "RUN GetOptions KEEP SOURCE TARGET PRODUCTS\n    ANSWER\n" + GetParam().answer +
                         "END\nRUN InstallFaxDD\n    fax\nEND\nCOPY A:\\ C:\\ PROD1.DLL\n";
    EXPECT_EQ(runScript(script), 3) << "stopped by a step";
    EXPECT_EQ(toolLog().find("InstallFaxDD"), std::string::npos);
    EXPECT_FALSE(fs::exists(machine.drive('C') / "PROD1.DLL"));
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(tempFiles(), std::vector<std::string>{"~INS0463.~MP"});
}

INSTANTIATE_TEST_SUITE_P(Answers, EngineStopTest,
                         ::testing::Values(StopCase{"Cancel", "    CANCEL\n"}, StopCase{"NoAnswerFile", ""},
                                           StopCase{"SomethingElse", "    MAYBE\n"}),
                         [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

struct BadScript
{
    const char* name;
    std::string script;
    std::string box;
};
void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }

class EngineScriptErrorTest : public EngineTest, public ::testing::WithParamInterface<BadScript>
{
};

TEST_P(EngineScriptErrorTest, IsReportedWithItsLine)
{
    EXPECT_EQ(runScript(GetParam().script), 4) << "failed";
    EXPECT_EQ(boxes(), std::vector<std::string>{"Installation Error: " + GetParam().box});
    EXPECT_EQ(toolLog(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, EngineScriptErrorTest,
    ::testing::Values(
        BadScript{"UnknownStatement", "# fine\n\nDANCE now\n",
                  "Unknown statement in the installation script:\n    A:\\SETUP.INS line 3"},
        BadScript{"UnknownValue", "SET A 1\nRUN Step\n    %B%\nEND\n",
                  "Unknown value named in the installation script:\n    A:\\SETUP.INS line 3"},
        BadScript{"RunWithoutEnd", "RUN Step\n    line\n",
                  "RUN without END in the installation script:\n    A:\\SETUP.INS line 2"},
        BadScript{"BadCondition", "SET P 4\nRUN Step WHEN P 4\nEND\n",
                  "Expected WHEN name HAS bits in the installation script:\n    A:\\SETUP.INS line 2"},
        BadScript{"UnclosedPercent", "RUN Step\n    100%\nEND\n",
                  "Unclosed % in the installation script:\n    A:\\SETUP.INS line 2"},
        BadScript{"UnclosedQuote", "# fine\nSET FROM \"A:\\SRC DIR\nRUN Step\n    x\nEND\n",
                  "Unclosed quote in the installation script:\n    A:\\SETUP.INS line 2"},
        BadScript{"QuoteOpenAtTheEnd", "RUN Step KEEP A\"\nEND\n",
                  "Unclosed quote in the installation script:\n    A:\\SETUP.INS line 1"},
        BadScript{"MissingProductFile", "COPY A:\\ C:\\ NONE.DLL\n",
                  "Unable to open a product file:\n    A:\\NONE.DLL"},
        BadScript{"CopyWithoutFiles", "COPY A:\\ C:\\\n",
                  "COPY needs a source folder, a target folder and file names in the installation "
                  "script:\n    A:\\SETUP.INS line 1"}),
    [](const ::testing::TestParamInfo<BadScript>& i) { return std::string(i.param.name); });

// A line that does not fit is refused where it stands, and nothing after
// it runs: neither its own tail nor the lines that follow.
struct LongLineCase
{
    const char* name;
    std::string script;
    std::string box; // empty: no box, the script runs
};
void PrintTo(const LongLineCase& c, std::ostream* os) { *os << c.name; }

class EngineLongLineTest : public EngineTest, public ::testing::WithParamInterface<LongLineCase>
{
};

TEST_P(EngineLongLineTest, IsRefusedAndNothingAfterItRuns)
{
    EXPECT_EQ(runScript(GetParam().script), GetParam().box.empty() ? 0 : 4);
    if (GetParam().box.empty()) {
        EXPECT_EQ(boxes(), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_directory(machine.drive('C') / "LAST"));
    } else {
        EXPECT_EQ(boxes(), std::vector<std::string>{"Installation Error: " + GetParam().box});
        EXPECT_FALSE(fs::exists(machine.drive('C') / "LAST"));
        EXPECT_EQ(toolLog(), "");
    }
    EXPECT_FALSE(fs::exists(machine.drive('C') / "EVIL"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, EngineLongLineTest,
    ::testing::Values(
        LongLineCase{"CommentWithATail", "#" + std::string(510, '-') + "MKDIR C:\\EVIL\nMKDIR C:\\LAST\n",
                     "Line too long in the installation script:\n    A:\\SETUP.INS line 1"},
        LongLineCase{"StatementOnTheThirdLine",
                     "# fine\r\n\r\nSET A " + std::string(520, 'v') + "\r\nMKDIR C:\\LAST\r\n",
                     "Line too long in the installation script:\n    A:\\SETUP.INS line 3"},
        LongLineCase{"InputLine",
                     "RUN Step\n    ok\n    " + std::string(600, 'i') + "MKDIR C:\\EVIL\nEND\nMKDIR C:\\LAST\n",
                     "Line too long in the installation script:\n    A:\\SETUP.INS line 3"},
        LongLineCase{"FullLineFits", "#" + std::string(510, '-') + "\r\nMKDIR C:\\LAST\r\n", ""},
        LongLineCase{"FullLastLineFits", "MKDIR C:\\LAST\n#" + std::string(510, '-'), ""}),
    [](const ::testing::TestParamInfo<LongLineCase>& i) { return std::string(i.param.name); });

// A FIFO where a product file should be is reported at once, never waited on.
TEST_F(EngineTest, AFifoAsAProductFileIsReportedAtOnce)
{
    ASSERT_EQ(mkfifo((machine.drive('A') / "PROD1.DLL").c_str(), 0644), 0);
    EXPECT_EQ(runScript("COPY A:\\ C:\\ PROD1.DLL\n"), 4);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Installation Error: Unable to open a product file:\n    A:\\PROD1.DLL"});
    EXPECT_FALSE(fs::exists(machine.drive('C') / "PROD1.DLL"));
}

// A product file that does not fit where the user's own file of that name
// is: the copy fails and the user's file stays as it was.
TEST_F(EngineTest, ACopyThatFailsLeavesTheUsersFile)
{
    std::ofstream(machine.file(), std::ios::app) << "[drive C]\nfree = 600000\n";
    machine.writeFile(machine.drive('A') / "PROD1.DLL", std::string(700000, 'p'));
    machine.writeFile(machine.drive('C') / "TARIX" / "PROD1.DLL", "the user's own");
    EXPECT_EQ(runScript("COPY A:\\ C:\\TARIX PROD1.DLL\n"), 4);
    EXPECT_EQ(boxes(),
              std::vector<std::string>{"Installation Error: Unable to copy a product file:\n    C:\\TARIX\\PROD1.DLL"});
    EXPECT_EQ(Machine::readFile(machine.drive('C') / "TARIX" / "PROD1.DLL"), "the user's own");
    EXPECT_EQ(Machine::filesIn(machine.drive('C') / "TARIX"), std::vector<std::string>{"PROD1.DLL"});
}

// A target that is a second name of a file outside the drive: the product
// file takes the name, and the file outside stays as it was.
TEST_F(EngineTest, ACopyOntoAFileWithASecondNameLeavesTheOtherAlone)
{
    machine.writeFile(machine.root() / "outside" / "victim.txt", "victim");
    fs::create_directories(machine.drive('C') / "TARIX");
    fs::create_hard_link(machine.root() / "outside" / "victim.txt", machine.drive('C') / "TARIX" / "README.TXT");
    machine.writeFile(machine.drive('A') / "README.TXT", "read me");
    EXPECT_EQ(runScript("COPY A:\\ C:\\TARIX README.TXT\n"), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{});
    EXPECT_EQ(Machine::readFile(machine.drive('C') / "TARIX" / "README.TXT"), "read me");
    EXPECT_EQ(Machine::readFile(machine.root() / "outside" / "victim.txt"), "victim");
}

// Values are passed whole: a folder with blanks stays one folder wherever
// it is put in.
TEST_F(EngineTest, ValuesWithBlanksStayWhole)
{
    machine.writeFile(machine.drive('A') / "PROD1.DLL", "one");
    machine.writeFile(machine.drive('A') / "SRC DIR" / "PROD 2.HLP", "two");
    EXPECT_EQ(runScript("RUN GetOptions KEEP SOURCE TARGET PRODUCTS\r\n"
                        "    ANSWER\r\n    OK\r\n    A:\\\r\n    C:\\MY TARIX\r\n    1\r\n"
                        "END\r\n"
                        "MKDIR %TARGET%\r\n"
                        "COPY %SOURCE% %TARGET% PROD1.DLL WHEN PRODUCTS HAS 1\r\n"
                        "SET FROM \"A:\\SRC DIR\"\r\n"
                        "SET NAME \"PROD 2.HLP\"\r\n"
                        "COPY %FROM% %TARGET% %NAME%\r\n"
                        "MKDIR \"%TARGET%\\SUB DIR\"\r\n"
                        "RUN CreateObjects\r\n    %TARGET%\\TXMWPS.DLL\r\nEND\r\n"),
              0);
    EXPECT_EQ(boxes(), std::vector<std::string>{});
    fs::path target = machine.drive('C') / "MY TARIX";
    EXPECT_EQ(Machine::readFile(target / "PROD1.DLL"), "one");
    EXPECT_EQ(Machine::readFile(target / "PROD 2.HLP"), "two");
    EXPECT_TRUE(fs::is_directory(target / "SUB DIR"));
    EXPECT_EQ(toolLog(), "GetOptions ANSWER|OK|A:\\|C:\\MY TARIX|1\r\nCreateObjects C:\\MY TARIX\\TXMWPS.DLL\r\n");
}

// A value the tool answers that is longer than a value may be is refused
// with its own message, not kept cut.
TEST_F(EngineTest, AnsweredValueTooLongIsRefused)
{
    std::string longValue = "C:\\" + std::string(280, 'T');
    EXPECT_EQ(runScript("RUN GetOptions KEEP SOURCE TARGET\n    ANSWER\n    OK\n    A:\\\n    " + longValue +
                        "\nEND\nMKDIR C:\\LAST\n"),
              4);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Installation Error: A value answered by the install tool is too "
                                                "long:\n    C:\\TEMP\\~INS0264.~MP line 3"});
    EXPECT_FALSE(fs::exists(machine.drive('C') / "LAST"));
}

// In a double-byte code page a character's second byte may be 0x5C, the
// backslash: the engine takes such a character whole wherever it takes a
// path apart or puts one together. (0x83 0x5C is one character of 932.)
TEST_F(EngineTest, DoubleByteCharactersAreNeverCutAtTheirSecondByte)
{
    const std::string kanji = "\x83\x5C";
    machine.writeFile(machine.drive('A') / "PROD1.DLL", "one");
    std::string script = "RUN GetOptions KEEP SOURCE TARGET\r\n"
                         "    ANSWER\r\n    OK\r\n    A:\\\r\n    C:\\" + kanji + "\r\n"
                         "END\r\n"
                         "MKDIR %TARGET%\r\n"
                         "MKDIR \"%TARGET%\\" + kanji + " SUB\"\r\n"
                         "COPY %SOURCE% %TARGET% PROD1.DLL\r\n";
    // The script's own name holds such a character: its folder is A:\.
    machine.writeFile(machine.drive('A') / (kanji + ".INS"), script);
    EXPECT_EQ(runScript(script, kanji + ".INS", "932"), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{});
    auto sessions = machine.events("exec", "QM20INST");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]["program"], "A:\\TXOS2INS.EXE");
    fs::path target = machine.drive('C') / kanji;
    EXPECT_EQ(Machine::readFile(target / "PROD1.DLL"), "one");
    EXPECT_TRUE(fs::is_directory(target / (kanji + " SUB")));
    EXPECT_FALSE(fs::exists(machine.drive('C') / (kanji + "PROD1.DLL")));
}

TEST_F(EngineTest, MissingScriptIsReported)
{
    EXPECT_EQ(runScript("", "NONE.INS"), 4);
    EXPECT_EQ(boxes(), std::vector<std::string>{
                           "Installation Error: Unable to open the installation script:\n    A:\\NONE.INS"});
}
} // namespace

// ---- The deleter on its own ------------------------------------------------------

namespace
{
const char kStartError[] = "Setup was unable to start up the installation program. Error 301.";
const char kEndedEarly[] = "The installation program ended before the installation was complete. Error 302.";

// Runs the deleter as C:\TEMP\~INS0363.~MP with `args`, next to the payload
// (`engine`, a program of the build, as the engine file, else a stub) and
// a file of another's.
void runDeleter(const Machine& machine, const std::vector<std::string>& args, const std::string& engine = "")
{
    fs::path del = machine.install("QM20DEL.EXE", 'C', "TEMP", "~INS0363.~MP");
    for (const char* f : {"~INS0463.~MP", "~INS0463.EXE", "~INS0163.~MP", "OTHER.TXT"})
        machine.writeFile(del.parent_path() / f, "x");
    if (!engine.empty())
        machine.install(engine, 'C', "TEMP", "~INS0463.~MP");
    EXPECT_EQ(machine.run(del, args, del.parent_path(), {{"OS2HOST_CLOCK_SCALE", "20"}}), 0);
}

// The start failed: the deleter says so and removes the payload, and nothing else.
void expectFailedStart(const Machine& machine)
{
    auto box = machine.events("msgbox", "QM20DEL");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0]["text"], kStartError);
    EXPECT_EQ(box[0]["title"], "Setup Initialization Error");
    EXPECT_EQ(box[0]["style"], "16448");
    EXPECT_EQ(Machine::filesIn(machine.drive('C') / "TEMP"), std::vector<std::string>{"OTHER.TXT"});
}

class DeleterTest : public ::testing::Test
{
  protected:
    // Every start the deleter makes fails, so it ends at once.
    Machine machine{"[faults]\nDosStartSession = 2\n"};
};

struct DeleterCase
{
    const char* name;
    std::vector<std::string> args;
    std::string program, inputs;
};
void PrintTo(const DeleterCase& c, std::ostream* os) { *os << c.name; }

class DeleterStartTest : public DeleterTest, public ::testing::WithParamInterface<DeleterCase>
{
};

TEST_P(DeleterStartTest, StartsTheEngineAndRemovesThePayload)
{
    const DeleterCase& c = GetParam();
    runDeleter(machine, c.args);
    // an independent PM session titled with the program's path
    auto s = machine.events("session", "QM20DEL");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]["program"], c.program);
    EXPECT_EQ(s[0]["title"], c.program);
    EXPECT_EQ(s[0]["inputs"], c.inputs);
    EXPECT_EQ(s[0]["type"], "3");
    EXPECT_EQ(s[0]["related"], "0");
    EXPECT_EQ(s[0]["rc"], "2");
    expectFailedStart(machine);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, DeleterStartTest,
    ::testing::Values(
        DeleterCase{"Engine", {"-fA:\\SETUP.INS", "-cx", "-xC:\\TEMP\\"}, "C:\\TEMP\\~INS0463.~MP",
                    "-fA:\\SETUP.INS -cx -xC:\\TEMP\\ "},
        DeleterCase{"NoArguments", {}, "C:\\TEMP\\~INS0463.~MP", ""},
        DeleterCase{"EngineExe", {"-E", "-fA:\\SETUP.INS", "-c"}, "C:\\TEMP\\~INS0463.EXE",
                    "-E -fA:\\SETUP.INS -c "},
        DeleterCase{"EngineExeSlash", {"/e", "-c"}, "C:\\TEMP\\~INS0463.EXE", "/e -c "},
        DeleterCase{"DashEInsideAWord", {"-fA:\\X-E.INS"}, "C:\\TEMP\\~INS0463.~MP", "-fA:\\X-E.INS "},
        DeleterCase{"QuotedProgram", {"-fA:\\S.INS", "-e\"C:\\ALT\\P.EXE\"", "-xC:\\TEMP\\"}, "C:\\ALT\\P.EXE",
                    "C:\\TEMP\\~INS0463.EXE -fA:\\S.INS   -xC:\\TEMP\\"}),
    [](const ::testing::TestParamInfo<DeleterCase>& i) { return std::string(i.param.name); });

// Without its pipe the deleter could not tell when the engine has ended:
// it starts nothing, not even an engine that is there to start.
TEST(DeleterWithoutPipe, IsAFailedStart)
{
    Machine machine("[faults]\nDosCreatePipe = 8\n");
    machine.writeFile(machine.drive('A') / "SETUP.INS", "MKDIR C:\\RAN\n");
    runDeleter(machine, {"-fA:\\SETUP.INS", "-c", "-xC:\\TEMP\\"}, "QM20INST.EXE");
    EXPECT_TRUE(machine.events("start", "QM20INST").empty());
    EXPECT_FALSE(fs::exists(machine.drive('C') / "RAN"));
    expectFailedStart(machine);
}
} // namespace

// ---- The deleter and how the engine ended ------------------------------------

namespace
{
// The payload in C:\TEMP, the script and the stand-in install tool on A:,
// and the deleter started on it as the launcher starts it.
class DeleterWatchTest : public ::testing::Test
{
  protected:
    void start(const std::string& engine, const std::string& script,
               const std::vector<std::string>& args = {"-fA:\\SETUP.INS", "-c", "-xC:\\TEMP\\"})
    {
        fs::path del = machine.install("QM20DEL.EXE", 'C', "TEMP", "~INS0363.~MP");
        machine.install(engine, 'C', "TEMP", "~INS0463.~MP");
        machine.install("qm_fake_tool", 'A', "", "TXOS2INS.EXE");
        machine.writeFile(machine.drive('A') / "SETUP.INS", script);
        deleter = machine.spawn(del, args, del.parent_path(), {{"OS2HOST_CLOCK_SCALE", "20"}});
    }
    // The pid of `module` once it has started; 0 when it does not.
    int started(const std::string& module)
    {
        std::string pid;
        machine.waitFor([&](const Event& e) {
            if (e.at("event") != "start" || e.at("module") != module)
                return false;
            pid = e.at("pid");
            return true;
        });
        return pid.empty() ? 0 : std::stoi(pid);
    }
    std::vector<std::string> deleterBoxes()
    {
        std::vector<std::string> texts;
        for (Event& e : machine.events("msgbox", "QM20DEL"))
            texts.push_back(e["title"] + ": " + e["text"] + " (" + e["style"] + ")");
        return texts;
    }
    void expectPayloadGone()
    {
        for (const char* f : {"~INS0363.~MP", "~INS0463.~MP", "~INS0463.EXE"})
            EXPECT_FALSE(fs::exists(machine.drive('C') / "TEMP" / f)) << f;
    }
    // A tool left hanging goes with the test, and so does the deleter.
    void TearDown() override
    {
        if (tool > 0)
            kill(tool, SIGKILL);
        Machine::stop(deleter);
    }

    Machine machine;
    int deleter = 0;
    int tool = 0;
};

const std::string kEndedEarlyBox = std::string("Setup Initialization Error: ") + kEndedEarly + " (16448)";

struct EngineEnd
{
    const char* name;
    std::string script;
    int signal; // sent to the engine while the install tool runs; 0: it ends by itself
    bool reported;
};
void PrintTo(const EngineEnd& c, std::ostream* os) { *os << c.name; }

class DeleterEngineEndTest : public DeleterWatchTest, public ::testing::WithParamInterface<EngineEnd>
{
};

TEST_P(DeleterEngineEndTest, AnEngineThatDidNotTellIsReported)
{
    const EngineEnd& c = GetParam();
    start("QM20INST.EXE", c.script);
    if (c.signal) {
        int engine = started("QM20INST");
        tool = started("TXOS2INS");
        ASSERT_GT(engine, 0);
        ASSERT_GT(tool, 0);
        kill(engine, c.signal);
    }
    ASSERT_TRUE(machine.waitForExit("QM20DEL"));
    EXPECT_EQ(deleterBoxes(), c.reported ? std::vector<std::string>{kEndedEarlyBox} : std::vector<std::string>{});
    if (c.signal) // the tool the engine ran holds nothing the deleter waits for
        EXPECT_TRUE(machine.events("exit", "TXOS2INS").empty()) << "the tool is still running";
    else
        EXPECT_EQ(machine.events("exit", "QM20INST").size(), 1u);
    expectPayloadGone();
    // The engine ran in a session of its own, titled with its path.
    EXPECT_TRUE(machine.events("exec", "QM20DEL").empty());
    auto s = machine.events("session", "QM20DEL");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]["title"], "C:\\TEMP\\~INS0463.~MP");
    EXPECT_EQ(s[0]["program"], "C:\\TEMP\\~INS0463.~MP");
    EXPECT_EQ(s[0]["inputs"], "-fA:\\SETUP.INS -c -xC:\\TEMP\\ ");
    EXPECT_EQ(s[0]["rc"], "0");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DeleterEngineEndTest,
    ::testing::Values(EngineEnd{"Finished", "MKDIR C:\\DONE\n", 0, false},
                      EngineEnd{"Stopped", "RUN GetOptions\n    ANSWER\n    CANCEL\nEND\n", 0, false},
                      EngineEnd{"Failed", "DANCE now\n", 0, false},
                      EngineEnd{"KilledMidRun", "RUN GetOptions\n    HANG\nEND\n", SIGKILL, true},
                      EngineEnd{"CrashedMidRun", "RUN GetOptions\n    HANG\nEND\n", SIGSEGV, true}),
    [](const ::testing::TestParamInfo<EngineEnd>& i) { return std::string(i.param.name); });

// What counts is the engine's word, not its exit code: a stand-in that ends
// with 0 without telling has not finished the installation.
TEST_F(DeleterWatchTest, AnEngineEndingWithoutAWordIsReported)
{
    // Without arguments: the stand-in ends at once when it is given any.
    start("qm_fake_engine", "", {});
    ASSERT_GT(started("QM20INST"), 0);
    machine.writeFile(machine.drive('C') / "TEMP" / "STOP", "");
    ASSERT_TRUE(machine.waitForExit("QM20DEL"));
    EXPECT_EQ(machine.events("exit", "QM20INST").at(0)["code"], "0");
    EXPECT_EQ(deleterBoxes(), std::vector<std::string>{kEndedEarlyBox});
    expectPayloadGone();
}

// A program named with -e says nothing to the deleter: its end is all the
// deleter waits for, whatever its exit code, and no box follows.
TEST_F(DeleterWatchTest, AnotherProgramIsWaitedForWithoutABox)
{
    machine.install("qm_fake_engine", 'C', "OTHER", "PROG.EXE");
    start("qm_fake_engine", "", {"-fA:\\SETUP.INS", "-e\"C:\\OTHER\\PROG.EXE\"", "-c", "-xC:\\TEMP\\"});
    ASSERT_TRUE(machine.waitForExit("QM20DEL"));
    EXPECT_EQ(deleterBoxes(), std::vector<std::string>{});
    expectPayloadGone();
    EXPECT_TRUE(fs::exists(machine.drive('C') / "OTHER" / "PROG.EXE"));
    auto ended = machine.events("exit", "QM20INST");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0]["code"], "2");
    EXPECT_LE(std::stol(ended[0]["time"]), std::stol(machine.events("exit", "QM20DEL").at(0)["time"]));
    auto s = machine.events("session", "QM20DEL");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]["title"], "C:\\OTHER\\PROG.EXE");
    EXPECT_EQ(s[0]["program"], "C:\\OTHER\\PROG.EXE");
}
} // namespace
