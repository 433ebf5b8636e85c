// A whole installation from the sample disk on a temporary machine: the
// launcher, the deleter, the engine and the install tool, checked through
// the journal, the drives and the snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "machine_harness.h"

namespace fs = std::filesystem;
using qmtest::Event;
using qmtest::Machine;

namespace
{

class SampleInstall : public ::testing::Test
{
  protected:
    // Lays the sample disk out as drive A: and runs the launcher from it
    // with `input` as what the user does; waits until the deleter has ended.
    void Install(const std::string& input)
    {
        machine = std::make_unique<Machine>();
        fs::copy(SAMPLE_DISK, machine->drive('A'), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        machine->writeFile(machine->root() / "input.txt", input);
        fs::create_directories(machine->root() / "snap");
        std::map<std::string, std::string> env{{"TEMP", "C:\\TEMP"},
                                               {"OS2HOST_CLOCK_SCALE", "20"},
                                               {"OS2HOST_INPUT", (machine->root() / "input.txt").string()},
                                               {"OS2HOST_SNAPSHOTS", (machine->root() / "snap").string()}};
        ASSERT_EQ(machine->run(machine->drive('A') / "QM20SET.EXE", {}, machine->drive('A'), env,
                               std::chrono::seconds(60)),
                  0);
        ASSERT_TRUE(machine->waitForExit("QM20DEL", std::chrono::seconds(60)));
    }
    std::vector<std::string> Field(const std::string& event, const std::string& module, const std::string& key)
    {
        std::vector<std::string> values;
        for (const Event& e : machine->events(event, module))
            values.push_back(e.count(key) ? e.at(key) : "");
        return values;
    }
    std::vector<std::string> Snapshots()
    {
        return Machine::filesIn(machine->root() / "snap");
    }
    std::unique_ptr<Machine> machine;
};

TEST_F(SampleInstall, InstallsTheChosenProducts)
{
    Install("dialog 1: check 2002; check 2003; text 3001 \"C:\\TARIX\"; press 1\n");

    // Every process of the chain started and ended.
    for (const char* module : {"QM20SET", "QM20DEL", "QM20INST"})
    {
        EXPECT_EQ(machine->events("start", module).size(), 1u) << module;
        EXPECT_EQ(Field("exit", module, "code"), std::vector<std::string>{"0"}) << module;
    }
    EXPECT_EQ(machine->events("start", "TXOS2INS").size(), 5u);
    EXPECT_EQ(Field("exit", "TXOS2INS", "code"), std::vector<std::string>(5, "0"));
    // The launcher ended by its timer: a tick, then its exit.
    std::vector<Event> timers = machine->events("timer", "QM20SET");
    ASSERT_FALSE(timers.empty());
    EXPECT_EQ(timers.back()["action"], "tick");
    EXPECT_GE(std::stol(machine->events("exit", "QM20SET")[0]["time"]), std::stol(timers.back()["time"]));
    // The engine ran the install tool from the disk, the deleter the engine.
    EXPECT_EQ(Field("exec", "QM20INST", "program"), std::vector<std::string>(5, "A:\\TXOS2INS.EXE"));

    // The argument strings handed down the chain.
    EXPECT_EQ(Field("session", "QM20SET", "program"), std::vector<std::string>{"C:\\TEMP\\~INS0363.~MP "});
    EXPECT_EQ(Field("session", "QM20SET", "inputs"), std::vector<std::string>{" -fA:\\SETUP.INS -cx -xC:\\TEMP\\"});
    EXPECT_EQ(Field("session", "QM20DEL", "program"), std::vector<std::string>{"C:\\TEMP\\~INS0463.~MP"});
    EXPECT_EQ(Field("session", "QM20DEL", "title"), std::vector<std::string>{"C:\\TEMP\\~INS0463.~MP"});
    EXPECT_EQ(Field("session", "QM20DEL", "inputs"), std::vector<std::string>{"-fA:\\SETUP.INS -cx -xC:\\TEMP\\ "});
    std::vector<std::string> steps;
    for (const std::string& inputs : Field("exec", "QM20INST", "inputs"))
        steps.push_back(inputs);
    std::vector<std::string> expected;
    for (const char* word : {"GetOptions", "InstallFaxDD", "InstallTamDD", "DeleteOldObjects", "CreateObjects"})
        expected.push_back(std::string(word) + " C:\\TEMP\\~INS0263.~MP C:\\TEMP\\~INS0264.~MP");
    EXPECT_EQ(steps, expected);

    // The engine dismissed the logo with a sent broadcast to the frames.
    std::vector<Event> broadcasts = machine->events("broadcast", "QM20INST");
    ASSERT_EQ(broadcasts.size(), 1u);
    EXPECT_EQ(broadcasts[0]["msg"], std::to_string(0x11F5));
    EXPECT_GE(std::stoi(broadcasts[0]["receivers"]), 1);

    // The devices, in order, and the desktop object.
    std::vector<std::string> mci;
    for (const Event& e : machine->events("mci", "TXOS2INS"))
        mci.push_back(e.at("item") + " " + e.at("device") + " " + e.at("rc"));
    EXPECT_EQ(mci, (std::vector<std::string>{
                       "MCI_SYSINFO_INSTALL_DRIVER Vozurado 0", "MCI_SYSINFO_SET_EXTENSIONS Vozurado 0",
                       "MCI_SYSINFO_SET_ALIAS Vozurado 0", "MCI_SYSINFO_INSTALL_DRIVER Vidororu 0",
                       "MCI_SYSINFO_SET_EXTENSIONS Vidororu 0", "MCI_SYSINFO_SET_ALIAS Vidororu 0",
                       "MCI_SYSINFO_INSTALL_DRIVER Redidadu 0", "MCI_SYSINFO_SET_ALIAS Redidadu 0"}));
    // The class library has a key of its own; `module` is the program's.
    std::vector<Event> wp = machine->events("wp");
    ASSERT_EQ(wp.size(), 2u);
    EXPECT_EQ(wp[0]["call"], "WinRegisterObjectClass");
    EXPECT_EQ(wp[0]["class"], "txmWPS");
    EXPECT_EQ(wp[0]["library"], "C:\\TARIX\\TXMWPS.DLL");
    EXPECT_EQ(wp[0]["module"], "TXOS2INS");
    // No line of the journal has a key twice: readers keep only one of them.
    std::ifstream journal(machine->journalPath());
    std::string line;
    int lines = 0;
    while (std::getline(journal, line))
    {
        ++lines;
        for (const char* key : {"\"event\":", "\"time\":", "\"pid\":", "\"module\":"})
        {
            size_t n = 0;
            for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1))
                ++n;
            EXPECT_EQ(n, 1u) << key << " in " << line;
        }
    }
    EXPECT_GT(lines, 20);
    EXPECT_EQ(wp[1]["call"], "WinCreateObject");
    EXPECT_EQ(wp[1]["title"], "Tarix Modem");
    EXPECT_EQ(wp[1]["setup"], "OBJECTID=<TARIX_MODEM>;ADAPTER=Reefdeck");
    EXPECT_EQ(wp[1]["location"], "<WP_DESKTOP>");
    EXPECT_NE(wp[1]["result"], "0");
    EXPECT_TRUE(machine->events("msgbox").empty()) << "no message box in a good installation";

