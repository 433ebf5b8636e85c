// The LX loader on a temporary machine: programs that Open Watcom built
// start as OS/2 starts them, and what the layer cannot run ends with a
// journal event that names it, as a trap.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <gtest/gtest.h>

#include "machine_harness.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kLoader = QM_LX_LOADER;
const fs::path kPrograms = QM_LX_DIR;

class Loader : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!fs::exists(kPrograms / "ENTRY.EXE"))
        {
            const char* required = std::getenv("QM_OS2_REQUIRED");
            if (required && *required && std::string(required) != "0")
                FAIL() << "no LX test programs: the build found no Open Watcom toolchain (WATCOM)";
            GTEST_SKIP() << "no LX test programs: the build found no Open Watcom toolchain (WATCOM)";
        }
    }

    // Runs an LX program from drive A: with the loader; its standard
    // output goes to `out` when given.
    int run(const std::string& program, const std::vector<std::string>& args, const fs::path& out = {})
    {
        fs::path copy = m.drive('A') / program;
        fs::copy_file(kPrograms / program, copy, fs::copy_options::overwrite_existing);
        std::vector<std::string> shArgs = {"-c", "exec \"$0\" \"$@\" > \"$OUT\"", kLoader.string(), copy.string()};
        shArgs.insert(shArgs.end(), args.begin(), args.end());
        return m.run("/bin/sh", shArgs, m.drive('A'), {{"OUT", out.empty() ? "/dev/null" : out.string()}},
                     std::chrono::seconds(20));
    }

    std::map<std::string, std::string> report(const fs::path& file)
    {
        std::map<std::string, std::string> out;
        std::istringstream in(qmtest::Machine::readFile(file));
        std::string line;
        while (std::getline(in, line))
            if (size_t eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
        return out;
    }

    // The lines of EXEC.EXE's output that tell how a program ended.
    static std::string endings(const fs::path& file)
    {
        std::istringstream in(qmtest::Machine::readFile(file));
        std::string line, out;
        while (std::getline(in, line))
            if (line.find(".EXE rc=") != std::string::npos) out += line + "\n";
        return out;
    }

    qmtest::Machine m;
};

TEST_F(Loader, EntersTheProgramAsOs2Does)
{
    fs::path out = m.root() / "entry.txt";
    EXPECT_EQ(run("ENTRY.EXE", {"-f", "two words"}, out), 42);
    auto r = report(out);
    EXPECT_EQ(r["program"], "A:\\ENTRY.EXE");
    EXPECT_EQ(r["args"], "-f \"two words\""); // a command line that splits into the arguments given
    EXPECT_EQ(r["env"], "pib");
    EXPECT_EQ(r["cmd"], "pib");
    EXPECT_EQ(r["fs"], "tib");
    EXPECT_EQ(r["chain"], "FFFFFFFF"); // no exception handler registered yet
    EXPECT_EQ(r["stack"], "inside");
    EXPECT_EQ(r["hmod"], "00000000");

    // The journal knows it by the module name its header gives.
    auto starts = m.events("start", "LXENTRY");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["argv"], R"(["A:\\ENTRY.EXE","-f","two words"])");
    EXPECT_EQ(starts[0]["cmdline"], "-f \"two words\"");
    auto exits = m.events("exit", "LXENTRY");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0]["code"], "42");
}

TEST_F(Loader, AnImportTheLayerLacksEndsTheProgramAsATrap)
{
    EXPECT_EQ(run("UNKNOWN.EXE", {}), -1); // died of the trap's signal
    auto lx = m.events("lx", "LXUNKNOWN");
    ASSERT_EQ(lx.size(), 1u);
    EXPECT_EQ(lx[0]["action"], "import");
    EXPECT_EQ(lx[0]["import"], "DOSCALLS.287");
    EXPECT_NE(lx[0]["what"].find("DosPhysicalDisk"), std::string::npos) << lx[0]["what"];
    EXPECT_EQ(m.events("start", "LXUNKNOWN").size(), 1u);
    EXPECT_TRUE(m.events("exit", "LXUNKNOWN").empty());
}

TEST_F(Loader, ATrapIsJournaledWithItsAddress)
{
    fs::path out = m.root() / "trap.txt";
    EXPECT_EQ(run("TRAP.EXE", {}, out), -1);
    EXPECT_EQ(qmtest::Machine::readFile(out), "trapping\n");
    auto lx = m.events("lx", "LXTRAP");
    ASSERT_EQ(lx.size(), 1u);
    EXPECT_EQ(lx[0]["action"], "trap");
    EXPECT_EQ(lx[0]["trap"], "000E"); // a page fault
    EXPECT_EQ(lx[0]["fault"], "00000000");
    EXPECT_EQ(lx[0]["where"].rfind("object 1 + 0x", 0), 0u) << lx[0]["where"];
    EXPECT_TRUE(m.events("exit", "LXTRAP").empty());
}

