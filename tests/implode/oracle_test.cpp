// The compressor's streams decoded by independent decoders: dynamite (raw
// literals only) and node-pkware's explode (both modes).  A missing oracle
// skips the test, naming its package (fails it under
// QM_REQUIRE_ALL_ORACLES=1): scripts/deps.sh --tests installs both.
#include "implode_test_util.h"
#include "implodepack.h"
#include "test_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace implode_test;

namespace
{

const char kNodeExplode[] = QM_IMPLODE_ORACLES "/node_modules/node-pkware/dist/bin/explode.js";

// Four names are built in memory; any other name is taken as a data file, so "aiai" reads
// aiai.plain through DataPath.
Bytes Input(const std::string& name)
{
    if (name == "one") return Bytes{0x42};
    if (name == "empty") return Bytes{};
    if (name == "random")
    {
        // The fixed seed gives the same bytes in each run, since the standard defines this
        // generator's output exactly.
        std::mt19937 rng(7);
        Bytes b(30000);
        for (auto& x : b)
            x = static_cast<uint8_t>(rng());
        return b;
    }
    if (name == "runs")
    {
        Bytes b;
        // Run lengths go 1, 38, 75 and so on up to 667, and the byte is the length modulo 256: the
        // run of 260 holds the value 4. No two runs share a byte, so neighbours cannot merge into
        // a longer one.
        for (int n = 1; n < 700; n += 37)
            b.insert(b.end(), static_cast<size_t>(n), static_cast<uint8_t>(n));
        return b;
    }
    return ReadFile(DataPath(name + ".plain"));
}

Bytes Pack(const Bytes& input, int mode, int dictSize)
{
    Bytes out(ImplodePackBound(input.size()));
    size_t length = 0;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    // After a failed call length is 0, so the caller gets an empty stream.
    EXPECT_EQ(
        ImplodePack(input.data(), input.size(), mode, dictSize, out.data(), out.size(), &length),
        IMPLODEPACK_OK);
    out.resize(length);
    return out;
}

struct Case
{
    std::string input;
    int mode;
    int dictSize;
};

// lastMode is inclusive: 0 gives 30 raw cases (10 inputs by 3 dictionary sizes), 1 adds the 30
// coded ones.
std::vector<Case> Cases(int lastMode)
{
    std::vector<Case> cases;
    for (const char* input : {"empty", "one", "aiai", "elf50000", "text64009", "mixed204800",
                              "zeros65536", "pattern8k", "random", "runs"})
        for (int mode = 0; mode <= lastMode; mode++)
            for (int dict : {1024, 2048, 4096})
                cases.push_back({input, mode, dict});
    return cases;
}

// Gives names such as aiai_coded_1024. GoogleTest wants them unique and made of letters, digits
// and underscores, which limits what an input may be called.
std::string Name(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.input + (info.param.mode ? "_coded_" : "_raw_") +
           std::to_string(info.param.dictSize);
}

} // namespace

class NodePkwareOracle : public ::testing::TestWithParam<Case>
{
};

class DynamiteOracle : public ::testing::TestWithParam<Case>
{
};

TEST_P(NodePkwareOracle, Explodes)
{
    QM_NEEDS(qmtest::missingPrograms({{"node", "Debian package nodejs"}}));
    QM_NEEDS(std::filesystem::exists(kNodeExplode)
                 ? ""
                 : "node-pkware is not installed (npm package of tests/oracles: scripts/deps.sh --tests)");
    const Case& c = GetParam();
    Bytes plain = Input(c.input);
    TempDir dir;
    WriteFile(dir.Path("in.pk"), Pack(plain, c.mode, c.dictSize));
    // timeout exits with 124 when the 30 seconds run out, so a hung decoder fails the exit code
    // check before its output is read.
    RunResult r = RunProgram(
        {"timeout", "30", "node", kNodeExplode, dir.Path("in.pk"), "--output=" + dir.Path("out")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadFile(dir.Path("out")) == plain);
}

TEST_P(DynamiteOracle, ExplodesRawStreams)
{
    const Case& c = GetParam();
    QM_NEEDS(qmtest::missingPrograms({{"dynamite", "Debian package dynamite"}}));
    Bytes plain = Input(c.input);
    TempDir dir;
    // c.mode is 0 throughout here, as this suite is instantiated from Cases(0).
    WriteFile(dir.Path("in.pk"), Pack(plain, c.mode, c.dictSize));
    // dynamite runs on forever over a damaged stream: bound it
    RunResult r = RunProgram({"timeout", "30", "dynamite", dir.Path("in.pk"), dir.Path("out")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadFile(dir.Path("out")) == plain);
}

INSTANTIATE_TEST_SUITE_P(Streams, NodePkwareOracle, ::testing::ValuesIn(Cases(1)), Name);
// dynamite reads raw literals only
INSTANTIATE_TEST_SUITE_P(Streams, DynamiteOracle, ::testing::ValuesIn(Cases(0)), Name);
