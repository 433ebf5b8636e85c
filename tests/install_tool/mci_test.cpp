// InstallFaxDD and InstallTamDD on a machine with the multimedia stand-in,
// and the stand-in itself (MDM.DLL) called command by command.
#include <filesystem>

#include <gtest/gtest.h>

#include "tool_machine.h"

namespace
{
namespace fs = std::filesystem;

// Runs the installer through runDD and judges each run by what it leaves behind: the message
// boxes, the journal of mci events, the answer file and the resulting MMPM2.INI. mciSteps turns
// the journal into short strings, so a test can compare the order of the registration steps and
// see where a failing run stopped. The later tests leave the installer out and send commands
// through STANDIN_PROBE, which prints one result line for each command. A test starts from a fresh
// ToolMachine, so a registration is carried over only where one test makes several runs on the
// same machine.
const char kIni[] = "C:\\MMOS2\\MMPM2.INI";

// "item device rc" of each mci event.
std::vector<std::string> mciSteps(const ToolMachine& m)
{
    std::vector<std::string> out;
    for (const Json& e : m.events("mci")) {
        // Message and flags are checked here, not returned, so each test that lists its steps
        // checks them too. EXPECT is needed because GoogleTest's ASSERT macros do not compile in a
        // function that returns a value.
        EXPECT_EQ(e["message"], 15);
        EXPECT_EQ(e["flags"], 0x1000);
        out.push_back(e["item"].get<std::string>() + " " + e["device"].get<std::string>() + " " +
                      std::to_string(e["rc"].get<int>()));
    }
    return out;
}

// The options file is written anew for each call because a run deletes its input; a second call on
// the same machine would otherwise find none. The name is passed on exactly as given, blanks
// included, which WrongLibrary depends on. The result is the exit code, which is 0 for failed
// registrations too, so callers look at the answer file and the boxes instead.
int runDD(const ToolMachine& m, const char* command, const std::string& dllname)
{
    m.write("C:\\in.txt", dllname + "\n");
    return m.run({command, "C:\\in.txt", "C:\\out.txt"});
}

// Unlike the fatal box in dispatch_test.cpp, this one has owner 1 instead of 0 and no closing
// sentence about pressing OK, so the whole text must match.
void expectBox(const Json& box, const std::string& title, const std::string& text)
{
    EXPECT_EQ(box["title"], title);
    EXPECT_EQ(box["text"], text);
    EXPECT_EQ(box["style"], 0x4040);
    EXPECT_EQ(box["id"], 0);
    EXPECT_EQ(box["parent"], 1);
    EXPECT_EQ(box["owner"], 1);
}

TEST(InstallFaxDD, RegistersTheFaxDevice)
{
    ToolMachine m;
    EXPECT_EQ(runDD(m, "InstallFaxDD", "MDM"), 0);
    EXPECT_TRUE(m.events("msgbox").empty());
    EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
    EXPECT_EQ(mciSteps(m), (std::vector<std::string>{"MCI_SYSINFO_INSTALL_DRIVER Vozurado 0",
                                                     "MCI_SYSINFO_SET_EXTENSIONS Vozurado 0",
                                                     "MCI_SYSINFO_SET_ALIAS Vozurado 0"}));
    Ini ini = readIni(m, kIni);
    auto& d = ini["Device Vozurado"];
    EXPECT_EQ(d["InstallName"], "Vozurado");
    EXPECT_EQ(d["DeviceType"], "6");
    EXPECT_EQ(d["DeviceFlag"], "1");
    EXPECT_EQ(d["VersionNumber"], "0.1.0");
    EXPECT_EQ(d["ProductInfo"], "Orvex Tarix FAX support");
    EXPECT_EQ(d["MCDDriver"], "FAX");
    EXPECT_EQ(d["VSDDriver"], "");
    EXPECT_EQ(d["PDDName"], "");
    EXPECT_EQ(d["MCDTable"], "FAX");
    EXPECT_EQ(d["VSDTable"], "");
    EXPECT_EQ(d["ShareType"], "1");
    EXPECT_EQ(d["ResourceName"], "Vozurado");
    EXPECT_EQ(d["ResourceUnits"], "1");
    EXPECT_EQ(d["ResourceClasses"], "1");
    EXPECT_EQ(d["ClassArray"], "1,0,0,0,0,0,0,0,0,0");
    std::string zeros = "0,0,0,0,0,0,0,0,0,0";
    std::string valid = "1,0,0,0,0,0,0,0,0,0";
    // Builds ten groups of ten numbers joined by semicolons: the first group starts with 1, and
    // the nine added here are all zeros.
    for (int i = 1; i < 10; ++i)
        valid += ";" + zeros;
    EXPECT_EQ(d["ValidClassArray"], valid);
    EXPECT_EQ(d["Extensions"], "TIF");
    EXPECT_EQ(d["Alias"], "Vozurado");
    // The link is stored in both directions: the device section lists its extension and alias, and
    // these two sections lead from each back to the device.
    EXPECT_EQ(ini["Extensions"]["TIF"], "Vozurado");
    EXPECT_EQ(ini["Aliases"]["Vozurado"], "Vozurado");
    EXPECT_FALSE(m.exists("C:\\in.txt"));
}

TEST(InstallTamDD, RegistersBothDevicesInOrder)
{
    ToolMachine m;
    runDD(m, "InstallTamDD", "MDM");
    EXPECT_TRUE(m.events("msgbox").empty());
    EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
    // Five steps for two devices, not six: Redidadu registers no file extension, so its alias
    // follows its driver directly.
    EXPECT_EQ(mciSteps(m), (std::vector<std::string>{
                               "MCI_SYSINFO_INSTALL_DRIVER Vidororu 0", "MCI_SYSINFO_SET_EXTENSIONS Vidororu 0",
                               "MCI_SYSINFO_SET_ALIAS Vidororu 0", "MCI_SYSINFO_INSTALL_DRIVER Redidadu 0",
                               "MCI_SYSINFO_SET_ALIAS Redidadu 0"}));
    Ini ini = readIni(m, kIni);
    EXPECT_EQ(ini["Device Vidororu"]["ProductInfo"], "Orvex Tarix Telephone Answering System");
    EXPECT_EQ(ini["Device Vidororu"]["MCDDriver"], "TPS");
    EXPECT_EQ(ini["Device Vidororu"]["MCDTable"], "TPS");
    EXPECT_EQ(ini["Device Redidadu"]["ProductInfo"], "Orvex Tarix Telephone Line Message");
    EXPECT_EQ(ini["Device Redidadu"]["MCDDriver"], "TPL");
    // Only the driver name differs between the two devices; the table name is TPS for both.
    EXPECT_EQ(ini["Device Redidadu"]["MCDTable"], "TPS");
    EXPECT_EQ(ini["Device Redidadu"]["Extensions"], "");
    EXPECT_EQ(ini["Extensions"]["VOI"], "Vidororu");
    EXPECT_EQ(ini["Aliases"]["Vidororu"], "Vidororu");
    EXPECT_EQ(ini["Aliases"]["Redidadu"], "Redidadu");
}

// Registering again replaces the records: still one of each.
TEST(InstallTamDD, RunTwiceKeepsOneRegistration)
{
    ToolMachine m;
    runDD(m, "InstallTamDD", "MDM");
    runDD(m, "InstallTamDD", "MDM");
    EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
    Ini ini = readIni(m, kIni);
    // The sections are listed by name, not in order of installation: Redidadu comes first here
    // although Vidororu is registered before it.
    EXPECT_EQ(sectionsWith(ini, "Device "), (std::vector<std::string>{"Device Redidadu", "Device Vidororu"}));
    EXPECT_EQ(ini["Aliases"].size(), 2u);
    // One entry is enough for two devices, since only Vidororu has an extension, VOI.
    EXPECT_EQ(ini["Extensions"].size(), 1u);
}

struct LoadCase
{
    const char* name;
    const char* dllname;
    const char* failing; // object name the load reports
    // A bare name that is not found gives 2, a full path that leads nowhere gives 3.
    int rc;
};
// GoogleTest finds this by argument lookup and prints the case name in its messages; without it
// the struct would appear as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class WrongLibrary : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(WrongLibrary, OneBoxAndCancel)
{
    const LoadCase& c = GetParam();
    for (const char* command : {"InstallFaxDD", "InstallTamDD"}) {
        SCOPED_TRACE(command);
        ToolMachine m;
        runDD(m, command, c.dllname);
        std::vector<Json> boxes = m.events("msgbox");
        ASSERT_EQ(boxes.size(), 1u);
        // The object name and the error number are joined without a separator, so the first case
        // expects "NOSUCHLIBError number = 2" as its text.
        expectBox(boxes[0],
                  std::string("Couldn't load ") + c.dllname + " - Please ensure that MMPM/2 has been installed.",
                  std::string(c.failing) + "Error number = " + std::to_string(c.rc));
        // The load fails before a command can be sent, so the journal has no mci event and, as
        // checked below, no configuration file is created.
        EXPECT_TRUE(m.events("mci").empty());
        EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
        std::vector<Json> loads = m.events("module");
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0]["name"], c.dllname) << "the name goes to the loader as read";
        EXPECT_FALSE(m.exists(kIni));
    }
}

