// Every import of the LX programs is one the host layer has: a 32-bit
// import (module and ordinal, the product's own and the C runtime's) is
// named by the ordinal table of Open Watcom's import definitions, and one
// of the layer's libraries exports that name; a 16-bit import (the
// runtime's console entry points) is one of the stubs the layer lists.
#include <dlfcn.h>

#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "os2_build.h"

namespace
{

using Key = std::pair<std::string, uint32_t>; // module, ordinal

// MODULE<TAB>ORDINAL<TAB>NAME lines; '#' starts a comment line.
std::map<Key, std::string> readTable(const std::string& path)
{
    std::map<Key, std::string> table;
    std::istringstream in(os2check::readBytes(path));
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string module, ordinal, name;
        if (std::getline(fields, module, '\t') && std::getline(fields, ordinal, '\t') && std::getline(fields, name))
            table.emplace(Key{module, (uint32_t)std::stoul(ordinal)}, name);
    }
    return table;
}

// The libraries of the host layer ('|' between their paths), opened once.
const std::vector<void*>& hostLibraries()
{
    static std::vector<void*> libs = [] {
        std::vector<void*> v;
        std::istringstream paths(QM_HOST_LIBRARIES);
        std::string path;
        while (std::getline(paths, path, '|'))
        {
            void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            EXPECT_NE(h, nullptr) << path << ": " << dlerror();
            if (h)
                v.push_back(h);
        }
        return v;
    }();
    return libs;
}

bool hostHas(const std::string& name)
{
    for (void* lib : hostLibraries())
        if (dlsym(lib, name.c_str()))
            return true;
    return false;
}

class LxImports : public ::testing::TestWithParam<const char*>
{
};

TEST_P(LxImports, AreAllOnesTheHostLayerHas)
{
    lx::Module m;
    QM_READ_LX(GetParam(), m);
    if (std::string(QM_OS2_ORDINALS).empty())
    {
        if (os2check::required())
            FAIL() << "no ordinal table: the build found no Open Watcom sources";
        GTEST_SKIP() << "no ordinal table: the build found no Open Watcom sources (QM_OW_SOURCE)";
    }
    const std::map<Key, std::string> ordinals = readTable(QM_OS2_ORDINALS);
    const std::map<Key, std::string> stubs = readTable(QM_STUBS16);
    ASSERT_FALSE(ordinals.empty());
    for (const lx::Import& i : m.imports)
    {
        SCOPED_TRACE(i.module + " " + std::to_string(i.ordinal));
        if (i.sixteenBit())
        {
            EXPECT_TRUE(stubs.count({i.module, i.ordinal})) << "a 16-bit import the host layer does not stub";
            continue;
        }
        auto named = ordinals.find({i.module, i.ordinal});
        ASSERT_NE(named, ordinals.end()) << "an ordinal Open Watcom's import definitions do not name";
        EXPECT_TRUE(hostHas(named->second)) << named->second << " is not in the host layer";
    }
}

INSTANTIATE_TEST_SUITE_P(Os2Build, LxImports,
                         ::testing::Values("QM20SET.EXE", "TXOS2INS.EXE", "QM20DEL.EXE", "QM20INST.EXE"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

// The check itself: it tells a name the layer lacks from one it has.
TEST(HostLayer, ExportsTheOs2CallsByTheirNames)
{
    EXPECT_TRUE(hostHas("DosOpen"));
    EXPECT_TRUE(hostHas("WinInitialize"));
    EXPECT_TRUE(hostHas("GpiCreatePS"));
    EXPECT_TRUE(hostHas("mciSendCommand"));
    EXPECT_FALSE(hostHas("DosOpenQueue"));
}

} // namespace
