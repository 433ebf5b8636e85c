// A test whose tool is missing says so: run where PATH holds nothing, each
// such test is skipped with a reason that names the package, and fails
// with that reason when QM_REQUIRE_ALL_ORACLES=1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
struct Case
{
    const char* name;
    const char* program; // in the build's bin folder
    const char* test;
    const char* reason;
};

const Case kCases[] = {
    {"Dynamite", "implode_oracle_test", "Streams/DynamiteOracle.ExplodesRawStreams/one_raw_1024",
     "dynamite is not installed (Debian package dynamite)"},
    {"Node", "implode_oracle_test", "Streams/NodePkwareOracle.Explodes/one_raw_1024",
     "node is not installed (Debian package nodejs)"},
    {"Netpbm", "logo_test", "LogoProbe.LoadsBitmapsWrittenByOtherTools",
     "ppmtobmp is not installed (Debian package netpbm)"},
    {"Chromium", "report_test", "Report.RendersInABrowserWithEveryPicture",
     "Chromium is not installed (Debian package chromium"},
    {"Xvfb", "x11_display_test", "X11Test.PointerIsTheArrow", "Xvfb is not installed (Debian package xvfb)"},
};

class MissingTool : public ::testing::TestWithParam<Case>
{
};

// Runs one test of a program with an empty PATH; its exit status and output.
int runAlone(const Case& c, bool requireAll, std::string* out)
{
    char dir[] = "/tmp/notools-XXXXXX";
    if (!mkdtemp(dir))
        return -1;
    std::string command = "env -u QM_CHROMIUM -u QM_REQUIRE_ALL_ORACLES " +
                          std::string(requireAll ? "QM_REQUIRE_ALL_ORACLES=1 " : "") + "PATH=" + dir + " '" +
                          QM_BIN_DIR + "/" + c.program + "' --gtest_filter='" + c.test + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out->append(buf, n);
    int status = p ? pclose(p) : -1;
    rmdir(dir);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether gtest's output marks `test` as skipped or failed. The marks are
// put together here, never written whole: ctest takes a skip mark anywhere
// in a test's output (a failure message too) for a skipped test.
bool marked(const std::string& out, bool skipped, const std::string& test)
{
    std::string mark = std::string("[  ") + (skipped ? "SKIPPED " : "FAILED  ") + "] " + test;
    return out.find(mark) != std::string::npos;
}

// The output as this test shows it, with no skip mark.
std::string shown(std::string out)
{
    const std::string mark = std::string("[  SKIPPED") + " ]";
    for (size_t at; (at = out.find(mark)) != std::string::npos;)
        out.replace(at, mark.size(), "[ (skipped) ]");
    return out;
}
} // namespace

TEST_P(MissingTool, SkipsNamingThePackageUnlessEveryToolIsRequired)
{
    const Case& c = GetParam();
    if (!fs::exists(std::string(QM_BIN_DIR) + "/" + c.program))
        GTEST_SKIP() << c.program << " is not part of this build";
    std::string out;
    EXPECT_EQ(runAlone(c, false, &out), 0) << shown(out);
    EXPECT_TRUE(marked(out, true, c.test)) << shown(out);
    EXPECT_NE(out.find(c.reason), std::string::npos) << shown(out);

    out.clear();
    EXPECT_EQ(runAlone(c, true, &out), 1) << shown(out);
    EXPECT_TRUE(marked(out, false, c.test)) << shown(out);
    EXPECT_NE(out.find(c.reason), std::string::npos) << shown(out);
}

INSTANTIATE_TEST_SUITE_P(Tests, MissingTool, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