// The blanks case uses a name that would load if it were trimmed; its failure with 2 shows that
// the blanks are kept.
INSTANTIATE_TEST_SUITE_P(MultimediaLibrary, WrongLibrary,
                         ::testing::Values(LoadCase{"Unknown", "NOSUCHLIB", "NOSUCHLIB", 2},
                                           LoadCase{"Blanks", " MDM ", " MDM ", 2},
                                           LoadCase{"MissingPath", "C:\\MMOS2\\DLL\\MDM.DLL", "C:\\MMOS2\\DLL\\MDM.DLL",
                                                    3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The library loads from where the machine's libpath or a path leads.
TEST(InstallFaxDD, LibraryCopiedToLibpathOrNamedByPath)
{
    for (const char* dllname : {"MYMDM", "mymdm", "C:\\OS2\\DLL\\MYMDM.DLL", "mymdm.dll"}) {
        SCOPED_TRACE(dllname);
        ToolMachine m;
        m.mkdir("C:\\OS2\\DLL");
        // The copy gets a name of its own, so a successful run proves that this file was found and
        // not the MDM library that other tests load.
        fs::copy_file(MDM_DLL, m.host("C:\\OS2\\DLL") + "/MYMDM.DLL");
        runDD(m, "InstallFaxDD", dllname);
        EXPECT_TRUE(m.events("msgbox").empty());
        EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
        EXPECT_EQ(mciSteps(m).size(), 3u);
    }
}

// A library without mciSendCommand, and one whose commands fail but that
// lacks mciGetErrorString: each gives the entry-point box.
TEST(InstallFaxDD, LibraryWithoutTheEntryPoints)
{
    // With the library from halfmci.cpp the first command already fails, and the text for that
    // error cannot be fetched. The entry-point box then takes the place of the box for the failed
    // step, so there is still just one.
    for (const char* lib : {NOMCI_LIB, HALFMCI_LIB}) {
        SCOPED_TRACE(lib);
        ToolMachine m;
        m.mkdir("C:\\OS2\\DLL");
        fs::copy_file(lib, m.host("C:\\OS2\\DLL") + "/PARTMCI.DLL");
        runDD(m, "InstallFaxDD", "PARTMCI");
        std::vector<Json> boxes = m.events("msgbox");
        ASSERT_EQ(boxes.size(), 1u);
        expectBox(boxes[0], "DosQueryProcAddress failed", "");
        EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
    }
}

struct FailCase
{
    const char* name;
    const char* command;
    const char* fault;          // [faults] entry
    const char* title;          // of the one box
    const char* device;         // the box names it
    const char* error;          // the library's text of the code
    // The failing step is the last entry, with its error code; nothing may follow it.
    std::vector<std::string> steps;
    std::vector<std::string> devices; // registered afterwards
    std::vector<std::string> aliases;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class FailingStep : public ::testing::TestWithParam<FailCase>
{
};

// Nothing is rolled back: sections and aliases written before the failing step stay in the file,
// while the answer is still CANCEL.
TEST_P(FailingStep, StopsThereAndKeepsWhatWasDone)
{
    const FailCase& c = GetParam();
    ToolMachine m(std::string("[faults]\n") + c.fault + "\n");
    runDD(m, c.command, "MDM");
    std::vector<Json> boxes = m.events("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    expectBox(boxes[0], c.title, registrationError(c.device, c.error));
    EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
    EXPECT_EQ(mciSteps(m), c.steps);
    Ini ini = readIni(m, kIni);
    EXPECT_EQ(sectionsWith(ini, "Device "), c.devices);
    std::vector<std::string> aliases;
    for (const auto& [alias, device] : ini["Aliases"])
        aliases.push_back(alias);
    EXPECT_EQ(aliases, c.aliases);
}

// A fault that names a device hits only that device's command; one without a name, as in
// FaxExtensions, hits the command for whichever device sends it. In LineMessageAlias four steps
// succeed and the fifth returns 5033, so both device sections exist but only Vidororu has an
// alias.
INSTANTIATE_TEST_SUITE_P(
    MultimediaLibrary, FailingStep,
    ::testing::Values(
        FailCase{"TamAlias",
                 "InstallTamDD",
                 "mciSendCommand MCI_SYSINFO_SET_ALIAS Vidororu = 5005",
                 "Setting Driver Alias Failed.",
                 "Vidororu",
                 "The command is not recognized.",
                 {"MCI_SYSINFO_INSTALL_DRIVER Vidororu 0", "MCI_SYSINFO_SET_EXTENSIONS Vidororu 0",
                  "MCI_SYSINFO_SET_ALIAS Vidororu 5005"},
                 {"Device Vidororu"},
                 {}},
        FailCase{"LineMessageDevice",
                 "InstallTamDD",
                 "mciSendCommand MCI_SYSINFO_INSTALL_DRIVER Redidadu = 5018",
                 "Device Driver Installation Failed.",
                 "Redidadu",
                 "The function is not supported.",
                 {"MCI_SYSINFO_INSTALL_DRIVER Vidororu 0", "MCI_SYSINFO_SET_EXTENSIONS Vidororu 0",
                  "MCI_SYSINFO_SET_ALIAS Vidororu 0", "MCI_SYSINFO_INSTALL_DRIVER Redidadu 5018"},
                 {"Device Vidororu"},
                 {"Vidororu"}},
        FailCase{"LineMessageAlias",
                 "InstallTamDD",
                 "mciSendCommand MCI_SYSINFO_SET_ALIAS Redidadu = 5033",
                 "Setting Driver Alias Failed.",
                 "Redidadu",
                 "The alias is already in use by another device.",
                 {"MCI_SYSINFO_INSTALL_DRIVER Vidororu 0", "MCI_SYSINFO_SET_EXTENSIONS Vidororu 0",
                  "MCI_SYSINFO_SET_ALIAS Vidororu 0", "MCI_SYSINFO_INSTALL_DRIVER Redidadu 0",
                  "MCI_SYSINFO_SET_ALIAS Redidadu 5033"},
                 {"Device Redidadu", "Device Vidororu"},
                 {"Vidororu"}},
        FailCase{"FaxExtensions",
                 "InstallFaxDD",
                 "mciSendCommand MCI_SYSINFO_SET_EXTENSIONS = 5050",
                 "Setting File Extensions Failed.",
                 "Vozurado",
                 "The parameter record is not valid.",
                 {"MCI_SYSINFO_INSTALL_DRIVER Vozurado 0", "MCI_SYSINFO_SET_EXTENSIONS Vozurado 5050"},
                 {"Device Vozurado"},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallFaxDD, InstallFailsFirstWithAnUnknownCode)
{
    ToolMachine m("[faults]\nmciSendCommand MCI_SYSINFO_INSTALL_DRIVER = 7777\n");
    runDD(m, "InstallFaxDD", "MDM");
    std::vector<Json> boxes = m.events("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    expectBox(boxes[0], "Device Driver Installation Failed.",
              registrationError("Vozurado", "Unknown error number 7777."));
    // The very first step failed, so there was nothing to record and the file was never created.
    EXPECT_FALSE(m.exists(kIni));
}

// ---- The stand-in, call by call -------------------------------------------

struct ProbeCase
{
    const char* name;
    // One probe run can take several commands, each followed by its operands, so later commands
    // see what earlier ones registered.
    std::vector<std::string> args;
    const char* output;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class Mdm : public ::testing::TestWithParam<ProbeCase>
{
};

TEST_P(Mdm, Results)
{
    ToolMachine m;
    m.runProgram(STANDIN_PROBE, GetParam().args);
    EXPECT_EQ(m.output(), GetParam().output);
}

// In AliasTakenByAnotherDevice, One takes "A", Two is refused "a" with 5033 because case does not
// count, and One may claim its own alias again. In ErrorTextCut a buffer of 5 holds the four
// characters "The " and the terminating null, and the call still returns 0; only a size of 0 is an
// error.
INSTANTIATE_TEST_SUITE_P(
    MultimediaLibrary, Mdm,
    ::testing::Values(
        ProbeCase{"AliasOfUnknownDevice", {"alias", "Nobody", "N"}, "alias 5007\n"},
        ProbeCase{"ExtensionOfUnknownDevice", {"ext", "Nobody", ".ABC"}, "ext 5007\n"},
        ProbeCase{"InstalledThenNamed",
                  {"install", "Dev", "ext", "dev", ".ABC", ".XY", "alias", "DEV", "D1"},
                  "install 0\next 0\nalias 0\n"},
        ProbeCase{"AliasTakenByAnotherDevice",
                  {"install", "One", "install", "Two", "alias", "One", "A", "alias", "Two", "a", "alias", "One", "A"},
                  "install 0\ninstall 0\nalias 0\nalias 5033\nalias 0\n"},
        ProbeCase{"UnterminatedRecord", {"badname"}, "badname 5050\n"},
        ProbeCase{"NoItemRecord", {"noparm"}, "noparm 5017\n"},
        ProbeCase{"FlagsWithoutItem", {"flags", "2"}, "flags 5054\n"},
        ProbeCase{"UnknownFlag", {"flags", "1100"}, "flags 5054\n"},
        ProbeCase{"OtherMessage", {"message", "1"}, "message 5005\n"},
        ProbeCase{"ErrorText", {"error", "5007", "256"}, "error 0 [The device name is not installed.]\n"},
        ProbeCase{"ErrorTextCut", {"error", "5007", "5"}, "error 0 [The ]\n"},
        ProbeCase{"ErrorTextNoRoom", {"error", "5007", "0"}, "error 5050 []\n"},
        ProbeCase{"EmptyName", {"install", ""}, "install 5007\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MultimediaLibrary, ReinstallDropsOldAliasAndExtensions)
{
    ToolMachine m;
    m.runProgram(STANDIN_PROBE, {"install", "Dev", "ext", "Dev", ".ABC", "alias", "Dev", "D1", "install", "Dev"});
    EXPECT_EQ(m.output(), "install 0\next 0\nalias 0\ninstall 0\n");
    Ini ini = readIni(m, kIni);
    EXPECT_EQ(ini["Device Dev"]["Alias"], "");
    EXPECT_EQ(ini["Device Dev"]["Extensions"], "");
    // The reverse entries must go along with the device's own lines, or D1 and ABC would still
    // lead to a device that no longer lists them.
    EXPECT_TRUE(ini["Aliases"].empty());
    EXPECT_TRUE(ini["Extensions"].empty());
}

TEST(MultimediaLibrary, KeepsWhatItDoesNotKnow)
{
    ToolMachine m;
    m.mkdir("C:\\MMOS2");
    m.write(kIni, "; written by hand\r\n[Other]\r\nKey= value with blanks \r\nodd line\r\n");
    m.runProgram(STANDIN_PROBE, {"install", "Dev"});
    std::string text = m.read(kIni);
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix: the user's text, then one blank line, then the new section. The line without '=' and
    // the blanks around the value must survive unchanged.
    EXPECT_EQ(text.rfind("; written by hand\r\n[Other]\r\nKey= value with blanks \r\nodd line\r\n\r\n[Device Dev]\r\n", 0),
              0u)
        << text;
}

TEST(MultimediaLibrary, ReadOnlyDriveIsAnIniError)
{
    ToolMachine m("[drive C]\nreadonly = yes\n");
    // The second command asks for the text of the code that the first is expected to return, so
    // one run checks both the number and its wording.
    m.runProgram(STANDIN_PROBE, {"install", "Dev", "error", "5060", "256"});
    EXPECT_EQ(m.output(), "install 5060\nerror 0 [The file MMPM2.INI could not be read or written.]\n");
}
} // namespace