TEST_F(Loader, AFileThatIsNoLxProgramIsRefused)
{
    m.writeFile(m.drive('A') / "NOTLX.EXE", "MZ but nothing else of an executable");
    std::vector<std::string> args = {(m.drive('A') / "NOTLX.EXE").string()};
    EXPECT_EQ(m.run(kLoader, args, m.drive('A'), {}), -1);
    auto lx = m.events("lx");
    ASSERT_EQ(lx.size(), 1u);
    EXPECT_EQ(lx[0]["action"], "load");
    EXPECT_NE(lx[0]["what"].find("not an LX executable"), std::string::npos) << lx[0]["what"];
}
TEST_F(Loader, AnLxProgramStartsLxProgramsThroughTheLoader)
{
    for (const char* p : {"ENTRY.EXE", "TRAP.EXE", "UNKNOWN.EXE"})
        fs::copy_file(kPrograms / p, m.drive('A') / p);
    fs::path out = m.root() / "exec.txt";
    EXPECT_EQ(run("EXEC.EXE", {"ENTRY.EXE", "TRAP.EXE", "UNKNOWN.EXE"}, out), 0);
    // The started programs share the output; the starter's lines are its own.
    EXPECT_EQ(endings(out), "ENTRY.EXE rc=0 term=0 result=42\n"
                            "TRAP.EXE rc=0 term=2 result=0\n" // TC_TRAP
                            "UNKNOWN.EXE rc=0 term=2 result=0\n");
    auto starts = m.events("start", "LXENTRY");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["argv"], R"(["A:\\ENTRY.EXE","x","y"])");
    EXPECT_EQ(starts[0]["cmdline"], "x y");
}

TEST_F(Loader, WithoutTheLoaderAnLxProgramIsNotRun)
{
    fs::copy_file(kPrograms / "ENTRY.EXE", m.drive('A') / "ENTRY.EXE");
    fs::path copy = m.drive('A') / "EXEC.EXE";
    fs::copy_file(kPrograms / "EXEC.EXE", copy);
    fs::path out = m.root() / "exec.txt";
    // The starter itself runs; the program it starts finds no loader.
    std::vector<std::string> args = {"-c", "OS2HOST_LX_LOADER=/nonexistent/os2lx exec \"$0\" \"$@\" > \"$OUT\"",
                                     kLoader.string(), copy.string(), "ENTRY.EXE"};
    EXPECT_EQ(m.run("/bin/sh", args, m.drive('A'), {{"OUT", out.string()}}), 0);
    EXPECT_EQ(endings(out), "ENTRY.EXE rc=193 term=99 result=99\n"); // ERROR_BAD_EXE_FORMAT
    EXPECT_TRUE(m.events("start", "LXENTRY").empty());
}
TEST_F(Loader, APmProgramsResourcesWindowsAndDialogsWork)
{
    // Its string table in bundles, a user resource, a window procedure the
    // layer calls with the message's parameters, and a dialog from the
    // binary template, answered by the input script.
    m.writeFile(m.root() / "input.txt", "dialog 100: text 102 \"typed in\"; press 1\n");
    fs::path out = m.root() / "pm.txt";
    fs::copy_file(kPrograms / "PM.EXE", m.drive('A') / "PM.EXE");
    std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" > \"$OUT\"", kLoader.string(),
                                     (m.drive('A') / "PM.EXE").string()};
    EXPECT_EQ(m.run("/bin/sh", args, m.drive('A'),
                    {{"OUT", out.string()}, {"OS2HOST_INPUT", (m.root() / "input.txt").string()}}),
              0);
    EXPECT_EQ(qmtest::Machine::readFile(out), "string17=seventeen length=9\n"
                                              "string1=one\n"
                                              "payload=payload bytes size=14\n"
                                              "sent=12034\n"
                                              "typed=typed in\n"
                                              "label=~Label\n"
                                              "dialog=7\n");
    auto dialogs = m.events("dialog", "LXPM");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]["template"], "100");
    EXPECT_EQ(dialogs[0]["result"], "7");
}
TEST_F(Loader, ACalled16BitEntryPointEndsTheProgramAsAnUnknownImport)
{
    fs::path out = m.root() / "stub16.txt";
    EXPECT_EQ(run("STUB16.EXE", {}, out), -1);
    EXPECT_EQ(qmtest::Machine::readFile(out), "calling\n"); // it loaded, and ran up to the call
    auto lx = m.events("lx", "LXSTUB16");
    ASSERT_EQ(lx.size(), 1u);
    EXPECT_EQ(lx[0]["action"], "import");
    EXPECT_EQ(lx[0]["import"], "KBDCALLS.4");
    EXPECT_NE(lx[0]["what"].find("KBD16CHARIN"), std::string::npos) << lx[0]["what"];
    EXPECT_TRUE(m.events("exit", "LXSTUB16").empty());
}

TEST_F(Loader, TiledSelectorsReachTheFlatMemory)
{
    fs::path out = m.root() / "tile.txt";
    EXPECT_EQ(run("TILE.EXE", {}, out), 0);
    EXPECT_EQ(qmtest::Machine::readFile(out), "12345678\nCAFEF00D\n"); // its data and its stack
}
TEST_F(Loader, ALibraryLoadedAtRunTimeIsCalledByName)
{
    // The multimedia stand-in, found among the layer's own libraries.
    fs::path out = m.root() / "mdm.txt";
    EXPECT_EQ(run("MDM.EXE", {}, out), 0);
    EXPECT_EQ(qmtest::Machine::readFile(out), "The command is not recognized."); // MCIERR 5005's text
    auto loads = m.events("module", "LXMDM");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]["name"], "MDM");
    EXPECT_EQ(loads[0]["rc"], "0");
}
TEST_F(Loader, EventsBeforeTheEntryCarryTheHeadersModuleName)
{
    // A bad input script ends the program at the layer's start-up, before
    // the loader has placed it: the event names it already.
    m.writeFile(m.root() / "input.txt", "dialog 1: frobnicate 3\n");
    fs::copy_file(kPrograms / "ENTRY.EXE", m.drive('A') / "ENTRY.EXE");
    std::vector<std::string> args = {(m.drive('A') / "ENTRY.EXE").string()};
    EXPECT_EQ(m.run(kLoader, args, m.drive('A'), {{"OS2HOST_INPUT", (m.root() / "input.txt").string()}}), 2);
    auto errors = m.events("input", "LXENTRY");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["action"], "error");
}
} // namespace
