// The four programs of the OS/2 build as OS/2 sees them: 32-bit LX
// programs for the 386 and OS/2, Presentation Manager programs, under their
// module names, exporting what their module definitions export, importing
// from the system libraries that their own code calls and from those that
// Open Watcom's C runtime adds (NLS, and the 16-bit KBDCALLS and VIOCALLS).
#include <set>

#include "os2_build.h"

namespace
{

struct Program
{
    const char* file;
    const char* module;
    const char* description; // as the module definition has it; "" for none
    std::set<std::string> ownImports;
    std::set<std::string> exports;
};

void PrintTo(const Program& p, std::ostream* os)
{
    *os << p.file;
}

const std::set<std::string> kRuntimeImports = {"NLS", "KBDCALLS", "VIOCALLS"};

const Program kPrograms[] = {
    {"QM20SET.EXE", "QM20SET", "Quillmate Setup for Tarix", {"DOSCALLS", "PMWIN", "PMGPI", "SESMGR"},
     {"SETUPWNDPROC", "LOGODLGPROC"}},
    {"TXOS2INS.EXE", "TXOS2INS", "Tarix product install tool", {"DOSCALLS", "PMWIN", "PMWP"}, {}},
    {"QM20DEL.EXE", "QM20DEL", "", {"DOSCALLS", "PMWIN", "SESMGR"}, {}},
    {"QM20INST.EXE", "QM20INST", "", {"DOSCALLS", "PMWIN"}, {}},
};

std::string upper(std::string s)
{
    for (char& c : s)
        c = (char)std::toupper((unsigned char)c);
    return s;
}

class LxProgram : public ::testing::TestWithParam<Program>
{
};

TEST_P(LxProgram, IsAnOs2PresentationManagerProgram)
{
    const Program& p = GetParam();
    lx::Module m;
    QM_READ_LX(p.file, m);
    EXPECT_EQ(m.cpu, 2) << "386";
    EXPECT_EQ(m.os, 1) << "OS/2";
    EXPECT_EQ(m.flags & lx::kModuleKindMask, lx::kProgramModule);
    EXPECT_EQ(m.flags & lx::kWindowMask, lx::kWindowApi);
    EXPECT_EQ(m.name, p.module);
    // Open Watcom's linker writes the description in capitals.
    EXPECT_EQ(upper(m.description), upper(p.description));
}

TEST_P(LxProgram, ExportsByNameWhatItsModuleDefinitionExports)
{
    const Program& p = GetParam();
    lx::Module m;
    QM_READ_LX(p.file, m);
    std::set<std::string> names;
    for (const lx::Export& e : m.exports)
    {
        EXPECT_TRUE(e.inEntryTable) << e.name << " has no entry point";
        names.insert(e.name);
    }
    EXPECT_EQ(names, p.exports);
}

TEST_P(LxProgram, ImportsFromItsSystemLibrariesAndTheRuntimes)
{
    const Program& p = GetParam();
    lx::Module m;
    QM_READ_LX(p.file, m);
    std::set<std::string> own;
    for (const std::string& module : m.importModules)
        if (!kRuntimeImports.count(module))
            own.insert(module);
    EXPECT_EQ(own, p.ownImports);
    // Every import goes by ordinal to a module of the table.
    std::set<std::string> modules(m.importModules.begin(), m.importModules.end());
    for (const lx::Import& i : m.imports)
    {
        EXPECT_TRUE(modules.count(i.module)) << i.module;
        EXPECT_TRUE(i.name.empty()) << i.module << "." << i.name << " is imported by name";
    }
}

INSTANTIATE_TEST_SUITE_P(Os2Build, LxProgram, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.module); });

} // namespace