    // The product files in the target directory, MMPM2.INI, and no payload left.
    EXPECT_EQ(Machine::filesIn(machine->drive('C') / "TARIX"),
              (std::vector<std::string>{"README.TXT", "TXFAX.EXE", "TXMODEM.SYS", "TXMWPS.DLL", "TXRUN.DLL",
                                        "TXTAM.EXE"}));
    std::string ini = Machine::readFile(machine->drive('C') / "MMOS2" / "MMPM2.INI");
    for (const char* device : {"Vozurado", "Vidororu", "Redidadu"})
        EXPECT_NE(ini.find(device), std::string::npos) << device;
    EXPECT_EQ(Machine::filesIn(machine->drive('C') / "TEMP"), std::vector<std::string>{});

    // Snapshots of the logo and of the options dialog.
    std::vector<std::string> shots = Snapshots();
    EXPECT_TRUE(std::any_of(shots.begin(), shots.end(),
                            [](const std::string& s) { return s.find("QM20SET") != std::string::npos &&
                                                              s.find("dialog7501") != std::string::npos; }));
    EXPECT_TRUE(std::any_of(shots.begin(), shots.end(),
                            [](const std::string& s) { return s.find("TXOS2INS") != std::string::npos &&
                                                              s.find("dialog1") != std::string::npos; }));
    // Only windows a user could see: none of the launcher's 1 x 1 main window.
    for (const std::string& s : shots)
        EXPECT_EQ(s.find("QuillmateSetup"), std::string::npos) << s;
}

// A target folder with a blank in it is one folder all the way through.
TEST_F(SampleInstall, TargetWithABlankIsInstalled)
{
    Install("dialog 1: check 2002; check 2003; text 3001 \"C:\\MY TARIX\"; press 1\n");
    EXPECT_TRUE(machine->events("msgbox").empty()) << "no message box in a good installation";
    EXPECT_EQ(Machine::filesIn(machine->drive('C') / "MY TARIX"),
              (std::vector<std::string>{"README.TXT", "TXFAX.EXE", "TXMODEM.SYS", "TXMWPS.DLL", "TXRUN.DLL",
                                        "TXTAM.EXE"}));
    EXPECT_FALSE(fs::exists(machine->drive('C') / "MY"));
    std::vector<Event> wp = machine->events("wp");
    ASSERT_EQ(wp.size(), 2u);
    EXPECT_EQ(wp[0]["library"], "C:\\MY TARIX\\TXMWPS.DLL");
    EXPECT_NE(wp[1]["result"], "0");
    EXPECT_EQ(Field("exit", "TXOS2INS", "code"), std::vector<std::string>(5, "0"));
}

TEST_F(SampleInstall, CancelStopsCleanly)
{
    Install("dialog 1: press 2\n");
    for (const char* module : {"QM20SET", "QM20DEL", "TXOS2INS"})
        EXPECT_EQ(Field("exit", module, "code"), std::vector<std::string>{"0"}) << module;
    EXPECT_EQ(Field("exit", "QM20INST", "code"), std::vector<std::string>{"3"}) << "stopped by a step";
    // Only the options step ran; nothing was registered or copied.
    EXPECT_EQ(Field("exec", "QM20INST", "inputs"),
              std::vector<std::string>{"GetOptions C:\\TEMP\\~INS0263.~MP C:\\TEMP\\~INS0264.~MP"});
    EXPECT_TRUE(machine->events("mci").empty());
    EXPECT_TRUE(machine->events("wp").empty());
    EXPECT_FALSE(fs::exists(machine->drive('C') / "TARIX"));
    EXPECT_FALSE(fs::exists(machine->drive('C') / "MMOS2"));
    EXPECT_EQ(Machine::filesIn(machine->drive('C') / "TEMP"), std::vector<std::string>{});
}

} // namespace
